// Decoding into an element's surface: every colour treatment of the
// rendering information against the reference decoder, and the masks in
// front of a projectile, cut with an outline or dithered.
#include "SpriteAnimSupport.h"

#include "KWDrawViewport.h"
#include "RZMask.h"

#include <cstring>
#include <memory>

using sprite_test::BankTest;
using sprite_test::FakeWorld;

namespace
{
// A direct 8 x 4 frame with a shadow pixel, and a paletted 8 x 4 frame over
// eight entries holding the key, the shadow and plain colours.
const char* const kBank = R"({"stamp": 7, "palettes": [[2016, 1984, 31, 63519, 4660, 17185, 31, 1,
     65535, 0, 2016, 43690, 12345, 31, 22222, 33333, 1000, 2000, 3000, 4000, 31, 31, 31, 31,
     50000, 40000, 30000, 20000, 1, 2, 3, 4]],
  "frames": [
  {"w": 8, "h": 4, "palette": 65535, "lines": [[0, 7, [4660, 4660, 4660, 4660, 17185, 17185, 17185, 17185]],
     [1, 6, [4660, 31, 4660, 17185, 17185, 17185]], [0, 7, [4660, 4660, 4660, 4660, 4660, 4660, 4660, 4660]],
     [3, 4, [17185, 17185]]]},
  {"w": 8, "h": 4, "palette": 0, "indexes": [0, 1, 2, 3, 4, 5, 6, 7]}]})";

constexpr uint16_t kNone = 0xFFFF;

// One record of the case file, reduced to what the colour test looks up (frame, entry, light,
// tint, fill) and the pixels the decoder produced.
struct Expected
{
    uint32_t ulFrame;
    uint8_t ubEntry;
    float fLight;
    uint16_t uwColour, uwFill;
    std::vector<uint16_t> vectorWords;
};

// The exact-size cases of the reference decoder's case file (no custom dictionary).
std::vector<Expected> ReadExact(const std::string& strPath)
{
    const std::string s = tw_test::ReadFile(strPath);
    std::vector<Expected> out;
    // The records start right after the 4-byte count.
    size_t pos = 4;
    uint32_t ulCount = 0;
    std::memcpy(&ulCount, s.data(), 4);
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        Expected e;
        uint8_t ubDepth = 0;
        uint16_t uwWidth = 0, uwHeight = 0, uwKey = 0, uwDictionary = 0;
        uint32_t ulPitch = 0, ulWords = 0;
        // Copies the next n bytes and moves on. The records have no separators, so the sizes and
        // their order below must match the writer: one wrong size would shift the fields after it.
        // A record is 30 bytes of fields followed by its pixel words.
        auto take = [&](void* p, size_t n) {
            std::memcpy(p, s.data() + pos, n);
            pos += n;
        };
        take(&e.ulFrame, 4);
        take(&e.ubEntry, 1);
        take(&ubDepth, 1);
        take(&uwWidth, 2);
        take(&uwHeight, 2);
        take(&ulPitch, 4);
        take(&e.fLight, 4);
        take(&e.uwColour, 2);
        take(&e.uwFill, 2);
        take(&uwKey, 2);
        take(&uwDictionary, 2);
        take(&ulWords, 4);
        e.vectorWords.resize(ulWords);
        take(e.vectorWords.data(), ulWords * 2u);
        // The whole record has been read before it is judged, because skipped ones must move the
        // position too. Pitch 16 is 8 pixels of 2 bytes, a picture without padding, which compares
        // directly with the 8 x 4 surface.
        if (uwWidth == 8 && uwHeight == 4 && ulPitch == 16 && uwDictionary == kNone)
            out.push_back(std::move(e));
    }
    return out;
}
}  // namespace

