// Ballistic trajectories: the flight of a thrown or dropped thing computed
// once as a list of 3D points with the ticks each takes, bouncing off the
// ground and the level's obstacles, and where it comes to rest (layer and
// walkable sector).
#include "RZPointTrajectory.h"

#include <cmath>

#include "KWError.h"
#include "RZFastFindGrid.h"
#include "RZLevelTypes.h"
#include "RZPositionInterface.h"
#include "RZSector.h"
#include "RZSightObstacle.h"

namespace
{
// A free step lasts four ticks, so a flight is followed for at most 200 ticks. When the steps run
// out LandAt is not called and the layer stays at kuwFlying.
constexpr uint32_t kulMaxSteps = 50;
constexpr uint16_t kuwFlying = 0xFFFF;
// Kinds of surface a bouncing step hits.
constexpr RZimpactType kImpactFloor = 1;
constexpr RZimpactType kImpactSide = 2;
constexpr RZimpactType kImpactTop = 3;
constexpr RZimpactType kImpactUnderside = 4;
// The level's obstacles carry no bounce factors of their own: every
// obstacle reflects with factor 1 and only the thrower's factor damps.
constexpr float kfObstacleHorizontalBounce = 1.0f;
constexpr float kfObstacleVerticalBounce = 1.0f;

float SquareLength(const KWGeoVector3D& v) { return v * v; }
}  // namespace

// The flight loop moves by 2v per step and then takes 2g off v.z, so n + 1 free steps rise
// 2(n+1)v.z - 2n(n+1)g in all. Solving that for the displacement gives the 0.5/(n+1) share plus
// n*g below. With g = 1, n = 3 and no height difference v.z is 3: the steps move +6, +2, -2, -6
// and end level with the start.
KWGeoVector3D RZPositionInterface::ComputeInitialVelocity(const KWGeoVector3D& displacement, float fApex,
                                                          float fGravity, uint32_t ulSteps, const RZSpriteElement*)
{
    uint32_t n = ulSteps;
    if (ulSteps == 0)
    {
        const float fApexFactor = 2.0f * fGravity;
        if (!(fApexFactor >= 0.0f))
            KWError(true, __FILE__, __LINE__, "failed assertion `%s'", "fApexFactor>=0");
        // Adds 2g, 4g, 6g and so on until the apex is reached, which gives the number of steps.
        // With g = 1 and an apex of 10 the sums are 2, 6, 12, so n becomes 3.
        float fSum = 0.0f;
        while (fSum < fApex)
        {
            ++n;
            const float fGrown = fSum + static_cast<float>(n) * fApexFactor;
            // Without this test the loop would never end at zero gravity. There n is already 1 at
            // the break, so the straight single-step throw below is returned.
            if (!(fGrown > fSum))
            {
                // No gravity (or too little to count) never reaches a positive apex.
                KWError(false, __FILE__, __LINE__, "The apex height %f cannot be reached with gravity %f",
                        static_cast<double>(fApex), static_cast<double>(fGravity));
                break;
            }
            fSum = fGrown;
        }
    }
    // One step of 2v covers the whole displacement, and gravity only acts after a step, so it
    // needs no correction here.
    if (n <= 1)
        return KWGeoVector3D(displacement.x / 2.0f, displacement.y / 2.0f, displacement.z / 2.0f);
    const float fScale = 0.5f / static_cast<float>(n + 1);
    KWGeoVector3D v(displacement.x * fScale, displacement.y * fScale, displacement.z * fScale);
    v.z += static_cast<float>(n) * fGravity;
    return v;
}

