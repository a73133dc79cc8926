// The element's questions to a real level grid: the light zones over it
// and a free place beside the element it follows.
#include "ElementTestSupport.h"

#include "RZSectorMaterial.h"
#include "sprites/PositionTestSupport.h"

#include <gtest/gtest.h>

using element_test::FakeElement;

TEST(ElementOnAGrid, LightsFromTheGridAndAFreePlaceBesideTheOther)
{
    position_test::SmallLevel level(4, 4);
    level.AddRoom(position_test::Rectangle(0.0f, 0.0f, 250.0f, 250.0f));
    level.AddPillar(position_test::Rectangle(100.0f, 100.0f, 140.0f, 140.0f));
    auto* pLight = new RZSectorLight;
    for (const KWGeoPoint2D& v : position_test::Rectangle(0.0f, 0.0f, 90.0f, 90.0f))
    {
        pLight->AddLast(v);
        pLight->mBoundingBox.Expand(v);
    }
    pLight->muwLayer = 0;
    pLight->mfBrightness = 0.6f;
    pLight->mfRadius = 80.0f;
    pLight->mMapPosition = KWGeoPoint2D(40.0f, 40.0f);
    pLight->mLightPosition = KWGeoVector3D(40.0f, 40.0f, 0.0f);
    level.mGrid.AddSector(pLight, 0, true);
    level.Finish();

    FakeElement lit, carrier(RZElementType::kPC), weapon;
    for (FakeElement* p : {&lit, &carrier, &weapon})
        p->GetSprite()->muwLayer = 0;
    lit.GetSprite()->SetPositionMap(KWGeoPoint2D(50.0f, 45.0f));
    lit.GetSprite()->ComputePositionAll();
    lit.InitializeIllumination();
    ASSERT_EQ(lit.mlistLights.Size(), 1);
    EXPECT_EQ(lit.mlistLights.Get(0), pLight);
    EXPECT_EQ(lit.mfIllumination, pLight->ComputeIllumination(KWGeoPoint2D(50.0f, 45.0f)));
    lit.GetSprite()->SetPositionMap(KWGeoPoint2D(200.0f, 200.0f));
    lit.GetSprite()->ComputePositionAll();
    lit.InitializeIllumination();
    EXPECT_EQ(lit.mlistLights.Size(), 0);
    EXPECT_EQ(lit.mfIllumination, RZSectorLight::mfDefaultBrightness);

    // The grid's sector table gives the sector by index.
    lit.SetSector(static_cast<uint16_t>(pLight->mulId));
    EXPECT_EQ(lit.GetSprite()->GetSector(), pLight);

    // Held beside a pillar: the weapon's box is pushed off it.
    weapon.GetSprite()->mboxMove = KWGeoBoundingBox2D(-6.0f, -6.0f, 6.0f, 6.0f);
    carrier.GetSprite()->SetPositionMap(KWGeoPoint2D(97.0f, 120.0f));
    carrier.GetSprite()->ComputePositionAll();
    ASSERT_FALSE(level.mGrid.IsPositionAuthorized(KWGeoBoundingBox2D(91.0f, 114.0f, 103.0f, 126.0f), 0));
    weapon.SynchronizePosition(&carrier, false, true, false);
    const KWGeoPoint2D placed = weapon.GetSprite()->GetPositionMap();
    EXPECT_NE(placed, KWGeoPoint2D(97.0f, 120.0f));
    EXPECT_TRUE(level.mGrid.IsPositionAuthorized(weapon.GetSprite()->GetMoveBox(1) + KWGeoVector2D(placed), 0));
    // Without the search it lands on the other's place.
    weapon.SynchronizePosition(&carrier, false, false, false);
    EXPECT_EQ(weapon.GetSprite()->GetPositionMap(), KWGeoPoint2D(97.0f, 120.0f));
}
