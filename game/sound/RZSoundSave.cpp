// The sound engine's section of the save game: the listen point, the music
// state, the level's sound sources and the sounds that were pending.
#include <string>

#include "KWError.h"
#include "KWFile.h"
#include "RZElementActor.h"
#include "RZGlobalOptions.h"
#include "RZLevelEngine.h"
#include "RZLevelSerialize.h"
#include "RZSound.h"
#include "Toolbox.h"

namespace
{
const char* const kSource = "RZsoundsave";

// The shortest pending sound: type, length, start, reserved, x, y and id.
constexpr uint32_t kMinimumPendingBytes = 28;
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

uint32_t BytesLeft(KWFile& file)
{
    return file.GetSize() > file.GetPosition() ? file.GetSize() - file.GetPosition() : 0;
}

// A save that names something the engine cannot take is refused like a
// field that failed, with what is wrong as the reason.
bool Refuse(const std::string& strReason)
{
    KWError(false, kSource, __LINE__, "Serialize failed reason is %s", strReason.c_str());
    return false;
}

bool SerializePressure(KWFile& file, std::atomic<uint32_t>& pressure)
{
    uint32_t ul = pressure.load();
    if (!RZSerializeField(file, ul, kSource))
        return false;
    if (file.IsReading())
        pressure.store(ul);
    return true;
}
}  // namespace

bool RZSound::Serialize(KWFile& file)
{
    const bool bReading = file.IsReading();
    uint8_t ubSoundOn = gGlobalOptions.mbSound ? 1 : 0;
    if (!RZSerializeField(file, ubSoundOn, kSource))
        return false;
    if (ubSoundOn == 0)
        return true;
    if (!Toolbox::ValidateStream(file, "RZSound"))
        return false;

    const uint32_t ulVersion = file.GetVersion();
    if (ulVersion == 5 || ulVersion >= 7)
    {
        uint32_t ulMode = mMode;
        if (!RZSerializeField(file, ulMode, kSource))
            return false;
        if (bReading)
            mMode = static_cast<RZsoundMode>(ulMode);
    }
    // The engine's state as it was; the running engine keeps its own.
    uint8_t aubState[3] = {static_cast<uint8_t>(mbInitialized), static_cast<uint8_t>(mb3DWanted),
                           static_cast<uint8_t>(mbActive)};
    for (uint8_t& ub : aubState)
        if (!RZSerializeField(file, ub, kSource))
            return false;

    // Nothing may play on a sample the load unloads, nor name a source the
    // table rebuild deletes. Without the mixer nothing plays.
    if (bReading)
        Deactivate(false);

    if (!mGeometry.Serialize(file) || !SerializeMusic(file) || !mpSourceManager->Serialize(file))
        return false;
    if (ulVersion >= 13 && !SerializePendingSounds(file))
        return false;
    uint8_t ubReserved = 0;
    if (!RZSerializeField(file, ubReserved, kSource))
        return false;

    if (bReading && mbInitialized)
    {
        // The sources flagged active start again (a restored one keeps its
        // single pending sound), the pressures start at 0 and the next turn
        // re-chooses the music and places every pending sound anew.
        Activate(nullptr);
        mbMusicRestart = true;
        mbGeometryChanged = true;
    }
    return true;
}

bool RZSound::SerializeMusic(KWFile& file)
{
    const bool bReading = file.IsReading();
    uint8_t ubMusicMode = static_cast<uint8_t>(mMusicMode);
    uint16_t uwReserved = 0;
    uint8_t ubIntro = mbQuietIntroWanted ? 1 : 0;
    uint32_t ulReserved = 0;
    if (!RZSerializeField(file, ubMusicMode, kSource) || !RZSerializeField(file, uwReserved, kSource) ||
        !SerializePressure(file, mulQuietPressure) || !SerializePressure(file, mulAlertPressure) ||
        !SerializePressure(file, mulFightPressure) || !RZSerializeField(file, ubIntro, kSource) ||
        !RZSerializeField(file, muwLoopIndex, kSource) || !RZSerializeField(file, ulReserved, kSource))
        return false;
    if (!bReading)
        return true;

    mMusicMode = static_cast<RZmusicMode>(ubMusicMode);
    mbQuietIntroWanted = ubIntro != 0;
    // The loop lookup ends the game on an index past its list; a save must not.
    const KWArray<std::string>* pList = nullptr;
    if (mMusicMode == RZMUSIC_QUIET)
        pList = mbQuietIntroWanted ? &marrayQuietIntros : &marrayQuietLoops;
    else if (mMusicMode == RZMUSIC_ALERT)
        pList = &marrayAlertLoops;
    else if (mMusicMode == RZMUSIC_FIGHT)
        pList = &marrayFightLoops;
    if (pList != nullptr && pList->Size() > 0 && muwLoopIndex >= pList->GetSize())
        return Refuse("music loop " + std::to_string(muwLoopIndex) + " of mode " + std::to_string(mMusicMode) +
                      " is not in its list of " + std::to_string(pList->Size()));
    // Without the mixer no stream is opened.
    if (mbInitialized)
        LoadMusicLoop(0);
    return true;
}

