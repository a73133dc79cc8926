// Ten moving scenery elements of four parts and three sight obstacles each,
// travelling back and forth across a level whose elevation lines they cross
// every few ticks: one world tick of their own Hourglass (speed, Move of the
// sprite, parts, obstacles, walls, corners and area, then the line check),
// beside the same translations done on plain arrays of points and the
// grid's GetLines on the same steps. Times are per tick of all ten.
#include <benchmark/benchmark.h>

#include "KWGeoSegment2D.h"
#include "LevelBenchLevel.h"
#include "RZElementFX.h"
#include "RZElementMobile.h"
#include "RZLineElevation.h"
#include "RZRepulsive.h"
#include "RZSightObstacle.h"

#include <memory>
#include <vector>

namespace
{
constexpr int kMobiles = 10, kParts = 4, kObstacles = 3;
constexpr float kSpeed = 6.0f;
constexpr float kLeft = 200.0f, kRight = 2200.0f;

// Builds an upright box on the ground from its top left corner and size, with a flat top at fTop
// and its bottom at height 0. The outline runs round the rectangle, so consecutive vertices share
// a side. The result comes from a plain new, and the caller has to place it with an owner.
RZSightObstacle* Prism(float fX, float fY, float fW, float fH, float fTop, uint32_t ulType)
{
    RZSightObstacle* p = new RZSightObstacle(ulType);
    for (const KWGeoPoint2D& v : {KWGeoPoint2D(fX, fY), KWGeoPoint2D(fX + fW, fY), KWGeoPoint2D(fX + fW, fY + fH),
                                  KWGeoPoint2D(fX, fY + fH)})
    {
        p->mPolygon.AddLast(v);
        p->mBox.Expand(v);
        p->mlistPoints.InsertLast(RZObstaclePoint{v.x, v.y, fTop, 0.0f});
    }
    // Copied only now because mBox has to have taken in all four corners first.
    p->mDisplayBox = p->mBox;
    p->mBox3D.SetTopLeftFront(KWGeoVector3D(fX, fY, 0));
    p->mBox3D.SetBottomRightBack(KWGeoVector3D(fX + fW, fY + fH, fTop));
    // Three corners at one height fix a horizontal plane. The bottom plane uses the same three
    // corners at height 0.
    p->SetTopPlane(KWGeoPoint3D(fX, fY, fTop), KWGeoPoint3D(fX + fW, fY, fTop), KWGeoPoint3D(fX, fY + fH, fTop));
    p->SetBottomPlane(KWGeoPoint3D(fX, fY, 0), KWGeoPoint3D(fX + fW, fY, 0), KWGeoPoint3D(fX, fY + fH, 0));
    return p;
}

// Builds the whole level in its constructor and keeps it for all the benchmarks. The grid is
// declared first, so it is destroyed after the areas, the mobiles and the parts. Mobiles and parts
// point at each other with raw pointers, while the two vectors own them.
struct Scene
{
    RZFastFindGrid mGrid;
    std::unique_ptr<RZSightObstacle> mpAreaA, mpAreaB;
    std::vector<std::unique_ptr<RZElementMobile>> mvecMobiles;
    std::vector<std::unique_ptr<RZElementFXMasked>> mvecParts;
    // The points one tick translates, mobile by mobile, for the array reference.
    std::vector<KWGeoPoint2D> mvecPoints;
    // Stride of mvecPoints: the points of mobile m start at m times this value.
    size_t mulPointsPerMobile = 0;

