// The player's character pointing at and clicking on a non-player
// character: the cursor and the click by what it holds and the NPC's state,
// the talk, the nearest character rule, double clicks in and out of slow
// motion, a knife throw recorded into a quick action, and the life gauge.
#include "HumanDrawTestSupport.h"
#include "NPCTestSupport.h"
#include "sprites/SpriteTestSupport.h"

#include "KWDrawViewport.h"
#include "KWThreadedInput.h"
#include "RZDrawManager.h"
#include "RZElementActorPC.h"
#include "RZElementsScript.h"
#include "RZMessenger.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"

using human_draw_test::CountColour;
using human_draw_test::RecordingPC;
using human_draw_test::Repeat;

namespace
{
constexpr uint16_t kBody = 0x5AC3;  // the one colour of the humans' frame
// The focus kind to which the NPC gives answers of its own. With focus 1 cursor and click stay
// without effect, as the test of other focus kinds shows.
constexpr RZfocus kUse = 2;

// The world as the mouse code asks it: slow motion is a switch the tests set, and requests to show
// a skill are written down instead of drawn.
class MouseEngine : public npc_test::NPCEngine
{
public:
    bool IsSlowMotion() const override { return mbSlowMotion; }
    std::vector<uint32_t> mvecSkills;
    void DisplaySkills(uint32_t ulSkill) override { mvecSkills.push_back(ulSkill); }
    bool mbSlowMotion = false;
};

// Registers itself as the one script for as long as it lives. Each element gets index 7, which a
// talk has to carry as property 11.
class Script : public RZElementsScript
{
public:
    Script() { mpScript = this; }
    ~Script() override { mpScript = nullptr; }
    uint32_t GetScriptElementIndex(const RZElement*) const override { return 7; }
};
}  // namespace

