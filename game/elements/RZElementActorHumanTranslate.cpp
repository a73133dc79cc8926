// A human's commands into orders. The codes stand in tables by the held
// object's subtype, one row per planned posture (and action state), as the
// weapon blocks of the sprite rows are laid out; the rest is the few checks
// that make a command done or refused before any order is made.
#include <array>
#include <cstdint>

#include "KWError.h"
#include "KWGeoVector2D.h"
#include "RZElementActorHuman.h"
#include "RZElementObject.h"
#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZGlobalOptions.h"
#include "RZPatch.h"
#include "RZProfile.h"
#include "RZSectorBuilding.h"
#include "RZSectorMotion.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"
#include "RZSightObstacle.h"
#include "RZStateHuman.h"
#include "RZTitbits.h"

namespace
{
using namespace RZSequenceState;

// What a table cell asks for when it is not an order code.
constexpr RZanimation kNoOrder = 0xFFFFFFFFu;
// The markers count down from the top of the 32-bit range, while the codes in the tables end at
// 640, so one cell can hold either without confusion.
constexpr RZanimation kActorRow = 0xFFFFFFFEu;  // the actor's own translation
// The code of an order left at its default, which no execution plays.
constexpr RZanimation kUnplayed = 600;
// Cells of the unarmed wait that look further.
constexpr RZanimation kHandsUpOrActor = 0xFFFFFFFDu;
// Settled by consciousness in TranslateWait: 373 for an unconscious body, 378 otherwise.
constexpr RZanimation kLyingOrGettingUp = 0xFFFFFFFCu;

constexpr float kfVerticalRatio = 0.819152f;

// The columns of every table: nothing held (or an object the command does
// not count), the four guns, knife, grenade, knuckle, the two clubs of one
// block (9 and 11), the other club, and any other subtype.
enum Column : uint8_t
{
    // The order of these names is the order of the cells in every Row; moving or adding one means
    // editing all the tables.
    kBare,
    kS2,
    kS3,
    kS4,
    kS5,
    kS6,
    kS7,
    kS8,
    kS9,
    kS10,
    kOther,
    // Must stay last, as it sizes Row. A row written with too few cells still compiles and its
    // remaining cells become 0, which is none of the markers.
    kColumns
};
using Row = std::array<RZanimation, kColumns>;

// Three ways to have no code: N adds no order, X adds an order that gets the element refused once
// it is reached, and A passes the command to the actor's translation.
constexpr RZanimation N = kNoOrder;
constexpr RZanimation X = kUnplayed;
constexpr RZanimation A = kActorRow;

// Works on a subtype alone, so it cannot report empty hands; ColumnOfObject does that for a null
// object.
Column ColumnOf(RZsubtypeObject subtype)
{
    switch (subtype)
    {
    case 2:
        return kS2;
    case 3:
        return kS3;
    case 4:
        return kS4;
    case 5:
        return kS5;
    case 6:
        return kS6;
    case 7:
        return kS7;
    case 8:
        return kS8;
    case 9:
    case 11:
        return kS9;
    case 10:
        return kS10;
    default:
        return kOther;
    }
}

// ---- Waits (25-29) -------------------------------------------------------------
// Unarmed, by planned posture 0-16.
constexpr std::array<RZanimation, RZPosture::kCount> kaWaitUnarmed = {
    A, kHandsUpOrActor, A, 422, kLyingOrGettingUp, kLyingOrGettingUp, 377, 435, 374,
    381, 381, 385, 438, 395, A, 425, A};
//                                  bare  S2   S3   S4   S5   S6   S7   S8   S9/11 S10 other
constexpr Row kWaitStandingAimed = {N, 86, 146, 206, 266, 362, 447, N, N, N, N};
// The grenade column falls back to the actor's wait, while the aimed row above has a code of its
// own for it.
constexpr Row kWaitStandingLowered = {N, 56, 116, 176, 236, 362, A, 342, 302, 322, N};
constexpr Row kWaitCrouching = {N, 59, 119, 179, 239, N, N, N, N, N, N};
constexpr Row kWaitCrouchingAimed = {N, 90, 150, 210, 270, N, 628, N, N, N, N};
// The same code in every column: what is held makes no difference to a lying body.
constexpr Row kWaitLying = {373, 373, 373, 373, 373, 373, 373, 373, 373, 373, 373};
constexpr Row kNothing = {N, N, N, N, N, N, N, N, N, N, N};

// ---- Postures (46-48), by a held gun only -----------------------------------------
constexpr Row kCrouch = {5, 57, 117, 177, 237, 5, 5, 5, 5, 5, 5};
// The gun codes do not rise with the columns (637, 640, 639, 638), so they cannot be computed from
// the subtype. The door rows below have the same twist.
constexpr Row kKneel = {636, 637, 640, 639, 638, 636, 636, 636, 636, 636, 636};
// TranslatePosture looks up anything but a gun as kBare, so the X cells are met only by a gun
// whose subtype is not 2 to 5.
constexpr Row kStandUp = {6, 58, 118, 178, 238, X, X, X, X, X, X};

// ---- Weapons ---------------------------------------------------------------------
constexpr Row kDrawCrouching = {X, 79, 139, 199, 259, X, X, X, X, X, X};
constexpr Row kDrawStanding = {X, 54, 114, 174, 234, X, X, 340, 300, 320, X};
constexpr Row kHolsterCrouching = {X, 80, 140, 200, 260, X, X, X, X, X, X};
constexpr Row kHolsterStanding = {X, 55, 115, 175, 235, X, X, 341, 301, 321, X};
constexpr Row kRaiseCrouching = {X, 88, 148, 208, 268, X, X, X, X, X, X};
// The grenade has a code only in this standing row; TranslateWeapon raises it without an order
// when crouching.
constexpr Row kRaiseStanding = {X, 84, 144, 204, 264, 360, 445, X, X, X, X};
constexpr Row kLowerCrouching = {X, 89, 149, 209, 269, X, X, X, X, X, X};
constexpr Row kLowerStanding = {X, 85, 145, 205, 265, 361, 446, X, X, X, X};
constexpr Row kShootCrouching = {X, 91, 151, 211, 271, X, X, X, X, X, X};
constexpr Row kShootStanding = {X, 87, 147, 207, 267, X, X, X, X, X, X};
constexpr Row kReloadCrouching = {X, 82, 142, 202, 262, X, X, X, X, X, X};
constexpr Row kReloadStanding = {X, 81, 141, 201, 261, X, X, X, X, X, X};
// Empty hands and the four guns can catch; with any other object in hand the order is refused when
// reached.
constexpr Row kCatchStanding = {408, 96, 156, 216, 276, X, X, X, X, X, X};
constexpr Row kCatchCrouching = {410, 97, 157, 217, 277, X, X, X, X, X, X};
// N instead of X: a strike with an object that has no code adds nothing and leaves the element's
// state alone.
constexpr Row kStrike = {N, 83, 143, 203, 263, N, N, 353, 313, 333, N};

// ---- Doors -----------------------------------------------------------------------
constexpr Row kOpenDoor = {606, 607, 608, 610, 609, 606, 606, 606, 606, 606, 606};
constexpr Row kCloseDoor = {611, 612, 613, 615, 614, 611, 611, 611, 611, 611, 611};
// A club is put away for the door and taken again after it.
constexpr Row kRetakeClub = {X, X, X, X, X, X, X, 340, 300, 320, X};

// Someone who stood up just for a shot counts as standing, so the standing rows apply until the
// next wait brings them down.
bool IsUpright(RZposture posture)
{
    return posture == RZPosture::kStanding || posture == RZPosture::kStandingAfterShot;
}

// The column of an object that a command counts whatever its type.
Column ColumnOfObject(const RZElementObject* pObject)
{
    // Empty hands and an object of unlisted subtype land in different columns, kBare and kOther.
    return pObject != nullptr ? ColumnOf(RZElementObject::SubtypeOf(pObject)) : kBare;
}

// An object the command needs: an object element with its profile.
RZElementObject* AsObject(RZElement* pElement)
{
    // A null element or another kind of element gives null as well, so callers need a single test
    // before they read mpProfile.
    auto* pObject = dynamic_cast<RZElementObject*>(pElement);
    return pObject != nullptr && pObject->mpProfile != nullptr ? pObject : nullptr;
}

bool StandsOnLedge(const RZSprite* pSprite)
{
    RZSector* pSector = pSprite->GetSector();
    if (pSector == nullptr || (pSector->mType & RZSectorType::kWalkable) == 0)
        return false;
    const auto* pArea = dynamic_cast<const RZSectorMotionArea*>(pSector);
    return pArea != nullptr && pArea->mbCornice;
}

uint32_t SectorOf(const KWGeoPoint2D& from, const KWGeoPoint2D& to)
{
    return KWGeoVector2D(from, to).GetSector0to15(kfVerticalRatio);
}

// A property that the translation names, replacing what it held.
void SetElementProperty(RZSequenceElementGeneric* pGeneric, RZfield field, RZElement* pElement)
{
    // Starts from a fresh value, so nothing of an earlier property under this field survives.
    RZproperty value;
    value.mpElement = pElement;
    pGeneric->mmapProperties[field] = value;
}

void SetBooleanProperty(RZSequenceElementGeneric* pGeneric, RZfield field, bool b)
{
    pGeneric->SetProperty(field, b);
    pGeneric->UpdateProperty(field, b);
}

// One more order at the end of the element. A fallback left at 600 is
// kept, unlike what InsertOrder does with it, so that the element is
// refused when it reaches it instead of passing as done.
RZOrder* Append(RZSequenceElement* pElement, RZanimation code)
{
    // Knows only 600 as special. The other markers must be resolved by the caller, or they would
    // be passed on as order codes.
    if (code != kUnplayed)
        return RZElementActor::AppendOrder(pElement, code);
    auto* pOrder = new RZOrder;
    pOrder->mpSequenceElement = pElement;
    pElement->morders.InsertLast(pOrder);
    return pOrder;
}

// The interaction partner, or null.
RZElement* PartnerOf(RZSequenceElement* pElement)
{
    // The cast also turns a null element or one of another kind into null, so one test covers a
    // missing partner.
    auto* pInteraction = dynamic_cast<RZSequenceElementInteraction*>(pElement);
    return pInteraction != nullptr ? pInteraction->mpSecondElement : nullptr;
}
}  // namespace

