// The window stack: routing of input records (capture, edit-mode field,
// windows back to front), the event chain across windows, the tooltip, the
// redraw loop over a background, and the slots that must not dangle.
#include <gtest/gtest.h>

#include <SDL.h>

#include "KWThreadedInput.h"
#include "KWUI.h"
#include "KWWidgetButton.h"
#include "UITestSupport.h"
#include "WidgetTestSupport.h"

using ui_test::FakeFont;
using ui_test::WidgetFixture;

namespace
{
using Button = KWWidgetButton<KWUIRendererBitmap>;

// A window answering with one event of a given code, or a shared record.
class SimpleWindow : public KWFrameWnd
{
public:
    explicit SimpleWindow(uint32_t ulCode, KWUIEvent* pShared = nullptr) : mulCode(ulCode), mpShared(pShared)
    {
        Create(L"simple", KWGeoBoundingBox2D(0, 0, 10, 10), 0);
    }
    KWUIEvent* ProcessInput(const KWUIInput& input) override
    {
        ++mulSeen;
        mLastInput = input;
        KWUIEvent* pEvent = mpShared != nullptr ? mpShared : &mOwn;
        pEvent->mulCode = mulCode;
        pEvent->mpSender = this;
        if (mpShared == nullptr)
            pEvent->msgNext = nullptr;
        return pEvent;
    }
    uint32_t mulCode;
    KWUIEvent* mpShared;
    KWUIEvent mOwn;
    uint32_t mulSeen = 0;
    KWUIInput mLastInput;
};

class StackTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        KWThreadedInput::mpTickSource = &ui_test::TestClock::Now;
        mpUI = new KWUI;
        mpUI->AttachToDisplay(0);
    }
    void TearDown() override
    {
        delete mpUI;
        KWThreadedInput::mpTickSource = &SDL_GetTicks;
        WidgetFixture::TearDown();
    }
    KWUIEvent* Step(float x, float y, bool bLeft = false, bool bRefreshOnly = false)
    {
        SDL_WarpMouse(static_cast<Uint16>(x), static_cast<Uint16>(y));
        mMouse.bLeft = bLeft ? 1 : 0;
        ui_test::TestClock::mulNow += 20;
        return mpUI->InputLoop(mMouse, mKeys, bRefreshOnly);
    }

    KWUI* mpUI = nullptr;
    KWInputMouseState mMouse;
    KWInputKeyboardState mKeys;
};

std::vector<uint32_t> Codes(const KWUIEvent* p)
{
    std::vector<uint32_t> codes;
    for (int i = 0; p != nullptr && i < 100; p = p->msgNext, ++i)
        codes.push_back(p->mulCode);
    return codes;
}
}  // namespace

TEST_F(StackTest, Routing)
{
    SimpleWindow back(30), front(31), other(32);
    EXPECT_TRUE(mpUI->AddWindow(&back));
    EXPECT_FALSE(mpUI->AddWindow(&back));
    mpUI->AddWindow(&front);
    mpUI->AddWindow(&other);
    EXPECT_TRUE(mpUI->SetInputOnWindow(&other, false));
    SimpleWindow stranger(1);
    EXPECT_FALSE(mpUI->SetInputOnWindow(&stranger, false));

    const KWUIEvent* pChain = Step(20, 30);
    EXPECT_EQ(Codes(pChain), (std::vector<uint32_t>{30, 31}));
    EXPECT_EQ(back.mLastInput.mpointPosition, KWGeoPoint2D(20, 30));
    EXPECT_EQ(back.mLastInput.mpInterface, mpUI);
    EXPECT_EQ(back.mLastInput.mpKeyboard, &mpUI->GetKeyboard());

    // Refresh only: the states advance, nobody gets the input.
    EXPECT_EQ(Step(20, 30, true, true), nullptr);
    EXPECT_EQ(back.mulSeen, 1u);
    Step(20, 30, false);
    EXPECT_EQ(back.mLastInput.muwClicks & KWUIMouse::kLeftClick, KWUIMouse::kLeftClick);

    // Capture first, then the edit-mode field, then the windows.
    Button field;
    field.Create(L"field", KWGeoBoundingBox2D(0, 0, 0, 0), 0, kPictures);
    mpUI->SetEditModeField(&field);
    mpUI->SetCapture(&front);
    const uint32_t ulBack = back.mulSeen;
    EXPECT_EQ(Codes(Step(3, 3)), (std::vector<uint32_t>{31}));
    EXPECT_EQ(back.mulSeen, ulBack);
    mpUI->SetCapture(&field);
    EXPECT_EQ(mpUI->GetCapturingWindow(), nullptr);
    EXPECT_EQ(Codes(Step(3, 3)), (std::vector<uint32_t>{0}));
    mpUI->ReleaseCapture();
    EXPECT_EQ(mpUI->GetCapturingWidget(), nullptr);
    EXPECT_EQ(mpUI->GetEditModeField(), &field);
    EXPECT_EQ(Codes(Step(3, 3)), (std::vector<uint32_t>{0}));
    EXPECT_EQ(back.mulSeen, ulBack);
    // A disabled edit-mode field is dropped in the same step.
    field.SetEnable(false);
    EXPECT_EQ(Codes(Step(3, 3)), (std::vector<uint32_t>{30, 31}));
    EXPECT_EQ(mpUI->GetEditModeField(), nullptr);

    mpUI->mbInputEnabled = false;
    EXPECT_EQ(Step(3, 3), nullptr);
    mpUI->mbInputEnabled = true;
    mpUI->MoveToBack(&front);
    EXPECT_EQ(Codes(Step(3, 3)), (std::vector<uint32_t>{31, 30}));
    mpUI->MoveToFront(&front);
    EXPECT_EQ(mpUI->GetWindows().back(), &front);
    EXPECT_FALSE(mpUI->RemoveWindow(&stranger));
    EXPECT_TRUE(mpUI->RemoveWindow(nullptr));
    EXPECT_TRUE(mpUI->GetWindows().empty());
}

