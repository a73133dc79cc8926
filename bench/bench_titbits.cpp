// A tick's worth of debris: 30 flying splinters with their shadows, 10
// blood splashes following their causers and a lying grenade, ticked by the
// manager and drawn into a 1024 x 768 playfield, against SDL 2 blitting the
// same 71 pictures, decoded beforehand, from colour-keyed surfaces. Times
// are per tick of the 41 titbits.
#include <benchmark/benchmark.h>

#include "KWDrawManager.h"
#include "RZFrameHolder.h"
#include "RZGlobalOptions.h"
#include "RZSpriteElement.h"
#include "RZSpriteEngine.h"
#include "RZTitbits.h"
#include "Toolbox.h"
#include "BenchSpriteBank.h"
#include "bench_sprites_sdl2.h"
#include "TwBytes.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using tw_test::Put16;
using tw_test::Put32;

// Marks see-through pixels in the pictures, and is the colour key of the SDL reference. The bank
// rows written in Build leave out the key pixels at both ends of a row.
constexpr uint16_t kKey = 0x07C0;
constexpr int kSplinters = 30, kBlood = 10;

struct Picture
{
    int w, h;
    std::vector<uint16_t> pixels;  // kKey where transparent
};

// A roundish picture of random colours, or of the bank's shadow marker.
Picture Round(int w, int h, bool bShadow, std::mt19937& rnd)
{
    // Everything starts transparent; only pixels inside the ellipse are overwritten below.
    Picture p{w, h, std::vector<uint16_t>(static_cast<size_t>(w * h), kKey)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Pixel centres are scaled to -1..1 on each axis. With w = 16, x = 0 gives (0.5 - 8) /
            // 8 = -0.9375, so the ellipse reaches the picture's edges.
            const float dx = (x + 0.5f - w / 2.0f) / (w / 2.0f), dy = (y + 0.5f - h / 2.0f) / (h / 2.0f);
            if (dx * dx + dy * dy > 1.0f)
                continue;
            // A number is drawn for every covered pixel, even for a shadow, so the pictures that
            // follow do not depend on bShadow.
            uint16_t c = static_cast<uint16_t>(rnd());
            // A random 31 would be recoloured as shadow in Build, and a random kKey would punch a
            // hole in the picture.
            if (c == 31 || c == kKey || c == 0x07E0)
                c = 0x1234;
            p.pixels[static_cast<size_t>(y * w + x)] = bShadow ? 31 : c;
        }
    return p;
}

// Frame records: bank id, wait, distance, offset x, offset y, sound.
struct Row
{
    uint16_t uwCode;
    std::vector<std::pair<uint32_t, uint16_t>> frames;  // id, wait
};

// Builds one script file in memory: a short header, then for each profile its name, sizes and
// rows. The order of the Put calls is the file layout, so no field can be moved or dropped alone.
std::string Script(const std::vector<std::pair<std::string, std::vector<Row>>>& profiles, int w, int h)
{
    std::string s;
    Put32(s, 1);
    Put16(s, static_cast<uint32_t>(profiles.size()));
    for (const auto& profile : profiles)
    {
        std::string strName = profile.first;
        // Pads the name with zero bytes, or cuts it, to exactly 32, so the fields after it sit at
        // a fixed distance.
        strName.resize(32, '\0');
        s += strName;
        Put16(s, static_cast<uint32_t>(profile.second.size()));
        Put16(s, static_cast<uint32_t>(w));
        Put16(s, static_cast<uint32_t>(h));
        // The middle of the bottom edge: 8, 12 for a 16 x 12 splinter.
        Put32(s, static_cast<uint32_t>(w / 2));
        Put32(s, static_cast<uint32_t>(h));
        for (const Row& row : profile.second)
        {
            Put16(s, static_cast<uint32_t>(row.frames.size()));
            Put16(s, 0);
            Put32(s, 0);
            Put32(s, 0);
            Put16(s, row.uwCode);
            for (const auto& frame : row.frames)
            {
                Put32(s, frame.first);
                Put16(s, frame.second);
                // Distance, both offsets and sound are zero in every frame.
                for (int i = 0; i < 4; ++i)
                    Put16(s, 0);
            }
        }
    }
    return s;
}

