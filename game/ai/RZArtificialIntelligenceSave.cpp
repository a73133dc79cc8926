// The AI's two save sections: the global one the world writes once, and one
// per brain inside its NPC's data; the element references they use. Every
// field goes through its own width; a bad value read is a report and false.
#include "RZArtificialIntelligence.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "KWError.h"
#include "KWFile.h"
#include "RZAIPoints.h"
#include "RZElementObject.h"
#include "RZElementTarget.h"
#include "RZFastFindGrid.h"
#include "RZHikingGuide.h"
#include "RZSaveField.h"
#include "Toolbox.h"

using rz_save::Flag;
using rz_save::Refuse;
using rz_save::Value;

namespace
{
// The default source of the random seed that SerializeAllAI stores, reached through mpfnSaveClock.
// The seconds are cut to 32 bits because the seed is saved as a 32-bit field.
uint32_t SystemClock()
{
    return static_cast<uint32_t>(std::time(nullptr));
}

// The walking bits a civilian must never keep.
constexpr uint16_t kuwCivilianBadWalkingFlags = 0x0002 | 0x1000;
// Bytes each entry of a counted list takes at least.
constexpr uint32_t kulRemarkBytes = 4;
// A log line is saved as three fields: kind, value and frame. With 30 bytes left a count of 2
// passes (24 bytes) and a count of 3 is refused (36 bytes).
constexpr uint32_t kulLogLineBytes = 12;
constexpr uint32_t kulReferenceBytes = 2;
constexpr uint32_t kulStimulusBytes = 29;

// Gives 0 when the position is at or past the end. A plain unsigned subtraction would wrap to a
// huge number there, and Count would then accept almost any list length.
uint32_t BytesLeft(KWFile& file)
{
    const uint32_t ulSize = file.GetSize();
    const uint32_t ulPosition = file.GetPosition();
    return ulPosition < ulSize ? ulSize - ulPosition : 0;
}

// The count of a list; on reading it must fit in the bytes left.
bool Count(KWFile& file, uint32_t& ulCount, uint32_t ulEntryBytes, const char* pszWhat)
{
    if (!Value(file, ulCount))
        return false;
    // The product is taken in 64 bits: a count of 0x40000000 with 4-byte entries makes
    // 0x100000000, which 32 bits would cut to 0 and let through. Writing skips the check, as its
    // count comes from the live list.
    if (file.IsReading() && static_cast<uint64_t>(ulCount) * ulEntryBytes > BytesLeft(file))
        return Refuse(pszWhat);
    return true;
}

// Works on a copy, so a failed read or a value above ulMax leaves the caller's field as it was.
// ulMax itself is accepted. The range is checked on reading only; writing puts out whatever the
// field holds.
bool Enum32(KWFile& file, uint32_t& ulValue, uint32_t ulMax, const char* pszWhat)
{
    uint32_t ul = ulValue;
    if (!Value(file, ul))
        return false;
    if (file.IsReading())
    {
        if (ul > ulMax)
            return Refuse(pszWhat);
        ulValue = ul;
    }
    return true;
}

// A brain-format reference of a given kind: null or an element of type T.
template <typename T>
bool TypedReference(KWFile& file, T*& pTyped, const char* pszWhat)
{
    // The shared reference routine knows only RZElement, so the typed pointer travels as a base
    // pointer. pTyped is assigned only after dynamic_cast has confirmed the kind: null is accepted
    // and stays null, while an element of another kind is refused and pTyped keeps its old value.
    RZElement* pElement = pTyped;
    if (!RZArtificialIntelligence::SerializePointerToElement(&pElement, file))
        return false;
    if (file.IsReading())
    {
        T* p = dynamic_cast<T*>(pElement);
        if (pElement != nullptr && p == nullptr)
            return Refuse(pszWhat);
        pTyped = p;
    }
    return true;
}

// A brain-format list: reading empties it, then keeps or refuses each entry
// as Accept says (1 keep, 0 skip, -1 refuse).
template <typename List, typename T, typename Accept>
bool ReferenceList(List& list, KWFile& file, const char* pszTag, Accept accept)
{
    if (!Toolbox::ValidateStream(file, pszTag))
        return false;
    uint32_t ulCount = file.IsWriting() ? list.GetSize() : 0;
    if (!Count(file, ulCount, kulReferenceBytes, "a reference count beyond the bytes left"))
        return false;
    if (file.IsWriting())
    {
        // Writing puts out the entries unfiltered, so the count matches the number of references
        // that follow it. Accept plays no part here; it judges entries on reading only.
        for (int32_t sl = 0; sl < list.Size(); ++sl)
        {
            RZElement* pElement = list.Get(sl);
            if (!RZArtificialIntelligence::SerializePointerToElement(&pElement, file))
                return false;
        }
        return true;
    }
    // The list is emptied only once its count has been accepted, so a refused count leaves the old
    // entries in place. A failure further down leaves the entries read so far.
    list.Clear();
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        RZElement* pElement = nullptr;
        if (!RZArtificialIntelligence::SerializePointerToElement(&pElement, file))
            return false;
        T* pTyped = dynamic_cast<T*>(pElement);
        // Accept gets both pointers because they tell different things: a null pElement is a
        // missing element, while a set pElement with a null pTyped is an element of another kind.
        // For the humans list, the references human, none, human give 1, 0, 1, and the list ends
        // with two entries.
        const int32_t slVerdict = accept(pElement, pTyped);
        if (slVerdict < 0)
            return Refuse("a reference list entry of the wrong kind");
        if (slVerdict > 0)
            list.InsertLast(pTyped);
    }
    return true;
}
}  // namespace

