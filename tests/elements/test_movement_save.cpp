// The movement element's saved section against the fixture writer's
// layouts, and its damaged forms.
#include "MovementTestSupport.h"

#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZLine.h"
#include "sprites/PositionTestSupport.h"

#include <gtest/gtest.h>

using element_test::At;
using element_test::Written;

namespace
{
using Movement = RZSequenceElementMovement;

// The fixtures' world: creation ids 7, 8 (an actor) and 9; doors 0 and 1,
// lines 0 to 2.
class MovementSave : public ::testing::Test
{
protected:
    // Members are built in declaration order, so the scratch directory, the world and the level
    // exist before the body writes the fixtures and fills the grid. mFixture takes mWorld and has
    // to stay declared after it.
    MovementSave() : mLevel(4, 4)
    {
        element_test::WriteFixtures();
        element_test::AddFixtureGridObjects(mLevel.mGrid);
    }

    // A failed open only records a failure, so the caller still gets the result of Serialize to
    // judge. bLinked chooses the saved form and must match the form the file was written in.
    bool Load(RZSequenceElement& element, const std::string& strName, bool bLinked)
    {
        KWFile file;
        EXPECT_EQ(file.Open(strName, KWFile::kModeRead), 0);
        return element.Serialize(file, bLinked);
    }

    tw_test::ScratchDir mScratch;
    element_test::MoveWorld mWorld;
    position_test::SmallLevel mLevel;
    RZSequenceManager mManager;
    element_test::FixtureElements mFixture{mWorld};
};
}  // namespace

TEST_F(MovementSave, AnUnlinkedMoveReadsItsFieldsAndItsPostSeekSequenceAndWritesThemBack)
{
    Movement loaded;
    RZSequenceElement stale;
    // The link starts out non-null, so the null expected after loading proves that the load
    // cleared it; a fresh element's default could not show that.
    loaded.mpReservedLink = &stale;
    ASSERT_TRUE(Load(loaded, "seq_movement.bin", false));
    EXPECT_EQ(loaded.mulKind, 4u);
    EXPECT_EQ(loaded.mulCommand, 33u);
    EXPECT_EQ(loaded.mulID, 500u);
    EXPECT_EQ(loaded.mpOwner, mFixture.mpSeven.get());
    EXPECT_EQ(loaded.morders.GetSize(), 1u);
    EXPECT_EQ(loaded.mulMoveAnimation, 23u);
    EXPECT_EQ(loaded.mfApproachDistance, 2.5f);
    EXPECT_EQ(loaded.mslDirection, -1);
    EXPECT_EQ(loaded.mulFlags, 0x20024u);
    EXPECT_EQ(loaded.mfSpeedFactor, 0.8f);
    EXPECT_EQ(loaded.GetSpeed(), 0.8f);
    EXPECT_EQ(loaded.mpTargetElement, mFixture.mpEight.get());
    EXPECT_EQ(loaded.mpGate, mLevel.mGrid.GetGateTable().Get(1));
    EXPECT_EQ(loaded.mpLine, mLevel.mGrid.GetLineTable().Get(2));
    EXPECT_EQ(loaded.mDestination.x, 12.5f);
    EXPECT_EQ(loaded.mDestination.y, -4.0f);
    EXPECT_EQ(loaded.mDestination.muwLayer, 2);
    EXPECT_EQ(loaded.mDestination.mpSector, nullptr);
    EXPECT_EQ(loaded.mpReservedLink, nullptr);
    // The post-seek steps: read unlinked, their next links rebuilt.
    RZSequence* pPostSeek = loaded.mpPostSeekSequence;
    // Fatal when null, because the checks below dereference the sequence.
    ASSERT_NE(pPostSeek, nullptr);
    EXPECT_EQ(pPostSeek->mulID, 12u);
    ASSERT_EQ(pPostSeek->mlistElements.GetSize(), 2u);
    EXPECT_EQ(At(pPostSeek, 0)->mulID, 700u);
    EXPECT_EQ(At(pPostSeek, 1)->mulKind, 3u);
    EXPECT_EQ(At(pPostSeek, 0)->mpNextElement, At(pPostSeek, 1));
    EXPECT_EQ(At(pPostSeek, 1)->mpSequence, pPostSeek);
    // The links above were filled without SetAllPreSerializedPointers, so nothing may be left
    // waiting on the manager's lists.
    EXPECT_TRUE(mManager.mlistPendingElementSlots.GetSize() == 0 && mManager.mlistPendingSequenceSlots.GetSize() == 0);

    // Comparing whole files catches a field that is lost or reordered on writing even when no
    // check above names it.
    EXPECT_EQ(Written("again.bin", [&](KWFile& f) { EXPECT_TRUE(loaded.Serialize(f, false)); }),
              tw_test::ReadFile("seq_movement.bin"));

    // Loading over a move that had post-seek steps replaces them.
    Movement reused;
    // One old step against two in the file: a count of 2 afterwards means the old sequence was
    // replaced, where appending would give 3.
    reused.mpPostSeekSequence = element_test::MakeSequence(mFixture.mpEight.get(), {1});
    ASSERT_TRUE(Load(reused, "seq_movement.bin", false));
    ASSERT_NE(reused.mpPostSeekSequence, nullptr);
    EXPECT_EQ(reused.mpPostSeekSequence->mlistElements.GetSize(), 2u);
}

