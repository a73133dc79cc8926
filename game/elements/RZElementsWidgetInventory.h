// Port: what the player characters ask of a portrait's inventory display
// (RZWidgetInventory). Without an interface nothing is displayed and every
// object fits.
#pragma once

class RZElementObject;

class RZElementsWidgetInventory
{
public:
    virtual ~RZElementsWidgetInventory() = default;
    // Gives an object back to the display after a refused command.
    virtual void RestituteObject(RZElementObject* /*pObject*/) {}
    virtual bool CanAccept(RZElementObject* /*pObject*/) { return true; }
};
