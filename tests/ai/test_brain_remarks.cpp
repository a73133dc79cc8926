// Remarks on real NPC bodies: the records that keep a remark from repeating
// (per voice and kind, per speaker, for everyone), their pruning, the speech
// variants, the refusals and the error texts, the remark that nothing plays;
// calls for help across the camps, and surrender to the nearest gun.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BrainTestSupport.h"
#include "RZElementActorSoldier.h"
#include "RZElementsGame.h"
#include "RZGlobalOptions.h"
#include "RZElementsLocalizedResources.h"
#include "RZElementsSound.h"
#include "RZSectorBuilding.h"
#include "RZSequence.h"
#include "RZSequenceElement.h"
#include "RZSequenceElementGeneric.h"
#include "RZStateHuman.h"

using AI = RZArtificialIntelligence;
using brain_test::BrainWorld;
using brain_test::TestBrain;

namespace
{
// Stands in for the sound system from its construction to its destruction by setting the static
// pointer. It notes what is asked for and ends no sound by itself, so a remark goes on until a
// test calls SoundIsFinished.
class RemarkSound : public RZElementsSound
{
public:
    RemarkSound() { mpSound = this; }
    ~RemarkSound() override { mpSound = nullptr; }
    struct Played
    {
        uint32_t mulGroup;
        uint32_t mulSpeech;
        uint16_t muwExpression;
        int32_t mslVariant;
        RZElementActor* mpActor;
    };
    void PlayExclamation(uint32_t ulGroup, uint32_t ulSpeech, uint16_t uwExpression, int32_t slVariant,
                         const KWGeoPoint2D&, RZElementActor* pActor) override
    {
        mvecPlayed.push_back({ulGroup, ulSpeech, uwExpression, slVariant, pActor});
    }
    void StopExclamation(RZElementActor* pActor) override { mvecStopped.push_back(pActor); }
    std::vector<Played> mvecPlayed;
    std::vector<RZElementActor*> mvecStopped;
};

// Supplies the number of variants a test sets, and builds each text out of its arguments. The text
// "5/3/2" thus shows that speech 5, expression 3 and variant 2 were asked for.
class Resources : public RZElementsLocalizedResources
{
public:
    Resources() { mpResources = this; }
    ~Resources() override { mpResources = nullptr; }
    uint32_t GetNumberOfVariants(uint32_t, uint32_t) const override { return mulVariants; }
    bool GetExpression(uint32_t ulSpeech, uint32_t ulExpression, int32_t slVariant, std::wstring& text) const override
    {
        text = std::to_wstring(ulSpeech) + L"/" + std::to_wstring(ulExpression) + L"/" + std::to_wstring(slVariant);
        return true;
    }
    uint32_t mulVariants = 0;
};

// Catches the texts meant for the screen. The two vectors grow together, so the same index gives a
// text and how long it is shown.
class Game : public RZElementsGame
{
public:
    Game() { mpGame = this; }
    ~Game() override { mpGame = nullptr; }
    void DisplayInfoText(const std::wstring& text, uint32_t ulTicks) override
    {
        mvecTexts.push_back(text);
        mvecTicks.push_back(ulTicks);
    }
    std::vector<std::wstring> mvecTexts;
    std::vector<uint32_t> mvecTicks;
};

// An engine whose list of soldiers the tests fill themselves. A call for help finds its candidates
// there, in the order they were inserted.
class SoldierList : public RZAIEngine
{
public:
    SoldierList() { mpEngine = this; }
    ~SoldierList() override { mpEngine = nullptr; }
    const KWArray<RZElementActorSoldier*>& GetSoldiers() const override { return marraySoldiers; }
    KWArray<RZElementActorSoldier*> marraySoldiers;
};

class BrainRemarks : public ::testing::Test, public BrainWorld
{
protected:
    // The records live in a static list that outlasts a test, so it is emptied before and after; a
    // record left over would refuse a remark in the next one.
    BrainRemarks() { AI::ClearForbiddenRemarks(); }
    ~BrainRemarks() override { AI::ClearForbiddenRemarks(); }

    // An NPC of the kind with a voice (0: none).
    std::unique_ptr<npc_test::NPC> Speaker(uint32_t ulType, uint32_t ulVoice, float fX = 100.0f)
    {
        auto p = std::make_unique<npc_test::NPC>(ulType);
        // The body gets a bare pointer to its profile. The fixture owns the profiles one by one,
        // so their addresses hold while the vector grows, and they outlast the speakers a test
        // holds as locals.
        mvecProfiles.push_back(std::make_unique<RZProfileHuman>());
        mvecProfiles.back()->mulSpeechID = ulVoice;
        p->GiveState(mvecProfiles.back().get());
        p->PlaceAt(KWGeoPoint2D(fX, 100.0f));
        return p;
    }
    static uint32_t LastRefusal(RZElementActorNPC& npc)
    {
        // The codes pile up in the log, so the last one belongs to the latest refusal. A 0 stands
        // for no refusal so far.
        const std::vector<uint32_t> vec = Brain(npc).Logged(LOGLINE_REMARK_REFUSED);
        return vec.empty() ? 0 : vec.back();
    }
    // Says the remark and lets its sound end at once; the refusal code, 0 if spoken.
    uint32_t SayAndFinish(RZElementActorNPC& npc, RZremark remark, uint16_t uwFlags = 0)
    {
        // The log keeps older refusals as well, so a new one is recognised by its growth and not
        // by its being there.
        const size_t ulBefore = Brain(npc).Logged(LOGLINE_REMARK_REFUSED).size();
        Brain(npc).Say(remark, uwFlags, -1);
        if (Brain(npc).Logged(LOGLINE_REMARK_REFUSED).size() != ulBefore)
            return LastRefusal(npc);
        // The sound ends under the number it was played with, which for a civilian is the remark
        // less 21: remark 22 ends as 1. Without this the speaker would stay busy and its next
        // remark would be refused with code 4.
        npc.SoundIsFinished(static_cast<uint16_t>(npc.IsCivilian() ? remark - 21 : remark));
        return 0;
    }

