// Port: what the elements ask of the artificial intelligence
// (RZArtificialIntelligence) as a whole: its static switches. The brains of
// the non-player characters come with them; with no AI installed the
// switches are off.
#pragma once

class RZElementsArtificialIntelligence
{
public:
    virtual ~RZElementsArtificialIntelligence() = default;

    static RZElementsArtificialIntelligence& Get() { return mpAI != nullptr ? *mpAI : mNone; }
    static RZElementsArtificialIntelligence* mpAI;

    // The console's invisibility switch: while set, NPCs do not scan their
    // list of hostile humans.
    static bool mbGoldenEyeMode;

private:
    static RZElementsArtificialIntelligence mNone;
};
