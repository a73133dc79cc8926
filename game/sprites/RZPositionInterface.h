// Where an element is and where it heads: one position kept in three frames
// (3D ground point with altitude, map point on the level picture, sprite
// top-left) converted lazily, a goal and a unit heading towards it, the
// sixteen-sector drawn direction that turns step by step, the layer, sector,
// projection area and ground material, the move box and the posture.
// Anti-collision steering (RZAntiCollision*.cpp) and ballistic trajectories
// (RZPointTrajectory.cpp) are operations of the same class.
#pragma once

#include <cstdint>

#include "KWGeo3D.h"
#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"
#include "KWGeoVector2D.h"
#include "KWList.h"
#include "RZLevelPositionInterface.h"
#include "RZPointTrajectory.h"

class KWFile;
class KWGeoPlane3D;
class RZGate;
class RZLevelMobile;
class RZLocation;
class RZRepulsiveLine;
class RZRepulsivePoint;
class RZSector;
class RZSightObstacle;
class RZSpriteElement;

// The inverse of the view's vertical ratio: stretches a map-y difference
// where it is compared with a ground distance.
inline constexpr float kfInverseGroundRatio = 1.2207745f;

namespace RZPositionValid
{
inline constexpr uint32_t k3D = 1;
inline constexpr uint32_t kMap = 2;
inline constexpr uint32_t kSprite = 4;
inline constexpr uint32_t kAll = 7;
}  // namespace RZPositionValid

namespace RZDirectionValid
{
inline constexpr uint32_t kMap = 1;
inline constexpr uint32_t k3D = 2;
inline constexpr uint32_t kAll = 7;
}  // namespace RZDirectionValid

// The posture codes that carry a rule of their own here and in the elements.
namespace RZPosture
{
inline constexpr RZposture kCurrent = 0;  // where an operation takes a posture: the element's own
inline constexpr RZposture kStanding = 1;
inline constexpr RZposture kCrouching = 2;
inline constexpr RZposture kSeated = 3;
inline constexpr RZposture kInFlight = 4;
inline constexpr RZposture kLying = 5;
inline constexpr RZposture kTiedUp = 6;
inline constexpr RZposture kHandcuffed = 7;
inline constexpr RZposture kDead = 8;
inline constexpr RZposture kCarried = 9;
inline constexpr RZposture kCarriedDead = 10;
inline constexpr RZposture kCarriedTiedUp = 11;
inline constexpr RZposture kCarriedHandcuffed = 12;
inline constexpr RZposture kCarrying = 13;
inline constexpr RZposture kStandingAfterShot = 14;
inline constexpr RZposture kPose425 = 15;
inline constexpr RZposture kKneeling = 16;
inline constexpr RZposture kCount = 17;
}  // namespace RZPosture

// What the posture table says of one posture.
struct RZpostureInfo
{
    float mfEyeHeight;     // above the foot point; 0 for code 0 (the current posture's)
    bool mbRepelsUpright;  // a human in it repels with radius 10, strength 15
    bool mbRepelsLying;    // a human in it repels with the lying force
    bool mbLow;            // counts as low for the group stature
    bool mbCarried;
};
// Codes beyond the table answer null.
const RZpostureInfo* RZGetPostureInfo(RZposture posture);

class RZPositionInterface : public RZLevelPositionInterface
{
public:
    explicit RZPositionInterface(uint32_t ulTypeWord);
    RZPositionInterface(const RZPositionInterface&) = delete;
    RZPositionInterface& operator=(const RZPositionInterface&) = delete;
    ~RZPositionInterface() override;

    // ---- Positions -------------------------------------------------------
    const KWGeoPoint2D& GetPositionMap() const override { return mptMap; }
    const KWGeoVector3D& GetPosition3D() const { return mv3Position3D; }
    const KWGeoPoint2D& GetPositionSprite() const { return mptSprite; }
    void SetPositionMap(const KWGeoPoint2D& position) override;
    void SetPositionSprite(const KWGeoPoint2D& position);
    // Only the 3D frame becomes valid; callers follow with ComputePositionAll.
    void SetPosition3D(const KWGeoVector3D& position);
    void MoveMap(const KWGeoVector2D& v);
    // The plain motion step along the map heading.
    void UpdatePositionMap(float fSpeed);
    void ComputePositionAll() override;
    void ComputePositionMap();
    void ComputePositionSprite();
    void ComputePosition3D();
    void GetLocation(RZLocation& location) const override;
    void SetLocation(const RZLocation& location);
    uint32_t GetPositionValid() const { return mulPositionValid; }

    // ---- Heading and turning ---------------------------------------------
    void ComputeIncrementAll(bool bGoalHeading);
    bool Turn();
    bool TurnFast();
    bool IsGoalReached() const;
    void UpdateForecastedMovement(float fDistance, uint16_t uwTicks);
    KWGeoVector2D GetDirection() const override { return mvDirectionMap; }

