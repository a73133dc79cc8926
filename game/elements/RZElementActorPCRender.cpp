// Drawing, speech and perception of the player character: stand-ins that
// answer as a character that draws nothing, says nothing and sees nothing.
#include "RZElementActorPC.h"

uint16_t guwChorusTimer = 0;

void RZElementActorPC::Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t)
{
    RefreshHeroMouth();
}

void RZElementActorPC::RenderSlowMotionSpecific(uint8_t, RZspriteRenderingInfo&, const KWGeoBoundingBox2D&,
                                                const KWGeoVector2D&, uint32_t)
{
}

void RZElementActorPC::HeroSpeaking(uint16_t uwRemark, uint32_t, int32_t)
{
    // A remark not played is finished at once, so that a speak command goes on.
    muwCurrentSpeech = uwRemark;
    SoundIsFinished(uwRemark);
}

bool RZElementActorPC::CanHeroSay(uint16_t, uint32_t) { return false; }

void RZElementActorPC::RefreshHeroMouth() {}

void RZElementActorPC::SoundIsFinished(uint16_t uwRemark)
{
    if (uwRemark == muwCurrentSpeech)
        muwCurrentSpeech = kuwNoSpeech;
}

void RZElementActorPC::FriendsGiveComments(bool) {}

void RZElementActorPC::HandleDetectedDetectable(RZDetectable*) {}

void RZElementActorPC::HandleLostDetectable(RZDetectable*) {}

void RZElementActorPC::HandleHearedEnemy(RZElementActorHuman*) {}

void RZElementActorPC::HandleNotHearedEnemy(RZElementActorHuman*) {}

bool RZElementActorPC::CanSee(KWGeoPoint3D&) { return false; }

bool RZElementActorPC::CanSee(RZElement*) { return false; }