// ---- Dispatch --------------------------------------------------------------------

void RZElementActorHuman::Translate(RZSequenceElement* pElement, RZcommand command)
{
    if (pElement == nullptr)
        return;
    // Command 0 asks for the element's own command. The methods below call back in with an
    // explicit command to add partial orders, such as standing up before opening a door. The
    // difference is passed to TranslateWeapon, where a partial step with nothing to do must not
    // finish or refuse the whole element.
    const bool bOwn = command == 0;
    if (bOwn)
        command = pElement->mulCommand;
    switch (command)
    {
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
        TranslateWait(pElement, command);
        return;
    case 39:
    case 40:
    case 41:
        TranslateTurn(pElement, command);
        return;
    case 43:
    case 44:
    case 45:
        TranslateDoor(pElement, command);
        return;
    case 46:
    case 47:
    case 48:
        TranslatePosture(pElement, command);
        return;
    case 49:
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
        TranslateWeapon(pElement, command, bOwn);
        return;
    case 55:
    case 56:
    case 57:
    case 58:
        TranslateObject(pElement, command);
        return;
    case 59:
    case 60:
    case 61:
    case 62:
    case 72:
    case 80:
    case 102:
    case 103:
        TranslatePartner(pElement, command);
        return;
    case 63:
        // Nothing to play, so it is done at once.
        pElement->SetState(kDone, 1);
        return;
    case 64:
    case 65:
    case 66:
    case 67:
        // Commands 65 and 66 need a human partner; 64 and 67 accept any element. NeedPartner has
        // already refused the element when it returns false.
        if (!NeedPartner(pElement, command, command == 65 || command == 66))
            return;
        Append(pElement, command == 64 ? 621 : command == 65 ? 622 : command == 66 ? 623 : 624);
        return;
    case 68:
        // Two orders played one after the other, so their sequence matters.
        Append(pElement, 456);
        Append(pElement, 458);
        return;
    case 73:
        Append(pElement, 430);
        return;
    case 75:
        Append(pElement, 423);
        return;
    case 94:
        Append(pElement, 378);
        return;
    case 104:
        Append(pElement, 394);
        return;
    case 69:
    case 70:
    case 71:
        TranslateHit(pElement, command);
        return;
    default:
        RZElementActor::Translate(pElement, command);
        return;
    }
}

