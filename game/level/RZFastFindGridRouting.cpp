// Routes through the gates: a best-first search over the gate links that
// Finalize made, from the gates of the start's walkable area to a gate that
// opens into the target's area or to a door. The searches keep their
// working state on the gates and in the grid's open-gate list.
#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZLocation.h"
#include "RZSectorMotion.h"

namespace
{
// The 101 steps back from the goal that FindPathGates follows before it gives up.
inline constexpr int32_t kslMaxRouteSteps = 101;

float Distance(const KWGeoPoint2D& a, const KWGeoPoint2D& b) { return KWGeoVector2D(b - a).Norm(1.0f); }

// A location's walkable area, or null when its sector is none of them.
RZSectorMotionArea* WalkableArea(RZSector* pSector)
{
    const RZtypeSector kind = RZSectorType::kWalkable | RZSectorType::kMotionMap;
    if (pSector == nullptr || (pSector->mType & kind) != kind)
        return nullptr;
    return static_cast<RZSectorMotionArea*>(pSector);
}

const RZLocation& Side(const RZGate* pGate, bool bFirst) { return bFirst ? pGate->mLocationFirst : pGate->mLocationSecond; }

// Gives up the 102nd gate of the route when it still has a route link.
bool PrependRoute(KWList<RZGate*>& gates, RZGate* pLast, int32_t slMaxSteps)
{
    RZGate* pGate = pLast;
    gates.InsertFirst(pGate);
    for (int32_t slSteps = 0; pGate->mpRouteLink != nullptr; ++slSteps)
    {
        if (slMaxSteps >= 0 && slSteps == slMaxSteps)
            return false;
        const RZlinkGate* pLink = pGate->mpRouteLink;
        pGate = pLink->mpGateTo != pGate ? pLink->mpGateTo : pLink->mpGateFrom;
        gates.InsertFirst(pGate);
    }
    return true;
}
}  // namespace

void RZFastFindGrid::ResetGraphGates()
{
    mlistOpenGates.Clear();
    for (int32_t sl = 0; sl < marrayGates.Size(); ++sl)
    {
        RZGate* pGate = marrayGates[sl];
        pGate->mbVisited = false;
        pGate->mbEntrySecond = false;
        pGate->mpRouteLink = nullptr;
    }
}

void RZFastFindGrid::AddToListOpenGates(RZGate* pGate)
{
    if (mlistOpenGates.Size() == 0)
    {
        mlistOpenGates.InsertLast(pGate);
        return;
    }
    // Only the entries the scan steps onto are compared with the gate: one
    // listed at the front or behind the insertion point is listed again.
    int32_t slAt = 0;
    while (pGate->mfEstimatedRouteCost > mlistOpenGates.Get(slAt)->mfEstimatedRouteCost)
    {
        if (++slAt == mlistOpenGates.Size())
            break;
        if (mlistOpenGates.Get(slAt) == pGate)
            return;
    }
    mlistOpenGates.Insert(pGate, slAt);
}

void RZFastFindGrid::StartRouteSearch(RZLevelElement* pActor, const RZLocation& from, const KWGeoPoint2D& goal,
                                      bool bFlagA, bool bFlagB, bool bLastFlag)
{
    ResetGraphGates();
    RZSectorMotionArea* pArea = WalkableArea(from.mpSector);
    if (pArea == nullptr)
        return;
    for (int32_t sl = 0; sl < pArea->marrayGates.Size(); ++sl)
    {
        // The start area lies at the gate's second end: the route passes it into its first area.
        RZGate* pGate = pArea->marrayGates[sl].mpGate;
        const bool bEntry = pArea->marrayGates[sl].mbSecondEnd;
        if (pGate == nullptr || !pGate->IsAuthorized(bEntry, pActor, true, bFlagA, bLastFlag))
            continue;
        RZSectorMotionArea* pBeyond = WalkableArea(Side(pGate, bEntry).mpSector);
        if (pBeyond == nullptr || !pBeyond->IsAuthorized(pActor, nullptr, bFlagB))
            continue;
        pGate->mbVisited = true;
        pGate->mpRouteLink = nullptr;
        pGate->mbEntrySecond = bEntry;
        pGate->mfCostSoFar = Distance(from, Side(pGate, !bEntry));
        pGate->mfEstimate = Distance(Side(pGate, bEntry), goal);
        pGate->mfEstimatedRouteCost = pGate->mfCostSoFar + pGate->mfEstimate + pGate->mfCost + pGate->mfExtraCost;
        AddToListOpenGates(pGate);
    }
}

