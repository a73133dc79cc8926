// Jingles, dialogue streams, the sound modes, the music modes and the
// volumes of the sound engine.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "KWError.h"
#include "KWFile.h"
#include "RZArtificialIntelligence.h"
#include "RZGlobalOptions.h"
#include "RZSound.h"

// Indexed by RZjingle, so the order must follow that enum. An enum value without a name here would
// leave a null pointer, which PlayJingle would add to a string.
const char* const gJingleTable[RZJINGLE_COUNT] = {
    "jingle_Mission_Won.Ogg",
    "jingle_Mission_Lost_Mafia.Ogg",
    "jingle_Mission_Lost_Police.Ogg",
    "jingle_PC_Skill_Increase.Ogg",
    "jingle_PC_Jailed.Ogg",
    "jingle_Slowmotion_Start.Ogg",
    "jingle_Slowmotion_Abort.Ogg",
    "jingle_Slowmotion_End.Ogg",
    "jingle_Switch_Upstairs.Ogg",
    "jingle_Switch_Downstairs.Ogg",
    "jingle_Recruit.Ogg",
    "jingle_Criminal_increase.Ogg",
    "jingle_Criminal_decrease.Ogg",
    "jingle_Conquered_Sportsclub.Ogg",
    "jingle_Conquered_Weaponery.Ogg",
    "jingle_Conquered_Speakeasy.Ogg",
    "jingle_Conquered_Tribunal.Ogg",
    "jingle_Conquered_Newspaper.Ogg",
};

// MusicLoop returns references, so its answer for "no loop" needs an object that outlives the
// call.
const std::string gstrNoMusicLoop;

namespace
{
const char* const kSource = "RZsoundmusic";

// One raise adds 128 and each HourglassMusic call takes 1 off, so a single raise lasts 128 calls;
// two in quick succession reach the cap.
constexpr uint32_t kPressureStep = 128;
constexpr uint32_t kPressureCap = 256;
constexpr uint16_t kTopLevel = 9;
constexpr float kLoweredFactor = 0.3f;

const char* const kMenuMusic = "Menu";
const char* const kSpecialMusic = "My Bloody Valentine";

// The audio thread raises the pressures while the main thread lowers them:
// each side swaps only from the value it read.
void RaisePressure(std::atomic<uint32_t>& pressure)
{
    uint32_t ulOld = pressure.load();
    // A failed exchange puts the current value into ulOld, so the sum is worked out afresh. Near
    // the top it is cut: 200 + 128 gives 256.
    while (!pressure.compare_exchange_weak(ulOld, std::min(ulOld + kPressureStep, kPressureCap)))
    {
    }
}

void LowerPressure(std::atomic<uint32_t>& pressure)
{
    uint32_t ulOld = pressure.load();
    // Stops at 0, since an unsigned pressure lowered once more would wrap to a huge value and win
    // every choice.
    while (ulOld != 0 && !pressure.compare_exchange_weak(ulOld, ulOld - 1))
    {
    }
}

float LevelFactor(uint16_t uwLevel)
{
    // A level above 9 counts as 9, which keeps the factor within 0 to 1; level 3 gives about 0.33.
    return static_cast<float>(std::min(uwLevel, kTopLevel)) / 9.0f;
}

// The mixer opens files with their exact spelling; the game's data names
// them in any case.
std::string ResolvedPath(std::string strPath, bool bAsk)
{
    if (KWFile::GetValidPath(strPath, bAsk) == 0)
    {
        // When no spelling matches, the path goes back to the caller all the same, whose open then
        // fails and is reported there.
        const std::string strReal = KWFile::ResolveCaseInsensitive(strPath);
        if (!strReal.empty())
            return strReal;
    }
    return strPath;
}

uint16_t LoopIndex(uint32_t ulSize)
{
    // The product is truncated: with 4 loops a fraction of 0.6 gives 2.4, so index 2. An empty
    // list gives 0, which MusicLoop answers with no loop.
    return static_cast<uint16_t>(static_cast<uint32_t>(RZSoundRandomFraction() * static_cast<float>(ulSize)));
}

// A mode's loop by index: none when the mode has no loops, and a fatal
// report (then none) for an index past its end.
const std::string& MusicLoop(const KWArray<std::string>& array, uint16_t uwIndex, const char* pszMode)
{
    if (array.GetSize() == 0)
        return gstrNoMusicLoop;
    if (uwIndex >= array.GetSize())
    {
        KWError(true, kSource, __LINE__, "Trying to get an non existing music loop for %s", pszMode);
        return gstrNoMusicLoop;
    }
    return array.Get(uwIndex);
}
}  // namespace

