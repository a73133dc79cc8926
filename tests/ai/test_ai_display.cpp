// The brains' debug drawings read back through a recorder in place of the
// screen: the log's texts and boxes, the timers, the screen remarks and how
// they age, the frame above an NPC, outlines, filled boxes and colours;
// and once without the recorder, on a headless screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BrainTestSupport.h"
#include "KWDrawManager.h"
#include "RZArtificialIntelligenceDisplay.h"
#include "RZDrawManager.h"

using AI = RZArtificialIntelligence;
using brain_test::BrainWorld;
using brain_test::TestBrain;

namespace
{
// The box is kept as four plain floats, so that whole lists of texts can be compared and printed.
// Exact equality works because the expected places are small whole numbers, which a float holds
// exactly.
struct Text
{
    std::wstring mstr;
    float mfLeft, mfTop, mfRight, mfBottom;
    uint32_t mulMode;
    bool operator==(const Text& o) const
    {
        return mstr == o.mstr && mfLeft == o.mfLeft && mfTop == o.mfTop && mfRight == o.mfRight &&
               mfBottom == o.mfBottom && mulMode == o.mulMode;
    }
};
// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages. The
// wide characters are narrowed one by one, which suits the ASCII texts of these tests and would
// garble others.
void PrintTo(const Text& t, std::ostream* pOut)
{
    *pOut << std::string(t.mstr.begin(), t.mstr.end()) << " (" << t.mfLeft << "," << t.mfTop << ")-(" << t.mfRight
          << "," << t.mfBottom << ") mode " << t.mulMode;
}

// 'o' an outline, 'f' a fill (both corner to corner), 'l' a line from a to b.
struct Shape
{
    char mcKind;
    float mfA, mfB, mfC, mfD;
    uint16_t muwColor;
    bool operator==(const Shape& o) const
    {
        return mcKind == o.mcKind && mfA == o.mfA && mfB == o.mfB && mfC == o.mfC && mfD == o.mfD &&
               muwColor == o.muwColor;
    }
};
void PrintTo(const Shape& s, std::ostream* pOut)
{
    *pOut << s.mcKind << " (" << s.mfA << "," << s.mfB << ")-(" << s.mfC << "," << s.mfD << ") 0x" << std::hex
          << s.muwColor;
}

// The recorder is the display's output while it lives: the constructor registers it, and the
// destructor resets the pointer to null, not to an earlier output. So keep one at a time.
class Recorder : public RZAIDisplayOutput
{
public:
    Recorder() { mpOutput = this; }
    ~Recorder() override { mpOutput = nullptr; }
    void RenderText(const std::wstring& str, const KWGeoBoundingBox2D& box, uint32_t ulMode) override
    {
        mvecTexts.push_back({str, box.GetTopLeft().x, box.GetTopLeft().y, box.GetBottomRight().x,
                             box.GetBottomRight().y, ulMode});
    }
    void DrawBoundingBox(KWDrawManager&, const KWGeoBoundingBox2D& box, uint16_t uwColor) override
    {
        Add('o', box, uwColor);
    }
    void Fill(KWDrawManager&, const KWGeoBoundingBox2D& box, uint16_t uwColor) override { Add('f', box, uwColor); }
    void DrawLine(KWDrawManager&, const KWGeoPoint2D& a, const KWGeoPoint2D& b, uint16_t uwColor) override
    {
        mvecShapes.push_back({'l', a.x, a.y, b.x, b.y, uwColor});
    }
    std::vector<std::wstring> Strings() const
    {
        std::vector<std::wstring> vec;
        for (const Text& t : mvecTexts)
            vec.push_back(t.mstr);
        return vec;
    }
    std::vector<Text> mvecTexts;
    std::vector<Shape> mvecShapes;

private:
    void Add(char c, const KWGeoBoundingBox2D& box, uint16_t uwColor)
    {
        mvecShapes.push_back(
            {c, box.GetTopLeft().x, box.GetTopLeft().y, box.GetBottomRight().x, box.GetBottomRight().y, uwColor});
    }
};

// Stands in as the profile manager for its lifetime. Without one the pointer is null and the log
// is laid out for a width of 800.
class ScreenWidth : public RZAIPlayerProfileManager
{
public:
    explicit ScreenWidth(int32_t slWidth) : mslWidth(slWidth) { mpManager = this; }
    ~ScreenWidth() override { mpManager = nullptr; }
    int32_t GetScreenWidth() const override { return mslWidth; }
    int32_t mslWidth;
};

class AIDisplay : public ::testing::Test, public BrainWorld
{
protected:
    AIDisplay()
    {
        mNPC.GiveState();
        // The remark list and the speech switch are static and outlive a test. The list is
        // therefore emptied at both ends and the switch turned off afterwards, or leftovers would
        // be drawn in the next test.
        AI::mlistScreenRemarks.Clear();
    }
    ~AIDisplay() override
    {
        AI::mlistScreenRemarks.Clear();
        AI::mbSpeechDisplay = false;
    }
    TestBrain& B() { return Brain(mNPC); }
    void Log(RZlogLineType kind, uint32_t ulValue, uint32_t ulFrame = 0)
    {
        B().mlistLogLines.InsertLast(RZlogLine{kind, ulValue, ulFrame});
    }
    // A log line's text box at the default screen width of 800.
    static Text Line(const std::wstring& str, float fX, float fY) { return {str, fX, fY, 770.0f, fY + 20.0f, 1}; }

