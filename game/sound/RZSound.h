// The game's one sound engine over SDL_mixer: effects, speech, the level's
// sound sources and menu sounds on eight mixer channels, jingles, dialogue
// streams and the music on the mixer's music channel. Everything runs on the
// main thread but three mixer callbacks, which only set the shared flags,
// the jingle channel and the pressures that Hourglass acts on.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "KWArray.h"
#include "KWGeoPoint2D.h"
#include "RZLevelTypes.h"
#include "RZSoundCache.h"
#include "RZSoundGeometry.h"
#include "RZSoundPorts.h"
#include "RZSoundSource.h"
#include "RZSoundTypes.h"

struct Mix_Chunk;
struct _Mix_Music;
typedef struct _Mix_Music Mix_Music;
class KWFile;
class RZElementActor;

enum RZsoundMode : uint32_t
{
    RZSOUNDMODE_PAUSE = 0,
    RZSOUNDMODE_RESUME = 1,
    RZSOUNDMODE_MENU = 2,
    RZSOUNDMODE_GAME = 3,
    RZSOUNDMODE_SLOW_MOTION = 4,
    RZSOUNDMODE_SLOW_MOTION_END = 5,
    RZSOUNDMODE_STOP_MENU_MUSIC = 6,
};

enum RZmusicMode : uint32_t
{
    RZMUSIC_NONE = 0,
    RZMUSIC_QUIET = 1,
    RZMUSIC_ALERT = 2,
    RZMUSIC_FIGHT = 3,
    RZMUSIC_SPECIAL = 4,
};

enum RZjingle : uint32_t
{
    RZJINGLE_MISSION_WON = 0,
    RZJINGLE_MISSION_LOST_MAFIA = 1,
    RZJINGLE_MISSION_LOST_POLICE = 2,
    RZJINGLE_PC_SKILL_INCREASE = 3,
    RZJINGLE_PC_JAILED = 4,
    RZJINGLE_SLOWMOTION_START = 5,
    RZJINGLE_SLOWMOTION_ABORT = 6,
    RZJINGLE_SLOWMOTION_END = 7,
    RZJINGLE_SWITCH_UPSTAIRS = 8,
    RZJINGLE_SWITCH_DOWNSTAIRS = 9,
    RZJINGLE_RECRUIT = 10,
    RZJINGLE_CRIMINAL_INCREASE = 11,
    RZJINGLE_CRIMINAL_DECREASE = 12,
    RZJINGLE_CONQUERED_SPORTSCLUB = 13,
    RZJINGLE_CONQUERED_WEAPONERY = 14,
    RZJINGLE_CONQUERED_SPEAKEASY = 15,
    RZJINGLE_CONQUERED_TRIBUNAL = 16,
    RZJINGLE_CONQUERED_NEWSPAPER = 17,
    RZJINGLE_COUNT = 18,
};

// File names under "Data/Sounds/", by RZjingle.
extern const char* const gJingleTable[RZJINGLE_COUNT];

// 0: the player's own characters, heard at the listen point; any other
// value places the speech where it is said.
using RZexclamationGroup = uint32_t;

// The combat effects' kinds and materials (nothing produces them yet).
using RZStrikeKind = uint32_t;
using RZImpactKind = uint32_t;
using RZWeaponMaterial = uint32_t;  // 0 to 3
using RZArmorMaterial = uint32_t;   // 0 to 2

extern const uint32_t gStrikeMaterialTable[16];
extern const uint32_t gImpactMaterialTable[12];

// A sound waiting for its channel, playing, or silent while the listener is
// away.
struct RZPendingSoundInfo : RZSoundSettings
{
    static constexpr int32_t kToStart = -2;
    static constexpr int32_t kNotPlaying = -1;

    int32_t mslChannel = kToStart;
    uint32_t mulStart = 0;   // sound ticks, 0 until known
    uint32_t mulLength = 0;  // the entry's length value, 0 until known
    // The channel start it owns: a channel that ended or was reused by
    // another sound carries another serial and is left alone.
    uint32_t mulChannelSerial = 0;
};

// An effect accepted for the next turn, with its computed volume.
struct RZsoundInfo : RZSoundSettings
{
    RZPlayingParameters mParams;
};

struct RZsoundChannelInfo
{
    RZSSType mType = RZSS_NOTHING;
    uint32_t mulId = 0;  // exclamations only
    RZSoundCacheEntry* mpEntry = nullptr;  // its use count raised while set
    void* mpObject = nullptr;  // RZSoundSource* for sources, RZElementActor* for speech
    // Which start of the channel this record describes.
    uint32_t mulSerial = 0;
};

// The effects of the turn, played by the next Hourglass.
extern std::vector<RZsoundInfo> glFxToPlay;

