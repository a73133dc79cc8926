// Shared pieces of the duty and macro tests: a brain that returns to duty and
// answers its expected events through the common handlers, a world engine of
// the level's size, and NPCs on the patrol writer's level with the macro
// paths of pway_fixtures.py loaded into a guide.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BrainTestSupport.h"
#include "PatrolTestSupport.h"
#include "RZAIPoints.h"
#include "RZSequence.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceManager.h"

namespace duty_test
{
// Lets a test put an NPC on a patrol path, hand its brain events and read back what it launched.
// DutySuite installs the brain factory and loads level and macro paths before MakeNPC can place a
// body, since Put needs a sector of the level. OnRoute then sets the brain's path state directly,
// and launched elements gather in the sequence manager, where LaunchedElements reads them until
// ForgetLaunched clears them.
class DutyBrain : public brain_test::TestBrain
{
public:
    DutyBrain()
    {
        // The cast below holds because this constructor sets the handler on a DutyBrain.
        mHandler = [](brain_test::TestBrain& brain, RZStimulus& stimulus) {
            auto& self = static_cast<DutyBrain&>(brain);
            if (stimulus.mType == EVENT_RETURN_TO_DUTY)
            {
                self.ReturnToDuty(0);
                return true;
            }
            // Reported as handled without any action, so it never reaches the common handler.
            if (stimulus.mType == EVENT_AFTER_SCRIPT_GO_ON)
                return true;
            return self.ThinkExpectedEventCommonStuff(stimulus);
        };
    }
    void ReturnToDuty(uint16_t uwFlags) override
    {
        TestBrain::ReturnToDuty(uwFlags);
        ReturnToDutyCommonStuff(uwFlags);
    }
    bool DefaultBoredStandardProcedure() override
    {
        // Counts every call whatever the answer, which a test chooses through mbBored.
        ++mulBored;
        return mbBored;
    }
    void SeekArea(RZLocation centre, float fRadius, uint16_t uwFlags, int32_t slDirection) override
    {
        // The braces fill Seek by position, so its members must keep the order of these arguments.
        mvecSeeks.push_back({centre, fRadius, uwFlags, slDirection});
    }
    struct Seek
    {
        RZLocation mCentre;
        float mfRadius;
        uint16_t muwFlags;
        int32_t mslDirection;
    };
    bool mbBored = false;
    uint32_t mulBored = 0;
    std::vector<Seek> mvecSeeks;
};

// Ignores the type, so D's cast works for NPCs of any kind made through this factory.
inline RZArtificialIntelligence* MakeDutyBrain(uint32_t) { return new DutyBrain; }

// Registers itself as the global engine while it lives. The destructor sets null instead of
// restoring a predecessor, so two engines must not overlap.
class Engine : public RZAIEngine
{
public:
    Engine() { mpEngine = this; }
    ~Engine() override { mpEngine = nullptr; }
    uint32_t GetLevelWidth() const override { return 1000; }
    uint32_t GetLevelHeight() const override { return 1000; }
    uint16_t GetPanicHalfWidth() const override { return muwPanic; }
    const KWArray<RZElementActorSoldier*>& GetSoldiers() const override { return marraySoldiers; }
    uint16_t muwPanic = 0;
    KWArray<RZElementActorSoldier*> marraySoldiers;
};

// What the sequence manager was handed, element by element.
struct Launched
{
    RZcommand mulCommand;
    int32_t mslProperty;  // the generic element's property asked for, -1 without
    // Not owned; valid only while its sequence exists.
    RZSequenceElement* mpElement;
};

// Paths of macros.qdm (pway_fixtures.MACROS).
enum MacroPath : uint16_t
{
    // Waypoint and OnRoute use these values as path indices, so they must match the guide's
    // numbering.
    kWeights = 0,
    kLone = 1,
    kOps = 2,
    kDirections = 3,
    kForecast = 4,
    kPlain = 5,
    kLonePlain = 6,
    kScripted = 7,
    kWrongWay = 8,
};

class DutySuite : public patrol_test::FixtureSuite, public brain_test::BrainWorld
{
protected:
    // The level is one of the writer's: paths.qdp, or walled.qdp with its sight obstacles and cover points.
    explicit DutySuite(const char* pszLevel = "paths.qdp")
    {
        mDutyFactory.Install();
        ::testing::internal::CaptureStderr();
        // Loaded between the start and end of the stderr capture, which keeps its output out of
        // the test log. EXPECT is needed because gtest's ASSERT macros cannot be used in a
        // constructor.
        EXPECT_TRUE(mPatrol.Load(mpScratch->Path() + "/" + pszLevel));
        ::testing::internal::GetCapturedStderr();
        patrol_test::LoadMission(mGuide, mpScratch->Path() + "/macros.qdm");
        // A FilterImage created inside a test turns scripts on for its own lifetime, then puts
        // this value back.
        gGlobalOptions.mbScripts = false;
    }
    ~DutySuite() override
    {
        RZArtificialIntelligence::marrayCoverPoints.Destroy();
        // The list holds raw pointers, so it is emptied before mvecNPCs destroys the bodies.
        mWorld.mlistNPCs.Clear();
        actor_test::FreeSequences(mManager);
        mvecNPCs.clear();
    }

