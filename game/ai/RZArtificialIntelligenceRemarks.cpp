// Remarks and the records that keep them from repeating too often, calls for
// help and surrender.
#include "RZArtificialIntelligence.h"

KWList<RZArtificialIntelligence::RZforbiddenRemark> RZArtificialIntelligence::mlistForbiddenRemarks;

void RZArtificialIntelligence::ClearForbiddenRemarks() { mlistForbiddenRemarks.Clear(); }

void RZArtificialIntelligence::Say(RZremark /*remark*/, uint16_t /*uwFlags*/, int32_t /*slVariant*/) {}

void RZArtificialIntelligence::ForbidRemark(RZremark /*remark*/, uint16_t /*uwFrames*/, uint16_t /*uwFlags*/) {}

bool RZArtificialIntelligence::IsRemarkForbidden(RZremark /*remark*/) { return false; }

void RZArtificialIntelligence::ForbidRemarkScript(RZremark /*remark*/, bool /*bForbid*/) {}

void RZArtificialIntelligence::InformAIOnFinishedRemark() {}

bool RZArtificialIntelligence::AlertFriends() { return false; }

void RZArtificialIntelligence::Surrender() {}

void RZArtificialIntelligence::RefreshSurrendering(bool /*bFlag*/) {}

bool RZArtificialIntelligence::IsPointingWithAGunAtMe(RZElementActorHuman* /*pHuman*/) const { return false; }

uint32_t RZArtificialIntelligence::GetSpeechIdentifier() const { return 0; }