// For commands that lack the data they need, hence the logged message. Refusals that belong to
// normal play, such as a locked door or an empty weapon, set the state without one.
void RZElementActorHuman::RefuseBadCommand(RZSequenceElement* pElement, RZcommand command, const char* pszWhat)
{
    KWError(false, __FILE__, __LINE__, "Command %u refused: no %s", static_cast<unsigned>(command), pszWhat);
    pElement->SetState(kRefused, 1);
}

// Returns false with the element already refused, so a caller just returns.
bool RZElementActorHuman::NeedPartner(RZSequenceElement* pElement, RZcommand command, bool bHuman)
{
    RZElement* pPartner = PartnerOf(pElement);
    if (pPartner != nullptr && (!bHuman || dynamic_cast<RZElementActorHuman*>(pPartner) != nullptr))
        return true;
    RefuseBadCommand(pElement, command, bHuman ? "character" : "partner");
    return false;
}

// ---- Waits -----------------------------------------------------------------------

void RZElementActorHuman::TranslateWait(RZSequenceElement* pElement, RZcommand command)
{
    // First settles what the wait is for, then corrects the posture of a fallen body, and last
    // picks the order to play by ledge, held object, planned posture and planned action state.
    auto* pGeneric = dynamic_cast<RZSequenceElementGeneric*>(pElement);
    // Without the generic element there is no duration to read, and the wait gets zero ticks.
    if (command == 26 || command == 27)
        mulWaitTicks = pGeneric != nullptr ? pGeneric->GetPropertyAsInteger(9) : 0;
    else if (command == 28)
    {
        // Command 28 waits for room in the destination. A missing movement or sector, or one of
        // another kind, leaves the pointers null and the character simply waits.
        auto* pMove = dynamic_cast<RZSequenceElementMovement*>(pElement);
        RZSector* pSector = pMove != nullptr ? pMove->mDestination.mpSector : nullptr;
        auto* pArea = pSector != nullptr && (pSector->mType & RZSectorType::kWalkable) != 0
                          ? dynamic_cast<RZSectorMotionArea*>(pSector)
                          : nullptr;
        // A non-null area implies a non-null movement, so the gate can be read. With room there
        // the wait is over before any order is made.
        if (pArea != nullptr && pArea->IsFree(this, pMove->mpGate))
        {
            pElement->SetState(kDone, 1);
            return;
        }
        // The elevator is called and the character still gets a waiting order below.
        if (pSector != nullptr && (pSector->mType & RZSectorType::kElevator) != 0)
            if (auto* pElevator = dynamic_cast<RZSectorElevator*>(pSector))
                pElevator->Call(pMove->mpGate);
    }

    // A body that should lie but stands in the plan falls first.
    const bool bDead = IsDead();
    const bool bUnconscious = mpStateHuman != nullptr && mpStateHuman->mulUnconsciousness != 0;
    // A reference into the element: the corrections below change the plan itself, not a copy.
    RZposture& planned = pElement->mulPlannedPosture;
    // The planned postures that already suit an unconscious body; for a dead one only kDead will
    // do.
    const bool bLyingPlan = planned == 5 || planned == 6 || planned == 7 || planned == 9 || planned == 11 ||
                            planned == 12;
    if ((bUnconscious && !bDead && !bLyingPlan) || (bDead && planned != RZPosture::kDead))
    {
        KWError(false, __FILE__, __LINE__, "ACHTUNG ! Actor having heart-attack (posture : %d, action state : %d",
                static_cast<int>(mpSprite->GetPosture()), static_cast<int>(mulActionState));
        // Orders made earlier suit a body on its feet, so they go before the fall is added. The
        // code below then adds the order for the corrected posture: an armed body off a ledge gets
        // 372 followed by 373.
        pElement->morders.Destroy();
        Append(pElement, 372);
        planned = bDead ? RZPosture::kDead : RZPosture::kLying;
    }

    // The ledge comes before the weapon, so an armed character there waits with the same two codes
    // as an unarmed one.
    if (StandsOnLedge(mpSprite))
    {
        Append(pElement, planned == RZPosture::kStanding ? 452 : 374);
        return;
    }

    const RZtypeObject type = RZElementObject::TypeOf(mpHeldObject);
    const RZsubtypeObject subtype = RZElementObject::SubtypeOf(mpHeldObject);
    // Any other held object, whatever its type, waits as if the hands were empty.
    const bool bArmed = mpHeldObject != nullptr && (type == RZObjectType::kGun || type == RZObjectType::kClub ||
                                                    subtype == RZObjectSubtype::kThrowKnife ||
                                                    subtype == RZObjectSubtype::kGrenade);
    if (!bArmed)
    {
        // A posture past the end of the table goes to the actor's translation instead of reading
        // beyond the array.
        RZanimation code = planned < RZPosture::kCount ? kaWaitUnarmed[planned] : kActorRow;
        if (code == kHandsUpOrActor)
            code = pElement->mulPlannedActionState == 6 ? 432 : kActorRow;
        else if (code == kLyingOrGettingUp)
            code = bUnconscious ? 373 : 378;
        if (code == kActorRow)
            RZElementActor::Translate(pElement, command);
        else
            Append(pElement, code);
        return;
    }

    // Set when a crouching character stood up to shoot (command 53). The wait takes it down again
    // and corrects the plan, so the crouching rows are used from here on.
    if (planned == RZPosture::kStandingAfterShot)
    {
        Translate(pElement, 46);
        planned = RZPosture::kCrouching;
    }
    const RZactionState state = pElement->mulPlannedActionState;
    // The default for combinations without a row, such as standing with an action state other than
    // 0, 4 or 6; they add no order.
    const Row* pRow = &kNothing;
    if (planned == RZPosture::kStanding)
        pRow = state == 4 ? &kWaitStandingAimed : state == 0 || state == 6 ? &kWaitStandingLowered : &kNothing;
    else if (planned == RZPosture::kCrouching)
        pRow = state == 0 ? &kWaitCrouching : state == 4 ? &kWaitCrouchingAimed : &kNothing;
    else if (planned == RZPosture::kLying || planned == RZPosture::kDead)
        pRow = &kWaitLying;
    // A gun of subtype 2, standing with state 4, gives 86; lowered with state 0 it gives 56.
    const RZanimation code = (*pRow)[ColumnOf(subtype)];
    if (code == kActorRow)
        RZElementActor::Translate(pElement, command);
    else if (code != kNoOrder)
        Append(pElement, code);
}

