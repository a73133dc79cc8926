// The sequence element of every move: to a point, a location, a line or an
// element, through a door, past a building, or seeking a character. The
// owner asks the path finder for a path and turns it into move orders; this
// element then shapes the start and the end of the walk, tidies its orders,
// re-plans on a change of gait and stops gracefully.
#pragma once

#include <cstdint>

#include "RZLocation.h"
#include "RZSequenceElement.h"

class RZGate;
class RZLine;

// Movement flag bits.
namespace RZMovementFlag
{
inline constexpr uint32_t kRouteOption = 0x2;
inline constexpr uint32_t kApproachGates = 0x4;
inline constexpr uint32_t kIntermediateGate = 0x10;
inline constexpr uint32_t kOnLine = 0x20;
inline constexpr uint32_t kRun = 0x40;
inline constexpr uint32_t kCrouch = 0x80;
inline constexpr uint32_t kParameterB8 = 0x100;
inline constexpr uint32_t kVerticalRatio = 0x400;
inline constexpr uint32_t kNoTargetOnSplit = 0x1000;
inline constexpr uint32_t kUpright = 0x2000;
inline constexpr uint32_t kWalk = 0x4000;
inline constexpr uint32_t kStopBeforeDoor = 0x8000;
inline constexpr uint32_t kCloseLastDoor = 0x10000;
inline constexpr uint32_t kCloseDoors = 0x20000;
inline constexpr uint32_t kRouteOptionGates = 0x80000;
}  // namespace RZMovementFlag

class RZSequenceElementMovement : public RZSequenceElement
{
public:
    RZSequenceElementMovement(uint32_t ulStep, RZcommand command, RZElement* pOwner);
    // For loading: takes no id, the stream supplies it.
    RZSequenceElementMovement();
    RZSequenceElementMovement(uint32_t ulStep, RZcommand command, RZElement* pOwner, RZanimation animation,
                              const KWGeoPoint2D& point, RZElement* pTarget, float fDistance, uint32_t ulFlags);
    RZSequenceElementMovement(uint32_t ulStep, RZcommand command, RZElement* pOwner, RZanimation animation,
                              const RZLocation& location, RZElement* pTarget, float fDistance, uint32_t ulFlags);
    RZSequenceElementMovement(uint32_t ulStep, RZcommand command, RZElement* pOwner, RZanimation animation,
                              RZLine* pLine, float fDistance, uint32_t ulFlags);
    RZSequenceElementMovement(uint32_t ulStep, RZcommand command, RZElement* pOwner, RZanimation animation,
                              RZElement* pTarget, float fDistance, uint32_t ulFlags);
    RZSequenceElementMovement(uint32_t ulStep, RZcommand command, RZElement* pOwner, const RZLocation& location,
                              int32_t slDirection, uint32_t ulFlags);
    RZSequenceElementMovement(uint32_t ulStep, RZcommand command, RZElement* pOwner, RZanimation animation,
                              uint32_t ulFlags);
    // Nothing builds these two any more; the gate one says so.
    RZSequenceElementMovement(uint32_t ulStep, RZcommand command, RZElement* pOwner, RZanimation animation,
                              RZGate* pGate, float fDistance, uint32_t ulFlags);
    RZSequenceElementMovement(uint32_t ulStep, RZcommand command, RZElement* pOwner, const RZLocation& location,
                              RZElement* pTarget, float fDistance, uint32_t ulFlags);
    ~RZSequenceElementMovement() override;

    RZSequenceElement* CreateCopy() override;
    bool Serialize(KWFile& file, bool bLinked) override;
    void SetState(RZsequenceState state, uint16_t uwFlags) override;
    void Stop(RZpriority priority) override;
    void Make(bool bRun, bool bCrouch) override;
    void SetActionRecursive(RZanimation animation) override;
    float GetSpeed() override { return mfSpeedFactor; }
    uint32_t GetMovementFlags() const override { return mulFlags; }

    void MaybeCancelPathRequest();
    void StopMovement();
    void CleanUp();
    bool IsNextMovementOrJump() const;
    void InsertTransitionStart(RZanimation start, RZanimation move, float fDistance, const KWGeoPoint2D& from);
    void InsertTransitionEnd(RZanimation end, RZanimation move, float fDistance, const KWGeoPoint2D& from);

    // ---- State (the fields, in their order) --------------------------------
    RZSequenceElement* mpReservedLink = nullptr;  // null in every element built
    RZSequence* mpPostSeekSequence = nullptr;     // owned
    RZLocation mDestination;
    RZGate* mpGate = nullptr;
    RZLine* mpLine = nullptr;
    RZElement* mpTargetElement = nullptr;
    uint32_t mulFlags = 0;
    float mfApproachDistance = 0.0f;
    int32_t mslDirection = -1;
    RZanimation mulMoveAnimation = 0;
    float mfSpeedFactor = 1.0f;

private:
    bool DestinationIsCornice() const;
    RZOrder* MakeTransitionOrder(RZanimation animation, const KWGeoPoint2D& point) const;
};
