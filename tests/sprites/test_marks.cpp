/*
 * Checks a selection mark and a list of ground marks drawn from pictures in a small resource file
 * written at the start of each test. The fixture puts a fake world and the resource manager behind
 * the global pointers, and the tests move time by setting the world's tick before a draw or
 * refresh. Drawing goes to a cleared 64 x 48 surface, so pixels that are not zero show that
 * something was drawn. The last test also writes the ground marks to a file and reads them back
 * whole and cut short.
 */
#include "SpriteAnimSupport.h"

#include "KWDrawViewport.h"
#include "KWFile.h"
#include "KWResourceManager.h"
#include "RZGroundMark.h"
#include "RZSelectionMark.h"

using sprite_test::BankTest;
using sprite_test::FakeWorld;

namespace
{
// Collection 6: nine 4 x 4 pictures, collection 68: six; each of one colour.
std::string Layout()
{
    std::string strSix, strNine;
    for (int i = 0; i < 9; ++i)
        strNine += std::string(i ? ", " : "") + "[4, 4, " + std::to_string(0x0100 + i) + "]";
    for (int i = 0; i < 6; ++i)
        strSix += std::string(i ? ", " : "") + "[6, 2, " + std::to_string(0x0200 + i) + "]";
    return R"({"records": [{"type": "PICC", "id": 6, "pictures": [)" + strNine +
           R"(]}, {"type": "PICC", "id": 68, "pictures": [)" + strSix + "]}]}";
}
}  // namespace

class Marks : public BankTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because mpDraw is used further down; TearDown runs the
        // other way round and ends with the base.
        BankTest::SetUp();
        ASSERT_TRUE(sprite_test::FixtureJson("bank", ".", R"({"stamp": 1, "palettes": [], "frames": []})"));
        ASSERT_TRUE(OpenBank(16));
        RZSpriteEngine::mpEngine = &mWorld;
        tw_test::WriteFile("r.json", Layout());
        // The name __main__ makes runpy run the script as if started by hand. It reads r.json, so
        // that file has to be written before this call.
        ASSERT_EQ(tw_test::RunPython("import runpy,sys\nsys.argv=[sys.argv[0]]+sys.argv[1:]\n"
                                     "runpy.run_path('" + std::string(tw_test::SupportDir()) +
                                         "/sres_writer.py', run_name='__main__')\n",
                                     {"r.res", "r.json"}),
                  0);
        mpResources = std::make_unique<KWResourceManager>();
        ::testing::internal::CaptureStderr();
        // The result is kept and asserted after the capture ends, because a failing ASSERT returns
        // at once and would leave stderr captured.
        const bool bAttached = mpResources->AttachResourceFile("r.res");
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(bAttached);
        KWResourceManager::mpResourceManager = mpResources.get();
        mulTarget = mpDraw->CreateSurface(64, 48, 0, false);
        mpDraw->Fill(mulTarget, nullptr, 0, 0);
    }
    void TearDown() override
    {
        // The global pointer is cleared before its object is destroyed, so nothing can reach a
        // dead manager through it.
        KWResourceManager::mpResourceManager = nullptr;
        mpResources.reset();
        RZSpriteEngine::mpEngine = nullptr;
        BankTest::TearDown();
    }
    uint32_t CountNonZero()
    {
        KWDrawViewport viewport;
        EXPECT_TRUE(mpDraw->GetSurfaceViewport(mulTarget, viewport, 0));
        uint32_t ul = 0;
        for (uint16_t y = 0; y < 48; ++y)
            for (uint16_t x = 0; x < 64; ++x)
                ul += viewport.GetPixel(x, y) != 0;
        mpDraw->ReleaseSurfaceViewport(viewport);
        return ul;
    }

    FakeWorld mWorld;
    std::unique_ptr<KWResourceManager> mpResources;
    uint32_t mulTarget = 0;
    const KWGeoBoundingBox2D mView{0, 0, 64, 48};
};

TEST_F(Marks, SelectionMarkPingPongsOneStepEveryThreeTicks)
{
    RZSelectionMark mark;
    EXPECT_EQ(mark.LoadFromResource(), 0u);
    EXPECT_NE(mark.mulSurface, 0xFFFFFFFFu);
    EXPECT_EQ(mark.GetSprite()->mvAnchorOffset, KWGeoVector2D(2, 2));
    EXPECT_EQ(mark.GetSprite()->GetNumberOfFrameForSprite(0), 9u);
    // Each step lasts three ticks and both ends appear twice: ticks 24 to 29 give indices 8 and 9,
    // both picture 8. The cycle is 18 steps, so tick 54 starts it again.
    const int aiSteps[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 1};
    for (uint32_t ulTick = 0; ulTick < 60; ++ulTick)
    {
        mWorld.mulTick = ulTick;
        // Two characters drawn in one tick share the step.
        mark.DrawAt(mulTarget, mView, KWGeoVector2D(), KWGeoPoint2D(20, 20), 0, false, false);
        mark.DrawAt(mulTarget, mView, KWGeoVector2D(), KWGeoPoint2D(40, 20), 0, false, false);
        ASSERT_EQ(mark.GetFrame(), aiSteps[ulTick / 3]) << "tick " << ulTick;
    }
    // The mark is centred on its point and blended onto the target.
    EXPECT_EQ(mark.GetSprite()->mptSprite, KWGeoPoint2D(38, 18));
    // The last tick was 59, and 59 / 3 = 19 selects the last entry of aiSteps, which is 1.
    EXPECT_EQ(mark.GetSprite()->mulCurrentFrame, 1u);
    EXPECT_GT(CountNonZero(), 0u);
}

