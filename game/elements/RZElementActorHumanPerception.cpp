// placeholder until perception lands
#include "RZElementActorHuman.h"

void RZElementActorHuman::UpdateDetection(bool) {}

void RZElementActorHuman::RefreshProducedNoise() {}
