// The actor's save section and the actor part of a mission record against
// the independent writer, their refusals, and seeded damage to both.
#include "ActorTestSupport.h"
#include "SaveTestSupport.h"

#include <random>

#include <gtest/gtest.h>

#include "RZGlobalOptions.h"
#include "RZSightObstacle.h"
#include "TwLevelLoader.h"

using actor_test::Actor;
using actor_test::ActorWorld;

namespace
{
using namespace RZSequenceState;

// Holds one actor set to the field values in the writer's files, and that actor's own saved bytes.
// Tests compare those bytes with the writer's, or graft their tail onto the writer's actor parts
// to get sections that can be read back.
class ActorSave : public ::testing::Test, public ActorWorld
{
protected:
    ActorSave()
    {
        // The fixture files must exist before any test body runs, since WithElement reads
        // actor.bin to find where the actor part ends.
        element_test::WriteFixtures();
        // The fixture's actor, as the writer lays it out.
        mActor.mulLastOrderID = 0x11223344;
        mActor.mulFullLightTicks = 3;
        mActor.mulLastAnimation = 23;
        mActor.mulActionState = 2;
        mActor.mbFrozen = true;
        mActor.mbAnticollisionDisabled = true;
        mActor.mbNewOrder = false;
        mActor.mulExecuteResult = 4;
        mActor.mulWaitTicks = 25;
        mActor.mSeekLocation = RZLocation(KWGeoPoint2D(40.5f, 60.25f), 2, nullptr);
        mActor.mbJustInstructed = true;
        // Serialize both saves and loads, depending on how the file was opened. Here it writes, so
        // mstrMine holds the actor part followed by the element section. It has to come after the
        // last field assignment above.
        mstrMine = element_test::Written("mine.bin", [this](KWFile& file) { EXPECT_TRUE(mActor.Serialize(file)); });
    }
    // The writer's actor part followed by our own element section.
    std::string WithElement(const std::string& strActorFile) const
    {
        // The length comes from actor.bin and not from strActorFile, because mstrMine was saved
        // without a post-seek sequence and so its head matches actor.bin. Measuring another file,
        // with an actor part of another length, would cut our element section at the wrong byte.
        const size_t ulActorPart = tw_test::ReadFile("actor.bin").size();
        return tw_test::ReadFile(strActorFile) + mstrMine.substr(ulActorPart);
    }
    // Death tests capture the error stream themselves: bCapture false there.
    bool Read(Actor& actor, const std::string& strBytes, bool bCapture = true)
    {
        // The report is kept in mstrReport only when capturing. A null pointer leaves the error
        // stream alone, which matters inside a death test, where the parent matches the child's
        // output.
        return save_test::ReadBack(strBytes, [&actor](KWFile& file) { return actor.Serialize(file); },
                                   bCapture ? &mstrReport : nullptr);
    }

