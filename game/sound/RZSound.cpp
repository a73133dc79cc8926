// The sound engine's lifecycle, its per-turn step, the effects, speech, menu
// sounds and level sources on the mixer's channels.
#include "RZSound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <set>

#include "KWError.h"
#include "KWFile.h"
#include "RZElementActor.h"
#include "RZGlobalOptions.h"
#include "RZSoundEngine.h"

namespace
{
const char* const kSource = "RZsound";

int32_t Truncated255(float f)
{
    // Cuts the fraction off rather than rounding: 0.5 gives 127.5 and so 127.
    return static_cast<int32_t>(255.0f * f);
}

uint32_t DefaultTicks()
{
    return SDL_GetTicks();
}

// The sprite, element and AI libraries hold the addresses of these three objects as their sound
// ports, so they live as long as the process rather than with an RZSound.
RZSoundSpriteForwarder gSpriteForwarder;
RZSoundElementsForwarder gElementsForwarder;
RZSoundAIForwarder gAIForwarder;
}  // namespace

RZSound* RZSound::mpSound = nullptr;
// Short effects wait here from PlayFx until the next Hourglass, which plays them and empties the
// list.
std::vector<RZsoundInfo> glFxToPlay;
// The clock behind the pending sounds can be exchanged here; with null, RZSoundTicks falls back to
// SDL's.
RZSoundTickSource gpSoundTicks = &DefaultTicks;

