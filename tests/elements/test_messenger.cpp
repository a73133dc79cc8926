/*
 * Tests the message bus by forwarding mouse, PC and simple messages and comparing what two
 * subscribed recorders saw with an expected list. The fixture takes the bus from GetInstance,
 * subscribes both recorders and deletes the bus afterwards, so flags set in one test do not reach
 * the next. The first test is a table whose cases set bus flags, send, and then check both the
 * messages delivered and the flags left behind. The later tests cover delivery while the
 * subscriber list changes, a bus without a world, message identity, the turn counter and the saved
 * sections.
 */
#include "ElementTestSupport.h"

#include "IDragTarget.h"
#include "KWThreadedInput.h"
#include "RZMessenger.h"

#include <functional>

#include <gtest/gtest.h>

using element_test::FakePC;
using element_test::FakeWorld;
using element_test::Written;

namespace
{
// What a receiver saw of one message.
struct Seen
{
    // mpPC stays null for simple and mouse messages, so the defaulted comparison works for the
    // three kinds alike.
    uint32_t mulType, mulSub, mulParameter;
    RZElementActorPC* mpPC;
    bool operator==(const Seen&) const = default;
};

// Lets a failed EXPECT_EQ on a vector of Seen print readable values; gtest finds it by
// argument-dependent lookup, so it has to stay in the namespace of Seen.
std::ostream& operator<<(std::ostream& os, const Seen& s)
{
    return os << "{" << s.mulType << "," << s.mulSub << "," << s.mulParameter << "," << s.mpPC << "}";
}

// Stands in for a real receiver: it logs a flat copy of each message and then runs an optional
// hook, through which a test can change the bus in the middle of a delivery.
class Recorder : public RZReceiverInterface
{
public:
    // The entry is stored before the hook runs, so a message counts as received even when the hook
    // unsubscribes receivers or adds new ones.
    void ReceiveMessage(const RZMessage& m) override
    {
        RZElementActorPC* pPC = nullptr;
        // The type tag is what makes the downcast valid; the other kinds are not RZMessagePC
        // objects and have no mpPC to read.
        if (m.meType == RZMessageType::kPC)
            pPC = static_cast<const RZMessagePC&>(m).mpPC;
        mvecSeen.push_back(Seen{m.meType, m.mulSubType, m.mulParameter, pPC});
        if (mOnReceive)
            mOnReceive(m);
    }
    std::vector<Seen> mvecSeen;
    std::function<void(const RZMessage&)> mOnReceive;
};

// Registers itself in the static mpDragManager for as long as it lives and clears the pointer on
// destruction, so a test needs just a local object to give the bus a drag manager.
class FakeDragManager : public RZElementsDragManager
{
public:
    FakeDragManager() { mpDragManager = this; }
    ~FakeDragManager() override { mpDragManager = nullptr; }
    bool IsDragInProgress() const override { return mbDragging; }
    bool mbDragging = false;
};

// S, M and P build expected entries for the simple, mouse and PC kinds. P takes the pointer before
// the parameter, so P(6, nullptr, 1) is subtype 6 with parameter 1.
Seen S(uint32_t ulSub, uint32_t ulParameter = 0) { return Seen{RZMessageType::kSimple, ulSub, ulParameter, nullptr}; }
Seen M(uint32_t ulSub, uint32_t ulParameter = 0) { return Seen{RZMessageType::kMouse, ulSub, ulParameter, nullptr}; }
Seen P(uint32_t ulSub, RZElementActorPC* pPC = nullptr, uint32_t ulParameter = 0)
{
    return Seen{RZMessageType::kPC, ulSub, ulParameter, pPC};
}

// The recorders are members of the fixture and TearDown deletes the bus before members are
// destroyed, so the bus does not outlive the two receivers it points to.
class Messenger : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mpBus = RZMessenger::GetInstance();
        mpBus->Subscribe(&mFirst);
        mpBus->Subscribe(&mSecond);
    }
    // Deletes whatever GetInstance returns rather than mpBus, because a test may have replaced the
    // bus since SetUp.
    void TearDown() override { delete RZMessenger::GetInstance(); }
    void Clear()
    {
        mFirst.mvecSeen.clear();
        mSecond.mvecSeen.clear();
    }

    RZMessenger* mpBus = nullptr;
    Recorder mFirst, mSecond;
};
}  // namespace

