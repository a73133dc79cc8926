#include "HumanDrawTestSupport.h"
#include "TwSpriteFrames.h"

#include "RZDrawManager.h"
#include "RZElementActorPC.h"
#include "RZElementsSound.h"
#include "RZFrameHolder.h"
#include "RZGlobalOptions.h"
#include "RZSequenceElementGeneric.h"
#include "RZSpriteSound.h"

namespace
{
constexpr uint16_t kColour = 0x5AC3;  // the body pixels of the characters' frame
constexpr uint16_t kGround = 0x0841;  // the playfield before drawing
constexpr uint16_t kPaletted = 0x6B4D;  // the one colour of the paletted frame

// The exclamations asked for; an inactive engine ends each at once.
class Sound : public RZElementsSound
{
public:
    Sound() { mpSound = this; }
    ~Sound() override { mpSound = nullptr; }
    struct Play
    {
        uint32_t mulGroup;
        uint32_t mulSpeaker;
        uint16_t muwRemark;
        int32_t mslVariant;
        KWGeoPoint2D mPoint;
        RZElementActor* mpActor;
    };
    void PlayExclamation(uint32_t ulGroup, uint32_t ulSpeaker, uint16_t uwRemark, int32_t slVariant,
                         const KWGeoPoint2D& point, RZElementActor* pActor) override
    {
        mvecPlays.push_back({ulGroup, ulSpeaker, uwRemark, slVariant, point, pActor});
        if (mbInactive)
            pActor->SoundIsFinished(uwRemark);
    }
    void StopExclamation(RZElementActor* pActor) override { mvecStops.push_back(pActor); }
    std::vector<uint16_t> Remarks() const
    {
        std::vector<uint16_t> vec;
        for (const Play& play : mvecPlays)
            vec.push_back(play.muwRemark);
        return vec;
    }
    std::vector<Play> mvecPlays;
    std::vector<RZElementActor*> mvecStops;
    bool mbInactive = false;
};

class PCEngine : public human_test::HumanEngine
{
public:
    const KWList<RZElementActorPC*>& GetPCs() const override { return mlistPCs; }
    uint16_t GetSightRange() const override { return muwSight; }
    bool IsSlowMotion() const override { return mbSlowMotion; }
    KWList<RZElementActorPC*> mlistPCs;
    uint16_t muwSight = 200;
    bool mbSlowMotion = false;
};

class TalkProfiles : public human_test::PlayerProfiles
{
public:
    uint16_t GetTalkSetting() const override { return muwTalk; }
    uint16_t muwTalk = 9;
};

// A player character as the world has it, with its own state.
class Hero : public RZElementActorPC
{
public:
    explicit Hero(const RZProfileFighter* pProfile)
    {
        mpStateHuman = new RZStateHuman(pProfile);
        mbOwnsState = true;
    }
};
}  // namespace

struct PCWorld : human_draw_test::World<PCEngine, TalkProfiles>
{
    using World::World;
    Sound mSound;
};

using human_draw_test::PatchOf;
using human_draw_test::PixelAt;
using human_draw_test::Repeat;

class PCRender : public human_draw_test::HumanDrawTest<PCWorld>
{
protected:
    void SetUp() override
    {
        // Frame 0, 16 x 16 direct: body colour with a shadow band of 4 lines
        // below; frame 1 the same size in palette 0, which a flash can tint.
        Open("[" + Repeat(std::to_string(kPaletted), 4) + "]",
             R"({"w": 16, "h": 16, "palette": 65535, "lines": [)" +
                 human_draw_test::FrameLines([](int y) { return y < 12 ? kColour : tw_test::kFrameShadowMark; }) +
                 R"(]}, {"w": 16, "h": 16, "palette": 0, "indexes": [)" + Repeat("0", 64) + "]}",
             8, 2000.0f);
        if (HasFatalFailure())
            return;
        guwChorusTimer = 0;
        mpHero = MakeHero(KWGeoPoint2D(100.0f, 100.0f));
    }
    void TearDown() override
    {
        mvecHeroes.clear();
        mpWorld.reset();
        guwChorusTimer = 0;
        BankTest::TearDown();
    }

    Hero* MakeHero(const KWGeoPoint2D& at, uint32_t ulProfileID = 1, uint32_t ulFriendID = 0)
    {
        RZProfileFighter& profile = mpWorld->mProfiles.Fighter();
        profile.mulID = ulProfileID;
        profile.mulFriendID = ulFriendID;
        profile.mulSpeechID = 40 + ulProfileID;
        mvecHeroes.push_back(std::make_unique<Hero>(&profile));
        Hero* pHero = mvecHeroes.back().get();
        Show(*pHero, at);
        mpWorld->mWorld.mlistPCs.InsertLast(pHero);
        return pHero;
    }
    // A speak element of the hero as its current element, owned by a sequence of the manager.
    RZSequenceElementGeneric* Speaking(Hero* pHero, uint16_t uwRemark, uint32_t ulFlags)
    {
        auto* pSpeak = new RZSequenceElementGeneric(1, 77, pHero);
        pSpeak->SetProperty(19, static_cast<uint32_t>(uwRemark));
        pSpeak->SetProperty(20, ulFlags);
        pSpeak->SetProperty(21, static_cast<int32_t>(-1));
        auto* pSequence = new RZSequence;
        pSpeak->AppendToSequence(pSequence);
        mpWorld->mManager.mlistSequences.InsertLast(pSequence);
        pSpeak->mulState = RZSequenceState::kRunning;
        pHero->mpCurrentElement = pSpeak;
        return pSpeak;
    }

