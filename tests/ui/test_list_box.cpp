// The list box and its renderer: fonts, knob parameters, item flags, the
// input states with knob dragging, the events, the redraw probe, drawing
// of the bar and the knob in both pixel formats, and the limits (no lines,
// no font, 65,535 items).
#include <gtest/gtest.h>

#include "KWUI.h"
#include "KWWidgetListBox.h"
#include "WidgetTestSupport.h"

using ui_test::FakeFont;
using ui_test::WidgetFixture;

namespace
{
using List = KWWidgetListBox<KWUIRendererListbox, uint32_t>;

// The bar: pieces 6 wide (top 4 high, middle 3, bottom 4), the knob 4 wide
// (top 2, middle 1, bottom 2); the knob's pieces are solid, no key colour.
class ListTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        MakePictures();
        mUI.AttachToDisplay(0);
    }
    void MakePictures()
    {
        mResources.mCollections[800] = {Surface(6, 4, 0x1001), Surface(6, 3, 0x1002), Surface(6, 4, 0x1003),
                                        Surface(4, 2, 0x2001), Surface(4, 1, 0x2002), Surface(4, 2, 0x2003)};
    }
    // 60 x 50 at (10, 10), lines of 10: five displayable.
    void Make(List& list, uint32_t ulTarget = 0)
    {
        list.Create(L"list", KWGeoBoundingBox2D(10, 10, 70, 60), 0, 800);
        list.mRenderer.SetFont(&mFont, &mHigh, &mThird, false);
        list.AttachToDisplay(ulTarget);
    }
    KWUIEvent* In(List& list, float x, float y, uint16_t uwClicks = 0, int16_t swWheel = 0)
    {
        KWUIInput input(KWGeoPoint2D(x, y));
        input.muwClicks = uwClicks;
        input.mswWheel = swWheel;
        input.mpInterface = &mUI;
        return list.ProcessInput(input);
    }
    static std::pair<int32_t, uint32_t> Ev(const KWUIEvent* p)
    {
        return p == nullptr ? std::make_pair(-1, 0u) : std::make_pair(static_cast<int32_t>(p->mulCode), p->mulParameter);
    }

    FakeFont mFont{10}, mHigh{10}, mThird{10};
    KWUI mUI;
};
}  // namespace

TEST_F(ListTest, FontsMustMatch)
{
    List list;
    Make(list);
    FakeFont tall(12);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(list.mRenderer.SetFont(&mFont, &tall, &mThird, false));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Inconsistency in font."), std::string::npos);
    EXPECT_EQ(list.mRenderer.mpFontHighlight, &tall);  // stored all the same
    EXPECT_TRUE(list.mRenderer.SetFont(&mFont, &mHigh, &mThird, false));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(list.mRenderer.SetFont(&mFont, &mHigh, &tall, true));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Inconsistency in alternate font."), std::string::npos);
    EXPECT_EQ(list.mRenderer.mpAltFontThird, &tall);
    EXPECT_TRUE(list.mRenderer.SetFont(&mFont, &mHigh, &mThird, true));
    EXPECT_EQ(list.mRenderer.CalculateNumberOfDisplayableItem(), 5);
}