RZGate* RZFastFindGrid::ExpandRoute(RZLevelElement* pActor, const RZSector* pTargetArea, const RZGate* pDoor,
                                    const KWGeoPoint2D& goal, bool bFlagA, bool bFlagB)
{
    while (mlistOpenGates.Size() > 0)
    {
        RZGate* pGate = mlistOpenGates.GetFirst();
        mlistOpenGates.DeleteFirst();
        const bool bEntry = pGate->mbEntrySecond;
        const RZSector* pArrival = Side(pGate, bEntry).mpSector;
        if (pDoor != nullptr ? pGate == pDoor : pArrival == pTargetArea)
            return pGate;
        const KWList<RZlinkGate*>& links = bEntry ? pGate->mLinksFirst : pGate->mLinksSecond;
        // The door search counts only the walking between the gates.
        const float fPassage = pDoor != nullptr ? 0.0f : pGate->mfCost + pGate->mfExtraCost;
        for (int32_t sl = 0; sl < links.Size(); ++sl)
        {
            RZlinkGate* pLink = links.Get(sl);
            if (pLink == pGate->mpRouteLink)
                continue;
            // Gates that share the area the route came from lead back there.
            if (Side(pLink->mpGateTo, !bEntry).mpSector == Side(pLink->mpGateFrom, !bEntry).mpSector)
                continue;
            RZGate* pNext = pLink->mpGateTo != pGate ? pLink->mpGateTo : pLink->mpGateFrom;
            const float fCost = pGate->mfCostSoFar + pLink->mfDistance + fPassage;
            if (pNext->mbVisited && !(pNext->mfCostSoFar > fCost))
                continue;
            const bool bNextEntry = pNext->mLocationFirst.mpSector != pArrival;
            const bool bGoalDoor = pDoor != nullptr && pNext == pDoor;
            // A refused passage leaves the gate as it was: a gate still listed
            // from an earlier visit would otherwise be passed the refused way.
            if (!bGoalDoor && !pNext->IsAuthorized(bNextEntry, pActor, true, bFlagA, bFlagB))
                continue;
            pNext->mpRouteLink = pLink;
            pNext->mfCostSoFar = fCost;
            pNext->mbEntrySecond = bNextEntry;
            // A gate met before keeps its first estimate.
            if (!pNext->mbVisited)
                pNext->mfEstimate = Distance(goal, Side(pNext, bNextEntry));
            pNext->mfEstimatedRouteCost = pNext->mfCost + pNext->mfExtraCost + fCost + pNext->mfEstimate;
            pNext->mbVisited = true;
            if (bGoalDoor)
                return pNext;
            // A gate updated while listed keeps its old place in the list.
            AddToListOpenGates(pNext);
        }
    }
    return nullptr;
}

RZGate* RZFastFindGrid::FindPathGatesNodes(RZLevelElement* pActor, const RZLocation& to, bool bFlagA, bool bFlagB)
{
    return ExpandRoute(pActor, to.mpSector, nullptr, to, bFlagA, bFlagB);
}

RZGate* RZFastFindGrid::FindPathToDoorNodes(RZLevelElement* pActor, RZDoor* pDoor, bool bFlagA, bool bFlagB)
{
    if (pDoor == nullptr)
        return nullptr;
    return ExpandRoute(pActor, nullptr, pDoor, pDoor->mDoorPoint, bFlagA, bFlagB);
}

bool RZFastFindGrid::FindPathGates(KWList<RZGate*>& gates, RZLevelElement* pActor, const RZLocation& from,
                                   const RZLocation& to, bool bFlagA, bool bFlagB)
{
    StartRouteSearch(pActor, from, to, bFlagA, bFlagB, false);
    // The node search is asked with both flags false, whatever the caller gave.
    RZGate* pLast = FindPathGatesNodes(pActor, to, false, false);
    return pLast != nullptr && PrependRoute(gates, pLast, kslMaxRouteSteps);
}

bool RZFastFindGrid::FindPathIntoDoor(KWList<RZGate*>& gates, RZLevelElement* pActor, const RZLocation& from,
                                      RZDoor* pDoor, bool bFlagA, bool bFlagB)
{
    if (pDoor == nullptr)
        return false;
    StartRouteSearch(pActor, from, pDoor->mDoorPoint, bFlagA, bFlagB, bFlagB);
    RZGate* pLast = FindPathToDoorNodes(pActor, pDoor, bFlagA, bFlagB);
    return pLast != nullptr && PrependRoute(gates, pLast, -1);
}

bool RZFastFindGrid::FindPathToDoor(KWList<RZGate*>& gates, RZLevelElement* pActor, const RZLocation& from,
                                    RZDoor* pDoor, bool bFlagA, bool bFlagB)
{
    const int32_t slBefore = gates.Size();
    if (!FindPathIntoDoor(gates, pActor, from, pDoor, bFlagA, bFlagB))
        return false;
    // The door is the last gate this search added, ahead of what the caller listed.
    gates.Delete(gates.Size() - slBefore - 1);
    return true;
}
