// A region of the background drawn tinted while no player character sees
// into it. This first layer holds the showing and hiding of a room zone,
// which walkable areas drive as player characters enter and leave; reading,
// drawing and the door zones of patches come with the grey-zone reader.
#pragma once

#include <cstdint>

#include "KWGeoBoundingBox2D.h"

class RZPatch;
class RZSectorMotionArea;

class RZGreyZone
{
public:
    RZGreyZone() {}
    RZGreyZone(const RZGreyZone&) = delete;
    RZGreyZone& operator=(const RZGreyZone&) = delete;

    // One more reason to show the room clear; a patch zone is switched outright.
    void Show();
    // One reason fewer; the room has been seen.
    void Hide();
    // A walkable area on one side of the zone's door changed its grey state.
    void Notify(RZSectorMotionArea* pArea, bool bGreyed);
    bool IsGreyed() const { return mulShowCount == 0; }

    KWGeoBoundingBox2D mBox;
    uint32_t mulShowCount = 0;
    bool mbGreyPending = true;
    bool mbClearPending = false;
    bool mbKnown = false;
    bool mbPatchZone = false;
    bool mbDoorOpen = false;
    uint32_t mulPatchIndex = 0;
    RZPatch* mpPatch = nullptr;
    bool mbAreaFirstGreyed = true;
    RZSectorMotionArea* mpAreaFirst = nullptr;
    bool mbAreaSecondGreyed = true;
    RZSectorMotionArea* mpAreaSecond = nullptr;

private:
    void Cleared();
    void Greyed();
};
