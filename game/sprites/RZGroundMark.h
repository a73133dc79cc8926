// The short animations played at the destination points of a group move:
// six frames cut from an interface picture, each mark ageing one frame every
// two ticks while it is on screen, blended as a keyed shadow.
#pragma once

#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"
#include "KWGeoVector2D.h"
#include "KWList.h"

#include <cstdint>

class KWDrawManager;
class KWFile;
class RZFrameHolder;
class RZSprite;

class RZGroundMark
{
public:
    struct RZGroundInfo
    {
        KWGeoPoint2D mptSprite;
        uint16_t muwFrame = 0;
        uint16_t muwLayer = 0;
        bool operator==(const RZGroundInfo& o) const
        {
            return mptSprite == o.mptSprite && muwFrame == o.muwFrame && muwLayer == o.muwLayer;
        }
    };

    RZGroundMark();
    ~RZGroundMark();
    RZGroundMark(const RZGroundMark&) = delete;
    RZGroundMark& operator=(const RZGroundMark&) = delete;

    uint32_t LoadFromResource();
    uint32_t AddGroundMark(const KWGeoPoint2D& point, uint16_t uwLayer);
    uint32_t RefreshMark(uint32_t ulTarget, const KWGeoBoundingBox2D& view, const KWGeoVector2D& scroll);
    bool Serialize(KWFile& file);

    RZSprite* GetSprite() const { return mpSprite; }
    const KWList<RZGroundInfo>& GetMarks() const { return mlistMarks; }

    RZSprite* mpSprite;
    uint32_t mulSurface = 0xFFFFFFFFu;
    KWDrawManager* mpDrawManager;
    RZFrameHolder* mpFrameBank;
    KWList<RZGroundInfo> mlistMarks;
};
