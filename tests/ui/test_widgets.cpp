// Frame windows, rendered widgets and renderers: event and probe chains,
// the probe codes, pictures, labels, the renderers' drawing and hit tests.
#include <gtest/gtest.h>

#include <list>

#include "KWFrameWnd.h"
#include "KWRenderContext.h"
#include "KWWidgetButton.h"
#include "KWWidgetRendered.h"
#include "WidgetTestSupport.h"

using ui_test::FakeFont;
using ui_test::KeyboardInState;
using ui_test::WidgetFixture;

namespace
{
// Reports a code of its own on every step; optionally a second event after
// its own, to check that the window finds the end of a chain.
class ReportingWidget : public KWWidgetPicture<KWUIRendererBitmap>
{
public:
    // The box is relative to the window; AddWidget moves it by the window's corner.
    explicit ReportingWidget(uint32_t ulCode, bool bTwo = false) : mulCode(ulCode), mbTwo(bTwo)
    {
        Create(L"w" + std::to_wstring(ulCode), KWGeoBoundingBox2D(1, 2, 5, 6), 0, 0);
    }
    KWUIEvent* ProcessInput(const KWUIInput&) override
    {
        ++mulSeen;
        KWUIEvent* pEvent = Report(mulCode);
        if (mbTwo)
        {
            mSecond.mulCode = mulCode + 100;
            // The window hangs the next widget's event on the end of this one. The event is reused
            // on every step, so a link left from the step before has to be cut.
            mSecond.msgNext = nullptr;
            pEvent->msgNext = &mSecond;
        }
        return pEvent;
    }
    // Refresh, Restore and AttachToDisplay just record the call, so a test can tell which widgets
    // the window reached without looking at pixels.
    bool Refresh() override
    {
        ++mulRefreshed;
        return true;
    }
    bool Restore() override
    {
        ++mulRestored;
        return true;
    }
    bool AttachToDisplay(uint32_t ulSurface) override
    {
        mulAttached = ulSurface;
        return true;
    }

    uint32_t mulCode;
    bool mbTwo;
    KWUIEvent mSecond;
    // 0xFFFF stands for a widget not attached yet, as surface 0 is a real one.
    uint32_t mulSeen = 0, mulRefreshed = 0, mulRestored = 0, mulAttached = 0xFFFF;
};

// Flattens a chain into its codes; no event gives an empty list. The limit of 100 ends the walk if
// a wrong link has closed the chain into a ring.
std::vector<uint32_t> Codes(const KWUIEvent* p)
{
    std::vector<uint32_t> codes;
    for (int i = 0; p != nullptr && i < 100; p = p->msgNext, ++i)
        codes.push_back(p->mulCode);
    return codes;
}

class WindowTest : public WidgetFixture
{
};
}  // namespace

TEST_F(WindowTest, EventChainOrder)
{
    KWFrameWnd window;
    window.Create(L"win", KWGeoBoundingBox2D(100, 100, 150, 150), 0);
    ReportingWidget a(20), b(21, true), c(22);
    for (KWWidget* p : {static_cast<KWWidget*>(&a), static_cast<KWWidget*>(&b), static_cast<KWWidget*>(&c)})
        ASSERT_TRUE(window.AddWidget(p));
    // Added widgets become absolute: the window's corner plus their own.
    EXPECT_EQ(a.GetPosition(), KWGeoBoundingBox2D(101, 102, 105, 106));

    // (100, 150) lies on the left and bottom edges, and both count as inside. The window's own
    // event, 11, comes first, then the widgets' in the order they were added; b gives two, so c's
    // must follow 121 and not 21.
    EXPECT_EQ(Codes(window.ProcessInput(Input(100, 150))), (std::vector<uint32_t>{11, 20, 21, 121, 22}));
    // Outside the box the widgets still get the input, without code 11.
    EXPECT_EQ(Codes(window.ProcessInput(Input(10, 10))), (std::vector<uint32_t>{20, 21, 121, 22}));
    // The answer tells whether anything changed: excluding a widget twice, or including it twice
    // below, answers false the second time.
    EXPECT_TRUE(window.ExcludeWidget(&b));
    EXPECT_FALSE(window.ExcludeWidget(&b));
    EXPECT_EQ(Codes(window.ProcessInput(Input(120, 120))), (std::vector<uint32_t>{11, 20, 22}));
    // Two steps from before the exclusion; the third did not reach b.
    EXPECT_EQ(b.mulSeen, 2u);
    // Excluded widgets are still moved and attached.
    window.AttachToDisplay(7);
    EXPECT_EQ(b.mulAttached, 7u);
    window.SetPosition(KWGeoPoint2D(0, 0));
    // b was at 101, 102 in absolute terms. The window moved by -100 on both axes and took the
    // excluded widget along.
    EXPECT_EQ(b.GetPosition(), KWGeoBoundingBox2D(1, 2, 5, 6));
    EXPECT_EQ(window.GetPosition(), KWGeoBoundingBox2D(0, 0, 50, 50));
    window.Refresh();
    window.Restore();
    EXPECT_EQ(b.mulRefreshed + b.mulRestored, 0u);
    EXPECT_EQ(a.mulRefreshed, 1u);
    // With the window now at 0, 0, a lies at 1, 2 to 5, 6: part reaches into it and far does not.
    // The full Restore above made the first count, part makes the second, and far must leave it at
    // 2.
    KWGeoBoundingBox2D part(0, 0, 2, 3), far(40, 40, 45, 45);
    window.Restore(part);
    EXPECT_EQ(a.mulRestored, 2u);
    EXPECT_EQ(c.mulRestored, 2u);
    window.Restore(far);
    EXPECT_EQ(a.mulRestored, 2u);
    EXPECT_TRUE(window.IncludeWidget(&b));
    EXPECT_FALSE(window.IncludeWidget(&b));

    // A disabled window answers nothing and draws nothing.
    window.SetEnable(false);
    EXPECT_EQ(window.ProcessInput(Input(10, 10)), nullptr);
    EXPECT_EQ(window.ProbeRefresh(0), nullptr);
    window.Refresh();
    EXPECT_EQ(a.mulRefreshed, 1u);
    window.SetEnable(true);
    // The window is enabled again, so the missing answer comes from this switch alone.
    window.SetAcceptingInput(false);
    EXPECT_EQ(window.ProcessInput(Input(10, 10)), nullptr);
}

