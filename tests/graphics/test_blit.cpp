// Opaque blits, fills and flip, checked against a small reference of the
// copy rules; every case also runs with boxes that leave the surfaces.
#include <algorithm>

#include "GraphicsTestSupport.h"

namespace
{

// A surface's pixels copied out row by row with no padding between rows. BlitTest::Capture fills
// one, ReferenceBlit reads its source from one and draws the expected result into another, whose
// px is then compared with a Snapshot of the real destination.
struct Image
{
    int32_t w = 0, h = 0;
    std::vector<uint16_t> px;
    // There is no range check here: a negative y would turn into a huge index through the cast.
    // Write therefore rejects outside coordinates before it calls this.
    uint16_t At(int32_t x, int32_t y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// An origin and a size in whole pixels. The origin may be negative or lie past a surface, which is
// how the clipping cases are built.
struct Rect
{
    int32_t x, y, w, h;
};

// The copy rules written out plainly: where each source pixel goes, with
// writes kept to pixels that lie inside both surfaces.
class ReferenceBlit
{
public:
    // Both images are held by reference and must outlive the object. They must also be two
    // separate images when a self blit is modelled, since writing into the one being read would
    // feed moved pixels back in.
    ReferenceBlit(const Image& src, Image& dst, bool bKeyed, uint16_t uwKey)
        : mSrc(src), mDst(dst), mbKeyed(bKeyed), muwKey(uwKey)
    {
    }

    // Picks the copy rule from the two sizes, in this order: same size, exact halving, doubling,
    // then the tables. The rectangles are not clipped first; Write drops single pixels instead, so
    // clipping can never shift which source pixel belongs to which destination pixel.
    void Run(const Rect& s, const Rect& d, bool bSameSize)
    {
        if (bSameSize)
        {
            for (int32_t j = 0; j < s.h; ++j)
                for (int32_t i = 0; i < s.w; ++i)
                    Write(s.x + i, s.y + j, d.x + i, d.y + j);
        }
        else if (d.w * 2 == s.w && d.h * 2 == s.h)
        {
            // Halving keeps the upper left pixel of each 2 x 2 block. From 32 x 20 to 16 x 10,
            // destination (3, 2) takes source (6, 4).
            for (int32_t j = 0; j < s.h / 2; ++j)
                for (int32_t i = 0; i < s.w / 2; ++i)
                    Write(s.x + 2 * i, s.y + 2 * j, d.x + i, d.y + j);
        }
        else if (d.w / 2 == s.w && d.h / 2 == s.h)
        {
            // The doubling test divides the destination size and so rounds down: 12 x 8 to 25 x 17
            // also lands here, writes 24 x 16 and leaves the last column and row alone. Counting k
            // from 0 to 3 visits the four copies, k & 1 giving the column and k / 2 the row.
            for (int32_t r = 0; r < s.h; ++r)
                for (int32_t c = 0; c < s.w; ++c)
                    for (int32_t k = 0; k < 4; ++k)
                        Write(s.x + c, s.y + r, d.x + 2 * c + (k & 1), d.y + 2 * r + k / 2);
        }
        else
        {
            // A table entry says how many destination pixels one source pixel fills, and the
            // tables are read from their far end. For 4 to 2 the table is 1, 0, 1, 0; read
            // backwards it drops source pixels 0 and 2 and puts 1 and 3 at destination 0 and 1.
            Reference columns(s.w, d.w);
            Reference rows(s.h, d.h);
            int32_t y = d.y;
            for (int32_t r = 0; r < s.h; ++r)
            {
                // An entry of 0 skips the source row without moving y, an entry of 2 draws it on
                // two successive rows. y runs on from one source row to the next, while x starts
                // again at d.x for each drawn row.
                for (int32_t t = 0; t < rows.mpTable[s.h - 1 - r]; ++t, ++y)
                {
                    int32_t x = d.x;
                    for (int32_t c = 0; c < s.w; ++c)
                        for (int32_t k = 0; k < columns.mpTable[s.w - 1 - c]; ++k, ++x)
                            Write(s.x + c, s.y + r, x, y);
                }
            }
        }
    }

private:
    // Copies one pixel if both ends lie inside their surfaces. A source pixel equal to the key
    // leaves the destination as it was.
    void Write(int32_t sx, int32_t sy, int32_t dx, int32_t dy)
    {
        if (sx < 0 || sy < 0 || sx >= mSrc.w || sy >= mSrc.h || dx < 0 || dy < 0 || dx >= mDst.w || dy >= mDst.h)
            return;
        const uint16_t uw = mSrc.At(sx, sy);
        if (mbKeyed && uw == muwKey)
            return;
        mDst.px[static_cast<size_t>(dy) * mDst.w + dx] = uw;
    }

    const Image& mSrc;
    Image& mDst;
    bool mbKeyed;
    uint16_t muwKey;
};

// Turns origin and size into edges, with right and bottom one past the last pixel: {-5, -3, 12, 8}
// becomes -5, -3, 7, 5.
KWGeoBoundingBox2D BoxOf(const Rect& r)
{
    return KWGeoBoundingBox2D(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.x + r.w),
                              static_cast<float>(r.y + r.h));
}

}  // namespace

class BlitTest : public DrawTest
{
protected:
    // The result owns its pixels, so it keeps the state from before a blit even after the surface
    // has been drawn into.
    Image Capture(uint32_t ulID)
    {
        Image image;
        image.w = mpManager->GetWidth(ulID);
        image.h = mpManager->GetHeight(ulID);
        image.px = Snapshot(ulID);
        return image;
    }
    // Sprinkles the given key over a pattern so keyed paths have work to do.
    void AddKeyPixels(uint32_t ulID, uint16_t uwKey)
    {
        // Three of any seven neighbouring pixels in a row take the key. Row 0 gets it at x = 0, 3,
        // 5, 7 and so on, and the term in y shifts this from row to row.
        for (int32_t y = 0; y < mpManager->GetHeight(ulID); ++y)
            for (int32_t x = 0; x < mpManager->GetWidth(ulID); ++x)
                if ((x * 3 + y * 5) % 7 < 3)
                    Put(ulID, x, y, uwKey);
    }
};

TEST_F(BlitTest, HalvingDoublingAndTablesPlaceThePixelsAsTheRulesSay)
{
    const uint32_t ulSrc = mpManager->CreateSurface(32, 20, 0, false);
    const uint32_t ulDst = mpManager->CreateSurface(70, 45, 0, false);
    FillPattern(ulSrc, 0x100);

    KWGeoBoundingBox2D source(0.0f, 0.0f, 32.0f, 20.0f);
    KWGeoBoundingBox2D half(0.0f, 0.0f, 16.0f, 10.0f);
    // Clearing to 0 first lets the check at (16, 0) show that the halved copy stops after column
    // 15.
    mpManager->Fill(ulDst, nullptr, 0, 0);
    ASSERT_TRUE(mpManager->Blit(ulSrc, &source, ulDst, &half, 0));
    EXPECT_EQ(Get(ulDst, 3, 2), Get(ulSrc, 6, 4));
    EXPECT_EQ(Get(ulDst, 15, 9), Get(ulSrc, 30, 18));
    EXPECT_EQ(Get(ulDst, 16, 0), 0);

    // 65 / 2 is 32 and 41 / 2 is 20, so this counts as doubling and covers 64 x 40. The fill with
    // 0x0001 marks what stays untouched.
    KWGeoBoundingBox2D small(0.0f, 0.0f, 32.0f, 20.0f);
    KWGeoBoundingBox2D odd(0.0f, 0.0f, 65.0f, 41.0f);
    mpManager->Fill(ulDst, nullptr, 0x0001, 0);
    ASSERT_TRUE(mpManager->Blit(ulSrc, &small, ulDst, &odd, 0));
    EXPECT_EQ(Get(ulDst, 6, 9), Get(ulSrc, 3, 4));
    EXPECT_EQ(Get(ulDst, 7, 8), Get(ulSrc, 3, 4));
    EXPECT_EQ(Get(ulDst, 63, 39), Get(ulSrc, 31, 19));
    EXPECT_EQ(Get(ulDst, 64, 10), 0x0001);  // the odd last column is left
    EXPECT_EQ(Get(ulDst, 10, 40), 0x0001);  // and so is the odd last row

    // Twice as wide but equally high, so neither the halving nor the doubling rule fits and the
    // tables decide. 3 to 6 gives 2, 2, 2, hence x / 2.
    KWGeoBoundingBox2D three(0.0f, 0.0f, 3.0f, 1.0f);
    KWGeoBoundingBox2D six(0.0f, 0.0f, 6.0f, 1.0f);
    ASSERT_TRUE(mpManager->Blit(ulSrc, &three, ulDst, &six, 0));
    for (int32_t x = 0; x < 6; ++x)
        EXPECT_EQ(Get(ulDst, x, 0), Get(ulSrc, x / 2, 0)) << x;

    // Halving the width alone also goes through the tables, and here source columns 1 and 3
    // survive, where true halving would keep 0 and 2.
    KWGeoBoundingBox2D four(0.0f, 0.0f, 4.0f, 3.0f);
    KWGeoBoundingBox2D two(0.0f, 0.0f, 2.0f, 3.0f);
    ASSERT_TRUE(mpManager->Blit(ulSrc, &four, ulDst, &two, 0));
    EXPECT_EQ(Get(ulDst, 0, 1), Get(ulSrc, 1, 1));
    EXPECT_EQ(Get(ulDst, 1, 1), Get(ulSrc, 3, 1));
}

TEST_F(BlitTest, KeyingStaysOnUntilTheSurfaceIsDrawnInto)
{
    const uint32_t ulSrc = mpManager->CreateSurface(4, 1, 0, false);
    const uint32_t ulDst = mpManager->CreateSurface(4, 1, 0, false);
    const uint16_t kSprite[] = {0x07C0, 0x1111, 0x07C0, 0x2222};
    // Restores the pixels of both surfaces between the steps. Writing the source with Put leaves
    // its keying as it is, which the third step relies on.
    auto reset = [&]() {
        for (int32_t x = 0; x < 4; ++x)
            Put(ulSrc, x, 0, kSprite[x]);
        mpManager->Fill(ulDst, nullptr, 0x0F0F, 0);
    };
    const std::vector<uint16_t> keyed = {0x0F0F, 0x1111, 0x0F0F, 0x2222};
    const std::vector<uint16_t> opaque = {0x07C0, 0x1111, 0x07C0, 0x2222};

    reset();
    ASSERT_TRUE(mpManager->Blit(ulSrc, nullptr, ulDst, nullptr, 0));
    EXPECT_EQ(Snapshot(ulDst), opaque);
    // The last argument of 1 turns keying on for the source. The step after this one passes 0 and
    // still expects the keyed result.
    reset();
    ASSERT_TRUE(mpManager->Blit(ulSrc, nullptr, ulDst, nullptr, 1));
    EXPECT_EQ(Snapshot(ulDst), keyed);
    reset();
    ASSERT_TRUE(mpManager->Blit(ulSrc, nullptr, ulDst, nullptr, 0));
    EXPECT_EQ(Snapshot(ulDst), keyed);
    // Being drawn into switches the source's keying off again.
    ASSERT_TRUE(mpManager->Blit(ulDst, nullptr, ulSrc, nullptr, 0));
    // The blit above also overwrote the source's pixels, so the sprite has to be put back before
    // the last check.
    reset();
    ASSERT_TRUE(mpManager->Blit(ulSrc, nullptr, ulDst, nullptr, 0));
    EXPECT_EQ(Snapshot(ulDst), opaque);
}

TEST_F(BlitTest, SameSizeUsesTheSurfaceKeyAndScalingTheFormatKey)
{
    const uint32_t ulSrc = mpManager->CreateSurface(2, 1, 0, false);
    const uint32_t ulDst = mpManager->CreateSurface(4, 2, 0, false);
    Put(ulSrc, 0, 0, 0x1234);
    Put(ulSrc, 1, 0, 0x07C0);
    // The surface key now differs from the 0x07C0 that 16-bit surfaces start with, so each result
    // below shows which of the two keys was applied.
    ASSERT_TRUE(mpManager->SetColorKeyingForSurface(ulSrc, 0x1234));
    mpManager->Fill(ulDst, nullptr, 0x0F0F, 0);
    // Without a destination box the 2 x 1 source is drawn unscaled at the upper left, and the
    // other six pixels keep the fill.
    ASSERT_TRUE(mpManager->Blit(ulSrc, nullptr, ulDst, nullptr, 0));
    EXPECT_EQ(Snapshot(ulDst), (std::vector<uint16_t>{0x0F0F, 0x07C0, 0x0F0F, 0x0F0F, 0x0F0F, 0x0F0F, 0x0F0F, 0x0F0F}));
    mpManager->Fill(ulDst, nullptr, 0x0F0F, 0);
    // 4 x 2 is exactly double. The surface key 0x1234 is now drawn as a 2 x 2 block and 0x07C0 is
    // skipped.
    KWGeoBoundingBox2D doubled(0.0f, 0.0f, 4.0f, 2.0f);
    ASSERT_TRUE(mpManager->Blit(ulSrc, nullptr, ulDst, &doubled, 0));
    EXPECT_EQ(Snapshot(ulDst), (std::vector<uint16_t>{0x1234, 0x1234, 0x0F0F, 0x0F0F, 0x1234, 0x1234, 0x0F0F, 0x0F0F}));
}

// Every path, in both pixel formats, keyed and not, with boxes inside, across
// and outside both surfaces: the result matches the reference exactly and
// nothing outside the surfaces is touched (the sanitizers watch the rest).
TEST_F(BlitTest, EveryPathClipsToBothSurfaces)
{
    // In a 13 x 9 source these lie inside, across the upper left, across the lower right, fully
    // outside, and inside again with an odd size.
    const Rect sources[] = {{0, 0, 12, 8}, {-5, -3, 12, 8}, {6, 4, 12, 8}, {-20, -20, 6, 4}, {2, 1, 3, 3}};
    const Rect sizes[] = {{0, 0, 12, 8}, {0, 0, 6, 4}, {0, 0, 24, 16}, {0, 0, 25, 17}, {0, 0, 17, 5}, {0, 0, 5, 11},
                          {0, 0, 3, 3}, {0, 0, 6, 6}, {0, 0, 1000, 3}};
    const int32_t offsets[][2] = {{0, 0}, {-7, -4}, {9, 6}, {-30, 2}, {14, 9}};
    for (int16_t swDepth : {int16_t(16), int16_t(15)})
    {
        // The depth has to be set before the surfaces are made, because a surface takes its pixel
        // format and first key from it.
        ASSERT_TRUE(mpManager->ForceBitDepth(swDepth));
        const uint16_t uwKey = swDepth == 15 ? 0x03E0 : 0x07C0;
        const uint32_t ulSrc = mpManager->CreateSurface(13, 9, 0, false);
        const uint32_t ulDst = mpManager->CreateSurface(17, 11, 0, false);
        for (bool bKeyed : {false, true})
        {
            for (const Rect& s : sources)
                for (const Rect& size : sizes)
                    for (const auto& offset : offsets)
                    {
                        // The previous case changed both surfaces, so both are refilled. The key
                        // pixels go in after the pattern, which would otherwise overwrite them.
                        FillPattern(ulSrc, 0x4000);
                        AddKeyPixels(ulSrc, uwKey);
                        FillPattern(ulDst, 0x2000);
                        // This key equals the format's own, so same-size and scaled blits skip the
                        // same colour and the reference can work with one key.
                        if (bKeyed)
                            mpManager->SetColorKeyingForSurface(ulSrc, uwKey);
                        const Image src = Capture(ulSrc);
                        Image expected = Capture(ulDst);
                        Rect d = {offset[0], offset[1], size.w, size.h};
                        // The 12 x 8 entry stands for the source's own size, so sources of other
                        // sizes get a same-size case as well.
                        if (size.w == 12 && size.h == 8)
                            d = {offset[0], offset[1], s.w, s.h};
                        ReferenceBlit(src, expected, bKeyed, uwKey).Run(s, d, d.w == s.w && d.h == s.h);
                        KWGeoBoundingBox2D sourceBox = BoxOf(s);
                        KWGeoBoundingBox2D destinationBox = BoxOf(d);
                        ASSERT_TRUE(mpManager->Blit(ulSrc, &sourceBox, ulDst, &destinationBox, 0));
                        ASSERT_EQ(Snapshot(ulDst), expected.px)
                            << "depth " << swDepth << " keyed " << bKeyed << " source " << s.x << "," << s.y << " "
                            << s.w << "x" << s.h << " destination " << d.x << "," << d.y << " " << d.w << "x" << d.h;
                        // Clears the keying for the next case.
                        mpManager->Blit(ulDst, nullptr, ulSrc, nullptr, 0);
                    }
        }
    }
}

TEST_F(BlitTest, OverlappingSelfBlitsCopyTheOriginalPixels)
{
    const uint32_t ulID = mpManager->CreateSurface(20, 14, 0, false);
    const int32_t moves[][2] = {{3, 0}, {-3, 0}, {0, 2}, {0, -2}, {4, 3}, {-4, -3}, {5, -1}, {-2, 6}};
    for (bool bKeyed : {false, true})
    {
        for (const auto& move : moves)
        {
            // One destination each for same size, halving, doubling and the tables. The moves go
            // in different directions, so a copy that runs in one fixed order would overwrite
            // pixels it still has to read.
            for (const Rect& d : {Rect{2 + move[0], 3 + move[1], 12, 8}, Rect{2 + move[0], 3 + move[1], 6, 4},
                                  Rect{2 + move[0], 3 + move[1], 24, 16}, Rect{2 + move[0], 3 + move[1], 7, 9}})
            {
                FillPattern(ulID, 0x3000);
                AddKeyPixels(ulID, 0x07C0);
                if (bKeyed)
                    mpManager->SetColorKeyingForSurface(ulID, 0x07C0);
                // The reference reads from before and writes to expected, so it sees the original
                // pixels however the boxes overlap.
                const Image before = Capture(ulID);
                Image expected = before;
                const Rect s = {2, 3, 12, 8};
                // A surface that is its own destination loses its keying first.
                ReferenceBlit(before, expected, false, 0).Run(s, d, d.w == s.w && d.h == s.h);
                KWGeoBoundingBox2D sourceBox = BoxOf(s);
                KWGeoBoundingBox2D destinationBox = BoxOf(d);
                ASSERT_TRUE(mpManager->Blit(ulID, &sourceBox, ulID, &destinationBox, 0));
                ASSERT_EQ(Snapshot(ulID), expected.px) << move[0] << "," << move[1] << " " << d.w << "x" << d.h;
            }
        }
    }
}

TEST_F(BlitTest, EmptyInvertedAndUnknownBoxesDrawNothing)
{
    const uint32_t ulSrc = mpManager->CreateSurface(8, 8, 0, false);
    const uint32_t ulDst = mpManager->CreateSurface(8, 8, 0, false);
    FillPattern(ulSrc, 0x100);
    FillPattern(ulDst, 0x900);
    const std::vector<uint16_t> before = Snapshot(ulDst);
    KWGeoBoundingBox2D whole(0.0f, 0.0f, 8.0f, 8.0f);
    // 0.9 cuts down to column 0, which leaves a box without width. It is refused like an inverted
    // one.
    KWGeoBoundingBox2D thin(0.0f, 0.0f, 0.9f, 4.0f);
    KWGeoBoundingBox2D inverted(6.0f, 6.0f, 1.0f, 1.0f);
    // These edges do not even fit a 32-bit integer, so they must be limited before they are
    // converted.
    KWGeoBoundingBox2D huge(-3.0e9f, -3.0e9f, 3.0e9f, 3.0e9f);
    EXPECT_FALSE(mpManager->Blit(ulSrc, &whole, ulDst, &thin, 0));
    EXPECT_FALSE(mpManager->Blit(ulSrc, &thin, ulDst, &whole, 0));
    EXPECT_FALSE(mpManager->Blit(ulSrc, &whole, ulDst, &inverted, 0));
    EXPECT_FALSE(mpManager->Blit(ulSrc, &inverted, ulDst, nullptr, 0));
    EXPECT_FALSE(mpManager->Blit(99, nullptr, ulDst, nullptr, 0));
    EXPECT_FALSE(mpManager->Blit(ulSrc, nullptr, 99, nullptr, 0));
    EXPECT_FALSE(mpManager->Fill(ulDst, &inverted, 0, 0));
    EXPECT_FALSE(mpManager->Fill(99, nullptr, 0, 0));
    EXPECT_EQ(Snapshot(ulDst), before);
    // Boxes far beyond 16 bits still stay inside the surfaces.
    EXPECT_TRUE(mpManager->Blit(ulSrc, &huge, ulDst, &whole, 0));
    EXPECT_TRUE(mpManager->Blit(ulSrc, &whole, ulDst, &huge, 8));
    EXPECT_TRUE(mpManager->Fill(ulDst, &huge, 0, 8));
}

TEST_F(BlitTest, ClipForBlitMovesBothBoxesTogether)
{
    // Both boxes are changed in place. The destination loses 5 columns left of the screen, so the
    // source's left edge moves from 0 to 5 and the two stay equally large.
    KWGeoBoundingBox2D destination(-5.0f, 10.0f, 15.0f, 30.0f);
    KWGeoBoundingBox2D source(0.0f, 0.0f, 20.0f, 20.0f);
    EXPECT_TRUE(mpManager->ClipForBlit(destination, source));
    EXPECT_EQ(destination, KWGeoBoundingBox2D(0.0f, 10.0f, 15.0f, 30.0f));
    EXPECT_EQ(source, KWGeoBoundingBox2D(5.0f, 0.0f, 20.0f, 20.0f));

    // Here the far edges are cut at the 64 x 48 screen: 6 columns and 4 rows go, which turns the
    // 20 x 12 picture into 14 x 8.
    KWGeoBoundingBox2D right(50.0f, 40.0f, 70.0f, 52.0f);
    KWGeoBoundingBox2D picture(0.0f, 0.0f, 20.0f, 12.0f);
    mpManager->ClipForBlit(right, picture);
    EXPECT_EQ(right, KWGeoBoundingBox2D(50.0f, 40.0f, 64.0f, 48.0f));
    EXPECT_EQ(picture, KWGeoBoundingBox2D(0.0f, 0.0f, 14.0f, 8.0f));
    EXPECT_TRUE(picture.IsSomewhere());
}

TEST_F(BlitTest, FillsClipAndCanUpdateTheWindowAtOnce)
{
    const uint32_t ulID = mpManager->CreateSurface(6, 4, 0, false);
    mpManager->Fill(ulID, nullptr, 0x0101, 0);
    // Fractions are cut off: 2.5 starts at row 2 and 2.9 ends before column 2. After clipping,
    // columns 0 and 1 of rows 2 and 3 are left.
    KWGeoBoundingBox2D box(-2.0f, 2.5f, 2.9f, 9.0f);
    ASSERT_TRUE(mpManager->Fill(ulID, &box, 0xABCD, 0));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(Get(ulID, x, y), (x < 2 && y >= 2) ? 0xABCD : 0x0101) << x << "," << y;
    // The box hangs over the lower right corner. It is filled through id 1 and read through id 0,
    // as both ids name the screen.
    KWGeoBoundingBox2D screenBox(60.0f, 40.0f, 80.0f, 60.0f);
    EXPECT_TRUE(mpManager->Fill(1, &screenBox, 0xFFFF, 8));
    EXPECT_EQ(Get(0, 63, 47), 0xFFFF);
    EXPECT_TRUE(mpManager->Flip());
}