class SpriteTarget : public BankTest
{
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        ASSERT_TRUE(sprite_test::FixtureJson("bank", ".", kBank));
        ASSERT_TRUE(OpenBank(16)) << mstrErr;
        // The world is set before the sprite is made and given the shadow colour of mEngine, so
        // that shadow pixels decode to the same value on both sides.
        RZSpriteEngine::mpEngine = &mWorld;
        mWorld.muwShadow = mEngine.muwShadow;
        MakeSprite();
        mulSurface = mpDraw->CreateSurface(8, 4, 0, false);
    }
    void TearDown() override
    {
        // The sprite goes first, while the engine it was made under is still registered.
        mpSprite.reset();
        RZSpriteEngine::mpEngine = nullptr;
        BankTest::TearDown();
    }
    // Made after the grid, whose singleton the sprite keeps.
    void MakeSprite()
    {
        mpSprite = std::make_unique<RZSprite>(0);
        KWArray<KWGeoVector2D> offsets;
        // The row must exist before it is filled. It covers the two frames of the bank, which the
        // colour test picks with a frame offset of 0 or 1.
        mpSprite->SetNumberOfFixedRows(1);
        mpSprite->InitializeScriptRowFromLoadedFrame(0, 0, 2, 0, 0, offsets);
        mpSprite->muwLayer = 0;
        // The same corner is given to the reference cutter in the mask test, so the two must
        // change together.
        mpSprite->SetPositionMap(KWGeoPoint2D(10, 20));
        mpSprite->ComputePositionAll();
    }
    // The surface starts as the reference's buffers start.
    void Fill()
    {
        KWDrawViewport viewport;
        ASSERT_TRUE(mpDraw->GetSurfaceViewport(mulSurface, viewport, 0));
        // With 16 bytes a row the 32 pixels follow each other without a gap, which is what lets
        // the loop use one running index.
        ASSERT_EQ(viewport.mulPitch, 16u);
        for (uint32_t i = 0; i < 32; ++i)
            viewport.mpuwPixels[i] = sprite_test::Initial(i);
        mpDraw->ReleaseSurfaceViewport(viewport);
    }
    std::vector<uint16_t> Pixels() { return sprite_test::SurfacePixels(mpDraw.get(), mulSurface); }

    FakeWorld mWorld;
    std::unique_ptr<RZSprite> mpSprite;
    uint32_t mulSurface = 0;
};

// Method m of the rendering information is the reference decoder's entry e
// with the information's light, tint or fill.
TEST_F(SpriteTarget, ColourMethodsDecodeAsTheReference)
{
    ASSERT_TRUE(sprite_test::Fixture({"expect", ".", "16", "0x2965", "cases.bin"}));
    const std::vector<Expected> cases = ReadExact("cases.bin");
    ASSERT_FALSE(cases.empty());
    // Pairs each method with the decoder entry that should give the same pixels. Light, tint and
    // fill serve both as input for the sprite and as the key into the case file.
    const struct
    {
        uint32_t ulMethod;
        uint8_t ubEntry;
        float fLight;
        uint16_t uwTint, uwFill;
    } methods[] = {
        {0, 3, 0.3f, 0, 0},       // wipe shadow
        {1, 4, 0.5f, 0, 0x4321},  // into the shadow (nothing for a paletted frame)
        {2, 1, 0.5f, 0x1234, 0},  // coloured
        {3, 2, 0.5f, 0, 0},       // red
        {4, 0, 0.75f, 0, 0},      // plain
    };
    for (const auto& m : methods)
        for (uint8_t ubOffset : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << "method " << m.ulMethod << ", frame " << int(ubOffset));
            const Expected* pExpected = nullptr;
            // Floats are compared exactly, so the file must hold the very light value written in
            // the table. A combination absent from the file fails the assertion below instead of
            // being skipped.
            for (const Expected& e : cases)
                if (e.ulFrame == ubOffset && e.ubEntry == m.ubEntry && e.fLight == m.fLight &&
                    e.uwColour == m.uwTint && e.uwFill == m.uwFill)
                    pExpected = &e;
            ASSERT_NE(pExpected, nullptr);
            Fill();
            // Cleared so that the width of 8 checked afterwards can only come from this call.
            mpSprite->muwFrameWidth = 0;
            RZspriteRenderingInfo info;
            info.mulSurface = mulSurface;
            info.mubFrameOffset = ubOffset;
            info.mulMethod = m.ulMethod;
            info.mfLight = m.fLight;
            info.muwTintColor = m.uwTint;
            info.muwFillColor = m.uwFill;
            ASSERT_TRUE(mpSprite->CreateTargetSprite(info));
            EXPECT_TRUE(mpSprite->mbDecoded);
            EXPECT_EQ(mpSprite->muwFrameWidth, 8u);
            EXPECT_EQ(Pixels(), pExpected->vectorWords);
        }
    // A method beyond the list decodes nothing but still counts as decoded.
    Fill();
    RZspriteRenderingInfo other;
    other.mulSurface = mulSurface;
    // The list ends at method 4, so 5 is the first one past it; the surface must keep the pattern
    // from Fill.
    other.mulMethod = 5;
    ASSERT_TRUE(mpSprite->CreateTargetSprite(other));
    std::vector<uint16_t> untouched;
    for (uint32_t i = 0; i < 32; ++i)
        untouched.push_back(sprite_test::Initial(i));
    EXPECT_EQ(Pixels(), untouched);
}

