// The brain's orders to its body: moves, turns and pointing, launched as
// sequences, and the small place-finding services the other orders use.
#include <algorithm>
#include <cmath>

#include "KWError.h"
#include "RZAIPoints.h"
#include "RZAIPorts.h"
#include "RZArtificialIntelligence.h"
#include "RZFastFindGrid.h"
#include "RZProfile.h"
#include "RZSector.h"
#include "RZSectorMotion.h"
#include "RZGate.h"
#include "RZSequence.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"
#include "RZSequenceManager.h"

namespace
{
constexpr float kfSectorRatio = 0.81915206f;
constexpr RZcommand kulMove = 32;
constexpr RZcommand kulTurn = 39;
constexpr RZcommand kulTurnOther = 41;
constexpr RZcommand kulStandUp = 48;
constexpr RZcommand kulPoint = 118;
constexpr RZcommand kulInterruptible = 36;
constexpr RZanimation kulMoveAnimation = 19;
constexpr RZfield kulFieldDirection = 7;
constexpr uint32_t kulGrenadeProfile = 0x4E455247;  // "GREN"
constexpr float kfAvoidedGateCost = 1000000.0f;

float MaxComponent(const KWGeoVector2D& v) { return std::max(std::fabs(v.x), std::fabs(v.y)); }

int32_t SectorOf(const KWGeoVector2D& v) { return v.GetSector0to15(kfSectorRatio); }

bool IsCivilian(const RZElement& element) { return (element.GetType() & 31) == RZElementType::kCivilian; }

// GOTO flags to the movement element's motion bits.
uint32_t MotionBits(uint16_t uwFlags)
{
    uint32_t ulBits = 0;
    if ((uwFlags & RZArtificialIntelligence::kuwGotoRun) != 0 && (uwFlags & RZArtificialIntelligence::kuwGotoNoRunBit) == 0)
        ulBits |= RZMovementFlag::kRun;
    if ((uwFlags & RZArtificialIntelligence::kuwGotoBack) != 0)
        ulBits |= RZMovementFlag::kParameterB8;
    if ((uwFlags & RZArtificialIntelligence::kuwGotoStraight) != 0)
        ulBits |= 0x1;
    if ((uwFlags & RZArtificialIntelligence::kuwGotoPassThrough) != 0)
        ulBits |= RZMovementFlag::kIntermediateGate;
    if ((uwFlags & 0x0800) != 0)
        ulBits |= RZMovementFlag::kCloseLastDoor;
    if ((uwFlags & 0x2000) != 0)
        ulBits |= RZMovementFlag::kCloseDoors;
    if ((uwFlags & 0x4000) != 0)
        ulBits |= RZMovementFlag::kRouteOptionGates;
    return ulBits;
}

RZSequenceElementGeneric* AppendTurn(RZSequence* pSequence, uint32_t ulStep, RZcommand command, RZElement* pOwner,
                                     int32_t slDirection)
{
    auto* pTurn = new RZSequenceElementGeneric(ulStep, command, pOwner);
    pTurn->SetProperty(kulFieldDirection, slDirection);
    pTurn->AppendToSequence(pSequence);
    return pTurn;
}

// Inside a think the answer waits for its end; outside one it is raised now.
void Answer(RZArtificialIntelligence& brain, bool& bDeferred, RZstimulusType type)
{
    if (RZArtificialIntelligence::mubThinkMethodRecursionDepth != 0)
        bDeferred = true;
    else
        brain.Think(type);
}
}  // namespace

