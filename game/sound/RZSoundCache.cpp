// Sample entries, lookups and expiry of the sound cache.
#include "RZSoundCache.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>

#include "KWError.h"
#include "KWFile.h"
#include "RZGlobalOptions.h"
#include "RZSoundTypes.h"

namespace
{
const char* const kSource = "RZsoundcache";

// As a variant slot it marks a sound that is missing, so nothing plays. As the variant passed to
// GetExclamationSample it asks for a random draw.
constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
// Arrays grow by this many entries at a time.
constexpr size_t kGrowth = 200;

// A material above this has no variant slot in any group.
constexpr uint32_t kLastMaterial = 9;
}  // namespace

// ---- Entry ----------------------------------------------------------------------------

bool RZSoundCacheEntry::LoadSample(bool /*bUnused*/, uint16_t uwTimeToLive)
{
    // The banks name wave files; the game ships them as Ogg files.
    if (mstrFileName.size() >= 3)
        mstrFileName.replace(mstrFileName.size() - 3, 3, "Ogg");
    std::string strPath = gGlobalOptions.mstrSoundsFolder + "/" + mstrFileName;
    // GetValidPath finds a file in another case (or under a language folder)
    // but keeps the spelling asked for, which SDL cannot open on this host.
    if (KWFile::GetValidPath(strPath, true) == 0)
    {
        const std::string strReal = KWFile::ResolveCaseInsensitive(strPath);
        // An empty result leaves the path as it was asked for, and the load below then decides.
        if (!strReal.empty())
            strPath = strReal;
    }
    // Loading again would lose the only pointer to the chunk. The time to live is set here, not
    // added to, so a call can also shorten it.
    if (mpChunk != nullptr)
    {
        muwTimeToLive = uwTimeToLive;
        return true;
    }
    // The 1 passed to Mix_LoadWAV_RW makes the mixer close the reader, on failure too, so it must
    // not be closed here.
    SDL_RWops* pReader = SDL_RWFromFile(strPath.c_str(), "rb");
    Mix_Chunk* pChunk = pReader != nullptr ? Mix_LoadWAV_RW(pReader, 1) : nullptr;
    if (pChunk == nullptr)
    {
        KWError(false, kSource, __LINE__, "Unable to load sample: %s\n", SDL_GetError());
        return false;
    }
    mpChunk = pChunk;
    // Measured on the first load only. UnloadSample keeps the size and length, so a later length
    // request needs no reload.
    if (mulSize == 0)
        UpdateSampleSize();
    muwTimeToLive = uwTimeToLive;
    return true;
}

// Drops the sample but keeps the entry, which can be loaded again. Mix_FreeChunk halts a channel
// still playing the chunk. The use count is cleared whatever its value, and a ReleaseUse that
// comes afterwards stops at zero.
void RZSoundCacheEntry::UnloadSample()
{
    if (mpChunk != nullptr)
        Mix_FreeChunk(mpChunk);
    mpChunk = nullptr;
    muwTimeToLive = 0;
    muwUseCount = 0;
}

// Needs a loaded chunk. The length value is bytes * 1000 / frequency, with sample width and
// channel count left in, so it is not milliseconds: one second of 16-bit stereo at 44100 Hz is
// 176400 bytes and gives 4000.
bool RZSoundCacheEntry::UpdateSampleSize()
{
    if (mpChunk == nullptr)
        return false;
    int iFrequency = 0;
    Uint16 uwFormat = 0;
    int iChannels = 0;
    mulSize = mpChunk->alen;
    // In 64 bits: size * 1000 passes 2^32 above 24 s of 16-bit stereo.
    if (Mix_QuerySpec(&iFrequency, &uwFormat, &iChannels) != 0 && iFrequency > 0)
        mulLength = static_cast<uint32_t>(static_cast<uint64_t>(mulSize) * 1000u / static_cast<uint32_t>(iFrequency));
    return true;
}

