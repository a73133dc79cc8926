/*
 * Loads doors from the level's proto stream, builds jump gates from pairs of jump lines, and
 * decides who may pass. Both kinds have two strap points and register with the motion area under
 * each, passing false for the first point and true for the second. Link later compares the sectors
 * of those points, so both gates need their locations set before it runs. Each resulting edge is
 * shared by its two gates but freed through glistAllGateLinks. During play, RZDoor answers from
 * its type, rights bits, lock and key, both when an actor asks to pass and when a mouse cursor is
 * chosen.
 */
#include "RZGate.h"

#include "KWError.h"
#include "KWFile.h"
#include "KWThreadedInput.h"
#include "RZFastFindGrid.h"
#include "RZLevelElement.h"
#include "RZLevelEngine.h"
#include "RZLevelPositionInterface.h"
#include "RZLevelProfileManager.h"
#include "RZLevelSerialize.h"
#include "RZPatch.h"
#include "RZSectorBuilding.h"
#include "RZSectorJump.h"
#include "RZSectorLift.h"
#include "Toolbox.h"

KWList<RZlinkGate*> glistAllGateLinks;

// The gates' own link lists are left untouched, so their pointers dangle after this call and must
// not be followed.
void RZFreeAllGateLinks()
{
    for (int32_t sl = 0; sl < glistAllGateLinks.Size(); ++sl)
        delete glistAllGateLinks[sl];
    glistAllGateLinks.Clear();
}

namespace
{
// The cast is unchecked, and a null sector stays null, which is why callers test the result.
RZSectorMotionArea* AreaOf(const RZLocation& location) { return static_cast<RZSectorMotionArea*>(location.mpSector); }

// Flat distance in the plane; a difference in layer adds nothing.
float StrapDistance(const RZLocation& first, const RZLocation& second)
{
    return KWGeoVector2D(second - first).Norm(1.0f);
}

void SetDoorCursor(uint16_t uwCursor)
{
    KWThreadedInput::SetCursor(uwCursor, true);
    KWThreadedInput::muwShadowLevel = 40;
    KWThreadedInput::muwShadowColor = 0;
}
}  // namespace

// ---- Door sector ----------------------------------------------------------

void RZSectorDoor::MouseFocus(RZfocus focus, const RZPCList& selection)
{
    if (mpDoor != nullptr)
        mpDoor->MouseFocus(focus, selection);
}

bool RZSectorDoor::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZSectorDoor"))
        return false;
    // The flag travels as one byte, and the same call reads or writes it, so it is copied back
    // only when reading.
    uint8_t ubActive = mbActive ? 1 : 0;
    if (!RZSerializeField(file, ubActive, "RZsector"))
        return false;
    if (file.IsReading())
        mbActive = ubActive != 0;
    return true;
}

// ---- Gate -----------------------------------------------------------------

void RZGate::AddLinkedGate(RZlinkGate* pLink, bool bFirst) { (bFirst ? mLinksFirst : mLinksSecond).InsertLast(pLink); }

// Call this once per pair of gates: a second call, from either side, adds duplicate edges. If only
// this gate's second point lies in an area that holds both points of the other, two links result.
// Both go into mLinksSecond here, and one into each list of the other gate.
void RZGate::Link(RZGate* pOther)
{
    // First-first, first-second, second-first, second-second.
    for (int32_t slMine = 0; slMine < 2; ++slMine)
    {
        const RZLocation& mine = slMine == 0 ? mLocationFirst : mLocationSecond;
        for (int32_t slTheirs = 0; slTheirs < 2; ++slTheirs)
        {
            const RZLocation& theirs = slTheirs == 0 ? pOther->mLocationFirst : pOther->mLocationSecond;
            if (mine.mpSector != theirs.mpSector)
                continue;
            RZlinkGate* pLink = new RZlinkGate;
            pLink->mpGateTo = pOther;
            pLink->mpGateFrom = this;
            pLink->mpArea = AreaOf(mine);
            pLink->mfDistance = StrapDistance(mine, theirs);
            glistAllGateLinks.InsertLast(pLink);
            AddLinkedGate(pLink, slMine == 0);
            // The other gate receives the same pointer, so a gate may be either mpGateFrom or
            // mpGateTo in its own lists. Code that follows a link has to check which end it stands
            // on.
            pOther->AddLinkedGate(pLink, slTheirs == 0);
        }
    }
}

