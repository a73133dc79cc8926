// The pseudo-slider over a test step widget with the "next step" link:
// layout and ring, tracking, the three input states, the steps' copy of
// the input, probes, and sliders without steps or with steps of no width.
#include <gtest/gtest.h>

#include "KWWidgetPseudoSlider.h"
#include "KWWidgetRendered.h"
#include "WidgetTestSupport.h"

using ui_test::WidgetFixture;

namespace
{
class TestStep : public KWWidgetRendered<KWUIRendererBitmap>
{
public:
    KWResourceWidgetID TransformStateIntoID() override { return static_cast<KWResourceWidgetID>(1); }
    KWUIEvent* ProcessInput(const KWUIInput& input) override
    {
        mvClicks.push_back(input.muwClicks);
        mLast = input.mpointPosition;
        return Report(0);
    }
    bool Refresh() override
    {
        ++mulRefreshed;
        return true;
    }
    KWUIProbe* ProbeRefresh(uint32_t ulProbe) override
    {
        KWWidgetRendered<KWUIRendererBitmap>::ProbeRefresh(ulProbe);
        mProbe.mulCode = mulCode;
        return mbAnswer ? &mProbe : nullptr;
    }

    TestStep* mpNextStep = nullptr;
    std::vector<uint16_t> mvClicks;
    KWGeoPoint2D mLast;
    uint32_t mulRefreshed = 0;
    uint32_t mulCode = 0;
    bool mbAnswer = true;
};

class Slider : public KWWidgetPseudoSlider<TestStep>
{
public:
    KWResourceWidgetID TransformStateIntoID() override { return KWRWID_NONE; }
    bool SetResource(int32_t) override { return true; }
    bool SetText(const std::wstring&) override { return true; }
    bool Create(const std::wstring&, const KWGeoBoundingBox2D&, uint32_t, int32_t) override { return true; }
    uint32_t GenerateCode(KWResourceWidgetID) override { return 0; }
    using KWWidgetPseudoSlider<TestStep>::Create;
    void SetState(KWUIState state) { mState = state; }
};

class SliderTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        mResources.mCollections[600] = {Picture(20, 10, 0x1111), Picture(20, 10, 0x2222)};
        mUI.AttachToDisplay(0);
    }
    KWUIInput In(float x, float y, uint16_t uwClicks = 0)
    {
        KWUIInput input = Input(x, y, uwClicks);
        input.mpInterface = &mUI;
        return input;
    }
    // Three steps of 20 pixels from x 100.
    void Make(Slider& slider, uint32_t ulSteps = 3, int32_t slResource = 600)
    {
        ASSERT_TRUE(slider.Create(L"slider", KWGeoBoundingBox2D(100, 50, 100, 50), 0, slResource, nullptr, ulSteps));
    }
    KWUI mUI;
};

int32_t CodeOf(const KWUIEvent* p)
{
    return p == nullptr ? -1 : static_cast<int32_t>(p->mulCode);
}
}  // namespace

TEST_F(SliderTest, StepsInARing)
{
    Slider slider;
    Make(slider);
    EXPECT_EQ(slider.GetPosition(), KWGeoBoundingBox2D(100, 50, 160, 60));
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(slider.GetStep(i)->GetPosition().GetTopLeft(), KWGeoPoint2D(100.0f + 20.0f * i, 50));
        EXPECT_EQ(slider.GetStep(i)->mpNextStep, slider.GetStep((i + 1) % 3));
    }
    slider.SetPosition(KWGeoBoundingBox2D(0, 0, 5, 5));
    EXPECT_EQ(slider.GetPosition(), KWGeoBoundingBox2D(0, 0, 60, 10));  // the size is kept
    EXPECT_EQ(slider.GetStep(2)->GetPosition().GetTopLeft(), KWGeoPoint2D(40, 0));
    slider.SetPosition(KWGeoPoint2D(100, 50));
    EXPECT_EQ(slider.GetStep(1)->GetPosition().GetTopLeft(), KWGeoPoint2D(120, 50));
}

