// The soldier brain's section of a save game, after the base brain's: one
// path for both directions. A bad value read is reported and refused; the
// search route is rebuilt aside and only put in place once it is whole, so a
// refused section never leaves the brain pointing at a deleted seek point.
#include "RZArtificialMalignity.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "KWError.h"
#include "KWFile.h"
#include "RZAIPoints.h"
#include "RZElementActorPC.h"
#include "RZLevelEngine.h"
#include "RZLevelSerialize.h"
#include "Toolbox.h"

namespace
{
constexpr const char* kpszSource = RZArtificialMalignity::kpszSourceFile;
constexpr uint32_t kulMaxDirection = 15;
constexpr uint32_t kulMaxAttitude = 255;

// The direction comes from the file itself: the same call writes the value or overwrites it, which
// is what lets one path serve both saving and loading.
template <typename T>
bool Value(KWFile& file, T& value)
{
    return RZSerializeField(file, value, kpszSource);
}

// A bool travels as one byte. A byte other than zero reads back as true, and a failed read leaves
// b as it was.
bool Flag(KWFile& file, bool& b)
{
    uint8_t ub = b ? 1 : 0;
    if (!Value(file, ub))
        return false;
    b = ub != 0;
    return true;
}

// Returns false so that a caller can report and leave in one statement, as in return Reject(...).
bool Reject(const char* pszReason)
{
    KWError(false, kpszSource, __LINE__, "Serialize failed reason is %s", pszReason);
    return false;
}

// The sizes are unsigned, so a position at or past the end is answered with 0 rather than a
// wrapped, huge remainder.
uint32_t BytesLeft(KWFile& file)
{
    const uint32_t ulSize = file.GetSize();
    const uint32_t ulPosition = file.GetPosition();
    return ulPosition < ulSize ? ulSize - ulPosition : 0;
}

// A count of u32 entries; on reading it must fit in the bytes left.
bool Count(KWFile& file, uint32_t& ulCount)
{
    if (!Value(file, ulCount))
        return false;
    // Dividing the bytes left avoids multiplying the count, which could wrap: 0x40000001 * 4 is 4
    // in 32 bits and would pass. With 10 bytes left the largest count accepted is 2.
    if (file.IsReading() && ulCount > BytesLeft(file) / 4)
        return Reject("a count beyond the bytes left");
    return true;
}

// On reading, the new list is built aside and swapped in after its last value has passed, so a
// refusal leaves the caller's list untouched. On writing the list is not changed.
bool Directions(KWFile& file, std::vector<uint32_t>& directions)
{
    uint32_t ulCount = static_cast<uint32_t>(directions.size());
    if (!Count(file, ulCount))
        return false;
    if (file.IsWriting())
    {
        for (uint32_t ul : directions)
            if (!Value(file, ul))
                return false;
        return true;
    }
    std::vector<uint32_t> read;
    // Count has already held the number to what the file can contain, so a damaged count cannot
    // ask for an enormous reservation here.
    read.reserve(ulCount);
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        uint32_t ulDirection = 0;
        if (!Value(file, ulDirection))
            return false;
        if (ulDirection > kulMaxDirection)
            return Reject("a watch direction above 15");
        read.push_back(ulDirection);
    }
    directions.swap(read);
    return true;
}

// The reference passes through a base class pointer, so on reading the type must be checked again.
// Null is a valid answer, meaning no human, while an element of another type is refused and pHuman
// keeps its old value.
bool HumanReference(KWFile& file, RZElementActorHuman*& pHuman)
{
    RZElement* pElement = pHuman;
    if (!RZArtificialIntelligence::SerializePointerToElement(&pElement, file))
        return false;
    if (file.IsReading())
    {
        auto* p = dynamic_cast<RZElementActorHuman*>(pElement);
        if (pElement != nullptr && p == nullptr)
            return Reject("a lost enemy that is not a human");
        pHuman = p;
    }
    return true;
}

// Works as HumanReference does, but through the level engine's pointer format. An empty slot reads
// back as null and is accepted.
bool PCReference(KWFile& file, RZElementActorPC*& pPC)
{
    RZLevelElement* pLevel = pPC;
    if (!RZLevelEngine::Get().SerializeElementPointer(file, pLevel))
        return false;
    if (file.IsReading())
    {
        auto* p = dynamic_cast<RZElementActorPC*>(pLevel);
        if (pLevel != nullptr && p == nullptr)
            return Reject("an opinion slot that names no player character");
        pPC = p;
    }
    return true;
}

