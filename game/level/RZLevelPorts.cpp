// The level's counters and the ports' installed pointers with their empty
// stand-ins.
#include "RZLevelDrawManager.h"
#include "RZLevelEngine.h"
#include "RZLevelPathFinder.h"
#include "RZLevelTypes.h"

uint32_t gulNumberOfSectors = 0;
uint32_t gulNumberOfLines = 0;
uint32_t gulNumberOfSightObstacles = 0;
uint32_t gulRepulsivePointCounter = 0;

void RZResetLevelCounters()
{
    gulNumberOfSectors = 0;
    gulNumberOfLines = 0;
    gulNumberOfSightObstacles = 0;
}

RZLevelEngine* RZLevelEngine::mpEngine = nullptr;
RZLevelEngine RZLevelEngine::mEmptyWorld;
const KWList<RZLevelElement*> RZLevelEngine::mlistNone;

namespace
{
KWArray<RZmotionLayer*> garrayMoveLayers;
KWArray<RZmotionLayer*> garrayAlternativeMoveLayers;
}  // namespace

RZLevelPathFinder* RZLevelPathFinder::mpPathFinder = nullptr;
RZLevelPathFinder RZLevelPathFinder::mNone;
KWArray<RZmotionLayer*>* RZLevelPathFinder::mlpListMoveLayers = &garrayMoveLayers;
KWArray<RZmotionLayer*>* RZLevelPathFinder::mlpListAlternativeMoveLayers = &garrayAlternativeMoveLayers;

RZLevelDrawManager* RZLevelDrawManager::mpDrawManager = nullptr;
RZLevelDrawManager RZLevelDrawManager::mNone;
