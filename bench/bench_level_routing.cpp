// Gate routing across a square of rooms joined by two-way gates (60 to 180
// gates), beside a plain Dijkstra over the same gate links; and the grid's
// save-game section of the rich level written and read back, beside writing
// and reading the same bytes as one block.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "RZGate.h"
#include "RZLevelArtificialIntelligence.h"
#include "RZLevelEngine.h"
#include "RZLevelPathFinder.h"
#include "RZSectorMotion.h"
#include "TwLevelLoader.h"
#include "TwTestSupport.h"

namespace
{
// Measures gate searches and save-game traffic on levels that are built before the timing loop
// starts. Rooms builds its graph in the constructor without any random input, so both routing
// benchmarks get equal graphs for the same side length. RichLevel loads written level files and
// serves the two save benchmarks. The files come from Folder, which creates them on first use and
// returns the same directory afterwards. Rooms and RichLevel both reset the level counters before
// building and clear the move layers on destruction, so they depend on state outside their own
// grids.
class OpenGate : public RZGate
{
public:
    // The arguments are ignored, so no gate is refused here. Dijkstra below does not ask for
    // authorization at all, and this keeps the set of usable gates the same for both searches.
    bool IsAuthorized(bool, RZLevelElement*, bool, bool, bool) override { return true; }
};

const std::string& Folder()
{
    // The static initializer runs the level writer once per process. mkdtemp overwrites the X
    // characters in place, which is why the template is a writable array and not a pointer to a
    // literal.
    static const std::string strDir = [] {
        char szTemplate[] = "/tmp/tw_bench_XXXXXX";
        const std::string strPath = ::mkdtemp(szTemplate);
        const std::string strCommand = std::string("python3 '") + TW_LEVEL_WRITER + "' '" + strPath + "'";
        if (std::system(strCommand.c_str()) != 0)
            std::abort();
        return strPath;
    }();
    return strDir;
}

// side x side rooms, a gate between every two neighbours.
struct Rooms
{
    explicit Rooms(int iSide)
    {
        RZResetLevelCounters();
        // An empty motion chunk of one layer sizes the temporaries.
        const std::string strMotion = Folder() + "/motion_one.bin";
        // The explicit length 4 keeps the three zero bytes; built from the literal alone, the
        // string would end after the first byte.
        tw_test::WriteFile(strMotion, std::string("\x01\x00\x00\x00", 4));
        mGrid.SizeMap(4, 4);
        KWFile file;
        file.Open(strMotion, KWFile::kModeRead);
        mGrid.InitializeMotionObstaclesFromProtoStream(file, nullptr);
        for (int i = 0; i < iSide * iSide; ++i)
        {
            mRooms.push_back(new RZSectorMotionArea);
            mGrid.AddSector(mRooms.back(), 0, false);
        }
        auto Centre = [&](int i) { return KWGeoPoint2D(100.0f * (i % iSide), 100.0f * (i / iSide)); };
        // Looking only right and down visits each pair of neighbours once, giving 2 * side * (side
        // - 1) gates: 60 for side 6. With side 6, room 5 ends its row, so its right neighbour
        // becomes -1 and only room 11 below it remains.
        for (int i = 0; i < iSide * iSide; ++i)
            for (int j : {i % iSide + 1 < iSide ? i + 1 : -1, i / iSide + 1 < iSide ? i + iSide : -1})
            {
                if (j < 0)
                    continue;
                OpenGate* p = new OpenGate;
                const KWGeoPoint2D a = Centre(i), b = Centre(j);
                const KWGeoPoint2D mid((a.x + b.x) / 2, (a.y + b.y) / 2);
                // Each end lies 5% of the centre distance from the midpoint, on the side of its
                // own room. Between centres (0, 0) and (100, 0) the ends are (45, 0) and (55, 0).
                p->mLocationFirst = RZLocation(KWGeoPoint2D(mid.x - (b.x - a.x) * 0.05f, mid.y - (b.y - a.y) * 0.05f), 0, mRooms[i]);
                p->mLocationSecond = RZLocation(KWGeoPoint2D(mid.x + (b.x - a.x) * 0.05f, mid.y + (b.y - a.y) * 0.05f), 0, mRooms[j]);
                // Costs vary from 50 to 89 but depend only on the room numbers, so they repeat
                // from run to run. Rooms 0 and 1 give 50 + 13 = 63.
                p->mfCost = 50.0f + static_cast<float>((i * 7 + j * 13) % 40);
                mRooms[i]->AddGate(p, false);
                mRooms[j]->AddGate(p, true);
                mGrid.AddGate(p);
            }
        mGrid.Finalize();
        // Gives each gate a dense slot for the arrays in Dijkstra. Lookups there use operator[],
        // which would silently insert slot 0 for an unknown gate, so the map must cover the whole
        // gate table.
        for (int32_t sl = 0; sl < mGrid.GetGateTable().Size(); ++sl)
            mIndex[mGrid.GetGateTable().Get(sl)] = sl;
        mFrom = RZLocation(Centre(0), 0, mRooms.front());
        mTo = RZLocation(Centre(iSide * iSide - 1), 0, mRooms.back());
    }
    ~Rooms() { tw_test::ClearMoveLayers(); }