// Fewer lines than fit, exactly as many, one more.
TEST_F(ListTest, KnobAndScrolling)
{
    struct Case
    {
        uint32_t ulItems;
        float fSize;
        bool bScrolls;
    };
    for (const Case& c : {Case{3, 1.0f, false}, Case{5, 1.0f, false}, Case{6, 5.0f / 6.0f, true}})
    {
        List list;
        Make(list);
        for (uint32_t i = 0; i < c.ulItems; ++i)
            list.AddItem(L"item", i, 0);
        list.Refresh();
        EXPECT_FLOAT_EQ(list.mRenderer.mfKnobSize, c.fSize) << c.ulItems;
        EXPECT_EQ(list.mRenderer.mfKnobPosition, 0.0f);
        list.SetState(1);
        const auto ev = Ev(In(list, 20, 20, 0, -1));  // wheel: down
        EXPECT_EQ(ev.first, c.bScrolls ? 12 : -1) << c.ulItems;
        EXPECT_EQ(list.GetFirstVisible(), c.bScrolls ? 1 : 0);
        EXPECT_EQ(Ev(In(list, 20, 20, 0, -1)).first, -1);  // no further
        if (c.bScrolls)
        {
            EXPECT_FLOAT_EQ(list.mRenderer.mfKnobPosition, 1.0f / 6.0f);
            EXPECT_EQ(Ev(In(list, 20, 20, 0, 1)).first, 13);
            EXPECT_EQ(Ev(In(list, 20, 20, 0, 1)).first, -1);
        }
    }
    // The renderer's rule with the first line past the end.
    KWUIRendererListbox renderer;
    renderer.SetPosition(KWGeoBoundingBox2D(0, 0, 60, 50));
    renderer.SetFont(&mFont, &mHigh, &mThird, false);
    renderer.SetKnobParameters(4, 6);
    EXPECT_EQ(renderer.muwTotalLines, 9);
    EXPECT_FLOAT_EQ(renderer.mfKnobSize, 5.0f / 9.0f);
    EXPECT_FLOAT_EQ(renderer.mfKnobPosition, 4.0f / 9.0f);
    EXPECT_EQ(renderer.GetKnobHeightForOneItem(), 48u / 9u);
}

// No lines and no font: nothing divides by zero.
TEST_F(ListTest, EmptyListAndNoFont)
{
    List list;
    list.Create(L"list", KWGeoBoundingBox2D(10, 10, 70, 60), 0, 800);
    list.AttachToDisplay(0);
    EXPECT_EQ(list.mRenderer.CalculateNumberOfDisplayableItem(), 0);
    EXPECT_EQ(list.AddItem(L"text", 1, 0), 0);
    EXPECT_EQ(list.mlistLines[0], 1u);
    list.DeleteAllItems();
    list.Refresh();
    EXPECT_EQ(list.mRenderer.mfKnobSize, 1.0f);
    EXPECT_EQ(list.mRenderer.GetKnobHeightForOneItem(), 48u);
    for (uint16_t uwClicks : {0x0, 0x40, 0x1, 0x8})
        In(list, 67, 30, uwClicks, 1);
    In(list, 20, 20, 0x40);
    In(list, 20, 20, 0x1);
}

TEST_F(ListTest, AtMost65535Items)
{
    List list;
    list.Create(L"list", KWGeoBoundingBox2D(10, 10, 70, 60), 0, 800);  // no font: one line each, quickly
    for (uint32_t i = 0; i < 65535; ++i)
        ASSERT_EQ(list.AddItem(L"", i, 0), i);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(list.AddItem(L"", 65535, 0), kListNone);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Unable to add an item"), std::string::npos);
    EXPECT_EQ(list.GetNumberOfItems(), 65535u);
    EXPECT_EQ(list.mlistValues.back(), 65534u);
}

TEST_F(ListTest, ItemsAndFlags)
{
    List list;
    Make(list);
    FakeFont alt{10};
    list.mRenderer.SetFont(&alt, &alt, &alt, true);
    list.AddItem(L"aa", 1, 0);                // left
    list.AddItem(L"bb", 2, 0x100);            // right
    list.AddItem(L"hidden", 3, 0x40);         // a state that hides, lines kept
    list.AddItem(L"cc", 4, 0x1000 | 0x2000);  // indented, alternate font
    list.AddItem(L"aaaa bbbb cccc dddd", 5, 0);  // two lines, cut at the bottom
    EXPECT_EQ(list.mlistLines[4], 2u);
    EXPECT_EQ(list.ComputeTotalNumberOfLines(), 6u);
    list.muwSelected = 1;
    list.muwFocused = 0;
    list.Refresh();
    // Box 10..70 less the bar (6): items 10..64, inner margin 2.
    EXPECT_EQ(mHigh.Drawn(), "10: 12:aa|20: 54:bb");  // focused and selected: the highlight font
    EXPECT_EQ(alt.Drawn(), "40: 32:cc");
    EXPECT_EQ(mFont.Drawn(), "50: 12:aaaa 31:bbbb");
    EXPECT_EQ(list.mRenderer.CalculateTextBox(3, 1, 0x1000), KWGeoBoundingBox2D(30, 40, 64, 50));
    EXPECT_EQ(list.GetItemAt(KWGeoPoint2D(20, 25)), 1);
    EXPECT_EQ(list.GetItemAt(KWGeoPoint2D(20, 55)), 4);
    EXPECT_EQ(list.GetItemAt(KWGeoPoint2D(67, 25)), kListNone);
    EXPECT_EQ(list.GetItemAt(KWGeoPoint2D(20, 65)), kListNone);  // below the list: not an item
    EXPECT_TRUE(list.IsInsideItems(KWGeoPoint2D(20, 25)));
    EXPECT_FALSE(list.IsInsideItems(KWGeoPoint2D(65, 25)));
    EXPECT_TRUE(list.IsInsideScroll(KWGeoPoint2D(65, 25)));
    EXPECT_TRUE(list.SetItemText(4, L"x"));
    EXPECT_FALSE(list.SetItemText(5, L"x"));
}

