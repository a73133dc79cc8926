// The path finder's save section against bytes written by an independent
// writer, read back, and refused when damaged.
#include "PathThreadSupport.h"

using path_test::ThreadTest;

namespace
{
// Two requests (actors 101 and 104; the second aims at 101) and the one
// area's state word; "front_cancelled.sav" holds the second request alone.
const char* const kWriter = R"(
import hashlib, struct, sys
def request(anim, res8, extracted, param, prio, sector, size, layer, res16, goal, start, actor, target, seq):
    return struct.pack('<IBBIBHHHHffffIII', anim, res8, extracted, param, prio, sector, size, layer, res16,
                       goal[0], goal[1], start[0], start[1], actor, target, seq)
tag = hashlib.md5(b'RZPathFinder').digest()
first = request(23, 7, 0, 0x1234, 1, 0, 0, 0, 0xBEEF, (700.5, 500.0), (100.0, 100.0), 101, 0xFFFFFFFF, 0xFFFFFFFF)
second = request(19, 0, 0, 0, 0, 0, 0, 0, 0, (700.0, 500.0), (250.0, 100.0), 104, 101, 0xFFFFFFFF)
state = struct.pack('<I', 0x55555555)
open('two.sav', 'wb').write(tag + struct.pack('<BH', 0, 2) + first + second + state)
open('front_cancelled.sav', 'wb').write(tag + struct.pack('<BH', 0, 1) + second + state)
)";

// Fixture for the save tests. A test queues the requests the Python writer describes, saves them
// through the finder and compares the bytes, or feeds whole or damaged bytes back in.
class PathSaveTest : public ThreadTest
{
protected:
    // The writer runs before each test, so both reference files exist before a test body reads
    // them. The object with id 201 is known to the world but is no actor, which gives the damage
    // cases an id that resolves to the wrong kind of element.
    void SetUp() override
    {
        ThreadTest::SetUp();
        ASSERT_EQ(tw_test::RunPython(kWriter), 0);
        mObject = std::make_unique<tw_test::InertElement<RZElement>>(RZElementType::kObject, false);
        mObject->mulCreationID = 201;
        mWorld.mvecKnown.push_back(mObject.get());
    }
    // Must stay equal, field by field, to the writer's two requests: A(0) is actor 101 and A(3) is
    // actor 104. The reserved fields get nonzero values so that a save that dropped them would
    // show up in the byte comparison.
    void Queue()
    {
        RZpathRequest* pFirst = Request(0, 1, 700.5f, 500.0f);
        pFirst->mulAnimation = 23;
        pFirst->mubReserved = 7;
        pFirst->mulParameter = 0x1234;
        pFirst->muwReserved = 0xBEEF;
        Finder().AddPathRequest(pFirst);
        RZpathRequest* pSecond = Request(3, 0);
        pSecond->mulAnimation = 19;
        pSecond->mpTarget = A(0);
        Finder().AddPathRequest(pSecond);
    }
    bool Save(const std::string& strFile)
    {
        KWFile file;
        if (file.Open(strFile, KWFile::kModeWrite) != 0)
            return false;
        // The same Serialize call writes here and reads in Load; the mode the file was opened with
        // decides the direction.
        return Finder().Serialize(file);
    }
    bool Load(const std::string& strBytes)
    {
        tw_test::WriteFile("load.sav", strBytes);
        KWFile file;
        if (file.Open("load.sav", KWFile::kModeRead) != 0)
            return false;
        return Finder().Serialize(file);
    }
    std::unique_ptr<tw_test::InertElement<RZElement>> mObject;
};

