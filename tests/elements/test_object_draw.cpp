// The object on screen and under the mouse: when it is drawn at all, its
// status icons stacked above it, when it takes the focus, the cursor over
// it and the walk a click starts.
#include "WeaponTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>

#include "KWDrawManager.h"
#include "KWResourceManager.h"
#include "KWThreadedInput.h"
#include "RZMessenger.h"
#include "RZSequenceElementMovement.h"

using human_test::Human;
using human_test::Object;
using human_test::PC;

namespace
{
// Pictures of the interface resources, one surface per picture id.
class Pictures : public KWResourceManager
{
public:
    // The surface is chosen by the picture id alone, so two pictures of one id share a surface. A
    // test can tell them apart only by the index kept in mvecAsked.
    bool GetSurfaceForResource(int32_t slId, uint32_t ulIndex, uint32_t& ulSurface) override
    {
        // Noted before the lookup, so a request for an id without a surface is kept too.
        mvecAsked.push_back({slId, ulIndex});
        const auto it = mmapSurfaces.find(slId);
        if (it == mmapSurfaces.end())
            return false;
        ulSurface = it->second;
        return true;
    }
    std::map<int32_t, uint32_t> mmapSurfaces;
    std::vector<std::pair<int32_t, uint32_t>> mvecAsked;
};

class ObjectDrawTest : public ::testing::Test, public weapon_test::WeaponWorld
{
protected:
    // Small enough to compare pixel by pixel. The fill colour differs from both icon colours,
    // 0xF800 and 0x07E0, so each icon pixel shows up in Changed.
    static constexpr uint16_t kWidth = 64, kHeight = 48;
    static constexpr uint16_t kScreenColour = 0x1234;

    ObjectDrawTest()
    {
        mpDraw = std::make_unique<KWDrawManager>(false);
        EXPECT_TRUE(mpDraw->OpenScreen(kWidth, kHeight, 0));
        KWDrawManager::mpDrawManager = mpDraw.get();
        mpPictures = std::make_unique<Pictures>();
        // A found icon 6 wide and 4 high, a seize icon 4 wide and 2 high.
        mpPictures->mmapSurfaces[383] = Filled(6, 4, 0xF800);
        mpPictures->mmapSurfaces[270] = Filled(4, 2, 0x07E0);
        mObject.mpDrawManager = mpDraw.get();
        // The expected boxes get their numbers from the point (30, 40): 15 above it is y 25, the
        // bottom of the lowest icon, and an icon 6 wide centred on x 30 spans 27 to 33.
        mObject.GetSprite()->SetPositionMap(KWGeoPoint2D(30.0f, 40.0f));
        mObject.GetSprite()->ComputePositionAll();
        // One tick lies inside the span in which the found icon shows. At 0, with the keep-shown
        // option off, no icon would appear and Render would return an empty list.
        mObject.mulDetectionTicks = 1;
        mObject.SetDisplayed(true, true);
    }
    ~ObjectDrawTest() override
    {
        // The static pointer is cleared before the manager it points to is destroyed. The option
        // is switched off as well, because a global outlives the fixture.
        mpPictures.reset();
        KWDrawManager::mpDrawManager = nullptr;
        mpDraw.reset();
        gGlobalOptions.mbKeepStatusIconsShown = false;
    }
    uint32_t Filled(uint16_t uwWidth, uint16_t uwHeight, uint16_t uwColour)
    {
        const uint32_t ulSurface = mpDraw->CreateSurface(uwWidth, uwHeight, 0, false);
        Fill(ulSurface, uwWidth, uwHeight, uwColour);
        return ulSurface;
    }
    void Fill(uint32_t ulSurface, uint16_t uwWidth, uint16_t uwHeight, uint16_t uwColour)
    {
        KWDrawViewport viewport;
        EXPECT_TRUE(mpDraw->GetSurfaceViewport(ulSurface, viewport, 0));
        // The pitch counts bytes and a pixel takes 2, so a row steps by half the pitch. With a
        // pitch of 128, pixel (3, 2) sits at index 2 * 64 + 3 = 131. The width can't replace it,
        // since a row may be padded.
        for (uint16_t y = 0; y < uwHeight; ++y)
            for (uint16_t x = 0; x < uwWidth; ++x)
                viewport.mpuwPixels[y * (viewport.mulPitch / 2u) + x] = uwColour;
        mpDraw->ReleaseSurfaceViewport(viewport);
    }
    // The screen's pixels that differ from its fill, as (x, y) pairs.
    std::vector<std::pair<int, int>> Changed()
    {
        KWDrawViewport viewport;
        EXPECT_TRUE(mpDraw->GetSurfaceViewport(0, viewport, 0));
        std::vector<std::pair<int, int>> vec;
        // Scans row by row like Boxes, because EXPECT_EQ compares the two vectors in order.
        for (uint16_t y = 0; y < kHeight; ++y)
            for (uint16_t x = 0; x < kWidth; ++x)
                if (viewport.GetPixel(x, y) != kScreenColour)
                    vec.push_back({x, y});
        mpDraw->ReleaseSurfaceViewport(viewport);
        return vec;
    }
    // The pixels of boxes [x0, x1) x [y0, y1).
    static std::vector<std::pair<int, int>> Boxes(std::initializer_list<std::array<int, 4>> boxes)
    {
        // A pixel inside two boxes is listed twice here but once by Changed, so the boxes of one
        // call must not overlap. Parts beyond the screen drop out, as only screen pixels are
        // scanned.
        std::vector<std::pair<int, int>> vec;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (const auto& b : boxes)
                    if (x >= b[0] && x < b[2] && y >= b[1] && y < b[3])
                        vec.push_back({x, y});
        return vec;
    }
    std::vector<std::pair<int, int>> Render(const KWGeoBoundingBox2D& view, uint32_t ulStep = 0)
    {
        // Refilling the screen first makes the result show this draw alone, so a test can call
        // Render several times in a row.
        Fill(0, kWidth, kHeight, kScreenColour);
        mObject.Render(0, view, KWGeoVector2D(0.0f, 0.0f), ulStep);
        return Changed();
    }