RZSound::RZReplacedJingles::~RZReplacedJingles()
{
    for (Mix_Chunk*& pChunk : mapChunks)
    {
        if (pChunk != nullptr)
            Mix_FreeChunk(pChunk);
        pChunk = nullptr;
    }
}

// ---- Volumes ------------------------------------------------------------------------------

void RZSound::ApplyVolumes(bool bLowered)
{
    // The factors are worked out from the profile's levels each time, so repeated lowering does
    // not add up: level 9 lowered is 0.3 however often this runs.
    const RZSoundConfig config = RZSoundPlayerProfileManager::Get().GetActiveSoundConfig();
    const float fLowered = bLowered ? kLoweredFactor : 1.0f;
    mGeometry.mfMusicFactor = LevelFactor(config.muwMusicLevel) * fLowered;
    mGeometry.mfEffectsFactor = LevelFactor(config.muwEffectsLevel) * fLowered;
    mGeometry.mfSpeechFactor = LevelFactor(config.muwSpeechLevel) * fLowered;
    // Left at full level, so that the voices stand out against the lowered music, effects and
    // speech.
    mGeometry.mfDialogueFactor = LevelFactor(config.muwDialogueLevel);
    // The mixer's music volume is not touched here but in HourglassMusic, which holds it back
    // while a dialogue plays; the dialogue thus keeps its own volume on the shared music channel.
    mbMusicVolumeUpdate = true;
    mbGeometryChanged = true;
}

void RZSound::EnterDialogue()
{
    mbInDialogue = true;
    ApplyVolumes(true);
}

// Restores by recomputing from the profile, so a call without a matching EnterDialogue does no
// more than set the normal factors.
void RZSound::LeaveDialogue()
{
    mbInDialogue = false;
    ApplyVolumes(false);
}

void RZSound::SetMusicVolume(float fFactor)
{
    const RZSoundConfig config = RZSoundPlayerProfileManager::Get().GetActiveSoundConfig();
    // Scales the player's level, not the current factor: level 9 with 0.5 gives 0.5. The next
    // ApplyVolumes overwrites it.
    mGeometry.mfMusicFactor = LevelFactor(config.muwMusicLevel) * fFactor;
    if (gGlobalOptions.mbSound)
        Mix_VolumeMusic(mGeometry.GetVolumeForMusic());
}

// ---- Sound modes --------------------------------------------------------------------------

