// What the mouse does over a target: the cursors by what the character holds
// and what the target accepts, and the orders a click gives.
#include "KindsTestSupport.h"

#include <gtest/gtest.h>

#include "KWThreadedInput.h"
#include "RZElementTarget.h"
#include "RZMessenger.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"

using kinds_test::KindsWorld;
using namespace RZTargetAction;

namespace
{
// The character stands at (60, 60) and the target at (100, 60), 40 units apart on x, which is the
// distance the gun rows measure against. One character and one target serve all rows of a table,
// so every row has to set the held object, the flags and the key profile again before it acts.
class TargetMouse : public ::testing::Test, public KindsWorld
{
protected:
    TargetMouse()
    {
        mPC.GiveState(&mProfiles.Fighter());
        mPC.GetSprite()->SetLocation(RZLocation(KWGeoPoint2D(60.0f, 60.0f), 0, nullptr));
        mPC.GetSprite()->ComputePositionAll();
        mTarget.GetSprite()->SetLocation(RZLocation(KWGeoPoint2D(100.0f, 60.0f), 0, nullptr));
        mTarget.GetSprite()->ComputePositionAll();
        // The action point is kept apart from the sprite's own place at (100, 60), so the two
        // cannot be mistaken for each other.
        mTarget.mlocAction = RZLocation(KWGeoPoint2D(90.0f, 70.0f), 0, nullptr);
        // The target's key profile and the key objects the character carries both use this one
        // pointer, so they name the same profile.
        mpKey = &mProfiles.Object(RZObjectType::kKeycode, 0, 0x434F4445u);
        mWorld.mpNearest = &mPC;
    }
    ~TargetMouse() override
    {
        // Members die in reverse order of declaration, so the held objects go before the
        // character. Clearing the pointer first keeps the character from being destroyed while it
        // points at a freed object.
        mPC.mpHeldObject = nullptr;
        // The messenger is shared by the whole process, so a recording flag left on would reach
        // the tests that run afterwards.
        RZMessenger::GetInstance()->mbRecordingMacro = false;
    }
    // The range is written to the profile, not to the object. With the default of 0 a gun cannot
    // reach a target 40 units away, so a test that wants it in range has to pass a larger value.
    void Hold(RZtypeObject type, RZsubtypeObject subtype = 0, float fRange = 0.0f)
    {
        RZProfileObject& profile = mProfiles.Object(type, subtype);
        profile.mfRange = fRange;
        mvecObjects.push_back(std::make_unique<human_test::Object>(&profile, 5));
        mPC.mpHeldObject = mvecObjects.back().get();
    }
    // Nothing here takes the key out again, so once a row has called this, all later rows of the
    // same test carry it too.
    void CarryKey()
    {
        mvecObjects.push_back(std::make_unique<human_test::Object>(mpKey, 1));
        mPC.AddInventoryObject(mvecObjects.back().get(), true);
    }
    RZSequenceElement* Launched() const { return LastLaunched(); }
    // Both the waiting elements and the sequences are emptied, so that what Launched() finds next
    // can only come from the click that follows.
    void Forget()
    {
        mManager.mlistToBeLaunched.Clear();
        mManager.mlistSequences.Destroy();
    }

    human_test::PC mPC;
    RZElementTarget mTarget;
    const RZProfileObject* mpKey = nullptr;
    // Owns what the character holds or carries. The objects sit behind unique_ptr, so the raw
    // pointers given to the character stay valid when the vector grows.
    std::vector<std::unique_ptr<human_test::Object>> mvecObjects;
};
}  // namespace

