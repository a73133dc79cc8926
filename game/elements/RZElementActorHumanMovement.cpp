// What a human decides before its commands are translated: the rows of a
// walk, run or crouched walk and of their starts and stops, which held
// weapon and posture a command needs first, the priority class of each
// command and which commands a dead, knocked-out or sheltered human still
// takes. Also the change of an ongoing move's gait, the corpse bookkeeping
// of the posture and the few checks the player character's sequences ask.
#include <array>
#include <cstdint>

#include "RZElementActorHuman.h"
#include "RZElementObject.h"
#include "RZElementsEngine.h"
#include "RZGate.h"
#include "RZPatch.h"
#include "RZProfile.h"
#include "RZSectorBuilding.h"
#include "RZSectorLift.h"
#include "RZSectorMotion.h"
#include "RZSequence.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"
#include "RZSequenceManager.h"

namespace
{
using namespace RZSequenceState;
using namespace RZMovementFlag;

// The code no execution plays: a row the held weapon does not have.
constexpr RZanimation kNone = 600;

// The weapon columns of the movement rows: the four guns, then the
// knuckle, the two clubs of one block (9 and 11) and the other club.
constexpr uint32_t kColumns = 7;
// The value lies beyond kColumns, so Cell turns it into kNone. The loop rows are indexed directly,
// which is why DetermineMovementAnimation tests for it first.
constexpr uint32_t kNoColumn = 0xFFFFFFFFu;
using Row = std::array<RZanimation, kColumns>;

// Subtype 4 gives column 2, so its walk loop is 191. Subtypes 9 and 11 both give column 5 and
// share 305.
uint32_t ColumnOf(RZsubtypeObject subtype)
{
    switch (subtype)
    {
    case 2:
    case 3:
    case 4:
    case 5:
        return subtype - 2;
    case 8:
        return 4;
    case 9:
    case 11:
        return 5;
    case 10:
        return 6;
    default:
        return kNoColumn;
    }
}

//                                      S2   S3   S4   S5   S8   S9/11 S10
constexpr Row kLoopCrouched = {64, 124, 184, 244, 12, 12, 12};
constexpr Row kLoopRun = {75, 135, 195, 255, 350, 310, 330};
constexpr Row kLoopLift = {72, 132, 192, 252, 346, 306, 326};
constexpr Row kLoopWalk = {71, 131, 191, 251, 345, 305, 325};

// Clubs have no crouched transitions, though their crouched loop is 12, the same as for empty
// hands. In a path, kNone means that the loop starts or ends without a transition.
constexpr Row kStartCrouched = {60, 120, 180, 240, kNone, kNone, kNone};
constexpr Row kStartCrouchedToWalk = {62, 122, 182, 242, kNone, kNone, kNone};
constexpr Row kStartCrouchedToRun = {63, 123, 183, 243, kNone, kNone, kNone};
constexpr Row kCrouchedWalkToWalk = {65, 125, 185, 245, kNone, kNone, kNone};
constexpr Row kCrouchedWalkToRun = {67, 127, 187, 247, kNone, kNone, kNone};
constexpr Row kWalkToCrouched = {66, 126, 186, 246, kNone, kNone, kNone};
constexpr Row kWalkToRun = {76, 136, 196, 256, 351, 311, 331};
constexpr Row kRunToCrouched = {68, 128, 188, 248, kNone, kNone, kNone};
constexpr Row kRunToWalk = {77, 137, 197, 257, 352, 312, 332};
constexpr Row kStartWalk = {69, 129, 189, 249, 343, 303, 323};
constexpr Row kStartRun = {73, 133, 193, 253, 348, 308, 328};

constexpr Row kStopCrouched = {61, 121, 181, 241, kNone, kNone, kNone};
constexpr Row kStopWalk = {70, 130, 190, 250, 344, 304, 324};
constexpr Row kStopRun = {74, 134, 194, 254, 349, 309, 329};

// Every lookup in a start or stop row goes through this check, so an unknown weapon gives kNone
// instead of a read past the row.
RZanimation Cell(const Row& row, uint32_t ulColumn) { return ulColumn < kColumns ? row[ulColumn] : kNone; }

// A sequence's property element counts only when it is an object.
RZtypeObject TypeOf(const RZElement* pElement)
{
    // The cast gives null both for no element and for one that is no object, so the two cases are
    // treated alike.
    return RZElementObject::TypeOf(dynamic_cast<const RZElementObject*>(pElement));
}

RZsubtypeObject SubtypeOf(const RZElement* pElement)
{
    return RZElementObject::SubtypeOf(dynamic_cast<const RZElementObject*>(pElement));
}

// Guns and clubs have movement rows of their own.
bool HasMovementRows(const RZElement* pObject)
{
    const RZtypeObject type = TypeOf(pObject);
    return type == RZObjectType::kGun || type == RZObjectType::kClub;
}

RZSectorMotionArea* AreaOf(RZSector* pSector)
{
    // The type bit is tested before the cast. A sector not marked walkable is no area here,
    // whatever its class.
    if (pSector == nullptr || (pSector->mType & RZSectorType::kWalkable) == 0)
        return nullptr;
    return dynamic_cast<RZSectorMotionArea*>(pSector);
}

bool IsLedge(RZSector* pSector)
{
    const RZSectorMotionArea* pArea = AreaOf(pSector);
    return pArea != nullptr && pArea->mbCornice;
}

bool IsBuilding(RZSector* pSector) { return pSector != nullptr && (pSector->mType & RZSectorType::kBuilding) != 0; }

// A lift's lane state is its kind: 1 the stairs everybody uses, 2 and 3
// the lanes kept to some kinds of actor; a sector that is no lift has none.
int32_t LaneOf(RZSector* pSector)
{
    if (pSector == nullptr || (pSector->mType & RZSectorType::kLift) == 0)
        return 0;
    const auto* pLift = dynamic_cast<const RZSectorLift*>(pSector);
    // Only the low 16 bits of the kind count, read as signed: a stored 65535 becomes -1, which
    // matches none of the lanes.
    return pLift != nullptr ? static_cast<int32_t>(static_cast<int16_t>(pLift->mulLiftKind)) : 0;
}

// The building-pass flag: a car takes no body carried in.
bool HasBuildingPass(RZSector* pSector)
{
    const auto* pBuilding = dynamic_cast<const RZSectorBuilding*>(pSector);
    return pBuilding != nullptr && pBuilding->mbIsCar;
}

RZElement* PropertyElement(RZSequenceElement* pElement, RZfield field)
{
    auto* pGeneric = dynamic_cast<RZSequenceElementGeneric*>(pElement);
    return pGeneric != nullptr ? pGeneric->GetPropertyAsPointerToElement(field) : nullptr;
}

RZElement* PartnerOf(RZSequenceElement* pElement)
{
    auto* pInteraction = dynamic_cast<RZSequenceElementInteraction*>(pElement);
    return pInteraction != nullptr ? pInteraction->mpSecondElement : nullptr;
}

// A row left at 600 stays in the element, so that the element is refused
// when it reaches it instead of passing as done.
void AppendRow(RZSequenceElement* pElement, RZanimation code)
{
    // Callers must not skip kNone themselves: in a transition an absent row has to make the
    // element fail, while the path methods simply insert nothing for it.
    if (code != kNone)
    {
        RZElementActor::AppendOrder(pElement, code);
        return;
    }
    auto* pOrder = new RZOrder;
    // This order is built by hand, so its link back to the element must be set before it goes in
    // the list. It gets no animation.
    pOrder->mpSequenceElement = pElement;
    pElement->morders.InsertLast(pOrder);
}

bool IsUprightOrAfterShot(RZposture posture)
{
    return posture == RZPosture::kStanding || posture == RZPosture::kStandingAfterShot;
}

bool IsLyingPosture(RZposture posture) { return posture == RZPosture::kLying || posture == RZPosture::kDead; }
}  // namespace

