// The soldier's reactions to what it perceives, its searches through the seek
// points, bodies, calls for help and its periodic work.
#include "RZArtificialMalignity.h"

uint32_t RZArtificialMalignity::ComputeReactionTime() { return 20; }

void RZArtificialMalignity::EventViewStandardProcedure(RZElementActorHuman*) {}

void RZArtificialMalignity::EventHearStandardProcedure(RZnoise&) {}

void RZArtificialMalignity::EventSeesBodyStandardProcedure(RZElementActorHuman*) {}

void RZArtificialMalignity::EventSeesFriendInTroubleStandardProcedure(RZcombatInfo) {}

void RZArtificialMalignity::EventSeesBrokenAquariumStandardProcedure(RZElementTarget*) {}

bool RZArtificialMalignity::CallAlertStandardProcedure(RZhint&) { return false; }

void RZArtificialMalignity::CallLookThereStandardProcedure(RZElementActorNPC*, RZLocation&) {}

void RZArtificialMalignity::SeekArea(RZLocation, float, uint16_t, int32_t) {}

void RZArtificialMalignity::AddToSeekPointList(RZSeekPoint*) {}

void RZArtificialMalignity::SeekNextPoint() {}

void RZArtificialMalignity::WatchSeekPointDirections() {}

void RZArtificialMalignity::WatchNextDirection() {}

void RZArtificialMalignity::RunToExamineBody(RZElementActorHuman*) {}

void RZArtificialMalignity::ExamineBody() {}

bool RZArtificialMalignity::ExamineOtherBodies() { return false; }

void RZArtificialMalignity::DeadBodyAlert(RZLocation, uint16_t) {}

bool RZArtificialMalignity::RunToLookForHelp(RZLocation) { return false; }

void RZArtificialMalignity::HeyFolksLookThere(RZLocation, uint16_t) {}

void RZArtificialMalignity::RunToAttackEnemiesFromAllSides() {}

bool RZArtificialMalignity::IsSomeoneInFrontOfMeOnCornice() { return false; }

void RZArtificialMalignity::The16thFrame(uint32_t) {}