// The least sprite a blood splash can be attached to: it has a position and is active, and its
// display order is its y. The causers live in Scene, so the pointers handed out by Spawn stay
// valid from one set to the next.
class Causer : public RZSpriteElement
{
public:
    Causer() : mPosition(0) {}
    uint32_t GetType() const override { return 4; }
    RZPositionInterface* GetPositionInterface() override { return &mPosition; }
    RZposture GetPosture() const override { return 1; }
    bool IsActive() const override { return true; }
    void GetRepulsiveObjects(KWList<RZRepulsivePoint*>&, KWList<RZRepulsiveLine*>&, RZSpriteElement*) override {}
    bool IsBlockingDoor() const override { return false; }
    RZSpriteElement* GetCarrier() const override { return nullptr; }
    float GetDisplayOrder() const override { return mPosition.GetPosition3D().y; }
    RZPositionInterface mPosition;
};

class World : public RZSpriteEngine
{
public:
    // Build puts the same value into the reference pictures; change both together, or the two
    // benchmarks draw different shadows.
    uint16_t GetShadowColor() const override { return 0x2965; }
    uint32_t GetTick() const override { return mulTick; }
    // Advanced by the tick benchmark just before each Hourglass.
    uint32_t mulTick = 0;
};

struct Scene
{
    std::unique_ptr<KWDrawManager> mpDraw;
    std::unique_ptr<RZFrameHolder> mpHolder;
    std::unique_ptr<RZTitbits> mpTitbits;
    World mWorld;
    Causer maCausers[kBlood];
    uint32_t mulPlayfield = 0;
    std::vector<Picture> mvectPictures;  // splinter, shadow, blood, grenade
    // Same indices as mvectPictures.
    SdlRleReference maReference[4];
    bool mbReady = false;
    std::string mstrError;
};

KWGeoPoint3D PlaceOf(int i)
{
    // Eight columns 120 apart and rows 130 apart, 20 above the ground. Index 0 is (60, 120) and
    // index 39 is (900, 640), so all 40 places lie inside the playfield.
    return KWGeoPoint3D(static_cast<float>((i % 8) * 120 + 60), static_cast<float>((i / 8) * 130 + 120), 20.0f);
}