// One event record returned by two windows would close the chain on itself.
TEST_F(StackTest, LinkingAnEventTwiceIsFatal)
{
    KWUIEvent shared;
    SimpleWindow a(40, &shared), b(41, &shared);
    mpUI->AddWindow(&a);
    mpUI->AddWindow(&b);
    EXPECT_EXIT(Step(1, 1), ::testing::ExitedWithCode(255), "lpLinkIterator->msgNext != lpEvent");
}

// A window that hangs its record after the chain's end itself: the record is
// already the end's successor when the stack links it.
TEST_F(StackTest, LinkingTheEndsSuccessorIsFatal)
{
    struct Meddler : SimpleWindow
    {
        Meddler(KWUIEvent* pBefore) : SimpleWindow(43), mpBefore(pBefore) {}
        KWUIEvent* ProcessInput(const KWUIInput& input) override
        {
            KWUIEvent* pEvent = SimpleWindow::ProcessInput(input);
            mpBefore->msgNext = pEvent;
            return pEvent;
        }
        KWUIEvent* mpBefore;
    };
    SimpleWindow a(42);
    Meddler b(&a.mOwn);
    mpUI->AddWindow(&a);
    mpUI->AddWindow(&b);
    EXPECT_EXIT(Step(1, 1), ::testing::ExitedWithCode(255), "lpLinkIterator->msgNext != lpEvent");
}

