// The soldier brain's record: construction, mission start, state changes,
// attitude, opinions, weapons and re-arming.
#include "RZArtificialMalignity.h"

#include "RZElement.h"

RZArtificialMalignity::RZArtificialMalignity() {}

RZArtificialMalignity::~RZArtificialMalignity() {}

void RZArtificialMalignity::SetState(RZaIState state, RZsubstate substate)
{
    mCurrentState = state;
    mCurrentSubstate = substate;
}

void RZArtificialMalignity::ReturnToDuty(uint16_t) {}

void RZArtificialMalignity::InitOneAI() {}

void RZArtificialMalignity::AbandonSurrendering() {}

void RZArtificialMalignity::DisplayCharacterAttributes(KWDrawManager*, uint16_t&) {}

void RZArtificialMalignity::DisplayBattleInfo(KWDrawManager*, uint16_t&) {}

void RZArtificialMalignity::SetAttitude(_RZattitude attitude) { mAttitude = static_cast<uint8_t>(attitude); }

void RZArtificialMalignity::UpdateOpinionAboutHuman(RZElementActorHuman*, RZopinionAboutHuman) {}

RZopinionAboutHuman RZArtificialMalignity::GetOpinionAboutHuman(RZElementActorHuman*) { return OPINION_NONE; }

void RZArtificialMalignity::InitializeOpinionsAboutPCs() {}

bool RZArtificialMalignity::MaybeShowOrHideWeaponAccordingToAttitude() { return false; }

void RZArtificialMalignity::CreateShoppingList(KWList<RZinitialWeaponInfo>&) {}

bool RZArtificialMalignity::RefillInventoryWithNearbyObjects() { return false; }

RZPointWeaponStock* RZArtificialMalignity::GetNearestWeaponStockPoint() { return nullptr; }

RZArtificialIntelligence* MakeSoldierBrain(uint32_t ulType)
{
    if (ulType == RZElementType::kSoldier)
        return new RZArtificialMalignity;
    return nullptr;
}
