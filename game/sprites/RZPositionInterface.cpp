/*
 * Converts an element's position and heading between frames on demand and saves the whole state. A
 * position setter writes one frame and leaves only its bit raised; the Compute calls then derive
 * the others from a frame still marked valid. Headings work the same way with their own bits and
 * yield the goal heading that Turn and TurnFast approach step by step. SetObstacle changes the
 * plane behind the map-to-3D conversions, so it drops the 3D bits of both. The posture table and
 * the answers for element references without a world are kept here too.
 */
#include "RZPositionInterface.h"

#include <cmath>

#include "KWError.h"
#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZLevelSerialize.h"
#include "RZLocation.h"
#include "RZSector.h"
#include "RZSectorMaterial.h"
#include "RZSightObstacle.h"
#include "RZSpriteElement.h"
#include "RZSpriteEngine.h"
#include "Toolbox.h"

namespace
{
// A world without grid still walks on a material: 10.
constexpr uint32_t kulNoGridMaterial = 10;

// Asked anew on each call, so an element built before the grid exists starts with the fallback
// material and keeps it until its material is set again.
uint32_t DefaultMaterial()
{
    return RZFastFindGrid::mpFastFindGrid != nullptr ? RZFastFindGrid::mpFastFindGrid->GetDefaultMaterial()
                                                     : kulNoGridMaterial;
}

template <typename T>
bool Field(KWFile& file, T& value)
{
    return RZSerializeField(file, value, __FILE__);
}

// Three floats; the vector's own Serialize does not report a failing field.
bool Vector3D(KWFile& file, KWGeoVector3D& v) { return Field(file, v.x) && Field(file, v.y) && Field(file, v.z); }

// The flag travels as one byte. Any non-zero byte reads as true, and a failed read leaves the flag
// unchanged.
bool Flag(KWFile& file, bool& b)
{
    uint8_t ub = b ? 1 : 0;
    if (!Field(file, ub))
        return false;
    b = ub != 0;
    return true;
}

// Indexed directly by posture code, so the rows must stay in the order of RZPosture. A new code
// needs its row at the same place; a missing last row would silently become all zero and false.
const RZpostureInfo kPostures[RZPosture::kCount] = {
    {0.0f, false, false, false, false},  // 0: the current posture
    {45.0f, true, false, false, false},  // standing
    {35.0f, true, false, true, false},   // crouching
    {25.0f, true, false, false, false},  // seated
    {45.0f, false, false, false, false}, // in flight
    {10.0f, false, true, true, false},   // lying
    {10.0f, false, true, false, false},  // tied up
    {25.0f, false, true, false, false},  // handcuffed
    {10.0f, false, true, false, false},  // dead
    {10.0f, false, true, false, true},   // carried
    {10.0f, false, true, false, true},   // carried dead
    {10.0f, false, true, false, true},   // carried tied up
    {10.0f, false, true, false, true},   // carried handcuffed
    {45.0f, true, false, false, false},  // carrying a body
    {45.0f, true, false, false, false},  // standing after a shot
    {45.0f, true, false, false, false},  // pose of row 425
    {35.0f, true, false, false, false},  // kneeling
};
}  // namespace

const RZpostureInfo* RZGetPostureInfo(RZposture posture)
{
    return posture < RZPosture::kCount ? &kPostures[posture] : nullptr;
}

// ---- The sprites' port of the world engine: the empty world's answers ------

const KWList<RZSpriteElement*> RZSpriteEngine::mlistNoElements;

// With no world every reference is none: all ones read as none, any other
// id is a damaged save and refused with a report.
static bool SerializeNoElement(KWFile& file, RZSpriteElement*& pElement)
{
    // When writing, this start value is what goes into the file; when reading, it is replaced by
    // the stored id.
    uint32_t ulId = 0xFFFFFFFF;
    if (!Field(file, ulId))
        return false;
    if (file.IsWriting())
        return true;
    // Cleared before the id is checked, so a refused load leaves no stale pointer behind.
    pElement = nullptr;
    if (ulId != 0xFFFFFFFF)
    {
        KWError(false, __FILE__, __LINE__, "Serialize failed reason is unknown creation id %u", ulId);
        return false;
    }
    return true;
}

bool RZSpriteEngine::SerializeElementPointer(KWFile& file, RZSpriteElement*& pElement)
{
    return SerializeNoElement(file, pElement);
}

// Works with or without an engine, so Serialize need not test for one.
bool RZSpriteEngine::SerializeElement(KWFile& file, RZSpriteElement*& pElement)
{
    if (mpEngine != nullptr)
        return mpEngine->SerializeElementPointer(file, pElement);
    return SerializeNoElement(file, pElement);
}

