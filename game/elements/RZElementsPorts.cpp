// The empty answers of the ports this library declares.
#include "RZElementsArtificialIntelligence.h"
#include "RZElementsCampaign.h"
#include "RZElementsEngine.h"
#include "RZElementsGame.h"
#include "RZElementsLocalizedResources.h"
#include "RZElementsWidgetPortrait.h"

// Defines static members of the ports. Each installed pointer starts null, so that class's Get()
// returns its shared mNone object, whose base-class methods give the neutral answers, until
// something sets the pointer.
RZElementsArtificialIntelligence* RZElementsArtificialIntelligence::mpAI = nullptr;
RZElementsArtificialIntelligence RZElementsArtificialIntelligence::mNone;
bool RZElementsArtificialIntelligence::mbGoldenEyeMode = false;

RZElementsCampaign* RZElementsCampaign::mpCampaign = nullptr;
RZElementsCampaign RZElementsCampaign::mNone;

// GetNPCs and GetPCs hand these out by reference, so one empty list serves every caller and must
// stay empty.
const KWList<RZElementActorHuman*> RZElementsEngine::mlistNoHumans;
const KWList<RZElementActorPC*> RZElementsEngine::mlistNoPCs;

RZElementsGame* RZElementsGame::mpGame = nullptr;
RZElementsGame RZElementsGame::mNone;

RZElementsLocalizedResources* RZElementsLocalizedResources::mpResources = nullptr;
RZElementsLocalizedResources RZElementsLocalizedResources::mNone;

RZElementsWidgetPortrait RZElementsWidgetPortrait::mNone;
RZElementsWidgetInventory RZElementsWidgetPortrait::mNoInventory;
