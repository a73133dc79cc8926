// Ports of the artificial intelligence: what the brains ask of the world
// engine (RZEngine) and of the sound engine (RZSound), and the one random
// source they draw from. Until the callee installs itself the world marks
// nothing, the music does not change and draws come from rand().
#pragma once

#include <cstdint>

#include "KWArray.h"
#include "KWList.h"

class KWGeoBoundingBox2D;
class RZWaypoint;
class RZElementActorCivilian;
class RZElementActorSoldier;

class RZAIEngine
{
public:
    virtual ~RZAIEngine() = default;
    // Marks the segment from waypoint uwIndex to the next of a patrol path
    // that failed its check, for the debug overlay.
    virtual void AddBadPathToDisplay(KWArrayAutoDelete<RZWaypoint*>& /*path*/, uint16_t /*uwIndex*/) {}
    // Marks a box in which an NPC was found stuck at mission start.
    virtual void AddBadBoxToDisplay(KWGeoBoundingBox2D& /*box*/) {}
    // ---- Orders: the world's soldiers, the level's size, the panic box ----
    // The world's soldiers, in the order they were added (not owning).
    virtual const KWArray<RZElementActorSoldier*>& GetSoldiers() const
    {
        static const KWArray<RZElementActorSoldier*> none;
        return none;
    }
    // The level's size in map units; a move target must lie strictly inside.
    virtual uint32_t GetLevelWidth() const { return 0; }
    virtual uint32_t GetLevelHeight() const { return 0; }
    // Half-width of the box in which civilians catch another's panic.
    virtual uint16_t GetPanicHalfWidth() const { return 0; }
    // ---- Hostages and surrender ----
    // The civilians held as hostages, in the order they were taken (not owning).
    virtual const KWListUnique<RZElementActorCivilian*>& GetHostages() const
    {
        static const KWListUnique<RZElementActorCivilian*> none;
        return none;
    }
    // Set while a character that a soldier arrests must hold its hands up.
    virtual bool GetSurrenderState() const { return false; }

    static RZAIEngine& Get() { return mpEngine != nullptr ? *mpEngine : mNone; }
    static RZAIEngine* mpEngine;

private:
    static RZAIEngine mNone;
};

class RZAISound
{
public:
    virtual ~RZAISound() = default;
    // Modes: 1 quiet, 2 alert, 3 fight.
    virtual void SetMusicMode(uint32_t /*ulMode*/) {}
    virtual void ForceMusicMode(uint32_t /*ulMode*/) {}

    static RZAISound& Get() { return mpSound != nullptr ? *mpSound : mNone; }
    static RZAISound* mpSound;

private:
    static RZAISound mNone;
};

// What the brains ask of the player profiles: the active profile's screen
// width, which places the debug texts.
class RZAIPlayerProfileManager
{
public:
    virtual ~RZAIPlayerProfileManager() = default;
    virtual int32_t GetScreenWidth() const { return 800; }

    static RZAIPlayerProfileManager& Get() { return mpManager != nullptr ? *mpManager : mNone; }
    static RZAIPlayerProfileManager* mpManager;

private:
    static RZAIPlayerProfileManager mNone;
};

// The brains' random draws. The save reseeds the C library's generator, which
// other subsystems share, so by default the draws are rand()'s; tests put a
// scripted source in its place.
class RZAIRandom
{
public:
    using Source = int (*)();
    static int Draw() { return mpfnSource(); }
    // Null puts rand() back.
    static void SetSource(Source pfnSource);

private:
    static Source mpfnSource;
};
