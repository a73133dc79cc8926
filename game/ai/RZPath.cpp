// The walker's cursor: stepping, the path check at mission start, the trail
// and the cursor's save section.
#include "RZPath.h"

#include <cmath>

#include "KWError.h"
#include "KWFile.h"
#include "RZAIPorts.h"
#include "RZElementActor.h"
#include "RZElementActorNPC.h"
#include "RZFastFindGrid.h"
#include "RZSaveField.h"
#include "RZSprite.h"
#include "Toolbox.h"

namespace
{
// The trail is measured on the ground: the vertical map axis is foreshortened.
constexpr float kfGround = 0.819152f;
// Distances are kept in 16 bits; the trail is rebased before they grow past it.
constexpr uint32_t kulRebase = 1000;
// The full offset of a flanking follower from the trail; ComputePatrolPositions cuts it to 12 and
// then 6 where the walls leave no room.
constexpr float kfSideways = 20.0f;
// Ground distance between two ranks of followers: the first rank stands 30 behind the trail's end,
// the second 60, the third 90.
constexpr uint16_t kuwFollowerSpacing = 30;
// One saved trail entry: x, y, sector, layer, direction, distance.
constexpr uint32_t kulEntryBytes = 20;

// A position at or past the end answers 0, since the unsigned difference would otherwise wrap to a
// huge number.
uint32_t BytesLeft(const KWFile& file)
{
    return file.GetSize() > file.GetPosition() ? file.GetSize() - file.GetPosition() : 0;
}

// Saturates instead of wrapping: 70000 becomes 65535, where a plain cast would give 4464 and make
// a far entry look near.
uint16_t ClampDistance(uint32_t ul) { return static_cast<uint16_t>(ul > 0xFFFFu ? 0xFFFFu : ul); }

// The reports print coordinates as the 16-bit words the level stores.
unsigned Coordinate16(float f) { return static_cast<uint16_t>(static_cast<int32_t>(f)); }
}  // namespace

// ---- Binding -------------------------------------------------------------------------

void RZPath::Bind(int32_t slPath)
{
    // Sets pointer and number as a pair, so that the number is -1 exactly when no path is bound.
    // The indices, the direction and the trail are left to the caller.
    RZHikingGuide* pGuide = RZHikingGuide::mpInstance;
    mpPath = pGuide != nullptr ? pGuide->GetPath(slPath) : nullptr;
    mslPathNumber = mpPath != nullptr ? slPath : -1;
}

void RZPath::Init(RZwaypointArray* pPath)
{
    RZHikingGuide* pGuide = RZHikingGuide::mpInstance;
    // A path the guide does not hold would outlive its owner: bind none.
    const uint32_t ulIndex = pGuide != nullptr ? pGuide->GetHikingPathIndex(pPath) : 0xFFFFFFFFu;
    // An unknown path comes back as all ones, which turns into -1 here; GetPath refuses negative
    // numbers, so the bind ends with no path.
    Bind(static_cast<int32_t>(ulIndex));
    if (mpPath != nullptr)
    {
        mulCurrent = 0;
        mbForward = true;
    }
}

void RZPath::Init(int32_t slPath)
{
    Bind(slPath);
    // Without a bound path the index and the direction keep their former values; GetWaypointCount
    // answers 0 then, so they reach no waypoint.
    if (mpPath != nullptr)
    {
        mulCurrent = 0;
        mbForward = true;
    }
}

uint32_t RZPath::LoadFromFile(KWFile& file)
{
    // All ones is path number -1, the value that binds none.
    uint32_t ulPath = 0xFFFFFFFFu;
    file.SerializeValue(ulPath);
    Init(static_cast<int32_t>(ulPath));
    return 0;
}

// ---- Stepping ------------------------------------------------------------------------

void RZPath::SetCurrentWaypointIndex(uint32_t ulIndex)
{
    // The index is not checked against the path. GetHikingWaypoint answers null for one beyond the
    // end, so a caller has to be ready for that.
    mulPrevious = mulCurrent;
    mulCurrent = ulIndex;
}

