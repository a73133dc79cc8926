// One actor's full view field with 40 obstacles drawn into a 1024 x 768
// playfield by DisplayDebug, beside a plain scan-line fill of the same
// outline (the ground area's clipped polygon) in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "KWDrawManager.h"
#include "LevelBenchLevel.h"
#include "RZShadowPolygon.h"

namespace
{
// Compares the time per pixel of drawing a view field with that of filling its outline. main opens
// the screen, builds one ShadowBench and publishes both through global pointers before the
// benchmarks run. Each benchmark sets up its own RZShadowPolygon on that shared scene, draws once
// on a cleared screen to count the pixels, then repeats the drawing under the timer. Surface 0 is
// the common target, so each count depends on ClearScreen having run first.
constexpr int kW = 1024, kH = 768;
// Points at a local of main, and must be set before a ShadowBench is constructed, because its
// constructor creates a surface through it.
KWDrawManager* gpManager = nullptr;

struct ShadowBench
{
    RZFastFindGrid mGrid;
    uint32_t mulBackground = 0;
    KWGeoBoundingBox2D mScreen{0.0f, 0.0f, static_cast<float>(kW), static_cast<float>(kH)};
    KWGeoPoint3D mEye{120.0f, 384.0f, 30.0f};
    RZviewParameters mView;

    ShadowBench()
    {
        StartBenchGrid(mGrid, 20, 16, 1);
        std::mt19937 rng(40);
        std::uniform_real_distribution<float> x(220.0f, 900.0f), y(120.0f, 650.0f), size(8.0f, 40.0f),
            top(20.0f, 120.0f);
        for (int i = 0; i < 40; ++i)
        {
            auto* p = new RZSightObstacle(RZSightObstacleType::kSight);
            // Separate declarators are evaluated left to right, so the random draws keep a fixed
            // order and the seed gives the same boxes. Drawing them as arguments of one call would
            // lose that order.
            const float l = x(rng), t = y(rng), w = size(rng), h = size(rng), z = top(rng);
            for (const KWGeoPoint2D& v : {KWGeoPoint2D(l, t), KWGeoPoint2D(l + w, t), KWGeoPoint2D(l + w, t + h),
                                          KWGeoPoint2D(l, t + h)})
            {
                p->mPolygon.AddLast(v);
                p->mBox.Expand(v);
                p->mlistPoints.InsertLast(RZObstaclePoint{v.x, v.y, z, 0.0f});
                p->mBox3D.Expand(KWGeoPoint3D(v, 0.0f));
                p->mBox3D.Expand(KWGeoPoint3D(v, z));
            }
            // Three points at equal height define a horizontal plane. It extends without limit, so
            // the points need not lie over the obstacle.
            p->SetTopPlane(KWGeoPoint3D(0, 0, z), KWGeoPoint3D(10, 0, z), KWGeoPoint3D(0, 10, z));
            p->SetBottomPlane(KWGeoPoint3D(0, 0, 0), KWGeoPoint3D(10, 0, 0), KWGeoPoint3D(0, 10, 0));
            mGrid.AddObstacle(p, 0, true);
        }
        mGrid.Finalize();
        // 20 * 64 by 16 * 64 is 1280 x 1024, enough to cover the 1024 x 768 screen.
        mulBackground = gpManager->CreateSurface(20 * 64, 16 * 64, 0, false);
        KWDrawViewport v;
        if (gpManager->GetSurfaceViewport(mulBackground, v, 0))
        {
            // The pitch is in bytes and a pixel takes two, hence the halving. Setting the lowest
            // bit keeps every background pixel nonzero, so one copied unchanged to the screen
            // still counts as drawn.
            for (int32_t yy = 0; yy < v.muwHeight; ++yy)
                for (int32_t xx = 0; xx < v.muwWidth; ++xx)
                    v.mpuwPixels[yy * (v.mulPitch / 2) + xx] = static_cast<uint16_t>(rng() | 1);
            gpManager->ReleaseSurfaceViewport(v);
        }
        mView.mfHalfAngle = 0.8f;
        mView.mDirection = KWGeoVector2D(1.0f, 0.0f);
        mView.muwRadius = 800;
    }

