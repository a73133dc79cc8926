// Port: what a player character asks of its portrait in the in-game
// interface (RZWidgetPortrait). The game hands the portraits out; a
// character without one talks to the empty portrait, which shows nothing,
// saves nothing and accepts every object.
#pragma once

#include <cstdint>

#include "RZElementsWidgetInventory.h"
#include "RZProfile.h"

class KWFile;
class RZElementActorPC;
class RZElementObject;

class RZElementsWidgetPortrait
{
public:
    virtual ~RZElementsWidgetPortrait() = default;
    virtual void AssignPC(RZElementActorPC* /*pPC*/, int32_t /*slSlot*/) {}
    virtual void Select() {}
    virtual void Unselect() {}
    virtual void SetLifeLevel(int32_t /*slLife*/) {}
    virtual void DisplaySkill(RZElementObject* /*pObject*/) {}
    virtual void DisplaySkill(RZtypeSkillHuman /*skill*/) {}
    // Null clears the selection.
    virtual void SelectObject(RZElementObject* /*pObject*/) {}
    virtual void Show(bool /*bShow*/) {}
    virtual bool IsShown() const { return false; }
    virtual bool Serialize(KWFile& /*file*/) { return true; }
    virtual uint32_t GetInventoryPage() const { return 0; }
    virtual void SetInventoryPage(uint32_t /*ulPage*/) {}
    virtual RZElementsWidgetInventory& GetInventoryWidget() { return mNoInventory; }

    // What a character without a portrait talks to.
    static RZElementsWidgetPortrait mNone;

private:
    static RZElementsWidgetInventory mNoInventory;
};
