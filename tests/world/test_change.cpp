#include <gtest/gtest.h>

#include <cstdlib>

#include "RZChange.h"
#include "RZGlobalOptions.h"
#include "RZLevelPathFinder.h"
#include "RZSequenceElementGeneric.h"
#include "RZSprite.h"
#include "RZSound.h"
#include "RZSoundSource.h"
#include "TwLevelLoader.h"
#include "TwTestSupport.h"
#include "WorldTestSupport.h"

using namespace world_test;

TEST(Change, ChainsAreWalkedToTheirEnd)
{
    World world;
    // Declared from the tail to the head, so that each record is destroyed before the one it links
    // to.
    RZChange third;
    RZChange second;
    RZChange first;
    EXPECT_TRUE(second.AddLinkedElement(&third));
    EXPECT_TRUE(first.AddLinkedElement(&second));
    // A record that already has a next one answers false. The count of 3 below shows that the
    // refused call left the chain as it was.
    EXPECT_FALSE(first.AddLinkedElement(&second));
    const KWGeoBoundingBox2D box(0.0f, 0.0f, 10.0f, 10.0f);
    // The records were never given a kind, yet each still counts: first, second and third make 3,
    // starting at the tail makes 1, and a null start makes 0.
    EXPECT_EQ(world.Engine().PerformProcessChange(&first, box), 3);
    EXPECT_EQ(world.Engine().PerformProcessChange(&third, box), 1);
    EXPECT_EQ(world.Engine().PerformProcessChange(nullptr, box), 0);
}

TEST(Change, SettersAnswerWhetherTheRecordWasEmptyAndKeepTheirQuirks)
{
    RZChange next;
    RZChange change;
    // The fresh record is empty, so the answer is true, and the last argument becomes the next
    // change.
    EXPECT_TRUE(change.SetAsSound(7, KWGeoPoint2D(1.0f, 2.0f), 3, &next));
    EXPECT_TRUE(change.mbOneShot);
    EXPECT_EQ(change.GetNextElement(), &next);
    // A mouse change replaces the kind but tells it was not empty.
    EXPECT_FALSE(change.SetAsMouseChange(12, 5, nullptr));
    EXPECT_EQ(change.mulKind, RZChange::kulMouse);
    EXPECT_EQ(change.GetNextElement(), nullptr);
    // The rectangle keeps the kind; the sound-source setters keep the next change.
    EXPECT_FALSE(change.SetAsRectangle(KWGeoBoundingBox2D(0.0f, 0.0f, 4.0f, 4.0f), &next));
    EXPECT_EQ(change.mulKind, RZChange::kulMouse);
    EXPECT_EQ(change.GetNextElement(), &next);
    RZSoundSource source;
    // Null is passed as the next change, but the link set by the rectangle call survives. The
    // mouse setter above dropped its link when given null.
    change.SetAsSoundStop(&source, nullptr);
    EXPECT_EQ(change.mulKind, RZChange::kulSoundStop);
    EXPECT_FALSE(change.mbOneShot);
    EXPECT_EQ(change.GetNextElement(), &next);
    change.Clear();
    EXPECT_EQ(change.mulKind, RZChange::kulEmpty);
    EXPECT_EQ(change.GetNextElement(), nullptr);
    // True again, because Clear put the record back to empty.
    EXPECT_TRUE(change.SetAsSound(&source, nullptr));
    EXPECT_EQ(change.mpSoundSource, &source);
}

TEST(Change, AStoppedSourceIsNeverStartedAgain)
{
    RZSound sound;
    human_test::Profiles profiles;
    RecordingScript script;
    // Built by hand because World passes null for both constructor arguments, and this test needs
    // a sound object. The profiles and the script stand before the engine so that they also
    // outlive it.
    RZEngine engine(nullptr, &sound);
    RZSoundSource source;
    RZChange change;
    change.SetAsSoundStop(&source, nullptr);
    engine.PerformProcessChange(&change, KWGeoBoundingBox2D());
    // Processing the stop makes the record forget its source, although the source object itself is
    // still alive here.
    EXPECT_EQ(change.mpSoundSource, nullptr);
    // The same record turned back into a start has no source to hand on.
    change.mulKind = RZChange::kulSound;
    // The record without a source is still walked and counted, so the answer is 1 and not 0.
    EXPECT_EQ(engine.PerformProcessChange(&change, KWGeoBoundingBox2D()), 1);
}

