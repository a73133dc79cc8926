// The sound engine's sections of the save game.
#include "KWFile.h"
#include "RZSound.h"

bool RZSound::Serialize(KWFile&) { return true; }