    std::unique_ptr<KWDrawManager> mpDraw;
    std::unique_ptr<Pictures> mpPictures;
    // Must stay above mObject: members are initialised in the order of declaration, and mObject
    // takes the address of this profile.
    RZProfileObject& mProfile = mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kRevolver);
    Object mObject{&mProfile};
    // As large as the screen and with its corner at the origin, so map and screen coordinates are
    // the same numbers in the expected boxes.
    const KWGeoBoundingBox2D mView{0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)};
};

// For the view moved by (20, 17), the found icon goes from x 27 to 7 and from y 21 to 4. The seize
// icon's rows 16 and 17 become -1 and 0, so only its lower row is left, as the box from y 0 to 1.
TEST_F(ObjectDrawTest, IconsStackUpFromFifteenAboveTheObjectAndAreClippedByTheView)
{
    // The found icon: centred on x 30, bottom on y 25.
    EXPECT_EQ(Render(mView), Boxes({{27, 21, 33, 25}}));
    // The seize icon comes next, 3 above the found icon's top.
    mObject.mulSeizeFlag = 1;
    // The found icon's top is 21, so the next bottom is 21 - 3 = 18 and a picture 2 high reaches
    // up to 16. Its width of 4 around x 30 gives 28 to 32.
    EXPECT_EQ(Render(mView), Boxes({{27, 21, 33, 25}, {28, 16, 32, 18}}));
    const std::pair<int32_t, uint32_t> found{383, 0};
    // The last two requests show the order: the found icon is asked for first and so takes the
    // lower place in the stack.
    EXPECT_EQ(mpPictures->mvecAsked.back(), (std::pair<int32_t, uint32_t>{270, 0}));
    EXPECT_EQ(mpPictures->mvecAsked[mpPictures->mvecAsked.size() - 2], found);
    // A view moved by (20, 17) places them relative to its corner and cuts what lies outside.
    EXPECT_EQ(Render(KWGeoBoundingBox2D(20.0f, 17.0f, 84.0f, 65.0f)), Boxes({{7, 4, 13, 8}, {8, 0, 12, 1}}));
    // With the flag still set, the last request would be for picture 270 and the check of the
    // key's icon would look at the wrong entry.
    mObject.mulSeizeFlag = 0;
    // A key's icon is the found icon's second picture.
    RZProfileObject& key = mProfiles.Object(RZObjectType::kKey);
    mObject.mpProfile = &key;
    // The pixels are not compared, because both pictures of id 383 share one surface here. Only
    // the recorded request differs.
    Render(mView);
    EXPECT_EQ(mpPictures->mvecAsked.back(), (std::pair<int32_t, uint32_t>{383, 1}));
}