    // An NPC (of the test class N) standing at the point in sector 0 of layer 0, facing the sector.
    template <class N = npc_test::NPC>
    N& MakeNPC(const KWGeoPoint2D& point, uint32_t ulType = RZElementType::kSoldier, uint32_t ulHeading = 0)
    {
        auto pNPC = std::make_unique<N>(ulType);
        pNPC->GiveState();
        pNPC->mpSequenceManager = &mManager;
        Put(*pNPC, point, ulHeading);
        // Must follow Put, so that the stored initial position is the requested point.
        pNPC->StoreInitialPositionParameters();
        mWorld.mlistNPCs.InsertLast(pNPC.get());
        // Taken before the move; the body stays at its heap address when the vector grows, so the
        // reference lasts until the suite ends.
        N& npc = *pNPC;
        mvecNPCs.push_back(std::move(pNPC));
        return npc;
    }
    void Put(npc_test::NPC& npc, const KWGeoPoint2D& point, uint32_t ulHeading = 0)
    {
        npc.GetSprite()->SetLocation(RZLocation(point, 0, mPatrol.Sector(0)));
        npc.GetSprite()->mulHeading = ulHeading;
        npc.GetSprite()->ComputePositionAll();
    }
    // Throws std::bad_cast if the brain is of another class.
    static DutyBrain& D(RZElementActorNPC& npc) { return dynamic_cast<DutyBrain&>(npc.GetBrain()); }
    RZWaypoint* Waypoint(uint16_t uwPath, int32_t slIndex) { return (*mGuide.GetPath(uwPath))[slIndex]; }
    // On the path at that waypoint, walking forward, in the default state.
    DutyBrain& OnRoute(npc_test::NPC& npc, uint16_t uwPath, uint32_t ulIndex = 0)
    {
        DutyBrain& brain = D(npc);
        brain.mCurrentState = AISTATE_DEFAULT;
        brain.mbOnRoute = true;
        brain.mPath.Init(static_cast<int32_t>(uwPath));
        // Set after Init, since the index counts within the chosen path: kOps with index 1 means
        // path 2, waypoint 1.
        brain.mPath.SetCurrentWaypointIndex(ulIndex);
        return brain;
    }

    std::vector<Launched> LaunchedElements()
    {
        std::vector<Launched> vec;
        for (int32_t sl = 0; sl < mManager.mlistSequences.Size(); ++sl)
        {
            RZSequence* pSequence = mManager.mlistSequences[sl];
            for (int32_t sle = 0; sle < pSequence->mlistElements.Size(); ++sle)
            {
                RZSequenceElement* p = pSequence->mlistElements[sle];
                int32_t slProperty = -1;
                if (auto* pGeneric = dynamic_cast<RZSequenceElementGeneric*>(p))
                {
                    // Which property matters depends on the command: 39 and 41 read property 7, 20
                    // reads 26. A command 20 whose property 26 holds 3 gives {20, 3, p}; other
                    // commands keep -1.
                    if (p->mulCommand == 39 || p->mulCommand == 41)
                        slProperty = static_cast<int32_t>(pGeneric->GetPropertyAsInteger(7));
                    else if (p->mulCommand == 20)
                        slProperty = static_cast<int32_t>(pGeneric->GetPropertyAsInteger(26));
                }
                vec.push_back({p->mulCommand, slProperty, p});
            }
        }
        return vec;
    }
    // Exactly one element launched, of that command and property.
    ::testing::AssertionResult LaunchedOnly(RZcommand ulCommand, int32_t slProperty)
    {
        const std::vector<Launched> launched = LaunchedElements();
        // Checked before launched[0] is read, so an empty list fails with a message. Two sequences
        // of one element each also fail, as 2 elements.
        if (launched.size() != 1)
            return ::testing::AssertionFailure() << launched.size() << " elements launched";
        if (launched[0].mulCommand != ulCommand || launched[0].mslProperty != slProperty)
            return ::testing::AssertionFailure() << "launched command " << launched[0].mulCommand << " property "
                                                 << launched[0].mslProperty;
        return ::testing::AssertionSuccess();
    }
    std::vector<RZcommand> Commands()
    {
        // Sequence boundaries are lost: sequences 20, 39 and 41 alone give 20, 39, 41.
        std::vector<RZcommand> vec;
        for (const Launched& l : LaunchedElements())
            vec.push_back(l.mulCommand);
        return vec;
    }
    void ForgetLaunched() { actor_test::FreeSequences(mManager); }

    RZArtificialIntelligenceFactory mDutyFactory{MakeDutyBrain};
    Engine mEngine;
    patrol_test::PatrolLevel mPatrol;
    RZHikingGuide mGuide;
    // Owns the bodies, which stand in a sector of mPatrol; the destructor clears them while the
    // level still exists.
    std::vector<std::unique_ptr<npc_test::NPC>> mvecNPCs;
};
}  // namespace duty_test
