/*
 * Reads a lift's doors, decides who may use it and records its traffic. The reader picks the low
 * and high door by map position, and the exit directions are worked out from those two.
 * SetOccupiedUpwards and SetOccupiedDownwards share one occupant count, one countdown and a flag
 * for each direction, and the IsFree methods judge by these. Asking is not neutral, since a
 * refused query may use up a step of the countdown.
 */
#include "RZSectorLift.h"

#include <cfloat>

#include "KWError.h"
#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZLevelElement.h"
#include "RZLevelSerialize.h"
#include "Toolbox.h"

namespace
{
bool IsStairsUp(const RZGate* pGate)
{
    return pGate != nullptr && pGate->mulKind == RZGate::kDoor && static_cast<const RZDoor*>(pGate)->mulDoorType == 4;
}

// The vertical ratio of the actors' view: the cosine of 35 degrees.
constexpr float kExitRatio = 0.81915206f;

uint8_t ExitDirection(const RZDoor* pDoor)
{
    // Without a door the answer is 0, which is also a real direction, so callers cannot tell the
    // two apart.
    if (pDoor == nullptr)
        return 0;
    return KWGeoVector2D(pDoor->mLocationSecond - pDoor->mDoorPoint).GetSector0to15(kExitRatio);
}
}  // namespace

void RZSectorLift::InitializeFromProtoStream(KWFile& file, RZFastFindGrid* pGrid, bool)
{
    uint8_t ubKind = 0;
    file.SerializeValue(ubKind);
    mulLiftKind = ubKind;
    if (mulLiftKind == 0)
    {
        KWError(false, "RZsector", __LINE__,
                "DIE EU-GESUNDHEITSMINISTER WARNEN : default lifts are no longer supported, please use a simple "
                "motion area with \"square\"-doors !");
        // Kind 1 has no rule in IsAuthorized, so the lift is then open to everybody.
        mulLiftKind = 1;
    }
    mpLowDoor = nullptr;
    mpHighDoor = nullptr;
    float fGreatestY = -FLT_MAX, fLeastY = FLT_MAX;
    uint16_t uwDoors = 0;
    file.SerializeValue(uwDoors);
    for (uint32_t ul = 0; ul < uwDoors; ++ul)
    {
        RZDoor* pDoor = new RZDoor;
        // Into the gate table first, so that the grid owns it whatever the reader finds.
        pGrid->AddGate(pDoor);
        pDoor->InitializeFromProtoStream(file, nullptr);
        const float fY = pDoor->mLocationSecond.y;
        // The greater y is the lower door: with second end points at y 300 and 120, the first is
        // low and the second high. A single door is both, equal values keep the earlier door, and
        // with no doors both pointers stay null.
        if (fY > fGreatestY)
        {
            fGreatestY = fY;
            mpLowDoor = pDoor;
        }
        if (fY < fLeastY)
        {
            fLeastY = fY;
            mpHighDoor = pDoor;
        }
    }
    uint16_t uwExit = 0;
    file.SerializeValue(uwExit);
    mulExitValue = uwExit;
}

bool RZSectorLift::IsAuthorized(RZLevelElement* pActor, RZGate*, bool)
{
    // For the restricted kinds a null actor is refused; the other kinds do not look at the actor.
    if (mulLiftKind == 2)
        return pActor != nullptr && pActor->IsHuman() && !pActor->IsCivilian();
    if (mulLiftKind == 3)
        return pActor != nullptr && pActor->IsPlayerCharacter();
    return true;
}

bool RZSectorLift::IsFreeIn(bool bUsedThatWay)
{
    if (mulCountdown != 0)
    {
        // The countdown runs by queries and not by time, and both directions share it. After it is
        // set to 80, the next 80 queries answer false, whoever asks, and the 81st looks at the
        // traffic.
        --mulCountdown;
        return false;
    }
    // An occupied lift still admits more actors going the way already in use. Only the low 16 bits
    // of the count are tested.
    return static_cast<int16_t>(mulOccupants) == 0 || bUsedThatWay;
}

bool RZSectorLift::IsFree(RZLevelElement*, RZGate* pGate) { return IsFreeIn(IsStairsUp(pGate) ? mbUsedDownwards : mbUsedUpwards); }

bool RZSectorLift::IsFreeUpwards() { return IsFreeIn(mbUsedUpwards); }

bool RZSectorLift::IsFreeDownwards() { return IsFreeIn(mbUsedDownwards); }

void RZSectorLift::SetOccupied(RZLevelElement* pActor, bool bOccupied, bool& bUsedThatWay, uint32_t ulCountdown)
{
    const bool bPlayer = pActor != nullptr && pActor->IsPlayerCharacter();
    if (bOccupied)
    {
        ++mulOccupants;
        if (bPlayer)
            ++mulPlayerOccupants;
        // Each new occupant restarts the countdown for everyone, and the flag stays up until the
        // lift is empty.
        bUsedThatWay = true;
        mulCountdown = ulCountdown;
        return;
    }
    --mulOccupants;
    if (bPlayer && static_cast<int16_t>(mulPlayerOccupants) > 0)
        --mulPlayerOccupants;
    // One release too many is absorbed: 0 wraps to 0xFFFFFFFF, which reads as -1 in 16 bits, and
    // everything is reset. Going from 2 occupants to 1 keeps the flags and the countdown.
    if (static_cast<int16_t>(mulOccupants) < 1)
    {
        mulOccupants = 0;
        mulPlayerOccupants = 0;
        mbUsedUpwards = false;
        mbUsedDownwards = false;
        mulCountdown = 0;
    }
}

void RZSectorLift::SetOccupiedUpwards(RZLevelElement* pActor, bool bOccupied)
{
    SetOccupied(pActor, bOccupied, mbUsedUpwards, 80);
}

void RZSectorLift::SetOccupiedDownwards(RZLevelElement* pActor, bool bOccupied)
{
    SetOccupied(pActor, bOccupied, mbUsedDownwards, 100);
}

void RZSectorLift::Enter(RZLevelElement* pActor, RZGate* pGate)
{
    RZSectorMotionArea::Enter(pActor, pGate);
    // The traffic record changes here only for kinds 2 and 3, and only when the gate is a door.
    if ((mulLiftKind != 2 && mulLiftKind != 3) || pGate == nullptr || pGate->mulKind != RZGate::kDoor)
        return;
    if (IsStairsUp(pGate))
        SetOccupiedUpwards(pActor, false);
    else
        SetOccupiedDownwards(pActor, false);
}

uint8_t RZSectorLift::GetLowExitDirection() const { return ExitDirection(mpLowDoor); }

uint8_t RZSectorLift::GetHighExitDirection() const { return ExitDirection(mpHighDoor); }

bool RZSectorLift::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZSectorLift"))
        return false;
    // The flags travel as bytes and are copied back only on reading. Kind, exit value and doors
    // are not saved here, as they come from the level data.
    uint8_t ubUp = mbUsedUpwards ? 1 : 0, ubDown = mbUsedDownwards ? 1 : 0;
    if (!RZSerializeField(file, mulPlayerOccupants, "RZsector") || !RZSerializeField(file, mulOccupants, "RZsector") ||
        !RZSerializeField(file, ubUp, "RZsector") || !RZSerializeField(file, ubDown, "RZsector") ||
        !RZSerializeField(file, mulCountdown, "RZsector"))
        return false;
    if (file.IsReading())
    {
        mbUsedUpwards = ubUp != 0;
        mbUsedDownwards = ubDown != 0;
    }
    return true;
}
