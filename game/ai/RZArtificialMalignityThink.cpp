// The soldier's think dispatch and its three handlers.
#include "RZArtificialMalignity.h"

bool RZArtificialMalignity::Think(RZStimulus&) { return false; }

void RZArtificialMalignity::UpdateNewTaskPriority(RZStimulus&) {}

bool RZArtificialMalignity::ThinkAlertingEvent(RZStimulus&) { return false; }

bool RZArtificialMalignity::ThinkUnexpectedEvent(RZStimulus&) { return false; }

bool RZArtificialMalignity::ThinkExpectedEvent(RZStimulus&) { return false; }

void RZArtificialMalignity::React(uint16_t) {}

bool RZArtificialMalignity::AnswerQuestion(RZquestion, bool) { return false; }

void RZArtificialMalignity::CouldntReachpointEmergencyRoutine() {}

void RZArtificialMalignity::LostEnemyProcedure(RZElementActorHuman*) {}

void RZArtificialMalignity::ReplayQueuedStimuli() {}