// ---- Construction ---------------------------------------------------------

RZPositionInterface::RZPositionInterface(uint32_t ulTypeWord) : mulTypeWord(ulTypeWord), mulMaterial(DefaultMaterial())
{
}

RZPositionInterface::~RZPositionInterface() { mlistTrajectory.Clear(); }

// ---- Positions ------------------------------------------------------------

void RZPositionInterface::SetPositionMap(const KWGeoPoint2D& position)
{
    mptMap = position;
    // The map box is the move box shifted by the map point, so it has to follow when that point
    // changes.
    MoveBoxToMap();
    mulPositionValid = RZPositionValid::kMap;
}

void RZPositionInterface::SetPositionSprite(const KWGeoPoint2D& position)
{
    mptSprite = position.GetFloored();
    mulPositionValid = RZPositionValid::kSprite;
}

void RZPositionInterface::SetPosition3D(const KWGeoVector3D& position)
{
    mv3Position3D = position;
    mulPositionValid = RZPositionValid::k3D;
}

void RZPositionInterface::MoveMap(const KWGeoVector2D& v)
{
    // Adds to the stored map point without converting first, so the map frame must already be
    // valid. After SetPosition3D alone, the old map point would be moved and the new position
    // lost, since only the map bit remains.
    mptMap += v;
    MoveBoxToMap();
    mulPositionValid = RZPositionValid::kMap;
}

void RZPositionInterface::UpdatePositionMap(float fSpeed)
{
    // The same precondition holds as in MoveMap, and the map heading must be current as well.
    mptMap += mvDirectionMap * fSpeed;
    MoveBoxToMap();
    mulPositionValid = RZPositionValid::kMap;
}

// Flooring loses the fraction: map x 100.6 with an anchor of 20 gives sprite x 80, and the way
// back gives 100. This is why ComputePositionAll prefers the map frame to the sprite frame.
void RZPositionInterface::SpriteFromMap() { mptSprite = (mptMap - mvAnchorOffset).GetFloored(); }

void RZPositionInterface::Position3DFromMap()
{
    mv3Position3D.x = mptMap.x;
    if (mpPlane == nullptr)
    {
        mv3Position3D.y = mptMap.y;
        mv3Position3D.z = 0.0f;
        return;
    }
    // The point of the plane whose drawn position (y - z) is the map point.
    const float fA = mpPlane->GetA(), fB = mpPlane->GetB(), fC = mpPlane->GetC();
    // Solves z = A*x + B*y + C together with y = z + map y. With A = 0, B = 0.5, C = 10 and map y
    // 20, z is 20 / 0.5 = 40 and y is 60, and 0.5 * 60 + 10 is 40 again. B must not be 1, where
    // the divisor vanishes.
    mv3Position3D.z = (fB * mptMap.y + fA * mptMap.x + fC) / (1.0f - fB);
    mv3Position3D.y = mv3Position3D.z + mptMap.y;
}

// When several bits are set, the 3D frame wins over the map and the map over the sprite; the other
// two frames are overwritten from the winner.
void RZPositionInterface::ComputePositionAll()
{
    if (mulPositionValid & RZPositionValid::k3D)
    {
        mptMap = KWGeoPoint2D(mv3Position3D.x, mv3Position3D.y - mv3Position3D.z);
        MoveBoxToMap();
        SpriteFromMap();
    }
    else if (mulPositionValid & RZPositionValid::kMap)
    {
        SpriteFromMap();
        Position3DFromMap();
    }
    else if (mulPositionValid & RZPositionValid::kSprite)
    {
        mptMap = mptSprite + mvAnchorOffset;
        MoveBoxToMap();
        Position3DFromMap();
    }
    mulPositionValid = RZPositionValid::kAll;
}

void RZPositionInterface::ComputePositionMap()
{
    if (mulPositionValid & RZPositionValid::kMap)
        return;
    if (mulPositionValid & RZPositionValid::kSprite)
        mptMap = mptSprite + mvAnchorOffset;
    else
        mptMap = KWGeoPoint2D(mv3Position3D.x, mv3Position3D.y - mv3Position3D.z);
    mulPositionValid |= RZPositionValid::kMap;
}

void RZPositionInterface::ComputePositionSprite()
{
    if (mulPositionValid & RZPositionValid::kSprite)
        return;
    if (mulPositionValid & RZPositionValid::kMap)
    {
        SpriteFromMap();
        mulPositionValid |= RZPositionValid::kSprite;
        return;
    }
    // The way from 3D to the sprite leads through the map point, so all three frames are valid
    // afterwards.
    mptMap = KWGeoPoint2D(mv3Position3D.x, mv3Position3D.y - mv3Position3D.z);
    MoveBoxToMap();
    SpriteFromMap();
    mulPositionValid = RZPositionValid::kAll;
}

