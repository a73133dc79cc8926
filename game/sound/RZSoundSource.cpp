/*
 * Reads the level's sound sources, measures how much noise each one covers at a point, and keeps
 * them in a table that owns them. The level chunk fills the table and collects the sample ids; a
 * later pass marks the looping samples in the cache, so their entries must exist by then. A
 * source's slot number is its id, which is why deleting leaves an empty slot and why the save game
 * stores empty slots too. Saving and loading share one routine per class, so the order of the
 * fields is the format for both.
 */
#include "RZSoundSource.h"

#include <cmath>
#include <memory>
#include <string>

#include "KWError.h"
#include "KWFile.h"
#include "KWGeo3D.h"
#include "KWGeoIntersection2D.h"
#include "KWGeoSegment2D.h"
#include "RZFastFindGrid.h"
#include "RZLevelSerialize.h"
#include "RZSoundCache.h"
#include "RZSoundTypes.h"
#include "Toolbox.h"
#include "VMCore.h"

namespace
{
const char* const kSource = "RZsoundsource";

// The tag is packed with its first letter in the highest byte, which gives 0x534E4420.
constexpr uint32_t kChunkSound = (uint32_t('S') << 24) | (uint32_t('N') << 16) | (uint32_t('D') << 8) | uint32_t(' ');
// The shortest record: a global one (sample id, active, kind, global,
// altitude, the unused word).
constexpr uint32_t kMinimumRecordBytes = 12;

// The noise model measures on the ground: y differences grow by 1 / cos 55°.
constexpr float kNoiseVerticalScale = 1.7434468f;
constexpr float kNoiseNormalScale = 0.81915206f;
// Stands for "no distance found". It must stay above 65536 so that GetNoiseCoveringVolumeFor
// answers 0 for it.
constexpr float kFarAway = 1000000.0f;

// A stored percentage: above 100 counts as 100, then 0 to 255 in single
// precision (100 gives 255, where double precision would give 254).
uint16_t PercentToVolume(uint16_t uwPercent)
{
    // The limit comes before the scaling: 250 counts as 100 and gives 255, while 50 gives 127
    // because the cast drops the fraction.
    const uint16_t uw = uwPercent > 100 ? 100 : uwPercent;
    return static_cast<uint16_t>(static_cast<float>(uw) * 2.55f);
}
}  // namespace

// ---- Source ---------------------------------------------------------------------------

RZSoundSource::~RZSoundSource()
{
    // Done in the destructor so that each way of deleting a source, by Clear, DeleteSoundSource or
    // a refused Append, also takes it out of the registry.
    VMCore::mHandleRegistry.Unregister(this);
}

// The record varies in length: the delays are there only for an intermittent source, and the
// distances, points and volumes only for one that is not global. Fields that are not in the record
// keep the values they had.
void RZSoundSource::InitializeFromProtoStream(KWFile& file)
{
    mulSampleId = RZRead<uint32_t>(file);
    mbActive = RZRead<uint8_t>(file) != 0;
    mulKind = RZRead<uint8_t>(file);
    if (mulKind == kIntermittent)
    {
        muwMinimumDelay = RZRead<uint16_t>(file);
        muwMaximumDelay = RZRead<uint16_t>(file);
        // The countdown divides by the steps: 65535 + 1 would wrap to 0.
        const uint16_t uwSteps = RZRead<uint16_t>(file);
        // Stored steps of 4 become 5 and 0 becomes 1, so the divisor in DrawDelay is never 0.
        muwDelaySteps = uwSteps == 0xFFFF ? uwSteps : static_cast<uint16_t>(uwSteps + 1);
    }
    mbGlobal = RZRead<uint8_t>(file) != 0;
    if (!mbGlobal)
    {
        muwNearDistance = RZRead<uint16_t>(file);
        muwFarDistance = RZRead<uint16_t>(file);
        const uint16_t uwPoints = RZRead<uint16_t>(file);
        // A point takes 4 bytes, two 16-bit coordinates. The count is checked before the loop
        // relies on it.
        RZFastFindGrid::CheckCount(file, uwPoints, 4, "Sound chunk's point list");
        marrayPoints.Clear();
        for (uint16_t uw = 0; uw < uwPoints; ++uw)
        {
            const float fX = RZRead<int16_t>(file);
            const float fY = RZRead<int16_t>(file);
            marrayPoints.InsertLast(KWGeoPoint2D(fX, fY));
        }
        muwNearVolume = PercentToVolume(RZRead<uint16_t>(file));
        muwFarVolume = PercentToVolume(RZRead<uint16_t>(file));
        // Not scaled like the two volumes above: a distance is subtracted from it later, so it is
        // also how far the noise reaches.
        muwNoiseVolume = RZRead<uint16_t>(file);
    }
    mulAltitude = RZRead<uint8_t>(file);
    // The unused word must still be read, or the next record would start four bytes too early.
    RZRead<uint32_t>(file);
}