// ---- Turning ---------------------------------------------------------------------

void RZElementActorHuman::TranslateTurn(RZSequenceElement* pElement, RZcommand command)
{
    // Upright characters turn with an order. In other postures there is no turning order here, so
    // the goal heading is set at once and the element is done.
    if (IsUpright(pElement->mulPlannedPosture))
    {
        Append(pElement, 26);
        return;
    }
    // Command 40 finishes without touching the goal heading.
    if (command != 40)
        if (const auto* pGeneric = dynamic_cast<const RZSequenceElementGeneric*>(pElement))
        {
            // A point of (0, 0) counts as not given, and the heading in property 7 is used
            // instead. The mask keeps it within the sixteen sectors: 17 becomes 1.
            const KWGeoPoint2D point = pGeneric->GetPropertyAs2DPoint(13);
            if (point.x != 0.0f || point.y != 0.0f)
                mpSprite->mulGoalHeading = SectorOf(mpSprite->GetPositionMap(), point);
            else
                mpSprite->mulGoalHeading = pGeneric->GetPropertyAsInteger(7) & 15u;
        }
    pElement->SetState(kDone, 1);
}

// ---- Doors -----------------------------------------------------------------------

void RZElementActorHuman::TranslateDoor(RZSequenceElement* pElement, RZcommand command)
{
    // Checks in a fixed order: rights, whether the door is already as wanted, another user, the
    // lock. Orders are made only after all of them pass.
    auto* pGeneric = dynamic_cast<RZSequenceElementGeneric*>(pElement);
    RZDoor* pDoor = pGeneric != nullptr ? pGeneric->GetPropertyAsDoor(32) : nullptr;
    if (pDoor == nullptr)
    {
        RefuseBadCommand(pElement, command, "door");
        return;
    }
    // Command 45 switches the door over, so it becomes opening or closing according to the state
    // found now.
    if (command == 45)
    {
        Translate(pElement, pDoor->IsClosed() ? 43 : 44);
        return;
    }
    RZPatch* pPatch = pDoor->mpPatch;
    if (command == 43)
    {
        // A set bit bars that kind of character. One that is none of the three has no bit to match
        // and passes. Rights are checked for opening only; closing is open to all.
        uint32_t ulBar = 0;
        if (IsPC())
            ulBar = RZDoor::kBarsPlayers;
        else if (IsCivilian())
            ulBar = RZDoor::kBarsCivilians;
        else if (IsSoldier())
            ulBar = RZDoor::kBarsSoldiers;
        if ((pDoor->mulRights & ulBar) != 0)
        {
            pElement->SetState(kRefused, 1);
            return;
        }
    }
    // Comes after the rights, so a barred character is refused even where the door already stands
    // open.
    if (command == 43 ? !pDoor->IsClosed() : pDoor->IsClosed())
    {
        pElement->SetState(kDone, 1);
        return;
    }
    if (pPatch != nullptr && pPatch->mpUser != nullptr)
    {
        // Someone is opening it: wait until it is open.
        pElement->mulCommand = 29;
        // Passing 0 translates the command just written into the element. The door command is gone
        // from it afterwards.
        Translate(pElement, 0);
        return;
    }
    // The lock matters for opening only. A locked door without a key object cannot be opened this
    // way, and otherwise the key has to be in the inventory.
    if (command == 43 && pDoor->mbLocked &&
        (pDoor->mpKey == nullptr || RZElementActorHuman::GetInventoryObject(pDoor->mpKey) == nullptr))
    {
        pElement->SetState(kRefused, 1);
        return;
    }

    // The door rows are for standing, so a crouching character gets up first and goes down again
    // after. With a gun of subtype 2, opening gives 58, 607, 57.
    const bool bCrouched = pElement->mulPlannedPosture == RZPosture::kCrouching;
    if (bCrouched)
        Translate(pElement, 48);
    Append(pElement, (command == 43 ? kOpenDoor : kCloseDoor)[ColumnOfObject(mpHeldObject)]);
    if (bCrouched)
        Translate(pElement, 46);
    // Closing neither takes a club again nor claims the patch.
    if (command == 44)
        return;
    if (RZElementObject::TypeOf(mpHeldObject) == RZObjectType::kClub)
    {
        Append(pElement, kRetakeClub[ColumnOfObject(mpHeldObject)]);
        // Property 2 names the object that a draw concerns, the same one command 49 reads.
        SetElementProperty(pGeneric, 2, mpHeldObject);
    }
    // Claims the door, so that the next character to try it waits instead of starting its own
    // orders.
    if (pPatch != nullptr)
        pPatch->mpUser = this;
}

