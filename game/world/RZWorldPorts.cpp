#include "RZWorldPorts.h"

#include "RZGraphicConfig.h"
#include "RZMessage.h"
#include "RZMessenger.h"

RZWorldScript* RZWorldScript::mpScript = nullptr;
RZWorldScript RZWorldScript::mNone;

RZWorldGame* RZWorldGame::mpGame = nullptr;
RZWorldGame RZWorldGame::mNone;

void RZWorldGame::DisplayMissionState(const std::string& /*strText*/, uint32_t ulSubType)
{
    // The text goes nowhere without a game, but the message still must
    // reach its receivers: the world waits for it to end the mission.
    RZMessenger::GetInstance()->ForwardMessage(RZMessageSimple(ulSubType));
}

RZWorldCampaign* RZWorldCampaign::mpCampaign = nullptr;
RZWorldCampaign RZWorldCampaign::mNone;
const RZWorldProfileMission RZWorldCampaign::mNoMission;

RZWorldPlayerProfileManager* RZWorldPlayerProfileManager::mpManager = nullptr;
RZWorldPlayerProfileManager RZWorldPlayerProfileManager::mNone;

const RZGraphicConfig& RZWorldPlayerProfileManager::GetActiveGraphicConfig() const
{
    static const RZGraphicConfig defaults;
    return defaults;
}

RZWorldUserInterface* RZWorldUserInterface::mpInterface = nullptr;
RZWorldUserInterface RZWorldUserInterface::mNone;

KWGeoBoundingBox2D RZWorldUserInterface::GetPlayground() const
{
    const KWGeoVector2D size = RZWorldPlayerProfileManager::Get().GetScreenSize();
    return KWGeoBoundingBox2D(KWGeoPoint2D(0.0f, 0.0f), KWGeoPoint2D(size.x, size.y));
}

RZWorldWidgetPortrait* RZWorldWidgetPortrait::mpPortraits = nullptr;
RZWorldWidgetPortrait RZWorldWidgetPortrait::mNone;

RZWorldMenus* RZWorldMenus::mpMenus = nullptr;
RZWorldMenus RZWorldMenus::mNone;

RZWorldDragManager* RZWorldDragManager::mpDragManager = nullptr;
RZWorldDragManager RZWorldDragManager::mNone;