// A widget in two windows of one stack is refused both ways; removing a
// window or deleting a widget clears the capture, edit-mode and hover slots.
TEST_F(StackTest, SlotsNeverDangle)
{
    KWFrameWnd one, two;
    one.Create(L"one", KWGeoBoundingBox2D(0, 0, 100, 100), 0);
    two.Create(L"two", KWGeoBoundingBox2D(0, 0, 100, 100), 0);
    Button shared, other;
    shared.Create(L"shared", KWGeoBoundingBox2D(10, 10, 10, 10), 0, kPictures);
    other.Create(L"other", KWGeoBoundingBox2D(30, 30, 30, 30), 0, kPictures);
    one.AddWidget(&shared);
    mpUI->AddWindow(&one);
    ::testing::internal::CaptureStderr();
    mpUI->AddWindow(&two);
    EXPECT_FALSE(two.AddWidget(&shared));
    mpUI->RemoveWindow(&two);
    EXPECT_TRUE(two.AddWidget(&shared));
    EXPECT_FALSE(mpUI->AddWindow(&two));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Unable to add"), std::string::npos);
    two.DeleteWidget(&shared);
    one.AddWidget(&other);

    struct Case
    {
        const char* pszWhat;
        int slSlot;  // 0 capture widget, 1 capture window, 2 edit-mode field, 3 hovered
        bool bRemoveWindow;
    };
    const Case cases[] = {{"captured widget deleted", 0, false}, {"captured window removed", 1, true},
                          {"edit field deleted", 2, false},      {"edit field's window removed", 2, true},
                          {"hovered widget deleted", 3, false},  {"hovered widget's window removed", 3, true}};
    for (const Case& c : cases)
    {
        mpUI->AddWindow(&one);
        if (!one.HoldsWidget(&shared))
            one.AddWidget(&shared);
        shared.mbHasTooltip = true;
        if (c.slSlot == 0)
            mpUI->SetCapture(&shared);
        else if (c.slSlot == 1)
            mpUI->SetCapture(&one);
        else if (c.slSlot == 2)
            mpUI->SetEditModeField(&shared);
        else
        {
            Step(12, 12);
            ASSERT_EQ(mpUI->GetHoveredObject(), &shared) << c.pszWhat;
        }
        if (c.bRemoveWindow)
            mpUI->RemoveWindow(&one);
        else
            one.DeleteWidget(&shared);
        EXPECT_EQ(mpUI->GetCapturingWidget(), nullptr) << c.pszWhat;
        EXPECT_EQ(mpUI->GetCapturingWindow(), nullptr) << c.pszWhat;
        EXPECT_EQ(mpUI->GetEditModeField(), nullptr) << c.pszWhat;
        EXPECT_EQ(mpUI->GetHoveredObject(), nullptr) << c.pszWhat;
        mpUI->RemoveWindow(&one);
    }
    // A window destroyed while in the stack leaves it.
    {
        KWFrameWnd gone;
        gone.Create(L"gone", KWGeoBoundingBox2D(0, 0, 1, 1), 0);
        mpUI->AddWindow(&gone);
    }
    EXPECT_TRUE(mpUI->GetWindows().empty());
}

TEST_F(StackTest, TooltipShowsFromThe77thStep)
{
    KWFrameWnd window;
    window.Create(L"w", KWGeoBoundingBox2D(0, 0, 100, 100), 0);
    Button a, b;
    a.Create(L"a", KWGeoBoundingBox2D(10, 10, 10, 10), 0, kPictures);
    b.Create(L"b", KWGeoBoundingBox2D(30, 10, 30, 10), 0, kPictures);
    a.mbHasTooltip = b.mbHasTooltip = true;
    a.mstrTooltip = L"tip a";
    window.AddWidget(&a);
    window.AddWidget(&b);
    mpUI->AddWindow(&window);
    for (int i = 1; i <= 76; ++i)
    {
        Step(12, 12);
        ASSERT_FALSE(mpUI->IsTooltipShown()) << i;
    }
    Step(12, 12);
    EXPECT_TRUE(mpUI->IsTooltipShown());
    EXPECT_EQ(mpUI->GetTooltipText(), L"tip a");
    // Another widget restarts the count; the window (no tooltip) hides it.
    Step(32, 12);
    EXPECT_FALSE(mpUI->IsTooltipShown());
    EXPECT_EQ(mpUI->GetHoveredObject(), &b);
    EXPECT_EQ(mpUI->GetHoverCount(), 0u);
    Step(80, 80);
    EXPECT_EQ(mpUI->GetHoveredObject(), nullptr);
    // A window's own tooltip.
    window.mbHasTooltip = true;
    window.mstrTooltip = L"window";
    for (int i = 0; i < 77; ++i)
        Step(80, 80);
    EXPECT_TRUE(mpUI->IsTooltipShown());
    EXPECT_EQ(mpUI->GetTooltipText(), L"window");
}