bool RZArtificialIntelligence::GoTo(RZLocation target, uint16_t uwFlags, float fFactor)
{
    RZElementActorNPC& body = *mpOwner;
    RZSprite& sprite = *body.GetSprite();
    RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    const auto Refuse = [this] {
        Answer(*this, mbDeferredCouldntReachpoint, EVENT_COULDNT_REACHPOINT);
        return false;
    };
    const auto Arrive = [this] {
        Answer(*this, mbDeferredReachpoint, EVENT_REACHPOINT);
        return true;
    };
    // 1.
    mLastGoToTarget = target;
    muwLastGoToFlags = uwFlags;
    // Callers never run backwards nor check a line they do not walk.
    DefinedAssertExpression(__FILE__, __LINE__, (uwFlags & (kuwGotoRun | kuwGotoBack)) != (kuwGotoRun | kuwGotoBack));
    DefinedAssertExpression(__FILE__, __LINE__,
                            (uwFlags & kuwGotoCheckStraight) == 0 || (uwFlags & kuwGotoStraight) != 0);
    // 2.
    if ((uwFlags & kuwGotoAuthorize) != 0 && (pGrid == nullptr || !pGrid->FindAuthorizedPositionForHuman(target)))
        return Refuse();
    // 3.
    if (IsCivilian(body))
        uwFlags &= static_cast<uint16_t>(~(kuwGotoBack | kuwGotoNoStandUp));
    // 4.
    const RZLocation position = Position(&body, true);
    const KWGeoVector2D toTarget = target - position;
    if (MaxComponent(toTarget) < 5.0f && mulPostAction == 4 &&
        (sprite.mulCurrentAnimation == 4 || sprite.mulCurrentAnimation == kNoAnimation))
        return Arrive();
    // 5.
    float fStopRadius = 0.0f;
    if ((uwFlags & kuwGotoNear) != 0)
    {
        if (toTarget.x * toTarget.x + toTarget.y * toTarget.y <= mfNearRadius * mfNearRadius &&
            target.muwLayer == position.muwLayer)
            return Arrive();
        fStopRadius = mfNearRadius;
    }
    // 6.
    const RZAIEngine& engine = RZAIEngine::Get();
    if (!(target.x > 0.0f && target.x < static_cast<float>(engine.GetLevelWidth())) ||
        !(target.y > 0.0f && target.y < static_cast<float>(engine.GetLevelHeight())) || target.mpSector == nullptr ||
        static_cast<int16_t>(target.muwLayer) < 0)
        return Refuse();
    // 7.
    RZLocation here;
    sprite.GetLocation(here);
    const bool bSameArea = target.mpSector == here.mpSector && target.muwLayer == here.muwLayer;
    if ((uwFlags & kuwGotoCheckStraight) != 0)
    {
        if (pGrid == nullptr ||
            !pGrid->IsStraightMovementAuthorized(here, target, here.muwLayer, sprite.GetMoveBox(body.GetPosture())))
            return Refuse();
    }
    else if (!bSameArea)
        uwFlags &= static_cast<uint16_t>(~kuwGotoStraight);
    // 8.
    if ((uwFlags & kuwGotoNoHalt) == 0)
        body.Halt();
    // 9.
    const uint32_t ulBits = MotionBits(uwFlags);
    // 10.
    auto* pSequence = new RZSequence;
    uint32_t ulStep = 1;
    if (body.GetPosture() == 2 && (uwFlags & kuwGotoNoStandUp) == 0)
        (new RZSequenceElementGeneric(ulStep++, kulStandUp, &body))->AppendToSequence(pSequence);
    if (bSameArea)
    {
        auto* pMove =
            new RZSequenceElementMovement(ulStep++, kulMove, &body, kulMoveAnimation, target, nullptr, fStopRadius, ulBits);
        pMove->mfSpeedFactor = fFactor;
        pMove->AppendToSequence(pSequence);
    }
    else if (!pSequence->AppendMove(ulStep, &body, kulMoveAnimation, here, target, nullptr, fStopRadius, ulBits, fFactor))
    {
        delete pSequence;
        return Refuse();
    }
    // 11.
    if ((uwFlags & kuwGotoTakePost) != 0 && mulPostAction != 4)
    {
        AppendTurn(pSequence, ulStep++, kulTurn, &body, SectorOf(body.mvPostDirection));
        RZcommand action = 0;
        if (mulPostAction == 422)
            action = 74;
        else if (mulPostAction == 425)
            action = 75;
        else if (mulPostAction == 7)
            action = 46;
        if (action != 0)
            (new RZSequenceElementGeneric(ulStep++, action, &body))->AppendToSequence(pSequence);
    }
    // 12.
    if (pSequence->mlistElements.Size() == 0 || body.mpSequenceManager == nullptr)
        delete pSequence;
    else
        body.mpSequenceManager->LaunchSequence(nullptr, 0, pSequence);
    if (body.GetCommand() == kulInterruptible)
        body.Halt();
    return true;
}

bool RZArtificialIntelligence::GoTo(RZWaypoint* pWaypoint, uint16_t uwFlags)
{
    return GoTo(*static_cast<RZLocation*>(pWaypoint), uwFlags, 1.0f);
}

bool RZArtificialIntelligence::GoNear(RZLocation target, float fRadius, uint16_t uwFlags)
{
    mubGoNearStarted = 1;
    mubGoNearInverse = (uwFlags & kuwGotoNearKeep) == 0 ? 1 : 0;
    const uint8_t ubDepth = mubThinkMethodRecursionDepth;
    // Deep in a chain of thoughts the brain settles for less.
    mfNearRadius = ubDepth < 10 ? fRadius : std::max(0.0f, fRadius * 0.01f * static_cast<float>(100 - ubDepth));
    return GoTo(target, static_cast<uint16_t>(uwFlags | kuwGotoNear), 1.0f);
}