    std::vector<std::unique_ptr<Hero>> mvecHeroes;
    Hero* mpHero = nullptr;
};

// ---- Speech ---------------------------------------------------------------------

TEST_F(PCRender, RemarkIsPlayedRememberedAndStartsTheChorus)
{
    mpHero->HeroSpeaking(12, 0, 3);
    ASSERT_EQ(mpWorld->mSound.mvecPlays.size(), 1u);
    const Sound::Play& play = mpWorld->mSound.mvecPlays[0];
    EXPECT_EQ(play.mulGroup, 0u);
    EXPECT_EQ(play.mulSpeaker, 41u);
    EXPECT_EQ(play.muwRemark, 12);
    EXPECT_EQ(play.mslVariant, 3);
    EXPECT_EQ(play.mPoint, mpHero->GetSprite()->GetPositionMap());
    EXPECT_EQ(play.mpActor, mpHero);
    EXPECT_EQ(mpHero->muwCurrentSpeech, 12);
    EXPECT_EQ(guwChorusTimer, 25);
    ASSERT_EQ(mpHero->mlistHeroesExpressions.Size(), 1);
    EXPECT_EQ(mpHero->mlistHeroesExpressions[0].muwRemark, 12);
    EXPECT_EQ(mpHero->mlistHeroesExpressions[0].muwCountdown, 75);
    mpHero->SoundIsFinished(12);
    guwChorusTimer = 0;
    mpHero->HeroSpeaking(0, 0, -1);
    EXPECT_EQ(mpHero->mlistHeroesExpressions[1].muwCountdown, 150);
}

// A second character within the chorus is skipped, and told at once that
// its remark ended, unless it may interrupt.
TEST_F(PCRender, ChorusKeepsOthersQuiet)
{
    Hero* pOther = MakeHero(KWGeoPoint2D(300.0f, 300.0f), 2);
    mpHero->HeroSpeaking(3, 0, -1);
    RZSequenceElementGeneric* pSpeak = Speaking(pOther, 5, 0);
    pOther->HeroSpeaking(5, 0, -1);
    EXPECT_EQ(mpWorld->mSound.Remarks(), std::vector<uint16_t>({3}));
    EXPECT_EQ(pSpeak->mulState, RZSequenceState::kDone);
    EXPECT_EQ(pOther->muwCurrentSpeech, RZElementActorPC::kuwNoSpeech);
    pOther->HeroSpeaking(6, 2, -1);
    EXPECT_EQ(mpWorld->mSound.Remarks(), std::vector<uint16_t>({3, 6}));
    // Its own remark was over: nothing of its own is cut.
    EXPECT_TRUE(mpWorld->mSound.mvecStops.empty());
}

// A remark said lately is skipped until its countdown of rendered frames
// runs out, unless repetition is allowed.
TEST_F(PCRender, RecentRemarksAreNotRepeated)
{
    for (uint16_t uwRemark : {12, 0})
    {
        const uint32_t ulFrames = uwRemark == 0 ? 150 : 75;
        mpWorld->mSound.mvecPlays.clear();
        mpHero->mlistHeroesExpressions.Clear();
        mpHero->HeroSpeaking(uwRemark, 0, -1);
        mpHero->SoundIsFinished(uwRemark);
        for (uint32_t ul = 0; ul + 1 < ulFrames; ++ul)
            mpHero->RefreshHeroMouth();
        guwChorusTimer = 0;
        EXPECT_FALSE(mpHero->CanHeroSay(uwRemark, 2));
        mpHero->HeroSpeaking(uwRemark, 0, -1);
        EXPECT_EQ(mpWorld->mSound.mvecPlays.size(), 1u) << uwRemark;
        mpHero->HeroSpeaking(uwRemark, 4, -1);
        mpHero->SoundIsFinished(uwRemark);
        EXPECT_EQ(mpWorld->mSound.mvecPlays.size(), 2u) << uwRemark;
        // The repeat is remembered anew; the first entry runs out one frame later.
        mpHero->mlistHeroesExpressions.DeleteLast();
        mpHero->RefreshHeroMouth();
        EXPECT_EQ(mpHero->mlistHeroesExpressions.Size(), 0);
        guwChorusTimer = 0;
        EXPECT_TRUE(mpHero->CanHeroSay(uwRemark, 0));
    }
}

