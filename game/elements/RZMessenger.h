// The single message bus: it keeps the input-state flags that the game
// reads, filters, delivers each message synchronously to every subscribed
// receiver and then forwards the follow-ups through itself.
#pragma once

#include <cstdint>
#include <vector>

#include "KWGeoPoint2D.h"
#include "KWGeoPolyLine2D.h"
#include "RZLevelMessenger.h"
#include "RZMessage.h"

class KWFile;

class RZMessenger : public RZLevelMessenger
{
public:
    static RZMessenger* GetInstance();
    ~RZMessenger() override;
    RZMessenger(const RZMessenger&) = delete;
    RZMessenger& operator=(const RZMessenger&) = delete;

    // No check for duplicates; Unsubscribe removes the first entry.
    void Subscribe(RZReceiverInterface* pReceiver) { mvecReceivers.push_back(pReceiver); }
    void Unsubscribe(RZReceiverInterface* pReceiver);
    void ForwardMessage(const RZMessage& message);
    // The end of a mission-loop turn.
    void BringDownState();
    void Reset();
    // Tag, saved flag, 1984 (ignored when read), outline display; then Reset.
    bool Serialize(KWFile& file);
    // The lock byte; a loaded lock that differs is forwarded as 21 or 22.
    bool SerializeLockUser(KWFile& file);

    // The level's port.
    void ForwardMessagePC(uint32_t ulSubtype, RZLevelElement* pPC) override;

    std::vector<RZReceiverInterface*> mvecReceivers;
    bool mbSelectModifier = false;
    bool mbModifierB = false;
    bool mbSelectPending = false;
    bool mbSlowMotion = false;
    bool mbOutlineDisplay = false;
    bool mbModifierC = false;
    bool mbSavedFlag = false;
    bool mbDisplayFPS = false;
    bool mbDisplayFPSRequested = false;
    // The drag state and the drag-just-started flag of the left button.
    bool mbDoubleClick = false;
    bool mbPressed = false;
    bool mbRecordingMacro = false;
    bool mbRecordingMacroSaved = false;
    bool mbVideoCapture = false;
    bool mbUserLocked = false;
    bool mbOneTurn = false;
    bool mbUnusedFlag = false;  // cleared by Reset, set by nothing
    uint32_t mulRecordingMacroParameter = 0;
    KWGeoPolyLine2DList mlistPoints;  // not used by the bus
    KWGeoPoint2D mMousePosition;
    KWGeoPoint2D mPreviousMousePosition;
    KWGeoPoint2D mPressPosition;
    uint32_t mulStillTurns = 0;
    uint8_t mubAfterStillTurns = 0;

    static RZMessenger* mpInstance;

private:
    // Counts departures, so that a delivery looks for leavers only when some left.
    uint32_t mulUnsubscriptions = 0;
    RZMessenger();
    // False when the message is dropped before delivery.
    bool Filter(const RZMessage& message);
    void FollowUp(const RZMessage& message);
    void Deliver(const RZMessage& message);
};
