// A piece of the background scenery redrawn over the sprites that stand
// behind it: a rectangle with a one-bit occlusion bitmap and the outlines
// that decide whether a character, a projectile or a box is behind it.
#pragma once

#include <cstdint>

#include "KWArray.h"
#include "KWGeo3D.h"
#include "KWGeoBoundingBox2D.h"
#include "KWGeoPolyLine2D.h"

class KWFile;
class RZFastFindGrid;
class RZSightObstacle;

using RZmaskType = uint8_t;

namespace RZMaskType
{
inline constexpr RZmaskType kCharacter = 0x1;   // has a character outline
inline constexpr RZmaskType kProjectile = 0x2;  // has a projectile outline; also registered on the top layer
inline constexpr RZmaskType kBox = 0x4;         // gathered for boxes by its rectangle
inline constexpr RZmaskType kObstacles = 0x10;  // belongs to sight obstacles
}  // namespace RZMaskType

class RZMask
{
public:
    RZMask() {}
    RZMask(const RZMask&) = delete;
    RZMask& operator=(const RZMask&) = delete;
    ~RZMask() { delete[] mpData; }

    // One "MASK" record; the obstacle indices name layer 0's obstacles in
    // the order they were registered.
    void InitializeFromProtoStream(KWFile& file, RZFastFindGrid* pGrid);
    // The bitmap byte at the index; 0 past the bitmap's end.
    uint8_t operator[](uint32_t ulIndex) const { return ulIndex < muwDataSize ? mpData[ulIndex] : 0; }
    bool IsAppliedToPointCharacter(const KWGeoPoint2D& p) const { return IsBehind(mCharacterOutline, p); }
    bool IsAppliedToPointProjectile(const KWGeoPoint2D& p) const { return IsBehind(mProjectileOutline, p); }
    // bBottom: against the obstacles' bottom planes, else their tops.
    bool IsAppliedToPoint(const KWGeoPoint3D& p, bool bBottom) const;
    bool IsAppliedToBox(const KWGeoBoundingBox2D& box) const;
    bool Matches(RZmaskType filter) const { return mbActive && (mType & filter) == filter; }

    // Decodes the run-length bitmap: rows of a byte count then runs; a run
    // byte c covers (c & 127) x 8 pixels, c >= 128 repeats one pattern byte,
    // c < 128 gives that many literal bytes; bits most significant first.
    // Every set pixel of the window (ulRows x ulColumns from the row and
    // column offsets) writes ubValue into pOut[row * ulPitch + column].
    // False, with what was written so far, when the bitmap ends early.
    bool ApplyToBuffer(uint8_t* pOut, uint32_t ulPitch, uint32_t ulColumns, uint32_t ulRows, uint32_t ulColumnOffset,
                       uint32_t ulRowOffset, uint8_t ubValue) const;

    // The outline test: the point lies behind an outline of increasing x.
    static bool IsBehind(const KWGeoPolyLine2DArray& outline, const KWGeoPoint2D& p);

    bool mbActive = true;
    RZmaskType mType = 0;
    KWGeoBoundingBox2D mBox;
    float mfLowestY = 0.0f;
    uint16_t muwDataSize = 0;
    uint8_t* mpData = nullptr;  // owned
    KWGeoPolyLine2DArray mCharacterOutline;
    KWGeoPolyLine2DArray mProjectileOutline;
    KWArray<RZSightObstacle*> mObstacles;  // not owned
};