// ---- Movement rows -------------------------------------------------------------------

RZanimation RZElementActorHuman::DetermineMovementAnimation(RZSequenceElementMovement* pElement)
{
    const uint32_t ulFlags = pElement->mulFlags;
    // Planned posture and state are used, not the present ones, because transitions queued earlier
    // may change them before the move begins.
    const RZposture posture = pElement->mulPlannedPosture;
    const auto slState = static_cast<int32_t>(pElement->mulPlannedActionState);
    // This is a reference into the element, so every assignment below also changes the move. Where
    // no case fits, the animation it already had stays and is returned.
    RZanimation& loop = pElement->mulMoveAnimation;
    RZSector* pSector = mpSprite->GetSector();
    const bool bLift = LaneOf(pSector) == 1;
    const bool bUpright = IsUprightOrAfterShot(posture);

    if (HasMovementRows(mpHeldObject))
    {
        const uint32_t ulColumn = ColumnOf(SubtypeOf(mpHeldObject));
        // A gun or club of an unlisted subtype keeps the animation of the element.
        if (ulColumn == kNoColumn)
            return loop;
        // The crouched loop serves a human who is down and not told to rise, or one who is up and
        // told to crouch. It is chosen before the gait, so the run flag has no effect here.
        // Postures other than crouched or upright keep the old loop.
        if ((posture == RZPosture::kCrouching && (ulFlags & kUpright) == 0) || (bUpright && (ulFlags & kCrouch) != 0))
            loop = kLoopCrouched[ulColumn];
        else if (posture != RZPosture::kCrouching && !bUpright)
            return loop;
        else if ((ulFlags & kRun) != 0)
            loop = kLoopRun[ulColumn];
        else
            loop = bLift ? kLoopLift[ulColumn] : kLoopWalk[ulColumn];
        return loop;
    }

    bool bWalk = false;
    // With no weapon the crouch flag comes first and overrides the gait and upright flags.
    if ((ulFlags & kCrouch) != 0)
        loop = 12;
    else if ((ulFlags & kUpright) != 0)
    {
        // Explicit gait flags come before the planned state. With neither flag, state 3 carries on
        // running and states 0 to 2 walk, so a move keeps its gait unless told otherwise.
        if ((ulFlags & kRun) != 0)
            loop = 23;
        else if ((ulFlags & kWalk) != 0 || (slState >= 0 && slState <= 2))
            bWalk = true;
        else if (slState == 3)
            loop = 23;
    }
    else if (posture == RZPosture::kCrouching)
    {
        if ((ulFlags & kRun) != 0)
            loop = 23;
        else if ((ulFlags & kWalk) != 0 || slState == 0 || slState == 2)
            loop = 12;
    }
    else if (posture == RZPosture::kCarrying)
    {
        // A carrier gets the carrying loop whatever the run flag says, in line with
        // ModifyMovement, which refuses to make one run.
        if (slState == 0 || slState == 2)
            loop = 398;
    }
    else if (bUpright)
    {
        if ((ulFlags & kRun) != 0)
            loop = 23;
        else if ((ulFlags & kWalk) != 0 || (slState >= 0 && slState <= 2) || slState == 6)
            bWalk = true;
        else if (slState == 3)
            loop = 23;
    }
    if (bWalk)
        loop = bLift ? 20 : posture == RZPosture::kCarrying ? 398 : 19;
    return loop;
}

