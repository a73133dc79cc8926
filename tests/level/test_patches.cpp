// Patches built by hand: the background painted for an open configuration,
// the saved section with its occupants, and the script's "Open" and "Close".
#include <vector>

#include "KWSimpleVirtualMachine.h"
#include "RZGlobalOptions.h"
#include "RZLevelScript.h"
#include "RZPatch.h"
#include "ScbWriter.h"
#include "TwLevelLoader.h"
#include "ZoneTestSupport.h"

using namespace level_test;

namespace
{
// Global because the native function is static and has no object to write to. The test clears it
// before each step.
std::vector<int32_t> gvectorEvents;

// Native 0 records the event number the script passes.
class EventBindings : public RZLevelScript
{
public:
    // Installs itself as the script binding for its lifetime, so it has to be created before the
    // virtual machine is initialized.
    EventBindings() { mpScript = this; }
    ~EventBindings() override { mpScript = nullptr; }
    static int32_t Record(VMNativeStack* pStack)
    {
        // The native takes one parameter: it is popped first and then read as integer 0.
        pStack->Pop(1);
        gvectorEvents.push_back(pStack->GetInteger(0));
        return 0;
    }
    bool InitializeStaticExtensions() override
    {
        // The count has to agree with the array's length. Record sits at index 0, the number the
        // test script passes to Native.
        VMCore::mslNativeFunctionsCount = 1;
        VMCore::mparrayNativeFunctions = new VMNativeFunction[1]{Record};
        return true;
    }
};

// Counts requests to redraw the background, which the tests expect when it is restored and not
// when a frame is painted into it.
class BackgroundEngine : public ZoneEngine
{
public:
    void InvalidateBackground() override { ++mslInvalidated; }
    int32_t mslInvalidated = 0;
};

class PatchTest : public ZoneTest
{
protected:
    // A patch over the test's scenery element; configuration 1 has the given transition.
    void Prepare(RZPatch& patch, RZanimation transition)
    {
        // The patch is given the fixture's element, so mElement.mCalls shows what the patch did.
        // Configuration 0 shows animation 4 and configuration 1 animation 7; only the latter gets
        // a transition.
        patch.mpElement = &mElement;
        patch.mConfigurations[0].mulAnimation = 4;
        patch.mConfigurations[1].mulAnimation = 7;
        patch.mConfigurations[1].mulTransition = transition;
    }
    BackgroundEngine mBackground;  // replaces the fixture's engine as the port
    tw_test::FakeElementFX mElement;
};
}  // namespace

TEST_F(PatchTest, BackgroundFollowsTheConfiguration)
{
    const struct
    {
        bool bRestores;
        uint32_t ulConfiguration;
        std::vector<std::string> calls;
        int32_t slInvalidated;
    } cases[] = {
        // Into 1: the transition's last frame is painted, the sprite left where it was.
        {true, 1, {"blit 5"}, 0},
        {true, 0, {"restore"}, 1},
        {false, 1, {}, 0},
        {false, 0, {}, 0},
    };
    for (const auto& c : cases)
    {
        // A new patch for each case, so no configuration is carried over from the one before.
        RZPatch patch;
        Prepare(patch, 5);
        patch.mbRestoreBackground = c.bRestores;
        mElement.mCalls.clear();
        // Row 2, frame 4 belongs to neither configuration 1 nor its transition. Finding it
        // unchanged afterwards shows that SwapBackground paints without moving the sprite.
        mElement.SetCurrentSprite(2, 4);
        mBackground.mslInvalidated = 0;
        patch.SwapBackground(c.ulConfiguration);
        EXPECT_EQ(mElement.mCalls, c.calls) << c.bRestores << " " << c.ulConfiguration;
        EXPECT_EQ(mElement.mulRow, 2u);
        EXPECT_EQ(mElement.mulFrame, 4u);
        EXPECT_EQ(mBackground.mslInvalidated, c.slInvalidated);
    }
    // Opening with a transition paints on the way in and once more at the end.
    RZPatch patch;
    Prepare(patch, 5);
    patch.mbRestoreBackground = true;
    mElement.mCalls.clear();
    // Unlike SwapBackground alone, Apply also moves the sprite: to row 5, the transition, at frame
    // 9.
    patch.Apply(1, false);
    EXPECT_EQ(mElement.mCalls, (std::vector<std::string>{"blit 5"}));
    EXPECT_EQ(mElement.mulRow, 5u);  // the transition runs from its last frame
    EXPECT_EQ(mElement.mulFrame, 9u);
    // Ends the transition: the background is painted a second time and the sprite goes to row 7,
    // configuration 1's own animation, at frame 0.
    patch.ApplyFinal(false);
    EXPECT_EQ(mElement.mCalls, (std::vector<std::string>{"blit 5", "blit 5"}));
    EXPECT_EQ(mElement.mulRow, 7u);
    EXPECT_EQ(mElement.mulFrame, 0u);
    patch.Apply(0, false);
    EXPECT_EQ(mElement.mCalls.back(), "restore");
}

