// The stimulus record of a save.
#include "RZStimulus.h"

#include "KWFile.h"

bool RZStimulus::Serialize(KWFile& /*file*/)
{
    return false;
}