void RZSound::SetMode(RZsoundMode mode, bool bForce)
{
    // A request for the current mode does nothing unless forced; repeating the menu mode would
    // otherwise start its music again from the beginning.
    if (!mbInitialized || (mode == mMode && !bForce))
        return;
    switch (mode)
    {
    case RZSOUNDMODE_PAUSE:
        Mix_Pause(-1);
        Mix_PauseMusic();
        break;
    case RZSOUNDMODE_RESUME:
        Mix_Resume(-1);
        Mix_ResumeMusic();
        break;
    case RZSOUNDMODE_MENU:
        StartMenuMusic();
        // Menu sounds keep playing over the paused game.
        for (uint32_t ul = 0; ul < mulChannelCount && ul < marrayChannels.GetSize(); ++ul)
            if (marrayChannels[static_cast<int32_t>(ul)].mType != RZSS_MENU)
                Mix_Pause(static_cast<int>(ul));
        break;
    case RZSOUNDMODE_GAME:
        StopMenuMusic();
        // The menu music took the music channel from the mission's loop, so HourglassMusic has to
        // choose and start a loop again.
        mbMusicModeChange = true;
        Mix_Resume(-1);
        // Recorded here and not after the switch, because Hourglass runs before the return and
        // would still find the old mode.
        mMode = mode;
        Hourglass();
        return;
    case RZSOUNDMODE_SLOW_MOTION:
        if (mbSlowMotionMusicAllowed)
        {
            // Set directly, without any pressure: HourglassMusic leaves the special mode alone
            // whatever the pressures say.
            mMusicMode = RZMUSIC_SPECIAL;
            mbMusicModeChange = true;
        }
        break;
    case RZSOUNDMODE_SLOW_MOTION_END:
        if (mbSlowMotionMusicAllowed)
        {
            // Leaving the special mode lets the pressures decide again. As the mode is already
            // quiet by then, a quiet result starts the loop without its intro.
            mMusicMode = RZMUSIC_QUIET;
            mbMusicModeChange = true;
        }
        break;
    case RZSOUNDMODE_STOP_MENU_MUSIC: StopMenuMusic(); break;
    default: break;
    }
    mMode = mode;
}

void RZSound::StartMenuMusic()
{
    StopMenuMusic();
    OpenStream(kMenuMusic, mpMenuMusicStream);
    // A stream that failed to open is null here, and PlayStream ignores it. Starting the menu
    // music also ends a dialogue that is still open.
    PlayStream(mpMenuMusicStream, nullptr, true);
    Mix_VolumeMusic(mGeometry.GetVolumeForMusic() / 2);
}

void RZSound::StopMenuMusic()
{
    // Only the menu's own stream: halting with none would cut the mission's
    // loop or a dialogue.
    if (mpMenuMusicStream != nullptr)
        StopStream(mpMenuMusicStream);
    mpMenuMusicStream = nullptr;
}

// ---- Jingles ------------------------------------------------------------------------------

void RZSound::PlayJingle(RZjingle jingle)
{
    // The range check protects the table lookup below.
    if (!mbInitialized || jingle >= RZJINGLE_COUNT)
        return;
    const std::string strAsked = std::string("Data/Sounds/") + gJingleTable[jingle];
    const std::string strPath = ResolvedPath(strAsked, false);
    SDL_RWops* pReader = SDL_RWFromFile(strPath.c_str(), "rb");
    // The 1 hands the reader to the mixer, which closes it whether or not the load succeeds.
    Mix_Chunk* pChunk = pReader != nullptr ? Mix_LoadWAV_RW(pReader, 1) : nullptr;
    if (pChunk == nullptr)
    {
        KWError(true, kSource, __LINE__, "FATAL: MISSING FILE \"%s\". Unable to open jingle stream !", strAsked.c_str());
        return;
    }
    // Start and record under the audio lock, so that a jingle that ends in
    // the first buffer is still seen to end.
    SDL_LockAudio();
    // First free channel, played once, no time limit. The result is -1 when every channel is busy.
    const int iChannel = Mix_PlayChannelTimed(-1, pChunk, 0, -1);
    if (iChannel < 0)
    {
        // The tracked jingle stays; Mix_Volume(-1) would set every channel.
        SDL_UnlockAudio();
        Mix_FreeChunk(pChunk);
        return;
    }
    // The jingle volume runs to 255 and the mixer's scale to 128, hence the half: 255 becomes 127.
    Mix_Volume(iChannel, mGeometry.GetVolumeForJingle() / 2);
    if (mpJingleChunk != nullptr)
    {
        const int32_t slOld = mslJingleChannel.load();
        // The old channel may have been given to another sound, even to this new jingle, so the
        // chunk on it is compared too. Only a jingle still playing there is kept; otherwise its
        // chunk is freed at once.
        if (slOld >= 0 && slOld < static_cast<int32_t>(kChannelCount) && Mix_GetChunk(slOld) == mpJingleChunk &&
            Mix_Playing(slOld) != 0)
        {
            // A replaced jingle plays out; freeing it now would halt it.
            Mix_Chunk*& pSlot = mReplacedJingles.mapChunks[slOld];
            // A chunk already in this slot has ended, since a later jingle could start on the same
            // channel only after it.
            if (pSlot != nullptr)
                Mix_FreeChunk(pSlot);
            pSlot = mpJingleChunk;
        }
        else
        {
            Mix_FreeChunk(mpJingleChunk);
        }
    }
    mpJingleChunk = pChunk;
    mslJingleChannel = iChannel;
    // Drops an end reported for the former jingle but not yet collected; HourglassJingle would
    // take it for the new one and free a chunk that is playing.
    mbJingleFinished = false;
    UpdateChannelInfo(iChannel, RZSS_JINGLE, nullptr, nullptr, nullptr, 0);
    SDL_UnlockAudio();
}