    Scene()
    {
        // The static pointer is set before anything is built, and the destructor resets it, so it
        // does not outlive the grid it points to.
        RZFastFindGrid::mpFastFindGrid = &mGrid;
        StartBenchGrid(mGrid, 40, 30, 1);
        // Projection areas on either side of each elevation line, which
        // every 160 units cross the mobiles' way, and some plain walls.
        mpAreaA.reset(Prism(0, 0, 10, 10, 0, 0x4));
        // Both areas have the same shape and place; only their addresses differ. That is enough,
        // since BM_Mobiles10_Tick counts a crossing when the sprite's obstacle pointer changes.
        mpAreaB.reset(Prism(0, 0, 10, 10, 0, 0x4));
        for (int i = 0; i < 16; ++i)
        {
            auto* pLine = new RZLineElevation;
            // The lines stand at x = 260, 420 and so on up to 2660. Thirteen of them, the last at
            // 2180, lie between kLeft and kRight, and the rest are beyond the turning point.
            const float fX = kLeft + 60.0f + 160.0f * i;
            pLine->Create(KWGeoPoint2D(fX, 0.0f), KWGeoPoint2D(fX, 1900.0f), nullptr);
            pLine->mpObstacleFirst = mpAreaA.get();
            pLine->mpObstacleSecond = mpAreaB.get();
            mGrid.AddLine(pLine, 0, true);
        }
        // The fixed seed gives the same walls on each run with the same standard library, so
        // timings can be compared.
        std::mt19937 rng(45);
        for (int i = 0; i < 300; ++i)
        {
            auto* pWall = new RZRepulsiveLine;
            const float fX = std::uniform_real_distribution<float>(0, 2500)(rng);
            const float fY = std::uniform_real_distribution<float>(0, 1900)(rng);
            pWall->Set(KWGeoPoint2D(fX, fY), KWGeoPoint2D(fX + 40.0f, fY + 25.0f));
            pWall->SetForce(0.0f, 5.0f);
            pWall->InitializeNormal();
            mGrid.AddLine(pWall, 0, true);
        }
        // Comes after the last AddLine and before the first query of the grid.
        mGrid.Finalize();

        for (int m = 0; m < kMobiles; ++m)
        {
            auto pMobile = std::make_unique<RZElementMobile>();
            RZElementMobile& mobile = *pMobile;
            // Each mobile has its own row, 170 units below the one before, while its area is only
            // 40 high, so the areas do not overlap. The 190 unit step in x is 30 more than the
            // line spacing, which gives the ten different distances to their next line and spreads
            // the crossings over the ticks.
            const KWGeoPoint2D at(kLeft + 190.0f * m, 120.0f + 170.0f * m);
            for (int o = 0; o < kObstacles; ++o)
            {
                // The three boxes start 40 and 12 units left and 16 units right of the centre.
                // Each is 24 wide, which leaves gaps of 4 and ends at +40, inside the area's 45.
                RZSightObstacle* p = Prism(at.x - 40.0f + 28.0f * o, at.y - 15.0f, 24.0f, 30.0f, 40.0f, 0x3);
                mobile.maSightObstacles.InsertLast(p);
                mobile.mBoxMap.Expand(p->mBox);
            }
            for (const KWGeoPoint2D& v : {KWGeoPoint2D(at.x - 45, at.y - 20), KWGeoPoint2D(at.x + 45, at.y - 20),
                                          KWGeoPoint2D(at.x + 45, at.y + 20), KWGeoPoint2D(at.x - 45, at.y + 20)})
            {
                mobile.mSectorMotion.AddLast(v);
                mobile.mSectorMotion.mBoundingBox.Expand(v);
            }
            KWList<RZLine*> lines;
            KWList<RZPoint*> points;
            // Lines and corners are derived from the polygon, so its four vertices must already be
            // in place.
            mobile.mSectorMotion.CreateBoundaryLines(lines);
            mobile.mSectorMotion.CreateBoundaryPoints(points);
            // The casts here and below are unchecked: they hold only while the two Create calls
            // yield repulsive lines and repulsive points.
            for (int32_t sl = 0; sl < lines.Size(); ++sl)
                mobile.maRepulsiveLines.InsertLast(static_cast<RZRepulsiveLine*>(lines.Get(sl)));
            for (int32_t sl = 0; sl < points.Size(); ++sl)
                mobile.maRepulsivePoints.InsertLast(static_cast<RZRepulsivePoint*>(points.Get(sl)));
            mobile.mbSpeedAnimation = true;
            mobile.mfSpeed = kSpeed;
            RZSprite& sprite = *mobile.GetSprite();
            sprite.muwLayer = 0;
            sprite.SetPositionMap(at);
            sprite.SetObstacle(mpAreaA.get());
            sprite.ComputePositionAll();
            // A goal far outside the band, which a sprite moving along x between the turning
            // points does not come near.
            sprite.mptGoal = KWGeoPoint2D(-1000.0f, -1000.0f);
            // The map direction is written, marked as the valid one, and only then are the
            // increments computed from it. Bounce repeats these three steps at each turn.
            sprite.mvDirectionMap = KWGeoVector2D(1.0f, 0.0f);
            sprite.mulDirectionValid = RZDirectionValid::kMap;
            sprite.ComputeIncrementAll(false);
            for (int p = 0; p < kParts; ++p)
            {
                auto pPart = std::make_unique<RZElementFXMasked>();
                // The address stays good when pMobile is moved into the vector below, because only
                // the pointer moves and not the element.
                pPart->mpMobile = &mobile;
                RZSprite& part = *pPart->GetSprite();
                part.muwLayer = 0;
                // The parts sit at -30, -10, 10 and 30 from the centre, on the mobile's own row.
                part.SetPositionMap(KWGeoPoint2D(at.x - 30.0f + 20.0f * p, at.y));
                part.ComputePositionAll();
                mobile.maParts.InsertLast(pPart.get());
                mvecParts.push_back(std::move(pPart));
            }
            mvecMobiles.push_back(std::move(pMobile));
        }
        // What one Move translates: the sprite's three positions, box,
        // anchor, two points, area (vertices and box), each obstacle's four
        // points, planes and three boxes, walls, corners and each part's
        // three positions.
        const RZElementMobile& first = *mvecMobiles.front();
        // With four vertices, four boundary lines and four corners this is 8 + 6 + 36 + 8 + 4 + 12
        // = 74 points, or 740 for ten mobiles. The first mobile can stand for the rest because all
        // are built alike. Anything added to the elements above has to be added here too, or the
        // reference does less work than the tick.
        mulPointsPerMobile = 3 + 2 + 1 + 2 + (first.mSectorMotion.Size() + 2) + kObstacles * (4 + 2 + 6) +
                             2 * first.maRepulsiveLines.Size() + first.maRepulsivePoints.Size() + 3 * kParts;
        mvecPoints.assign(mulPointsPerMobile * kMobiles, KWGeoPoint2D(100.0f, 100.0f));
    }
    ~Scene()
    {
        // The mobiles go first, while the parts they point to still exist and the static grid
        // pointer is still set.
        mvecMobiles.clear();
        RZFastFindGrid::mpFastFindGrid = nullptr;
    }