TEST_F(PatchTest, SavedSectionWithOccupantsMatchesTheWriter)
{
    FakeActor first(kPlayer), second(kPlayer), user(kSoldier);
    for (RZLevelElement* p : {static_cast<RZLevelElement*>(&first), static_cast<RZLevelElement*>(&second),
                              static_cast<RZLevelElement*>(&user)})
        mBackground.mlistActors.InsertLast(p);
    RZPatch patch;
    Prepare(patch, RZPatch::kNoAnimation);
    patch.mbTriggerActive = true;
    patch.mbLocked = true;
    patch.mbGreyed = true;
    patch.mulCurrent = patch.mulTarget = 1;
    // Inserted in the opposite order to the engine's actor list, so the check after loading shows
    // that the occupants' own order is kept.
    patch.mOccupants.InsertLast(&second);
    patch.mOccupants.InsertLast(&first);
    patch.mpUser = &user;
    {
        KWFile out;
        ASSERT_EQ(out.Open("patch_out.bin", KWFile::kModeWrite), 0);
        // Writer and reader are set to the same version; both sides of the comparison depend on
        // it.
        out.SetVersion(17);
        ASSERT_TRUE(patch.Serialize(out));
    }
    EXPECT_EQ(tw_test::ReadFile("patch_out.bin"), tw_test::ReadFile("patch_saved.bin"));

    // Loading replaces the occupants that were there.
    tw_test::FakeElementFX element;
    // Cleared so that the 0x5EED expected at the end must come from the file, by way of the
    // element the patch loads.
    element.mulSaved = 0;
    RZPatch loaded;
    Prepare(loaded, RZPatch::kNoAnimation);
    loaded.mpElement = &element;
    loaded.mulCurrent = loaded.mulTarget = 1;
    // An occupant that the file does not list. If loading appended, the size would be 3 and not 2.
    loaded.mOccupants.InsertLast(&user);
    KWFile in;
    ASSERT_EQ(in.Open("patch_saved.bin", KWFile::kModeRead), 0);
    in.SetVersion(17);
    ASSERT_TRUE(loaded.Serialize(in));
    ASSERT_EQ(loaded.mOccupants.Size(), 2);
    EXPECT_EQ(loaded.mOccupants.Get(0), &second);
    EXPECT_EQ(loaded.mOccupants.Get(1), &first);
    EXPECT_EQ(loaded.mpUser, &user);
    EXPECT_TRUE(loaded.mbTriggerActive && loaded.mbLocked && loaded.mbGreyed && !loaded.mbShownAsDoor);
    EXPECT_EQ(element.mulSaved, 0x5EEDu);
    // The reader has to consume the section to its last byte; anything left over would shift
    // whatever follows it in a longer save.
    EXPECT_EQ(in.GetPosition(), in.GetSize());
}

TEST_F(PatchTest, ScriptHearsOpenAndClose)
{
    EventBindings bindings;
    scb::FileWriter writer;
    scb::ClassWriter& script = writer.AddClass("PatchScript").MemberArea(4);
    // Both functions do the same with a different constant: they pass it to native 0, so Open
    // records 1 and Close records 2.
    for (const auto& [pszName, slEvent] : {std::pair{"Open", 1}, {"Close", 2}})
        script.Function(pszName)
            .Begin(4, 0)
            .Const(scb::Local(0), slEvent)
            .Quad(scb::NativeParam, scb::Local(0))
            .Native(0)
            .Ret();
    tw_test::WriteFile("patches.scb", writer.Bytes());
    ASSERT_TRUE(KWSimpleVirtualMachine::Initialize("patches"));
    {
        // Lives in an inner block so that it is gone before the virtual machine it is bound to is
        // destroyed.
        RZPatch patch;
        Prepare(patch, RZPatch::kNoAnimation);
        ASSERT_TRUE(patch.Bind("PatchScript"));
        patch.mbHasScript = true;
        patch.mpVMCore = &patch;
        const struct
        {
            // The steps build on each other, since one patch runs through all of them. From 0 it
            // opens (event 1), ignores the repeat, closes and opens silently, closes aloud (event
            // 2), and refuses configuration 2.
            uint32_t ulConfiguration;
            bool bNotify;
            std::vector<int32_t> events;
        } steps[] = {
            {1, true, {1}}, {1, true, {}},  // already current: not even the script
            {0, false, {}}, {1, false, {}}, {0, true, {2}}, {2, true, {}},  // no such configuration
        };
        for (const auto& s : steps)
        {
            gvectorEvents.clear();
            patch.Apply(s.ulConfiguration, s.bNotify);
            EXPECT_EQ(gvectorEvents, s.events) << s.ulConfiguration << " " << s.bNotify;
            // A refused configuration leaves the current one in place. The expected 0 holds
            // because the step before it had closed the patch.
            EXPECT_EQ(patch.mulCurrent, s.ulConfiguration > 1 ? 0u : s.ulConfiguration);
        }
        // Without a bound script nothing is called.
        patch.mbHasScript = false;
        gvectorEvents.clear();
        // The patch stands at 0, so this is a real change that would otherwise record event 1; the
        // cleared flag keeps it silent.
        patch.Apply(1, true);
        EXPECT_TRUE(gvectorEvents.empty());
    }
    KWSimpleVirtualMachine::Destroy();
}
