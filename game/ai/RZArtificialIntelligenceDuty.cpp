// Duty: posts, routes, the expected answers of the duty orders, flight and
// panic, and the states scripts order.
#include "RZArtificialIntelligence.h"

bool RZArtificialIntelligence::AssignNewPost(const RZLocation&, int32_t) { return true; }
bool RZArtificialIntelligence::AssignNewPatrolPath(RZwaypointArray*) { return true; }
bool RZArtificialIntelligence::AssignNewPatrolPath(uint16_t) { return true; }
void RZArtificialIntelligence::SetPathWalkingFlags(uint16_t uwFlags) { muwWalkingFlags = uwFlags; }
void RZArtificialIntelligence::ProceedOnPath() {}
void RZArtificialIntelligence::ReturnToDutyCommonStuff(uint16_t) {}
bool RZArtificialIntelligence::ThinkExpectedEventCommonStuff(RZStimulus&) { return true; }
void RZArtificialIntelligence::Flee() {}
void RZArtificialIntelligence::Panic(uint8_t, bool, RZalert) {}
void RZArtificialIntelligence::Panic(KWGeoPoint2D, uint8_t, RZalert) {}
void RZArtificialIntelligence::NearbyCiviliansPanic() {}
void RZArtificialIntelligence::SetAIState(RZaIState, bool) {}