void RZSoundCacheEntry::AddTimeToLive(uint16_t uwTicks)
{
    // Summed in 32 bits and capped: 65000 + 1000 gives 65535, where a 16-bit sum would wrap to 464
    // and expire the sample early.
    const uint32_t ul = static_cast<uint32_t>(muwTimeToLive) + uwTicks;
    muwTimeToLive = ul > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(ul);
}

void RZSoundCacheEntry::AddUse()
{
    // Stays at the top instead of wrapping to 0, which Age would take for a sample nobody uses.
    if (muwUseCount != 0xFFFF)
        ++muwUseCount;
}

void RZSoundCacheEntry::ReleaseUse()
{
    // Stays at 0 instead of wrapping to 65535, which would keep Age from ever expiring the sample.
    if (muwUseCount != 0)
        --muwUseCount;
}

// ---- Arrays ---------------------------------------------------------------------------

uint32_t RZcacheData::Add(RZSoundCacheEntry* pEntry)
{
    if (mvectorEntries.size() == mvectorEntries.capacity())
        mvectorEntries.reserve(mvectorEntries.size() + kGrowth);
    mvectorEntries.push_back(pEntry);
    // The index stays valid until Destroy, since entries are only appended. Sound groups store
    // these indexes, not pointers.
    return static_cast<uint32_t>(mvectorEntries.size() - 1);
}

// The array owns its entries. Indexes held by groups mean nothing afterwards, so Flush deletes the
// groups along with it.
void RZcacheData::Destroy()
{
    for (RZSoundCacheEntry* pEntry : mvectorEntries)
        delete pEntry;
    mvectorEntries.clear();
}

// ---- Filling --------------------------------------------------------------------------

RZsoundGroup* RZSoundCache::AddSoundGroup(GroupMap& map, RZsoundGroupType kind, uint32_t ulKey,
                                          uint16_t uwSilenceWeight)
{
    // Checked before the insertion below, which would otherwise replace the earlier group and leak
    // it.
    if (map.count(ulKey) != 0)
        KWError(true, kSource, __LINE__, "FATAL: Sound group %d already allocated.", static_cast<int32_t>(ulKey));
    RZsoundGroup* pGroup = new RZsoundGroup();
    pGroup->mKind = kind;
    // Only random groups draw a variant, so a weight read from the bank for a material group is
    // dropped here.
    pGroup->muwSilenceWeight = kind == RZSOUNDGROUP_RANDOM ? uwSilenceWeight : 0;
    map[ulKey] = pGroup;
    return pGroup;
}

// Names are not compared: the same file named twice gets two entries, each loading its own chunk.
uint32_t RZSoundCache::AddSoundEntry(const std::string& strName, RZcacheData& data)
{
    return data.Add(new RZSoundCacheEntry(strName));
}

void RZSoundCache::AddSoundEntry(uint32_t ulKey, const std::string& strName, EntryMap& map)
{
    // The first entry for a key stays, with its loaded sample and its measured length; a later
    // name for that key is ignored.
    if (map.count(ulKey) == 0)
        map[ulKey] = new RZSoundCacheEntry(strName);
}

void RZSoundCache::InitializeSoundSourceCache(std::set<uint32_t>& setIds)
{
    for (uint32_t ulId : setIds)
    {
        char szName[32];
        // Padded to at least three digits: id 7 gives "snd_007.Ogg" and id 1234 gives
        // "snd_1234.Ogg".
        std::snprintf(szName, sizeof(szName), "snd_%03d.Ogg", static_cast<int32_t>(ulId));
        AddSoundEntry(ulId, szName, mmapSourceSamples);
    }
}

// An unknown id is a fatal error here, while GetSourceSample answers it with null.
RZSoundCacheEntry* RZSoundCache::GetSourceCacheEntryForID(uint32_t ulId)
{
    const auto it = mmapSourceSamples.find(ulId);
    if (it == mmapSourceSamples.end())
        KWError(true, kSource, __LINE__, "Unable to find cache entry for id %d !", static_cast<int32_t>(ulId));
    return it->second;
}

