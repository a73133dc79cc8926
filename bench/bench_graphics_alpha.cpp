// The mixing blits side by side with SDL_BlitSurface, in one process on the
// same 5-6-5 surfaces: a full 1024 x 768 screen and 100 sprites of 64 x 96.
// Before timing, each of our blits is checked bit for bit against the plain
// model of the tests; a mismatch fails the case.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "KWDrawManager.h"
#include "graphics/AlphaReference.h"

namespace
{

using namespace AlphaRef;

// SpriteBox lays kSprites out in rows of ten on the screen, so a change to the sprite size or
// count must keep the last box inside kScreenW x kScreenH; Model's loop writes there without a
// bounds check.
constexpr int kScreenW = 1024, kScreenH = 768, kSpriteW = 64, kSpriteH = 96, kSprites = 100;
// In 5-6-5, kKey is a green of 62 out of 63 with no red or blue, and kTint is full blue alone.
constexpr uint16_t kKey = 0x07C0, kTint = 0x001F;

KWDrawManager* gpManager = nullptr;
// Surface IDs of the manager, filled in by main before any benchmark runs; the source surfaces and
// their alpha surfaces must have the same size.
uint32_t gulFullSource, gulFullAlpha, gulDestination, gulSprite, gulSpriteAlpha;
SDL_Surface* gpFullARGB = nullptr;  // SDL's per-pixel alpha needs an alpha channel
SDL_Surface* gpSpriteARGB = nullptr;

uint16_t* Pixels(uint32_t ulID) { return static_cast<uint16_t*>(gpManager->GetSurface(ulID)->pixels); }
// SDL gives the pitch in bytes; halved, it is the step between rows in 16-bit pixels. It can
// exceed the width, so rows are addressed by it and not by w.
int Pitch(uint32_t ulID) { return gpManager->GetSurface(ulID)->pitch / 2; }

void Randomise(uint32_t ulID, std::mt19937& rng, bool bKeys)
{
    SDL_Surface* p = gpManager->GetSurface(ulID);
    for (int y = 0; y < p->h; ++y)
        for (int x = 0; x < p->w; ++x)
        {
            uint16_t uw = static_cast<uint16_t>(rng());
            // About a quarter of the source pixels become kKey or kTint, roughly one in eight
            // each. Plain random 16-bit values would hit either colour so rarely that the keyed
            // branches would hardly be tested.
            if (bKeys && rng() % 4 == 0)
                uw = rng() % 2 ? kKey : kTint;
            Pixels(ulID)[y * Pitch(ulID) + x] = uw;
        }
}

// Copying pixel by pixel leaves out the padding at the row ends, so BitExact compares visible
// pixels only.
Image Read(uint32_t ulID)
{
    SDL_Surface* p = gpManager->GetSurface(ulID);
    Image img(p->w, p->h);
    for (int y = 0; y < p->h; ++y)
        for (int x = 0; x < p->w; ++x)
            img.at(x, y) = Pixels(ulID)[y * Pitch(ulID) + x];
    return img;
}

// The image must not be larger than the surface, as only the image's size bounds the loops.
void Write(uint32_t ulID, const Image& img)
{
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            Pixels(ulID)[y * Pitch(ulID) + x] = img.at(x, y);
}

KWGeoBoundingBox2D SpriteBox(int i)
{
    // Columns are 96 apart and rows 67. Sprite 99 starts at (864, 603) and ends at (928, 699),
    // inside the screen. A sprite is 96 high, so neighbouring rows overlap by 29 lines and the
    // drawing order shows in the result.
    const float x = static_cast<float>((i % 10) * 96), y = static_cast<float>((i / 10) * 67);
    return KWGeoBoundingBox2D(x, y, x + kSpriteW, y + kSpriteH);
}

enum class Mode
{
    kConstant,
    kConstantKeyed,
    kChannel,
    kKeying
};

bool Ours(Mode mode, bool bSprites)
{
    const uint32_t ulSource = bSprites ? gulSprite : gulFullSource;
    const uint32_t ulAlpha = bSprites ? gulSpriteAlpha : gulFullAlpha;
    // The results are joined with &= so that one failed blit marks the whole pass as failed while
    // the remaining sprites are still drawn.
    bool bOK = true;
    for (int i = 0; i < (bSprites ? kSprites : 1); ++i)
    {
        KWGeoBoundingBox2D box = SpriteBox(i);
        KWGeoBoundingBox2D* pBox = bSprites ? &box : nullptr;
        switch (mode)
        {
        case Mode::kConstant:
            bOK &= gpManager->BlitAlphaConstant(ulSource, nullptr, gulDestination, pBox, 50, 0);
            break;
        case Mode::kConstantKeyed:
            bOK &= gpManager->BlitAlphaConstant(ulSource, nullptr, gulDestination, pBox, 50, 1);
            break;
        case Mode::kChannel:
            bOK &= gpManager->BlitAlpha(ulSource, nullptr, gulDestination, pBox, ulAlpha, 1);
            break;
        case Mode::kKeying:
            bOK &= gpManager->BlitAlphaKeying(ulSource, nullptr, gulDestination, pBox, kTint, 50, 0);
            break;
        }
    }
    return bOK;
}

// Colour key and alpha stay set on a surface after the call, so each mode that uses the shared
// 16-bit source sets both and does not inherit what the previous benchmark left.
void Sdl(Mode mode, bool bSprites)
{
    SDL_Surface* pSource = gpManager->GetSurface(bSprites ? gulSprite : gulFullSource);
    SDL_Surface* pDestination = gpManager->GetSurface(gulDestination);
    switch (mode)
    {
    case Mode::kConstant:
        SDL_SetColorKey(pSource, 0, 0);
        // SDL's surface alpha runs from 0 to 255, so 128 is its counterpart to level 50 and to the
        // weight of 128 in Model.
        SDL_SetAlpha(pSource, SDL_SRCALPHA, 128);
        break;
    case Mode::kConstantKeyed:
        SDL_SetColorKey(pSource, SDL_SRCCOLORKEY, kKey);
        SDL_SetAlpha(pSource, SDL_SRCALPHA, 128);
        break;
    case Mode::kChannel:
        pSource = bSprites ? gpSpriteARGB : gpFullARGB;
        break;
    case Mode::kKeying:
        // With alpha off, SDL copies the other pixels and skips those of kTint, where our blit
        // mixes the tint into the destination. The two sides therefore end with different pictures
        // in this mode.
        SDL_SetAlpha(pSource, 0, 255);
        SDL_SetColorKey(pSource, SDL_SRCCOLORKEY, kTint);
        break;
    }
    for (int i = 0; i < (bSprites ? kSprites : 1); ++i)
    {
        const KWGeoBoundingBox2D box = SpriteBox(i);
        // For the destination SDL reads only the position and writes the clipped rectangle back
        // into it, so a new one is made for each sprite.
        SDL_Rect rect{static_cast<Sint16>(bSprites ? box.GetTopLeft().x : 0), static_cast<Sint16>(bSprites ? box.GetTopLeft().y : 0), 0, 0};
        SDL_BlitSurface(pSource, nullptr, pDestination, &rect);
    }
}

// The model's pixel for one mode.
uint16_t Model(Mode mode, int s, int q, int d)
{
    switch (mode)
    {
    // A source pixel equal to the destination is kept without going through MixDirect, and
    // BitExact holds the blit to the same shortcut.
    case Mode::kConstant:
        return s == d ? d : MixDirect(s, d, 128, kNormal, 16);
    case Mode::kConstantKeyed:
        return (s == kKey || s == d) ? d : MixDirect(s, d, 128, kNormal, 16);
    case Mode::kChannel:
        return s == kKey ? d : MixDirect(s, d, Weight(q, 2, kPlain, 0, 16), kNormal, 16);
    case Mode::kKeying:
        if (s != kTint)
            return static_cast<uint16_t>(s);
        // Each field is the truncated mean of destination and tint: a blue of 10 under the tint's
        // 31 gives (1280 + 3968) >> 8 = 20.
        return PackFields((FieldR(d, 16) * 128 + FieldR(kTint, 16) * 128) >> 8,
                          (FieldG(d, 16) * 128 + FieldG(kTint, 16) * 128) >> 8,
                          (FieldB(d, 16) * 128 + FieldB(kTint, 16) * 128) >> 8, 16);
    }
    return 0;
}

// One pass of ours on a copy of the destination against the model.
bool BitExact(Mode mode, bool bSprites)
{
    const Image before = Read(gulDestination);
    const Image src = Read(bSprites ? gulSprite : gulFullSource), alpha = Read(bSprites ? gulSpriteAlpha : gulFullAlpha);
    Image want = before;
    for (int i = 0; i < (bSprites ? kSprites : 1); ++i)
    {
        const int x0 = bSprites ? static_cast<int>(SpriteBox(i).GetTopLeft().x) : 0;
        const int y0 = bSprites ? static_cast<int>(SpriteBox(i).GetTopLeft().y) : 0;
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                want.at(x0 + x, y0 + y) = Model(mode, src.at(x, y), alpha.at(x, y), want.at(x0 + x, y0 + y));
    }
    const bool bRan = Ours(mode, bSprites);
    const Image got = Read(gulDestination);
    // Putting the old pixels back lets the timed loop start from the destination as it was before
    // the check.
    Write(gulDestination, before);
    return bRan && got.px == want.px;
}

void Run(benchmark::State& state, Mode mode, bool bSprites, bool bOurs)
{
    // The check lies outside the timed loop and runs again whenever the library calls this
    // function. SkipWithError does not leave the function by itself, hence the return.
    if (bOurs && !BitExact(mode, bSprites))
    {
        state.SkipWithError("not bit-exact to the model");
        return;
    }
    for (auto _ : state)
    {
        if (bOurs)
            Ours(mode, bSprites);
        else
            Sdl(mode, bSprites);
        // The compiler must assume that the written pixels are read, so it cannot drop the stores.
        benchmark::ClobberMemory();
    }
    // A full pass counts 786,432 pixels and a sprite pass 614,400, with keyed-out pixels included.
    const int64_t slPixels = bSprites ? int64_t{kSprites} * kSpriteW * kSpriteH : int64_t{kScreenW} * kScreenH;
    state.SetItemsProcessed(state.iterations() * slPixels);
}

#define PAIR(NAME, MODE)                                                                              \
    void BM_##NAME##_Full_Ours(benchmark::State& s) { Run(s, MODE, false, true); }                  \
    void BM_##NAME##_Full_SDL(benchmark::State& s) { Run(s, MODE, false, false); }                  \
    void BM_##NAME##_Sprites_Ours(benchmark::State& s) { Run(s, MODE, true, true); }                \
    void BM_##NAME##_Sprites_SDL(benchmark::State& s) { Run(s, MODE, true, false); }                \
    BENCHMARK(BM_##NAME##_Full_Ours);                                                                \
    BENCHMARK(BM_##NAME##_Full_SDL);                                                                 \
    BENCHMARK(BM_##NAME##_Sprites_Ours);                                                             \
    BENCHMARK(BM_##NAME##_Sprites_SDL);

// Constant alpha 50 percent; the same with the colour key (SDL: key plus
// surface alpha); the per-channel alpha blit (SDL: per-pixel alpha of an
// ARGB source); alpha keying at level 50 (SDL: the colour-keyed copy).
PAIR(AlphaConstant50, Mode::kConstant)
PAIR(AlphaConstant50Keyed, Mode::kConstantKeyed)
PAIR(ChannelAlpha, Mode::kChannel)
PAIR(AlphaKeying50, Mode::kKeying)

SDL_Surface* ArgbCopy(uint32_t ulSource, uint32_t ulAlpha)
{
    SDL_Surface* pSource = gpManager->GetSurface(ulSource);
    SDL_Surface* p = SDL_CreateRGBSurface(SDL_SWSURFACE, pSource->w, pSource->h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF,
                                          0xFF000000);
    for (int y = 0; y < p->h; ++y)
        for (int x = 0; x < p->w; ++x)
        {
            const int s = Pixels(ulSource)[y * Pitch(ulSource) + x], q = Pixels(ulAlpha)[y * Pitch(ulAlpha) + x];
            // The alpha byte comes from the blue channel of the alpha surface, widened to 8 bits
            // like the colours.
            static_cast<uint32_t*>(p->pixels)[y * (p->pitch / 4) + x] =
                (static_cast<uint32_t>(Blue8(q, 16)) << 24) | (Red8(s, 16) << 16) | (Green8(s, 16) << 8) | Blue8(s, 16);
        }
    SDL_SetAlpha(p, SDL_SRCALPHA, 255);
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a driver already chosen in the environment. It has to be set
    // before OpenScreen starts the video.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    KWDrawManager manager(false);
    gpManager = &manager;
    // Pixels reads the surfaces as 16-bit values, so another depth ends the program here.
    if (!manager.OpenScreen(kScreenW, kScreenH, 1) || manager.GetBitDepth() != 16)
        return 1;
    std::mt19937 rng(2024);
    gulFullSource = manager.CreateSurface(kScreenW, kScreenH, 0, false);
    gulFullAlpha = manager.CreateSurface(kScreenW, kScreenH, 0, false);
    gulDestination = manager.CreateSurface(kScreenW, kScreenH, 0, false);
    gulSprite = manager.CreateSurface(kSpriteW, kSpriteH, 0, false);
    gulSpriteAlpha = manager.CreateSurface(kSpriteW, kSpriteH, 0, false);
    for (uint32_t ulID : {gulFullSource, gulSprite})
        Randomise(ulID, rng, true);
    for (uint32_t ulID : {gulFullAlpha, gulSpriteAlpha, gulDestination})
        Randomise(ulID, rng, false);
    // The copies are snapshots, so they can be made only after the sources and alphas have their
    // random pixels.
    gpFullARGB = ArgbCopy(gulFullSource, gulFullAlpha);
    gpSpriteARGB = ArgbCopy(gulSprite, gulSpriteAlpha);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SDL_FreeSurface(gpFullARGB);
    SDL_FreeSurface(gpSpriteARGB);
    return 0;
}