// Adds a drawable sprite to both characters, since a click is tested against the picture. World,
// actors and objects are held by pointer, so that Reset can replace the actors while the world
// stays.
class NPCMouse : public sprite_test::BankTest
{
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        std::string strLines;
        // Builds the sixteen rows of the frame as JSON. Row 0 reads [0, 15, [23235, ...]] with the
        // colour sixteen times; later rows get a comma in front, so that the list has none at its
        // end.
        for (int y = 0; y < 16; ++y)
            strLines += std::string(y ? ", " : "") + "[0, 15, [" + Repeat(std::to_string(kBody), 16) + "]]";
        ASSERT_TRUE(sprite_test::FixtureJson(
            "bank", ".",
            R"({"stamp": 1, "palettes": [], "frames": [{"w": 16, "h": 16, "palette": 65535, "lines": [)" + strLines +
                "]}]}"));
        ASSERT_TRUE(OpenBank(16));
        mpWorld = std::make_unique<World>();
        // The room has to be in the level before Finish is called, and both must exist before
        // Reset places the characters in it.
        mpRoom = mpWorld->mLevel.AddRoom(position_test::Rectangle(0.0f, 0.0f, 300.0f, 300.0f));
        mpWorld->mLevel.Finish();
        Reset();
    }
    // A new character and a new NPC in the room, nothing launched.
    void Reset()
    {
        mvecObjects.clear();
        mpPC.reset();
        mpNPC.reset();
        mpWorld->mManager.mlistToBeLaunched.Clear();
        // Launched sequences point at the old characters and would also be counted by the next
        // case, so both lists of the manager are emptied.
        mpWorld->mManager.mlistSequences.Destroy();
        mpWorld->mWorld.mbGuns = false;
        mpWorld->mWorld.mbSlowMotion = false;
        mpWorld->mWorld.mvecSkills.clear();
        mpWorld->mCampaign.mulSide = 0;
        mpPC = std::make_unique<RecordingPC>();
        mpNPC = std::make_unique<npc_test::NPC>();
        // Adds a new fighter profile for this character, so the last entry of mvecFighters is the
        // one that belongs to it.
        mpPC->GiveState(&mpWorld->mProfiles.Fighter());
        mpNPC->GiveState();
        Show(*mpPC, KWGeoPoint2D(40.0f, 40.0f));
        Show(*mpNPC, KWGeoPoint2D(100.0f, 100.0f));
        mpPC->GetSprite()->mboxMove = KWGeoBoundingBox2D(-10.0f, -10.0f, 10.0f, 10.0f);
        // The character itself is the nearest by default, so that talk and capture are not refused
        // unless a test puts another one here.
        mpWorld->mWorld.mpNearest = mpPC.get();
        // The messenger is a single shared instance; a recording begun in one test would otherwise
        // swallow the clicks of the next.
        RZMessenger::GetInstance()->Reset();
    }
    // The actors go before the world, since their sprites are located in a room of its level. The
    // bank and the drawing go last, because the sprites were made with them.
    void TearDown() override
    {
        mvecObjects.clear();
        mpPC.reset();
        mpNPC.reset();
        mpWorld.reset();
        RZMessenger::GetInstance()->Reset();
        BankTest::TearDown();
    }

    // Puts a human on the map with the one-frame sprite and makes it visible. A failed assertion
    // in here ends only this function, not the calling test.
    void Show(RZElementActorHuman& human, const KWGeoPoint2D& at)
    {
        RZSprite* pSprite = human.GetSprite();
        KWArray<KWGeoVector2D> offsets;
        pSprite->SetNumberOfFixedRows(1);
        pSprite->InitializeScriptRowFromLoadedFrame(0, 0, 1, 0, 0, offsets);
        pSprite->SetLocation(RZLocation(at, 0, mpRoom));
        // Works from the location set just before, so the two calls cannot change places.
        pSprite->ComputePositionAll();
        human.maulSurfaces[0] = mpDraw->CreateSurface(16, 16, 0, false);
        RZspriteRenderingInfo info;
        // The target sprite is made on this surface, which therefore has to be created first.
        info.mulSurface = human.maulSurfaces[0];
        ASSERT_TRUE(pSprite->CreateTargetSprite(info));
        human.SetDisplayed(true, true);
    }
    // The sprite's corner plus the current offset plus half of the 16 by 16 frame: the middle of
    // the picture, where each pixel has a colour and a click hits.
    KWGeoPoint2D OnPicture(RZElementActorHuman& human)
    {
        RZSprite* pSprite = human.GetSprite();
        return pSprite->mptSprite + pSprite->GetCurrentOffset() + KWGeoVector2D(8.0f, 8.0f);
    }
    // Puts a new object into the character's hand. The object is owned by mvecObjects until the
    // next Reset, since the hand keeps a bare pointer. The profile is returned so that a case can
    // change single values.
    RZProfileObject& Hold(RZtypeObject type, RZsubtypeObject subtype, uint32_t ulQuantity = 1)
    {
        RZProfileObject& profile = mpWorld->mProfiles.Object(type, subtype);
        // The characters stand about 85 units apart, from (40, 40) to (100, 100), well within this
        // range and the throw of 500. Distance thus plays no part unless a case lowers it.
        profile.mfRange = 1000.0f;
        profile.mslMinThrow = 500;
        profile.mslMaxThrow = 500;
        mvecObjects.push_back(std::make_unique<human_test::Object>(&profile, ulQuantity));
        mpPC->mpHeldObject = mvecObjects.back().get();
        return profile;
    }
    // The single element of the last sequence handed to the manager, or null.
    RZSequenceElement* LastLaunched()
    {
        RZSequenceManager& manager = mpWorld->mManager;
        if (manager.mlistSequences.Size() == 0)
            return nullptr;
        RZSequence* pSequence = manager.mlistSequences.GetLast();
        // A sequence with more than one element also gives null, so a test that expects a single
        // command fails instead of looking at the wrong element.
        return pSequence->mlistElements.Size() == 1 ? pSequence->mlistElements[0] : nullptr;
    }
    // The command the click set off: the seek's interaction, or the generic element's own.
    RZcommand LaunchedCommand()
    {
        RZSequenceElement* pElement = LastLaunched();
        if (pElement == nullptr)
            return 0;
        auto* pSeek = dynamic_cast<RZSequenceElementMovement*>(pElement);
        if (pSeek == nullptr)
            return pElement->mulCommand;
        // Checked in passing for each seek, so the table of cases need not repeat it: the
        // character walks, and the NPC is its goal.
        EXPECT_EQ(pSeek->mulCommand, 33u);
        EXPECT_EQ(pSeek->mpOwner, mpPC.get());
        EXPECT_EQ(pSeek->mulMoveAnimation, 19u);
        EXPECT_EQ(pSeek->mpTargetElement, mpNPC.get());
        if (pSeek->mpPostSeekSequence == nullptr || pSeek->mpPostSeekSequence->mlistElements.Size() == 0)
            return 0;
        // The last element is the real action. In a witness's talk a remark of the character comes
        // before it.
        RZSequenceElement* pAfter = pSeek->mpPostSeekSequence->mlistElements.GetLast();
        if (auto* pInteraction = dynamic_cast<RZSequenceElementInteraction*>(pAfter))
        {
            EXPECT_EQ(pInteraction->mpOwner, mpPC.get());
            EXPECT_EQ(pInteraction->mpSecondElement, mpNPC.get());
        }
        return pAfter->mulCommand;
    }

    // The NPC world with slow motion, the PC messages and the script table.
    struct World
    {
        // The register counter is global; back at 0, the numbering of NPCs does not depend on the
        // tests run before.
        World() { guwNPCRegisterNumber = 0; }
        ~World()
        {
            mManager.mlistToBeLaunched.Clear();
            mManager.mlistSequences.Destroy();
        }
        position_test::SmallLevel mLevel{4, 4};
        MouseEngine mWorld;
        element_test::FakePathFinder mPathFinder;
        RZSequenceManager mManager;
        human_test::Profiles mProfiles;
        human_test::Campaign mCampaign;
        human_test::PlayerProfiles mPlayerProfiles;
        human_test::PCReceiver mReceiver;
        npc_test::Sound mSound;
        // Takes the address of the tick in mWorld, which therefore has to be declared above.
        npc_test::TestAI mAI{&mWorld.mulTick};
        Script mScript;
    };
    std::unique_ptr<World> mpWorld;
    RZSectorMotionArea* mpRoom = nullptr;
    std::unique_ptr<RecordingPC> mpPC;
    std::unique_ptr<npc_test::NPC> mpNPC;
    std::vector<std::unique_ptr<human_test::Object>> mvecObjects;
};