// One of the private seek points: a presence byte, then its data.
bool PrivatePoint(KWFile& file, RZSeekPoint* pWritten, std::unique_ptr<RZSeekPoint>& read, uint32_t ulId)
{
    uint8_t ubPresent = pWritten != nullptr ? 1 : 0;
    if (!Value(file, ubPresent))
        return false;
    // A missing point is written as its zero byte alone, matching the early return for 0 on the
    // reading side.
    if (file.IsWriting())
        return pWritten == nullptr || pWritten->SerializeAllData(file);
    if (ubPresent > 1)
        return Reject("a seek point presence byte above 1");
    if (ubPresent == 0)
        return true;
    // The point read belongs to the caller's unique_ptr, so a failure here or in a later field
    // frees it without touching the brain's own points.
    read = std::make_unique<RZSeekPoint>();
    if (!read->SerializeAllData(file))
        return false;
    // The id comes from the caller, so the point carries the id of its role whatever its data
    // held.
    read->mulIndex = ulId;
    return true;
}
}  // namespace

// The order of the calls is the layout of the section, so moving, adding or removing a field
// changes what both directions expect. The caller gets false at the first field that fails, and
// nothing after it is read or written.
bool RZArtificialMalignity::SerializeExactlyThisAI(KWFile& file)
{
    const bool bReading = file.IsReading();
    // 1-8.
    if (!Toolbox::ValidateStream(file, "RZArtificialMalignity") || !Value(file, mulReservedWord) ||
        !Value(file, muwPanicMark) || !Value(file, mulReservedWord4) || !SerializePosition(mReservedLocation, file) ||
        !HumanReference(file, mpLostEnemy) || !Value(file, mubReservedByte) || !Value(file, mbEnemyLost) ||
        !Value(file, muwCurrentTaskPriority) || !Value(file, muwPriorityWord) || !Value(file, muwNewTaskPriority))
        return false;
    // 9-12.
    if (!SerializeListOfPointersToHumans(mlistBodiesToExamine, file))
        return false;
    // Both life values are stored as single bytes through locals. They are copied back on reading
    // only, so saving does not narrow the live members.
    uint8_t ubLife = static_cast<uint8_t>(mulStartLifePoints);
    uint8_t ubLife2 = static_cast<uint8_t>(mulStartLifePoints2);
    if (!Value(file, ubLife) || !Value(file, ubLife2))
        return false;
    if (bReading)
    {
        mulStartLifePoints = ubLife;
        mulStartLifePoints2 = ubLife2;
    }
    uint32_t ulAttitude = mAttitude;
    if (!SerializeListOfPointersToHumans(mlistThem, file) || !Value(file, muwStartValue) || !Value(file, ulAttitude))
        return false;
    // The range is tested before the cast, since 256 would otherwise become attitude 0 and pass
    // unnoticed.
    if (bReading)
    {
        // The body keeps the attitude in a byte: a larger one cannot be the soldier's.
        if (ulAttitude > kulMaxAttitude)
            return Reject("an attitude beyond a byte");
        mAttitude = static_cast<uint8_t>(ulAttitude);
    }

    // 13. The route: mission points by index, the private ones by their ids.
    auto idOf = [&](const RZSeekPoint* p) -> uint32_t {
        // The answer is an id, not an address, so that the route and the current point can be
        // found again after loading. A pointer that is neither private nor in the mission's array
        // is written as no point.
        if (p == nullptr)
            return kulNoSeekPointId;
        if (p == mpDirectedSeekPoint)
            return kulDirectedSeekPointId;
        if (p == mpCentreSeekPoint)
            return kulCentreSeekPointId;
        for (int32_t sl = 0; sl < marraySeekPoints.Size(); ++sl)
            if (marraySeekPoints.Get(sl) == p)
                return static_cast<uint32_t>(sl);
        return kulNoSeekPointId;
    };
    std::vector<uint32_t> ids;
    if (!bReading)
        for (RZSeekPoint* p : mlistSeekRoute)
            if (p != nullptr)
                ids.push_back(idOf(p));
    // On reading, ids is empty and this 0 is replaced by the stored count. On writing, null route
    // entries were left out above, so the count matches the ids that follow.
    uint32_t ulCount = static_cast<uint32_t>(ids.size());
    if (!Count(file, ulCount))
        return false;
    std::vector<RZSeekPoint*> route;
    bool bDirectedListed = false;
    bool bCentreListed = false;
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        uint32_t ulId = bReading ? 0 : ids[ul];
        if (!Value(file, ulId))
            return false;
        if (!bReading)
            continue;
        // The private points come later in the section, so here their ids can only be noted. Each
        // has a single object, which is why a second mention is refused. A mission index outside
        // the array is dropped without failing the load.
        if (ulId == kulDirectedSeekPointId || ulId == kulCentreSeekPointId)
        {
            bool& bListed = ulId == kulDirectedSeekPointId ? bDirectedListed : bCentreListed;
            if (bListed)
                return Reject("a private seek point listed twice in the route");
            bListed = true;
        }
        else if (ulId < marraySeekPoints.GetSize())
            route.push_back(marraySeekPoints.Get(static_cast<int32_t>(ulId)));
    }
    // Taken before the private points are replaced, since idOf compares addresses. On reading it
    // is overwritten and turned into a pointer at the end of this step.
    uint32_t ulCurrent = idOf(mpCurrentSeekPoint);
    // A copy, so that a refusal in one of the private points after it leaves the brain's own list
    // alone.
    std::vector<uint32_t> directions = mlistWatchDirections;
    std::unique_ptr<RZSeekPoint> directed;
    std::unique_ptr<RZSeekPoint> centre;
    if (!Value(file, ulCurrent) || !Directions(file, directions) ||
        !PrivatePoint(file, mpDirectedSeekPoint, directed, kulDirectedSeekPointId) ||
        !PrivatePoint(file, mpCentreSeekPoint, centre, kulCentreSeekPointId))
        return false;
    if (bReading)
    {
        // From here to the end of the block there is no read that could fail. The old route and
        // current point may still hold the deleted addresses, so both must be replaced before the
        // block ends.
        delete mpDirectedSeekPoint;
        delete mpCentreSeekPoint;
        mpDirectedSeekPoint = directed.release();
        mpCentreSeekPoint = centre.release();
        // The directed point returns to the front and the centre point to the back, the places
        // SeekArea gives them, wherever their ids stood. Saved ids 3, centre, 7 come back as 3, 7,
        // centre.
        if (bDirectedListed && mpDirectedSeekPoint != nullptr)
            route.insert(route.begin(), mpDirectedSeekPoint);
        if (bCentreListed && mpCentreSeekPoint != nullptr)
            route.push_back(mpCentreSeekPoint);
        mlistSeekRoute.swap(route);
        mlistWatchDirections.swap(directions);
        // An id naming nothing leaves no current point.
        if (ulCurrent == kulDirectedSeekPointId)
            mpCurrentSeekPoint = mpDirectedSeekPoint;
        else if (ulCurrent == kulCentreSeekPointId)
            mpCurrentSeekPoint = mpCentreSeekPoint;
        else if (ulCurrent < marraySeekPoints.GetSize())
            mpCurrentSeekPoint = marraySeekPoints.Get(static_cast<int32_t>(ulCurrent));
        else
            mpCurrentSeekPoint = nullptr;
    }

    // 14-16. The remark word is the base brain's, already restored there;
    // it is read past and not kept, so that no remark is in progress after
    // loading.
    uint32_t ulRemark = mCurrentRemark;
    // The layout carries the watch directions and the seek flags twice. On reading, the later copy
    // replaces the earlier one, and both must stay in place to keep the fields after them aligned.
    if (!SerializePosition(mSeekCentre, file) || !Directions(file, mlistWatchDirections) ||
        !Value(file, muwSeekFlags) || !Value(file, mulReservedWord2) || !Value(file, mubReservedByte2) ||
        !Value(file, mbSaidHeIsDead) || !Value(file, ulRemark) || !Value(file, muwSeekFlags) ||
        !Value(file, mulReservedWord3) || !Value(file, mulReservedWord5))
        return false;

    // 17-20.
    if (!SerializeListOfPointersToHumans(mlistExaminedBodies, file) || !Value(file, mbAlertPathTaken) ||
        !Value(file, mbAlerted) || !Flag(file, mbFightMode))
        return false;
    // No count is stored: the number of slots is fixed by the array, so changing its size changes
    // the layout.
    for (RZopinionAboutPC& slot : marrOpinionsAboutPCs)
        if (!Value(file, slot.mslOpinion) || !PCReference(file, slot.mpPC))
            return false;
    if (!Value(file, mOpinionOfOthers))
        return false;

    // 21-22.
    uint16_t uwCover = kuwNoCoverPoint;
    // The search stops below kuwNoCoverPoint so that a real index can never equal the mark for no
    // cover. A cover point not found in the array is saved as none.
    if (!bReading && mpCoverPoint != nullptr)
        for (int32_t sl = 0; sl < marrayCoverPoints.Size() && sl < kuwNoCoverPoint; ++sl)
            if (marrayCoverPoints.Get(sl) == mpCoverPoint)
                uwCover = static_cast<uint16_t>(sl);
    if (!Value(file, uwCover))
        return false;
    if (bReading)
    {
        // The mark for none is let through first, as it would itself fail the range test in a
        // mission with fewer cover points.
        if (uwCover != kuwNoCoverPoint && uwCover >= marrayCoverPoints.GetSize())
            return Reject("a cover point index beyond the mission's");
        mpCoverPoint = uwCover == kuwNoCoverPoint ? nullptr : marrayCoverPoints.Get(uwCover);
    }
    return Value(file, mbHasGrenade) && Value(file, mPreBattleDecision);
}