    RemarkSound mRemarkSound;
    Resources mResources;
    Game mGame;
    std::vector<std::unique_ptr<RZProfileHuman>> mvecProfiles;
};

TEST_F(BrainRemarks, ASpokenRemarkForbidsItselfToTheSameVoiceOfTheSameKindFor200Frames)
{
    auto pSpeaker = Speaker(RZElementType::kSoldier, 7);
    auto pSameVoice = Speaker(RZElementType::kSoldier, 7);
    auto pOtherVoice = Speaker(RZElementType::kSoldier, 8);
    auto pCivilian = Speaker(RZElementType::kCivilian, 7);
    mWorld.mulTick = 1000;
    // Spoken at frame 1000, so the record for voice 7 runs out at 1000 + 200 = 1200.
    EXPECT_EQ(SayAndFinish(*pSpeaker, 1), 0u);
    ASSERT_EQ(mRemarkSound.mvecPlayed.size(), 1u);
    EXPECT_EQ(mRemarkSound.mvecPlayed[0].mulGroup, 1u);
    EXPECT_EQ(mRemarkSound.mvecPlayed[0].mulSpeech, 7u);
    EXPECT_EQ(mRemarkSound.mvecPlayed[0].muwExpression, 1u);
    EXPECT_EQ(mRemarkSound.mvecPlayed[0].mpActor, pSpeaker.get());
    ASSERT_EQ(AI::mlistForbiddenRemarks.Size(), 1);
    const AI::RZforbiddenRemark& record = AI::mlistForbiddenRemarks.GetFirst();
    EXPECT_EQ(record.muwFlags, 0x0001);
    EXPECT_EQ(record.mulSpeechIdentifier, 7u);
    EXPECT_EQ(record.mulCreationId, pSpeaker->mulCreationID);
    EXPECT_TRUE(record.mbSoldier);
    EXPECT_EQ(record.mulExpiryFrame, 1200u);

    // Code 2 is the refusal by a record. It hits the other soldier with voice 7 just as it hits
    // the speaker.
    EXPECT_EQ(SayAndFinish(*pSameVoice, 1), 2u);
    EXPECT_EQ(SayAndFinish(*pSpeaker, 1), 2u);
    // Asked without speaking, because a civilian that says remark 1 would be refused for using the
    // soldiers' set and prove nothing about the record.
    EXPECT_TRUE(Brain(*pCivilian).IsRemarkForbidden(1) == false) << "another kind with that voice";
    // Voice 8 is not covered by the record of voice 7, and by speaking it gets a record of its
    // own.
    EXPECT_EQ(SayAndFinish(*pOtherVoice, 1), 0u);
    EXPECT_EQ(SayAndFinish(*pSameVoice, 1, 0x0008), 0u) << "the records ignored";
    // Remark 2 forbids nothing; remark 4 only for 10 frames.
    EXPECT_EQ(SayAndFinish(*pSameVoice, 2), 0u);
    EXPECT_EQ(SayAndFinish(*pSameVoice, 2), 0u);
    EXPECT_EQ(SayAndFinish(*pSpeaker, 4), 0u);
    EXPECT_EQ(SayAndFinish(*pSameVoice, 4), 2u);
    // Remark 4 was spoken at 1000 for 10 frames, so its record holds to 1010 and is gone at 1011.
    mWorld.mulTick = 1011;
    EXPECT_EQ(SayAndFinish(*pSameVoice, 4), 0u);
    // The record still holds on its last frame, and is gone after it.
    mWorld.mulTick = 1200;
    EXPECT_EQ(SayAndFinish(*pSameVoice, 1), 2u);
    mWorld.mulTick = 1201;
    EXPECT_EQ(SayAndFinish(*pSpeaker, 1), 0u);
}

TEST_F(BrainRemarks, Remark22ForbidsItselfToEveryoneWhoeverSpokeIt)
{
    auto pCivilian = Speaker(RZElementType::kCivilian, 3);
    auto pOtherCivilian = Speaker(RZElementType::kCivilian, 4);
    auto pSoldier = Speaker(RZElementType::kSoldier, 5);
    mWorld.mulTick = 50;
    EXPECT_EQ(SayAndFinish(*pCivilian, 22), 0u);
    ASSERT_EQ(mRemarkSound.mvecPlayed.size(), 1u);
    // Civilians speak from group 2 and soldiers from group 1. The expression is 22 - 21 = 1.
    EXPECT_EQ(mRemarkSound.mvecPlayed[0].mulGroup, 2u);
    EXPECT_EQ(mRemarkSound.mvecPlayed[0].muwExpression, 1u);
    // The flags 0x0006 join 0x0002, which binds civilians, and 0x0004, which binds soldiers, so
    // neither voice nor kind matters any more.
    EXPECT_EQ(AI::mlistForbiddenRemarks.GetFirst().muwFlags, 0x0006);
    EXPECT_EQ(SayAndFinish(*pOtherCivilian, 22), 2u);
    EXPECT_TRUE(Brain(*pSoldier).IsRemarkForbidden(22));
    EXPECT_FALSE(Brain(*pSoldier).IsRemarkForbidden(21));
    // Spoken at 50 with 200 frames to run, the record ends with frame 250.
    mWorld.mulTick = 251;
    EXPECT_FALSE(Brain(*pSoldier).IsRemarkForbidden(22));
    EXPECT_EQ(SayAndFinish(*pOtherCivilian, 22), 0u);
}

TEST_F(BrainRemarks, ForbidRemarkForOneSpeakerOrForTheCallersWholeKind)
{
    auto pSoldier = Speaker(RZElementType::kSoldier, 5);
    auto pOtherSoldier = Speaker(RZElementType::kSoldier, 6);
    auto pCivilian = Speaker(RZElementType::kCivilian, 5);
    // In a record 0x0008 ties the ban to the one speaker. The same value passed to Say means
    // something else, namely that the records are ignored.
    Brain(*pSoldier).ForbidRemark(3, 100, 0x0008);
    EXPECT_TRUE(Brain(*pSoldier).IsRemarkForbidden(3));
    EXPECT_FALSE(Brain(*pOtherSoldier).IsRemarkForbidden(3));
    EXPECT_FALSE(Brain(*pSoldier).IsRemarkForbidden(2)) << "another remark";

    // With 0x1000 the kind comes from the caller: a soldier adds 0x0004 and a civilian 0x0002. The
    // call itself does not say which kind it means.
    Brain(*pSoldier).ForbidRemark(9, 100, 0x1000);
    EXPECT_EQ(AI::mlistForbiddenRemarks.GetLast().muwFlags, 0x1004);
    EXPECT_TRUE(Brain(*pOtherSoldier).IsRemarkForbidden(9));
    EXPECT_FALSE(Brain(*pCivilian).IsRemarkForbidden(9));
    Brain(*pCivilian).ForbidRemark(23, 100, 0x1000);
    EXPECT_EQ(AI::mlistForbiddenRemarks.GetLast().muwFlags, 0x1002);
    EXPECT_TRUE(Brain(*pCivilian).IsRemarkForbidden(23));
    EXPECT_FALSE(Brain(*pSoldier).IsRemarkForbidden(23));

    // The next mission counts its frames from 0 again: no record of this one outlasts it.
    AI::ResetMissionStatics();
    EXPECT_FALSE(Brain(*pCivilian).IsRemarkForbidden(23));
}

TEST_F(BrainRemarks, TheWalkDeletesTheExpiredRecordsItPasses)
{
    auto pSoldier = Speaker(RZElementType::kSoldier, 5);
    mWorld.mulTick = 100;
    // Each remark is forbidden for as many frames as its own number, so from frame 100 they run
    // out at 110, 150, 120 and 180.
    for (uint16_t uw : {10, 50, 20, 80})
        Brain(*pSoldier).ForbidRemark(uw, uw, 0x0008);
    mWorld.mulTick = 130;
    // Remark 0 matches no record, so the search walks the whole list and drops the two that ended
    // before 130. A question about a listed remark may stop early and leave some behind.
    EXPECT_FALSE(Brain(*pSoldier).IsRemarkForbidden(0));
    std::vector<RZremark> vecLeft;
    for (int32_t sl = 0; sl < AI::mlistForbiddenRemarks.Size(); ++sl)
        vecLeft.push_back(AI::mlistForbiddenRemarks.Get(sl).mRemark);
    EXPECT_EQ(vecLeft, (std::vector<RZremark>{50, 80}));
    EXPECT_TRUE(Brain(*pSoldier).IsRemarkForbidden(80));
    mWorld.mulTick = 181;
    EXPECT_FALSE(Brain(*pSoldier).IsRemarkForbidden(80));
    EXPECT_EQ(AI::mlistForbiddenRemarks.Size(), 0);
    // An empty record goes in so that the clearing has something to remove.
    AI::mlistForbiddenRemarks.InsertLast(AI::RZforbiddenRemark{});
    AI::ClearForbiddenRemarks();
    EXPECT_EQ(AI::mlistForbiddenRemarks.Size(), 0);
}

TEST_F(BrainRemarks, VariantsRotateOrAreDrawnAmongThoseTheVoiceHas)
{
    auto pSoldier = Speaker(RZElementType::kSoldier, 5);
    // The rotating variant is a static shared by all speakers, so it is set to a known start.
    AI::muwCurrentSpeechVariant = 0;
    // Flag 0x0800 steps the variant on before using it and wraps at 3, giving 1, 2, 0. The voice
    // has no variants listed at this point, so the rotation does not ask for their number. Remark
    // 2 serves here because it forbids nothing and can be repeated.
    for (int i = 0; i < 3; ++i)
        SayAndFinish(*pSoldier, 2, 0x0800);
    mResources.mulVariants = 4;
    {
        // Without the flag the variant is drawn: 7 modulo the 4 variants gives 3. With none listed
        // it stays -1, and a variant named by the caller is passed through.
        brain_test::ScriptedRandom random({7});
        SayAndFinish(*pSoldier, 2);
    }
    mResources.mulVariants = 0;
    SayAndFinish(*pSoldier, 2);
    Brain(*pSoldier).Say(2, 0, 1);
    std::vector<int32_t> vecVariants;
    for (const RemarkSound::Played& played : mRemarkSound.mvecPlayed)
        vecVariants.push_back(played.mslVariant);
    EXPECT_EQ(vecVariants, (std::vector<int32_t>{1, 2, 0, 3, -1, 1}));
}

TEST_F(BrainRemarks, RefusalsLeaveOnlyTheirLogLines)
{
    auto pSoldier = Speaker(RZElementType::kSoldier, 5);
    TestBrain& brain = Brain(*pSoldier);
    // Forbidding twice leaves one entry, so a single release is enough. Releasing again, further
    // down, changes nothing.
    brain.ForbidRemarkScript(6, true);
    brain.ForbidRemarkScript(6, true);
    EXPECT_EQ(brain.mlistScriptForbiddenRemarks.Size(), 1);
    // Code 1 is the script's ban. Flag 0x0008 sets aside the records but not this ban.
    EXPECT_EQ(SayAndFinish(*pSoldier, 6, 0x0008), 1u);
    brain.ForbidRemarkScript(6, false);
    EXPECT_EQ(brain.mlistScriptForbiddenRemarks.Size(), 0);
    brain.ForbidRemarkScript(6, false);
    EXPECT_EQ(SayAndFinish(*pSoldier, 6), 0u);

    RZSectorBuilding house;
    pSoldier->GetSprite()->mpSector = &house;
    // Code 3 refuses a speaker inside a building, and flag 0x0001 lets the remark through all the
    // same.
    EXPECT_EQ(SayAndFinish(*pSoldier, 2), 3u);
    EXPECT_EQ(SayAndFinish(*pSoldier, 2, 0x0001), 0u);
    // The house is a local made after the soldier and so ends before it; the sprite must not keep
    // pointing at it.
    pSoldier->GetSprite()->mpSector = nullptr;

    const size_t ulPlayed = mRemarkSound.mvecPlayed.size();
    // Said without ending its sound, so remark 2 is still running when the next ones arrive.
    brain.Say(2, 0, -1);
    EXPECT_EQ(brain.mCurrentRemark, 2u);
    brain.Say(3, 0, -1);
    // Code 4 means that the speaker is still busy. The running remark goes on as it was, with no
    // sound stopped and none added.
    EXPECT_EQ(LastRefusal(*pSoldier), 4u);
    EXPECT_EQ(brain.mCurrentRemark, 2u);
    EXPECT_EQ(mRemarkSound.mvecPlayed.size(), ulPlayed + 1);
    EXPECT_TRUE(mRemarkSound.mvecStopped.empty());
    // Flag 0x0002 cuts off the running remark and 0x0020 also shows the text. Here the expression
    // is 3, since a soldier's remark is its own number.
    brain.Say(3, 0x0002 | 0x0020, 2);
    EXPECT_EQ(mRemarkSound.mvecStopped, (std::vector<RZElementActor*>{pSoldier.get()}));
    EXPECT_EQ(brain.mCurrentRemark, 3u);
    EXPECT_EQ(brain.muwCurrentRemarkFlags, 0x0022);
    EXPECT_EQ(mGame.mvecTexts, (std::vector<std::wstring>{L"5/3/2"}));
    EXPECT_EQ(mGame.mvecTicks, (std::vector<uint32_t>{100}));
    pSoldier->SoundIsFinished(3);
    // A current remark of 29 means that nothing is being said.
    EXPECT_EQ(brain.mCurrentRemark, 29u);
    EXPECT_EQ(brain.muwCurrentRemarkFlags, 0);
}

TEST_F(BrainRemarks, ARemarkOfTheWrongSetIsReportedAndNotSpoken)
{
    auto pSoldier = Speaker(RZElementType::kSoldier, 5, 150.25f);
    auto pCivilian = Speaker(RZElementType::kCivilian, 6, 320.75f);
    struct Case
    {
        npc_test::NPC* mpSpeaker;
        RZremark mRemark;
        uint16_t muwFlags;
        std::string mstrText;
        uint32_t mulCode;
    };
    // The flag 0x0004 changes the report from an AI error to a script error. The positions are cut
    // to whole numbers and not rounded: 320.75 is printed as 320.
    const Case aCases[] = {
        {pSoldier.get(), 22, 0, "AI error: Trying to play civilian remark [" + AI::RemarkToString(22) + "] for soldier at (150,100)", 7},
        {pCivilian.get(), 3, 0x0004, "Script error: Trying to play soldier remark [" + AI::RemarkToString(3) + "] for civilian at (320,100)", 9},
    };
    for (const Case& c : aCases)
    {
        ::testing::internal::CaptureStderr();
        Brain(*c.mpSpeaker).Say(c.mRemark, c.muwFlags, -1);
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(strErr.find(c.mstrText), std::string::npos) << strErr;
        EXPECT_EQ(LastRefusal(*c.mpSpeaker), c.mulCode);
        // The refusal comes before anything is stored, so the brain is left as if it had not been
        // asked to speak.
        EXPECT_EQ(Brain(*c.mpSpeaker).mCurrentRemark, 29u);
        EXPECT_EQ(Brain(*c.mpSpeaker).muwCurrentRemarkFlags, 0);
    }
    EXPECT_TRUE(mRemarkSound.mvecPlayed.empty());
    EXPECT_EQ(AI::mlistForbiddenRemarks.Size(), 0);
}

TEST_F(BrainRemarks, ARemarkThatNothingPlaysEndsAtOnce)
{
    auto pMute = Speaker(RZElementType::kSoldier, 0);
    TestBrain& brain = Brain(*pMute);
    // A voice of 0 has neither sound nor text, even with 0x0020 set. No sound will come to report
    // its end, so the remark has to end within Say or the brain would stay busy for good.
    brain.Say(1, 0x0020, -1);
    EXPECT_TRUE(mRemarkSound.mvecPlayed.empty());
    EXPECT_TRUE(mGame.mvecTexts.empty());
    EXPECT_EQ(brain.mCurrentRemark, 29u);
    EXPECT_EQ(brain.muwCurrentRemarkFlags, 0);
    EXPECT_EQ(brain.Logged(LOGLINE_REMARK_FINISHED).size(), 1u);
    // Spoken all the same: it forbids itself, and the next remark is not refused as code 4.
    EXPECT_EQ(AI::mlistForbiddenRemarks.Size(), 1);
    brain.Say(2, 0, -1);
    EXPECT_TRUE(brain.Logged(LOGLINE_REMARK_REFUSED).empty());
    EXPECT_EQ(brain.Logged(LOGLINE_REMARK_STARTED), (std::vector<uint32_t>{1, 2}));
}

// A brain that writes down the flags of each remark it is told has ended.
class FlagBrain : public TestBrain
{
public:
    using TestBrain::InformAIOnFinishedRemark;
    // Notes the flags instead of acting on them, so a test sees how often the end was told and
    // with what.
    void InformAIOnFinishedRemark(uint16_t uwFlags) override { mvecFinished.push_back(uwFlags); }
    std::vector<uint16_t> mvecFinished;
};

// The factory takes a plain function, so the brain is made here; the kind asked for makes no
// difference.
RZArtificialIntelligence* MakeFlagBrain(uint32_t) { return new FlagBrain; }

TEST_F(BrainRemarks, TheEndOfARemarkHandsItsFlagsToTheBrain)
{
    // A body gets its brain from the factory installed when it is made. The fixture's own factory
    // therefore steps aside while the two speakers are built, and returns right after.
    mFactory.Uninstall();
    RZArtificialIntelligenceFactory flags(MakeFlagBrain);
    flags.Install();
    auto pVoiced = Speaker(RZElementType::kSoldier, 5);
    auto pMute = Speaker(RZElementType::kSoldier, 0);
    flags.Uninstall();
    mFactory.Install();
    // Casting to a reference throws if the body got another kind of brain, so a mistake in the
    // factory shows up here and not as an empty list later.
    auto& voiced = dynamic_cast<FlagBrain&>(pVoiced->GetBrain());
    auto& mute = dynamic_cast<FlagBrain&>(pMute->GetBrain());
    voiced.Say(2, 0x0021, -1);
    EXPECT_TRUE(voiced.mvecFinished.empty());
    // Sound 1 is not the running remark 2, so its end must not end the remark.
    pVoiced->SoundIsFinished(1);
    EXPECT_TRUE(voiced.mvecFinished.empty()) << "another sound";
    pVoiced->SoundIsFinished(2);
    // The brain still gets the full flags, although its own copy is back at 0 afterwards.
    EXPECT_EQ(voiced.mvecFinished, (std::vector<uint16_t>{0x0021}));
    EXPECT_EQ(voiced.muwCurrentRemarkFlags, 0);
    mute.Say(3, 0x0009, -1);
    // With no sound to wait for, the end is told before Say returns.
    EXPECT_EQ(mute.mvecFinished, (std::vector<uint16_t>{0x0009}));
}

TEST_F(BrainRemarks, ASpeakOrderThatWaitsForTheSoundOfAMuteNPCEndsAtOnce)
{
    // The option is global to the program, so its value is saved here and put back at the end.
    const bool bSound = gGlobalOptions.mbSound;
    gGlobalOptions.mbSound = true;
    auto pVoiced = Speaker(RZElementType::kSoldier, 5);
    auto pMute = Speaker(RZElementType::kSoldier, 0);
    struct Case
    {
        npc_test::NPC* mpSpeaker;
        RZsequenceState mState;
    };
    // The voiced speaker's order is left as it was, waiting for the sound to end. The mute one's
    // is done at once; otherwise its sequence would wait for a sound that does not come.
    for (const Case& c : {Case{pVoiced.get(), RZSequenceState::kNew}, Case{pMute.get(), RZSequenceState::kDone}})
    {
        auto* pSpeak = Own(new RZSequenceElementGeneric(1, 77, c.mpSpeaker));
        // Property 19 names the remark, the 12 that is found in the voiced brain below.
        pSpeak->SetProperty(19, uint32_t{12});
        pSpeak->SetProperty(20, uint32_t{16});
        pSpeak->SetProperty(21, int32_t{-1});
        pSpeak->mulPlannedPosture = RZPosture::kStanding;
        // The element has to be the body's current one while it is translated, and is taken away
        // again so that the body does not keep it.
        c.mpSpeaker->mpCurrentElement = pSpeak;
        c.mpSpeaker->Translate(pSpeak, 0);
        c.mpSpeaker->mpCurrentElement = nullptr;
        EXPECT_EQ(pSpeak->mulState, c.mState);
        EXPECT_EQ(Brain(*c.mpSpeaker).mCurrentRemark, c.mpSpeaker == pMute.get() ? 29u : 12u);
    }
    gGlobalOptions.mbSound = bSound;
}

// ---- Calling for help ----------------------------------------------------------------

class BrainAlertFriends : public BrainRemarks
{
protected:
    RZElementActorSoldier& Soldier(uint32_t ulHumanType, float fX, float fY)
    {
        // The handler below refers to this very soldier. Holding it by pointer keeps its address
        // when the vector grows.
        mvecSoldiers.push_back(std::make_unique<RZElementActorSoldier>());
        RZElementActorSoldier& soldier = *mvecSoldiers.back();
        soldier.Create(&mProfiles.Fighter("MAFIA Short", ulHumanType), false);
        soldier.GetSprite()->SetLocation(RZLocation(KWGeoPoint2D(fX, fY), 0, nullptr));
        soldier.GetSprite()->ComputePositionAll();
        mList.marraySoldiers.InsertLast(&soldier);
        // Notes who was called and with what, in the order of the calls, and answers true, which
        // counts as coming to help.
        Brain(soldier).mHandler = [this, &soldier](TestBrain&, RZStimulus& stimulus) {
            mvecCalled.push_back(&soldier);
            mvecStimuli.push_back(stimulus);
            return true;
        };
        return soldier;
    }
    std::vector<RZElementActorSoldier*> mvecCalled;
    std::vector<RZStimulus> mvecStimuli;
    SoldierList mList;
    std::vector<std::unique_ptr<RZElementActorSoldier>> mvecSoldiers;
};

TEST_F(BrainAlertFriends, ACivilianReachesEveryCampAndASoldierOnlyItsOwn)
{
    auto pCivilian = Speaker(RZElementType::kCivilian, 6, 300.0f);
    pCivilian->GetSprite()->mulHeading = 4;
    RZElementActorSoldier& gangster = Soldier(RZHumanType::kGangster, 400, 100);
    RZElementActorSoldier& cop = Soldier(RZHumanType::kCop, 300, 200);
    RZElementActorSoldier& dravik = Soldier(RZHumanType::kDravik, 250, 100);
    // These two must not be called although their camp is right: one is 500 from the caller, the
    // other in state 4.
    Soldier(RZHumanType::kCop, 800, 100);                       // 500 away
    Soldier(RZHumanType::kCop, 300, 130).GetBrain().mulState = 4;  // busy fighting
    TestBrain& brain = Brain(*pCivilian);
    brain.mAlertLocation = RZLocation(KWGeoPoint2D(33, 44), 0, nullptr);
    // Set to something other than 0 so that the reset by the call can be seen.
    AI::mslDistributeMenToDoorCounter = 5;
    EXPECT_TRUE(brain.AlertFriends());
    EXPECT_EQ(mvecCalled, (std::vector<RZElementActorSoldier*>{&gangster, &cop, &dravik}));
    // Asserted before the first stimulus is read, as the vector would be empty if nobody had been
    // called.
    ASSERT_FALSE(mvecStimuli.empty());
    EXPECT_EQ(mvecStimuli[0].mType, CALL_ALERT);
    EXPECT_EQ(mvecStimuli[0].mulPayloadKind, RZPayloadKind::kHint);
    EXPECT_EQ(mvecStimuli[0].mInfo.mHint.mLocation.x, 33.0f);
    EXPECT_EQ(mvecStimuli[0].mInfo.mHint.muwValue, 2);
    EXPECT_EQ(mvecStimuli[0].mInfo.mHint.mpCaller, pCivilian.get());
    EXPECT_EQ(AI::mslDistributeMenToDoorCounter, 0);
    ASSERT_EQ(mRemarkSound.mvecPlayed.size(), 1u);
    // The civilian's remark 25 is played as 25 - 21 = 4.
    EXPECT_EQ(mRemarkSound.mvecPlayed[0].muwExpression, 4u) << "remark 25, Alert!";

    mvecCalled.clear();
    RZElementActorSoldier& caller = Soldier(RZHumanType::kCop, 300, 300);
    // The cop 100 away is the one that remains: the gangster and kDravik belong to other camps,
    // one cop is busy, one too far off, and the caller, itself in the list, is passed over.
    EXPECT_TRUE(Brain(caller).AlertFriends());
    EXPECT_EQ(mvecCalled, (std::vector<RZElementActorSoldier*>{&cop}));

    // A caller that perceives nobody calls nobody.
    mvecCalled.clear();
    caller.mulPerceiving = 0;
    EXPECT_FALSE(Brain(caller).AlertFriends());
    EXPECT_TRUE(mvecCalled.empty());

    // Nobody answers: no remark.
    mvecCalled.clear();
    const size_t ulPlayed = mRemarkSound.mvecPlayed.size();
    // The handlers now turn the call down. Calling alone is not enough for success: the result is
    // true when somebody accepts, and the remark follows from that.
    for (auto& p : mvecSoldiers)
        Brain(*p).mHandler = [](TestBrain&, RZStimulus&) { return false; };
    EXPECT_FALSE(brain.AlertFriends());
    EXPECT_EQ(mRemarkSound.mvecPlayed.size(), ulPlayed);
}

// ---- Surrender -------------------------------------------------------------------------

class BrainSurrender : public BrainRemarks
{
protected:
    BrainSurrender() : mGun(mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kRevolver)) {}
    ~BrainSurrender() override
    {
        // The guns are declared last and so are destroyed before the enemies. The hands are
        // emptied first, so no enemy is left holding a gun that is gone.
        for (auto& p : mvecEnemies)
            p->mpHeldObject = nullptr;
    }
    // An enemy at (x, 100) facing the sector, seen or not, with a gun in hand or not.
    npc_test::NPC& Enemy(float fX, uint32_t ulHeading, bool bSeen, bool bGun, RZElementActorNPC& seer)
    {
        // The returned reference stays good while more enemies are added, because the vector moves
        // the pointers and not the bodies.
        mvecEnemies.push_back(Speaker(RZElementType::kSoldier, 9, fX));
        npc_test::NPC& enemy = *mvecEnemies.back();
        enemy.GetSprite()->mulHeading = ulHeading;
        if (bGun)
        {
            mvecGuns.push_back(std::make_unique<human_test::Object>(&mGun));
            enemy.mpHeldObject = mvecGuns.back().get();
        }
        seer.AddDetectable(&enemy, RZDetectableKind::kHostileHuman);
        auto& list = seer.mlDetectables[RZDetectableKind::kHostileHuman];
        // The enemy just added is the last in the seer's list, and whether it is seen is set by
        // hand.
        list[list.Size() - 1].mbSeen = bSeen;
        return enemy;
    }
    RZSequenceElement* LastLaunched()
    {
        // Null when nothing was launched, so the caller has to check before reading the command.
        if (mManager.mlistSequences.Size() == 0 || mManager.mlistSequences.GetLast()->mlistElements.Size() == 0)
            return nullptr;
        return mManager.mlistSequences.GetLast()->mlistElements.GetFirst();
    }
    RZProfileObject& mGun;
    std::vector<std::unique_ptr<npc_test::NPC>> mvecEnemies;
    std::vector<std::unique_ptr<human_test::Object>> mvecGuns;
};