// Which remarks each talk setting keeps quiet.
TEST_F(PCRender, TalkSettingFiltersRemarks)
{
    struct Case
    {
        uint16_t muwTalk;
        std::vector<uint16_t> mvecPlayed;
    };
    const std::vector<uint16_t> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 40};
    const Case cases[] = {
        {0, {}},
        {3, {2, 8, 9, 10, 11, 12}},
        {8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {9, all},
        {200, all},
    };
    for (const Case& c : cases)
    {
        mpWorld->mPlayerProfiles.muwTalk = c.muwTalk;
        mpWorld->mSound.mvecPlays.clear();
        for (uint16_t uwRemark : all)
        {
            RZSequenceElementGeneric* pSpeak = Speaking(mpHero, uwRemark, 0);
            guwChorusTimer = 0;
            mpHero->mlistHeroesExpressions.Clear();
            mpHero->HeroSpeaking(uwRemark, 0, -1);
            mpHero->SoundIsFinished(uwRemark);
            // Played or not, the speak command waiting for it goes on.
            EXPECT_EQ(pSpeak->mulState, RZSequenceState::kDone);
        }
        std::vector<uint16_t> expected = c.mvecPlayed;
        if (c.muwTalk == 3)
            expected.insert(expected.end(), {15, 40});
        if (c.muwTalk == 8)
            expected.insert(expected.end(), {15, 40});
        EXPECT_EQ(mpWorld->mSound.Remarks(), expected) << "talk " << c.muwTalk;
    }
}

// The character's own remark still running: a new one is skipped, or
// with interruption the running one is stopped first.
TEST_F(PCRender, OwnRunningRemark)
{
    mpHero->HeroSpeaking(11, 2, -1);
    mpHero->HeroSpeaking(12, 0, -1);
    EXPECT_EQ(mpWorld->mSound.Remarks(), std::vector<uint16_t>({11}));
    EXPECT_TRUE(mpWorld->mSound.mvecStops.empty());
    mpHero->muwCurrentSpeech = 11;
    mpHero->HeroSpeaking(12, 2, -1);
    EXPECT_EQ(mpWorld->mSound.Remarks(), std::vector<uint16_t>({11, 12}));
    EXPECT_EQ(mpWorld->mSound.mvecStops, std::vector<RZElementActor*>({mpHero}));
    EXPECT_EQ(mpHero->muwCurrentSpeech, 12);
}

// The end of a remark ends the speak command waiting for it; a command
// that waits for any sound ends with another remark's end too.
TEST_F(PCRender, SoundIsFinishedEndsTheSpeakCommand)
{
    struct Case
    {
        uint16_t muwCurrent;
        uint16_t muwElementRemark;
        uint32_t mulFlags;
        uint16_t muwFinished;
        bool mbDone;
        uint16_t muwSpeechAfter;
    };
    const uint16_t kNone = RZElementActorPC::kuwNoSpeech;
    const Case cases[] = {
        {5, 5, 0, 5, true, kNone},  {5, 6, 0, 5, false, kNone}, {5, 6, 16, 7, true, kNone},
        {5, 6, 0, 7, false, 5},     {kNone, 6, 16, 7, true, kNone},
    };
    for (const Case& c : cases)
    {
        RZSequenceElementGeneric* pSpeak = Speaking(mpHero, c.muwElementRemark, c.mulFlags);
        mpHero->muwCurrentSpeech = c.muwCurrent;
        mpHero->SoundIsFinished(c.muwFinished);
        EXPECT_EQ(pSpeak->mulState == RZSequenceState::kDone, c.mbDone) << c.muwElementRemark << " " << c.mulFlags;
        EXPECT_EQ(mpHero->muwCurrentSpeech, c.muwSpeechAfter);
    }
    // Another command is left alone.
    auto* pWait = new RZSequenceElementGeneric(1, 25, mpHero);
    mpHero->mpCurrentElement = pWait;
    mpHero->muwCurrentSpeech = 5;
    mpHero->SoundIsFinished(5);
    EXPECT_NE(pWait->mulState, RZSequenceState::kDone);
    mpHero->mpCurrentElement = nullptr;
    delete pWait;
}