// Records where the flight rests. Each early return leaves muwLayer at kuwFlying, which the
// overload with an end point takes as not landed.
void RZPositionInterface::LandAt(const KWGeoPoint3D& q, RZSightObstacle* pObstacle, bool bHit)
{
    if (bHit && pObstacle != nullptr)
    {
        SetObstacle(pObstacle);
        // SetObstacle has just dropped the 3D bit. Without raising it again, the next
        // ComputePositionAll would start from the map frame and shift the point onto the
        // obstacle's plane.
        mulPositionValid |= RZPositionValid::k3D;
        if (!(pObstacle->mType & RZSightObstacleType::kProjectionArea))
            return;
    }
    const uint16_t uwLandingLayer = pObstacle != nullptr ? pObstacle->muwLayer : 0;
    const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    if (pGrid == nullptr)
        return;
    const KWGeoPoint2D m(q.x, q.y - q.z);
    // Grid cells are 64 map units wide. A point outside the grid belongs to no cell, so no sector
    // is looked up for it.
    if (m.x < 0.0f || m.y < 0.0f || m.x >= static_cast<float>(pGrid->GetColumns() * 64u) ||
        m.y >= static_cast<float>(pGrid->GetRows() * 64u))
        return;
    // The motion sectors holding the point, in registration order: a
    // non-walkable one (an obstacle inside an area) wins over the areas.
    KWListUnique<RZSector*> sectors;
    pGrid->GetSectors(sectors, uwLandingLayer, m, RZSectorType::kMotionMap);
    RZSector* pSector = nullptr;
    for (int32_t sl = 0; sl < sectors.Size(); ++sl)
    {
        RZSector* pCandidate = sectors.Get(sl);
        if (!(pCandidate->mType & RZSectorType::kWalkable))
        {
            pSector = nullptr;
            break;
        }
        // Among walkable sectors the last registered one stays.
        pSector = pCandidate;
    }
    if (pSector != nullptr)
    {
        mpSector = pSector;
        muwLayer = uwLandingLayer;
    }
}

