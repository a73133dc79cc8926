// Damaged saves of sequence elements, sequences and the manager: each ends
// in its report and false (or the fatal report for the queue), never in a
// crash, a hang or a dangling link.
#include "SequenceTestSupport.h"

#include <random>
#include <sys/wait.h>

#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZLine.h"
#include "RZPatch.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"
#include "sprites/PositionTestSupport.h"

#include <gtest/gtest.h>

using element_test::FakeElement;
using element_test::FakeWorld;
using element_test::TestActor;

namespace
{
// The world of the fixtures (creation ids 7, 8 and 9) and a level with two
// doors, three lines and a patch for the generic element's references.
class SequenceBadInput : public ::testing::Test
{
protected:
    SequenceBadInput() : mLevel(4, 4)
    {
        element_test::WriteFixtures();
        element_test::AddFixtureGridObjects(mLevel.mGrid);
    }

    // Reads the bytes as the named section.
    bool Read(const std::string& strSection, const std::string& strBytes)
    {
        tw_test::WriteFile("bad.bin", strBytes);
        KWFile file;
        if (file.Open("bad.bin", KWFile::kModeRead) != 0)
            return false;
        if (strSection == "element")
            return RZSequenceElement().Serialize(file, true);
        if (strSection == "interaction")
            return RZSequenceElementInteraction().Serialize(file, true);
        if (strSection == "generic")
            return RZSequenceElementGeneric().Serialize(file, false);
        if (strSection == "damage")
            return RZSequenceElementDamage().Serialize(file, false);
        if (strSection == "movement")
            return RZSequenceElementMovement().Serialize(file, false);
        if (strSection == "sequence")
            return RZSequence().Serialize(file, false);
        return mManager.Serialize(file);
    }

    // The slots the element reads queued lie in elements already gone.
    void ForgetPending()
    {
        mManager.mlistPendingElementSlots.Clear();
        mManager.mlistPendingElementIDs.Clear();
        mManager.mlistPendingSequenceSlots.Clear();
        mManager.mlistPendingSequenceIDs.Clear();
        mManager.mlistPendingOrderSlots.Clear();
        mManager.mlistPendingOrderIDs.Clear();
    }

    FakeWorld mWorld;
    position_test::SmallLevel mLevel;
    RZSequenceManager mManager;
    element_test::FixtureElements mFixture{mWorld};
};

struct Section
{
    const char* pszSection;
    const char* pszFile;
};
const Section kaSections[] = {
    {"element", "seq_element_linked.bin"}, {"interaction", "seq_interaction.bin"},
    {"generic", "seq_generic.bin"},        {"damage", "seq_damage.bin"},
    {"sequence", "seq_sequence_unlinked.bin"}, {"manager", "seq_manager.bin"},
    {"movement", "seq_movement.bin"},          {"sequence", "seq_sequence_kind4.bin"},
    {"manager", "seq_manager_moves.bin"},
};
}  // namespace

TEST_F(SequenceBadInput, EverySectionCutAnywhereIsRefused)
{
    ::testing::internal::CaptureStderr();
    for (const Section& s : kaSections)
    {
        const std::string strWhole = tw_test::ReadFile(s.pszFile);
        EXPECT_TRUE(Read(s.pszSection, strWhole)) << s.pszFile;
        for (size_t ul = 0; ul < strWhole.size(); ++ul)
            EXPECT_FALSE(Read(s.pszSection, strWhole.substr(0, ul))) << s.pszFile << " cut at " << ul;
    }
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Serialize failed reason is"), std::string::npos);
    ForgetPending();
}

TEST_F(SequenceBadInput, CountsBeyondTheBytesLeftAreRefusedBeforeAnythingIsMade)
{
    struct Case
    {
        const char* pszSection;
        const char* pszFile;
        size_t ulOffset;  // of the count; negative offsets count from the end
        bool bFromEnd;
        const char* pszReport;
    };
    const Case cases[] = {
        {"element", "seq_element_linked.bin", 50, false, "more orders than the file holds"},
        {"generic", "seq_generic.bin", 54, false, "more properties than the file holds"},
        {"sequence", "seq_sequence_unlinked.bin", 33, false, "more sequence elements than the file holds"},
        {"manager", "seq_manager.bin", 76, false, "more sequences than the file holds"},
        {"manager", "seq_manager.bin", 8, true, "more queued elements than the file holds"},
    };
    for (const Case& c : cases)
    {
        std::string strBytes = tw_test::ReadFile(c.pszFile);
        const size_t ulAt = c.bFromEnd ? strBytes.size() - c.ulOffset : c.ulOffset;
        strBytes.replace(ulAt, 4, std::string("\xF0\xFF\xFF\x0F", 4));
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Read(c.pszSection, strBytes)) << c.pszReport;
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(c.pszReport), std::string::npos) << c.pszReport;
    }
    ForgetPending();
}

TEST_F(SequenceBadInput, APostponedLoopIsCutWhenRelinking)
{
    ASSERT_TRUE(Read("manager", tw_test::ReadFile("seq_manager_loop.bin")));
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(mManager.SetAllPreSerializedPointers());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Sequence element linkage incorrect"), std::string::npos);
    RZSequenceElement* p500 = mManager.mlistSequences[0]->mlistElements[0];
    RZSequenceElement* p502 = mManager.mlistSequences[1]->mlistElements[0];
    EXPECT_EQ(p500->mpPostponedElement, p502);
    EXPECT_EQ(p502->mpPostponedElement, nullptr);
    // A stop walks the chain and ends.
    p500->Stop(0);
    EXPECT_EQ(p502->mulState, RZSequenceState::kStopped);
}

// Seeded damage to the manager's section, each in a child process: the
// load, the relinking, a launch pass, a clean-up and a save run to their
// end or to the fatal report of an unknown queued element (exit 255);
// nothing else may stop the child, the sanitizers' reports included.
TEST_F(SequenceBadInput, SeededMutationsOfAWholeWorldNeverCrash)
{
    // The second world has a seek with its post-seek steps in it.
    for (const char* pszWorld : {"seq_manager.bin", "seq_manager_moves.bin"})
    {
        const std::string strWhole = tw_test::ReadFile(pszWorld);
        for (uint32_t ulSeed = 1; ulSeed <= 150; ++ulSeed)
        {
            std::mt19937 random(ulSeed);
            std::string strBytes = strWhole;
            const uint32_t ulChanges = 1 + random() % 4;
            for (uint32_t ul = 0; ul < ulChanges; ++ul)
            {
                const size_t ulAt = random() % strBytes.size();
                strBytes[ulAt] = static_cast<char>(random() % 3 == 0 ? 0xFF : random() & 0xFF);
            }
            if (random() % 5 == 0)
                strBytes.resize(random() % strBytes.size());
            EXPECT_EXIT(
                {
                    mFixture.mpEight->mInstruct = element_test::TakeAsRunning;
                    if (Read("manager", strBytes))
                    {
                        mManager.SetAllPreSerializedPointers();
                        for (int i = 0; i < 3; ++i)
                        {
                            mManager.Hourglass();
                            mManager.FridayEveningCleanUp();
                        }
                        KWFile out;
                        if (out.Open("out.bin", KWFile::kModeWrite) == 0)
                            mManager.Serialize(out);
                    }
                    std::_Exit(0);
                },
                [](int status) { return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 255); },
                "")
                << pszWorld << " seed " << ulSeed;
        }
    }
}
