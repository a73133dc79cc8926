// Port: what the elements ask of the artificial intelligence
// (RZArtificialIntelligence) as a whole: its static switches. The brains of
// the non-player characters come with them; with no AI installed the
// switches are off.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>

#include "KWGeoPoint2D.h"
#include "RZNoise.h"
#include "RZStimulus.h"

class KWFile;
class RZElement;
class RZElementActorNPC;
class RZSector;

// What a non-player character tells its brain: the code, the element it is
// about (a human, a body, an object or a target) and, for a heard enemy, the
// noise.
struct RZstimulus
{
    uint32_t mulCode = 0;
    RZElement* mpElement = nullptr;  // not owned
    RZnoise mNoise;
    bool mbNoise = false;
    // The brain's whole record when the brain queued the stimulus itself
    // (its payload may be one the body never makes); empty from the body.
    std::optional<RZStimulus> mRecord;
};

// The brain's one-shot timer: armed, its deadline tick and (the event timer
// only) the substate it was armed in.
struct RZaiTimer
{
    bool mbActive = false;
    uint32_t mulDeadline = 0;
    uint32_t mulSubstate = 0;
};

class RZElementsArtificialIntelligence
{
public:
    RZElementsArtificialIntelligence() = default;
    RZElementsArtificialIntelligence(const RZElementsArtificialIntelligence&) = delete;
    RZElementsArtificialIntelligence& operator=(const RZElementsArtificialIntelligence&) = delete;
    virtual ~RZElementsArtificialIntelligence() = default;

    // ---- The brain of one non-player character ----------------------------
    // The installed AI makes the brain for the NPC's type word; with none
    // installed every NPC gets this empty brain, which keeps what the NPC
    // sets and does nothing else.
    virtual RZElementsArtificialIntelligence* MakeBrain(uint32_t /*ulType*/)
    {
        return new RZElementsArtificialIntelligence;
    }
    virtual void SetBrainOwner(RZElementActorNPC* pOwner) { mpOwner = pOwner; }
    virtual void Think(const RZstimulus& /*stimulus*/) {}
    virtual void The16thFrame(uint32_t /*ulPhase*/) {}
    virtual void ExecuteNextMacroCommand(bool /*bFlag*/) {}
    virtual void Say(uint32_t /*ulRemark*/, uint16_t /*uwFlags*/, int32_t /*slVariant*/) {}
    virtual void SetState(uint32_t ulState, uint32_t ulSubstate)
    {
        mulState = ulState;
        mulSubstate = ulSubstate;
    }
    virtual void SetAlertStatus(uint32_t /*ulStatus*/, uint32_t /*ulFlag*/) {}
    // Slot 14: ORs the mask into the lock byte; bit 1 also marks the brain busy.
    virtual void NonScriptLockAI(uint8_t ubMask)
    {
        mubLock = static_cast<uint8_t>(mubLock | ubMask);
        if ((ubMask & 2) != 0)
            mubBusy = 1;
    }
    virtual void ScriptLockAI(uint8_t /*ubFlag*/) { mubScriptLock = 1; }
    virtual void ScriptUnlockAI() { mubScriptLock = 0; }
    virtual void InformAIOnFinishedRemark() {}
    virtual void RegisterLogLine(uint32_t /*ulKind*/) {}
    // The brain's own save section; the empty brain has none.
    virtual bool SerializeThisAI(KWFile& /*file*/) { return true; }

    // ---- The brain's state, as the NPC reads and sets it --------------------
    static constexpr uint32_t kulNoRemark = 29;
    RZElementActorNPC* mpOwner = nullptr;  // not owned
    uint32_t mulState = 1;
    uint32_t mulSubstate = 0;
    int32_t maslRecordWords[2] = {0, 0};
    uint8_t mubLock = 0;
    uint8_t mubBusy = 0;
    uint8_t mubScriptLock = 0;
    uint8_t mubHalt = 0;
    uint32_t mulCurrentRemark = kulNoRemark;
    uint32_t mulRemarkWord = 0;
    RZaiTimer mEventTimer;
    RZaiTimer mMacroTimer;
    std::deque<RZstimulus> mqStimuli;
    uint8_t mubInProgress = 0;
    // The record's optional point, where the NPC flees to.
    KWGeoPoint2D mFleePoint;
    uint16_t muwFleeLayer = 0;
    RZSector* mpFleeSector = nullptr;  // not owned
    // A soldier's brain: its attitude (0-5) and battle flag.
    uint8_t mubAttitude = 0;
    bool mbBattle = false;

    // Soldiers on red and yellow alert; the sound engine reads them on its
    // audio thread.
    static std::atomic<uint16_t> muwRedAlertSoldiers;
    static std::atomic<uint16_t> muwYellowAlertSoldiers;

    static RZElementsArtificialIntelligence& Get() { return mpAI != nullptr ? *mpAI : mNone; }
    static RZElementsArtificialIntelligence* mpAI;

    // The console's invisibility switch: while set, NPCs do not scan their
    // list of hostile humans.
    static bool mbGoldenEyeMode;

private:
    static RZElementsArtificialIntelligence mNone;
};