// The cursor and the click of each case agree: what the character holds,
// the NPC's state, the cursor (always with shadow colour 0 at level 40),
// whether the click is used and what it sets off.
TEST_F(NPCMouse, CursorAndClickByHandAndState)
{
    enum Hand
    {
        kEmpty, kGun, kEmptyGun, kKnuckle, kClubKnife, kBat, kTool19, kTool20, kTool21, kPlaster, kKnife,
        kShortKnife, kGrenade, kKey
    };
    enum State { kFit, kLyingOut, kOutStanding, kDead, kTied, kCarried, kHandsUp, kTalks };
    struct Case
    {
        Hand meHand;
        State meState;
        uint16_t muwCursor;  // 0: unchanged
        bool mbUsed;
        RZcommand mulCommand;  // 0: nothing launched
    };
    // For each hand with a cursor pair, the refusing cursor is one above the accepting one, such
    // as 175 and 176 for the gun. Tool 20 works on raised hands or on someone lying unconscious,
    // tool 21 on the latter only. Grenade and key leave the cursor alone.
    const Case cases[] = {
        {kGun, kFit, 175, true, 53},           {kGun, kDead, 176, false, 0},
        {kEmptyGun, kFit, 176, false, 0},      {kKnuckle, kFit, 206, true, 59},
        {kKnuckle, kLyingOut, 207, false, 0},  {kKnuckle, kTied, 207, false, 0},
        {kKnuckle, kCarried, 207, false, 0},   {kClubKnife, kFit, 374, true, 59},
        {kClubKnife, kDead, 375, false, 0},    {kBat, kFit, 212, true, 59},
        {kBat, kOutStanding, 213, false, 0},   {kTool19, kFit, 210, true, 61},
        {kTool19, kHandsUp, 210, true, 61},    {kTool19, kTied, 211, false, 0},
        {kTool19, kLyingOut, 211, false, 0},   {kTool19, kCarried, 211, false, 0},
        {kTool20, kHandsUp, 318, true, 62},    {kTool20, kLyingOut, 318, true, 62},
        {kTool20, kOutStanding, 319, false, 0}, {kTool20, kFit, 319, false, 0},
        {kTool20, kDead, 319, false, 0},       {kTool21, kLyingOut, 216, true, 60},
        {kTool21, kHandsUp, 217, false, 0},    {kTool21, kDead, 217, false, 0},
        {kTool21, kOutStanding, 217, false, 0}, {kPlaster, kLyingOut, 320, true, 102},
        {kPlaster, kFit, 321, false, 0},       {kKnife, kFit, 214, true, 55},
        {kKnife, kDead, 215, false, 0},        {kShortKnife, kFit, 215, false, 0},
        {kGrenade, kFit, 0, false, 0},         {kKey, kFit, 0, false, 0},
        {kEmpty, kFit, 0, false, 0},           {kEmpty, kTalks, 341, true, 15},
        {kEmpty, kHandsUp, 172, true, 80},     {kEmpty, kLyingOut, 172, true, 103},
    };
    for (const Case& c : cases)
    {
        // Must come before hand and state are set, because it replaces both characters.
        Reset();
        switch (c.meHand)
        {
        case kEmpty: break;
        case kGun: Hold(RZObjectType::kGun, RZObjectSubtype::kRevolver); break;
        // A quantity of 0 makes the gun empty: the cursor is 176 as for a dead target, and the
        // click is not used.
        case kEmptyGun: Hold(RZObjectType::kGun, RZObjectSubtype::kRevolver, 0); break;
        case kKnuckle: Hold(RZObjectType::kClub, RZObjectSubtype::kKnuckle); break;
        case kClubKnife: Hold(RZObjectType::kClub, RZObjectSubtype::kKnife); break;
        case kBat: Hold(RZObjectType::kClub, RZObjectSubtype::kBat); break;
        case kTool19: Hold(RZObjectType::kStuff, 19); break;
        case kTool20: Hold(RZObjectType::kStuff, 20); break;
        case kTool21: Hold(RZObjectType::kStuff, 21); break;
        case kPlaster: Hold(RZObjectType::kStuff, RZObjectSubtype::kPlaster); break;
        case kKnife: Hold(RZObjectType::kThrowable, RZObjectSubtype::kThrowKnife); break;
        // Both throw distances are set to 0, the first through the returned profile, the second
        // through the latest profile in the list, which is the same one. The NPC is then too far
        // away and the knife shows its refusing cursor.
        case kShortKnife: Hold(RZObjectType::kThrowable, RZObjectSubtype::kThrowKnife).mslMaxThrow = 0,
                          mpWorld->mProfiles.mvecObjects.back()->mslMinThrow = 0;
            break;
        case kGrenade: Hold(RZObjectType::kThrowable, RZObjectSubtype::kGrenade); break;
        case kKey: Hold(RZObjectType::kKey, 0); break;
        }
        RZStateHuman& state = *mpNPC->mpStateHuman;
        // Lives for one row only, so mpCarrier is cleared at the end of the row, before this human
        // is gone.
        human_test::Human carrier(RZElementType::kCivilian, true);
        switch (c.meState)
        {
        case kFit: break;
        // Unconscious and lying. The posture matters as much as the state: tool 20 accepts this
        // NPC with 318.
        case kLyingOut:
            state.mbUnconscious = true;
            state.mulUnconsciousness = 50;
            mpNPC->GetSprite()->SetPosture(RZPosture::kLying);
            break;
        // Unconscious but still in its standing posture: tools 20 and 21 and the bat refuse it
        // until it lies down.
        case kOutStanding:
            state.mbUnconscious = true;
            state.mulUnconsciousness = 50;
            break;
        case kDead:
            state.mslLifePoints = 0;
            mpNPC->GetSprite()->SetPosture(RZPosture::kLying);
            break;
        case kTied: mpNPC->GetSprite()->SetPosture(RZPosture::kTiedUp); break;
        case kCarried: mpNPC->mpCarrier = &carrier; break;
        // Raised hands are action state 6; the posture is not changed.
        case kHandsUp: mpNPC->SetActionState(6); break;
        case kTalks: mpNPC->mulTalkMessage = 5; break;
        }
        // Start values that no row expects as a result of a change, so an untouched cursor can be
        // told from one that was set again. The shadow goes from 7 to 0 and 40 along with it.
        KWThreadedInput::SetCursor(1, true);
        KWThreadedInput::muwShadowColor = 7;
        KWThreadedInput::muwShadowLevel = 7;
        mpNPC->MouseFocus(kUse, mpPC.get());
        EXPECT_EQ(KWThreadedInput::muwCurrentCursor, c.muwCursor == 0 ? 1 : c.muwCursor)
            << "hand " << c.meHand << " state " << c.meState;
        EXPECT_EQ(KWThreadedInput::muwShadowColor, c.muwCursor == 0 ? 7 : 0);
        EXPECT_EQ(KWThreadedInput::muwShadowLevel, c.muwCursor == 0 ? 7 : 40);
        // The 1 is a single click; double clicks carry 8 or 9 in the test further down.
        EXPECT_EQ(mpNPC->MouseClicked(kUse, OnPicture(*mpNPC), 1, mpPC.get()), c.mbUsed)
            << "hand " << c.meHand << " state " << c.meState;
        EXPECT_EQ(LaunchedCommand(), c.mulCommand) << "hand " << c.meHand << " state " << c.meState;
        mpNPC->mpCarrier = nullptr;
    }
}

