/*
 * Keeps track of who is inside a building or an elevator cabin, and shows or hides actors to
 * match. Doors read from the level data lead into the building; actors are put inside by
 * InitOccupant or Enter and taken out by Leave. These work on one occupant list, which the
 * capacity check, the occupant count and saving also read. The elevator adds a current gate and a
 * countdown: Call sets both, Hourglass runs the countdown down, and IsFree tests the two together.
 */
#include "RZSectorBuilding.h"

#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZLevelElement.h"
#include "RZLevelEngine.h"
#include "RZLevelMessenger.h"
#include "RZLevelPositionInterface.h"
#include "RZLevelSerialize.h"
#include "RZZoneSerialize.h"
#include "Toolbox.h"

// ---- Building ---------------------------------------------------------------

void RZSectorBuilding::InitializeFromProtoStream(KWFile& file, RZFastFindGrid* pGrid, bool)
{
    uint16_t uwDoors = 0;
    file.SerializeValue(uwDoors);
    for (uint32_t ul = 0; ul < uwDoors; ++ul)
    {
        RZDoor* pDoor = new RZDoor;
        // The grid takes the door before the door reads its data, so a read that stops halfway
        // does not leave it without an owner.
        pGrid->AddGate(pDoor);
        pDoor->InitializeFromProtoStream(file, this);
    }
}

bool RZSectorBuilding::IsAuthorized(RZLevelElement*, RZGate*, bool)
{
    // The default capacity of 0xFFFFFFFF is in effect no limit; with a capacity of 2, a third
    // actor is refused. Enter does not check this itself, so the question has to come before it.
    return mlistOccupants.GetSize() < mulCapacity;
}

// Unlike Enter, this also moves the actor to the building's layer and sector, and it handles
// neither a carried body nor the car message.
void RZSectorBuilding::InitOccupant(RZLevelElement* pActor)
{
    mlistOccupants.InsertLast(pActor);
    const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    // The building layer is the last motion layer.
    const uint16_t uwLayer = pGrid != nullptr ? static_cast<uint16_t>(pGrid->GetTopLayer() - 1) : 0;
    pActor->ChangeLayerAndSector(uwLayer, this);
    // A building has no polygon to stand in, so the first gate's first end point serves as the map
    // position. Without gates no position is set here.
    if (marrayGates.Size() > 0 && pActor->GetPositionInterface() != nullptr)
        pActor->GetPositionInterface()->SetPositionMap(marrayGates.Get(0).mpGate->mLocationFirst);
    pActor->SetVisible(false);
}

void RZSectorBuilding::Enter(RZLevelElement* pActor, RZGate*)
{
    if (pActor == nullptr)
        return;
    mlistOccupants.InsertLast(pActor);
    pActor->SetVisible(false);
    if (!pActor->IsPlayerCharacter())
        return;
    // The carried body becomes an occupant in its own right, so Leave later has an entry to remove
    // for it.
    if (RZLevelElement* pBody = pActor->GetCarried())
        Enter(pBody, nullptr);
    for (int32_t sl = 0; sl < mlistOccupants.Size(); ++sl)
    {
        RZLevelElement* pOccupant = mlistOccupants[sl];
        // A body that still has a carrier is passed over, so the one just brought in stays hidden.
        if (pOccupant->IsHuman() && (pOccupant->IsDead() || pOccupant->IsKnockedOut()) &&
            pOccupant->GetCarrier() == nullptr)
            pOccupant->SetVisible(true);
    }
    if (mbIsCar && mbActive)
        RZLevelMessenger::GetInstance().ForwardMessagePC(RZLevelMessenger::kEnteredCar, pActor);
}