TEST_F(BrainSurrender, TheNearestSeenEnemyTakesTheSurrenderWithATimerOf20)
{
    auto pCivilian = Speaker(RZElementType::kCivilian, 6, 100.0f);
    Enemy(130, 0, false, true, *pCivilian);  // nearest, not seen
    // Seen and 100 away, without a gun and not facing the civilian. It still wins over the armed
    // one at 200, so for a civilian it is the distance among the seen that decides.
    npc_test::NPC& near = Enemy(200, 0, true, false, *pCivilian);
    Enemy(300, 12, true, true, *pCivilian);
    mWorld.mulTick = 40;
    // Set to the opposite side, so that the 4 found below must come from the surrender.
    pCivilian->GetSprite()->mulGoalHeading = 12;
    TestBrain& brain = Brain(*pCivilian);
    brain.Surrender();
    EXPECT_EQ(brain.mpSurrenderedTo, &near);
    EXPECT_EQ(pCivilian->GetSprite()->mulGoalHeading, 4u) << "turned towards it, east";
    ASSERT_FALSE(brain.mvecStates.empty());
    EXPECT_EQ(brain.mvecStates.back().mState, AISTATE_SURRENDERING);
    EXPECT_EQ(brain.mvecStates.back().mSubstate, SUBSTATE_SURRENDERING_HANDS_UP);
    EXPECT_EQ(brain.Logged(LOGLINE_TIMER_LAUNCHED), (std::vector<uint32_t>{20}));
    EXPECT_TRUE(brain.mbTimerArmed);
    // Started at frame 40 with 20 to run.
    EXPECT_EQ(brain.mulTimerDeadline, 60u);
    ASSERT_NE(LastLaunched(), nullptr);
    EXPECT_EQ(LastLaunched()->mulCommand, 73u);
    EXPECT_EQ(brain.Logged(LOGLINE_REMARK_STARTED), (std::vector<uint32_t>{21}));

    // Already with hands up: no new sequence.
    const int32_t slSequences = mManager.mlistSequences.Size();
    // Action state 6 stands for hands already up; refreshing then keeps the same enemy and does
    // not launch command 73 again.
    pCivilian->mulActionState = 6;
    brain.RefreshSurrendering(false);
    EXPECT_EQ(mManager.mlistSequences.Size(), slSequences);
    EXPECT_EQ(brain.mpSurrenderedTo, &near);
}