// ---- Lookups --------------------------------------------------------------------------

RZSoundCacheEntry* RZSoundCache::GetSample(RZSoundCacheEntry* pEntry, bool bLoad, RZsampleCacheStats& stats)
{
    if (pEntry == nullptr)
        return nullptr;
    if (!bLoad)
    {
        // Only the length is wanted; a sample is loaded just to learn it.
        if (pEntry->mulLength != 0 || pEntry->IsLoaded())
            return pEntry;
    }
    else if (pEntry->IsLoaded())
    {
        // Each reuse adds to the remaining time to live, so samples played often stay loaded
        // longer. Requests for the length alone count no hit and add no time.
        ++stats.mulHits;
        pEntry->AddTimeToLive(RZSoundCacheEntry::kReuseTicks);
        return pEntry;
    }
    if (pEntry->LoadSample(true, RZSoundCacheEntry::kLoadTicks))
    {
        ++stats.mulLoads;
        stats.mulBytes += pEntry->mulSize;
    }
    // Also when the load failed: the caller then finds no chunk.
    return pEntry;
}

RZSoundCacheEntry* RZSoundCache::GetVariantSample(const RZsoundGroup& group, uint32_t ulVariant, RZcacheData& data,
                                                  bool bLoad, RZsampleCacheStats& stats)
{
    // Past the list: silence, or a material the group has no sound for.
    if (ulVariant >= group.marrayVariants.GetSize())
        return nullptr;
    const uint32_t ulEntry = group.marrayVariants.Get(static_cast<int32_t>(ulVariant));
    // The slot exists only so that the variants after it keep their numbers.
    if (ulEntry == kNoEntry)
        return nullptr;
    return GetSample(data.Get(ulEntry), bLoad, stats);
}

// Silence takes extra slots after the variants. With 3 variants and a weight of 2 there are 5
// slots: a fraction of 0.5 gives variant 2, and 0.7 gives 3, which GetVariantSample finds past the
// list and answers with null.
uint32_t RZSoundCache::DrawVariant(uint32_t ulCount, uint16_t uwSilenceWeight)
{
    const uint32_t ulSlots = ulCount + uwSilenceWeight;
    if (ulSlots == 0)
        return 0;
    const uint32_t ul = static_cast<uint32_t>(RZSoundRandomFraction() * static_cast<float>(ulSlots));
    // A fraction just below 1 times a large count can still round up to it.
    return ul < ulSlots ? ul : ulSlots - 1;
}

// A random group is drawn anew on every call, so asking for the length and then for the sample can
// give two different variants.
RZSoundCacheEntry* RZSoundCache::GetFXSample(bool bLoad, uint32_t ulId, RZmaterial material)
{
    const auto it = mmapFXGroups.find(ulId);
    if (it == mmapFXGroups.end())
        return nullptr;
    const RZsoundGroup& group = *it->second;
    const uint32_t ulCount = group.marrayVariants.GetSize();
    uint32_t ulVariant = 0;
    switch (group.mKind)
    {
    case RZSOUNDGROUP_RANDOM: ulVariant = DrawVariant(ulCount, group.muwSilenceWeight); break;
    case RZSOUNDGROUP_SINGLE: ulVariant = 0; break;
    case RZSOUNDGROUP_MATERIAL:
        // Only the low byte selects the variant: 0x0103 gives 3. A material up to 9 that the group
        // has no slot for is silent without a warning.
        ulVariant = material & 0xFF;
        if (ulVariant > kLastMaterial)
        {
            KWError(false, kSource, __LINE__,
                    "Warning: Incorrect material type supplied (SFX id %d). Probably due an inccorect edition of the "
                    "animation !",
                    static_cast<int32_t>(ulId));
            return nullptr;
        }
        break;
    default: return nullptr;
    }
    return GetVariantSample(group, ulVariant, mFXSamples, bLoad, mFXStats);
}

