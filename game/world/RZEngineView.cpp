#include <algorithm>
#include <cmath>

#include "RZElement.h"
#include "RZElementActorPC.h"
#include "RZEngine.h"
#include "RZSprite.h"
#include "RZWorldPorts.h"

namespace
{
// The floor height H and gap G of the current mission.
void FloorMetrics(uint32_t& ulHeight, uint32_t& ulGap)
{
    const RZWorldProfileMission* pMission = RZWorldCampaign::Get().GetCurrentMission();
    ulHeight = pMission != nullptr ? pMission->mulFloorHeight : 0;
    ulGap = pMission != nullptr ? pMission->mulFloorGap : 0;
}
}  // namespace

KWGeoBoundingBox2D RZEngine::GetPlaygroundBox() const
{
    const KWGeoBoundingBox2D playground = RZWorldUserInterface::Get().GetPlayground();
    return KWGeoBoundingBox2D(0.0f, 0.0f, playground.GetWidth(), playground.GetHeight());
}

void RZEngine::SetPointView(KWGeoPoint2D point)
{
    mViewPoint = KWGeoPoint2D(std::floor(point.x), std::floor(point.y));
}

void RZEngine::CenterOn(const KWGeoPoint2D& point)
{
    mbDragFlag1 = false;
    mbDragFlag2 = false;
    mubBufferValid = 0;
    const KWGeoBoundingBox2D playground = GetPlaygroundBox();
    const float fWidth = playground.GetWidth();
    const float fHeight = playground.GetHeight();
    KWGeoPoint2D origin(std::floor(point.x - fWidth / 2.0f), std::floor(point.y - fHeight / 2.0f));
    origin.x = std::max(origin.x, 0.0f);
    origin.y = std::max(origin.y, 0.0f);
    if (origin.x >= mLevelSize.x - fWidth)
        origin.x = mLevelSize.x - fWidth;
    if (origin.y >= mLevelSize.y - fHeight)
        origin.y = mLevelSize.y - fHeight;
    PerformCheckFloor(origin);
    SetPointView(origin);
    mBackgroundTransform.muwHorizontalCounter = 0;
    mBackgroundTransform.muwVerticalCounter = 0;
}

void RZEngine::CenterOn(const RZElement* pElement)
{
    if (pElement != nullptr && pElement->GetSprite() != nullptr)
        CenterOn(pElement->GetSprite()->GetPositionMap());
}

uint32_t RZEngine::GetFloorBounds(int32_t slY, int32_t& slLow, int32_t& slHigh) const
{
    uint32_t ulHeight = 0;
    uint32_t ulGap = 0;
    FloorMetrics(ulHeight, ulGap);
    // A mission without floor bands is one floor as high as the level.
    if (ulHeight + ulGap == 0)
    {
        slLow = 0;
        slHigh = std::max<int32_t>(static_cast<int32_t>(mLevelSize.y), 0);
        return 0;
    }
    const uint32_t ulFloor = (ulGap / 2 + static_cast<uint32_t>(slY)) / (ulHeight + ulGap);
    slLow = static_cast<int32_t>(ulFloor * (ulHeight + ulGap));
    slHigh = slLow + static_cast<int32_t>(ulHeight);
    return ulFloor;
}

uint32_t RZEngine::GetFloor(float fY) const
{
    uint32_t ulHeight = 0;
    uint32_t ulGap = 0;
    FloorMetrics(ulHeight, ulGap);
    if (ulHeight + ulGap == 0)
        return 0;
    // Not-a-number and heights beyond the 32 bits are no floor of the picture.
    const float fClamped = std::isnan(fY) ? 0.0f : std::min(std::max(fY, 0.0f), 4294967040.0f);
    return (ulGap / 2 + static_cast<uint32_t>(fClamped)) / (ulHeight + ulGap);
}

uint32_t RZEngine::PerformCheckFloor(KWGeoPoint2D& point) const
{
    int32_t slLow = 0;
    int32_t slHigh = 0;
    const float fY = std::isnan(point.y) ? 0.0f : std::min(std::max(point.y, -2147483520.0f), 2147483520.0f);
    const uint32_t ulFloor = GetFloorBounds(static_cast<int32_t>(fY), slLow, slHigh);
    const float fTop = static_cast<float>(slHigh) - GetPlaygroundBox().GetHeight();
    // A band lower than the playground keeps the view at its top.
    point.y = std::max(std::min(point.y, fTop), static_cast<float>(slLow));
    return ulFloor;
}

bool RZEngine::UnselectPC(RZElementActorPC* pPC)
{
    if (pPC == nullptr)
    {
        while (mlistSelectedPCs.Size() > 0)
        {
            mlistSelectedPCs.GetFirst()->SetSelected(false);
            mlistSelectedPCs.DeleteFirst();
        }
    }
    else
    {
        const int32_t sl = mlistSelectedPCs.Find(pPC, true);
        if (sl != -1)
            mlistSelectedPCs.Delete(sl);
        pPC->SetSelected(false);
    }
    ApplyRecoil();
    return true;
}

void RZEngine::ReceiveMessage(const RZMessage& message)
{
    if (message.meType != RZMessageType::kSimple)
        return;
    if (message.mulSubType == kulSimpleQuit)
        mbQuit = true;
}

// The playfield takes no drop yet: every object dragged onto it goes back.
bool RZEngine::CanAccept(KWGeoPoint2D&, RZElementObject*, RZElementActorPC*, KWGeoVector2D&, uint16_t&)
{
    return false;
}

bool RZEngine::Accept(KWGeoPoint2D&, RZElementObject*, RZElementActorPC*, KWGeoVector2D&) { return false; }

bool RZEngine::Refuse(KWGeoPoint2D&, RZElementObject*, RZElementActorPC*, KWGeoVector2D&) { return true; }
