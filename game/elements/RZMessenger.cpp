/*
 * Passes messages between the game's parts and keeps the input state they depend on.
 * ForwardMessage runs Filter, Deliver and FollowUp in that order, so receivers already see the
 * flags that the message changed. Filter and FollowUp may call ForwardMessage again, and such a
 * nested message is finished before the outer one goes on. BringDownState ages the state by one
 * turn, Reset clears the transient part, and the two serializers carry the rest through a save.
 */
#include "RZMessenger.h"

#include <algorithm>

#include "KWError.h"
#include "KWFile.h"
#include "KWThreadedInput.h"
#include "RZElementActorPC.h"
#include "RZElementsEngine.h"
#include "RZLevelEngine.h"
#include "RZSaveField.h"
#include "Toolbox.h"

RZMessenger* RZMessenger::mpInstance = nullptr;
RZElementsEngine* RZElementsEngine::mpEngine = nullptr;
RZElementsEngine RZElementsEngine::mNone;
RZElementsDragManager* RZElementsDragManager::mpDragManager = nullptr;
RZElementsDragManager RZElementsDragManager::mNone;

namespace
{
using rz_save::Flag;
using rz_save::Value;
constexpr uint32_t kulSavedMarker = 1984;

bool IsSelection(uint32_t ulSubType)
{
    // The add-to-selection subtypes are left out, so the additions that Filter forwards in place
    // of a selection do not match here again.
    return ulSubType == RZPCMessage::kSelect || ulSubType == RZPCMessage::kSelectEcho ||
           ulSubType == RZPCMessage::kSelectToo || ulSubType == RZPCMessage::kSelectEchoToo;
}
}  // namespace

RZMessenger* RZMessenger::GetInstance()
{
    if (mpInstance == nullptr)
        mpInstance = new RZMessenger;
    return mpInstance;
}

RZMessenger::RZMessenger() { RZLevelMessenger::mpMessenger = this; }

RZMessenger::~RZMessenger()
{
    // Each pointer is cleared only while it still names this object, so another messenger
    // installed meanwhile stays in place.
    if (RZLevelMessenger::mpMessenger == this)
        RZLevelMessenger::mpMessenger = nullptr;
    if (mpInstance == this)
        mpInstance = nullptr;
}

void RZMessenger::Unsubscribe(RZReceiverInterface* pReceiver)
{
    const auto it = std::find(mvecReceivers.begin(), mvecReceivers.end(), pReceiver);
    if (it != mvecReceivers.end())
    {
        mvecReceivers.erase(it);
        // Tells a Deliver that is still running, at whatever nesting depth, that its copy of the
        // list may be out of date.
        ++mulUnsubscriptions;
    }
}

void RZMessenger::ForwardMessagePC(uint32_t ulSubtype, RZLevelElement* pPC)
{
    // An element that is not a player character becomes null here, and Filter reads a null
    // selection as one of all player characters.
    ForwardMessage(RZMessagePC(ulSubtype, dynamic_cast<RZElementActorPC*>(pPC)));
}

// ---- Forwarding -----------------------------------------------------------------

void RZMessenger::ForwardMessage(const RZMessage& message)
{
    // A dropped message gets no delivery and no follow-ups, though Filter may already have changed
    // flags or forwarded a replacement.
    if (!Filter(message))
        return;
    Deliver(message);
    FollowUp(message);
}

