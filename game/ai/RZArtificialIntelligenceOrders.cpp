// The brain's orders to its body: moves, turns and pointing, launched as
// sequences, and the small place-finding services the other orders use.
#include "RZArtificialIntelligence.h"

#include "RZAIPoints.h"

bool RZArtificialIntelligence::GoTo(RZLocation target, uint16_t uwFlags, float /*fFactor*/)
{
    mLastGoToTarget = target;
    muwLastGoToFlags = uwFlags;
    return false;
}

bool RZArtificialIntelligence::GoTo(RZWaypoint* /*pWaypoint*/, uint16_t /*uwFlags*/) { return false; }

bool RZArtificialIntelligence::GoNear(RZLocation /*target*/, float /*fRadius*/, uint16_t /*uwFlags*/) { return false; }

bool RZArtificialIntelligence::GoToButAvoidMotion(RZLocation& /*target*/, RZSectorMotionArea* /*pArea*/,
                                                  uint16_t /*uwFlags*/, float /*fFactor*/)
{
    return false;
}

void RZArtificialIntelligence::GoSomeStepsToward(RZLocation& /*target*/, int16_t /*swSteps*/, bool /*bRun*/) {}

bool RZArtificialIntelligence::FaceTo(int32_t /*slDirection*/, bool /*bFlag*/) { return true; }

bool RZArtificialIntelligence::FaceTo(const KWGeoVector2D& /*direction*/, bool /*bFlag*/) { return true; }

bool RZArtificialIntelligence::Face(const KWGeoPoint2D& /*point*/, bool /*bFlag*/) { return true; }

bool RZArtificialIntelligence::Face(const RZLocation& /*location*/, float /*fHeight*/, bool /*bFlag*/) { return true; }

bool RZArtificialIntelligence::Face(RZElement* /*pElement*/, bool /*bFlag*/) { return true; }

void RZArtificialIntelligence::SetDirectionTowards(RZElement* /*pElement*/, bool /*bNow*/) {}

void RZArtificialIntelligence::PointTo(RZLocation /*location*/) {}

bool RZArtificialIntelligence::SetPosOnNearSeekPoint(RZLocation& /*where*/, float /*fFactor*/, float /*fOffset*/)
{
    return false;
}

void RZArtificialIntelligence::AddSeekPointDirection(RZSeekPointDirection* /*pDirection*/) {}

bool RZArtificialIntelligence::ProposeGoodGrenadeCoverLocation(const KWGeoPoint3D& /*grenade*/, RZLocation& /*result*/)
{
    return false;
}
