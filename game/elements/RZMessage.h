// The messages of the message bus. They are built on the stack and passed
// by const reference; the bus delivers them synchronously.
#pragma once

#include <cstdint>

#include "KWGeoPoint2D.h"

// Carries a command or input event as a small object that a receiver sorts in two steps: meType
// tells the family, then mulSubType tells the event within it. The derived constructors set both,
// so a sender picks a class and a sub-type and hands the message to ReceiveMessage. That method
// sees only the base class, so a receiver has to check type and sub-type before it casts to reach
// a point, character or object.
class IDragTarget;
class RZElementActorPC;
class RZElementObject;

using RZtypeMessage = uint32_t;
using RZsubTypeSimpleMessage = uint32_t;
using RZsubTypeMouseMessage = uint32_t;
using RZsubTypePCMessage = uint32_t;

namespace RZMessageType
{
// Sub-type numbers are unique only within a family: 5 is kQuickSave, kMoveToo or kRecordMacro
// depending on this value, so it has to be tested first.
inline constexpr RZtypeMessage kSimple = 0;
inline constexpr RZtypeMessage kMouse = 1;
inline constexpr RZtypeMessage kPC = 2;
}  // namespace RZMessageType

// The sub-types the bus itself acts on; the others pass unchanged.
namespace RZSimple
{
// On and off are separate sub-types, not a parameter: 7, 8 and 9 are switched off by 11, 12 and
// 13, and 19 by 20.
inline constexpr RZsubTypeSimpleMessage kQuickSave = 5;
inline constexpr RZsubTypeSimpleMessage kQuickLoad = 6;
inline constexpr RZsubTypeSimpleMessage kSelectModifierOn = 7;
inline constexpr RZsubTypeSimpleMessage kModifierBOn = 8;
inline constexpr RZsubTypeSimpleMessage kSelectPendingOn = 9;
inline constexpr RZsubTypeSimpleMessage kSlowMotion = 10;
inline constexpr RZsubTypeSimpleMessage kSelectModifierOff = 11;
inline constexpr RZsubTypeSimpleMessage kModifierBOff = 12;
inline constexpr RZsubTypeSimpleMessage kSelectPendingOff = 13;
inline constexpr RZsubTypeSimpleMessage kDisplayFPS = 14;
inline constexpr RZsubTypeSimpleMessage kVideoCapture = 17;
inline constexpr RZsubTypeSimpleMessage kOneTurn = 18;
inline constexpr RZsubTypeSimpleMessage kModifierCOn = 19;
inline constexpr RZsubTypeSimpleMessage kModifierCOff = 20;
inline constexpr RZsubTypeSimpleMessage kLockUser = 21;
inline constexpr RZsubTypeSimpleMessage kUnlockUser = 22;
inline constexpr RZsubTypeSimpleMessage kStatureRefresh = 26;
inline constexpr RZsubTypeSimpleMessage kPostureChange = 27;
inline constexpr RZsubTypeSimpleMessage kHideConsole = 30;
inline constexpr RZsubTypeSimpleMessage kOutlineDisplay = 32;
inline constexpr RZsubTypeSimpleMessage kMenuClosed = 33;
inline constexpr RZsubTypeSimpleMessage kResetInput = 39;
inline constexpr RZsubTypeSimpleMessage kDragActor = 43;
inline constexpr RZsubTypeSimpleMessage kFloorChange = 49;
inline constexpr RZsubTypeSimpleMessage kFloorDisplay = 50;
}  // namespace RZSimple

namespace RZMouse
{
inline constexpr RZsubTypeMouseMessage kMove = 1;
inline constexpr RZsubTypeMouseMessage kNever = 2;
inline constexpr RZsubTypeMouseMessage kButton = 3;
inline constexpr RZsubTypeMouseMessage kWheel = 4;
inline constexpr RZsubTypeMouseMessage kMoveToo = 5;
// The button bits of sub-type 3, acted on by value.
inline constexpr uint32_t kulButtonMask = 0x49;
// The three bits together make the mask: 0x1 | 0x8 | 0x40 = 0x49. A word of 0x43 masked with it
// leaves 0x41, kulClick plus kulLeftHeld; a bit added here but not to the mask would be dropped.
inline constexpr uint32_t kulClick = 0x1;
inline constexpr uint32_t kulSecondClick = 0x8;
inline constexpr uint32_t kulLeftHeld = 0x40;
}  // namespace RZMouse