    void Setup(RZShadowPolygon& shadow)
    {
        shadow.mpGrid = &mGrid;
        shadow.mpDrawManager = gpManager;
        shadow.Initialize(false, kW, kH);
        shadow.SetSurfaces(0, mulBackground);
    }
};

ShadowBench* gpBench = nullptr;

void ClearScreen()
{
    KWDrawViewport v;
    if (gpManager->GetSurfaceViewport(0, v, 0))
    {
        v.Clear(nullptr);
        gpManager->ReleaseSurfaceViewport(v);
    }
}

int64_t CountDrawn()
{
    int64_t n = 0;
    KWDrawViewport v;
    if (gpManager->GetSurfaceViewport(0, v, 0))
    {
        for (int32_t y = 0; y < v.muwHeight; ++y)
            for (int32_t x = 0; x < v.muwWidth; ++x)
                n += v.mpuwPixels[y * (v.mulPitch / 2) + x] != 0 ? 1 : 0;
        gpManager->ReleaseSurfaceViewport(v);
    }
    return n;
}

// Even-odd scan-line fill of a polygon, row by row, in one colour.
void FillPolygon(const KWGeoPolygon2DList& polygon, uint16_t uwColor)
{
    KWDrawViewport v;
    if (!gpManager->GetSurfaceViewport(0, v, 0))
        return;
    // With no points the edge loop does not run, so the modulo by n is never reached with zero.
    const uint32_t n = polygon.Size();
    std::vector<float> xs;
    for (int32_t y = 0; y < v.muwHeight; ++y)
    {
        const float fy = static_cast<float>(y) + 0.5f;
        xs.clear();
        for (uint32_t i = 0; i < n; ++i)
        {
            const KWGeoPoint2D& a = polygon.Get(i);
            const KWGeoPoint2D& b = polygon.Get((i + 1) % n);
            // Treating an end on the scan line as one side only counts a shared vertex correctly
            // and skips horizontal edges, which would divide by zero. An edge from (0, 0) to (10,
            // 20) crosses 5.5 at x = 2.75.
            if ((a.y <= fy) != (b.y <= fy))
                xs.push_back(a.x + (fy - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        uint16_t* pRow = v.mpuwPixels + y * (v.mulPitch / 2);
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
        {
            // Both ends are inclusive: crossings at 2.75 and 9.2 fill pixels 2 to 9. A span wholly
            // left of the screen gets x1 below x0 and draws nothing.
            const int32_t x0 = std::max(0, static_cast<int32_t>(xs[k])),
                          x1 = std::min<int32_t>(v.muwWidth - 1, static_cast<int32_t>(xs[k + 1]));
            for (int32_t x = x0; x <= x1; ++x)
                pRow[x] = uwColor;
        }
    }
    gpManager->ReleaseSurfaceViewport(v);
}

void BM_DisplayDebug(benchmark::State& state)
{
    RZShadowPolygon shadow;
    gpBench->Setup(shadow);
    ClearScreen();
    shadow.DisplayDebug(gpBench->mScreen, nullptr, gpBench->mEye, gpBench->mView, 0);
    const int64_t slPixels = CountDrawn();
    for (auto _ : state)
    {
        shadow.DisplayDebug(gpBench->mScreen, nullptr, gpBench->mEye, gpBench->mView, 0);
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = static_cast<double>(slPixels);
    // The rate is billions of pixels per second, and inverting it gives nanoseconds per pixel.
    // 200000 pixels over 1000 rounds in 0.4 s give 0.2 / 0.4 = 0.5, inverted to 2 ns.
    state.counters["ns_per_pixel"] = benchmark::Counter(static_cast<double>(slPixels) * state.iterations() * 1e-9,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlainPolygonFill(benchmark::State& state)
{
    RZShadowPolygon shadow;
    gpBench->Setup(shadow);
    shadow.DisplayDebug(gpBench->mScreen, nullptr, gpBench->mEye, gpBench->mView, 0);
    const KWGeoPolygon2DList outline = shadow.GetAreas().Get(0)->mClippedPolygon;
    // Wipes the view field drawn to obtain the outline, so the count covers the plain fill alone.
    ClearScreen();
    FillPolygon(outline, 0xFFFF);
    const int64_t slPixels = CountDrawn();
    for (auto _ : state)
    {
        FillPolygon(outline, 0xFFFF);
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = static_cast<double>(slPixels);
    state.counters["ns_per_pixel"] = benchmark::Counter(static_cast<double>(slPixels) * state.iterations() * 1e-9,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_DisplayDebug)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPolygonFill)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
    // The final 0 keeps a driver already chosen in the environment; otherwise SDL runs without a
    // window. It must be set before the screen is opened.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    KWDrawManager manager(false);
    gpManager = &manager;
    if (!manager.OpenScreen(kW, kH, 1))
        return 1;
    // Declared after manager, so it is destroyed first, while the manager still exists.
    ShadowBench bench;
    gpBench = &bench;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