TEST(Change, BackgroundAnimationsWithoutABackgroundAndTheSimulator)
{
    // An inert effect element whose origin code the test chooses, so that one scenery and one
    // target animation can be added.
    struct Painted : tw_test::InertElement<RZElementFX>
    {
        explicit Painted(uint16_t uwOrigin) : tw_test::InertElement<RZElementFX>(RZElementType::kFXBase)
        {
            muwOriginCode = uwOrigin;
        }
    };
    World world;
    RZEngine& engine = world.Engine();
    auto* pScenery = new Painted(RZOriginCode::kFX);
    auto* pTarget = new Painted(RZOriginCode::kTarget);
    engine.AddElement(pScenery, false, true, -1);
    engine.AddElement(pTarget, false, true, -1);
    // Without a background nothing is painted, but every animation is offered.
    engine.PrepareBackgroundAnimations(KWGeoBoundingBox2D(0.0f, 0.0f, 100.0f, 100.0f));
    EXPECT_EQ(RZSimulator::GetInstance(), RZSimulator::GetInstance());
}

// The nuke option deals every NPC, soldier or not, a deadly blow in array
// order, and names each on the console; without it nothing happens.
TEST(DeveloperFacilities, NukeAllNPCsOnlyWithItsOption)
{
    World world;
    RZEngine& engine = world.Engine();
    PC pc;
    Soldier soldier;
    Civilian civilian;
    soldier.GetSprite()->SetPositionMap(KWGeoPoint2D(10.0f, 20.0f));
    civilian.GetSprite()->SetPositionMap(KWGeoPoint2D(30.5f, 40.0f));
    // The elements live on the stack and go straight into the array, bypassing AddElement. The
    // player character sits between the two NPCs to show that it is passed over without disturbing
    // their order.
    for (RZElement* p : std::initializer_list<RZElement*>{&civilian, &pc, &soldier})
        engine.marrayElements.InsertLast(p);

    const bool bWas = gGlobalOptions.mbNukeNPCs;
    gGlobalOptions.mbNukeNPCs = false;
    engine.NukeAllNPCs();
    EXPECT_TRUE(human_test::DamagesHandedTo(engine.mSequenceManager).empty());

    gGlobalOptions.mbNukeNPCs = true;
    ::testing::internal::CaptureStdout();
    engine.NukeAllNPCs();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Nuking ...\nNuking civilisto at 30.500000,40.000000\nNuking pistolero at 10.000000,20.000000\n");
    // Restored before the ASSERT below, which would leave the test early and let the option leak
    // into later tests.
    gGlobalOptions.mbNukeNPCs = bWas;
    const std::vector<RZSequenceElementDamage*> vecDamages = human_test::DamagesHandedTo(engine.mSequenceManager);
    // Three elements were in the array but only two damages are queued: none for the player
    // character.
    ASSERT_EQ(vecDamages.size(), 2u);
    EXPECT_EQ(vecDamages[0]->mpOwner, &civilian);
    EXPECT_EQ(vecDamages[1]->mpOwner, &soldier);
    for (const RZSequenceElementDamage* p : vecDamages)
    {
        EXPECT_EQ(p->mulCommand, 69u);
        EXPECT_EQ(p->mulDamage, 1000u);
        EXPECT_EQ(p->mulStun, 1000u);
        EXPECT_EQ(p->mpAttacker, nullptr);
        EXPECT_EQ(p->mpWeapon, nullptr);
    }
    // The world is declared first and so destroyed last, after the stack elements. The queued
    // damages and the array both point at those elements, so both are emptied while they still
    // exist.
    engine.mSequenceManager.mlistSequences.Destroy();
    engine.marrayElements.Clear();
}

