// Anti-collision steering: the walking step bent around the repulsive
// points and lines near the next position, the count of ticks without
// progress, and the ways out when stuck (a straight step for the goal,
// shorter steps, a push-out of the move box). It runs for every walking
// actor on every tick: beyond the working lists of gathered objects it
// allocates nothing (the sort works in storage kept between calls).
#include <cmath>
#include <vector>

#include "RZFastFindGrid.h"
#include "RZLevelTypes.h"
#include "RZPositionInterface.h"
#include "RZRepulsive.h"
#include "RZSpriteElement.h"
#include "RZSpriteEngine.h"

namespace
{
// One repulsive object of the steering pass with its sort key.
template <typename T>
struct Candidate
{
    T* mpObject;
    float mfKey;
};

// Kept between calls, so that a warm steering pass allocates nothing.
struct SteeringScratch
{
    std::vector<Candidate<RZRepulsivePoint>> mPoints;
    std::vector<Candidate<RZRepulsiveLine>> mLines;
};
thread_local SteeringScratch tScratch;

// The key of a point: its signed distance from the line of motion, less the
// clearance and its radius; dropped when farther than its reach.
bool PointKey(const RZRepulsivePoint& q, const KWGeoPoint2D& p, const KWGeoVector2D& normal, float c, float& fKey)
{
    fKey = KWGeoVector2D(p - q) * normal - c - q.mfInnerRadius;
    return !(fKey > q.mfOuterRadius);
}

// The key of a line: the nearer of the current and the next position.
bool LineKey(const RZRepulsiveLine& l, const KWGeoPoint2D& p, const KWGeoPoint2D& next, float c, float& fKey)
{
    const KWGeoPoint2D& l0 = l.GetFirstPoint();
    const float fNow = KWGeoVector2D(p - l0) * l.mvNormal - c - l.mfInnerDistance;
    const float fNext = KWGeoVector2D(next - l0) * l.mvNormal - c - l.mfInnerDistance;
    fKey = fNow < fNext ? fNow : fNext;
    return !(fKey > l.mfOuterDistance);
}

// Recomputes every key, drops what no longer acts and orders the rest by
// key with an exchange sort (equal keys keep their order).
template <typename T, typename KeyOf>
void Rekey(std::vector<Candidate<T>>& candidates, KeyOf keyOf)
{
    std::size_t ulKept = 0;
    for (std::size_t ul = 0; ul < candidates.size(); ++ul)
    {
        Candidate<T> c = candidates[ul];
        if (keyOf(*c.mpObject, c.mfKey))
            candidates[ulKept++] = c;
    }
    candidates.resize(ulKept);
    for (std::size_t ulEnd = candidates.size(); ulEnd > 1; --ulEnd)
    {
        bool bSwapped = false;
        for (std::size_t ul = 0; ul + 1 < ulEnd; ++ul)
            if (candidates[ul].mfKey > candidates[ul + 1].mfKey)
            {
                std::swap(candidates[ul], candidates[ul + 1]);
                bSwapped = true;
            }
        if (!bSwapped)
            break;
    }
}

KWGeoBoundingBox2D BoxAt(const KWGeoBoundingBox2D& box, const KWGeoPoint2D& p) { return box + KWGeoVector2D(p); }

KWGeoBoundingBox2D Grown(const KWGeoBoundingBox2D& box, float f)
{
    return KWGeoBoundingBox2D(box.GetTopLeft().x - f, box.GetTopLeft().y - f, box.GetBottomRight().x + f,
                              box.GetBottomRight().y + f);
}
}  // namespace

void RZPositionInterface::ResetBoxBlocked()
{
    mboxBlocked.Reset();
    muwBlockedCount = 0;
    mfClearance = mfDefaultClearance;
}

bool RZPositionInterface::UpdateBoxBlocked(const KWGeoPoint2D& p)
{
    if (mboxBlocked.IsInside(p))
    {
        // Back where steering already went: no progress this tick.
        ++muwBlockedCount;
        if (mfClearance > 1.0f)
            mfClearance -= 0.2f;
        return false;
    }
    mboxBlocked.Expand(p - KWGeoVector2D(0.49f, 0.49f));
    mboxBlocked.Expand(p + KWGeoVector2D(0.49f, 0.49f));
    muwBlockedCount = 0;
    mfClearance = mfDefaultClearance;
    return true;
}

