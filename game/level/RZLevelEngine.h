// Port: what the level geometry asks of the world engine (RZEngine). The
// world engine derives from it and installs itself in mpEngine; until then
// Get() answers the empty world: no actors, tick 0, operations that act do
// nothing.
#pragma once

#include <cstdint>

#include "KWGeoPoint2D.h"
#include "KWList.h"

class KWFile;
class KWGeoBoundingBox2D;
class RZLevelElement;
class RZLevelMobile;

class RZLevelEngine
{
public:
    virtual ~RZLevelEngine() = default;

    // The default cursor in its allowed form (true) or not-allowed form;
    // with bRecompute it first recomputes the default cursor.
    virtual void SetDefaultMouse(bool /*bAllowed*/, bool /*bRecompute*/) {}
    // Increased once per world tick, 0 at construction.
    virtual uint32_t GetTickCounter() const { return 0; }
    // The actors of the world, in order.
    virtual const KWList<RZLevelElement*>& GetActors() const { return mlistNone; }
    // The player-character table (the first entry gives the human move box).
    virtual const KWList<RZLevelElement*>& GetPlayerCharacters() const { return mlistNone; }
    // The moving scenery of the world, in order.
    virtual const KWList<RZLevelMobile*>& GetMobiles() const { return mlistNoMobiles; }
    // The first conscious player character of the list within the radius of the point.
    virtual RZLevelElement* FindConsciousPC(const KWList<RZLevelElement*>&, const KWGeoPoint2D&, float) const
    {
        return nullptr;
    }
    // The mission's 16-bit tint of rooms already seen (true) or not yet seen.
    virtual uint16_t GetPinkColor(bool) const { return 0; }
    // An element reference as its 32-bit creation id (all ones for none).
    // The empty world knows no element: it writes none, reads none as none
    // and refuses, with a report, any other id.
    virtual bool SerializeElementPointer(KWFile& file, RZLevelElement*& pElement);

    // (layer, motion-area index, obstacle index, re-plan flag): opens or
    // closes a passage of the path graph.
    virtual void PerformPathFinderStateChange(uint16_t, uint16_t, uint32_t, bool) {}
    // Clears the background-valid flag: the next frame redraws the playfield.
    virtual void InvalidateBackground() {}
    // The ids of the playfield and background surfaces the grey zones work on.
    virtual uint32_t GetPlayfieldSurface() const { return 0; }
    virtual uint32_t GetBackgroundSurface() const { return 0; }
    // Brings the background animations under the box up to date in the background picture.
    virtual void PrepareBackgroundAnimations(const KWGeoBoundingBox2D& /*box*/) {}

    static RZLevelEngine& Get() { return mpEngine != nullptr ? *mpEngine : mEmptyWorld; }
    // Installed by the world engine for the mission; tests install fakes.
    static RZLevelEngine* mpEngine;

private:
    static RZLevelEngine mEmptyWorld;
    static const KWList<RZLevelElement*> mlistNone;
    static const KWList<RZLevelMobile*> mlistNoMobiles;
};

// What the world engine's constructor does to the level's counters before a
// mission's level is read (the repulsive-point counter is left alone).
void RZResetLevelCounters();
