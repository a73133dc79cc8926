/*
 * Puts a player character and a civilian into a small drawn world and checks what the mouse makes
 * of the civilian, then what is painted above a human. Focus, cursor and click are asked for
 * directly; a used click is then traced to the last sequence in the sequence manager or, during a
 * recording, to the character's slot. The drawing tests add a resource file with single-coloured
 * icons and find them again on a surface by their colour. The messenger, the cursor, the status
 * slots and the resource manager are shared by the whole process, so the fixtures and tests set
 * them to known values before relying on them.
 */
#include "HumanDrawTestSupport.h"

#include "KWResourceManager.h"
#include "KWThreadedInput.h"
#include "RZDrawManager.h"
#include "RZElementActorPC.h"
#include "RZMessenger.h"
#include "RZSequenceElementMovement.h"
#include "TwLevelLoader.h"

using human_draw_test::Patch;
using human_draw_test::PatchOf;
using human_draw_test::RecordingPC;
using human_draw_test::Repeat;
using human_test::Human;
using human_test::PC;

namespace
{
constexpr uint16_t kBody = 0x5AC3;  // the one colour of the humans' frame
// The focus value that the body answers to; the tests pass other values to see them refused.
constexpr RZfocus kUse = 2;

// A human whose status slots a test fills.
class Iconic : public Human
{
public:
    explicit Iconic(uint32_t ulType) : Human(ulType, true) {}
    // Writes just the listed slots and leaves the rest alone, so whatever a slot held before stays
    // unless the caller has cleared it.
    void DetermineStatusIcons(bool& bSuppress) override
    {
        for (const auto& icon : mvecIcons)
        {
            maStatusIcons[icon[0]][0] = 1;
            maStatusIcons[icon[0]][1] = icon[1];
            maStatusIcons[icon[0]][2] = icon[2];
        }
        bSuppress = mbSuppress;
    }
    // Slot, icon collection and picture: {5, 42, 0} shows picture 0 of collection 42 in slot 5.
    std::vector<std::array<uint32_t, 3>> mvecIcons;
    bool mbSuppress = false;
};

// Lets a test decide whether the selected characters hold guns, without having to select or arm
// anyone.
class MouseEngine : public human_test::HumanEngine
{
public:
    bool AreSelectedPCsHoldingGuns() const override { return mbGuns; }
    bool mbGuns = false;
};
}  // namespace

using MouseWorld = human_draw_test::World<MouseEngine, human_test::PlayerProfiles>;

class HumanMouse : public human_draw_test::HumanDrawTest<MouseWorld>
{
protected:
    void SetUp() override
    {
        // One 16 x 16 frame of one colour for everyone.
        Open("", R"({"w": 16, "h": 16, "palette": 65535, "lines": [)" +
                     human_draw_test::FrameLines([](int) { return kBody; }) + "]}",
             4, 300.0f);
        // A failed assertion inside Open leaves only Open itself, so without this check Reset
        // would go on to use a world that may not exist.
        if (!HasFatalFailure())
            Reset();
    }
    // A new character and a new body, nothing launched.
    void Reset()
    {
        mvecObjects.clear();
        mpPC.reset();
        mpBody.reset();
        // Both lists are emptied because LastSeek reads the newest sequence; one left by an
        // earlier case would pass for the result of the present click.
        mpWorld->mManager.mlistToBeLaunched.Clear();
        mpWorld->mManager.mlistSequences.Destroy();
        mpWorld->mWorld.mbGuns = false;
        mpPC = std::make_unique<RecordingPC>();
        mpBody = std::make_unique<Human>(RZElementType::kCivilian, true);
        mpPC->GiveState(&mpWorld->mProfiles.Fighter());
        mpBody->GiveState();
        Show(*mpPC, KWGeoPoint2D(40.0f, 40.0f));
        Show(*mpBody, KWGeoPoint2D(100.0f, 100.0f));
        // The character needs 10 to each side, 20 in all. The narrow passage further down is
        // measured against this box.
        mpPC->GetSprite()->mboxMove = KWGeoBoundingBox2D(-10.0f, -10.0f, 10.0f, 10.0f);
        // The messenger is a single shared instance, so a recording begun by one test would
        // otherwise carry on into the next.
        RZMessenger::GetInstance()->Reset();
    }
    void TearDown() override
    {
        // The humans go before the world they live in, and the shared resource pointer is cleared
        // before the manager it points to is destroyed.
        mvecObjects.clear();
        mpPC.reset();
        mpBody.reset();
        mpWorld.reset();
        RZMessenger::GetInstance()->Reset();
        KWResourceManager::mpResourceManager = nullptr;
        mpResources.reset();
        BankTest::TearDown();
    }

