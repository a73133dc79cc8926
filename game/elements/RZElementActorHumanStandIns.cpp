// Weak stand-ins for operations of the human's movement rules and of its
// shooting, so that the player character links before those are in; their own
// definitions take precedence. Delete this file once they are.
#include "RZElementActorHuman.h"

__attribute__((weak)) bool RZElementActorHuman::CheckSequenceElementValidity(RZSequenceElement*, bool)
{
    return false;
}

__attribute__((weak)) void RZElementActorHuman::ModifyMovement(bool, bool) {}

__attribute__((weak)) bool RZElementActorHuman::CanShoot(const KWGeoPoint3D&) { return false; }

__attribute__((weak)) bool RZElementActorHuman::CanThrowGrenade(KWGeoPoint3D&, RZElementObject*, const KWGeoPoint3D&)
{
    return false;
}