void RZPositionInterface::ComputePosition3D()
{
    if (mulPositionValid & RZPositionValid::k3D)
        return;
    if (mulPositionValid & RZPositionValid::kMap)
    {
        Position3DFromMap();
        mulPositionValid |= RZPositionValid::k3D;
        return;
    }
    // From the sprite, too, the map point is computed on the way, hence the full set of bits.
    mptMap = mptSprite + mvAnchorOffset;
    MoveBoxToMap();
    Position3DFromMap();
    mulPositionValid = RZPositionValid::kAll;
}

// Copies the stored map point without converting it, so the map frame must be valid before the
// call.
void RZPositionInterface::GetLocation(RZLocation& location) const
{
    location.x = mptMap.x;
    location.y = mptMap.y;
    location.muwLayer = muwLayer;
    location.mpSector = mpSector;
}

void RZPositionInterface::SetLocation(const RZLocation& location)
{
    mptMap = KWGeoPoint2D(location.x, location.y);
    muwLayer = location.muwLayer;
    mpSector = location.mpSector;
    mulPositionValid = RZPositionValid::kMap;
}

// ---- Heading and turning ----------------------------------------------------

void RZPositionInterface::Direction3DFromMap()
{
    const KWGeoVector2D& m = mvDirectionMap;
    mv3Direction3D.x = m.x;
    if (mpPlane != nullptr)
    {
        const float fA = mpPlane->GetA(), fB = mpPlane->GetB();
        // The same solution as for a position, without C. With A = 0, B = 0.5 and a map heading of
        // (0, 1), z is 1 and y is 2, so y - z gives the map heading back. The 3D heading is
        // therefore not of unit length on a slope.
        mv3Direction3D.z = (fB * m.y + fA * m.x) / (1.0f - fB);
        mv3Direction3D.y = mv3Direction3D.z + m.y;
    }
    else
    {
        mv3Direction3D.y = m.y;
        mv3Direction3D.z = 0.0f;
    }
}

uint32_t RZPositionInterface::GoalHeadingOf(const KWGeoVector2D& v) const
{
    // The offset wraps around the circle: sector 14 with an offset of 4 gives heading 2.
    return (v.GetSector0to15(kwGroundRatio) + mulHeadingOffset) % 16;
}

// Takes the heading from the 3D direction, else from the map direction, else from the way to the
// goal. Once all bits are set, further calls return at once, so a new goal takes effect only after
// mulDirectionValid has been reset.
void RZPositionInterface::ComputeIncrementAll(bool bGoalHeading)
{
    if (mulDirectionValid == RZDirectionValid::kAll)
        return;
    bool bNear = false;
    if (mulDirectionValid & RZDirectionValid::k3D)
    {
        mvDirectionMap = KWGeoVector2D(mv3Direction3D.x, mv3Direction3D.y - mv3Direction3D.z);
    }
    else if (mulDirectionValid & RZDirectionValid::kMap)
    {
        Direction3DFromMap();
    }
    else
    {
        const KWGeoVector2D m = mptGoal - mptMap;
        // Less than one unit from the goal on both axes, the goal heading is left alone, because
        // tiny differences could point anywhere.
        bNear = std::fabs(m.x) < 1.0f && std::fabs(m.y) < 1.0f;
        // A zero difference has no direction to normalise; the previous heading stays in use.
        if (m.x != 0.0f || m.y != 0.0f)
        {
            mvDirectionMap = m.GetNormalized(1.0f);
            Direction3DFromMap();
        }
    }
    if (bGoalHeading && !bNear)
        mulGoalHeading = GoalHeadingOf(KWGeoVector2D(mv3Direction3D.x, mv3Direction3D.y));
    mulDirectionValid = RZDirectionValid::kAll;
}