// One friend within 1000 pixels comments: a wait of 30, then remark 13 or 14.
TEST_F(PCRender, FriendsComment)
{
    Hero* pNear = MakeHero(KWGeoPoint2D(600.0f, 100.0f), 2, 1);
    Hero* pOther = MakeHero(KWGeoPoint2D(100.0f, 900.0f), 3, 1);
    MakeHero(KWGeoPoint2D(1100.0f, 100.0f), 4, 1);  // 1000 away
    MakeHero(KWGeoPoint2D(120.0f, 100.0f), 5, 7);   // another's friend
    std::map<RZElementActorPC*, int> picks;
    srand(11);
    for (int i = 0; i < 200; ++i)
    {
        const int32_t slBefore = mpWorld->mManager.mlistSequences.Size();
        mpHero->FriendsGiveComments(i % 2 == 0);
        ASSERT_EQ(mpWorld->mManager.mlistSequences.Size(), slBefore + 1);
        RZSequence* pSequence = mpWorld->mManager.mlistSequences.GetLast();
        ASSERT_EQ(pSequence->mlistElements.Size(), 2);
        auto* pWait = dynamic_cast<RZSequenceElementGeneric*>(pSequence->mlistElements[0]);
        auto* pSpeak = dynamic_cast<RZSequenceElementGeneric*>(pSequence->mlistElements[1]);
        ASSERT_TRUE(pWait != nullptr && pSpeak != nullptr);
        EXPECT_EQ(pWait->mulCommand, 10u);
        EXPECT_EQ(pWait->mulStep, 1u);
        EXPECT_EQ(pWait->GetPropertyAsInteger(9), 30u);
        EXPECT_EQ(pSpeak->mulCommand, 77u);
        EXPECT_EQ(pSpeak->mulStep, 2u);
        EXPECT_EQ(pSpeak->GetPropertyAsInteger(19), i % 2 == 0 ? 13u : 14u);
        EXPECT_EQ(pSpeak->GetPropertyAsInteger(20), 0u);
        EXPECT_EQ(pSpeak->GetPropertyAsInteger(21), 0u);
        EXPECT_EQ(pWait->mpOwner, pSpeak->mpOwner);
        ++picks[static_cast<RZElementActorPC*>(pWait->mpOwner)];
    }
    EXPECT_EQ(picks.size(), 2u);
    EXPECT_GT(picks[pNear], 60);
    EXPECT_GT(picks[pOther], 60);
    // No friend near: nothing.
    Hero* pAlone = MakeHero(KWGeoPoint2D(1900.0f, 1900.0f), 9);
    const int32_t slBefore = mpWorld->mManager.mlistSequences.Size();
    pAlone->FriendsGiveComments(true);
    EXPECT_EQ(mpWorld->mManager.mlistSequences.Size(), slBefore);
}

// ---- Perception ----------------------------------------------------------------

namespace
{
// A soldier whose attitude byte a test sets.
class Soldier : public human_test::Human
{
public:
    Soldier() : human_test::Human(RZElementType::kSoldier, true) {}
    uint32_t GetSoldierAttitude() const override { return mulAttitude; }
    uint32_t mulAttitude = 1;
};
}  // namespace

// Remark 4 for a soldier seen for the first time after the mission's first
// 30 ticks, when it is an enemy by its attitude.
TEST_F(PCRender, SpottedSoldier)
{
    struct Case
    {
        uint32_t mulTick;
        bool mbSeenOnce;
        uint32_t mulAttitude;
        bool mbRemark;
    };
    const Case cases[] = {{31, false, 1, true}, {31, false, 4, true},  {30, false, 1, false},
                          {5, false, 2, false}, {31, true, 1, false},  {31, false, 0, false},
                          {31, false, 5, false}};
    for (const Case& c : cases)
    {
        Soldier soldier;
        soldier.mulAttitude = c.mulAttitude;
        soldier.mbSeenOnce = c.mbSeenOnce;
        mpWorld->mWorld.mulTick = c.mulTick;
        mpWorld->mSound.mvecPlays.clear();
        mpHero->mlistHeroesExpressions.Clear();
        mpHero->muwCurrentSpeech = RZElementActorPC::kuwNoSpeech;
        guwChorusTimer = 0;
        mpHero->mulSoldiersDetected = 0;
        RZDetectable detectable;
        detectable.mpElement = &soldier;
        detectable.mulType = RZDetectableKind::kHostileHuman;
        mpHero->HandleDetectedDetectable(&detectable);
        EXPECT_EQ(mpWorld->mSound.Remarks(), c.mbRemark ? std::vector<uint16_t>({4}) : std::vector<uint16_t>())
            << c.mulTick << " " << c.mulAttitude;
        EXPECT_EQ(mpHero->mulSoldiersDetected, 1u);
        EXPECT_EQ(soldier.muwPCsWhoSeeMe, 1);
        EXPECT_TRUE(soldier.mbSeenOnce);
        mpHero->HandleLostDetectable(&detectable);
        EXPECT_EQ(mpHero->mulSoldiersDetected, 0u);
        EXPECT_EQ(soldier.muwPCsWhoSeeMe, 0);
    }
}