    // The same costs over the same links, with a heap and per-gate arrays.
    float Dijkstra()
    {
        const int32_t slCount = mGrid.GetGateTable().Size();
        // assign resets the values but reuses the storage, so repeated timed runs do not allocate
        // these two arrays again. 1e30f marks a gate not reached yet.
        mCost.assign(slCount, 1e30f);
        mEntry.assign(slCount, 0);
        using Item = std::pair<float, int32_t>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
        const RZSectorMotionArea* pStart = static_cast<RZSectorMotionArea*>(mFrom.mpSector);
        for (int32_t sl = 0; sl < pStart->marrayGates.Size(); ++sl)
        {
            const RZGate* p = pStart->marrayGates.Get(sl).mpGate;
            const bool bEntry = pStart->marrayGates.Get(sl).mbSecondEnd;
            const int32_t slGate = mIndex[p];
            // A gate's cost here is the cost of reaching its near end; the price of passing
            // through is added only when the search goes on from it.
            mCost[slGate] = KWGeoVector2D((bEntry ? p->mLocationSecond : p->mLocationFirst) - mFrom).Norm(1.0f);
            mEntry[slGate] = bEntry;
            open.push({mCost[slGate], slGate});
        }
        while (!open.empty())
        {
            const auto [fCost, slGate] = open.top();
            open.pop();
            // The heap has no decrease-key, so an improved gate is pushed again and its older,
            // dearer entry is dropped here.
            if (fCost > mCost[slGate])
                continue;
            const RZGate* pGate = mGrid.GetGateTable().Get(slGate);
            // A gate entered at its second end is left at its first, and the other way round. The
            // links followed below belong to that same far end.
            const RZLocation& arrival = mEntry[slGate] ? pGate->mLocationFirst : pGate->mLocationSecond;
            if (arrival.mpSector == mTo.mpSector)
                return fCost;
            const KWList<RZlinkGate*>& links = mEntry[slGate] ? pGate->mLinksFirst : pGate->mLinksSecond;
            for (int32_t sl = 0; sl < links.Size(); ++sl)
            {
                const RZlinkGate* pLink = links.Get(sl);
                // A link can be stored with this gate at either end, so the neighbour is whichever
                // end is not this gate.
                RZGate* pNext = pLink->mpGateTo != pGate ? pLink->mpGateTo : pLink->mpGateFrom;
                const int32_t slNext = mIndex[pNext];
                const float fNew = fCost + pLink->mfDistance + pGate->mfCost + pGate->mfExtraCost;
                if (fNew < mCost[slNext])
                {
                    mCost[slNext] = fNew;
                    // The next gate is entered at the end that lies in the room just reached: if
                    // its first end is elsewhere, it must be the second.
                    mEntry[slNext] = pNext->mLocationFirst.mpSector != arrival.mpSector;
                    open.push({fNew, slNext});
                }
            }
        }
        return -1.0f;
    }