// Where the tooltip lands: after the cursor, left of the pointer at the
// right edge, wrapped when there is no room on the left, moved up at the
// bottom; its box filled with the widget's colour (0 included).
TEST_F(StackTest, TooltipPlacement)
{
    FakeFont font;
    mpUI->SetFontForTooltip(&font);
    const KWGeoVector2D cursor = KWThreadedInput::GetSize();
    struct Case
    {
        float x, y;
        const wchar_t* pszText;
        float fLeft, fTop, fRight, fBottom;  // the filled box
    };
    const Case cases[] = {
        // "tip" is 10 pixels: a box of 14 with the margins.
        {50, 50, L"tip", 50 + cursor.x, 40 + cursor.y, 64 + cursor.x, 50 + cursor.y},
        {150, 50, L"tip", 136, 40 + cursor.y, 150, 50 + cursor.y},
        {80, 50, L"aaaaaaaaaaaaaaaaaaaa", 80 + cursor.x, 40 + cursor.y, 160, 70 + cursor.y},
        // Measured as one line; only the wrapped box can reach the bottom.
        {80, 119, L"aaaaaaaaaaaaaaaaaaaa", 80 + cursor.x, 90, 160, 120},
    };
    for (uint16_t uwColor : {0x1234, 0x0000})
        for (const Case& c : cases)
        {
            KWFrameWnd window;
            window.Create(L"w", KWGeoBoundingBox2D(0, 0, 160, 120), 0);
            window.mbHasTooltip = false;
            Button wide;
            const uint32_t ulWide = Picture(160, 120, 0x2222);
            mResources.mCollections[500] = {ulWide, ulWide, ulWide, ulWide};
            wide.Create(L"wide", KWGeoBoundingBox2D(0, 0, 0, 0), 0, 500);
            wide.mbHasTooltip = true;
            wide.mstrTooltip = c.pszText;
            wide.mbTooltipFilled = true;
            wide.muwTooltipColor = uwColor;
            window.AddWidget(&wide);
            mpUI->AddWindow(&window);
            for (int i = 0; i < 77; ++i)
                Step(c.x, c.y);
            ASSERT_TRUE(mpUI->IsTooltipShown());
            mpDraw->Fill(0, nullptr, 0x5555, 0);
            font.mCalls.clear();
            mpUI->RefreshLoop(0);
            const int32_t l = static_cast<int32_t>(c.fLeft), t = static_cast<int32_t>(c.fTop);
            const int32_t r = static_cast<int32_t>(c.fRight), b = static_cast<int32_t>(c.fBottom);
            EXPECT_EQ(Get(0, l, t), uwColor) << c.x << "," << c.y;
            EXPECT_EQ(Get(0, r - 1, b - 1), uwColor) << c.x << "," << c.y;
            if (l > 0)
            {
                EXPECT_NE(Get(0, l - 1, t), uwColor) << c.x << "," << c.y;
            }
            if (b < 120)
            {
                EXPECT_NE(Get(0, l, b), uwColor) << c.x << "," << c.y;
            }
            ASSERT_FALSE(font.mCalls.empty());
            EXPECT_EQ(font.mCalls[0].y, c.fTop);
            mpUI->RemoveWindow(&window);
            window.DeleteWidget(nullptr);
        }
}

// Over a background: code 2 restores the background under the widget,
// code 1 redraws it, nothing happens when nothing changed, and a tooltip
// drawn into one buffer is erased when that buffer comes round again.
TEST_F(StackTest, RefreshOverABackground)
{
    const uint32_t ulBackground = Surface(160, 120, 0x0101);
    mpUI->mulBackground = ulBackground;
    FakeFont font;
    mpUI->SetFontForTooltip(&font);
    KWFrameWnd window;
    window.Create(L"w", KWGeoBoundingBox2D(0, 0, 160, 120), 0);
    KWWidgetPicture<KWUIRendererBitmap> picture;
    picture.Create(L"p", KWGeoBoundingBox2D(20, 20, 20, 20), 0, kPictures);
    picture.mbHasTooltip = true;
    picture.mstrTooltip = L"tip";
    picture.mbTooltipFilled = true;
    picture.muwTooltipColor = 0x7777;
    window.AddWidget(&picture);
    mpUI->AddWindow(&window);
    mpDraw->Fill(0, nullptr, 0x5555, 0);

    uint32_t ulRefresh = 0;
    mpUI->Restore(&ulRefresh);
    EXPECT_EQ(ulRefresh, 2u);
    EXPECT_EQ(Get(0, 22, 22), 0x1000);
    EXPECT_EQ(Get(0, 5, 5), 0x0101);
    Put(0, 5, 5, 0x4444);
    mpUI->RefreshLoop(ulRefresh++);
    mpUI->RefreshLoop(ulRefresh++);
    EXPECT_EQ(Get(0, 5, 5), 0x4444);  // nothing changed, nothing drawn
    picture.SetEnable(false);
    mpUI->RefreshLoop(ulRefresh++);
    EXPECT_EQ(Get(0, 22, 22), 0x0101);  // erased

    picture.SetEnable(true);
    for (int i = 0; i < 77; ++i)
        Step(22, 22);
    ASSERT_TRUE(mpUI->IsTooltipShown());
    mpUI->RefreshLoop(ulRefresh++);
    const uint32_t p = mpUI->GetBufferCounter() & 1;
    ASSERT_TRUE(mpUI->IsTooltipDrawn(p));
    const KWGeoBoundingBox2D box = mpUI->GetTooltipBox(p);
    const int32_t x = static_cast<int32_t>(box.GetTopLeft().x), y = static_cast<int32_t>(box.GetTopLeft().y);
    EXPECT_EQ(Get(0, x, y), 0x7777);
    Step(100, 100);  // away: hidden
    mpUI->RefreshLoop(ulRefresh++);
    EXPECT_EQ(Get(0, x, y), 0x7777);  // the other buffer
    mpUI->RefreshLoop(ulRefresh++);
    EXPECT_FALSE(mpUI->IsTooltipDrawn(p));
    EXPECT_EQ(Get(0, x, y), 0x0101);
}