RZanimation RZElementActorHuman::DetermineStartMovementAnimation(RZSequenceElementMovement* pElement)
{
    const uint32_t ulFlags = pElement->mulFlags;
    RZposture posture = pElement->mulPlannedPosture;
    RZactionState state = pElement->mulPlannedActionState;
    // A move already under way with its transitions played starts from
    // where the human is now.
    if (pElement->mulState == kRunning && pElement->mulTransitionOrders == 0)
    {
        // The planned values describe the move as it was first prepared. After a change of gait
        // halfway they no longer fit, and the transition would start from the wrong pose.
        posture = mpSprite->GetPosture();
        state = mulActionState;
    }
    const bool bUpright = IsUprightOrAfterShot(posture);
    const bool bCrouched = posture == RZPosture::kCrouching;
    const bool bToUpright = (ulFlags & kUpright) != 0;
    const bool bRun = (ulFlags & kRun) != 0;

    if (HasMovementRows(mpHeldObject))
    {
        const uint32_t ulColumn = ColumnOf(SubtypeOf(mpHeldObject));
        // From rest the crouched human either stays down or rises into a walk or run. Upright and
        // run flags with subtype 3 pick column 1 of kStartCrouchedToRun, which is 123.
        if (bCrouched && state == 0)
            return Cell(!bToUpright ? kStartCrouched : bRun ? kStartCrouchedToRun : kStartCrouchedToWalk, ulColumn);
        // A crouched walk needs a transition only when the human rises. Staying down falls through
        // to kNone, since the loop already fits.
        if (bCrouched && state == 2 && bToUpright)
            return Cell(bRun ? kCrouchedWalkToRun : kCrouchedWalkToWalk, ulColumn);
        if (bUpright && state == 2)
        {
            // Crouching is tested before running, so with both flags set the human goes down.
            if ((ulFlags & kCrouch) != 0)
                return Cell(kWalkToCrouched, ulColumn);
            return bRun ? Cell(kWalkToRun, ulColumn) : kNone;
        }
        if (bUpright && state == 3)
        {
            if ((ulFlags & kCrouch) != 0)
                return Cell(kRunToCrouched, ulColumn);
            // A run that neither crouches nor slows to a walk is already in its loop and needs no
            // transition.
            return (ulFlags & kWalk) != 0 ? Cell(kRunToWalk, ulColumn) : kNone;
        }
        if (bUpright && state == 0)
            return Cell(bRun ? kStartRun : kStartWalk, ulColumn);
        return kNone;
    }

    // The empty-handed cases mirror the weapon rows above, with the carrier added. Keep the two in
    // step when a state or flag is added.
    if (bCrouched && state == 0)
        return !bToUpright ? 8 : bRun ? 11 : 10;
    if (bCrouched && state == 2 && bToUpright)
        return bRun ? 15 : 13;
    if (posture == RZPosture::kCarrying && state == 0)
        return 396;
    if (bUpright)
    {
        if (state == 2)
            return (ulFlags & kCrouch) != 0 ? 14 : bRun ? 24 : kNone;
        if (state == 3)
            return (ulFlags & kCrouch) != 0 ? 16 : (ulFlags & kWalk) != 0 ? 25 : kNone;
        if (state == 0)
            return bRun ? 21 : 17;
    }
    return kNone;
}

