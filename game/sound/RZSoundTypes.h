// What the sound engine is asked to play, and the one random source of its
// draws (random variants, the pauses of intermittent sources).
#pragma once

#include <cstdint>

#include "KWGeoPoint2D.h"
#include "RZLevelTypes.h"

// Kind of a sound request, and of what a mixer channel plays.
enum RZSSType : uint32_t
{
    RZSS_NOTHING = 0,      // a free channel
    RZSS_SOURCE = 1,       // a level sound source
    RZSS_FX = 2,           // an effect
    RZSS_COMBAT_FX = 3,    // a strike or impact
    RZSS_MENU = 4,         // a menu sound; as a request it is looked up like an effect
    RZSS_EXCLAMATION = 5,  // speech
    RZSS_JINGLE = 8,       // channel table only
};

// A copyable request: what, where, and what it belongs to.
struct RZSoundSettings
{
    RZSSType mType = RZSS_NOTHING;
    KWGeoPoint2D mPosition;  // map pixels
    uint32_t mulId = 0;      // effect id or speech group key
    // The material for effects (low byte), the variant for speech (-1 = random).
    int32_t mslArgument = 0;
    // The RZSoundSource for RZSS_SOURCE, the speaking actor for speech, else null.
    void* mpObject = nullptr;
};

// A fraction in [0, 1) for every random draw of the sound code. Tests
// replace the source; the default is rand() / 2^31.
using RZSoundRandomSource = float (*)();
extern RZSoundRandomSource gpSoundRandom;
float RZSoundDefaultRandom();
// The source's fraction, kept below 1 whatever it answers: in single
// precision the largest rand() rounds to 1.0, one past a list.
float RZSoundRandomFraction();