// Four by four materials, read as first * 4 + second. The table is symmetric, so both orders of a
// pair give the same one of ten numbers: 1 with 2 reads slot 6, 2 with 1 reads slot 9, and both
// hold 5.
const uint32_t gStrikeMaterialTable[16] = {0, 1, 2, 3, 1, 4, 5, 6, 2, 5, 7, 8, 3, 6, 8, 9};
const uint32_t gImpactMaterialTable[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

uint32_t RZSoundTicks()
{
    return gpSoundTicks != nullptr ? gpSoundTicks() : SDL_GetTicks();
}

// ---- Lifecycle ------------------------------------------------------------

RZSound::RZSound()
{
    mpSourceManager = new RZSoundSourceManager(this);
    mpSound = this;
    InstallForwarders();
}

RZSound::~RZSound()
{
    // With the device closed there is nothing to halt or flush; the lists, the source manager and
    // the ports below are cleared in either case.
    if (mbInitialized)
    {
        mlistPendingSounds.clear();
        // Clearing the records gives back their uses of cache entries before the flush further
        // down.
        for (int32_t sl = 0; sl < marrayChannels.Size(); ++sl)
            UpdateChannelInfo(sl, RZSS_NOTHING, nullptr, nullptr, nullptr, 0);
        mpSourceManager->Clear();
        StopStream(mpMenuMusicStream);
        mpMenuMusicStream = nullptr;
        // Halting also calls the channel-finished hook, so this comes while the jingle chunk and
        // the streams it may concern still exist.
        Mix_HaltChannel(-1);
        // The hooks go before anything they could touch is freed.
        Mix_ChannelFinished(nullptr);
        Mix_HookMusicFinished(nullptr);
        StopStream(mpDialogueStream);
        mpDialogueStream = nullptr;
        StopStream(mpMusicLoopStream);
        mpMusicLoopStream = nullptr;
        if (mpJingleChunk != nullptr)
            Mix_FreeChunk(mpJingleChunk);
        mpJingleChunk = nullptr;
        Flush(true);
        Mix_CloseAudio();
        mbInitialized = false;
    }
    glFxToPlay.clear();
    mlistPendingSounds.clear();
    delete mpSourceManager;
    mpSourceManager = nullptr;
    RemoveForwarders();
    // Another engine may have become the current one since; its pointer is left alone.
    if (mpSound == this)
        mpSound = nullptr;
}

void RZSound::InstallForwarders()
{
    RZSpriteSound::mpSound = &gSpriteForwarder;
    RZElementsSound::mpSound = &gElementsForwarder;
    RZAISound::mpSound = &gAIForwarder;
}

void RZSound::RemoveForwarders()
{
    if (RZSpriteSound::mpSound == &gSpriteForwarder)
        RZSpriteSound::mpSound = nullptr;
    if (RZElementsSound::mpSound == &gElementsForwarder)
        RZElementsSound::mpSound = nullptr;
    if (RZAISound::mpSound == &gAIForwarder)
        RZAISound::mpSound = nullptr;
}

bool RZSound::InitializeSoundEngine(std::string& strError)
{
    // Sound switched off in the options counts as success: the caller goes on without a device or
    // caches.
    if (!gGlobalOptions.mbSound)
        return true;
    mb3DAvailable = false;
    mbEAXAvailable = false;
    uint32_t ulOut = 0;
    // Forced, so that the device is opened even if the profile's settings equal the members'
    // initial values.
    if (!ApplySoundSettings(0, true, ulOut, strError))
        return false;
    InitializeMenuCache();
    InitializeFXCache();
    InitializeExclamationCache();
    return true;
}

bool RZSound::InitializeSound(uint16_t uwDevice, bool b3D, std::string& strError)
{
    // With sound off the engine stays uninitialized, and the methods that play or halt channels
    // test that flag before they touch the mixer.
    if (!gGlobalOptions.mbSound)
    {
        mbInitialized = false;
        muwDeviceNumber = uwDevice;
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
    {
        strError = std::string("SDL_InitSubsystem: ") + SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(kFrequency, AUDIO_S16LSB, kOutputChannels, kBufferSamples) < 0)
    {
        strError = std::string("Mix_OpenAudio: ") + SDL_GetError();
        std::fputs("\n returning false second location from 44100", stderr);
        return false;
    }
    Mix_AllocateChannels(static_cast<int>(kChannelCount));
    mb3DWanted = false;
    mbInitialized = true;
    mulChannelCount = kChannelCount;
    // The array grows but never shrinks. Loops over the channels run to its size, so it must not
    // hold fewer records than the mixer has channels.
    if (marrayChannels.GetSize() < kChannelCount)
        marrayChannels.Resize(static_cast<int32_t>(kChannelCount));
    for (int32_t sl = 0; sl < marrayChannels.Size(); ++sl)
        marrayChannels[sl] = RZsoundChannelInfo();
    if (b3D)
    {
        // Sound plays as without 3D, so the engine still starts.
        KWError(false, kSource, __LINE__, "Want to use 3D sound on a device that doesn't support it !");
        // The text is filled although the method goes on to return true: callers must judge by the
        // return value, not by an empty strError.
        strError = "Want to use 3D sound on a device that doesn't support it !";
    }
    mbActive = true;
    // SDL_mixer calls this hook for any channel that ends or is halted, not just for one playing a
    // jingle.
    Mix_ChannelFinished(&RZSound::JingleCallback);
    return true;
}

bool RZSound::ApplySoundSettings(uint16_t uwDevice, bool bForce, uint32_t& ulOut, std::string& strError)
{
    const RZSoundConfig config = RZSoundPlayerProfileManager::Get().GetActiveSoundConfig();
    ulOut = 0xFFFFFFFFu;
    const bool bSlowMotionMusic = !config.mbNoSlowMotionMusic;
    // Without a changed setting the volumes alone are applied and playing sounds go on. Any other
    // case closes the device and opens it again, which interrupts everything.
    if (!bForce && config.mb3D == mb3DWanted && bSlowMotionMusic == mbSlowMotionMusicAllowed)
    {
        ApplyVolumes(mbInDialogue);
        return true;
    }
    mb3DWanted = config.mb3D;
    mbSlowMotionMusicAllowed = bSlowMotionMusic;
    bool bWasActive = false;
    // Taking down follows a fixed order: channels and sources let go of their cache entries, then
    // the cache is invalidated, then the device closes. If reopening fails, the engine is left
    // uninitialized and silent.
    if (mbInitialized)
    {
        bWasActive = mbActive;
        if (bWasActive)
            Deactivate(false);
        StopStream(mpMenuMusicStream);
        mpMenuMusicStream = nullptr;
        InvalidateCache();
        Mix_CloseAudio();
        mbInitialized = false;
    }
    if (!InitializeSound(uwDevice, mb3DWanted, strError))
        return false;
    ApplyVolumes(mbInDialogue);
    // Queues the active sources again, since Deactivate dropped their pending sounds. The null
    // mission leaves the music set-up as it is.
    if (bWasActive)
        Activate(nullptr);
    return true;
}

void RZSound::ApplySoundSettings()
{
    if (!mbInitialized)
        return;
    uint32_t ulOut = 0;
    std::string strError;
    if (!ApplySoundSettings(muwDeviceNumber, false, ulOut, strError))
        KWError(false, kSource, __LINE__, "%s", strError.c_str());
    // Tested a second time because the call above may have closed the device and failed to reopen
    // it.
    if (mbInitialized)
        Mix_VolumeMusic(mGeometry.GetVolumeForMusic());
}

void RZSound::Activate(const RZSoundProfileMission* pMission)
{
    if (!mbInitialized)
        return;
    if (pMission != nullptr)
        InitializeMusic(pMission);
    // Sources keep their mbActive flag through a partial Deactivate, and this is what brings them
    // back. StartSoundSource refuses one that is already pending, so a second activation doubles
    // nothing.
    const KWArray<RZSoundSource*>& sources = mpSourceManager->GetSources();
    for (int32_t sl = 0; sl < sources.Size(); ++sl)
    {
        RZSoundSource* pSource = sources.Get(sl);
        if (pSource != nullptr && pSource->mbActive)
            StartSoundSource(pSource);
    }
    mulQuietPressure = 0;
    mulAlertPressure = 0;
    mulFightPressure = 0;
    mbMusicModeChange = true;
    mbJingleFinished = false;
    mbDialogueEnded = false;
    mbActive = true;
    // PlayFx adds nothing while the engine is inactive. Entries found here are reported but kept,
    // and the next Hourglass plays them.
    if (!glFxToPlay.empty())
        KWError(false, kSource, __LINE__, "Fx to play list not empty at sound activation !");
}

void RZSound::Deactivate(bool bFull)
{
    CloseDialog();
    // The pending sounds and channel records name sources and actors that
    // the flush below may free: they go first.
    for (int32_t sl = 0; sl < marrayChannels.Size(); ++sl)
    {
        // Menu sounds are spared, so a click can ring out while the mission's sound is shut down.
        if (marrayChannels[sl].mType != RZSS_MENU && mbInitialized)
            Mix_HaltChannel(sl);
    }
    mlistPendingSounds.clear();
    for (int32_t sl = 0; sl < marrayChannels.Size(); ++sl)
        UpdateChannelInfo(sl, RZSS_NOTHING, nullptr, nullptr, nullptr, 0);
    // A full stop drops the sources themselves, and a later Activate has none to restart. A
    // partial one keeps them with their flags.
    if (bFull)
    {
        mpSourceManager->Clear();
        Flush(false);
    }
    else
    {
        SuspendAllSoundSources();
        InvalidateCache();
    }
    mbActive = false;
}

void RZSound::SetListenPoint(const KWGeoPoint2D& point, uint32_t ulFloor)
{
    // An unmoved listener returns here, which spares Hourglass the recomputation of all pending
    // sounds that mbGeometryChanged asks for.
    if (point.x == mGeometry.mListenPoint.x && point.y == mGeometry.mListenPoint.y)
        return;
    mGeometry.mListenPoint = point;
    mGeometry.mulListenFloor = ulFloor;
    mbGeometryChanged = true;
}

// ---- The turn -------------------------------------------------------------

void RZSound::Hourglass()
{
    // One turn runs in a fixed order: due sources are queued, ended channels released, short
    // effects played, pending sounds timed out, those left adapted to a moved listener, and new
    // ones started. Timing out comes before starting, so a sound without a length never takes a
    // channel.
    if (!mbActive)
        return;

    const KWArray<RZSoundSource*>& sources = mpSourceManager->GetSources();
    for (int32_t sl = 0; sl < sources.Size(); ++sl)
    {
        RZSoundSource* pSource = sources.Get(sl);
        // The countdown rests while the source's sound is pending, so the delay counts from the
        // sound's end, not its start.
        if (pSource == nullptr || pSource->mulKind != RZSoundSource::kIntermittent || !pSource->mbActive ||
            IsSoundSourcePending(pSource))
            continue;
        // With a drawn delay of 3, the next three turns bring the counter to 0 and the fourth
        // queues the sound.
        if (pSource->muwCountdown != 0)
            --pSource->muwCountdown;
        else
            StartSoundSource(pSource);
    }

    UpdateAllChannelsInfo();
    HourglassJingle();
    HourglassDialogue();
    HourglassMusic();

    // The parameters were computed when PlayFx was called. An effect that finds no free channel is
    // dropped with the list, whereas a pending sound is tried again.
    for (RZsoundInfo& fx : glFxToPlay)
        PlaySound(fx, fx.mParams, 0);
    glFxToPlay.clear();

    const uint32_t ulNow = RZSoundTicks();
    for (std::size_t i = 0; i < mlistPendingSounds.size();)
    {
        RZPendingSoundInfo& pending = mlistPendingSounds[i];
        bool bExpired = false;
        // A length of 0 marks an entry not yet timed. Its clock starts now, whether or not it can
        // be heard. If the sample still gives no length, it expires at once, so that its owner is
        // told and does not wait forever.
        if (pending.mulLength == 0)
        {
            pending.mulStart = ulNow;
            RZSoundCacheEntry* pEntry = GetCacheEntryForSettings(pending, false);
            pending.mulLength = pEntry != nullptr ? pEntry->mulLength : 0;
            bExpired = pending.mulLength == 0;
        }
        if (!bExpired)
        {
            const RZSoundSource* pSource =
                pending.mType == RZSS_SOURCE ? static_cast<const RZSoundSource*>(pending.mpObject) : nullptr;
            // A looping source counts as 0 ms old and never runs out. For others the unsigned
            // difference survives the wrap of the tick counter: from 0xFFFFFF00 to 0x00000100 is
            // 512 ms.
            const uint32_t ulElapsed =
                pSource != nullptr && pSource->mulKind == RZSoundSource::kLoop ? 0 : ulNow - pending.mulStart;
            bExpired = ulElapsed >= pending.mulLength;
        }
        if (!bExpired)
        {
            ++i;
            continue;
        }
        // Out of the list before its owner hears of it: a self-deleting
        // source drops what names it.
        const RZPendingSoundInfo expired = pending;
        mlistPendingSounds.erase(mlistPendingSounds.begin() + static_cast<std::ptrdiff_t>(i));
        ExpirePendingSound(expired);
        // The index is not advanced, as the next entry has moved into it. The owner's reaction may
        // have removed more entries, which leaves the index past the end.
        if (i > mlistPendingSounds.size())
            i = mlistPendingSounds.size();
    }

    RZPlayingParameters params;
    // An entry out of earshot loses its channel but stays in the list, its clock running. Heard
    // again, it plays from the sample's beginning, yet still expires by the original start: 10
    // seconds long and back after 6, it stays pending for 4 more.
    if (mbGeometryChanged)
    {
        for (RZPendingSoundInfo& pending : mlistPendingSounds)
        {
            if (!IsPendingAudible(pending, params))
            {
                if (OwnsChannel(pending))
                    StopSound(pending.mslChannel);
                pending.mslChannel = RZPendingSoundInfo::kNotPlaying;
            }
            else if (pending.mslChannel == RZPendingSoundInfo::kNotPlaying)
                pending.mslChannel = RZPendingSoundInfo::kToStart;
            else if (pending.mslChannel >= 0 && OwnsChannel(pending))
                UpdateSound(pending.mslChannel, params);
        }
        mbGeometryChanged = false;
    }

    for (RZPendingSoundInfo& pending : mlistPendingSounds)
    {
        if (pending.mslChannel != RZPendingSoundInfo::kToStart)
            continue;
        // Entries added since the last move of the listener have not been tested yet, and the test
        // also fills the parameters PlaySound needs.
        if (!IsPendingAudible(pending, params))
        {
            pending.mslChannel = RZPendingSoundInfo::kNotPlaying;
            continue;
        }
        const int32_t slChannel = PlaySound(pending, params, 0);
        // The entry stays marked to start, so the next turn tries again unless it has expired by
        // then.
        if (slChannel < 0)
            continue;
        pending.mslChannel = slChannel;
        // Remembers which use of the channel is meant; OwnsChannel compares it later.
        pending.mulChannelSerial = marrayChannels[slChannel].mulSerial;
    }

    // Last in the turn, when ended channels have given back their entries and new ones have
    // claimed theirs.
    UpdateCacheState();
}

void RZSound::ExpirePendingSound(const RZPendingSoundInfo& pending)
{
    if (pending.mType == RZSS_SOURCE)
    {
        if (pending.mpObject != nullptr)
            StopSoundSource(static_cast<RZSoundSource*>(pending.mpObject));
    }
    else if (pending.mType == RZSS_EXCLAMATION && pending.mpObject != nullptr)
        static_cast<RZElementActor*>(pending.mpObject)->SoundIsFinished(static_cast<uint16_t>(pending.mulId & 0xFFFF));
}

bool RZSound::IsPendingAudible(const RZPendingSoundInfo& pending, RZPlayingParameters& params)
{
    const bool bMaterial = pending.mType == RZSS_FX && IsMaterialFX(pending.mulId);
    return mGeometry.GetLogicalPlayingParams(pending, bMaterial, params);
}

bool RZSound::OwnsChannel(const RZPendingSoundInfo& pending) const
{
    // The mixer gives a freed channel to the next sound, so a channel number alone proves nothing.
    // The serial changes with each new sound on a channel and is 0 on a cleared record; a mismatch
    // keeps an old entry from halting or adjusting someone else's sound.
    if (pending.mslChannel < 0 || pending.mslChannel >= marrayChannels.Size() || !mbInitialized)
        return false;
    const RZsoundChannelInfo& info = marrayChannels.Get(pending.mslChannel);
    return info.mulSerial != 0 && info.mulSerial == pending.mulChannelSerial && Mix_Playing(pending.mslChannel) != 0;
}

// ---- Channels -------------------------------------------------------------

RZSoundCacheEntry* RZSound::GetCacheEntryForSettings(const RZSoundSettings& settings, bool bLoad)
{
    // The settings' fields depend on the type: mslArgument is a material for effects and a variant
    // for exclamations, and a source brings its own sample id. With bLoad false the caller wants
    // the length; PlaySound passes true because it needs the samples.
    switch (settings.mType)
    {
    case RZSS_SOURCE:
    {
        const RZSoundSource* pSource = static_cast<const RZSoundSource*>(settings.mpObject);
        if (pSource == nullptr)
            return nullptr;
        return GetSourceSample(bLoad, pSource->mulSampleId, pSource->mulKind == RZSoundSource::kLoop);
    }
    case RZSS_FX:
    case RZSS_MENU: return GetFXSample(bLoad, settings.mulId, static_cast<RZmaterial>(settings.mslArgument));
    case RZSS_COMBAT_FX: return GetCombatFXSample(bLoad, settings.mulId);
    case RZSS_EXCLAMATION:
        return GetExclamationSample(bLoad, settings.mulId, static_cast<uint32_t>(settings.mslArgument));
    default: return nullptr;
    }
}

int32_t RZSound::PlaySound(const RZSoundSettings& settings, RZPlayingParameters& params, unsigned int)
{
    if (!mbInitialized)
        return -1;
    RZSoundCacheEntry* pEntry = GetCacheEntryForSettings(settings, true);
    if (pEntry == nullptr || !pEntry->IsLoaded())
        return -1;
    mGeometry.Get2DPlayingParams(params);
    // Channel -1 asks for the first free one, a loop count of -1 repeats endlessly, and the last
    // -1 sets no time limit.
    const int iChannel = Mix_PlayChannelTimed(-1, pEntry->mpChunk, pEntry->mbLoop ? -1 : 0, -1);
    if (iChannel < 0)
        return -1;
    // A mixer channel keeps the volume of its previous sound, so it must be set for each new one.
    Mix_Volume(iChannel, params.muwMixerVolume);
    switch (settings.mType)
    {
    case RZSS_SOURCE:
        UpdateChannelInfo(iChannel, settings.mType, pEntry, static_cast<RZSoundSource*>(settings.mpObject), nullptr,
                          settings.mulId);
        break;
    case RZSS_FX:
    case RZSS_COMBAT_FX:
    case RZSS_MENU: UpdateChannelInfo(iChannel, settings.mType, pEntry, nullptr, nullptr, settings.mulId); break;
    case RZSS_EXCLAMATION:
        UpdateChannelInfo(iChannel, settings.mType, pEntry, nullptr, static_cast<RZElementActor*>(settings.mpObject),
                          settings.mulId);
        break;
    default: break;
    }
    return iChannel;
}

void RZSound::UpdateChannelInfo(int32_t slChannel, RZSSType type, RZSoundCacheEntry* pEntry, RZSoundSource* pSource,
                                RZElementActor* pActor, uint32_t ulId)
{
    if (slChannel < 0 || slChannel >= marrayChannels.Size())
        return;
    RZsoundChannelInfo& info = marrayChannels[slChannel];
    // The record holds one use of its cache entry; the old one is given back before the record is
    // overwritten, or the count would never fall again.
    if (info.mpEntry != nullptr)
        info.mpEntry->ReleaseUse();
    info = RZsoundChannelInfo();
    // The object's meaning follows the type: a source or an actor. Effects and menu sounds store
    // none, so ForgetSoundSource and StopExclamation pass them by.
    if (type == RZSS_SOURCE)
        info.mpObject = pSource;
    else if (type == RZSS_EXCLAMATION)
    {
        info.mulId = ulId;
        info.mpObject = pActor;
    }
    info.mType = type;
    if (pEntry != nullptr)
    {
        info.mpEntry = pEntry;
        pEntry->AddUse();
    }
    // A cleared record keeps the default serial, so no pending entry can claim the channel until a
    // new sound gets the next number.
    if (type != RZSS_NOTHING)
        info.mulSerial = ++mulChannelSerial;
}

void RZSound::StopSound(int32_t slChannel)
{
    if (slChannel < 0 || slChannel >= marrayChannels.Size())
        return;
    // Halted before the record is cleared, so the cache entry is not given back while its samples
    // still play.
    if (mbInitialized)
        Mix_HaltChannel(slChannel);
    UpdateChannelInfo(slChannel, RZSS_NOTHING, nullptr, nullptr, nullptr, 0);
}

void RZSound::UpdateSound(int32_t slChannel, RZPlayingParameters& params)
{
    mGeometry.Get2DPlayingParams(params);
    if (mbInitialized && slChannel >= 0)
        Mix_Volume(slChannel, params.muwMixerVolume);
}

void RZSound::UpdateAllChannelsInfo()
{
    if (!mbInitialized)
        return;
    // Ended sounds are found by asking the mixer once a turn; until then their records still hold
    // their cache entries.
    for (int32_t sl = 0; sl < marrayChannels.Size(); ++sl)
    {
        if (marrayChannels[sl].mType != RZSS_NOTHING && Mix_Playing(sl) == 0)
            UpdateChannelInfo(sl, RZSS_NOTHING, nullptr, nullptr, nullptr, 0);
    }
}

// ---- Playing --------------------------------------------------------------

bool RZSound::PlayFx(uint32_t ulId, const KWGeoPoint2D& position, RZmaterial material)
{
    // Inactive sound reports success. False is kept for a position on another floor and for an
    // effect without a known length; one that is merely out of earshot also returns true.
    if (!mbActive)
        return true;
    if (RZSoundEngine::Exists() && RZSoundEngine::mpEngine->GetFloor(position.y) != mGeometry.mulListenFloor)
        return false;
    RZSoundSettings settings;
    settings.mType = RZSS_FX;
    settings.mPosition = position;
    settings.mulId = ulId;
    settings.mslArgument = static_cast<int32_t>(material);
    const RZSoundCacheEntry* pEntry = GetCacheEntryForSettings(settings, false);
    if (pEntry == nullptr || pEntry->mulLength == 0)
        return false;
    // Longer effects become pending, so they can fade, stop and return as the listener moves.
    // Short ones get their parameters now and keep them to the end.
    if (pEntry->mulLength > kPendingLength)
    {
        RZPendingSoundInfo pending;
        static_cast<RZSoundSettings&>(pending) = settings;
        mlistPendingSounds.push_back(pending);
        return true;
    }
    RZsoundInfo info;
    static_cast<RZSoundSettings&>(info) = settings;
    if (mGeometry.GetLogicalPlayingParams(settings, IsMaterialFX(ulId), info.mParams))
        glFxToPlay.push_back(info);
    return true;
}

void RZSound::PlayExclamation(RZexclamationGroup group, uint32_t ulSpeechId, uint16_t uwExpression,
                              int32_t slVariant, const KWGeoPoint2D& position, RZElementActor* pActor)
{
    if (!mbActive)
    {
        // Nothing would ever end it: the actor waits for no speech.
        if (pActor != nullptr)
            pActor->SoundIsFinished(uwExpression);
        return;
    }
    RZPendingSoundInfo pending;
    pending.mType = RZSS_EXCLAMATION;
    // Group 0 is spoken from the listen point as it is now, and the given position is ignored.
    pending.mPosition = group == 0 ? mGeometry.mListenPoint : position;
    // The upper half comes from the speech id, the lower from the expression: 0x00120034 with
    // expression 7 gives 0x00120007, and 7 is handed back to the actor at the end.
    pending.mulId = (ulSpeechId & 0xFFFF0000u) | uwExpression;
    pending.mslArgument = slVariant;
    pending.mpObject = pActor;
    mlistPendingSounds.push_back(pending);
}

bool RZSound::StopExclamation(RZElementActor* pActor)
{
    if (!mbActive)
        return true;
    // True means a sound was cut off while playing. One still waiting for a channel is removed
    // too, but gives false. The actor's SoundIsFinished is not called on this path.
    bool bFound = false;
    for (int32_t sl = 0; sl < marrayChannels.Size(); ++sl)
    {
        const RZsoundChannelInfo& info = marrayChannels[sl];
        if (info.mType == RZSS_EXCLAMATION && info.mpObject == pActor && mbInitialized && Mix_Playing(sl) != 0)
        {
            StopSound(sl);
            bFound = true;
            break;
        }
    }
    for (auto it = mlistPendingSounds.begin(); it != mlistPendingSounds.end(); ++it)
    {
        if (it->mType == RZSS_EXCLAMATION && it->mpObject == pActor)
        {
            mlistPendingSounds.erase(it);
            break;
        }
    }
    return bFound;
}

bool RZSound::PlayMenuSound(uint32_t ulKey)
{
    // Asks for an open device, not for active sound, so menus can be heard while the mission's
    // sound is shut down. The sound skips the pending list and the geometry, and its volume is the
    // effects factor alone.
    if (!mbInitialized)
        return true;
    RZSoundCacheEntry* pEntry = GetMenuSample(ulKey);
    if (pEntry == nullptr || !pEntry->IsLoaded())
        return false;
    const int iChannel = Mix_PlayChannelTimed(-1, pEntry->mpChunk, 0, -1);
    if (iChannel < 0)
        return false;
    Mix_Volume(iChannel, Truncated255(mGeometry.mfEffectsFactor));
    UpdateChannelInfo(iChannel, RZSS_MENU, pEntry, nullptr, nullptr, ulKey);
    return true;
}

// ---- Sources --------------------------------------------------------------

void RZSound::InitializeSoundSourcesFromProtoStream(KWFile& file)
{
    // A set, so that a sample shared by several sources is listed once for the cache. The sources
    // are read from the file even when the device is closed.
    std::set<uint32_t> setIds;
    mpSourceManager->InitializeSoundSourcesFromProtoStream(file, setIds);
    if (!mbInitialized)
        return;
    InitializeSoundSourceCache(setIds);
    mpSourceManager->FinalizeSoundSources();
    ResetCacheStats();
}

bool RZSound::CreateSoundSource(RZSoundSource* pSource)
{
    if (mbActive)
        mpSourceManager->AddSoundSource(pSource);
    return true;
}

void RZSound::StartSoundSource(RZSoundSource* pSource)
{
    // One pending sound per source: a second would double the sound and
    // outlive the first one's channel.
    if (pSource == nullptr || IsSoundSourcePending(pSource))
        return;
    // This only queues the source; the next Hourglass finds its length, starts its clock and looks
    // for a channel. The first point, if there is one, gives the position.
    RZPendingSoundInfo pending;
    pending.mType = RZSS_SOURCE;
    pending.mpObject = pSource;
    if (pSource->marrayPoints.Size() > 0)
        pending.mPosition = pSource->marrayPoints[0];
    mlistPendingSounds.push_back(pending);
}

void RZSound::ActivateSoundSource(RZSoundSource* pSource)
{
    if (pSource == nullptr || pSource->mbActive)
        return;
    pSource->mbActive = true;
    StartSoundSource(pSource);
}

void RZSound::DeactivateSoundSource(RZSoundSource* pSource)
{
    for (auto it = mlistPendingSounds.begin(); it != mlistPendingSounds.end(); ++it)
    {
        if (it->mType == RZSS_SOURCE && it->mpObject == pSource)
        {
            // The channel is halted only while it still plays this entry's sound. StartSoundSource
            // allows one entry per source, so the first match ends the search.
            if (OwnsChannel(*it))
                StopSound(it->mslChannel);
            mlistPendingSounds.erase(it);
            return;
        }
    }
}

bool RZSound::DeleteSoundSource(RZSoundSource* pSource)
{
    if (!mbActive || pSource == nullptr)
        return true;
    // Channel records and pending entries hold the bare pointer, so they must drop it before the
    // manager deletes the source.
    ForgetSoundSource(pSource);
    return mpSourceManager->DeleteSoundSource(pSource);
}

void RZSound::ForgetSoundSource(RZSoundSource* pSource)
{
    // The channels are searched by their records, not through the pending entries: expiry removes
    // an entry without halting its channel, which may still be sounding.
    for (int32_t sl = 0; sl < marrayChannels.Size(); ++sl)
    {
        const RZsoundChannelInfo& info = marrayChannels[sl];
        if (info.mType == RZSS_SOURCE && info.mpObject == pSource)
            StopSound(sl);
    }
    for (std::size_t i = 0; i < mlistPendingSounds.size();)
    {
        if (mlistPendingSounds[i].mType == RZSS_SOURCE && mlistPendingSounds[i].mpObject == pSource)
            mlistPendingSounds.erase(mlistPendingSounds.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void RZSound::SuspendAllSoundSources()
{
    // Only the entries go; the sources' mbActive flags stay, and ResumeAllSoundSources goes by
    // them.
    for (std::size_t i = 0; i < mlistPendingSounds.size();)
    {
        const RZPendingSoundInfo& pending = mlistPendingSounds[i];
        if (pending.mType != RZSS_SOURCE)
        {
            ++i;
            continue;
        }
        if (OwnsChannel(pending))
            StopSound(pending.mslChannel);
        mlistPendingSounds.erase(mlistPendingSounds.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void RZSound::ResumeAllSoundSources(KWGeoPoint2D& point, uint32_t ulFloor)
{
    // Set without SetListenPoint's comparison, so the geometry is recomputed even if the listener
    // has not moved. Intermittent sources start at once, whatever is left of their countdown.
    mGeometry.mListenPoint = point;
    mGeometry.mulListenFloor = ulFloor;
    mbGeometryChanged = true;
    const KWArray<RZSoundSource*>& sources = mpSourceManager->GetSources();
    for (int32_t sl = 0; sl < sources.Size(); ++sl)
    {
        RZSoundSource* pSource = sources.Get(sl);
        if (pSource != nullptr && pSource->mbActive)
            StartSoundSource(pSource);
    }
}

bool RZSound::IsSoundSourcePending(RZSoundSource* pSource) const
{
    for (const RZPendingSoundInfo& pending : mlistPendingSounds)
    {
        if (pending.mType == RZSS_SOURCE && pending.mpObject == pSource)
            return true;
    }
    return false;
}

void RZSound::StopSoundSource(RZSoundSource* pSource)
{
    // Reached when a source's sound expires. A source that plays once can be activated again
    // later, an intermittent one draws the pause until its next sound, and a self-deleting one is
    // handed over for deletion, so the caller must not use the pointer afterwards.
    switch (pSource->mulKind)
    {
    case RZSoundSource::kOnce: pSource->mbActive = false; break;
    case RZSoundSource::kIntermittent: pSource->muwCountdown = pSource->DrawDelay(); break;
    case RZSoundSource::kSelfDeleting:
        pSource->mbActive = false;
        DeleteSoundSource(pSource);
        break;
    default: break;
    }
}

// ---- Information ----------------------------------------------------------

void RZSound::GetCacheStats(RZsampleCacheStats* pStats, int& slPending) const
{
    RZSoundCache::GetCacheStats(pStats);
    slPending = static_cast<int>(mlistPendingSounds.size());
}

uint32_t RZSound::GetSampleLengthMs(const RZSoundSettings& settings)
{
    // Looks the sample up without asking for it to be loaded; 0 means no length is known.
    const RZSoundCacheEntry* pEntry = GetCacheEntryForSettings(settings, false);
    return pEntry != nullptr ? pEntry->mulLength : 0;
}

bool RZSound::GetSoundPriority(const RZSoundSettings& settings) const
{
    return settings.mType == RZSS_FX && IsMaterialFX(settings.mulId);
}

// ---- Combat effects -------------------------------------------------------

namespace
{
// A combat effect is played at once where it is heard; false when it is not.
bool PlayCombatFx(RZSound& sound, const KWGeoPoint2D& position, uint32_t ulId)
{
    RZSoundSettings settings;
    settings.mType = RZSS_COMBAT_FX;
    settings.mPosition = position;
    settings.mulId = ulId;
    RZPlayingParameters params;
    if (!sound.mGeometry.GetLogicalPlayingParams(settings, false, params))
        return false;
    // Neither queued nor repeated: without a free channel the effect is lost and the caller still
    // gets true. Its volume does not follow a moving listener.
    sound.PlaySound(settings, params, 0);
    return true;
}
}  // namespace

bool RZSound::PlayStrikeFx(RZStrikeKind kind, RZWeaponMaterial first, RZWeaponMaterial second,
                           const KWGeoPoint2D& position)
{
    if (!mbActive)
        return true;
    // The table has four materials a side: anything else names no effect.
    if (first > 3 || second > 3)
        return false;
    // A fraction below one half draws 0, a larger one below 1 draws 1, choosing between two
    // variants. Kind 0 with materials 1 and 2 gives table value 5 and so id 10 or 11.
    const uint32_t ulDraw = static_cast<uint32_t>(RZSoundRandomFraction() * 2.0f);
    return PlayCombatFx(*this, position, 2 * (gStrikeMaterialTable[first * 4 + second] + kind * 10) + ulDraw);
}

bool RZSound::PlayImpactFx(RZImpactKind kind, RZWeaponMaterial weapon, RZArmorMaterial armor,
                           const KWGeoPoint2D& position)
{
    if (!mbActive)
        return true;
    // Four weapon and three armor materials fill the twelve table slots; the check keeps the index
    // within them.
    if (weapon > 3 || armor > 2)
        return false;
    // Weapon 2 on armor 1 reads slot 7, which holds 7: kind 0 gives id 37, and kind 1 gives 49.
    return PlayCombatFx(*this, position, gImpactMaterialTable[weapon * 3 + armor] + kind * 12 + 30);
}
