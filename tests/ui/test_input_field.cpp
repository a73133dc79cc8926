// The input field: its text and caret, editing from the interface keyboard
// with a fake clock (typing, Shift, repeat, the length limit, Backspace and
// Delete, Return, Escape, a click outside), linked rings, the redraw probe,
// and the renderer (text box, scrolling, suffix, caret picture).
#include <gtest/gtest.h>

#include <SDL.h>

#include "KWInput.h"
#include "KWUI.h"
#include "KWUIInputField.h"
#include "WidgetTestSupport.h"

using ui_test::FakeFont;
using ui_test::WidgetFixture;

namespace
{
using Field = KWWidgetInputField<KWUIRendererInputField>;

class FieldTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        MakePictures();
        mUI.AttachToDisplay(0);
    }
    // Backgrounds 40 x 16 by state, and the caret (2 x 10) as picture 5.
    void MakePictures()
    {
        std::vector<uint32_t> pictures;
        for (uint16_t i = 0; i < 5; ++i)
            pictures.push_back(Picture(40, 16, static_cast<uint16_t>(0x2000 + i)));
        mulCaret = Surface(2, 10, 0xFFFF);
        Put(mulCaret, 0, 0, 31);  // darkens
        Put(mulCaret, 1, 1, mpDraw->GetColorKeyingForSurface(mulCaret));
        pictures.push_back(mulCaret);
        mResources.mCollections[700] = pictures;
    }
    void Make(Field& field, float x = 10, float y = 10)
    {
        field.Create(L"field", KWGeoBoundingBox2D(x, y, x, y), 0, 700);
        field.SetFont(&mFont, &mOther);
        field.AttachToDisplay(0);
        ASSERT_EQ(field.GetPosition().GetWidth(), 40.0f);
    }
    // One input step with the keys down as given, 20 ms after the last.
    KWUIEvent* Step(Field& field, std::initializer_list<uint16_t> keys, float x = 20, float y = 15,
                    uint16_t uwClicks = 0, uint32_t ulElapsed = 20)
    {
        KWInputKeyboardState state;
        for (uint16_t k : keys)
            state[k] = 1;
        return StepWith(field, state, x, y, uwClicks, ulElapsed);
    }
    // Into edit mode by a click: hover, press, release.
    void Edit(Field& field)
    {
        Step(field, {});
        Step(field, {}, 20, 15, KWUIMouse::kLeftDown);
        const KWUIEvent* pEvent = Step(field, {}, 20, 15, KWUIMouse::kLeftClick);
        ASSERT_NE(pEvent, nullptr);
        ASSERT_EQ(pEvent->mulCode, 8u);
        ASSERT_EQ(field.GetState(), 13);
    }
    // Press and release a key (others held), answering the codes of the
    // three steps: down, up, and the step after the release.
    std::vector<uint32_t> Type(Field& field, uint16_t uwKey, std::initializer_list<uint16_t> held = {})
    {
        std::vector<uint32_t> codes;
        for (int i = 0; i < 3; ++i)
        {
            KWInputKeyboardState state;
            for (uint16_t k : held)
                state[k] = 1;
            if (i == 0)
                state[uwKey] = 1;
            for (KWUIEvent* p = StepWith(field, state); p != nullptr; p = p->msgNext)
                codes.push_back(p->mulCode);
        }
        return codes;
    }
    KWUIEvent* StepWith(Field& field, const KWInputKeyboardState& state, float x = 20, float y = 15,
                        uint16_t uwClicks = 0, uint32_t ulElapsed = 20)
    {
        mulNow += ulElapsed;
        mKeyboard.Refresh(state, mulNow);
        KWUIInput input(KWGeoPoint2D(x, y));
        input.muwClicks = uwClicks;
        input.mpKeyboard = &mKeyboard;
        input.mpInterface = &mUI;
        return field.ProcessInput(input);
    }

    KWInput mInput;  // the key-to-character conversion
    KWUIKeyboard mKeyboard{500};
    uint32_t mulNow = 10000;
    FakeFont mFont, mOther;
    KWUI mUI;
    uint32_t mulCaret = 0;
};
}  // namespace

