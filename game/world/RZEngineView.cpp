#include "RZEngine.h"

KWGeoBoundingBox2D RZEngine::GetPlaygroundBox() const { return KWGeoBoundingBox2D(); }
void RZEngine::SetPointView(KWGeoPoint2D point) { mViewPoint = point; }
void RZEngine::CenterOn(const KWGeoPoint2D&) {}
void RZEngine::CenterOn(const RZElement*) {}
uint32_t RZEngine::GetFloorBounds(int32_t, int32_t& slLow, int32_t& slHigh) const
{
    slLow = 0;
    slHigh = 0;
    return 0;
}
uint32_t RZEngine::GetFloor(float) const { return 0; }
uint32_t RZEngine::PerformCheckFloor(KWGeoPoint2D&) const { return 0; }
bool RZEngine::UnselectPC(RZElementActorPC*) { return true; }
void RZEngine::ReceiveMessage(const RZMessage&) {}