TEST_F(Messenger, TableOfMessagesThroughFiltersFlagsAndFollowUps)
{
    FakeWorld world;
    FakeDragManager drag;
    // a and b are in the world's list and b is also selected. The third, locked, is only marked
    // unselectable, so it plays no part in the case that selects everybody.
    FakePC a, b, locked;
    world.mlistPCs.InsertLast(&a);
    world.mlistPCs.InsertLast(&b);
    world.mvecUnselectable.push_back(&locked);
    world.mvecSelected.push_back(&b);
    // Every case gets a fresh bus.
    auto Bus = []() -> RZMessenger& { return *RZMessenger::GetInstance(); };
    // Differs from the other points used in the table, so a position equal to p can only have come
    // from the message or from a setUp that stored it.
    const KWGeoPoint2D p(30.0f, 40.0f);

    // One row of the table: setUp prepares flags, send forwards, and afterwards vecExpected and
    // check are compared with what came of it.
    struct Case
    {
        const char* pszName;
        std::function<void()> setUp;
        std::function<void()> send;
        // The order counts as well as the content. Quick load during a recording, for example,
        // must deliver P(6, nullptr, 1) before S(6), so the recording is stopped before receivers
        // hear of the load.
        std::vector<Seen> vecExpected;
        // Looks at the state the send left on the bus. The click case, for instance, expects the
        // old mouse position in mPressPosition and the recording flag in mbRecordingMacroSaved,
        // and the second click expects both copied back.
        std::function<bool()> check;
    };
    auto none = [] {};
    // Used where the delivered messages alone decide the case.
    auto yes = [] { return true; };
    // The expected lists hold what the bus delivers, which may differ from what was sent: kSelect
    // with a null PC becomes P(15, &a), S(26), P(7) and then the same three for b. An empty list
    // means the message was swallowed. Among the button values, 0x40 begins a press, 0x1 | 0x2 and
    // 0x8 end one, and the mixed 0x9 is delivered but leaves mbPressed as it was. The lambdas
    // fetch the bus through Bus() at each use, since the loop below replaces it for every row.
    const Case cases[] = {
        {"locked user: no moves", [&] { Bus().mbUserLocked = true; },
         [&] { Bus().ForwardMessage(RZMessageMouse(RZMouse::kMove, p)); }, {}, [&] { return Bus().mMousePosition != p; }},
        {"locked user: no buttons", [&] { Bus().mbUserLocked = true; },
         [&] { Bus().ForwardMessage(RZMessageMouse(RZMouse::kButton, p, 1)); }, {}, yes},
        {"locked user: the wheel passes", [&] { Bus().mbUserLocked = true; },
         [&] { Bus().ForwardMessage(RZMessageMouse(RZMouse::kWheel, p, 3)); }, {M(4, 3)}, yes},
        {"drag: no buttons", [&] { drag.mbDragging = true; },
         [&] { Bus().ForwardMessage(RZMessageMouse(RZMouse::kButton, p, 1)); }, {}, yes},
        {"drag: moves pass", [&] { drag.mbDragging = true; },
         [&] { Bus().ForwardMessage(RZMessageMouse(RZMouse::kMoveToo, p)); }, {M(5)},
         [&] { return Bus().mMousePosition == p; }},
        {"mouse 2 never", none, [&] { Bus().ForwardMessage(RZMessageMouse(RZMouse::kNever, p)); }, {}, yes},
        {"move keeps the previous", [&] { Bus().mMousePosition = KWGeoPoint2D(1.0f, 2.0f); },
         [&] { Bus().ForwardMessage(RZMessageMouse(RZMouse::kMove, p)); }, {M(1)},
         [&] { return Bus().mMousePosition == p && Bus().mPreviousMousePosition == KWGeoPoint2D(1.0f, 2.0f); }},
        {"click", [&] { Bus().mbPressed = true; Bus().mbRecordingMacro = true; Bus().mMousePosition = p; },
         [&] { Bus().ForwardMessage(RZMessageMouse(RZMouse::kButton, KWGeoPoint2D(), 0x1 | 0x2)); }, {M(3, 3)},
         [&] { return !Bus().mbPressed && Bus().mbRecordingMacroSaved && Bus().mPressPosition == p; }},
        {"left held starts the drag", none,
         [&] { Bus().ForwardMessage(RZMessageMouse(RZMouse::kButton, p, 0x40)); }, {M(3, 0x40)},
         [&] { return Bus().mbPressed && Bus().mbDoubleClick; }},
        {"left held again: not just started", [&] { Bus().mbPressed = true; },
         [&] { Bus().ForwardMessage(RZMessageMouse(RZMouse::kButton, p, 0x40)); }, {M(3, 0x40)},
         [&] { return Bus().mbPressed && !Bus().mbDoubleClick; }},
        {"second click restores", [&] { Bus().mbPressed = true; Bus().mbRecordingMacroSaved = true; Bus().mPressPosition = p; },
         [&] { Bus().ForwardMessage(RZMessageMouse(RZMouse::kButton, KWGeoPoint2D(), 0x8)); }, {M(3, 8)},
         [&] { return !Bus().mbPressed && Bus().mbRecordingMacro && Bus().mMousePosition == p; }},
        {"mixed bits change nothing", [&] { Bus().mbPressed = true; },
         [&] { Bus().ForwardMessage(RZMessageMouse(RZMouse::kButton, p, 0x9)); }, {M(3, 9)},
         [&] { return Bus().mbPressed; }},
        {"record a macro", none, [&] { Bus().ForwardMessage(RZMessagePC(RZPCMessage::kRecordMacro, &a, 77)); },
         {P(5, &a, 77)}, [&] { return Bus().mbRecordingMacro && Bus().mulRecordingMacroParameter == 77; }},
        {"stop while not recording", none,
         [&] { Bus().ForwardMessage(RZMessagePC(RZPCMessage::kStopRecording, nullptr)); }, {}, yes},
        {"stop while recording", [&] { Bus().mbRecordingMacro = true; },
         [&] { Bus().ForwardMessage(RZMessagePC(RZPCMessage::kStopRecording, nullptr)); }, {P(6)},
         [&] { return !Bus().mbRecordingMacro; }},
        {"select everybody", none, [&] { Bus().ForwardMessage(RZMessagePC(RZPCMessage::kSelect, nullptr)); },
         {P(15, &a), S(26), P(7), P(15, &b), S(26), P(7)}, yes},
        {"select the unselectable", [&] { Bus().mbSelectPending = true; },
         [&] { Bus().ForwardMessage(RZMessagePC(RZPCMessage::kSelect, &locked)); }, {},
         [&] { return Bus().mbSelectPending; }},
        {"select", [&] { Bus().mbSelectPending = true; },
         [&] { Bus().ForwardMessage(RZMessagePC(RZPCMessage::kSelectToo, &a)); }, {P(17, &a), S(26), P(7)},
         [&] { return !Bus().mbSelectPending; }},
        {"select with the modifier", [&] { Bus().mbSelectModifier = true; },
         [&] { Bus().ForwardMessage(RZMessagePC(RZPCMessage::kSelect, &a)); }, {P(15, &a), S(26), P(7)}, yes},
        {"select with echo and the modifier", [&] { Bus().mbSelectModifier = true; },
         [&] { Bus().ForwardMessage(RZMessagePC(RZPCMessage::kSelectEchoToo, &a)); }, {P(16, &a), S(26), P(7)}, yes},
        {"add the unselectable", none,
         [&] { Bus().ForwardMessage(RZMessagePC(RZPCMessage::kAddToSelectionEcho, &locked)); }, {}, yes},
        {"unselect the unselected", none, [&] { Bus().ForwardMessage(RZMessagePC(RZPCMessage::kUnselect, &a)); }, {},
         yes},
        {"unselect", [&] { Bus().mbSelectPending = true; },
         [&] { Bus().ForwardMessage(RZMessagePC(RZPCMessage::kUnselect, &b)); }, {P(19, &b), S(26), P(7)},
         [&] { return !Bus().mbSelectPending; }},
        {"PC 22 never", none, [&] { Bus().ForwardMessage(RZMessagePC(RZPCMessage::kNever, &a)); }, {}, yes},
        {"quick load stops a recording first", [&] { Bus().mbRecordingMacro = true; },
         [&] { Bus().ForwardMessage(RZMessageSimple(RZSimple::kQuickLoad)); }, {P(6, nullptr, 1), S(6)},
         [&] { return !Bus().mbRecordingMacro; }},
        {"quick load without a recording", none, [&] { Bus().ForwardMessage(RZMessageSimple(RZSimple::kQuickLoad)); },
         {S(6)}, yes},
        {"pending off when clear", none,
         [&] { Bus().ForwardMessage(RZMessageSimple(RZSimple::kSelectPendingOff)); }, {}, yes},
        {"pending on, off", none,
         [&] {
             // The pending-off message is swallowed while the flag is clear, as the row above
             // shows, so the flag has to be switched on first for S(13) to come through.
             Bus().ForwardMessage(RZMessageSimple(RZSimple::kSelectPendingOn));
             Bus().ForwardMessage(RZMessageSimple(RZSimple::kSelectPendingOff));
         },
         {S(9), S(13)}, [&] { return !Bus().mbSelectPending; }},
        {"modifiers", none,
         [&] {
             // 7, 8 and 19 set one flag apiece; the next row clears the same three with 11, 12 and
             // 20.
             for (uint32_t ul : {7u, 8u, 19u})
                 Bus().ForwardMessage(RZMessageSimple(ul));
         },
         {S(7), S(8), S(19)}, [&] { return Bus().mbSelectModifier && Bus().mbModifierB && Bus().mbModifierC; }},
        {"modifiers off", [&] { Bus().mbSelectModifier = Bus().mbModifierB = Bus().mbModifierC = true; },
         [&] {
             for (uint32_t ul : {11u, 12u, 20u})
                 Bus().ForwardMessage(RZMessageSimple(ul));
         },
         {S(11), S(12), S(20)}, [&] { return !Bus().mbSelectModifier && !Bus().mbModifierB && !Bus().mbModifierC; }},
        {"toggles and one turn", none,
         [&] {
             for (uint32_t ul : {10u, 14u, 17u, 18u, 21u})
                 Bus().ForwardMessage(RZMessageSimple(ul));
         },
         {S(10), S(14), S(17), S(18), S(21)},
         [&] { return Bus().mbSlowMotion && Bus().mbDisplayFPS && Bus().mbVideoCapture && Bus().mbOneTurn && Bus().mbUserLocked; }},
        {"unlock", [&] { Bus().mbUserLocked = true; }, [&] { Bus().ForwardMessage(RZMessageSimple(RZSimple::kUnlockUser)); },
         {S(22)}, [&] { return !Bus().mbUserLocked; }},
        {"outline state written into the message", none,
         [&] {
             // Both sends carry 9, yet the receivers see 1 and then 0: the bus flips its flag and
             // overwrites the parameter with the new state, so the caller's value is lost.
             Bus().ForwardMessage(RZMessageSimple(RZSimple::kOutlineDisplay, 9));
             Bus().ForwardMessage(RZMessageSimple(RZSimple::kOutlineDisplay, 9));
         },
         {S(32, 1), S(32, 0)}, [&] { return !Bus().mbOutlineDisplay; }},
        {"posture change refreshes the stature", none,
         [&] { Bus().ForwardMessage(RZMessageSimple(RZSimple::kPostureChange)); }, {S(27), S(26)}, yes},
        {"console and menu end in a reset",
         [&] { Bus().mbSelectModifier = true; Bus().mbPressed = true; Bus().mbDisplayFPSRequested = true; },
         [&] {
             // Each of the two messages is followed by its own reset, S(39), so this row runs two
             // resets in sequence.
             Bus().ForwardMessage(RZMessageSimple(RZSimple::kHideConsole));
             Bus().ForwardMessage(RZMessageSimple(RZSimple::kMenuClosed));
         },
         {S(30), S(39), S(33), S(39)},
         [&] {
             // The first reset turns the requested frame rate into a shown one and drops the
             // request; the second finds no request and turns the display off. That is why both
             // flags are false here, while the next row, with a single reset, still has
             // mbDisplayFPS set.
             return !Bus().mbSelectModifier && !Bus().mbPressed && !Bus().mbDisplayFPS && !Bus().mbDisplayFPSRequested &&
                    Bus().mMousePosition == KWThreadedInput::mpointPosition && Bus().mPressPosition == KWGeoPoint2D();
         }},
        {"a requested frame rate survives one reset", [&] { Bus().mbDisplayFPSRequested = true; },
         [&] { Bus().ForwardMessage(RZMessageSimple(RZSimple::kResetInput)); }, {S(39)},
         [&] { return Bus().mbDisplayFPS && !Bus().mbDisplayFPSRequested; }},
        {"floor change", none, [&] { Bus().ForwardMessage(RZMessageSimple(RZSimple::kFloorChange, 3)); },
         {S(49, 3), S(50, 3)}, yes},
        {"others pass unchanged", none,
         [&] {
             Bus().ForwardMessage(RZMessageSimple(RZSimple::kQuickSave, 4));
             Bus().ForwardMessage(RZMessagePC(RZPCMessage::kStartMacro, &a, 2));
         },
         {S(5, 4), P(1, &a, 2)}, yes},
    };
    for (const Case& c : cases)
    {
        // Deleting and fetching again gives the row a bus with default flags and no subscribers,
        // hence the two Subscribe calls that follow.
        delete RZMessenger::GetInstance();
        mpBus = RZMessenger::GetInstance();
        mpBus->Subscribe(&mFirst);
        mpBus->Subscribe(&mSecond);
        // The drag manager and the recorders outlive the bus, so their state must be cleared by
        // hand or it would leak from one row into the next.
        drag.mbDragging = false;
        Clear();
        c.setUp();
        c.send();
        // Both receivers must have seen the same list in the same order; checking only the first
        // would miss a delivery that stops early.
        EXPECT_EQ(mFirst.mvecSeen, c.vecExpected) << c.pszName;
        EXPECT_EQ(mSecond.mvecSeen, c.vecExpected) << c.pszName;
        EXPECT_TRUE(c.check()) << c.pszName;
    }
}

