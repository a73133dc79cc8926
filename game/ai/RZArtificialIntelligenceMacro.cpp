// Waypoint macros: choosing one at a waypoint and running its byte code.
#include "RZArtificialIntelligence.h"

bool RZArtificialIntelligence::StartWaypointMacro(RZWaypoint*) { return false; }
void RZArtificialIntelligence::ExecuteNextMacroCommand(bool) {}
bool RZArtificialIntelligence::WillStopAtNextWaypoint() { return false; }
uint8_t RZArtificialIntelligence::ForecastMacroRand() { return 1; }
uint8_t RZArtificialIntelligence::CalculateMacroRand() { return 1; }
void RZArtificialIntelligence::ExecuteWaypointScript(RZWaypoint*) {}
bool RZArtificialIntelligence::ReadMacroByte(uint8_t&) { return false; }
bool RZArtificialIntelligence::ReadMacroWord(uint16_t&) { return false; }