// ---- Postures --------------------------------------------------------------------

void RZElementActorHuman::TranslatePosture(RZSequenceElement* pElement, RZcommand command)
{
    // Only guns have posture codes of their own; a club, knife or grenade uses the empty-handed
    // ones. Kneeling with a gun of subtype 3 gives 640, with a club 636.
    const Column column =
        RZElementObject::TypeOf(mpHeldObject) == RZObjectType::kGun ? ColumnOfObject(mpHeldObject) : kBare;
    const Row& row = command == 46 ? kCrouch : command == 47 ? kKneel : kStandUp;
    Append(pElement, row[column]);
}

// ---- Weapons ---------------------------------------------------------------------

void RZElementActorHuman::TranslateWeapon(RZSequenceElement* pElement, RZcommand command, bool bOwn)
{
    // Rows are chosen by the planned posture. Called as a partial step (bOwn false), a command
    // with nothing to do returns quietly, where as the element's own command it would mark the
    // element done or refused.
    auto* pGeneric = dynamic_cast<RZSequenceElementGeneric*>(pElement);
    const RZposture planned = pElement->mulPlannedPosture;
    const bool bCrouched = planned == RZPosture::kCrouching;
    const bool bUpright = IsUpright(planned);
    // Draws and holsters count guns and clubs only.
    auto armed = [](const RZElementObject* pObject) {
        const RZtypeObject type = RZElementObject::TypeOf(pObject);
        return type == RZObjectType::kGun || type == RZObjectType::kClub;
    };
    // A posture neither crouching nor upright has no weapon rows and gives 600, so the element is
    // refused when that order is reached.
    auto pick = [&](const Row& crouching, const Row& standing, Column column) {
        return bCrouched ? crouching[column] : bUpright ? standing[column] : kUnplayed;
    };

    switch (command)
    {
    case 49:
    {
        RZElementObject* pObject = AsObject(pGeneric != nullptr ? pGeneric->GetPropertyAsPointerToElement(2) : nullptr);
        if (pObject == nullptr)
        {
            RefuseBadCommand(pElement, command, "object");
            return;
        }
        // The test on bOwn is needed by command 57, which puts the held object away and draws it
        // again within one translation. The object still counts as held at that time, and without
        // the test the element would be marked done.
        if (bOwn && pObject == mpHeldObject)
        {
            pElement->SetState(kDone, 1);
            return;
        }
        // Player characters may draw only what the profile allows their camp: mbGangSide for camp
        // 0, mbPoliceSide for any other.
        if (IsPC() && !(GetCamp() == 0 ? pObject->mpProfile->mbGangSide : pObject->mpProfile->mbPoliceSide))
        {
            pElement->SetState(kRefused, 1);
            return;
        }
        if (!armed(pObject))
            Append(pElement, 618);
        else
            Append(pElement, pick(kDrawCrouching, kDrawStanding, ColumnOfObject(pObject)));
        return;
    }
    case 50:
        // Empty hands refuse an explicit holster, but as a step of another command there is simply
        // nothing to put away.
        if (mpHeldObject == nullptr)
        {
            if (bOwn)
                pElement->SetState(kRefused, 1);
            return;
        }
        if (!armed(mpHeldObject))
            Append(pElement, 619);
        else
            Append(pElement, pick(kHolsterCrouching, kHolsterStanding, ColumnOfObject(mpHeldObject)));
        return;
    case 51:
    {
        // A partial step raises whatever is held; the element's own command names the object in
        // property 2.
        RZElementObject* pObject = mpHeldObject;
        if (bOwn)
        {
            pObject = AsObject(pGeneric != nullptr ? pGeneric->GetPropertyAsPointerToElement(2) : nullptr);
            if (pObject == nullptr)
            {
                RefuseBadCommand(pElement, command, "object");
                return;
            }
        }
        else if (pObject == nullptr)
        {
            pElement->SetState(kRefused, 1);
            return;
        }
        // Already aiming in the plan, so no order is added and the state is left as it is.
        if (pElement->mulPlannedActionState == 4)
            return;
        const Column column = ColumnOfObject(pObject);
        if (bCrouched && column == kS7)
        {
            // A grenade is raised without a row.
            SetActionState(4);
            HoldObject(pObject);
            pElement->SetState(kDone, 1);
            return;
        }
        Append(pElement, pick(kRaiseCrouching, kRaiseStanding, column));
        return;
    }
    case 52:
    {
        // Lowering with empty hands is already achieved and counts as done, unlike holstering,
        // which is refused.
        if (mpHeldObject == nullptr)
        {
            if (bOwn)
                pElement->SetState(kDone, 1);
            return;
        }
        const Column column = ColumnOfObject(mpHeldObject);
        // The counterpart of the raise without a row: it takes effect during translation, and the
        // element is done without an order.
        if (bCrouched && column == kS7)
        {
            SetActionState(0);
            HoldObject(nullptr);
            pElement->SetState(kDone, 1);
            return;
        }
        Append(pElement, pick(kLowerCrouching, kLowerStanding, column));
        return;
    }
    case 53:
    {
        if (pGeneric == nullptr)
        {
            RefuseBadCommand(pElement, command, "target");
            return;
        }
        // Checked here because Shoot itself does not test the quantity.
        if (mpHeldObject == nullptr || mpHeldObject->mulQuantity == 0)
        {
            pElement->SetState(kRefused, 1);
            return;
        }
        const Column column = ColumnOfObject(mpHeldObject);
        RZposture shooting = planned;
        bool bStoodUp = false;
        // Only a gun knows its shooting rows.
        if (bCrouched && column >= kS2 && column <= kS5)
        {
            // A target element in property 4 comes first; without one, the point in property 5 is
            // aimed at.
            RZElement* pTarget = pGeneric->GetPropertyAsPointerToElement(4);
            shooting = pTarget != nullptr ? DetermineShootPosture(pTarget)
                                          : DetermineShootPosture(pGeneric->GetPropertyAs3DPoint(5));
            if (shooting != RZPosture::kCrouching)
            {
                Translate(pElement, 48);
                // Remembers that standing was for this shot only, so that the next armed wait
                // crouches again.
                pElement->mulPlannedPosture = RZPosture::kStandingAfterShot;
                bStoodUp = true;
            }
        }
        // Written in both cases, so a value from an earlier translation cannot remain.
        SetBooleanProperty(pGeneric, 6, bStoodUp);
        // With a gun of subtype 2, a crouching shooter with a free line gives 91; one that must
        // stand gives 58 and then 87. An object that is no gun gives 600 and is refused when
        // reached.
        const RZanimation code = shooting == RZPosture::kCrouching ? kShootCrouching[column]
                                 : IsUpright(shooting)             ? kShootStanding[column]
                                                                   : kUnplayed;
        Append(pElement, code);
        return;
    }
    case 54:
    {
        RZElementObject* pWeapon = AsObject(pGeneric != nullptr ? pGeneric->GetPropertyAsPointerToElement(2) : nullptr);
        if (pWeapon == nullptr)
        {
            RefuseBadCommand(pElement, command, "weapon");
            return;
        }
        // Another weapon is exchanged first; the nested draw reads the same property 2. Standing
        // with a gun of subtype 2 in hand and reloading one of subtype 3 appends 55, 114 and 141.
        if (pWeapon != mpHeldObject)
        {
            if (mpHeldObject != nullptr)
                Translate(pElement, 50);
            Translate(pElement, 49);
        }
        Append(pElement, pick(kReloadCrouching, kReloadStanding, ColumnOfObject(pWeapon)));
        return;
    }
    default:
        return;
    }
}

