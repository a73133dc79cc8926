// The level's counters and the ports' installed pointers with their empty
// stand-ins.
#include "RZLevelDrawManager.h"
#include "RZLevelEngine.h"
#include "RZLevelPathFinder.h"
#include "RZLevelTypes.h"
#include "RZSectorMotion.h"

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
const KWList<RZLevelMobile*> RZLevelEngine::mlistNoMobiles;

namespace
{
// The level's own stand-ins for the path finder's arrays; they own what the
// motion chunk put into them until the program ends.
struct RZOwnedMoveLayers : KWArray<RZmotionLayer*>
{
    ~RZOwnedMoveLayers()
    {
        for (int32_t sl = 0; sl < Size(); ++sl)
        {
            RZmotionLayer* pLayer = (*this)[sl];
            for (int32_t slArea = 0; slArea < pLayer->Size(); ++slArea)
                delete (*pLayer)[slArea];
            delete pLayer;
        }
    }
};
RZOwnedMoveLayers garrayMoveLayers;
RZOwnedMoveLayers garrayAlternativeMoveLayers;
}  // namespace

RZLevelPathFinder* RZLevelPathFinder::mpPathFinder = nullptr;
RZLevelPathFinder RZLevelPathFinder::mNone;
KWArray<RZmotionLayer*>* RZLevelPathFinder::mlpListMoveLayers = &garrayMoveLayers;
KWArray<RZmotionLayer*>* RZLevelPathFinder::mlpListAlternativeMoveLayers = &garrayAlternativeMoveLayers;

RZLevelDrawManager* RZLevelDrawManager::mpDrawManager = nullptr;
RZLevelDrawManager RZLevelDrawManager::mNone;
