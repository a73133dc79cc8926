// The sound engine on the real mixer: pending sounds over a walk of the
// listen point, their expiry on a fake clock, the channels they may still
// act on, the sources' pending sounds, speech, effects and the forwarders.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RZElementActor.h"
#include "RZGlobalOptions.h"
#include "RZSound.h"
#include "RZSoundEngine.h"
#include "RZSoundPorts.h"
#include "SoundTestSupport.h"

namespace
{
using sound_test::MakeTone;
using sound_test::RandomScript;
using sound_test::SoundFolderTest;

// A static function reading a static counter, so that its address fits gpSoundTicks, a plain
// function pointer. The counter is shared by all the cases and moves only when a case writes it,
// which is why SetUp puts it back to 1000 each time.
struct FakeClock
{
    static inline uint32_t mulNow = 0;
    static uint32_t Now() { return mulNow; }
};

// Stands in for a speaking actor and notes, in order, the expression number of each speech the
// engine reports as finished. An empty vector therefore means it was told nothing. Drawing and
// loading have empty bodies because these cases use neither.
class ListeningActor : public RZElementActor
{
public:
    ListeningActor() : RZElementActor(0, false) {}
    void SoundIsFinished(uint16_t uwExpression) override { mvecFinished.push_back(uwExpression); }
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    void InitializeFromProtoStream(KWFile&) override {}
    std::vector<uint16_t> mvecFinished;
};

// Floors of 1000 pixels.
class BandedWorld : public RZSoundEngine
{
public:
    // The bound belongs to the upper floor: 999.9 gives 0, while 1000 and 1010 give 1. Everything
    // below 1000 is floor 0, negative values included.
    uint32_t GetFloor(float fY) const override { return fY < 1000.0f ? 0 : 1; }
};

// The length value is four per millisecond of tone: 10 000 ms give 40000 and 100 ms give 400.
// Expiry compares that value with the tick counter directly, so the long tone stays pending for
// 40000 ticks of the fake clock.
constexpr uint32_t kLongEffect = 10;   // 10 s: length value 40000, a pending sound
constexpr uint32_t kShortEffect = 20;  // 0.1 s: length value 400, played at once
// The low 16 bits are clear, leaving room for the expression number: expression 3 is found under
// 0x00070003.
constexpr uint32_t kSpeechKey = 0x00070000;
constexpr uint32_t kSourceSample = 5;

// Holds the audio thread off the channels, so that short sounds stay playing.
struct FrozenMixer
{
    // SDL's audio lock is recursive for the thread that holds it, so the mixer calls made by the
    // test still go through while the mixing callback has to wait. It must be released by the same
    // thread.
    FrozenMixer() { SDL_LockAudio(); }
    ~FrozenMixer() { SDL_UnlockAudio(); }
    // A copy would release the lock a second time on destruction.
    FrozenMixer(const FrozenMixer&) = delete;
    FrozenMixer& operator=(const FrozenMixer&) = delete;
};

// Gives each case an open, active engine on eight channels with two effects and one speech, and
// with mixing held still. Sounds then start, move and end only through calls of the case, and time
// passes only through FakeClock. The sound option, the clock pointer, the world pointer and the
// effect queue are globals, so TearDown has to put them back.
class SoundEngineTest : public SoundFolderTest
{
protected:
    void SetUp() override
    {
        SoundFolderTest::SetUp();
        mbSound = gGlobalOptions.mbSound;
        // Must precede InitializeSound: with the option off that call succeeds too, but leaves the
        // mixer closed.
        gGlobalOptions.mbSound = true;
        FakeClock::mulNow = 1000;
        gpSoundTicks = &FakeClock::Now;
        ASSERT_TRUE(MakeTone("Data/Sounds/long.Ogg", "10", 44100, 2, 440));
        // 4410 frames at 44100 per second are 0.1 s, which gives the length value 400 and so a
        // sound that is played at once instead of kept pending.
        ASSERT_TRUE(MakeTone("Data/Sounds/short.Ogg", "4410f", 44100, 2, 440));
        mpEngine = std::make_unique<RZSound>();
        std::string strError;
        // The lock that freezes the mixer is taken only after this call, because there is no audio
        // device to lock until the mixer is open.
        ASSERT_TRUE(mpEngine->InitializeSound(0, false, strError)) << strError;
        // The cases end channels themselves; a loaded machine must not.
        mpFrozen = std::make_unique<FrozenMixer>();
        RZSoundGeometry& geometry = mpEngine->mGeometry;
        // With every factor at 1 the player's volume options scale nothing, and what is heard
        // depends on the distance alone.
        geometry.mfEffectsFactor = geometry.mfSpeechFactor = geometry.mfMusicFactor = 1.0f;
        AddEffect(kLongEffect, "long.wav");
        AddEffect(kShortEffect, "short.wav");
        // Filed under the key with expression 3 in its low half, the one expression that has
        // speech here. The group is a random one but gets a single variant, so the draw cannot
        // change which sample is spoken.
        RZsoundGroup* pGroup =
            mpEngine->AddSoundGroup(mpEngine->mmapSpeechGroups, RZSOUNDGROUP_RANDOM, kSpeechKey | 3, 0);
        pGroup->marrayVariants.InsertLast(mpEngine->AddSoundEntry("long.wav", mpEngine->mSpeechSamples));
    }
    void TearDown() override
    {
        // Closing the mixer waits for its thread.
        mpFrozen.reset();
        mpEngine.reset();
        // Destroying the engine closes the mixer; the audio subsystem is shut down separately, so
        // that the next case opens its device from scratch.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        RZSoundEngine::mpEngine = nullptr;
        gpSoundTicks = nullptr;
        // The queue is global and outlives the engine. An effect left in it would be counted by
        // the next case, and an activation would report it on stderr.
        glFxToPlay.clear();
        gGlobalOptions.mbSound = mbSound;
        SoundFolderTest::TearDown();
    }

