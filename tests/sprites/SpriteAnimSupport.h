// Shared set-up of the animated-sprite tests: a world engine whose freeze
// flag, tick and slow motion the tests drive, and rows built by hand.
#pragma once

#include "PositionTestSupport.h"
#include "SpriteTestSupport.h"

#include "RZSprite.h"
#include "RZSpriteElement.h"

#include <vector>

namespace sprite_test
{
class FakeWorld : public RZSpriteEngine
{
public:
    uint16_t GetShadowColor() const override { return muwShadow; }
    uint16_t GetShadowLevel() const override { return 40; }
    bool IsFrozen() const override { return mbFrozen; }
    bool IsSlowMotion() const override { return mbSlowMotion; }
    uint32_t GetTick() const override { return mulTick; }
    uint32_t GetBackgroundSurface() const override { return mulBackground; }

    uint16_t muwShadow = kShadow16;
    bool mbFrozen = false;
    bool mbSlowMotion = false;
    uint32_t mulTick = 0;
    uint32_t mulBackground = 0;
};

class FakeElement : public position_test::FakeElement
{
public:
    explicit FakeElement(float f) : position_test::FakeElement(position_test::kObject), mf(f) {}
    float GetDisplayOrder() const override { return mf; }
    float mf;
};

// One row: frame ids, waits, distances; offsets and sounds default to 0.
inline RZSpriteScript Row(std::vector<uint32_t> frames, std::vector<uint16_t> waits, uint16_t uwDone = 0,
                          std::vector<uint16_t> sounds = {})
{
    RZSpriteScript row;
    row.muwActionDoneFrame = uwDone;
    row.mvectorFrames = frames;
    row.mvectorWaits = waits;
    row.mvectorDistances.assign(frames.size(), 0);
    row.mvectorOffsets.assign(frames.size(), KWGeoVector2D(0.0f, 0.0f));
    row.mvectorSounds = sounds.empty() ? std::vector<uint16_t>(frames.size(), 0) : sounds;
    return row;
}

// A profile held by the test: its rows and first-row table.
struct Profile
{
    std::vector<RZSpriteScript> mvectorRows;
    std::vector<uint16_t> mvectorFirst = std::vector<uint16_t>(kSpriteAnimationCodes, kNoRow);
    // Sixteen rows, one per direction, of the same script for code a.
    void Add(uint16_t uwCode, const RZSpriteScript& row, uint32_t ulDirections = 16)
    {
        mvectorFirst[uwCode] = static_cast<uint16_t>(mvectorRows.size());
        for (uint32_t ul = 0; ul < ulDirections; ++ul)
            mvectorRows.push_back(row);
    }
    void Give(RZSprite& sprite, bool bAlternate = false)
    {
        if (sprite.mbOwnsRows)
        {
            delete sprite.mpNormalRows;
            sprite.mpNormalRows = nullptr;
        }
        sprite.mbOwnsRows = false;
        if (bAlternate)
        {
            sprite.mpAlternateRows = &mvectorRows;
            sprite.mpuwAlternateFirstRows = mvectorFirst.data();
        }
        else
        {
            sprite.mpNormalRows = &mvectorRows;
            sprite.mpuwNormalFirstRows = mvectorFirst.data();
        }
    }
};
}  // namespace sprite_test
