/*
 * Reads the mission's AI places from the file, rates cover points against a threat, and gives each
 * seek point an interest value that recovers with time. Interest is held as a clock time: once
 * that time is reached the value is full, and the further ahead it lies the lower the value.
 * Search directions pass through AddSeekPointDirection, which joins them to a nearby seek point or
 * creates one in the AI's array. Sector numbers become pointers through the fast-find grid, so the
 * grid and its sector table must exist before a record is read.
 */
#include "RZAIPoints.h"

#include <cmath>

#include "KWError.h"
#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZLevelArtificialIntelligence.h"
#include "RZLevelEngine.h"
#include "RZLevelSerialize.h"
#include "RZSector.h"
#include "Toolbox.h"

namespace
{
const char* const kSource = "RZAIObjects";

// x, y (i16), sector (u16), layer (u16): the common part of the AI records.
bool ReadAIRecord(KWFile& file, RZPoint& point, const char* pszRecord)
{
    // A failed read stops the && chain, so the fields after it keep these starting values, and the
    // point is filled all the same; callers must heed the returned flag. The none index gives a
    // null sector, and kind 0 accepts any sector the level holds.
    int16_t swX = 0, swY = 0;
    uint16_t uwSector = kuwNoIndex;
    const bool bOk = file.SerializeValue(swX) && file.SerializeValue(swY) && file.SerializeValue(uwSector) &&
                     file.SerializeValue(point.muwLayer);
    point.x = swX;
    point.y = swY;
    point.mpSector = RZFastFindGrid::mpFastFindGrid->LookUpSector(uwSector, 0, pszRecord);
    return bOk;
}

bool SerializeFlag(KWFile& file, bool& bValue)
{
    // The flag travels as one byte, whatever the size of bool. On reading, any nonzero byte counts
    // as true, and a failure leaves bValue as it was.
    uint8_t ubValue = bValue ? 1 : 0;
    if (!RZSerializeField(file, ubValue, kSource))
        return false;
    bValue = ubValue != 0;
    return true;
}

uint32_t Now() { return RZLevelEngine::Get().GetTickCounter(); }
}  // namespace

// ---- Cover points -----------------------------------------------------------

bool RZCoverPoint::InitializeFromMissionStream(KWFile& file)
{
    const bool bOk = ReadAIRecord(file, *this, "Cover point record");
    // The grid works out the 3D position from the point itself, so the record must be read first.
    // The head lies 50 units above it: ground z 20 gives head z 70.
    mGroundPoint = RZFastFindGrid::mpFastFindGrid->PositionToPoint3D(*this);
    mHeadPoint = mGroundPoint;
    mHeadPoint.z += 50.0f;
    return bOk;
}

uint32_t RZCoverPoint::IsGoodCoverPoint(const KWGeoPoint3D& threat) const
{
    // The head is tested first, so a threat in sight of both points gives 1; 0 needs a blocked
    // head and an open ground point.
    const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    if (pGrid->IsReachable(mHeadPoint, threat, RZsightObstacleType(1)))
        return 1;
    if (pGrid->IsReachable(mGroundPoint, threat, RZsightObstacleType(1)))
        return 0;
    return 2;
}

bool RZCoverPoint::SerializeStatus(KWFile& file)
{
    return Toolbox::ValidateStream(file, "RZCoverPoint::SerializeStatus") && SerializeFlag(file, mbOccupied);
}

// ---- Weapon stocks and search directions ------------------------------------

bool RZPointWeaponStock::InitializeFromMissionStream(KWFile& file)
{
    return ReadAIRecord(file, *this, "Weapon stock record");
}

bool RZSeekPointDirection::InitializeFromMissionStream(KWFile& file)
{
    const bool bOk = ReadAIRecord(file, *this, "Search direction record");
    uint16_t uwDirection = 0;
    const bool bDirection = file.SerializeValue(uwDirection);
    mlDirection = uwDirection;
    return bOk && bDirection;
}

// ---- Seek points ----------------------------------------------------------------

bool RZSeekPoint::AddIfNear(const RZSeekPointDirection* pDirection)
{
    // The larger axis offset counts, so the reach is a square and not a circle: offsets 10 and 10
    // are near, 3 and 11 are not.
    const float fDistance = std::fmax(std::fabs(pDirection->x - x), std::fabs(pDirection->y - y));
    // A NaN distance compares false and is not near.
    if (!(fDistance <= 10.0f))
        return false;
    mDirections.InsertLast(pDirection->mlDirection);
    return true;
}