    // Makes a group with exactly one variant, so that an id stands for one known sample and no
    // random number is drawn.
    void AddEffect(uint32_t ulId, const char* pszName)
    {
        RZsoundGroup* pGroup = mpEngine->AddSoundGroup(mpEngine->mmapFXGroups, RZSOUNDGROUP_SINGLE, ulId, 0);
        pGroup->marrayVariants.InsertLast(mpEngine->AddSoundEntry(pszName, mpEngine->mFXSamples));
    }
    // A point source at (x, 0), heard fully within 100 px and not beyond 400.
    RZSoundSource* AddSource(uint32_t ulKind, float fX, bool bActive = true)
    {
        // Handed to the source manager below. The cases must not delete it themselves, and must
        // not use the pointer once the engine has deleted the source.
        auto* pSource = new RZSoundSource();
        pSource->mulKind = ulKind;
        // A sample of its own: the looping flag is the entry's.
        pSource->mulSampleId = kSourceSample + static_cast<uint32_t>(mpEngine->mpSourceManager->GetSources().Size());
        mpEngine->AddSoundEntry(pSource->mulSampleId, "long.Ogg", mpEngine->mmapSourceSamples);
        pSource->muwNearDistance = 100;
        pSource->muwFarDistance = 400;
        pSource->muwNearVolume = 255;
        pSource->muwFarVolume = 0;
        pSource->mulAltitude = 1;
        pSource->marrayPoints.InsertLast(KWGeoPoint2D(fX, 0.0f));
        EXPECT_TRUE(mpEngine->mpSourceManager->AddSoundSource(pSource));
        // The flag only marks the source to be started by the next activation; adding it makes
        // nothing pending yet.
        pSource->mbActive = bActive;
        return pSource;
    }
    // Returns the first entry of that type, or null. The pointer leads into the engine's own list,
    // so look it up again once entries may have been added or removed.
    RZPendingSoundInfo* Pending(RZSSType type)
    {
        for (RZPendingSoundInfo& pending : mpEngine->mlistPendingSounds)
        {
            if (pending.mType == type)
                return &pending;
        }
        return nullptr;
    }
    // Channel -1 makes the mixer count all the playing channels, whoever started them, menu sounds
    // included.
    int PlayingChannels() const { return Mix_Playing(-1); }
    // Runs the action and returns what it wrote to stderr. The capture is global and cannot be
    // nested, so the action must not start one of its own.
    static std::string Err(const std::function<void()>& action)
    {
        ::testing::internal::CaptureStderr();
        action();
        return ::testing::internal::GetCapturedStderr();
    }

