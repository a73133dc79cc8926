/*
 * Draws a small known frame and compares the surface, pixel for pixel, with the output of a
 * reference decoder. SpriteDraw writes a bank, opens it at depth 16 and builds a sprite with one
 * fixed row over it; Place moves the sprite and brings its derived positions up to date. RunCut
 * has the reference cut the same frame with the same masks, and ReadCut turns its file into masks
 * and expected pixels. The first test applies the masks by hand and the second finds them through
 * the grid. The others check boxes, hit tests, slow-motion ghosts and the edge-map outline.
 */
#include "SpriteAnimSupport.h"

#include "KWDrawViewport.h"
#include "KWFile.h"
#include "RZMask.h"

#include <memory>

using sprite_test::BankTest;
using sprite_test::FakeWorld;

namespace
{
constexpr uint16_t A = 0x1234, B = 0x4321;

// An 8 x 4 direct frame with a shadow pixel and transparent margins, and
// the bank's empty 1 x 1 frame.
const char* const kBank = R"({"stamp": 1, "palettes": [], "frames": [
  {"w": 8, "h": 4, "palette": 65535, "lines": [[0, 7, [4660, 4660, 4660, 4660, 17185, 17185, 17185, 17185]],
     [1, 6, [4660, 31, 4660, 17185, 17185, 17185]], [0, 7, [4660, 4660, 4660, 4660, 4660, 4660, 4660, 4660]],
     [3, 4, [17185, 17185]]]},
  {"w": 1, "h": 1, "palette": 65535, "lines": [[65535, 65535, []]]}]})";

// The reference's result: the masks as it encoded them, ready to be drawn by the sprite, and the
// pixels it expects afterwards.
struct Cut
{
    std::vector<std::unique_ptr<RZMask>> masks;
    std::vector<uint16_t> vectorPixels;
};

// Reads one value and moves pos past it, so the order of the calls is the file format. There is no
// check against the end of the string.
template <typename T>
T Take(const std::string& s, size_t& pos)
{
    T value;
    std::memcpy(&value, s.data() + pos, sizeof(T));
    pos += sizeof(T);
    return value;
}

Cut ReadCut(const std::string& strPath)
{
    const std::string s = tw_test::ReadFile(strPath);
    Cut cut;
    size_t pos = 0;
    // The file holds a mask count, then for each mask a box of four 16-bit numbers, a data size
    // and the data, and last a pixel count with 16-bit pixels.
    const uint32_t ulMasks = Take<uint32_t>(s, pos);
    for (uint32_t ul = 0; ul < ulMasks; ++ul)
    {
        auto pMask = std::make_unique<RZMask>();
        // Declarators in one statement are evaluated from left to right, so x is read before y. As
        // arguments of a single call the two reads would have no fixed order.
        const float x = Take<int16_t>(s, pos), y = Take<int16_t>(s, pos);
        const float w = Take<int16_t>(s, pos), h = Take<int16_t>(s, pos);
        pMask->mType = RZMaskType::kCharacter;
        // The file gives width and height, the box wants right and bottom: 14, 20, 4, 4 becomes
        // (14, 20)-(18, 24).
        pMask->mBox = KWGeoBoundingBox2D(x, y, x + w, y + h);
        pMask->muwDataSize = Take<uint16_t>(s, pos);
        pMask->mpData = new uint8_t[pMask->muwDataSize];
        std::memcpy(pMask->mpData, s.data() + pos, pMask->muwDataSize);
        pos += pMask->muwDataSize;
        cut.masks.push_back(std::move(pMask));
    }
    // The count is in pixels, so the copy below takes two bytes for each.
    cut.vectorPixels.resize(Take<uint32_t>(s, pos));
    std::memcpy(cut.vectorPixels.data(), s.data() + pos, cut.vectorPixels.size() * 2);
    return cut;
}

// The corner is given to both the sprite and the reference. pszMasks is JSON that goes into the
// fixture's input unchanged.
struct CutCase
{
    const char* pszName;
    float fX, fY;
    const char* pszMode;
    const char* pszMasks;
};
}  // namespace