// Only marks the end for HourglassJingle to collect: a mixer callback must not call the mixer, so
// the chunk cannot be freed here.
void RZSound::JingleCallback(int iChannel)
{
    RZSound* pSound = mpSound;
    if (pSound == nullptr)
        return;
    int32_t slChannel = pSound->mslJingleChannel.load();
    // The channel returns to -1 in the same step, so a later sound ending on it is not mistaken
    // for the jingle. If PlayJingle has stored another channel meanwhile, the exchange fails and
    // nothing is marked.
    if (slChannel >= 0 && slChannel == iChannel && pSound->mslJingleChannel.compare_exchange_strong(slChannel, -1))
        pSound->mbJingleFinished = true;
}

void RZSound::HourglassJingle()
{
    for (uint32_t ul = 0; ul < kChannelCount; ++ul)
    {
        Mix_Chunk*& pChunk = mReplacedJingles.mapChunks[ul];
        const int iChannel = static_cast<int>(ul);
        // A busy channel is not enough to keep the chunk: it may be playing a newer sound, and
        // then the replaced jingle is over.
        if (pChunk != nullptr && (Mix_Playing(iChannel) == 0 || Mix_GetChunk(iChannel) != pChunk))
        {
            Mix_FreeChunk(pChunk);
            pChunk = nullptr;
        }
    }
    // Reads and clears the flag in one step, so an end is collected once.
    if (mbJingleFinished.exchange(false))
    {
        if (mpJingleChunk != nullptr)
            Mix_FreeChunk(mpJingleChunk);
        mpJingleChunk = nullptr;
    }
}

// ---- Dialogues ----------------------------------------------------------------------------

bool RZSound::PlayDialog(const std::string& strPath)
{
    // The result is true on every path, even after a failed load; callers learn of the end through
    // IsDialogFinished.
    if (!mbInitialized)
        return true;
    if (mpDialogueStream != nullptr)
        StopStream(mpDialogueStream);
    mpDialogueStream = nullptr;
    // Holds until the new stream starts, so a failed load leaves nobody waiting for a dialogue
    // that never plays.
    mbDialogueFinished = true;
    const std::string strReal = ResolvedPath(strPath, true);
    Mix_Music* pStream = Mix_LoadMUS(strReal.c_str());
    if (pStream == nullptr)
    {
        KWError(true, kSource, __LINE__, "FATAL: MISSING FILE \"%s\". Unable to open dialog stream !", strPath.c_str());
        return true;
    }
    mpDialogueStream = pStream;
    // Cleared before the start: a stream that ends in the first buffer
    // reports its end after this, never before.
    SDL_LockAudio();
    mbDialogueFinished = false;
    mbDialogueEnded = false;
    // Takes the place of MusicCallback, which PlayStream installs again with the next mission
    // loop.
    Mix_HookMusicFinished(&RZSound::DialogueCallback);
    Mix_PlayMusic(pStream, 1);
    SDL_UnlockAudio();
    Mix_VolumeMusic(mGeometry.GetVolumeForDialogue() / 2);
    return true;
}