// Fills mlistTrajectory with the points after the start, which itself is not listed. The position
// is set to the start and is not moved along the path; only layer, sector and obstacle change on
// landing.
void RZPositionInterface::ComputeTrajectory(const KWGeoPoint3D& start, const KWGeoVector3D& velocity, float fGravity,
                                            float fBounce)
{
    mlistTrajectory.Clear();
    SetPosition3D(start);
    muwLayer = kuwFlying;
    mpSector = nullptr;
    mpProjectionArea = nullptr;
    mpPlane = nullptr;
    ComputePositionAll();

    const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    const bool bBouncing = fBounce != 0.0f;
    KWGeoVector3D v = velocity;
    KWGeoPoint3D p = start;
    RZimpactType lastKind = 0;
    RZSightObstacle* pLastObstacle = nullptr;
    for (uint32_t ulStep = 0; ulStep < kulMaxSteps; ++ulStep)
    {
        // The vertical speed left after this step. Both landing tests need it to be zero or less,
        // so a thing still rising is not stopped.
        const float fClimb = v.z - 2.0f * fGravity;
        if (!bBouncing)
        {
            // Below the ground without an impact: the flight just ends.
            if (p.z < 0.0f && fClimb <= 0.0f)
                return;
        }
        else
        {
            // After a floor bounce the flight ends when gravity would use up the rebound within
            // one step: with g = 1 a rebound of 1.5 lands, one of 3 flies on.
            if ((lastKind == kImpactFloor || p.z < 0.0f) && fClimb <= 0.0f)
                return LandAt(p, pLastObstacle, lastKind != 0);
            // On a top face the thing rests once its reflected velocity still points into the
            // plane or its speed falls below 5.
            if (lastKind == kImpactTop && pLastObstacle != nullptr &&
                (v * pLastObstacle->mTopPlane.GetNormal() < 0.0f || std::sqrt(SquareLength(v)) < 5.0f))
                return LandAt(p, pLastObstacle, true);
        }
        const KWGeoPoint3D next(p.x + 2.0f * v.x, p.y + 2.0f * v.y, p.z + 2.0f * v.z);
        KWGeoPoint3D impact;
        KWGeoVector3D normal(0.0f, 0.0f, 0.0f);
        RZimpactType kind = kImpactFloor;
        RZSightObstacle* pObstacle = nullptr;
        bool bFree = true;
        if (pGrid != nullptr)
            bFree = bBouncing ? pGrid->IsReachableImpactBounce(p, next, impact, normal, kind, pObstacle,
                                                               RZSightObstacleType::kProjectiles)
                              : pGrid->IsReachableImpact(p, next, impact, pObstacle, RZSightObstacleType::kProjectiles);
        if (bFree)
        {
            mlistTrajectory.InsertLast({next, 4, false, 0});
            // Gravity acts on free steps only; a step cut short by an impact is reflected with the
            // speed it began with.
            v.z = fClimb;
            p = next;
            lastKind = 0;
            pLastObstacle = nullptr;
            continue;
        }
        const float fFull = SquareLength(KWGeoVector3D(p, next));
        const float fRatio = fFull > 0.0f ? SquareLength(KWGeoVector3D(p, impact)) / fFull : 0.0f;
        // The root turns the ratio of squares into the travelled share of the step, rounded to
        // ticks. A hit after 30 of 40 units gives 0.5625, then 0.75, then 3 ticks.
        uint32_t ulTicks = static_cast<uint32_t>(std::floor(4.0f * std::sqrt(fRatio) + 0.5f));
        // A hit right at the step's start would round to zero; each point has to take some time.
        if (ulTicks == 0)
            ulTicks = 1;
        mlistTrajectory.InsertLast({impact, ulTicks, true, RZPointTrajectory::kulImpactCode});
        if (!bBouncing)
            return LandAt(impact, pObstacle, true);

        p = impact;
        lastKind = kind;
        pLastObstacle = pObstacle;
        const float b = fBounce, h = kfObstacleHorizontalBounce, w = kfObstacleVerticalBounce;
        if (kind == kImpactSide)
        {
            KWGeoVector2D n(normal.x * kfInverseGroundRatio, normal.y);
            n.Normalize(1.0f);
            // Twice the part of the velocity along the normal is taken away, which reverses that
            // part. With n = (1, 0), v.x = -6 and a bounce of 0.5, k is 12 and v.x becomes 3. The
            // vertical speed is left as it was.
            const float k = -2.0f * (n.x * v.x + n.y * v.y);
            v.x = b * h * (v.x + k * n.x);
            v.y = b * h * (v.y + k * n.y) * kwGroundRatio;
        }
        else if (kind == kImpactTop || kind == kImpactUnderside)
        {
            KWGeoVector3D n(normal.x * kfInverseGroundRatio, normal.y, normal.z * kfInverseGroundRatio);
            n.Normalize();
            const float k = -2.0f * (n * v);
            v.x = b * h * (v.x + k * n.x);
            v.y = b * h * kwGroundRatio * (v.y + k * n.y);
            v.z = b * w * (v.z + k * n.z);
        }
        else
        {
            // The ground reverses the vertical speed and damps all three components.
            v = KWGeoVector3D(b * v.x, b * v.y, -b * v.z);
        }
    }
}

// Throws towards a wanted end and succeeds only if the flight came to rest in a walkable sector
// near it. On failure the computed path and position remain in the object.
bool RZPositionInterface::ComputeTrajectory(const KWGeoPoint3D& start, const KWGeoPoint3D& end, float fApex,
                                            float fGravity, float fBounce)
{
    const KWGeoVector3D v = ComputeInitialVelocity(KWGeoVector3D(start, end), fApex, fGravity, 0, nullptr);
    ComputeTrajectory(start, v, fGravity, fBounce);
    if (muwLayer == kuwFlying || mlistTrajectory.Size() == 0)
        return false;
    const RZPointTrajectory& last = mlistTrajectory.GetLast();
    if (KWGeoVector3D(KWGeoPoint3D(last.mPosition), end).MaxNorm() > 5.0f)
        return false;
    // The end itself is added as a last one-tick point, so an accepted path finishes exactly on
    // target despite the tolerance of 5.
    mlistTrajectory.InsertLast({end, 1, false, last.mulCode});
    return true;
}