// A cover wait learns of a soldier; objects and targets are seen; a civilian
// is only seen, other kinds are ignored.
TEST_F(PCRender, DetectedKinds)
{
    Soldier soldier;
    auto* pCover = new RZSequenceElementGeneric(1, 27, mpHero);
    pCover->SetProperty(9, static_cast<uint32_t>(40));
    mpHero->mpCurrentElement = pCover;
    RZDetectable detectable;
    detectable.mpElement = &soldier;
    detectable.mulType = RZDetectableKind::kHostileHuman;
    mpHero->HandleDetectedDetectable(&detectable);
    EXPECT_EQ(pCover->GetPropertyAsInteger(9), 125u);
    mpHero->mpCurrentElement = nullptr;
    delete pCover;

    human_test::Human civilian(RZElementType::kCivilian, true);
    struct Case
    {
        RZdetectableType mulType;
        uint16_t muwSeers;
    };
    for (const Case& c : {Case{RZDetectableKind::kObject, 1}, Case{RZDetectableKind::kTarget, 1},
                          Case{RZDetectableKind::kHostileHuman, 1}, Case{RZDetectableKind::kFallenComrade, 0}})
    {
        RZDetectable d;
        d.mpElement = &civilian;
        d.mulType = c.mulType;
        mpHero->HandleDetectedDetectable(&d);
        EXPECT_EQ(civilian.muwPCsWhoSeeMe, c.muwSeers) << c.mulType;
        mpHero->HandleLostDetectable(&d);
        EXPECT_EQ(civilian.muwPCsWhoSeeMe, 0) << c.mulType;
    }
    EXPECT_EQ(mpHero->mulSoldiersDetected, 1u);
    mpHero->HandleHearedEnemy(&civilian);
    EXPECT_EQ(civilian.muwPCsWhoHearMe, 1);
    mpHero->HandleNotHearedEnemy(&civilian);
    EXPECT_EQ(civilian.muwPCsWhoHearMe, 0);
}

// The sight range stretched by the difficulty, level with the eyes, and
// the wider reach toward lower points.
TEST_F(PCRender, SightByDifficulty)
{
    KWGeoPoint3D eye;
    mpHero->ComputeEyesPoint(eye, RZPosture::kCurrent);
    const float fRange = 200.0f;
    struct Case
    {
        uint32_t mulDifficulty;
        float mfFactor;
    };
    for (const Case& c : {Case{0, 4.5f}, Case{1, 1.5f}, Case{2, 1.05f}})
    {
        mpWorld->mPlayerProfiles.mulDifficulty = c.mulDifficulty;
        const float fReach = c.mfFactor * fRange;
        KWGeoPoint3D inside(eye.x + fReach - 1.0f, eye.y, eye.z);
        KWGeoPoint3D outside(eye.x + fReach + 1.0f, eye.y, eye.z);
        EXPECT_TRUE(mpHero->CanSee(inside)) << c.mulDifficulty;
        EXPECT_FALSE(mpHero->CanSee(outside)) << c.mulDifficulty;
        // Screen rows count 1.2207745 map rows.
        KWGeoPoint3D down(eye.x, eye.y + (fReach + 1.0f) / 1.2207745f, eye.z);
        KWGeoPoint3D downInside(eye.x, eye.y + (fReach - 1.0f) / 1.2207745f, eye.z);
        EXPECT_FALSE(mpHero->CanSee(down)) << c.mulDifficulty;
        EXPECT_TRUE(mpHero->CanSee(downInside)) << c.mulDifficulty;
        // 40 lower: the reach grows to (R + 40) x f on the ground plane.
        const float fLower = (fRange + 40.0f) * c.mfFactor;
        KWGeoPoint3D low(eye.x + fLower - 1.0f, eye.y, eye.z - 40.0f);
        KWGeoPoint3D lowOut(eye.x + fLower + 1.0f, eye.y, eye.z - 40.0f);
        EXPECT_TRUE(mpHero->CanSee(low)) << c.mulDifficulty;
        EXPECT_FALSE(mpHero->CanSee(lowOut)) << c.mulDifficulty;
    }
    // Out of play, knocked out or dead: blind.
    KWGeoPoint3D near(eye.x + 10.0f, eye.y, eye.z);
    mpHero->mbPlayable = false;
    EXPECT_FALSE(mpHero->CanSee(near));
    mpHero->mbPlayable = true;
    mpHero->mbActive = false;
    EXPECT_FALSE(mpHero->CanSee(near));
    mpHero->mbActive = true;
    mpHero->mpStateHuman->mbUnconscious = true;
    EXPECT_FALSE(mpHero->CanSee(near));
    mpHero->mpStateHuman->mbUnconscious = false;
    mpHero->mpStateHuman->mslLifePoints = 0;
    EXPECT_FALSE(mpHero->CanSee(near));
}

// ---- Drawing -------------------------------------------------------------------