TEST_F(FieldTest, TextAndCaret)
{
    KWUIInputFieldText text;
    text.SetFonts(&mFont, nullptr);
    text.SetText(L"abc");
    EXPECT_EQ(text.GetText(), L"abc");
    EXPECT_EQ(static_cast<const std::wstring&>(text), L"abc");
    EXPECT_EQ(text.GetCaretCharacterPosition(), -1);
    EXPECT_EQ(text.GetCaretPosition(), 0u);
    EXPECT_FALSE(text.RemoveCharacter(0xFFFFFFFFu));  // Backspace at the start
    EXPECT_EQ(text.GetText(), L"abc");
    text.MoveCaret(KWUIInputFieldText::kLeft);
    EXPECT_EQ(text.GetCaretCharacterPosition(), -1);
    text.MoveCaret(KWUIInputFieldText::kRight);
    EXPECT_EQ(text.GetCaretPosition(), 4u);
    EXPECT_TRUE(text.InsertCharacter(L'i'));
    EXPECT_EQ(text.GetText(), L"aibc");
    EXPECT_EQ(text.GetCaretPosition(), 6u);
    EXPECT_EQ(text.GetCaretCharacterPosition(), 1);
    EXPECT_FALSE(text.InsertCharacter(0));
    EXPECT_EQ(text.GetTextFromCaret(KWUIInputFieldText::kLeftwards, 6), L"ai");
    EXPECT_EQ(text.GetTextFromCaret(KWUIInputFieldText::kLeftwards, 5), L"i");
    EXPECT_EQ(text.GetTextFromCaret(KWUIInputFieldText::kRightwards, 7), L"b");
    EXPECT_EQ(text.GetTextFromCaret(KWUIInputFieldText::kRightwards, 100), L"bc");
    EXPECT_TRUE(text.RemoveCharacter(1));  // the caret's own character
    EXPECT_EQ(text.GetText(), L"abc");
    EXPECT_EQ(text.GetCaretCharacterPosition(), 0);
    EXPECT_FALSE(text.RemoveCharacter(3));
    text.MoveCaret(KWUIInputFieldText::kEnd);
    EXPECT_EQ(text.GetCaretCharacterPosition(), 2);
    text.MoveCaret(KWUIInputFieldText::kRight);
    EXPECT_EQ(text.GetCaretCharacterPosition(), 2);
    text.MoveCaret(KWUIInputFieldText::kStart);
    text.ShowCaret(false);
    EXPECT_EQ(text.GetCaretCharacterPosition(), 2);  // hiding moves it to the end too
    text.SaveChanges();
    text.InsertCharacter(L'z');
    text.UndoChanges();
    EXPECT_EQ(text.GetText(), L"abc");
    EXPECT_EQ(text.GetCaretCharacterPosition(), -1);
    text.MoveCaret(KWGeoPoint2D(5, 0));  // inside b's span, 4 to 8
    EXPECT_EQ(text.GetCaretCharacterPosition(), 1);

    // A limit of 5 takes 4 characters.
    KWUIInputFieldText limited;
    limited.SetMaximumLength(5);
    int n = 0;
    while (limited.InsertCharacter(L'x') && n < 10)
        ++n;
    EXPECT_EQ(n, 4);
    EXPECT_EQ(limited.GetNumberOfChar(), 4);
}

TEST_F(FieldTest, Typing)
{
    Field field;
    Make(field);
    field.SetText(L"ab");
    Edit(field);
    EXPECT_EQ(mUI.GetCapturingWidget(), &field);  // captured since the press
    EXPECT_TRUE(field.GetInputText().IsCaretShown());
    EXPECT_EQ(field.GetInputText().GetCaretCharacterPosition(), 1);  // at the end

    EXPECT_EQ(Type(field, SDLK_c), (std::vector<uint32_t>{10}));
    // Shift itself has no character and is reported, as every such key.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Type(field, SDLK_d, {SDLK_LSHIFT}), (std::vector<uint32_t>{10}));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("No conversion for the scan code 304"), std::string::npos);
    EXPECT_EQ(Type(field, SDLK_SPACE), (std::vector<uint32_t>{10}));
    EXPECT_EQ(field.GetText(), L"abcD ");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Type(field, SDLK_F1), (std::vector<uint32_t>{}));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("No conversion for the scan code 282"), std::string::npos);
    EXPECT_EQ(Type(field, SDLK_BACKSPACE), (std::vector<uint32_t>{10}));
    EXPECT_EQ(Type(field, SDLK_LEFT), (std::vector<uint32_t>{10}));
    EXPECT_EQ(Type(field, SDLK_DELETE), (std::vector<uint32_t>{10}));
    EXPECT_EQ(field.GetText(), L"abc");
    EXPECT_EQ(Type(field, SDLK_DELETE), (std::vector<uint32_t>{10}));  // at the end: nothing, still 10
    EXPECT_EQ(Type(field, SDLK_HOME), (std::vector<uint32_t>{10}));
    EXPECT_EQ(Type(field, SDLK_BACKSPACE), (std::vector<uint32_t>{10}));  // at the start
    EXPECT_EQ(field.GetText(), L"abc");
    EXPECT_EQ(Type(field, SDLK_UP), (std::vector<uint32_t>{}));
    EXPECT_EQ(Type(field, SDLK_TAB), (std::vector<uint32_t>{}));

    // Held: once, then after 400 ms every 50 ms.
    field.GetInputText().MoveCaret(KWUIInputFieldText::kEnd);
    std::wstring strBefore = field.GetText();
    Step(field, {SDLK_x});
    for (int i = 0; i < 19; ++i)
        Step(field, {SDLK_x});  // 380 ms: still one
    EXPECT_EQ(field.GetText(), strBefore + L"x");
    Step(field, {SDLK_x}, 20, 15, 0, 30);  // 410 ms: a pulse
    EXPECT_EQ(field.GetText(), strBefore + L"xx");
    Step(field, {SDLK_x}, 20, 15, 0, 20);
    Step(field, {SDLK_x}, 20, 15, 0, 20);
    Step(field, {SDLK_x}, 20, 15, 0, 20);  // 50 ms on: another
    EXPECT_EQ(field.GetText(), strBefore + L"xxx");
    Step(field, {});
    Step(field, {});
}