TEST_F(ObjectDrawTest, NothingIsDrawnForAnInactiveObjectOrHolderOrAFlightBetweenSlowTicks)
{
    Human holder(RZElementType::kSoldier, false);
    struct Case
    {
        const char* pszWhat;
        bool mbActive;
        bool mbHolderActive;  // held by the holder when set
        bool mbHeld;
        bool mbSlow;
        bool mbMoved;         // the flight moved since its last tick
        bool mbDrawn;
    };
    const Case aCases[] = {
        {"lying", true, true, false, false, false, true},
        {"inactive", false, true, false, false, false, false},
        {"held, holder inactive", true, false, true, false, false, false},
        {"held", true, true, true, false, false, true},
        {"flying in slow motion, not moved", true, true, false, true, false, false},
        {"flying in slow motion, moved", true, true, false, true, true, true},
        {"flying, not moved", true, true, false, false, false, true},
    };
    // Each pass sets the activity, holder, world speed and flight state anew, so a row doesn't
    // depend on the one before it.
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszWhat);
        mObject.mbActive = c.mbActive;
        holder.mbActive = c.mbHolderActive;
        mObject.mpHolder = c.mbHeld ? &holder : nullptr;
        mWorld.mbSlowMotion = c.mbSlow;
        RZSprite& sprite = *mObject.GetSprite();
        const bool bFlying = c.mbSlow || c.mbMoved;
        sprite.mulDirectionValid = bFlying ? 2u : 0u;
        sprite.mv3Direction3D = KWGeoVector3D(12.0f, 0.0f, 0.0f);
        // Kept from before the draw, to check afterwards that Render put the sprite back where it
        // was.
        const KWGeoVector3D position = sprite.GetPosition3D();
        sprite.mv3FlightPosition3D =
            c.mbMoved ? KWGeoVector3D(position.x - 12.0f, position.y, position.z) : position;
        const auto changed = Render(mView, 3);
        EXPECT_EQ(!changed.empty(), c.mbDrawn);
        // The slow-motion place is only for the draw.
        EXPECT_FLOAT_EQ(sprite.GetPosition3D().x, position.x);
        EXPECT_FLOAT_EQ(sprite.GetPositionMap().x, 30.0f);
        // Drawn half a step back along the flight: the icon is centred on x 24.
        if (c.mbSlow && c.mbMoved)
        {
            // The direction is 12 along x and half of it is 6, so the centre moves from 30 to 24
            // and the box from 27..33 to 21..27. The y range stays, as the direction has no y or z
            // part.
            EXPECT_EQ(changed, Boxes({{21, 21, 27, 25}}));
        }
    }
    mWorld.mbSlowMotion = false;
    // The holder is a local and dies before mObject, which belongs to the fixture, so the object
    // must not keep pointing to it.
    mObject.mpHolder = nullptr;
}

