// A stimulus: an event for one non-player character's brain, with what it is
// about. The body makes most of them, other brains and scripts the rest; the
// brain handles them at once or queues them, by value, while it is held.
#pragma once

#include <cstdint>

#include "RZLocation.h"
#include "RZNoise.h"

class KWFile;
class RZElement;
class RZElementActorHuman;
class RZElementActorNPC;
class RZElementObject;
class RZElementTarget;

enum RZstimulusType : uint32_t
{
    EVENT_VIEW = 0,
    EVENT_OUTOFVIEW = 1,
    EVENT_HEAR = 2,
    EVENT_REACHPOINT = 3,
    EVENT_COULDNT_REACHPOINT = 4,
    EVENT_DONE = 5,
    EVENT_IMPOSSIBLE = 6,
    EVENT_TIMER = 7,
    EVENT_HURT = 8,
    EVENT_SEESBODY = 9,
    EVENT_SEESOBJECT = 10,
    EVENT_SEESFRIENDINTROUBLE = 11,
    EVENT_FITAGAIN = 12,
    EVENT_GOTHIT = 13,
    EVENT_LOSE_CONSCIOUSNESS = 14,
    EVENT_AFTER_SCRIPT_GO_ON = 15,
    EVENT_RETURN_TO_DUTY = 16,
    EVENT_PANIC = 17,
    CALL_ALERT = 18,
    CALL_LOOKTHERE = 19,
    EVENT_STOP = 20,
    EVENT_ENEMY_RISES_WEAPON = 21,
    EVENT_ESCORT_START = 22,
    EVENT_ESCORT_END = 23,
    CALL_GRENADE = 24,
    EVENT_CORNICE_PROXIMITY_ALERT = 25,
    EVENT_VIEW_CIVILIAN_TO_KILL = 26,
    EVENT_HANDCUFFED = 27,
    EVENT_SEES_BROKEN_AQUARIUM = 28,
    // A state change ordered by script or console.
    EVENT_STATE_ORDERED = 29,
};

// Which member of the payload is filled.
namespace RZPayloadKind
{
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kNoise = 1;
inline constexpr uint32_t kLocation = 2;
inline constexpr uint32_t kHuman = 3;
inline constexpr uint32_t kHint = 4;
inline constexpr uint32_t kObject = 5;
inline constexpr uint32_t kTwoElements = 6;
inline constexpr uint32_t kCombatInfo = 7;
inline constexpr uint32_t kDoorCombatInfo = 8;
inline constexpr uint32_t kValue = 9;
inline constexpr uint32_t kUndefined = 10;
inline constexpr uint32_t kTarget = 11;
}  // namespace RZPayloadKind

struct RZhint
{
    RZLocation mLocation;
    uint16_t muwValue = 0;
    RZElement* mpCaller = nullptr;  // not owned
};

struct RZcombatInfo
{
    RZElement* mpHumanInTrouble = nullptr;  // not owned
    RZLocation mLocation;
};

struct RZdoorCombatInfo
{
    uint32_t mulFirst = 0;
    RZLocation mLocation;
    uint32_t mulSecond = 0;
    RZElement* mpElement = nullptr;  // not owned
};

// One member for each payload kind, side by side; only the one the kind
// names means anything.
struct RZstimulusInfo
{
    RZnoise mNoise;
    RZElementActorHuman* mpHuman = nullptr;  // not owned
    RZhint mHint;
    RZElementObject* mpObject = nullptr;  // not owned
    RZElementTarget* mpTarget = nullptr;  // not owned
    RZElement* mapElements[2] = {nullptr, nullptr};  // not owned
    RZcombatInfo mCombatInfo;
    RZdoorCombatInfo mDoorCombatInfo;
    uint16_t muwValue = 0;
    RZLocation mLocation;
};

