// The player character: experience and skills, the reinforcement countdown,
// initial actions, death, its priorities and validity checks, the quick-action
// slots, the upgrades it may take and its save section.
#include "HumanTestSupport.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "RZElementActorPC.h"
#include "RZElementsGame.h"
#include "RZElementsLocalizedResources.h"
#include "RZElementsWidgetPortrait.h"
#include "RZSequenceElementMovement.h"

using human_test::Human;
using human_test::HumanWorld;
using human_test::Object;
using human_test::PC;

namespace
{
// Stands in for both the game and its text resources by entering itself in their global pointers
// while it lives. Texts are built from the ids asked for, so a test can tell from a string which
// id, variant or duration was passed.
class Game : public RZElementsGame, public RZElementsLocalizedResources
{
public:
    Game()
    {
        mpGame = this;
        mpResources = this;
    }
    ~Game() override
    {
        // Cleared so that code running after this fixture finds no pointer to a destroyed object.
        mpGame = nullptr;
        mpResources = nullptr;
    }
    void AddTextToDiary(const std::wstring& text) override { mvecDiary.push_back(text); }
    std::wstring GetMenuText(uint32_t ulText) const override { return L"menu " + std::to_wstring(ulText); }
    // Speaker 5 has three variants and all others none, which gives the remark test both a random
    // choice and the case without one.
    uint32_t GetNumberOfVariants(uint32_t ulSpeaker, uint32_t) const override { return ulSpeaker == 5 ? 3 : 0; }
    bool GetExpression(uint32_t, uint32_t ulRemark, int32_t slVariant, std::wstring& text) const override
    {
        // Remark 12 in variant 2 reads "12/2"; a variant of -1 stays visible as "12/-1".
        text = std::to_wstring(ulRemark) + L"/" + std::to_wstring(slVariant);
        return true;
    }
    void DisplayInfoText(const std::wstring& text, uint32_t ulTicks) override
    {
        mvecInfo.push_back(text + L" " + std::to_wstring(ulTicks));
    }
    std::vector<std::wstring> mvecDiary;
    std::vector<std::wstring> mvecInfo;
};

// HumanWorld is a base, so its profiles are ready when the constructor body takes one. Google Test
// builds a new fixture for each test, but the cases looped over inside a test share its campaign,
// world and receiver and have to reset what they check.
class PCTest : public ::testing::Test, public HumanWorld
{
protected:
    PCTest() { mpProfile = &mProfiles.Fighter(); }

    // A character of a fighter state of its own.
    void Fight(PC& pc)
    {
        pc.mpStateHuman = new RZStateFighter(mpProfile);
        pc.mbOwnsState = true;
    }
    // The cast is unchecked: call it only after Fight has given the character a fighter state.
    RZStateFighter& Fighter(PC& pc) { return static_cast<RZStateFighter&>(*pc.mpStateHuman); }
    // Returns the subtypes in order of arrival, counted from the last time the receiver was
    // cleared. Tests that loop clear it first, or they would see messages of the previous case.
    std::vector<uint32_t> Messages()
    {
        std::vector<uint32_t> vec;
        for (const auto& m : mReceiver.mvecMessages)
            vec.push_back(m.mulSubType);
        return vec;
    }
    // A sequence of moves of the character, one per step.
    RZSequence* Moves(PC& pc, std::initializer_list<RZcommand> commands)
    {
        auto* pSequence = new RZSequence;
        uint32_t ulStep = 1;
        for (RZcommand command : commands)
        {
            RZSequenceElement* p = nullptr;
            // Commands 32 and 33 are built as movements, which carry a target point; any other
            // command becomes a generic element. Steps count from 1, so {32, 10} gives a movement
            // at step 1 and a generic element at step 2.
            if (command == 32 || command == 33)
                p = new RZSequenceElementMovement(ulStep++, command, &pc, 23, KWGeoPoint2D(50.0f, 50.0f), nullptr,
                                                  0.0f, 0);
            else
                p = new RZSequenceElementGeneric(ulStep++, command, &pc);
            p->AppendToSequence(pSequence);
        }
        return pSequence;
    }