TEST_F(ObjectDrawTest, AnObjectTakesTheUseFocusOnlyLyingOverItsBox)
{
    Human holder(RZElementType::kSoldier, false);
    // Kept aside so that the last row below can give the object its profile back.
    RZProfileObject* pProfile = &mProfile;
    struct Case
    {
        const char* pszWhat;
        RZfocus mulFocus;
        KWGeoPoint2D mPoint;
        bool mbFocusable;
    };
    // With the object at (30, 40), the point (20, 20) is inside while x 40.5 and y 40.5 are
    // outside: the box rises above the ground point and ends close below it.
    const Case aCases[] = {
        {"over", 2, {30.0f, 40.0f}, true},  {"box corner", 2, {20.0f, 20.0f}, true},
        {"right", 2, {40.5f, 30.0f}, false}, {"below", 2, {30.0f, 40.5f}, false},
        {"other focus", 1, {30.0f, 35.0f}, false},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(mObject.IsFocusable(c.mulFocus, c.mPoint, nullptr), c.mbFocusable) << c.pszWhat;
    // Inside the box, so each refusal below comes from the object's state and not from the point.
    const KWGeoPoint2D over(30.0f, 35.0f);
    struct Unfocusable
    {
        const char* pszWhat;
        std::function<void()> mSet;
        std::function<void()> mReset;
    };
    const Unfocusable aUnfocusable[] = {
        {"flying", [&] { mObject.GetSprite()->mulDirectionValid = 2; },
         [&] { mObject.GetSprite()->mulDirectionValid = 0; }},
        {"inactive", [&] { mObject.mbActive = false; }, [&] { mObject.mbActive = true; }},
        {"held", [&] { mObject.mpHolder = &holder; }, [&] { mObject.mpHolder = nullptr; }},
        {"hidden", [&] { mObject.SetDisplayed(false, true); }, [&] { mObject.SetDisplayed(true, true); }},
        {"no profile", [&] { mObject.mpProfile = nullptr; }, [&] { mObject.mpProfile = pProfile; }},
    };
    for (const Unfocusable& c : aUnfocusable)
    {
        c.mSet();
        EXPECT_FALSE(mObject.IsFocusable(2, over, nullptr)) << c.pszWhat;
        c.mReset();
        // Getting the focus back after the reset proves that this one condition caused the
        // refusal, and it leaves the object ready for the next row.
        EXPECT_TRUE(mObject.IsFocusable(2, over, nullptr)) << c.pszWhat;
    }
}

class ObjectMouseTest : public ObjectDrawTest
{
protected:
    ObjectMouseTest()
    {
        mPC.GiveState(&mProfiles.Fighter("MAFIA Short", RZHumanType::kGangster));
        mCop.GiveState(&mProfiles.Fighter("COP Tolm", RZHumanType::kCop));
        mCop.mulCamp = 1;
        for (PC* p : {&mPC, &mCop})
            p->PlaceAt(KWGeoPoint2D(60.0f, 60.0f));
        // Five above this point is (40, 35), where the tests click. That is the same offset as the
        // point (30, 35) that counts as over the object in the focus test.
        mObject.GetSprite()->SetLocation(RZLocation(KWGeoPoint2D(40.0f, 40.0f), 0, nullptr));
        mObject.GetSprite()->ComputePositionAll();
    }
    ~ObjectMouseTest() override
    {
        // The sequences go while the characters and the object that their elements point to still
        // exist: this body runs before the members are destroyed. The waiting list is emptied
        // before Destroy ends the sequences.
        mManager.mlistToBeLaunched.Clear();
        mManager.mlistSequences.Destroy();
    }
    // The movement element the manager was handed last, or null.
    RZSequenceElementMovement* Launched()
    {
        // Goes from the newest sequence to the oldest and skips those without a movement, so a
        // walk left from an earlier click would be returned too. A test that clicks repeatedly has
        // to empty the manager in between.
        for (int32_t sl = mManager.mlistSequences.Size() - 1; sl >= 0; --sl)
        {
            RZSequence* pSequence = mManager.mlistSequences[sl];
            for (int32_t sle = 0; sle < pSequence->mlistElements.Size(); ++sle)
                if (auto* p = dynamic_cast<RZSequenceElementMovement*>(pSequence->mlistElements[sle]))
                    return p;
        }
        return nullptr;
    }
    PC mPC;
    PC mCop;
};

TEST_F(ObjectMouseTest, TheCursorTellsWhetherTheCharacterCanTakeOrSeizeTheObject)
{
    struct Case
    {
        PC* mpPC;
        bool mbCanTake;
        uint32_t mulSeize;
        RZfocus mulFocus;
        uint16_t muwCursor;  // 0: left as it was
    };
    // The seize flag changes the cursor for the cop, from 173 to 316, but not for the gangster,
    // who keeps 172. In the last row the focus is 1 and nothing may change.
    const Case aCases[] = {
        {&mPC, true, 0, 2, 172},  {&mPC, false, 0, 2, 173}, {&mPC, true, 1, 2, 172},
        {&mCop, false, 1, 2, 316}, {&mCop, false, 0, 2, 173}, {&mPC, true, 0, 1, 0},
    };
    for (const Case& c : aCases)
    {
        c.mpPC->mbCanTake = c.mbCanTake;
        mObject.mulSeizeFlag = c.mulSeize;
        // The cursor and the shadow level are static and keep their values between rows, so both
        // start from known ones. Cursor 1 appears in no row, which makes an untouched cursor
        // recognisable.
        KWThreadedInput::SetCursor(1, true);
        KWThreadedInput::muwShadowLevel = 0;
        mWorld.mvecSkillsShown.clear();
        mObject.MouseFocus(c.mulFocus, c.mpPC);
        EXPECT_EQ(KWThreadedInput::muwCurrentCursor, c.muwCursor != 0 ? c.muwCursor : 1) << c.muwCursor;
        // Shading and the skill display go with each cursor change, also with 173, when the
        // character cannot take the object.
        EXPECT_EQ(KWThreadedInput::muwShadowLevel.load(), c.muwCursor != 0 ? 40 : 0);
        EXPECT_EQ(mWorld.mvecSkillsShown.size(), c.muwCursor != 0 ? 1u : 0u);
    }
}

TEST_F(ObjectMouseTest, AClickSendsTheNearestAbleCharacterToPickUpOrSeizeTheObject)
{
    struct Case
    {
        const char* pszWhat;
        PC* mpPC;
        uint16_t muwFlags;
        RZfocus mulFocus;
        uint16_t muwLayer;
        bool mbCanTake;
        bool mbNearest;
        uint32_t mulSeize;
        RZcommand mulCommand;  // of the element after the walk; 0: nothing launched
    };
    // Picking up needs both mbCanTake and being the nearest; the two rows that drop one of them
    // launch no walk. Seizing needs neither, as the cop's row shows with both false.
    const Case aCases[] = {
        {"pick up", &mPC, 0, 2, 0, true, true, 0, 57},
        {"the gait switch", &mPC, 8, 2, 0, true, true, 0, 0},
        {"other focus", &mPC, 0, 1, 0, true, true, 0, 0},
        {"on no layer", &mPC, 0, 2, 65535, true, true, 0, 0},
        {"cannot take", &mPC, 0, 2, 0, false, true, 0, 0},
        {"not the nearest", &mPC, 0, 2, 0, true, false, 0, 0},
        {"a cop seizes", &mCop, 0, 2, 0, false, false, 1, 67},
        {"seize flag without a cop", &mPC, 0, 2, 0, true, true, 1, 57},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszWhat);
        mManager.mlistToBeLaunched.Clear();
        mManager.mlistSequences.Destroy();
        c.mpPC->mbCanTake = c.mbCanTake;
        mWorld.mpNearestCarrier = c.mbNearest ? c.mpPC : nullptr;
        mObject.mulSeizeFlag = c.mulSeize;
        mObject.GetSprite()->muwLayer = c.muwLayer;
        mObject.MouseClicked(c.mulFocus, KWGeoPoint2D(40.0f, 35.0f), c.muwFlags, c.mpPC);
        RZSequenceElementMovement* pMove = Launched();
        // Null means that no movement was launched. Launched passes over sequences of other
        // elements, such as the standing up that the next test checks.
        if (c.mulCommand == 0)
        {
            EXPECT_EQ(pMove, nullptr);
            continue;
        }
        ASSERT_NE(pMove, nullptr);
        EXPECT_EQ(pMove->mulCommand, 33u);
        EXPECT_EQ(pMove->mpOwner, c.mpPC);
        EXPECT_EQ(pMove->mpTargetElement, &mObject);
        EXPECT_EQ(pMove->mulMoveAnimation, 19u);
        EXPECT_EQ(pMove->mulFlags, 0u);
        // The action is not a second element of the launched sequence. It hangs on the movement
        // itself, in a sequence of its own with exactly one element.
        ASSERT_NE(pMove->mpPostSeekSequence, nullptr);
        ASSERT_EQ(pMove->mpPostSeekSequence->mlistElements.Size(), 1);
        RZSequenceElement* pNext = pMove->mpPostSeekSequence->mlistElements[0];
        EXPECT_EQ(pNext->mulCommand, c.mulCommand);
        EXPECT_EQ(pNext->mpOwner, c.mpPC);
        // The two commands carry the object differently: 57 in property 1 of a generic element, 67
        // as the second element of an interaction.
        if (c.mulCommand == 57)
        {
            auto* pGeneric = dynamic_cast<RZSequenceElementGeneric*>(pNext);
            ASSERT_NE(pGeneric, nullptr);
            EXPECT_EQ(pGeneric->GetPropertyAsPointerToElement(1), &mObject);
        }
        else
        {
            auto* pInteraction = dynamic_cast<RZSequenceElementInteraction*>(pNext);
            ASSERT_NE(pInteraction, nullptr);
            EXPECT_EQ(pInteraction->mpSecondElement, &mObject);
        }
    }
    mObject.GetSprite()->muwLayer = 0;
}

TEST_F(ObjectMouseTest, TheGaitSwitchClickStandsACrouchedCharacterUpAndTakesNothing)
{
    // Together with the click on focus 2, these are the conditions of the pick-up row above, so
    // flag 8 alone accounts for the missing walk.
    mPC.mbCanTake = true;
    mWorld.mpNearestCarrier = &mPC;
    mPC.GetSprite()->SetPosture(RZPosture::kCrouching);
    mObject.MouseClicked(2, KWGeoPoint2D(40.0f, 35.0f), 8, &mPC);
    EXPECT_EQ(Launched(), nullptr);
    ASSERT_EQ(mManager.mlistSequences.Size(), 1);
    // One sequence with one element: after standing up nothing else is queued, so the click
    // doesn't lead to a later pick-up either.
    ASSERT_EQ(mManager.mlistSequences[0]->mlistElements.Size(), 1);
    EXPECT_EQ(mManager.mlistSequences[0]->mlistElements[0]->mulCommand, 48u);
    EXPECT_EQ(mManager.mlistSequences[0]->mlistElements[0]->mpOwner, &mPC);
}
}  // namespace
