// The world's tick: slow motion and its budget, the rules that act every
// n-th call, the end of a mission, the checks of victory and defeat (the
// mission script's answers come from a real compiled "StartUp" class), the
// element ticks, the falls on cornices, the hand-over of found and failed
// paths and the delayed generic elements.
#include <gtest/gtest.h>

#include <cstdlib>

#include "KWFile.h"
#include "RZFrameHolder.h"
#include "RZGlobalOptions.h"
#include "RZPathFinder.h"
#include "RZSectorMotion.h"
#include "RZSequenceElementMovement.h"
#include "RZSound.h"
#include "ScbWriter.h"
#include "TwRecordingBindings.h"
#include "TwTestSupport.h"
#include "WorldTestSupport.h"
#include "elements/ActorTestSupport.h"

using namespace world_test;

namespace
{
// What the mission script was asked: 0 Hourglass, 1 CheckVictoryCondition,
// 2 Finalize, with the argument.
struct ScriptEvent
{
    int32_t mslFunction;
    int32_t mslArgument;
    // Lets whole vectors of events be compared with one EXPECT_EQ.
    bool operator==(const ScriptEvent& other) const = default;
};
// Global because the native below is a plain function without an object to write to. A new
// ScriptImage empties it, and cases clear it between phases.
std::vector<ScriptEvent> gvecEvents;
// What the mission script answers when asked for victory. Set it after the TickWorld is built,
// since the ScriptImage inside puts it back to 0.
int32_t gslVictoryAnswer = 0;

int32_t RecordEvent(VMNativeStack* pStack)
{
    // Both parameters come off the stack first and are then read in the order they were pushed:
    // event number, then argument. Only event 1 returns the chosen answer; the others return 0.
    pStack->Pop(2);
    gvecEvents.push_back({pStack->GetInteger(0), pStack->GetInteger(1)});
    return pStack->GetInteger(0) == 1 ? gslVictoryAnswer : 0;
}

// The mission's main class: each event hands its number and argument to the
// native and answers what the native answers.
class ScriptImage
{
public:
    // Resets the recorded state, writes a compiled script file and loads it by its name without
    // the extension. It has to run before an engine binds to "StartUp".
    ScriptImage()
    {
        gvecEvents.clear();
        gslVictoryAnswer = 0;
        scb::FileWriter writer;
        scb::ClassWriter& startUp = writer.AddClass("StartUp").MemberArea(4);
        const char* const apszEvents[] = {"Hourglass", "CheckVictoryCondition", "Finalize"};
        // Each function uses three words of locals: the argument at 0, the event number at 4 and
        // the native's answer at 8. The number is pushed before the argument, which is the order
        // RecordEvent reads them in.
        for (int32_t sl = 0; sl < 3; ++sl)
            startUp.Function(apszEvents[sl])
                .Begin(12, 0)
                .GetPar(scb::Local(0), 0)
                .Const(scb::Local(4), sl)
                .Quad(scb::NativeParam, scb::Local(4))
                .Quad(scb::NativeParam, scb::Local(0))
                .Native(0)
                .Quad(scb::NativeGetReturn, scb::Local(8))
                .RetVal(scb::Local(8));
        tw_test::WriteFile("tick_startup.scb", writer.Bytes());
        EXPECT_TRUE(KWSimpleVirtualMachine::Initialize("tick_startup"));
    }
    ~ScriptImage() { KWSimpleVirtualMachine::Destroy(); }

private:
    // As a member it is built before the constructor's body loads the script and goes after the
    // destructor's body has shut the machine down, so the native is bound for as long as the
    // machine runs.
    tw_test::RecordingBindings<RecordEvent> mBindings;
};

// The world asks for jingles here.
class ListeningEngine : public RZEngine
{
public:
    using RZEngine::RZEngine;
    std::vector<uint32_t> mvecJingles;

protected:
    // Notes the number in place of playing, so that cases can check which jingles were asked for
    // and in what order.
    void PlayJingle(uint32_t ulJingle) override { mvecJingles.push_back(ulJingle); }
};

// The options the tick reads, put back after the case.
class Options
{
public:
    // The options are one global object, so a case may change them freely. The destructor writes
    // the whole copy back, also when an ASSERT leaves the case early.
    Options() : mSaved(gGlobalOptions) {}
    ~Options() { gGlobalOptions = mSaved; }

private:
    RZglobalOptions mSaved;
};

// Enters itself as the global campaign and leaves null behind. The pointer holds one campaign at a
// time, so a second one built meanwhile takes the place of the first. The portraits and menus
// below work the same way.
class RecordingCampaign : public RZWorldCampaign
{
public:
    RecordingCampaign() { mpCampaign = this; }
    ~RecordingCampaign() override { mpCampaign = nullptr; }
    uint32_t GetSide() const override { return mulSide; }
    int32_t GetMissionScore() const override { return mslMission; }
    void SetMissionScore(int32_t sl) override { mslMission = sl; }
    int32_t GetTotalScore() const override { return mslTotal; }
    void SetTotalScore(int32_t sl) override { mslTotal = sl; }
    int32_t GetSaveBonus() const override { return mslBonus; }
    uint32_t mulSide = 0;
    int32_t mslMission = 0;
    int32_t mslTotal = 0;
    int32_t mslBonus = 0;
};

// Every character it knows shows that crime level on its portrait.
class Portraits : public RZWorldWidgetPortrait
{
public:
    Portraits() { mpPortraits = this; }
    ~Portraits() override { mpPortraits = nullptr; }
    // While mpConvinced is null, every character shows level 0.
    uint16_t GetCrimeLevel(const RZElementActorPC* pPC) const override { return pPC == mpConvinced ? 10 : 0; }
    const RZElementActorPC* mpConvinced = nullptr;
};

// Puts the names of the menus into one list, so that their order can be checked and not just their
// number. Newspapers are kept apart, with the box they were given.
class RecordingMenus : public RZWorldMenus
{
public:
    RecordingMenus() { mpMenus = this; }
    ~RecordingMenus() override { mpMenus = nullptr; }
    void DisplayDialogue() override { mvecShown.push_back("dialogue"); }
    void DisplayMissionLost() override { mvecShown.push_back("lost"); }
    void DisplayPopupScroll() override { mvecShown.push_back("popup"); }
    void DisplayIngame() override { mvecShown.push_back("ingame"); }
    void DisplayNewspaper(const KWGeoBoundingBox2D& box) override { mvecNewspapers.push_back(box); }
    std::vector<std::string> mvecShown;
    std::vector<KWGeoBoundingBox2D> mvecNewspapers;
};

// A world with one playable character, known to the families but not in
// the element array, so that the mission goes on and no human is ticked.
class TickWorld
{
public:
    // With bScript the engine runs the mission script's class, scripts on.
    explicit TickWorld(bool bScript = false) : mpImage(bScript ? std::make_unique<ScriptImage>() : nullptr)
    {
        // With both flags off the engine lists the character in the families only. The element
        // array does not hold it, so the engine does not free it and mpPC stays its owner.
        Engine().AddElement(mpPC.get(), false, false, -1);
        if (!bScript)
            return;
        // The order counts: scripts are switched on, then the extensions are set up, then the
        // class is bound. The script file is already loaded, as mpImage was built before the
        // world.
        gGlobalOptions.mbScripts = true;
        Engine().InitializeExtensions();
        EXPECT_TRUE(Engine().Bind("StartUp"));
    }
    ListeningEngine& Engine() { return mWorld.Engine(); }
    // Stops at the first call that ends the mission and returns its result, 1 for lost and 2 for
    // won. After such an end fewer than ulCalls calls have been made, so counts taken afterwards
    // need a result of 0.
    int32_t Run(uint32_t ulCalls)
    {
        int32_t slResult = 0;
        for (uint32_t ul = 0; ul < ulCalls && slResult == 0; ++ul)
            slResult = Engine().PerformHourglass();
        return slResult;
    }

