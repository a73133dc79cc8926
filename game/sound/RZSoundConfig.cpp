/*
 * Passes a player's sound options through a stream, starting with the class tag. The first field
 * that fails ends the pass, so the fields before it may already hold new values.
 */
#include "RZSoundConfig.h"

#include "KWFile.h"
#include "Toolbox.h"

namespace
{
bool SerializeFlag(KWFile& file, bool& b)
{
    // Stored as one byte; any nonzero byte read counts as true.
    uint8_t ub = b ? 1 : 0;
    if (!file.SerializeValue(ub))
        return false;
    b = ub != 0;
    return true;
}
}  // namespace

bool RZSoundConfig::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZSoundConfig"))
        return false;
    if (!SerializeFlag(file, mb3D) || !SerializeFlag(file, mbNoSlowMotionMusic) ||
        !file.SerializeValue(muwDialogueLevel) || !file.SerializeValue(muwSpeechLevel) ||
        !file.SerializeValue(muwEffectsLevel) || !file.SerializeValue(muwMusicLevel) ||
        !file.SerializeValue(muwFifthLevel))
    {
        Toolbox::ReportSerializeFailure(file);
        return false;
    }
    return true;
}