// ---- Objects ---------------------------------------------------------------------

void RZElementActorHuman::TranslateObject(RZSequenceElement* pElement, RZcommand command)
{
    auto* pGeneric = dynamic_cast<RZSequenceElementGeneric*>(pElement);
    const RZposture planned = pElement->mulPlannedPosture;
    const bool bCrouched = planned == RZPosture::kCrouching;
    switch (command)
    {
    case 55:
    {
        RZElementObject* pObject = AsObject(pGeneric != nullptr ? pGeneric->GetPropertyAsPointerToElement(1) : nullptr);
        if (pObject == nullptr)
        {
            RefuseBadCommand(pElement, command, "object");
            return;
        }
        RZElement* pTarget = pGeneric->GetPropertyAsPointerToElement(0);
        // The hand is emptied during translation, before the throwing order is played.
        if (pObject == mpHeldObject)
            HoldObject(nullptr);
        // The knife throw has a standing row only, so a crouching thrower gets up for it and goes
        // down after: 6, 363, 5 with no gun in hand. CanThrowKnife tests the standing hand for the
        // same reason.
        if (RZElementObject::SubtypeOf(pObject) == RZObjectSubtype::kThrowKnife && pTarget != nullptr &&
            pTarget->IsNPC())
        {
            if (bCrouched)
                Translate(pElement, 48);
            Append(pElement, 363);
            if (bCrouched)
                Translate(pElement, 46);
            return;
        }
        Append(pElement, bCrouched ? 409 : IsUpright(planned) ? 407 : kUnplayed);
        return;
    }
    case 56:
    {
        // The object to catch is the partner of the interaction, while the row depends on what the
        // hands already hold.
        if (AsObject(PartnerOf(pElement)) == nullptr)
        {
            RefuseBadCommand(pElement, command, "object");
            return;
        }
        const Column column = ColumnOfObject(mpHeldObject);
        const Row& row = bCrouched ? kCatchCrouching : kCatchStanding;
        Append(pElement, row[column]);
        return;
    }
    case 57:
    {
        RZElementObject* pObject = AsObject(pGeneric != nullptr ? pGeneric->GetPropertyAsPointerToElement(1) : nullptr);
        if (pObject == nullptr)
        {
            RefuseBadCommand(pElement, command, "object");
            return;
        }
        // An object that has an owner cannot be picked up.
        if (pObject->mpOwner != nullptr)
        {
            pElement->SetState(kRefused, 1);
            return;
        }
        RZElementObject* pHeld = mpHeldObject;
        if (pHeld != nullptr)
        {
            // Names the held object for the draw at the end, which reads property 2. Standing with
            // a club of subtype 9 this leads to 301, 636, 616, 6, 300, unless the draw is refused.
            SetElementProperty(pGeneric, 2, pHeld);
            Translate(pElement, 50);
        }
        if (!bCrouched)
            Translate(pElement, 47);
        Append(pElement, 616);
        if (!bCrouched)
            Translate(pElement, 48);
        if (pHeld != nullptr)
            Translate(pElement, 49);
        return;
    }
    case 58:
        // A character already crouching stays down throughout, so neither kneeling nor getting up
        // is added.
        if (!bCrouched)
            Translate(pElement, 47);
        Append(pElement, 617);
        if (!bCrouched)
            Translate(pElement, 48);
        return;
    default:
        return;
    }
}

