// The perception arithmetic with plain numbers: the build-up of a sighting,
// the discretion factor, the sight and hearing geometry with its stretched
// map y, and the noise of a step.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RZPerception.h"

namespace
{
using namespace RZPerception;

TEST(PerceptionRules, CounterBuildsUpToExactlyOneThousand)
{
    struct Case
    {
        float mfVisibility;
        std::vector<uint16_t> mvecCounters;  // after each tick from 0
    };
    // The rows fit a step of 200 plus 500 times the visibility, with the fraction dropped: 0.5
    // adds 450 a tick, 1.0 adds 700, and 0.001 still adds 200, so even a hardly visible target is
    // sighted after five ticks. The last step is cut to 1000, as 900 + 450 shows.
    const Case cases[] = {
        {0.5f, {450, 900, 1000, 1000}},
        {1.0f, {700, 1000}},
        {0.1f, {250, 500, 750, 1000}},
        {0.001f, {200, 400, 600, 800, 1000}},
    };
    for (const Case& c : cases)
    {
        uint16_t uwCounter = 0;
        for (uint16_t uwExpected : c.mvecCounters)
        {
            uwCounter = GrowCounter(uwCounter, c.mfVisibility);
            EXPECT_EQ(uwCounter, uwExpected) << "visibility " << c.mfVisibility;
        }
    }
    EXPECT_EQ(GrowCounter(999, 1.0f), 1000);
    // A counter past the sighting (a damaged save) stays where it is.
    EXPECT_EQ(GrowCounter(1200, 1.0f), 1200);
}

TEST(PerceptionRules, DiscretionFactorRunsFromThreeTenthsToOneAndAHalf)
{
    // Two straight lines meet at light 0.5: below it the factor is 0.3 plus 1.4 times the light,
    // giving 0.65 at 0.25, and above it the slope is 1, giving 1.25 at 0.75. Light under zero is
    // not clamped, so -0.5 continues the lower line to -0.4.
    const std::pair<float, float> cases[] = {{0.0f, 0.3f}, {0.25f, 0.65f}, {0.5f, 1.0f}, {0.75f, 1.25f},
                                             {1.0f, 1.5f}, {-0.5f, -0.4f}};
    for (const auto& [fLight, fFactor] : cases)
        EXPECT_NEAR(DiscretionFactor(fLight), fFactor, 1e-6f) << "light " << fLight;
}

TEST(PerceptionRules, NoiseOfAStepByGaitPostureMaterialAndKind)
{
    struct Case
    {
        uint32_t mulState, mulPosture, mulMaterial;
        bool mbNPC;
        uint16_t muwRadius;
    };
    // Columns are state, posture, material, NPC or not, and radius. Where two rows differ only in
    // the kind, the NPC is three times as loud: 150 against 50, 15 against 5. States 0, 1 and 4
    // make no noise, even on material 5, which gives 2250 in state 3.
    const Case cases[] = {
        {2, 2, 5, false, 50},   {2, 2, 5, true, 150},  {2, 1, 0, false, 50},  {2, 1, 8, false, 50},
        {2, 1, 1, false, 75},   {2, 2, 3, false, 5},   {2, 2, 3, true, 15},   {3, 1, 3, false, 75},
        {3, 1, 4, false, 300},  {3, 1, 5, true, 2250}, {3, 2, 6, false, 300}, {3, 1, 7, false, 150},
        {3, 1, 2, false, 150},  {1, 1, 5, false, 0},   {4, 1, 5, true, 0},    {0, 2, 5, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProducedNoiseRadius(c.mulState, c.mulPosture, c.mulMaterial, c.mbNPC), c.muwRadius)
            << "state " << c.mulState << " posture " << c.mulPosture << " material " << c.mulMaterial;
}

// A seer at the origin facing +x, eye on the ground level of the targets.
RZsightTest Seer(float fRange, float fNear, bool bCornice = false, bool bAllAround = false)
{
    RZsightTest test;
    // Targets at the same height of 45 leave z out of the distance; only rows with another z bring
    // height in.
    test.mEye = KWGeoPoint3D(0.0f, 0.0f, 45.0f);
    test.mFacing = KWGeoVector2D(1.0f, 0.0f);
    test.mfRange = fRange;
    // Already a square: a target 20 behind counts as 400 and one 30 behind as 900, on either side
    // of the NPC limit.
    test.mfNearSquared = fNear;
    test.mbOnCornice = bCornice;
    test.mbAllAround = bAllAround;
    return test;
}

TEST(PerceptionRules, GeometricalVisibilityCases)
{
    struct Case
    {
        const char* pszWhat;
        RZsightTest mTest;
        KWGeoPoint3D mTarget;
        bool mbFree;
        float mfVisibility;
        int miQueries;  // lines of sight asked
    };
    // Beyond the near distance visibility is 1 minus distance over range, with y multiplied by
    // kfIsoStretch (about 1.22): the cornice row at (-50, 40) is about 70 away and gives roughly
    // 0.77. Inside the near distance it is a full 1, even behind the seer. Rows that fail on
    // geometry expect no query, so the line of sight has to stay the last check.
    const Case cases[] = {
        {"NPC, behind at 30", Seer(300, kfNearSquaredNPC), {-30, 0, 45}, true, 0.0f, 0},
        {"NPC, behind at 20", Seer(300, kfNearSquaredNPC), {-20, 0, 45}, true, 1.0f, 1},
        {"NPC, behind at 20, wall", Seer(300, kfNearSquaredNPC), {-20, 0, 45}, false, 0.0f, 1},
        {"PC, behind at 45", Seer(450, kfNearSquaredOther), {-45, 0, 45}, true, 1.0f, 1},
        {"PC, behind at 55", Seer(450, kfNearSquaredOther), {-55, 0, 45}, true, 0.0f, 0},
        {"all around, behind", Seer(300, kfNearSquaredNPC, false, true), {-150, 0, 45}, true, 0.5f, 1},
        {"cornice, a little behind", Seer(300, kfNearSquaredNPC, true), {-50, 40, 45}, true,
         1.0f - std::sqrt(2500.0f + 40.0f * kfIsoStretch * 40.0f * kfIsoStretch) / 300.0f, 1},
        {"cornice, far behind", Seer(300, kfNearSquaredNPC, true), {-100, 40, 45}, true, 0.0f, 0},
        {"plain, a little behind", Seer(300, kfNearSquaredNPC), {-5, 100, 45}, true, 0.0f, 0},
        {"ahead at half range", Seer(300, kfNearSquaredNPC), {150, 0, 45}, true, 0.5f, 1},
        {"ahead at half range, wall", Seer(300, kfNearSquaredNPC), {150, 0, 45}, false, 0.0f, 1},
        {"ahead, inside the box but out of range", Seer(300, kfNearSquaredNPC), {250, 200, 45}, true, 0.0f, 0},
        {"beyond the range", Seer(300, kfNearSquaredNPC), {301, 0, 45}, true, 0.0f, 0},
        // 250 map pixels across are 305 on the ground.
        {"stretched y beyond the range", Seer(300, kfNearSquaredNPC), {10, 250, 45}, true, 0.0f, 0},
        {"height counts", Seer(300, kfNearSquaredNPC), {0, 0, 45 + 350}, true, 0.0f, 0},
        {"range scaled to zero, right above", Seer(0, kfNearSquaredNPC), {0, 0, 55}, true, 1.0f, 1},
        {"range scaled to zero, far", Seer(0, kfNearSquaredNPC), {40, 0, 45}, true, 0.0f, 0},
        {"negative range", Seer(-10, kfNearSquaredNPC), {40, 0, 45}, true, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        int iQueries = 0;
        // Counting the calls shows when the line of sight was asked for, not just what came out.
        const float fV = GeometricalVisibility(c.mTest, c.mTarget, [&] {
            ++iQueries;
            return c.mbFree;
        });
        EXPECT_NEAR(fV, c.mfVisibility, 1e-5f) << c.pszWhat;
        EXPECT_EQ(iQueries, c.miQueries) << c.pszWhat;
    }
}

TEST(PerceptionRules, VisibilityUsesTheStretchedFacing)
{
    // Facing down the map: a target straight below at 100 map pixels is
    // 122 ground units away.
    RZsightTest test = Seer(300, kfNearSquaredNPC);
    test.mFacing = KWGeoVector2D(0.0f, 1.0f);
    EXPECT_NEAR(GeometricalVisibility(test, KWGeoPoint3D(0, 100, 45), [] { return true; }),
                1.0f - 100.0f * kfIsoStretch / 300.0f, 1e-5f);
    // Directly behind and about 122 away on the ground, outside the near distance, so the clear
    // line of sight does not help.
    EXPECT_EQ(GeometricalVisibility(test, KWGeoPoint3D(0, -100, 45), [] { return true; }), 0.0f);
}

TEST(PerceptionRules, DirectDetectionCases)
{
    struct Case
    {
        const char* pszWhat;
        bool mbFront;
        float mfNear;
        KWGeoPoint3D mTarget;
        bool mbFree;
        bool mbDetected;
    };
    // No range is passed in here: 200 is detected and 301 is not. A false front flag drops the
    // facing check, so a target 200 behind is found, but walls and the stretched y still count:
    // (-250, 200) is about 349 away.
    const Case cases[] = {
        {"front, ahead", true, kfNearSquaredNPC, {200, 0, 45}, true, true},
        {"front, ahead, wall", true, kfNearSquaredNPC, {200, 0, 45}, false, false},
        {"front, behind at 30 (NPC)", true, kfNearSquaredNPC, {-30, 0, 45}, true, false},
        {"front, behind at 20 (NPC)", true, kfNearSquaredNPC, {-20, 0, 45}, true, true},
        {"front, behind at 45 (PC)", true, kfNearSquaredOther, {-45, 0, 45}, true, true},
        {"front, inside the box but out of range", true, kfNearSquaredNPC, {250, 200, 45}, true, false},
        {"front, beyond 300", true, kfNearSquaredNPC, {301, 0, 45}, true, false},
        {"all around, behind at 200", false, kfNearSquaredNPC, {-200, 0, 45}, true, true},
        {"all around, behind, wall", false, kfNearSquaredNPC, {-200, 0, 45}, false, false},
        {"all around, inside the box but out of range", false, kfNearSquaredNPC, {-250, 200, 45}, true, false},
        {"all around, stretched y", false, kfNearSquaredNPC, {0, 250, 45}, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DirectDetection(KWGeoPoint3D(0, 0, 45), KWGeoVector2D(1, 0), c.mfNear, c.mbFront, c.mTarget,
                                  [&] { return c.mbFree; }),
                  c.mbDetected)
            << c.pszWhat;
}

TEST(PerceptionRules, HearingCases)
{
    const KWGeoPoint3D own(0, 0, 0);
    struct Case
    {
        const char* pszWhat;
        KWGeoPoint3D mOther;
        float mfRadius;
        bool mbHeard;
    };
    // The limit is inclusive, so radius 0 hears a human at the same point while -1 hears nothing
    // even there. Distances use the stretched y: (30, 40) is about 57 away, inside 61, while (0,
    // 45) is about 55 away, outside 50.
    const Case humans[] = {
        {"inside", {40, 0, 0}, 50, true},
        {"inside, stretched", {30, 40, 0}, 50 * kfIsoStretch, true},
        {"stretched y outside", {0, 45, 0}, 50, false},
        {"box corner", {40, 40, 0}, 50, false},
        {"height", {0, 0, 60}, 50, false},
        {"deafer than loud", {0, 0, 0}, -1, false},
        {"silent at the same point", {0, 0, 0}, 0, true},
    };
    for (const Case& c : humans)
        EXPECT_EQ(HearsHuman(own, c.mOther, c.mfRadius), c.mbHeard) << c.pszWhat;

    // Here the circle itself is outside: 50 at radius 50 is not heard, and neither is a noise at
    // the listener's own point.
    const Case noises[] = {
        {"inside", {40, 0, 0}, 50, true},
        {"on the circle", {50, 0, 0}, 50, false},
        {"at the very point", {0, 0, 0}, 50, false},
        {"stretched y", {0, 45, 0}, 50, false},
        {"box", {0, 0, 51}, 60, true},
        {"out of the box", {0, 0, 61}, 60, false},
    };
    for (const Case& c : noises)
        EXPECT_EQ(HearsNoise(own, c.mOther, c.mfRadius, 0.0f), c.mbHeard) << c.pszWhat;
    // The same noise is heard with 0 as the last argument; 10 is enough to lose it, as if the
    // radius had shrunk to 40 with the source on the circle.
    EXPECT_FALSE(HearsNoise(own, KWGeoPoint3D(40, 0, 0), 50, 10.0f));
}
}  // namespace