bool RZPositionInterface::Turn()
{
    // The unsigned difference modulo 16 counts the clockwise sectors to the goal. From 14 to 1 it
    // is 3, so the turn goes up through 15 and 0. A half turn of 8 goes the other way.
    const uint32_t ulDelta = (mulGoalHeading - mulHeading) & 15;
    if (ulDelta == 0)
        return false;
    const bool bClockwise = ulDelta <= 7;
    if (!mbAvoiding)
    {
        // Adding 15 modulo 16 is one step back.
        mulHeading = (mulHeading + (bClockwise ? 1 : 15)) & 15;
        return true;
    }
    // While steering the wanted heading swings from tick to tick; the
    // counter lets only a request repeated three times turn the sprite.
    if (bClockwise)
    {
        // A request against the counter's sign only resets it to zero. From zero, two requests
        // raise it to 2 and the third turns; it then stays at 2, so further clockwise requests
        // turn on each call.
        if (msbAntiVibration < 0)
            msbAntiVibration = 0;
        else if (msbAntiVibration < 2)
            ++msbAntiVibration;
        else
            mulHeading = (mulHeading + 1) & 15;
    }
    else
    {
        if (msbAntiVibration > 0)
            msbAntiVibration = 0;
        else if (msbAntiVibration > -2)
            --msbAntiVibration;
        else
            mulHeading = (mulHeading + 15) & 15;
    }
    // True means the goal heading was not yet reached on entry, even if the counter held the turn
    // back.
    return true;
}

// Turns two sectors per call, or one when just one is left, so the goal is not overshot: a
// difference of 5 takes steps of 2, 2 and 1. The steps 14 and 15 are two and one backwards.
bool RZPositionInterface::TurnFast()
{
    const uint32_t ulDelta = (mulGoalHeading - mulHeading) & 15;
    if (ulDelta == 0)
        return false;
    uint32_t ulStep;
    if (ulDelta == 1)
        ulStep = 1;
    else if (ulDelta == 15)
        ulStep = 15;
    else if (ulDelta <= 7)
        ulStep = 2;
    else
        ulStep = 14;
    mulHeading = (mulHeading + ulStep) & 15;
    return true;
}

void RZPositionInterface::UpdateForecastedMovement(float fDistance, uint16_t uwTicks)
{
    // The 3D heading must be current, and uwTicks must not be zero, or the forecast becomes
    // infinite or not a number.
    const float fPerTick = fDistance / static_cast<float>(uwTicks);
    mv3Forecast = KWGeoVector3D(mv3Direction3D.x * fPerTick, mv3Direction3D.y * fPerTick, mv3Direction3D.z * fPerTick);
}

// ---- Box, posture, ground ---------------------------------------------------

KWGeoBoundingBox2D RZPositionInterface::GetMoveBox(RZposture) const { return mboxMove; }

KWGeoVector2D RZPositionInterface::GetHalfDiagonal() const
{
    // The bottom right corner equals half the diagonal only for a box centred on its origin, so
    // mboxMove has to be kept that way. An unset box counts as a point.
    return mboxMove.IsSomewhere() ? KWGeoVector2D(mboxMove.GetBottomRight()) : KWGeoVector2D(0.0f, 0.0f);
}

KWGeoVector2D RZPositionInterface::GetHalfDiagonal(RZposture) const { return GetHalfDiagonal(); }

uint16_t RZPositionInterface::GetPathFinderIndex(RZposture) const { return muwPathFinderIndex; }

void RZPositionInterface::SetPosture(RZposture posture)
{
    // Setting the same posture twice makes previous and current equal, so the posture held before
    // is forgotten.
    mePreviousPosture = mePosture;
    mePosture = posture;
    mbPostureFlag = false;
    MoveBoxToMap();
}

void RZPositionInterface::SetObstacle(RZSightObstacle* pObstacle)
{
    mpProjectionArea = pObstacle;
    // Points into the obstacle itself, so the obstacle must outlive its use here.
    mpPlane = pObstacle != nullptr ? &pObstacle->mTopPlane : nullptr;
    // The 3D position and heading belonged to the old plane. Dropping their bits makes the next
    // computation derive them again from the map values, so a map or sprite position should be
    // valid beforehand.
    mulPositionValid &= ~RZPositionValid::k3D;
    mulDirectionValid &= ~RZDirectionValid::k3D;
}

void RZPositionInterface::SetObstacleAndMaterial(RZSightObstacle* pObstacle)
{
    SetObstacle(pObstacle);
    if (pObstacle != nullptr)
    {
        mulMaterial = pObstacle->mulSurfaceMaterial;
        return;
    }
    // Set first, so it stands when there is no grid or no material sector at the point. The lookup
    // uses the stored layer and map point, which must both be current.
    mulMaterial = DefaultMaterial();
    RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    if (pGrid == nullptr)
        return;
    KWListUnique<RZSector*> sectors;
    pGrid->GetSectors(sectors, muwLayer, mptMap, RZSectorType::kMaterial);
    // The first sector found decides. The cast relies on the kMaterial filter of the lookup.
    if (sectors.Size() > 0)
        mulMaterial = static_cast<RZSectorMaterial*>(sectors.GetFirst())->mulMaterial;
}