TEST_F(FieldTest, LeavingEditMode)
{
    Field field;
    Make(field);
    field.SetText(L"old");
    Edit(field);
    Type(field, SDLK_a);
    // Escape restores the text, caret at the end.
    EXPECT_EQ(Type(field, SDLK_ESCAPE), (std::vector<uint32_t>{9}));
    EXPECT_EQ(field.GetText(), L"old");
    EXPECT_EQ(field.GetState(), 0);
    EXPECT_FALSE(field.GetInputText().IsCaretShown());
    EXPECT_EQ(mUI.GetCapturingWidget(), nullptr);

    // Return on an empty text stays; on text: 9 then 2.
    field.SetText(L"");
    Edit(field);
    EXPECT_EQ(Type(field, SDLK_RETURN), (std::vector<uint32_t>{}));
    EXPECT_EQ(field.GetState(), 13);
    Type(field, SDLK_q);
    EXPECT_EQ(Type(field, SDLK_RETURN), (std::vector<uint32_t>{9, 2}));
    EXPECT_EQ(field.GetText(), L"q");
    EXPECT_EQ(field.GetState(), 0);

    // A click outside keeps the typed text.
    Edit(field);
    Type(field, SDLK_w);
    const KWUIEvent* pEvent = Step(field, {}, 200, 200, KWUIMouse::kLeftDown);
    ASSERT_NE(pEvent, nullptr);
    EXPECT_EQ(pEvent->mulCode, 9u);
    EXPECT_EQ(field.GetText(), L"qw");
    EXPECT_EQ(field.GetState(), 0);

    // Entered by the owner: captured, caret at the end, no event.
    field.SetEditMode(&mUI);
    EXPECT_EQ(field.GetState(), 13);
    EXPECT_EQ(mUI.GetCapturingWidget(), &field);
    field.LeaveEditMode(false, &mUI);
    EXPECT_EQ(mUI.GetCapturingWidget(), nullptr);
    field.SetEnable(false);
    EXPECT_EQ(Step(field, {}), nullptr);
    EXPECT_EQ(field.TransformStateIntoID(), 0);
}

TEST_F(FieldTest, LinkedRing)
{
    Field a, b;
    Make(a, 10, 10);
    Make(b, 10, 40);
    a.mpNextLinked = &b;
    b.mpNextLinked = &a;
    b.SetEditMode(&mUI);
    mUI.ReleaseCapture();
    // A click selects a; b, editing, falls back to idle.
    Step(a, {});
    Step(a, {}, 20, 15, KWUIMouse::kLeftDown);
    EXPECT_EQ(Step(a, {}, 20, 15, KWUIMouse::kLeftClick), nullptr);
    EXPECT_EQ(a.GetState(), 2);
    EXPECT_EQ(b.GetState(), 0);
    EXPECT_FALSE(b.GetInputText().IsCaretShown());
    EXPECT_EQ(a.TransformStateIntoID(), 3);
    const KWUIEvent* pEvent = Step(a, {}, 20, 15, KWUIMouse::kLeftSecondClick);
    ASSERT_NE(pEvent, nullptr);
    EXPECT_EQ(pEvent->mulCode, 3u);
    a.SetEditMode(&mUI);
    a.LeaveEditMode(true, &mUI);
    EXPECT_EQ(a.GetState(), 2);
}

