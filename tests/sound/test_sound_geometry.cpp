// Sound geometry: volumes by distance, kind, altitude and floor, against an
// independent single-precision computation of the Python writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "KWGeoIntersection2D.h"
#include "KWGeoSegment2D.h"
#include "RZSoundEngine.h"
#include "RZSoundGeometry.h"
#include "RZSoundSource.h"
#include "SoundTestSupport.h"

namespace
{
using sound_test::SoundFolderTest;

// Copies the bytes instead of casting a pointer, which the aliasing rules of C++ forbid. The
// writer hands over floats as unsigned integers, so no decimal rounding comes between it and the
// test: 1065353216 (0x3F800000) gives exactly 1.0f.
float FromBits(uint32_t ul)
{
    float f;
    std::memcpy(&f, &ul, 4);
    return f;
}

// The inverse of FromBits. Comparing bits is stricter than comparing floats: one unit in the last
// place is a difference, and so is 0.0f against -0.0f.
uint32_t Bits(float f)
{
    uint32_t ul;
    std::memcpy(&ul, &f, 4);
    return ul;
}

// Floors 200 pixels high, for the floor test of the sources.
class FakeWorld : public RZSoundEngine
{
public:
    // Negative heights are taken out first, as converting -1 or below to an unsigned integer is
    // undefined. The rest is truncated, then divided: 50 is on floor 0, 250 and 260 are on floor
    // 1.
    uint32_t GetFloor(float fY) const override { return fY < 0.0f ? 0u : static_cast<uint32_t>(fY) / 200u; }
};

// SetUp runs the Python writer afresh for each test and sorts its lines into mmapCases; a test
// then loops over the lines of one kind. A failed ASSERT in SetUp keeps the test body from
// running.
class SoundGeometryTest : public SoundFolderTest
{
protected:
    void SetUp() override
    {
        SoundFolderTest::SetUp();
        // The support directory goes to the front of sys.path so that the import finds
        // sound_fixtures. A result other than 0 stops the test before a missing or half-written
        // cases.txt is read.
        ASSERT_EQ(tw_test::RunPython("import sys\nsys.path.insert(0, '" + std::string(tw_test::SupportDir()) +
                                         "')\nimport sound_fixtures as s\ns.main(['', 'geometry', 'cases.txt'])\n"),
                  0);
        std::ifstream in("cases.txt");
        for (std::string strLine; std::getline(in, strLine);)
        {
            // Splits at the first space alone: "effect 1 2 3" is filed under "effect" as "1 2 3".
            // A line without a space has no kind and is dropped.
            const size_t at = strLine.find(' ');
            if (at != std::string::npos)
                mmapCases[strLine.substr(0, at)].push_back(strLine.substr(at + 1));
        }
        // The tests index mmapCases with [], which makes an empty list for an absent kind. Without
        // this check the loop over "distance", which counts no cases, would pass without testing a
        // line.
        ASSERT_EQ(mmapCases.size(), 3u);
    }
    void TearDown() override
    {
        // The engine pointer is static and outlives the test. A FakeWorld it was set to is a local
        // of the test body and already destroyed here, so the pointer must not reach the next
        // test.
        RZSoundEngine::mpEngine = nullptr;
        SoundFolderTest::TearDown();
    }

