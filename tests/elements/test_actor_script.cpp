// The actor's script events run in a real compiled script: each event hands
// its number and arguments to a recording native, with the actor as the
// object the script acts for.
#include "ActorTestSupport.h"

#include <gtest/gtest.h>

#include "RZGlobalOptions.h"
#include "RZLevelScript.h"
#include "ScbWriter.h"
#include "TwRecordingBindings.h"
#include "TwTestSupport.h"

using actor_test::Actor;
using actor_test::ActorWorld;

namespace
{
using namespace RZSequenceState;

// One call of the recording native: the event number, up to three arguments, and the object the
// script was acting for at that moment.
struct EventCall
{
    int32_t aslWords[4];
    void* pThis;
};
// Global because the native is a plain function given as a template argument and has no object to
// keep state in. ScriptImage empties it for each test.
std::vector<EventCall> gvectorEvents;

// Takes the four words off the machine's stack and then reads them by index, 0 being the event
// number. The acting object is asked for during the call, because it is put back once the event is
// over.
int32_t Record(VMNativeStack* pStack)
{
    pStack->Pop(4);
    EventCall call{{pStack->GetInteger(0), pStack->GetInteger(1), pStack->GetInteger(2), pStack->GetInteger(3)},
                   RZLevelScript::mpScript->GetScriptThis()};
    gvectorEvents.push_back(call);
    return 0;
}
using EventBindings = tw_test::RecordingBindings<Record>;

// Writes the script image before any machine exists, so that the actor's
// machine is the process's first and installs the recording native.
struct ScriptImage
{
    // The order matters: the image is written before the machine is initialized from it by name,
    // and scripts are switched on last, once there is a machine to run them.
    ScriptImage()
    {
        gvectorEvents.clear();
        scb::FileWriter writer;
        scb::ClassWriter& guard = writer.AddClass("Guard").MemberArea(4);
        // Each event: native 0 (event number, its arguments or 0).
        const auto event = [&](const char* pszName, int32_t slEvent, uint32_t ulArguments) {
            // The frame has 16 bytes, four words at offsets 0, 4, 8 and 12. The event number goes
            // to the first and the arguments to the others.
            guard.Function(pszName).Begin(16, 0).Const(scb::Local(0), slEvent);
            for (uint16_t uw = 0; uw < 3; ++uw)
            {
                // Each argument word is first set to 0 and overwritten only if the event has that
                // argument. ActionChange has two, so its words are 2, both arguments, then 0.
                guard.Const(scb::Local(uint16_t(4 + 4 * uw)), 0);
                if (uw < ulArguments)
                    guard.GetPar(scb::Local(uint16_t(4 + 4 * uw)), 4u * uw);
            }
            // The locals are passed on from offset 0 to 12, so word i in the script is
            // GetInteger(i) in Record.
            for (uint16_t uw = 0; uw < 4; ++uw)
                guard.Quad(scb::NativeParam, scb::Local(uint16_t(4 * uw)));
            guard.Native(0).Ret();
        };
        event("Initialize", 1, 0);
        event("ActionChange", 2, 2);
        event("ProcessMessage", 3, 3);
        tw_test::WriteFile("actor_events.scb", writer.Bytes());
        EXPECT_TRUE(KWSimpleVirtualMachine::Initialize("actor_events"));
        // The option is global to the process, so the old value is saved here and put back by the
        // destructor.
        mbScripts = gGlobalOptions.mbScripts;
        gGlobalOptions.mbScripts = true;
    }
    ~ScriptImage()
    {
        gGlobalOptions.mbScripts = mbScripts;
        KWSimpleVirtualMachine::Destroy();
    }
    bool mbScripts = true;
};

class ActorScript : public ::testing::Test, public ActorWorld
{
protected:
    ActorScript()
    {
        mProfile.Add(77, sprite_test::Row({0, 1, 2}, {0, 0, 0}, 1));
        mProfile.Give(*mActor.GetSprite());
        mActor.mmapAnswers = {{0, 2}, {3, 3}, {4, 3}};
    }
    // Expects four words in vecWords. The ASSERT leaves only this helper, not the calling test.
    // The actor is cast to its level element base before comparing, because a base part may have
    // another address than the whole object.
    void ExpectEvent(size_t ul, std::vector<int32_t> vecWords) const
    {
        ASSERT_LT(ul, gvectorEvents.size());
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(gvectorEvents[ul].aslWords[i], vecWords[i]) << "event " << ul << " word " << i;
        EXPECT_EQ(gvectorEvents[ul].pThis, static_cast<const RZLevelElement*>(&mActor)) << "event " << ul;
    }