// ---- Partners --------------------------------------------------------------------

void RZElementActorHuman::TranslatePartner(RZSequenceElement* pElement, RZcommand command)
{
    // Every command here but 59 needs a human partner, which is why pHuman is used below without a
    // null test. A command added to the group must keep that in mind.
    if (!NeedPartner(pElement, command, command != 59))
        return;
    RZElement* pPartner = PartnerOf(pElement);
    auto* pHuman = dynamic_cast<RZElementActorHuman*>(pPartner);
    // The posture the body has now, not the planned one that the weapon and object commands go by.
    const RZposture posture = mpSprite->GetPosture();
    const bool bLow = posture == RZPosture::kCrouching;
    const RZsubtypeObject held = RZElementObject::SubtypeOf(mpHeldObject);
    switch (command)
    {
    case 59:
        if (mpHeldObject == nullptr)
        {
            pElement->SetState(kRefused, 1);
            return;
        }
        // A strike without a code adds no order and leaves the state unchanged.
        if (const RZanimation code = kStrike[ColumnOfObject(mpHeldObject)]; code != kNoOrder)
            Append(pElement, code);
        return;
    case 60:
        if (mpHeldObject == nullptr || held != 21)
        {
            pElement->SetState(kRefused, 1);
            return;
        }
        if (!bLow)
            Translate(pElement, 47);
        Append(pElement, 390);
        if (!bLow)
            Translate(pElement, 48);
        return;
    case 61:
        if (mpHeldObject == nullptr || held != 19)
            pElement->SetState(kRefused, 1);
        else
            Append(pElement, 392);
        return;
    case 62:
        if (mpHeldObject == nullptr || held != 20)
        {
            pElement->SetState(kRefused, 1);
            return;
        }
        // A partner who is not lying is dealt with upright by a single order; for one on the
        // ground the character kneels first and stands up again after.
        if (pHuman->GetSprite()->GetPosture() != RZPosture::kLying)
        {
            Append(pElement, 625);
            return;
        }
        if (!bLow)
            Translate(pElement, 47);
        Append(pElement, 641);
        if (!bLow)
            Translate(pElement, 48);
        return;
    case 72:
    {
        mpSprite->mulGoalHeading = SectorOf(mpSprite->GetPositionSprite(), pPartner->GetSprite()->GetPositionSprite());
        const bool bStanding = posture == RZPosture::kStanding;
        if (bStanding)
            Append(pElement, 5);
        // The order itself carries the partner. The codes 5 and 6 around it are the empty-handed
        // ones, used directly, so a held gun does not change them.
        Append(pElement, 620)->mpElement = pPartner;
        if (bStanding)
            Append(pElement, 6);
        return;
    }
    // Works only on a partner whose action state is 6, the state that gives the unarmed wait its
    // code 432.
    case 80:
        if (pHuman->mulActionState == 6)
            Append(pElement, 642);
        else
            pElement->SetState(kRefused, 1);
        return;
    case 102:
        // The partner's posture chooses the order. Postures in neither list add nothing and leave
        // the element's state as it is.
        switch (pHuman->GetSprite()->GetPosture())
        {
        case 1:
        case 13:
        case 14:
        case 15:
            Append(pElement, 626);
            return;
        case 2:
        case 3:
        case 5:
        case 6:
        case 7:
        {
            const bool bStanding = posture == RZPosture::kStanding;
            if (bStanding)
                Translate(pElement, 47);
            Append(pElement, 627);
            if (bStanding)
                Translate(pElement, 48);
            return;
        }
        default:
            return;
        }
    case 103:
        // Refused only if both hold: the partner is being carried and is out of order. Either one
        // alone does not stop it.
        if (pHuman->mpCarrier != nullptr && pHuman->IsOutOfOrder())
            pElement->SetState(kRefused, 1);
        else
            Append(pElement, 393);
        return;
    default:
        return;
    }
}