    // The writer's lines by kind ("effect", "distance", "source"), each
    // without its kind.
    std::map<std::string, std::vector<std::string>> mmapCases;
};

// A line holds the type, the offset from the listener, the bits of the factor, the bits of the
// expected volume or "none", and the mixer volume.
TEST_F(SoundGeometryTest, RequestVolumesMatchTheSinglePrecisionReference)
{
    int iCases = 0;
    for (const std::string& strLine : mmapCases["effect"])
    {
        std::istringstream in(strLine);
        uint32_t ulType, ulFactor;
        float fX, fY;
        std::string strExpected;
        uint32_t ulMixer;
        in >> ulType >> fX >> fY >> ulFactor >> strExpected >> ulMixer;
        RZSoundGeometry geometry;
        // The listener stands away from the origin, so a position that is not taken relative to
        // him gives a wrong volume.
        geometry.mListenPoint = KWGeoPoint2D(1000.0f, 500.0f);
        // Both factors get the same value, so a case holds whether its type is scaled by the
        // effects or by the speech factor.
        geometry.mfEffectsFactor = geometry.mfSpeechFactor = FromBits(ulFactor);
        RZSoundSettings settings;
        settings.mType = static_cast<RZSSType>(ulType);
        settings.mPosition = KWGeoPoint2D(1000.0f + fX, 500.0f + fY);
        RZPlayingParameters params;
        const bool bAudible = geometry.GetLogicalPlayingParams(settings, false, params);
        EXPECT_EQ(bAudible, strExpected != "none") << strLine;
        // Both conditions are needed: std::stoul throws on "none", and params holds no volume to
        // compare when the sound is inaudible. A mismatch of the two is already reported above.
        if (bAudible && strExpected != "none")
        {
            EXPECT_EQ(Bits(params.mfVolume), std::stoul(strExpected)) << strLine << " got " << params.mfVolume;
            // Works on the mfVolume that GetLogicalPlayingParams has just stored in params, so the
            // order of the two calls matters.
            geometry.Get2DPlayingParams(params);
            EXPECT_EQ(params.muwMixerVolume, ulMixer) << strLine;
        }
        ++iCases;
    }
    // Catches a list that came out too short, which the loop alone would accept.
    EXPECT_GE(iCases, 10);
}

// A source of one point has no segment, so its distance is that of the point from the listener,
// who stays at his default position. The range is all zeros because the returned distance is what
// is checked.
TEST_F(SoundGeometryTest, VerticalDistancesAreScaledBeforeMeasuring)
{
    for (const std::string& strLine : mmapCases["distance"])
    {
        std::istringstream in(strLine);
        float fX, fY;
        uint32_t ulExpected;
        in >> fX >> fY >> ulExpected;
        RZSoundGeometry geometry;
        RZSoundSource source;
        source.marrayPoints.InsertLast(KWGeoPoint2D(fX, fY));
        EXPECT_EQ(Bits(geometry.UpdateGeometryForListenPos(&source, RZSoundRange(0, 0, 0, 0))), ulExpected)
            << strLine;
    }
    // Two hundred pixels straight down measure 244.15.
    RZSoundGeometry geometry;
    RZSoundSource source;
    source.marrayPoints.InsertLast(KWGeoPoint2D(0.0f, 200.0f));
    // 244.15 / 200 is a vertical scale of about 1.2207. The tolerance is half a unit of the last
    // digit quoted.
    EXPECT_NEAR(geometry.UpdateGeometryForListenPos(&source, RZSoundRange(0, 0, 0, 0)), 244.15f, 0.005f);
}

TEST_F(SoundGeometryTest, PositionalSourcesMeasureToTheirPolylines)
{
    int iCases = 0;
    for (const std::string& strLine : mmapCases["source"])
    {
        std::istringstream in(strLine);
        // By index: 0 and 1 the near and far distance, 2 and 3 the near and far volume, 4 the
        // altitude, 5 the bits of the effects factor, 6 and 7 the listener. Then come the points
        // as "x,y", and last the bits of the distance and of the volume, or "none".
        std::vector<std::string> fields;
        for (std::string str; in >> str;)
            fields.push_back(str);
        RZSoundSource source;
        source.muwNearDistance = static_cast<uint16_t>(std::stoul(fields[0]));
        source.muwFarDistance = static_cast<uint16_t>(std::stoul(fields[1]));
        source.muwNearVolume = static_cast<uint16_t>(std::stoul(fields[2]));
        source.muwFarVolume = static_cast<uint16_t>(std::stoul(fields[3]));
        source.mulAltitude = std::stoul(fields[4]);
        RZSoundGeometry geometry;
        geometry.mfEffectsFactor = FromBits(std::stoul(fields[5]));
        geometry.mListenPoint = KWGeoPoint2D(std::stof(fields[6]), std::stof(fields[7]));
        // Stops before the last two fields. With 12 fields, 8 and 9 are points, 10 is the distance
        // and 11 the volume. Adding to i, where size() - 2 could wrap below zero, keeps short
        // lines out of the loop.
        for (size_t i = 8; i + 2 < fields.size(); ++i)
        {
            const size_t at = fields[i].find(',');
            source.marrayPoints.InsertLast(
                KWGeoPoint2D(std::stof(fields[i].substr(0, at)), std::stof(fields[i].substr(at + 1))));
        }
        const float fDistance = FromBits(std::stoul(fields[fields.size() - 2]));
        const std::string& strExpected = fields.back();

        RZSoundSettings settings;
        settings.mType = RZSS_SOURCE;
        settings.mpObject = &source;
        RZPlayingParameters params;
        // Also leaves the measured distance in mfNearestDistance, which is compared below even for
        // sources too far away to be heard.
        const bool bAudible = geometry.GetLogicalPlayingParams(settings, false, params);
        // The perpendicular foot comes from the engine's own line
        // intersection: the same value within a few units of the last place.
        EXPECT_NEAR(geometry.mfNearestDistance, fDistance, 1e-5f * (1.0f + fDistance)) << strLine;
        // An ASSERT, because the conversion below would throw on "none" if the two disagreed.
        ASSERT_EQ(bAudible, strExpected != "none") << strLine;
        if (bAudible)
        {
            EXPECT_NEAR(params.mfVolume, FromBits(std::stoul(strExpected)), 1e-6f) << strLine;
        }
        ++iCases;
    }
    EXPECT_GE(iCases, 6);
}

TEST(SoundGeometry, VolumeForDistanceTestsFarFirstAndNeverDividesByZero)
{
    // The order of the arguments is far distance, far volume, near distance, near volume: full
    // volume up to 240, silence from 800.
    const RZSoundRange range(800.0f, 0.0f, 240.0f, 1.0f);
    EXPECT_EQ(RZSoundGeometry::GetVolumeForDistance(240.0f, range), 1.0f);
    EXPECT_EQ(RZSoundGeometry::GetVolumeForDistance(800.0f, range), 0.0f);
    EXPECT_EQ(RZSoundGeometry::GetVolumeForDistance(800.5f, range), 0.0f);
    // Halfway between near and far: (800 - 520) / (800 - 240) = 280 / 560 = 0.5, exact in single
    // precision.
    EXPECT_EQ(RZSoundGeometry::GetVolumeForDistance(520.0f, range), 0.5f);
    // Near at or beyond far: beyond far gives the far volume, the rest the near one.
    const RZSoundRange equal(300.0f, 0.25f, 300.0f, 0.75f);
    EXPECT_EQ(RZSoundGeometry::GetVolumeForDistance(300.0f, equal), 0.75f);
    EXPECT_EQ(RZSoundGeometry::GetVolumeForDistance(301.0f, equal), 0.25f);
    // Far lies inside near here. At 200 the sound is beyond far (100) and also within near (300);
    // the far volume wins, which shows that far is tested first.
    const RZSoundRange inverted(100.0f, 0.25f, 300.0f, 0.75f);
    EXPECT_EQ(RZSoundGeometry::GetVolumeForDistance(200.0f, inverted), 0.25f);
    EXPECT_EQ(RZSoundGeometry::GetVolumeForDistance(50.0f, inverted), 0.75f);
    // Near and far are both 0, so interpolating would compute 0 / 0 and give NaN.
    EXPECT_TRUE(std::isfinite(RZSoundGeometry::GetVolumeForDistance(0.0f, RZSoundRange(0, 0, 0, 0))));
}

TEST(SoundGeometry, AltitudeClassesAndMixerVolumes)
{
    EXPECT_EQ(RZSoundGeometry::GetVolumeForAltitude(0.8f, 1), 0.8f);
    EXPECT_EQ(RZSoundGeometry::GetVolumeForAltitude(0.8f, 3), 0.8f);
    // Altitudes 1 and 3 keep the volume, 0 and 2 halve it, and the other values tried, up to the
    // largest unsigned one, silence it.
    EXPECT_EQ(RZSoundGeometry::GetVolumeForAltitude(0.8f, 0), 0.4f);
    EXPECT_EQ(RZSoundGeometry::GetVolumeForAltitude(0.8f, 2), 0.4f);
    EXPECT_EQ(RZSoundGeometry::GetVolumeForAltitude(0.8f, 4), 0.0f);
    EXPECT_EQ(RZSoundGeometry::GetVolumeForAltitude(0.8f, 0xFFFFFFFFu), 0.0f);

    // The mixer volume is 255 times the volume, truncated: 0.5 gives 127.5 and so 127, 0.9999999
    // gives 254. Volumes under the 0.02 threshold give 0 although 255 * 0.019999 is about 5.1. NaN
    // gives 0 as well.
    struct Case
    {
        float f;
        uint16_t uwMixer;
    };
    // The single-precision 0.02 is above 0.02, so 0.02 itself (in double) is 0.
    const Case cases[] = {{0.0f, 0},        {0.019999f, 0},  {0.02f, 5},        {0.5f, 127},
                          {1.0f, 255},      {0.003921569f, 0}, {0.25f, 63},     {std::nanf(""), 0},
                          {0.9999999f, 254}};
    RZSoundGeometry geometry;
    for (const Case& c : cases)
    {
        RZPlayingParameters params;
        params.mfVolume = c.f;
        geometry.Get2DPlayingParams(params);
        EXPECT_EQ(params.muwMixerVolume, c.uwMixer) << c.f;
        geometry.Get3DPlayingParams(params);
        EXPECT_EQ(params.muwMixerVolume, c.uwMixer) << c.f;
    }
    // Music is truncated and halved: 255 / 2 = 127. Jingles and dialogue are truncated but not
    // halved here: 255 * 5 / 9 = 141.67 gives 141, and 255 * 2 / 9 = 56.67 gives 56.
    geometry.mfMusicFactor = 1.0f;
    geometry.mfEffectsFactor = 5.0f / 9.0f;
    geometry.mfDialogueFactor = 2.0f / 9.0f;
    EXPECT_EQ(geometry.GetVolumeForMusic(), 127);
    EXPECT_EQ(geometry.GetVolumeForJingle(), 141);
    // The test sets no jingle factor of its own; it follows the effects factor by the time the
    // jingle volume has been asked for.
    EXPECT_EQ(geometry.mfJingleFactor, geometry.mfEffectsFactor);
    EXPECT_EQ(geometry.GetVolumeForDialogue(), 56);
}

TEST(SoundGeometry, GlobalSourcesTakeTheirAltitudeAndTheEffectsLevel)
{
    RZSoundGeometry geometry;
    geometry.mfEffectsFactor = 0.5f;
    geometry.mListenPoint = KWGeoPoint2D(5000.0f, 5000.0f);
    RZSoundSource source;
    // The source has no points and the listener is far from the origin, so a distance measured by
    // mistake would show. The volume is the altitude class times the effects factor: altitude 0
    // gives 0.5 * 0.5 = 0.25.
    source.mbGlobal = true;
    RZSoundSettings settings;
    settings.mType = RZSS_SOURCE;
    settings.mpObject = &source;
    const struct
    {
        uint32_t ulAltitude;
        float fVolume;
    } cases[] = {{1, 0.5f}, {3, 0.5f}, {0, 0.25f}, {2, 0.25f}, {9, 0.0f}};
    for (const auto& c : cases)
    {
        source.mulAltitude = c.ulAltitude;
        RZPlayingParameters params;
        // Heard whatever the factor: a global source is not measured.
        EXPECT_TRUE(geometry.GetLogicalPlayingParams(settings, false, params)) << c.ulAltitude;
        EXPECT_EQ(params.mfVolume, c.fVolume) << c.ulAltitude;
    }
    // A source of silent volumes is never heard; effects at level 0 neither.
    RZSoundSource silent;
    // The one point lies on the listener, so the distance is 0 and the near volume decides.
    // Raising that volume from silence to 255 below is enough to make the source heard.
    silent.muwFarDistance = 500;
    silent.marrayPoints.InsertLast(KWGeoPoint2D(5000.0f, 5000.0f));
    settings.mpObject = &silent;
    RZPlayingParameters params;
    EXPECT_FALSE(geometry.GetLogicalPlayingParams(settings, false, params));
    silent.muwNearVolume = 255;
    EXPECT_TRUE(geometry.GetLogicalPlayingParams(settings, false, params));
    geometry.mfEffectsFactor = 0.0f;
    EXPECT_FALSE(geometry.GetLogicalPlayingParams(settings, false, params));
    RZSoundSettings effect;
    effect.mType = RZSS_FX;
    // Placed on the listener, so that the effects factor of 0 is what makes it inaudible and not
    // its distance.
    effect.mPosition = geometry.mListenPoint;
    EXPECT_FALSE(geometry.GetLogicalPlayingParams(effect, true, params));
}

TEST_F(SoundGeometryTest, SourcesOnAnotherFloorAreNotHeardWhileAWorldExists)
{
    RZSoundGeometry geometry;
    geometry.mfEffectsFactor = 1.0f;
    geometry.mListenPoint = KWGeoPoint2D(0.0f, 250.0f);
    // The listener's floor is set by hand to what FakeWorld gives for his height: 250 / 200 = 1.
    geometry.mulListenFloor = 1;
    RZSoundSource source;
    source.muwNearDistance = 100;
    source.muwFarDistance = 500;
    source.muwNearVolume = 255;
    source.mulAltitude = 1;
    source.marrayPoints.InsertLast(KWGeoPoint2D(0.0f, 50.0f));  // floor 0, 200 pixels up
    RZSoundSettings settings;
    settings.mType = RZSS_SOURCE;
    settings.mpObject = &source;
    RZPlayingParameters params;
    // No world: no floor test.
    EXPECT_TRUE(geometry.GetLogicalPlayingParams(settings, false, params));
    FakeWorld world;
    // Setting the static pointer is what turns the floor test on. The source, heard a line ago at
    // about 244 scaled pixels of its 500, is now on floor 0 against the listener's 1.
    RZSoundEngine::mpEngine = &world;
    EXPECT_FALSE(geometry.GetLogicalPlayingParams(settings, false, params));
    // Floor 1 again, and 10 pixels from the listener, well within the near distance of 100: hence
    // the full volume of 1.
    source.marrayPoints[0] = KWGeoPoint2D(0.0f, 260.0f);
    EXPECT_TRUE(geometry.GetLogicalPlayingParams(settings, false, params));
    EXPECT_FLOAT_EQ(params.mfVolume, 1.0f);
    // Without points there is no floor to test, whatever the listener's.
    RZSoundSource global;
    global.mbGlobal = true;
    global.mulAltitude = 1;
    settings.mpObject = &global;
    geometry.mulListenFloor = 7;
    EXPECT_TRUE(geometry.GetLogicalPlayingParams(settings, false, params));
    // A source sound without its source object is reported as inaudible instead of being
    // dereferenced.
    settings.mpObject = nullptr;
    EXPECT_FALSE(geometry.GetLogicalPlayingParams(settings, false, params));
}

TEST(SoundGeometry, EqualPointsMakeNoSegmentAndTheWorkArraysOnlyGrow)
{
    RZSoundGeometry geometry;
    geometry.mListenPoint = KWGeoPoint2D(50.0f, 100.0f);
    RZSoundSource source;
    // Four points make three segments, of which the first and the last have no length.
    for (const KWGeoPoint2D& p : {KWGeoPoint2D(0, 0), KWGeoPoint2D(0, 0), KWGeoPoint2D(100, 0), KWGeoPoint2D(100, 0)})
        source.marrayPoints.InsertLast(p);
    const float fDistance = geometry.UpdateGeometryForListenPos(&source, RZSoundRange(0, 0, 0, 0));
    // The foot on the middle segment, straight up: 100 scaled pixels.
    EXPECT_FLOAT_EQ(fDistance, 100.0f * RZSoundGeometry::kVerticalScale);
    // -1 marks a segment that was not measured; a real distance cannot be negative.
    EXPECT_EQ(geometry.marraySegmentDistances[0], -1.0f);
    EXPECT_EQ(geometry.marraySegmentDistances[2], -1.0f);
    // The nearest point is kept relative to the listener: the foot at x = 50 minus the listener's
    // 50 is 0.
    EXPECT_FLOAT_EQ(geometry.mNearestPoint.x, 0.0f);
    EXPECT_EQ(geometry.muwPointCount, 4);
    // A foot beyond the segment's end: the nearest is the end point.
    geometry.mListenPoint = KWGeoPoint2D(300.0f, 0.0f);
    EXPECT_FLOAT_EQ(geometry.UpdateGeometryForListenPos(&source, RZSoundRange(0, 0, 0, 0)), 200.0f);
    RZSoundSource one;
    one.marrayPoints.InsertLast(KWGeoPoint2D(300.0f, 30.0f));
    EXPECT_FLOAT_EQ(geometry.UpdateGeometryForListenPos(&one, RZSoundRange(0, 0, 0, 0)),
                    30.0f * RZSoundGeometry::kVerticalScale);
    // The single point above used one entry, yet the array still has the four of the earlier
    // source. Its size is therefore no count of valid points; muwPointCount is there for that.
    EXPECT_EQ(geometry.marrayRelativePoints.Size(), 4);
    RZSoundSource none;
    // With no points nothing lowers the starting distance, so that distance itself comes back.
    EXPECT_EQ(geometry.UpdateGeometryForListenPos(&none, RZSoundRange(0, 0, 0, 0)), 1000000.0f);
}
}  // namespace

