// Shared pieces of the level tests: the fixture writer, small fakes of the
// ports (an element with a position, a world engine) and a fresh grid.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZLevelElement.h"
#include "RZLevelEngine.h"
#include "RZLevelPositionInterface.h"
#include "RZLocation.h"
#include "TwTestSupport.h"

namespace level_test
{
// Runs the level fixture writer into the scratch folder.
inline void WriteFixtures(const tw_test::ScratchDir& scratch)
{
    // The single quotes keep a path with spaces together as one argument; a quote inside the path
    // would end it early.
    const std::string strCommand = std::string("python3 '") + tw_test::SupportDir() + "/level_fixtures.py' '" +
                                   scratch.Path() + "'";
    // A non-zero exit records a fatal failure but returns from this helper only, not from its
    // caller.
    ASSERT_EQ(std::system(strCommand.c_str()), 0);
}

// A position made of plain public fields, which a test can set directly without going through the
// interface.
class FakePosition : public RZLevelPositionInterface
{
public:
    // The reference is to the live field, so a later SetPositionMap also changes what a holder of
    // it sees.
    const KWGeoPoint2D& GetPositionMap() const override { return mPosition; }
    void SetPositionMap(const KWGeoPoint2D& p) override { mPosition = p; }
    uint16_t GetLayer() const override { return muwLayer; }
    RZSector* GetSector() const override { return mpSector; }
    void GetLocation(RZLocation& location) const override { location = RZLocation(mPosition, muwLayer, mpSector); }
    // The box is the same for every posture: 10 wide and 6 high, centred on the origin and not
    // moved to mPosition.
    KWGeoBoundingBox2D GetMoveBox(RZposture) const override { return KWGeoBoundingBox2D(-5.0f, -3.0f, 5.0f, 3.0f); }
    RZSightObstacle* GetObstacle() const override { return mpObstacle; }
    void SetObstacleAndMaterial(RZSightObstacle* pObstacle) override
    {
        // Every call counts, even one that passes the obstacle already set or null, so a test can
        // tell a repeated set from none.
        mpObstacle = pObstacle;
        ++mslObstacleChanges;
    }
    KWGeoVector2D GetDirection() const override { return mDirection; }
    void ComputePositionAll() override {}

    KWGeoPoint2D mPosition;
    uint16_t muwLayer = 0;
    RZSector* mpSector = nullptr;
    RZSightObstacle* mpObstacle = nullptr;
    int32_t mslObstacleChanges = 0;
    KWGeoVector2D mDirection{1.0f, 0.0f};
};

class FakeElement : public RZLevelElement
{
public:
    explicit FakeElement(uint32_t ulType, KWGeoPoint2D position = KWGeoPoint2D()) : mulType(ulType)
    {
        mPosition.mPosition = position;
    }
    uint32_t GetType() const override { return mulType; }
    // The position is a member of the element, so the pointer is valid only while the element
    // lives.
    RZLevelPositionInterface* GetPositionInterface() override { return &mPosition; }
    RZposture GetPosture() const override { return 0; }

    uint32_t mulType;
    FakePosition mPosition;
};

inline constexpr uint32_t kPlayer = 12;
inline constexpr uint32_t kCivilian = 4;
inline constexpr uint32_t kSoldier = 20;

// Records the cursor requests of the walkable areas.
class FakeEngine : public RZLevelEngine
{
public:
    // The fake installs itself in mpEngine for its lifetime. The destructor writes null without
    // checking what is there, so keep lifetimes from overlapping.
    FakeEngine() { mpEngine = this; }
    ~FakeEngine() override { mpEngine = nullptr; }
    void SetDefaultMouse(bool bAllowed, bool bRecompute) override
    {
        // Only the latest arguments are kept; the count tells whether a request came at all, since
        // the flags hold starting values before the first one.
        ++mslMouseCalls;
        mbAllowed = bAllowed;
        mbRecompute = bRecompute;
    }
    uint32_t GetTickCounter() const override { return mulTick; }
    const KWList<RZLevelElement*>& GetActors() const override { return mlistActors; }
    const KWList<RZLevelElement*>& GetPlayerCharacters() const override { return mlistPlayers; }

    int32_t mslMouseCalls = 0;
    bool mbAllowed = false;
    bool mbRecompute = true;
    uint32_t mulTick = 0;
    KWList<RZLevelElement*> mlistActors;
    KWList<RZLevelElement*> mlistPlayers;
};

// A level starts as the world engine starts it: counters reset, a fresh grid.
class LevelTest : public ::testing::Test
{
protected:
    // The reset runs while the fixture is constructed, before SetUp and the test body, so nothing
    // they create is counted on top of an earlier test's numbers.
    LevelTest() { RZResetLevelCounters(); }
    tw_test::ScratchDir mScratch;
};
}  // namespace level_test
