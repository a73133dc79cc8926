// Enterable interiors off the map: a building keeps its occupants, hides the
// actors inside and shows bodies to a player character who comes in; an
// elevator is a building whose cabin is called to one of its gates.
#pragma once

#include <cstdint>

#include "KWList.h"
#include "RZSectorMotion.h"

class RZSectorBuilding : public RZSectorMotionArea
{
public:
    RZSectorBuilding() { mType = RZSectorType::kBuilding | RZSectorType::kWalkable | RZSectorType::kMotionMap; }

    // u16 door count, then the doors, each leading into this building and
    // appended to the grid's gate table. A building has no polygon.
    void InitializeFromProtoStream(KWFile& file, RZFastFindGrid* pGrid, bool bClamp) override;
    bool IsAuthorized(RZLevelElement* pActor, RZGate* pGate, bool bCornice) override;
    bool IsFree(RZLevelElement*, RZGate*) override { return true; }
    void Enter(RZLevelElement* pActor, RZGate* pGate) override;
    void Leave(RZLevelElement* pActor, RZGate* pGate) override;
    void DisplayDoors(KWDrawManager* pDraw, uint32_t ulSurface, const KWGeoBoundingBox2D& view, uint16_t uwColor) override;
    // "RZSectorBuilding": u16 n, then n element references.
    bool Serialize(KWFile& file) override;

    // An occupant of the mission's tenant chunk, put inside at load time.
    void InitOccupant(RZLevelElement* pActor);
    // 0 soldiers (count of soldiers), 1 civilians (their count), 2 neither;
    // only living soldiers and civilians count.
    uint32_t GetKindOfOccupants(uint32_t& ulCount) const;

    uint32_t mulCapacity = 0xFFFFFFFF;
    KWList<RZLevelElement*> mlistOccupants;
    bool mbIsCar = false;
};

class RZSectorElevator : public RZSectorBuilding
{
public:
    RZSectorElevator() { mType |= RZSectorType::kElevator; }

    bool IsAuthorized(RZLevelElement*, RZGate*, bool) override { return true; }
    bool IsFree(RZLevelElement* pActor, RZGate* pGate) override;
    void Leave(RZLevelElement* pActor, RZGate* pGate) override;
    void Hourglass() override;
    bool MouseClicked(RZfocus, const KWGeoPoint2D&, uint16_t, const RZPCList&) override { return true; }
    // The building's section, then the current gate and the countdown.
    bool Serialize(KWFile& file) override;

    // Sends the empty cabin to the gate.
    void Call(RZGate* pGate);
    // The gate where the cabin stands, null while it travels.
    RZGate* GetCurrentGate() const { return mulCountdown == 0 ? mpCurrentGate : nullptr; }

    RZGate* mpCurrentGate = nullptr;
    uint32_t mulCountdown = 30;
};