TEST_F(TargetMouse, TheCursorTellsWhatTheCharacterCanDoWithTheTarget)
{
    struct Case
    {
        const char* pszWhat;
        RZfocus mulFocus;
        uint32_t mulFlags;
        int iHeld;  // -1 nothing, else an object type
        RZsubtypeObject mulSubtype;
        // True adds a key before the row is tried; false adds none but does not take an earlier
        // one away.
        bool mbKey;
        uint16_t muwCursor;
    };
    // The order of the rows matters: the row without the key has to come before the one that hands
    // it over.
    const Case cases[] = {
        {"open without the key", 2, kOpen, -1, 0, false, 323},
        // The key stays in the inventory from here on.
        {"open with the key", 2, kOpen | kHand, -1, 0, true, 322},
        {"by hand", 2, kHand, -1, 0, false, 172},
        {"nothing to do", 2, kShot, -1, 0, false, 17},
        {"a gun out of range", 2, kShot, RZObjectType::kGun, RZObjectSubtype::kRevolver, false, 176},
        {"a knuckle", 2, kHit, RZObjectType::kClub, 8, false, 206},
        {"sub-kind 10", 2, kHit, RZObjectType::kClub, 10, false, 374},
        {"sub-kind 11", 2, kHit, RZObjectType::kClub, 11, false, 206},
        {"another club", 2, kHit, RZObjectType::kClub, 9, false, 212},
        {"anything else", 2, kHand, RZObjectType::kStuff, 0, false, 17},
        {"another focus", 1, kHand, -1, 0, false, 17},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        mPC.mpHeldObject = nullptr;
        if (c.iHeld >= 0)
            Hold(static_cast<RZtypeObject>(c.iHeld), c.mulSubtype);
        if (c.mbKey)
            CarryKey();
        mTarget.mulActionFlags = c.mulFlags;
        // Only rows with kOpen name a key. In the row by hand the profile is null, so the key
        // still carried from the row before does not matter and the cursor is 172, not 322.
        mTarget.mpKeyProfile = (c.mulFlags & kOpen) != 0 ? mpKey : nullptr;
        // The cursor, level and colour start from values no row expects (1, 0 and 5), so finding
        // the row's cursor, 40 and 0 afterwards proves that MouseFocus set all three.
        KWThreadedInput::SetCursor(1, true);
        KWThreadedInput::muwShadowLevel = 0;
        KWThreadedInput::muwShadowColor = 5;
        mTarget.MouseFocus(c.mulFocus, &mPC);
        EXPECT_EQ(KWThreadedInput::muwCurrentCursor, c.muwCursor);
        EXPECT_EQ(KWThreadedInput::muwShadowLevel.load(), 40);
        EXPECT_EQ(KWThreadedInput::muwShadowColor.load(), 0);
    }

    // The same gun with the target in its range.
    mPC.mpHeldObject = nullptr;
    // A range of 200 covers the 40 units to the target, so the cursor becomes 175 where the row
    // with range 0 gave 176.
    Hold(RZObjectType::kGun, RZObjectSubtype::kRevolver, 200.0f);
    mTarget.mulActionFlags = kShot;
    mTarget.MouseFocus(2, &mPC);
    EXPECT_EQ(KWThreadedInput::muwCurrentCursor, 175);
}