// Sets two flags for two readers: mbDialogueFinished answers those who wait for the end,
// mbDialogueEnded asks HourglassDialogue to release the stream, which cannot be done inside the
// callback.
void RZSound::DialogueCallback()
{
    RZSound* pSound = mpSound;
    if (pSound == nullptr)
        return;
    pSound->mbDialogueFinished = true;
    pSound->mbDialogueEnded = true;
}

void RZSound::CloseDialog()
{
    if (!mbInitialized)
        return;
    if (mpDialogueStream != nullptr)
        StopStream(mpDialogueStream);
    mpDialogueStream = nullptr;
    // A halted stream calls no hook; the dialogue window waits on this.
    mbDialogueFinished = true;
}

// Without a running sound engine a dialogue counts as finished, so a caller waiting for its end
// goes on.
bool RZSound::IsDialogFinished() const
{
    return mbInitialized ? mbDialogueFinished.load() : true;
}

float RZSound::GetDialogVolume() const
{
    // The argument -1 asks for the volume without changing it. Doubling undoes the halving in
    // PlayDialog, less its rounding: 255 was set as 127 and comes back as 254.
    return mbInitialized ? static_cast<float>(Mix_VolumeMusic(-1) * 2) : 0.0f;
}

void RZSound::PauseDialog()
{
    if (mbInitialized)
        Mix_PauseMusic();
}

void RZSound::ResumeDialog()
{
    if (mbInitialized)
        Mix_ResumeMusic();
}

void RZSound::HourglassDialogue()
{
    if (mbDialogueEnded.exchange(false))
    {
        // PlayStream may have released the dialogue already. StopStream would then halt the stream
        // that replaced it, so null is skipped.
        if (mpDialogueStream != nullptr)
            StopStream(mpDialogueStream);
        mpDialogueStream = nullptr;
    }
}

bool RZSound::IsDialoguePlaying() const
{
    // Both tests are needed: after its end the stream stays open until HourglassDialogue releases
    // it.
    return mpDialogueStream != nullptr && !mbDialogueFinished.load();
}

// ---- Music modes --------------------------------------------------------------------------

void RZSound::SetMusicMode(RZmusicMode mode)
{
    // The mode itself is not set here. A request raises its pressure, and one above the current
    // mode also asks HourglassMusic for a new choice; the comparisons rely on the enum's order
    // from quiet to special.
    switch (mode)
    {
    // Asks for no new choice: quiet gains weight, but a running alert or fight loop goes on until
    // something else prompts one.
    case RZMUSIC_QUIET: RaisePressure(mulQuietPressure); break;
    case RZMUSIC_ALERT:
        RaisePressure(mulAlertPressure);
        if (mMusicMode <= RZMUSIC_QUIET)
            mbMusicModeChange = true;
        break;
    case RZMUSIC_FIGHT:
        RaisePressure(mulFightPressure);
        if (mMusicMode <= RZMUSIC_ALERT)
            mbMusicModeChange = true;
        break;
    case RZMUSIC_SPECIAL:
        if (mMusicMode <= RZMUSIC_FIGHT)
            mbMusicModeChange = true;
        break;
    default: break;
    }
}

void RZSound::ForceMusicMode(RZmusicMode mode)
{
    if (mode >= RZMUSIC_QUIET && mode <= RZMUSIC_FIGHT)
    {
        // With the other pressures at 0 the forced mode wins the next choice: forcing alert leaves
        // 0, 128, 0, lowered to 0, 127, 0 before the comparison. The special mode is not left this
        // way.
        mulQuietPressure = mode == RZMUSIC_QUIET ? kPressureStep : 0;
        mulAlertPressure = mode == RZMUSIC_ALERT ? kPressureStep : 0;
        mulFightPressure = mode == RZMUSIC_FIGHT ? kPressureStep : 0;
    }
    mbMusicModeChange = true;
}

