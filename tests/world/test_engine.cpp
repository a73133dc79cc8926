/*
 * Exercises the engine as a whole: the global pointers it sets and clears, the arrays, display
 * list and families an element enters and leaves, script globals, selection and hostages, the
 * floors of a mission, and the saving of script handles. Cases build the engine, usually through a
 * World, change it by its own methods and then read its members directly. Elements are made with
 * new and handed over by AddElement. The engine frees those still in its element array or retired
 * when it dies, while one taken out by a full RemoveElement belongs to the test again and is
 * deleted there.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "KWFile.h"
#include "RZArtificialBonhomie.h"
#include "RZArtificialIntelligence.h"
#include "RZGlobalOptions.h"
#include "RZMessenger.h"
#include "TwTestSupport.h"
#include "WorldTestSupport.h"

using namespace world_test;

namespace
{
// Copies the array into a vector so that one EXPECT_EQ compares size, content and order together.
// The result is a snapshot and does not follow later insertions or removals.
template <class T>
std::vector<T> Items(const KWArray<T>& array)
{
    std::vector<T> vec;
    for (int32_t sl = 0; sl < array.Size(); ++sl)
        vec.push_back(array.Get(sl));
    return vec;
}

template <class T>
std::vector<T> Items(const KWList<T>& list)
{
    std::vector<T> vec;
    for (int32_t sl = 0; sl < list.Size(); ++sl)
        vec.push_back(list.Get(sl));
    return vec;
}

// The display list holds IDisplayable pointers, so expected values must be written as vectors of
// that base type, not of RZElement.
std::vector<IDisplayable*> Shown(RZEngine& engine) { return Items(engine.mlistDisplay); }
}  // namespace

TEST(Engine, ConstructionSetsTheWorldUpAndDestructionTakesItDown)
{
    RecordingScript script;
    RecordingDragManager drag;
    // The counters start at values other than zero, so that the zeros expected below can only come
    // from the constructor.
    gulCreationCounter = 77;
    RZArtificialIntelligence::muwRedAlertSoldiers = 3;
    RZArtificialIntelligence::muwGreenAlertSoldiers = 2;
    {
        // The inner block ends the engine's life before the last checks. The two recorders are
        // declared outside it because they must still be there to note what the destructor does.
        RZEngine engine(nullptr, nullptr);
        EXPECT_EQ(RZEngine::mpEngine, &engine);
        EXPECT_EQ(RZLevelEngine::mpEngine, &engine);
        EXPECT_EQ(RZSpriteEngine::mpEngine, &engine);
        EXPECT_EQ(RZElementsEngine::mpEngine, &engine);
        EXPECT_EQ(RZAIEngine::mpEngine, &engine);
        EXPECT_EQ(RZSoundEngine::mpEngine, &engine);
        // The cast matters: a base part of the engine may lie at another address than the engine
        // itself, and mpVMCore has to hold the address of that part.
        EXPECT_EQ(engine.mpVMCore, static_cast<VMCore*>(&engine));
        EXPECT_EQ(gulCreationCounter, 0u);
        EXPECT_EQ(RZArtificialIntelligence::muwRedAlertSoldiers, 0);
        EXPECT_EQ(RZArtificialIntelligence::muwGreenAlertSoldiers, 0);
        EXPECT_EQ(script.mvecEngines, std::vector<RZEngine*>{&engine});
        EXPECT_EQ(script.mulResets, 1u);
        EXPECT_EQ(drag.mvecTargets, std::vector<IDragTarget*>{&engine});
        EXPECT_EQ(engine.mCameraTarget, KWGeoPoint2D(-1.0f, -1.0f));
        EXPECT_EQ(engine.mulSlowMotionBudget, 1499u);
        EXPECT_EQ(engine.mScreenSize, KWGeoVector2D(800.0f, 600.0f));
        EXPECT_TRUE(engine.mbNewspaper && engine.mbCop && engine.mbMouseActive);
        EXPECT_FALSE(engine.mbSurrenderState || engine.GetSurrenderState());
        EXPECT_EQ(engine.mTestCone.muw10, 192);
        EXPECT_EQ(engine.mTestEye.z, 100.0f);
        // What the brains ask: the NPC view radius, a level not loaded yet.
        EXPECT_EQ(engine.GetNPCValue(), 400u);
        EXPECT_EQ(engine.GetPanicHalfWidth(), 400);
        EXPECT_EQ(engine.GetLevelWidth(), 0u);
        EXPECT_EQ(engine.GetLevelHeight(), 0u);
    }
    EXPECT_EQ(RZEngine::mpEngine, nullptr);
    EXPECT_EQ(RZLevelEngine::mpEngine, nullptr);
    EXPECT_EQ(RZSpriteEngine::mpEngine, nullptr);
    EXPECT_EQ(RZAIEngine::mpEngine, nullptr);
    EXPECT_TRUE(drag.mvecTargets.empty());
    // Construction gave one reset and registered the engine with the script. Destruction adds one
    // clear and registers null, so the script keeps no pointer to a dead engine.
    EXPECT_EQ(script.mulClears, 1u);
    EXPECT_EQ(script.mvecEngines.back(), nullptr);
}

TEST(Engine, SpeedTablesAreEvenStepsUpToThirtyTwo)
{
    World world;
    // The steps rise by 2 once past the first jump from 0 to 6, with some values repeated. Index
    // 11 gives 14, index 20 gives 30, and from index 21 on the table stays at 32. Both directions
    // share the same values.
    const float afExpected[32] = {0,  6,  6,  6,  6,  8,  8,  10, 10, 12, 12, 14, 16, 16, 18, 20,
                                  22, 24, 26, 28, 30, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32};
    for (int sl = 0; sl < 32; ++sl)
    {
        EXPECT_EQ(world.Engine().mBackgroundTransform.mafHorizontalSpeed[sl], afExpected[sl]) << sl;
        EXPECT_EQ(world.Engine().mBackgroundTransform.mafVerticalSpeed[sl], afExpected[sl]) << sl;
    }
}

TEST(Engine, FrameCacheStatisticsStartAFreshFile)
{
    // The stale text is the point of the case: if the engine appended to the file instead of
    // starting it anew, these lines would still stand before the heading.
    tw_test::WriteFile("cache.csv", "old lines\nof another mission\n");
    // The option has to be on before the World is built, and the block closes the World before the
    // file is read, so that the heading has been written out by then. The option is global and is
    // switched off again for the cases that follow.
    gGlobalOptions.mbFrameCacheStatistics = true;
    {
        World world;
    }
    gGlobalOptions.mbFrameCacheStatistics = false;
    EXPECT_EQ(tw_test::ReadFile("cache.csv"), "# Paged frames;Paged Memory;# Non Paged frames;Non Paged Memory\n");
    std::remove("cache.csv");
}

TEST(Engine, SimpleMessageThirtyFiveRequestsQuit)
{
    World world;
    // The neighbouring number 34 goes first to show that the engine looks at the number and does
    // not quit on just any simple message.
    RZMessenger::GetInstance()->ForwardMessage(RZMessageSimple(34));
    EXPECT_FALSE(world.Engine().mbQuit);
    RZMessenger::GetInstance()->ForwardMessage(RZMessageSimple(35));
    EXPECT_TRUE(world.Engine().mbQuit);
    // The empty game forwards the mission state's sub-type as a simple message.
    world.Engine().mbQuit = false;
    RZWorldGame::Get().DisplayMissionState("won", 35);
    EXPECT_TRUE(world.Engine().mbQuit);
}

TEST(Engine, AddingFillsTheFamiliesWhateverTheFlags)
{
    World world;
    RZEngine& engine = world.Engine();
    auto* pFirst = new PC();
    auto* pSecond = new PC();
    auto* pSoldier = new Soldier();
    auto* pObject = new Plain(RZElementType::kObject, true);
    // The second argument decides whether the script is told: pFirst alone has it set and pFirst
    // alone is in mvecAdded. The third puts the element into the element array and the display
    // list. An index of -1 appends.
    engine.AddElement(pFirst, true, true, -1);
    engine.AddElement(pSecond, false, true, -1);
    engine.AddElement(pSoldier, false, true, -1);
    engine.AddElement(pObject, false, true, -1);
    EXPECT_EQ(pFirst->mulPCIndex, 0u);
    EXPECT_EQ(pSecond->mulPCIndex, 1u);
    EXPECT_EQ(world.mScript.mvecAdded, std::vector<RZElement*>{pFirst});
    EXPECT_EQ(Items(engine.marrayElements), (std::vector<RZElement*>{pFirst, pSecond, pSoldier, pObject}));
    // Three of the four are actors. The plain object counts in the element array only, and the
    // soldier counts as actor, soldier and NPC at once.
    EXPECT_EQ(engine.marrayActors.Size(), 3);
    EXPECT_EQ(engine.GetActors().Size(), 3);
    EXPECT_EQ(engine.GetPCs().Size(), 2);
    EXPECT_EQ(engine.GetPlayerCharacters().Size(), 2);
    EXPECT_EQ(Items(engine.GetSoldiers()), std::vector<RZElementActorSoldier*>{pSoldier});
    EXPECT_EQ(Items(engine.GetNPCs()), std::vector<RZElementActorHuman*>{pSoldier});
    EXPECT_EQ(engine.GetElements().Size(), 4);

    // Removing the first does not renumber the second.
    engine.RemoveElement(pFirst, true, false);
    // pSecond now stands at position 0 of marrayPCs but keeps index 1, so mulPCIndex must not be
    // used as a position in that array after a removal.
    EXPECT_EQ(pSecond->mulPCIndex, 1u);
    EXPECT_EQ(world.mScript.mvecRemoved, std::vector<RZElement*>{pFirst});
    EXPECT_EQ(Items(engine.marrayPCs), std::vector<RZElementActorPC*>{pSecond});
    EXPECT_EQ(engine.GetElements().Size(), 3);
    EXPECT_FALSE(engine.IsInDisplayList(pFirst));
    delete pFirst;

    // Neither flag: the actor arrays only.
    auto* pLoose = new Soldier();
    // Removal has to find the soldier in the families even though it was never in the element
    // array, hence the count going from 2 back to 1.
    engine.AddElement(pLoose, false, false, -1);
    EXPECT_EQ(engine.marrayElements.Find(pLoose, true), -1);
    EXPECT_FALSE(engine.IsInDisplayList(pLoose));
    EXPECT_EQ(engine.GetSoldiers().Size(), 2);
    engine.RemoveElement(pLoose, false, false);
    EXPECT_EQ(engine.GetSoldiers().Size(), 1);
    delete pLoose;

    // An index inserts before the element there.
    auto* pInserted = new Plain(RZElementType::kFXBase, true);
    engine.AddElement(pInserted, false, true, 1);
    // The array held pSecond, pSoldier and pObject. Inserting at 1 puts the new element between
    // pSecond and pSoldier.
    EXPECT_EQ(engine.marrayElements.Get(1), pInserted);
}

TEST(Engine, MobilesBringAndTakeTheirMaskedParts)
{
    World world;
    RZEngine& engine = world.Engine();
    auto* pMobile = new Mobile();
    Masked* pPartA = pMobile->AddPart();
    Masked* pPartB = pMobile->AddPart();
    engine.AddElement(pMobile, false, true, -1);
    // Adding the mobile alone brings its parts in, right behind it and in the order of the AddPart
    // calls. Removing it takes them out again.
    EXPECT_EQ(Items(engine.marrayElements), (std::vector<RZElement*>{pMobile, pPartA, pPartB}));
    EXPECT_EQ(engine.GetMobiles().Size(), 1);
    engine.RemoveElement(pMobile, false, false);
    EXPECT_EQ(engine.marrayElements.Size(), 0);
    EXPECT_EQ(engine.GetMobiles().Size(), 0);
    const int32_t slBefore = Destroyed();
    // The mobile does not free its parts: three separate deletes give exactly three destructions.
    // The count would differ if its destructor deleted them as well.
    delete pMobile;
    delete pPartA;
    delete pPartB;
    EXPECT_EQ(Destroyed() - slBefore, 3);
}

TEST(Engine, DisplayOnlyRemovalKeepsADeadBodyTicking)
{
    World world;
    RZEngine& engine = world.Engine();
    auto* pBody = new Soldier();
    engine.AddElement(pBody, false, true, -1);
    ASSERT_TRUE(engine.IsInDisplayList(pBody));
    // The last argument limits the removal to the display list. The script hears nothing even
    // though the second argument is true, and the body keeps its place in the element array and
    // among the soldiers.
    engine.RemoveElement(pBody, true, true);
    EXPECT_FALSE(engine.IsInDisplayList(pBody));
    EXPECT_EQ(engine.marrayElements.Find(pBody, true), 0);
    EXPECT_EQ(engine.GetSoldiers().Size(), 1);
    EXPECT_TRUE(world.mScript.mvecRemoved.empty());
}

TEST(Engine, SortsAreStable)
{
    World world;
    RZEngine& engine = world.Engine();
    std::vector<Plain*> vec;
    // With orders 5, 2, 5, 2, 1 the sorted sequence is index 4, then 1 and 3, then 0 and 2. The
    // pairs of equal values would expose a sort that swaps equals.
    const float afOrders[] = {5.0f, 2.0f, 5.0f, 2.0f, 1.0f};
    for (float f : afOrders)
    {
        vec.push_back(new Plain(RZElementType::kObject, true));
        vec.back()->SetOrder(f);
        engine.AddElement(vec.back(), false, true, -1);
    }
    // The display list keeps order, equal orders in arrival order.
    EXPECT_EQ(Shown(engine), (std::vector<IDisplayable*>{vec[4], vec[1], vec[3], vec[0], vec[2]}));
    // Until this call the element array is in arrival order; only the display list sorts on
    // insertion. SortForEngine below brings the arrival order back.
    engine.SortByDisplayOrder();
    EXPECT_EQ(Items(engine.marrayElements), (std::vector<RZElement*>{vec[4], vec[1], vec[3], vec[0], vec[2]}));
    EXPECT_EQ(engine.GetElements().Get(0), static_cast<RZSpriteElement*>(vec[4]));
    engine.SortForEngine();
    EXPECT_EQ(Items(engine.marrayElements), (std::vector<RZElement*>{vec[0], vec[1], vec[2], vec[3], vec[4]}));
}

TEST(Engine, DestructionFreesWhatTheArrayHoldsOnly)
{
    // Held by pointer so that the case can end the world at a chosen moment and count the
    // destructions.
    auto pWorld = std::make_unique<World>();
    RZEngine& engine = pWorld->Engine();
    auto* pKept = new Plain(RZElementType::kObject, true);
    auto* pRemoved = new Plain(RZElementType::kObject, true);
    auto* pRetired = new Plain(RZElementType::kProjectile, true);
    auto* pWatcher = new Soldier();
    for (RZElement* p : std::initializer_list<RZElement*>{pKept, pRemoved, pRetired, pWatcher})
        engine.AddElement(p, false, true, -1);
    // The soldier has detected the projectile, so retiring must also clear this reference, or the
    // soldier would be left pointing at an element that is out of the world.
    pWatcher->AddDetectable(pRetired, RZDetectableKind::kObject);
    engine.RemoveElement(pRemoved, false, false);

    // A bullet its own tick ended leaves the world at once but lives on with it.
    engine.RetireElement(pRetired);
    EXPECT_EQ(engine.marrayElements.Find(pRetired, true), -1);
    EXPECT_FALSE(engine.IsInDisplayList(pRetired));
    EXPECT_FALSE(pWatcher->FindDetectable(pRetired, RZDetectableKind::kObject));
    EXPECT_TRUE(engine.IsRetired(pRetired));

    const int32_t slBefore = Destroyed();
    pWorld.reset();
    // The three are pKept, pWatcher and the retired projectile. pRemoved is not among them, which
    // is why the test deletes it itself.
    EXPECT_EQ(Destroyed() - slBefore, 3);
    delete pRemoved;
}

TEST(Engine, ScriptGlobalsGrowPastTheIdAndIgnoreNegativeIds)
{
    World world;
    RZEngine& engine = world.Engine();
    EXPECT_FALSE(engine.IsValidScriptGlobalID(0));
    engine.InitScriptGlobal(-1, 9);
    EXPECT_EQ(engine.marrayScriptGlobals.Size(), 0);
    // Id 3 makes the array 19 entries long, that is 16 more than the id, with the new entries at
    // 0. Valid ids then run from 0 to 18.
    engine.InitScriptGlobal(3, 42);
    EXPECT_EQ(engine.marrayScriptGlobals.Size(), 19);
    EXPECT_EQ(engine.GetScriptGlobal(3), 42);
    EXPECT_EQ(engine.GetScriptGlobal(18), 0);
    struct
    {
        int32_t slId;
        bool bValid;
    } const aCases[] = {{-1, false}, {0, true}, {18, true}, {19, false}};
    for (const auto& c : aCases)
        EXPECT_EQ(engine.IsValidScriptGlobalID(c.slId), c.bValid) << c.slId;
    engine.SetScriptGlobal(18, 5);
    EXPECT_EQ(engine.GetScriptGlobal(18), 5);
    // Within the size an id grows nothing.
    engine.InitScriptGlobal(10, 1);
    EXPECT_EQ(engine.marrayScriptGlobals.Size(), 19);
}

TEST(Engine, SelectionHostagesAndPlayability)
{
    World world;
    RZEngine& engine = world.Engine();
    auto* pFirst = new PC();
    auto* pSecond = new PC();
    engine.AddElement(pFirst, false, true, -1);
    engine.AddElement(pSecond, false, true, -1);
    // With null, IsSelected asks whether anybody is selected, and UnselectPC further down drops
    // the whole selection.
    EXPECT_FALSE(engine.IsSelected(nullptr));
    for (RZElementActorPC* p : {static_cast<RZElementActorPC*>(pFirst), static_cast<RZElementActorPC*>(pSecond)})
    {
        // Selection is kept in two places, the engine's list and the character's own flag. Both
        // are set here by hand, and UnselectPC has to undo both.
        engine.mlistSelectedPCs.InsertLast(p);
        p->SetSelected(true);
    }
    EXPECT_TRUE(engine.IsSelected(nullptr));
    EXPECT_TRUE(engine.UnselectPC(pFirst));
    EXPECT_FALSE(engine.IsSelected(pFirst));
    EXPECT_FALSE(pFirst->mbSelected);
    EXPECT_TRUE(engine.IsSelected(pSecond));
    engine.UnselectPC(nullptr);
    EXPECT_FALSE(engine.IsSelected(nullptr));
    EXPECT_FALSE(pSecond->mbSelected);

    EXPECT_FALSE(engine.AllPCsUnplayable());
    pFirst->mbPlayable = false;
    EXPECT_FALSE(engine.AllPCsUnplayable());
    Soldier guard;
    pSecond->mpGuard = &guard;
    // A guarded character counts as unplayable. The first has its flag off and the second has a
    // guard, so nobody is left to play.
    EXPECT_TRUE(engine.IsPCGarded());
    EXPECT_TRUE(engine.AllPCsUnplayable());
    // The guard is a local that dies before the world, so the pointer is taken back first.
    pSecond->mpGuard = nullptr;

    RZArtificialIntelligenceFactory brains;
    // The factory is installed only while the civilian is built, which is when it gets its brain.
    // The cast to a reference throws if the brain is of another kind.
    brains.Install();
    auto* pCivilian = new Civilian();
    brains.Uninstall();
    auto& brain = dynamic_cast<RZArtificialBonhomie&>(pCivilian->GetBrain());
    engine.AddElement(pCivilian, false, true, -1);
    engine.AddHostage(pCivilian);
    // The second call must not enter the civilian twice; the list below holds it once.
    engine.AddHostage(pCivilian);
    EXPECT_TRUE(brain.mbHostage);
    EXPECT_EQ(Items(engine.GetHostages()), std::vector<RZElementActorCivilian*>{pCivilian});
    engine.RemoveHostage(pCivilian);
    EXPECT_FALSE(brain.mbHostage);
    EXPECT_EQ(engine.GetHostages().Size(), 0);
}

TEST(Engine, GetPCReportsAFighterWithoutCharacter)
{
    World world;
    RZEngine& engine = world.Engine();
    RZProfileFighter profile;
    profile.mstrName = "Robin";
    RZStateFighter fighter(&profile);
    auto* pPC = new PC();
    engine.AddElement(pPC, false, true, -1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(engine.GetPC(&fighter), nullptr);
    EXPECT_EQ(engine.GetPC(&profile), nullptr);
    const std::string strErrors = ::testing::internal::GetCapturedStderr();
    // Both lookups, by state and by profile, fail and report, which makes two lines.
    EXPECT_EQ(tw_test::Count(strErrors, "ACHTUNG : PC for profile \"Robin\" was not found !"), 2u);
    pPC->mpStateHuman = &fighter;
    EXPECT_EQ(engine.GetPC(&fighter), pPC);
    EXPECT_EQ(engine.GetPC(&profile), pPC);
    // The fighter lives on the stack and goes before the world does, so the character must let go
    // of it.
    pPC->mpStateHuman = nullptr;
}

TEST(Engine, FloorsOfTheMission)
{
    // Bands are 400 high with gaps of 100, so floor n starts at 500 * n. The border lies in the
    // middle of the gap: 449 is still floor 0 and 450 is floor 1. Heights above the level, such as
    // -20, count as floor 0.
    FloorCampaign campaign(400, 100);
    World world;
    RZEngine& engine = world.Engine();
    struct
    {
        float fY;
        uint32_t ulFloor;
    } const aFloors[] = {{-20.0f, 0}, {0.0f, 0}, {449.0f, 0}, {450.0f, 1}, {1000.0f, 2}};
    for (const auto& c : aFloors)
        EXPECT_EQ(engine.GetFloor(c.fY), c.ulFloor) << c.fY;
    int32_t slLow = 0;
    int32_t slHigh = 0;
    EXPECT_EQ(engine.GetFloorBounds(700, slLow, slHigh), 1u);
    EXPECT_EQ(slLow, 500);
    EXPECT_EQ(slHigh, 900);

    // The 600-high playground cannot fit a 400-high band: the view keeps its top.
    KWGeoPoint2D point(10.0f, 720.0f);
    EXPECT_EQ(engine.PerformCheckFloor(point), 1u);
    EXPECT_EQ(point.y, 500.0f);

    engine.mLevelSize = KWGeoVector2D(2000.0f, 3000.0f);
    campaign.mMission.mulFloorHeight = 900;
    // Centring an 800 by 600 view gives 1550.5 and 950. The right edge limits x to 2000 - 800 =
    // 1200. Bands now start every 900 + 100 = 1000, so y moves down to 1000.
    engine.CenterOn(KWGeoPoint2D(1950.5f, 1250.0f));
    // x stops at the level's right edge, y at the top of its band.
    EXPECT_EQ(engine.mViewPoint, KWGeoPoint2D(1200.0f, 1000.0f));
    engine.CenterOn(KWGeoPoint2D(100.0f, 100.0f));
    EXPECT_EQ(engine.mViewPoint, KWGeoPoint2D(0.0f, 0.0f));
    // Coordinates are rounded down and not towards zero: -2.2 becomes -3. Unlike CenterOn, this
    // call does not hold the view inside the level.
    engine.SetPointView(KWGeoPoint2D(3.7f, -2.2f));
    EXPECT_EQ(engine.mViewPoint, KWGeoPoint2D(3.0f, -3.0f));
}

TEST(Engine, AMissionWithoutFloorsIsOneFloor)
{
    World world;
    RZEngine& engine = world.Engine();
    engine.mLevelSize = KWGeoVector2D(1000.0f, 1000.0f);
    EXPECT_EQ(engine.GetFloor(5000.0f), 0u);
    KWGeoPoint2D point(0.0f, 300.0f);
    EXPECT_EQ(engine.PerformCheckFloor(point), 0u);
    EXPECT_EQ(point.y, 300.0f);
    EXPECT_EQ(engine.GetPlaygroundBox(), KWGeoBoundingBox2D(0.0f, 0.0f, 800.0f, 600.0f));
}

TEST(Engine, ScriptActorsSaveByCreationIdOfShownElements)
{
    World world;
    RZEngine& engine = world.Engine();
    auto* pShown = new Plain(RZElementType::kObject, true);
    auto* pHidden = new Plain(RZElementType::kObject, true);
    engine.AddElement(pShown, false, true, -1);
    engine.AddElement(pHidden, false, true, -1);
    // Only the display entry goes. The element still exists and has a handle, yet it is saved as
    // absent.
    engine.RemoveElement(pHidden, false, true);
    uint32_t aulHandles[3] = {VMCore::mHandleRegistry.GetHandle(static_cast<RZLevelElement*>(pShown)),
                              VMCore::mHandleRegistry.GetHandle(static_cast<RZLevelElement*>(pHidden)), 12345};
    {
        // The block closes the file before its bytes are read. SerializeActor works in both
        // directions, chosen by the mode of the file.
        KWFile file("actors.bin", KWFile::kModeWrite);
        for (uint32_t& ul : aulHandles)
            RZEngine::SerializeActor(file, ul);
    }
    const std::string strBytes = tw_test::ReadFile("actors.bin");
    ASSERT_EQ(strBytes.size(), 12u);
    uint32_t aulIds[3];
    std::memcpy(aulIds, strBytes.data(), 12);
    EXPECT_EQ(aulIds[0], pShown->mulCreationID);
    EXPECT_EQ(aulIds[1], 0xFFFFFFFFu);
    EXPECT_EQ(aulIds[2], 0xFFFFFFFFu);
    KWFile file("actors.bin", KWFile::kModeRead);
    // Filled with 9 so that the zeros expected for the two absent actors prove that loading wrote
    // them.
    uint32_t aulRead[3] = {9, 9, 9};
    for (uint32_t& ul : aulRead)
        RZEngine::SerializeActor(file, ul);
    EXPECT_EQ(aulRead[0], aulHandles[0]);
    EXPECT_EQ(aulRead[1], 0u);
    EXPECT_EQ(aulRead[2], 0u);
}

TEST(Engine, ScriptLocationsLoadAsNewPoints)
{
    World world;
    auto* pPoint = new RZPointScript();
    pPoint->x = 12.5f;
    pPoint->y = 40.0f;
    pPoint->muwLayer = 2;
    const uint32_t ulHandle = world.mScript.StoreLocation(pPoint);
    uint32_t aulHandles[2] = {ulHandle, 999};
    {
        KWFile file("location.bin", KWFile::kModeWrite);
        for (uint32_t& ul : aulHandles)
            RZEngine::SerializeLocation(file, ul);
    }
    // Present, 0, x, y, layer, active, no sector; then an absent one.
    const std::string strBytes = tw_test::ReadFile("location.bin");
    // The terms follow the order named above; the last byte alone stands for the absent location,
    // 18 bytes in all.
    ASSERT_EQ(strBytes.size(), 1u + 1 + 4 + 4 + 2 + 1 + 4 + 1);
    KWFile file("location.bin", KWFile::kModeRead);
    uint32_t aulRead[2] = {0, 5};
    for (uint32_t& ul : aulRead)
        RZEngine::SerializeLocation(file, ul);
    ASSERT_NE(aulRead[0], 0u);
    // Loading stores a further point under a handle of its own, so a script must use the handle it
    // gets back and not the one it saved.
    EXPECT_NE(aulRead[0], ulHandle);
    EXPECT_EQ(aulRead[1], 0u);
    const auto* pLoaded = static_cast<RZPointScript*>(world.mScript.GetLocation(aulRead[0]));
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(KWGeoPoint2D(pLoaded->x, pLoaded->y), KWGeoPoint2D(12.5f, 40.0f));
    EXPECT_EQ(pLoaded->muwLayer, 2);
    EXPECT_TRUE(pLoaded->mbActive);
}