namespace
{
// Every segment intersected, as the measure is defined: the geometry skips
// feet far off their segments, which must never change what it finds.
float NearestByEverySegment(const std::vector<KWGeoPoint2D>& points, const KWGeoPoint2D& listen)
{
    std::vector<KWGeoPoint2D> rel;
    float fNearest = RZSoundGeometry::kStartDistance;
    for (const KWGeoPoint2D& p : points)
    {
        KWGeoVector2D r = p - listen;
        r.y *= RZSoundGeometry::kVerticalScale;
        rel.push_back(r);
        // The end points are measured on their own, since the perpendicular foot can fall outside
        // every segment.
        fNearest = std::min(fNearest, r.Norm(1.0f));
    }
    const KWGeoPoint2D origin(0.0f, 0.0f);
    for (size_t i = 1; i < rel.size(); ++i)
    {
        // Two equal points have no direction, so there would be no normal to compute.
        if (rel[i - 1] == rel[i])
            continue;
        KWGeoVector2D normal = (rel[i] - rel[i - 1]).GetNormal(true, 1.0f);
        normal.Normalize(1.0f);
        // The line through the listener, now the origin, along the normal meets the segment at the
        // perpendicular foot. A result other than a point means that the foot lies off the
        // segment.
        const KWGeoIntersection2D foot = KWGeoSegment2D(rel[i - 1], rel[i]) ^ KWGeoLine2D(origin, origin + normal);
        if (foot.GetType() == KWGeoIntersection2D::kPoint)
            fNearest = std::min(fNearest, KWGeoVector2D(foot.GetPoint()).Norm(1.0f));
    }
    return fNearest;
}
}  // namespace