TEST_F(WindowTest, WidgetsByIndexAndName)
{
    KWFrameWnd window;
    window.Create(L"win", KWGeoBoundingBox2D(0, 0, 50, 50), 0);
    KWWidgetPicture<KWUIRendererBitmap> ok, okButton, cancel, look;
    ok.Create(L"ok", KWGeoBoundingBox2D(0, 0, 1, 1), 0, 0);
    okButton.Create(L"okButton", KWGeoBoundingBox2D(0, 0, 1, 1), 0, 0);
    cancel.Create(L"cancel", KWGeoBoundingBox2D(0, 0, 1, 1), 0, 0);
    look.Create(L"look", KWGeoBoundingBox2D(0, 0, 1, 1), 0, 0);
    for (KWWidget* p : {static_cast<KWWidget*>(&okButton), static_cast<KWWidget*>(&ok), static_cast<KWWidget*>(&cancel),
                        static_cast<KWWidget*>(&look)})
        window.AddWidget(p);
    std::list<KWWidget*> found;
    // A name matches by its beginning, and the widgets come in the order they were added, not with
    // the exact match first.
    EXPECT_TRUE(window.GetWidgetsByName(L"ok", found));
    EXPECT_EQ(found, (std::list<KWWidget*>{&okButton, &ok}));
    found.clear();
    // "look" contains "oo", but not at its start. The empty name below is the start of every name
    // and finds all four.
    EXPECT_FALSE(window.GetWidgetsByName(L"oo", found));
    EXPECT_TRUE(window.GetWidgetsByName(L"", found));
    EXPECT_EQ(found.size(), 4u);
    found.clear();
    EXPECT_TRUE(window.GetWidgetsByName(std::list<std::wstring>{L"ok", L"okB"}, found));
    // The widgets are the outer loop and the names the inner one: okButton starts with both names
    // and is listed twice in a row. Going name by name would put ok between the two.
    EXPECT_EQ(found, (std::list<KWWidget*>{&okButton, &okButton, &ok}));

    EXPECT_EQ(window.GetWidgetIndex(&cancel), 2);
    EXPECT_EQ(window.GetWidgetIndex(nullptr), -1);
    // Four widgets use the indices 0 to 3, so 4 is one past the end; an index out of range answers
    // null.
    EXPECT_EQ(window.SetWidgetToIndex(4, &ok), nullptr);
    EXPECT_EQ(window.SetWidgetToIndex(-1, &ok), nullptr);
    EXPECT_EQ(window.SetWidgetToIndex(3, &look), &look);

    // Deleting the first of three leaves the third, then the second.
    KWFrameWnd three;
    three.Create(L"three", KWGeoBoundingBox2D(0, 0, 50, 50), 0);
    three.AddWidget(&ok);
    three.AddWidget(&cancel);
    three.AddWidget(&look);
    EXPECT_TRUE(three.DeleteWidget(&ok));
    // The last widget is moved into the gap, so an index kept from before a deletion may name
    // another widget.
    EXPECT_EQ(three.GetWidgets(), (std::vector<KWWidget*>{&look, &cancel}));
    EXPECT_FALSE(three.DeleteWidget(&ok));
    // Null removes all the widgets. The window does not own them: these live on the stack, and ok
    // is added again below.
    EXPECT_TRUE(three.DeleteWidget(nullptr));
    EXPECT_TRUE(three.GetWidgets().empty());
    // A widget is not placed twice in one window.
    EXPECT_TRUE(three.AddWidget(&ok));
    EXPECT_FALSE(three.AddWidget(&ok));
}