    // The order of these members counts: the bindings and the machine are built before the actor,
    // and the actor is destroyed before ScriptImage takes the machine down.
    EventBindings mBindings;
    ScriptImage mImage;
    sprite_test::Profile mProfile;
    Actor mActor{RZElementType::kCivilian, false};
};

TEST_F(ActorScript, TheEventsRunOnTheActorsMachineWithTheActorAsTheObject)
{
    int iOutside = 0;
    // The address of a local variable stands for an object already running. Finding it again after
    // an event proves that the event put back what it had replaced.
    mBindings.mpThis = &iOutside;
    mActor.InitializeScript("Guard");
    EXPECT_TRUE(mActor.mbScriptBound);
    EXPECT_EQ(mActor.msScriptClass, "Guard");
    ASSERT_EQ(gvectorEvents.size(), 1u);
    ExpectEvent(0, {1, 0, 0, 0});
    EXPECT_EQ(mBindings.mpThis, &iOutside) << "the running object is restored";

    // A scripted row changes the sprite's animation: new code, then the old one.
    auto* pPlay = Own(new RZSequenceElementGeneric(1, 22, &mActor));
    pPlay->SetProperty(26, 77u);
    ASSERT_TRUE(mActor.Instruct(pPlay));
    // Read before the ticks, because playing the row replaces it. The event must report it as the
    // old animation, after the new code 77.
    const RZanimation ulBefore = mActor.mulLastAnimation;
    for (int i = 0; i < 4 && pPlay->mulState != kDone; ++i)
        mActor.Hourglass();
    ASSERT_EQ(mActor.GetSprite()->mulCurrentAnimation, 77u);
    // More events may follow within the four ticks, so only a lower bound is required, and the
    // event right after Initialize is the one checked.
    ASSERT_GE(gvectorEvents.size(), 2u);
    ExpectEvent(1, {2, 77, static_cast<int32_t>(ulBefore), 0});
    EXPECT_EQ(mActor.mulLastAnimation, 77u);

    // A sent message hands its three words over in order.
    const size_t ulCount = gvectorEvents.size();
    RZSequenceElementGeneric& message = *Own(new RZSequenceElementGeneric(1, 14, &mActor));
    message.SetProperty(10, int32_t(-7));
    // 40000 does not fit a signed 16-bit word, where it would turn into -25536, and the -7 above
    // checks the sign. Three different values also reveal a swapped order.
    message.SetProperty(11, 40000u);
    message.SetProperty(12, int32_t(3));
    mActor.ExecuteImmediately(&message);
    EXPECT_EQ(message.mulState, kDone);
    ASSERT_EQ(gvectorEvents.size(), ulCount + 1);
    ExpectEvent(ulCount, {3, -7, 40000, 3});
    EXPECT_EQ(mBindings.mpThis, &iOutside);
}

TEST_F(ActorScript, WithScriptsOffNothingIsBoundAndAMessageIsRefused)
{
    // ScriptImage switched scripts on, so they are switched off again before binding. Its
    // destructor restores the saved value, so nothing has to be undone here.
    gGlobalOptions.mbScripts = false;
    mActor.InitializeScript("Guard");
    EXPECT_FALSE(mActor.mbScriptBound);
    EXPECT_TRUE(gvectorEvents.empty());
    RZSequenceElementGeneric& message = *Own(new RZSequenceElementGeneric(1, 15, &mActor));
    message.SetProperty(10, int32_t(1));
    ::testing::internal::CaptureStderr();
    mActor.ExecuteImmediately(&message);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "Can't process a send message command on a npc without a script class"),
              std::string::npos);
    EXPECT_TRUE(gvectorEvents.empty());
}

TEST_F(ActorScript, AnUnknownClassIsFatal)
{
    // Runs in a child process, since the fatal report ends the process with code 255.
    EXPECT_EXIT(mActor.InitializeScript("NoSuchGuard"), ::testing::ExitedWithCode(255),
                "ICH GLAUB' DEIN SCHWEIN PFEIFT : Structural error in RZM, an Actor has got a script reference");
}
}  // namespace