    // The order of the members matters. The options are saved first and so restored last, after
    // the engine is gone, and the script image and the global recorders are in place before the
    // engine is built.
    Options mOptions;
    std::unique_ptr<ScriptImage> mpImage;
    RecordingCampaign mCampaign;
    Portraits mPortraits;
    RecordingMenus mMenus;
    WorldOf<ListeningEngine> mWorld;
    std::unique_ptr<PC> mpPC = std::make_unique<PC>();
};

// An element that logs its ticks, answers as told and may take another
// element out of the world on its turn.
class Ticker : public Plain
{
public:
    Ticker(char cName, std::string& strLog) : Plain(RZElementType::kObject, true), mcName(cName), mstrLog(strLog) {}
    bool Hourglass() override
    {
        mstrLog += mcName;
        // The removal happens in the middle of the engine's walk over its elements, which is the
        // situation the case needs. It happens once, as the pointer is cleared right after.
        if (mpRemoves != nullptr)
            RZEngine::mpEngine->RemoveElement(mpRemoves, false, false);
        mpRemoves = nullptr;
        return mbAnswer;
    }
    char mcName;
    // A reference to the log shared by all tickers of a case, so the letters show the order of the
    // ticks across elements.
    std::string& mstrLog;
    bool mbAnswer = true;
    RZElement* mpRemoves = nullptr;
};

// A waiting movement of the actor held by the sequence manager, with the
// placeholder order a path request leaves.
RZSequenceElementMovement* WaitingMovement(RZEngine& engine, RZElementActor* pActor, uint32_t ulFlags = 0)
{
    // Command 36 marks a movement that still waits for its path; the cases see it turn to 35 once
    // the request is settled. The 23 is the animation the final orders are to carry.
    auto* pMove = new RZSequenceElementMovement(1, 36, pActor, 23, ulFlags);
    pMove->mulState = RZSequenceState::kRunning;
    RZElementActor::AppendOrder(pMove, 601);
    auto* pSequence = new RZSequence;
    pMove->AppendToSequence(pSequence);
    // The manager must hold the sequence, since the engine accepts an answer only for an element
    // it still finds there. The cases empty this list before the actors they put on the stack are
    // gone.
    engine.mSequenceManager.mlistSequences.InsertLast(pSequence);
    return pMove;
}

// Only copies the two pointers and does not read through them. The cases rely on this when they
// pass an element that has already been deleted.
RZpathRequest* RequestFor(RZElementActor* pActor, RZSequenceElement* pElement)
{
    auto* pRequest = new RZpathRequest;
    pRequest->mpActor = pActor;
    pRequest->mpSequenceElement = pElement;
    return pRequest;
}

// The path finder's thread answered the request with this path.
void Answer(RZEngine& engine, RZpathRequest* pRequest, std::initializer_list<KWGeoPoint2D> points)
{
    // Queued without its actor: the queue would look for a free place on the grid.
    RZElementActor* pActor = pRequest->mpActor;
    pRequest->mpActor = nullptr;
    engine.mpPathFinder->AddPathRequest(pRequest);
    pRequest->mpActor = pActor;
    // The path is static and still holds the points of the previous answer. With an empty list of
    // points it stays empty, which the engine takes as a failed search.
    RZPathFinder::mPath.Delete();
    for (const KWGeoPoint2D& point : points)
        RZPathFinder::mPath.AddLast(point);
    RZPathFinder::mlpPathRequest = pRequest;
    // Set last, once the path and its request are in place, because this status is what tells
    // ProcessPathRequests that there is an answer to collect.
    RZPathFinder::mubStatus.store(RZPathFinder::kResultReady);
    KWGeoBoundingBox2D visible(0.0f, 0.0f, 800.0f, 600.0f);
    engine.ProcessPathRequests(visible);
}
}  // namespace

