// Short animation rows for the benchmarks that play humans' orders: sixteen
// directions of 8 to 12 frames with waits for each code, as the sprite
// scripts give them, so that a tick plays frames instead of reporting
// missing ones. The sprites share the rows; they do not own them.
#pragma once

#include <cstdint>
#include <vector>

#include "RZSprite.h"
#include "RZSpriteScriptor.h"

namespace bench_rows
{
class Rows
{
public:
    Rows() : mvecFirst(kSpriteAnimationCodes, kNoRow) {}
    template <class Codes>
    explicit Rows(const Codes& codes) : Rows()
    {
        for (RZanimation code : codes)
            Add(code);
    }
    // Every code from 0 to ulLast.
    static Rows Through(RZanimation ulLast)
    {
        Rows rows;
        for (RZanimation code = 0; code <= ulLast; ++code)
            rows.Add(code);
        return rows;
    }

    // A code given again keeps its first rows.
    void Add(RZanimation code)
    {
        if (mvecFirst[code] != kNoRow)
            return;
        const uint32_t ulFrames = 8 + code % 5;
        RZSpriteScript row;
        row.muwActionDoneFrame = static_cast<uint16_t>(ulFrames / 2);
        for (uint32_t ul = 0; ul < ulFrames; ++ul)
            row.mvectorFrames.push_back(ul);
        row.mvectorWaits.assign(ulFrames, 1);
        row.mvectorDistances.assign(ulFrames, 0);
        row.mvectorOffsets.assign(ulFrames, KWGeoVector2D(0.0f, 0.0f));
        row.mvectorSounds.assign(ulFrames, 0);
        mvecFirst[code] = static_cast<uint16_t>(mvecRows.size());
        for (uint32_t ul = 0; ul < 16; ++ul)
            mvecRows.push_back(row);
    }
    void Give(RZSprite& sprite)
    {
        sprite.mbOwnsRows = false;
        sprite.mpNormalRows = &mvecRows;
        sprite.mpuwNormalFirstRows = mvecFirst.data();
    }

    std::vector<RZSpriteScript> mvecRows;
    std::vector<uint16_t> mvecFirst;
};
}  // namespace bench_rows
