// The soldier's grenades: throwing one, the alert, fleeing or throwing back.
#include "RZArtificialMalignity.h"

bool RZArtificialMalignity::MaybeLaunchGrenade() { return false; }

bool RZArtificialMalignity::MaybeRelaunchGrenade(RZElementObject*) { return false; }

void RZArtificialMalignity::GrenadeAlert(RZElementObject*) {}

void RZArtificialMalignity::GrenadeReaction() {}

void RZArtificialMalignity::ThrowGrenadeBack() {}