TEST_F(TargetMouse, AClickSendsTheCharacterToActOnTheTarget)
{
    struct Case
    {
        const char* pszWhat;
        uint32_t mulFlags;
        int iHeld;
        bool mbKey;
        bool mbNearest;
        // What MouseClicked returns. It is separate from launching: opening without the key counts
        // as used although no element follows.
        bool mbUsed;
        RZcommand mulFirst;  // the launched element; 0 none
        RZcommand mulAfterSeek;  // the interaction after the walk; 0 none
    };
    const Case cases[] = {
        {"open without the key", kOpen, -1, false, true, true, 0, 0},
        // The key stays in the inventory from here on.
        {"open with the key", kOpen | kHand, -1, true, true, true, 33, 64},
        {"by hand", kHand, -1, false, true, true, 33, 67},
        {"not the nearest", kHand, -1, false, false, false, 0, 0},
        {"nothing to do by hand", kShot, -1, false, true, true, 0, 0},
        {"a gun", kShot, RZObjectType::kGun, false, false, true, 53, 0},
        {"a club", kHit, RZObjectType::kClub, false, false, true, 33, 59},
        {"anything else", kHand, RZObjectType::kStuff, false, true, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        Forget();
        mPC.mpHeldObject = nullptr;
        if (c.iHeld >= 0)
            Hold(static_cast<RZtypeObject>(c.iHeld));
        if (c.mbKey)
            CarryKey();
        mTarget.mulActionFlags = c.mulFlags;
        mTarget.mpKeyProfile = (c.mulFlags & kOpen) != 0 ? mpKey : nullptr;
        // The gun and club rows run with no nearest character and still launch, while the same
        // click by hand is then neither used nor launched.
        mWorld.mpNearest = c.mbNearest ? &mPC : nullptr;
        EXPECT_EQ(mTarget.MouseClicked(2, KWGeoPoint2D(0.0f, 0.0f), 1, &mPC), c.mbUsed);
        RZSequenceElement* p = Launched();
        if (c.mulFirst == 0)
        {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->mulCommand, c.mulFirst);
        EXPECT_EQ(p->mpOwner, &mPC);
        if (c.mulFirst == 53)
        {
            // The shot is launched at once, with no walk before it, and carries the target as
            // property 4.
            EXPECT_EQ(static_cast<RZSequenceElementGeneric*>(p)->GetPropertyAsPointerToElement(4), &mTarget);
            continue;
        }
        // The other orders are a walk, command 33, that holds the real action in a sequence to be
        // played on arrival. The assertions stop the test before a missing step is dereferenced.
        auto* pSeek = dynamic_cast<RZSequenceElementMovement*>(p);
        ASSERT_NE(pSeek, nullptr);
        ASSERT_NE(pSeek->mpPostSeekSequence, nullptr);
        ASSERT_EQ(pSeek->mpPostSeekSequence->mlistElements.Size(), 1);
        auto* pAction = dynamic_cast<RZSequenceElementInteraction*>(pSeek->mpPostSeekSequence->mlistElements.GetFirst());
        ASSERT_NE(pAction, nullptr);
        EXPECT_EQ(pAction->mulCommand, c.mulAfterSeek);
        // Used by hand, the target itself takes the command.
        EXPECT_EQ(pAction->mpOwner, c.mulAfterSeek == 67 ? static_cast<RZElement*>(&mTarget) : &mPC);
        // The second element is the other party. For 67 the target owns the command and the
        // character comes second; for 64 and 59 it is the other way round.
        EXPECT_EQ(pAction->mpSecondElement, c.mulAfterSeek == 67 ? static_cast<RZElement*>(&mPC) : &mTarget);
    }
}

TEST_F(TargetMouse, ADoubleClickSwitchesTheGaitAndARecordedClickIsStored)
{
    mTarget.mulActionFlags = kHand;
    // The third argument is 8 here, where the single clicks above pass 1. The click is used, yet
    // no element is launched.
    EXPECT_TRUE(mTarget.MouseClicked(2, KWGeoPoint2D(0.0f, 0.0f), 8, &mPC));
    EXPECT_EQ(Launched(), nullptr);

    RZMessenger* pMessenger = RZMessenger::GetInstance();
    pMessenger->mbRecordingMacro = true;
    pMessenger->mulRecordingMacroParameter = 2;
    // Created after the first double click, so the messages it holds belong to the recorded one.
    human_test::PCReceiver receiver;
    EXPECT_TRUE(mTarget.MouseClicked(2, KWGeoPoint2D(0.0f, 0.0f), 8, &mPC));
    EXPECT_EQ(Launched(), nullptr) << "recorded, not launched";
    ASSERT_FALSE(receiver.mvecMessages.empty());
    EXPECT_EQ(receiver.mvecMessages.back().mulSubType, RZPCMessage::kStopRecording);
}

TEST_F(TargetMouse, OnlyAnActiveTargetThatAcceptsTheHeldThingIsFocusable)
{
    // Without a drawn frame no pixel is hit: each case fails before that test
    // or at it, never by reading a surface that is not there.
    const std::pair<uint32_t, int> cases[] = {{kShot, RZObjectType::kGun}, {kHit, RZObjectType::kClub},
                                              {kHand, -1},                 {kHand, RZObjectType::kStuff}};
    for (const auto& [ulFlags, iHeld] : cases)
    {
        mPC.mpHeldObject = nullptr;
        if (iHeld >= 0)
            Hold(static_cast<RZtypeObject>(iHeld));
        mTarget.mulActionFlags = ulFlags;
        // The point is the target's own position, so the refusal does not come from pointing
        // somewhere else.
        EXPECT_FALSE(mTarget.IsFocusable(2, KWGeoPoint2D(100.0f, 60.0f), &mPC));
    }
}
