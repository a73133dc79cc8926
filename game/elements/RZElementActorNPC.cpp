// The NPC's data model, tick and save section.
#include "RZElementActorNPC.h"

uint16_t guwNPCRegisterNumber = 0;

RZElementActorNPC::RZElementActorNPC(uint32_t ulType) : RZElementActorHuman(ulType, false)
{
    CheckType(IsNPC(), "RZElementActorNPC", "IsNPC()");
    muwOriginCode = RZOriginCode::kNPC;
    mpBrain = RZElementsArtificialIntelligence::Get().MakeBrain(ulType);
    mpBrain->SetBrainOwner(this);
}

RZElementActorNPC::~RZElementActorNPC() { delete mpBrain; }

void RZElementActorNPC::NonScriptLockAI(uint8_t ubMask) { mpBrain->NonScriptLockAI(ubMask); }
void RZElementActorNPC::SayRemark(RZremark remark, uint16_t uwFlags) { mpBrain->Say(remark, uwFlags, -1); }
void RZElementActorNPC::AISay(RZremark remark, uint16_t uwFlags, int32_t slVariant) { mpBrain->Say(remark, uwFlags, slVariant); }
bool RZElementActorNPC::Serialize(KWFile& file) { return RZElementActorHuman::Serialize(file); }
bool RZElementActorNPC::Hourglass() { return RZElementActorHuman::Hourglass(); }
void RZElementActorNPC::InitializeFromMissionStream(KWFile& file) { RZElementActorHuman::InitializeFromMissionStream(file); }
void RZElementActorNPC::StoreInitialPositionParameters() {}
void RZElementActorNPC::LaunchTimer(uint32_t, bool) {}
void RZElementActorNPC::KillTimer(bool) {}
void RZElementActorNPC::Halt() {}
void RZElementActorNPC::MakeWitness(RZElementActorHuman* pCriminal, RZElement* pVictim, uint32_t ulKind, uint32_t ulExtra)
{
    mvecCrimes.push_back(RZcrime{ulKind, pCriminal, pVictim, ulExtra});
}
void RZElementActorNPC::InitViewRadius() {}
uint16_t RZElementActorNPC::GetBlipAlphaLevel() { return muwBlipAlpha; }
void RZElementActorNPC::MyDearFriendsPleasePleaseDetectMe() {}
void RZElementActorNPC::InformOnResurrection(RZElementActorNPC*) {}
void RZElementActorNPC::InformEveryoneOnMyResurrection() {}
bool RZElementActorNPC::IsTooBusyToThinkNow() const { return false; }
bool RZElementActorNPC::InstantDetection(RZdetectableType) const { return false; }
bool RZviewParameters::SerializePoint(KWFile&, KWGeoPoint2D&) { return true; }
bool RZviewParameters::Serialize(KWFile&) { return true; }