// Probe codes from (what the parity's slot holds, what would be drawn).
TEST_F(WindowTest, ProbeCodes)
{
    struct Case
    {
        const char* pszWhat;
        uint32_t ulLast;  // index into: 0 nothing, 1 picture 0's surface, 2 another surface, 3 unknown
        bool bEnabled;    // enabled draws picture 0, disabled nothing
        int32_t slResource;
        uint32_t ulCode;
    };
    // The codes compare two things: what the slot says was drawn and what would be drawn now. 0
    // means they agree, 1 that a picture has to be drawn, 2 that a picture was there and nothing
    // replaces it, and 3 that the widget is enabled but has no resource. A disabled widget draws
    // nothing, so the last row gives 2 although it has no resource either.
    const Case cases[] = {
        {"same picture", 1, true, kPictures, 0},
        {"drawn after nothing", 0, true, kPictures, 1},
        {"another picture", 2, true, kPictures, 1},
        {"after a restore", 3, true, kPictures, 1},
        {"nothing after a picture", 1, false, kPictures, 2},
        {"nothing after nothing", 0, false, kPictures, 0},
        {"no resource", 0, true, -1, 3},
        {"no resource, nothing to draw", 1, false, -1, 2},
    };
    for (const Case& c : cases)
    {
        KWWidgetPicture<KWUIRendererBitmap> picture;
        picture.Create(L"p", KWGeoBoundingBox2D(3, 4, 3, 4), 0, c.slResource);
        picture.SetEnable(c.bEnabled);
        const uint32_t aulValues[] = {0, PictureOf(0), PictureOf(1), kRenderedUnknown};
        // One even and one odd probe, because the renderer keeps a slot for each parity.
        for (uint32_t ulProbe : {6u, 7u})
        {
            picture.mRenderer.mulRendered[ulProbe & 1] = aulValues[c.ulLast];
            // The other parity's slot gets a value that matches nothing, so reading the wrong slot
            // would change the code.
            picture.mRenderer.mulRendered[(ulProbe & 1) ^ 1] = 12345;
            const KWUIProbe* pProbe = picture.ProbeRefresh(ulProbe);
            ASSERT_NE(pProbe, nullptr);
            EXPECT_EQ(pProbe->mulCode, c.ulCode) << c.pszWhat << " " << ulProbe;
            EXPECT_EQ(pProbe->mpWidget, &picture);
            EXPECT_EQ(pProbe->mpNext, nullptr);
            // The renderer remembers the probe number, and its parity selects the slot that the
            // next draw writes.
            EXPECT_EQ(picture.mRenderer.mulProbe, ulProbe);
        }
    }
    // A shadow renderer cannot compare a changed picture: code 3.
    KWWidgetPicture<KWUIRendererShadow> shadow;
    shadow.Create(L"s", KWGeoBoundingBox2D(3, 4, 3, 4), 0, kPictures);
    shadow.AttachToDisplay(0);
    // Key-coloured pixels darken what lies beneath, so the result depends on the background and
    // not on the picture alone.
    EXPECT_EQ(shadow.ProbeRefresh(0)->mulCode, 3u);
    shadow.Refresh();
    EXPECT_EQ(shadow.ProbeRefresh(0)->mulCode, 0u);
    // Restore makes the remembered picture useless for comparing, so the shadow asks to be drawn
    // again although nothing about it changed.
    shadow.Restore();
    EXPECT_EQ(shadow.ProbeRefresh(0)->mulCode, 3u);

    // The window chains its widgets' probes, skipping the excluded.
    KWFrameWnd window;
    window.Create(L"win", KWGeoBoundingBox2D(0, 0, 50, 50), 0);
    KWWidgetPicture<KWUIRendererBitmap> a, b, d;
    for (auto* p : {&a, &b, &d})
    {
        p->Create(L"p", KWGeoBoundingBox2D(0, 0, 0, 0), 0, kPictures);
        window.AddWidget(p);
    }
    window.ExcludeWidget(&b);
    const KWUIProbe* pChain = window.ProbeRefresh(0);
    ASSERT_NE(pChain, nullptr);
    EXPECT_EQ(pChain->mpWidget, &a);
    ASSERT_NE(pChain->mpNext, nullptr);
    EXPECT_EQ(pChain->mpNext->mpWidget, &d);
    EXPECT_EQ(pChain->mpNext->mpNext, nullptr);
}

