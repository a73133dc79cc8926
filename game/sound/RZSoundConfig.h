// A player's sound options, carried by the profile and edited as a copy by
// the sound options window.
#pragma once

#include <cstdint>

class KWFile;

class RZSoundConfig
{
public:
    RZSoundConfig() = default;
    RZSoundConfig(const RZSoundConfig&) = default;
    RZSoundConfig& operator=(const RZSoundConfig&) = default;

    // The class tag, then the options and the levels in the stored order,
    // which is not the field order. Levels are kept as read (0 to 9 when the
    // profile is sound). False, with a report, when a field fails.
    bool Serialize(KWFile& file);

    // A level L gives the volume factor L / 9.
    uint16_t muwMusicLevel = 9;
    uint16_t muwDialogueLevel = 9;
    uint16_t muwEffectsLevel = 9;
    uint16_t muwSpeechLevel = 9;
    uint16_t muwFifthLevel = 5;  // stored and edited; the engine never reads it
    bool mb3D = false;           // asks for 3D placement, which no device offers
    bool mbNoSlowMotionMusic = false;
};