RZanimation RZElementActorHuman::DetermineStopMovementAnimation(RZSequenceElementMovement* pElement)
{
    const uint32_t ulFlags = pElement->mulFlags;
    if (HasMovementRows(mpHeldObject))
    {
        const uint32_t ulColumn = ColumnOf(SubtypeOf(mpHeldObject));
        // With a weapon, a missing upright flag is enough for the crouched stop. Empty hands need
        // the crouch flag itself, because without either flag the human may be carrying a body.
        if ((ulFlags & kUpright) == 0)
            return Cell(kStopCrouched, ulColumn);
        return Cell((ulFlags & kRun) != 0 ? kStopRun : kStopWalk, ulColumn);
    }
    if ((ulFlags & kUpright) != 0)
        return (ulFlags & kRun) != 0 ? 22 : 18;
    if ((ulFlags & kCrouch) != 0)
        return 9;
    return mpSprite->GetPosture() == RZPosture::kCarrying ? 397 : kNone;
}

void RZElementActorHuman::PostProcessPath(RZSequenceElementMovement* pElement)
{
    // The order matters: the line step comes first, then the flags are completed, then the start
    // and stop transitions are chosen from those flags, and CleanUp ends the work.
    if ((pElement->mulFlags & kOnLine) != 0)
        PostProcessPathToLine(pElement);
    if (pElement->mulCommand == 35 || pElement->mulCommand == 42)
    {
        uint32_t ulFlags = pElement->mulFlags;
        RZposture posture = pElement->mulPlannedPosture;
        RZactionState state = pElement->mulPlannedActionState;
        // This is the same choice of present over planned values as in
        // DetermineStartMovementAnimation. The two must agree, or the flags would describe another
        // pose than the transition.
        if (pElement->mulState == kRunning && pElement->mulTransitionOrders == 0)
        {
            posture = mpSprite->GetPosture();
            state = mulActionState;
        }
        // Flags already set are respected and just the gaps are filled. A standing human in state
        // 0 with no flags gets upright and walk; a crouching one gets crouch and walk. A carrier
        // gets neither posture flag, which is what leads to its own stop, 397.
        if (posture == RZPosture::kCrouching && (ulFlags & kUpright) == 0)
            ulFlags |= kCrouch;
        if (posture != RZPosture::kCrouching && posture != RZPosture::kCarrying && (ulFlags & kCrouch) == 0)
            ulFlags |= kUpright;
        // State 3 is the run, so a move given to a runner goes on running unless it asks for a
        // walk. Any other state walks unless it asks for a run.
        if (state != 3)
        {
            if ((ulFlags & kRun) == 0)
                ulFlags |= kWalk;
        }
        else if ((ulFlags & kWalk) == 0)
            ulFlags |= kRun;
        pElement->mulFlags = ulFlags;
    }

    const KWGeoPoint2D from = mpSprite->GetPositionMap();
    const RZanimation start = DetermineStartMovementAnimation(pElement);
    // The distance the transition covers is passed along with it, as that part of the path is
    // walked in the start animation and not in the loop.
    if (start != kNone)
        pElement->InsertTransitionStart(start, pElement->mulMoveAnimation,
                                        static_cast<float>(mpSprite->GetDistanceForAnimation(start)), from);
    // A stop is added only at a real end. When another move or a jump follows, or the path ends at
    // a gate on the way, the human goes straight on, and a stop would make it halt between two
    // stretches.
    if (!pElement->IsNextMovementOrJump() && (pElement->mulFlags & kIntermediateGate) == 0)
    {
        const RZanimation stop = DetermineStopMovementAnimation(pElement);
        if (stop != kNone)
            pElement->InsertTransitionEnd(stop, pElement->mulMoveAnimation,
                                          static_cast<float>(mpSprite->GetDistanceForAnimation(stop)), from);
    }
    pElement->CleanUp();
}

// ---- Changing an ongoing move ------------------------------------------------------------