    // ---- Box, posture, ground --------------------------------------------
    KWGeoBoundingBox2D GetMoveBox(RZposture posture) const override;
    KWGeoBoundingBox2D GetMoveBoxMap() const { return mboxMoveMap; }
    KWGeoVector2D GetHalfDiagonal() const;
    KWGeoVector2D GetHalfDiagonal(RZposture posture) const;
    uint16_t GetPathFinderIndex(RZposture posture) const;
    void SetPosture(RZposture posture);
    RZposture GetPosture() const { return mePosture; }
    uint16_t GetLayer() const override { return muwLayer; }
    RZSector* GetSector() const override { return mpSector; }
    RZSightObstacle* GetObstacle() const override { return mpProjectionArea; }
    void SetObstacle(RZSightObstacle* pObstacle);
    void SetObstacleAndMaterial(RZSightObstacle* pObstacle) override;
    uint32_t GetMaterial() const override { return mulMaterial; }
    void SetMaterial(uint32_t ulMaterial) override { mulMaterial = ulMaterial; }

    bool Serialize(KWFile& file);

    // ---- Anti-collision steering -----------------------------------------
    // False after a plain step, true while steering, blocked or with nothing
    // to move; bBlockedByMobile is set when moving scenery is in the way.
    bool UpdatePositionAntiCollision(RZSpriteElement* pActor, float fStep, bool& bBlockedByMobile, bool bUnused);
    void ResetBoxBlocked();
    bool IsBlocked() const { return muwBlockedCount > 50; }
    bool IsBlockedByMobile(const KWGeoPoint2D& from, const KWGeoPoint2D& to, KWList<RZLevelMobile*>* pMobiles);
    bool UpdateBoxBlocked(const KWGeoPoint2D& p);

    // ---- Ballistic trajectories ------------------------------------------
    bool ComputeTrajectory(const KWGeoPoint3D& start, const KWGeoPoint3D& end, float fApex, float fGravity,
                           float fBounce);
    void ComputeTrajectory(const KWGeoPoint3D& start, const KWGeoVector3D& velocity, float fGravity, float fBounce);
    static KWGeoVector3D ComputeInitialVelocity(const KWGeoVector3D& displacement, float fApex, float fGravity,
                                                uint32_t ulSteps, const RZSpriteElement* pTarget);
    const KWList<RZPointTrajectory>& GetTrajectory() const { return mlistTrajectory; }

    // ---- State (the fields, in their order) --------------------------------
    uint32_t mulTypeWord;
    uint32_t mulPositionValid = 0;
    uint32_t mulDirectionValid = 0;
    KWGeoVector3D mv3Position3D{0.0f, 0.0f, 0.0f};
    KWGeoPoint2D mptSprite;
    KWGeoPoint2D mptMap;
    KWGeoVector3D mv3FlightPosition3D{0.0f, 0.0f, 0.0f};
    KWGeoPoint2D mptFlightSprite;
    KWGeoPoint2D mptFlightMap;
    KWGeoPoint2D mptGoal;
    KWGeoPoint2D mptFinal;
    KWGeoVector3D mv3Flight{0.0f, 0.0f, 0.0f};
    KWGeoVector3D mv3Direction3D{0.0f, 0.0f, 0.0f};
    KWGeoVector2D mvDirectionMap;
    float mfStepLength = 0.0f;
    bool mbGoalTestCorrected = false;
    KWGeoVector2D mvAnchorOffset;
    RZposture mePosture = RZPosture::kStanding;
    RZposture mePreviousPosture = RZPosture::kStanding;
    uint16_t muwPathFinderIndex = 0xFFFF;
    KWGeoBoundingBox2D mboxMove;
    bool mbPostureFlag = false;
    KWGeoBoundingBox2D mboxMoveMap;
    uint32_t mulHeading = 0;
    uint32_t mulGoalHeading = 0;
    uint8_t mubTurnSlowCount = 2;
    int8_t msbAntiVibration = 0;
    uint32_t mulHeadingOffset = 0;
    uint16_t muwLayer = 0xFFFF;
    RZSector* mpSector = nullptr;
    uint16_t muwLandingLayer = 0xFFFF;
    RZSector* mpLandingSector = nullptr;
    RZSightObstacle* mpProjectionArea = nullptr;
    const KWGeoPlane3D* mpPlane = nullptr;
    RZGate* mpGate = nullptr;
    uint8_t mbSavedFlag1 = 0;
    uint32_t mulMaterial;
    bool mbGoalIsInSight = false;
    bool mbAntiCollision = true;
    bool mbAvoiding = false;
    uint16_t muwBlockedCount = 0;
    KWGeoBoundingBox2D mboxBlocked;
    float mfClearance = 0.0f;
    float mfDefaultClearance = 10.0f;
    RZSpriteElement* mpTargetElement = nullptr;
    uint8_t mbSavedFlag2 = 0;
    KWGeoVector2D mvAverageSpeed;
    RZLevelMobile* mpBlockingMobile = nullptr;
    KWList<RZPointTrajectory> mlistTrajectory;
    KWGeoVector3D mv3Forecast{0.0f, 0.0f, 0.0f};

private:
    void MoveBoxToMap() { mboxMoveMap = mboxMove + KWGeoVector2D(mptMap); }
    void SpriteFromMap();
    void Position3DFromMap();
    // The 3D heading of a map heading: a direction, so the plane's constant term is left out.
    void Direction3DFromMap();
    uint32_t GoalHeadingOf(const KWGeoVector2D& v) const;
    // The thick straight way from the point to the goal on our layer.
    bool IsGoalReachableFrom(const KWGeoPoint2D& p) const;
    // Anti-collision's last steps: stop avoiding and step to P.
    bool EndAvoiding(const KWGeoPoint2D& next);
    void LandAt(const KWGeoPoint3D& q, RZSightObstacle* pObstacle, bool bHit);
};