TEST_F(FieldTest, ProbeFollowsTextAndCaret)
{
    Field field;
    Make(field);
    field.SetText(L"ab");
    EXPECT_EQ(field.ProbeRefresh(0)->mulCode, 1u);  // first look at parity 0
    field.Refresh();
    EXPECT_EQ(field.ProbeRefresh(2)->mulCode, 0u);
    field.GetInputText().MoveCaret(KWUIInputFieldText::kEnd);
    EXPECT_EQ(field.ProbeRefresh(4)->mulCode, 1u);
    EXPECT_EQ(field.ProbeRefresh(6)->mulCode, 0u);
    EXPECT_EQ(field.ProbeRefresh(1)->mulCode, 1u);  // the other parity has its own memory
}

TEST_F(FieldTest, TextBox)
{
    KWUIRendererInputField renderer;
    renderer.SetPosition(KWGeoBoundingBox2D(10, 10, 50, 26));
    EXPECT_TRUE(renderer.SetTextFieldBox(KWGeoBoundingBox2D(2, 2, 22, 14)));
    EXPECT_EQ(renderer.mboxTextField, KWGeoBoundingBox2D(12, 12, 32, 24));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(renderer.SetTextFieldBox(KWGeoBoundingBox2D(30, 2, 41, 14)));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "Unable to set the new text field box : the relative given box is not inside the widget bounding box"),
              std::string::npos);
    EXPECT_EQ(renderer.mboxTextField, KWGeoBoundingBox2D(12, 12, 32, 24));
    renderer.SetPosition(KWGeoBoundingBox2D(100, 50, 140, 66));
    EXPECT_EQ(renderer.mboxTextField, KWGeoBoundingBox2D(102, 52, 122, 64));
}

// Scrolling keeps the caret in the box; the suffix shows only while the
// caret is hidden and mbShowSuffix is 1; the caret is picture 5 through
// the alpha-keying blit (key 31, level 65), in both pixel formats.
TEST_F(FieldTest, Drawing)
{
    for (int16_t depth : {16, 15})
    {
        ASSERT_TRUE(mpDraw->ForceBitDepth(depth));
        MakePictures();  // again, in this format
        Field field;
        Make(field);
        const uint32_t ulOut = Surface(60, 40, 0x0842), ulReference = Surface(60, 40, 0x0842);
        field.AttachToDisplay(ulOut);
        ASSERT_TRUE(field.mRenderer.SetTextFieldBox(KWGeoBoundingBox2D(2, 2, 22, 14)));  // 20 wide at (12, 12)
        field.SetText(L"abcdefgh");  // 32 pixels
        field.SetEditMode(&mUI);     // caret at the end
        mFont.mCalls.clear();
        EXPECT_TRUE(field.Refresh());
        EXPECT_EQ(mFont.Drawn(), "14: 14:defgh");  // (12 - 8) / 2 below the top, after the margin
        // The reference: the background for state 13 (id 3), the caret at the right edge.
        KWGeoBoundingBox2D back(10, 10, 50, 26), caret(32, 12, 34, 22);
        mpDraw->BlitAlphaKeying(PictureOf(0) + 0, nullptr, ulReference, &back, 31, 50, 1);
        mpDraw->Blit(ulReference, nullptr, ulReference, nullptr, 0);
        const uint32_t ulBack = mResources.mCollections[700][3];
        mpDraw->Fill(ulReference, nullptr, 0x0842, 0);
        mpDraw->BlitAlphaKeying(ulBack, nullptr, ulReference, &back, 31, 50, 1);
        mpDraw->BlitAlphaKeying(mulCaret, nullptr, ulReference, &caret, 31, 65, 1);
        EXPECT_EQ(Snapshot(ulOut), Snapshot(ulReference)) << depth;

        // Caret at the start of the long text: the right part is cut.
        field.GetInputText().MoveCaret(KWUIInputFieldText::kStart);
        mFont.mCalls.clear();
        field.Refresh();
        EXPECT_EQ(mFont.Drawn(), "14: 14:abcde");

        // Suffix: not while editing, not for values other than 1.
        field.mRenderer.mstrSuffix = L"kb";
        for (uint8_t ubShow : {1, 2})
        {
            field.mRenderer.mbShowSuffix = ubShow;
            field.LeaveEditMode(true, &mUI);
            mFont.mCalls.clear();
            field.Refresh();
            const bool bSuffix = mFont.Drawn().find("kb") != std::string::npos;
            EXPECT_EQ(bSuffix, ubShow == 1);
            if (bSuffix)
            {
                EXPECT_NE(mFont.Drawn().find(" 20:kb"), std::string::npos) << mFont.Drawn();  // 32 - (8 + 6), then the margin
            }
            field.SetEditMode(&mUI);
            mFont.mCalls.clear();
            field.Refresh();
            EXPECT_EQ(mFont.Drawn().find("kb"), std::string::npos);
        }

        // No caret picture: reported, false.
        mResources.mCollections[700].resize(5);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(field.Refresh());
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("Unable to retrieve a resource for the input field renderer"),
                  std::string::npos);
        // Disabled: the background only, and false.
        field.SetEnable(false);
        mOther.mCalls.clear();
        EXPECT_FALSE(field.Refresh());
        EXPECT_TRUE(mOther.mCalls.empty());
        mpDraw->DeleteSurface(ulOut);
        mpDraw->DeleteSurface(ulReference);
    }
}