void RZElementActorHuman::ModifyMovement(bool bRun, bool bCrouched)
{
    // The posture is read before the element is changed, because the tests below depend on how the
    // human was moving until now.
    const RZposture posture = mpSprite->GetPosture();
    // A carrier does not run.
    if (bRun && posture == RZPosture::kCarrying)
        return;
    const bool bLedge = IsLedge(mpSprite->GetSector());
    RZSequenceElement* pCurrent = mpCurrentElement;
    if (pCurrent != nullptr)
    {
        // Any current element is told of the new gait, on a ledge too. The ledge merely keeps the
        // transitions from being rebuilt.
        pCurrent->Make(bRun, bCrouched);
        RZSequence* pSequence = pCurrent->mpSequence;
        // A crouching human made to run has to rise for it, so command 46, the one used below for
        // going down, is added to bring it back to a crouch at the end of the sequence.
        if (bRun && posture == RZPosture::kCrouching && pSequence != nullptr)
        {
            // The new step follows the last one: after step 3 it is 4, and in an empty list it is
            // 1.
            const uint32_t ulStep =
                pSequence->mlistElements.GetSize() > 0 ? pSequence->mlistElements.GetLast()->mulStep + 1 : 1;
            (new RZSequenceElement(ulStep, 46, this))->AppendToSequence(pSequence);
        }
        if (pCurrent->mulKind == RZSequenceElementKind::kMovement)
        {
            // The path gets new start and stop transitions for the new flags. The method then
            // returns, since the posture change is now part of the move and a separate command 46
            // or 48 would interrupt it.
            if (!bLedge)
                PostProcessPath(static_cast<RZSequenceElementMovement*>(pCurrent));
            return;
        }
    }
    // This is reached when the human stands still or does something other than move, so a change
    // of posture needs an element of its own.
    if (bLedge || mpSequenceManager == nullptr)
        return;
    // Command 46 goes down and 48 rises. A human already in the wanted posture gets neither.
    if (bCrouched && posture != RZPosture::kCrouching)
        mpSequenceManager->LaunchSequenceElement(__FILE__, __LINE__, new RZSequenceElement(1, 46, this));
    else if (!bCrouched && posture == RZPosture::kCrouching)
        mpSequenceManager->LaunchSequenceElement(__FILE__, __LINE__, new RZSequenceElement(1, 48, this));
}

// ---- Transitions ---------------------------------------------------------------------

