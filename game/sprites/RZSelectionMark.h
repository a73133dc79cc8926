// The pulsing mark under each selected player character: nine frames cut
// from an interface picture, played back and forth one step every three
// ticks and blended onto the playfield through their own green channel.
#pragma once

#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"
#include "KWGeoVector2D.h"

#include <cstdint>

class KWDrawManager;
class RZFrameHolder;
class RZSprite;

// A mark's off-screen surface of the current frame's size, with the move
// box and anchor offset that centre the sprite on the point it is drawn at.
// The surface id, or -1 without a draw manager.
uint32_t RZPrepareMarkSprite(RZSprite& sprite, KWDrawManager* pDrawManager);

class RZSelectionMark
{
public:
    RZSelectionMark();
    ~RZSelectionMark();
    RZSelectionMark(const RZSelectionMark&) = delete;
    RZSelectionMark& operator=(const RZSelectionMark&) = delete;

    uint32_t LoadFromResource();
    uint32_t DrawAt(uint32_t ulTarget, const KWGeoBoundingBox2D& view, const KWGeoVector2D& scroll,
                    const KWGeoPoint2D& point, uint16_t uwLayer, bool bUnused, bool bAlternate);

    uint16_t GetFrame() const { return muwFrame; }
    RZSprite* GetSprite() const { return mpSprite; }

    RZSprite* mpSprite;
    KWDrawManager* mpDrawManager;
    RZFrameHolder* mpFrameBank;
    uint32_t mulSurface = 0xFFFFFFFFu;
    uint32_t mulLastStep = 0;
    bool mbRising = true;
    uint16_t muwFrame = 0;
};