TEST_F(MovementSave, ALinkedMoveDefersItsReservedLinkAndASequenceLoadsMoves)
{
    // The whole world with a seek queued in the second sequence.
    {
        KWFile file;
        ASSERT_EQ(file.Open("seq_manager_moves.bin", KWFile::kModeRead), 0);
        ASSERT_TRUE(mManager.Serialize(file));
    }
    // Loading takes two passes. Serialize only queues links to elements that may not have been
    // read yet; this call fills them in, so mpReservedLink can be checked only after it.
    ASSERT_TRUE(mManager.SetAllPreSerializedPointers());
    RZSequence* pTen = mManager.mlistSequences[1];
    ASSERT_EQ(pTen->mlistElements.GetSize(), 3u);
    // The cast gives null for a plain element, so this also checks that the sequence loader built
    // a move for this entry.
    auto* pSeek = dynamic_cast<Movement*>(At(pTen, 2));
    ASSERT_NE(pSeek, nullptr);
    EXPECT_EQ(pSeek->mulID, 504u);
    // The link crosses from the second sequence to the first element of the first one, so a lookup
    // within its own sequence could not find it.
    EXPECT_EQ(pSeek->mpReservedLink, At(mManager.mlistSequences[0], 0));
    EXPECT_EQ(At(pTen, 1)->mpNextElement, pSeek);
    EXPECT_EQ(pSeek->mpSequence, pTen);
    EXPECT_EQ(pSeek->mpOwner, mFixture.mpEight.get());
    EXPECT_EQ(pSeek->mpGate, mLevel.mGrid.GetGateTable().Get(0));
    ASSERT_NE(pSeek->mpPostSeekSequence, nullptr);
    EXPECT_EQ(pSeek->mpPostSeekSequence->mlistElements.GetSize(), 2u);
    // The post-seek steps are the seek's, not the manager's.
    EXPECT_EQ(mManager.mlistSequences.GetSize(), 2u);
    // The first 76 bytes are left out of the comparison below because they hold the counters; from
    // there on the saved bytes must match the fixture exactly.
    const std::string strSaved = Written("world.bin", [&](KWFile& f) { EXPECT_TRUE(mManager.Serialize(f)); });
    // The same world again; only the id counters ahead of it have moved on
    // with the loading.
    EXPECT_EQ(strSaved.substr(76), tw_test::ReadFile("seq_manager_moves.bin").substr(76));

    // A lone linked move: every link pending, the reserved one none.
    Movement linked;
    RZSequenceElement stale;
    linked.mpReservedLink = &stale;
    ASSERT_TRUE(Load(linked, "seq_movement_linked.bin", true));
    EXPECT_EQ(linked.mpReservedLink, nullptr);
    EXPECT_EQ(linked.mulCommand, 35u);
    EXPECT_EQ(linked.mslDirection, 7);
    EXPECT_EQ(linked.mulFlags, 0x400u);
    EXPECT_TRUE(linked.mpGate == nullptr && linked.mpLine == nullptr && linked.mpTargetElement == nullptr);
    EXPECT_EQ(linked.mpPostSeekSequence, nullptr);
    // SetAllPreSerializedPointers has not run for this move and its links are still pending, so
    // the check stops at the length of the section and does not compare its contents.
    EXPECT_EQ(Written("linked.bin", [&](KWFile& f) { EXPECT_TRUE(linked.Serialize(f, true)); }).size(),
              tw_test::ReadFile("seq_movement_linked.bin").size());
    // The lone move left entries on the manager's lists. Slots and ids are kept in separate lists
    // that belong together, so both lists of a pair are emptied at once.
    mManager.mlistPendingElementSlots.Clear();
    mManager.mlistPendingElementIDs.Clear();
    mManager.mlistPendingSequenceSlots.Clear();
    mManager.mlistPendingSequenceIDs.Clear();

    // A sequence of moves, kind 4.
    RZSequence sequence;
    // The lambda returns a bool, and gtest's ASSERT macros compile only in functions returning
    // void, so the open inside uses EXPECT and the outer ASSERT stops the test.
    ASSERT_TRUE([&] {
        KWFile file;
        EXPECT_EQ(file.Open("seq_sequence_kind4.bin", KWFile::kModeRead), 0);
        return sequence.Serialize(file, false);
    }());
    ASSERT_EQ(sequence.mlistElements.GetSize(), 2u);
    EXPECT_EQ(At(&sequence, 0)->mulKind, 4u);
    EXPECT_EQ(At(&sequence, 1)->mulID, 611u);
    EXPECT_NE(dynamic_cast<Movement*>(At(&sequence, 1))->mpPostSeekSequence, nullptr);
}