RZWaypoint* RZPath::GetHikingWaypoint(uint32_t ulIndex) const
{
    // Covers the unbound cursor too: its count is 0, so every index is refused before mpPath is
    // followed.
    if (ulIndex >= GetWaypointCount())
        return nullptr;
    return mpPath->Get(static_cast<int32_t>(ulIndex));
}

// Walks the path to and fro without repeating an end: three waypoints give 0, 1, 2, 1, 0, 1. The
// direction turns on the step that leaves an end, not on the one that arrives there.
void RZPath::operator++()
{
    // Recorded before the count is looked at, so on a path too short to step along, previous and
    // current end up equal.
    mulPrevious = mulCurrent;
    const uint32_t ulCount = GetWaypointCount();
    if (ulCount < 2)
        return;
    if (mbForward)
    {
        // Written as ulCount - 1, which cannot wrap because counts below 2 have already returned.
        if (mulCurrent >= ulCount - 1)
        {
            mulCurrent = mulCurrent - 1;
            mbForward = false;
        }
        else
            ++mulCurrent;
    }
    else if (mulCurrent == 0)
    {
        // Backwards at the first waypoint: the step turns round and goes to 1, which exists
        // because the path has at least two.
        mulCurrent = 1;
        mbForward = true;
    }
    else
        --mulCurrent;
}

// Steps against the walking direction by turning, stepping and turning back. At 2 of 4 going
// forwards, the inner step goes backwards to 1 and the direction is forwards again. If the inner
// step turns at an end, the last flip inverts that turn: forwards at 0 becomes backwards at 1.
void RZPath::operator--()
{
    mbForward = !mbForward;
    ++*this;
    mbForward = !mbForward;
}

// Tells where the next ++ would lead without moving the cursor, so its cases have to follow those
// of operator++.
RZWaypoint* RZPath::LookupNextWaypoint() const
{
    const uint32_t ulCount = GetWaypointCount();
    if (ulCount == 0)
        return nullptr;
    // With a single waypoint the walker has nowhere else to go, so the next one is that same
    // waypoint.
    if (ulCount == 1)
        return GetHikingWaypoint(0);
    // At the ends the direction does not matter: from 0 a step leads to 1 whether the walker still
    // faces backwards or has already turned.
    if (mulCurrent == 0)
        return GetHikingWaypoint(1);
    // An index beyond the path counts as the last one, as stepping takes it.
    if (mulCurrent >= ulCount - 1)
        return GetHikingWaypoint(ulCount - 2);
    return GetHikingWaypoint(mbForward ? mulCurrent + 1 : mulCurrent - 1);
}

// A waypoint is refused if its flag forbids the present direction. The flag is compared as a whole
// value, so 0 suits both directions, 1 refuses a walker going backwards and 2 one going forwards.
bool RZPath::HasRightDirection(uint32_t ulFlag) const
{
    return mbForward ? ulFlag != RZDirectionFlag::kNotForwards : ulFlag != RZDirectionFlag::kNotBackwards;
}

// The vector from the first waypoint to the last, at its full length. A path of one waypoint, or
// one that ends where it starts, gives a zero vector.
KWGeoVector2D RZPath::GetInitialDirection() const
{
    const uint32_t ulCount = GetWaypointCount();
    if (ulCount == 0)
        return KWGeoVector2D(0.0f, 0.0f);
    return KWGeoVector2D(*GetHikingWaypoint(ulCount - 1) - *GetHikingWaypoint(0));
}

// ---- The check at mission start ------------------------------------------------------