RZSoundCacheEntry* RZSoundCache::GetExclamationSample(bool bLoad, uint32_t ulKey, uint32_t ulVariant)
{
    const auto it = mmapSpeechGroups.find(ulKey);
    if (it == mmapSpeechGroups.end())
        return nullptr;
    const RZsoundGroup& group = *it->second;
    if (group.mKind != RZSOUNDGROUP_RANDOM)
        KWError(true, kSource, __LINE__, "Speech groups MUST be random ones !");
    const uint32_t ulCount = group.marrayVariants.GetSize();
    if (ulVariant == kNoEntry)
        ulVariant = DrawVariant(ulCount, group.muwSilenceWeight);
    else if (ulVariant >= ulCount)
    {
        KWError(false, kSource, __LINE__, "Trying to get a speech variant that doesn't exists !");
        return nullptr;
    }
    return GetVariantSample(group, ulVariant, mSpeechSamples, bLoad, mSpeechStats);
}

RZSoundCacheEntry* RZSoundCache::GetSourceSample(bool bLoad, uint32_t ulId, bool bLoop)
{
    const auto it = mmapSourceSamples.find(ulId);
    if (it == mmapSourceSamples.end())
        return nullptr;
    // The flag sits on the entry shared by every source with this id, so the latest request
    // decides it, even one that only wants the length.
    it->second->mbLoop = bLoop;
    return GetSample(it->second, bLoad, mSourceStats);
}

RZSoundCacheEntry* RZSoundCache::GetCombatFXSample(bool bLoad, uint32_t ulId)
{
    const auto it = mmapCombatSamples.find(ulId);
    return it == mmapCombatSamples.end() ? nullptr : GetSample(it->second, bLoad, mCombatStats);
}

// The key is the group in the high 16 bits and the state in the low ones: group 3, state 1 is
// 0x30001. The entry is returned even when its load failed, so the caller must check for a chunk.
RZSoundCacheEntry* RZSoundCache::GetMenuSample(uint32_t ulKey)
{
    const auto it = mmapMenuSamples.find(ulKey);
    if (it == mmapMenuSamples.end())
        return nullptr;
    RZSoundCacheEntry* pEntry = it->second;
    if (pEntry->IsLoaded())
    {
        ++mulMenuHits;
        pEntry->AddTimeToLive(RZSoundCacheEntry::kReuseTicks);
    }
    else if (pEntry->LoadSample(true, RZSoundCacheEntry::kLoadTicks))
    {
        ++mSourceStats.mulLoads;
        mSourceStats.mulBytes += pEntry->mulSize;
    }
    return pEntry;
}

bool RZSoundCache::IsMaterialFX(uint32_t ulId) const
{
    const auto it = mmapFXGroups.find(ulId);
    return it != mmapFXGroups.end() && it->second->mKind == RZSOUNDGROUP_MATERIAL;
}

// ---- Housekeeping ---------------------------------------------------------------------

void RZSoundCache::Unload(RZSoundCacheEntry* pEntry, RZsampleCacheStats& stats)
{
    // Held at 0 because the counters can be lower than what is loaded: Flush(false) resets them
    // all while effect samples stay in memory.
    stats.mulBytes = stats.mulBytes > pEntry->mulSize ? stats.mulBytes - pEntry->mulSize : 0;
    pEntry->UnloadSample();
}

