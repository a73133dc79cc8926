// KWUI::RefreshLoop over a window of 100 picture widgets on a background,
// when nothing changed (probes only) and when one widget changed (probes,
// one background copy and one picture), against one full Refresh of the
// same window (100 pictures drawn).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "KWDrawManager.h"
#include "KWUI.h"
#include "KWWidgetRendered.h"
#include "bench_ui_support.h"

namespace
{
using Picture = KWWidgetMultiPicture<KWUIRendererBitmap>;

struct Scene
{
    Scene()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        mpDraw = std::make_unique<KWDrawManager>(false);
        mpDraw->OpenScreen(640, 480, 1);
        KWWidgetResources::mpInstance = &mResources;
        for (uint16_t i = 0; i < 3; ++i)
        {
            const uint32_t ulID = mpDraw->CreateSurface(40, 30, 0, false);
            mpDraw->Fill(ulID, nullptr, static_cast<uint16_t>(0x1234 + i * 0x0841), 0);
            mResources.mvSurfaces.push_back(ulID);
        }
        mulBackground = mpDraw->CreateSurface(640, 480, 0, false);
        mpDraw->Fill(mulBackground, nullptr, 0x2104, 0);
        mWindow.Create(L"window", KWGeoBoundingBox2D(0, 0, 640, 480), 0);
        for (int i = 0; i < 100; ++i)
        {
            auto pPicture = std::make_unique<Picture>();
            const float x = static_cast<float>((i % 10) * 60 + 10), y = static_cast<float>((i / 10) * 45 + 10);
            pPicture->Create(L"p", KWGeoBoundingBox2D(x, y, x, y), 0, 1);
            mWindow.AddWidget(pPicture.get());
            mvPictures.push_back(std::move(pPicture));
        }
        mUI.AttachToDisplay(0);
        mUI.mulBackground = mulBackground;
        mUI.AddWindow(&mWindow);
        mUI.Restore(&mulRefresh);
    }
    ~Scene()
    {
        mUI.RemoveWindow(nullptr);
        mWindow.DeleteWidget(nullptr);
        KWWidgetResources::mpInstance = nullptr;
    }

    std::unique_ptr<KWDrawManager> mpDraw;
    BenchWidgetResources mResources{KWGeoVector2D(40, 30)};
    uint32_t mulBackground = 0;
    KWFrameWnd mWindow;
    std::vector<std::unique_ptr<Picture>> mvPictures;
    KWUI mUI;
    uint32_t mulRefresh = 0;
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

void BM_RefreshLoopNothingChanged(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
        scene.mUI.RefreshLoop(scene.mulRefresh++);
}

void BM_RefreshLoopOneChanged(benchmark::State& state)
{
    Scene& scene = GetScene();
    uint32_t ulPicture = 0;
    for (auto _ : state)
    {
        // Three pictures, so that each buffer's slot sees a change (two would
        // follow the buffer parity and look unchanged to both).
        ulPicture = (ulPicture + 1) % 3;
        scene.mvPictures[37]->SelectPicture(ulPicture);
        scene.mUI.RefreshLoop(scene.mulRefresh++);
    }
}

void BM_ReferenceFullRefresh(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
        scene.mWindow.Refresh();
}
}  // namespace

BENCHMARK(BM_RefreshLoopNothingChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshLoopOneChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceFullRefresh)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