TEST_F(Messenger, DeliveryGoesToACopySkippingReceiversThatLeft)
{
    Recorder late;
    // The first receiver destroys the second (as a load destroys the world
    // engine) and subscribes a newcomer: neither gets this message.
    mFirst.mOnReceive = [&](const RZMessage&) {
        // Runs while the bus is still delivering the current message, so the subscriber list
        // changes under the delivery.
        mpBus->Unsubscribe(&mSecond);
        mpBus->Subscribe(&late);
    };
    mpBus->ForwardMessage(RZMessageSimple(RZSimple::kQuickSave));
    EXPECT_EQ(mFirst.mvecSeen.size(), 1u);
    EXPECT_TRUE(mSecond.mvecSeen.empty());
    EXPECT_TRUE(late.mvecSeen.empty());
    // Without this the second message would subscribe the newcomer once more and spoil the counts
    // below.
    mFirst.mOnReceive = nullptr;
    mpBus->ForwardMessage(RZMessageSimple(RZSimple::kQuickSave));
    EXPECT_EQ(late.mvecSeen.size(), 1u);
    // Unsubscribe removes only the first entry of a receiver subscribed twice.
    mpBus->Subscribe(&late);
    // Two entries less one leaves one, so the next message raises the count from 1 to 2. Had both
    // been removed it would stay at 1, and had neither been removed it would reach 3.
    mpBus->Unsubscribe(&late);
    mpBus->ForwardMessage(RZMessageSimple(RZSimple::kQuickSave));
    EXPECT_EQ(late.mvecSeen.size(), 2u);
}