// A box is restored from the background and every widget it meets is drawn
// again whole; the rest of the screen is left as it was.
TEST_F(StackTest, RestoringABox)
{
    const uint32_t ulBackground = Surface(160, 120, 0x0101);
    mpUI->mulBackground = ulBackground;
    KWFrameWnd window;
    window.Create(L"w", KWGeoBoundingBox2D(0, 0, 160, 120), 0);
    KWWidgetPicture<KWUIRendererBitmap> met, away;
    met.Create(L"met", KWGeoBoundingBox2D(20, 20, 20, 20), 0, kPictures);    // (20, 20)-(28, 26)
    away.Create(L"away", KWGeoBoundingBox2D(60, 60, 60, 60), 0, kPictures);  // (60, 60)-(68, 66)
    window.AddWidget(&met);
    window.AddWidget(&away);
    mpUI->AddWindow(&window);
    uint32_t ulRefresh = 0;
    mpUI->Restore(&ulRefresh);
    const uint16_t uwPicture = Get(0, 21, 21);
    ASSERT_NE(uwPicture, 0x0101);
    mpDraw->Fill(0, nullptr, 0x5555, 0);
    KWGeoBoundingBox2D box(16, 16, 22, 22);
    EXPECT_TRUE(mpUI->Restore(box));
    const struct
    {
        int32_t x, y;
        uint16_t uw;
    } pixels[] = {
        {17, 17, 0x0101},      // the background under the box
        {20, 20, 0x0101},      // the picture's keyed corner shows it too
        {21, 21, uwPicture},   // the widget met
        {27, 25, uwPicture},   // ... drawn whole, beyond the box
        {10, 10, 0x5555},      // outside: untouched
        {23, 17, 0x5555},
        {61, 61, 0x5555},      // a widget the box does not meet
    };
    for (const auto& p : pixels)
        EXPECT_EQ(Get(0, p.x, p.y), p.uw) << p.x << "," << p.y;
}

// Destroying a window's widgets clears every slot of the stack that named one.
TEST_F(StackTest, DestroyClearsTheSlots)
{
    for (int slSlot = 0; slSlot < 3; ++slSlot)  // capture, edit-mode field, hovered
    {
        SCOPED_TRACE(slSlot);
        KWFrameWnd window;
        window.Create(L"w", KWGeoBoundingBox2D(0, 0, 100, 100), 0);
        Button* pFirst = new Button;
        Button* pSecond = new Button;
        pFirst->Create(L"first", KWGeoBoundingBox2D(10, 10, 10, 10), 0, kPictures);
        pSecond->Create(L"second", KWGeoBoundingBox2D(40, 40, 40, 40), 0, kPictures);
        pSecond->mbHasTooltip = true;
        window.AddWidget(pFirst);
        window.AddWidget(pSecond);
        window.ExcludeWidget(pFirst);
        mpUI->AddWindow(&window);
        if (slSlot == 0)
            mpUI->SetCapture(pSecond);
        else if (slSlot == 1)
            mpUI->SetEditModeField(pSecond);
        else
        {
            Step(42, 42);
            ASSERT_EQ(mpUI->GetHoveredObject(), pSecond);
        }
        EXPECT_TRUE(window.Destroy());
        EXPECT_EQ(window.GetWidgetIndex(pSecond), -1);
        EXPECT_EQ(mpUI->GetCapturingWidget(), nullptr);
        EXPECT_EQ(mpUI->GetEditModeField(), nullptr);
        EXPECT_EQ(mpUI->GetHoveredObject(), nullptr);
        // The stack goes on without them.
        EXPECT_EQ(Step(42, 42), window.ProcessInput(KWUIInput(KWGeoPoint2D(42, 42))));
        mpUI->RemoveWindow(&window);
    }
}
