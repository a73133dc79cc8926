// Actors' ticks, each beside its reference in one run.
//
// A tick of 60 actors walking multi-step sequences through doors along a
// row of 11 rooms (AppendMove's moves and door passings, re-sent from where
// they stand when a sequence ends), every actor's Hourglass and then the
// sequence manager's, beside the same 60 sprites' PerformMotion steps
// alone on walks of the same gait. Goal: at most 2 ms (5 % of the turn).
//
// Line crossings: CheckForLineCrossing for 60 actors stepping over a level
// crossed by lines every 25 units, beside the grid's GetLines on the same
// steps. Goal: at most 1.5 times GetLines alone.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "KWFile.h"
#include "RZElementActor.h"
#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZLevelPathFinder.h"
#include "RZLine.h"
#include "RZSectorMotion.h"
#include "RZSequence.h"
#include "RZSequenceElementMovement.h"
#include "RZSequenceManager.h"
#include "TwLevelLoader.h"
#include "TwTestSupport.h"

namespace
{
constexpr uint32_t kulActors = 60;
constexpr RZanimation kulGait = 19;
// A walk that ends on reaching its point, whatever frame the row is at.
constexpr RZmotionMethod kulWalkMethod = 0;

class OpenDoor : public RZDoor
{
public:
    bool IsAuthorized(bool, RZLevelElement*, bool, bool, bool) override { return true; }
};

// The gait's rows in 16 directions: 80 frames of 3 units, longer than any
// one leg of a walk, since a row that ends short of its goal ends the walk.
struct Rows
{
    Rows() : mvecFirst(kSpriteAnimationCodes, kNoRow)
    {
        constexpr uint32_t kulFrames = 80;
        RZSpriteScript row;
        row.muwActionDoneFrame = 0;
        for (uint32_t ul = 0; ul < kulFrames; ++ul)
            row.mvectorFrames.push_back(ul % 8);
        row.mvectorWaits.assign(kulFrames, 0);
        row.mvectorDistances.assign(kulFrames, 3);
        row.mvectorOffsets.assign(kulFrames, KWGeoVector2D(0.0f, 0.0f));
        row.mvectorSounds.assign(kulFrames, 0);
        mvecFirst[kulGait] = 0;
        mvecRows.assign(16, row);
    }
    void Give(RZSprite& sprite)
    {
        delete sprite.mpNormalRows;
        sprite.mbOwnsRows = false;
        sprite.mpNormalRows = &mvecRows;
        sprite.mpuwNormalFirstRows = mvecFirst.data();
    }
    std::vector<uint16_t> mvecFirst;
    std::vector<RZSpriteScript> mvecRows;
};

// A character of the base class that walks its gait as a human does and
// answers the human's idle rows as running.
class Walker : public RZElementActor
{
public:
    Walker() : RZElementActor(RZElementType::kCivilian, false) {}
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    void InitializeFromProtoStream(KWFile&) override {}
    bool IsDead() const override { return false; }
    RZanimation DetermineMovementAnimation(RZSequenceElementMovement* pElement) override
    {
        pElement->mulMoveAnimation = kulGait;
        return kulGait;
    }
    uint32_t Execute(RZOrder* pOrder) override
    {
        if (pOrder != nullptr && pOrder->mulAnimation == kulGait)
            return PerformMovement(mpCurrentElement, pOrder, kulGait, kulWalkMethod);
        if (pOrder != nullptr && pOrder->mulAnimation <= 4)
            return 2;
        return RZElementActor::Execute(pOrder);
    }
};

// 11 rooms in a row, 100 apart from x = 50, each an area of its own; door
// i joins room i and i + 1 at x = 100 i + 150. Lines cross the row every 25 units.
struct Level
{
    explicit Level(bool bLines)
    {
        RZResetLevelCounters();
        char szTemplate[] = "/tmp/tw_bench_XXXXXX";
        const std::string strMotion = std::string(::mkdtemp(szTemplate)) + "/motion_one.bin";
        tw_test::WriteFile(strMotion, std::string("\x01\x00\x00\x00", 4));
        RZFastFindGrid::mpFastFindGrid = &mGrid;
        mGrid.SizeMap(18, 4);
        KWFile file;
        file.Open(strMotion, KWFile::kModeRead);
        mGrid.InitializeMotionObstaclesFromProtoStream(file, nullptr);
        for (int i = 0; i < 11; ++i)
        {
            auto* pRoom = new RZSectorMotionArea;
            const float fLeft = 100.0f * static_cast<float>(i) + 50.0f;
            for (const KWGeoPoint2D& v : {KWGeoPoint2D(fLeft, 0), KWGeoPoint2D(fLeft + 100, 0),
                                          KWGeoPoint2D(fLeft + 100, 200), KWGeoPoint2D(fLeft, 200)})
            {
                pRoom->AddLast(v);
                pRoom->mBoundingBox.Expand(v);
            }
            mRooms.push_back(pRoom);
            mGrid.AddSector(pRoom, 0, false);
        }
        for (int i = 0; i < 10; ++i)
        {
            auto* pDoor = new OpenDoor;
            const float fX = 100.0f * static_cast<float>(i) + 150.0f;
            pDoor->mLocationFirst = RZLocation(KWGeoPoint2D(fX - 5.0f, 100.0f), 0, mRooms[i]);
            pDoor->mLocationSecond = RZLocation(KWGeoPoint2D(fX + 5.0f, 100.0f), 0, mRooms[i + 1]);
            pDoor->mDoorPoint = KWGeoPoint2D(fX, 100.0f);
            mRooms[i]->AddGate(pDoor, false);
            mRooms[i + 1]->AddGate(pDoor, true);
            mGrid.AddGate(pDoor);
        }
        if (bLines)
            for (float fX = 50.0f; fX < 1150.0f; fX += 25.0f)
            {
                auto* pLine = new RZLine;
                pLine->Create(KWGeoPoint2D(fX, 0.0f), KWGeoPoint2D(fX + 7.0f, 200.0f), nullptr);
                pLine->mType = RZLineType::kCrossing;
                mGrid.AddLine(pLine, 0, true);
            }
        mGrid.Finalize();
    }
    ~Level()
    {
        RZFastFindGrid::mpFastFindGrid = nullptr;
        tw_test::ClearMoveLayers();
    }
    RZLocation Spot(uint32_t ulRoom, uint32_t ul) const
    {
        return RZLocation(KWGeoPoint2D(100.0f * static_cast<float>(ulRoom) + 70.0f + 3.0f * static_cast<float>(ul % 20),
                                       40.0f + 2.0f * static_cast<float>(ul % 50)),
                          0, mRooms[ulRoom]);
    }