    Game mGame;
    const RZProfileFighter* mpProfile = nullptr;
};

TEST_F(PCTest, ExperienceIsWeighedByDifficultyAndCountedInTheTally)
{
    struct Case
    {
        uint32_t ulDifficulty;
        int32_t slPoints, slAdded;
    };
    // Difficulty 0 doubles the points, 1 leaves them and 2 halves them towards zero: 7 gives 3 and
    // -7 gives -3, where a right shift would give -4. The same amount goes to the tally and to the
    // skill, so -14 takes the skill from 50 to 36.
    for (const Case& c : {Case{0, 7, 14}, Case{1, 7, 7}, Case{2, 7, 3}, Case{2, -7, -3}, Case{0, -7, -14}})
    {
        PC pc;
        Fight(pc);
        Fighter(pc).maslExperience[RZSkill::kShooting] = 50;
        mPlayerProfiles.mulDifficulty = c.ulDifficulty;
        mCampaign.mslExperienceTally = 0;
        pc.AddExperience(RZSkill::kShooting, c.slPoints);
        EXPECT_EQ(mCampaign.mslExperienceTally, c.slAdded) << c.ulDifficulty << " " << c.slPoints;
        EXPECT_EQ(Fighter(pc).maslExperience[RZSkill::kShooting], 50 + c.slAdded) << c.ulDifficulty;
    }
}

TEST_F(PCTest, SkillsAreClampedThenKeptAtFiveAndSetSkillDoesNothing)
{
    struct Case
    {
        int32_t slSkill, slDelta, slResult;
    };
    // The sum is limited at both ends: 4 + 10 ends at 5 and 4 - 10 at 0, while 2 + 1 stays 3.
    for (const Case& c : {Case{4, 10, 5}, Case{4, -10, 0}, Case{2, 1, 3}, Case{0, -1, 0}})
    {
        PC pc;
        Fight(pc);
        pc.mpStateHuman->maslSkills[RZSkill::kThrowing] = c.slSkill;
        pc.AddSkill(RZSkill::kThrowing, c.slDelta);
        EXPECT_EQ(pc.mpStateHuman->maslSkills[RZSkill::kThrowing], c.slResult) << c.slSkill << " " << c.slDelta;
        // 1 is none of the expected results, so a SetSkill that wrote its value would show in
        // every case.
        pc.SetSkill(RZSkill::kThrowing, 1);
        EXPECT_EQ(pc.mpStateHuman->maslSkills[RZSkill::kThrowing], c.slResult);
    }
}

TEST_F(PCTest, ReinforcementTimeComesOnceAfterTheCountdown)
{
    PC pc;
    EXPECT_FALSE(pc.IsReinforcementTime());
    pc.mlReinforcementCountdown = 2;
    std::vector<bool> vec;
    // The question itself advances the countdown, so each call counts. Starting from 2, the third
    // call answers true; the counter then rests at -1, and the two further calls neither answer
    // true again nor move it.
    for (int i = 0; i < 5; ++i)
        vec.push_back(pc.IsReinforcementTime());
    EXPECT_EQ(vec, (std::vector<bool>{false, false, true, false, false}));
    EXPECT_EQ(pc.mlReinforcementCountdown, -1);
}

TEST_F(PCTest, InitialActionsSetPostureAndStateAndAnUnknownOneIsReported)
{
    struct Case
    {
        RZanimation ulAction;
        RZposture posture;
        RZactionState state;
    };
    // Action 0 is the one that ends in action state 1; the others differ only in posture.
    for (const Case& c : {Case{0, RZPosture::kStanding, 1}, Case{4, RZPosture::kStanding, 0},
                          Case{7, RZPosture::kCrouching, 0}, Case{377, RZPosture::kTiedUp, 0},
                          Case{425, RZPosture::kStanding, 0}})
    {
        PC pc;
        pc.InitializeAction(c.ulAction);
        EXPECT_EQ(pc.GetPosture(), c.posture) << c.ulAction;
        EXPECT_EQ(pc.mulActionState, c.state) << c.ulAction;
    }
    PC pc;
    // A posture and state unlike the fallback, so that the checks below prove the unknown action
    // resets both to standing and 0 instead of leaving them alone.
    pc.SetStates(RZPosture::kCrouching, 3);
    ::testing::internal::CaptureStderr();
    pc.InitializeAction(99);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("ACHTUNG : Unknown initial action 99 !"),
              std::string::npos);
    EXPECT_EQ(pc.GetPosture(), RZPosture::kStanding);
    EXPECT_EQ(pc.mulActionState, 0u);
}