    RZFastFindGrid mGrid;
    std::vector<RZSectorMotionArea*> mRooms;
    std::unordered_map<const RZGate*, int32_t> mIndex;
    std::vector<float> mCost;
    std::vector<char> mEntry;
    RZLocation mFrom, mTo;
};

// The rich level loaded as the world engine loads it.
struct RichLevel
{
    RichLevel()
    {
        RZResetLevelCounters();
        mGrid.SizeMap(4, 4);
        if (!tw_test::LoadLevelFile(Folder() + "/rich.qdp", mGrid) || !tw_test::LoadLevelFile(Folder() + "/rich.qdm", mGrid))
            std::abort();
        mGrid.Finalize();
    }
    ~RichLevel()
    {
        tw_test::ClearMoveLayers();
        RZLevelArtificialIntelligence::ClearOwnArrays();
    }
    // Declared before mGrid, so the factory exists before the constructor body loads the level and
    // outlives the grid on destruction.
    tw_test::FakeElementFXFactory mElements;
    RZFastFindGrid mGrid;
};
}  // namespace

static void BM_FindPathGates(benchmark::State& state)
{
    Rooms rooms(static_cast<int>(state.range(0)));
    KWList<RZGate*> route;
    for (auto _ : state)
    {
        route.Clear();
        benchmark::DoNotOptimize(rooms.mGrid.FindPathGates(route, nullptr, rooms.mFrom, rooms.mTo, false, false));
    }
    state.counters["gates"] = static_cast<double>(rooms.mGrid.GetGateTable().Size());
    state.counters["route"] = static_cast<double>(route.Size());
}
BENCHMARK(BM_FindPathGates)->Arg(6)->Arg(8)->Arg(10);

static void BM_PlainDijkstra(benchmark::State& state)
{
    Rooms rooms(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(rooms.Dijkstra());
    state.counters["gates"] = static_cast<double>(rooms.mGrid.GetGateTable().Size());
}
BENCHMARK(BM_PlainDijkstra)->Arg(6)->Arg(8)->Arg(10);

static void BM_SaveLoadGridSection(benchmark::State& state)
{
    RichLevel level;
    const std::string strPath = Folder() + "/grid.sav";
    int64_t slBytes = 0;
    for (auto _ : state)
    {
        KWFile file;
        file.Open(strPath, KWFile::kModeWrite);
        level.mGrid.Serialize(file);
        file.Close();
        file.Open(strPath, KWFile::kModeRead);
        slBytes = file.GetSize();
        // The same call saves or loads depending on the file's mode. It loads back into the grid
        // just saved, so the next round writes the state this load left.
        if (!level.mGrid.Serialize(file))
            state.SkipWithError("load failed");
        file.Close();
    }
    // Doubled because every round writes the section once and reads it once.
    state.SetBytesProcessed(state.iterations() * slBytes * 2);
    state.counters["section_bytes"] = static_cast<double>(slBytes);
}
BENCHMARK(BM_SaveLoadGridSection);

// The same bytes written and read as one block through the same file layer.
static void BM_SaveLoadSameBytes(benchmark::State& state)
{
    RichLevel level;
    const std::string strPath = Folder() + "/grid_block.sav";
    {
        KWFile file;
        file.Open(strPath, KWFile::kModeWrite);
        level.mGrid.Serialize(file);
        file.Close();
    }
    // The section is produced once outside the timing, so the loop below measures the file layer
    // without the grid's own work.
    std::string strBytes = tw_test::ReadFile(strPath);
    for (auto _ : state)
    {
        KWFile file;
        file.Open(strPath, KWFile::kModeWrite);
        file.Serialize(strBytes.data(), static_cast<int32_t>(strBytes.size()));
        file.Close();
        file.Open(strPath, KWFile::kModeRead);
        file.Serialize(strBytes.data(), static_cast<int32_t>(strBytes.size()));
        file.Close();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(strBytes.size()) * 2);
}
BENCHMARK(BM_SaveLoadSameBytes);