// ---- Slow motion -----------------------------------------------------------------------

TEST(Tick, SlowMotionSpendsItsBudgetAtOneSixthOfTheSpeed)
{
    TickWorld tick;
    ListeningEngine& engine = tick.Engine();
    RZSound sound;
    sound.mbInitialized = true;  // modes 4 and 5 only change the music's wish
    engine.mpSound = &sound;
    // Any target would do. It is there so that the end of slow motion has something to clear.
    tick.mpPC->mpAttackTarget = tick.mpPC.get();

    // Each call in slow motion costs one, and one call in six moves the world. Five calls leave 25
    // without a further jingle. The sixth leaves 24, sounds the end and brings the first world
    // tick. After 30 calls the budget is 0 and the world tick is 5.
    engine.mulSlowMotionBudget = 30;
    engine.SetSlowMotion(true);
    EXPECT_EQ(sound.mMode, RZSOUNDMODE_SLOW_MOTION);
    EXPECT_EQ(engine.mvecJingles, std::vector<uint32_t>{RZJINGLE_SLOWMOTION_START});
    EXPECT_EQ(tick.Run(5), 0);
    EXPECT_EQ(engine.mulSlowMotionBudget, 25u);
    EXPECT_EQ(engine.mvecJingles.size(), 1u);
    tick.Run(1);
    EXPECT_EQ(engine.mvecJingles.back(), RZJINGLE_SLOWMOTION_END);
    EXPECT_EQ(engine.mulWorldTick, 1u);
    tick.Run(24);
    EXPECT_EQ(engine.mulSlowMotionBudget, 0u);
    EXPECT_TRUE(engine.mbSlowMotion);
    EXPECT_EQ(engine.mvecJingles.size(), 2u);
    EXPECT_EQ(engine.mulWorldTick, 5u);

    // Spent: the next call switches it off, the character's chosen target goes.
    tick.Run(1);
    EXPECT_FALSE(engine.mbSlowMotion);
    EXPECT_EQ(sound.mMode, RZSOUNDMODE_SLOW_MOTION_END);
    EXPECT_EQ(engine.mvecJingles.back(), RZJINGLE_SLOWMOTION_ABORT);
    EXPECT_EQ(tick.mpPC->mpAttackTarget, nullptr);
    // The call that switches slow motion off does not move the world; the next two do, giving 7,
    // and each of them puts one unit back into the budget.
    EXPECT_EQ(engine.mulWorldTick, 5u);
    tick.Run(2);
    EXPECT_EQ(engine.mulWorldTick, 7u);
    EXPECT_EQ(engine.mulSlowMotionBudget, 2u);
    // The two counters differ: GetTick counts every call, 5 + 1 + 24 + 1 + 2 = 33, while
    // GetTickCounter counts the ticks of the world.
    EXPECT_EQ(engine.GetTick(), 33u);
    EXPECT_EQ(engine.GetTickCounter(), 7u);

    // Little budget left heralds the end at once; unlimited slow motion keeps it full.
    engine.mulSlowMotionBudget = 10;
    engine.SetSlowMotion(true);
    EXPECT_EQ(engine.mvecJingles.back(), RZJINGLE_SLOWMOTION_END);
    engine.maubDisplayFlags[RZEngine::kulFlagUnlimitedSlowMotion] = 1;
    // Forty calls are more than the 10 units left, so slow motion would have ended here without
    // the flag.
    tick.Run(40);
    EXPECT_EQ(engine.mulSlowMotionBudget, RZEngine::kulSlowMotionBudget);
    EXPECT_TRUE(engine.mbSlowMotion);
    // The flag was set by hand and is taken back before the sound object is destroyed.
    sound.mbInitialized = false;
}

TEST(Tick, EveryNRulesCountHourglassCallsAlsoInSlowMotion)
{
    TickWorld tick(true);
    ListeningEngine& engine = tick.Engine();
    EXPECT_EQ(tick.Run(75), 0);
    // A script second is 25 calls, so 75 calls bring seconds 1, 2 and 3. The victory question
    // comes with every third second, after that second's Hourglass.
    EXPECT_EQ(gvecEvents, (std::vector<ScriptEvent>{{0, 1}, {0, 2}, {0, 3}, {1, 3}}));

    // One call in six reaches the rules: the 25-call rule on multiples of 150.
    gvecEvents.clear();
    engine.maubDisplayFlags[RZEngine::kulFlagUnlimitedSlowMotion] = 1;
    engine.SetSlowMotion(true);
    // Counting goes on from call 75 up to 450. Calls that are multiples of both 6 and 25 are 150,
    // 300 and 450, which are seconds 6, 12 and 18. All three divide by 3, so each one also asks
    // for victory.
    EXPECT_EQ(tick.Run(450 - 75), 0);
    EXPECT_EQ(gvecEvents, (std::vector<ScriptEvent>{{0, 6}, {1, 6}, {0, 12}, {1, 12}, {0, 18}, {1, 18}}));

    // A forced check is asked in the next script second.
    gvecEvents.clear();
    engine.SetSlowMotion(false);
    engine.mbForceVictoryCheck = true;
    tick.Run(25);
    // Call 475 is second 19, which is no multiple of 3. The question is asked only because of the
    // flag, which is used up by it.
    EXPECT_EQ(gvecEvents, (std::vector<ScriptEvent>{{0, 19}, {1, 19}}));
    EXPECT_FALSE(engine.mbForceVictoryCheck);
}