TEST_F(Marks, GroundMarksAgeOnScreenOnEvenTicksAndGo)
{
    RZGroundMark marks;
    EXPECT_EQ(marks.LoadFromResource(), 0u);
    ASSERT_EQ(marks.GetSprite()->GetNumberOfFrameForSprite(0), 6u);
    EXPECT_EQ(marks.GetSprite()->GetHalfDiagonal(), KWGeoVector2D(3, 1));
    EXPECT_EQ(marks.AddGroundMark(KWGeoPoint2D(10, 10), 0), 1u);
    marks.AddGroundMark(KWGeoPoint2D(20, 10), 1);
    marks.AddGroundMark(KWGeoPoint2D(30, 10), 2);
    marks.AddGroundMark(KWGeoPoint2D(500, 500), 0);  // outside the view
    ASSERT_EQ(marks.GetMarks().Size(), 4);
    // The stored point is the corner, the given point less the half diagonal: 500 - 3 = 497 and
    // 500 - 1 = 499.
    EXPECT_EQ(marks.GetMarks().Get(0).mptSprite, KWGeoPoint2D(497, 499));  // newest first
    EXPECT_EQ(marks.GetMarks().Get(3).mptSprite, KWGeoPoint2D(7, 9));
    for (uint32_t ulTick = 0; ulTick < 10; ++ulTick)
    {
        mWorld.mulTick = ulTick;
        // The even ticks 0, 2, 4, 6 and 8 age the three visible marks five times, from picture 0
        // to 5, the last of the six.
        EXPECT_EQ(marks.RefreshMark(mulTarget, mView, KWGeoVector2D()), 1u);
    }
    ASSERT_EQ(marks.GetMarks().Size(), 4);
    EXPECT_EQ(marks.GetMarks().Get(1).muwFrame, 5u);
    EXPECT_EQ(marks.GetMarks().Get(0).muwFrame, 0u);  // waits until it is seen
    EXPECT_GT(CountNonZero(), 0u);
    // The sixth ageing goes past picture 5 and removes the three visible marks; the one outside
    // the view remains at picture 0.
    mWorld.mulTick = 10;
    marks.RefreshMark(mulTarget, mView, KWGeoVector2D());
    ASSERT_EQ(marks.GetMarks().Size(), 1);
    EXPECT_EQ(marks.GetMarks().Get(0).muwFrame, 0u);
}

TEST_F(Marks, GroundMarksSaveTheirAgesAndLayers)
{
    RZGroundMark marks;
    marks.LoadFromResource();
    marks.AddGroundMark(KWGeoPoint2D(10, 10), 3);
    marks.AddGroundMark(KWGeoPoint2D(20, 12), 4);
    // Tick 0 is even, so this one refresh brings both marks to frame 1, the value looked for in
    // the saved bytes.
    mWorld.mulTick = 0;
    marks.RefreshMark(mulTarget, mView, KWGeoVector2D());
    {
        KWFile file;
        ASSERT_EQ(file.Open("g.bin", KWFile::kModeWrite), 0);
        ASSERT_TRUE(marks.Serialize(file));
    }
    const std::string strSaved = tw_test::ReadFile("g.bin");
    // 16 bytes of header, a 4-byte count and 12 bytes for each mark make 44.
    ASSERT_EQ(strSaved.size(), 16u + 4u + 2u * 12u);
    // The length is given because the string holds zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(strSaved.substr(16, 4), std::string("\x02\x00\x00\x00", 4));
    EXPECT_EQ(strSaved.substr(20, 4), std::string("\x01\x00\x04\x00", 4));  // frame, then layer

    RZGroundMark loaded;
    loaded.AddGroundMark(KWGeoPoint2D(1, 1), 9);  // cleared by the load
    {
        KWFile file;
        ASSERT_EQ(file.Open("g.bin", KWFile::kModeRead), 0);
        ASSERT_TRUE(loaded.Serialize(file));
    }
    ASSERT_EQ(loaded.GetMarks().Size(), 2);
    EXPECT_TRUE(loaded.GetMarks().Get(0) == marks.GetMarks().Get(0));
    EXPECT_TRUE(loaded.GetMarks().Get(1) == marks.GetMarks().Get(1));

    // 39 of the 44 bytes are left: the first mark ends at byte 32 and is whole, while the second
    // has 7 of its 12 bytes.
    tw_test::WriteFile("cut.bin", strSaved.substr(0, strSaved.size() - 5));
    RZGroundMark cut;
    KWFile file;
    ASSERT_EQ(file.Open("cut.bin", KWFile::kModeRead), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(cut.Serialize(file));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Serialize failed reason is"), std::string::npos);
    EXPECT_EQ(cut.GetMarks().Size(), 1);  // the marks read so far stay
}
