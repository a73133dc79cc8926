/*
 * Checks the behaviour common to elements through FakeElement and FakePC: construction, type
 * checks, posture, visibility, position, light and trajectory dots. Where time matters, a
 * FakeWorld supplies the tick; visibility changes set a target and the alpha moves when it is read
 * at a later tick. Positions are set on the sprite, and ComputePositionAll then derives the
 * others. Trajectory dots are gathered in mvecDots, where their boxes and colours can be compared.
 * The creation counter, the handle registry and the draw manager pointer are shared by the whole
 * process, so tests reset them or take their state into account.
 */
#include "ElementTestSupport.h"

#include "KWDrawManager.h"
#include "RZGraphicConfig.h"
#include "RZSectorMaterial.h"
#include "VMCore.h"

#include <gtest/gtest.h>

using element_test::FakeElement;
using element_test::FakePC;
using element_test::FakeWorld;

TEST(Element, ConstructionIdsShadowAndHandles)
{
    // The counter is global and earlier tests have advanced it. Starting from 0 gives the three
    // elements here the ids 0, 1 and 2 and leaves the counter at 3.
    gulCreationCounter = 0;
    {
        // Built without a world (the menus'): black shadow, not the bank's marker.
        FakeElement menu;
        EXPECT_EQ(menu.mulCreationID, 0u);
        EXPECT_EQ(menu.muwShadowColour, 0);
    }
    FakeWorld world;
    world.mulTick = 77;
    FakeElement hidden(RZElementType::kObject, false);
    FakePC shown;
    EXPECT_EQ(hidden.mulCreationID, 1u);
    EXPECT_EQ(shown.mulCreationID, 2u);
    EXPECT_EQ(gulCreationCounter, 3u);
    EXPECT_EQ(hidden.muwShadowColour, 0x1234);
    EXPECT_EQ(shown.muwOriginCode, RZOriginCode::kPC);

    EXPECT_FALSE(hidden.mbDisplayed);
    EXPECT_FALSE(hidden.mbEverDisplayed);
    // The top bit marks the hidden direction and the low seven bits hold the alpha, so 128 means
    // hidden at 0. The shown one reads 100 at once, without fading in, and carries the world's
    // tick 77.
    EXPECT_EQ(hidden.mubAlpha, 128);
    EXPECT_TRUE(shown.mbDisplayed);
    EXPECT_FALSE(shown.mbEverDisplayed);
    EXPECT_EQ(shown.GetFadeAlpha(), 100);
    EXPECT_EQ(shown.mulFadeTick, 77u);
    EXPECT_TRUE(hidden.mbActive && hidden.mbShadow && hidden.mbKeep);
    EXPECT_EQ(hidden.muwOutlineWidth, 2);
    EXPECT_EQ(hidden.maulSurfaces[0], RZElement::kulNoSurface);
    EXPECT_EQ(hidden.maulSurfaces[1], RZElement::kulNoSurface);
    EXPECT_TRUE(hidden.IsDead());
    EXPECT_FALSE(hidden.Instruct(nullptr));
    EXPECT_EQ(hidden.GetPositionInterface(), hidden.GetSprite());

    // Scripts name the element by its level address while it lives.
    RZLevelElement* pLevel = &hidden;
    // The registry works with the address of the level base, which need not equal that of the
    // whole element. Hence the pointer is converted first and Resolve is compared with that same
    // address.
    const uint32_t ulHandle = VMCore::mHandleRegistry.GetHandle(pLevel);
    ASSERT_NE(ulHandle, 0u);
    EXPECT_EQ(VMCore::mHandleRegistry.Resolve(ulHandle, RZElement::kulHandleKind), static_cast<void*>(pLevel));
    {
        FakeElement brief;
        EXPECT_NE(VMCore::mHandleRegistry.GetHandle(static_cast<RZLevelElement*>(&brief)), 0u);
        pLevel = &brief;
    }
    // The element is gone and pLevel serves merely as a key here. Its handle must have been
    // removed on destruction, or a script could reach a dead element.
    EXPECT_EQ(VMCore::mHandleRegistry.GetHandle(pLevel), 0u);
}