    // A point on the human's picture.
    KWGeoPoint2D OnPicture(RZElementActorHuman& human)
    {
        RZSprite* pSprite = human.GetSprite();
        // 8, 8 is the middle of the 16 x 16 frame, which is filled throughout, so the point lies
        // on a drawn pixel.
        return pSprite->mptSprite + pSprite->GetCurrentOffset() + KWGeoVector2D(8.0f, 8.0f);
    }
    void Hold(RZtypeObject type, RZsubtypeObject subtype)
    {
        // The fixture owns the object and the character merely points to it. The pointer is set
        // directly and not through HoldObject, so no hand message is sent.
        mvecObjects.push_back(std::make_unique<human_test::Object>(&mpWorld->mProfiles.Object(type, subtype)));
        mpPC->mpHeldObject = mvecObjects.back().get();
    }
    void Knock(RZElementActorHuman& human, uint32_t ulCounter)
    {
        // Sets the state directly instead of striking a blow; the counter is what later selects
        // the stars.
        human.mpStateHuman->mbUnconscious = true;
        human.mpStateHuman->mulUnconsciousness = ulCounter;
    }
    // The seek the character was last handed, or null.
    RZSequenceElementMovement* LastSeek()
    {
        // Null stands for three cases: no sequence at all, a last sequence that does not have
        // exactly one element, and an element that is not a movement.
        RZSequenceManager& manager = mpWorld->mManager;
        if (manager.mlistSequences.Size() == 0)
            return nullptr;
        RZSequence* pSequence = manager.mlistSequences.GetLast();
        return pSequence->mlistElements.Size() == 1
                   ? dynamic_cast<RZSequenceElementMovement*>(pSequence->mlistElements[0])
                   : nullptr;
    }
    void ExpectSeek(RZcommand interaction, float fDistance)
    {
        // A used click is one movement towards the body, with the real action waiting in its
        // post-seek sequence. The assertions on the pointers end this helper before a null is
        // followed.
        RZSequenceElementMovement* pSeek = LastSeek();
        ASSERT_NE(pSeek, nullptr);
        EXPECT_EQ(pSeek->mulCommand, 33u);
        EXPECT_EQ(pSeek->mpOwner, mpPC.get());
        EXPECT_EQ(pSeek->mulMoveAnimation, 19u);
        EXPECT_EQ(pSeek->mpTargetElement, mpBody.get());
        EXPECT_FLOAT_EQ(pSeek->mfApproachDistance, fDistance);
        EXPECT_EQ(pSeek->mulFlags, 0u);
        ASSERT_NE(pSeek->mpPostSeekSequence, nullptr);
        ASSERT_EQ(pSeek->mpPostSeekSequence->mlistElements.Size(), 1);
        auto* pInteraction =
            dynamic_cast<RZSequenceElementInteraction*>(pSeek->mpPostSeekSequence->mlistElements[0]);
        ASSERT_NE(pInteraction, nullptr);
        EXPECT_EQ(pInteraction->mulCommand, interaction);
        EXPECT_EQ(pInteraction->mpOwner, mpPC.get());
        EXPECT_EQ(pInteraction->mpSecondElement, mpBody.get());
    }

    std::unique_ptr<RecordingPC> mpPC;
    std::unique_ptr<Human> mpBody;
    std::vector<std::unique_ptr<human_test::Object>> mvecObjects;
    std::unique_ptr<KWResourceManager> mpResources;
};

