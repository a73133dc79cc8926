// The NPC's script filter "FilterAIEvent" in a real compiled script: it runs
// on the body's own machine with the NPC as the object the script acts for,
// receives the subject's handle and the stimulus's script code, and an
// answer of 0 refuses the stimulus with code 0.
#include <gtest/gtest.h>

#include "BrainTestSupport.h"
#include "FilterTestSupport.h"
#include "SoldierTestSupport.h"
#include "RZGlobalOptions.h"
#include "TwTestSupport.h"
#include "VMCore.h"

using brain_test::BrainWorld;
using brain_test::TestBrain;

namespace
{
using filter_test::FilterBindings;
using filter_test::FilterCall;
using filter_test::FilterImage;
using filter_test::gslAnswer;
using filter_test::gvecCalls;

class BrainFilter : public ::testing::Test
{
protected:
    BrainFilter()
    {
        mNPC.GiveState();
        mHuman.GiveState();
        mNPC.InitializeScript("Guard");
    }
    TestBrain& B() { return BrainWorld::Brain(mNPC); }

    FilterBindings mBindings;
    FilterImage mImage;
    BrainWorld mWorld;
    npc_test::NPC mNPC;
    npc_test::NPC mHuman{RZElementType::kCivilian};
};

TEST_F(BrainFilter, TheFilterSeesTheHumanOfAHumanStimulusAndTheScriptCode)
{
    int iOutside = 0;
    mBindings.mpThis = &iOutside;
    B().Think(EVENT_SEESBODY, &mHuman);
    B().Think(EVENT_HEAR, RZnoise{});
    B().Think(EVENT_PANIC);
    ASSERT_EQ(gvecCalls.size(), 3u);
    EXPECT_EQ(gvecCalls[0].mslSubject,
              static_cast<int32_t>(VMCore::mHandleRegistry.GetHandle(static_cast<RZLevelElement*>(&mHuman))));
    EXPECT_NE(gvecCalls[0].mslSubject, 0);
    EXPECT_EQ(gvecCalls[0].mslCode, 8);
    EXPECT_EQ(gvecCalls[1].mslSubject, 0);
    EXPECT_EQ(gvecCalls[1].mslCode, 2);
    EXPECT_EQ(gvecCalls[2].mslCode, 21);
    for (const FilterCall& call : gvecCalls)
        EXPECT_EQ(call.mpThis, static_cast<RZLevelElement*>(&mNPC));
    EXPECT_EQ(mBindings.mpThis, &iOutside);
    EXPECT_EQ(B().HandledTypes(), (std::vector<RZstimulusType>{EVENT_SEESBODY, EVENT_HEAR, EVENT_PANIC}));
}

TEST_F(BrainFilter, AnAnswerOfZeroRefusesWithCodeZeroBeforeTheLocks)
{
    gslAnswer = 0;
    B().NonScriptLockAI(4);
    B().Think(EVENT_VIEW, &mHuman);
    EXPECT_TRUE(B().mvecHandled.empty());
    EXPECT_TRUE(mNPC.Queued().empty());
    EXPECT_EQ(B().Logged(LOGLINE_STIMULUS_REFUSED), std::vector<uint32_t>{0});
    // The human is remembered all the same.
    EXPECT_EQ(B().mpLastStimulusHuman, &mHuman);
}

TEST_F(BrainFilter, WithScriptsOffOrAClassWithoutTheFilterEverythingPasses)
{
    gslAnswer = 0;
    gGlobalOptions.mbScripts = false;
    B().Think(EVENT_VIEW);
    gGlobalOptions.mbScripts = true;
    npc_test::NPC mute;
    mute.GiveState();
    mute.InitializeScript("Mute");
    BrainWorld::Brain(mute).Think(EVENT_VIEW);
    EXPECT_TRUE(gvecCalls.empty());
    EXPECT_EQ(B().HandledTypes(), std::vector<RZstimulusType>{EVENT_VIEW});
    EXPECT_EQ(BrainWorld::Brain(mute).HandledTypes(), std::vector<RZstimulusType>{EVENT_VIEW});
}

// A soldier's state change is told to the filter as 100 + state, about the
// soldier himself up to seeking and about his primary target from attacking
// on, only when the substate changes; a refusal changes nothing.
TEST_F(BrainFilter, ASoldiersStateChangeIsToldToTheFilterWhenTheSubstateChanges)
{
    RZArtificialIntelligenceFactory soldiers;
    soldiers.Install();
    soldier_test::Soldier soldier;
    soldier.GiveState();
    soldier.InitializeScript("Guard");
    RZArtificialMalignity& brain = soldier.Brain();
    brain.mpSurrenderedTo = &mHuman;
    gslAnswer = 0;
    brain.SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_SEEKPOINT);
    brain.SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_SEEKPOINT);
    brain.SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_SHOOTING);
    brain.SetState(AISTATE_SURRENDERING, SUBSTATE_SURRENDERING_HANDS_UP);
    const auto handle = [](RZElementActorHuman& human) {
        return static_cast<int32_t>(VMCore::mHandleRegistry.GetHandle(static_cast<RZLevelElement*>(&human)));
    };
    ASSERT_EQ(gvecCalls.size(), 3u);
    EXPECT_EQ(gvecCalls[0].mslCode, 103);
    EXPECT_EQ(gvecCalls[0].mslSubject, handle(soldier));
    EXPECT_EQ(gvecCalls[1].mslCode, 104);
    EXPECT_EQ(gvecCalls[1].mslSubject, handle(mHuman));
    EXPECT_EQ(gvecCalls[2].mslCode, 107);
    EXPECT_EQ(gvecCalls[2].mpThis, static_cast<RZLevelElement*>(&soldier));
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_SURRENDERING_HANDS_UP);
    mWorld.mFactory.Install();
}
}  // namespace