void RZSectorBuilding::Leave(RZLevelElement* pActor, RZGate*)
{
    if (pActor == nullptr)
        return;
    const int32_t slIndex = mlistOccupants.Find(pActor, true);
    if (slIndex >= 0)
        mlistOccupants.Delete(slIndex);
    pActor->SetVisible(true);
    if (!pActor->IsPlayerCharacter())
        return;
    if (RZLevelElement* pBody = pActor->GetCarried())
        Leave(pBody, nullptr);
    // The leaver is already off the list, so only the others count. Bodies that Enter made visible
    // stay so while another player character remains inside.
    bool bPlayerInside = false;
    for (int32_t sl = 0; sl < mlistOccupants.Size() && !bPlayerInside; ++sl)
        bPlayerInside = mlistOccupants[sl]->IsPlayerCharacter();
    if (!bPlayerInside)
        for (int32_t sl = 0; sl < mlistOccupants.Size(); ++sl)
            mlistOccupants[sl]->SetVisible(false);
    if (mbIsCar && mbActive)
        RZLevelMessenger::GetInstance().ForwardMessagePC(RZLevelMessenger::kLeftCar, pActor);
}

// One living soldier decides the answer: two soldiers and five civilians give 0 with a count of 2,
// and the civilians go unreported. An empty building gives 2 with a count of 0.
uint32_t RZSectorBuilding::GetKindOfOccupants(uint32_t& ulCount) const
{
    uint32_t ulSoldiers = 0, ulCivilians = 0;
    for (int32_t sl = 0; sl < mlistOccupants.Size(); ++sl)
    {
        const RZLevelElement* pOccupant = mlistOccupants.Get(sl);
        // Other types must be dropped here, because the else branch below counts whatever is not a
        // soldier as a civilian.
        if ((pOccupant->GetType() & 0xF) != 4 || pOccupant->IsDead())
            continue;
        if (pOccupant->IsSoldier())
            ++ulSoldiers;
        else
            ++ulCivilians;
    }
    if (ulSoldiers > 0)
    {
        ulCount = ulSoldiers;
        return 0;
    }
    ulCount = ulCivilians;
    return ulCivilians > 0 ? 1 : 2;
}

void RZSectorBuilding::DisplayDoors(KWDrawManager*, uint32_t, const KWGeoBoundingBox2D&, uint16_t)
{
    for (int32_t sl = 0; sl < marrayGates.Size(); ++sl)
    {
        const RZGate* pGate = marrayGates.Get(sl).mpGate;
        // The kind has to be tested before the cast, since the table holds plain RZGate pointers.
        if (pGate->mulKind != RZGate::kDoor)
            continue;
        const RZDoor* pDoor = static_cast<const RZDoor*>(pGate);
        if (pDoor->mbActive && pDoor->mpDoorSector != nullptr)
            pDoor->mpDoorSector->DisplayAlpha(0x60D0, 96);
    }
}

bool RZSectorBuilding::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZSectorBuilding"))
        return false;
    return RZSerializeElementList<uint16_t>(file, mlistOccupants, true, "RZsector");
}

// ---- Elevator -----------------------------------------------------------------

void RZSectorElevator::Call(RZGate* pGate)
{
    // An occupied cabin ignores calls, and a repeated call from the same gate does not restart the
    // countdown. A call from another gate during travel redirects the cabin with a full 30 ticks.
    if (pGate == mpCurrentGate || mlistOccupants.Size() > 0)
        return;
    mpCurrentGate = pGate;
    mulCountdown = 30;
}

void RZSectorElevator::Hourglass()
{
    if (mulCountdown != 0)
        --mulCountdown;
}

// Both tests are needed: Call names the new gate at once, but the cabin counts as arrived only
// after 30 Hourglass calls.
bool RZSectorElevator::IsFree(RZLevelElement*, RZGate* pGate) { return mulCountdown == 0 && pGate == mpCurrentGate; }

void RZSectorElevator::Leave(RZLevelElement* pActor, RZGate* pGate)
{
    mpCurrentGate = pGate;
    RZSectorBuilding::Leave(pActor, pGate);
}

bool RZSectorElevator::Serialize(KWFile& file)
{
    if (!RZSectorBuilding::Serialize(file))
        return false;
    if (!RZFastFindGrid::SerializeGatePointer(file, &mpCurrentGate))
        return false;
    return RZSerializeField(file, mulCountdown, "RZsector");
}