// Who takes the focus of a use, by what the character holds and the body's state.
TEST_F(HumanMouse, FocusByHandAndState)
{
    enum Hand { kEmpty, kPlaster, kGun };
    enum State { kFit, kWounded, kOut, kDead, kTied, kCarried };
    struct Case
    {
        Hand meHand;
        State meState;
        bool mbGunsSelected;
        bool mbOnPicture;
        bool mbFocus;
    };
    // An empty hand takes up a body that is out, dead or tied, unless it is carried or guns are
    // selected. Plaster takes the focus on any human under the mouse, even a fit one; whether it
    // can be used there is left to the cursor and the click. A gun takes none.
    const Case cases[] = {
        {kEmpty, kOut, false, true, true},       {kEmpty, kDead, false, true, true},
        {kEmpty, kTied, false, true, true},      {kEmpty, kOut, false, false, false},
        {kEmpty, kFit, false, true, false},      {kEmpty, kWounded, false, true, false},
        {kEmpty, kCarried, false, true, false},  {kEmpty, kOut, true, true, false},
        {kPlaster, kFit, false, true, true},     {kPlaster, kFit, true, true, true},
        {kPlaster, kCarried, false, true, true}, {kPlaster, kOut, false, false, false},
        {kGun, kOut, false, true, false},
    };
    for (const Case& c : cases)
    {
        Reset();
        mpWorld->mWorld.mbGuns = c.mbGunsSelected;
        if (c.meHand == kPlaster)
            Hold(RZObjectType::kStuff, RZObjectSubtype::kPlaster);
        if (c.meHand == kGun)
            Hold(RZObjectType::kGun, RZObjectSubtype::kRevolver);
        Human carrier(RZElementType::kCivilian, true);
        if (c.meState == kWounded)
            mpBody->mpStateHuman->mslLifePoints = 60;
        // The carried body is knocked out as well, so the carrier alone makes the difference
        // between the two cases.
        if (c.meState == kOut || c.meState == kCarried)
            Knock(*mpBody, 40);
        if (c.meState == kDead)
            mpBody->mpStateHuman->mslLifePoints = 0;
        if (c.meState == kTied)
            mpBody->GetSprite()->SetPosture(RZPosture::kTiedUp);
        if (c.meState == kCarried)
            mpBody->mpCarrier = &carrier;
        // The body stands at 100, 100 with a picture of 16 x 16, so 250, 250 is well away from it.
        const KWGeoPoint2D point = c.mbOnPicture ? OnPicture(*mpBody) : KWGeoPoint2D(250.0f, 250.0f);
        EXPECT_EQ(mpBody->IsFocusable(kUse, point, mpPC.get()), c.mbFocus)
            << "hand " << c.meHand << " state " << c.meState << " guns " << c.mbGunsSelected;
        // Another focus kind, no character, or an inactive human never focus.
        EXPECT_FALSE(mpBody->IsFocusable(1, point, mpPC.get()));
        mpBody->mbActive = false;
        EXPECT_FALSE(mpBody->IsFocusable(kUse, point, mpPC.get()));
        mpBody->mbActive = true;
        if (c.meHand == kEmpty)
        {
            EXPECT_FALSE(mpBody->IsFocusable(kUse, point, nullptr));
        }
        // The carrier ends with this round while the body lives on until the next Reset, so the
        // pointer is taken back.
        mpBody->mpCarrier = nullptr;
    }
}