bool RZPositionInterface::IsGoalReachableFrom(const KWGeoPoint2D& p) const
{
    const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    return pGrid != nullptr && pGrid->IsReachableThick(p, mptGoal, muwLayer, GetHalfDiagonal());
}

bool RZPositionInterface::EndAvoiding(const KWGeoPoint2D& next)
{
    mbAvoiding = false;
    SetPositionMap(next);
    mulDirectionValid = 0;
    ComputeIncrementAll(true);
    return false;
}

bool RZPositionInterface::IsGoalReached() const
{
    const KWGeoVector2D o = mptGoal - mptMap;
    auto isAtMostOneStepAhead = [&] {
        KWGeoVector2D v = o;
        if (mbGoalTestCorrected)
            v.y *= kfInverseGroundRatio;
        return v * mvDirectionMap <= mfStepLength;
    };
    if (!mbAvoiding)
        return isAtMostOneStepAhead();
    if (mbGoalIsInSight)
    {
        const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
        return pGrid != nullptr && pGrid->IsReachableThick(mptMap, mptFinal, muwLayer, GetHalfDiagonal());
    }
    if (muwBlockedCount == 0)
        return isAtMostOneStepAhead();
    // Stuck while steering: near enough counts.
    const float fOffset = std::fmax(std::fabs(o.x), std::fabs(o.y));
    if (mpTargetElement != nullptr)
    {
        const RZPositionInterface* pTarget = mpTargetElement->GetPositionInterface();
        const float fTargetClearance = pTarget != nullptr ? pTarget->mfClearance : 0.0f;
        if (fOffset < mfClearance + fTargetClearance + 10.0f)
            return true;
    }
    return fOffset < 10.0f;
}

bool RZPositionInterface::IsBlockedByMobile(const KWGeoPoint2D& from, const KWGeoPoint2D& to,
                                            KWList<RZLevelMobile*>* pMobiles)
{
    if (pMobiles == nullptr || pMobiles->Size() == 0)
        return false;
    const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    KWGeoBoundingBox2D swept = BoxAt(mboxMove, to);
    swept.Expand(BoxAt(mboxMove, from));
    // The thick test does not depend on the mobile: asked once.
    const bool bThickFree =
        pGrid == nullptr || pGrid->IsReachableThickMobile(from, to, muwLayer, GetHalfDiagonal());
    for (int32_t sl = 0; sl < pMobiles->Size(); ++sl)
    {
        RZLevelMobile* pMobile = pMobiles->Get(sl);
        bool bBlocked = !bThickFree;
        if (!bBlocked)
            if (const RZSpriteMobile* pOutlined = dynamic_cast<const RZSpriteMobile*>(pMobile))
                bBlocked = pOutlined->GetOutline().IsIntersecting(swept);
        if (bBlocked)
        {
            mpBlockingMobile = pMobile;
            return true;
        }
    }
    return false;
}