// The remainder by 4 picks the set. The last two sets hold three directions, padded with -1, which
// is skipped: ulRandom 6 gives set 2 and adds 2, 7 and 13.
void RZSeekPoint::AddRandomDirections(uint32_t ulRandom)
{
    static const int32_t kSets[4][4] = {{0, 3, 7, 11}, {2, 5, 10, 14}, {2, 7, 13, -1}, {4, 10, 15, -1}};
    for (int32_t slDirection : kSets[ulRandom % 4])
        if (slDirection >= 0)
            mDirections.InsertLast(slDirection);
}

// Each 100 ticks still to go cost one point. With the time 2500 ticks ahead, slDelta is -2500 and
// the result is -25 + 100 = 75; from 10000 ticks ahead it is 0.
uint8_t RZSeekPoint::CalculateInterest()
{
    // The difference is taken on the wrapping clock, so that a time just
    // past a wrap still lies ahead.
    const int32_t slDelta = static_cast<int32_t>(Now() - mulInterestTime);
    if (slDelta >= 0)
        mucInterest = 100;
    else if (slDelta > -10000)
        mucInterest = static_cast<uint8_t>(slDelta / 100 + 100);
    else
        mucInterest = 0;
    return mucInterest;
}

// Pushes the time further ahead, starting from now if it has already passed, so that old idle time
// does not soften the loss. On a fully recovered point an amount of 30 sets now + 3000, which
// reads as 70. The cap at 10000 ticks keeps recovery from zero within that span.
void RZSeekPoint::SubtractInterest(uint8_t ubAmount)
{
    const uint32_t ulNow = Now();
    const uint32_t ulBase = static_cast<int32_t>(mulInterestTime - ulNow) > 0 ? mulInterestTime : ulNow;
    uint32_t ulTime = ulBase + 100u * ubAmount;
    if (static_cast<int32_t>(ulTime - ulNow) > 10000)
        ulTime = ulNow + 10000u;
    mulInterestTime = ulTime;
}

// Moves the time back, but not behind now: 2000 ticks ahead with an amount of 30 would be 1000
// ticks in the past and becomes now, which is full interest.
void RZSeekPoint::AddInterest(uint8_t ubAmount)
{
    const uint32_t ulNow = Now();
    const uint32_t ulTime = mulInterestTime - 100u * ubAmount;
    mulInterestTime = static_cast<int32_t>(ulTime - ulNow) < 0 ? ulNow : ulTime;
}

void RZSeekPoint::SetInterest(int8_t sbValue)
{
    const int32_t slValue = sbValue < 0 ? 0 : (sbValue > 100 ? 100 : sbValue);
    mulInterestTime = Now() + 100u * static_cast<uint32_t>(slValue);
}

bool RZSeekPoint::SerializeStatus(KWFile& file)
{
    return Toolbox::ValidateStream(file, "RZSeekPoint") && RZSerializeField(file, mulInterestTime, kSource) &&
           RZSerializeField(file, mucInterest, kSource) && SerializeFlag(file, mbSeeking);
}

bool RZSeekPoint::SerializeAllData(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZSeekPoint::SerializeAllData") || !RZSerializeField(file, x, kSource) ||
        !RZSerializeField(file, y, kSource) || !RZSerializeField(file, muwLayer, kSource) ||
        !RZFastFindGrid::SerializeSectorPointer(file, &mpSector) || !RZSerializeField(file, mulInterestTime, kSource))
        return false;
    // When writing, this is the real count; when reading, the field overwrites it with the stored
    // one.
    uint32_t ulCount = mDirections.GetSize();
    if (!RZSerializeField(file, ulCount, kSource))
        return false;
    if (file.IsReading())
    {
        mDirections.Clear();
        // Each direction takes four bytes, so a count larger than a quarter of the remaining bytes
        // cannot be true and is refused before the loop. The list is already empty by then.
        if (ulCount > (file.GetSize() - file.GetPosition()) / 4)
        {
            KWError(false, kSource, __LINE__, "Serialize failed reason is %s", "direction count beyond the file");
            return false;
        }
        for (uint32_t ul = 0; ul < ulCount; ++ul)
        {
            int32_t slDirection = 0;
            if (!RZSerializeField(file, slDirection, kSource))
                return false;
            mDirections.InsertLast(slDirection);
        }
    }
    else
        for (int32_t sl = 0; sl < mDirections.Size(); ++sl)
            if (!RZSerializeField(file, mDirections[sl], kSource))
                return false;
    // SerializeStatus carries the time, interest and flag once more, so these fields appear twice
    // in the layout; dropping either copy would shift everything read after it.
    return RZSerializeField(file, mucInterest, kSource) && SerializeFlag(file, mbSeeking) && SerializeStatus(file);
}

