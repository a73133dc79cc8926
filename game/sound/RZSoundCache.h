// Every sample the sound engine can play, by key: loaded on first use, kept
// while a channel plays it and for a while after. Filled at start-up from the
// effect and menu banks ("FXBK") and the actors' speech descriptions, per
// level from its sound sources.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "KWArray.h"
#include "RZLevelTypes.h"

struct Mix_Chunk;
class KWFile;

class RZSoundCacheEntry
{
public:
    // Ticks a sample lives after a load and after each reuse.
    static constexpr uint16_t kLoadTicks = 400;
    static constexpr uint16_t kReuseTicks = 200;

    explicit RZSoundCacheEntry(const std::string& strFileName) : mstrFileName(strFileName) {}
    ~RZSoundCacheEntry() { UnloadSample(); }
    RZSoundCacheEntry(const RZSoundCacheEntry&) = delete;
    RZSoundCacheEntry& operator=(const RZSoundCacheEntry&) = delete;

    // Loads the file (its last three characters becoming "Ogg") from the
    // sounds folder, converted by the mixer to its output format. A failure
    // is reported every time and leaves the entry unloaded.
    bool LoadSample(bool bUnused, uint16_t uwTimeToLive);
    // Frees the chunk; time to live and use count become 0.
    void UnloadSample();
    // Size and length value from the chunk.
    bool UpdateSampleSize();

    bool IsLoaded() const { return mpChunk != nullptr; }
    // Saturates at 65535: a wrap could land on 0, the "not loaded" value.
    void AddTimeToLive(uint16_t uwTicks);
    void AddUse();
    // Never below 0.
    void ReleaseUse();

    std::string mstrFileName;  // relative to the sounds folder
    Mix_Chunk* mpChunk = nullptr;
    uint32_t mulSize = 0;    // bytes, set at the first load and kept
    // size * 1000 / the mixer's frequency: four times the playing time in ms
    // for 16-bit stereo. The engine's timings use this value.
    uint32_t mulLength = 0;
    bool mbLoop = false;
    uint16_t muwUseCount = 0;   // mixer channels playing it now
    uint16_t muwTimeToLive = 0; // 0 when not loaded
};

// Entries addressed by index, owned; never removed singly.
class RZcacheData
{
public:
    RZcacheData() = default;
    ~RZcacheData() { Destroy(); }
    RZcacheData(const RZcacheData&) = delete;
    RZcacheData& operator=(const RZcacheData&) = delete;

    uint32_t Add(RZSoundCacheEntry* pEntry);
    // Null for an index past the array.
    RZSoundCacheEntry* Get(uint32_t ulIndex) const
    {
        return ulIndex < mvectorEntries.size() ? mvectorEntries[ulIndex] : nullptr;
    }
    uint32_t GetCount() const { return static_cast<uint32_t>(mvectorEntries.size()); }
    void Destroy();

private:
    std::vector<RZSoundCacheEntry*> mvectorEntries;
};

enum RZsoundGroupType : uint32_t
{
    RZSOUNDGROUP_MATERIAL = 0,  // one variant per material, indexed by it
    RZSOUNDGROUP_RANDOM = 1,
    RZSOUNDGROUP_SINGLE = 2,
};

struct RZsoundGroup
{
    RZsoundGroupType mKind = RZSOUNDGROUP_SINGLE;
    KWArray<uint32_t> marrayVariants;  // entry indexes, in file order; all ones: no sound
    uint16_t muwSilenceWeight = 0;     // random groups: extra empty slots of the draw
};

struct RZsampleCacheStats
{
    uint32_t mulHits = 0;
    uint32_t mulLoads = 0;
    uint32_t mulBytes = 0;
};

class RZSoundCache
{
public:
    using EntryMap = std::map<uint32_t, RZSoundCacheEntry*>;
    using GroupMap = std::map<uint32_t, RZsoundGroup*>;

    // Expiry steps per turn of each table.
    static constexpr uint16_t kEffectStep = 5;
    static constexpr uint16_t kCombatStep = 5;
    static constexpr uint16_t kSourceStep = 2;
    static constexpr uint16_t kSpeechStep = 5;
    static constexpr uint16_t kMenuStep = 10;