// The cursor of each case, always with the shadow of colour 0 at level 40,
// and whether the click is used.
TEST_F(HumanMouse, CursorAndClickAgree)
{
    enum Hand { kEmpty, kPlaster, kGlass };
    struct Case
    {
        Hand meHand;
        int32_t mslLife;
        uint32_t mulUnconscious;  // 0: awake
        bool mbCarried;
        uint16_t muwCursor;  // 0: unchanged
        bool mbUsed;
    };
    // Cursor 172 offers the pick-up, 320 the plaster, and 321 refuses the plaster. Plaster suits a
    // living, uncarried human who is hurt or unconscious: life 60 awake gives 320, and so does
    // life 100 with a counter of 30, while life 100 awake gives 321. Glass leaves the cursor
    // alone.
    const Case cases[] = {
        {kEmpty, 100, 30, false, 172, true},  {kEmpty, 0, 0, false, 172, true},
        {kEmpty, 100, 0, false, 0, false},    {kEmpty, 100, 30, true, 0, false},
        {kPlaster, 60, 0, false, 320, true},  {kPlaster, 100, 30, false, 320, true},
        {kPlaster, 100, 0, false, 321, false}, {kPlaster, 0, 0, false, 321, false},
        {kPlaster, 60, 0, true, 321, false},  {kGlass, 60, 0, false, 0, false},
    };
    for (const Case& c : cases)
    {
        Reset();
        if (c.meHand == kPlaster)
            Hold(RZObjectType::kStuff, RZObjectSubtype::kPlaster);
        if (c.meHand == kGlass)
            Hold(RZObjectType::kStuff, RZObjectSubtype::kGlass);
        mpBody->mpStateHuman->mslLifePoints = c.mslLife;
        if (c.mulUnconscious != 0)
            Knock(*mpBody, c.mulUnconscious);
        Human carrier(RZElementType::kCivilian, true);
        if (c.mbCarried)
            mpBody->mpCarrier = &carrier;
        // Cursor 1 and the shadow values 7 are not among the expected results, so a cursor left
        // alone can be told from one that was set.
        KWThreadedInput::SetCursor(1, true);
        KWThreadedInput::muwShadowColor = 7;
        KWThreadedInput::muwShadowLevel = 7;
        mpBody->MouseFocus(kUse, mpPC.get());
        const char* pszCase = c.meHand == kEmpty ? "empty" : (c.meHand == kPlaster ? "plaster" : "glass");
        EXPECT_EQ(KWThreadedInput::muwCurrentCursor, c.muwCursor == 0 ? 1 : c.muwCursor) << pszCase << " " << c.mslLife;
        EXPECT_EQ(KWThreadedInput::muwShadowColor, c.muwCursor == 0 ? 7 : 0);
        EXPECT_EQ(KWThreadedInput::muwShadowLevel, c.muwCursor == 0 ? 7 : 40);
        EXPECT_EQ(mpBody->MouseClicked(kUse, OnPicture(*mpBody), 1, mpPC.get()), c.mbUsed) << pszCase << " " << c.mslLife;
        // The return value and the launched seek have to agree. This depends on the Reset at the
        // top of the round, which removed the seek of the previous case.
        EXPECT_EQ(LastSeek() != nullptr, c.mbUsed);
        // Nothing without a character or for another focus.
        KWThreadedInput::SetCursor(1, true);
        mpBody->MouseFocus(1, mpPC.get());
        mpBody->MouseFocus(kUse, nullptr);
        EXPECT_EQ(KWThreadedInput::muwCurrentCursor, 1);
        // The sequence of the used click may still be there, so these two look at the return value
        // and not at LastSeek.
        EXPECT_FALSE(mpBody->MouseClicked(1, OnPicture(*mpBody), 1, mpPC.get()));
        EXPECT_FALSE(mpBody->MouseClicked(kUse, OnPicture(*mpBody), 1, nullptr));
        mpBody->mpCarrier = nullptr;
    }
}

TEST_F(HumanMouse, PlasterSeeksAndHeals)
{
    Hold(RZObjectType::kStuff, RZObjectSubtype::kPlaster);
    mpBody->mpStateHuman->mslLifePoints = 60;
    EXPECT_TRUE(mpBody->MouseClicked(kUse, OnPicture(*mpBody), 1, mpPC.get()));
    // Healing is interaction 102, begun from a fixed distance of 20.
    ExpectSeek(102, 20.0f);
}

TEST_F(HumanMouse, EmptyHandPicksUpTheBodyAtTheActionDistance)
{
    Knock(*mpBody, 50);
    EXPECT_TRUE(mpBody->MouseClicked(kUse, OnPicture(*mpBody), 1, mpPC.get()));
    // The pick-up is interaction 103. Its distance is not fixed but read from the character's own
    // sprite for animation 393, so it follows the picture in use.
    ExpectSeek(103, mpPC->GetSprite()->GetActionDistance(393));
    EXPECT_TRUE(mpPC->mvecRecorded.empty());
}

// Without a level to find the carrier room in, the body is not picked up.
TEST_F(HumanMouse, NoRoomForTheCarrier)
{
    Knock(*mpBody, 50);
    // The body can be picked up in every other respect, so the missing grid is the one reason for
    // the refusal.
    mpPC->mpFastFindGrid = nullptr;
    EXPECT_FALSE(mpBody->MouseClicked(kUse, OnPicture(*mpBody), 1, mpPC.get()));
    EXPECT_EQ(LastSeek(), nullptr);
}