// A replaceable pointer, so the seed of a save need not come from the system clock. It must not be
// null when SerializeAllAI writes, because it is called there without a test.
RZArtificialIntelligence::SaveClock RZArtificialIntelligence::mpfnSaveClock = &SystemClock;

// ---- References and locations ----------------------------------------------------------

bool RZArtificialIntelligence::SerializePointerToElement(RZElement** ppElement, KWFile& file)
{
    return RZSerializeElementIndex(file, *ppElement);
}

// The order x, y, layer, sector is the stored format. The sector goes through the fast-find grid,
// since a raw pointer has no meaning in a later session. Fields are filled as they arrive, so a
// failed read can leave the location partly changed.
bool RZArtificialIntelligence::SerializePosition(RZLocation& location, KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZArtificialIntelligencePosition"))
        return false;
    if (!Value(file, location.x) || !Value(file, location.y) || !Value(file, location.muwLayer))
        return false;
    return RZFastFindGrid::SerializeSectorPointer(file, &location.mpSector);
}

bool RZArtificialIntelligence::SerializeListOfPointersToHumans(KWListUnique<RZElementActorHuman*>& list, KWFile& file)
{
    // A human the world has removed since comes back as none: it is skipped.
    return ReferenceList<KWListUnique<RZElementActorHuman*>, RZElementActorHuman>(
        list, file, "ListOfPointerToHumans", [](RZElement* p, RZElementActorHuman* pTyped) {
            return p == nullptr ? 0 : pTyped != nullptr ? 1 : -1;
        });
}

bool RZArtificialIntelligence::SerializeListOfPointersToElements(KWList<RZElement*>& list, KWFile& file)
{
    return ReferenceList<KWList<RZElement*>, RZElement>(list, file, "ListOfPointerToElements",
                                                        [](RZElement* p, RZElement*) {
                                                            // T is RZElement here, so the cast in ReferenceList
                                                            // rejects nothing and the kind has to be tested in
                                                            // this function. A null is skipped, an actor is
                                                            // kept, and an element that is not an actor makes
                                                            // the whole list fail.
                                                            return p == nullptr                                 ? 0
                                                                   : dynamic_cast<RZElementActor*>(p) != nullptr ? 1
                                                                                                                 : -1;
                                                        });
}

bool RZArtificialIntelligence::SerializeListOfPointersToObjects(KWList<RZElementObject*>& list, KWFile& file)
{
    // More lenient than the other lists: an element that is not an object is skipped just like a
    // null, so the kind of an entry can't make this list fail.
    return ReferenceList<KWList<RZElementObject*>, RZElementObject>(
        list, file, "ListOfPointerToObjects", [](RZElement*, RZElementObject* pTyped) { return pTyped != nullptr ? 1 : 0; });
}

bool RZArtificialIntelligence::SerializeListOfPointersToActors(KWList<RZElementActor*>& list, KWFile& file)
{
    return ReferenceList<KWList<RZElementActor*>, RZElementActor>(
        list, file, "ListOfPointerToActors", [](RZElement* p, RZElementActor* pTyped) {
            // A null reference is dropped without complaint, but an existing element that is not
            // an actor refuses the list.
            return p == nullptr ? 0 : pTyped != nullptr ? 1 : -1;
        });
}