    RZFastFindGrid mGrid;
    std::vector<RZSectorMotionArea*> mRooms;
};

// Each walker goes back and forth between rooms 2 apart, passing two doors.
struct Crowd
{
    Crowd() : mLevel(false)
    {
        for (uint32_t ul = 0; ul < kulActors; ++ul)
        {
            mvecWalkers.push_back(std::make_unique<Walker>());
            Walker& walker = *mvecWalkers.back();
            mRows.Give(*walker.GetSprite());
            // Steering needs the world's repulsive objects; both cases walk without it.
            walker.GetSprite()->mbAntiCollision = false;
            const RZLocation spot = mLevel.Spot(ul % 9, ul);
            walker.GetSprite()->SetPositionMap(spot);
            walker.GetSprite()->muwLayer = 0;
            walker.GetSprite()->mpSector = spot.mpSector;
            walker.GetSprite()->ComputePositionAll();
        }
    }
    ~Crowd()
    {
        mManager.mlistToBeLaunched.Clear();
        mManager.mlistSequences.Destroy();
    }
    void SendIfIdle(uint32_t ul)
    {
        Walker& walker = *mvecWalkers[ul];
        if (walker.mpCurrentElement != nullptr && walker.mpCurrentElement != walker.mpIdleElement)
            return;
        RZLocation here;
        walker.GetSprite()->GetLocation(here);
        uint32_t ulRoom = 0;
        for (uint32_t ulR = 0; ulR < mLevel.mRooms.size(); ++ulR)
            if (here.mpSector == mLevel.mRooms[ulR])
                ulRoom = ulR;
        const uint32_t ulTo = ulRoom + 2 < mLevel.mRooms.size() ? ulRoom + 2 : ulRoom - 2;
        auto* pSequence = new RZSequence;
        uint32_t ulStep = 1;
        // Straight moves (0x1): the benchmark has no path finder to answer requests.
        if (pSequence->AppendMove(ulStep, &walker, kulGait, here, mLevel.Spot(ulTo, ul + mulSent++), nullptr, 0.0f, 0x1,
                                  1.0f))
            mManager.LaunchSequence(__FILE__, __LINE__, pSequence);
        else
            delete pSequence;
    }
    void Tick()
    {
        for (uint32_t ul = 0; ul < kulActors; ++ul)
            SendIfIdle(ul);
        for (auto it = mvecWalkers.rbegin(); it != mvecWalkers.rend(); ++it)
            (*it)->Hourglass();
        mManager.Hourglass();
        if (++mulTicks % 256 == 0)
            mManager.FridayEveningCleanUp();
    }