// On a level from the writer: a body lying in a passage narrower than the
// character's move box cannot be carried off; one lying in the open can.
TEST_F(HumanMouse, NoRoomForTheCarrierInANarrowPassage)
{
    // One area with two obstacles 12 apart: the passage runs along y 94..106.
    ASSERT_EQ(tw_test::RunPython("import runpy\nw = runpy.run_path('" + std::string(tw_test::SupportDir()) +
                                 "/level_writer.py')\n"
                                 "b = w['box']\n"
                                 "open('passage.qdp', 'wb').write(w['move']([[(0, 1, b(0, 0, 250, 250), [], "
                                 "[(0, b(20, 40, 230, 94)), (0, b(20, 106, 230, 160))])]]))\n"),
              0);
    // The shared grid pointer is turned to the local grid for the loading and put back before the
    // assertion, so that a failed load does not leave it pointing at a grid that has ended.
    RZFastFindGrid* pShared = RZFastFindGrid::mpFastFindGrid;
    RZFastFindGrid grid;
    RZFastFindGrid::mpFastFindGrid = &grid;
    grid.SizeMap(4, 4);
    ::testing::internal::CaptureStderr();
    const bool bLoaded = tw_test::LoadLevelFile("passage.qdp", grid);
    ::testing::internal::GetCapturedStderr();
    grid.Finalize();
    RZFastFindGrid::mpFastFindGrid = pShared;
    ASSERT_TRUE(bLoaded);
    struct Case
    {
        KWGeoPoint2D mAt;
        bool mbUsed;
    };
    // At y 100 there are 6 to each side where the move box needs 10, so the click is refused. At y
    // 200 the nearer obstacle ends 40 away and the area 50 away, which leaves room.
    for (const Case& c : {Case{KWGeoPoint2D(120.0f, 100.0f), false}, Case{KWGeoPoint2D(120.0f, 200.0f), true}})
    {
        Reset();
        Knock(*mpBody, 50);
        mpBody->GetSprite()->SetLocation(RZLocation(c.mAt, 0, mpRoom));
        // Brings the positions derived from the location up to date; OnPicture and the click read
        // them.
        mpBody->GetSprite()->ComputePositionAll();
        // Reset has just made a new character, so the grid must be handed over again in each
        // round.
        mpPC->mpFastFindGrid = &grid;
        EXPECT_EQ(mpBody->MouseClicked(kUse, OnPicture(*mpBody), 1, mpPC.get()), c.mbUsed) << c.mAt.y;
        EXPECT_EQ(LastSeek() != nullptr, c.mbUsed) << c.mAt.y;
    }
    // The character outlives the local grid, so it gets the shared one back.
    mpPC->mpFastFindGrid = pShared;
    tw_test::ClearMoveLayers();
}

// While a quick action is recorded the pick-up goes into the slot and the
// recording stops; nothing runs.
TEST_F(HumanMouse, RecordingPutsThePickUpIntoTheSlot)
{
    Knock(*mpBody, 50);
    RZMessenger* pMessenger = RZMessenger::GetInstance();
    pMessenger->mbRecordingMacro = true;
    pMessenger->mulRecordingMacroParameter = 2;
    // Taken beforehand, so that an unchanged count shows that the click was stored and not
    // launched.
    const int32_t slSequences = mpWorld->mManager.mlistSequences.Size();
    // Flag 8 while recording is an ordinary click.
    EXPECT_TRUE(mpBody->MouseClicked(kUse, OnPicture(*mpBody), 8, mpPC.get()));
    EXPECT_EQ(mpWorld->mManager.mlistSequences.Size(), slSequences);
    ASSERT_EQ(mpPC->mvecRecorded.size(), 1u);
    const RecordingPC::Recorded& recorded = mpPC->mvecRecorded[0];
    // The seek itself is the main sequence, with nothing in the separate post-seek argument.
    EXPECT_EQ(recorded.mpPostSeek, nullptr);
    // The slot number is the macro parameter set on the messenger above.
    EXPECT_EQ(recorded.mulSlot, 2u);
    EXPECT_EQ(recorded.mulParameter, 0u);
    ASSERT_NE(recorded.mpMain, nullptr);
    ASSERT_EQ(recorded.mpMain->mlistElements.Size(), 1);
    auto* pSeek = dynamic_cast<RZSequenceElementMovement*>(recorded.mpMain->mlistElements[0]);
    ASSERT_NE(pSeek, nullptr);
    EXPECT_EQ(pSeek->mulCommand, 33u);
    EXPECT_EQ(pSeek->mpTargetElement, mpBody.get());
    ASSERT_EQ(mpWorld->mReceiver.mvecMessages.size(), 1u);
    EXPECT_EQ(mpWorld->mReceiver.mvecMessages[0].mulSubType, RZPCMessage::kStopRecording);
    // Nothing was launched, so no manager took the sequence over and the test has to free it.
    delete recorded.mpMain;
}

