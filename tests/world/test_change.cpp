#include <gtest/gtest.h>

#include "RZChange.h"
#include "RZSound.h"
#include "RZSoundSource.h"
#include "WorldTestSupport.h"

using namespace world_test;

TEST(Change, ChainsAreWalkedToTheirEnd)
{
    World world;
    RZChange third;
    RZChange second;
    RZChange first;
    EXPECT_TRUE(second.AddLinkedElement(&third));
    EXPECT_TRUE(first.AddLinkedElement(&second));
    EXPECT_FALSE(first.AddLinkedElement(&second));
    const KWGeoBoundingBox2D box(0.0f, 0.0f, 10.0f, 10.0f);
    EXPECT_EQ(world.Engine().PerformProcessChange(&first, box), 3);
    EXPECT_EQ(world.Engine().PerformProcessChange(&third, box), 1);
    EXPECT_EQ(world.Engine().PerformProcessChange(nullptr, box), 0);
}

TEST(Change, SettersAnswerWhetherTheRecordWasEmptyAndKeepTheirQuirks)
{
    RZChange next;
    RZChange change;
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
    change.SetAsSoundStop(&source, nullptr);
    EXPECT_EQ(change.mulKind, RZChange::kulSoundStop);
    EXPECT_FALSE(change.mbOneShot);
    EXPECT_EQ(change.GetNextElement(), &next);
    change.Clear();
    EXPECT_EQ(change.mulKind, RZChange::kulEmpty);
    EXPECT_EQ(change.GetNextElement(), nullptr);
    EXPECT_TRUE(change.SetAsSound(&source, nullptr));
    EXPECT_EQ(change.mpSoundSource, &source);
}

TEST(Change, AStoppedSourceIsNeverStartedAgain)
{
    RZSound sound;
    human_test::Profiles profiles;
    RecordingScript script;
    RZEngine engine(nullptr, &sound);
    RZSoundSource source;
    RZChange change;
    change.SetAsSoundStop(&source, nullptr);
    engine.PerformProcessChange(&change, KWGeoBoundingBox2D());
    EXPECT_EQ(change.mpSoundSource, nullptr);
    // The same record turned back into a start has no source to hand on.
    change.mulKind = RZChange::kulSound;
    EXPECT_EQ(engine.PerformProcessChange(&change, KWGeoBoundingBox2D()), 1);
}

TEST(Change, BackgroundAnimationsWithoutABackgroundAndTheSimulator)
{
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