bool RZSound::SerializePendingSounds(KWFile& file)
{
    uint32_t ulCount = static_cast<uint32_t>(mlistPendingSounds.size());
    if (!RZSerializeField(file, ulCount, kSource))
        return false;
    // Starts travel relative to the sound's clock, which restarts with the
    // program.
    const uint32_t ulNow = RZSoundTicks();

    if (file.IsWriting())
    {
        for (RZPendingSoundInfo& pending : mlistPendingSounds)
            if (!SerializePendingSound(file, pending, ulNow))
                return false;
        return true;
    }

    mlistPendingSounds.clear();
    if (ulCount > BytesLeft(file) / kMinimumPendingBytes)
        return Refuse(std::to_string(ulCount) + " pending sounds are longer than the save");
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        RZPendingSoundInfo pending;
        bool bKeep = true;
        if (!SerializePendingSound(file, pending, ulNow, &bKeep))
            return false;
        if (bKeep)
            mlistPendingSounds.push_back(pending);
    }
    return true;
}

bool RZSound::SerializePendingSound(KWFile& file, RZPendingSoundInfo& pending, uint32_t ulNow, bool* pbKeep)
{
    const bool bReading = file.IsReading();
    uint32_t ulType = pending.mType;
    uint32_t ulLength = pending.mulLength;
    uint32_t ulStart = pending.mulStart - ulNow;
    uint32_t ulReserved = 0;
    if (!RZSerializeField(file, ulType, kSource))
        return false;
    if (bReading && (ulType < RZSS_SOURCE || ulType > RZSS_EXCLAMATION))
        return Refuse("pending sound of type " + std::to_string(ulType));
    if (!RZSerializeField(file, ulLength, kSource) || !RZSerializeField(file, ulStart, kSource) ||
        !RZSerializeField(file, ulReserved, kSource) || !RZSerializeField(file, pending.mPosition.x, kSource) ||
        !RZSerializeField(file, pending.mPosition.y, kSource) || !RZSerializeField(file, pending.mulId, kSource))
        return false;
    if (bReading)
    {
        pending.mType = static_cast<RZSSType>(ulType);
        pending.mulLength = ulLength;
        pending.mulStart = ulNow + ulStart;
        pending.mslChannel = RZPendingSoundInfo::kNotPlaying;
        pending.mpObject = nullptr;
    }

    if (ulType == RZSS_FX)
    {
        uint8_t ubMaterial = static_cast<uint8_t>(pending.mslArgument);
        if (!RZSerializeField(file, ubMaterial, kSource))
            return false;
        if (bReading)
            pending.mslArgument = ubMaterial;
    }
    else if (ulType == RZSS_EXCLAMATION)
    {
        if (!RZSerializeField(file, pending.mslArgument, kSource))
            return false;
        RZLevelElement* pElement = static_cast<RZElementActor*>(pending.mpObject);
        if (!RZLevelEngine::Get().SerializeElementPointer(file, pElement))
            return false;
        if (bReading)
        {
            RZElementActor* pActor = dynamic_cast<RZElementActor*>(pElement);
            if (pElement != nullptr && pActor == nullptr)
                return Refuse("the speaker of a pending sound is not an actor");
            pending.mpObject = pActor;
        }
    }
    else if (ulType == RZSS_SOURCE)
    {
        uint32_t ulIndex = kNoIndex;
        if (!bReading)
        {
            const uint16_t uwId = mpSourceManager->GetIDForSoundSource(static_cast<RZSoundSource*>(pending.mpObject));
            ulIndex = uwId == 0xFFFF ? kNoIndex : uwId;
        }
        if (!RZSerializeField(file, ulIndex, kSource))
            return false;
        if (bReading)
        {
            // A sound of no source has nothing to play: it is left out.
            if (ulIndex == kNoIndex)
            {
                *pbKeep = false;
                return true;
            }
            const KWArray<RZSoundSource*>& sources = mpSourceManager->GetSources();
            RZSoundSource* pSource = ulIndex < sources.GetSize() ? sources.Get(static_cast<int32_t>(ulIndex)) : nullptr;
            if (pSource == nullptr)
                return Refuse("no sound source at index " + std::to_string(ulIndex));
            pending.mpObject = pSource;
        }
    }
    return true;
}