class PCDrawing : public PCRender
{
protected:
    void SetUp() override
    {
        PCRender::SetUp();
        mulPlayfield = mpDraw->CreateSurface(200, 200, 0, false);
        mpDraw->Fill(mulPlayfield, nullptr, kGround, 0);
        mpOverlay = std::make_unique<RZDrawManager>(mpDraw.get());
        mpOverlay->SetView(mView);
        mpOverlay->SetSurface(mulPlayfield);
    }
    void TearDown() override
    {
        mpOverlay.reset();
        PCRender::TearDown();
    }
    void Render() { mpHero->Render(mulPlayfield, mView, KWGeoVector2D(0.0f, 0.0f), 0); }
    // The playfield pixel of the frame's pixel (x, y).
    uint16_t Drawn(int x, int y)
    {
        const KWGeoPoint2D corner = mpHero->GetSprite()->mptSprite + mpHero->GetSprite()->GetCurrentOffset();
        return PixelAt(*mpDraw, mulPlayfield, static_cast<int>(corner.x - mView.GetTopLeft().x) + x,
                       static_cast<int>(corner.y - mView.GetTopLeft().y) + y);
    }
    uint16_t Decoded(int x, int y) { return PixelAt(*mpDraw, mpHero->maulSurfaces[0], x, y); }

    KWGeoBoundingBox2D mView{0.0f, 0.0f, 200.0f, 200.0f};
    uint32_t mulPlayfield = 0;
    std::unique_ptr<RZDrawManager> mpOverlay;
};

// At full alpha the body is copied and the shadow band darkens the ground;
// without a shadow the band is copied as it was decoded.
TEST_F(PCDrawing, ShadowKeyedBlit)
{
    Render();
    EXPECT_EQ(Drawn(3, 3), kColour);
    const uint16_t uwShadow = Decoded(3, 14);
    ASSERT_EQ(uwShadow, mpHero->muwShadowColour);
    const uint16_t uwDarkened = Drawn(3, 14);
    EXPECT_NE(uwDarkened, kGround);
    EXPECT_NE(uwDarkened, uwShadow);
    mpDraw->Fill(mulPlayfield, nullptr, kGround, 0);
    mpHero->mbShadow = false;
    Render();
    EXPECT_EQ(Drawn(3, 3), kColour);
    EXPECT_EQ(Drawn(3, 14), uwShadow);
}

// The console's invisibility switch draws the character half transparent.
TEST_F(PCDrawing, GoldenEyeHalvesTheAlpha)
{
    RZElementsArtificialIntelligence::mbGoldenEyeMode = true;
    Render();
    RZElementsArtificialIntelligence::mbGoldenEyeMode = false;
    const uint16_t uwHalf = Drawn(3, 3);
    EXPECT_NE(uwHalf, kColour);
    EXPECT_NE(uwHalf, kGround);
}

// An inactive character draws nothing but still counts its remarks down
// and drops its delayed positions; off the view nothing is drawn either.
TEST_F(PCDrawing, InactiveOrOffScreen)
{
    RZheroesExpression expression;
    expression.muwRemark = 3;
    expression.muwCountdown = 2;
    mpHero->mlistHeroesExpressions.InsertLast(expression);
    mpHero->mbActive = false;
    mpHero->mbPositionDelayed = true;
    mpHero->mbPositionMapDelayed = true;
    Render();
    EXPECT_FALSE(mpHero->mbPositionDelayed);
    EXPECT_FALSE(mpHero->mbPositionMapDelayed);
    EXPECT_EQ(mpHero->mlistHeroesExpressions[0].muwCountdown, 1);
    EXPECT_EQ(PatchOf(*mpDraw, mulPlayfield, kGround).miCount, 200 * 200);
    mpHero->mbActive = true;
    mView = KWGeoBoundingBox2D(1000.0f, 1000.0f, 1200.0f, 1200.0f);
    Render();
    EXPECT_EQ(mpHero->mlistHeroesExpressions.Size(), 0);
    EXPECT_EQ(PatchOf(*mpDraw, mulPlayfield, kGround).miCount, 200 * 200);
}

// The dotted line to the enemy the character keeps attacking.
TEST_F(PCDrawing, AttackLine)
{
    human_test::Human enemy(RZElementType::kSoldier, true);
    enemy.GetSprite()->SetLocation(RZLocation(KWGeoPoint2D(160.0f, 100.0f), 0, mpRoom));
    enemy.GetSprite()->ComputePositionAll();
    mpHero->mpAttackTarget = &enemy;
    Render();
    const int iDots = PatchOf(*mpDraw, mulPlayfield, 0xF81F).miCount;
    EXPECT_GT(iDots, 0);
    // Dots of 4 x 4 every 7 along 60: about 9 of them, some under the body.
    EXPECT_LE(iDots, 10 * 16);
    KWDrawViewport viewport;
    ASSERT_TRUE(mpDraw->GetSurfaceViewport(mulPlayfield, viewport, 0));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (viewport.GetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y)) == 0xF81F)
            {
                EXPECT_TRUE(x >= 97 && x <= 163 && y >= 97 && y <= 103) << x << ", " << y;
            }
    mpDraw->ReleaseSurfaceViewport(viewport);
    // On the same spot: no line.
    mpDraw->Fill(mulPlayfield, nullptr, kGround, 0);
    enemy.GetSprite()->SetLocation(RZLocation(mpHero->GetSprite()->GetPositionMap(), 0, mpRoom));
    enemy.GetSprite()->ComputePositionAll();
    Render();
    EXPECT_EQ(PatchOf(*mpDraw, mulPlayfield, 0xF81F).miCount, 0);
    mpHero->mpAttackTarget = nullptr;
}