// The sound's own clock (SDL_GetTicks, also when null); tests install a fake.
using RZSoundTickSource = uint32_t (*)();
extern RZSoundTickSource gpSoundTicks;
uint32_t RZSoundTicks();

class RZSound : public RZSoundCache
{
public:
    static constexpr uint32_t kChannelCount = 8;
    static constexpr uint32_t kPendingLength = 799;  // a length value above it makes a pending sound
    static constexpr int kFrequency = 44100;
    static constexpr int kOutputChannels = 2;
    static constexpr int kBufferSamples = 4096;
    static constexpr uint16_t kNoDevice = 0xFFFF;

    RZSound();
    // Tears down what is open, removes the callbacks and forwarders and
    // clears mpSound.
    ~RZSound();
    RZSound(const RZSound&) = delete;
    RZSound& operator=(const RZSound&) = delete;

    // ---- Lifecycle -----------------------------------------------------
    bool InitializeSoundEngine(std::string& strError);
    bool InitializeSound(uint16_t uwDevice, bool b3D, std::string& strError);
    bool ApplySoundSettings(uint16_t uwDevice, bool bForce, uint32_t& ulOut, std::string& strError);
    void ApplySoundSettings();
    void ApplyVolumes(bool bLowered);
    void EnterDialogue();
    void LeaveDialogue();
    void Activate(const RZSoundProfileMission* pMission);
    void Deactivate(bool bFull);
    void SetListenPoint(const KWGeoPoint2D& point, uint32_t ulFloor);
    void SetMode(RZsoundMode mode, bool bForce);
    void Hourglass();

    // ---- Playing -------------------------------------------------------
    bool PlayFx(uint32_t ulId, const KWGeoPoint2D& position, RZmaterial material);
    void PlayExclamation(RZexclamationGroup group, uint32_t ulSpeechId, uint16_t uwExpression, int32_t slVariant,
                         const KWGeoPoint2D& position, RZElementActor* pActor);
    bool StopExclamation(RZElementActor* pActor);
    bool PlayMenuSound(uint32_t ulKey);
    void PlayJingle(RZjingle jingle);
    bool PlayDialog(const std::string& strPath);
    void CloseDialog();
    bool IsDialogFinished() const;
    float GetDialogVolume() const;
    void PauseDialog();
    void ResumeDialog();

    // ---- Sources -------------------------------------------------------
    void InitializeSoundSourcesFromProtoStream(KWFile& file);
    bool CreateSoundSource(RZSoundSource* pSource);
    void StartSoundSource(RZSoundSource* pSource);
    void ActivateSoundSource(RZSoundSource* pSource);
    void DeactivateSoundSource(RZSoundSource* pSource);
    bool DeleteSoundSource(RZSoundSource* pSource);
    void SuspendAllSoundSources();
    void ResumeAllSoundSources(KWGeoPoint2D& point, uint32_t ulFloor);
    bool IsSoundSourcePending(RZSoundSource* pSource) const;
    // A source sound that ended: once-sources are unflagged, self-deleting
    // ones deleted, intermittent ones get a new countdown.
    void StopSoundSource(RZSoundSource* pSource);

    // ---- Information ---------------------------------------------------
    void GetCacheStats(RZsampleCacheStats* pStats, int& slPending) const;
    float GetStreamRelativePosition() const { return 0.0f; }
    uint32_t GetSampleLengthMs(const RZSoundSettings& settings);
    bool GetSoundPriority(const RZSoundSettings& settings) const;
    bool Is3DAvailable() const { return mb3DAvailable; }
    bool IsEAXAvailable() const { return mbEAXAvailable; }

    // ---- Combat effects ------------------------------------------------
    bool PlayStrikeFx(RZStrikeKind kind, RZWeaponMaterial first, RZWeaponMaterial second,
                      const KWGeoPoint2D& position);
    bool PlayImpactFx(RZImpactKind kind, RZWeaponMaterial weapon, RZArmorMaterial armor,
                      const KWGeoPoint2D& position);

    // ---- Channels ------------------------------------------------------
    int32_t PlaySound(const RZSoundSettings& settings, RZPlayingParameters& params, unsigned int uiUnused);
    void UpdateChannelInfo(int32_t slChannel, RZSSType type, RZSoundCacheEntry* pEntry, RZSoundSource* pSource,
                           RZElementActor* pActor, uint32_t ulId);
    void StopSound(int32_t slChannel);
    void UpdateSound(int32_t slChannel, RZPlayingParameters& params);
    void UpdateAllChannelsInfo();
    // The settings' entry by the type table.
    RZSoundCacheEntry* GetCacheEntryForSettings(const RZSoundSettings& settings, bool bLoad);

    // ---- Callbacks (the mixer's audio thread) --------------------------
    static void JingleCallback(int iChannel);
    static void DialogueCallback();
    static void MusicCallback();