TEST_F(ListTest, InputStates)
{
    List list;
    Make(list);
    for (uint32_t i = 0; i < 8; ++i)
        list.AddItem(L"item", i, 0);
    list.Refresh();
    using E = std::pair<int32_t, uint32_t>;
    EXPECT_EQ(Ev(In(list, 5, 5)), (E{-1, 0}));
    EXPECT_EQ(Ev(In(list, 20, 25)), (E{0, 0}));   // in: state 1
    EXPECT_EQ(Ev(In(list, 20, 25)), (E{14, 1}));  // focus
    EXPECT_EQ(Ev(In(list, 20, 25)), (E{-1, 0}));  // held still: nothing again
    EXPECT_EQ(Ev(In(list, 21, 36)), (E{14, 2}));
    EXPECT_EQ(Ev(In(list, 21, 36, 0x40)), (E{-1, 0}));
    EXPECT_EQ(list.GetState(), 2);
    EXPECT_EQ(mUI.GetEditModeField(), &list);
    EXPECT_EQ(Ev(In(list, 21, 36, 0x1)), (E{15, 2}));
    EXPECT_EQ(list.GetState(), 1);
    EXPECT_EQ(mUI.GetEditModeField(), nullptr);
    EXPECT_EQ(Ev(In(list, 21, 36, 0x40)), (E{-1, 0}));
    EXPECT_EQ(Ev(In(list, 21, 36, 0x8)), (E{2, 0}));  // second click on the selected item
    EXPECT_EQ(list.GetSelected(), 2);
    EXPECT_EQ(Ev(In(list, 21, 36, 0x8)), (E{2, 0}));  // in state 1 too
    EXPECT_EQ(Ev(In(list, 21, 36, 0x2)), (E{15, kListNone}));
    EXPECT_EQ(Ev(In(list, 21, 36, 0x2)), (E{-1, 0}));
    // Pressed, then off the items and back.
    In(list, 21, 36, 0x40);
    EXPECT_EQ(Ev(In(list, 21, 80, 0x40)), (E{14, kListNone}));
    EXPECT_EQ(list.GetState(), 3);
    In(list, 21, 36, 0x40);
    EXPECT_EQ(list.GetState(), 2);
    In(list, 21, 80, 0x40);
    EXPECT_EQ(Ev(In(list, 100, 100, 0x1)), (E{-1, 0}));
    EXPECT_EQ(list.GetState(), 0);
    EXPECT_EQ(mUI.GetEditModeField(), nullptr);

    // The bar: a click below the knob scrolls down, above it up.
    const KWGeoBoundingBox2D knob = list.mRenderer.GetKnobPosition();
    EXPECT_EQ(Ev(In(list, 67, 58)), (E{0, 0}));
    EXPECT_EQ(list.GetState(), 4);
    EXPECT_EQ(Ev(In(list, 67, 58, 0x1)), (E{12, 0}));
    EXPECT_EQ(Ev(In(list, 67, 11, 0x1)), (E{13, 0}));
    EXPECT_EQ(Ev(In(list, 67, knob.GetCenter().y, 0x1)), (E{-1, 0}));  // on the knob: nothing
    // Dragging the knob: less than one item's knob height does nothing,
    // each larger move scrolls by one and restarts the measure.
    const float fStart = list.mRenderer.GetKnobPosition().GetCenter().y;
    const float fStep = static_cast<float>(list.mRenderer.GetKnobHeightForOneItem());
    In(list, 67, fStart, 0x40);
    EXPECT_EQ(list.GetState(), 5);
    EXPECT_EQ(mUI.GetEditModeField(), &list);
    EXPECT_EQ(Ev(In(list, 67, fStart + fStep - 0.5f, 0x40)), (E{-1, 0}));
    EXPECT_EQ(Ev(In(list, 67, fStart + fStep + 1, 0x40)), (E{12, 1}));
    EXPECT_EQ(Ev(In(list, 67, fStart + fStep + 2, 0x40)), (E{-1, 0}));
    EXPECT_EQ(Ev(In(list, 67, fStart + 2 * fStep + 2, 0x40)), (E{12, 2}));
    EXPECT_EQ(Ev(In(list, 67, fStart, 0x40)), (E{13, 1}));
    In(list, 20, 20);
    EXPECT_EQ(list.GetState(), 1);
    EXPECT_EQ(mUI.GetEditModeField(), nullptr);
    In(list, 67, 20);
    EXPECT_EQ(list.GetState(), 4);
    In(list, 200, 20);
    EXPECT_EQ(list.GetState(), 0);
}