void RZGate::TestIfPointsAreAccessible()
{
    RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    // Without a path graph there is no move box to stand there.
    if (mulKind == kPlain || pGrid == nullptr || pGrid->GetMoveBoxHalfSizes().Size() == 0)
        return;
    // Only the first move box size is tried, centred on each strap point; larger or smaller ones
    // are not tested.
    const KWGeoVector2D half = pGrid->GetMoveBoxHalfSizes()[0];
    for (const RZLocation* pPoint : {&mLocationSecond, &mLocationFirst})
    {
        const KWGeoBoundingBox2D box(*pPoint - half, *pPoint + half);
        if (!pGrid->IsPositionAuthorized(box, pPoint->muwLayer))
            KWError(false, "RZGate", __LINE__, "WARNING: Door strap point at (%u,%u) is not accessible!",
                    static_cast<uint32_t>(pPoint->x), static_cast<uint32_t>(pPoint->y));
    }
}

// ---- Door -----------------------------------------------------------------

bool RZDoor::EitherAreaIsCornice() const
{
    const RZSectorMotionArea* pFirst = AreaOf(mLocationFirst);
    const RZSectorMotionArea* pSecond = AreaOf(mLocationSecond);
    return (pFirst != nullptr && pFirst->mbCornice) || (pSecond != nullptr && pSecond->mbCornice);
}

// Refusals are tested in order: door type 10, missing actor, rights and area, then the lock.
// Clearing mbChecksRights skips the third step only, so a locked door still needs its key.
bool RZDoor::IsAuthorized(bool bCaller, RZLevelElement* pActor, bool, bool bAllowType10, bool)
{
    if (!bAllowType10 && mulDoorType == 10)
        return false;
    if (pActor == nullptr)
        return false;
    if (mbChecksRights)
    {
        // One matching bit is enough to refuse. With mulRights at 0x5, players and soldiers are
        // stopped here while civilians go on to the type test.
        if ((pActor->IsPlayerCharacter() && (mulRights & kBarsPlayers)) ||
            (pActor->IsCivilian() && (mulRights & kBarsCivilians)) ||
            (pActor->IsSoldier() && (mulRights & kBarsSoldiers)))
            return false;
        RZSectorMotionArea* pFirst = AreaOf(mLocationFirst);
        // The cases can only refuse; leaving the switch still leads to the lock test.
        switch (mulDoorType)
        {
        case 0:
        case 3:
        case 7:
        case 10:
            if (pActor->IsCivilian() && EitherAreaIsCornice())
                return false;
            break;
        case 4:
        case 5:
        case 6:
        case 8:
        case 9:
            // For these types the area at the first strap point decides, and a door without one
            // passes this step.
            if (pFirst != nullptr && !pFirst->IsAuthorized(pActor, nullptr, false))
                return false;
            break;
        case 1:
        case 2:
            // The area is asked only if the caller sets bCaller and the low four bits of the
            // actor's type equal 4; other actors skip the question.
            if (bCaller && (pActor->GetType() & 0xF) == 4 && pFirst != nullptr &&
                !pFirst->IsAuthorized(pActor, nullptr, false))
                return false;
            break;
        default:
            break;
        }
    }
    if (mbLocked)
    {
        // A locked door with no key assigned stays shut to everybody, and with one only a human
        // carrying it passes.
        if (mpKey == nullptr || !pActor->IsHuman())
            return false;
        return pActor->GetInventoryObject(mpKey) != nullptr;
    }
    return true;
}

bool RZDoor::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZDoor"))
        return false;
    if (!RZSerializeField(file, mulRights, "RZGate"))
        return false;
    uint8_t ubLocked = mbLocked ? 1 : 0;
    if (!RZSerializeField(file, ubLocked, "RZGate"))
        return false;
    if (file.IsReading())
        mbLocked = ubLocked != 0;
    return true;
}

bool RZDoor::IsClosed() const
{
    // A door's closed state is its patch's configuration 0; a door without a
    // patch is never closed.
    return mpPatch != nullptr && mpPatch->mulCurrent == 0;
}

// Exchanges the two sets, so a second call restores the first state.
void RZDoor::SwapRightsPatch()
{
    const uint32_t ulRights = mulRights;
    mulRights = mulAlternateRights;
    mulAlternateRights = ulRights;
}

// The limit of 400 is a squared distance, so a body blocks within 20 units of either strap point,
// 20 included. It must also be in that point's sector; one close by in another sector does not
// count.
bool RZDoor::ABodyThereWouldBlockThisDoor(const RZLocation& location) const
{
    // A distance that is not a number fails both comparisons.
    if (location.mpSector == mLocationFirst.mpSector &&
        KWGeoVector2D(location - mLocationFirst).SquareNorm(1.0f) <= 400.0f)
        return true;
    return location.mpSector == mLocationSecond.mpSector &&
           KWGeoVector2D(location - mLocationSecond).SquareNorm(1.0f) <= 400.0f;
}