TEST_F(Messenger, WithoutAWorldNothingCanBeUnselectedAndAllCanBeSelected)
{
    auto pPC = std::make_unique<element_test::FakePC>();
    // Expected to deliver nothing: with no world there is no selection in which to find the PC.
    // The three entries checked below come from the select that follows.
    mpBus->ForwardMessage(RZMessagePC(RZPCMessage::kUnselect, pPC.get()));
    mpBus->ForwardMessage(RZMessagePC(RZPCMessage::kSelect, pPC.get()));
    // The subtype is 13 because mbSelectModifier is clear; the table has the same kSelect arriving
    // as 15 when that flag is set.
    EXPECT_EQ(mFirst.mvecSeen, (std::vector<Seen>{P(13, pPC.get()), S(26), P(7)}));
}

TEST_F(Messenger, DragActorCarriesFullPointersAndTheLevelPortForwards)
{
    IDragTarget source, target;
    element_test::FakePC pc;
    const RZMessageDragActor drag(&source, &target, &pc);
    EXPECT_EQ(drag.mulSubType, RZSimple::kDragActor);
    EXPECT_EQ(drag.mpSource, &source);
    EXPECT_EQ(drag.mpTarget, &target);
    EXPECT_EQ(drag.mpPC, &pc);
    // Comparing addresses shows that receivers get the very object that was forwarded, so the
    // three pointers of the derived message remain reachable through the base reference.
    const RZMessage* pSeen = nullptr;
    mFirst.mOnReceive = [&](const RZMessage& m) { pSeen = &m; };
    mpBus->ForwardMessage(drag);
    EXPECT_EQ(pSeen, &drag);

    // The level's buildings reach the bus through their port.
    mFirst.mOnReceive = nullptr;
    Clear();
    RZLevelMessenger::GetInstance().ForwardMessagePC(RZLevelMessenger::kEnteredCar, &pc);
    EXPECT_EQ(mFirst.mvecSeen, (std::vector<Seen>{P(49, &pc)}));
    // The port must let go of a bus that is deleted, otherwise it would forward into freed memory.
    delete RZMessenger::GetInstance();
    EXPECT_EQ(RZLevelMessenger::mpMessenger, nullptr);
    // Replaces the pointer that the delete above left dangling.
    mpBus = RZMessenger::GetInstance();
}

