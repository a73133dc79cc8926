// AddItem of 1,000 two-line items (each measured by a silent layout) and a
// full redraw of a 20-line list box, against one silent layout of an item's
// text in the same box: the per-item cost of the list over the layout.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "KWDrawManager.h"
#include "KWFont.h"
#include "KWRenderContext.h"
#include "KWSimpleTextRenderer.h"
#include "KWWidgetListBox.h"
#include "bench_ui_support.h"

namespace
{
// About two lines in the list's 300-pixel text column.
const std::wstring kText = L"Mission twelve: the harbour warehouses at dawn, with two agents and a getaway car";

struct Scene
{
    Scene()
    {
        // Needed before the draw manager starts SDL; a driver already set in the environment is
        // kept.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        mpDraw = std::make_unique<KWDrawManager>(false);
        mpDraw->OpenScreen(640, 480, 1);
        KWWidgetResources::mpInstance = &mResources;
        // The position in this list is the index under which the resource store returns the
        // surface, so the order of the heights matters.
        for (uint16_t h : {4, 3, 4, 2, 1, 2})
        {
            const uint32_t ulID = mpDraw->CreateSurface(12, h, 0, false);
            mpDraw->Fill(ulID, nullptr, 0x4208, 0);
            mResources.mvSurfaces.push_back(ulID);
        }
        mpFont = MakeBenchFont();
        mpContext = std::make_unique<KWNativeRenderContext>(0);
        mpFont->AttachToRenderContext(mpContext.get(), 0);
    }
    ~Scene()
    {
        // The members are destroyed in reverse order, mpContext before mpFont, so the font has to
        // let go of the context here, while it still exists.
        mpFont->DetachFromRenderContext();
        // mResources dies with the scene, and the static pointer must not outlive it.
        KWWidgetResources::mpInstance = nullptr;
    }
    // 312 wide (300 of text and the bar), 20 lines of 12.
    void Make(KWWidgetListBox<KWUIRendererListbox, uint32_t>& list)
    {
        list.Create(L"list", KWGeoBoundingBox2D(10, 10, 322, 250), 0, 1);
        list.mRenderer.SetFont(mpFont.get(), mpFont.get(), mpFont.get(), false);
        list.AttachToDisplay(0);
    }

    std::unique_ptr<KWDrawManager> mpDraw;
    BenchWidgetResources mResources{KWGeoVector2D(12, 12)};
    std::unique_ptr<KWNativeFont> mpFont;
    std::unique_ptr<KWNativeRenderContext> mpContext;
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

void BM_AddThousandItems(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        // A new list each turn, so that every run starts from empty. Its construction, set-up and
        // destruction are therefore timed along with the 1,000 calls.
        KWWidgetListBox<KWUIRendererListbox, uint32_t> list;
        scene.Make(list);
        for (uint32_t i = 0; i < 1000; ++i)
            list.AddItem(kText, i, 0);
        benchmark::DoNotOptimize(list.ComputeTotalNumberOfLines());
    }
    // Counts items, not turns, so the rate can be set beside BM_ReferenceSilentLayout, which lays
    // out one text per turn.
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_RedrawTwentyLines(benchmark::State& state)
{
    Scene& scene = GetScene();
    // Filled once outside the loop. A thousand items are far more than 20 lines, so each Refresh
    // has a full box to draw.
    KWWidgetListBox<KWUIRendererListbox, uint32_t> list;
    scene.Make(list);
    for (uint32_t i = 0; i < 1000; ++i)
        list.AddItem(kText, i, 0);
    for (auto _ : state)
        list.Refresh();
}

void BM_ReferenceSilentLayout(benchmark::State& state)
{
    Scene& scene = GetScene();
    KWSimpleTextRenderer renderer;
    // Silent mode lays the text out without drawing it. The box below runs from 10 to 310, the
    // list's width less its 12-pixel bar, so lines break at the same width.
    renderer.SetSilentMode(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            renderer.Render(scene.mpFont.get(), kText, KWGeoBoundingBox2D(10, 10, 310, 250), 1, 0, true));
    state.SetItemsProcessed(state.iterations());
}
}  // namespace

BENCHMARK(BM_AddThousandItems)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedrawTwentyLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceSilentLayout)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