bool RZArtificialIntelligence::GoToButAvoidMotion(RZLocation& target, RZSectorMotionArea* pArea, uint16_t uwFlags,
                                                  float fFactor)
{
    const auto SetCosts = [pArea](float fCost) {
        if (pArea == nullptr)
            return;
        for (int32_t sl = 0; sl < pArea->marrayGates.Size(); ++sl)
            pArea->marrayGates[sl].mpGate->mfExtraCost = fCost;
    };
    SetCosts(kfAvoidedGateCost);
    const bool bAnswer = GoTo(target, uwFlags, fFactor);
    SetCosts(0.0f);
    return bAnswer;
}

void RZArtificialIntelligence::GoSomeStepsToward(RZLocation& target, int16_t swSteps, bool bRun)
{
    const RZLocation position = Position(mpOwner, true);
    KWGeoVector2D v = target - position;
    const float fLargest = MaxComponent(v);
    if (fLargest < 20.0f)
    {
        Answer(*this, mbDeferredReachpoint, EVENT_REACHPOINT);
        return;
    }
    v = v * (static_cast<float>(swSteps) / fLargest);
    uint16_t uwFlags = 0x14;
    if (swSteps < 0)
        uwFlags = 0x16;
    else if (swSteps > 0 && bRun)
        uwFlags = 0x15;
    RZLocation goal = position;
    goal += v;
    GoTo(goal, uwFlags, 1.0f);
}

bool RZArtificialIntelligence::FaceTo(int32_t slDirection, bool bFlag)
{
    RZElementActorNPC& body = *mpOwner;
    if (static_cast<int32_t>(body.GetSprite()->mulHeading) == slDirection && body.mulActionState < 2)
    {
        Answer(*this, mbDeferredDone, EVENT_DONE);
        return true;
    }
    body.Halt();
    auto* pTurn = new RZSequenceElementGeneric(1, bFlag ? kulTurnOther : kulTurn, &body);
    pTurn->SetProperty(kulFieldDirection, slDirection);
    if (body.mpSequenceManager != nullptr)
        body.mpSequenceManager->LaunchSequenceElement(nullptr, 0, pTurn);
    else
        delete pTurn;
    return true;
}

bool RZArtificialIntelligence::FaceTo(const KWGeoVector2D& direction, bool bFlag)
{
    return FaceTo(SectorOf(direction), bFlag);
}

bool RZArtificialIntelligence::Face(const KWGeoPoint2D& point, bool bFlag)
{
    return FaceTo(point - mpOwner->GetSprite()->GetPositionMap(), bFlag);
}

bool RZArtificialIntelligence::Face(const RZLocation& location, float fHeight, bool bFlag)
{
    const RZSprite& sprite = *mpOwner->GetSprite();
    KWGeoVector2D v;
    if (fHeight != -1.0f)
    {
        v = location - sprite.GetPositionMap();
        v.y += fHeight - sprite.GetPosition3D().z;
    }
    else
    {
        const KWGeoPoint3D point = PositionToPoint3D(location, false);
        const KWGeoVector3D& own = sprite.GetPosition3D();
        v = KWGeoVector2D(point.x - own.x, point.y - own.y);
    }
    return FaceTo(v, bFlag);
}

bool RZArtificialIntelligence::Face(RZElement* pElement, bool bFlag)
{
    return Face(Position(pElement, true), pElement->GetSprite()->GetPosition3D().z, bFlag);
}

void RZArtificialIntelligence::SetDirectionTowards(RZElement* pElement, bool bNow)
{
    RZSprite& sprite = *mpOwner->GetSprite();
    const auto ulSector =
        static_cast<uint32_t>(SectorOf(pElement->GetSprite()->GetPositionMap() - sprite.GetPositionMap()));
    sprite.mulGoalHeading = ulSector;
    if (bNow)
        sprite.mulHeading = ulSector;
}

void RZArtificialIntelligence::PointTo(RZLocation location)
{
    RZElementActorNPC& body = *mpOwner;
    const KWGeoPoint3D point = PositionToPoint3D(location, false);
    const KWGeoVector3D& own = body.GetSprite()->GetPosition3D();
    const int32_t slSector = SectorOf(KWGeoVector2D(point.x - own.x, point.y - own.y));
    auto* pSequence = new RZSequence;
    AppendTurn(pSequence, 1, kulTurn, &body, slSector);
    AppendTurn(pSequence, 2, kulPoint, &body, slSector);
    if (body.mpSequenceManager != nullptr)
        body.mpSequenceManager->LaunchSequence(nullptr, 0, pSequence);
    else
        delete pSequence;
}

