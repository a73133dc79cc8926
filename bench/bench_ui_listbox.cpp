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

namespace
{
class BenchResources : public KWWidgetResources
{
public:
    bool GetSurfaceForResource(int32_t, uint32_t ulIndex, uint32_t& ulSurface) override
    {
        ulSurface = ulIndex < mvSurfaces.size() ? mvSurfaces[ulIndex] : 0;
        return ulIndex < mvSurfaces.size();
    }
    bool GetDimension(int32_t, KWGeoVector2D& size) override
    {
        size = KWGeoVector2D(12, 12);
        return true;
    }
    void DismissResource(int32_t) override {}
    bool AddReference(int32_t) override { return true; }
    std::vector<uint32_t> mvSurfaces;
};

// A bitmap font of the printable ASCII characters, 12 pixels high.
std::unique_ptr<KWNativeFont> MakeFont()
{
    FONT_HEADER header;
    header.mulHeight = 12;
    NATIVE_FONT_HEADER native;
    native.mulBaseLine = 10;
    SPACING_FONT_HEADER spacing;
    std::map<wchar_t, CharacterInfo> characters;
    for (wchar_t c = 32; c < 127; ++c)
        characters[c] = CharacterInfo{static_cast<uint32_t>(c - 32) * 7u, 6u, 0, 1};
    native.mulCount = static_cast<uint32_t>(characters.size());
    KWPicture glyphs(95 * 7, 12, KWPP_RGB565);
    uint16_t* puw = reinterpret_cast<uint16_t*>(glyphs.GetDataPointer());
    for (uint32_t i = 0; i < 95u * 7u * 12u; ++i)
        puw[i] = static_cast<uint16_t>(i % 3 == 0 ? 0xFFFF : 0x001F);
    KWPictureSixteen g, a;
    g.Clone(glyphs);
    a.Clone(glyphs);
    return std::make_unique<KWNativeFont>(header, native, spacing, characters, g, a);
}

// About two lines in the list's 300-pixel text column.
const std::wstring kText = L"Mission twelve: the harbour warehouses at dawn, with two agents and a getaway car";

struct Scene
{
    Scene()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        mpDraw = std::make_unique<KWDrawManager>(false);
        mpDraw->OpenScreen(640, 480, 1);
        KWWidgetResources::mpInstance = &mResources;
        for (uint16_t h : {4, 3, 4, 2, 1, 2})
        {
            const uint32_t ulID = mpDraw->CreateSurface(12, h, 0, false);
            mpDraw->Fill(ulID, nullptr, 0x4208, 0);
            mResources.mvSurfaces.push_back(ulID);
        }
        mpFont = MakeFont();
        mpContext = std::make_unique<KWNativeRenderContext>(0);
        mpFont->AttachToRenderContext(mpContext.get(), 0);
    }
    ~Scene()
    {
        mpFont->DetachFromRenderContext();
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
    BenchResources mResources;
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
        KWWidgetListBox<KWUIRendererListbox, uint32_t> list;
        scene.Make(list);
        for (uint32_t i = 0; i < 1000; ++i)
            list.AddItem(kText, i, 0);
        benchmark::DoNotOptimize(list.ComputeTotalNumberOfLines());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_RedrawTwentyLines(benchmark::State& state)
{
    Scene& scene = GetScene();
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