void RZSound::MusicCallback()
{
    RZSound* pSound = mpSound;
    if (pSound == nullptr)
        return;
    // Red alert outranks yellow: one soldier on red makes this a fight raise, however many are on
    // yellow.
    if (RZArtificialIntelligence::muwRedAlertSoldiers.load() != 0)
        RaisePressure(pSound->mulFightPressure);
    else if (RZArtificialIntelligence::muwYellowAlertSoldiers.load() != 0)
        RaisePressure(pSound->mulAlertPressure);
    else
        RaisePressure(pSound->mulQuietPressure);
    pSound->mbMusicModeChange = true;
}

void RZSound::HourglassMusic()
{
    // Pressures fade even while a dialogue holds back the music, so the choice made afterwards
    // reflects the time that has passed.
    LowerPressure(mulQuietPressure);
    LowerPressure(mulAlertPressure);
    LowerPressure(mulFightPressure);
    // A new loop would halt the dialogue, whose end is then never reported
    // (the mixer calls no hook for a halted stream): changes wait for it.
    if (IsDialoguePlaying())
        return;
    // Taken before the choice: a request the audio thread makes meanwhile
    // makes another choice next turn instead of being lost.
    if (mbMusicModeChange.exchange(false))
    {
        if (mMusicMode != RZMUSIC_SPECIAL)
        {
            const uint32_t ulQuiet = mulQuietPressure.load();
            const uint32_t ulAlert = mulAlertPressure.load();
            const uint32_t ulFight = mulFightPressure.load();
            uint32_t ulReference = 0;
            // The comparisons are strict, so a tie goes to the calmer mode, and three zeros give
            // quiet. With quiet 50, alert 128 and fight 200, alert wins first and fight then beats
            // its 128.
            if (ulQuiet < ulAlert)
            {
                mMusicMode = RZMUSIC_ALERT;
                ulReference = ulAlert;
            }
            else
            {
                // Must be read before the mode is overwritten: the intro is wanted only when quiet
                // follows another mode.
                mbQuietIntroWanted = mMusicMode != RZMUSIC_QUIET;
                mMusicMode = RZMUSIC_QUIET;
                ulReference = ulQuiet;
            }
            if (ulReference < ulFight)
                mMusicMode = RZMUSIC_FIGHT;
        }
        switch (mMusicMode)
        {
        // The index is drawn from the loops but also used for the intros, so both lists must have
        // the same length and order.
        case RZMUSIC_QUIET: muwLoopIndex = LoopIndex(marrayQuietLoops.GetSize()); break;
        case RZMUSIC_ALERT: muwLoopIndex = LoopIndex(marrayAlertLoops.GetSize()); break;
        case RZMUSIC_FIGHT: muwLoopIndex = LoopIndex(marrayFightLoops.GetSize()); break;
        case RZMUSIC_SPECIAL: muwLoopIndex = 0; break;
        default: break;
        }
        LoadMusicLoop(0);
        mbMusicRestart = true;
    }
    if (mbMusicRestart)
    {
        PlayStream(mpMusicLoopStream, &RZSound::MusicCallback, true);
        mbMusicRestart = false;
        // The music channel may still have the volume of a dialogue or of the menu, so each new
        // start sets it again.
        mbMusicVolumeUpdate = true;
    }
    if (mbMusicVolumeUpdate)
    {
        // Halved twice in all: a factor of 1 gives 255, GetVolumeForMusic makes it 127, and 63
        // reaches the mixer.
        Mix_VolumeMusic(mGeometry.GetVolumeForMusic() / 2);
        mbMusicVolumeUpdate = false;
    }
}

void RZSound::LoadMusicLoop(uint32_t /*ulUnused*/)
{
    std::string strName;
    switch (mMusicMode)
    {
    case RZMUSIC_QUIET: strName = GetQuietMusic(muwLoopIndex, mbQuietIntroWanted); break;
    case RZMUSIC_ALERT: strName = GetAlertMusic(muwLoopIndex); break;
    case RZMUSIC_FIGHT: strName = GetFightMusic(muwLoopIndex); break;
    case RZMUSIC_SPECIAL: strName = kSpecialMusic; break;
    default: break;
    }
    if (mpMusicLoopStream != nullptr)
        StopStream(mpMusicLoopStream);
    mpMusicLoopStream = nullptr;
    // An empty name leaves the stream null, and the mode then plays in silence without an error.
    if (!strName.empty())
        OpenStream(strName, mpMusicLoopStream);
}