// Draws a pause from the minimum up to just below the maximum; equal limits give the minimum. With
// limits 100 and 200, 5 steps and a fraction of 0.5 it computes 2.5 * 100 / 5 + 100 = 150. The
// steps cancel out apart from rounding, but must not be 0.
uint16_t RZSoundSource::DrawDelay() const
{
    const float fSteps = muwDelaySteps;
    // The difference is signed, so a maximum below the minimum gives a negative range instead of
    // wrapping: 100 - 200 stays -100.
    const float fRange = static_cast<float>(static_cast<int32_t>(muwMaximumDelay) - muwMinimumDelay);
    const float fDelay = RZSoundRandomFraction() * fSteps * fRange / fSteps + static_cast<float>(muwMinimumDelay);
    const uint16_t uwDelay = static_cast<uint16_t>(fDelay);
    // The pause stays below the maximum: for a fraction just below 1 the
    // last addition rounds up to it.
    if (muwMaximumDelay > muwMinimumDelay && uwDelay >= muwMaximumDelay)
        return static_cast<uint16_t>(muwMaximumDelay - 1);
    return uwDelay;
}

// A point 30 across and 40 down is about 75.9 away, not 50, because the 40 counts as 69.7.
float RZSoundSource::GetDistanceForPoint(KWGeoPoint2D& a, KWGeoPoint2D& b)
{
    const float fX = b.x - a.x;
    const float fY = (b.y - a.y) * kNoiseVerticalScale;
    return std::sqrt(fX * fX + fY * fY);
}

// Measures from p to the spot where a line through p, crossing the segment's direction, meets the
// segment. If it passes beyond either end, bFound stays false and the result is kFarAway; the
// caller has the end points' distances for that case.
float RZSoundSource::GetDistanceForSegment(KWGeoSegment2D& segment, KWGeoPoint2D& p, bool& bFound)
{
    bFound = false;
    // A segment of two equal points has no direction: its normal would not
    // be a number.
    if (segment.GetFirstPoint() == segment.GetSecondPoint())
        return kFarAway;
    KWGeoVector2D normal = (segment.GetSecondPoint() - segment.GetFirstPoint()).GetNormal(true, 1.0f);
    normal.Normalize(1.0f);
    // This bends the direction of a slanted segment's normal and leaves it shorter than 1. The
    // length does not matter, as the vector only gives the line its direction.
    normal.y *= kNoiseNormalScale;
    const KWGeoIntersection2D meeting = segment ^ KWGeoLine2D(p, p + normal);
    if (meeting.GetType() != KWGeoIntersection2D::kPoint)
        return kFarAway;
    bFound = true;
    KWGeoPoint2D foot = meeting.GetPoint();
    return GetDistanceForPoint(foot, p);
}

