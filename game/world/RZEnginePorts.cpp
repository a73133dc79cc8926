#include "RZEngine.h"

bool RZEngine::SerializeElementPointer(KWFile& file, RZLevelElement*& pElement)
{
    return RZLevelEngine::SerializeElementPointer(file, pElement);
}
uint16_t RZEngine::GetShadowColor() const { return 31; }
bool RZEngine::IsFrozen() const { return mbFreeze; }
const KWList<RZSpriteElement*>& RZEngine::GetElements() const { return mlistSpriteElements; }
bool RZEngine::SerializeElementPointer(KWFile& file, RZSpriteElement*& pElement)
{
    return RZSpriteEngine::SerializeElementPointer(file, pElement);
}
void RZEngine::AddDisplayable(IDisplayable*) {}
void RZEngine::RemoveDisplayable(IDisplayable*) {}
void RZEngine::AddBadPathToDisplay(KWArrayAutoDelete<RZWaypoint*>&, uint16_t) {}
void RZEngine::AddBadBoxToDisplay(KWGeoBoundingBox2D&) {}
uint32_t RZEngine::GetLevelWidth() const { return 0; }
uint32_t RZEngine::GetLevelHeight() const { return 0; }