TEST_F(WindowTest, CreationSizesFromThePictures)
{
    KWWidgetPicture<KWUIRendererBitmap> sized, full, none;
    sized.Create(L"sized", KWGeoBoundingBox2D(5, 5, 5, 5), 0, kPictures);
    // A box without extent takes the size of the pictures, 8 by 6: 5 + 8 = 13 and 5 + 6 = 11. The
    // box of full below has an extent and keeps it.
    EXPECT_EQ(sized.GetPosition(), KWGeoBoundingBox2D(5, 5, 13, 11));
    full.Create(L"full", KWGeoBoundingBox2D(5, 5, 25, 25), 0, kPictures);
    EXPECT_EQ(full.GetPosition(), KWGeoBoundingBox2D(5, 5, 25, 25));
    none.Create(L"none", KWGeoBoundingBox2D(5, 5, 9, 9), 0, 0);
    // Resource 0 means none: the renderer stays at -1, and the widget's name becomes its text.
    EXPECT_EQ(none.mRenderer.GetResource(), -1);
    EXPECT_EQ(none.mRenderer.mstrText, L"none");
    sized.SetPosition(KWGeoPoint2D(1, 2));
    EXPECT_EQ(sized.GetPosition(), KWGeoBoundingBox2D(1, 2, 9, 8));
    EXPECT_EQ(sized.mRenderer.GetPosition(), sized.GetPosition());

    // A renderer never placed keeps the id; a later point sizes it.
    KWUIRendererBitmap renderer;
    // False because there is no position to size yet, but the id is kept. The placing below then
    // finds the pictures' size: 2 + 8 = 10 and 3 + 6 = 9.
    EXPECT_FALSE(renderer.SetResource(kPictures));
    EXPECT_EQ(renderer.GetResource(), kPictures);
    EXPECT_TRUE(renderer.SetPosition(KWGeoPoint2D(2, 3)));
    EXPECT_EQ(renderer.GetPosition(), KWGeoBoundingBox2D(2, 3, 10, 9));
    ::testing::internal::CaptureStderr();
    // An id without a collection has no size to find, which is reported on stderr.
    EXPECT_FALSE(renderer.SetResource(555));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Unable to retrieve the size of a resource"),
              std::string::npos);
}

TEST_F(WindowTest, BitmapAndShadowDrawing)
{
    const uint32_t ulTarget = Surface(30, 20, 0xFFFF);
    KWUIRendererBitmap bitmap;
    bitmap.AttachHardware(ulTarget);
    bitmap.SetPosition(KWGeoBoundingBox2D(4, 3, 4, 3));
    bitmap.SetResource(kPictures);
    EXPECT_TRUE(bitmap.Render(static_cast<KWResourceWidgetID>(2)));
    EXPECT_EQ(bitmap.GetLastRendered(), PictureOf(2));
    // The pixel at the picture's top left corner has the key colour, so the target shows through.
    EXPECT_EQ(Get(ulTarget, 4, 3), 0xFFFF);  // the keyed pixel
    EXPECT_EQ(Get(ulTarget, 5, 3), 0x1002);
    // The picture covers x 4 to 11 and y 3 to 8. This is its last pixel, and the two checks below
    // are the first ones outside it.
    EXPECT_EQ(Get(ulTarget, 11, 8), 0x1002);
    EXPECT_EQ(Get(ulTarget, 12, 8), 0xFFFF);
    EXPECT_EQ(Get(ulTarget, 11, 9), 0xFFFF);

    // Drawing nothing on purpose clears the slot, so that a later probe knows that no picture is
    // there.
    EXPECT_FALSE(bitmap.Render(KWRWID_NONE));
    EXPECT_EQ(bitmap.GetLastRendered(), 0u);
    // A marker for the failing draw below: an id past the end of the collection must leave the
    // slot as it was.
    bitmap.mulRendered[0] = 77;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(bitmap.Render(static_cast<KWResourceWidgetID>(9)));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Unable to retrieve a resource for the bitmap renderer"),
              std::string::npos);
    EXPECT_EQ(bitmap.GetLastRendered(), 77u);
    EXPECT_EQ(bitmap.GetWillBeRendered(static_cast<KWResourceWidgetID>(9)), 0u);
    // An entry of 0 is not an id past the end: the draw succeeds, puts nothing on the target and
    // records 0.
    mResources.mCollections[kPictures].push_back(0);
    EXPECT_TRUE(bitmap.Render(static_cast<KWResourceWidgetID>(6)));
    EXPECT_EQ(bitmap.GetLastRendered(), 0u);

    // Shadow: key-colour pixels darken what is under them.
    const uint32_t ulShadowed = Picture(8, 6, 0x1003);
    // 31 is the key colour handed to the blit below. The pixel at 1, 0 of the picture lands on 5,
    // 3 of the target.
    Put(ulShadowed, 1, 0, 31);
    mResources.mCollections[200] = {ulShadowed};
    const uint32_t ulOut = Surface(30, 20, 0xFFFF), ulReference = Surface(30, 20, 0xFFFF);
    KWUIRendererShadow shadow;
    EXPECT_FALSE(shadow.Render(static_cast<KWResourceWidgetID>(0)));  // no resource
    shadow.AttachHardware(ulOut);
    shadow.SetPosition(KWGeoBoundingBox2D(4, 3, 4, 3));
    shadow.SetResource(200);
    EXPECT_TRUE(shadow.Render(static_cast<KWResourceWidgetID>(0)));
    KWGeoBoundingBox2D box(4, 3, 12, 9);
    // The expected surface is drawn straight through the device with the same picture, box and
    // level, and the whole surfaces are compared, not just the shaded pixel.
    mpDraw->BlitAlphaKeying(ulShadowed, nullptr, ulReference, &box, 31, 50, 1);
    EXPECT_EQ(Snapshot(ulOut), Snapshot(ulReference));
    // Neither the background nor the key colour itself: the pixel was blended.
    EXPECT_NE(Get(ulOut, 5, 3), 0xFFFF);
    EXPECT_NE(Get(ulOut, 5, 3), 31);
    EXPECT_EQ(shadow.GetWillBeRendered(static_cast<KWResourceWidgetID>(0)), ulShadowed);
}