TEST_F(PCTest, DeathUnselectsCostsTwentyAndWritesTheDiary)
{
    PC pc;
    Fight(pc);
    mCampaign.mslExperienceTally = 5;
    mWorld.mbPCSelected = true;
    pc.Kill(nullptr, nullptr);
    const std::vector<uint32_t> vec = Messages();
    EXPECT_NE(std::find(vec.begin(), vec.end(), RZPCMessage::kUnselect), vec.end());
    EXPECT_NE(std::find(vec.begin(), vec.end(), 21u), vec.end());
    // 5 - 20 = -15: the cost is taken in full and the tally may go below zero.
    EXPECT_EQ(mCampaign.mslExperienceTally, -15);
    // Game turns text id 414 into this string, so the entry shows which text was requested.
    EXPECT_EQ(mGame.mvecDiary, (std::vector<std::wstring>{L"menu 414"}));
    EXPECT_EQ(pc.mulComments, 1u);
}

TEST_F(PCTest, HurtSpeaksAndAKnockedOutSelectedCharacterIsUnselected)
{
    struct Case
    {
        int32_t slLife;
        uint32_t ulDamage, ulStun;
        bool bSelected;
        std::vector<uint16_t> vecLines;
        bool bUnselected;
    };
    const Case aCases[] = {
        {50, 10, 0, false, {11}, false},
        {10, 10, 0, true, {12}, true},  // killed: the death unselects
        {19, 0, 10, true, {11}, true},
        {19, 0, 10, false, {11}, false},
        {0, 10, 0, true, {}, false},  // the dead are not hurt
    };
    for (const Case& c : aCases)
    {
        PC pc;
        Fight(pc);
        pc.mpStateHuman->mslLifePoints = c.slLife;
        // Selection is kept in two places, on the character and in the world, and both are set
        // alike to describe one consistent situation.
        pc.mbSelected = c.bSelected;
        mWorld.mbPCSelected = c.bSelected;
        mReceiver.mvecMessages.clear();
        pc.Hurt(c.ulDamage, c.ulStun, nullptr, nullptr);
        EXPECT_EQ(pc.mvecLines, c.vecLines) << c.slLife;
        const std::vector<uint32_t> vec = Messages();
        EXPECT_EQ(std::find(vec.begin(), vec.end(), RZPCMessage::kUnselect) != vec.end(), c.bUnselected)
            << c.slLife;
    }
}