// A shot goes at the NPC's belt; a knife is thrown at the NPC itself.
TEST_F(NPCMouse, ShotAndThrowAimAtTheNPC)
{
    Hold(RZObjectType::kGun, RZObjectSubtype::kRevolver);
    ASSERT_TRUE(mpNPC->MouseClicked(kUse, OnPicture(*mpNPC), 1, mpPC.get()));
    auto* pShot = dynamic_cast<RZSequenceElementGeneric*>(LastLaunched());
    ASSERT_NE(pShot, nullptr);
    EXPECT_EQ(pShot->mpOwner, mpPC.get());
    // The shot keeps its target in property 4 and its aim in 5, while the throw uses 0 for the
    // target and 1 for the object thrown.
    EXPECT_EQ(pShot->GetPropertyAsPointerToElement(4), mpNPC.get());
    KWGeoPoint3D belt;
    // Computed after the click. The NPC has not moved in between, so the point must equal the one
    // stored in the shot.
    mpNPC->ComputeBeltPoint(belt);
    const KWGeoPoint3D aim = pShot->GetPropertyAs3DPoint(5);
    EXPECT_FLOAT_EQ(aim.x, belt.x);
    EXPECT_FLOAT_EQ(aim.y, belt.y);
    EXPECT_FLOAT_EQ(aim.z, belt.z);

    Reset();
    Hold(RZObjectType::kThrowable, RZObjectSubtype::kThrowKnife);
    ASSERT_TRUE(mpNPC->MouseClicked(kUse, OnPicture(*mpNPC), 1, mpPC.get()));
    auto* pThrow = dynamic_cast<RZSequenceElementGeneric*>(LastLaunched());
    ASSERT_NE(pThrow, nullptr);
    EXPECT_EQ(pThrow->mulCommand, 55u);
    EXPECT_EQ(pThrow->mpOwner, mpPC.get());
    EXPECT_EQ(pThrow->GetPropertyAsPointerToElement(0), mpNPC.get());
    EXPECT_EQ(pThrow->GetPropertyAsPointerToElement(1), mpPC->mpHeldObject);
}

