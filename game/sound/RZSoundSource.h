// The level's fixed sound emitters (chunk "SND " of the proto-level) and
// the indexed table that keeps them while the level runs.
#pragma once

#include <cstdint>
#include <set>

#include "KWArray.h"
#include "KWGeoPoint2D.h"

class KWFile;
class KWGeoPoint3D;
class KWGeoSegment2D;
class RZSoundCache;

// Altitude class of a source: 1 or 3 full volume, 0 or 2 half, others silent.
using RZsoundSourceAltitude = uint32_t;

class RZSoundSource
{
public:
    enum : uint32_t
    {
        kOnce = 0,          // plays once, then is no longer flagged active
        kLoop = 1,          // loops while active
        kIntermittent = 2,  // plays, waits a random number of turns, plays again
        kSelfDeleting = 3,  // plays once, then deletes itself
    };

    RZSoundSource() = default;
    // Scripts name a source by a handle of the script machine's registry;
    // a deleted source must resolve to nothing there.
    virtual ~RZSoundSource();
    RZSoundSource(const RZSoundSource&) = delete;
    RZSoundSource& operator=(const RZSoundSource&) = delete;

    virtual bool IsClockSoundSource() { return false; }
    // ---- Save game: the source's section ----
    // False, with the report, when a field or a point fails; a point count
    // beyond the bytes left is refused before anything is allocated.
    virtual bool Serialize(KWFile& file);

    // One record of the chunk. Its point count is checked against the
    // chunk's bytes left before anything is allocated (fatal otherwise).
    void InitializeFromProtoStream(KWFile& file);

    // The pause of an intermittent source after a play, in turns: between
    // the minimum delay and the maximum, from the sound code's random source.
    uint16_t DrawDelay() const;

    // How loudly the source covers other noises at a point (the AI's noise
    // model; nothing calls it yet).
    uint16_t GetNoiseCoveringVolumeFor(KWGeoPoint3D& p);
    uint16_t GetNoiseCoveringVolumeForDistance(uint16_t uwDistance);
    float GetDistanceForPoint(KWGeoPoint2D& a, KWGeoPoint2D& b);
    // The distance to the foot of the perpendicular from p on the segment;
    // bFound false (and 1,000,000) when the foot is not on it.
    float GetDistanceForSegment(KWGeoSegment2D& segment, KWGeoPoint2D& p, bool& bFound);

    uint32_t mulKind = kLoop;
    uint32_t mulSampleId = 0xFFFFFFFFu;  // "snd_%03d.Ogg" in the sounds folder
    bool mbGlobal = false;               // heard on its whole floor at one volume
    uint16_t muwNearDistance = 0;
    uint16_t muwFarDistance = 0;
    uint16_t muwNoiseVolume = 0;
    uint16_t muwNearVolume = 0;  // 0 to 255
    uint16_t muwFarVolume = 0;   // 0 to 255
    KWArray<KWGeoPoint2D> marrayPoints;  // one for a point source, more for a polyline
    RZsoundSourceAltitude mulAltitude = 0;
    uint16_t muwMinimumDelay = 0;
    uint16_t muwMaximumDelay = 0;
    uint16_t muwDelaySteps = 1;
    uint16_t muwCountdown = 0;
    bool mbActive = false;
};

class RZSoundSourceManager
{
public:
    // Saved games count the slots in 16 bits.
    static constexpr uint32_t kMaximumSlots = 0xFFFF;

    explicit RZSoundSourceManager(RZSoundCache* pCache) : mpCache(pCache) {}
    ~RZSoundSourceManager() { Clear(); }
    RZSoundSourceManager(const RZSoundSourceManager&) = delete;
    RZSoundSourceManager& operator=(const RZSoundSourceManager&) = delete;

    // Chunk "SND " version 1: every source appended in file order, and its
    // sample id collected.
    void InitializeSoundSourcesFromProtoStream(KWFile& file, std::set<uint32_t>& setSampleIds);
    // Looping sources mark their cache entries (fatal for an id with none).
    void FinalizeSoundSources();

    bool AddSoundSource(RZSoundSource* pSource);
    bool DeleteSoundSource(RZSoundSource* pSource);
    RZSoundSource* GetSoundSource(uint32_t ulIndex);
    // 0xFFFF (the 16-bit "none") when the source is not in the table.
    uint16_t GetIDForSoundSource(RZSoundSource* pSource) const;
    void Clear();
    // ---- Save game: the table's section ----
    // Reading clears the table and rebuilds it slot by slot in file order.
    bool Serialize(KWFile& file);

    const KWArray<RZSoundSource*>& GetSources() const { return marraySources; }

private:
    // Appends unless the table is full; a refused source is reported.
    bool Append(RZSoundSource* pSource);

    RZSoundCache* mpCache;
    // A source's id is its index; a deleted source leaves a null slot, so
    // the indexes never shift while the level runs.
    KWArray<RZSoundSource*> marraySources;
};