TEST_F(PCTest, PrioritiesAndTransitionFlagsOfItsOwnCommands)
{
    PC pc;
    struct Case
    {
        RZcommand command;
        RZpriority priority;
    };
    for (const Case& c : {Case{37, 10}, Case{98, 10}, Case{99, 10}, Case{46, 7}, Case{48, 7}, Case{91, 0},
                          Case{100, 0}, Case{105, 8}, Case{110, 8}, Case{116, 8}})
    {
        RZSequenceElement element(1, c.command, &pc);
        EXPECT_EQ(pc.DeterminePriority(&element), c.priority) << c.command;
    }
    // A priority already set on the element wins: command 37 would otherwise give 10, as in the
    // first row above.
    RZSequenceElement kept(1, 37, &pc);
    kept.mulPriority = 3;
    EXPECT_EQ(pc.DeterminePriority(&kept), 3u);

    struct Flags
    {
        RZcommand command;
        uint32_t ulFirst, ulSecond;
    };
    // Each row has bit 1 in both values. Command 100 adds 64 to the first (65), and 110, 105, 106
    // and 100 add 16 to the second (17).
    for (const Flags& c : {Flags{110, 1, 17}, Flags{111, 1, 1}, Flags{116, 1, 1}, Flags{105, 1, 17},
                           Flags{106, 1, 17}, Flags{100, 65, 17}, Flags{9, 1, 1}})
    {
        RZSequenceElement element(1, c.command, &pc);
        // 1234 is a marker: the call must leave the third value as it was for these commands,
        // whereas the first two are filled in.
        uint32_t ulFirst = 0, ulSecond = 0, ulThird = 1234;
        pc.GetTransitionFlags(&element, ulFirst, ulSecond, ulThird);
        EXPECT_EQ(ulFirst, c.ulFirst) << c.command;
        EXPECT_EQ(ulSecond, c.ulSecond) << c.command;
        EXPECT_EQ(ulThird, 1234u) << c.command;
    }
}

TEST_F(PCTest, ValidityOfAPickUpChecksTheDistanceOnlyWhenAboutToRun)
{
    PC pc;
    Fight(pc);
    pc.PlaceAt(KWGeoPoint2D(100.0f, 100.0f));
    Human body(RZElementType::kCivilian, false);
    // The pick-up needs a body that is unconscious, so this has to be set before the first check;
    // taking it back further down makes the same element invalid.
    body.GiveState().mbUnconscious = true;
    body.SetPosture(RZPosture::kLying);
    body.PlaceAt(KWGeoPoint2D(170.0f, 100.0f));
    RZSequenceElementInteraction pickUp(1, 101, &pc, &body);
    EXPECT_TRUE(pc.CheckSequenceElementValidity(&pickUp, false));
    EXPECT_FALSE(pc.CheckSequenceElementValidity(&pickUp, true));  // 4900 > 3600
    // 60 apart gives 3600, which is not greater than the limit, so the edge itself is still in
    // reach. The 70 apart above gave 4900.
    body.PlaceAt(KWGeoPoint2D(160.0f, 100.0f));
    EXPECT_TRUE(pc.CheckSequenceElementValidity(&pickUp, true));
    // The body is still within reach and the distance is not asked for, so only its waking can
    // cause the refusal.
    body.mpStateHuman->mbUnconscious = false;
    EXPECT_FALSE(pc.CheckSequenceElementValidity(&pickUp, false));

    struct Case
    {
        RZcommand command;
        bool bValid;
    };
    // A tied character can still wait and turn, but not walk.
    pc.SetPosture(RZPosture::kTiedUp);
    // Commands 25, 39 and 98 stay valid for the tied character, while 32 and 46 are refused. The
    // element itself is the same plain kind in each row, so the command decides.
    for (const Case& c : {Case{25, true}, Case{39, true}, Case{98, true}, Case{32, false}, Case{46, false}})
    {
        RZSequenceElement element(1, c.command, &pc);
        EXPECT_EQ(pc.CheckSequenceElementValidity(&element, false), c.bValid) << c.command;
    }
}

TEST_F(PCTest, InstructedAcknowledgementIsDoneAtOnceWithRemarkThree)
{
    PC pc;
    Fight(pc);
    // Frozen beforehand, to show that being instructed releases the character.
    pc.mbFrozen = true;
    RZSequenceElement* p = new RZSequenceElement(1, 98, &pc);
    auto* pSequence = new RZSequence;
    p->AppendToSequence(pSequence);
    mManager.mlistSequences.InsertLast(pSequence);
    EXPECT_TRUE(pc.Instruct(p));
    EXPECT_FALSE(pc.mbFrozen);
    // The element is finished within Instruct itself; nothing is updated between the call and this
    // check.
    EXPECT_EQ(p->mulState, RZSequenceState::kDone);
    EXPECT_EQ(pc.mvecLines, (std::vector<uint16_t>{3}));
}