TEST(Tick, FrameCacheLinesEveryTwentyFiveCalls)
{
    TickWorld tick;
    RZFrameHolder holder;
    ListeningEngine& engine = tick.Engine();
    engine.mpFrameHolder = &holder;
    gGlobalOptions.mbFrameCacheStatistics = true;
    // Opened by hand because the option was still off when the engine was built, so the engine had
    // started no file of its own.
    ASSERT_EQ(engine.mCacheFile.Open("tick_cache.csv", KWFile::kModeWrite), 0);
    // Lines are due at calls 25 and 50, and 74 stops just before a third. The empty frame holder
    // makes all four values 0.
    tick.Run(74);
    engine.mCacheFile.Close();
    EXPECT_EQ(tw_test::ReadFile("tick_cache.csv"), "0;0;0;0\n0;0;0;0\n");
    std::remove("tick_cache.csv");
}

// ---- The end of a mission ----------------------------------------------------------------

TEST(Tick, EndsOfAMission)
{
    struct Case
    {
        bool mbWin;
        bool mbAnnounce;
        // What successive calls return, up to and including the first that is not 0.
        std::vector<int32_t> mvecResults;
        size_t mulQuitMessages;
    };
    const Case aCases[] = {
        {true, true, {0, 2}, 1},  // announced on the next tick, ended on the one after
        {true, false, {2}, 0},
        {false, true, {1}, 0},
        {false, false, {1}, 0},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.mbWin) + std::to_string(c.mbAnnounce));
        // A new world for each case, since the won and lost flags of the engine would carry over.
        TickWorld tick;
        actor_test::Receiver receiver;
        ListeningEngine& engine = tick.Engine();
        tick.mCampaign.mslMission = 10;
        tick.mCampaign.mslTotal = 1000;
        tick.mCampaign.mslBonus = 7;
        engine.mlistSelectedPCs.InsertLast(tick.mpPC.get());
        c.mbWin ? engine.Win(c.mbAnnounce) : engine.Loose(c.mbAnnounce);
        std::vector<int32_t> vecResults;
        // Collects until the mission ends. The limit of three keeps a mission that does not end
        // from looping for ever.
        while (vecResults.size() < 3 && (vecResults.empty() || vecResults.back() == 0))
            vecResults.push_back(engine.PerformHourglass());
        EXPECT_EQ(vecResults, c.mvecResults);
        // The quit message belongs to the announced victory alone; the other three endings show
        // only in the returned result.
        EXPECT_EQ(receiver.Count(RZEngine::kulSimpleQuit), c.mulQuitMessages);
        EXPECT_EQ(engine.mlistSelectedPCs.Size(), 0);
        // Winning adds 100 to the mission's 10. The total then gains that score and the save
        // bonus: 1000 + 110 + 7 = 1117. A defeat leaves both scores as they were.
        EXPECT_EQ(tick.mCampaign.mslMission, c.mbWin ? 110 : 10);
        EXPECT_EQ(tick.mCampaign.mslTotal, c.mbWin ? 1117 : 1000);
        EXPECT_EQ(tick.mMenus.mvecNewspapers.size(), c.mbWin ? 1u : 0u);
    }
    // The won mission's newspaper covers the screen, unless a script turned it off.
    TickWorld tick;
    tick.Engine().Win(false);
    tick.Run(1);
    ASSERT_EQ(tick.mMenus.mvecNewspapers.size(), 1u);
    EXPECT_EQ(tick.mMenus.mvecNewspapers[0], KWGeoBoundingBox2D(0.0f, 0.0f, 800.0f, 600.0f));
    // Building this world while the first still exists redirects the global campaign, portraits
    // and menus to its own recorders, so the first must not be run from here on.
    TickWorld quiet;
    quiet.Engine().mbNewspaper = false;
    quiet.Engine().Win(false);
    EXPECT_EQ(quiet.Run(1), 2);
    EXPECT_TRUE(quiet.mMenus.mvecNewspapers.empty());
}