// Takes the shortest distance from p to the source's points and the segments between them, and
// turns it into a covering volume. The order of the tests counts: an inactive source, or one with
// no points, answers 0 before the global flag is looked at.
uint16_t RZSoundSource::GetNoiseCoveringVolumeFor(KWGeoPoint3D& p)
{
    if (!mbActive)
        return 0;
    // Height is folded into y: a listener at (100, 200, 30) is measured at (100, 170).
    KWGeoPoint2D projected(p.x, p.y - p.z);
    const int32_t slCount = marrayPoints.Size();
    if (slCount == 0)
        return 0;
    float fDistance = kFarAway;
    if (slCount == 1)
        fDistance = GetDistanceForPoint(marrayPoints[0], projected);
    else
    {
        // The points come first because a segment gives no distance when p lies past its ends or
        // when its two points are equal. The segments can then only shorten the result.
        for (int32_t sl = 0; sl < slCount; ++sl)
            fDistance = std::fmin(fDistance, GetDistanceForPoint(marrayPoints[sl], projected));
        // The points form an open line: the last is not joined to the first.
        for (int32_t sl = 1; sl < slCount; ++sl)
        {
            KWGeoSegment2D segment(marrayPoints[sl - 1], marrayPoints[sl]);
            bool bFound = false;
            const float f = GetDistanceForSegment(segment, projected, bFound);
            if (bFound && f < fDistance)
                fDistance = f;
        }
    }
    if (mbGlobal)
        return muwNoiseVolume;
    // trunc(d) is 16-bit: a distance past its range covers nothing.
    if (!(fDistance < 65536.0f))
        return 0;
    return GetNoiseCoveringVolumeForDistance(static_cast<uint16_t>(fDistance));
}

// Falls by one for each unit of distance: a noise volume of 300 gives 180 at 120 and 0 from 300
// on. The comparison keeps the unsigned result from wrapping. The active flag is not tested here,
// only in GetNoiseCoveringVolumeFor.
uint16_t RZSoundSource::GetNoiseCoveringVolumeForDistance(uint16_t uwDistance)
{
    if (mbGlobal)
        return muwNoiseVolume;
    return uwDistance > muwNoiseVolume ? 0 : static_cast<uint16_t>(muwNoiseVolume - uwDistance);
}

// ---- Manager --------------------------------------------------------------------------

void RZSoundSourceManager::InitializeSoundSourcesFromProtoStream(KWFile& file, std::set<uint32_t>& setSampleIds)
{
    Toolbox::ChunkStart(file, kChunkSound, 1);
    const uint16_t uwCount = RZRead<uint16_t>(file);
    RZFastFindGrid::CheckCount(file, uwCount, kMinimumRecordBytes, "Sound chunk");
    for (uint16_t uw = 0; uw < uwCount; ++uw)
    {
        // The pointer owns the source while its record is read, so an exception there would free
        // it.
        std::unique_ptr<RZSoundSource> pSource(new RZSoundSource());
        pSource->InitializeFromProtoStream(file);
        // The id is taken before the source is handed over: after release() the pointer is empty,
        // and a refused Append has deleted the source.
        setSampleIds.insert(pSource->mulSampleId);
        Append(pSource.release());
    }
    Toolbox::ChunkEnd(file);
}

// The loop flag sits on the cache entry, so one looping source sets it for all sources that share
// the sample. Each looping source's sample must already have an entry, since it is used unchecked.
void RZSoundSourceManager::FinalizeSoundSources()
{
    for (int32_t sl = 0; sl < marraySources.Size(); ++sl)
    {
        RZSoundSource* pSource = marraySources[sl];
        if (pSource == nullptr)
            continue;
        RZSoundCacheEntry* pEntry = mpCache->GetSourceCacheEntryForID(pSource->mulSampleId);
        if (pSource->mulKind == RZSoundSource::kLoop)
            pEntry->mbLoop = true;
    }
}

// Takes ownership in both cases: a source that finds the table full is deleted, so the caller must
// not touch it after false.
bool RZSoundSourceManager::Append(RZSoundSource* pSource)
{
    if (marraySources.GetSize() >= kMaximumSlots)
    {
        KWError(false, kSource, __LINE__, "Too many sound sources: %u are already managed !", kMaximumSlots);
        delete pSource;
        return false;
    }
    marraySources.InsertLast(pSource);
    return true;
}