void RZSound::OpenStream(const std::string& strName, Mix_Music*& pStream)
{
    // The old stream must no longer be needed, as it is freed before the new one is tried; a
    // failed open leaves null.
    if (pStream != nullptr)
        Mix_FreeMusic(pStream);
    pStream = nullptr;
    const std::string strAsked = gGlobalOptions.mstrMusicsFolder + "/" + strName + ".Ogg";
    pStream = Mix_LoadMUS(ResolvedPath(strAsked, false).c_str());
    if (pStream == nullptr)
        KWError(true, kSource, __LINE__, "FATAL:  \"%s\": %s !", strAsked.c_str(), SDL_GetError());
}

void RZSound::PlayStream(Mix_Music* pStream, void (*pfnHook)(), bool bLoop)
{
    if (pStream == nullptr)
        return;
    // Another stream on the music channel ends a dialogue without its hook:
    // release it here and report it finished, so nothing waits on it.
    if (mpDialogueStream != nullptr && pStream != mpDialogueStream)
    {
        Mix_FreeMusic(mpDialogueStream);
        mpDialogueStream = nullptr;
        mbDialogueFinished = true;
    }
    // Without a hook the one installed last stays in force.
    if (pfnHook != nullptr)
        Mix_HookMusicFinished(pfnHook);
    // The mixer takes -1 as endless and 1 as a single pass.
    Mix_PlayMusic(pStream, bLoop ? -1 : 1);
}

void RZSound::StopStream(Mix_Music*& pStream)
{
    // Halts whatever is on the music channel, not just the given stream, even when that is null.
    // Callers therefore check their stream first.
    Mix_HaltMusic();
    if (pStream != nullptr)
        Mix_FreeMusic(pStream);
    // Clears the caller's own pointer, so the stream cannot be freed twice.
    pStream = nullptr;
}

// ---- Music names --------------------------------------------------------------------------

void RZSound::InitializeMusic(const RZSoundProfileMission* pMission)
{
    marrayQuietLoops.Clear();
    marrayQuietIntros.Clear();
    marrayAlertLoops.Clear();
    marrayFightLoops.Clear();
    const RZSoundCampaign& campaign = RZSoundCampaign::Get();
    const std::string strSide = campaign.GetSide() == 1 ? "GREENPolice0" : "GREENMafia0";
    // The three quiet pieces take turns with the missions done: after 4 missions, 4 % 3 + 1 picks
    // number 2.
    const std::string strQuiet = strSide + std::to_string(campaign.GetNumberOfMissionsDone() % 3 + 1);
    marrayQuietLoops.InsertLast(strQuiet);
    // Kept at the same index as its loop. These are bare names; OpenStream adds the folder and the
    // extension.
    marrayQuietIntros.InsertLast(strQuiet + " Intro");
    // Without a mission the list still gets one entry, the empty name, so the index 0 stays valid
    // and the mode is silent.
    marrayAlertLoops.InsertLast(pMission != nullptr ? pMission->mstrAlertMusic : gstrNoMusicLoop);
    marrayFightLoops.InsertLast(pMission != nullptr ? pMission->mstrFightMusic : gstrNoMusicLoop);
}

const std::string& RZSound::GetQuietMusic(uint16_t uwIndex, bool bIntro) const
{
    return MusicLoop(bIntro ? marrayQuietIntros : marrayQuietLoops, uwIndex, "quiet mode");
}

const std::string& RZSound::GetAlertMusic(uint16_t uwIndex) const
{
    return MusicLoop(marrayAlertLoops, uwIndex, "alert mode");
}

const std::string& RZSound::GetFightMusic(uint16_t uwIndex) const
{
    return MusicLoop(marrayFightLoops, uwIndex, "fight mode");
}