bool RZPath::TestIfPathIsFine(RZElementActor* pActor)
{
    const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    // With nothing to test against, the path counts as fine.
    if (pGrid == nullptr || pActor == nullptr || mpPath == nullptr)
        return true;
    const RZSprite& sprite = *pActor->GetSprite();
    // The box belongs to the posture the actor has now; another posture may need more or less
    // room.
    const KWGeoBoundingBox2D box = sprite.GetMoveBox(sprite.GetPosture());
    bool bFine = true;
    // Adding 1 on the left keeps an empty path out of the loop; the count minus 1 would wrap at 0.
    for (uint32_t ul = 0; ul + 1 < GetWaypointCount(); ++ul)
    {
        const RZWaypoint& a = *GetHikingWaypoint(ul);
        const RZWaypoint& b = *GetHikingWaypoint(ul + 1);
        // Both grid tests take one layer for the whole line, so a pair that changes layer or
        // sector is passed over, not reported.
        if (a.muwLayer != b.muwLayer || a.mpSector != b.mpSector)
            continue;
        // The bare line is tested first and the actor's box after it, so a pair gets one report,
        // naming the graver cause.
        const char* pszReport = nullptr;
        if (!pGrid->IsReachable(a, b, a.muwLayer))
            pszReport = "Path intersects obstacle between waypoints (%u, %u) and (%u, %u).";
        else if (!pGrid->IsStraightMovementAuthorized(a, b, a.muwLayer, box))
            pszReport = "Path too near to obstacle between waypoints (%u, %u) and (%u, %u).";
        if (pszReport == nullptr)
            continue;
        // Not fatal: the loop goes on, so one run reports all the failing pairs of the path.
        KWError(false, __FILE__, __LINE__, pszReport, Coordinate16(a.x), Coordinate16(a.y), Coordinate16(b.x),
                Coordinate16(b.y));
        RZAIEngine::Get().AddBadPathToDisplay(*mpPath, static_cast<uint16_t>(ul));
        bFine = false;
    }
    return bFine;
}

// ---- The trail -----------------------------------------------------------------------

void RZPath::ResetHistory()
{
    // Without a bound path the old trail stays as it is.
    if (mpPath != nullptr)
        mlistHistory.Clear();
}

// Builds the trail the walker would have left by coming from the first waypoint, so that followers
// have places before he has moved. Entries stand at the waypoints before the current one: legs of
// 100 and 50 with current index 2 give distances 0 and 100. They are appended to whatever the
// trail holds.
void RZPath::InitializeHistoryEntriesOnPath()
{
    uint32_t ulDistance = 0;
    const uint32_t ulEnd = mulCurrent < GetWaypointCount() ? mulCurrent : GetWaypointCount();
    for (uint32_t ul = 0; ul < ulEnd; ++ul)
    {
        const RZWaypoint& w = *GetHikingWaypoint(ul);
        // The entry before the current waypoint always has a following one.
        const KWGeoVector2D v(*GetHikingWaypoint(ul + 1) - w);
        RZpathHistoryEntry entry;
        entry.mLocation = w;
        // Each entry faces the following waypoint, the way the walker would have left it.
        entry.mulDirection = v.GetSector0to15(kfGround);
        entry.muwDistance = ClampDistance(ulDistance);
        mlistHistory.InsertLast(entry);
        // A leg's length loses its fraction before it is added, as in AddHistoryEntry.
        ulDistance += static_cast<uint32_t>(v.Norm(kfGround));
    }
}

void RZPath::AddHistoryEntry(RZElementActorNPC* pNPC)
{
    if (pNPC == nullptr)
        return;
    const RZSprite& sprite = *pNPC->GetSprite();
    RZpathHistoryEntry entry;
    sprite.GetLocation(entry.mLocation);
    // The mask keeps the sector within 0 to 15, the range SerializeStatus accepts on loading.
    entry.mulDirection = sprite.mulHeading & 15u;
    if (mlistHistory.Size() == 0)
    {
        entry.muwDistance = 0;
        mlistHistory.InsertLast(entry);
        return;
    }
    const RZpathHistoryEntry& last = mlistHistory.GetLast();
    const uint32_t ulStep =
        static_cast<uint32_t>(KWGeoVector2D(entry.mLocation - last.mLocation).Norm(kfGround));
    // A move of less than one unit adds nothing, and the last entry stays the point of comparison.
    // Slow steps therefore add up until they make a whole unit.
    if (ulStep == 0)
        return;
    uint32_t ulDistance = last.muwDistance + ulStep;
    // Shifts the whole trail so that its first entry is at 0. With a first entry at 300, a last at
    // 990 and a step of 20, the sum 1010 becomes 710 and the last entry 690. The gain is what
    // ComputePatrolPositions has trimmed from the front.
    if (ulDistance > kulRebase)
    {
        const uint16_t uwFirst = mlistHistory.GetFirst().muwDistance;
        for (int32_t sl = 0; sl < mlistHistory.Size(); ++sl)
            mlistHistory[sl].muwDistance = static_cast<uint16_t>(mlistHistory[sl].muwDistance - uwFirst);
        // The sum was made from the last distance before the shift, so it has to drop by the same
        // amount.
        ulDistance -= uwFirst;
    }
    entry.muwDistance = ClampDistance(ulDistance);
    mlistHistory.InsertLast(entry);
}