TEST(SoundGeometry, SkippedFeetNeverChangeTheNearestDistance)
{
    // The fixed seed makes a failure repeatable with the same build.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-4000, 4000), step(-3, 3), far(-300, 300);
    // One geometry serves all the polylines, so values left in its work arrays by an earlier one
    // would show as differences.
    RZSoundGeometry geometry;
    int iDifferent = 0;
    for (int i = 0; i < 3000; ++i)
    {
        RZSoundSource source;
        std::vector<KWGeoPoint2D> points;
        KWGeoPoint2D p(static_cast<float>(coordinate(random)), static_cast<float>(coordinate(random)));
        for (int k = 0; k < 8; ++k)
        {
            points.push_back(p);
            source.marrayPoints.InsertLast(p);
            // Short steps far away, and long ones, both round the ends.
            const int iScale = i % 2 == 0 ? 1 : 100;
            // Steps are at most 3 pixels per axis on even rounds and 300 on odd ones. A step of 0
            // on both axes repeats the point, which covers segments without length too.
            p = KWGeoPoint2D(p.x + static_cast<float>(step(random) * iScale), p.y + static_cast<float>(step(random) * iScale));
        }
        // Listen points level with an end of a segment, where the foot is
        // on the end itself, and anywhere.
        KWGeoPoint2D listen = i % 3 == 0 ? KWGeoPoint2D(points[3].x, points[3].y + static_cast<float>(far(random)))
                                         : KWGeoPoint2D(static_cast<float>(coordinate(random)), static_cast<float>(coordinate(random)));
        geometry.mListenPoint = listen;
        const float fFound = geometry.UpdateGeometryForListenPos(&source, RZSoundRange(0, 0, 0, 0));
        // Compared bit for bit: skipping a segment has to leave the result identical, not merely
        // close.
        if (Bits(fFound) != Bits(NearestByEverySegment(points, listen)))
            ++iDifferent;
    }
    EXPECT_EQ(iDifferent, 0);
}