void RZElementActorHuman::GetTransitionFlags(RZSequenceElement* pElement, uint32_t& ulActionFlags,
                                             uint32_t& ulPostureFlags, uint32_t& ulFinalFlags)
{
    // The action flags are bits read by MakeActionTransition: 1 leaves the current state, 2, 4, 8
    // and 16 spare states 1 to 4, and 512 spares state 6. 32 keeps whatever is held, 64 a gun, 128
    // a club and 256 any other object. So 93, which is 64 + 16 + 8 + 4 + 1, spares walk, run and
    // state 4 and keeps a gun, but puts a club away.
    const RZcommand command = pElement->mulCommand;
    const bool bLedge = IsLedge(mpSprite->GetSector());
    // The final flags are not touched by this helper, so commands that need them set them
    // separately.
    auto Set = [&](uint32_t ulAction, uint32_t ulPosture) {
        ulActionFlags = ulAction;
        ulPostureFlags = ulPosture;
    };
    switch (command)
    {
    case 25:
    case 26:
    case 27:
        // The two values differ by bit 4, so on a ledge a walk is not stopped first.
        ulActionFlags = bLedge ? 567 : 563;
        if (mpHeldObject == nullptr && !bLedge)
            ulFinalFlags = 4;
        return;
    case 32:
    case 33:
        return Set(45, 81);
    case 42:
    {
        auto* pMove = dynamic_cast<RZSequenceElementMovement*>(pElement);
        RZGate* pGate = pMove != nullptr ? pMove->mpGate : nullptr;
        // Returning without Set leaves the flags as the caller passed them in. The same holds for
        // the unlisted door types and for a lift door with no lift behind it.
        if (pGate == nullptr)
            return;
        RZSector* pFirst = pGate->mLocationFirst.mpSector;
        RZSector* pSecond = pGate->mLocationSecond.mpSector;
        // A ledge on either side decides before the door type is looked at. These flags lack bit
        // 32, so a held object is put away first.
        if (IsLedge(pFirst) || IsLedge(pSecond))
            return Set(1, 1);
        const auto* pDoor = dynamic_cast<const RZDoor*>(pGate);
        if (pDoor == nullptr)
            return;
        switch (pDoor->mulDoorType)
        {
        case 0:
        case 2:
        case 3:
        case 7:
            return Set(45, 81);
        case 1:
            // A body carried into a car is put down first.
            if (IsBuilding(pFirst) && (HasBuildingPass(pFirst) || HasBuildingPass(pSecond)))
                return Set(45, 17);
            return Set(45, 81);
        case 4:
        case 5:
        {
            // The far side is found from where the human stands now, so the same door can give
            // different flags on the way in and on the way out.
            RZSector* pOther = mpSprite->GetSector() == pFirst ? pSecond : pFirst;
            if (pOther == nullptr || (pOther->mType & RZSectorType::kLift) == 0)
                return;
            const int32_t slLane = LaneOf(pOther);
            // Stairs for everybody are treated like a plain door. Lanes 2 and 3 change the posture
            // flags alone and leave the action flags as they came.
            if (slLane == 1)
                return Set(45, 81);
            if (slLane == 2 || slLane == 3)
                ulPostureFlags = 1;
            return;
        }
        default:
            return;
        }
    }
    case 43:
    case 44:
    case 45:
        return Set(321, 17);
    case 46:
        // Going down with empty hands or a gun keeps movement and gun. With a club or another
        // object the value 1 stops the human and puts the object away.
        return Set(mpHeldObject == nullptr || TypeOf(mpHeldObject) == RZObjectType::kGun ? 93 : 1, 1);
    case 48:
        return Set(93, 2);
    case 49:
    {
        RZElement* pObject = PropertyElement(pElement, 2);
        // The null test keeps an absent property from matching an empty hand.
        const bool bHeld = pObject != nullptr && pObject == mpHeldObject;
        return Set(bHeld ? 33 : 1, TypeOf(pObject) == RZObjectType::kGun ? 17 : 1);
    }
    case 50:
    case 77:
        return Set(33, 17);
    case 51:
    {
        RZElement* pObject = PropertyElement(pElement, 2);
        const RZtypeObject type = TypeOf(pObject);
        const bool bHeld = pObject != nullptr && pObject == mpHeldObject;
        // The object decides the posture here, even when it is not yet held: guns, stuff and
        // grenades get 17, the rest 1.
        const bool bStands = type != RZObjectType::kGun && type != RZObjectType::kStuff &&
                             SubtypeOf(pObject) != RZObjectSubtype::kGrenade;
        Set(bHeld ? 81 : 1, bStands ? 1 : 17);
        // Bit 16 makes MakeFinalActionTransition take the object in hand after everything else has
        // been left.
        ulFinalFlags = 16;
        return;
    }
    case 52:
        return Set(337, 17);
    case 53:
        return Set(81, 17);
    case 54:
    case 56:
        return Set(65, 17);
    case 55:
    {
        RZElement* pObject = PropertyElement(pElement, 1);
        // This command names its object in field 1, not in field 2 as commands 49 and 51 do.
        if (pObject != nullptr && pObject == mpHeldObject)
            return Set(49, 17);
        return Set(SubtypeOf(pObject) == RZObjectSubtype::kThrowKnife ? 273 : 1, 17);
    }
    case 57:
        return Set(33, 17);
    case 58:
    case 72:
        return Set(1, 17);
    case 59:
        return Set(129, 1);
    case 60:
    case 102:
        return Set(257, 17);
    case 61:
    case 62:
    case 64:
    case 65:
        return Set(257, 1);
    case 63:
    case 69:
    case 70:
    case 71:
    case 94:
        // Zero leaves state and held object alone, except for state 6, which is left whenever bit
        // 512 is missing.
        return Set(0, 0);
    case 66:
    case 68:
    case 80:
    case 73:
    case 103:
        return Set(1, 1);
    case 67:
        return Set(1, 2);
    case 104:
        return Set(1, 8);
    default:
        RZElementActor::GetTransitionFlags(pElement, ulActionFlags, ulPostureFlags, ulFinalFlags);
        return;
    }
}

