// A region of the background drawn tinted while no player character sees
// into it: a rectangle with a one-bit shape. A room zone counts the reasons
// to show it clear (player characters in its walkable areas, lookers); the
// door zone of a patch follows the rooms on both sides of its door.
#pragma once

#include <cstdint>

#include "KWGeoBoundingBox2D.h"
#include "KWGeoVector2D.h"

class KWFile;
class RZPatch;
class RZSectorMotionArea;

class RZGreyZone
{
public:
    RZGreyZone() {}
    // One "GRYZ" record: u16 x, y, width, height; u32 shape size and the
    // shape; u32 patch link (all ones: a room zone, then u16 n and n pairs
    // of u16 walkable-area index and an ignored u16).
    explicit RZGreyZone(KWFile& file);
    RZGreyZone(const RZGreyZone&) = delete;
    RZGreyZone& operator=(const RZGreyZone&) = delete;
    ~RZGreyZone() { delete[] mpShape; }

    void SetWorkingSurface(uint32_t ulTarget, uint32_t ulSource)
    {
        mulTargetSurface = ulTarget;
        mulSourceSurface = ulSource;
    }
    // One more reason to show the room clear; a patch zone is switched outright.
    void Show();
    // One reason fewer; the room has been seen.
    void Hide();
    // After a full redraw of the background: tint again if greyed.
    void Restore()
    {
        mbGreyPending = mulShowCount == 0;
        mbClearPending = false;
    }
    void OpenDoor();
    void CloseDoor();
    // A walkable area on one side of the zone's door changed its grey state.
    void Notify(RZSectorMotionArea* pArea, bool bGreyed);
    void Finalize();
    void UpdatePatchStatus();
    bool IsGreyed() const { return mulShowCount == 0; }

    // The pending tint or restore for the view whose top-left map corner is given.
    bool ApplyGreyZone(const KWGeoPoint2D& viewCorner);
    // Tints again the part of a greyed zone under a redrawn box of the view.
    bool ApplyGreyZone(const KWGeoPoint2D& viewCorner, const KWGeoBoundingBox2D& box);
    // The pixel loop: target corner (view coordinates), source corner (map
    // coordinates), shape columns and rows skipped, size; tint or restore.
    // Writes stay inside both surfaces.
    void DrawGreyZone(const KWGeoPoint2D& target, const KWGeoVector2D& source, const KWGeoVector2D& skip,
                      const KWGeoVector2D& size, bool bTint);
    // "RZGreyZone::Serialize": u32 show count, u8 door open, grey pending,
    // clear pending and, from file version 14, u8 known.
    bool Serialize(KWFile& file);

    // Bytes of one shape row.
    uint32_t GetShapePitch() const { return (static_cast<uint32_t>(mBox.GetWidth()) + 7u) / 8u; }

    KWGeoBoundingBox2D mBox;
    uint32_t mulShapeSize = 0;
    uint8_t* mpShape = nullptr;  // owned
    uint32_t mulTargetSurface = 0;
    uint32_t mulSourceSurface = 0;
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
    // Draws the part of the zone that lies in the map box (clipped to the view).
    bool DrawPart(const KWGeoPoint2D& viewCorner, const KWGeoBoundingBox2D& part, bool bTint);
};