    RZSoundCache() = default;
    ~RZSoundCache() { Flush(true); }
    RZSoundCache(const RZSoundCache&) = delete;
    RZSoundCache& operator=(const RZSoundCache&) = delete;

    // ---- Filling ------------------------------------------------------
    // The banks: a bank that is missing or damaged ends the program.
    void InitializeMenuCache();
    void InitializeFXCache();
    // One random group per actor expression, from the localized resources.
    void InitializeExclamationCache();
    // "snd_%03d.Ogg" under each id, in ascending order.
    void InitializeSoundSourceCache(std::set<uint32_t>& setIds);
    RZsoundGroup* AddSoundGroup(GroupMap& map, RZsoundGroupType kind, uint32_t ulKey, uint16_t uwSilenceWeight);
    uint32_t AddSoundEntry(const std::string& strName, RZcacheData& data);
    // A key already present keeps its first entry.
    void AddSoundEntry(uint32_t ulKey, const std::string& strName, EntryMap& map);
    // Fatal for an id without an entry.
    RZSoundCacheEntry* GetSourceCacheEntryForID(uint32_t ulId);

    // ---- Lookups (bLoad: the caller is about to play the sample) ------
    RZSoundCacheEntry* GetFXSample(bool bLoad, uint32_t ulId, RZmaterial material);
    RZSoundCacheEntry* GetExclamationSample(bool bLoad, uint32_t ulKey, uint32_t ulVariant);
    RZSoundCacheEntry* GetSourceSample(bool bLoad, uint32_t ulId, bool bLoop);
    RZSoundCacheEntry* GetCombatFXSample(bool bLoad, uint32_t ulId);
    // Menu keys: (group << 16) | 0 and | 1. Always loads.
    RZSoundCacheEntry* GetMenuSample(uint32_t ulKey);
    bool IsMaterialFX(uint32_t ulId) const;

    // ---- Housekeeping -------------------------------------------------
    // Once per mission turn: unused samples age and unload at 0.
    void UpdateCacheState();
    // Unloads every sample; names and groups stay.
    void InvalidateCache();
    // Source samples, music names and statistics always; with bAll also the
    // banks' and the speech tables.
    void Flush(bool bAll);
    void ResetCacheStats();
    // Effect, source and speech statistics, then their sum.
    void GetCacheStats(RZsampleCacheStats* pStats) const;

    // The bank readers on a bank already open; the Initialize calls open
    // the banks of the sounds folder.
    void ReadFXBank(KWFile& file);
    void ReadMenuBank(KWFile& file);

    RZcacheData mFXSamples;
    GroupMap mmapFXGroups;
    RZsampleCacheStats mFXStats;
    EntryMap mmapCombatSamples;  // nothing fills it
    RZsampleCacheStats mCombatStats;
    EntryMap mmapSourceSamples;
    RZsampleCacheStats mSourceStats;
    RZcacheData mSpeechSamples;
    GroupMap mmapSpeechGroups;
    RZsampleCacheStats mSpeechStats;
    EntryMap mmapMenuSamples;  // loads and bytes count in the source statistics
    uint32_t mulMenuHits = 0;
    // Filled per mission by the engine's music modes.
    KWArray<std::string> marrayQuietLoops;
    KWArray<std::string> marrayQuietIntros;
    KWArray<std::string> marrayAlertLoops;
    KWArray<std::string> marrayFightLoops;

private:
    // The general rule of every table lookup.
    static RZSoundCacheEntry* GetSample(RZSoundCacheEntry* pEntry, bool bLoad, RZsampleCacheStats& stats);
    // A variant's entry by the rule; null past the list and for no sound.
    static RZSoundCacheEntry* GetVariantSample(const RZsoundGroup& group, uint32_t ulVariant, RZcacheData& data,
                                               bool bLoad, RZsampleCacheStats& stats);
    // A random draw of n variants and a silence weight: an index, or n and
    // above for silence.
    static uint32_t DrawVariant(uint32_t ulCount, uint16_t uwSilenceWeight);
    // Every entry of every table, with the table's step and statistics.
    template <typename Visit>
    void ForEachEntry(Visit visit);
    static void Age(RZSoundCacheEntry* pEntry, uint16_t uwStep, RZsampleCacheStats& stats);
    static void Unload(RZSoundCacheEntry* pEntry, RZsampleCacheStats& stats);
};