// Projectile masks come from the grid's top layer, where the level reader
// also registers them; character masks from the sprite's own layer.
TEST_F(SpriteTarget, ProjectileMasksOutlinedOrDithered)
{
    // The box is x, y, width, height: columns 13 to 17 and rows 19 to 24. The sprite covers
    // columns 10 to 17 and rows 20 to 23, so the first and last mask rows fall outside it and the
    // cut begins at sprite column 3.
    const char* const pszMask = R"([{"box": [13, 19, 5, 6], "bits": ["11111", "11100", "10101", "01110", "11111", "11111"]}])";
    struct Case
    {
        const char* pszName;
        int32_t slKind;
        bool bOnTop;  // registered on the top layer, else on layer 0
        bool bOutline;
        bool bMasked;
    } const cases[] = {
        {"kind 1, top layer, outline", 1, true, true, true},
        {"kind 2, top layer, dithered", 2, true, false, true},
        {"kind 1, layer 0 only", 1, false, true, false},
        {"kind 0 asks for character masks", 0, true, true, false},
        {"kind 3 asks for none", 3, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string strJson = R"({"bank": ".", "depth": 16, "shadow": )" + std::to_string(mEngine.muwShadow) +
                                    R"(, "frame": 0, "light": 0.5, "corner": [10, 20], "colour": 63519, "mode": ")" +
                                    (c.bOutline ? "outline" : "hidden") + R"(", "masks": )" + pszMask + "}";
        ASSERT_TRUE(sprite_test::FixtureJson("cut", "cut.bin", strJson));
        // The same frame at the same light with an empty mask list: the picture expected when the
        // sprite must ignore the mask.
        ASSERT_TRUE(sprite_test::FixtureJson("cut", "plain.bin",
                                             R"({"bank": ".", "depth": 16, "shadow": )" +
                                                 std::to_string(mEngine.muwShadow) +
                                                 R"(, "frame": 0, "light": 0.5, "corner": [10, 20], "colour": 0,
                                                 "mode": "outline", "masks": []})"));
        const std::string strCut = tw_test::ReadFile("cut.bin");
        const std::string strPlain = tw_test::ReadFile("plain.bin");

        // A new level for each case, so that a mask from the case before cannot take part.
        position_test::SmallLevel level(4, 4);
        ASSERT_EQ(level.mGrid.GetTopLayer(), 1u);
        RZMask* pMask = new RZMask;
        pMask->mType = RZMaskType::kProjectile;
        pMask->mBox = KWGeoBoundingBox2D(13, 19, 18, 25);
        // The cut file: u32 count, the record's box, u16 size, the bitmap.
        std::memcpy(&pMask->muwDataSize, strCut.data() + 12, 2);
        // The bitmap size is at offset 12, after the 4-byte count and the 8-byte box, and the
        // bitmap follows at 14. Taking both from the cut file gives the sprite the very mask the
        // reference used.
        pMask->mpData = new uint8_t[pMask->muwDataSize];
        std::memcpy(pMask->mpData, strCut.data() + 14, pMask->muwDataSize);
        // A level line at y = 40 from x = 0 to 100, below the sprite's rows and wider than the
        // sprite.
        pMask->mProjectileOutline.AddLast(KWGeoPoint2D(0, 40));
        pMask->mProjectileOutline.AddLast(KWGeoPoint2D(100, 40));
        level.mGrid.AddMask(pMask, c.bOnTop ? 1 : 0, true);
        level.Finish();
        MakeSprite();
        ASSERT_TRUE(mpSprite->IsOnScreen(KWGeoBoundingBox2D(0, 0, 100, 100)));

        // Frame offset, method and light stay at their defaults, which have to agree with the
        // frame 0 and light 0.5 of the reference files.
        RZspriteRenderingInfo info;
        info.mulSurface = mulSurface;
        info.mbApplyMasks = true;
        info.mslMaskKind = c.slKind;
        info.mbOutlineMasks = c.bOutline;
        info.muwOutlineColor = 63519;
        ASSERT_TRUE(mpSprite->CreateTargetSprite(info));
        EXPECT_EQ(mpSprite->mbMasked, c.bMasked);
        const std::string& strExpected = c.bMasked ? strCut : strPlain;
        // The pixels are the last 64 bytes, 32 words of 2 bytes. Counting from the end works for
        // both files, although only one has a mask record in front.
        const size_t pixels = strExpected.size() - 32 * 2;
        std::vector<uint16_t> expected(32);
        std::memcpy(expected.data(), strExpected.data() + pixels, 64);
        EXPECT_EQ(Pixels(), expected);
        // The sprite keeps the grid's singleton, so it has to go before the level is destroyed at
        // the end of this pass.
        mpSprite.reset();
    }
}