    // ---- Music modes ---------------------------------------------------
    void SetMusicMode(RZmusicMode mode);
    void ForceMusicMode(RZmusicMode mode);
    void LoadMusicLoop(uint32_t ulUnused);
    void OpenStream(const std::string& strName, Mix_Music*& pStream);
    void PlayStream(Mix_Music* pStream, void (*pfnHook)(), bool bLoop);
    void StopStream(Mix_Music*& pStream);
    void SetMusicVolume(float fFactor);
    // The mission's music names (the caches' lists).
    void InitializeMusic(const RZSoundProfileMission* pMission);
    const std::string& GetQuietMusic(uint16_t uwIndex, bool bIntro) const;
    const std::string& GetAlertMusic(uint16_t uwIndex) const;
    const std::string& GetFightMusic(uint16_t uwIndex) const;
    // Hourglass's steps that belong to the jingles, dialogues and music:
    // release a finished jingle, release an ended dialogue, the music step.
    void HourglassJingle();
    void HourglassDialogue();
    void HourglassMusic();

    // ---- Save sections -------------------------------------------------
    bool Serialize(KWFile& file);

    static RZSound* mpSound;

    // ---- Members -------------------------------------------------------
    RZSoundGeometry mGeometry;
    RZSoundSourceManager* mpSourceManager = nullptr;  // owned
    uint16_t muwDeviceNumber = kNoDevice;
    bool mbInitialized = false;
    bool mbActive = false;
    RZsoundMode mMode = RZSOUNDMODE_PAUSE;
    bool mb3DWanted = false;
    bool mb3DAvailable = false;
    bool mbEAXAvailable = false;
    bool mbSlowMotionMusicAllowed = true;
    uint32_t mulChannelCount = 0;
    KWArray<RZsoundChannelInfo> marrayChannels;
    std::vector<RZPendingSoundInfo> mlistPendingSounds;  // insertion order
    Mix_Music* mpMusicLoopStream = nullptr;
    Mix_Music* mpMenuMusicStream = nullptr;
    Mix_Music* mpDialogueStream = nullptr;
    Mix_Chunk* mpJingleChunk = nullptr;
    std::atomic<int32_t> mslJingleChannel{-1};
    std::atomic<bool> mbDialogueFinished{true};
    bool mbInDialogue = false;
    std::atomic<bool> mbMusicModeChange{false};
    bool mbMusicRestart = false;
    bool mbMusicVolumeUpdate = false;
    bool mbGeometryChanged = false;
    std::atomic<bool> mbJingleFinished{false};
    std::atomic<bool> mbDialogueEnded{false};
    RZmusicMode mMusicMode = RZMUSIC_NONE;
    uint16_t muwLoopIndex = 0;
    std::atomic<uint32_t> mulQuietPressure{0};
    std::atomic<uint32_t> mulAlertPressure{0};
    std::atomic<uint32_t> mulFightPressure{0};
    bool mbQuietIntroWanted = true;

    // ---- Channel starts ------------------------------------------------
    // Raised by every PlaySound, so a pending sound can tell its own start
    // from a later one on the same channel.
    uint32_t mulChannelSerial = 0;

private:
    // Drops the pending sounds and channel records that name the source.
    void ForgetSoundSource(RZSoundSource* pSource);
    // Whether the pending sound's channel still plays the start it made.
    bool OwnsChannel(const RZPendingSoundInfo& pending) const;
    void ExpirePendingSound(const RZPendingSoundInfo& pending);
    bool IsPendingAudible(const RZPendingSoundInfo& pending, RZPlayingParameters& params);
    void InstallForwarders();
    void RemoveForwarders();

    // ---- Save sections: the parts of the engine's section ----
    // Music state; reading checks the loop index against its list and loads the loop.
    bool SerializeMusic(KWFile& file);
    // The count and the list; reading empties it first.
    bool SerializePendingSounds(KWFile& file);
    // One sound, its start relative to now; *pbKeep false for a source sound of no source.
    bool SerializePendingSound(KWFile& file, RZPendingSoundInfo& pending, uint32_t ulNow, bool* pbKeep = nullptr);

    // ---- Jingles, menu music and dialogues ----
public:
    // Jingles replaced while they play, by the channel they play on: each
    // is freed once its channel has ended (freeing halts a playing chunk).
    struct RZReplacedJingles
    {
        RZReplacedJingles() = default;
        ~RZReplacedJingles();
        RZReplacedJingles(const RZReplacedJingles&) = delete;
        RZReplacedJingles& operator=(const RZReplacedJingles&) = delete;
        Mix_Chunk* mapChunks[kChannelCount] = {};
    };
    RZReplacedJingles mReplacedJingles;
    void StartMenuMusic();
    void StopMenuMusic();
    // A dialogue stream is on the music channel and has not ended.
    bool IsDialoguePlaying() const;
};

// The name that stands for no music loop.
extern const std::string gstrNoMusicLoop;