bool RZMessenger::Filter(const RZMessage& message)
{
    const uint32_t ulSub = message.mulSubType;
    if (message.meType == RZMessageType::kMouse)
    {
        // The user lock stops kMove and kButton but not kMoveToo, which still updates the position
        // below.
        if (mbUserLocked && (ulSub == RZMouse::kMove || ulSub == RZMouse::kButton))
            return false;
        if (ulSub == RZMouse::kButton && RZElementsDragManager::GetInstance().IsDragInProgress())
            return false;
        // The type tag alone decides this cast, so a message tagged kMouse must really be an
        // RZMessageMouse.
        const RZMessageMouse& mouse = static_cast<const RZMessageMouse&>(message);
        switch (ulSub)
        {
        case RZMouse::kNever: return false;
        case RZMouse::kMove:
        case RZMouse::kMoveToo:
            mPreviousMousePosition = mMousePosition;
            mMousePosition = mouse.mPoint;
            break;
        case RZMouse::kButton:
            // The bits act by value; any other combination changes nothing.
            switch (message.mulParameter & RZMouse::kulButtonMask)
            {
            // Puts back what kulClick stored. After a click at (100, 50) and a drift to (103, 51),
            // the second click is delivered with the mouse at (100, 50) again and the recording
            // flag as it was before the first.
            case RZMouse::kulSecondClick:
                mbRecordingMacro = mbRecordingMacroSaved;
                mMousePosition = mPressPosition;
                mbPressed = false;
                break;
            // mbDoubleClick marks the first held message of a press: with mbPressed false it
            // becomes true, and the next held message makes it false.
            case RZMouse::kulLeftHeld:
                mbDoubleClick = !mbPressed;
                mbPressed = true;
                break;
            // Stored before delivery, because a receiver may change the recording flag in response
            // to this very click.
            case RZMouse::kulClick:
                mbPressed = false;
                mbRecordingMacroSaved = mbRecordingMacro;
                mPressPosition = mMousePosition;
                break;
            default: break;
            }
            break;
        default: break;
        }
        return true;
    }

    if (message.meType == RZMessageType::kPC)
    {
        const RZMessagePC& pc = static_cast<const RZMessagePC&>(message);
        RZElementsEngine& engine = RZElementsEngine::Get();
        if (ulSub == RZPCMessage::kRecordMacro || ulSub == RZPCMessage::kChangeQuickAction)
        {
            mbRecordingMacro = true;
            mulRecordingMacroParameter = message.mulParameter;
        }
        else if (ulSub == RZPCMessage::kStopRecording)
        {
            // A stop with no recording on is dropped, so receivers need not handle it.
            if (!mbRecordingMacro)
                return false;
            mbRecordingMacro = false;
        }
        else if (IsSelection(ulSub))
        {
            if (pc.mpPC == nullptr)
            {
                // Every player character in the world's order, each as an
                // addition to the selection.
                const KWList<RZLevelElement*> characters = RZLevelEngine::Get().GetPlayerCharacters();
                for (int32_t sl = 0; sl < characters.Size(); ++sl)
                    ForwardMessage(RZMessagePC(RZPCMessage::kAddToSelection,
                                               dynamic_cast<RZElementActorPC*>(characters.Get(sl))));
                // The request itself is not delivered, since the additions have already been
                // through filter, delivery and follow-ups.
                return false;
            }
            // Tested before the pending flag is cleared, so a refused character leaves a pending
            // selection as it was.
            if (RZElementsEngine::Exists() && !engine.IsSelectable(pc.mpPC))
                return false;
            mbSelectPending = false;
            // With the modifier on, a selection is replaced by an addition that keeps its echo or
            // non-echo kind.
            if (mbSelectModifier)
            {
                const bool bEcho = ulSub == RZPCMessage::kSelectEcho || ulSub == RZPCMessage::kSelectEchoToo;
                ForwardMessage(RZMessagePC(bEcho ? RZPCMessage::kAddToSelectionEcho : RZPCMessage::kAddToSelection,
                                           pc.mpPC));
                return false;
            }
        }
        else if (ulSub == RZPCMessage::kAddToSelection || ulSub == RZPCMessage::kAddToSelectionEcho)
        {
            if (!engine.IsSelectable(pc.mpPC))
                return false;
            mbSelectPending = false;
        }
        else if (ulSub == RZPCMessage::kUnselect)
        {
            // Unselecting a character that is not selected ends here, which also saves the
            // refreshes in FollowUp.
            if (!RZElementsEngine::Exists() || !engine.IsSelected(pc.mpPC))
                return false;
            mbSelectPending = false;
        }
        else if (ulSub == RZPCMessage::kNever)
            return false;
        return true;
    }

    if (message.meType == RZMessageType::kSimple)
    {
        switch (ulSub)
        {
        case RZSimple::kQuickLoad:
            // Goes out before the quick load is delivered, so receivers can close the macro first.
            // With no recording on, only this nested message is dropped.
            ForwardMessage(RZMessagePC(RZPCMessage::kStopRecording, nullptr, 1));
            break;
        case RZSimple::kSelectModifierOn: mbSelectModifier = true; break;
        case RZSimple::kSelectModifierOff: mbSelectModifier = false; break;
        case RZSimple::kModifierBOn: mbModifierB = true; break;
        case RZSimple::kModifierBOff: mbModifierB = false; break;
        case RZSimple::kSelectPendingOn: mbSelectPending = true; break;
        case RZSimple::kSelectPendingOff:
            // A selection accepted meanwhile has already cleared the flag, and the off message
            // then reaches nobody.
            if (!mbSelectPending)
                return false;
            mbSelectPending = false;
            break;
        case RZSimple::kSlowMotion: mbSlowMotion = !mbSlowMotion; break;
        case RZSimple::kDisplayFPS: mbDisplayFPS = !mbDisplayFPS; break;
        case RZSimple::kVideoCapture: mbVideoCapture = !mbVideoCapture; break;
        // Lasts until BringDownState ends the turn, or until a Reset.
        case RZSimple::kOneTurn: mbOneTurn = true; break;
        case RZSimple::kModifierCOn: mbModifierC = true; break;
        case RZSimple::kModifierCOff: mbModifierC = false; break;
        case RZSimple::kLockUser: mbUserLocked = true; break;
        case RZSimple::kUnlockUser: mbUserLocked = false; break;
        case RZSimple::kOutlineDisplay:
            // The sender's parameter is overwritten with the new state, 1 for on and 0 for off, so
            // receivers need not read the flag.
            mbOutlineDisplay = !mbOutlineDisplay;
            message.mulParameter = mbOutlineDisplay ? 1 : 0;
            break;
        case RZSimple::kResetInput: Reset(); break;
        default: break;
        }
    }
    return true;
}