TEST(Tick, DefeatIsCheckedEveryTick)
{
    enum Setup
    {
        kUnplayable,
        kGuarded,
        kConvincedPolice,
        kConvincedGang,
        kDead,
        kUnplayableNoDefeat,
    };
    struct Case
    {
        Setup meSetup;
        int32_t mslResult;
        // Whether the view is expected to move to the character who caused the defeat.
        bool mbCentred;
    };
    const Case aCases[] = {
        {kUnplayable, 1, false},    {kGuarded, 1, false}, {kConvincedPolice, 1, true},
        {kConvincedGang, 0, false}, {kDead, 1, true},     {kUnplayableNoDefeat, 0, false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.meSetup);
        TickWorld tick;
        ListeningEngine& engine = tick.Engine();
        PC& pc = *tick.mpPC;
        RZProfileFighter& vip = tick.mWorld.mProfiles.Fighter();
        // The character is a VIP in every case, so that differences in the result come from the
        // setup alone.
        vip.mslVIP = 1;
        pc.GiveState(&vip);
        pc.PlaceAt(KWGeoPoint2D(1000.0f, 900.0f));
        // Large enough that no edge limits the view: centring 800 by 600 on (1000, 900) gives
        // exactly (600, 600).
        engine.mLevelSize = KWGeoVector2D(4000.0f, 4000.0f);
        Soldier guard;
        switch (c.meSetup)
        {
        case kUnplayable: pc.SetPlayable(false); break;
        case kGuarded: pc.mpGuard = &guard; break;
        // The police case also needs the convinced portrait and so runs on into the next one. The
        // gang case has the same portrait with side 0 and goes on playing.
        case kConvincedPolice: tick.mCampaign.mulSide = 1; [[fallthrough]];
        case kConvincedGang: tick.mPortraits.mpConvinced = &pc; break;
        case kDead: engine.mpDeadPC = &pc; break;
        case kUnplayableNoDefeat:
            pc.SetPlayable(false);
            gGlobalOptions.mbNoDefeat = true;
            break;
        }
        EXPECT_EQ(engine.PerformHourglass(), c.mslResult);
        EXPECT_EQ(engine.mbLost, c.mslResult == 1);
        EXPECT_EQ(engine.mbAnnounce, c.mslResult == 1);
        EXPECT_EQ(engine.mViewPoint, c.mbCentred ? KWGeoPoint2D(600.0f, 600.0f) : KWGeoPoint2D(0.0f, 0.0f));
        if (c.mslResult == 1)
        {
            // A lost mission stays lost, and further calls repeat the result.
            EXPECT_EQ(engine.PerformHourglass(), 1);
        }
        // The guard is declared after the world and dies before it, so the pointer must not stay
        // behind.
        pc.mpGuard = nullptr;
    }
}

TEST(Tick, TheScriptsAnswersDecideEveryThirdSecond)
{
    struct Case
    {
        int32_t mslAnswer;
        bool mbConvinced;
        bool mbNoDefeat;
        int32_t mslResult;
        bool mbWon;
        bool mbLost;
    };
    const Case aCases[] = {
        {1, false, false, 0, true, false}, {1, true, false, 1, false, true}, {1, false, true, 0, true, false},
        {2, false, false, 0, false, true}, {2, false, true, 0, false, false}, {3, false, false, 0, false, false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.mslAnswer) + std::to_string(c.mbConvinced) + std::to_string(c.mbNoDefeat));
        TickWorld tick(true);
        ListeningEngine& engine = tick.Engine();
        RZProfileFighter& vip = tick.mWorld.mProfiles.Fighter();
        vip.mslVIP = 1;
        tick.mpPC->GiveState(&vip);
        // A gang mission: the convinced VIP alone does not lose it.
        if (c.mbConvinced)
            tick.mPortraits.mpConvinced = tick.mpPC.get();
        // Set after the world is built. The Options object in TickWorld has already saved the old
        // value and puts it back at the end of the pass.
        gGlobalOptions.mbNoDefeat = c.mbNoDefeat;
        gslVictoryAnswer = c.mslAnswer;
        // The answer is ready from the start, yet nothing is decided before call 75, the third
        // script second.
        EXPECT_EQ(tick.Run(74), 0);
        EXPECT_FALSE(engine.mbWon || engine.mbLost);
        // Answer 1 wins and 2 loses, but the result is still 0 here because the end is announced
        // first. A convinced VIP turns the victory into a defeat that ends at once. Without
        // defeats answer 2 does nothing, while a victory still counts.
        EXPECT_EQ(engine.PerformHourglass(), c.mslResult);
        EXPECT_EQ(engine.mbWon, c.mbWon);
        EXPECT_EQ(engine.mbLost, c.mbLost);
        EXPECT_EQ(engine.mbAnnounce, c.mbWon || c.mbLost);
        if (c.mbConvinced)
        {
            EXPECT_EQ(engine.GetConvincedPC(), tick.mpPC.get());
        }
    }
    // The won mission's end tells the script.
    TickWorld tick(true);
    tick.Engine().Win(false);
    EXPECT_EQ(tick.Run(1), 2);
    // Finalize with argument 0 is the only event: the ending call asks neither for the second nor
    // for victory.
    EXPECT_EQ(gvecEvents, (std::vector<ScriptEvent>{{2, 0}}));
}

// ---- Element ticks ------------------------------------------------------------------------

TEST(Tick, EachElementTicksOnceAndLeavesWhenItAnswersFalse)
{
    TickWorld tick;
    ListeningEngine& engine = tick.Engine();
    std::string strLog;
    auto* pA = new Ticker('A', strLog);
    auto* pB = new Ticker('B', strLog);
    auto* pC = new Ticker('C', strLog);
    auto* pD = new Ticker('D', strLog);
    for (Ticker* p : {pA, pB, pC, pD})
        engine.AddElement(p, false, true, -1);

    pC->mbAnswer = false;
    tick.Run(1);
    // The walk runs from the last element to the first, so the element added last ticks first.
    EXPECT_EQ(strLog, "DCBA");
    EXPECT_TRUE(engine.IsRetired(pC));
    EXPECT_FALSE(engine.IsInDisplayList(pC));

    // D takes B out before B's turn: B is not ticked and A, not D, is next.
    strLog.clear();
    // C has gone, so the array is A, B, D and D ticks at index 2. Taking B out moves D to index 1,
    // and a walk that simply stepped down by one would tick D twice.
    pD->mpRemoves = pB;
    tick.Run(1);
    EXPECT_EQ(strLog, "DA");
    strLog.clear();
    tick.Run(1);
    EXPECT_EQ(strLog, "DA");

    const int32_t slBefore = Destroyed();
    // Ends the engine early, so that what it frees can be counted. B was removed by D and is
    // therefore the test's to delete.
    tick.mWorld.mpEngine.reset();
    EXPECT_EQ(Destroyed() - slBefore, 3);  // A, D and the retired C
    delete pB;
}