// A remark that ends inside its own translation (an inactive sound engine
// calls back at once) finishes the speak command there: nothing more is
// done with it, though it was to wait for its sound, and the sequence goes on.
TEST_F(PCRender, SpeakEndedAtOnceIsNotTranslatedFurther)
{
    const bool bSound = gGlobalOptions.mbSound;
    gGlobalOptions.mbSound = true;
    mpWorld->mSound.mbInactive = true;
    auto* pSequence = new RZSequence;
    auto* pSpeak = new RZSequenceElementGeneric(1, 77, mpHero);
    pSpeak->SetProperty(19, uint32_t{12});
    pSpeak->SetProperty(20, uint32_t{16});
    pSpeak->SetProperty(21, int32_t{0});
    pSpeak->AppendToSequence(pSequence);
    auto* pAfter = new RZSequenceElementGeneric(2, 26, mpHero);
    pAfter->SetProperty(9, uint32_t{5});
    pAfter->AppendToSequence(pSequence);
    mpWorld->mManager.LaunchSequence(nullptr, 0, pSequence);
    mpWorld->mManager.Hourglass();
    gGlobalOptions.mbSound = bSound;
    EXPECT_EQ(mpWorld->mSound.Remarks(), std::vector<uint16_t>({12}));
    EXPECT_EQ(pSpeak->mulState, RZSequenceState::kDone);
    // Only what came before the translation: no wait for a sound already over.
    EXPECT_EQ(pSpeak->morders.GetSize(), pSpeak->mulTransitionOrders);
    EXPECT_EQ(mpHero->mpCurrentElement, pAfter);
    EXPECT_EQ(pAfter->mulState, RZSequenceState::kRunning);
}

namespace
{
// The body pixel of a picture drawn over the ground at a constant alpha.
uint16_t Blended(KWDrawManager& draw, uint8_t ubAlpha)
{
    const uint32_t ulSource = draw.CreateSurface(4, 4, 0, false);
    const uint32_t ulTarget = draw.CreateSurface(4, 4, 0, false);
    draw.Fill(ulSource, nullptr, kColour, 0);
    draw.Fill(ulTarget, nullptr, kGround, 0);
    KWGeoBoundingBox2D box(0.0f, 0.0f, 4.0f, 4.0f);
    KWGeoBoundingBox2D to(box);
    EXPECT_TRUE(draw.BlitAlphaConstant(ulSource, &box, ulTarget, &to, ubAlpha, KWDF_COLORKEY));
    const uint16_t uw = PixelAt(draw, ulTarget, 1, 1);
    draw.DeleteSurface(ulSource);
    draw.DeleteSurface(ulTarget);
    return uw;
}
}  // namespace

class PCFrames : public PCDrawing
{
protected:
    void SetUp() override
    {
        PCDrawing::SetUp();
        // 17 frames of the bank's frame 0, so that the row runs past frame 16.
        RZSpriteScript& row = (*mpHero->GetSprite()->mpNormalRows)[0];
        row.mvectorFrames.assign(17, 0);
        row.mvectorWaits.assign(17, 0);
        row.mvectorDistances.assign(17, 0);
        row.mvectorOffsets.assign(17, KWGeoVector2D(0.0f, 0.0f));
        row.mvectorSounds.assign(17, 0);
        Place(KWGeoPoint2D(30.0f, 100.0f));
    }
    void TearDown() override
    {
        mpWorld->mWorld.mbSlowMotion = false;
        PCDrawing::TearDown();
    }
    void Place(const KWGeoPoint2D& at)
    {
        mpHero->GetSprite()->SetLocation(RZLocation(at, 0, mpRoom));
        mpHero->GetSprite()->ComputePositionAll();
    }
    // Four after-images, each 24 further right, on the current row and frame.
    void Ghosts()
    {
        RZSprite* pSprite = mpHero->GetSprite();
        for (uint32_t ul = 0; ul < 4; ++ul)
        {
            RZSprite::RZSpriteState& state = pSprite->maSlowMotionStates[ul];
            pSprite->PushState(state);
            state.mptMap.x += kfGhostStep * static_cast<float>(ul + 1);
            state.mv3Position.x += kfGhostStep * static_cast<float>(ul + 1);
        }
    }
    RZSpriteScript& Row() { return (*mpHero->GetSprite()->mpNormalRows)[0]; }
    static constexpr float kfGhostStep = 24.0f;
};