TEST_F(PCTest, TetrisMovesTheSlotsDownAndFreesTheOneGivenUp)
{
    struct Case
    {
        uint32_t ulSlot;
        std::vector<int> vecAfter;  // which of the three sequences each slot holds, -1 none
    };
    // The sequences behind the freed slot move down by one and the last slot becomes empty: giving
    // up slot 1 of {0, 1, 2} leaves {0, 2, none}.
    for (const Case& c : {Case{0, {1, 2, -1}}, Case{1, {0, 2, -1}}, Case{2, {0, 1, -1}}})
    {
        PC pc;
        RZSequence* apSequences[3];
        for (uint32_t ul = 0; ul < 3; ++ul)
        {
            apSequences[ul] = Moves(pc, {32});
            pc.SetQuickActionSequence(apSequences[ul], nullptr, ul, 0);
            // Marks each slot with its own number, so the check below can see that the parameter
            // travels with its sequence.
            pc.mulQuickActionParameter[ul] = ul;
        }
        pc.DoTetris(c.ulSlot);
        for (uint32_t ul = 0; ul < 3; ++ul)
        {
            const int i = c.vecAfter[ul];
            // Only addresses are compared. The sequence given up is gone after DoTetris and must
            // not be read through apSequences.
            EXPECT_EQ(pc.mpQuickActionSequence[ul], i < 0 ? nullptr : apSequences[i]) << c.ulSlot << " " << ul;
            EXPECT_EQ(pc.mulQuickActionParameter[ul], i < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(i));
        }
        EXPECT_FALSE(pc.HasQuickAction(2));
    }
}

TEST_F(PCTest, AQuickActionOfOtherThanMovesFizzlesAndKeepsItsSlot)
{
    PC pc;
    Fight(pc);
    // Command 10 is no move, and one such element is enough to stop the whole sequence, although
    // 32 alone could be started.
    RZSequence* pSequence = Moves(pc, {32, 10});
    pc.SetQuickActionSequence(pSequence, nullptr, 1, 0);
    // Run twice because a fizzle must change nothing: the second attempt gives the same single
    // message 2 and finds the same sequence in the slot.
    for (int i = 0; i < 2; ++i)
    {
        mReceiver.mvecMessages.clear();
        pc.StartQuickAction(1);
        EXPECT_EQ(Messages(), (std::vector<uint32_t>{2}));
        EXPECT_EQ(pc.mpQuickActionSequence[1], pSequence);
    }
    EXPECT_EQ(mManager.mlistSequences.GetSize(), 0);
}

TEST_F(PCTest, AStartedQuickActionLaunchesCopiesAndEmptiesItsSlot)
{
    PC pc;
    Fight(pc);
    pc.SetPosture(RZPosture::kCrouching);
    // No follow-up is given here, so the one found on the launched movement below can only have
    // been added by the start, on account of the crouched posture.
    pc.SetQuickActionSequence(Moves(pc, {32, 33}), nullptr, 0, 0);
    pc.StartQuickAction(0);
    EXPECT_EQ(pc.mpQuickActionSequence[0], nullptr);
    EXPECT_EQ(pc.mpQuickActionPostSeek[0], nullptr);
    ASSERT_EQ(mManager.mlistSequences.GetSize(), 1);
    RZSequence* pLaunched = mManager.mlistSequences.GetFirst();
    ASSERT_EQ(pLaunched->mlistElements.GetSize(), 2);
    // The launched elements are marked as copies and keep their step numbers. The slot's own
    // sequence is not what the manager receives.
    EXPECT_EQ(pLaunched->mlistElements.Get(0)->mubQuickActionCopy, 1);
    EXPECT_EQ(pLaunched->mlistElements.Get(1)->mulStep, 2u);
    // The crouched character returns to the low stance inside the final seek's follow-up.
    auto* pSeek = dynamic_cast<RZSequenceElementMovement*>(pLaunched->mlistElements.Get(1));
    ASSERT_NE(pSeek, nullptr);
    ASSERT_NE(pSeek->mpPostSeekSequence, nullptr);
    ASSERT_EQ(pSeek->mpPostSeekSequence->mlistElements.GetSize(), 1);
    EXPECT_EQ(pSeek->mpPostSeekSequence->mlistElements.GetFirst()->mulCommand, 46u);
    // Nothing of the slot is freed again with the character.
    pc.StartQuickAction(0);
    // The receiver was not cleared in between, so the one message belongs to this start of the
    // empty slot and the successful one before it sent none.
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{2}));
}

