// Port: what the elements ask of the path finder (RZPathFinder). The path
// finder installs itself in mpPathFinder; until then there is no search:
// a request handed over is deleted and a withdrawal finds nothing.
#pragma once

#include <cstdint>

#include "KWGeoPoint2D.h"
#include "KWGeoVector2D.h"

class RZElement;
class RZElementActor;
class RZSequenceElement;

// One actor's request for a path. Plain data: the path finder owns it
// while it is queued.
struct RZpathRequest
{
    uint16_t muwLayer = 0;
    uint16_t muwReserved = 0;  // saved and loaded, read by nothing else
    uint16_t muwSector = 0;
    KWGeoPoint2D mStart;
    KWGeoPoint2D mGoal;
    RZSequenceElement* mpSequenceElement = nullptr;
    RZElementActor* mpActor = nullptr;
    RZElement* mpTarget = nullptr;
    uint16_t muwHalfDiagonal = 0;
    uint32_t mulAnimation = 0;
    uint8_t mubReserved = 0;  // saved and loaded, read by nothing else
    uint8_t mubPriority = 0;
    uint32_t mulParameter = 0;
    bool mbExtracted = false;
    uint32_t mulFailureTick = 0;
};

class RZElementsPathFinder
{
public:
    virtual ~RZElementsPathFinder() = default;
    // Takes the request over.
    virtual void AddPathRequest(RZpathRequest* pRequest) { delete pRequest; }
    virtual void CancelPathRequest(RZElementActor* /*pActor*/) {}
    // The half-diagonal of the first move box of the path graph (a new
    // character's move box); none without a graph.
    virtual KWGeoVector2D GetFirstHalfDiagonal() const { return KWGeoVector2D(0.0f, 0.0f); }

    static RZElementsPathFinder& Get() { return mpPathFinder != nullptr ? *mpPathFinder : mNone; }
    static RZElementsPathFinder* mpPathFinder;

private:
    static RZElementsPathFinder mNone;
};