// The blow is struck from a little inside the reach of the hit.
TEST_F(NPCMouse, SeekDistances)
{
    struct Case
    {
        RZtypeObject mulType;
        RZsubtypeObject mulSubtype;
        uint32_t mulHandsUp;
        float mfDistance;
    };
    // This sprite belongs to the character that the first Reset destroys. It is used only to fill
    // the table, whose distances are plain numbers by then.
    RZSprite* pSprite = mpPC->GetSprite();
    // The blow stops at 0.8 of the reach of animation 313; the two tools go to the full distance
    // of theirs. Tool 20 needs the raised hands, or its click would be refused.
    const Case cases[] = {
        {RZObjectType::kClub, RZObjectSubtype::kBat, 0, 0.8f * pSprite->GetActionDistance(313)},
        {RZObjectType::kStuff, 19, 0, pSprite->GetActionDistance(392)},
        {RZObjectType::kStuff, 20, 6, pSprite->GetActionDistance(390)},
    };
    for (const Case& c : cases)
    {
        Reset();
        Hold(c.mulType, c.mulSubtype);
        mpNPC->SetActionState(c.mulHandsUp);
        ASSERT_TRUE(mpNPC->MouseClicked(kUse, OnPicture(*mpNPC), 1, mpPC.get()));
        auto* pSeek = dynamic_cast<RZSequenceElementMovement*>(LastLaunched());
        ASSERT_NE(pSeek, nullptr);
        EXPECT_FLOAT_EQ(pSeek->mfApproachDistance, c.mfDistance) << c.mulSubtype;
        EXPECT_EQ(pSeek->mulFlags, 0u);
    }
}