class SpriteDraw : public BankTest
{
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        ASSERT_TRUE(sprite_test::FixtureJson("bank", ".", kBank));
        ASSERT_TRUE(OpenBank(16));
        // The engine pointer is set before the sprite is constructed, and TearDown destroys the
        // sprite before clearing it.
        RZSpriteEngine::mpEngine = &mWorld;
        mpSprite = std::make_unique<RZSprite>(0);
        KWArray<KWGeoVector2D> offsets;
        mpSprite->SetNumberOfFixedRows(1);
        // Row 0 gets two frames counting up from bank id 0, with no wait and no distance. Frame 0
        // is the 8 x 4 picture and frame 1 the empty one.
        mpSprite->InitializeScriptRowFromLoadedFrame(0, 0, 2, 0, 0, offsets);
        mpSprite->muwLayer = 0;
        // The surface has exactly the size of frame 0, so its 32 pixels can be compared one to one
        // with the reference.
        mulSurface = mpDraw->CreateSurface(8, 4, 0, false);
        Place(10, 20);
    }
    void TearDown() override
    {
        mpSprite.reset();
        RZSpriteEngine::mpEngine = nullptr;
        BankTest::TearDown();
    }
    void Place(float x, float y)
    {
        // Setting the map position alone is not enough: the drawing and the boxes use values
        // derived from it, such as mptSprite.
        mpSprite->SetPositionMap(KWGeoPoint2D(x, y));
        mpSprite->ComputePositionAll();
    }
    std::vector<uint16_t> Pixels() { return sprite_test::SurfacePixels(mpDraw.get(), mulSurface); }
    Cut RunCut(float fX, float fY, const std::string& strMode, const std::string& strMasks)
    {
        // The shadow value comes from the running engine, and 63519 is the outline colour the
        // tests also pass to the sprite. Both sides need the same values, or the pixels would
        // differ for reasons that have nothing to do with masks.
        const std::string strJson = R"({"bank": ".", "depth": 16, "shadow": )" + std::to_string(mEngine.muwShadow) +
                                    R"(, "frame": 0, "light": 0.5, "corner": [)" + std::to_string(fX) + ", " +
                                    std::to_string(fY) + R"(], "colour": 63519, "mode": ")" + strMode +
                                    R"(", "masks": )" + strMasks + "}";
        EXPECT_TRUE(sprite_test::FixtureJson("cut", "cut.bin", strJson));
        return ReadCut("cut.bin");
    }

    FakeWorld mWorld;
    std::unique_ptr<RZSprite> mpSprite;
    uint32_t mulSurface = 0;
};

// Masks cut with an outline or a dither, against the reference decoder with
// its own mask cutting.
TEST_F(SpriteDraw, MasksCutTheDecodedFrameAsTheReferenceDoes)
{
    // The fake world answers for the engine here, so it must report the same shadow value as the
    // one RunCut sends to the reference.
    mWorld.muwShadow = mEngine.muwShadow;
    // In the dither case the sprite covers (11, 20)-(19, 24) and the mask (9, 19)-(17, 25), so the
    // mask's first two columns and its first and last rows are clipped. In the third case the
    // second mask covers columns 6 and 7 of the sprite and reaches beyond it above and below. The
    // last case supplies one line of bits for a box four lines high.
    const CutCase cases[] = {
        {"right half, outline", 10, 20, "outline", R"([{"box": [14, 20, 4, 4], "bits": ["1111", "1111", "1111", "1111"]}])"},
        {"dither, odd phase, partly outside", 11, 20, "hidden",
         R"([{"box": [9, 19, 8, 6], "bits": ["11111111", "11110000", "10101010", "00111100", "11111111", "11111111"]}])"},
        {"two masks, the second at the last columns", 10, 20, "outline",
         R"([{"box": [8, 21, 6, 2], "bits": ["111111", "000111"]}, {"box": [16, 18, 2, 10], "bits": ["11", "11", "11", "11", "11", "11", "11", "11", "11", "11"]}])"},
        {"a bitmap shorter than its box", 10, 20, "outline", R"([{"box": [10, 20, 8, 4], "bits": ["00011000"]}])"},
    };
    for (const CutCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        Place(c.fX, c.fY);
        const Cut cut = RunCut(c.fX, c.fY, c.pszMode, c.pszMasks);
        RZspriteRenderingInfo info;
        info.mulSurface = mulSurface;
        // This decodes the frame again for every case, which also wipes the cut left by the case
        // before.
        ASSERT_TRUE(mpSprite->CreateTargetSprite(info));
        EXPECT_TRUE(mpSprite->mbDecoded);
        EXPECT_EQ(mpSprite->muwFrameWidth, 8u);
        KWDrawViewport viewport;
        ASSERT_TRUE(mpDraw->GetSurfaceViewport(mulSurface, viewport, 0));
        const KWGeoPoint2D corner = mpSprite->mptSprite;
        for (const auto& pMask : cut.masks)
        {
            // The string is built so that the text is compared and not the two pointers.
            if (std::string(c.pszMode) == "outline")
                mpSprite->DrawMaskOverSprite(*pMask, viewport, corner, 63519);
            else
                mpSprite->DrawMaskOverSpriteHidden(*pMask, viewport, corner, false);
        }
        // The viewport is released before Pixels reads the surface, so the drawing is finished by
        // then.
        mpDraw->ReleaseSurfaceViewport(viewport);
        EXPECT_EQ(Pixels(), cut.vectorPixels);
    }
}

