// One start slot of the player's characters in a mission: a map position,
// the eight words of its record, the class name of its script (empty for
// none) and the fighter the campaign put in it (null while empty). The
// world's loader fills it; it is copied member by member.
#pragma once

#include <cstdint>
#include <string>

#include "KWGeoPoint2D.h"

class RZStateFighter;

struct RZBeamMe
{
    // Positions of the words.
    static constexpr uint32_t kDirection = 0;  // low four bits: the direction
    static constexpr uint32_t kAnimation = 1;  // the animation the character waits in
    static constexpr uint32_t kSightObstacle = 2;  // 0xFFFF none
    static constexpr uint32_t kSector = 3;
    static constexpr uint32_t kLayer = 4;
    static constexpr uint32_t kMaterial = 5;
    static constexpr uint32_t kFlags = 6;
    static constexpr uint32_t kIndex = 7;  // its place among the start slots
    static constexpr uint32_t kWords = 8;

    bool IsCharacterValid() const { return true; }

    KWGeoPoint2D mptPosition;
    uint32_t maulValues[kWords] = {0, 0, 0xFFFF, 0, 0, 0, 0, 0};
    std::string mstrScript;
    RZStateFighter* mpFighter = nullptr;
};