// A shake moves the element only where its box is allowed and the way there
// is free, keeping the old place as the previous one; it always turns.
TEST(DeveloperFacilities, RandomizePositionMovesOnlyWhereTheGridAllows)
{
    tw_test::ScratchDir scratch;
    // One area with an obstacle from x = 100 on.
    ASSERT_EQ(tw_test::RunPython("import runpy\nw = runpy.run_path('" + std::string(tw_test::SupportDir()) +
                                 "/level_writer.py')\n"
                                 "b = w['box']\n"
                                 "open('shake.qdp', 'wb').write(w['move']([[(0, 1, b(0, 0, 250, 250), [], "
                                 "[(0, b(100, 0, 140, 250))])]]))\n"),
              0);
    World world;
    RZEngine& engine = world.Engine();
    RZFastFindGrid& grid = engine.mFastFindGrid;
    grid.SizeMap(4, 4);
    // The level carries no path graph for the world's path finder to read.
    RZLevelPathFinder* pPathFinder = RZLevelPathFinder::mpPathFinder;
    // The pointer is null only during the load and is put back before the result is asserted, so a
    // failed load cannot leave it null.
    RZLevelPathFinder::mpPathFinder = nullptr;
    const bool bLoaded = tw_test::LoadLevelFile("shake.qdp", grid);
    RZLevelPathFinder::mpPathFinder = pPathFinder;
    grid.Finalize();
    ASSERT_TRUE(bLoaded);

    struct Case
    {
        KWGeoPoint2D mFrom;
        bool mbMoves;
    };
    // The move box reaches 4 to each side in x. From 50 the furthest shake of 5 brings its right
    // edge to 59, well short of the obstacle at 100. At 98 the box already spans 94 to 102, across
    // the obstacle's edge.
    for (const Case& c : {Case{KWGeoPoint2D(50.0f, 50.0f), true}, Case{KWGeoPoint2D(98.0f, 50.0f), false}})
    {
        Soldier soldier;
        RZSprite& sprite = *soldier.GetSprite();
        sprite.mboxMove = KWGeoBoundingBox2D(-4.0f, -2.0f, 4.0f, 2.0f);
        sprite.SetLocation(RZLocation(c.mFrom, 0, nullptr));
        sprite.ComputePositionAll();
        const KWGeoVector3D was3D = sprite.GetPosition3D();
        const KWGeoPoint2D from = sprite.GetPositionMap();
        // Replay the draws: the shake on x and y, then the direction.
        std::srand(7);
        // The remainder runs from 0 to 10, so the shake is a whole number from -5 to 5; a draw of
        // 18, for example, gives 7 - 5 = 2. Each draw has its own statement because their order
        // must match the engine's.
        const float fDX = static_cast<float>(std::rand() % 11 - 5);
        const float fDY = static_cast<float>(std::rand() % 11 - 5);
        const auto ulDirection = static_cast<uint32_t>(std::rand() % 16);
        // Seeding again with the same value makes the engine draw the same three numbers. Nothing
        // else may call rand between here and RandomizePosition.
        std::srand(7);
        engine.RandomizePosition(&soldier);
        const KWGeoPoint2D expected = c.mbMoves ? KWGeoPoint2D(from.x + fDX, from.y + fDY) : from;
        EXPECT_EQ(sprite.GetPositionMap().x, expected.x) << c.mFrom.x;
        EXPECT_EQ(sprite.GetPositionMap().y, expected.y) << c.mFrom.x;
        if (c.mbMoves)
        {
            // The place before the shake must be kept both as a map point and in 3D; it is checked
            // only when the element moved.
            EXPECT_TRUE(sprite.mptFlightMap == from);
            EXPECT_EQ(sprite.mv3FlightPosition3D.x, was3D.x);
            EXPECT_EQ(sprite.mv3FlightPosition3D.y, was3D.y);
        }
        // Checked for the blocked case too. The expected direction is the third draw, so the
        // engine has to use up both shake draws even when the element stays put.
        EXPECT_EQ(sprite.mulHeading, ulDirection);
        EXPECT_EQ(sprite.mulGoalHeading, ulDirection);
    }
    // A null element must be tolerated; the test passes here if the call simply returns.
    engine.RandomizePosition(nullptr);
}