// The renderer's path: the grid gives the masks in front of the character.
TEST_F(SpriteDraw, CreateTargetSpriteAsksTheGridForTheMasksInFront)
{
    // The same mask and corner as the first case above, so the path through the grid must give the
    // same picture as drawing the mask directly.
    const Cut cut = RunCut(10, 20, "outline", R"([{"box": [14, 20, 4, 4], "bits": ["1111", "1111", "1111", "1111"]}])");
    position_test::SmallLevel level(4, 4);
    RZMask* pMask = new RZMask;
    pMask->mType = RZMaskType::kCharacter;
    pMask->mBox = cut.masks[0]->mBox;
    pMask->muwDataSize = cut.masks[0]->muwDataSize;
    // The grid's mask gets its own copy of the data, because cut keeps its masks and their buffers
    // until the end of the test.
    pMask->mpData = new uint8_t[pMask->muwDataSize];
    std::memcpy(pMask->mpData, cut.masks[0]->mpData, pMask->muwDataSize);
    // The outline is a level line at y = 40. A character at y = 20 is above it and gets cut; at y
    // = 50 it stands in front and stays whole.
    pMask->mCharacterOutline.AddLast(KWGeoPoint2D(0, 40));
    pMask->mCharacterOutline.AddLast(KWGeoPoint2D(100, 40));
    level.mGrid.AddMask(pMask, 0, true);
    level.Finish();
    // The sprite from SetUp was constructed before this level existed, so it holds no reference to
    // this grid. Its replacement starts without row, layer or position, and these are set again.
    mpSprite = std::make_unique<RZSprite>(0);  // copies the grid singleton
    KWArray<KWGeoVector2D> offsets;
    mpSprite->SetNumberOfFixedRows(1);
    mpSprite->InitializeScriptRowFromLoadedFrame(0, 0, 2, 0, 0, offsets);
    mpSprite->muwLayer = 0;
    Place(10, 20);
    ASSERT_TRUE(mpSprite->IsOnScreen(KWGeoBoundingBox2D(0, 0, 100, 100)));
    RZspriteRenderingInfo info;
    info.mulSurface = mulSurface;
    info.mbApplyMasks = true;
    info.mslMaskKind = 0;
    info.mbOutlineMasks = true;
    info.muwOutlineColor = 63519;
    ASSERT_TRUE(mpSprite->CreateTargetSprite(info));
    EXPECT_TRUE(mpSprite->mbMasked);
    EXPECT_EQ(Pixels(), cut.vectorPixels);
    // Masks still let the mouse find an opaque pixel under them.
    EXPECT_TRUE(mpSprite->IsPixelOfSprite(KWGeoPoint2D(16, 20), mulSurface, false));
    // Below the outline the mask is behind the character.
    Place(10, 50);
    // The result is not used. The call repeats, for the new position, the step that came before
    // the first CreateTargetSprite.
    mpSprite->IsOnScreen(KWGeoBoundingBox2D(0, 0, 100, 100));
    ASSERT_TRUE(mpSprite->CreateTargetSprite(info));
    EXPECT_FALSE(mpSprite->mbMasked);
}

