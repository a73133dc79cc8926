// Where an element is: its 3D, map and sprite positions, its heading among
// the sixteen direction sectors, its layer and move box. This is the part
// of the position that the sprite itself reads and writes.
#pragma once

#include "RZLevelPositionInterface.h"

#include "KWGeo3D.h"
#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"
#include "KWGeoVector2D.h"

#include <cstdint>

class KWFile;

namespace RZPositionValid
{
inline constexpr uint32_t k3D = 1;
inline constexpr uint32_t kMap = 2;
inline constexpr uint32_t kSprite = 4;
inline constexpr uint32_t kAll = 7;
}  // namespace RZPositionValid

class RZPositionInterface
{
public:
    explicit RZPositionInterface(uint32_t ulTypeWord);

    // Brings the out-of-date positions in line with an up-to-date one
    // (3D first, then map): map = (x, y - z), sprite = floor(map - anchor).
    void ComputePositionAll();
    void SetPositionMap(const KWGeoPoint2D& p);
    void SetPosition3D(const KWGeoVector3D& v);
    const KWGeoPoint2D& GetPositionMap() const { return mptMap; }
    const KWGeoPoint2D& GetPositionSprite() const { return mptSprite; }
    const KWGeoVector3D& GetPosition3D() const { return mv3Position3D; }
    uint32_t GetDirection() const { return mulHeading; }
    // One sector towards the goal heading, the short way; true when it turned.
    bool Turn();
    bool TurnFast();
    bool Serialize(KWFile& file);
    KWGeoVector2D GetHalfDiagonal() const { return KWGeoVector2D(mboxMove.GetBottomRight()); }

    uint32_t mulTypeWord = 0;
    uint32_t mulPositionValid = 0;
    uint32_t mulDirectionValid = 0;
    KWGeoVector3D mv3Position3D{0.0f, 0.0f, 0.0f};
    KWGeoPoint2D mptSprite;
    KWGeoPoint2D mptMap;
    KWGeoVector3D mv3Direction3D{0.0f, 0.0f, 0.0f};
    KWGeoVector2D mvAnchorOffset;
    KWGeoBoundingBox2D mboxMove;
    uint32_t mulHeading = 0;
    uint32_t mulGoalHeading = 0;
    uint16_t muwLayer = 0xFFFF;
};