// Flag 8 outside a recording is used whatever is under the mouse.
TEST_F(HumanMouse, ModifierClickIsUsed)
{
    // Focus 0 and an empty point would be refused in any other click, so the flag alone makes this
    // one count as used. It launches no seek.
    EXPECT_TRUE(mpBody->MouseClicked(0, KWGeoPoint2D(), 8, mpPC.get()));
    EXPECT_EQ(LastSeek(), nullptr);
}

// The stars of an unconscious human: the icon by the counter, the picture
// turning with the tick.
TEST_F(HumanMouse, StarsByUnconsciousness)
{
    struct Case
    {
        uint32_t mulCounter;
        uint32_t mulIcon;
    };
    // The cases fit one icon less for each full 20 of the counter, starting at 13 and stopping at
    // 9: 45 holds two twenties and gives 11, while 300 gives 9 just as 80 does.
    const Case cases[] = {{0, 13}, {19, 13}, {20, 12}, {45, 11}, {79, 10}, {80, 9}, {300, 9}};
    // The creation id and the tick are pinned so that the picture comes out as 2 in each case,
    // whatever the counter.
    mpBody->mulCreationID = 7;
    mpWorld->mWorld.mulTick = 25;
    for (const Case& c : cases)
    {
        Knock(*mpBody, c.mulCounter);
        RZElement::maStatusIcons[0][0] = 0;
        // Starts as true, so that false afterwards proves the call has written it.
        bool bSuppress = true;
        mpBody->DetermineStatusIcons(bSuppress);
        EXPECT_FALSE(bSuppress);
        EXPECT_EQ(RZElement::maStatusIcons[0][0], 1u) << c.mulCounter;
        EXPECT_EQ(RZElement::maStatusIcons[0][1], c.mulIcon) << c.mulCounter;
        EXPECT_EQ(RZElement::maStatusIcons[0][2], 2u);
    }
    // Awake or dead: no stars, suppress untouched.
    for (bool bDead : {false, true})
    {
        // The second round is both unconscious and without life, which shows that death outweighs
        // unconsciousness.
        mpBody->mpStateHuman->mbUnconscious = bDead;
        mpBody->mpStateHuman->mslLifePoints = bDead ? 0 : 100;
        // The slots are static and still hold the 1 of the cases above.
        RZElement::maStatusIcons[0][0] = 0;
        bool bSuppress = true;
        mpBody->DetermineStatusIcons(bSuppress);
        EXPECT_TRUE(bSuppress);
        EXPECT_EQ(RZElement::maStatusIcons[0][0], 0u);
    }
}

class HumanStatus : public HumanMouse
{
protected:
    void SetUp() override
    {
        HumanMouse::SetUp();
        // Icon collections 40, 41 and 42: 6 x 4, 4 x 2 and 8 x 6 pictures of one colour each.
        tw_test::WriteFile("icons.json", R"({"records": [)"
                                         R"({"type": "PICC", "id": 40, "pictures": [[6, 4, 4097], [6, 4, 4098]]},)"
                                         R"({"type": "PICC", "id": 41, "pictures": [[4, 2, 8193]]},)"
                                         R"({"type": "PICC", "id": 42, "pictures": [[8, 6, 12289]]}]})");
        ASSERT_EQ(tw_test::RunPython("import runpy,sys\nsys.argv=[sys.argv[0]]+sys.argv[1:]\n"
                                     "runpy.run_path('" +
                                         std::string(tw_test::SupportDir()) +
                                         "/sres_writer.py', run_name='__main__')\n",
                                     {"icons.res", "icons.json"}),
                  0);
        mpResources = std::make_unique<KWResourceManager>();
        ::testing::internal::CaptureStderr();
        const bool bAttached = mpResources->AttachResourceFile("icons.res");
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(bAttached);
        KWResourceManager::mpResourceManager = mpResources.get();
        mpIconic = std::make_unique<Iconic>(RZElementType::kCivilian);
        mpIconic->GiveState();
        Show(*mpIconic, KWGeoPoint2D(100.0f, 100.0f));
        mulTarget = mpDraw->CreateSurface(200, 200, 0, false);
        // The surface is cleared to 0, a colour that none of the icons uses.
        mpDraw->Fill(mulTarget, nullptr, 0, 0);
    }
    void TearDown() override
    {
        // The extra human has to go before the base fixture takes its world down.
        mpIconic.reset();
        HumanMouse::TearDown();
    }
    KWGeoPoint2D Base()
    {
        KWGeoPoint3D eye;
        mpIconic->ComputeEyesPoint(eye, RZPosture::kCurrent);
        // Height counts upward while y on the screen runs downward, so the eye's z is subtracted,
        // and then the 15 by which the icons stand above it.
        return KWGeoPoint2D(eye.x, eye.y - eye.z - 15.0f);
    }
    static void ExpectPatch(const Patch& patch, float fLeft, float fTop, int iW, int iH)
    {
        EXPECT_EQ(patch.miLeft, static_cast<int>(fLeft));
        EXPECT_EQ(patch.miTop, static_cast<int>(fTop));
        // The edges of a patch are inclusive, hence the 1 added. The count must equal the full
        // area, so a patch with holes or partly covered fails.
        EXPECT_EQ(patch.miRight - patch.miLeft + 1, iW);
        EXPECT_EQ(patch.miBottom - patch.miTop + 1, iH);
        EXPECT_EQ(patch.miCount, iW * iH);
    }