// Points outside have to be turned away before they become pixel numbers: cutting off the fraction
// of -0.5 would give 0, a valid column.
TEST_F(WindowTest, HitTests)
{
    KWUIRendererBitmap renderer;
    renderer.SetPosition(KWGeoBoundingBox2D(0, 0, 0, 0));
    renderer.SetResource(kPictures);
    EXPECT_FALSE(renderer.IsRealPoint(KWGeoPoint2D(0, 0)));  // keyed pixel
    // The fraction is cut off, which gives pixel 1, 0, right beside the keyed one.
    EXPECT_TRUE(renderer.IsRealPoint(KWGeoPoint2D(1.7f, 0.2f)));
    // Never outside the picture.
    for (const KWGeoPoint2D& p : {KWGeoPoint2D(8, 0), KWGeoPoint2D(0, 6), KWGeoPoint2D(-0.5f, 1), KWGeoPoint2D(1e9f, 1)})
        EXPECT_FALSE(renderer.IsRealPoint(p));
    // A last state with no picture falls back to 1, 2, 3.
    mResources.mCollections[300] = {0, 0, PictureOf(2)};
    renderer.SetResource(300);
    // State 0 has no picture here, nor has 1, so the test is made against the picture of state 2.
    renderer.mLastID = static_cast<KWResourceWidgetID>(0);
    EXPECT_TRUE(renderer.IsRealPoint(KWGeoPoint2D(3, 3)));
    // The collection is looked up anew on each test, so this change counts without another
    // SetResource. None of the states to fall back on has an entry, and the point misses.
    mResources.mCollections[300] = {0};
    EXPECT_FALSE(renderer.IsRealPoint(KWGeoPoint2D(3, 3)));
}

TEST_F(WindowTest, PictureInput)
{
    KWWidgetPicture<KWUIRendererBitmap> picture;
    picture.Create(L"p", KWGeoBoundingBox2D(10, 10, 10, 10), 0, kPictures);
    picture.AttachToDisplay(0);
    std::vector<uint32_t> codes;
    for (uint16_t uwClicks : {0x1, 0x1, 0x0, 0x1})
        codes.push_back(picture.ProcessInput(Input(12, 12, uwClicks))->mulCode);
    // Three of the four inputs are the same click, yet they answer 2, 7 and 2: the code depends on
    // the state that the steps before left behind.
    EXPECT_EQ(codes, (std::vector<uint32_t>{2, 7, 0, 2}));
    EXPECT_EQ(picture.ProcessInput(Input(10, 10, 0x1)), nullptr);  // transparent pixel
    // A keyed pixel inside the box counts as outside and takes the widget back to its idle state.
    EXPECT_EQ(picture.GetState(), 0);
    EXPECT_EQ(picture.ProcessInput(Input(18, 12, 0x1)), nullptr);  // right edge is out
    picture.muwHotKey = 97;
    // The hot key works on its release and not while held. It gives 7, the code of a click, with
    // the pointer far from the picture.
    KeyboardInState released(97, 2), held(97, 1);
    EXPECT_EQ(picture.ProcessInput(Input(50, 50, 0, held.Get())), nullptr);
    EXPECT_EQ(picture.ProcessInput(Input(50, 50, 0, released.Get()))->mulCode, 7u);
    picture.SetEnable(false);
    EXPECT_EQ(picture.ProcessInput(Input(12, 12, 0x1)), nullptr);
    EXPECT_EQ(picture.TransformStateIntoID(), KWRWID_NONE);

    KWWidgetMultiPicture<KWUIRendererBitmap> multi;
    multi.Create(L"m", KWGeoBoundingBox2D(0, 0, 0, 0), 0, kPictures);
    const uint32_t ulTarget = Surface(20, 20, 0);
    multi.AttachToDisplay(ulTarget);
    multi.SelectPicture(4);
    EXPECT_EQ(multi.GetPicture(), 4u);
    // Selecting a picture draws nothing by itself. The probe shows the difference until Refresh
    // has put the new picture on the target.
    EXPECT_EQ(multi.ProbeRefresh(0)->mulCode, 1u);
    multi.Refresh();
    EXPECT_EQ(Get(ulTarget, 3, 3), 0x1004);
    EXPECT_EQ(multi.ProbeRefresh(0)->mulCode, 0u);
    multi.SelectPicture(5);
    EXPECT_EQ(multi.ProbeRefresh(0)->mulCode, 1u);
    multi.SetEnable(false);
    multi.Refresh();
    // Picture 5 was selected but the widget was disabled before a refresh, so the target still
    // shows picture 4.
    EXPECT_EQ(Get(ulTarget, 3, 3), 0x1004);
}

