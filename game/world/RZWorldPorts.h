// Ports of the world engine: what the world asks of the subsystems above it
// (the script bindings, the mission's game object, the campaign, the player
// profiles, the in-game interface, the menus and the drag manager). Each
// callee installs itself when it is made; until then the world talks to an
// empty game: no script registry, side 0, an 800 x 600 screen that is all
// playground, nothing shown, nothing registered, nothing dragged.
#pragma once

#include <cstdint>
#include <string>

#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"
#include "KWGeoVector2D.h"
#include "RZSoundPorts.h"

class IDragTarget;
class RZElement;
class RZElementActorPC;
class RZEngine;
class RZObjectScript;
class RZPointScript;
struct RZGraphicConfig;

// The mission profile as the world reads it: the sound's music names and
// the floors of the level's picture (floor height H, the gap G between two
// floors).
class RZWorldProfileMission : public RZSoundProfileMission
{
public:
    uint32_t mulFloorHeight = 0;
    uint32_t mulFloorGap = 0;
};

// RZScript's registry of the elements scripts may name, its location
// storage and the open recording.
class RZWorldScript
{
public:
    virtual ~RZWorldScript() = default;
    // RZScript::mpEngine.
    virtual void SetEngine(RZEngine* /*pEngine*/) {}
    virtual void AddElement(RZElement* /*pElement*/) {}
    virtual void RemoveElement(RZElement* /*pElement*/) {}
    // The element's index in the registry, all ones when it is not there.
    virtual uint32_t GetElementIndex(const RZElement* /*pElement*/) const { return 0xFFFFFFFFu; }
    virtual RZElement* GetElement(uint32_t /*ulIndex*/) const { return nullptr; }
    // The script point, line or zone of a location handle, null for any other word.
    virtual RZObjectScript* GetLocation(uint32_t /*ulHandle*/) const { return nullptr; }
    // Keeps a script point made at run time until the statics are emptied
    // and gives its handle; 0 when nothing keeps it (the caller frees it).
    virtual uint32_t StoreLocation(RZPointScript* /*pPoint*/) { return 0; }
    // Ends (and frees) a recording a script left open.
    virtual void ResetRecording() {}
    // Empties the registry's static lists at the end of a mission.
    virtual void ClearStatics() {}

    static RZWorldScript& Get() { return mpScript != nullptr ? *mpScript : mNone; }
    static RZWorldScript* mpScript;

private:
    static RZWorldScript mNone;
};

// The mission's game object (RZGame).
class RZWorldGame
{
public:
    virtual ~RZWorldGame() = default;
    // Shows a mission state text, then forwards a simple message of the
    // sub-type through the messenger; the empty game only forwards.
    virtual void DisplayMissionState(const std::string& strText, uint32_t ulSubType);

    static RZWorldGame& Get() { return mpGame != nullptr ? *mpGame : mNone; }
    static RZWorldGame* mpGame;

private:
    static RZWorldGame mNone;
};

// The campaign state between missions (RZCampaign).
class RZWorldCampaign
{
public:
    virtual ~RZWorldCampaign() = default;
    // 0 the gangs', 1 the police.
    virtual uint32_t GetSide() const { return 0; }
    virtual int32_t GetMissionScore() const { return 0; }
    virtual void SetMissionScore(int32_t /*slScore*/) {}
    virtual int32_t GetTotalScore() const { return 0; }
    virtual void SetTotalScore(int32_t /*slScore*/) {}
    virtual int32_t GetSaveBonus() const { return 0; }
    // Never null: the empty campaign's mission has no floors.
    virtual const RZWorldProfileMission* GetCurrentMission() const { return &mNoMission; }

    static RZWorldCampaign& Get() { return mpCampaign != nullptr ? *mpCampaign : mNone; }
    static RZWorldCampaign* mpCampaign;

private:
    static RZWorldCampaign mNone;
    static const RZWorldProfileMission mNoMission;
};

// The player profiles (RZPlayerProfileManager): the active profile's screen
// size and graphic configuration.
class RZWorldPlayerProfileManager
{
public:
    virtual ~RZWorldPlayerProfileManager() = default;
    virtual KWGeoVector2D GetScreenSize() const { return KWGeoVector2D(800.0f, 600.0f); }
    virtual const RZGraphicConfig& GetActiveGraphicConfig() const;

    static RZWorldPlayerProfileManager& Get() { return mpManager != nullptr ? *mpManager : mNone; }
    static RZWorldPlayerProfileManager* mpManager;

private:
    static RZWorldPlayerProfileManager mNone;
};

// The in-game interface (RZUserInterface).
class RZWorldUserInterface
{
public:
    virtual ~RZWorldUserInterface() = default;
    // Where the playfield is shown on the screen; the empty interface gives
    // the whole screen.
    virtual KWGeoBoundingBox2D GetPlayground() const;
    // The surface of the interface's playground, 0 for none.
    virtual uint32_t GetPlaygroundSurface() const { return 0; }

    static RZWorldUserInterface& Get() { return mpInterface != nullptr ? *mpInterface : mNone; }
    static RZWorldUserInterface* mpInterface;

private:
    static RZWorldUserInterface mNone;
};

// A player character's portrait (RZWidgetPortrait): its crime level 0 to 10.
class RZWorldWidgetPortrait
{
public:
    virtual ~RZWorldWidgetPortrait() = default;
    virtual uint16_t GetCrimeLevel(const RZElementActorPC* /*pPC*/) const { return 0; }

    static RZWorldWidgetPortrait& Get() { return mpPortraits != nullptr ? *mpPortraits : mNone; }
    static RZWorldWidgetPortrait* mpPortraits;

private:
    static RZWorldWidgetPortrait mNone;
};

// The menus the tick shows (RZMenuDialogue, RZMenuMissionLost,
// RZMenuPopupScroll, RZMenuIngame, RZMenuNewspaper).
class RZWorldMenus
{
public:
    virtual ~RZWorldMenus() = default;
    virtual void DisplayDialogue() {}
    virtual void DisplayMissionLost() {}
    virtual void DisplayPopupScroll() {}
    virtual void DisplayIngame() {}
    // Over the game object's interface, in the box.
    virtual void DisplayNewspaper(const KWGeoBoundingBox2D& /*box*/) {}

    static RZWorldMenus& Get() { return mpMenus != nullptr ? *mpMenus : mNone; }
    static RZWorldMenus* mpMenus;

private:
    static RZWorldMenus mNone;
};

// The drag manager (RZDragManager).
class RZWorldDragManager
{
public:
    virtual ~RZWorldDragManager() = default;
    virtual void RegisterTarget(IDragTarget* /*pTarget*/) {}
    virtual void UnregisterTarget(IDragTarget* /*pTarget*/) {}
    // Draws the dragged picture at a screen point.
    virtual void Draw(const KWGeoPoint2D& /*point*/) {}
    virtual void Reset() {}
    virtual bool IsDragging() const { return false; }

    static RZWorldDragManager& GetInstance() { return mpDragManager != nullptr ? *mpDragManager : mNone; }
    static RZWorldDragManager* mpDragManager;

private:
    static RZWorldDragManager mNone;
};