// The talk: the character walks up to 50 units; a witness is first
// addressed with remark 8; the NPC's talk carries its message, the
// character's script index and fighter id, and the character.
TEST_F(NPCMouse, TalkFollowsTheSeek)
{
    for (bool bWitness : {false, true})
    {
        Reset();
        // Set after Reset, which has just added the profile of the new character. The number is
        // read when the click builds the talk.
        mpWorld->mProfiles.mvecFighters.back()->mulID = 31;
        mpNPC->mulTalkMessage = 9;
        mpNPC->mbWitnessTalk = bWitness;
        ASSERT_TRUE(mpNPC->MouseClicked(kUse, OnPicture(*mpNPC), 1, mpPC.get()));
        auto* pSeek = dynamic_cast<RZSequenceElementMovement*>(LastLaunched());
        ASSERT_NE(pSeek, nullptr);
        EXPECT_FLOAT_EQ(pSeek->mfApproachDistance, 50.0f);
        ASSERT_NE(pSeek->mpPostSeekSequence, nullptr);
        KWList<RZSequenceElement*>& after = pSeek->mpPostSeekSequence->mlistElements;
        // The witness adds one element in front, which moves the talk from step 1 to step 2.
        ASSERT_EQ(after.Size(), bWitness ? 2 : 1);
        if (bWitness)
        {
            auto* pSpeak = dynamic_cast<RZSequenceElementGeneric*>(after[0]);
            ASSERT_NE(pSpeak, nullptr);
            EXPECT_EQ(pSpeak->mulCommand, 77u);
            EXPECT_EQ(pSpeak->mulStep, 1u);
            EXPECT_EQ(pSpeak->mpOwner, mpPC.get());
            EXPECT_EQ(pSpeak->GetPropertyAsInteger(19), 8u);
            // Properties come back unsigned, so the -1 has to be cast back to be compared.
            EXPECT_EQ(static_cast<int32_t>(pSpeak->GetPropertyAsInteger(21)), -1);
            EXPECT_EQ(pSpeak->GetPropertyAsInteger(20), 0u);
        }
        auto* pTalk = dynamic_cast<RZSequenceElementGeneric*>(after.GetLast());
        ASSERT_NE(pTalk, nullptr);
        EXPECT_EQ(pTalk->mulCommand, 15u);
        EXPECT_EQ(pTalk->mulStep, bWitness ? 2u : 1u);
        // The talk is owned by the NPC, unlike the remark before it and the seek, which belong to
        // the character. The character is passed along as property 0.
        EXPECT_EQ(pTalk->mpOwner, mpNPC.get());
        EXPECT_EQ(pTalk->GetPropertyAsInteger(10), 9u);
        EXPECT_EQ(pTalk->GetPropertyAsInteger(11), 7u);
        EXPECT_EQ(pTalk->GetPropertyAsInteger(12), 31u);
        EXPECT_EQ(pTalk->GetPropertyAsPointerToElement(0), mpPC.get());
    }
}

// Only the selected character nearest to the NPC talks to it or takes it.
TEST_F(NPCMouse, ANearerCharacterTakesPrecedence)
{
    // Never shown or given a state: it only has to be a different address from the character that
    // clicks.
    RecordingPC other;
    for (bool bTalk : {true, false})
    {
        Reset();
        // Reset names the character itself as nearest, so the other one has to be entered
        // afterwards.
        mpWorld->mWorld.mpNearest = &other;
        if (bTalk)
            mpNPC->mulTalkMessage = 3;
        else
            mpNPC->SetActionState(6);
        // The click is not used at all. Neither a walk nor a message is left behind for the
        // character that is farther away.
        EXPECT_FALSE(mpNPC->MouseClicked(kUse, OnPicture(*mpNPC), 1, mpPC.get())) << bTalk;
        EXPECT_EQ(mpWorld->mManager.mlistSequences.Size(), 0) << bTalk;
    }
}