TEST_F(PCTest, AbortAndKindSlotsClearTheSequences)
{
    PC pc;
    // Both sequences are handed over here, the moves and the follow-up, and aborting has to clear
    // the pair together with the parameter.
    pc.SetQuickActionSequence(Moves(pc, {32}), Moves(pc, {98}), 2, 0);
    EXPECT_TRUE(pc.HasQuickAction(2));
    pc.AbortQuickAction(2);
    EXPECT_FALSE(pc.HasQuickAction(2));
    EXPECT_EQ(pc.mpQuickActionPostSeek[2], nullptr);
    EXPECT_EQ(pc.mulQuickActionParameter[2], 0xFFFFFFFFu);

    pc.SetQuickActionSequence(Moves(pc, {32}), nullptr, 0, 0);
    // This overload stores a kind instead of sequences and drops the moves stored just before. The
    // slot counts as occupied although its sequence pointer is null, so HasQuickAction has to look
    // at the kind as well.
    pc.SetQuickActionSequence(RZQuickAction::kCrouch, 0, 0);
    EXPECT_EQ(pc.mpQuickActionSequence[0], nullptr);
    EXPECT_TRUE(pc.HasQuickAction(0));
    pc.StartQuickAction(0);
    EXPECT_FALSE(pc.HasQuickAction(0));
}

namespace
{
// An element that answers clicks as told and notes each, with the number of
// elements the manager still had to launch at that moment.
class Clickable : public Human
{
public:
    explicit Clickable(RZSequenceManager& manager) : Human(RZElementType::kCivilian, true), mManager(manager) {}
    bool MouseClicked(RZfocus focus, const KWGeoPoint2D& point, uint16_t uwCode, RZElementActorPC* pPC) override
    {
        mvecClicks.push_back({focus, point, uwCode, pPC, mManager.mlistToBeLaunched.GetSize()});
        // Answers are used up in the order given, and a click beyond the last one counts as not
        // used.
        const bool bUsed = mulAnswered < mvecAnswers.size() && mvecAnswers[mulAnswered];
        ++mulAnswered;
        return bUsed;
    }
    struct Click
    {
        RZfocus mFocus;
        KWGeoPoint2D mPoint;
        uint16_t muwCode;
        RZElementActorPC* mpPC;
        uint32_t mulQueued;
    };
    RZSequenceManager& mManager;
    std::vector<bool> mvecAnswers;
    size_t mulAnswered = 0;
    std::vector<Click> mvecClicks;
};
}  // namespace