// ---- Persistence -------------------------------------------------------------

bool RZPositionInterface::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZPositionInterface"))
        return false;
    // The order of the fields is the layout of the save and must stay the same for reading and
    // writing. muwLayer has to come before the projection area, because it decides how that
    // reference is stored. A failure stops the chain and leaves a partly loaded object. The move
    // box and anchor offset are not in the stream and keep their values on loading.
    if (!(Field(file, mulPositionValid) && Field(file, mulDirectionValid) && Field(file, mulMaterial) &&
          Field(file, mePosture) && Field(file, mePreviousPosture) && Field(file, mulHeading) &&
          Field(file, mulGoalHeading) && Field(file, mubTurnSlowCount) && Field(file, muwLayer) &&
          Field(file, muwLandingLayer) && Field(file, mfStepLength) && Flag(file, mbGoalTestCorrected) &&
          Field(file, mbSavedFlag2) && Flag(file, mbAntiCollision) && Flag(file, mbGoalIsInSight) &&
          Flag(file, mbAvoiding) && Field(file, msbAntiVibration) && Field(file, mbSavedFlag1) &&
          Field(file, mulHeadingOffset) && Field(file, muwBlockedCount) && Field(file, mfClearance) &&
          Flag(file, mbPostureFlag)))
        return false;

    if (!RZFastFindGrid::SerializeSectorPointer(file, &mpSector) ||
        !RZFastFindGrid::SerializeSectorPointer(file, &mpLandingSector))
        return false;
    if (!RZFastFindGrid::SerializeGatePointer(file, &mpGate))
        return false;
    // In flight (layer 0xFFFF) the area is the obstacle last hit, named by its
    // place among the sight obstacles; on a layer it is a projection area.
    const bool bArea = muwLayer == 0xFFFF ? RZFastFindGrid::SerializeSightObstaclePointer(file, &mpProjectionArea)
                                          : RZFastFindGrid::SerializeProjectionAreaPointer(file, &mpProjectionArea);
    if (!bArea)
        return false;
    // The plane is not saved; it is found again from the obstacle just read.
    if (file.IsReading())
        mpPlane = mpProjectionArea != nullptr ? &mpProjectionArea->mTopPlane : nullptr;
    if (!RZSpriteEngine::SerializeElement(file, mpTargetElement))
        return false;

    if (!(Vector3D(file, mv3Position3D) && mptMap.Serialize(file) && mptSprite.Serialize(file) &&
          Vector3D(file, mv3FlightPosition3D) && mptFlightMap.Serialize(file) && mptFlightSprite.Serialize(file) &&
          mptGoal.Serialize(file) && mptFinal.Serialize(file) && Vector3D(file, mv3Flight) &&
          Vector3D(file, mv3Direction3D) && mvDirectionMap.Serialize(file) && mvAverageSpeed.Serialize(file) &&
          Vector3D(file, mv3Forecast) && mboxMoveMap.Serialize(file) && mboxBlocked.Serialize(file)))
        return false;

    uint32_t ulCount = mlistTrajectory.GetSize();
    if (!Field(file, ulCount))
        return false;
    if (file.IsWriting())
    {
        for (int32_t sl = 0; sl < mlistTrajectory.Size(); ++sl)
        {
            // Serialize can also read into its object, so it is not const; a copy is written.
            RZPointTrajectory point = mlistTrajectory.Get(sl);
            if (!point.Serialize(file))
                return false;
        }
        return true;
    }
    // Points of an earlier flight must not mix with the loaded ones. If a point fails to read,
    // those before it stay in the list.
    mlistTrajectory.Clear();
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        RZPointTrajectory point;
        if (!point.Serialize(file))
            return false;
        mlistTrajectory.InsertLast(point);
    }
    return true;
}

// Goes field by field, so the layout does not depend on the compiler's padding: 12 bytes of
// position, 4 of ticks, 1 impact byte, 3 fillers and 4 of code make kslSavedSize, 24.
bool RZPointTrajectory::Serialize(KWFile& file)
{
    uint8_t ubImpact = mbImpact ? 1 : 0;
    uint8_t aubUnused[3] = {0, 0, 0};
    if (!(Vector3D(file, mPosition) && Field(file, mulTicks) && Field(file, ubImpact) &&
          Field(file, aubUnused[0]) && Field(file, aubUnused[1]) && Field(file, aubUnused[2]) &&
          Field(file, mulCode)))
        return false;
    mbImpact = ubImpact != 0;
    return true;
}