TEST_F(ListTest, Probe)
{
    List list;
    Make(list);
    list.AddItem(L"a", 0, 0);
    const KWUIProbe* pFirst = list.ProbeRefresh(0);  // first look
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->mulCode, 3u);
    EXPECT_EQ(list.ProbeRefresh(2), nullptr);
    list.AddItem(L"b", 1, 0);
    EXPECT_EQ(list.ProbeRefresh(2), nullptr);  // adding alone forces nothing
    list.muwFocused = 1;
    EXPECT_EQ(list.ProbeRefresh(2)->mulCode, 3u);
    list.SetItemText(0, L"c");
    EXPECT_EQ(list.ProbeRefresh(4)->mulCode, 3u);
    EXPECT_EQ(list.ProbeRefresh(4), nullptr);
    list.Restore();
    EXPECT_NE(list.ProbeRefresh(4), nullptr);
}

// Bar and knob drawn from their pieces, in both formats: the bar with its
// top, middle and bottom pictures, the knob over it at its place.
TEST_F(ListTest, BarAndKnobPixels)
{
    for (int16_t depth : {16, 15})
    {
        ASSERT_TRUE(mpDraw->ForceBitDepth(depth));
        MakePictures();
        const uint32_t ulTarget = Surface(80, 70, 0x0000);
        List list;
        Make(list, ulTarget);
        for (uint32_t i = 0; i < 10; ++i)
            list.AddItem(L"item", i, 0);
        list.Refresh();
        // Knob: half the bar (5 of 10 lines), from y 11 to 35, x 65..69.
        const KWGeoBoundingBox2D knob = list.mRenderer.GetKnobPosition();
        EXPECT_EQ(knob, KWGeoBoundingBox2D(65, 11, 69, 35));
        EXPECT_EQ(Get(ulTarget, 64, 10), 0x1001);  // bar top
        EXPECT_EQ(Get(ulTarget, 64, 30), 0x1002);  // bar middle
        EXPECT_EQ(Get(ulTarget, 69, 59), 0x1003);  // bar bottom
        EXPECT_EQ(Get(ulTarget, 66, 11), 0x2001);  // knob top
        EXPECT_EQ(Get(ulTarget, 66, 20), 0x2002);  // knob middle
        EXPECT_EQ(Get(ulTarget, 66, 34), 0x2003);  // knob bottom
        EXPECT_EQ(Get(ulTarget, 66, 36), 0x1002);  // the bar again below it
        EXPECT_EQ(Get(ulTarget, 63, 30), 0x0000);  // left of the bar
        mpDraw->DeleteSurface(ulTarget);
    }
}