bool RZArtificialIntelligence::SerializeListOfPointersToActorsNPC(KWList<RZElementActorNPC*>& list, KWFile& file)
{
    return ReferenceList<KWList<RZElementActorNPC*>, RZElementActorNPC>(
        list, file, "ListOfPointerToActorsNPC", [](RZElement* p, RZElementActorNPC* pTyped) {
            // Narrower than the list of actors: an actor that is not an NPC casts to null while p
            // is set, and that refuses the list.
            return p == nullptr ? 0 : pTyped != nullptr ? 1 : -1;
        });
}

// ---- The global section -------------------------------------------------------------------

bool RZArtificialIntelligence::SerializeAllAI(KWFile& file)
{
    // One sequence of calls serves both directions, so the order of the calls is the save format,
    // and moving one shifts everything after it. The shared values are read into locals and stored
    // only after the last read has succeeded; the points' own status is read straight into the
    // points.
    if (!Toolbox::ValidateStream(file, "RZArtificialIntelligence"))
        return false;
    // No count of points is saved. On reading, both arrays must already hold as many points, in
    // the same order, as when the save was written; otherwise the following fields are read from
    // the wrong place.
    for (uint32_t ul = 0; ul < marraySeekPoints.GetSize(); ++ul)
        if (!marraySeekPoints.Get(static_cast<int32_t>(ul))->SerializeStatus(file))
            return false;
    for (uint32_t ul = 0; ul < marrayCoverPoints.GetSize(); ++ul)
        if (!marrayCoverPoints.Get(static_cast<int32_t>(ul))->SerializeStatus(file))
            return false;

    // The counters are atomics shared by all brains, so plain copies go through the stream. They
    // are stored back only at the end of a successful read.
    uint16_t uwGreen = muwGreenAlertSoldiers.load();
    uint16_t uwYellow = muwYellowAlertSoldiers.load();
    uint16_t uwRed = muwRedAlertSoldiers.load();
    if (!Value(file, uwGreen) || !Value(file, uwYellow) || !Value(file, uwRed))
        return false;
    // The flag enters the stream before the door counter, although the two locals are declared the
    // other way round.
    int32_t slDoorCounter = mslDistributeMenToDoorCounter;
    bool bCornice = mbRunToOtherEndOfCorniceToInterceptEnemy;
    if (!Flag(file, bCornice) || !Value(file, slDoorCounter))
        return false;
    // The alert levels pass through 32-bit locals so that Enum32 can refuse anything above
    // ALERT_RED before the value is cast back to RZalert.
    uint32_t ulOverall = mCurrentOverallAlertStatus;
    uint32_t ulVillain = mCurrentOverallVillainAlertStatus;
    if (!Enum32(file, ulOverall, ALERT_RED, "an overall alert status above red") ||
        !Enum32(file, ulVillain, ALERT_RED, "an overall alert status above red"))
        return false;

    // Writing takes a new seed from the clock, reading takes the stored one. std::srand runs in
    // both cases, so the game that goes on after saving and a game loaded from that save start
    // from the same seed. A save made at clock value 1000 stores 1000 and calls srand(1000);
    // loading it calls srand(1000) again.
    uint32_t ulSeed = file.IsWriting() ? mpfnSaveClock() : 0;
    if (!Value(file, ulSeed))
        return false;
    mtimeSavedRandomSeedValue = ulSeed;
    std::srand(ulSeed);
    if (file.IsReading())
    {
        muwGreenAlertSoldiers.store(uwGreen);
        muwYellowAlertSoldiers.store(uwYellow);
        muwRedAlertSoldiers.store(uwRed);
        mbRunToOtherEndOfCorniceToInterceptEnemy = bCornice;
        mslDistributeMenToDoorCounter = slDoorCounter;
        mCurrentOverallAlertStatus = static_cast<RZalert>(ulOverall);
        mCurrentOverallVillainAlertStatus = static_cast<RZalert>(ulVillain);
        // This static list is not part of the section, so a load empties it. Otherwise records
        // from the game played before the load would stay in force.
        ClearForbiddenRemarks();
    }
    return true;
}

// ---- The per-brain section ---------------------------------------------------------------

