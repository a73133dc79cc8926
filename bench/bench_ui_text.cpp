// Text: a 2 KB paragraph laid out silently into a 300-pixel box (against
// measuring the same text once), and a 2,000-character screenful drawn with
// a bitmap font and with a TrueType font, against SDL_ttf rendering each
// whole line (TTF_RenderUNICODE_Solid) and blitting it once.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "KWDrawManager.h"
#include "KWFont.h"
#include "KWRenderContext.h"
#include "KWSimpleTextRenderer.h"
#include "bench_ui_support.h"

namespace
{
// 25 lines of 80 give the 2,000 characters of the screenful.
constexpr int kLines = 25;
constexpr int kColumns = 80;

// Returns exactly nCharacters of repeatable text made of words and single spaces.
std::wstring Words(size_t nCharacters)
{
    static const wchar_t* apszWords[] = {L"the", L"quick", L"brown", L"fox", L"jumps", L"over", L"a", L"lazy",
                                         L"dog", L"while", L"seven", L"wizards", L"quietly", L"hex", L"it"};
    std::wstring str;
    for (size_t i = 0; str.size() < nCharacters; ++i)
    {
        if (!str.empty())
            str += L' ';
        // 7 and 15 have no common factor, so the index visits all 15 words before repeating: 0, 7,
        // 14, 6, 13 gives "the lazy it a hex".
        str += apszWords[(i * 7) % 15];
    }
    // The loop stops at or past the wanted length; this cuts the rest, possibly inside a word.
    str.resize(nCharacters);
    return str;
}

struct Scene
{
    Scene()
    {
        // Has to precede the draw manager, which starts SDL; a driver already set in the
        // environment wins.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        mpDraw = std::make_unique<KWDrawManager>(false);
        mpDraw->OpenScreen(800, 600, 1);
        mpBitmap = MakeBenchFont();
        FONT_HEADER header;
        header.mulHeight = 10;
        TT_FONT_HEADER tt;
        std::snprintf(tt.mszFileName, sizeof(tt.mszFileName), "%s", "bench.ttf");
        tt.mulColor = 0x40C0FF;
        // The font is copied under a short name, as description files name it.
        std::FILE* pIn = std::fopen(TW_BENCH_FONT, "rb");
        std::FILE* pOut = std::fopen("bench.ttf", "wb");
        // Copies only if both files opened; each is then closed on its own condition, so one
        // failed open does not leak the other.
        if (pIn != nullptr && pOut != nullptr)
        {
            char buffer[65536];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof(buffer), pIn)) > 0)
                std::fwrite(buffer, 1, n, pOut);
        }
        if (pIn != nullptr)
            std::fclose(pIn);
        // Closing flushes the copy, which must be complete before the two fonts below open it.
        if (pOut != nullptr)
            std::fclose(pOut);
        mpTrueType = std::make_unique<KWTrueTypeFont>(header, tt);
        // Opened at size 10, like header.mulHeight, so the reference draws text of the same size.
        mpReference = TTF_OpenFont("bench.ttf", 10);
        mpContext = std::make_unique<KWNativeRenderContext>(0);
        mpBitmap->AttachToRenderContext(mpContext.get(), 0);
        mpTrueType->AttachToRenderContext(mpContext.get(), 0);
        const std::wstring strWords = Words(kLines * kColumns);
        for (int i = 0; i < kLines; ++i)
        {
            mvLines.push_back(strWords.substr(static_cast<size_t>(i) * kColumns, kColumns));
            mstrScreen += mvLines.back();
            // A break between lines but none after the last: 2,000 characters and 24 breaks.
            if (i + 1 < kLines)
                mstrScreen += L'\n';
        }
        mstrParagraph = Words(2048);
    }
    ~Scene()
    {
        // mpContext is declared after the fonts and so destroyed before them; both fonts must be
        // detached while it still exists.
        mpBitmap->DetachFromRenderContext();
        mpTrueType->DetachFromRenderContext();
        if (mpReference != nullptr)
            TTF_CloseFont(mpReference);
    }

    std::unique_ptr<KWDrawManager> mpDraw;
    std::unique_ptr<KWNativeFont> mpBitmap;
    std::unique_ptr<KWTrueTypeFont> mpTrueType;
    std::unique_ptr<KWNativeRenderContext> mpContext;
    TTF_Font* mpReference = nullptr;
    std::vector<std::wstring> mvLines;
    std::wstring mstrScreen;
    std::wstring mstrParagraph;
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