TEST_F(Messenger, TurnsCountTheStillMouse)
{
    // Equal current and previous positions are what counts as a still mouse.
    mpBus->mMousePosition = mpBus->mPreviousMousePosition = KWGeoPoint2D(5.0f, 5.0f);
    mpBus->mbOneTurn = true;
    mpBus->BringDownState();
    mpBus->BringDownState();
    EXPECT_EQ(mpBus->mulStillTurns, 2u);
    EXPECT_FALSE(mpBus->mbOneTurn);
    // The move makes the two positions differ, so the next BringDownState puts the counter back to
    // 0 and then takes (6,5) as the new previous position.
    mpBus->ForwardMessage(RZMessageMouse(RZMouse::kMove, KWGeoPoint2D(6.0f, 5.0f)));
    mpBus->BringDownState();
    EXPECT_EQ(mpBus->mulStillTurns, 0u);
    EXPECT_EQ(mpBus->mPreviousMousePosition, KWGeoPoint2D(6.0f, 5.0f));
}

TEST_F(Messenger, SaveSections)
{
    tw_test::ScratchDir scratch;
    element_test::WriteFixtures();
    // Two flags that belong to the saved section and one, the modifier, that Serialize is expected
    // to clear.
    mpBus->mbSavedFlag = true;
    mpBus->mbOutlineDisplay = true;
    mpBus->mbSelectModifier = true;
    EXPECT_EQ(Written("bus.bin", [&](KWFile& f) { EXPECT_TRUE(mpBus->Serialize(f)); }),
              tw_test::ReadFile("messenger.bin"));
    EXPECT_FALSE(mpBus->mbSelectModifier);  // reset in both directions

    // The stored marker is read and ignored.
    mpBus->mbSelectModifier = true;
    {
        KWFile file;
        // Open returns 0 on success, unlike Serialize, which returns true.
        ASSERT_EQ(file.Open("messenger_other_marker.bin", KWFile::kModeRead), 0);
        ASSERT_TRUE(mpBus->Serialize(file));
    }
    // Both were true after the save above, so false here shows the values came from the file.
    EXPECT_FALSE(mpBus->mbSavedFlag);
    EXPECT_FALSE(mpBus->mbOutlineDisplay);
    EXPECT_FALSE(mpBus->mbSelectModifier);

    // The lock byte: forwarded only when it changes the state.
    mpBus->mbUserLocked = true;
    EXPECT_EQ(Written("lock.bin", [&](KWFile& f) { EXPECT_TRUE(mpBus->SerializeLockUser(f)); }),
              tw_test::ReadFile("lock_on.bin"));
    struct Case
    {
        bool bLockedBefore;
        const char* pszFile;
        std::vector<Seen> vecExpected;
        bool bLockedAfter;
    } const cases[] = {
        {true, "lock_on.bin", {}, true},
        {false, "lock_off.bin", {}, false},
        {false, "lock_on.bin", {S(21)}, true},
        {true, "lock_off.bin", {S(22)}, false},
    };
    for (const Case& c : cases)
    {
        Clear();
        // Written straight to the field, so that setting up the row sends no message of its own.
        mpBus->mbUserLocked = c.bLockedBefore;
        KWFile file;
        ASSERT_EQ(file.Open(c.pszFile, KWFile::kModeRead), 0);
        ASSERT_TRUE(mpBus->SerializeLockUser(file));
        EXPECT_EQ(mFirst.mvecSeen, c.vecExpected) << c.pszFile << c.bLockedBefore;
        EXPECT_EQ(mpBus->mbUserLocked, c.bLockedAfter);
    }

    // Cut sections: a report and false.
    const std::string strGood = tw_test::ReadFile("messenger.bin");
    // Tries every length shorter than the whole section, from an empty file to one byte missing.
    // Stderr is captured to keep the expected reports out of the test output.
    for (size_t cut = 0; cut < strGood.size(); ++cut)
    {
        tw_test::WriteFile("cut.bin", strGood.substr(0, cut));
        KWFile file;
        ASSERT_EQ(file.Open("cut.bin", KWFile::kModeRead), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(mpBus->Serialize(file)) << cut;
        ::testing::internal::GetCapturedStderr();
    }
    tw_test::WriteFile("cut.bin", "");
    KWFile file;
    ASSERT_EQ(file.Open("cut.bin", KWFile::kModeRead), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(mpBus->SerializeLockUser(file));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Serialize failed reason is"), std::string::npos);
}