TEST_F(WindowTest, TextRendererAndLabel)
{
    FakeFont f0(10), f1(10), f2(12);
    KWUIRendererText text;
    EXPECT_EQ(text.GetWillBeRendered(static_cast<KWResourceWidgetID>(1)), 0u);
    text.SetFont(&f0, &f1, &f2, nullptr);
    EXPECT_EQ(text.mpFont0, &f0);
    EXPECT_EQ(text.mpFont2, &f2);
    // The value is the state plus 1, so that state 0 differs from "nothing drawn". State 3 was
    // given a null font and 4 has none, so both count as nothing.
    const uint32_t aulExpected[] = {1, 2, 3, 0, 0};
    for (int32_t id = 0; id < 5; ++id)
        EXPECT_EQ(text.GetWillBeRendered(static_cast<KWResourceWidgetID>(id)), aulExpected[id]);
    text.mbAlwaysRedraw = true;
    // The unknown value never matches a drawn one, which makes every probe ask for a redraw.
    EXPECT_EQ(text.GetWillBeRendered(static_cast<KWResourceWidgetID>(1)), kRenderedUnknown);
    text.mbAlwaysRedraw = false;

    // No width: one line at the anchor, by the alignment.
    text.mstrText = L"aa bb";  // 19 pixels
    text.SetPosition(KWGeoBoundingBox2D(50, 5, 50, 5));
    struct Anchor
    {
        uint32_t ulAlignment;
        const char* pszDrawn;
    };
    // With the text 19 wide and the margin of 2, centring gives 50 - 9 + 2 = 43, right gives 50 -
    // 19 + 2 = 33 and left gives 50 + 2 = 52. Alignment 4 does not use the anchor and starts from
    // the origin.
    for (const Anchor& a : {Anchor{2, "5: 43:aa 54:bb"}, Anchor{8, "5: 33:aa 44:bb"}, Anchor{1, "5: 52:aa 63:bb"},
                            Anchor{4, "0: 2:aa 13:bb"}})
    {
        // The font keeps recording, so the calls of the row before would show up in Drawn.
        f1.mCalls.clear();
        text.mulAlignment = a.ulAlignment;
        EXPECT_TRUE(text.Render(static_cast<KWResourceWidgetID>(1)));
        EXPECT_EQ(f1.Drawn(), a.pszDrawn) << a.ulAlignment;
    }
    // A box: wrapped, the rest kept; the needed height counts the lines.
    text.SetPosition(KWGeoBoundingBox2D(0, 0, 40, 12));
    text.mulAlignment = 1;
    text.mstrText = L"aaaa bbbb cccccc";
    f2.mCalls.clear();
    EXPECT_TRUE(text.Render(static_cast<KWResourceWidgetID>(2)));
    EXPECT_EQ(f2.Drawn(), "0: 2:aaaa 21:bbbb");
    EXPECT_EQ(text.GetUnrenderedText(), L"cccccc");
    EXPECT_TRUE(f1.mCalls.size() > 0);
    // Just the lines that fit are counted: one of 10 in the box 12 high, and two once the box is
    // 100 high.
    EXPECT_EQ(text.GetNeededHeight(), 10u);
    text.SetPosition(KWGeoBoundingBox2D(0, 0, 40, 100));
    EXPECT_EQ(text.GetNeededHeight(), 20u);
    // The 9 is planted so that the 0 below proves that the draw wrote the slot. A state without a
    // font also records 0, but still answers true.
    text.mulRendered[0] = 9;
    EXPECT_FALSE(text.Render(KWRWID_NONE));
    EXPECT_EQ(text.GetLastRendered(), 0u);
    text.mulRendered[0] = 9;
    EXPECT_TRUE(text.Render(static_cast<KWResourceWidgetID>(3)));  // no font for 3
    EXPECT_EQ(text.GetLastRendered(), 0u);

    // A label is probed once per parity after a change, then no more.
    KWWidgetLabel<KWUIRendererText> label;
    label.Create(L"label", KWGeoBoundingBox2D(0, 0, 40, 20), 0, 0);
    label.mRenderer.SetFont(&f1, &f1, &f1, &f1);
    EXPECT_EQ(label.ProbeRefresh(0), nullptr);
    label.SetText(L"new");
    EXPECT_EQ(label.mRenderer.mstrText, L"new");
    ASSERT_NE(label.ProbeRefresh(0), nullptr);
    // Probe 2 has the parity of probe 0, which has answered already; probe 1 still owes its
    // answer. Each parity needs one redraw before the new text is known on both.
    EXPECT_EQ(label.ProbeRefresh(2), nullptr);
    ASSERT_NE(label.ProbeRefresh(1), nullptr);
    EXPECT_EQ(label.ProbeRefresh(3), nullptr);
    // Restore makes the label answer again although its text is the same.
    label.Restore();
    EXPECT_EQ(label.ProbeRefresh(0)->mulCode, 1u);
    EXPECT_EQ(label.ProcessInput(Input(1, 1, 1)), nullptr);
    label.SetEnable(false);
    EXPECT_EQ(label.TransformStateIntoID(), KWRWID_NONE);
}