namespace
{
// The queue holds the body's stimuli and the brain's own records; both are
// saved as records and come back as records.
RZStimulus RecordOf(const RZstimulus& queued)
{
    // An entry that already carries a record is returned unchanged. For the others the order
    // noise, human, object, target is the same as in Think(const RZstimulus&), so an entry gets
    // the same payload whether or not it went through a save. Keep the two chains in step.
    if (queued.mRecord)
        return *queued.mRecord;
    RZStimulus record;
    record.mType = static_cast<RZstimulusType>(queued.mulCode);
    if (queued.mbNoise)
    {
        record.mulPayloadKind = RZPayloadKind::kNoise;
        record.mInfo.mNoise = queued.mNoise;
    }
    else if (auto* pHuman = dynamic_cast<RZElementActorHuman*>(queued.mpElement))
    {
        record.mulPayloadKind = RZPayloadKind::kHuman;
        record.mInfo.mpHuman = pHuman;
    }
    else if (auto* pObject = dynamic_cast<RZElementObject*>(queued.mpElement))
    {
        record.mulPayloadKind = RZPayloadKind::kObject;
        record.mInfo.mpObject = pObject;
    }
    else if (auto* pTarget = dynamic_cast<RZElementTarget*>(queued.mpElement))
    {
        record.mulPayloadKind = RZPayloadKind::kTarget;
        record.mInfo.mpTarget = pTarget;
    }
    // A null element fails the three casts, and so does an element of another kind. The record
    // then carries only its type and its default payload.
    return record;
}
}  // namespace