TEST(Tick, StandingHumansOnACorniceFallAtRandomWhenTheyMeet)
{
    TickWorld tick;
    ListeningEngine& engine = tick.Engine();
    RZSectorMotionArea cornice;
    cornice.mbCornice = true;
    RZSectorMotionArea ground;
    const KWGeoPoint2D meeting(100.0f, 100.0f);
    const auto Stand = [](RZElement& element, const KWGeoPoint2D& point, RZSector* pSector) {
        // Sets the sector and a box of 16 by 8 around the point, as the collision check needs
        // both.
        element.GetSprite()->SetLocation(RZLocation(point, 0, pSector));
        element.GetSprite()->mboxMoveMap =
            KWGeoBoundingBox2D(point.x - 8.0f, point.y - 4.0f, point.x + 8.0f, point.y + 4.0f);
    };
    Soldier first;
    Civilian onGround;
    Civilian second;
    Soldier crouching;
    Soldier far;
    Plain object(RZElementType::kObject, true);
    Stand(first, meeting, &cornice);
    Stand(onGround, meeting, &ground);
    Stand(object, meeting, &cornice);
    // The box of the first covers x 92 to 108 and y 96 to 104, this one x 102 to 118 and y 100 to
    // 108, so they share an area. The other four fail on the sector, the kind of element, the
    // posture or the distance, which leaves exactly one pair.
    Stand(second, KWGeoPoint2D(110.0f, 104.0f), &cornice);  // the boxes touch
    Stand(crouching, meeting, &cornice);
    crouching.GetSprite()->mePosture = RZPosture::kCrouching;
    Stand(far, KWGeoPoint2D(500.0f, 500.0f), &cornice);
    for (RZElement* p : std::initializer_list<RZElement*>{&first, &onGround, &object, &second, &crouching, &far})
        engine.marrayElements.InsertLast(p);

    // The lowest bit of the draw: 1 the earlier of the two, 0 the later; a
    // seed of each kind.
    std::vector<RZElement*> vecFallen;
    for (int iBit : {1, 0})
    {
        unsigned uSeed = 1;
        // Looks for a seed whose first draw has the wanted lowest bit, so the case does not depend
        // on how the library's rand works.
        for (std::srand(uSeed); (std::rand() & 1) != iBit; std::srand(++uSeed))
            ;
        vecFallen.push_back(iBit != 0 ? static_cast<RZElement*>(&first) : &second);
        // The search has used up the draw, so the same seed is set again for the check to get it.
        std::srand(uSeed);
        engine.CheckForCollision();
    }
    // The elements are locals. They must leave the array before the engine is destroyed, as it
    // would delete what it finds there.
    engine.marrayElements.Clear();
    const std::vector<RZSequenceElementDamage*> vecDamages = human_test::DamagesHandedTo(engine.mSequenceManager);
    ASSERT_EQ(vecDamages.size(), 2u);
    for (size_t ul = 0; ul < 2; ++ul)
    {
        EXPECT_EQ(vecDamages[ul]->mpOwner, vecFallen[ul]);
        EXPECT_EQ(vecDamages[ul]->mulCommand, 69u);
        EXPECT_EQ(vecDamages[ul]->mulDamage, 1000u);
        EXPECT_EQ(vecDamages[ul]->mpAttacker, nullptr);
        EXPECT_EQ(vecDamages[ul]->mpWeapon, nullptr);
    }
    // The damages refer to the soldier and the civilian above, so they are destroyed while these
    // still exist.
    engine.mSequenceManager.mlistSequences.Destroy();
}

// ---- Paths ----------------------------------------------------------------------------------

TEST(Tick, AFoundPathBecomesTheWaitingMovementsOrders)
{
    struct Case
    {
        bool mbExtracted;
        uint32_t mulFlags;
        std::vector<KWGeoPoint2D> mvecOrderPoints;
        uint32_t mulWordB;
    };
    // Both cases get the same three points. A path that was not extracted loses its first point
    // and gives two orders; an extracted one keeps all three. The flag in the first case has to
    // reach every order as the value 8.
    const Case aCases[] = {
        {false, RZMovementFlag::kParameterB8, {{10.0f, 0.0f}, {20.0f, 5.0f}}, 8},
        {true, 0, {{0.0f, 0.0f}, {10.0f, 0.0f}, {20.0f, 5.0f}}, 0},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mbExtracted);
        TickWorld tick;
        ListeningEngine& engine = tick.Engine();
        actor_test::PC walker;
        Plain target(RZElementType::kObject, true);
        RZSequenceElementMovement* pMove = WaitingMovement(engine, &walker, c.mulFlags);
        RZOrder* pPlaceholder = pMove->GetLastOrder();
        // Noted beforehand because the placeholder is reused as the first order and given a new
        // id; afterwards the old one could not be read any more.
        const uint32_t ulPlaceholderId = pPlaceholder->mulID;
        RZpathRequest* pRequest = RequestFor(&walker, pMove);
        pRequest->mbExtracted = c.mbExtracted;
        pRequest->mulParameter = 77;
        pRequest->mpTarget = &target;
        Answer(engine, pRequest, {{0.0f, 0.0f}, {10.0f, 0.0f}, {20.0f, 5.0f}});

        EXPECT_EQ(pMove->mulCommand, 35u);
        EXPECT_EQ(walker.mulPostProcessed, 1u);
        ASSERT_EQ(pMove->morders.Size(), static_cast<int32_t>(c.mvecOrderPoints.size()));
        EXPECT_EQ(pMove->morders.Get(0), pPlaceholder);
        EXPECT_NE(pPlaceholder->mulID, ulPlaceholderId);
        for (int32_t sl = 0; sl < pMove->morders.Size(); ++sl)
        {
            const RZOrder* pOrder = pMove->morders.Get(sl);
            EXPECT_EQ(pOrder->mulAnimation, 23u);
            EXPECT_EQ(pOrder->mPoint, c.mvecOrderPoints[static_cast<size_t>(sl)]);
            EXPECT_EQ(pOrder->mulParameterB, c.mulWordB);
            // Only the last order carries the request's parameter and target, so they take effect
            // at the end of the path and not at each corner.
            const bool bLast = sl + 1 == pMove->morders.Size();
            EXPECT_EQ(pOrder->mulParameterA, bLast ? 77u : 0u);
            EXPECT_EQ(pOrder->mpElement, bLast ? &target : nullptr);
        }
        EXPECT_EQ(engine.mlistFailedPathRequests.Size(), 0);
        engine.mSequenceManager.mlistSequences.Destroy();
    }
}

