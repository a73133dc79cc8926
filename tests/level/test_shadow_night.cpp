// The view radius at night: the light zones near the middle and the two
// edges of the field stretch it towards 400 map units.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "RZSectorMaterial.h"
#include "ShadowScene.h"

using namespace level_test;
using namespace shadow_test;

namespace
{
struct Light
{
    KWGeoPoint2D zone;      // top-left of its 30 x 30 zone
    KWGeoPoint2D position;  // its map position
    float fHeight;
};

using ShadowNight = LevelGridTest;

float Falloff(float d) { return d < 10.0f ? 1.0f : d <= 110.0f ? 1.05f - 0.005f * d : 0.5f; }
}  // namespace

TEST_F(ShadowNight, LightsNearTheFieldStretchTheRadius)
{
    const KWGeoPoint3D eye(60, 250, 30);
    const float r = 200.0f, fHalf = 0.5f;
    // The field's middle and its two edges at half the radius, the edges' y flattened by cos 35.
    const KWGeoPoint2D c(eye.x + r / 2, eye.y);
    const KWGeoPoint2D e1(eye.x + r / 2 * std::cos(-fHalf), eye.y + r / 2 * std::sin(-fHalf) * 0.81915206f);
    const KWGeoPoint2D e2(eye.x + r / 2 * std::cos(fHalf), eye.y + r / 2 * std::sin(fHalf) * 0.81915206f);
    auto expected = [&](std::initializer_list<KWGeoPoint2D> lights, float fLift) {
        float L = 0.5f;
        for (const KWGeoPoint2D& light : lights)
            for (const KWGeoPoint2D& p : {c, e1, e2})
                L = std::max(L, Falloff((KWGeoPoint2D(p.x, p.y - fLift) - light).Norm(1.0f)));
        const float k = L > 1.0f ? 2.0f : L >= 0.5f ? 2.0f * L : 1.0f;
        return 400.0f * (k - 1.0f) + r * (1.0f - (k - 1.0f));
    };
    const struct
    {
        const char* pszWhat;
        Light light;
        bool bActor;     // the line of sight to the light is tested
        bool bTerrace;   // the area lies on a terrace 20 high
        float fExpected;
    } cases[] = {
        {"at the middle", {{145, 235}, {160, 250}, 30}, false, false, 400.0f},
        {"60 beyond", {{205, 235}, {220, 250}, 30}, false, false, expected({{220, 250}}, 0)},
        {"near the first edge", {{140, 200}, {150, 215}, 30}, false, false, expected({{150, 215}}, 0)},
        {"far inside the search box", {{385, 235}, {400, 250}, 30}, false, false, r},
        // The zone lies beyond 400 of the middle: never gathered, wherever its light shines.
        {"zone out of reach", {{600, 235}, {160, 250}, 30}, false, false, r},
        {"behind the wall", {{145, 235}, {160, 250}, 30}, true, false, r},
        {"over the wall", {{145, 235}, {160, 250}, 300}, true, false, 400.0f},
        {"on a terrace", {{145, 235}, {160, 250}, 30}, false, true, expected({{160, 250}}, 20)},
        {"on a terrace, at its middle", {{145, 215}, {160, 230}, 30}, false, true, 400.0f},
    };
    for (const auto& t : cases)
    {
        RZResetLevelCounters();
        RZFastFindGrid grid;
        StartLevel(grid, 10, 8, 1);
        // A wall between the eye and the lights' column, 100 high.
        grid.AddObstacle(Prism(RZSightObstacleType::kSight, 100, 200, 10, 100, 100), 0, true);
        RZSectorLight* pLight = new RZSectorLight;
        const KWGeoPoint2D& z = t.light.zone;
        for (const KWGeoPoint2D& v : {z, KWGeoPoint2D(z.x + 30, z.y), KWGeoPoint2D(z.x + 30, z.y + 30), KWGeoPoint2D(z.x, z.y + 30)})
        {
            pLight->AddLast(v);
            pLight->mBoundingBox.Expand(v);
        }
        pLight->mMapPosition = t.light.position;
        pLight->mLightPosition = KWGeoVector3D(t.light.position.x, t.light.position.y, t.light.fHeight);
        grid.AddSector(pLight, 0, true);
        grid.Finalize();

        FakeElement actor(kSoldier, KWGeoPoint2D(eye.x, eye.y));
        RZShadowPolygon shadow;
        shadow.mpGrid = &grid;
        shadow.mLevelBox = grid.GetMapBox();
        shadow.InitializeDisplay(KWGeoBoundingBox2D(0, 0, 640, 512), t.bActor ? &actor : nullptr, eye, View(200, fHalf));
        ASSERT_NEAR(shadow.mFirstEdge.y * 100 + eye.y, e1.y, 1e-3f);
        std::unique_ptr<RZSightObstacle> pTerrace(Prism(RZSightObstacleType::kProjectionArea, 0, 0, 640, 512, 20));
        pTerrace->muwLayer = 0;  // its lights are those of layer 0
        RZprojectionArea area;
        area.mpObstacle = t.bTerrace ? pTerrace.get() : nullptr;
        EXPECT_NEAR(shadow.ComputeNightRadius(r, &area), t.fExpected, 1e-3f) << t.pszWhat;
    }
}