TEST_F(PathSaveTest, TheSectionMatchesTheIndependentBytesAndReadsBack)
{
    Queue();
    ASSERT_TRUE(Save("ours.sav"));
    const std::string strExpected = tw_test::ReadFile("two.sav");
    // 16 bytes of tag, 3 for a byte and the 16-bit count, 47 for each request and 4 for the state
    // word: 117 in all.
    ASSERT_EQ(strExpected.size(), 16u + 3u + 2u * 47u + 4u);
    EXPECT_EQ(tw_test::ReadFile("ours.sav"), strExpected);

    // Loading replaces the queue and starts the thread on the front.
    ASSERT_TRUE(Load(strExpected));
    EXPECT_TRUE(Finder().IsThreadRunning());
    // Two and not four: the pair queued above was still there when the load began.
    ASSERT_EQ(Finder().GetRequests().Size(), 2);
    const RZpathRequest* pFirst = Finder().GetRequests().Get(0);
    EXPECT_EQ(pFirst->mpActor, A(0));
    // The id 0xFFFFFFFF in the file stands for no target and comes back as null.
    EXPECT_EQ(pFirst->mpTarget, nullptr);
    EXPECT_EQ(pFirst->mulAnimation, 23u);
    EXPECT_EQ(pFirst->mubReserved, 7);
    EXPECT_EQ(pFirst->mulParameter, 0x1234u);
    EXPECT_EQ(pFirst->muwReserved, 0xBEEF);
    EXPECT_EQ(pFirst->mGoal.x, 700.5f);
    EXPECT_EQ(pFirst->mStart.y, 100.0f);
    const RZpathRequest* pSecond = Finder().GetRequests().Get(1);
    EXPECT_EQ(pSecond->mpActor, A(3));
    EXPECT_EQ(pSecond->mpTarget, A(0));
    EXPECT_EQ(pSecond->mubPriority, 0);
    EXPECT_EQ(RZPathFinder::GetState(0, 0), 0x55555555u);
    ASSERT_TRUE(Save("again.sav"));
    // The front is in work or done: saving only reads the queue.
    EXPECT_EQ(tw_test::ReadFile("again.sav"), strExpected);
}

TEST_F(PathSaveTest, AFrontBeingCancelledIsLeftOut)
{
    Queue();
    // The latch is closed before the thread starts, so the search of the front request is held
    // inside. Without the wait for its entry, the cancel could come before the request is in work,
    // and the test would miss the case it is for.
    mLatch.Close();
    ASSERT_TRUE(Finder().TurnOn());
    mLatch.AwaitEntered(1);
    Finder().CancelPathRequest(A(0));
    ASSERT_TRUE(Save("ours.sav"));
    EXPECT_EQ(tw_test::ReadFile("ours.sav"), tw_test::ReadFile("front_cancelled.sav"));
}

// Each damage is refused with a report and false; the queue is left empty
// and the thread off.
TEST_F(PathSaveTest, DamagedSectionsAreRefused)
{
    const std::string strGood = tw_test::ReadFile("two.sav");
    // Returns a copy of the good section with consecutive bytes overwritten from ulAt on; the
    // length stays the same, so only the changed field can cause the refusal.
    auto with = [&](size_t ulAt, std::initializer_list<uint8_t> bytes) {
        std::string str = strGood;
        size_t ul = ulAt;
        for (uint8_t ub : bytes)
            str[ul++] = static_cast<char>(ub);
        return str;
    };
    struct Case
    {
        std::string strBytes;
        const char* pszReason;
    };
    // Offsets count from the start of the file: the request count is at 17 and the first request
    // at 19, with its priority at 29, size class at 32, layer at 34, actor at 54 and sequence at
    // 62. A count of 3 needs 141 bytes where 98 are left; E7 03 is 999 in little-endian order.
    const Case cases[] = {
        {with(17, {3, 0}), "more path requests than the bytes left"},
        {with(29, {4}), "priority above 3"},
        {with(34, {1, 0}), "outside the path graph"},
        {with(32, {1, 0}), "outside the path graph"},
        {with(54, {0xE7, 0x03, 0, 0}), "unknown creation id 999"},
        {with(54, {201, 0, 0, 0}), "actor reference naming no actor"},
        {with(62, {5, 0, 0, 0}), "sequence element without sequences"},
        {with(0, {0}), "Digital signature"},
    };
    for (const Case& c : cases)
    {
        Queue();
        // Drops earlier reports, so the text found below comes from this load.
        mReports->Take();
        EXPECT_FALSE(Load(c.strBytes)) << c.pszReason;
        EXPECT_NE(mReports->Take().find(c.pszReason), std::string::npos) << c.pszReason;
        // Only the signature case has a reason starting with D. It is refused before the queue is
        // replaced, so both queued requests remain.
        EXPECT_EQ(Finder().GetRequests().Size(), c.pszReason[0] == 'D' ? 2 : 0) << c.pszReason;
        EXPECT_FALSE(Finder().IsThreadRunning());
        // Takes out what a signature refusal leaves queued.
        Finder().CancelPathRequest(A(0));
        Finder().CancelPathRequest(A(3));
    }
    // Cut at every byte.
    for (size_t ul = 0; ul < strGood.size(); ++ul)
    {
        EXPECT_FALSE(Load(strGood.substr(0, ul))) << ul;
        EXPECT_FALSE(Finder().IsThreadRunning());
    }
    mReports->Take();
}
}  // namespace