// Writes the picture bank and scripts to a temporary directory, opens the engine on them, then
// prepares the SDL copies. Returns false as soon as the directory, the screen and bank, or a
// reference fails.
bool Build(Scene& s)
{
    // The fixed seed gives the same pictures on every run.
    std::mt19937 rnd(1414);
    // The order matters: positions 0 to 3 are the bank ids used in the script frames below.
    s.mvectPictures = {Round(16, 12, false, rnd), Round(16, 12, true, rnd), Round(32, 48, false, rnd),
                       Round(24, 24, false, rnd)};
    std::string strBank, strRecords;
    for (const Picture& p : s.mvectPictures)
    {
        const uint32_t ulOffset = static_cast<uint32_t>(strBank.size());
        for (int y = 0; y < p.h; ++y)
        {
            // Start values that no real column can have; last stays -1 when the row holds no
            // visible pixel.
            int first = p.w, last = -1;
            for (int x = 0; x < p.w; ++x)
                if (p.pixels[static_cast<size_t>(y * p.w + x)] != kKey)
                {
                    first = std::min(first, x);
                    last = x;
                }
            // An empty row is stored as two 0xFFFF and no pixels. Otherwise come the first and
            // last column, both inclusive, and the pixels between: the top row of a 16 x 12
            // picture stores 5, 10 and six pixels.
            if (last < 0)
            {
                Put16(strBank, 0xFFFF);
                Put16(strBank, 0xFFFF);
                continue;
            }
            Put16(strBank, static_cast<uint32_t>(first));
            Put16(strBank, static_cast<uint32_t>(last));
            for (int x = first; x <= last; ++x)
                Put16(strBank, p.pixels[static_cast<size_t>(y * p.w + x)]);
        }
        Put16(strRecords, static_cast<uint32_t>(p.w));
        Put16(strRecords, static_cast<uint32_t>(p.h));
        Put32(strRecords, ulOffset);
        Put32(strRecords, static_cast<uint32_t>(strBank.size()) - ulOffset);
        Put16(strRecords, 0xFFFF);
    }
    std::string strIndex;
    Put32(strIndex, 1);
    Put16(strIndex, 0);
    Put32(strIndex, static_cast<uint32_t>(s.mvectPictures.size()));
    strIndex += strRecords;
    // A writable array, because mkdtemp replaces the X characters in place.
    char szDir[] = "/tmp/tw_bench_titbits_XXXXXX";
    // The paths below are relative, so the process stays in this directory for the rest of the
    // run.
    if (::mkdtemp(szDir) == nullptr || ::chdir(szDir) != 0 || std::system("mkdir -p Data Chars") != 0)
        return false;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything reads it.
    std::ofstream("Data/Vintrane.dic", std::ios::binary) << strIndex;
    std::ofstream("Data/Vintrane.bks", std::ios::binary) << strBank;

    // Splinters fly with their shadow next to each picture; blood and the
    // grenade play long rows, so that the set lives through a measuring round.
    std::vector<Row> splinter;
    for (uint16_t uwCode = 510; uwCode < 519; ++uwCode)
        splinter.push_back({uwCode, {{0, 0}, {1, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 0}}});
    std::vector<Row> blood;
    // Two codes with 16 identical rows each; d only counts them.
    for (uint16_t uwCode : {500, 501})
        for (int d = 0; d < 16; ++d)
            blood.push_back({uwCode, std::vector<std::pair<uint32_t, uint16_t>>(8, {2, 20})});
    std::vector<Row> grenade = {{535, std::vector<std::pair<uint32_t, uint16_t>>(8, {3, 20})}};
    std::vector<std::pair<std::string, std::vector<Row>>> splinters;
    for (const char* psz : {"cement", "ceramic", "feather", "glass", "leaf", "newspaper", "confetti", "window", "wood",
                            "grenade"})
        splinters.push_back({std::string("splinter ") + psz, splinter});
    gGlobalOptions.mstrCharactersFolder = "Chars";
    const std::pair<std::string, std::string> files[] = {
        {"Chars/Eclats d'objets.qds", Script(splinters, 16, 12)},
        {"Chars/Sang Rouge.qds", Script({{"blood_red", blood}}, 32, 48)},
        {"Chars/Grenade.qds", Script({{"grenade", grenade}}, 24, 24)},
    };
    for (const auto& file : files)
        std::ofstream(Toolbox::CreateCrypticName(file.first), std::ios::binary) << file.second;

    // Set before any titbit is made, so that the engine they find is the World whose tick the
    // benchmark advances.
    RZSpriteEngine::mpEngine = &s.mWorld;
    // The scripts in the folder are read later: it stays.
    if (!bench_bank::OpenScreenAndBank(s, nullptr))
        return false;
    s.mpHolder->ApplyTovelLaw();
    s.mulPlayfield = s.mpDraw->CreateSurface(1024, 768, 0, false);
    s.mpTitbits = std::make_unique<RZTitbits>();
    for (int i = 0; i < kBlood; ++i)
    {
        // Places 30 to 39, following the splinters; the SDL benchmark uses the same ones.
        s.maCausers[i].mPosition.SetPosition3D(PlaceOf(i + kSplinters));
        s.maCausers[i].mPosition.ComputePositionAll();
    }
    for (size_t i = 0; i < s.mvectPictures.size(); ++i)
    {
        const Picture& p = s.mvectPictures[i];
        // Works on a copy, so mvectPictures keeps its shadow marker.
        std::vector<uint16_t> pixels = p.pixels;
        // Decoded as the engine shows them: the shadow marker in the shadow colour.
        for (uint16_t& uw : pixels)
            uw = uw == 31 ? 0x2965 : uw;
        if (!s.maReference[i].Create({pixels}, p.w, p.h, kKey, s.mstrError) ||
            !s.maReference[i].SetPlayfield(1024, 768))
            return false;
    }
    return true;
}

