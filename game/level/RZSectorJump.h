// Jump zones: areas from which a player character jumps across to another
// zone. Their jump lines come in pairs, each pair joined by a jump gate,
// and the zone knows the height difference of each jump.
#pragma once

#include <cstdint>

#include "KWArray.h"
#include "KWList.h"
#include "RZLine.h"
#include "RZSector.h"

class RZGateJump;
class RZLineJump;
class RZSectorMotionArea;

class RZSectorJump : public RZSector
{
public:
    RZSectorJump() : RZSector(RZSectorType::kJump | RZSectorType::kMouse) {}

    // The polygon, u16 walkable-area index, u16 layer, u8 drop flag.
    void InitializeFromProtoStream(KWFile& file, RZFastFindGrid* pGrid, bool bClamp) override;
    // Height i is the twin's first height minus line i's; a fall of more
    // than 40 units is a drop when either zone allows drops.
    void InitializeJumpHeights();
    // 0 for a line of another zone.
    float GetJumpHeight(RZLineJump* pLine) const;
    bool IsJumpable(uint32_t ulLine, RZLevelElement* pPC, bool bFlag);
    // Of the jumpable lines, the one whose midpoint is nearest the start and
    // whose twin's midpoint is nearest the destination (squared distances summed).
    RZLineJump* GetNearestJumpableJumpLine(RZLevelElement* pPC, const KWGeoPoint2D& from, const KWGeoPoint2D& to,
                                           bool bFlag);
    bool IsJumpable(RZLevelElement* pPC, const KWGeoPoint2D& from, const KWGeoPoint2D& to, bool bFlag)
    {
        return GetNearestJumpableJumpLine(pPC, from, to, bFlag) != nullptr;
    }

    RZSectorMotionArea* mpMotionArea = nullptr;
    KWArray<RZLineJump*> marrayJumpLines;  // not owned
    KWArray<float> marrayJumpHeights;
    bool mbDrop = false;
};

class RZLineJump : public RZLine
{
public:
    RZLineJump() { mType = RZLineType::kJump; }
    RZLineJump(const KWGeoPoint2D& first, const KWGeoPoint2D& second) : RZLineJump() { Set(first, second); }

    // i16 x, y, i16 height of the first end, the same of the second, u16
    // index of the zone in the chunk's list. Answers the bytes read.
    uint32_t InitializeFromProtoStream(KWFile& file, const KWList<RZSectorJump*>& zones);

    RZLineJump* mpTwin = nullptr;
    RZGateJump* mpGate = nullptr;
    RZSectorJump* mpJumpZone = nullptr;
    float mfFirstHeight = 0.0f;
    float mfSecondHeight = 0.0f;
    uint8_t mubPairKind = 0;
    bool mbDrop = false;
};