// Pushes the first strap point away from the door point, so both must be set beforehand, and each
// further call pushes it again. For type 2 with the door point at (100,100) and the strap at
// (100,130), the direction is (0,1) and the strap ends at (100,190).
void RZDoor::AdaptPoints()
{
    float fShift = 0.0f;
    const RZSector* pFirst = mLocationFirst.mpSector;
    // The type flag is tested before the cast, since only a lift sector has mulLiftKind.
    const bool bLiftOfPlayers = pFirst != nullptr && (pFirst->mType & RZSectorType::kLift) &&
                                static_cast<const RZSectorLift*>(pFirst)->mulLiftKind == 3;
    if (mulDoorType == 2 || (mulDoorType == 4 && bLiftOfPlayers))
        fShift = 60.0f;
    else if (mulDoorType == 6 && bLiftOfPlayers)
        fShift = 65.0f;
    if (fShift == 0.0f)
        return;
    KWGeoVector2D away(mLocationFirst - mDoorPoint);
    // A strap point on the door point has no direction to move in.
    if (away.x == 0.0f && away.y == 0.0f)
        return;
    away.Normalize(1.0f);
    away *= fShift;
    mLocationFirst += away;
}

namespace
{
// i16 x, i16 y, u16 walkable-area index, u16 layer.
struct StrapRecord
{
    int16_t swX = 0, swY = 0;
    uint16_t uwArea = kuwNoIndex, uwLayer = 0;
    bool Read(KWFile& file)
    {
        return file.SerializeValue(swX) && file.SerializeValue(swY) && file.SerializeValue(uwArea) &&
               file.SerializeValue(uwLayer);
    }
};
}  // namespace

// The reads follow the record's layout: ten flag bytes, the door sector, the second strap, the
// door point, then the first strap. Reordering them would misread everything after.
void RZDoor::InitializeFromProtoStream(KWFile& file, RZSectorBuilding* pBuilding)
{
    RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    // Bytes 3 and 7 are read but not used; they still have to be consumed to keep the stream in
    // step.
    uint8_t ubFlags[10] = {};
    for (uint8_t& ub : ubFlags)
        file.SerializeValue(ub);
    mulDoorType = ubFlags[0];
    mbChecksRights = ubFlags[1] != 0;
    // Changes one bit and keeps the rest: rights 0x3 with bit 0x1 and a zero byte become 0x2.
    const auto setRight = [](uint32_t& ulRights, uint32_t ulBit, uint8_t ubBarred) {
        ulRights = ubBarred != 0 ? (ulRights | ulBit) : (ulRights & ~ulBit);
    };
    setRight(mulRights, kBarsPlayers, ubFlags[2]);
    setRight(mulRights, kBarsSoldiers, ubFlags[4]);
    setRight(mulRights, kBarsCivilians, ubFlags[5]);
    // The alternate rights are only ever set.
    if (ubFlags[6] != 0)
        mulAlternateRights |= kBarsPlayers;
    if (ubFlags[8] != 0)
        mulAlternateRights |= kBarsSoldiers;
    if (ubFlags[9] != 0)
        mulAlternateRights |= kBarsCivilians;

    mpDoorSector = new RZSectorDoor;
    mpDoorSector->InitializeFromProtoStream(file, pGrid, false);

    StrapRecord second;
    second.Read(file);
    mLocationSecond = RZLocation(KWGeoPoint2D(second.swX, second.swY), second.uwLayer,
                                 pGrid->LookUpMotionArea(second.uwArea, "Door record"));
    if (RZSectorMotionArea* pArea = AreaOf(mLocationSecond))
        pArea->AddGate(this, true);

    int16_t swDoorX = 0, swDoorY = 0;
    file.SerializeValue(swDoorX);
    file.SerializeValue(swDoorY);
    mDoorPoint = KWGeoPoint2D(swDoorX, swDoorY);

    StrapRecord first;
    first.Read(file);
    const KWGeoPoint2D firstPoint(first.swX, first.swY);
    // For a building door the recorded layer and area are ignored; the building itself becomes the
    // sector, one layer below GetTopLayer().
    if (pBuilding != nullptr)
        mLocationFirst = RZLocation(firstPoint, static_cast<uint16_t>(pGrid->GetTopLayer() - 1), pBuilding);
    else
        mLocationFirst = RZLocation(firstPoint, first.uwLayer, pGrid->LookUpMotionArea(first.uwArea, "Door record"));
    if (RZSectorMotionArea* pArea = AreaOf(mLocationFirst))
        pArea->AddGate(this, false);

    // The sector had to be created to read its part of the stream. If it turns out empty it is
    // deleted here, before the grid ever holds it.
    if (mpDoorSector->Size() > 0)
    {
        mpDoorSector->mpDoor = this;
        uint16_t uwLayer = second.uwLayer;
        // Takes the higher layer of the two straps, unless the first one equals GetTopLayer().
        // With a top layer of 4, second 1 and first 2 give 2, but second 1 and first 4 give 1.
        if (second.uwLayer < first.uwLayer && first.uwLayer != pGrid->GetTopLayer())
            uwLayer = first.uwLayer;
        mpDoorSector->muwLayer = uwLayer;
        pGrid->AddSector(mpDoorSector, uwLayer, true);
    }
    else
    {
        delete mpDoorSector;
        mpDoorSector = nullptr;
    }

    // Has to come before the cost, which is measured from the shifted point.
    AdaptPoints();

    const float fDistance = StrapDistance(mLocationFirst, mLocationSecond);
    // Types 8 and 9 cost a flat amount whatever the distance. With straps 40 apart, type 1 costs
    // 140, and type 0 costs 90, or 1040 if either area is a cornice.
    if (mulDoorType == 8)
        mfCost = 500.0f;
    else if (mulDoorType == 9)
        mfCost = 200.0f;
    else if (mulDoorType == 1 || mulDoorType == 2)
        mfCost = fDistance + 100.0f;
    else
        mfCost = fDistance + (EitherAreaIsCornice() ? 1000.0f : 50.0f);
}

