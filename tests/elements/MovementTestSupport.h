// Shared pieces of the movement tests: a path finder that records what it is
// asked, a world that records the failed requests it is told to drop, and an
// actor with scripted gaits.
#pragma once

#include <memory>
#include <vector>

#include "RZElementsPathFinder.h"
#include "RZSectorMotion.h"
#include "RZSequenceElementMovement.h"
#include "SequenceTestSupport.h"

namespace element_test
{
class FakePathFinder : public RZElementsPathFinder
{
public:
    FakePathFinder() { mpPathFinder = this; }
    ~FakePathFinder() override { mpPathFinder = nullptr; }
    void AddPathRequest(RZpathRequest* pRequest) override { mvecQueued.emplace_back(pRequest); }
    void CancelPathRequest(RZElementActor* pActor) override
    {
        mvecCancelled.push_back(pActor);
        for (size_t ul = 0; ul < mvecQueued.size();)
            if (mvecQueued[ul]->mpActor == pActor)
                mvecQueued.erase(mvecQueued.begin() + static_cast<std::ptrdiff_t>(ul));
            else
                ++ul;
    }

    std::vector<std::unique_ptr<RZpathRequest>> mvecQueued;
    std::vector<RZElementActor*> mvecCancelled;
};

class MoveWorld : public FakeWorld
{
public:
    void RemoveFailedPathRequest(RZElementActor* pActor) override { mvecFailedDropped.push_back(pActor); }
    std::vector<RZElementActor*> mvecFailedDropped;
};

// Gaits: DetermineMovementAnimation stores mulGait in the element, as the
// human does; the stop row is mulStop.
class MoveActor : public TestActor
{
public:
    using TestActor::TestActor;
    RZanimation DetermineMovementAnimation(RZSequenceElementMovement* pElement) override
    {
        ++mulGaitCalls;
        pElement->mulMoveAnimation = mulGait;
        return mulGait;
    }
    RZanimation DetermineStopMovementAnimation(RZSequenceElementMovement*) override { return mulStop; }
    void HeroSpeaking(uint16_t uwRemark, uint32_t ulFlags, int32_t slVariant) override
    {
        mvecRemarks.push_back({uwRemark, ulFlags, slVariant});
    }
    void PlaceAt(const KWGeoPoint2D& point, uint16_t uwLayer = 0, RZSector* pSector = nullptr)
    {
        GetSprite()->SetLocation(RZLocation(point, uwLayer, pSector));
    }

    struct Remark
    {
        uint16_t muwRemark;
        uint32_t mulFlags;
        int32_t mslVariant;
    };
    RZanimation mulGait = 23;
    RZanimation mulStop = 18;
    uint32_t mulGaitCalls = 0;
    std::vector<Remark> mvecRemarks;
};

inline RZOrder* MoveOrder(RZanimation animation, float fX, float fY)
{
    auto* pOrder = new RZOrder;
    pOrder->mulAnimation = animation;
    pOrder->mPoint = KWGeoPoint2D(fX, fY);
    return pOrder;
}
}  // namespace element_test