bool RZSoundSourceManager::AddSoundSource(RZSoundSource* pSource)
{
    if (pSource == nullptr)
        return false;
    // A source listed twice would be deleted twice by Clear.
    if (marraySources.Find(pSource, true) != -1)
    {
        KWError(false, kSource, __LINE__, "Sound source already managed");
        return false;
    }
    if (marraySources.GetSize() >= kMaximumSlots)
    {
        // The caller keeps a source it could not hand over.
        KWError(false, kSource, __LINE__, "Too many sound sources: %u are already managed !", kMaximumSlots);
        return false;
    }
    // Unlike Append, which keeps the flag read from the level, this makes the source start silent
    // until it is activated.
    pSource->mbActive = false;
    marraySources.InsertLast(pSource);
    return true;
}

// Null counts as done, while a source that is not in the table is left alone and answered with
// false.
bool RZSoundSourceManager::DeleteSoundSource(RZSoundSource* pSource)
{
    if (pSource == nullptr)
        return true;
    const int32_t slIndex = marraySources.Find(pSource, true);
    if (slIndex == -1)
        return false;
    delete pSource;
    // The slot is emptied, not removed, so the ids of the sources behind it stay the same. New
    // sources go to the end, so empty slots still count towards the limit.
    marraySources[slIndex] = nullptr;
    return true;
}

// Only an index past the table is reported; the slot of a deleted source gives null silently.
RZSoundSource* RZSoundSourceManager::GetSoundSource(uint32_t ulIndex)
{
    if (ulIndex >= marraySources.GetSize())
    {
        KWError(false, kSource, __LINE__, "Invalid sound source index !");
        return nullptr;
    }
    return marraySources[static_cast<int32_t>(ulIndex)];
}

uint16_t RZSoundSourceManager::GetIDForSoundSource(RZSoundSource* pSource) const
{
    // A null source would match a deleted slot.
    if (pSource == nullptr)
        return 0xFFFF;
    const int32_t slIndex = marraySources.Find(pSource, true);
    return slIndex == -1 ? 0xFFFF : static_cast<uint16_t>(slIndex);
}

// Deletes the sources themselves, so no pointer to one may be used afterwards. Empty slots need no
// test, as deleting null does nothing.
void RZSoundSourceManager::Clear()
{
    for (int32_t sl = marraySources.Size(); sl > 0; --sl)
        delete marraySources[sl - 1];
    marraySources.Clear();
}

// ---- Save game ------------------------------------------------------------------------

namespace
{
// A saved point: two floats.
constexpr uint32_t kPointBytes = 8;
// The shortest slot: an empty one.
constexpr uint32_t kEmptySlotBytes = 2;
// Also the id that GetIDForSoundSource gives for an unknown source, so no real slot may have this
// index.
constexpr uint16_t kEmptySlot = 0xFFFF;

uint32_t BytesLeft(KWFile& file)
{
    // The test keeps the unsigned subtraction from wrapping when the position is past the end.
    return file.GetSize() > file.GetPosition() ? file.GetSize() - file.GetPosition() : 0;
}
}  // namespace

