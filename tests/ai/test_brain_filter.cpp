// The NPC's script filter "FilterAIEvent" in a real compiled script: it runs
// on the body's own machine with the NPC as the object the script acts for,
// receives the subject's handle and the stimulus's script code, and an
// answer of 0 refuses the stimulus with code 0.
#include <gtest/gtest.h>

#include "BrainTestSupport.h"
#include "SoldierTestSupport.h"
#include "RZGlobalOptions.h"
#include "RZLevelScript.h"
#include "ScbWriter.h"
#include "TwRecordingBindings.h"
#include "TwTestSupport.h"
#include "VMCore.h"

using brain_test::BrainWorld;
using brain_test::TestBrain;

namespace
{
struct FilterCall
{
    int32_t mslSubject;
    int32_t mslCode;
    void* mpThis;
};
std::vector<FilterCall> gvecCalls;
int32_t gslAnswer = 1;

int32_t Record(VMNativeStack* pStack)
{
    pStack->Pop(2);
    gvecCalls.push_back({pStack->GetInteger(0), pStack->GetInteger(1), RZLevelScript::mpScript->GetScriptThis()});
    return gslAnswer;
}
using FilterBindings = tw_test::RecordingBindings<Record>;

// FilterAIEvent(subject, code): hands both to the native and answers what
// the native answers. Written before any machine exists.
struct FilterImage
{
    FilterImage()
    {
        gvecCalls.clear();
        gslAnswer = 1;
        scb::FileWriter writer;
        scb::ClassWriter& guard = writer.AddClass("Guard").MemberArea(4);
        guard.Function("FilterAIEvent")
            .Begin(12, 0)
            .GetPar(scb::Local(0), 0)
            .GetPar(scb::Local(4), 4)
            .Quad(scb::NativeParam, scb::Local(0))
            .Quad(scb::NativeParam, scb::Local(4))
            .Native(0)
            .Quad(scb::NativeGetReturn, scb::Local(8))
            .RetVal(scb::Local(8));
        guard.Function("Initialize").Begin(0, 0).Ret();
        writer.AddClass("Mute").MemberArea(4).Function("Initialize").Begin(0, 0).Ret();
        tw_test::WriteFile("brain_filter.scb", writer.Bytes());
        EXPECT_TRUE(KWSimpleVirtualMachine::Initialize("brain_filter"));
        mbScripts = gGlobalOptions.mbScripts;
        gGlobalOptions.mbScripts = true;
    }
    ~FilterImage()
    {
        gGlobalOptions.mbScripts = mbScripts;
        KWSimpleVirtualMachine::Destroy();
    }
    bool mbScripts = true;
};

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