TEST_F(MovementSave, DamagedSectionsAreReportedAndRefused)
{
    struct Case
    {
        const char* mpszFile;
        const char* mpszReport;
    };
    const Case aCases[] = {
        {"seq_movement_present2.bin", "Serialize failed reason is bad post-seek sequence flag"},
        {"seq_movement_long_post_seek.bin", "Serialize failed reason is more sequence elements than the file holds"},
        {"seq_movement_unknown_target.bin", "Serialize failed reason is unknown creation id 4242"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mpszFile);
        Movement loaded;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Load(loaded, c.mpszFile, false));
        // Fetching the captured text also ends the capture, so each case starts its own. The
        // report is searched for as a substring, and other output around it does no harm.
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(c.mpszReport), std::string::npos);
    }

    // Cut anywhere, linked or not.
    ::testing::internal::CaptureStderr();
    for (const char* pszFile : {"seq_movement.bin", "seq_movement_linked.bin"})
    {
        // The form is taken from the file name, so a linked fixture added to this list needs
        // "linked" in its name.
        const bool bLinked = std::string(pszFile).find("linked") != std::string::npos;
        const std::string strWhole = tw_test::ReadFile(pszFile);
        // Lengths run from 0, the empty file, to one byte short of the whole. The full length is
        // left out because that file loads.
        for (size_t ul = 0; ul < strWhole.size(); ++ul)
        {
            tw_test::WriteFile("cut.bin", strWhole.substr(0, ul));
            Movement loaded;
            EXPECT_FALSE(Load(loaded, "cut.bin", bLinked)) << pszFile << " cut at " << ul;
        }
    }
    // One capture spans all the cuts, so this asks only that some report was written, not one for
    // each cut.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Serialize failed reason is"), std::string::npos);
    // Loads that broke off part-way can leave entries behind for moves that are already destroyed,
    // so the lists are emptied before the fixture is torn down.
    mManager.mlistPendingElementSlots.Clear();
    mManager.mlistPendingElementIDs.Clear();
    mManager.mlistPendingSequenceSlots.Clear();
    mManager.mlistPendingSequenceIDs.Clear();
}