TEST_F(BrainSurrender, ASoldierGivesUpOnlyToAGunPointedAtIt)
{
    auto pSoldier = Speaker(RZElementType::kSoldier, 6, 100.0f);
    // Both enemies are seen and each lacks one thing: the first faces the soldier unarmed, the
    // second is armed but faces right, away from it.
    Enemy(200, 12, true, false, *pSoldier);  // no gun
    Enemy(250, 4, true, true, *pSoldier);    // gun pointed away
    TestBrain& brain = Brain(*pSoldier);
    // Filled beforehand, so the null below shows that the refresh cleared an old value and did not
    // merely leave it empty.
    brain.mpSurrenderedTo = pSoldier.get();
    brain.RefreshSurrendering(true);
    EXPECT_EQ(brain.mpSurrenderedTo, nullptr);
    EXPECT_TRUE(brain.mvecStates.empty());
    EXPECT_TRUE(brain.Logged(LOGLINE_TIMER_LAUNCHED).empty());
    // At x 300 and facing 12, this one points left along the line to the soldier. It is the
    // farthest of the three and still the one chosen.
    npc_test::NPC& aiming = Enemy(300, 12, true, true, *pSoldier);
    brain.RefreshSurrendering(true);
    EXPECT_EQ(brain.mpSurrenderedTo, &aiming);
}