void RZSoundCache::Age(RZSoundCacheEntry* pEntry, uint16_t uwStep, RZsampleCacheStats& stats)
{
    // A sample in use never expires.
    if (pEntry == nullptr || !pEntry->IsLoaded() || pEntry->muwUseCount != 0 || pEntry->muwTimeToLive == 0)
        return;
    // With a step of 10, a time to live of 25 goes to 15, 5 and 0, and the third call unloads the
    // sample.
    pEntry->muwTimeToLive = pEntry->muwTimeToLive > uwStep ? static_cast<uint16_t>(pEntry->muwTimeToLive - uwStep) : 0;
    if (pEntry->muwTimeToLive == 0)
        Unload(pEntry, stats);
}

// Passes each entry with the ageing step and counters of its kind. The visitor must not add or
// remove entries, as the maps are being iterated.
template <typename Visit>
void RZSoundCache::ForEachEntry(Visit visit)
{
    for (uint32_t ul = 0; ul < mFXSamples.GetCount(); ++ul)
        visit(mFXSamples.Get(ul), kEffectStep, mFXStats);
    for (auto& entry : mmapCombatSamples)
        visit(entry.second, kCombatStep, mCombatStats);
    for (auto& entry : mmapSourceSamples)
        visit(entry.second, kSourceStep, mSourceStats);
    for (uint32_t ul = 0; ul < mSpeechSamples.GetCount(); ++ul)
        visit(mSpeechSamples.Get(ul), kSpeechStep, mSpeechStats);
    // The menu samples count their loads and bytes with the sources'.
    for (auto& entry : mmapMenuSamples)
        visit(entry.second, kMenuStep, mSourceStats);
}

// Time to live counts calls of this method, not milliseconds, so the calling rate sets how long
// samples stay.
void RZSoundCache::UpdateCacheState()
{
    ForEachEntry(&RZSoundCache::Age);
}

// Unloads even samples in use, unlike Age. The entries remain, and the next request loads them
// again.
void RZSoundCache::InvalidateCache()
{
    ForEachEntry([](RZSoundCacheEntry* pEntry, uint16_t, RZsampleCacheStats& stats) {
        if (pEntry != nullptr && pEntry->IsLoaded())
            Unload(pEntry, stats);
    });
}

namespace
{
template <typename Map>
void DeleteAll(Map& map)
{
    for (auto& entry : map)
        delete entry.second;
    map.clear();
}
}  // namespace

// Without bAll only the source entries and the music lists go, while effects, combat sounds,
// speech and menu sounds stay registered. Entry pointers taken from a deleted table dangle
// afterwards, so channel records must have let go of them first.
void RZSoundCache::Flush(bool bAll)
{
    if (bAll)
    {
        DeleteAll(mmapFXGroups);
        mFXSamples.Destroy();
        DeleteAll(mmapCombatSamples);
        DeleteAll(mmapSpeechGroups);
        mSpeechSamples.Destroy();
        DeleteAll(mmapMenuSamples);
    }
    DeleteAll(mmapSourceSamples);
    marrayQuietLoops.Clear();
    marrayQuietIntros.Clear();
    marrayAlertLoops.Clear();
    marrayFightLoops.Clear();
    ResetCacheStats();
}

void RZSoundCache::ResetCacheStats()
{
    mFXStats = {};
    mCombatStats = {};
    mSourceStats = {};
    mSpeechStats = {};
    mulMenuHits = 0;
}

// pStats must have room for four records: effects, sources, speech and the total. The total leaves
// out combat samples and menu hits, but includes menu loads and bytes, which are counted with the
// sources.
void RZSoundCache::GetCacheStats(RZsampleCacheStats* pStats) const
{
    pStats[0] = mFXStats;
    pStats[1] = mSourceStats;
    pStats[2] = mSpeechStats;
    pStats[3].mulHits = mFXStats.mulHits + mSourceStats.mulHits + mSpeechStats.mulHits;
    pStats[3].mulLoads = mFXStats.mulLoads + mSourceStats.mulLoads + mSpeechStats.mulLoads;
    pStats[3].mulBytes = mFXStats.mulBytes + mSourceStats.mulBytes + mSpeechStats.mulBytes;
}