    // Back and forth inside the band, as along a patrol path.
    static void Bounce(RZElementMobile& mobile)
    {
        RZSprite& sprite = *mobile.GetSprite();
        const float fX = sprite.GetPositionMap().x;
        // The direction is tested along with the position, so an element that is still past the
        // edge after its turn is not turned outwards again.
        if ((fX > kRight && sprite.mvDirectionMap.x > 0.0f) || (fX < kLeft && sprite.mvDirectionMap.x < 0.0f))
        {
            sprite.mvDirectionMap.x = -sprite.mvDirectionMap.x;
            sprite.mulDirectionValid = RZDirectionValid::kMap;
            sprite.ComputeIncrementAll(false);
        }
    }
};

// The scene is built on the first call, before the timed loop of whichever benchmark runs first.
// Later benchmarks get the same scene, with the mobiles where the earlier ones left them.
Scene& GetScene()
{
    static Scene scene;
    return scene;
}

void BM_Mobiles10_Tick(benchmark::State& state)
{
    Scene& s = GetScene();
    int64_t slCrossings = 0;
    for (auto _ : state)
    {
        for (auto& p : s.mvecMobiles)
        {
            // Read before Hourglass so that the change can be seen afterwards. A mobile adds at
            // most one crossing per tick, even if it passed more than one line.
            RZSightObstacle* pBefore = p->GetSprite()->GetObstacle();
            p->Hourglass();
            slCrossings += p->GetSprite()->GetObstacle() != pBefore ? 1 : 0;
            // The turn is inside the timed loop, so its small check is part of the tick's time.
            Scene::Bounce(*p);
        }
        benchmark::ClobberMemory();
    }
    state.counters["crossings/tick"] = benchmark::Counter(static_cast<double>(slCrossings) / state.iterations());
}

void BM_Mobiles10_ArrayTranslations(benchmark::State& state)
{
    Scene& s = GetScene();
    float fSign = 1.0f;
    for (auto _ : state)
    {
        for (int m = 0; m < kMobiles; ++m)
        {
            const KWGeoVector2D d(kSpeed * fSign, 0.0f);
            KWGeoPoint2D* p = s.mvecPoints.data() + m * s.mulPointsPerMobile;
            for (size_t ul = 0; ul < s.mulPointsPerMobile; ++ul)
                p[ul] += d;
        }
        // Flipping the sign sends the points from 100 to 106 and back, so the values stay bounded
        // however many iterations run.
        fSign = -fSign;
        benchmark::DoNotOptimize(s.mvecPoints.data());
        benchmark::ClobberMemory();
    }
}

void BM_Mobiles10_GridGetLines(benchmark::State& state)
{
    Scene& s = GetScene();
    int64_t slFound = 0;
    std::vector<KWGeoSegment2D> steps;
    for (auto& p : s.mvecMobiles)
    {
        // Steps start from the mobiles' present positions, which are those left by the tick
        // benchmark if it ran before.
        const KWGeoPoint2D at = p->GetSprite()->GetPositionMap();
        steps.emplace_back(at, at + KWGeoVector2D(kSpeed, 0.0f));
    }
    float fShift = 0.0f;
    for (auto _ : state)
    {
        for (const KWGeoSegment2D& step : steps)
        {
            // A fresh list for each query, so that one step's lines are not carried into the next
            // count; building it is part of the measured cost.
            KWListUnique<RZLine*> found;
            const KWGeoVector2D d(fShift, 0.0f);
            s.mGrid.GetLines(found, 0, KWGeoSegment2D(step.GetFirstPoint() + d, step.GetSecondPoint() + d),
                             RZLineType::kElevation | RZLineType::kCrossing);
            slFound += found.Size();
        }
        // All steps slide right by 6 units an iteration, as the mobiles would. The shift reaches
        // 1902, is used once, and then starts again at 0, so the sequence repeats every 318
        // iterations.
        fShift = fShift > 1900.0f ? 0.0f : fShift + kSpeed;
    }
    state.counters["lines/tick"] = benchmark::Counter(static_cast<double>(slFound) / state.iterations());
}
}  // namespace

BENCHMARK(BM_Mobiles10_Tick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mobiles10_ArrayTranslations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mobiles10_GridGetLines)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