namespace RZPCMessage
{
inline constexpr RZsubTypePCMessage kStartMacro = 1;
inline constexpr RZsubTypePCMessage kRecordMacro = 5;
inline constexpr RZsubTypePCMessage kStopRecording = 6;
inline constexpr RZsubTypePCMessage kUpdateMacro = 7;
inline constexpr RZsubTypePCMessage kChangeQuickAction = 9;
inline constexpr RZsubTypePCMessage kSelect = 13;
inline constexpr RZsubTypePCMessage kSelectEcho = 14;
inline constexpr RZsubTypePCMessage kAddToSelection = 15;
inline constexpr RZsubTypePCMessage kAddToSelectionEcho = 16;
inline constexpr RZsubTypePCMessage kSelectToo = 17;
inline constexpr RZsubTypePCMessage kSelectEchoToo = 18;
inline constexpr RZsubTypePCMessage kUnselect = 19;
inline constexpr RZsubTypePCMessage kNever = 22;
}  // namespace RZPCMessage

class RZMessage
{
public:
    // Leaves mulSubType at 0; the derived constructors fill it in their bodies because the base
    // takes no sub-type.
    RZMessage(RZtypeMessage type, uint32_t ulParameter) : meType(type), mulParameter(ulParameter) {}
    explicit RZMessage(RZtypeMessage type) : meType(type) {}
    virtual ~RZMessage() = default;

    RZtypeMessage meType;
    // The bus writes the new outline state into a message of sub-type 32.
    mutable uint32_t mulParameter = 0;
    uint32_t mulSubType = 0;
};

class RZMessageSimple : public RZMessage
{
public:
    RZMessageSimple(RZsubTypeSimpleMessage subType, uint32_t ulParameter)
        : RZMessage(RZMessageType::kSimple, ulParameter)
    {
        mulSubType = subType;
    }
    explicit RZMessageSimple(RZsubTypeSimpleMessage subType) : RZMessageSimple(subType, 0) {}
};

// The character, the drag source and the drop target are pointers of their
// own: the 32-bit parameter word cannot hold an address.
class RZMessageDragActor : public RZMessageSimple
{
public:
    // The arguments run source, target, character, but the fields start with the character. Source
    // and target share a type, so swapping them still compiles.
    RZMessageDragActor(IDragTarget* pSource, IDragTarget* pTarget, RZElementActorPC* pPC)
        : RZMessageSimple(RZSimple::kDragActor), mpPC(pPC), mpSource(pSource), mpTarget(pTarget)
    {
    }

    // The message owns none of these three; they must stay valid until delivery ends. A plain
    // RZMessageSimple built with sub-type 43 lacks them, so casting it to this class would be
    // invalid.
    RZElementActorPC* mpPC;
    IDragTarget* mpSource;
    IDragTarget* mpTarget;
};

class RZMessageMouse : public RZMessage
{
public:
    RZMessageMouse(RZsubTypeMouseMessage subType, const KWGeoPoint2D& point, uint32_t ulParameter)
        : RZMessage(RZMessageType::kMouse, ulParameter), mPoint(point)
    {
        mulSubType = subType;
    }
    RZMessageMouse(RZsubTypeMouseMessage subType, const KWGeoPoint2D& point) : RZMessageMouse(subType, point, 0) {}

    // A copy, so the sender's point may change or go away after construction.
    KWGeoPoint2D mPoint;
};

class RZMessagePC : public RZMessage
{
public:
    RZMessagePC(RZsubTypePCMessage subType, RZElementActorPC* pPC, uint32_t ulParameter, RZElementObject* pObject)
        : RZMessage(RZMessageType::kPC, ulParameter), mpPC(pPC), mpObject(pObject)
    {
        mulSubType = subType;
    }
    RZMessagePC(RZsubTypePCMessage subType, RZElementActorPC* pPC, uint32_t ulParameter)
        : RZMessagePC(subType, pPC, ulParameter, nullptr)
    {
    }
    RZMessagePC(RZsubTypePCMessage subType, RZElementActorPC* pPC) : RZMessagePC(subType, pPC, 0, nullptr) {}

    RZElementActorPC* mpPC;  // may be null
    // Null unless the four-argument constructor was given an object.
    RZElementObject* mpObject;
};

class RZReceiverInterface
{
public:
    virtual ~RZReceiverInterface() = default;
    // The reference is good only during the call, so copy out whatever is needed later. Copying
    // into a plain RZMessage would slice off the derived fields.
    virtual void ReceiveMessage(const RZMessage& message) = 0;
};