bool RZArtificialIntelligence::SetPosOnNearSeekPoint(RZLocation& where, float fFactor, float fOffset)
{
    const RZLocation position = Position(mpOwner, true);
    const float fLimit = fFactor * MaxComponent(where - position) + fOffset;
    KWArray<RZSeekPoint*> candidates;
    for (int32_t sl = 0; sl < marraySeekPoints.Size(); ++sl)
    {
        RZSeekPoint* pPoint = marraySeekPoints[sl];
        const float fDistance = MaxComponent(*pPoint - where) + (pPoint->muwLayer != where.muwLayer ? 100.0f : 0.0f);
        if (fDistance < fLimit)
            candidates.InsertLast(pPoint);
    }
    if (candidates.Size() == 0)
        return false;
    const RZSeekPoint* pChosen = candidates[RZAIRandom::Draw() % candidates.Size()];
    where.x = pChosen->x;
    where.y = pChosen->y;
    where.muwLayer = pChosen->muwLayer;
    where.mpSector = pChosen->mpSector;
    return true;
}

void RZArtificialIntelligence::AddSeekPointDirection(RZSeekPointDirection* pDirection)
{
    for (int32_t sl = marraySeekPoints.Size() - 1; sl >= 0; --sl)
        if (marraySeekPoints[sl]->AddIfNear(pDirection))
            return;
    auto* pPoint = new RZSeekPoint;
    pPoint->Create(*pDirection, pDirection->muwLayer, nullptr);
    pPoint->mpSector = pDirection->mpSector;
    pPoint->mDirections.InsertLast(pDirection->mlDirection);
    pPoint->mulIndex = static_cast<uint32_t>(marraySeekPoints.Size());
    marraySeekPoints.InsertLast(pPoint);
}

bool RZArtificialIntelligence::ProposeGoodGrenadeCoverLocation(const KWGeoPoint3D& grenade, RZLocation& result)
{
    // 1.
    const RZProfileObject* pProfile = RZElementsProfileManager::GetInstance().GetObjectProfileForID(kulGrenadeProfile);
    const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    if (pProfile == nullptr || pGrid == nullptr)
        return false;
    const float fDanger = 0.8f * pProfile->mfRange;
    const float fDanger2 = fDanger * fDanger;
    const auto IsSafe = [&](const KWGeoPoint3D& point) {
        const float fX = point.x - grenade.x;
        const float fY = point.y - grenade.y;
        const float fZ = point.z - grenade.z;
        return fX * fX + fY * fY + fZ * fZ > fDanger2 || !pGrid->IsReachable(grenade, point, RZsightObstacleType{1});
    };
    // 2.
    RZElementActorNPC& body = *mpOwner;
    const RZSprite& sprite = *body.GetSprite();
    const KWGeoPoint2D& own = sprite.GetPositionMap();
    const int32_t slEscape = SectorOf(own - KWGeoPoint2D(grenade.x, grenade.y - grenade.z));
    RZLocation here;
    sprite.GetLocation(here);
    // 3.
    for (int32_t sl = 0; sl < marrayCoverPoints.Size(); ++sl)
    {
        const RZCoverPoint& cover = *marrayCoverPoints[sl];
        if (cover.mpSector != here.mpSector)
            continue;
        const KWGeoVector2D v = cover - own;
        if (static_cast<int32_t>(std::sqrt(v.x * v.x + v.y * v.y)) > 200)
            continue;
        if (IsSafe(cover.mGroundPoint))
        {
            result = cover;
            return true;
        }
    }
    // 4.
    static constexpr int32_t kaslTurns[] = {0, 1, -1, 2, -2, 3, -3};
    const KWGeoBoundingBox2D box = sprite.GetMoveBox(body.GetPosture());
    for (const int32_t slTurn : kaslTurns)
    {
        KWGeoVector2D direction;
        direction.SetSector0to15(static_cast<uint8_t>((slEscape + slTurn) & 15), kfSectorRatio);
        for (int32_t slDistance = 200; slDistance >= 0; slDistance -= 25)
        {
            const KWGeoPoint2D point = own + direction * static_cast<float>(slDistance);
            if (!pGrid->IsStraightMovementAuthorized(own, point, here.muwLayer, box))
                continue;
            const RZLocation candidate(point, here.muwLayer, here.mpSector);
            KWGeoPoint3D raised = pGrid->PositionToPoint3D(candidate);
            raised.z += 10.0f;
            if (IsSafe(raised))
            {
                result = candidate;
                return true;
            }
            break;
        }
    }
    // 5.
    return false;
}
