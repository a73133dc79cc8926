// The soldier's fight: pre-battle and battle decisions, targets, weapons,
// shooting, cover, combat locations, clubs, hostages and civilians.
#include "RZArtificialMalignity.h"

void RZArtificialMalignity::MakePreBattleDecisions() {}

void RZArtificialMalignity::CarryOutPreBattleDecisions() {}

void RZArtificialMalignity::BattleDecisions() {}

void RZArtificialMalignity::GetBattleOverview(uint16_t) { BattleDecisions(); }

RZElementActorHuman* RZArtificialMalignity::GetNewPrimaryTarget(uint16_t) { return nullptr; }

void RZArtificialMalignity::ReinitializeUsList() {}

void RZArtificialMalignity::ReinitializeThemList() {}

uint32_t RZArtificialMalignity::DecideAboutWeapon(RZElementObject*& pObject)
{
    pObject = nullptr;
    return WEAPON_NONE;
}

bool RZArtificialMalignity::IsAnyAlliedShooting() { return false; }

bool RZArtificialMalignity::CanShootWithoutKillingFriend(RZElementActorHuman*) { return true; }

void RZArtificialMalignity::ShootOnEnemy(RZElementActorHuman*) {}

void RZArtificialMalignity::IAmInTrouble(RZElementActorHuman*, bool) {}

RZCoverPoint* RZArtificialMalignity::GetNearestGoodCoverPoint() { return nullptr; }

void RZArtificialMalignity::UpdateCoverPoint(RZCoverPoint*) {}

void RZArtificialMalignity::CreateListOfCombatLocations(KWList<RZLocation>&) {}

int32_t RZArtificialMalignity::EvaluateCombatLocation(RZLocation&, RZLocation&) { return 0; }

bool RZArtificialMalignity::ProposeGoodCombatLocation(RZLocation&) { return false; }

void RZArtificialMalignity::AttackEnemyWithClub(RZElementActorHuman*) {}

void RZArtificialMalignity::AttackCivilian(RZElementActorCivilian*) {}

bool RZArtificialMalignity::KillHostagesIfAny() { return false; }
