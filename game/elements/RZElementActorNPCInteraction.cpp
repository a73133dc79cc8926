// The NPC's perception, commands and player interaction.
#include "RZElementActorNPC.h"

void RZElementActorNPC::Stimulate(uint32_t ulCode, RZElement* pAbout)
{
    RZstimulus stimulus;
    stimulus.mulCode = ulCode;
    stimulus.mpElement = pAbout;
    mpBrain->mqStimuli.push_back(stimulus);
}

void RZElementActorNPC::Stimulate(uint32_t ulCode, const RZnoise& noise)
{
    RZstimulus stimulus;
    stimulus.mulCode = ulCode;
    stimulus.mNoise = noise;
    stimulus.mbNoise = true;
    mpBrain->mqStimuli.push_back(stimulus);
}

void RZElementActorNPC::SayOuch() {}
void RZElementActorNPC::CheckIfVisibleEnemyTookWeaponIntoHand() {}
void RZElementActorNPC::HandleDetectedDetectable(RZDetectable*) {}
void RZElementActorNPC::HandleLostDetectable(RZDetectable*) {}
void RZElementActorNPC::HandleHearedEnemy(RZElementActorHuman*) {}
void RZElementActorNPC::Hurt(uint32_t ulLife, uint32_t ulStun, RZElementActorHuman* pAttacker, RZElementObject* pWeapon)
{
    RZElementActorHuman::Hurt(ulLife, ulStun, pAttacker, pWeapon);
}
void RZElementActorNPC::Heal(uint32_t ulLife, uint32_t ulStun, RZElement* pSource)
{
    RZElementActorHuman::Heal(ulLife, ulStun, pSource);
}
void RZElementActorNPC::Kill(RZElement* pKiller, RZElementObject* pWeapon) { RZElementActorHuman::Kill(pKiller, pWeapon); }
void RZElementActorNPC::SendCondolationCard(RZSequenceElement* pElement) { RZElementActorHuman::SendCondolationCard(pElement); }
void RZElementActorNPC::ExecuteImmediately(RZSequenceElement* pElement) { RZElementActorHuman::ExecuteImmediately(pElement); }
uint32_t RZElementActorNPC::Execute(RZOrder* pOrder) { return RZElementActorHuman::Execute(pOrder); }
void RZElementActorNPC::Translate(RZSequenceElement* pElement, RZcommand command) { RZElementActorHuman::Translate(pElement, command); }
void RZElementActorNPC::GetTransitionFlags(RZSequenceElement* pElement, uint32_t& ulActionFlags, uint32_t& ulPostureFlags,
                                           uint32_t& ulFinalFlags)
{
    RZElementActorHuman::GetTransitionFlags(pElement, ulActionFlags, ulPostureFlags, ulFinalFlags);
}
RZpriority RZElementActorNPC::DeterminePriority(RZSequenceElement* pElement) { return RZElementActorHuman::DeterminePriority(pElement); }
void RZElementActorNPC::SoundIsFinished(uint16_t) {}
bool RZElementActorNPC::IsFocusable(RZfocus focus, const KWGeoPoint2D& point, RZElementActorPC* pPC) const
{
    return RZElementActorHuman::IsFocusable(focus, point, pPC);
}
void RZElementActorNPC::MouseFocus(RZfocus focus, RZElementActorPC* pPC) { RZElementActorHuman::MouseFocus(focus, pPC); }
void RZElementActorNPC::MouseClicked(RZfocus focus, const KWGeoPoint2D& point, uint16_t uwClick, RZElementActorPC* pPC)
{
    RZElementActorHuman::MouseClicked(focus, point, uwClick, pPC);
}
void RZElementActorNPC::DetermineStatusIcons(bool& bNothing) { RZElementActorHuman::DetermineStatusIcons(bNothing); }
void RZElementActorNPC::Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) {}
uint16_t RZElementActorNPC::ScaleSlowMotionAlpha(uint16_t uwAlpha) { return static_cast<uint16_t>(uwAlpha * GetFadeAlpha() / 100); }
bool RZElementActorNPC::IsLastRealAction(RZSequenceElement*) const { return false; }
bool RZElementActorNPC::WantsToTalk() const { return false; }