// ---- Damage ----------------------------------------------------------------------

void RZElementActorHuman::TranslateHit(RZSequenceElement* pElement, RZcommand command)
{
    // Applies the damage and then chooses the reaction. Command 71, which Shoot launches at
    // point-blank range, has its own first part and either ends there or goes on as 69.
    auto* pDamage = dynamic_cast<RZSequenceElementDamage*>(pElement);
    if (pDamage == nullptr)
    {
        RefuseBadCommand(pElement, command, "damage");
        return;
    }
    // Either may be null, when the damage has no human attacker or no weapon object, and is passed
    // to Hurt as such.
    auto* pAttacker = dynamic_cast<RZElementActorHuman*>(pDamage->mpAttacker);
    auto* pWeapon = dynamic_cast<RZElementObject*>(pDamage->mpWeapon);
    if (command == 71)
    {
        // The direction runs from the attacker to the victim. Without an attacker it is taken
        // opposite to the victim's heading: flipping bit 3 is half a turn of sixteen, so 3 becomes
        // 11 and 11 becomes 3.
        const int32_t slDirection =
            pDamage->mpAttacker != nullptr
                ? static_cast<int32_t>(SectorOf(pDamage->mpAttacker->GetPositionGround(), GetPositionGround()))
                : static_cast<int32_t>(mpSprite->mulHeading ^ 8u);
        if (gGlobalOptions.mbBlood)
            for (typeTitbit kind : {RZTitbitKind::kBloodFront, RZTitbitKind::kBloodBack})
            {
                auto* pBlood = new RZTitbitElement;
                if (!pBlood->Create(kind, slDirection, this))
                    delete pBlood;
            }
        // Without a human state there are no life points, and the shot takes the full reaction
        // below.
        const int32_t slLife = mpStateHuman != nullptr ? mpStateHuman->mslLifePoints : 0;
        // The life must exceed the damage: with 30 points, a shot of 29 is taken standing and one
        // of 30 is not.
        if (mulActionState != 0 && mulActionState != 1 && slLife > 0 &&
            static_cast<uint32_t>(slLife) > pDamage->mulDamage)
        {
            // Moving or aiming, it takes the shot on its feet.
            Hurt(pDamage->mulDamage, pDamage->mulStun, pAttacker, pWeapon);
            // On a ledge the hit still needs an order of its own; elsewhere the element is
            // finished.
            if (StandsOnLedge(mpSprite))
                Append(pElement, 455);
            else
                pElement->SetState(kDone, 1);
            return;
        }
        command = 69;
    }
    // An inactive body takes no damage from 69, nor from a shot that became 69 above; command 70
    // is not held back.
    if (command == 69 && !mbActive)
    {
        pElement->SetState(kDone, 1);
        return;
    }
    // The damage comes first, so that the reaction is chosen from the state the hit leaves behind.
    Hurt(pDamage->mulDamage, pDamage->mulStun, pAttacker, pWeapon);
    TranslateDamage(pDamage);
}
// ---- Rolling -------------------------------------------------------------------

bool RZElementActorHuman::IsRollNeeded(RZSightObstacle* pObstacle) const
{
    // The flatter the top, the closer the normal's z is to 1. For a unit normal, 0.76 is a slope
    // of about 40 degrees; that slope and steeper ones make a body roll.
    return pObstacle != nullptr && pObstacle->mTopPlane.GetNormal().z <= 0.76f;
}

bool RZElementActorHuman::FindRollPoint(KWGeoPoint2D& point, RZSightObstacle* pObstacle, bool bAlongMotion) const
{
    // Without a grid no place can be confirmed, so there is no roll, whereas the shooting checks
    // take a missing grid as free. The point is written only on success.
    if (pObstacle == nullptr || mpFastFindGrid == nullptr)
        return false;
    const KWGeoVector3D& n = pObstacle->mTopPlane.GetNormal();
    // Height lost along the slope, zero on level ground and negative below it. The normal (0.6, 0,
    // 0.8) gives 100 * (0.8 - 1.25) = -45 and so a push of (60, 45). For a z of zero or less, 100
    // stands in for the reciprocal, which avoids dividing by zero.
    const float fDrop = n.z > 0.0f ? 100.0f * (n.z - 1.0f / n.z) : 100.0f * (n.z - 100.0f);
    const KWGeoVector2D push(100.0f * n.x, 0.819152f * 100.0f * n.y - fDrop);
    const RZSprite& sprite = *mpSprite;
    // A roll against the way the body is already going is no roll.
    if (bAlongMotion && push * KWGeoVector2D(sprite.mv3Direction3D.x, sprite.mv3Direction3D.y) < 0.0f)
        return false;
    const KWGeoPoint2D from = sprite.GetPositionMap();
    // The box of a lying body, moved to the current map position and on by the push, since the
    // body lies when it comes to rest.
    KWGeoBoundingBox2D box = sprite.GetMoveBox(RZPosture::kLying) + KWGeoVector2D(from) + push;
    if (!mpFastFindGrid->FindAuthorizedPositionStraight(box, from, sprite.muwLayer))
        return false;
    // Read after the search, so it is the centre of the box as the search leaves it.
    point = box.GetCenter();
    return true;
}