    // mWorld sits in the base class, so it is already built when this initializer uses it. Members
    // are destroyed in reverse order, so mActor goes before the fixture elements.
    element_test::FixtureElements mFixture{mWorld};
    Actor mActor{RZElementType::kCivilian, false};
    std::string mstrMine;
    std::string mstrReport;
};

TEST_F(ActorSave, TheSectionIsLaidOutAsTheWriterLaysIt)
{
    const std::string strWriter = tw_test::ReadFile("actor.bin");
    // The element section follows the actor part, so our bytes have to be strictly longer.
    // Stopping here also keeps the substr below a true prefix comparison.
    ASSERT_GT(mstrMine.size(), strWriter.size());
    EXPECT_EQ(mstrMine.substr(0, strWriter.size()), strWriter);
}

TEST_F(ActorSave, ReadingTakesEveryFieldAndAPostSeekSequenceOfItsOwn)
{
    // A freshly built actor is read into, not mActor, so the values checked below can only have
    // come from the stream.
    Actor other{RZElementType::kCivilian, false};
    ASSERT_TRUE(Read(other, WithElement("actor_post_seek.bin"))) << mstrReport;
    EXPECT_EQ(other.mulLastOrderID, 0x11223344u);
    EXPECT_EQ(other.mulFullLightTicks, 3u);
    EXPECT_EQ(other.mulLastAnimation, 23u);
    EXPECT_EQ(other.mulActionState, 2u);
    EXPECT_TRUE(other.mbFrozen);
    EXPECT_TRUE(other.mbAnticollisionDisabled);
    EXPECT_FALSE(other.mbNewOrder);
    EXPECT_EQ(other.mulExecuteResult, 4u);
    EXPECT_EQ(other.mulWaitTicks, 25u);
    EXPECT_FLOAT_EQ(other.mSeekLocation.x, 40.5f);
    EXPECT_EQ(other.mSeekLocation.muwLayer, 2u);
    EXPECT_TRUE(other.mbJustInstructed);
    EXPECT_EQ(other.mpCurrentElement, nullptr);
    ASSERT_NE(other.mpPostSeekSequence, nullptr);
    EXPECT_EQ(other.mpPostSeekSequence->mlistElements.Size(), 2);
    // The two steps must be linked to each other as well as listed, so the second element of the
    // list is also the successor of the first.
    EXPECT_EQ(other.mpPostSeekSequence->mlistElements[0]->mpNextElement,
              other.mpPostSeekSequence->mlistElements[1]);

    // A second load forgets the sequence the first made (the sanitizer
    // would report it lost).
    ASSERT_TRUE(Read(other, WithElement("actor.bin")));
    // actor.bin carries no sequence, so the null pointer shows that loading replaces the earlier
    // sequence and does not leave it standing.
    EXPECT_EQ(other.mpPostSeekSequence, nullptr);
}

TEST_F(ActorSave, BadSectionsAreReportedAndRefused)
{
    Actor other{RZElementType::kCivilian, false};
    for (const char* pszFile : {"actor_present2.bin", "actor_long_name.bin"})
    {
        EXPECT_FALSE(Read(other, WithElement(pszFile))) << pszFile;
        EXPECT_NE(mstrReport.find("Serialize failed reason is"), std::string::npos) << pszFile;
    }
    const std::string strWhole = WithElement("actor_post_seek.bin");
    const size_t ulActorPart = tw_test::ReadFile("actor_post_seek.bin").size();
    // The range ends where the actor part ends, so the cuts asked for fall inside the actor's own
    // fields and post-seek steps, not in the element section behind them.
    save_test::ExpectCutsRefused(strWhole, 0, ulActorPart,
                                 [&](const std::string& strCut) { return Read(other, strCut); });
}

TEST_F(ActorSave, AScriptClassThatDoesNotExistIsFatal)
{
    const std::string strBytes = WithElement("actor_class.bin");
    // The statement runs in a child process, so switching scripts on there does not reach the
    // parent. If the read returned, _Exit(0) would end the child with code 0, and the test would
    // fail because it expects 255.
    EXPECT_EXIT(
        {
            gGlobalOptions.mbScripts = true;
            Actor other(RZElementType::kCivilian, false);
            Read(other, strBytes, false);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(255), "ICH GLAUB' DEIN SCHWEIN PFEIFT : Structural error in RZM");
    // With scripts off the name is kept and nothing is bound.
    Actor other{RZElementType::kCivilian, false};
    ASSERT_TRUE(Read(other, strBytes));
    EXPECT_EQ(other.msScriptClass, "NoSuchGuard");
    EXPECT_FALSE(other.mbScriptBound);
}

TEST_F(ActorSave, ConstructionRefusesTheTypeWordsOfObjectsAndEffects)
{
    EXPECT_EXIT(Actor(RZElementType::kObject, false), ::testing::ExitedWithCode(255), "failed assertion");
}

// Seeded damage to a whole actor section with its post-seek steps, each in
// a child process: the load runs to its end or to a fatal report of the
// level's checked references (exit 255).
TEST_F(ActorSave, SeededMutationsNeverCrash)
{
    const std::string strWhole = WithElement("actor_post_seek.bin");
    for (uint32_t ulSeed = 1; ulSeed <= 120; ++ulSeed)
    {
        // Each round has a generator of its own, so a failure can be replayed from its seed alone,
        // without running the rounds before it.
        std::mt19937 random(ulSeed);
        std::string strBytes = strWhole;
        // One to four bytes are overwritten: a remainder of 0 gives one change, 3 gives four.
        // About a third of them become 0xFF, which tends to turn counts and lengths into extreme
        // values; the rest take a random byte.
        const uint32_t ulChanges = 1 + random() % 4;
        for (uint32_t ul = 0; ul < ulChanges; ++ul)
            strBytes[random() % strBytes.size()] = static_cast<char>(random() % 3 == 0 ? 0xFF : random() & 0xFF);
        // About one round in five is also cut short. The new length runs from 0 to one less than
        // the full size, so an empty section can occur too.
        if (random() % 5 == 0)
            strBytes.resize(random() % strBytes.size());
        save_test::ExpectEndsOrFatal(
            [&] {
                Actor other(RZElementType::kCivilian, false);
                // Pointers are resolved only after a successful read. A refused section ends the
                // round normally, while one that is accepted with damaged references must still
                // get through the second step or end fatally.
                if (Read(other, strBytes, false))
                    mManager.SetAllPreSerializedPointers();
            },
            ulSeed);
    }
}

// ---- The mission record ------------------------------------------------------------

// The rich level of the level writer: sector 0 is area 0, sight obstacle 2
// the roof over it (a projection area over (20, 150)-(100, 230)), obstacle 0
// a high wall.
class ActorRecord : public ::testing::Test
{
protected:
    ActorRecord()
    {
        element_test::WriteFixtures();
        const std::string strCommand =
            std::string("python3 '") + tw_test::SupportDir() + "/level_writer.py' '" + mScratch.Path() + "'";
        // The level file is generated for each test, so python3 has to be on the path. The single
        // quotes keep paths with spaces in one piece, and a nonzero status means the script
        // failed.
        EXPECT_EQ(std::system(strCommand.c_str()), 0);
        RZResetLevelCounters();
        // The grid is reached through a static pointer, so it is set before the level loads and
        // before the actor is made. It points at a member of this fixture and must not outlive it.
        RZFastFindGrid::mpFastFindGrid = &mGrid;
        mGrid.SizeMap(4, 4);
        ::testing::internal::CaptureStderr();
        // The loader's messages are captured and dropped to keep the test log short; the return
        // value still tells whether the load worked.
        EXPECT_TRUE(tw_test::LoadLevelFile(mScratch.Path() + "/rich.qdp", mGrid));
        ::testing::internal::GetCapturedStderr();
        mGrid.Finalize();
        mpActor = std::make_unique<Actor>(RZElementType::kCivilian, false);
    }
    ~ActorRecord() override
    {
        // Members would be destroyed only after this body has finished. Resetting the actor here
        // lets it go while the static grid pointer is still set.
        mpActor.reset();
        RZFastFindGrid::mpFastFindGrid = nullptr;
        tw_test::ClearMoveLayers();
    }
    std::string Load(const char* pszFile)
    {
        KWFile file;
        EXPECT_EQ(file.Open(pszFile, KWFile::kModeRead), 0);
        ::testing::internal::CaptureStderr();
        mpActor->InitializeFromMissionStream(file);
        // A record takes 22 bytes whatever it names. The check catches a reader that stops early
        // or runs on, which would shift whatever follows in a mission stream.
        EXPECT_EQ(file.GetPosition(), 22u);
        return ::testing::internal::GetCapturedStderr();
    }

    element_test::FakeWorld mWorld;
    tw_test::FakeElementFXFactory mFX;
    tw_test::ScratchDir mScratch;
    RZFastFindGrid mGrid;
    // Held by pointer so that the actor can be made after the level is loaded and released before
    // the grid pointer is cleared.
    std::unique_ptr<Actor> mpActor;
};

TEST_F(ActorRecord, TheRecordPlacesTheActor)
{
    EXPECT_EQ(Load("actor_record.bin"), "");
    const RZSprite& sprite = *mpActor->GetSprite();
    EXPECT_FLOAT_EQ(sprite.GetPositionMap().x, 60.0f);
    EXPECT_FLOAT_EQ(sprite.GetPositionMap().y, 190.0f);
    EXPECT_EQ(sprite.mulHeading, 3u);
    EXPECT_EQ(sprite.mulGoalHeading, 3u);
    EXPECT_EQ(mpActor->mulStartAnimation, 601u);
    EXPECT_EQ(sprite.GetObstacle(), mGrid.GetSightObstacleTable().Get(2));
    EXPECT_EQ(sprite.GetSector(), mGrid.GetSectorTable().Get(0));
    EXPECT_EQ(sprite.GetLayer(), 0u);
    EXPECT_EQ(sprite.GetMaterial(), 5u);

    // The same actor is loaded a second time, so the null obstacle and sector show that a record
    // naming none clears what the first record set.
    EXPECT_EQ(Load("actor_record_none.bin"), "");
    EXPECT_EQ(mpActor->GetSprite()->GetObstacle(), nullptr);
    EXPECT_EQ(mpActor->GetSprite()->GetSector(), nullptr);
}

TEST_F(ActorRecord, AnActorOffItsProjectionAreaIsReportedAndKeepsIt)
{
    for (const char* pszFile : {"actor_record_off_area.bin", "actor_record_wrong_kind.bin"})
    {
        const std::string strReport = Load(pszFile);
        EXPECT_NE(strReport.find("ALARM ! Actor ("), std::string::npos) << pszFile;
        EXPECT_NE(strReport.find(") not lying on projection area !"), std::string::npos) << pszFile;
        // The alarm is only a report: the actor still keeps the obstacle its record names.
        EXPECT_NE(mpActor->GetSprite()->GetObstacle(), nullptr) << pszFile;
    }
    // The message gives the actor's map position. (10,-10) misses the area from (20, 150) to (100,
    // 230) on both axes, as 10 is below 20 and -10 is below 150.
    EXPECT_NE(Load("actor_record_off_area.bin").find("ALARM ! Actor (10,-10) not lying on projection area !"),
              std::string::npos);
}

TEST_F(ActorRecord, IndicesBeyondTheLevelAndShortRecordsAreFatal)
{
    // Each file is paired with the text its fatal report must contain. Indices 7 and 99 lie past
    // the ends of the level's tables, and the short record runs out of bytes.
    save_test::ExpectFatalRecords({{"actor_record_no_obstacle.bin", "Actor record names sight obstacle 7"},
                                   {"actor_record_no_sector.bin", "Actor record names sector 99"},
                                   {"actor_record_short.bin", "Serialize failed reason is"}},
                                  [this](const char* pszFile) { save_test::LoadRecord(*mpActor, pszFile); });
}

TEST_F(ActorRecord, SeededMutationsEndPlacedOrFatal)
{
    const std::string strWhole = tw_test::ReadFile("actor_record.bin");
    for (uint32_t ulSeed = 1; ulSeed <= 60; ++ulSeed)
    {
        std::mt19937 random(ulSeed);
        std::string strBytes = strWhole;
        // One to three bytes change and the length stays whole, so this covers wrong values; the
        // short record is covered by the test above.
        for (uint32_t ul = 0, ulChanges = 1 + random() % 3; ul < ulChanges; ++ul)
            strBytes[random() % strBytes.size()] = static_cast<char>(random() & 0xFF);
        tw_test::WriteFile("mutated.bin", strBytes);
        save_test::ExpectEndsOrFatal([this] { save_test::LoadRecord(*mpActor, "mutated.bin"); }, ulSeed);
    }
}
}  // namespace