TEST_F(WindowTest, SlidingAlpha)
{
    KWUIRendererAlphaConstant alpha;
    EXPECT_EQ(alpha.IncrementSliding(), 100);
    // The slide goes from the third argument to the first, and the fourth is the number of calls
    // to wait before it moves.
    alpha.SetSlidingAlphaLevel(100, true, 0, 0);
    int steps = 0;
    while (alpha.IncrementSliding() < 100 && steps < 50)
        ++steps;
    // The loop does not count the call that ends it, hence the 1 added. Its limit of 50 keeps a
    // slide that never arrives from hanging the test.
    EXPECT_EQ(steps + 1, 12);
    alpha.SetSlidingAlphaLevel(0, false, 100, 2);
    EXPECT_EQ(alpha.IncrementSliding(), 100);  // waiting
    EXPECT_EQ(alpha.IncrementSliding(), 100);
    steps = 0;
    while (alpha.IncrementSliding() > 0 && steps < 50)
        ++steps;
    // Going down takes 15 calls after the two of waiting, against 12 going up, so the two
    // directions have different speeds.
    EXPECT_EQ(steps + 1, 15);
    EXPECT_FALSE(alpha.IsRealPoint(KWGeoPoint2D(1, 1)));

    // Drawn at a level below 100 it blends and is always redrawn.
    const uint32_t ulTarget = Surface(20, 20, 0);
    alpha.AttachHardware(ulTarget);
    alpha.SetPosition(KWGeoBoundingBox2D(0, 0, 0, 0));
    alpha.SetResource(kPictures);
    alpha.SetSlidingAlphaLevel(50, true, 50, 0);
    alpha.mbSlideDone = true;
    EXPECT_TRUE(alpha.Render(static_cast<KWResourceWidgetID>(1)));
    // A blended result depends on what was beneath it, so it is recorded as unknown and drawn
    // again on the next probe. At level 100 below, the picture is opaque and recorded as itself.
    EXPECT_EQ(alpha.GetLastRendered(), kRenderedUnknown);
    alpha.muwAlphaLevel = 100;
    EXPECT_TRUE(alpha.Render(static_cast<KWResourceWidgetID>(1)));
    EXPECT_EQ(alpha.GetLastRendered(), PictureOf(1));
    EXPECT_EQ(Get(ulTarget, 2, 2), 0x1001);
}