TEST_F(BrainSurrender, AGunPointsAtTheNPCWithinThreeSectorsAndFiveForACivilian)
{
    auto pSoldier = Speaker(RZElementType::kSoldier, 6, 100.0f);
    // The enemy is entered for the soldier alone. The question takes the enemy as its argument, so
    // the civilian can be asked about it too.
    auto pCivilian = Speaker(RZElementType::kCivilian, 6, 100.0f);
    // West of the enemy, so sector 12 points straight at it.
    npc_test::NPC& enemy = Enemy(300, 12, true, true, *pSoldier);
    struct Case
    {
        uint32_t mulHeading;
        bool mbSoldier, mbCivilian;
    };
    // The difference to sector 12 counts round the circle of 16. Heading 0 is 4 away and 1 is 5
    // away, too far for the soldier but within the civilian's 5; heading 2 is 6 away and misses
    // both.
    const Case aCases[] = {
        {12, true, true}, {15, true, true}, {9, true, true},  {0, false, true}, {1, false, true},
        {8, false, true}, {7, false, true}, {2, false, false}, {4, false, false}, {6, false, false},
    };
    for (const Case& c : aCases)
    {
        enemy.GetSprite()->mulHeading = c.mulHeading;
        EXPECT_EQ(Brain(*pSoldier).IsPointingWithAGunAtMe(&enemy), c.mbSoldier) << c.mulHeading;
        EXPECT_EQ(Brain(*pCivilian).IsPointingWithAGunAtMe(&enemy), c.mbCivilian) << c.mulHeading;
    }
    // Aiming or shooting counts whatever the facing.
    enemy.GetSprite()->mulHeading = 4;
    RZSequenceElement* pSaved = enemy.mpCurrentElement;
    for (uint32_t ulCommand : {35u, 39u})
    {
        auto pAim = std::make_unique<RZSequenceElementGeneric>(1, ulCommand, &enemy);
        enemy.mpCurrentElement = pAim.get();
        EXPECT_TRUE(Brain(*pSoldier).IsPointingWithAGunAtMe(&enemy)) << ulCommand;
        // pAim ends with this round, so the enemy gets its former element back first.
        enemy.mpCurrentElement = pSaved;
    }
    // With the hand empty even the straight facing 12 does not count: the gun is needed in the
    // first place.
    enemy.mpHeldObject = nullptr;
    enemy.GetSprite()->mulHeading = 12;
    EXPECT_FALSE(Brain(*pSoldier).IsPointingWithAGunAtMe(&enemy));
}
}  // namespace