// A stored click is replayed on its element with focus 2 at (0, 0); code 8
// is first preceded by a plain click and a launching pass of the manager.
// A click not used fizzles and keeps the slot; a used one empties it.
TEST_F(PCTest, AStoredClickIsReplayedAndItsAnswerDecides)
{
    struct Case
    {
        uint16_t muwCode;
        std::vector<bool> mvecAnswers;
        std::vector<uint16_t> mvecCodes;  // the clicks made
        bool mbUsed;
    };
    // With code 8 both clicks must be used. A refused plain click ends the replay before code 8 is
    // sent, and in the last row the plain click is used but the refusal of the second still keeps
    // the slot.
    const Case aCases[] = {
        {1, {true}, {1}, true},           {1, {false}, {1}, false},          {8, {true, true}, {1, 8}, true},
        {8, {false}, {1}, false},         {8, {true, false}, {1, 8}, false},
    };
    for (const Case& c : aCases)
    {
        PC pc;
        Clickable element(mManager);
        element.mvecAnswers = c.mvecAnswers;
        pc.mulQuickActionKind[1] = RZQuickAction::kClick;
        pc.mpQuickActionElement[1] = &element;
        pc.muwQuickActionCode[1] = c.muwCode;
        // Something waiting to be launched shows where the manager's pass runs.
        auto* pWaiting = new RZSequenceElement(1, 7, nullptr);
        auto* pSequence = new RZSequence;
        pWaiting->AppendToSequence(pSequence);
        mManager.mlistSequences.InsertLast(pSequence);
        // The first click must find this one entry still queued and the second none, which places
        // the launching pass between the two.
        mManager.mlistToBeLaunched.InsertLast(pWaiting);
        mReceiver.mvecMessages.clear();
        pc.StartQuickAction(1);
        std::vector<uint16_t> vecCodes;
        for (const Clickable::Click& click : element.mvecClicks)
        {
            vecCodes.push_back(click.muwCode);
            EXPECT_EQ(click.mFocus, 2u);
            EXPECT_EQ(click.mPoint, KWGeoPoint2D(0.0f, 0.0f));
            EXPECT_EQ(click.mpPC, &pc);
        }
        EXPECT_EQ(vecCodes, c.mvecCodes) << c.muwCode << " " << c.mbUsed;
        EXPECT_EQ(element.mvecClicks[0].mulQueued, 1u);
        if (c.mvecCodes.size() > 1)
        {
            EXPECT_EQ(element.mvecClicks[1].mulQueued, 0u);
        }
        EXPECT_EQ(Messages(), c.mbUsed ? std::vector<uint32_t>{} : std::vector<uint32_t>{2}) << c.muwCode;
        // A used click sets the kind back to kSequences. With no sequence stored that is the empty
        // state, so HasQuickAction turns false.
        EXPECT_EQ(pc.mulQuickActionKind[1], c.mbUsed ? RZQuickAction::kSequences : RZQuickAction::kClick);
        EXPECT_EQ(pc.mpQuickActionElement[1], c.mbUsed ? nullptr : &element);
        EXPECT_EQ(pc.muwQuickActionCode[1], c.mbUsed ? 0 : c.muwCode);
        EXPECT_EQ(pc.HasQuickAction(1), !c.mbUsed);
        // Where no launching pass ran, the waiting element is still queued; without this the next
        // case would count two at its first click.
        mManager.mlistToBeLaunched.Clear();
    }
    // A slot of a click without its element fizzles.
    PC pc;
    pc.mulQuickActionKind[0] = RZQuickAction::kClick;
    pc.muwQuickActionCode[0] = 1;
    mReceiver.mvecMessages.clear();
    pc.StartQuickAction(0);
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{2}));
    EXPECT_EQ(pc.mulQuickActionKind[0], RZQuickAction::kClick);
}

TEST_F(PCTest, UpgradesAreTakenUpToSkillSixAndOtherObjectsAsTheInventoryAccepts)
{
    PC pc;
    Fight(pc);
    Object shootingUpgrade(&mProfiles.Object(RZObjectType::kUpgrade, 0, RZPackID("UPSH")));
    Object medicineUpgrade(&mProfiles.Object(RZObjectType::kUpgrade, 0, RZPackID("UPFA")));
    Object key(&mProfiles.Object(RZObjectType::kKey, 0, RZPackID("KEY1")));
    struct Case
    {
        Object* pObject;
        RZtypeSkillHuman skill;
        int32_t slSkill;
        bool bTaken;
    };
    // An upgrade is accepted up to skill 6 and refused at 7, judged by the skill it belongs to.
    // The key is taken even at 7, because the limit concerns upgrades alone.
    for (const Case& c : {Case{&shootingUpgrade, RZSkill::kShooting, 6, true},
                          Case{&shootingUpgrade, RZSkill::kShooting, 7, false},
                          Case{&medicineUpgrade, RZSkill::kMedicine, 0, true},
                          Case{&medicineUpgrade, RZSkill::kMedicine, 7, false}, Case{&key, RZSkill::kShooting, 7, true}})
    {
        // Written straight into the array, since AddSkill stops at five and could not reach 6 or
        // 7.
        pc.mpStateHuman->maslSkills[c.skill] = c.slSkill;
        // The qualified name calls this class's own version directly, bypassing any override in
        // the test class.
        EXPECT_EQ(pc.RZElementActorPC::CanTakeObject(c.pObject), c.bTaken) << c.slSkill;
    }
}