// Fields of a matching type are read straight into the members, the others through local copies
// that are stored once all have been read. A failed load therefore leaves the source half filled,
// and the caller must discard it.
bool RZSoundSource::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZSoundSource"))
        return false;
    // Kind and altitude class travel in one byte each.
    uint8_t ubKind = static_cast<uint8_t>(mulKind);
    uint8_t ubAltitude = static_cast<uint8_t>(mulAltitude);
    uint8_t ubGlobal = mbGlobal ? 1 : 0;
    uint8_t ubActive = mbActive ? 1 : 0;
    // The active flag is stored twice. Loading uses the first and reads the second only to stay in
    // step with the format.
    uint8_t ubActiveAgain = ubActive;
    uint8_t ubReserved = 0;
    uint16_t uwPointCount = static_cast<uint16_t>(marrayPoints.GetSize());
    if (!RZSerializeField(file, ubKind, kSource) || !RZSerializeField(file, ubAltitude, kSource) ||
        !RZSerializeField(file, mulSampleId, kSource) || !RZSerializeField(file, ubGlobal, kSource) ||
        !RZSerializeField(file, muwNearDistance, kSource) || !RZSerializeField(file, muwFarDistance, kSource) ||
        !RZSerializeField(file, muwNoiseVolume, kSource) || !RZSerializeField(file, muwNearVolume, kSource) ||
        !RZSerializeField(file, muwFarVolume, kSource) || !RZSerializeField(file, muwMinimumDelay, kSource) ||
        !RZSerializeField(file, muwMaximumDelay, kSource) || !RZSerializeField(file, muwDelaySteps, kSource) ||
        !RZSerializeField(file, muwCountdown, kSource) || !RZSerializeField(file, ubActive, kSource) ||
        !RZSerializeField(file, ubActiveAgain, kSource) || !RZSerializeField(file, ubReserved, kSource) ||
        !RZSerializeField(file, uwPointCount, kSource))
        return false;
    if (file.IsReading())
    {
        mulKind = ubKind;
        mulAltitude = ubAltitude;
        mbGlobal = ubGlobal != 0;
        mbActive = ubActive != 0;
        // The next pause divides by the steps.
        if (muwDelaySteps == 0)
            muwDelaySteps = 1;
        marrayPoints.Clear();
        // Checked before any point is read: with 100 bytes left, at most 12 points of 8 bytes can
        // follow.
        if (uwPointCount > BytesLeft(file) / kPointBytes)
        {
            KWError(false, kSource, __LINE__, "Serialize failed reason is %s",
                    ("a sound source of " + std::to_string(uwPointCount) + " points is longer than the save").c_str());
            return false;
        }
        for (uint16_t uw = 0; uw < uwPointCount; ++uw)
        {
            KWGeoPoint2D point;
            if (!point.Serialize(file))
                return false;
            marrayPoints.InsertLast(point);
        }
        return true;
    }
    for (int32_t sl = 0; sl < marrayPoints.Size(); ++sl)
        if (!marrayPoints[sl].Serialize(file))
            return false;
    return true;
}

bool RZSoundSourceManager::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZSoundSourceManager"))
        return false;
    uint16_t uwSlotCount = static_cast<uint16_t>(marraySources.GetSize());
    if (!RZSerializeField(file, uwSlotCount, kSource))
        return false;
    if (file.IsWriting())
    {
        for (int32_t sl = 0; sl < marraySources.Size(); ++sl)
        {
            RZSoundSource* pSource = marraySources[sl];
            // An empty slot is stored as this marker alone, with no source behind it.
            uint16_t uwIndex = pSource != nullptr ? static_cast<uint16_t>(sl) : kEmptySlot;
            if (!RZSerializeField(file, uwIndex, kSource))
                return false;
            if (pSource == nullptr)
                continue;
            // The sample id follows the source a second time; loading reads it and drops it.
            if (!pSource->Serialize(file) || !RZSerializeField(file, pSource->mulSampleId, kSource))
                return false;
        }
        return true;
    }

    // The old sources are deleted here, so nothing may still play from them; RZSound::Serialize
    // deactivates the sound first. A failure further on leaves the slots restored so far.
    Clear();
    if (uwSlotCount > BytesLeft(file) / kEmptySlotBytes)
    {
        KWError(false, kSource, __LINE__, "Serialize failed reason is %s",
                ("a table of " + std::to_string(uwSlotCount) + " sound sources is longer than the save").c_str());
        return false;
    }
    for (uint16_t uw = 0; uw < uwSlotCount; ++uw)
    {
        // The stored index is not used: slots are rebuilt in file order.
        uint16_t uwIndex = 0;
        if (!RZSerializeField(file, uwIndex, kSource))
            return false;
        if (uwIndex == kEmptySlot)
        {
            // Empty slots are rebuilt as well, because pending sounds in the save name their
            // source by its index in this table.
            marraySources.InsertLast(nullptr);
            continue;
        }
        // Owned here until it is complete, so a return on a failed field frees the half-read
        // source.
        auto pSource = std::make_unique<RZSoundSource>();
        uint32_t ulSampleAgain = 0;
        if (!pSource->Serialize(file) || !RZSerializeField(file, ulSampleAgain, kSource))
            return false;
        // The slot count is 16 bits: the table never fills here.
        marraySources.InsertLast(pSource.release());
    }
    return true;
}