TEST(Tick, AnswersForMovementsThatNoLongerWaitAreDropped)
{
    TickWorld tick;
    ListeningEngine& engine = tick.Engine();
    actor_test::PC walker;
    // Moved on: its orders stay as they are.
    RZSequenceElementMovement* pMoved = WaitingMovement(engine, &walker);
    // No longer the waiting command, so the answer must be ignored and the placeholder with
    // animation 601 must survive.
    pMoved->mulCommand = 35;
    Answer(engine, RequestFor(&walker, pMoved), {{0.0f, 0.0f}, {10.0f, 0.0f}});
    EXPECT_EQ(pMoved->GetLastOrder()->mulAnimation, 601u);
    // Gone with its sequence: never touched, found or failed.
    for (bool bFound : {true, false})
    {
        auto* pGone = new RZSequenceElementMovement(1, 36, &walker, 23, 0);
        // The request gets a pointer to a deleted element on purpose. The engine may compare it
        // with what the sequence manager holds but must not read through it.
        delete pGone;
        if (bFound)
            Answer(engine, RequestFor(&walker, pGone), {{0.0f, 0.0f}, {10.0f, 0.0f}});
        else
            Answer(engine, RequestFor(&walker, pGone), {});
    }
    EXPECT_EQ(walker.mulPostProcessed, 0u);
    // The failed answer for the missing movement is not kept for later either.
    EXPECT_EQ(engine.mlistFailedPathRequests.Size(), 0);
    engine.mSequenceManager.mlistSequences.Destroy();
}

TEST(Tick, AFailedRequestWaitsAHundredCallsBeforeItsActorGivesUp)
{
    TickWorld tick;
    ListeningEngine& engine = tick.Engine();
    PC& pc = *tick.mpPC;
    RZSequenceElementMovement* pMove = WaitingMovement(engine, &pc);
    // Set before the answer, because the failure is stamped with the current call number.
    engine.mulHourglassCalls = 1000;
    Answer(engine, RequestFor(&pc, pMove), {});
    ASSERT_EQ(engine.mlistFailedPathRequests.Size(), 1);
    EXPECT_EQ(engine.mlistFailedPathRequests.Get(0)->mulFailureTick, 1000u);

    KWGeoBoundingBox2D visible(0.0f, 0.0f, 800.0f, 600.0f);
    // Exactly 100 calls later is still too early; the request is given up only when the difference
    // exceeds 100, at 1101.
    engine.mulHourglassCalls = 1100;
    engine.ProcessPathRequests(visible);
    EXPECT_EQ(engine.mlistFailedPathRequests.Size(), 1);
    EXPECT_TRUE(pc.mvecLines.empty());
    engine.mulHourglassCalls = 1101;
    engine.ProcessPathRequests(visible);
    EXPECT_EQ(engine.mlistFailedPathRequests.Size(), 0);
    // Giving up makes the character speak one line, ends the waiting command and marks the
    // movement as refused.
    EXPECT_EQ(pc.mvecLines, std::vector<uint16_t>{2});
    EXPECT_EQ(pMove->mulCommand, 35u);
    EXPECT_EQ(pMove->mulState, RZSequenceState::kRefused);

    // Gone before its time is up: dropped without a word.
    RZSequenceElementMovement* pLater = WaitingMovement(engine, &pc);
    Answer(engine, RequestFor(&pc, pLater), {});
    // Destroys the movement while its failed request is still in the list, so the request now
    // holds a dead pointer. The count of lines below stays at 1, as there is nobody left to
    // complain for.
    engine.mSequenceManager.mlistSequences.Destroy();
    engine.mulHourglassCalls += 101;
    engine.ProcessPathRequests(visible);
    EXPECT_EQ(engine.mlistFailedPathRequests.Size(), 0);
    EXPECT_EQ(pc.mvecLines.size(), 1u);

    // An actor's failed requests go with it, the others stay.
    actor_test::PC other;
    // The two requests to be dropped stand at both ends with another between them, so the removal
    // must go on after its first hit.
    engine.mlistFailedPathRequests.InsertLast(RequestFor(&pc, nullptr));
    engine.mlistFailedPathRequests.InsertLast(RequestFor(&other, nullptr));
    engine.mlistFailedPathRequests.InsertLast(RequestFor(&pc, nullptr));
    engine.RemoveFailedPathRequest(&pc);
    ASSERT_EQ(engine.mlistFailedPathRequests.Size(), 1);
    EXPECT_EQ(engine.mlistFailedPathRequests.Get(0)->mpActor, &other);
    // The other actor dies before the engine, so its request is taken out too.
    engine.RemoveFailedPathRequest(&other);
}