const KWGeoBoundingBox2D kScreenBox(0, 0, 800, 600);

void BM_LayoutSilent(benchmark::State& state)
{
    Scene& scene = GetScene();
    // Argument 0 picks the bitmap font, 1 the TrueType one. The cast is needed because the two
    // pointer types have only their base class in common.
    const KWFont* pFont = state.range(0) == 0 ? static_cast<const KWFont*>(scene.mpBitmap.get()) : scene.mpTrueType.get();
    KWSimpleTextRenderer renderer;
    renderer.SetSilentMode(true);
    // At 7 pixels a character the bitmap font needs roughly 50 lines of 12 pixels, so a height of
    // 2000 leaves room for the whole paragraph.
    for (auto _ : state)
        benchmark::DoNotOptimize(renderer.Render(pFont, scene.mstrParagraph, KWGeoBoundingBox2D(0, 0, 300, 2000), 4, 0, false));
}

void BM_ReferenceMeasureOnce(benchmark::State& state)
{
    Scene& scene = GetScene();
    const KWFont* pFont = state.range(0) == 0 ? static_cast<const KWFont*>(scene.mpBitmap.get()) : scene.mpTrueType.get();
    // Takes the paragraph as one string with no search for line breaks, which is the least work a
    // layout can do.
    for (auto _ : state)
        benchmark::DoNotOptimize(pFont->GetWidth(scene.mstrParagraph));
}

void BM_DrawScreenful(benchmark::State& state)
{
    Scene& scene = GetScene();
    const KWFont* pFont = state.range(0) == 0 ? static_cast<const KWFont*>(scene.mpBitmap.get()) : scene.mpTrueType.get();
    KWSimpleTextRenderer renderer;
    for (auto _ : state)
        benchmark::DoNotOptimize(renderer.Render(pFont, scene.mstrScreen, kScreenBox, 1, 0, false));
}

void BM_ReferenceSDLttfLines(benchmark::State& state)
{
    Scene& scene = GetScene();
    SDL_Surface* pScreen = scene.mpDraw->GetSurface(0);
    // The same three bytes as tt.mulColor, read from its lowest byte upwards.
    const SDL_Color color = {0xFF, 0xC0, 0x40, 0};
    // SDL_ttf wants 16-bit characters ending in a zero. Converting them here keeps that work out
    // of the measured loop.
    std::vector<std::vector<Uint16>> lines;
    for (const std::wstring& str : scene.mvLines)
    {
        lines.emplace_back(str.begin(), str.end());
        lines.back().push_back(0);
    }
    // Lines advance by the height of the engine's TrueType font, so both benchmarks cover a
    // similar area.
    const int slStep = static_cast<int>(scene.mpTrueType->GetHeight());
    for (auto _ : state)
    {
        int y = 0;
        for (const std::vector<Uint16>& line : lines)
        {
            SDL_Surface* pLine = TTF_RenderUNICODE_Solid(scene.mpReference, line.data(), color);
            // A line that fails to render is skipped, but y still moves on, so the others keep
            // their places.
            if (pLine != nullptr)
            {
                // Solid rendering gives an 8-bit surface whose background is palette index 0;
                // keying on it leaves only the letters.
                SDL_SetColorKey(pLine, SDL_SRCCOLORKEY, 0);
                // A blit takes only the position from the destination rectangle, so the zero size
                // does no harm.
                SDL_Rect at = {2, static_cast<Sint16>(y), 0, 0};
                SDL_UpperBlit(pLine, nullptr, pScreen, &at);
                SDL_FreeSurface(pLine);
            }
            y += slStep;
        }
    }
}
}  // namespace

BENCHMARK(BM_LayoutSilent)->Arg(0)->Arg(1)->ArgNames({"truetype"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceMeasureOnce)->Arg(0)->Arg(1)->ArgNames({"truetype"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawScreenful)->Arg(0)->Arg(1)->ArgNames({"truetype"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceSDLttfLines)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
