// One NPC's debug log of 26 lines of every kind, with both timers armed,
// drawn through the titbits' renderer with a bitmap font installed, beside
// the reference: the same texts in the same boxes handed straight to
// RZTitbits::RenderText. Goal: the log at most 1.2x the reference.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchBrain.h"
#include "KWDrawManager.h"
#include "RZArtificialIntelligence.h"
#include "RZArtificialIntelligenceDisplay.h"
#include "RZSequenceManager.h"
#include "RZSpriteFontManager.h"
#include "RZTitbits.h"
#include "TwBrainCast.h"
#include "bench_ui_support.h"

namespace
{
// Prepares one NPC whose brain holds a hand-filled log, then times drawing that log against
// replaying its texts. The scene's constructor installs the font manager, swaps the filled brain
// into the NPC and runs DisplayLog once into a Recorder. The recorded strings, boxes and modes
// feed the reference loop, while the other loop calls DisplayLog itself. Both benchmarks share one
// static scene, so the recording is complete before either loop starts.
class Fonts : public RZSpriteFontManager
{
public:
    KWFont* GetFont(const std::string&) const override { return mpFont.get(); }
    std::unique_ptr<KWNativeFont> mpFont = MakeBenchFont();
};

// Takes down what the log draws, once, for the reference to draw again.
class Recorder : public RZAIDisplayOutput
{
public:
    void RenderText(const std::wstring& str, const KWGeoBoundingBox2D& box, uint32_t ulMode) override
    {
        mvecTexts.push_back({str, box, ulMode});
    }
    // Holds copies, because the string and box arrive by reference and are read again long after
    // the call has returned.
    struct Text
    {
        std::wstring mstr;
        KWGeoBoundingBox2D mBox;
        uint32_t mulMode;
    };
    std::vector<Text> mvecTexts;
};

struct Scene
{
    std::unique_ptr<KWDrawManager> mpDraw;
    Fonts mFonts;
    std::unique_ptr<RZTitbits> mpTitbits;
    bench_brain::World mWorld{5000};
    RZSequenceManager mManager;
    bench_brain::NPC mNPC;
    std::unique_ptr<RZElementsArtificialIntelligence> mpEmptyBrain;
    tw_test::PlainBrain* mpBrain = nullptr;
    Recorder mRecorder;

    Scene()
    {
        // The final 0 keeps a driver already named in the environment. The variable has to be set
        // before OpenScreen, since SDL reads it when video starts.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        mpDraw = std::make_unique<KWDrawManager>(false);
        mpDraw->OpenScreen(800, 600, 1);
        RZSpriteFontManager::mpInstance = &mFonts;
        mpTitbits = std::make_unique<RZTitbits>();
        mpBrain = new tw_test::PlainBrain;
        // SwapBrain hands back the brain it replaces: the NPC now holds mpBrain, and the scene
        // keeps the former one for its destructor to put back.
        mpEmptyBrain.reset(mNPC.SwapBrain(mpBrain));
        // A log as a soldier's fills it: events, refusals, state changes,
        // decisions, remarks and timers.
        static const RZlogLine aLines[] = {
            {LOGLINE_STIMULUS_RECEIVED, EVENT_HEAR, 4800},  {LOGLINE_STATE_CHANGE, 39, 4800},
            {LOGLINE_TIMER_LAUNCHED, 24, 4800},             {LOGLINE_STIMULUS_RECEIVED, EVENT_TIMER, 4824},
            {LOGLINE_STATE_CHANGE, 40, 4824},               {LOGLINE_REMARK_STARTED, 5, 4824},
            {LOGLINE_STIMULUS_RECEIVED, EVENT_VIEW, 4830},  {LOGLINE_STIMULUS_REFUSED, 3, 4830},
            {LOGLINE_REMARK_FINISHED, 0, 4850},             {LOGLINE_STIMULUS_RECEIVED, EVENT_REACHPOINT, 4870},
            {LOGLINE_STATE_CHANGE, 41, 4870},               {LOGLINE_DECISION, 11, 4871},
            {LOGLINE_STIMULUS_RECEIVED, EVENT_VIEW, 4900},  {LOGLINE_STATE_CHANGE, 60, 4900},
            {LOGLINE_TIMER_LAUNCHED, 18, 4900},             {LOGLINE_REMARK_STARTED, 1, 4901},
            {LOGLINE_REMARK_REFUSED, 7, 4902},              {LOGLINE_STIMULUS_RECEIVED, EVENT_TIMER, 4918},
            {LOGLINE_DECISION, DECISION_CASSOS, 4918},      {LOGLINE_STATE_CHANGE, 62, 4918},
            {LOGLINE_STIMULUS_RECEIVED, EVENT_DONE, 4940},  {LOGLINE_CUSTOM, 0, 4940},
            {LOGLINE_STATE_CHANGE, 63, 4941},               {LOGLINE_TIMER_LAUNCHED, 30, 4941},
            {LOGLINE_REMARK_FINISHED, 0, 4950},             {LOGLINE_STIMULUS_RECEIVED, EVENT_TIMER, 4971},
        };
        // Timer launches and timer events in the table agree: 24 launched at 4800 fires at 4824,
        // 18 at 4900 fires at 4918, and 30 at 4941 fires at 4971.
        for (const RZlogLine& line : aLines)
            mpBrain->mlistLogLines.InsertLast(line);
        mpBrain->mCurrentSubstate = SUBSTATE_ATTACKING_SHOOTING;
        mpBrain->mbTimerArmed = true;
        mpBrain->mulTimerDeadline = 5012;
        mpBrain->mbMacroTimerArmed = true;
        mpBrain->mulMacroTimerDeadline = 5100;
        RZAIDisplayOutput::mpOutput = &mRecorder;
        mpBrain->DisplayLog();
        // Without this the timed DisplayLog calls would still reach the recorder and lengthen the
        // list that the reference replays.
        RZAIDisplayOutput::mpOutput = nullptr;
    }
    ~Scene()
    {
        // The former brain returns to the NPC, and the filled one, which the swap hands back, is
        // deleted here.
        delete mNPC.SwapBrain(mpEmptyBrain.release());
        mpTitbits.reset();
        RZSpriteFontManager::mpInstance = nullptr;
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_DisplayLogOf26Lines(benchmark::State& state)
{
    Scene& scene = TheScene();
    // The 26 lines must have produced 29 texts, three more than the lines themselves. An error
    // raised before the loop makes it run zero times.
    if (scene.mpBrain->mlistLogLines.Size() != RZArtificialIntelligence::kslLogLines ||
        scene.mRecorder.mvecTexts.size() != 29)
        state.SkipWithError("the log does not hold 26 lines and two timers");
    for (auto _ : state)
        scene.mpBrain->DisplayLog();
}
BENCHMARK(BM_DisplayLogOf26Lines);

void BM_ReferenceRenderTextOfTheSameTexts(benchmark::State& state)
{
    Scene& scene = TheScene();
    const RZTitbits& titbits = *scene.mpTitbits;
    // The strings were built during recording, so this loop pays for rendering only and not for
    // composing the log's texts.
    for (auto _ : state)
        for (const Recorder::Text& text : scene.mRecorder.mvecTexts)
            titbits.RenderText(text.mstr, text.mBox, text.mulMode, false);
}
BENCHMARK(BM_ReferenceRenderTextOfTheSameTexts);
}  // namespace