// Talking on the second campaign side shows the characters' charisma.
TEST_F(NPCMouse, TalkCursorShowsCharismaOnSideOne)
{
    for (uint32_t ulSide : {0u, 1u})
    {
        Reset();
        mpWorld->mCampaign.mulSide = ulSide;
        mpNPC->mulTalkMessage = 3;
        KWThreadedInput::SetCursor(1, true);
        mpNPC->MouseFocus(kUse, mpPC.get());
        EXPECT_EQ(KWThreadedInput::muwCurrentCursor, 341);
        // The cursor is 341 on both sides; only side 1 asks for skill 4 to be shown, and it does
        // so once per focus.
        EXPECT_EQ(mpWorld->mWorld.mvecSkills, ulSide == 1 ? std::vector<uint32_t>{4} : std::vector<uint32_t>{});
    }
}

// Outside slow motion a double click only makes the character run; in slow
// motion a gun or a club remembers the attack, anything else acts at once.
TEST_F(NPCMouse, DoubleClicks)
{
    Hold(RZObjectType::kGun, RZObjectSubtype::kRevolver);
    // The click counts as used, although nothing is launched and no target is noted. The gun would
    // have fired at a single click.
    EXPECT_TRUE(mpNPC->MouseClicked(kUse, OnPicture(*mpNPC), 8, mpPC.get()));
    EXPECT_EQ(mpWorld->mManager.mlistSequences.Size(), 0);
    EXPECT_EQ(mpPC->mpAttackTarget, nullptr);
    for (RZtypeObject type : {RZObjectType::kGun, RZObjectType::kClub})
    {
        Reset();
        mpWorld->mWorld.mbSlowMotion = true;
        // Subtype 2 serves for both types here, as the test is about the type.
        Hold(type, 2);
        EXPECT_TRUE(mpNPC->MouseClicked(kUse, OnPicture(*mpNPC), 9, mpPC.get())) << type;
        EXPECT_EQ(mpWorld->mManager.mlistSequences.Size(), 0) << type;
        EXPECT_EQ(mpPC->mpAttackTarget, mpNPC.get()) << type;
        // The weapon is remembered with the target, so the later attack does not depend on what
        // the hand holds by then.
        EXPECT_EQ(mpPC->mpAttackWeapon, mpPC->mpHeldObject) << type;
        // The next Reset destroys the NPC and the weapon before the character, which must not
        // point at them any more.
        mpPC->mpAttackTarget = nullptr;
        mpPC->mpAttackWeapon = nullptr;
    }
    Reset();
    mpWorld->mWorld.mbSlowMotion = true;
    Hold(RZObjectType::kStuff, 19);
    EXPECT_TRUE(mpNPC->MouseClicked(kUse, OnPicture(*mpNPC), 9, mpPC.get()));
    // Tool 19 is neither gun nor club, so the seek with command 61 is launched at once and no
    // target is remembered.
    EXPECT_EQ(LaunchedCommand(), 61u);
    EXPECT_EQ(mpPC->mpAttackTarget, nullptr);
}

// While a quick action is recorded the throw goes into the slot and the
// recording stops; nothing is thrown now.
TEST_F(NPCMouse, RecordingPutsTheThrowIntoTheSlot)
{
    Hold(RZObjectType::kThrowable, RZObjectSubtype::kThrowKnife);
    RZMessenger* pMessenger = RZMessenger::GetInstance();
    pMessenger->mbRecordingMacro = true;
    // The slot being recorded. The same 1 has to come back as mulSlot below.
    pMessenger->mulRecordingMacroParameter = 1;
    EXPECT_TRUE(mpNPC->MouseClicked(kUse, OnPicture(*mpNPC), 1, mpPC.get()));
    EXPECT_EQ(mpWorld->mManager.mlistSequences.Size(), 0);
    ASSERT_EQ(mpPC->mvecRecorded.size(), 1u);
    const RecordingPC::Recorded& recorded = mpPC->mvecRecorded[0];
    // A throw is made from where the character stands, so there is nothing to do after a walk and
    // the second sequence stays null.
    EXPECT_EQ(recorded.mpPostSeek, nullptr);
    EXPECT_EQ(recorded.mulSlot, 1u);
    EXPECT_EQ(recorded.mulParameter, 0u);
    ASSERT_NE(recorded.mpMain, nullptr);
    ASSERT_EQ(recorded.mpMain->mlistElements.Size(), 1);
    EXPECT_EQ(recorded.mpMain->mlistElements[0]->mulCommand, 55u);
    ASSERT_EQ(mpWorld->mReceiver.mvecMessages.size(), 1u);
    // The recording takes one action: the click itself sends the message that stops it.
    EXPECT_EQ(mpWorld->mReceiver.mvecMessages[0].mulSubType, RZPCMessage::kStopRecording);
    // The sequence was handed to the recording character and never reached the manager, so it is
    // the test that has to free it.
    delete recorded.mpMain;
}

