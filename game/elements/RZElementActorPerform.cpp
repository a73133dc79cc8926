#include "RZElementActor.h"

uint32_t RZElementActor::PlayAction(RZOrder*, RZanimation, RZframeProgression) { return 4; }

uint32_t RZElementActor::PerformMovement(RZSequenceElement*, RZOrder*, RZanimation, RZmotionMethod) { return 4; }

uint32_t RZElementActor::PerformSeek(RZOrder*, RZOrder*, RZanimation, RZmotionMethod) { return 4; }