// While hit by a shot the after-images fade with the frame: every alpha of
// the blending is divided by frame / 8 + 1; other rows keep their alphas.
TEST_F(PCFrames, HitByAShotFadesTheAfterImagesByFrame)
{
    // Tick 3 of 6 blends the picture at 100 and its after-images at 50, 38, 26 and 14.
    const uint8_t aubBlend[5] = {100, 50, 38, 26, 14};
    struct Case
    {
        RZanimation mulAnimation;
        uint32_t mulFrame;
        uint32_t mulDivisor;
    };
    const Case cases[] = {{455, 0, 1}, {455, 7, 1}, {455, 8, 2}, {455, 16, 3}, {454, 16, 1}};
    mpWorld->mWorld.mbSlowMotion = true;
    mpWorld->mWorld.mulTick = 3;
    for (const Case& c : cases)
    {
        RZSprite* pSprite = mpHero->GetSprite();
        pSprite->mulCurrentAnimation = c.mulAnimation;
        pSprite->mulCurrentFrame = c.mulFrame;
        Ghosts();
        mpDraw->Fill(mulPlayfield, nullptr, kGround, 0);
        Render();
        for (uint32_t ul = 0; ul < 5; ++ul)
        {
            const uint8_t ubAlpha = static_cast<uint8_t>(aubBlend[ul] / c.mulDivisor);
            const int iShift = static_cast<int>(kfGhostStep) * static_cast<int>(ul);
            const uint16_t uwExpected = ubAlpha == 100 ? kColour : Blended(*mpDraw, ubAlpha);
            EXPECT_EQ(Drawn(3 + iShift, 3), uwExpected)
                << "animation " << c.mulAnimation << " frame " << c.mulFrame << " image " << ul;
        }
        // The picture itself is back where it was.
        EXPECT_EQ(pSprite->mulCurrentFrame, c.mulFrame);
        EXPECT_EQ(pSprite->mulCurrentAnimation, c.mulAnimation);
    }
}

// The sound of the current frame plays once at the character's map point
// with its ground material, also off the view; an inactive character is silent.
TEST_F(PCFrames, FrameSoundPlaysOnce)
{
    element_test::SoundLog sounds;
    Row().mvectorSounds[2] = 7;
    RZSprite* pSprite = mpHero->GetSprite();
    pSprite->mulCurrentFrame = 2;
    Render();
    ASSERT_EQ(sounds.mvecPlayed.size(), 1u);
    EXPECT_EQ(sounds.mvecPlayed[0].ulSound, 7u);
    EXPECT_EQ(sounds.mvecPlayed[0].point, pSprite->GetPositionMap());
    EXPECT_EQ(sounds.mvecPlayed[0].material, pSprite->GetMaterial());
    Render();
    EXPECT_EQ(sounds.mvecPlayed.size(), 1u);
    // A frame without a sound, then the sounding one again, off the view.
    pSprite->mulCurrentFrame = 3;
    Render();
    pSprite->mulCurrentFrame = 2;
    mView = KWGeoBoundingBox2D(1000.0f, 1000.0f, 1200.0f, 1200.0f);
    Render();
    EXPECT_EQ(sounds.mvecPlayed.size(), 2u);
    pSprite->mulCurrentFrame = 3;
    Render();
    pSprite->mulCurrentFrame = 2;
    mpHero->mbActive = false;
    Render();
    EXPECT_EQ(sounds.mvecPlayed.size(), 2u);
}

// While the hurt flash counts the frame is decoded in the flash colouring.
TEST_F(PCFrames, HurtFlashDecodesInFlashColours)
{
    Row().mvectorFrames.assign(17, 1);
    // At the middle light the palette's own colours.
    mpHero->mfIllumination = 0.5f;
    Render();
    const uint16_t uwPlain = Decoded(3, 3);
    EXPECT_EQ(uwPlain, kPaletted);
    EXPECT_EQ(Drawn(3, 3), kPaletted);
    // The bank's own flash decode of the frame, apart from the character.
    const uint32_t ulReference = mpDraw->CreateSurface(16, 16, 0, false);
    KWDrawViewport viewport;
    ASSERT_TRUE(mpDraw->GetSurfaceViewport(ulReference, viewport, 0));
    mpHolder->UnCompressFrameColored(UM_RED, viewport, 1, kNoDictionary, 0);
    const uint16_t uwFlash = viewport.GetPixel(3, 3);
    mpDraw->ReleaseSurfaceViewport(viewport);
    ASSERT_NE(uwFlash, uwPlain);
    mpHero->muwHurtFlash = 4;
    Render();
    EXPECT_EQ(Decoded(3, 3), uwFlash);
    EXPECT_EQ(Drawn(3, 3), uwFlash);
    mpHero->muwHurtFlash = 0;
    Render();
    EXPECT_EQ(Decoded(3, 3), uwPlain);
}