    std::unique_ptr<Iconic> mpIconic;
    uint32_t mulTarget = 0;
};

// Shown slots stack upward in slot order from 15 above the eye, 3 apart,
// drawn relative to the clip box's corner; the offset argument is ignored.
TEST_F(HumanStatus, IconsStackUpward)
{
    // The slots are listed out of order on purpose: the stack must follow the slot numbers 0, 2, 5
    // and not the order of writing.
    mpIconic->mvecIcons = {{5, 42, 0}, {0, 40, 1}, {2, 41, 0}};
    const KWGeoBoundingBox2D clip(20.0f, 0.0f, 220.0f, 200.0f);
    mpIconic->RenderStatusIcon(mulTarget, clip, KWGeoVector2D(13.0f, 17.0f));
    const KWGeoPoint2D base = Base() - KWGeoVector2D(20.0f, 0.0f);
    // Each icon is centred on the base and sits on the one below. The 6 x 4 icon has its top at 4
    // above the base, the 4 x 2 at 4 + 3 + 2 = 9, and the 8 x 6 at 9 + 3 + 6 = 18.
    ExpectPatch(PatchOf(*mpDraw, mulTarget, 4098), base.x - 3.0f, base.y - 4.0f, 6, 4);
    ExpectPatch(PatchOf(*mpDraw, mulTarget, 8193), base.x - 2.0f, base.y - 4.0f - 3.0f - 2.0f, 4, 2);
    ExpectPatch(PatchOf(*mpDraw, mulTarget, 12289), base.x - 4.0f, base.y - 9.0f - 3.0f - 6.0f, 8, 6);
}

TEST_F(HumanStatus, IconCutByTheClipBox)
{
    mpIconic->mvecIcons = {{0, 42, 0}};
    const KWGeoPoint2D base = Base();
    // The clip's left edge runs through the icon's middle.
    const KWGeoBoundingBox2D clip(base.x, 0.0f, base.x + 150.0f, 200.0f);
    mpIconic->RenderStatusIcon(mulTarget, clip, KWGeoVector2D(0.0f, 0.0f));
    ExpectPatch(PatchOf(*mpDraw, mulTarget, 12289), 0.0f, base.y - 6.0f, 4, 6);
}

// Suppressed, or the slots of the previous human left over: nothing drawn.
TEST_F(HumanStatus, SuppressedAndStaleSlotsDrawNothing)
{
    mpIconic->mvecIcons = {{0, 42, 0}};
    mpIconic->mbSuppress = true;
    const KWGeoBoundingBox2D clip(0.0f, 0.0f, 200.0f, 200.0f);
    mpIconic->RenderStatusIcon(mulTarget, clip, KWGeoVector2D(0.0f, 0.0f));
    EXPECT_EQ(PatchOf(*mpDraw, mulTarget, 12289).miCount, 0);
    // All six slots are marked as shown by hand. The human below fills none of them, so anything
    // drawn would come from these leftovers.
    for (uint32_t ul = 0; ul < 6; ++ul)
        RZElement::maStatusIcons[ul][0] = 1, RZElement::maStatusIcons[ul][1] = 42, RZElement::maStatusIcons[ul][2] = 0;
    mpIconic->mvecIcons.clear();
    mpIconic->mbSuppress = false;
    mpIconic->RenderStatusIcon(mulTarget, clip, KWGeoVector2D(0.0f, 0.0f));
    EXPECT_EQ(PatchOf(*mpDraw, mulTarget, 12289).miCount, 0);
}