// Places followers in ranks of two along the trail, one on either side, with the last follower on
// the trail itself. Three followers make a pair and one behind it. The two lists grow in step and
// are not cleared here. The used-up front of the trail is deleted at the end.
void RZPath::ComputePatrolPositions(KWList<RZLocation>& locations, KWList<int32_t>& directions, uint32_t ulCount,
                                    RZElementActorNPC* pNPC)
{
    if (mlistHistory.Size() == 0 || pNPC == nullptr)
        return;
    const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    const RZSprite& sprite = *pNPC->GetSprite();
    const KWGeoBoundingBox2D own = sprite.GetMoveBox(sprite.GetPosture());
    // The followers keep a margin from the walls.
    const KWGeoBoundingBox2D box(own.GetTopLeft().x - 3.0f, own.GetTopLeft().y - 3.0f, own.GetBottomRight().x + 3.0f,
                                 own.GetBottomRight().y + 3.0f);
    const int32_t slLast = mlistHistory.Size() - 1;
    const uint32_t ulEnd = mlistHistory.GetLast().muwDistance;
    int32_t slEntry = slLast;
    int32_t slUsed = -1;
    uint32_t ulBehind = 0;
    for (uint32_t ulFollower = 0; ulFollower < ulCount; ++ulFollower)
    {
        // An even number opens a new rank; the odd one after it shares the same trail entry.
        if (ulFollower % 2 == 0)
        {
            ulBehind += kuwFollowerSpacing;
            // Searches backwards for the newest entry far enough behind. With entries at 140, 168,
            // 185 and 200, the first rank needs 30 and takes 168, the second needs 60 and takes
            // 140.
            while (slEntry >= 0 &&
                   static_cast<int32_t>(ulEnd) - mlistHistory.Get(slEntry).muwDistance < static_cast<int32_t>(ulBehind))
                --slEntry;
            // The trail is too short for this rank, so the caller gets fewer positions than it
            // asked for.
            if (slEntry < 0)
                break;
        }
        const RZpathHistoryEntry& entry = mlistHistory.Get(slEntry);
        // Remembers the hindmost entry in use for the trimming: if it is 5, four entries go and
        // entries 4 and 5 stay.
        slUsed = slEntry;
        KWGeoVector2D side;
        // Four sectors of sixteen are a quarter turn; the remainder wraps 14 + 4 to 2.
        side.SetSector0to15(static_cast<uint8_t>((entry.mulDirection + 4) % 16), 1.0f);
        side *= ulFollower % 2 == 0 ? kfSideways : -kfSideways;
        if (ulFollower + 1 == ulCount)
            side = KWGeoVector2D(0.0f, 0.0f);
        KWGeoPoint2D position = entry.mLocation + side;
        // A blocked place is drawn in towards the trail, from 20 to 12, then to 6, and at last
        // onto the entry, where the walker himself has been.
        if (pGrid != nullptr && !pGrid->IsStraightMovementAuthorized(entry.mLocation, position,
                                                                     entry.mLocation.muwLayer, box))
        {
            position = entry.mLocation + side * 0.6f;
            if (!pGrid->IsStraightMovementAuthorized(entry.mLocation, position, entry.mLocation.muwLayer, box))
            {
                position = entry.mLocation + side * 0.3f;
                if (!pGrid->IsStraightMovementAuthorized(entry.mLocation, position, entry.mLocation.muwLayer, box))
                    position = entry.mLocation;
            }
        }
        // Layer and sector are those of the trail entry; they are not looked up again for the
        // shifted point.
        locations.InsertLast(RZLocation(position, entry.mLocation.muwLayer, entry.mLocation.mpSector));
        directions.InsertLast(static_cast<int32_t>(entry.mulDirection));
    }
    // The trail behind the last follower is of no more use, but for one entry.
    for (int32_t sl = 0; sl + 1 < slUsed; ++sl)
        mlistHistory.DeleteFirst();
}

