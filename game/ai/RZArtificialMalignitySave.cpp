// The soldier brain's section of a save game.
#include "RZArtificialMalignity.h"

bool RZArtificialMalignity::SerializeExactlyThisAI(KWFile&) { return true; }
