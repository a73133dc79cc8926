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

    // u8 kind, u16 door count, the doors (appended to the grid's gate
    // table), u16 exit value.
    void InitializeFromProtoStream(KWFile& file, RZFastFindGrid* pGrid, bool bClamp) override;
    bool IsAuthorized(RZLevelElement* pActor, RZGate* pGate, bool bCornice) override;
    bool IsFree(RZLevelElement* pActor, RZGate* pGate) override;
    void Enter(RZLevelElement* pActor, RZGate* pGate) override;
    bool IsFreeUpwards();
    bool IsFreeDownwards();
    void SetOccupiedUpwards(RZLevelElement* pActor, bool bOccupied);
    void SetOccupiedDownwards(RZLevelElement* pActor, bool bOccupied);
    // Direction sectors 0..15 from a door's position to its second end point.
    uint8_t GetLowExitDirection() const;
    uint8_t GetHighExitDirection() const;
    // "RZSectorLift": u32 player occupants, u32 occupants, u8 up, u8 down, u32 countdown.
    bool Serialize(KWFile& file) override;

    uint32_t mulLiftKind = 0;        // 2 humans but civilians, 3 player characters, else everybody
    uint32_t mulOccupants = 0;       // tested as a signed 16-bit value
    uint32_t mulPlayerOccupants = 0; // likewise
    bool mbUsedUpwards = false;
    bool mbUsedDownwards = false;
    uint32_t mulExitValue = 0;
    uint32_t mulCountdown = 0;       // further IsFree calls that answer false
    RZDoor* mpLowDoor = nullptr;
    RZDoor* mpHighDoor = nullptr;

private:
    bool IsFreeIn(bool bUsedThatWay);
    void SetOccupied(RZLevelElement* pActor, bool bOccupied, bool& bUsedThatWay, uint32_t ulCountdown);
};
