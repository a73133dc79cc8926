// A walkable area between a low door and a high door (stairs, ladders),
// with a rule for who may use it and a record of its traffic. The motion
// chunk creates it with its polygon; the lift chunk adds its data later.
#pragma once

#include <cstdint>

#include "RZSectorMotion.h"

class RZDoor;

class RZSectorLift : public RZSectorMotionArea
{
public:
    RZSectorLift() { mType |= RZSectorType::kLift; }

    uint32_t mulLiftKind = 0;        // 2 humans but civilians, 3 player characters, else everybody
    uint32_t mulOccupants = 0;       // tested as a signed 16-bit value
    uint32_t mulPlayerOccupants = 0; // likewise
    bool mbUsedUpwards = false;
    bool mbUsedDownwards = false;
    uint32_t mulExitValue = 0;
    uint32_t mulCountdown = 0;       // further IsFree calls that answer false
    RZDoor* mpLowDoor = nullptr;
    RZDoor* mpHighDoor = nullptr;
};