TEST(Element, KindPredicatesAndOneVirtualBase)
{
    struct Case
    {
        uint32_t ulType;
        bool bActor, bFX, bMobile, bObject, bHuman, bNPC, bPC, bCivilian, bSoldier, bFXTarget, bProjectile;
    } const cases[] = {
        {12, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0}, {20, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0},
        {4, 1, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0},  {9, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0},
        {2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},  {7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        FakeElement e(c.ulType);
        EXPECT_EQ(e.IsActor(), c.bActor) << c.ulType;
        EXPECT_EQ(e.IsFX(), c.bFX) << c.ulType;
        EXPECT_EQ(e.IsMobile(), c.bMobile) << c.ulType;
        EXPECT_EQ(e.IsObject(), c.bObject) << c.ulType;
        EXPECT_EQ(e.IsHuman(), c.bHuman) << c.ulType;
        EXPECT_EQ(e.IsNPC(), c.bNPC) << c.ulType;
        EXPECT_EQ(e.IsPC(), c.bPC) << c.ulType;
        EXPECT_EQ(e.IsCivilian(), c.bCivilian) << c.ulType;
        EXPECT_EQ(e.IsSoldier(), c.bSoldier) << c.ulType;
        EXPECT_EQ(e.IsFXTarget(), c.bFXTarget) << c.ulType;
        EXPECT_EQ(e.IsProjectile(), c.bProjectile) << c.ulType;
        // The level and the sprites see the same element through either path.
        RZLevelElement* pLevel = &e;
        EXPECT_EQ(dynamic_cast<RZElement*>(pLevel), &e);
        EXPECT_EQ(static_cast<RZSpriteElement*>(&e)->GetType(), c.ulType);
    }
}

TEST(ElementDeathTest, FailedTypeCheckEndsTheProgramNamingIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT({ FakePC soldierAsPC(RZElementType::kSoldier); }, ::testing::ExitedWithCode(255),
                "RZElementActorPC: type word 20 failed assertion `IsPC\\(\\)'");
}

TEST(Element, PostureOfTheDeadAndGraphicConfig)
{
    FakeElement e(RZElementType::kCivilian);
    e.SetPosture(RZPosture::kCrouching);
    EXPECT_EQ(e.GetPosture(), RZPosture::kCrouching);
    e.SetPosture(RZPosture::kDead);
    // Once dead, an element ignores these postures, so a late order cannot make it stand up. The
    // carried form of death is still accepted, as the next step shows.
    for (RZposture p : {RZPosture::kStanding, RZPosture::kCarried, RZPosture::kLying})
    {
        e.SetPosture(p);
        EXPECT_EQ(e.GetPosture(), RZPosture::kDead) << p;
    }
    e.SetPosture(RZPosture::kCarriedDead);
    EXPECT_EQ(e.GetPosture(), RZPosture::kCarriedDead);

    RZGraphicConfig config;
    // Effects stay on throughout, so the change of the shadow comes from the element detail alone.
    config.mbEffects = true;
    config.mbElementDetail = false;
    e.SetGraphicConfig(config);
    EXPECT_FALSE(e.mbShadow);
    config.mbElementDetail = true;
    e.SetGraphicConfig(config);
    EXPECT_TRUE(e.mbShadow);
}

TEST(Element, FirstToSeeShowsLastToLoseHides)
{
    FakeWorld world;
    world.mulTick = 10;
    FakeElement e(RZElementType::kSoldier, false);
    e.OnePCMoreWhoSeesMe(false);
    EXPECT_TRUE(e.mbDisplayed && e.mbSeenOnce && e.mbEverDisplayed);
    EXPECT_EQ(e.mubAlpha, 128);  // fades in on later reads
    world.mulTick = 11;
    EXPECT_EQ(e.GetFadeAlpha(), 40);  // from 0 the fade-in starts at 20
    // A second viewer raises the count to 2, so the first loss leaves 1 and the element stays
    // shown; the next one brings 0 and hides it. That it was seen once is remembered.
    e.OnePCMoreWhoSeesMe(true);
    e.OnePCLessWhoSeesMe();
    EXPECT_TRUE(e.mbDisplayed);
    e.OnePCLessWhoSeesMe();
    EXPECT_FALSE(e.mbDisplayed);
    EXPECT_TRUE(e.mbSeenOnce);
    // The counters never drop below 0.
    e.OnePCLessWhoSeesMe();
    e.OnePCLessWhoHearsMe();
    EXPECT_EQ(e.muwPCsWhoSeeMe, 0);
    EXPECT_EQ(e.muwPCsWhoHearMe, 0);
    e.OnePCMoreWhoHearsMe();
    // Being heard is counted separately and does not display the element.
    EXPECT_EQ(e.muwPCsWhoHearMe, 1);
    EXPECT_FALSE(e.mbDisplayed);
    // The level's visible flag fades too.
    e.SetVisible(true);
    EXPECT_TRUE(e.IsVisible());
    world.mulTick = 12;
    // The hide and the show both fell in tick 11, after its read, so the alpha was still 40. One
    // tick later it has risen by the usual 20.
    EXPECT_EQ(e.GetFadeAlpha(), 60);
}

TEST(Element, SynchronizePositionFollowsTheOther)
{
    FakeElement carrier(RZElementType::kPC), weapon(RZElementType::kObject);
    RZSprite& c = *carrier.GetSprite();
    RZSprite& w = *weapon.GetSprite();
    c.muwLayer = 2;
    // More than four bits on purpose: the follower takes just the low four, so 0x1B arrives as
    // 0xB, both as heading and as goal.
    c.mulHeading = 0x1B;
    c.SetPositionMap(KWGeoPoint2D(100.0f, 80.0f));
    c.ComputePositionAll();
    w.SetPositionMap(KWGeoPoint2D(10.0f, 20.0f));
    w.ComputePositionAll();
    // Kept because the call overwrites them: the follower's old map and sprite positions must turn
    // up as its flight positions.
    const KWGeoPoint2D before = w.GetPositionMap();
    const KWGeoPoint2D spriteBefore = w.GetPositionSprite();

    weapon.SynchronizePosition(&carrier, false, false, true);
    EXPECT_EQ(w.mptFlightMap, before);
    EXPECT_EQ(w.mptFlightSprite, spriteBefore);
    EXPECT_EQ(w.GetPositionMap(), KWGeoPoint2D(100.0f, 80.0f));
    EXPECT_EQ(w.GetLayer(), 2);
    EXPECT_EQ(w.mulHeading, 0xBu);
    EXPECT_EQ(w.mulGoalHeading, 0xBu);
    EXPECT_TRUE(weapon.mbActive);

    // An inactive other makes this one inactive, at its map position, heading kept.
    carrier.mbActive = false;
    c.SetPositionMap(KWGeoPoint2D(5.0f, 6.0f));
    c.ComputePositionAll();
    // Differs from the follower's 0xB, so that a copied heading would be noticed.
    c.mulHeading = 3;
    weapon.SynchronizePosition(&carrier, false, false, true);
    EXPECT_FALSE(weapon.mbActive);
    EXPECT_EQ(w.GetPositionMap(), KWGeoPoint2D(5.0f, 6.0f));
    EXPECT_EQ(w.mulHeading, 0xBu);
}

TEST(Element, DelayedPositionsAndPlainQueries)
{
    FakeElement e;
    e.mvDelayedPosition = KWGeoVector3D(30.0f, 40.0f, 5.0f);
    e.mbPositionDelayed = true;
    // Applying uses up the request: the position moves to the sprite and the flag drops, so the
    // same position is not applied again later.
    e.ApplyPositionDelayed();
    EXPECT_FALSE(e.mbPositionDelayed);
    EXPECT_EQ(e.GetPositionGround(), KWGeoPoint2D(30.0f, 40.0f));
    EXPECT_EQ(e.GetSprite()->GetPositionMap(), KWGeoPoint2D(30.0f, 35.0f));  // map y = y - z

    e.mDelayedPositionMap = KWGeoPoint2D(7.0f, 9.0f);
    e.mbPositionMapDelayed = true;
    e.ApplyPositionMapDelayed();
    EXPECT_FALSE(e.mbPositionMapDelayed);
    EXPECT_EQ(e.GetSprite()->GetPositionMap(), KWGeoPoint2D(7.0f, 9.0f));

    e.GetSprite()->mulHeading = 4;
    KWGeoVector2D expected;
    expected.SetSector0to15(4, 0.81915206f);
    EXPECT_EQ(e.GetDirectionVector().x, expected.x);
    EXPECT_EQ(e.GetDirectionVector().y, expected.y);

    EXPECT_TRUE(e.IsActiveAndOutsideBuilding());
    RZSector building(RZSectorType::kBuilding);
    e.GetSprite()->mpSector = &building;
    EXPECT_FALSE(e.IsActiveAndOutsideBuilding());
    // No grid: any index is no sector.
    e.SetSector(3);
    EXPECT_EQ(e.GetSprite()->GetSector(), nullptr);
    EXPECT_TRUE(e.IsActiveAndOutsideBuilding());
    e.mbActive = false;
    EXPECT_FALSE(e.IsActiveAndOutsideBuilding());

    KWArray<RZElement*> array;
    // The null entry comes first, so the search by creation id has to step over it. An id that is
    // not in the array gives null.
    array.InsertLast(nullptr);
    array.InsertLast(&e);
    EXPECT_EQ(ConvertToPointer(e.mulCreationID, array), &e);
    EXPECT_EQ(ConvertToPointer(e.mulCreationID + 1000, array), nullptr);
}

TEST(Element, IlluminationTakesTheBrightestLight)
{
    FakeElement e;
    e.GetSprite()->SetPositionMap(KWGeoPoint2D(0.0f, 0.0f));
    e.GetSprite()->ComputePositionAll();
    e.InitializeIllumination();  // no grid: no lights
    EXPECT_EQ(e.mfIllumination, RZSectorLight::mfDefaultBrightness);

    // The lights share brightness and radius and differ in place alone, so distance decides which
    // is brighter at the element's position.
    RZSectorLight near, far;
    near.mfBrightness = 0.8f;
    near.mfRadius = 100.0f;
    far.mfBrightness = 0.8f;
    far.mfRadius = 100.0f;
    far.mMapPosition = KWGeoPoint2D(60.0f, 0.0f);
    far.mLightPosition = KWGeoVector3D(60.0f, 0.0f, 0.0f);
    e.AddLight(&far);
    e.AddLight(&near);
    // Adding a light twice keeps one entry; the size below is 2, not 3. Removing one that is
    // already gone is likewise harmless to the list.
    e.AddLight(&near);
    EXPECT_EQ(e.mlistLights.Size(), 2);
    // The level of light is compared after an explicit update. With far first in the list, the
    // result equals near's value, so neither the first light nor the sum is taken.
    e.UpdateIllumination();
    const float fNear = near.ComputeIllumination(KWGeoPoint2D(0.0f, 0.0f));
    EXPECT_GT(fNear, far.ComputeIllumination(KWGeoPoint2D(0.0f, 0.0f)));
    EXPECT_EQ(e.mfIllumination, fNear);
    e.DeleteLight(&near);
    e.DeleteLight(&near);
    EXPECT_EQ(e.mlistLights.Size(), 1);
    // With near removed, the update falls back to the remaining light and does not hold on to the
    // former maximum.
    e.UpdateIllumination();
    EXPECT_EQ(e.mfIllumination, far.ComputeIllumination(KWGeoPoint2D(0.0f, 0.0f)));
}

TEST(Element, TrajectoryDotsSevenUnitsApartAcrossBends)
{
    FakeElement e;
    RZSprite& s = *e.GetSprite();
    s.SetPosition3D(KWGeoVector3D(100.0f, 100.0f, 0.0f));
    s.ComputePositionAll();
    const KWGeoBoundingBox2D view(50.0f, 50.0f, 400.0f, 400.0f);
    const KWGeoVector2D offset(10.0f, 20.0f);

    // Nothing without a trajectory, nothing for one shorter than 7.
    e.RenderTrajectory(5, view, offset, 0x1234, 0);
    EXPECT_TRUE(e.mvecDots.empty());
    auto point = [](float x, float y, float z) {
        RZPointTrajectory p;
        p.mPosition = KWGeoVector3D(x, y, z);
        return p;
    };
    s.mlistTrajectory.InsertLast(point(103.0f, 100.0f, 0.0f));
    // The two legs measure 3 and 3.5, together 6.5, so the first dot at 7 is not reached.
    s.mlistTrajectory.InsertLast(point(103.0f, 100.0f, 3.5f));
    e.RenderTrajectory(5, view, offset, 0x1234, 0);
    EXPECT_TRUE(e.mvecDots.empty());

    // 10 along x, then a bend up 10 in z: dots at 7 along x, then 4 up z
    // (3 left over + 4), then none more (14 + 7 > 20).
    s.mlistTrajectory.Clear();
    s.mlistTrajectory.InsertLast(point(110.0f, 100.0f, 0.0f));
    s.mlistTrajectory.InsertLast(point(110.0f, 100.0f, 10.0f));
    e.RenderTrajectory(5, view, offset, 0x1234, 0);
    ASSERT_EQ(e.mvecDots.size(), 2u);
    // Screen point = map point - view corner + offset.
    EXPECT_EQ(e.mvecDots[0].mBox, KWGeoBoundingBox2D(106.0f - 40.0f, 99.0f - 30.0f, 108.0f - 40.0f, 101.0f - 30.0f));
    // Height lowers the map y: the second dot lies at (110, 100) with z 4, hence at map y 96.
    EXPECT_EQ(e.mvecDots[1].mBox, KWGeoBoundingBox2D(109.0f - 40.0f, 95.0f - 30.0f, 111.0f - 40.0f, 97.0f - 30.0f));
    EXPECT_EQ(e.mvecDots[0].mulSurface, 5u);
    EXPECT_EQ(e.mvecDots[0].muwColour, 0x1234);

    // A dot half outside the view is clipped to it; one fully outside is not drawn.
    e.mvecDots.clear();
    e.RenderTrajectory(5, KWGeoBoundingBox2D(107.0f, 0.0f, 400.0f, 400.0f), offset, 0x1234, 0);
    ASSERT_EQ(e.mvecDots.size(), 2u);
    // Of the box from 106 to 108 only the part from 107 remains. The view corner is now (107, 0),
    // so the shifts become -97 and +20.
    EXPECT_EQ(e.mvecDots[0].mBox, KWGeoBoundingBox2D(107.0f - 97.0f, 99.0f + 20.0f, 108.0f - 97.0f, 101.0f + 20.0f));
    e.mvecDots.clear();
    e.RenderTrajectory(5, KWGeoBoundingBox2D(200.0f, 200.0f, 400.0f, 400.0f), offset, 0x1234, 0);
    EXPECT_TRUE(e.mvecDots.empty());

    // The intensity shade: G = i x 231 / 100 >> 2 (16-bit without a 15-bit screen), B = i x 191 / 100 >> 3.
    for (uint16_t uwIntensity : {1, 50, 100})
    {
        e.mvecDots.clear();
        e.RenderTrajectory(5, view, offset, 0x1234, uwIntensity);
        ASSERT_FALSE(e.mvecDots.empty());
        // Multiplication and division come before the shift. Intensity 50 gives 115 >> 2 = 28 and
        // 95 >> 3 = 11, colour 907; intensity 1 rounds down to black. Intensity 0, used above,
        // keeps the colour passed in.
        const uint32_t g = uwIntensity * 231u / 100u >> 2, b = uwIntensity * 191u / 100u >> 3;
        EXPECT_EQ(e.mvecDots[0].muwColour, static_cast<uint16_t>(g << 5 | b)) << uwIntensity;
    }
}

TEST(Element, TrajectoryShadeOnA15BitScreen)
{
    auto pDraw = std::make_unique<KWDrawManager>(false);
    ASSERT_TRUE(pDraw->OpenScreen(64, 48, 0));
    ASSERT_TRUE(pDraw->ForceBitDepth(15));
    // Set once the screen is open and forced to 15 bits, since the shade depends on the depth
    // found through this pointer.
    KWDrawManager::mpDrawManager = pDraw.get();
    {
        FakeElement e;
        RZSprite& s = *e.GetSprite();
        s.SetPosition3D(KWGeoVector3D(0.0f, 0.0f, 0.0f));
        s.ComputePositionAll();
        RZPointTrajectory p;
        p.mPosition = KWGeoVector3D(20.0f, 0.0f, 0.0f);
        s.mlistTrajectory.InsertLast(p);
        e.RenderTrajectory(0, KWGeoBoundingBox2D(-50.0f, -50.0f, 50.0f, 50.0f), KWGeoVector2D(0.0f, 0.0f), 0, 100);
        // The path is 20 long, so dots fall at 7 and 14; the next would be at 21.
        ASSERT_EQ(e.mvecDots.size(), 2u);
        // G = 231 >> 3 on a 15-bit screen, B = 191 >> 3.
        EXPECT_EQ(e.mvecDots[1].muwColour, static_cast<uint16_t>((231u >> 3) << 5 | (191u >> 3)));
    }
    // Reset before pDraw frees the manager. Otherwise the pointer would dangle and later tests
    // would look for their colour depth there.
    KWDrawManager::mpDrawManager = nullptr;
}