// The centred variant: no scrolling, the joined text centred in the box at
// its top, no suffix, the caret at the box's left edge plus its position.
TEST_F(FieldTest, CentredDrawing)
{
    using Centred = KWWidgetInputField<KWUIRendererInputFieldCenter>;
    Centred field;
    field.Create(L"centred", KWGeoBoundingBox2D(10, 10, 10, 10), 0, 700);
    field.SetFont(&mFont, &mOther);
    const uint32_t ulOut = Surface(60, 40, 0x0842), ulReference = Surface(60, 40, 0x0842);
    field.AttachToDisplay(ulOut);
    ASSERT_TRUE(field.mRenderer.SetTextFieldBox(KWGeoBoundingBox2D(2, 2, 22, 14)));  // 20 wide at (12, 12), centre 22
    field.mRenderer.mstrSuffix = L"kb";
    field.mRenderer.mbShowSuffix = 1;
    const struct
    {
        const wchar_t* pszText;
        int32_t slCaretFromStart;  // -1: at the end
        const char* pszDrawn;      // the text renderer's margin of 2 follows the start
        float fCaret;
    } cases[] = {
        {L"abc", -1, "12: 18:abc", 24},              // 12 wide: from 22 - 6
        {L"abcdefgh", 3, "12: 14:abcde", 24},        // left within 12, right within 8
        {L"abcdefgh", -1, "12: 8:abcdefgh", 44},     // left within 32, nothing right
        {L"abcdefgh", 0, "12: 14:abcde", 12},        // nothing left, right within 20
    };
    for (const auto& c : cases)
    {
        field.SetText(c.pszText);
        field.SetEditMode(&mUI);
        if (c.slCaretFromStart < 0)
            field.GetInputText().MoveCaret(KWUIInputFieldText::kEnd);
        else
        {
            field.GetInputText().MoveCaret(KWUIInputFieldText::kStart);
            for (int32_t sl = 0; sl < c.slCaretFromStart; ++sl)
                field.GetInputText().MoveCaret(KWUIInputFieldText::kRight);
        }
        mFont.mCalls.clear();
        EXPECT_TRUE(field.Refresh());
        EXPECT_EQ(mFont.Drawn(), c.pszDrawn);
        KWGeoBoundingBox2D back(10, 10, 50, 26), caret(c.fCaret, 12, c.fCaret + 2, 22);
        mpDraw->Fill(ulReference, nullptr, 0x0842, 0);
        mpDraw->BlitAlphaKeying(mResources.mCollections[700][3], nullptr, ulReference, &back, 31, 50, 1);
        mpDraw->BlitAlphaKeying(mulCaret, nullptr, ulReference, &caret, 31, 65, 1);
        EXPECT_EQ(Snapshot(ulOut), Snapshot(ulReference)) << c.pszDrawn;
        mpDraw->Fill(ulOut, nullptr, 0x0842, 0);
    }
    // Not editing: no caret and still no suffix.
    field.LeaveEditMode(true, &mUI);
    mFont.mCalls.clear();
    EXPECT_TRUE(field.Refresh());
    EXPECT_EQ(mFont.Drawn().find("kb"), std::string::npos);
    // Disabled: the background only.
    field.SetEnable(false);
    mOther.mCalls.clear();
    EXPECT_FALSE(field.Refresh());
    EXPECT_TRUE(mOther.mCalls.empty());
}