    // Members go in reverse order, so left to itself the engine would be closed while this still
    // held the lock. TearDown therefore resets this one first.
    std::unique_ptr<FrozenMixer> mpFrozen;
    std::unique_ptr<RZSound> mpEngine;
    bool mbSound = false;
};

TEST_F(SoundEngineTest, PendingSoundsFollowTheListenPointAndLeaveOtherStartsAlone)
{
    RZSoundSource* pSource = AddSource(RZSoundSource::kLoop, 0.0f);
    ListeningActor actor;
    // No activation is needed before this, since a successful InitializeSound leaves the engine
    // active.
    mpEngine->StartSoundSource(pSource);
    ASSERT_TRUE(mpEngine->PlayFx(kLongEffect, KWGeoPoint2D(0.0f, 0.0f), 0));
    mpEngine->PlayExclamation(1, kSpeechKey | 0x1234, 3, 0, KWGeoPoint2D(0.0f, 0.0f), &actor);
    ASSERT_EQ(mpEngine->mlistPendingSounds.size(), 3u);
    // The key was passed with 0x1234 in its low half. The engine replaces that half by the
    // expression number, 3, before it looks for the group.
    EXPECT_EQ(Pending(RZSS_EXCLAMATION)->mulId, kSpeechKey | 3);

    // Each step: the listen point, whether the three are heard there.
    struct Step
    {
        float fX;
        bool bHeard;
    };
    // 0 to 50 stays within hearing, so the channels are kept; 5000 stops all three; 6000 checks
    // that they stay silent without being dropped; 10 checks that they start again.
    const Step walk[] = {{0.0f, true}, {50.0f, true}, {5000.0f, false}, {6000.0f, false}, {10.0f, true}};
    std::vector<int32_t> lastChannels(3, -5);
    for (const Step& step : walk)
    {
        mpEngine->SetListenPoint(KWGeoPoint2D(step.fX, 0.0f), 0);
        // SetListenPoint is followed by a turn each time, and the channels are examined only after
        // it.
        mpEngine->Hourglass();
        ASSERT_EQ(mpEngine->mlistPendingSounds.size(), 3u) << step.fX;
        for (size_t i = 0; i < 3; ++i)
        {
            const RZPendingSoundInfo& pending = mpEngine->mlistPendingSounds[i];
            if (step.bHeard)
            {
                // An assertion that ends the case, because Mix_Playing with -1 would count all the
                // channels and the next check would say nothing about this sound.
                ASSERT_GE(pending.mslChannel, 0) << step.fX << " " << i;
                EXPECT_NE(Mix_Playing(pending.mslChannel), 0);
            }
            else
                EXPECT_EQ(pending.mslChannel, RZPendingSoundInfo::kNotPlaying) << step.fX << " " << i;
            lastChannels[i] = pending.mslChannel;
        }
        EXPECT_EQ(PlayingChannels(), step.bHeard ? 3 : 0) << step.fX;
    }

    // The effect's channel ends and a menu sound takes it: walking away must
    // neither halt nor re-volume the newcomer.
    RZPendingSoundInfo* pFx = Pending(RZSS_FX);
    const int32_t slChannel = pFx->mslChannel;
    // Halted behind the engine's back: the pending effect still holds this channel number although
    // its sound is over.
    Mix_HaltChannel(slChannel);
    RZSoundCacheEntry* pShort = mpEngine->GetFXSample(true, kShortEffect, 0);
    // The mixer takes the lowest free channel. The other two sounds hold theirs, so the one just
    // halted is chosen. Endless loops and no time limit keep the newcomer playing.
    ASSERT_EQ(Mix_PlayChannelTimed(-1, pShort->mpChunk, -1, -1), slChannel);
    // The sound was started directly on the mixer, so the engine's channel record has to be told.
    // That record, now a menu sound, is what shows that the pending effect no longer owns the
    // channel.
    mpEngine->UpdateChannelInfo(slChannel, RZSS_MENU, pShort, nullptr, nullptr, 0);
    // 77 serves as a mark: had the engine set the volume for the effect's distance, the value
    // would have changed.
    Mix_Volume(slChannel, 77);
    // Still within hearing, so this turn is one in which the pending sounds have their volumes
    // adjusted.
    mpEngine->SetListenPoint(KWGeoPoint2D(60.0f, 0.0f), 0);
    mpEngine->Hourglass();
    EXPECT_EQ(Mix_Volume(slChannel, -1), 77);
    mpEngine->SetListenPoint(KWGeoPoint2D(5000.0f, 0.0f), 0);
    mpEngine->Hourglass();
    EXPECT_NE(Mix_Playing(slChannel), 0);
    EXPECT_EQ(Mix_Volume(slChannel, -1), 77);
    EXPECT_EQ(pFx->mslChannel, RZPendingSoundInfo::kNotPlaying);
    EXPECT_EQ(PlayingChannels(), 1);
    // Heard again, it starts anew on a free channel.
    mpEngine->SetListenPoint(KWGeoPoint2D(0.0f, 0.0f), 0);
    mpEngine->Hourglass();
    // The source, the effect and the speech have started again beside the menu sound, which makes
    // four.
    EXPECT_EQ(PlayingChannels(), 4);
    EXPECT_NE(Pending(RZSS_FX)->mslChannel, slChannel);
}

TEST_F(SoundEngineTest, PendingSoundsExpireByTheirLengthValueAcrossTheTickWrap)
{
    ListeningActor actor;
    struct Case
    {
        uint32_t ulStart;
        uint32_t ulLastKept;  // the last tick at which it is still pending
    };
    // Length value 40000 for the long tone.
    const Case cases[] = {{1000, 40999}, {0xFFFFFF00u, 0xFFFFFF00u + 39999u}, {0xFFFF0000u, 0xFFFF0000u + 39999u}};
    for (const Case& c : cases)
    {
        actor.mvecFinished.clear();
        FakeClock::mulNow = c.ulStart;
        // Said 9000 px away on purpose: an ordinary speech would be out of hearing there.
        mpEngine->PlayExclamation(0, kSpeechKey, 3, 0, KWGeoPoint2D(9000.0f, 0.0f), &actor);
        ASSERT_TRUE(mpEngine->PlayFx(kLongEffect, KWGeoPoint2D(0.0f, 0.0f), 0));
        mpEngine->Hourglass();
        ASSERT_EQ(mpEngine->mlistPendingSounds.size(), 2u);
        EXPECT_EQ(mpEngine->mlistPendingSounds[0].mulStart, c.ulStart);
        EXPECT_EQ(mpEngine->mlistPendingSounds[0].mulLength, 40000u);
        // Group 0 speaks at the listen point, wherever it was said.
        EXPECT_GE(mpEngine->mlistPendingSounds[0].mslChannel, 0);
        FakeClock::mulNow = c.ulLastKept;
        mpEngine->Hourglass();
        EXPECT_EQ(mpEngine->mlistPendingSounds.size(), 2u) << c.ulStart;
        EXPECT_TRUE(actor.mvecFinished.empty());
        // One tick more brings the difference to exactly 40000, which already counts as over.
        FakeClock::mulNow = c.ulLastKept + 1;
        mpEngine->Hourglass();
        EXPECT_TRUE(mpEngine->mlistPendingSounds.empty()) << c.ulStart;
        // The actor is told once, with the expression number and not the full speech id.
        EXPECT_EQ(actor.mvecFinished, std::vector<uint16_t>{3});
        // Its channel is left to end by itself.
        EXPECT_EQ(PlayingChannels(), 2);
        // Mixing is frozen, so the two channels would never end by themselves and would spoil the
        // count of the next case.
        Mix_HaltChannel(-1);
    }
}

TEST_F(SoundEngineTest, SourcesExpireByTheirKindAndKeepOnePendingSound)
{
    RZSoundSource* pLoop = AddSource(RZSoundSource::kLoop, 0.0f);
    RZSoundSource* pOnce = AddSource(RZSoundSource::kOnce, 0.0f);
    RZSoundSource* pPause = AddSource(RZSoundSource::kIntermittent, 0.0f);
    pPause->muwMinimumDelay = 10;
    pPause->muwMaximumDelay = 20;
    RZSoundSource* pGone = AddSource(RZSoundSource::kSelfDeleting, 0.0f);
    // The scripted draw of 0.5 fixes the pause between 10 and 20 turns: 10 + 0.5 x 10 = 15.
    RandomScript::Set({0.5f});
    mpEngine->Activate(nullptr);
    // Activating again, or starting a source that plays, adds nothing.
    mpEngine->Activate(nullptr);
    mpEngine->StartSoundSource(pLoop);
    mpEngine->ActivateSoundSource(pOnce);
    EXPECT_EQ(mpEngine->mlistPendingSounds.size(), 4u);
    mpEngine->Hourglass();
    EXPECT_EQ(PlayingChannels(), 4);
    // Sources start in the order they were added and take the lowest free channels, so channel 0
    // is the loop's and channel 1 the one-shot's.
    EXPECT_TRUE(mpEngine->marrayChannels[0].mpEntry->mbLoop);
    EXPECT_FALSE(mpEngine->marrayChannels[1].mpEntry->mbLoop);

    // Exactly the length value of the long tone, so each source that can expire does so in the
    // next turn.
    FakeClock::mulNow += 40000;
    mpEngine->Hourglass();
    // The loop stays; the others ran out.
    ASSERT_EQ(mpEngine->mlistPendingSounds.size(), 1u);
    EXPECT_EQ(mpEngine->mlistPendingSounds[0].mpObject, pLoop);
    EXPECT_FALSE(pOnce->mbActive);
    EXPECT_TRUE(pPause->mbActive);
    EXPECT_EQ(pPause->muwCountdown, 15);
    // The slot is emptied and not removed, so the indices of the other sources still hold. From
    // here pGone may only be compared as an address, since the source behind it is deleted.
    EXPECT_EQ(mpEngine->mpSourceManager->GetSources().Get(3), nullptr);
    // The deleted source's channel went with it; the others play out.
    for (int32_t sl = 0; sl < mpEngine->marrayChannels.Size(); ++sl)
        EXPECT_NE(mpEngine->marrayChannels[sl].mpObject, pGone);
    EXPECT_EQ(PlayingChannels(), 3);

    // The pause counts down by turns, then the source plays again.
    for (int i = 0; i < 15; ++i)
        mpEngine->Hourglass();
    // The countdown of 15 needs 15 turns to reach zero, and the source starts in the 16th. It is
    // counted in turns of the engine: the clock stands still meanwhile.
    EXPECT_FALSE(mpEngine->IsSoundSourcePending(pPause));
    mpEngine->Hourglass();
    EXPECT_TRUE(mpEngine->IsSoundSourcePending(pPause));
}

TEST_F(SoundEngineTest, DeactivatingAndDeletingSourcesDropTheirSounds)
{
    RZSoundSource* pLoop = AddSource(RZSoundSource::kLoop, 0.0f);
    RZSoundSource* pOther = AddSource(RZSoundSource::kLoop, 0.0f);
    mpEngine->Activate(nullptr);
    mpEngine->Hourglass();
    ASSERT_EQ(PlayingChannels(), 2);
    const int32_t slChannel = mpEngine->mlistPendingSounds[0].mslChannel;

    // Removes the pending sound and halts its channel, but leaves mbActive as it was.
    mpEngine->DeactivateSoundSource(pLoop);
    EXPECT_FALSE(mpEngine->IsSoundSourcePending(pLoop));
    EXPECT_EQ(Mix_Playing(slChannel), 0);
    // Still flagged active: activating does nothing.
    EXPECT_TRUE(pLoop->mbActive);
    mpEngine->ActivateSoundSource(pLoop);
    EXPECT_FALSE(mpEngine->IsSoundSourcePending(pLoop));

    // A finished channel reused by an effect is not the source's to halt.
    pLoop->mbActive = false;
    // With the flag cleared by hand the source can be started again. It is appended to the list,
    // so it now stands at index 1, behind the other source.
    mpEngine->ActivateSoundSource(pLoop);
    mpEngine->Hourglass();
    const int32_t slLoop = mpEngine->mlistPendingSounds[1].mslChannel;
    Mix_HaltChannel(slLoop);
    // The effect gets the lowest free channel, which is the one just halted. Two pending entries
    // then carry the same channel number, and only the channel record says whose it is.
    ASSERT_TRUE(mpEngine->PlayFx(kLongEffect, KWGeoPoint2D(0.0f, 0.0f), 0));
    mpEngine->Hourglass();
    ASSERT_EQ(mpEngine->mlistPendingSounds[2].mslChannel, slLoop);
    mpEngine->DeactivateSoundSource(pLoop);
    EXPECT_NE(Mix_Playing(slLoop), 0);

    EXPECT_TRUE(mpEngine->DeleteSoundSource(pOther));
    // Only the effect is left.
    ASSERT_EQ(mpEngine->mlistPendingSounds.size(), 1u);
    EXPECT_EQ(mpEngine->mlistPendingSounds[0].mType, RZSS_FX);
    // As with a source that deletes itself, the slot stays behind as null.
    EXPECT_EQ(mpEngine->mpSourceManager->GetSources().Get(1), nullptr);
    for (int32_t sl = 0; sl < mpEngine->marrayChannels.Size(); ++sl)
        EXPECT_NE(mpEngine->marrayChannels[sl].mType, RZSS_SOURCE);
    // Deleting no source counts as success.
    EXPECT_TRUE(mpEngine->DeleteSoundSource(nullptr));
}

TEST_F(SoundEngineTest, EightChannelsServeEffectsAndPendingSoundsWait)
{
    // Short effects only enter the queue here. They get their channels in the next turn, so more
    // can be queued than there are channels.
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(mpEngine->PlayFx(kShortEffect, KWGeoPoint2D(0.0f, 0.0f), 0));
    EXPECT_EQ(glFxToPlay.size(), 9u);
    ASSERT_TRUE(mpEngine->PlayFx(kLongEffect, KWGeoPoint2D(0.0f, 0.0f), 0));
    mpEngine->Hourglass();
    // The ninth effect is lost; the pending sound waits for a channel.
    EXPECT_TRUE(glFxToPlay.empty());
    // The queue is served before the pending sounds, so eight of the short effects take all the
    // channels. Had the pending sound gone first, only seven of them would have played.
    EXPECT_EQ(PlayingChannels(), 8);
    EXPECT_EQ(mpEngine->mlistPendingSounds[0].mslChannel, RZPendingSoundInfo::kToStart);
    mpEngine->Hourglass();
    EXPECT_EQ(mpEngine->mlistPendingSounds[0].mslChannel, RZPendingSoundInfo::kToStart);
    // The only free channel from here on, so the waiting sound must turn up on 5.
    Mix_HaltChannel(5);
    mpEngine->Hourglass();
    EXPECT_EQ(mpEngine->mlistPendingSounds[0].mslChannel, 5);
    EXPECT_EQ(mpEngine->marrayChannels[5].mType, RZSS_FX);
}

TEST_F(SoundEngineTest, EffectsAreRefusedOnOtherFloorsAndUnknownOnes)
{
    BandedWorld world;
    // RZSoundEngine's static pointer, which the engine asks for floors, and not the fixture's
    // member of the same name. From here on the floor follows from y.
    RZSoundEngine::mpEngine = &world;
    ListeningActor actor;
    struct Case
    {
        uint32_t ulId;
        float fY;
        bool bResult;
        size_t ulQueued;   // glFxToPlay
        size_t ulPending;
    };
    // False means refused: another floor, or an id without a group. True does not promise a sound,
    // for the effect at y 900 is on the listener's floor and accepted, yet too far away to be
    // queued.
    const Case cases[] = {
        {kShortEffect, 10.0f, true, 1, 0},  {kShortEffect, 1010.0f, false, 0, 0},
        {kLongEffect, 10.0f, true, 0, 1},   {kLongEffect, 1010.0f, false, 0, 0},
        {99, 10.0f, false, 0, 0},           {kShortEffect, 900.0f, true, 0, 0},  // too far to be heard
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(mpEngine->PlayFx(c.ulId, KWGeoPoint2D(0.0f, c.fY), 0), c.bResult) << c.ulId << " " << c.fY;
        EXPECT_EQ(glFxToPlay.size(), c.ulQueued) << c.ulId << " " << c.fY;
        EXPECT_EQ(mpEngine->mlistPendingSounds.size(), c.ulPending) << c.ulId << " " << c.fY;
        // Both lists are emptied so that each row's counts start from zero.
        glFxToPlay.clear();
        mpEngine->mlistPendingSounds.clear();
    }
    // Speech on another floor is queued like any other.
    mpEngine->PlayExclamation(1, kSpeechKey, 3, 0, KWGeoPoint2D(0.0f, 1010.0f), &actor);
    // It is kept although the listener is on floor 0 and y 1010 lies on floor 1, where the same
    // position made an effect fail.
    EXPECT_EQ(mpEngine->mlistPendingSounds.size(), 1u);
}

TEST_F(SoundEngineTest, SpeechStopsWithoutTellingAndAnInactiveEngineTellsAtOnce)
{
    ListeningActor speaking, silent;
    mpEngine->PlayExclamation(1, kSpeechKey, 3, 0, KWGeoPoint2D(0.0f, 0.0f), &speaking);
    mpEngine->PlayExclamation(1, kSpeechKey, 3, 0, KWGeoPoint2D(0.0f, 0.0f), &silent);
    mpEngine->Hourglass();
    ASSERT_EQ(PlayingChannels(), 2);
    // Both speeches have the same key and expression; the actor alone decides which one is
    // stopped.
    EXPECT_TRUE(mpEngine->StopExclamation(&speaking));
    EXPECT_EQ(PlayingChannels(), 1);
    EXPECT_EQ(mpEngine->mlistPendingSounds.size(), 1u);
    // Its channel ended: not speaking any more.
    Mix_HaltChannel(mpEngine->mlistPendingSounds[0].mslChannel);
    // The result tells whether the actor was still heard. False is returned here, yet the
    // left-over entry is removed all the same, as the empty list shows.
    EXPECT_FALSE(mpEngine->StopExclamation(&silent));
    EXPECT_TRUE(mpEngine->mlistPendingSounds.empty());
    EXPECT_FALSE(mpEngine->StopExclamation(&silent));
    EXPECT_TRUE(speaking.mvecFinished.empty());
    EXPECT_TRUE(silent.mvecFinished.empty());

    BandedWorld world;
    RZSoundEngine::mpEngine = &world;
    mpEngine->Deactivate(false);
    // True although this actor has nothing pending: while inactive the engine answers without
    // searching.
    EXPECT_TRUE(mpEngine->StopExclamation(&speaking));
    // On any floor, and nothing is queued.
    mpEngine->PlayExclamation(1, kSpeechKey, 3, 0, KWGeoPoint2D(0.0f, 0.0f), &speaking);
    mpEngine->PlayExclamation(1, kSpeechKey, 4, 0, KWGeoPoint2D(0.0f, 1010.0f), &speaking);
    // Without an actor there is nobody to tell, and the call must simply pass.
    mpEngine->PlayExclamation(1, kSpeechKey, 5, 0, KWGeoPoint2D(0.0f, 0.0f), nullptr);
    EXPECT_EQ(speaking.mvecFinished, (std::vector<uint16_t>{3, 4}));
    EXPECT_TRUE(mpEngine->mlistPendingSounds.empty());
    // Reported as played, though nothing is queued, so a caller cannot tell an inactive engine
    // from the result.
    EXPECT_TRUE(mpEngine->PlayFx(kShortEffect, KWGeoPoint2D(0.0f, 0.0f), 0));
    EXPECT_TRUE(glFxToPlay.empty());
}

TEST_F(SoundEngineTest, DeactivationStopsWhatPlaysButMenuSounds)
{
    RZSoundSource* pLoop = AddSource(RZSoundSource::kLoop, 0.0f);
    mpEngine->AddSoundEntry(0x20001, "long.wav", mpEngine->mmapMenuSamples);
    mpEngine->Activate(nullptr);
    ASSERT_TRUE(mpEngine->PlayFx(kLongEffect, KWGeoPoint2D(0.0f, 0.0f), 0));
    mpEngine->Hourglass();
    ASSERT_EQ(PlayingChannels(), 2);

    // False asks for the partial deactivation: playing and pending sounds go, the sources stay
    // with the manager. True, used further down, removes the sources as well.
    mpEngine->Deactivate(false);
    EXPECT_FALSE(mpEngine->mbActive);
    EXPECT_TRUE(mpEngine->mlistPendingSounds.empty());
    EXPECT_EQ(PlayingChannels(), 0);
    for (int32_t sl = 0; sl < mpEngine->marrayChannels.Size(); ++sl)
        EXPECT_EQ(mpEngine->marrayChannels[sl].mType, RZSS_NOTHING);
    // Nothing happens in a turn while inactive.
    mpEngine->Hourglass();
    EXPECT_TRUE(mpEngine->mlistPendingSounds.empty());
    // The partial one keeps the sources, which the activation starts again.
    EXPECT_EQ(mpEngine->mpSourceManager->GetSources().Get(0), pLoop);
    // Works because the partial deactivation left the source's active flag set, and activation
    // starts the sources by that flag.
    mpEngine->Activate(nullptr);
    EXPECT_TRUE(mpEngine->IsSoundSourcePending(pLoop));
    mpEngine->Hourglass();

    // The menus' sounds play on over the end of a mission.
    ASSERT_TRUE(mpEngine->PlayMenuSound(0x20001));
    // An id without a menu sample is refused, and it takes no channel.
    EXPECT_FALSE(mpEngine->PlayMenuSound(0x20000));
    ASSERT_EQ(PlayingChannels(), 2);
    ASSERT_EQ(mpEngine->marrayChannels[1].mType, RZSS_MENU);
    // 128 is the mixer's highest volume; the position of the listener plays no part.
    EXPECT_EQ(Mix_Volume(1, -1), 128);
    mpEngine->Deactivate(true);
    EXPECT_EQ(mpEngine->mpSourceManager->GetSources().Size(), 0);
    EXPECT_TRUE(mpEngine->mlistPendingSounds.empty());
    EXPECT_EQ(PlayingChannels(), 1);
    EXPECT_NE(Mix_Playing(1), 0);
}

TEST_F(SoundEngineTest, ActivationStartsSourcesResetsPressuresAndReportsLeftEffects)
{
    AddSource(RZSoundSource::kLoop, 0.0f, false);
    RZSoundSource* pOn = AddSource(RZSoundSource::kLoop, 0.0f);
    // Values that differ from those an activation leaves behind, so that the checks below show it
    // really reset them.
    mpEngine->mulAlertPressure = 200;
    mpEngine->mbJingleFinished = true;
    ASSERT_TRUE(mpEngine->PlayFx(kShortEffect, KWGeoPoint2D(0.0f, 0.0f), 0));
    const std::string strErr = Err([&] { mpEngine->Activate(nullptr); });
    EXPECT_NE(strErr.find("Fx to play list not empty at sound activation !"), std::string::npos);
    // One and not two: the source added with its flag off is not started.
    EXPECT_EQ(mpEngine->mlistPendingSounds.size(), 1u);
    EXPECT_EQ(mpEngine->mlistPendingSounds[0].mpObject, pOn);
    EXPECT_EQ(mpEngine->mulAlertPressure, 0u);
    EXPECT_TRUE(mpEngine->mbMusicModeChange);
    EXPECT_FALSE(mpEngine->mbJingleFinished);
    EXPECT_TRUE(mpEngine->mbActive);
}

TEST_F(SoundEngineTest, CombatEffectsPlayTheTablesIds)
{
    struct Case
    {
        bool bStrike;
        uint32_t ulKind, ulFirst, ulSecond;
        float fDraw;
        uint32_t ulId;
    };
    // Each row gives the arguments, the scripted random number and the id the tables must lead to.
    // Draws such as 0.99 and 0.49 select among the variants of one combination of materials.
    const Case cases[] = {
        {true, 0, 0, 0, 0.0f, 0},    {true, 0, 2, 1, 0.99f, 11},  {true, 1, 3, 3, 0.5f, 39},
        {true, 2, 1, 2, 0.49f, 50},  {false, 0, 0, 0, 0.0f, 30},  {false, 1, 3, 2, 0.0f, 53},
        {false, 2, 1, 1, 0.0f, 58},
    };
    for (const Case& c : cases)
    {
        // The map holds plain pointers, so the entries are deleted before it is cleared.
        // Afterwards the expected id is the only one loaded, and choosing any other would leave
        // all the channels silent.
        for (auto& entry : mpEngine->mmapCombatSamples)
            delete entry.second;
        mpEngine->mmapCombatSamples.clear();
        mpEngine->AddSoundEntry(c.ulId, "long.wav", mpEngine->mmapCombatSamples);
        RandomScript::Set({c.fDraw});
        const KWGeoPoint2D at(0.0f, 0.0f);
        EXPECT_TRUE(c.bStrike ? mpEngine->PlayStrikeFx(c.ulKind, c.ulFirst, c.ulSecond, at)
                              : mpEngine->PlayImpactFx(c.ulKind, c.ulFirst, c.ulSecond, at));
        EXPECT_EQ(PlayingChannels(), 1) << c.ulId;
        Mix_HaltChannel(-1);
        // The channel record still points at the entry that the next row deletes, so the records
        // are brought up to date after the halt.
        mpEngine->UpdateAllChannelsInfo();
    }
    // Out of hearing, or materials the tables lack.
    EXPECT_FALSE(mpEngine->PlayImpactFx(1, 3, 2, KWGeoPoint2D(5000.0f, 0.0f)));
    // The kind is valid, but 4 lies outside the materials; such a lookup has to fail instead of
    // reading past the table.
    EXPECT_FALSE(mpEngine->PlayImpactFx(0, 4, 0, KWGeoPoint2D(0.0f, 0.0f)));
    EXPECT_FALSE(mpEngine->PlayStrikeFx(0, 0, 4, KWGeoPoint2D(0.0f, 0.0f)));
    EXPECT_EQ(PlayingChannels(), 0);
    mpEngine->Deactivate(false);
    // Inactive, so it is accepted without a lookup: the sample of the last row, 58, is the only
    // one still loaded.
    EXPECT_TRUE(mpEngine->PlayImpactFx(0, 0, 0, KWGeoPoint2D(0.0f, 0.0f)));
}

TEST_F(SoundEngineTest, InformationOfSettings)
{
    RZSoundSettings settings;
    settings.mType = RZSS_FX;
    settings.mulId = kLongEffect;
    // The result is the length value, four per millisecond, so ten seconds give 40000.
    EXPECT_EQ(mpEngine->GetSampleLengthMs(settings), 40000u);
    settings.mulId = 99;
    EXPECT_EQ(mpEngine->GetSampleLengthMs(settings), 0u);
    EXPECT_FALSE(mpEngine->GetSoundPriority(settings));
    EXPECT_EQ(mpEngine->GetStreamRelativePosition(), 0.0f);
    EXPECT_FALSE(mpEngine->Is3DAvailable());
    EXPECT_FALSE(mpEngine->IsEAXAvailable());
    ASSERT_TRUE(mpEngine->PlayFx(kLongEffect, KWGeoPoint2D(0.0f, 0.0f), 0));
    RZsampleCacheStats stats[4];
    int iPending = 0;
    mpEngine->GetCacheStats(stats, iPending);
    EXPECT_EQ(iPending, 1);
}

TEST_F(SoundEngineTest, ForwardersReachTheEngineUntilItGoes)
{
    RZSoundSource* pSource = AddSource(RZSoundSource::kLoop, 0.0f, false);
    ListeningActor actor;
    RZElementsSound& elements = RZElementsSound::Get();
    // The id is the source's index in the manager's array, which makes the first one 0. A missing
    // source therefore needs a value of its own, kuwNoSource.
    EXPECT_EQ(elements.GetSoundSourceID(pSource), 0);
    EXPECT_EQ(elements.GetSoundSource(0), pSource);
    EXPECT_EQ(elements.GetSoundSourceID(nullptr), RZElementsSound::kuwNoSource);
    // The none id is no lookup, and so no report.
    EXPECT_EQ(Err([&] { EXPECT_EQ(elements.GetSoundSource(RZElementsSound::kuwNoSource), nullptr); }), "");
    elements.ActivateSoundSource(pSource);
    EXPECT_TRUE(mpEngine->IsSoundSourcePending(pSource));
    elements.DeactivateSoundSource(pSource);
    EXPECT_FALSE(mpEngine->IsSoundSourcePending(pSource));
    elements.PlayExclamation(1, kSpeechKey, 3, 0, KWGeoPoint2D(0.0f, 0.0f), &actor);
    EXPECT_EQ(mpEngine->mlistPendingSounds.size(), 1u);
    elements.StopExclamation(&actor);
    EXPECT_TRUE(mpEngine->mlistPendingSounds.empty());
    RZSpriteSound::Play(kLongEffect, KWGeoPoint2D(0.0f, 0.0f), 0);
    EXPECT_EQ(mpEngine->mlistPendingSounds.size(), 1u);
    EXPECT_NE(RZAISound::mpSound, nullptr);

    // The lock has to go first here too, since closing the mixer waits for its thread.
    mpFrozen.reset();
    mpEngine.reset();
    EXPECT_EQ(RZSound::mpSound, nullptr);
    EXPECT_EQ(RZSpriteSound::mpSound, nullptr);
    EXPECT_EQ(RZElementsSound::mpSound, nullptr);
    EXPECT_EQ(RZAISound::mpSound, nullptr);
    // With its pointer cleared the forwarder must do nothing, so callers may still use it after
    // the engine has gone.
    RZSpriteSound::Play(kLongEffect, KWGeoPoint2D(0.0f, 0.0f), 0);
    EXPECT_EQ(RZElementsSound::Get().GetSoundSourceID(pSource), RZElementsSound::kuwNoSource);
}

TEST_F(SoundEngineTest, TheLevelsSourcesRegisterTheirSamples)
{
    ASSERT_TRUE(sound_test::WriteFixture("snd.bin", "s.sound_chunk([s.sound_source(41, kind=1, glob=1), "
                                                    "s.sound_source(42, kind=0, glob=1, active=0)])"));
    // A leftover count, to show that loading a level's sources starts the statistics afresh.
    mpEngine->mSourceStats.mulHits = 9;
    {
        KWFile file("snd.bin", KWFile::kModeRead);
        ASSERT_TRUE(file.IsOpen());
        mpEngine->InitializeSoundSourcesFromProtoStream(file);
    }
    const KWArray<RZSoundSource*>& sources = mpEngine->mpSourceManager->GetSources();
    ASSERT_EQ(sources.Size(), 2);
    EXPECT_TRUE(mpEngine->GetSourceCacheEntryForID(41)->mbLoop);
    // The name is built from the sample id, padded to three digits: 42 becomes snd_042.Ogg.
    EXPECT_EQ(mpEngine->GetSourceCacheEntryForID(42)->mstrFileName, "snd_042.Ogg");
    EXPECT_EQ(mpEngine->mSourceStats.mulHits, 0u);
    // A global source is heard on any floor.
    BandedWorld world;
    RZSoundEngine::mpEngine = &world;
    mpEngine->SetListenPoint(KWGeoPoint2D(0.0f, 1500.0f), 1);
    // Made only after the sources were registered. That works because registering a sample does
    // not need its file; it is read when the sound is to play.
    ASSERT_TRUE(MakeTone("Data/Sounds/snd_041.Ogg", "10", 44100, 2, 440));
    mpEngine->Activate(nullptr);
    mpEngine->Hourglass();
    EXPECT_EQ(PlayingChannels(), 1);
    // Loaded from the chunk with its active flag off, so the activation passes it over.
    EXPECT_FALSE(mpEngine->IsSoundSourcePending(sources.Get(1)));
}

TEST_F(SoundEngineTest, SourcesAreCreatedWhileActiveAndResumedWhereTheListenerIs)
{
    auto* pCarried = new RZSoundSource();
    EXPECT_TRUE(mpEngine->CreateSoundSource(pCarried));
    ASSERT_EQ(mpEngine->mpSourceManager->GetSources().Size(), 1);
    RZSoundSource* pLoop = AddSource(RZSoundSource::kLoop, 2000.0f);
    mpEngine->Activate(nullptr);
    mpEngine->Hourglass();
    // The listener is still 2000 px away, far beyond the 400 at which the source falls silent:
    // pending does not mean heard.
    ASSERT_TRUE(mpEngine->IsSoundSourcePending(pLoop));
    mpEngine->SuspendAllSoundSources();
    EXPECT_FALSE(mpEngine->IsSoundSourcePending(pLoop));

    KWGeoPoint2D listen(2000.0f, 0.0f);
    mpEngine->ResumeAllSoundSources(listen, 0);
    // The repeated call must not add a second pending sound for the same source.
    mpEngine->ResumeAllSoundSources(listen, 0);
    EXPECT_EQ(mpEngine->mlistPendingSounds.size(), 1u);
    mpEngine->Hourglass();
    // Heard only because resuming also moved the listener to the given point; from the old one
    // there would be no channel.
    EXPECT_GE(mpEngine->mlistPendingSounds[0].mslChannel, 0);
    EXPECT_EQ(PlayingChannels(), 1);

    mpEngine->Deactivate(false);
    // May live on the stack because an inactive engine reports success without taking the source
    // over. The unchanged count of 2 below confirms it.
    RZSoundSource notTaken;
    EXPECT_TRUE(mpEngine->CreateSoundSource(&notTaken));
    EXPECT_EQ(mpEngine->mpSourceManager->GetSources().Size(), 2);
}

// Hands out whatever configuration the case has put into mConfig, so that options can be changed
// between two applications.
class ProfileOptions : public RZSoundPlayerProfileManager
{
public:
    RZSoundConfig GetActiveSoundConfig() const override { return mConfig; }
    RZSoundConfig mConfig;
};

TEST_F(SoundEngineTest, NewOptionsReopenTheMixerAndKeepTheMissionGoing)
{
    ProfileOptions profile;
    // The static pointer now refers to a local object, and has to be cleared before that goes out
    // of scope at the end of the case.
    RZSoundPlayerProfileManager::mpManager = &profile;
    RZSoundSource* pLoop = AddSource(RZSoundSource::kLoop, 0.0f);
    ListeningActor actor;
    mpEngine->Activate(nullptr);
    mpEngine->PlayExclamation(1, kSpeechKey, 3, 0, KWGeoPoint2D(0.0f, 0.0f), &actor);
    mpEngine->Hourglass();
    ASSERT_EQ(PlayingChannels(), 2);

    // Unchanged options: the mixer stays open and everything plays on.
    uint32_t ulOut = 0;
    std::string strError;
    // Equal options must not reopen the mixer, for that would cut off every playing sound. The
    // result value starts at 0 to show that the call writes it.
    EXPECT_TRUE(mpEngine->ApplySoundSettings(0, false, ulOut, strError));
    EXPECT_EQ(ulOut, 0xFFFFFFFFu);
    EXPECT_EQ(PlayingChannels(), 2);
    EXPECT_EQ(mpEngine->mlistPendingSounds.size(), 2u);

    // Slow-motion music switched off: closed and opened again, still active,
    // the speech dropped and the source started anew.
    profile.mConfig.mbNoSlowMotionMusic = true;
    // Changed options close the mixer, which waits for its thread; with the lock still held that
    // would never end. Mixing runs freely from here on.
    mpFrozen.reset();
    mpEngine->ApplySoundSettings();
    EXPECT_FALSE(mpEngine->mbSlowMotionMusicAllowed);
    EXPECT_TRUE(mpEngine->mbInitialized);
    EXPECT_TRUE(mpEngine->mbActive);
    // Activation only makes the source pending. It gets a channel in the next turn, after which
    // one is playing.
    EXPECT_EQ(PlayingChannels(), 0);
    ASSERT_EQ(mpEngine->mlistPendingSounds.size(), 1u);
    EXPECT_EQ(mpEngine->mlistPendingSounds[0].mpObject, pLoop);
    mpEngine->Hourglass();
    EXPECT_EQ(PlayingChannels(), 1);

    RZSoundPlayerProfileManager::mpManager = nullptr;
}

using SoundEngineOpenTest = SoundFolderTest;

// Builds its engines itself, each in a block of its own, so that the destructor closes the mixer
// before the next one opens it with other settings.
TEST_F(SoundEngineOpenTest, OpeningTheMixerWithAndWithoutSoundOr3D)
{
    const bool bSound = gGlobalOptions.mbSound;
    std::string strError;
    {
        gGlobalOptions.mbSound = false;
        RZSound engine;
        EXPECT_EQ(RZSound::mpSound, &engine);
        // Sound switched off is no error: the call succeeds and keeps the device number, but the
        // mixer stays closed.
        EXPECT_TRUE(engine.InitializeSound(3, false, strError));
        EXPECT_FALSE(engine.mbInitialized);
        EXPECT_EQ(engine.muwDeviceNumber, 3);
        EXPECT_TRUE(engine.PlayMenuSound(1));
        EXPECT_TRUE(engine.InitializeSoundEngine(strError));
    }
    {
        gGlobalOptions.mbSound = true;
        RZSound engine;
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(engine.InitializeSound(0, true, strError));
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                      "Want to use 3D sound on a device that doesn't support it !"),
                  std::string::npos);
        EXPECT_EQ(strError, "Want to use 3D sound on a device that doesn't support it !");
        // Played as without 3D: the engine is up and processes world sounds.
        EXPECT_TRUE(engine.mbInitialized);
        EXPECT_TRUE(engine.mbActive);
        // The wish for 3D is dropped, not the sound: the call returns true and the message is only
        // a warning.
        EXPECT_FALSE(engine.mb3DWanted);
        EXPECT_EQ(engine.mulChannelCount, 8u);
        EXPECT_EQ(engine.marrayChannels.Size(), 8);
        int iFrequency = 0, iChannels = 0;
        Uint16 uwFormat = 0;
        ASSERT_NE(Mix_QuerySpec(&iFrequency, &uwFormat, &iChannels), 0);
        EXPECT_EQ(iFrequency, 44100);
        EXPECT_EQ(uwFormat, AUDIO_S16LSB);
        EXPECT_EQ(iChannels, 2);
        // -1 asks for the number of channels without changing it.
        EXPECT_EQ(Mix_AllocateChannels(-1), 8);
    }
    {
        // The banks of the sounds folder; no speech without the localized resources.
        ASSERT_TRUE(sound_test::WriteFixtures(
            {{"Data/Sounds/vintrane.fxg", "s.bank([{'kind': 2, 'id': 30, 'name': b'single'}])"},
             {"Data/Sounds/Menu/menu.fxg", "s.bank([{'kind': 0, 'id': 2, 'variants': [b'on', b'off']}])"}}));
        RZSound engine;
        EXPECT_TRUE(engine.InitializeSoundEngine(strError));
        EXPECT_TRUE(engine.mbInitialized);
        EXPECT_TRUE(engine.mbActive);
        EXPECT_EQ(engine.mmapFXGroups.count(30), 1u);
        EXPECT_EQ(engine.mmapMenuSamples.count(0x20001), 1u);
        EXPECT_TRUE(engine.mmapSpeechGroups.empty());
    }
    // The destructor closed the mixer.
    EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
    // SDL reads SDL_AUDIODRIVER when the audio subsystem starts, so it has to be shut down for the
    // driver name set below to have any effect.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    {
        // No device: the error text says why, and nothing is open.
        const char* pszDriver = std::getenv("SDL_AUDIODRIVER");
        // Copied, because setenv may invalidate the string that getenv returned.
        const std::string strDriver = pszDriver != nullptr ? pszDriver : "";
        setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
        RZSound engine;
        EXPECT_FALSE(engine.InitializeSoundEngine(strError));
        // Searching backwards from position 0 can only match at the start, so this checks the
        // prefix and leaves SDL's own wording open.
        EXPECT_EQ(strError.rfind("SDL_InitSubsystem: ", 0), 0u) << strError;
        EXPECT_FALSE(engine.mbInitialized);
        EXPECT_TRUE(engine.PlayMenuSound(0x20001));
        // Applying options after a failed opening must be harmless and must not mark the engine as
        // initialized.
        engine.ApplySoundSettings();
        EXPECT_FALSE(engine.mbInitialized);
        setenv("SDL_AUDIODRIVER", strDriver.c_str(), 1);
    }
    gGlobalOptions.mbSound = bSound;
}
}  // namespace
