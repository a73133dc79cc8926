#include "ElementTestSupport.h"
#include "IDisplayable.h"

#include <gtest/gtest.h>

using element_test::FakeWorld;

namespace
{
class Shown : public IDisplayable
{
public:
    explicit Shown(float fOrder = 0.0f) : mfOrder(fOrder) {}
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    float GetDisplayOrder() const override { return mfOrder; }
    float mfOrder;
};

// Reads the alpha once per tick from the tick after `from` to `to`.
std::vector<int> ReadEachTick(FakeWorld& world, Shown& d, uint32_t from, uint32_t to)
{
    std::vector<int> reads;
    for (uint32_t ul = from + 1; ul <= to; ++ul)
    {
        world.mulTick = ul;
        reads.push_back(d.GetFadeAlpha());
    }
    return reads;
}
}  // namespace

TEST(Fade, ImmediateChangesJumpAndFadesStepPerTick)
{
    FakeWorld world;
    world.mulTick = 3;  // not a multiple of 5: the faint tail stands still
    Shown d;
    d.SetDisplayed(false, true);
    EXPECT_EQ(d.mubAlpha, 128);
    EXPECT_EQ(d.GetFadeAlpha(), 0);
    EXPECT_FALSE(d.IsAtLeastFadingDisplayed());

    d.SetDisplayed(true, true);
    EXPECT_EQ(d.GetFadeAlpha(), 100);
    EXPECT_TRUE(d.mbEverDisplayed);

    // Hidden with a fade and read every tick: 95 after one tick, 60 after eight.
    d.SetDisplayed(false, false);
    EXPECT_TRUE(d.mbEverDisplayed);
    const std::vector<int> down = ReadEachTick(world, d, 3, 11);
    EXPECT_EQ(down, (std::vector<int>{95, 90, 85, 80, 75, 70, 65, 60}));
    EXPECT_TRUE(d.IsAtLeastFadingDisplayed());
    // Below 60 one step a tick, only on multiples of 5.
    const std::vector<int> tail = ReadEachTick(world, d, 11, 16);
    EXPECT_EQ(tail, (std::vector<int>{60, 60, 60, 59, 59}));

    // Shown again: up by 20 to 100 in steps.
    d.SetDisplayed(true, false);
    EXPECT_EQ(ReadEachTick(world, d, 16, 20), (std::vector<int>{79, 99, 100, 100}));
}

TEST(Fade, EdgeCasesOfTheCatchUp)
{
    FakeWorld world;
    world.mulTick = 1;
    Shown d;
    d.SetDisplayed(true, true);

    // Read only once, eight ticks after the hide: all ticks but the last run
    // in the old, saturated, direction.
    d.SetDisplayed(false, false);
    world.mulTick = 9;
    EXPECT_EQ(d.GetFadeAlpha(), 95);
    // A second read in the same tick changes nothing.
    EXPECT_EQ(d.GetFadeAlpha(), 95);
    EXPECT_EQ(d.mubAlpha, 128 + 95);

    // Faded down to 10, shown again: the fade-in restarts from 20.
    d.mubAlpha = 128 + 10;
    d.SetDisplayed(true, false);
    world.mulTick = 10;
    EXPECT_EQ(d.GetFadeAlpha(), 40);

    // Always visible reads 100 whatever the state.
    d.mbAlwaysVisible = true;
    d.SetDisplayed(false, false);
    EXPECT_EQ(d.GetFadeAlpha(), 100);
    world.mulTick = 11;
    EXPECT_EQ(d.GetFadeAlpha(), 100);
}

// The catch-up as the rule states it, step by step, jumping only once the
// fade has saturated: the reference for the faster form.
int ReferenceCatchUp(uint8_t& ubAlpha, bool bShown, uint32_t ulElapsed, uint32_t ulTick)
{
    auto step = [&](bool bUp, int a) {
        if (bUp)
            return a <= 99 ? std::min(a + 20, 100) : a;
        if (a == 0)
            return 0;
        if (a > 60)
            return a - 5;
        return ulTick % 5 == 0 ? a - 1 : a;
    };
    const bool bWasUp = (ubAlpha & 0x80) == 0;
    int a = ubAlpha & 0x7F;
    bool bUp = bWasUp;
    for (uint32_t n = ulElapsed; n != 0;)
    {
        if (n == 1)
        {
            if (bWasUp != bShown && bShown)
                a = std::max(a, 20);
            bUp = bShown;
        }
        a = step(bUp, a);
        if (n > 2 && (bUp ? a == 100 : a == 0))
            n = 1;
        else
            --n;
    }
    ubAlpha = static_cast<uint8_t>(a | (bShown ? 0 : 0x80));
    return a;
}

TEST(Fade, CatchUpAgreesWithTheStepByStepRule)
{
    FakeWorld world;
    for (int slAlpha = 0; slAlpha <= 100; slAlpha += 3)
        for (bool bHiddenBit : {false, true})
            for (bool bShown : {false, true})
                for (uint32_t ulElapsed : {1u, 2u, 3u, 4u, 9u, 57u, 299u, 302u, 1000u})
                    for (uint32_t ulEnd : {5000u, 5001u, 5003u})
                    {
                        Shown d;
                        d.mubAlpha = static_cast<uint8_t>(slAlpha | (bHiddenBit ? 0x80 : 0));
                        d.mbDisplayed = bShown;
                        d.mulFadeTick = ulEnd - ulElapsed;
                        world.mulTick = ulEnd;
                        uint8_t ubReference = d.mubAlpha;
                        const bool bShortcut = bShown && d.mubAlpha == 100;
                        const int slExpected = bShortcut ? 100 : ReferenceCatchUp(ubReference, bShown, ulElapsed, ulEnd);
                        ASSERT_EQ(d.GetFadeAlpha(), slExpected)
                            << slAlpha << " " << bHiddenBit << " " << bShown << " " << ulElapsed << " " << ulEnd;
                        if (!bShortcut)
                        {
                            EXPECT_EQ(d.mubAlpha, ubReference);
                            EXPECT_EQ(d.mulFadeTick, ulEnd);
                        }
                    }
}

TEST(Fade, OrderComparesAsFloats)
{
    Shown a(1.5f), b(1.75f), c(-0.0f), d(0.0f);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_FALSE(a < a);
    EXPECT_FALSE(c < d);
    EXPECT_FALSE(c > d);
}