bool RZPositionInterface::UpdatePositionAntiCollision(RZSpriteElement* pActor, float fStep, bool& bBlockedByMobile,
                                                      bool)
{
    bBlockedByMobile = false;
    const KWGeoPoint2D p = mptMap;
    KWGeoPoint2D next = p + mvDirectionMap * fStep;
    const float c = mfClearance;
    const KWGeoVector2D reach(c + 60.0f, c + 60.0f);
    const KWGeoBoundingBox2D search(next - reach, next + reach);
    RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    if (pGrid == nullptr)
    {
        // No level: nothing to steer against or to ask.
        SetPositionMap(next);
        return false;
    }

    // The working lists of this step.
    KWList<RZRepulsivePoint*> points;
    KWList<RZRepulsiveLine*> lines;
    KWList<RZLevelMobile*> mobiles;

    const KWList<RZSpriteElement*>& elements = RZSpriteEngine::Elements();
    for (int32_t sl = 0; sl < elements.Size(); ++sl)
    {
        RZSpriteElement* pElement = elements.Get(sl);
        if (pElement == pActor || pElement == mpTargetElement || !pElement->IsActive())
            continue;
        const RZPositionInterface* pOther = pElement->GetPositionInterface();
        if (pOther == nullptr || pOther->muwLayer != muwLayer || pOther->mpSector != mpSector)
            continue;
        const KWGeoPoint2D& q = pOther->mptMap;
        if (pElement->IsActor())
        {
            if (pElement->IsBlockingDoor() || q == p || (pElement->IsHuman() && pElement->GetCarrier() == pActor))
                continue;
            // Only actors at least 5 units ahead repel.
            if (!search.IsInside(q) || KWGeoVector2D(q - p) * mvDirectionMap < 5.0f)
                continue;
            pElement->GetRepulsiveObjects(points, lines, pActor);
        }
        else if (pElement->IsObject() && pOther->mfClearance != 0.0f && search.IsInside(q))
        {
            pElement->GetRepulsiveObjects(points, lines, pActor);
        }
    }
    const bool bMobiles = pGrid->GetMobileRepulsiveObjects(mobiles, points, lines, muwLayer, search);
    pGrid->GetStaticRepulsivePoints(points, muwLayer, search, mulTypeWord);

    if (points.Size() == 0 && lines.Size() == 0)
    {
        if (!mbAvoiding)
        {
            SetPositionMap(next);
            return false;
        }
        if (IsGoalReachableFrom(next))
        {
            if (bMobiles && IsBlockedByMobile(p, next, &mobiles))
            {
                bBlockedByMobile = true;
                return true;
            }
            return EndAvoiding(next);
        }
    }
    else
    {
        // The level's walls and corners near the current position.
        KWListUnique<RZPoint*> staticPoints;
        KWListUnique<RZLine*> staticLines;
        pGrid->GetLines(staticLines, muwLayer, search, RZLineType::kRepulsive);
        pGrid->GetPoints(staticPoints, muwLayer, search, RZPointType::kRepulsive);
        for (int32_t sl = 0; sl < staticPoints.Size(); ++sl)
        {
            RZRepulsivePoint* pPoint = static_cast<RZRepulsivePoint*>(staticPoints.Get(sl));
            if (KWGeoVector2D(p - *pPoint).Norm(1.0f) <= pPoint->mfOuterRadius + pPoint->mfInnerRadius)
                points.InsertLast(pPoint);
        }
        for (int32_t sl = 0; sl < staticLines.Size(); ++sl)
        {
            RZRepulsiveLine* pLine = static_cast<RZRepulsiveLine*>(staticLines.Get(sl));
            if (KWGeoVector2D(p - pLine->GetFirstPoint()) * pLine->mvNormal <=
                pLine->mfOuterDistance + pLine->mfInnerDistance)
                lines.InsertLast(pLine);
        }
    }

    KWGeoVector2D w = next - p;
    if (w.x == 0.0f && w.y == 0.0f)
        return true;

    // Sort keys against the line of motion from p to the next position.
    std::vector<Candidate<RZRepulsivePoint>>& sortedPoints = tScratch.mPoints;
    std::vector<Candidate<RZRepulsiveLine>>& sortedLines = tScratch.mLines;
    sortedPoints.clear();
    sortedLines.clear();
    for (int32_t sl = 0; sl < points.Size(); ++sl)
        sortedPoints.push_back({points.Get(sl), 0.0f});
    for (int32_t sl = 0; sl < lines.Size(); ++sl)
        sortedLines.push_back({lines.Get(sl), 0.0f});
    auto rekey = [&] {
        KWGeoVector2D u = next - p;
        if (u.x != 0.0f || u.y != 0.0f)
            u.Normalize(1.0f);
        const KWGeoVector2D normal = u.GetNormal(true, 1.0f);
        Rekey(sortedPoints, [&](const RZRepulsivePoint& q, float& fKey) { return PointKey(q, p, normal, c, fKey); });
        Rekey(sortedLines, [&](const RZRepulsiveLine& l, float& fKey) { return LineKey(l, p, next, c, fKey); });
    };
    rekey();

    // The steering pass: the nearest object first, each asked once.
    bool bDeviated = false;
    while (!sortedPoints.empty() || !sortedLines.empty())
    {
        const bool bPoint =
            sortedLines.empty() || (!sortedPoints.empty() && !(sortedPoints.front().mfKey > sortedLines.front().mfKey));
        float fDistance = 0.0f;
        KWGeoVector2D out;
        bool bBent;
        if (bPoint)
        {
            const RZRepulsivePoint* pPoint = sortedPoints.front().mpObject;
            bBent = pPoint->IsDeviating(next, fDistance) &&
                    pPoint->ComputeDeviation(out, w, p, next, fStep, fDistance, c);
            sortedPoints.erase(sortedPoints.begin());
        }
        else
        {
            const RZRepulsiveLine* pLine = sortedLines.front().mpObject;
            bBent = pLine->IsDeviating(next, fDistance) &&
                    pLine->ComputeDeviation(out, w, p, next, fStep, fDistance, c);
            sortedLines.erase(sortedLines.begin());
        }
        if (bBent)
        {
            w = out;
            next = p + w;
            bDeviated = true;
        }
        rekey();
    }

    if (!bDeviated)
    {
        if (!mbAvoiding)
        {
            SetPositionMap(next);
            return false;
        }
        if (IsGoalReachableFrom(next))
        {
            if (bMobiles && IsBlockedByMobile(p, next, &mobiles))
            {
                bBlockedByMobile = true;
                return true;
            }
            return EndAvoiding(next);
        }
    }

    KWGeoBoundingBox2D box = mboxMove;
    if (!pGrid->IsStraightMovementAuthorized(p, next, muwLayer, box) || !IsGoalReachableFrom(next))
    {
        ++muwBlockedCount;
        if (mfClearance > 1.0f)
            mfClearance -= 0.2f;
    }
    else
    {
        if (bMobiles && IsBlockedByMobile(p, next, &mobiles))
        {
            bBlockedByMobile = true;
            return true;
        }
        if (UpdateBoxBlocked(next) && (w.x != 0.0f || w.y != 0.0f))
        {
            // The heading vectors point to the goal again while the drawn
            // heading turns towards the deviation.
            mulGoalHeading = GoalHeadingOf(w);
            SetPositionMap(next);
            mulDirectionValid = 0;
            ComputeIncrementAll(false);
        }
    }

    if (muwBlockedCount != 0)
    {
        if (bMobiles && IsBlockedByMobile(p, next, &mobiles))
        {
            bBlockedByMobile = true;
            return true;
        }
        // Stuck: straight for the goal, shorter and shorter, then a push-out.
        KWGeoVector2D toGoal = mptGoal - p;
        if (toGoal.x != 0.0f || toGoal.y != 0.0f)
            toGoal.Normalize(1.0f);
        w = toGoal * fStep;
        mulGoalHeading = GoalHeadingOf(w);
        next = p + w;
        box = Grown(box, -1.0f);
        // Each shorter step is tried once (asking twice for the same place
        // would answer the same); the last one made is where the push-out starts.
        bool bMoved = pGrid->IsPositionAuthorized(BoxAt(box, next), muwLayer);
        for (float t = fStep; !bMoved && t > 0.1f;)
        {
            t *= 0.8f;
            w *= 0.8f;
            next = p + w;
            bMoved = t > 0.1f && pGrid->IsPositionAuthorized(BoxAt(box, next), muwLayer);
        }
        if (bMoved)
            SetPositionMap(next);
        if (!bMoved)
        {
            KWGeoBoundingBox2D pushed = Grown(BoxAt(mboxMove, next), 0.2f);
            if (pGrid->FindAuthorizedPosition(pushed, muwLayer))
                SetPositionMap(pushed.GetCenter());
        }
    }
    mbAvoiding = true;
    return true;
}