bool RZArtificialIntelligence::SerializeThisAI(KWFile& file)
{
    // The numbered groups follow the order of the stream, for reading and writing alike. Most
    // fields are read straight into the brain, so a false result can leave it partly overwritten,
    // and the caller must not take it as loaded.
    const bool bReading = file.IsReading();
    // A brain without an owner counts as not civilian, so the checks of the walking flags further
    // down pass it by.
    const bool bCivilian = mpBrainOwner != nullptr && mpBrainOwner->IsCivilian();
    if (!Toolbox::ValidateStream(file, "RZArtificialIntelligenceLocalAI"))
        return false;
    // 1-4.
    if (!Flag(file, mbNeverSurrender))
        return false;
    // The flee target is kept in three separate members. They are packed into one location to
    // share SerializePosition and are taken apart again only on reading.
    RZLocation flee(mFleePoint, muwFleeLayer, mpFleeSector);
    if (!SerializePosition(flee, file))
        return false;
    if (bReading)
    {
        mFleePoint = flee;
        muwFleeLayer = flee.muwLayer;
        mpFleeSector = flee.mpSector;
    }
    if (!SerializePosition(mLastGoToTarget, file) || !Value(file, muwLastGoToFlags) || !Value(file, muwPeriodicCounter))
        return false;

    // 5-7.
    uint32_t ulCount = mlistScriptForbiddenRemarks.GetSize();
    if (!Count(file, ulCount, kulRemarkBytes, "more forbidden remarks than the bytes left"))
        return false;
    if (bReading)
        mlistScriptForbiddenRemarks.Clear();
    // ulCount holds the list's own size when writing and the stored count when reading, so one
    // loop fits both directions. The list was emptied just before when reading, which is why its
    // entries are fetched only when writing.
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        uint32_t ulRemark = bReading ? 0 : mlistScriptForbiddenRemarks.Get(static_cast<int32_t>(ul));
        if (!Value(file, ulRemark))
            return false;
        if (bReading)
            mlistScriptForbiddenRemarks.InsertLast(static_cast<RZremark>(ulRemark));
    }
    if (!Value(file, muwCurrentRemarkFlags))
        return false;
    ulCount = mlistLogLines.GetSize();
    if (!Count(file, ulCount, kulLogLineBytes, "more log lines than the bytes left"))
        return false;
    if (bReading)
        mlistLogLines.Clear();
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        // Each stored line is read even when there are more than the log keeps, because the next
        // field begins right after the last of them. If two lines too many were saved, the two
        // oldest fall out.
        RZlogLine line = bReading ? RZlogLine{} : mlistLogLines.Get(static_cast<int32_t>(ul));
        uint32_t ulKind = line.mKind;
        if (!Value(file, ulKind) || !Value(file, line.mulValue) || !Value(file, line.mulFrame))
            return false;
        if (bReading)
        {
            line.mKind = static_cast<RZlogLineType>(ulKind);
            mlistLogLines.InsertLast(line);
            // The log keeps its last lines.
            if (mlistLogLines.Size() > kslLogLines)
                mlistLogLines.DeleteFirst();
        }
    }

    // 8-10.
    RZElement* pOwner = mpBrainOwner;
    // The reference goes through a local, so what is read can be compared with mpBrainOwner
    // without replacing it.
    if (!SerializePointerToElement(&pOwner, file))
        return false;
    // Catches a section that is being read into the wrong brain. The rz_save:: prefix is needed
    // because the class has its own Refuse, which takes a log code and hides the one for save
    // errors inside member functions.
    if (bReading && pOwner != static_cast<RZElement*>(mpBrainOwner))
        return rz_save::Refuse("a brain owner that is not the brain's own NPC");
    uint32_t ulPrevious = mPreviousState;
    uint32_t ulAlert = mAlertStatus;
    // mCurrentState is already a 32-bit field and is checked in place, while the two enum members
    // need locals. mTimerSubstate must come back together with the current substate, since
    // StartThink compares the two to recognise a stale timer.
    if (!Enum32(file, mCurrentState, AISTATE_SURRENDERING, "an AI state above 7") ||
        !Enum32(file, ulPrevious, AISTATE_SURRENDERING, "an AI state above 7") || !Value(file, mCurrentSubstate) ||
        !Enum32(file, ulAlert, ALERT_RED, "an alert status above red") || !Value(file, mTimerSubstate))
        return false;
    mPreviousState = static_cast<RZaIState>(ulPrevious);
    mAlertStatus = static_cast<RZalert>(ulAlert);
    if (!Value(file, mubInProgressFlag) || !Value(file, mubGoNearStarted) || !Value(file, mubGoNearInverse) ||
        !Value(file, mfNearRadius))
        return false;

    // 11-13: the macro cursor as an offset into the current waypoint's data.
    if (!mPath.SerializeStatus(file) || !Flag(file, mbOnRoute))
        return false;
    // The path status has to be read before this block, because it decides the current waypoint
    // and the cursor is measured from that waypoint's data. Off route no offset is in the stream
    // at all, so mbOnRoute must be known first as well.
    if (mbOnRoute)
    {
        const RZWaypoint* pWaypoint = mPath.GetHikingWaypoint(mPath.GetCurrentWaypointIndex());
        const uint8_t* pData = pWaypoint != nullptr ? pWaypoint->GetData() : nullptr;
        const uint16_t uwLength = pData != nullptr ? pWaypoint->GetDataLength() : 0;
        uint16_t uwOffset = 0;
        // A cursor outside the data (none, or another waypoint's) is saved as its start.
        const auto ulBegin = reinterpret_cast<uintptr_t>(pData);
        // The addresses are compared as integers because the cursor may point into unrelated
        // memory. With data at 0x1000, a length of 20 and a cursor at 0x1005, the offset is 5; a
        // cursor at 0x1015 lies outside and gives 0.
        const auto ulCursor = reinterpret_cast<uintptr_t>(mpMacroCursor);
        if (!bReading && pData != nullptr && ulCursor >= ulBegin && ulCursor <= ulBegin + uwLength)
            uwOffset = static_cast<uint16_t>(ulCursor - ulBegin);
        if (!Value(file, uwOffset))
            return false;
        if (bReading)
        {
            // An offset equal to the length is accepted and puts the cursor right behind the last
            // byte. Without data the length is 0, so only offset 0 passes, and the cursor becomes
            // null.
            if (uwOffset > uwLength)
                return rz_save::Refuse("a macro offset outside the waypoint's data");
            mpMacroCursor = pData != nullptr ? pData + uwOffset : nullptr;
        }
    }
    else if (bReading)
        mpMacroCursor = nullptr;
    if (!Value(file, mswMacroBytesLeft) || !Flag(file, mbInMacro))
        return false;

    // 14-17.
    if (!TypedReference(file, mpSurrenderedTo, "a surrender reference that is not a human") ||
        !SerializePointerToElement(&mpSubclassElementA, file) || !SerializePointerToElement(&mpSubclassElementB, file) ||
        !SerializePointerToElement(&mpDutyClearedElement, file) ||
        !TypedReference(file, mpLastStimulusHuman, "a stimulus human that is not a human"))
        return false;
    if (!Flag(file, mbTimerArmed) || !Value(file, mulTimerDeadline) || !Flag(file, mbMacroTimerArmed) ||
        !Value(file, mulMacroTimerDeadline) || !Value(file, muwThinkCounter) || !Value(file, mubSubclassByte) ||
        !SerializePointerToElement(&mpSubclassElementC, file))
        return false;

    // 18-25.
    if (!SerializePosition(mAlertLocation, file) || !Value(file, mPanicCentre.x) || !Value(file, mPanicCentre.y) ||
        !Value(file, mubPanicRunsLeft) || !Flag(file, mbPanicFromPoint) ||
        !SerializeListOfPointersToHumans(mlistHumans, file))
        return false;
    // The deferred answers are saved with the rest, so one that EndThink has not raised yet is not
    // lost.
    if (!Flag(file, mbDeferredCouldntReachpoint) || !Flag(file, mbDeferredReachpoint) || !Flag(file, mbDeferredDone) ||
        !Value(file, mulPostAction) || !Value(file, mubSubclassPostByte) || !Value(file, mubClearedByNewPost) ||
        !Value(file, mubLockMask) || !Value(file, mbBusyLock))
        return false;

    // 26: the queue.
    ulCount = static_cast<uint32_t>(mlistStimuli.size());
    if (!Count(file, ulCount, kulStimulusBytes, "more stimuli than the bytes left"))
        return false;
    if (bReading)
    {
        mlistStimuli.clear();
        for (uint32_t ul = 0; ul < ulCount; ++ul)
        {
            RZStimulus record;
            if (!record.Serialize(file))
                return false;
            RZstimulus queued;
            queued.mulCode = record.mType;
            // The loaded entry carries its payload in the record alone; the code is copied beside
            // it so that both agree. TypeOf, RecordOf and Think look at the record first.
            queued.mRecord = record;
            mlistStimuli.push_back(queued);
        }
    }
    else
    {
        for (const RZstimulus& queued : mlistStimuli)
        {
            // RecordOf returns a new record, so saving does not change the live queue.
            RZStimulus record = RecordOf(queued);
            if (!record.Serialize(file))
                return false;
        }
    }

    // 27-32.
    if (!Value(file, mbScriptLocked) || !Flag(file, mbQueueWhileScriptLocked) ||
        !RZFastFindGrid::SerializeGatePointer(file, &mpGate))
        return false;
    // This reference uses the world's routine, not SerializePointerToElement as the others do, and
    // the two must not be swapped without changing the format. mpObject is replaced only after the
    // cast has confirmed an object; null is accepted.
    RZElement* pObject = mpObject;
    if (!RZSerializeWorldReference(file, pObject))
        return false;
    if (bReading)
    {
        auto* pTyped = dynamic_cast<RZElementObject*>(pObject);
        if (pObject != nullptr && pTyped == nullptr)
            return rz_save::Refuse("an object reference that is not an object");
        mpObject = pTyped;
    }
    if (!Value(file, mbHalting) || !Flag(file, mbMacroJustStarted))
        return false;
    // The test comes before the write, so the bad bits never reach the save, and the live flags
    // are corrected too. The mask is 0x1002: flags of 0x1003 become 0x0001.
    if (!bReading && bCivilian && (muwWalkingFlags & kuwCivilianBadWalkingFlags) != 0)
    {
        KWError(false, __FILE__, __LINE__, "Bad walking flags for civilians written!");
        muwWalkingFlags = static_cast<uint16_t>(muwWalkingFlags & ~kuwCivilianBadWalkingFlags);
    }
    if (!Value(file, muwWalkingFlags))
        return false;
    // The same correction after the read covers a save that does contain the bits. It reports and
    // goes on; the load does not fail because of them.
    if (bReading && bCivilian && (muwWalkingFlags & kuwCivilianBadWalkingFlags) != 0)
    {
        KWError(false, __FILE__, __LINE__, "Bad walking flags for civilians read!");
        muwWalkingFlags = static_cast<uint16_t>(muwWalkingFlags & ~kuwCivilianBadWalkingFlags);
    }
    if (!Value(file, mCurrentRemark) || !Value(file, mubForecastMacroRand) || !Flag(file, mbForecastMacroRandValid))
        return false;

    // 33. The soldier's section reads the remark word again, so no remark is
    // in progress only once it is through.
    const bool bSubclass = SerializeExactlyThisAI(file);
    // Done whether or not the subclass section succeeded, and its result is returned afterwards. A
    // remark that was in progress when the game was saved is therefore not resumed.
    if (bReading && mCurrentRemark != kulNoRemark)
    {
        mCurrentRemark = kulNoRemark;
        muwCurrentRemarkFlags = 0;
    }
    return bSubclass;
}