void RZMessenger::Deliver(const RZMessage& message)
{
    // A receiver may unsubscribe others (a load destroys the world engine):
    // deliver to a copy, skipping whoever left meanwhile. The bus has a
    // handful of receivers, so the copy lives on the stack.
    constexpr size_t kOnStack = 16;
    RZReceiverInterface* apStack[kOnStack];
    std::vector<RZReceiverInterface*> vecHeap;
    // The count is fixed here, so a receiver that subscribes during the delivery does not get this
    // message.
    const size_t count = mvecReceivers.size();
    RZReceiverInterface** ppCopy = apStack;
    if (count > kOnStack)
    {
        vecHeap = mvecReceivers;
        ppCopy = vecHeap.data();
    }
    else
        std::copy(mvecReceivers.begin(), mvecReceivers.end(), apStack);
    const uint32_t ulLeftBefore = mulUnsubscriptions;
    for (size_t i = 0; i < count; ++i)
    {
        RZReceiverInterface* pReceiver = ppCopy[i];
        // Once somebody has left, each remaining pointer is looked up before use. It is only
        // compared, so a receiver already destroyed is not touched.
        if (mulUnsubscriptions != ulLeftBefore &&
            std::find(mvecReceivers.begin(), mvecReceivers.end(), pReceiver) == mvecReceivers.end())
            continue;
        pReceiver->ReceiveMessage(message);
    }
}

void RZMessenger::FollowUp(const RZMessage& message)
{
    const uint32_t ulSub = message.mulSubType;
    if (message.meType == RZMessageType::kSimple)
    {
        // None of the subtypes forwarded below is tested here, so the chain ends after one step.
        if (ulSub == RZSimple::kPostureChange)
            ForwardMessage(RZMessageSimple(RZSimple::kStatureRefresh));
        else if (ulSub == RZSimple::kHideConsole || ulSub == RZSimple::kMenuClosed)
            ForwardMessage(RZMessageSimple(RZSimple::kResetInput));
        else if (ulSub == RZSimple::kFloorChange)
            ForwardMessage(RZMessageSimple(RZSimple::kFloorDisplay, message.mulParameter));
    }
    else if (message.meType == RZMessageType::kPC && ulSub >= RZPCMessage::kSelect && ulSub <= RZPCMessage::kUnselect)
    {
        // The range test relies on the subtype numbering: kUpdateMacro must stay outside kSelect
        // to kUnselect, or this would recurse without end.
        ForwardMessage(RZMessageSimple(RZSimple::kStatureRefresh));
        ForwardMessage(RZMessagePC(RZPCMessage::kUpdateMacro, nullptr));
    }
}

// ---- Turns and resets -----------------------------------------------------------

void RZMessenger::BringDownState()
{
    // A turn with movement gives 0, and two quiet turns after it give 1 and 2.
    if (mMousePosition == mPreviousMousePosition)
        ++mulStillTurns;
    else
    {
        mulStillTurns = 0;
        mPreviousMousePosition = mMousePosition;
    }
    mbOneTurn = false;
}

void RZMessenger::Reset()
{
    // The user lock, slow motion, outline display and macro recording are left as they are.
    mbSelectModifier = mbModifierB = mbSelectPending = mbModifierC = mbPressed = mbOneTurn = mbUnusedFlag = false;
    // A request is used up by one Reset: the first turns the display on, the next turns it off
    // again.
    mbDisplayFPS = mbDisplayFPSRequested;
    mbDisplayFPSRequested = false;
    // Both positions get the same value, so the jump does not count as movement in BringDownState.
    mMousePosition = mPreviousMousePosition = KWThreadedInput::mpointPosition;
    mPressPosition = KWGeoPoint2D(0.0f, 0.0f);
    mulStillTurns = 0;
    mubAfterStillTurns = 0;
}

// ---- Save games -------------------------------------------------------------------

bool RZMessenger::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZMessenger"))
        return false;
    uint32_t ulMarker = kulSavedMarker;
    if (!Flag(file, mbSavedFlag) || !Value(file, ulMarker) || !Flag(file, mbOutlineDisplay))
        return false;
    // Runs after writing too, so saving also clears the transient input flags.
    Reset();
    return true;
}

bool RZMessenger::SerializeLockUser(KWFile& file)
{
    // Read into a local, because the member must keep its old value for the comparison and change
    // only through Filter.
    bool bLocked = mbUserLocked;
    if (!Flag(file, bLocked))
        return false;
    // The receivers and the bus change state together.
    if (file.IsReading() && bLocked != mbUserLocked)
        ForwardMessage(RZMessageSimple(bLocked ? RZSimple::kLockUser : RZSimple::kUnlockUser));
    return true;
}