class RZStimulus
{
public:
    // The codes the body raises.
    static constexpr uint32_t kView = EVENT_VIEW;
    static constexpr uint32_t kOutOfView = EVENT_OUTOFVIEW;
    static constexpr uint32_t kHear = EVENT_HEAR;
    static constexpr uint32_t kReachPoint = EVENT_REACHPOINT;
    static constexpr uint32_t kCouldNotReachPoint = EVENT_COULDNT_REACHPOINT;
    static constexpr uint32_t kDone = EVENT_DONE;
    static constexpr uint32_t kImpossible = EVENT_IMPOSSIBLE;
    static constexpr uint32_t kTimer = EVENT_TIMER;
    static constexpr uint32_t kHurt = EVENT_HURT;
    static constexpr uint32_t kSeesBody = EVENT_SEESBODY;
    static constexpr uint32_t kSeesObject = EVENT_SEESOBJECT;
    static constexpr uint32_t kFitAgain = EVENT_FITAGAIN;
    static constexpr uint32_t kGotHit = EVENT_GOTHIT;
    static constexpr uint32_t kLoseConsciousness = EVENT_LOSE_CONSCIOUSNESS;
    static constexpr uint32_t kHandcuffed = EVENT_HANDCUFFED;
    static constexpr uint32_t kEnemyRisesWeapon = EVENT_ENEMY_RISES_WEAPON;
    static constexpr uint32_t kViewCivilianToKill = EVENT_VIEW_CIVILIAN_TO_KILL;
    static constexpr uint32_t kSeesBrokenAquarium = EVENT_SEES_BROKEN_AQUARIUM;

    // Equal when type and payload kind are, the kind is one with a test
    // (kind 10 and kinds above 11 never are) and the kind's test holds.
    // Points compare exactly, so a coordinate that is not a number never
    // matches.
    bool operator==(const RZStimulus& other) const
    {
        if (mType != other.mType || mulPayloadKind != other.mulPayloadKind)
            return false;
        const RZstimulusInfo& a = mInfo;
        const RZstimulusInfo& b = other.mInfo;
        switch (mulPayloadKind)
        {
        case RZPayloadKind::kNone:
            return true;
        case RZPayloadKind::kNoise:
            return SamePoint(a.mNoise.mLocation, b.mNoise.mLocation) && a.mNoise.mulType == b.mNoise.mulType;
        case RZPayloadKind::kLocation:
            return SamePoint(a.mLocation, b.mLocation);
        case RZPayloadKind::kHuman:
            return a.mpHuman == b.mpHuman;
        case RZPayloadKind::kHint:
            return SamePoint(a.mHint.mLocation, b.mHint.mLocation) && a.mHint.muwValue == b.mHint.muwValue;
        case RZPayloadKind::kObject:
            return a.mpObject == b.mpObject;
        case RZPayloadKind::kTwoElements:
            return a.mapElements[0] == b.mapElements[0] && a.mapElements[1] == b.mapElements[1];
        case RZPayloadKind::kCombatInfo:
            return SamePoint(a.mCombatInfo.mLocation, b.mCombatInfo.mLocation) &&
                   a.mCombatInfo.mpHumanInTrouble == b.mCombatInfo.mpHumanInTrouble;
        case RZPayloadKind::kDoorCombatInfo:
            return SamePoint(a.mDoorCombatInfo.mLocation, b.mDoorCombatInfo.mLocation);
        case RZPayloadKind::kValue:
            return a.muwValue == b.muwValue;
        case RZPayloadKind::kTarget:
            return a.mpTarget == b.mpTarget;
        default:
            return false;
        }
    }
    bool operator!=(const RZStimulus& other) const { return !(*this == other); }

    // The record in a save: tag, flag, type, payload kind, NPC (world
    // format), then the payload's fields. Kind 10 and kinds above 11 cannot
    // be saved.
    bool Serialize(KWFile& file);

    RZstimulusInfo mInfo;
    uint32_t mulPayloadKind = RZPayloadKind::kNone;
    RZstimulusType mType = EVENT_VIEW;
    RZElementActorNPC* mpNPC = nullptr;  // not owned; nothing sets it, it is compared, copied and saved
    uint8_t mubFlag = 0;

private:
    static bool SamePoint(const KWGeoPoint2D& a, const KWGeoPoint2D& b) { return a.x == b.x && a.y == b.y; }
};

// A world-format reference (the creation id through the world engine). An
// element its tick removed from the world's element array is written as none.
bool RZSerializeWorldReference(KWFile& file, RZElement*& pElement);