// ---- Delayed generic elements, selection, reinforcements, menus ----------------------------

TEST(Tick, DelayedGenericsFinishWhenTheirCountdownIsDown)
{
    TickWorld tick;
    ListeningEngine& engine = tick.Engine();
    // The countdown drops by one and is then tested for being 0 or less. On the first call 1, 0
    // and -4 finish at once, while 3 becomes 2 and needs two more calls.
    const int32_t aslCountdowns[] = {3, 1, 0, -4};
    std::vector<RZSequenceElementGeneric*> vecGenerics;
    for (int32_t sl : aslCountdowns)
    {
        auto* pGeneric = new RZSequenceElementGeneric(1, 10, nullptr);
        pGeneric->SetProperty(9, sl);
        pGeneric->mulState = RZSequenceState::kRunning;
        auto* pSequence = new RZSequence;
        pGeneric->AppendToSequence(pSequence);
        // Being in the manager's list is what proves to the engine that an element is still alive.
        // The deleted one below is not in it and is dropped.
        engine.mSequenceManager.mlistSequences.InsertLast(pSequence);
        engine.mlistDelayedGenerics.InsertLast(pGeneric);
        vecGenerics.push_back(pGeneric);
    }
    // One the sequence manager let go of is forgotten, not read.
    auto* pGone = new RZSequenceElementGeneric(1, 10, nullptr);
    delete pGone;
    engine.mlistDelayedGenerics.InsertLast(pGone);

    tick.Run(1);
    ASSERT_EQ(engine.mlistDelayedGenerics.Size(), 1);
    EXPECT_EQ(engine.mlistDelayedGenerics.Get(0), vecGenerics[0]);
    for (size_t ul = 1; ul < vecGenerics.size(); ++ul)
        EXPECT_EQ(vecGenerics[ul]->mulState, RZSequenceState::kDone) << ul;
    EXPECT_EQ(vecGenerics[0]->GetPropertyAsInteger(9), 2u);
    tick.Run(1);
    EXPECT_EQ(vecGenerics[0]->mulState, RZSequenceState::kRunning);
    tick.Run(1);
    EXPECT_EQ(vecGenerics[0]->mulState, RZSequenceState::kDone);
    EXPECT_EQ(engine.mlistDelayedGenerics.Size(), 0);
}

TEST(Tick, FallenCharactersAreUnselectedAndReinforcementsCalled)
{
    TickWorld tick;
    ListeningEngine& engine = tick.Engine();
    human_test::PCReceiver receiver;
    PC healthy;
    PC beaten;
    PC asleep;
    PC coming;
    for (PC* p : {&beaten, &asleep, &healthy})
    {
        p->mpStateHuman = new RZStateFighter();
        // The character frees the state itself, so the test does not delete it.
        p->mbOwnsState = true;
        engine.mlistSelectedPCs.InsertLast(p);
    }
    beaten.mpStateHuman->mslLifePoints = 0;
    asleep.mpStateHuman->mbUnconscious = true;
    coming.mlReinforcementCountdown = 1;
    // Entered in the families only, like the character of TickWorld, because it lives on the stack
    // and must not be freed by the engine.
    engine.AddElement(&coming, false, false, -1);

    // Each message also brings the bus's own follow-up: only the tick's count.
    const auto Sent = [&receiver](uint32_t ulSubType) {
        // Picks out the messages of one kind and then empties the receiver, including messages of
        // other kinds. Each call therefore covers only what came since the last one.
        std::vector<RZElementActorPC*> vec;
        for (const auto& message : receiver.mvecMessages)
            if (message.mulSubType == ulSubType)
                vec.push_back(message.mpPC);
        receiver.mvecMessages.clear();
        return vec;
    };
    tick.Run(1);
    // The selection is walked from its end, so asleep comes before beaten although it was selected
    // later. The healthy one gets no message.
    EXPECT_EQ(Sent(RZPCMessage::kUnselect), (std::vector<RZElementActorPC*>{&asleep, &beaten}));
    // Without this the two would still be in the list and be reported again on the next call.
    engine.mlistSelectedPCs.Clear();
    tick.Run(1);
    // The call for reinforcement goes out once; the third run brings no other.
    EXPECT_EQ(Sent(41), std::vector<RZElementActorPC*>{&coming});
    tick.Run(1);
    EXPECT_TRUE(Sent(41).empty());
    // The engine outlives this local, so it must leave the families first.
    engine.RemoveElement(&coming, false, false);
}

TEST(Tick, MenusShowOnceInTheirOrderAndTheChorusCountsDown)
{
    TickWorld tick;
    ListeningEngine& engine = tick.Engine();
    // All four are wanted at once, so the order in the list is the engine's own. Each flag is used
    // up by one showing, which keeps the count at 4 afterwards.
    engine.mbShowIngame = engine.mbShowPopupScroll = engine.mbShowMissionLost = engine.mbShowDialogue = true;
    guwChorusTimer = 2;
    tick.Run(1);
    EXPECT_EQ(tick.mMenus.mvecShown, (std::vector<std::string>{"dialogue", "lost", "popup", "ingame"}));
    EXPECT_EQ(guwChorusTimer, 1);
    // Three calls against a start value of 2: the timer has to stop at 0 and not wrap round.
    tick.Run(2);
    EXPECT_EQ(tick.mMenus.mvecShown.size(), 4u);
    EXPECT_EQ(guwChorusTimer, 0);
}