Scene& Get() { return bench_bank::BuiltOnce(Build); }

// A fresh set: the splinters spread from their points, blood at its causers.
void Spawn(Scene& s)
{
    s.mpTitbits->Clear();
    // Restarts std::rand, so whatever draws from it gets the same numbers for every set.
    std::srand(7);
    for (int i = 0; i < kSplinters; ++i)
        (new RZTitbitElement())->Create(1, PlaceOf(i), nullptr);
    for (int i = 0; i < kBlood; ++i)
        (new RZTitbitElement())->Create(i % 2 == 0 ? 14 : 15, i, &s.maCausers[i]);
    (new RZTitbitElement())->Create(12, KWGeoPoint3D(500.0f, 700.0f, 0.0f), nullptr);
}

// The splinters stay in the air for about ten ticks: a fresh set every eight.
constexpr int kTicksPerSet = 8;

void BM_Titbits41_TickAndRender(benchmark::State& state)
{
    Scene& s = Get();
    if (!bench_bank::Ready(s, state))
        return;
    const KWGeoBoundingBox2D view(0, 0, 1024, 768);
    int slTick = 0;
    for (auto _ : state)
    {
        // Spawns at ticks 0, 8, 16 and so on. The first turn has to spawn, since nothing else
        // fills the set.
        if (slTick++ % kTicksPerSet == 0)
        {
            // Clearing and creating the set stays out of the measured time.
            state.PauseTiming();
            Spawn(s);
            state.ResumeTiming();
        }
        ++s.mWorld.mulTick;
        s.mpTitbits->Hourglass();
        for (RZTitbitElement* pTitbit : s.mpTitbits->GetTitbits())
            pTitbit->Render(s.mulPlayfield, view, KWGeoVector2D(), 0);
        benchmark::ClobberMemory();
    }
    // Counted after the last tick; 41 means that no titbit had left its set by then.
    state.counters["titbits"] = static_cast<double>(s.mpTitbits->GetTitbits().size());
}

void BM_Titbits41_SdlPredecodedBlit(benchmark::State& state)
{
    Scene& s = Get();
    if (!bench_bank::Ready(s, state))
        return;
    for (auto _ : state)
    {
        for (int i = 0; i < kSplinters; ++i)
        {
            const KWGeoPoint3D p = PlaceOf(i);
            // The shadow goes first, on the ground, and the splinter over it, raised by z: at
            // place 0 they are drawn at (60, 120) and (60, 100).
            s.maReference[1].BlitAt(0, static_cast<int>(p.x), static_cast<int>(p.y));
            s.maReference[0].BlitAt(0, static_cast<int>(p.x), static_cast<int>(p.y - p.z));
        }
        for (int i = 0; i < kBlood; ++i)
        {
            const KWGeoPoint3D p = PlaceOf(i + kSplinters);
            s.maReference[2].BlitAt(0, static_cast<int>(p.x), static_cast<int>(p.y - p.z));
        }
        // The grenade's place from Spawn; its z is 0, so y needs no shift.
        s.maReference[3].BlitAt(0, 500, 700);
        benchmark::ClobberMemory();
    }
}
}  // namespace

BENCHMARK(BM_Titbits41_TickAndRender)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Titbits41_SdlPredecodedBlit)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