// ---- Archery points ---------------------------------------------------------------

bool RZPointArchery::InitializeFromMissionStream(KWFile& file)
{
    // Unlike the other AI records, the coordinates are unsigned and the layer word is read only to
    // step over it. The layer comes from the sector instead, or is 0 without one.
    uint16_t uwX = 0, uwY = 0, uwSector = kuwNoIndex, uwIgnored = 0, uwData = 0;
    const bool bOk = file.SerializeValue(uwX) && file.SerializeValue(uwY) && file.SerializeValue(uwSector) &&
                     file.SerializeValue(uwIgnored) && file.SerializeValue(mbArcheryFlag) && file.SerializeValue(uwData);
    x = uwX;
    y = uwY;
    mulArcheryData = uwData;
    mpSector = RZFastFindGrid::mpFastFindGrid->LookUpSector(uwSector, 0, "Archery point record");
    muwLayer = mpSector != nullptr ? mpSector->muwLayer : 0;
    return bOk;
}

bool RZPointArchery::Serialize(KWFile& file) { return RZLevelEngine::Get().SerializeElementPointer(file, mpArcher); }

// ---- The AI's arrays until the AI is installed ----------------------------------

namespace
{
KWArray<RZCoverPoint*> garrayCoverPoints;
KWArray<RZPointWeaponStock*> garrayWeaponStocks;
KWArray<RZSeekPoint*> garraySeekPoints;
// Frees what is left in the port's own arrays when the program ends.
struct RZOwnArraysCleaner
{
    // gCleaner is declared after the arrays, so it is destroyed before them and still finds them
    // alive.
    ~RZOwnArraysCleaner() { RZLevelArtificialIntelligence::ClearOwnArrays(); }
} gCleaner;
}  // namespace

RZLevelArtificialIntelligence* RZLevelArtificialIntelligence::mpAI = nullptr;
RZLevelArtificialIntelligence RZLevelArtificialIntelligence::mNone;
// These pointers start at the file's own arrays, so points can be added before an AI has set its
// own.
KWArray<RZCoverPoint*>* RZLevelArtificialIntelligence::mparrayCoverPoints = &garrayCoverPoints;
KWArray<RZPointWeaponStock*>* RZLevelArtificialIntelligence::mparrayWeaponStockPoints = &garrayWeaponStocks;
KWArray<RZSeekPoint*>* RZLevelArtificialIntelligence::mparraySeekPoints = &garraySeekPoints;

void RZLevelArtificialIntelligence::AddSeekPointDirection(RZSeekPointDirection* pDirection)
{
    KWArray<RZSeekPoint*>& points = *mparraySeekPoints;
    // The newest seek point is tried first and the search stops at the first that accepts, so a
    // direction joins one seek point only. The direction object is not deleted here.
    for (int32_t sl = points.Size() - 1; sl >= 0; --sl)
        if (points[sl]->AddIfNear(pDirection))
            return;
    RZSeekPoint* pPoint = new RZSeekPoint;
    pPoint->Create(*pDirection, pDirection->muwLayer, nullptr);
    pPoint->mpSector = pDirection->mpSector;
    pPoint->mDirections.InsertLast(pDirection->mlDirection);
    // Taken before the insertion, so the index equals the point's place in the array.
    pPoint->mulIndex = static_cast<uint32_t>(points.Size());
    points.InsertLast(pPoint);
}

// Deletes only what the file's own arrays hold, not what the mparray pointers may lead to
// elsewhere. Clearing them afterwards lets the call be repeated, as gCleaner does at program end.
void RZLevelArtificialIntelligence::ClearOwnArrays()
{
    for (int32_t sl = 0; sl < garrayCoverPoints.Size(); ++sl)
        delete garrayCoverPoints[sl];
    for (int32_t sl = 0; sl < garrayWeaponStocks.Size(); ++sl)
        delete garrayWeaponStocks[sl];
    for (int32_t sl = 0; sl < garraySeekPoints.Size(); ++sl)
        delete garraySeekPoints[sl];
    garrayCoverPoints.Clear();
    garrayWeaponStocks.Clear();
    garraySeekPoints.Clear();
}