bool RZElementActorHuman::MakeActionTransition(uint32_t ulFlags, RZSequenceElement* pElement)
{
    // Without this bit the held object stays, and of the states handled here only 6 is left.
    const bool bLeave = (ulFlags & 0x1) != 0;
    const RZposture posture = pElement->mulPlannedPosture;
    const bool bRows = HasMovementRows(mpHeldObject);
    const uint32_t ulColumn = bRows ? ColumnOf(SubtypeOf(mpHeldObject)) : kNoColumn;
    bool bLeft = false;
    auto Leave = [&](RZanimation code) {
        // The flag only notes that the state was left. The planned state changes after the switch,
        // in one place for all cases.
        AppendRow(pElement, code);
        bLeft = true;
    };
    switch (mulActionState)
    {
    case 0:
        break;
    case 1:
        if (bLeave && (ulFlags & 0x2) == 0)
            Leave(2);
        break;
    case 2:
        if (bLeave && (ulFlags & 0x4) == 0)
        {
            // The stop must fit the posture. A crouching human with a club has no such row, so
            // Cell gives kNone and AppendRow puts in the order that gets the element refused.
            if (posture == RZPosture::kCrouching)
                Leave(bRows ? Cell(kStopCrouched, ulColumn) : 9);
            else if (posture == RZPosture::kCarrying)
                Leave(397);
            else
                Leave(bRows ? Cell(kStopWalk, ulColumn) : 18);
        }
        break;
    case 3:
        if (bLeave && (ulFlags & 0x8) == 0)
            Leave(bRows ? Cell(kStopRun, ulColumn) : 22);
        break;
    case 4:
        if (bLeave && (ulFlags & 0x10) == 0)
        {
            // State 4 is left by translating a whole command into the element, not by a single
            // animation.
            Translate(pElement, 52);
            bLeft = true;
        }
        break;
    case 6:
        // Unlike the other states this one does not ask for bit 1.
        if ((ulFlags & 0x200) == 0)
            Leave(431);
        break;
    case 7:
        // State 7 has no bit to spare it, so any command that leaves states leaves this one.
        if (bLeave)
            Leave(457);
        break;
    default:
        // A refusal by the base class ends the method before the held object is touched.
        if (!RZElementActor::MakeActionTransition(ulFlags, pElement))
            return false;
        break;
    }
    // What is chosen later for this element reads the planned state, so it must see the human at
    // rest. Otherwise a start would be picked as if the human were still walking.
    if (bLeft)
        pElement->mulPlannedActionState = 0;

    // The object goes after the state is left, so that its orders follow those of the stop.
    if (mpHeldObject != nullptr && bLeave && (ulFlags & 0x20) == 0)
    {
        const RZtypeObject type = TypeOf(mpHeldObject);
        // With 321, which is 256 + 64 + 1, a gun and an ordinary object stay in hand while a club
        // is put away by command 50.
        const bool bKept = type == RZObjectType::kGun    ? (ulFlags & 0x40) != 0
                           : type == RZObjectType::kClub ? (ulFlags & 0x80) != 0
                                                         : (ulFlags & 0x100) != 0;
        if (!bKept)
            Translate(pElement, 50);
    }
    return true;
}

bool RZElementActorHuman::MakeFinalActionTransition(uint32_t ulFlags, RZSequenceElement* pElement)
{
    // This case wins over bit 16 when both are set. Without a gun in hand it falls through to the
    // tests below.
    if ((ulFlags & 0x8) != 0 && TypeOf(mpHeldObject) == RZObjectType::kGun)
    {
        Translate(pElement, 51);
        // The gun is now raised as far as planning goes, so an element that follows starts from
        // state 4.
        pElement->mulPlannedActionState = 4;
        return true;
    }
    if ((ulFlags & 0x10) == 0)
        return RZElementActor::MakeFinalActionTransition(ulFlags, pElement);
    // Command 49 is added only when the wanted object is not the held one. If the property is
    // absent and the hand empty, both are null and nothing is added.
    if (PropertyElement(pElement, 2) != mpHeldObject)
        Translate(pElement, 49);
    return true;
}

// ---- Priorities and taking elements ----------------------------------------------------------

RZpriority RZElementActorHuman::DeterminePriority(RZSequenceElement* pElement)
{
    // A priority set beforehand stands, whatever the command.
    if (pElement->mulPriority != kulPriorityUndetermined)
        return pElement->mulPriority;
    const RZcommand command = pElement->mulCommand;
    // Death is tested before unconsciousness, so a human who is both gets 2.
    if (command == 25)
        return IsDead() ? 2 : IsUnconscious() ? 3 : RZElementActor::DeterminePriority(pElement);
    if (command == 27 || command == 68)
        return 9;
    if (command == 69 || command == 70 || command == 71)
        return 5;
    // Commands 68 to 71 have been answered above. Those left out of these ranges, such as 74 to
    // 76, fall to the base class.
    if ((command >= 43 && command <= 67) || command == 72 || command == 73 || command == 77 || command == 80 ||
        (command >= 101 && command <= 104))
        return 8;
    return RZElementActor::DeterminePriority(pElement);
}