void RZDoor::MouseFocus(RZfocus, const RZPCList& selection)
{
    // The first matching test picks the cursor, so rights and lock show only on a closed door with
    // a character found near it.
    if (selection.Size() == 0)
        return SetDoorCursor(17);
    const RZSector* pFirst = mLocationFirst.mpSector;
    if (pFirst != nullptr && (pFirst->mType & RZSectorType::kElevator))
        return SetDoorCursor(244);
    if (mpPatch == nullptr || !IsClosed())
        return SetDoorCursor(222);
    if (RZLevelEngine::Get().FindConsciousPC(selection, mDoorPoint, 500.0f) == nullptr)
        return SetDoorCursor(368);
    if (mulRights & kBarsPlayers)
        return SetDoorCursor(221);
    if (mbLocked)
    {
        if (mpKey == nullptr)
            return SetDoorCursor(221);
        const uint32_t ulKind = mpKey->GetType();
        if (ulKind < 25 || ulKind > 34)
            return SetDoorCursor(17);
        bool bCarried = false;
        for (int32_t sl = 0; sl < selection.Size() && !bCarried; ++sl)
            bCarried = selection.Get(sl) != nullptr && selection.Get(sl)->GetInventoryObject(mpKey) != nullptr;
        // Key types 25 to 34 map to cursors 224 to 233 when somebody in the selection carries the
        // key, and to 234 to 243 otherwise. Type 27 gives 226 or 236.
        return SetDoorCursor(static_cast<uint16_t>((bCarried ? 224 : 234) + (ulKind - 25)));
    }
    SetDoorCursor(220);
}

// ---- Jump gate --------------------------------------------------------------

RZGateJump::RZGateJump(RZLineJump* pFirst, RZLineJump* pSecond) : mpLineFirst(pFirst), mpLineSecond(pSecond)
{
    // Both lines must be non-null, as they are dereferenced below; only their motion areas may be
    // missing.
    mulKind = kJump;
    mbChecksRights = true;
    const auto midpoint = [](const RZLineJump* pLine) {
        return KWGeoPoint2D((pLine->GetFirstPoint().x + pLine->GetSecondPoint().x) / 2.0f,
                            (pLine->GetFirstPoint().y + pLine->GetSecondPoint().y) / 2.0f);
    };
    mLocationFirst = RZLocation(midpoint(pFirst), pFirst->muwLayer, pFirst->mpMotionArea);
    mLocationSecond = RZLocation(midpoint(pSecond), pSecond->muwLayer, pSecond->mpMotionArea);
    if (pFirst->mpMotionArea != nullptr)
        pFirst->mpMotionArea->AddGate(this, false);
    if (pSecond->mpMotionArea != nullptr)
        pSecond->mpMotionArea->AddGate(this, true);
    // The surcharge of 200 makes a jump dearer than an ordinary door over the same distance, but
    // cheaper than one on a cornice.
    mfCost = StrapDistance(mLocationFirst, mLocationSecond) + 200.0f;
}

// The rights flag set in the constructor plays no part here.
bool RZGateJump::IsAuthorized(bool, RZLevelElement* pActor, bool, bool, bool)
{
    return pActor != nullptr && pActor->IsPlayerCharacter();
}