TEST_F(SliderTest, TrackingAndStates)
{
    struct Step
    {
        float x, y;
        uint16_t uwClicks;
        int32_t slCode;
        KWUIState state;
        uint32_t ulStep;
    };
    const Step steps[] = {
        {145, 55, 0x40, -1, 0, 0},   // idle, button held: nothing
        {200, 55, 0, -1, 0, 0},      // idle, outside
        {145, 55, 0, 0, 1, 2},       // enters: 0, step 2
        {150, 55, 0, -1, 1, 2},      // same step: nothing
        {125, 55, 0, 16, 1, 1},      // another step: 16
        {175, 55, 0, 16, 0, 3},      // out to the right: step 3, beyond the count
        {105, 55, 0, 0, 1, 0},
        {95, 55, 0, -1, 0, 0},       // left of the box: step 0 (no change)
        {145, 55, 0, 0, 1, 2},
        {145, 55, 0x40, -1, 2, 2},   // pressed: dragging
        {300, 90, 0x40, -1, 2, 2},   // held to the last step
        {40, 55, 0x40, 16, 2, 0},    // held to the first step
        {130, 55, 0x1, 16, 1, 1},    // released on a new step: 16, not 2
        {130, 55, 0x40, -1, 2, 1},
        {130, 90, 0x1, 2, 0, 1},     // released below the row, same step: 2
    };
    Slider slider;
    Make(slider);
    for (const Step& s : steps)
    {
        const int32_t slCode = CodeOf(slider.ProcessInput(In(s.x, s.y, s.uwClicks)));
        EXPECT_EQ(slCode, s.slCode) << s.x << " " << s.uwClicks;
        EXPECT_EQ(slider.GetState(), s.state) << s.x << " " << s.uwClicks;
        EXPECT_EQ(slider.GetCurrentStep(), s.ulStep) << s.x << " " << s.uwClicks;
        EXPECT_EQ(mUI.GetCapturingWidget() == &slider, slider.GetState() == 2) << s.x;
    }
    // Dragged past the edges, the steps saw positions inside the row.
    slider.SetState(2);
    slider.ProcessInput(In(500, 500, 0x40));
    EXPECT_EQ(slider.GetStep(0)->mLast, KWGeoPoint2D(150, 55));
    slider.ProcessInput(In(100, 50, 0x40));
    EXPECT_EQ(slider.GetStep(0)->mLast, KWGeoPoint2D(110, 55));
    slider.SetState(7);
    EXPECT_EQ(slider.ProcessInput(In(145, 55)), nullptr);
}

TEST_F(SliderTest, StepsGetTheInputWithoutTheRightButton)
{
    Slider slider;
    Make(slider);
    slider.ProcessInput(In(145, 55, 0x2 | 0x80 | 0x8));
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(slider.GetStep(i)->mvClicks, (std::vector<uint16_t>{0x8}));
    slider.ProcessInput(In(500, 55, 0xFFFF));  // focused, even outside
    EXPECT_EQ(slider.GetStep(1)->mvClicks.back(), 0xFFFF & ~0x82);
}

TEST_F(SliderTest, ProbesAndRefresh)
{
    Slider slider;
    Make(slider);
    for (uint32_t i = 0; i < 3; ++i)
        slider.GetStep(i)->mbAnswer = false;
    EXPECT_EQ(slider.ProbeRefresh(0), nullptr);
    slider.GetStep(0)->mbAnswer = true;
    slider.GetStep(1)->mbAnswer = true;
    slider.GetStep(1)->mulCode = 3;
    const KWUIProbe* pProbe = slider.ProbeRefresh(0);
    ASSERT_NE(pProbe, nullptr);
    EXPECT_EQ(pProbe->mulCode, 3u);
    EXPECT_EQ(pProbe->mpWidget, &slider);
    EXPECT_EQ(pProbe->mBox, KWGeoBoundingBox2D(0, 0, 0, 0));
    slider.GetStep(1)->mulCode = 0;
    EXPECT_EQ(slider.ProbeRefresh(0)->mulCode, 1u);  // at least 1 when any answered
    slider.Refresh();
    // Step 0 and 1 answered 0: skipped; step 2 gave no probe: drawn.
    EXPECT_EQ(slider.GetStep(0)->mulRefreshed, 0u);
    EXPECT_EQ(slider.GetStep(1)->mulRefreshed, 0u);
    EXPECT_EQ(slider.GetStep(2)->mulRefreshed, 1u);
}

// No step, or steps of no width: nothing divides by zero.
TEST_F(SliderTest, NoStepsAndEmptySteps)
{
    Slider none;
    Make(none, 0);
    EXPECT_EQ(none.GetNumberOfSteps(), 0u);
    EXPECT_EQ(none.GetPosition(), KWGeoBoundingBox2D(100, 50, 100, 50));
    for (uint16_t uwClicks : {0x0, 0x40, 0x40, 0x1})
        none.ProcessInput(In(100, 50, uwClicks));
    EXPECT_EQ(none.ProbeRefresh(0), nullptr);
    none.Refresh();

    mResources.mCollections[601] = {0, 0};  // pictures of no size
    Slider flat;
    Make(flat, 2, 601);
    EXPECT_EQ(flat.GetStep(1)->GetPosition().GetWidth(), 0.0f);
    for (uint16_t uwClicks : {0x0, 0x40, 0x40, 0x1})
        flat.ProcessInput(In(100, 50, uwClicks));
    EXPECT_EQ(flat.GetCurrentStep(), 0u);
}