// ---- Save ----------------------------------------------------------------------------

bool RZPath::SerializeStatus(KWFile& file)
{
    using rz_save::Refuse;
    using rz_save::Value;
    if (!Toolbox::ValidateStream(file, "RZPath::SerializeStatus"))
        return false;
    // Only the low bytes of the indices are kept.
    uint8_t ubCurrent = static_cast<uint8_t>(mulCurrent);
    uint8_t ubPrevious = static_cast<uint8_t>(mulPrevious);
    uint8_t ubForward = mbForward ? 1 : 0;
    // Saved as -1 without a path, which reading takes as a valid state and not as damage.
    int32_t slPath = mpPath != nullptr ? mslPathNumber : -1;
    if (!Value(file, ubCurrent) || !Value(file, ubPrevious) || !Value(file, ubForward) || !Value(file, slPath))
        return false;
    if (file.IsReading())
    {
        RZHikingGuide* pGuide = RZHikingGuide::mpInstance;
        RZwaypointArray* pPath = slPath == -1 || pGuide == nullptr ? nullptr : pGuide->GetPath(slPath);
        if (slPath != -1 && pPath == nullptr)
            return Refuse("a path number the guide does not hold");
        // The saved byte replaces the low byte of the live index: 0x103 with a saved 0x05 gives
        // 0x105. The result is checked against the path below.
        const uint32_t ulCurrent = (mulCurrent & ~0xFFu) | ubCurrent;
        const uint32_t ulPrevious = (mulPrevious & ~0xFFu) | ubPrevious;
        // Checked before any member changes, so a refusal here leaves the cursor bound as it was.
        if (pPath != nullptr && (ulCurrent >= pPath->GetSize() || ulPrevious >= pPath->GetSize()))
            return Refuse("a waypoint index outside the path");
        // The path is bound as it was: the indices just read stay.
        mpPath = pPath;
        mslPathNumber = slPath;
        mulCurrent = ulCurrent;
        mulPrevious = ulPrevious;
        mbForward = ubForward != 0;
    }
    uint32_t ulEntries = mlistHistory.GetSize();
    if (!Value(file, ulEntries))
        return false;
    if (file.IsReading())
    {
        // The product is taken in 64 bits, since a damaged count could wrap 32 bits and pass. The
        // old trail is cleared after this check.
        if (static_cast<uint64_t>(ulEntries) * kulEntryBytes > BytesLeft(file))
            return Refuse("more history entries than the bytes left hold");
        mlistHistory.Clear();
        for (uint32_t ul = 0; ul < ulEntries; ++ul)
        {
            RZpathHistoryEntry entry;
            float fX = 0.0f, fY = 0.0f;
            if (!Value(file, fX) || !Value(file, fY) || !RZFastFindGrid::SerializeSectorPointer(file, &entry.mLocation.mpSector) ||
                !Value(file, entry.mLocation.muwLayer) || !Value(file, entry.mulDirection) ||
                !Value(file, entry.muwDistance))
                return false;
            if (entry.mulDirection > 15)
                return Refuse("a history direction above 15");
            entry.mLocation.x = fX;
            entry.mLocation.y = fY;
            mlistHistory.InsertLast(entry);
        }
        return true;
    }
    // Writes the fields in the order the reading loop above takes them; a change to one loop needs
    // the same change in the other.
    for (int32_t sl = 0; sl < mlistHistory.Size(); ++sl)
    {
        RZpathHistoryEntry& entry = mlistHistory[sl];
        float fX = entry.mLocation.x, fY = entry.mLocation.y;
        if (!Value(file, fX) || !Value(file, fY) || !RZFastFindGrid::SerializeSectorPointer(file, &entry.mLocation.mpSector) ||
            !Value(file, entry.mLocation.muwLayer) || !Value(file, entry.mulDirection) ||
            !Value(file, entry.muwDistance))
            return false;
    }
    return true;
}