TEST_F(PCTest, LosingAUsedUpKeyWritesTheDiary)
{
    PC pc;
    Fight(pc);
    Object usedKey(&mProfiles.Object(RZObjectType::kKey), 0);
    Object code(&mProfiles.Object(RZObjectType::kKeycode), 1);
    pc.AddInventoryObject(&usedKey, true);
    pc.AddInventoryObject(&code, false);
    pc.RemoveInventoryObject(&code, true);
    EXPECT_TRUE(mGame.mvecDiary.empty());
    // With the code removed, the key added first is at index 0. The literal is unsigned to pick
    // the overload taking an index, as a plain 0 could also convert to a pointer.
    pc.RemoveInventoryObject(0u, true);
    EXPECT_EQ(mGame.mvecDiary, (std::vector<std::wstring>{L"menu 416"}));
    // Four inventory calls give three messages, matching the three that pass true; adding the code
    // passed false.
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{42, 42, 42}));
}
TEST_F(PCTest, ASpokenRemarkTakesARandomVariantOfItsSpeakerAndShowsItsText)
{
    struct Case
    {
        uint32_t ulSpeaker;
        int32_t slVariant;  // -1: a random one
        uint32_t ulFlags;
        std::wstring strShown;
    };
    // The expected variant is drawn with the same seed and formula instead of being written down,
    // because the numbers rand gives differ between C libraries. The seed is set again before each
    // Instruct, so the first draw there repeats this one.
    std::srand(11);
    const int32_t slDrawn = std::rand() % 3;
    const Case aCases[] = {
        {5, -1, 32, L"12/" + std::to_wstring(slDrawn) + L" 100"},
        {6, -1, 32, L"12/-1 100"},  // a speaker without variants
        {5, 2, 32, L"12/2 100"},
        {5, -1, 0, L""},
    };
    for (const Case& c : aCases)
    {
        RZProfileFighter& profile = mProfiles.Fighter();
        profile.mulSpeechID = c.ulSpeaker;
        PC pc;
        // Fight is not used, because it would take the fixture's profile; the state needs the one
        // whose speaker was just set.
        pc.mpStateHuman = new RZStateFighter(&profile);
        pc.mbOwnsState = true;
        auto* pSpeak = new RZSequenceElementGeneric(1, 77, &pc);
        // Property 19 carries the remark, 20 the flags and 21 the variant.
        pSpeak->SetProperty(19, uint32_t{12});
        pSpeak->SetProperty(20, c.ulFlags);
        pSpeak->SetProperty(21, c.slVariant);
        auto* pSequence = new RZSequence;
        pSpeak->AppendToSequence(pSequence);
        mManager.mlistSequences.InsertLast(pSequence);
        mGame.mvecInfo.clear();
        std::srand(11);
        pc.Instruct(pSpeak);
        EXPECT_EQ(pc.mvecLines, (std::vector<uint16_t>{12}));
        EXPECT_EQ(mGame.mvecInfo, c.strShown.empty() ? std::vector<std::wstring>{}
                                                     : std::vector<std::wstring>{c.strShown});
        // Without waiting for the sound the element is finished at once.
        EXPECT_EQ(pSpeak->mulState, RZSequenceState::kDone);
    }
}
}  // namespace
