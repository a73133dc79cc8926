// Port: what the player characters ask of the mission's game object
// (RZGame): a free portrait of the interface, the diary and the
// information line. Until the game installs itself there is no interface:
// no portrait, and texts go nowhere.
#pragma once

#include <cstdint>
#include <string>

class RZElementsWidgetPortrait;

class RZElementsGame
{
public:
    virtual ~RZElementsGame() = default;
    // The first free portrait slot, or null.
    virtual RZElementsWidgetPortrait* GetPortraitSlot() { return nullptr; }
    virtual void AddTextToDiary(const std::wstring& /*text*/) {}
    // Shown for a number of ticks.
    virtual void DisplayInfoText(const std::wstring& /*text*/, uint32_t /*ulTicks*/) {}

    static RZElementsGame& Get() { return mpGame != nullptr ? *mpGame : mNone; }
    static RZElementsGame* mpGame;

private:
    static RZElementsGame mNone;
};