    npc_test::NPC mNPC;
    Recorder mRecorder;
};

// Rows start at 30 and lie 16 apart, so the fifteenth is at 30 + 14 x 16 = 254. The log holds a
// state change, so no substate header appears and the oldest line is kept.
TEST_F(AIDisplay, EveryKindOfLogLineHasItsTextAndPlaceAfterTheBlipAndThenTheTimers)
{
    mWorld.mulTick = 1000;
    mNPC.SetBlipDisplayedAfterBang();
    Log(LOGLINE_REMARK_FINISHED, 0, 90);  // before any remark start
    Log(LOGLINE_STIMULUS_RECEIVED, EVENT_HEAR, 95);
    Log(LOGLINE_STIMULUS_REFUSED, 3);
    Log(LOGLINE_STATE_CHANGE, SUBSTATE_DEFAULT_ONPOST);
    Log(LOGLINE_DECISION, DECISION_CASSOS);
    Log(LOGLINE_DECISION, 11);
    // The finish at frame 130 is measured from this start at 100, which gives 30 frames; the
    // refusal logged in between does not disturb it.
    Log(LOGLINE_REMARK_STARTED, 13, 100);
    Log(LOGLINE_REMARK_REFUSED, 7);
    Log(LOGLINE_REMARK_FINISHED, 0, 130);
    Log(LOGLINE_TIMER_LAUNCHED, 70);
    Log(LOGLINE_CUSTOM, 0);
    Log(static_cast<RZlogLineType>(9), 0);
    B().mbTimerArmed = true;
    // Timers show the deadline less the tick: 1042 - 1000 = 42. The macro timer's 997 - 1000 has
    // to come out as -3, so a difference that wrapped round as unsigned would fail here.
    B().mulTimerDeadline = 1042;
    B().mbMacroTimerArmed = true;
    B().mulMacroTimerDeadline = 997;  // overdue

    B().DisplayLog();
    const std::vector<Text> expected = {
        Line(L"Blip Alpha: 100", 20, 30),
        Line(L"Speak finished after ??? frames", 50, 46),
        Line(L"Event in frame 95: EVENT-HEAR", 20, 62),
        Line(L"     refused! Code #3", 50, 78),
        Line(L"State change: SUBSTATE-DEFAULT-ONPOST", 50, 94),
        Line(L"Decision: DECISION-CASSOS", 50, 110),
        Line(L"Decision: DECISION-???", 50, 126),
        Line(L"Speak: \"But... He's dead!\"", 50, 142),
        Line(L"Speak impossible! Code #7", 50, 158),
        Line(L"Speak finished after 30 frames", 50, 174),
        Line(L"Timer launched: 70 frames", 50, 190),
        Line(L"Custom log point 0", 50, 206),
        Line(L"unknown log entry", 50, 222),
        Line(L"Timer: 42", 5, 238),
        Line(L"Macro Timer: -3", 5, 254),
    };
    EXPECT_EQ(mRecorder.mvecTexts, expected);
    EXPECT_TRUE(mRecorder.mvecShapes.empty());
}

TEST_F(AIDisplay, WithoutAStateChangeTheSubstateHeadsTheLogAndTheOldestLineIsLeftOut)
{
    ScreenWidth width(1024);
    B().mCurrentSubstate = SUBSTATE_SEEKING_SEEKPOINT;
    // This is the oldest line and is missing from the expected list; the substate in brackets
    // takes the row below the blip instead.
    Log(LOGLINE_STIMULUS_RECEIVED, EVENT_VIEW, 5);
    Log(LOGLINE_STIMULUS_REFUSED, 9);
    Log(LOGLINE_STIMULUS_RECEIVED, EVENT_TIMER, 6);
    B().mbMacroTimerArmed = true;
    B().mulMacroTimerDeadline = 20;
    B().DisplayLog();
    // The text box ends 30 short of the screen's right edge: 1024 - 30 = 994, against 800 - 30 =
    // 770 in Line.
    const auto At = [](const std::wstring& str, float fX, float fY) {
        return Text{str, fX, fY, 994.0f, fY + 20.0f, 1};
    };
    const std::vector<Text> expected = {
        At(L"Blip Alpha: 0", 20, 30),
        At(L"[SUBSTATE-SEEKING-SEEKPOINT]", 20, 46),
        At(L"     refused! Code #9", 50, 62),
        At(L"Event in frame 6: EVENT-TIMER", 20, 78),
        At(L"Macro Timer: 20", 5, 94),
    };
    EXPECT_EQ(mRecorder.mvecTexts, expected);

    // An empty log still shows its header; a remark start left out is not seen.
    mRecorder.mvecTexts.clear();
    B().mlistLogLines.Clear();
    Log(LOGLINE_REMARK_STARTED, 2, 10);
    Log(LOGLINE_REMARK_FINISHED, 0, 40);
    B().mbMacroTimerArmed = false;
    B().DisplayLog();
    EXPECT_EQ(mRecorder.Strings(), (std::vector<std::wstring>{L"Blip Alpha: 0", L"[SUBSTATE-SEEKING-SEEKPOINT]",
                                                              L"Speak finished after ??? frames"}));
}

TEST_F(AIDisplay, ScreenRemarksAgeEachFrameAndGoOnceTheirCountIsSpent)
{
    const auto Remark = [](uint16_t uwFrames, const wchar_t* pszSpeaker, RZremark remark) {
        AI::mlistScreenRemarks.InsertLast(AI::RZscreenRemark{uwFrames, pszSpeaker, remark});
    };
    Remark(2, L"Ann", 5);
    Remark(0, L"Bob", 4);  // already spent: goes at once instead of wrapping round
    Remark(1, L"Cid", 27);

    // Speech display off: nothing is drawn and nothing ages.
    AI::DisplayScreenRemarks();
    EXPECT_TRUE(mRecorder.mvecTexts.empty());
    EXPECT_EQ(AI::mlistScreenRemarks.Size(), 3);

    AI::mbSpeechDisplay = true;
    AI::DisplayScreenRemarks();
    // The spent record is dropped before drawing and leaves no empty row: Cid stands at 46, 16
    // below Ann.
    EXPECT_EQ(mRecorder.mvecTexts, (std::vector<Text>{{L"(Ann) Alert!", 20, 30, 750, 50, 2},
                                                      {L"(Cid) Blablabla", 20, 46, 750, 66, 2}}));
    ASSERT_EQ(AI::mlistScreenRemarks.Size(), 2);
    EXPECT_EQ(AI::mlistScreenRemarks.Get(0).muwFramesLeft, 1u);
    EXPECT_EQ(AI::mlistScreenRemarks.Get(1).muwFramesLeft, 0u);

    // A record is drawn as many frames as it had left.
    mRecorder.mvecTexts.clear();
    // The first pass draws Ann and drops Cid, whose count is 0; the second drops Ann. Hence one
    // text from two passes.
    AI::DisplayScreenRemarks();
    AI::DisplayScreenRemarks();
    EXPECT_EQ(mRecorder.Strings(), (std::vector<std::wstring>{L"(Ann) Alert!"}));
    EXPECT_EQ(AI::mlistScreenRemarks.Size(), 0);
}

TEST_F(AIDisplay, ATextLongerThanTheBufferIsCutToIt)
{
    AI::mbSpeechDisplay = true;
    AI::mlistScreenRemarks.InsertLast(AI::RZscreenRemark{1, std::wstring(3000, L'x'), 0});
    AI::DisplayScreenRemarks();
    ASSERT_EQ(mRecorder.mvecTexts.size(), 1u);
    // The cut text is 1 + 1022 = 1023 characters long, opening bracket included. The name alone is
    // longer than that, so the closing bracket and the remark are lost.
    EXPECT_EQ(mRecorder.mvecTexts[0].mstr, L"(" + std::wstring(1022, L'x'));
}

TEST_F(AIDisplay, ColoursArePackedForFifteenAndSixteenBitsOnly)
{
    struct Case
    {
        uint8_t r, g, b;
        uint16_t uwDepth, uwExpected;
    };
    // At 16 bits red, green and blue keep 5, 6 and 5 bits: 0x12, 0x34, 0x56 become 2, 13 and 10,
    // so 0x1000 + 0x1A0 + 0xA = 0x11AA. At 15 bits green keeps 5 too: 0x800 + 0xC0 + 0xA = 0x8CA.
    // The colour 7, 3, 7 lies wholly in the dropped bits and gives 0.
    for (const Case& c : {Case{255, 255, 255, 16, 0xFFFF}, Case{255, 255, 255, 15, 0x7FFF},
                          Case{255, 255, 255, 24, 0}, Case{255, 255, 255, 32, 0}, Case{0x12, 0x34, 0x56, 16, 0x11AA},
                          Case{0x12, 0x34, 0x56, 15, 0x08CA}, Case{7, 3, 7, 16, 0}})
    {
        SCOPED_TRACE(c.uwDepth);
        EXPECT_EQ(AI::Color(c.r, c.g, c.b, c.uwDepth), c.uwExpected);
    }
}

// The boxes need the draw manager's depth; its screen is never drawn on here.
class AIDisplayBoxes : public AIDisplay
{
protected:
    // Opened in SetUp and not in the constructor, because a fatal assertion needs a function that
    // returns void; if it fails, the test body is skipped.
    void SetUp() override { ASSERT_TRUE(mDraw.OpenScreen(320, 240, 1)); }
    static uint16_t C(uint8_t r, uint8_t g, uint8_t b) { return AI::Color(r, g, b, 16); }
    KWDrawManager mDraw{false};
};

TEST_F(AIDisplayBoxes, OutlinesGrowByTheirThicknessAndOneMoreLeftAndUpWithTheShadowFirst)
{
    KWGeoBoundingBox2D box(10, 20, 30, 40);
    AI::DrawOutline(&box, 200, 100, 50, &mDraw, 2, true);
    AI::DrawOutline(&box, 200, 100, 50, &mDraw, 0, false);
    AI::DrawOutline(nullptr, 200, 100, 50, &mDraw, 0, false);
    AI::DrawOutline(&box, 200, 100, 50, nullptr, 0, false);
    // For thickness 2 the left edge is 10 - 2 - 1 = 7, the top 17, the right 30 + 2 = 32 and the
    // bottom 42. The shadow is that box moved one right and down in 0.7 of the colour: 200, 100,
    // 50 gives 140, 70, 35. The calls with a null box or a null manager add nothing.
    EXPECT_EQ(mRecorder.mvecShapes, (std::vector<Shape>{{'o', 8, 18, 33, 43, C(140, 70, 35)},
                                                        {'o', 7, 17, 32, 42, C(200, 100, 50)},
                                                        {'o', 9, 19, 30, 40, C(200, 100, 50)}}));
}

TEST_F(AIDisplayBoxes, ABevelledBoxHasLightLeftAndTopEdgesCappedAndDarkBottomAndRightOnes)
{
    KWGeoBoundingBox2D box(10, 20, 30, 40);
    AI::FillBox(&box, 200, 100, 50, &mDraw, false);
    ASSERT_EQ(mRecorder.mvecShapes, (std::vector<Shape>{{'f', 10, 20, 30, 40, C(200, 100, 50)}}));
    mRecorder.mvecShapes.clear();
    AI::FillBox(&box, 200, 100, 50, &mDraw, true);
    // The light edge is 1.5 times the colour and capped, so 200 x 1.5 = 300 becomes 255; the dark
    // edge is 0.7 times the colour.
    const uint16_t uwLight = C(255, 150, 75), uwDark = C(140, 70, 35);
    EXPECT_EQ(mRecorder.mvecShapes,
              (std::vector<Shape>{{'f', 10, 20, 30, 40, C(200, 100, 50)}, {'l', 10, 20, 10, 40, uwLight},
                                  {'l', 10, 20, 30, 20, uwLight}, {'l', 10, 40, 30, 40, uwDark},
                                  {'l', 30, 20, 30, 40, uwDark}}));
}

TEST_F(AIDisplayBoxes, TheFrameAboveTheBodyIsClippedToTheViewInScreenCoordinates)
{
    RZDrawManager game(&mDraw);
    game.SetView(KWGeoBoundingBox2D(50, 100, 300, 400));
    struct Case
    {
        KWGeoPoint2D body;
        std::vector<Shape> expected;
    };
    const uint16_t uwWhite = 0xFFFF;
    // With the view's corner at (50, 100), the body at (100, 200) is at (50, 100) on the screen.
    // The frame reaches 20 to either side and lies 57 to 53 above it: 30 to 70 and 43 to 47. At x
    // 60 the left edge would be -10, at y 155 the top would be -2, and both are cut to 0. The last
    // two frames fall wholly outside the view.
    for (const Case& c : {Case{{100, 200}, {{'o', 30, 43, 70, 47, uwWhite}}},
                          Case{{60, 200}, {{'o', 0, 43, 30, 47, uwWhite}}},
                          Case{{100, 155}, {{'o', 30, 0, 70, 2, uwWhite}}},
                          Case{{100, 500}, {}},
                          Case{{20, 200}, {}}})
    {
        SCOPED_TRACE(c.body.x * 1000 + c.body.y);
        mRecorder.mvecShapes.clear();
        mNPC.PlaceAt(c.body);
        B().DisplayOnScreenInfo();
        EXPECT_EQ(mRecorder.mvecShapes, c.expected);
    }
}

TEST_F(AIDisplay, WithoutARecorderBoxesReachTheScreenAndTextNeedsTheTitbits)
{
    RZAIDisplayOutput::mpOutput = nullptr;
    KWDrawManager draw(false);
    ASSERT_TRUE(draw.OpenScreen(64, 64, 1));
    draw.Fill(0, nullptr, 0, 0);
    KWGeoBoundingBox2D fill(4, 4, 8, 8), outline(20, 20, 30, 30);
    AI::FillBox(&fill, 255, 0, 0, &draw, false);
    AI::DrawOutline(&outline, 255, 255, 255, &draw, 0, false);
    SDL_Surface* p = draw.GetSurface(0);
    // The pitch counts bytes, so the row is found with a byte pointer before the cast to 16-bit
    // pixels that x indexes.
    const auto Pixel = [p](int x, int y) {
        return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(p->pixels) + y * p->pitch)[x];
    };
    EXPECT_EQ(Pixel(4, 4), 0xF800);
    // A fill leaves out its right and bottom edges, so (8, 8) stays 0. The outline of thickness 0
    // grows by one left and up: its corner is at (19, 19), and (20, 20) lies inside it, unpainted.
    EXPECT_EQ(Pixel(8, 8), 0);
    EXPECT_EQ(Pixel(19, 19), 0xFFFF);
    EXPECT_EQ(Pixel(20, 20), 0);
    // No titbits manager: the log draws nothing and nothing breaks.
    B().DisplayLog();
}
}  // namespace