// A change of picture collection cross-fades from the old pictures through a
// mixing surface: the old picture at the mix level, the new one over it.
TEST_F(WindowTest, AlphaCrossFade)
{
    constexpr int32_t kOther = 400;
    // The colours differ from the first collection's 0x1000 and up, so one pixel tells which
    // picture was drawn: for state 1, 0x1001 is the old and 0x3001 the new.
    for (uint16_t i = 0; i < 6; ++i)
        mResources.mCollections[kOther].push_back(Picture(8, 6, static_cast<uint16_t>(0x3000 + i)));
    // Which changes of collection start a cross-fade.
    const struct
    {
        const char* pszWhat;
        uint32_t ulFlags;
        uint16_t uwAlpha;
        int32_t slFrom, slTo;
        bool bMixing;
    } changes[] = {
        {"flag set", 1, 100, kPictures, kOther, true},   {"flag clear", 0, 100, kPictures, kOther, false},
        {"same collection", 1, 100, kPictures, kPictures, false}, {"to none", 1, 100, kPictures, 0, false},
        {"from none", 1, 100, -1, kOther, false},       {"invisible", 1, 0, kPictures, kOther, false},
    };
    // A cross-fade needs the flag, a visible level and two different collections. Take one of
    // these away and the change happens at once.
    for (const auto& c : changes)
    {
        KWUIRendererAlphaConstant alpha;
        alpha.mulFlags = c.ulFlags;
        alpha.muwAlphaLevel = c.uwAlpha;
        alpha.SetPosition(KWGeoBoundingBox2D(2, 2, 2, 2));
        if (c.slFrom != -1)
            alpha.SetResource(c.slFrom);
        alpha.SetResource(c.slTo);
        EXPECT_EQ(alpha.mbMixing, c.bMixing) << c.pszWhat;
        if (c.bMixing)
        {
            EXPECT_EQ(alpha.mslPreviousResource, c.slFrom);
            // The mix level is the share of the old picture: it starts at 100 and the fade ends at
            // 0.
            EXPECT_EQ(alpha.muwMixLevel, 100u);
        }
    }

    const uint32_t ulTarget = Surface(20, 20, 0x0042);
    KWUIRendererAlphaConstant alpha;
    alpha.mulFlags = 1;
    alpha.AttachHardware(ulTarget);
    alpha.SetPosition(KWGeoBoundingBox2D(2, 2, 2, 2));
    alpha.SetResource(kPictures);
    // The second collection starts the fade; the first only gave the renderer its size and
    // something to fade from.
    alpha.SetResource(kOther);
    const KWResourceWidgetID one = static_cast<KWResourceWidgetID>(1);
    // Mix level 100: the old picture alone.
    EXPECT_TRUE(alpha.Render(one));
    EXPECT_EQ(Get(ulTarget, 3, 2), 0x1001);
    EXPECT_EQ(Get(ulTarget, 9, 7), 0x1001);
    // The key colour survives the way through the mixing surface, so the corner stays see-through
    // during the fade.
    EXPECT_EQ(Get(ulTarget, 2, 2), 0x0042);  // the keyed corner
    EXPECT_EQ(Get(ulTarget, 10, 2), 0x0042);
    // Half way: the new picture blended at 50 over the old one.
    const uint32_t ulReference = Surface(8, 6, 0x1001);
    // Builds the expected mix by hand, on a surface filled with the old picture's colour. The
    // renderer stands at 2, 2, so pixel 3, 2 here is 5, 4 on the target.
    mpDraw->BlitAlphaConstant(mResources.mCollections[kOther][1], nullptr, ulReference, nullptr, 50, KWDF_COLORKEY);
    alpha.muwMixLevel = 50;
    EXPECT_TRUE(alpha.Render(one));
    EXPECT_EQ(Get(ulTarget, 5, 4), Get(ulReference, 3, 2));
    EXPECT_NE(Get(ulTarget, 5, 4), 0x1001);
    EXPECT_NE(Get(ulTarget, 5, 4), 0x3001);
    EXPECT_TRUE(alpha.mbMixing);
    // Level 0 ends the cross-fade on the new picture.
    alpha.muwMixLevel = 0;
    EXPECT_TRUE(alpha.Render(one));
    EXPECT_FALSE(alpha.mbMixing);
    EXPECT_EQ(Get(ulTarget, 5, 4), 0x3001);
    // The draw that ends the fade still goes through the mixing surface and records it. The next
    // one draws the picture itself, so the recorded value changes once more although the pixels
    // look the same.
    EXPECT_EQ(alpha.GetLastRendered(), alpha.mulMixSurface);
    EXPECT_TRUE(alpha.Render(one));
    EXPECT_EQ(alpha.GetLastRendered(), mResources.mCollections[kOther][1]);
    // An old collection without the state's picture is reported.
    alpha.SetResource(kPictures);
    // The collection being faded from now has no picture for state 1, so the mix cannot be made
    // and the draw fails.
    mResources.mCollections[kOther].resize(1);
    ASSERT_TRUE(alpha.mbMixing);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(alpha.Render(one));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Failed to get resource id = 100"), std::string::npos);
    // Without a fade the old collection is not needed, and the same draw succeeds.
    alpha.ClearMixing();
    EXPECT_TRUE(alpha.Render(one));
}

namespace
{
// A renderer of the test's own: the templates call it by name, so its
// Render and GetWillBeRendered are the ones used; it records the ids.
class FakeRenderer : public KWUIRenderer
{
public:
    bool Render(KWResourceWidgetID id)
    {
        mvDrawn.push_back(static_cast<int32_t>(id));
        // Has to be the value that GetWillBeRendered gives for the same id, or a probe after a
        // refresh would still see a difference. Adding 100 keeps it apart from 0, which stands for
        // nothing drawn.
        mulRendered[mulProbe & 1] = static_cast<uint32_t>(id) + 100;
        return true;
    }
    uint32_t GetWillBeRendered(KWResourceWidgetID id) { return static_cast<uint32_t>(id) + 100; }
    // Just the left half of the 10 wide button counts as hit, so a test can tell this check from
    // the one against the box.
    bool IsRealPoint(const KWGeoPoint2D& point) const { return point.x < 5; }
    std::vector<int32_t> mvDrawn;
};
}  // namespace

TEST_F(WindowTest, TemplatesCallTheirRendererByName)
{
    KWWidgetButton<FakeRenderer> button;
    button.Create(L"b", KWGeoBoundingBox2D(0, 0, 10, 10), 0, 0);
    EXPECT_EQ(button.ProbeRefresh(0)->mulCode, 1u);  // would draw 101, nothing drawn yet
    button.Refresh();
    EXPECT_EQ(button.ProbeRefresh(0)->mulCode, 0u);
    button.ProcessInput(Input(2, 2));   // focused: id 2
    EXPECT_EQ(button.ProbeRefresh(0)->mulCode, 1u);
    button.Refresh();
    // 7, 2 is inside the button's box, so only the renderer's answer can take the focus away and
    // bring the id back to 1.
    EXPECT_EQ(button.ProcessInput(Input(7, 2))->mulCode, 1u);  // the renderer's hit test says outside
    button.Refresh();
    EXPECT_EQ(button.mRenderer.mvDrawn, (std::vector<int32_t>{1, 2, 1}));
}