// The unconscious human's own stars come from the collection of its stage.
TEST_F(HumanStatus, UnconsciousHumanDrawsItsStars)
{
    // Ten pictures share one colour and size, so the test need not know which one the tick has
    // turned to.
    tw_test::WriteFile("stars.json", R"({"records": [{"type": "PICC", "id": 11, "pictures": [)" +
                                         Repeat("[2, 2, 20481]", 10) + "]}]}");
    ASSERT_EQ(tw_test::RunPython("import runpy,sys\nsys.argv=[sys.argv[0]]+sys.argv[1:]\n"
                                 "runpy.run_path('" +
                                     std::string(tw_test::SupportDir()) + "/sres_writer.py', run_name='__main__')\n",
                                 {"stars.res", "stars.json"}),
              0);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(mpResources->AttachResourceFile("stars.res"));
    ::testing::internal::GetCapturedStderr();
    // A counter of 45 selects collection 11, the one just attached.
    Knock(*mpBody, 45);
    mpBody->RenderStatusIcon(mulTarget, KWGeoBoundingBox2D(0.0f, 0.0f, 200.0f, 200.0f), KWGeoVector2D(0.0f, 0.0f));
    KWGeoPoint3D eye;
    mpBody->ComputeEyesPoint(eye, RZPosture::kCurrent);
    ExpectPatch(PatchOf(*mpDraw, mulTarget, 20481), eye.x - 1.0f, eye.y - eye.z - 15.0f - 2.0f, 2, 2);
}

// The life bar: a black frame of 20 x 3 with the bright top line and the
// darker two below as long as the fraction says.
TEST_F(HumanStatus, LifeBar)
{
    RZDrawManager overlay(mpDraw.get());
    // RenderStatusBar is given no target, so the view and the surface are set on the overlay
    // beforehand. The view starts at 50, 50, which is why 50 is taken from both expected
    // coordinates.
    overlay.SetView(KWGeoBoundingBox2D(50.0f, 50.0f, 250.0f, 250.0f));
    overlay.SetSurface(mulTarget);
    const uint16_t uwBlack = mpDraw->CreateColor(0, 0, 0);
    const uint16_t uwBright = mpDraw->CreateColor(200, 100, 40);
    // Half of each bright component: 200, 100, 40 become 100, 50, 20.
    const uint16_t uwDark = mpDraw->CreateColor(100, 50, 20);
    const KWGeoPoint2D& map = mpIconic->GetSprite()->GetPositionMap();
    // The bar is 20 wide and centred on the human, so it begins 10 to the left; -30.5 is the
    // height handed to RenderStatusBar.
    const int iX = static_cast<int>(map.x - 10.0f) - 50, iY = static_cast<int>(map.y - 30.5f) - 50;
    for (float fFraction : {0.0f, 0.5f, 1.0f})
    {
        // Filled with white, so that black pixels can come from the frame alone.
        mpDraw->Fill(mulTarget, nullptr, 0xFFFF, 0);
        mpIconic->RenderStatusBar(fFraction, -30.5f, 200, 100, 40);
        const int iLit = static_cast<int>(fFraction * 20.0f);
        const Patch black = PatchOf(*mpDraw, mulTarget, uwBlack);
        // Each lit column covers all three rows of the 60 pixels: half a bar lights 10 columns and
        // leaves 60 - 30 = 30 black.
        EXPECT_EQ(black.miCount, 60 - 3 * iLit) << fFraction;
        // A full bar leaves no black at all, so there are no edges to compare.
        if (iLit < 20)
        {
            EXPECT_EQ(black.miLeft, iX + iLit) << fFraction;
            EXPECT_EQ(black.miRight, iX + 19) << fFraction;
            EXPECT_EQ(black.miTop, iY) << fFraction;
        }
        if (iLit == 0)
            continue;
        ExpectPatch(PatchOf(*mpDraw, mulTarget, uwBright), static_cast<float>(iX), static_cast<float>(iY), iLit, 1);
        ExpectPatch(PatchOf(*mpDraw, mulTarget, uwDark), static_cast<float>(iX), static_cast<float>(iY + 1), iLit, 2);
    }
}