bool RZElementActorHuman::Instruct(RZSequenceElement* pElement)
{
    // The human is unfrozen even when the element is refused below.
    mbFrozen = false;
    const RZcommand command = pElement->mulCommand;
    const bool bOut = IsDead() || IsUnconscious();
    bool bRefused = false;
    switch (command)
    {
    // Command 25 is let through in any condition, the dead included. DeterminePriority has special
    // values for it.
    case 25:
        break;
    case 26:
    case 27:
    case 28:
    case 29:
    case 32:
    case 33:
    case 35:
    case 38:
    case 42:
    case 43:
    case 45:
        // These commands are refused to the dead and knocked out, but stay open inside a building
        // or on a ledge, where the default case refuses. Without that a human could not leave such
        // a place.
        bRefused = bOut;
        break;
    case 53:
    {
        RZSector* pSector = mpSprite->GetSector();
        // Beyond the default refusals, this command is also refused while another of its kind is
        // current, so it cannot be stacked.
        bRefused = IsBuilding(pSector) || IsLedge(pSector) || bOut ||
                   (mpCurrentElement != nullptr && mpCurrentElement->mulCommand == 53);
        break;
    }
    case 69:
    case 70:
    case 71:
        // A knocked-out human still takes these three commands; only death refuses them.
        bRefused = IsDead();
        break;
    default:
    {
        // A command not listed above is refused in a building or on a ledge. A new command that
        // must work there needs a case of its own.
        RZSector* pSector = mpSprite->GetSector();
        bRefused = IsBuilding(pSector) || IsLedge(pSector) || bOut;
        break;
    }
    }
    if (bRefused)
        return false;
    return RZElementActor::Instruct(pElement);
}

void RZElementActorHuman::SendCondolationCard(RZSequenceElement* pElement)
{
    const RZcommand command = pElement->mulCommand;
    if (command >= 43 && command <= 45)
    {
        auto* pGeneric = dynamic_cast<RZSequenceElementGeneric*>(pElement);
        RZDoor* pDoor = pGeneric != nullptr ? pGeneric->GetPropertyAsDoor(32) : nullptr;
        RZPatch* pPatch = pDoor != nullptr ? pDoor->mpPatch : nullptr;
        // The patch is released only if this human is the one using it, so that the claim of
        // another user is not wiped. The cast brings this to the element type before the
        // comparison.
        if (pPatch != nullptr && pPatch->mpUser == static_cast<RZLevelElement*>(this))
            pPatch->mpUser = nullptr;
    }
    else if (command >= 60 && command <= 62)
    {
        // The partner of the interaction is told to wait as well. An element that is no
        // interaction gives no partner to tell.
        if (RZElementActor* pPartner = AsActor(PartnerOf(pElement)))
            pPartner->Wait(600);
    }
    // The base class comes last, so the door and the partner are dealt with while the element is
    // still there to be read.
    RZElementActor::SendCondolationCard(pElement);
}

// ---- Small questions ---------------------------------------------------------------------

bool RZElementActorHuman::CheckSequenceElementValidity(RZSequenceElement* pElement, bool bDistance)
{
    switch (pElement->mulCommand)
    {
    case 73:
        return true;
    case 72:
    {
        // A caller that does not ask about distance gets a yes even without a partner.
        if (!bDistance)
            return true;
        RZElement* pPartner = PartnerOf(pElement);
        // Nobody to reach is out of reach.
        if (pPartner == nullptr)
            return false;
        const KWGeoVector2D gap(mpSprite->GetPositionSprite(), pPartner->GetSprite()->GetPositionSprite());
        // The reach is that of animation 406 plus 20: with an action distance of 30, a gap of 50
        // still passes and 51 does not.
        return gap.Norm(1.0f) <= mpSprite->GetActionDistance(406) + 20.0f;
    }
    // Commands other than 72 and 73 are not valid here, so a new one needs its own case.
    default:
        return false;
    }
}

bool RZElementActorHuman::IsInMotion()
{
    const KWGeoPoint2D& map = mpSprite->GetPositionMap();
    const KWGeoPoint2D& previous = mpSprite->mptFlightMap;
    // The comparison is exact, so the smallest shift on the map counts as motion even when the
    // base class reports none.
    return RZElementActor::IsInMotion() || map.x != previous.x || map.y != previous.y;
}

void RZElementActorHuman::SetPosture(RZposture posture)
{
    // The old posture must be read before the base class changes it, or there would be nothing to
    // compare with.
    const bool bWasLying = IsLyingPosture(mpSprite->GetPosture());
    RZElement::SetPosture(posture);
    // The posture the body took: a dead one told to stand stays lying, and
    // the world must not hear that it rose.
    const bool bLying = IsLyingPosture(mpSprite->GetPosture());
    // Only a change between lying and not lying is reported: standing to lying passes true, lying
    // to standing false. Going from lying to dead passes nothing, as the body was on the ground
    // already.
    if (bWasLying != bLying)
        RZElementsEngine::Get().UpdateIntersectingCorpses(this, !bWasLying);
}