// Other focus kinds and no character: the human's answers.
TEST_F(NPCMouse, OtherFocusOrNoCharacter)
{
    // With the wish to talk a normal focus would change the cursor to 341, so the unchanged 1
    // below means something.
    mpNPC->mulTalkMessage = 3;
    KWThreadedInput::SetCursor(1, true);
    mpNPC->MouseFocus(1, mpPC.get());
    // Without a character there is no hand to look at, and both focus and click have to bear the
    // null.
    mpNPC->MouseFocus(kUse, nullptr);
    EXPECT_EQ(KWThreadedInput::muwCurrentCursor, 1);
    EXPECT_FALSE(mpNPC->MouseClicked(1, OnPicture(*mpNPC), 1, mpPC.get()));
    EXPECT_FALSE(mpNPC->MouseClicked(kUse, OnPicture(*mpNPC), 1, nullptr));
    EXPECT_EQ(mpWorld->mManager.mlistSequences.Size(), 0);
}

// Aiming at the NPC shows its life: lit as far as its life goes, never
// past the frame; a dead NPC under a gun shows none.
TEST_F(NPCMouse, LifeGaugeWhileAiming)
{
    const uint32_t ulField = mpDraw->CreateSurface(200, 200, 0, false);
    RZDrawManager overlay(mpDraw.get());
    overlay.SetView(KWGeoBoundingBox2D(0.0f, 0.0f, 200.0f, 200.0f));
    overlay.SetSurface(ulField);
    // Made by the drawing itself, so that the two values have the pixel format of the surface they
    // are counted on.
    const uint16_t uwBlack = mpDraw->CreateColor(0, 0, 0);
    const uint16_t uwBright = mpDraw->CreateColor(120, 160, 100);
    struct Case
    {
        RZtypeObject mulType;
        RZsubtypeObject mulSubtype;
        int32_t mslLife;
        int mnLit;  // -1: no gauge
    };
    // Five life points light one pixel of the bright colour: 50 gives 10 and 25 gives 5. 250 would
    // give 50 but stops at the width of 20. Life 0 shows an empty gauge under the bat and none
    // under the gun.
    const Case cases[] = {
        {RZObjectType::kGun, RZObjectSubtype::kRevolver, 50, 10},
        {RZObjectType::kGun, RZObjectSubtype::kRevolver, 0, -1},
        {RZObjectType::kClub, RZObjectSubtype::kBat, 0, 0},
        {RZObjectType::kClub, RZObjectSubtype::kBat, 250, 20},
        {RZObjectType::kThrowable, RZObjectSubtype::kThrowKnife, 25, 5},
        {RZObjectType::kStuff, 19, 50, -1},
    };
    for (const Case& c : cases)
    {
        Reset();
        Hold(c.mulType, c.mulSubtype);
        mpNPC->mpStateHuman->mslLifePoints = c.mslLife;
        // A ground that is neither of the counted colours, which also wipes the gauge of the row
        // before.
        mpDraw->Fill(ulField, nullptr, 0xFFFF, 0);
        mpNPC->MouseFocus(kUse, mpPC.get());
        EXPECT_EQ(CountColour(*mpDraw, ulField, uwBright), c.mnLit < 0 ? 0 : c.mnLit) << c.mulType << " " << c.mslLife;
        // An empty gauge has 60 black pixels, 20 columns of 3. Each lit column takes its three
        // away, though only one of them gets the bright colour: at life 50 that leaves 60 - 30 =
        // 30.
        EXPECT_EQ(CountColour(*mpDraw, ulField, uwBlack), c.mnLit < 0 ? 0 : 60 - 3 * c.mnLit)
            << c.mulType << " " << c.mslLife;
    }
}