    Level mLevel;
    Rows mRows;
    RZSequenceManager mManager;
    std::vector<std::unique_ptr<Walker>> mvecWalkers;
    uint32_t mulSent = 0;
    uint32_t mulTicks = 0;
};

void BM_ActorsTick(benchmark::State& state)
{
    Crowd crowd;
    for (int i = 0; i < 50; ++i)
        crowd.Tick();
    // What the crowd did per tick: walkers that moved, and door passes (a
    // walker changes room only by passing a door).
    uint64_t ullMoved = 0, ullPassed = 0, ullTicks = 0;
    for (auto _ : state)
    {
        std::vector<std::pair<KWGeoPoint2D, RZSector*>> vecBefore;
        for (const auto& p : crowd.mvecWalkers)
            vecBefore.emplace_back(p->GetSprite()->GetPositionMap(), p->GetSprite()->GetSector());
        state.PauseTiming();
        state.ResumeTiming();
        crowd.Tick();
        state.PauseTiming();
        for (uint32_t ul = 0; ul < kulActors; ++ul)
        {
            const RZSprite& sprite = *crowd.mvecWalkers[ul]->GetSprite();
            ullMoved += sprite.GetPositionMap().x != vecBefore[ul].first.x ||
                                sprite.GetPositionMap().y != vecBefore[ul].first.y
                            ? 1
                            : 0;
            ullPassed += sprite.GetSector() != vecBefore[ul].second ? 1 : 0;
        }
        ++ullTicks;
        state.ResumeTiming();
    }
    state.counters["moving"] = static_cast<double>(ullMoved) / static_cast<double>(ullTicks);
    state.counters["door_passes"] = static_cast<double>(ullPassed) / static_cast<double>(ullTicks);
}
BENCHMARK(BM_ActorsTick)->Unit(benchmark::kMicrosecond);

// The reference: the same sprites stepping their gait towards the far
// rooms, an order each, restarted where they stand when a walk ends.
void BM_PerformMotionAlone(benchmark::State& state)
{
    Crowd crowd;
    std::vector<std::unique_ptr<RZOrder>> vecOrders(kulActors);
    auto Aim = [&](uint32_t ul) {
        RZSprite& sprite = *crowd.mvecWalkers[ul]->GetSprite();
        vecOrders[ul] = std::make_unique<RZOrder>();
        vecOrders[ul]->mulAnimation = kulGait;
        vecOrders[ul]->mPoint = KWGeoPoint2D(sprite.GetPositionMap().x < 600.0f ? 1100.0f : 100.0f,
                                            40.0f + static_cast<float>(ul));
    };
    for (uint32_t ul = 0; ul < kulActors; ++ul)
        Aim(ul);
    for (auto _ : state)
        for (uint32_t ul = 0; ul < kulActors; ++ul)
        {
            RZSprite& sprite = *crowd.mvecWalkers[ul]->GetSprite();
            sprite.Turn();
            if (sprite.PerformMotion(vecOrders[ul].get(), nullptr, kulGait, kulWalkMethod, 1.0f, 0, false) == 3)
                Aim(ul);
        }
}
BENCHMARK(BM_PerformMotionAlone)->Unit(benchmark::kMicrosecond);

// ---- Line crossings ----------------------------------------------------------------

struct Steppers
{
    Steppers() : mLevel(true)
    {
        for (uint32_t ul = 0; ul < kulActors; ++ul)
        {
            mvecWalkers.push_back(std::make_unique<Walker>());
            const RZLocation spot = mLevel.Spot(ul % 10, ul);
            mvecWalkers.back()->GetSprite()->SetPositionMap(spot);
            mvecWalkers.back()->GetSprite()->muwLayer = 0;
            mvecWalkers.back()->GetSprite()->mpSector = spot.mpSector;
            mvecWalkers.back()->GetSprite()->ComputePositionAll();
        }
    }
    // Each step 4 units along x with a drift, wrapping over the row.
    void Step(uint32_t ul)
    {
        RZSprite& sprite = *mvecWalkers[ul]->GetSprite();
        sprite.mptFlightMap = sprite.mptMap;
        KWGeoPoint2D next(sprite.mptMap.x + 4.0f, sprite.mptMap.y + 0.25f * static_cast<float>(ul % 5) - 0.5f);
        if (next.x > 1100.0f)
            next.x -= 1000.0f;
        if (next.y < 5.0f || next.y > 195.0f)
            next.y = 100.0f;
        sprite.mptMap = next;
    }
    Level mLevel;
    RZSequenceManager mManager;
    std::vector<std::unique_ptr<Walker>> mvecWalkers;
};

void BM_CheckForLineCrossing(benchmark::State& state)
{
    Steppers steppers;
    for (auto _ : state)
        for (uint32_t ul = 0; ul < kulActors; ++ul)
        {
            steppers.Step(ul);
            steppers.mvecWalkers[ul]->CheckForLineCrossing();
        }
}
BENCHMARK(BM_CheckForLineCrossing)->Unit(benchmark::kMicrosecond);

void BM_GetLinesAlone(benchmark::State& state)
{
    Steppers steppers;
    KWListUnique<RZLine*> found;
    for (auto _ : state)
        for (uint32_t ul = 0; ul < kulActors; ++ul)
        {
            steppers.Step(ul);
            const RZSprite& sprite = *steppers.mvecWalkers[ul]->GetSprite();
            found.Clear();
            steppers.mLevel.mGrid.GetLines(found, 0, KWGeoSegment2D(sprite.mptFlightMap, sprite.mptMap),
                                           RZLineType::kCrossing);
            benchmark::DoNotOptimize(found.Size());
        }
}
BENCHMARK(BM_GetLinesAlone)->Unit(benchmark::kMicrosecond);
}  // namespace