TEST_F(SpriteDraw, BoxesHitTestsAndTheEmptyFrame)
{
    RZspriteRenderingInfo info;
    info.mulSurface = mulSurface;
    ASSERT_TRUE(mpSprite->CreateTargetSprite(info));
    KWGeoBoundingBox2D source, destination;
    // The view starts at (12, 18) and the playfield is drawn 100 pixels right.
    ASSERT_TRUE(mpSprite->GenerateBlitBox(KWGeoBoundingBox2D(12, 18, 16, 40), source, destination,
                                          KWGeoVector2D(100, 0)));
    // The view and the sprite share (12, 20)-(16, 24). Less the sprite's corner (10, 20) this is
    // the source (2, 0)-(6, 4); less the view's corner (12, 18) and plus the shift of 100 it is
    // the destination.
    EXPECT_EQ(source, KWGeoBoundingBox2D(2, 0, 6, 4));
    EXPECT_EQ(destination, KWGeoBoundingBox2D(100, 2, 104, 6));
    EXPECT_FALSE(mpSprite->GenerateBlitBox(KWGeoBoundingBox2D(30, 30, 40, 40), source, destination, KWGeoVector2D()));
    EXPECT_TRUE(mpSprite->IsOnScreen(KWGeoBoundingBox2D(0, 0, 12, 21)));
    EXPECT_EQ(mpSprite->GetBoundingBox(), KWGeoBoundingBox2D(10, 20, 18, 24));
    EXPECT_FALSE(mpSprite->IsOnScreen(KWGeoBoundingBox2D(30, 30, 40, 40)));
    // Unlike the box on the map above, this one starts at (0, 0) and carries just the frame's
    // size.
    EXPECT_EQ(mpSprite->GetGlobalBoundingBox(), KWGeoBoundingBox2D(0, 0, 8, 4));

    // Hit test: opaque, key, shadow with and without counting it, outside.
    EXPECT_TRUE(mpSprite->IsPixelOfSprite(KWGeoPoint2D(10, 20), mulSurface, false));
    EXPECT_FALSE(mpSprite->IsPixelOfSprite(KWGeoPoint2D(10, 21), mulSurface, true));
    EXPECT_FALSE(mpSprite->IsPixelOfSprite(KWGeoPoint2D(12, 21), mulSurface, false));
    EXPECT_TRUE(mpSprite->IsPixelOfSprite(KWGeoPoint2D(12, 21), mulSurface, true));
    // The right edge is not part of the box: x = 18 is column 8 of a frame whose last column is 7.
    EXPECT_FALSE(mpSprite->IsPixelOfSprite(KWGeoPoint2D(18, 20), mulSurface, true));
    EXPECT_FALSE(mpSprite->IsPixelOfSprite(KWGeoPoint2D(9, 20), mulSurface, true));

    EXPECT_FALSE(mpSprite->IsEmptyFrame());
    mpSprite->mulCurrentFrame = 1;
    EXPECT_TRUE(mpSprite->IsEmptyFrame());
    // A frame the row does not have draws nothing.
    mpSprite->mulCurrentFrame = 5;
    EXPECT_FALSE(mpSprite->CreateTargetSprite(info));
    // A surface that cannot be locked.
    mpSprite->mulCurrentFrame = 0;
    // No surface with this id was created. Both the drawing and the hit test have to return false;
    // the messages are captured to keep them out of the test output.
    info.mulSurface = 999;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(mpSprite->CreateTargetSprite(info));
    EXPECT_FALSE(mpSprite->IsPixelOfSprite(KWGeoPoint2D(10, 20), 999, true));
    ::testing::internal::GetCapturedStderr();
}

TEST_F(SpriteDraw, SlowMotionGhostsWidenTheBoundingBox)
{
    mWorld.mbSlowMotion = true;
    mpSprite->mulActionDoneFrame = 0;
    mpSprite->UpdateSlowMotionData();
    Place(30, 20);
    mpSprite->UpdateSlowMotionData();
    // The tick is fixed because the levels below are the ones expected at tick 0.
    mWorld.mulTick = 0;
    uint8_t levels[5], order[5];
    mpSprite->GetSlowMotionBlending(levels, order);
    EXPECT_EQ(levels[0], 20);
    EXPECT_EQ(levels[1], 100);
    EXPECT_EQ(levels[2], 44);
    EXPECT_EQ(levels[3], 0);
    mpSprite->UpdateBoundingBox();
    // The box joins the older picture at x 10 to 18 with the present one at 30 to 38.
    EXPECT_EQ(mpSprite->GetBoundingBox(), KWGeoBoundingBox2D(10, 20, 38, 24));
    // Standing still: one picture at 100.
    mpSprite->UpdateSlowMotionData();
    mpSprite->UpdateSlowMotionData();
    mpSprite->UpdateSlowMotionData();
    // After four updates in the same place the older position has been pushed out, so a single
    // picture remains.
    mpSprite->UpdateSlowMotionData();
    mpSprite->GetSlowMotionBlending(levels, order);
    EXPECT_EQ(levels[0], 100);
    EXPECT_EQ(levels[1], 0);
}

TEST_F(SpriteDraw, EdgeMapOutlineMakesRoomOnTheLeft)
{
    // One line with a run from 1 to 3: thickness 2 needs a shift of 2.
    mpSprite->SetEdgeMap({1, 5, 2, 1, 3}, 0);
    mpDraw->Fill(mulSurface, nullptr, 0, 0);
    KWGeoVector2D shift;
    mpSprite->ApplyEdgeMapToCreateOutline(mulSurface, 7, 2, shift, 1);
    // Shifted by 2, the run covers columns 3 to 5 and keeps the background. Two pixels of colour 7
    // lie on each side, at 1 and 2 and at 6 and 7; without the shift the left ones would begin at
    // column -1.
    EXPECT_EQ(shift, KWGeoVector2D(2, 0));
    const std::vector<uint16_t> v = Pixels();
    EXPECT_EQ(std::vector<uint16_t>(v.begin(), v.begin() + 8), (std::vector<uint16_t>{0, 7, 7, 0, 0, 0, 7, 7}));
    // The preset (9, 9) shows that a last argument of 0 leaves the shift unwritten; a zero vector
    // could not be told from a result of zero.
    KWGeoVector2D untouched(9, 9);
    mpSprite->ApplyEdgeMapToCreateOutline(mulSurface, 7, 2, untouched, 0);
    EXPECT_EQ(untouched, KWGeoVector2D(9, 9));
}
