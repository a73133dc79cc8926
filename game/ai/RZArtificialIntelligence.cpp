/*
 * Holds what the NPC brains have in common: the texts and script codes of states and stimuli,
 * distances and map positions, route queries, the start of a mission and the choice of a brain by
 * type. The factory's Install makes it the current maker and publishes the addresses of the static
 * point arrays; InitAI later walks the engine's NPCs and starts their brains through InitOneAI.
 * The statics are shared by every brain, and ResetMissionStatics returns the mission's share of
 * them to their starting values. The distance methods read the owner's sprite without a check, so
 * a brain needs its owner before they are called.
 */
#include "RZArtificialIntelligence.h"

#include <cmath>
#include <cstdlib>

#include "KWError.h"
#include "RZAIPoints.h"
#include "RZArtificialMalignity.h"
#include "RZElementActorSoldier.h"
#include "RZStateHuman.h"
#include "RZElementActor.h"
#include "RZGate.h"
#include "RZSectorMotion.h"
#include "RZSightObstacle.h"
#include "RZElementActorNPC.h"
#include "RZElementsEngine.h"
#include "RZGlobalOptions.h"
#include "RZLevelArtificialIntelligence.h"
#include "RZAIPorts.h"
#include "RZArtificialBonhomie.h"

namespace
{
struct Name
{
    // Matched by equality, not used as an index, so a table may have gaps and its rows may stand
    // in any order.
    uint32_t mulValue;
    const char* pszText;
};

// Walks the table from the top and returns the first match, or pszNone when there is none. N is
// deduced from the array, so a new row needs no count to be kept in step.
template <size_t N>
const char* Lookup(const Name (&aTable)[N], uint32_t ulValue, const char* pszNone)
{
    for (const Name& name : aTable)
        if (name.mulValue == ulValue)
            return name.pszText;
    return pszNone;
}

constexpr Name kaSubstates[] = {
    {1, "SUBSTATE-SLEEPING-FOREVER"},
    {2, "SUBSTATE-SLEEPING-UNCONSCIOUS"},
    {3, "SUBSTATE-SLEEPING-UNCONSCIOUS-FROM-START"},
    {4, "SUBSTATE-SLEEPING-AWAKENING"},
    {8, "SUBSTATE-DEFAULT-GOTOPOST"},
    {9, "SUBSTATE-DEFAULT-GOTOPOST-TURN"},
    {10, "SUBSTATE-DEFAULT-GOTOROUTE"},
    {11, "SUBSTATE-DEFAULT-GOTOROUTE-TURN"},
    {12, "SUBSTATE-DEFAULT-ONPOST"},
    {13, "SUBSTATE-DEFAULT-ONPOST-LOOKING-SIDEWARDS"},
    {14, "SUBSTATE-DEFAULT-ENROUTE"},
    {15, "SUBSTATE-DEFAULT-SCRIPT-DRIVEN"},
    {16, "SUBSTATE-DEFAULT-INMACRO"},
    {17, "SUBSTATE-DEFAULT-INMACRO-WAITING-FOR-DONE"},
    {18, "SUBSTATE-DEFAULT-INMACRO-WAITING-QUEUE"},
    {19, "SUBSTATE-DEFAULT-HOME-SWEET-HOME"},
    {20, "SUBSTATE-DEFAULT-SHOWING-OR-HIDING-FIREARM"},
    {21, "SUBSTATE-DEFAULT-ESCORTED"},
    {24, "SUBSTATE-WONDERING-HEARD-STEPS-REACTIONTIME"},
    {25, "SUBSTATE-WONDERING-WATCHING"},
    {26, "SUBSTATE-WONDERING-LOOKING-1"},
    {27, "SUBSTATE-WONDERING-LOOKING-2"},
    {28, "SUBSTATE-WONDERING-LOOKING-3"},
    {29, "SUBSTATE-WONDERING-CIVILIAN-BODY-REACTIONTIME"},
    {30, "SUBSTATE-WONDERING-REPORTER-APPROACHING-NOISE"},
    {31, "SUBSTATE-WONDERING-REPORTER-OBSERVING"},
    {32, "SUBSTATE-WONDERING-REPORTER-APPROACHING-BODY"},
    {33, "SUBSTATE-WONDERING-REPORTER-PHOTOGRAPHING-COMBAT"},
    {34, "SUBSTATE-WONDERING-REPORTER-PHOTOGRAPHING-BODY-FAR"},
    {35, "SUBSTATE-WONDERING-REPORTER-PHOTOGRAPHING-BODY-NEAR"},
    {36, "SUBSTATE-WONDERING-HESITATING-CORNICE"},
    {39, "SUBSTATE-SEEKING-HEARDNOISE-REACTIONTIME"},
    {40, "SUBSTATE-SEEKING-SEEKPOINT"},
    {41, "SUBSTATE-SEEKING-SEEKPOINT-WATCHING"},
    {42, "SUBSTATE-SEEKING-BODY-REACTIONTIME"},
    {43, "SUBSTATE-SEEKING-BODY"},
    {44, "SUBSTATE-SEEKING-BODY-LOOKING-DEAD-BODY"},
    {45, "SUBSTATE-SEEKING-BODY-AWAKENING-SLEEPER"},
    {46, "SUBSTATE-SEEKING-JUST-WATCHING"},
    {47, "SUBSTATE-SEEKING-ALERT-REACTIONTIME"},
    {48, "SUBSTATE-SEEKING-FRIENDINTROUBLE-REACTIONTIME"},
    {49, "SUBSTATE-SEEKING-RUNNING-TO-FAR-END-OF-CORNICE"},
    {50, "SUBSTATE-SEEKING-RUNNING-TO-NEAR-END-OF-CORNICE"},
    {51, "SUBSTATE-SEEKING-INTERCEPTING-ON-CORNICE"},
    {52, "SUBSTATE-SEEKING-TAKING-OBJECT"},
    {53, "SUBSTATE-SEEKING-BROKEN-AQUARIUM-REACTIONTIME"},
    {54, "SUBSTATE-SEEKING-BROKEN-AQUARIUM"},
    {55, "SUBSTATE-SEEKING-BROKEN-AQUARIUM-WATCHING"},
    {56, "SUBSTATE-SEEKING-SURROUNDING-ENEMY"},
    {59, "SUBSTATE-ATTACKING-REACTIONTIME-TURNING"},
    {60, "SUBSTATE-ATTACKING-REACTIONTIME"},
    {61, "SUBSTATE-ATTACKING-REACTIONTIME-RUNNING"},
    {62, "SUBSTATE-ATTACKING-SHOOTING"},
    {63, "SUBSTATE-ATTACKING-SHOOTING-PAUSE"},
    {64, "SUBSTATE-ATTACKING-LOADING"},
    {65, "SUBSTATE-ATTACKING-RISING-FIREARM"},
    {66, "SUBSTATE-ATTACKING-RISING-CLUB"},
    {67, "SUBSTATE-ATTACKING-CHARGING-CLUB"},
    {68, "SUBSTATE-ATTACKING-GUARD-WAITING-CLUB"},
    {69, "SUBSTATE-ATTACKING-HITTING-CLUB"},
    {70, "SUBSTATE-ATTACKING-HITTING-FIREARM"},
    {71, "SUBSTATE-ATTACKING-RUNNING-TO-COVER"},
    {72, "SUBSTATE-ATTACKING-COVERING"},
    {73, "SUBSTATE-ATTACKING-SHOOTING-FROM-COVER"},
    {74, "SUBSTATE-ATTACKING-SHOOTING-FROM-COVER-PAUSE"},
    {75, "SUBSTATE-ATTACKING-LEAVING-COVER"},
    {76, "SUBSTATE-ATTACKING-WAITING-BECAUSE-FRIEND-IN-LINE-OF-FIRE"},
    {77, "SUBSTATE-ATTACKING-LAUNCHING-GRENADE"},
    {78, "SUBSTATE-ATTACKING-APPROACHING-CORNICE"},
    {79, "SUBSTATE-ATTACKING-WAITING-CORNICE"},
    {80, "SUBSTATE-ATTACKING-APPROACHING"},
    {81, "SUBSTATE-ATTACKING-GRENADEALERT-REACTIONTIME"},
    {82, "SUBSTATE-ATTACKING-GRENADEALERT-RUNNING"},
    {83, "SUBSTATE-ATTACKING-GRENADEALERT-COVERING"},
    {84, "SUBSTATE-ATTACKING-GRENADEALERT-LEAVING-COVER"},
    {85, "SUBSTATE-ATTACKING-GRENADEALERT-LEAVING-COVER-TURN"},
    {86, "SUBSTATE-ATTACKING-GRENADEALERT-APPROACHING"},
    {87, "SUBSTATE-ATTACKING-GRENADEALERT-TAKING"},
    {88, "SUBSTATE-ATTACKING-GRENADEALERT-THROWING"},
    {89, "SUBSTATE-ATTACKING-REACTIONTIME-CIVILIAN-TO-KILL"},
    {90, "SUBSTATE-ATTACKING-RUNNING-TO-BETTER-POSITION"},
    {91, "SUBSTATE-ATTACKING-RUNNING-TO-BETTER-POSITION-TURN"},
    {92, "SUBSTATE-ATTACKING-TAKING-OBJECT"},
    {93, "SUBSTATE-ATTACKING-DUMMY-BEHAVIOUR"},
    {96, "SUBSTATE-MENACING-ARRESTING-ENEMY"},
    {97, "SUBSTATE-MENACING-ARRESTED-ENEMY"},
    {100, "SUBSTATE-FLEEING-LOOKING-HORRIFIED-BEFORE-FLEEING"},
    {101, "SUBSTATE-FLEEING-RUN-TO-HIDE"},
    {102, "SUBSTATE-FLEEING-RUN-TO-DOOR"},
    {103, "SUBSTATE-FLEEING-HIDING"},
    {104, "SUBSTATE-FLEEING-HIDING-ON-FLEE-POINT"},
    {105, "SUBSTATE-FLEEING-RUN-FOR-HELP"},
    {106, "SUBSTATE-FLEEING-ALERTING"},
    {107, "SUBSTATE-FLEEING-PANIC"},
    {108, "SUBSTATE-FLEEING-RUN-TO-GET-NEW-WEAPONS"},
    {111, "SUBSTATE-SURRENDERING-HANDS-UP"},
};

// Names and script codes of the stimulus types, by value; type 8 has a code
// but no name.
struct StimulusRow
{
    // May be null, so it has to be tested before a std::string is built from it.
    const char* pszName;
    // Differs from the row's index as soon as type 8 has taken its place: type 9, EVENT-SEESBODY,
    // has code 8.
    int32_t slCode;
};
// Indexed directly by stimulus type, so position is meaning: a row inserted or removed in the
// middle would shift the name and code of every type after it. New types go at the end, in the
// order of their enumerators.
constexpr StimulusRow kaStimuli[] = {
    {"EVENT-VIEW", 0},
    {"EVENT-OUTOFVIEW", 1},
    {"EVENT-HEAR", 2},
    {"EVENT-REACHPOINT", 3},
    {"EVENT-COULDNT-REACHPOINT", 4},
    {"EVENT-DONE", 5},
    {"EVENT-IMPOSSIBLE", 6},
    {"EVENT-TIMER", 7},
    {nullptr, 56},
    {"EVENT-SEESBODY", 8},
    {"EVENT-SEESOBJECT", 9},
    {"EVENT-SEESFRIENDINTROUBLE", 11},
    {"EVENT-FITAGAIN", 12},
    {"EVENT-GOTHIT", 13},
    {"EVENT-LOSE-CONSCIOUSNESS", 14},
    {"EVENT-AFTER-SCRIPT-GO-ON", 19},
    {"EVENT-RETURN-TO-DUTY", 20},
    {"EVENT-PANIC", 21},
    {"CALL-ALERT", 33},
    {"CALL-LOOKTHERE", 41},
    {"EVENT-STOP", -2},
    {"EVENT-ENEMY-RISES-WEAPON", 53},
    {"EVENT-ESCORT-START", 54},
    {"EVENT-ESCORT-END", 55},
    {"CALL-GRENADE", 57},
    {"EVENT-CORNICE-PROXIMITY-ALERT", 58},
    {"EVENT-VIEW-CIVILIAN-TO-KILL", 59},
    {"EVENT-HANDCUFFED", 60},
    {"EVENT-SEES-BROKEN-AQUARIUM", 61},
};
// Doubles as the bound for both lookups, so it follows the table by itself; the last valid type is
// one less.
constexpr uint32_t kulStimulusTypes = sizeof(kaStimuli) / sizeof(kaStimuli[0]);

// Soldier remarks 0-20, civilian remarks 21-27.
constexpr const char* kapszRemarks[] = {
    "Qui va là?",
    "Die!",
    "Go to hell...",
    "Eat this!",
    "Grenade!",
    "Alert!",
    "Uh-oh...",
    "Don't shoot! I've got a family!",
    "Don't move!",
    "I warned you!",
    "Come back!",
    "What's he doing?",
    "Wake up!",
    "But... He's dead!",
    "Never mind.",
    "Where are these bastards?",
    "What's this?",
    "It's broken!",
    "Ough!",
    "Aaaaagh...",
    "Blablabla",
    "Don't shoot! I've got a family!",
    "Aaaaaaaaaaaaaaaaa!",
    "To be or not to be...",
    "Ough!",
    "Alert!",
    "Aaaagh...",
    "Blablabla",
};
// The bound that RemarkToString tests before it indexes the texts; 28 remarks, so 27 is the last
// valid one.
constexpr uint32_t kulRemarks = sizeof(kapszRemarks) / sizeof(kapszRemarks[0]);

// Script codes by state: attacking, menacing and fleeing are numbered
// otherwise by the scripts.
constexpr int32_t kaslStateCodes[] = {0, 1, 2, 3, 6, 4, 5, 7};

// The map's vertical foreshortening undone: 1 / 0.81915206.
constexpr float kfYStretch = 1.2207745f;
}  // namespace

// ---- Statics ------------------------------------------------------------------------------

uint8_t RZArtificialIntelligence::mubThinkMethodRecursionDepth = 0;
// The arrays own their points. Install hands out the addresses of the arrays themselves, so points
// added through those pointers land here.
KWArrayAutoDelete<RZSeekPoint*> RZArtificialIntelligence::marraySeekPoints;
KWArrayAutoDelete<RZCoverPoint*> RZArtificialIntelligence::marrayCoverPoints;
// The one point array that ResetMissionStatics empties.
KWArrayAutoDelete<RZPointWeaponStock*> RZArtificialIntelligence::marrayWeaponStockPoints;
std::atomic<uint16_t> RZArtificialIntelligence::muwGreenAlertSoldiers{0};
RZalert RZArtificialIntelligence::mCurrentOverallAlertStatus = ALERT_GREEN;
RZalert RZArtificialIntelligence::mCurrentOverallVillainAlertStatus = ALERT_GREEN;
// Returned to 0 by ResetMissionStatics, so no count carries over into the next mission.
int32_t RZArtificialIntelligence::mslDistributeMenToDoorCounter = 0;
bool RZArtificialIntelligence::mbRunToOtherEndOfCorniceToInterceptEnemy = false;
uint16_t RZArtificialIntelligence::muwCurrentSpeechVariant = 0;
uint32_t RZArtificialIntelligence::mtimeSavedRandomSeedValue = 0;
bool RZArtificialIntelligence::mbFreeze = false;
bool RZArtificialIntelligence::mbSpeechDisplay = false;
// Overwritten with the global option at the end of InitAI, so a value set before that does not
// last.
bool RZArtificialIntelligence::mbAttributeDisplay = false;

// ---- Construction ------------------------------------------------------------------------

RZArtificialIntelligence::RZArtificialIntelligence()
{
    // The fields are written directly instead of through SetState: that is virtual, and during
    // construction a call would not reach the derived brain's version.
    mulState = AISTATE_DEFAULT;
    mulSubstate = SUBSTATE_DEFAULT_ONPOST;
    // The timer's substate starts equal to the brain's own, so the two agree before any timer has
    // been launched.
    mEventTimer.mulSubstate = SUBSTATE_DEFAULT_ONPOST;
    maslRecordWords[0] = -1;
    maslRecordWords[1] = -1;
}

RZArtificialIntelligence::~RZArtificialIntelligence() = default;

// ---- Vocabularies ------------------------------------------------------------------------

std::string RZArtificialIntelligence::RemarkToString(RZremark remark)
{
    // The bound is tested first, so a remark of 28 or more yields the dotted placeholder instead
    // of a read past the table.
    return remark < kulRemarks ? kapszRemarks[remark] : " ........... ";
}

std::string RZArtificialIntelligence::SubstateToString(RZsubstate substate)
{
    return Lookup(kaSubstates, substate, "SUBSTATE-???");
}

std::string RZArtificialIntelligence::StimulusToString(RZstimulusType type)
{
    // The order matters: the range test short-circuits, so the table is read only for a valid
    // type. The null test then catches type 8, which has a code but no name.
    if (type >= kulStimulusTypes || kaStimuli[type].pszName == nullptr)
        return "EVENT-???";
    return kaStimuli[type].pszName;
}

std::string RZArtificialIntelligence::DecisionToString(RZdecision decision)
{
    // DECISION_CASSOS is the only decision with a text here; any other gives the placeholder.
    return decision == DECISION_CASSOS ? "DECISION-CASSOS" : "DECISION-???";
}

int32_t RZArtificialIntelligence::AIStateCode(RZaIState state)
{
    // The state is the index: state 4 gives 6, state 5 gives 4 and state 6 gives 5, while 0 to 3
    // and 7 map to themselves. A state past the table gives -2.
    return state < sizeof(kaslStateCodes) / sizeof(kaslStateCodes[0]) ? kaslStateCodes[state] : -2;
}

int32_t RZArtificialIntelligence::StimulusScriptCode(RZstimulusType type)
{
    // An unknown type gives -2, which is also the code of EVENT-STOP, so a caller cannot tell the
    // two apart by the code alone.
    return type < kulStimulusTypes ? kaStimuli[type].slCode : -2;
}

// ---- Small utilities --------------------------------------------------------------------

uint32_t RZArtificialIntelligence::GetBoredTime() { return static_cast<uint32_t>(RZAIRandom::Draw() % 70 + 70); }

// Interpolates from slA at 0 percent to slB at 100. The percentage is not clamped, so more than
// 100 goes beyond slB.
int32_t RZArtificialIntelligence::ValueBetween(int32_t slA, int32_t slB, uint32_t ulPercent)
{
    // The difference and the percentage are converted separately: multiplied as integers, a
    // negative difference would turn unsigned and wrap. slB may therefore be less than slA, but
    // the difference itself must fit an int32_t.
    const double dValue = static_cast<double>(slA) +
                          static_cast<double>(slB - slA) * static_cast<double>(ulPercent) * 0.01;
    // The cast drops the fraction towards zero: from 10 to 20 at 25 percent is 12.5, which gives
    // 12.
    return static_cast<int32_t>(dValue);
}

bool RZArtificialIntelligence::IsFriend(RZElementActorHuman* pHuman) const
{
    // Friendship is nothing more than an equal camp. The owner passes its own test, and a missing
    // human or owner gives false.
    return pHuman != nullptr && mpOwner != nullptr && pHuman->GetCamp() == mpOwner->GetCamp();
}

// Leaves out the root, so compare it with a squared range. Neither the owner nor the element is
// checked for null.
float RZArtificialIntelligence::SquareDistance(RZElement* pElement) const
{
    const KWGeoVector3D& own = mpOwner->GetSprite()->GetPosition3D();
    const KWGeoVector3D& other = pElement->GetSprite()->GetPosition3D();
    const float fX = other.x - own.x;
    // Map y is foreshortened, so it is stretched before it is mixed with x and z: 100 units of y
    // count as about 122. Without this, ranges would reach too far up and down the map.
    const float fY = (other.y - own.y) * kfYStretch;
    const float fZ = other.z - own.z;
    return fX * fX + fY * fY + fZ * fZ;
}

float RZArtificialIntelligence::Distance(RZElement* pElement) const { return std::sqrt(SquareDistance(pElement)); }

// Takes the largest of the three axis offsets, so a fixed range describes a box and not a sphere.
// For offsets of 30, 40 and 10 the stretched y is about 48.8, which is the result, where Distance
// would give about 58.2. It never exceeds Distance.
float RZArtificialIntelligence::MaxNormDistance(RZElement* pElement) const
{
    const KWGeoVector3D& own = mpOwner->GetSprite()->GetPosition3D();
    const KWGeoVector3D& other = pElement->GetSprite()->GetPosition3D();
    const float fX = std::fabs(other.x - own.x);
    const float fY = std::fabs((other.y - own.y) * kfYStretch);
    const float fZ = std::fabs(other.z - own.z);
    return std::max(fX, std::max(fY, fZ));
}

RZLocation RZArtificialIntelligence::Position(RZElement* pElement, bool bFarSide)
{
    RZLocation location;
    pElement->GetSprite()->GetLocation(location);
    // The layer is unsigned, so a negative one shows up as a large number: 65535 reads as -1
    // through the cast and becomes layer 0.
    if (static_cast<int16_t>(location.muwLayer) < 0)
        location.muwLayer = 0;
    // Without bFarSide the caller gets where the element stands now, even in the middle of a door.
    if (!bFarSide)
        return location;
    // An actor in a door is already on its way to the other side: that is
    // where the brain must look for it.
    const auto* pActor = dynamic_cast<RZElementActor*>(pElement);
    const RZSprite* pSprite = pElement->GetSprite();
    // The gate is tested as well as the passing, since it is dereferenced next. The sprite's saved
    // flag picks the end: set means the first location, clear the second.
    if (pActor != nullptr && pActor->IsPassingDoor() && pSprite->mpGate != nullptr)
        location = pSprite->mbSavedFlag1 != 0 ? pSprite->mpGate->mLocationFirst : pSprite->mpGate->mLocationSecond;
    return location;
}

namespace
{
// The height of the ground under (x, y) in a walkable area, looked up at
// the given point; 0 off every projection area.
float GroundHeight(const RZSector* pSector, const KWGeoPoint2D& lookup, const KWGeoPoint2D& point)
{
    // Both bits must be set, hence the comparison with the whole mask; a plain non-zero test would
    // accept a sector with only one. The cast below relies on this test.
    if (pSector == nullptr || (pSector->mType & (RZSectorType::kWalkable | RZSectorType::kMotionMap)) !=
                                  (RZSectorType::kWalkable | RZSectorType::kMotionMap))
        return 0.0f;
    const RZSightObstacle* pArea = static_cast<const RZSectorMotionArea*>(pSector)->GetProjectionArea(lookup);
    if (pArea == nullptr)
        return 0.0f;
    const KWGeoPlane3D& top = pArea->mTopPlane;
    // The plane is given over the raised y, that is y + h, so h stands on both sides: h = A*x +
    // B*(y + h) + C. Solved for h, this gives the division by 1 - B. With A 0, B 0.5, C 10 and y
    // 100 it is 60 / 0.5 = 120, and indeed 0.5 * 220 + 10 = 120. B must not be 1.
    return (top.GetB() * point.y + top.GetA() * point.x + top.GetC()) / (1.0f - top.GetB());
}
}  // namespace

KWGeoPoint3D RZArtificialIntelligence::PositionToPoint3D(const RZLocation& location, bool /*bFlag*/)
{
    const RZSector* pSector = location.mpSector;
    float fHeight = 0.0f;
    // Buildings are split off first, because their height comes from a gate and not from a
    // projection area of their own.
    if (pSector != nullptr && (pSector->mType & RZSectorType::kBuilding) != 0)
    {
        // A building has no ground of its own: near a door it lends the
        // ground outside, elsewhere it is flat.
        const auto* pBuilding = static_cast<const RZSectorMotionArea*>(pSector);
        for (int32_t sl = 0; sl < pBuilding->marrayGates.Size(); ++sl)
        {
            const RZSectorMotionArea::Gate& gate = pBuilding->marrayGates.Get(sl);
            // The flag tells which end of the gate is compared with the location.
            const RZLocation& end = gate.mbSecondEnd ? gate.mpGate->mLocationSecond : gate.mpGate->mLocationFirst;
            // Near means within 20 map units on each axis, the limit included: a square around the
            // gate's end, in raw map units without the y stretch.
            if (std::fabs(end.x - location.x) <= 20.0f && std::fabs(end.y - location.y) <= 20.0f)
            {
                const RZLocation& second = gate.mpGate->mLocationSecond;
                // The area is looked up at the gate's second end, because the location itself lies
                // indoors, but the plane is evaluated at the location. If the second end lies in
                // this same building, nothing is lent and the height stays 0.
                if (second.mpSector != pSector)
                    fHeight = GroundHeight(second.mpSector, second, location);
                // The first near gate settles the matter, even when it lent no height; later gates
                // are not tried.
                break;
            }
        }
    }
    else
        fHeight = GroundHeight(pSector, location, location);
    // The height goes into y as well as z, which is the raised y that GroundHeight solved for: y
    // 100 with height 120 becomes y 220, z 120.
    return KWGeoPoint3D(location.x, location.y + fHeight, fHeight);
}

// Reads the sprite at the moment of the call; no earlier sighting is kept here. Sector and layer
// come from the sprite's location, while x and y are replaced by those of its 3D position.
RZLocation RZArtificialIntelligence::LastKnownPosition(RZElement* pElement)
{
    RZLocation location;
    pElement->GetSprite()->GetLocation(location);
    const KWGeoVector3D& position = pElement->GetSprite()->GetPosition3D();
    location.x = position.x;
    location.y = position.y;
    return location;
}

// ---- The route ----------------------------------------------------------------------------

bool RZArtificialIntelligence::IsWaitingAtThisWaypoint(const RZWaypoint* pWaypoint) const
{
    // Only substates that belong to following a route count. A brain on its post or in any other
    // state may still have a route cursor, and that must not block the waypoint.
    switch (mCurrentSubstate)
    {
    case SUBSTATE_DEFAULT_GOTOROUTE:
    case SUBSTATE_DEFAULT_GOTOROUTE_TURN:
    case SUBSTATE_DEFAULT_ENROUTE:
    case SUBSTATE_DEFAULT_INMACRO:
    case SUBSTATE_DEFAULT_INMACRO_WAITING_FOR_DONE:
    case SUBSTATE_DEFAULT_INMACRO_WAITING_QUEUE:
        break;
    default:
        return false;
    }
    // An empty route, or a cursor past its end, waits nowhere.
    return pWaypoint != nullptr && mPath.GetHikingWaypoint(mPath.GetCurrentWaypointIndex()) == pWaypoint;
}

bool RZArtificialIntelligence::IsAnyNPCWaitingAtMyNextWaypoint() const
{
    // At the end of a route there may be no next waypoint, and then nobody can be in the way.
    const RZWaypoint* pNext = mPath.LookupNextWaypoint();
    if (pNext == nullptr)
        return false;
    const KWList<RZElementActorHuman*>& npcs = RZElementsEngine::Get().GetNPCs();
    // Asks the NPCs one by one and stops at the first that waits there. Humans that are not NPCs,
    // or whose brain is of another class, drop out at the casts.
    for (int32_t sl = 0; sl < npcs.Size(); ++sl)
        if (auto* pNPC = dynamic_cast<RZElementActorNPC*>(npcs.Get(sl)))
            if (auto* pBrain = dynamic_cast<const RZArtificialIntelligence*>(&pNPC->GetBrain()))
                if (pBrain->IsWaitingAtThisWaypoint(pNext))
                    return true;
    return false;
}

// ---- Mission start and reset ------------------------------------------------------------

void RZArtificialIntelligence::InitAI()
{
    // Cleared before any brain starts, as the counter is shared by all of them.
    mubThinkMethodRecursionDepth = 0;
    mbGoldenEyeMode = gGlobalOptions.mbInvisiblePCs;
    // Before the NPCs start, so that their routes already lead indoors.
    if (RZHikingGuide::mpInstance != nullptr)
        RZHikingGuide::mpInstance->BeamDoorWaypointsIntoHouses();
    // Brains start in list order, so an InitOneAI cannot count on the brains further down the list
    // being ready.
    const KWList<RZElementActorHuman*>& npcs = RZElementsEngine::Get().GetNPCs();
    for (int32_t sl = 0; sl < npcs.Size(); ++sl)
        if (auto* pNPC = dynamic_cast<RZElementActorNPC*>(npcs.Get(sl)))
            if (auto* pBrain = dynamic_cast<RZArtificialIntelligence*>(&pNPC->GetBrain()))
                pBrain->InitOneAI();
    mbAttributeDisplay = gGlobalOptions.mbAIAttributeDisplay;
}

// Puts the body into the posture named by its start animation and sets a matching state. Answers
// true when the actor simply stands, which includes an unsupported animation, and false when a
// posture was imposed on the body.
bool RZArtificialIntelligence::InitState(bool bWithWeapon)
{
    // The value for plain standing; cases 7, 422 and 425 replace it with their own animation
    // number.
    mulPostAction = 4;
    mubClearedByNewPost = 0;
    RZElementActorNPC& body = *mpBrainOwner;
    // Does nothing for a body that is not a soldier, so the cases can call it without asking. Only
    // the standing cases and case 7 do so.
    auto takeWeapon = [&]() {
        if (!bWithWeapon)
            return;
        if (auto* pSoldier = dynamic_cast<RZElementActorSoldier*>(&body))
            pSoldier->InitializeWithWeaponInHand();
    };
    const uint32_t ulAction = body.mulStartAnimation;
    switch (ulAction)
    {
    case 0:
    case 1:
    case 4:
        SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST);
        // GetBoredTime adds 70 to the remainder of a random draw by 70: a draw of 145 gives 5 + 70
        // = 75 ticks.
        LaunchTimer(GetBoredTime());
        takeWeapon();
        return true;
    // Unlike the plain standing cases, this one launches no bored timer.
    case 7:
        SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST);
        body.SetStates(2, 0);
        body.Wait(600);
        mulPostAction = 7;
        takeWeapon();
        return false;
    case 373:
        // The FROM_START substate sets this sleeper apart from one knocked out during play, who
        // has a substate of its own.
        SetState(AISTATE_SLEEPING, SUBSTATE_SLEEPING_UNCONSCIOUS_FROM_START);
        body.Hurt(0, 300, nullptr, nullptr);
        body.SetStates(5, 0);
        body.Wait(600);
        return false;
    case 374:
        SetState(AISTATE_SLEEPING, SUBSTATE_SLEEPING_FOREVER);
        // The body's life must agree with the brain's SLEEPING_FOREVER, so the points are set to 0
        // directly, without going through Hurt. The human state may be absent.
        if (body.mpStateHuman != nullptr)
            body.mpStateHuman->mslLifePoints = 0;
        body.SetStates(8, 0);
        body.Wait(600);
        return false;
    case 422:
        SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST);
        LaunchTimer(GetBoredTime());
        body.SetStates(3, 0);
        body.Wait(600);
        mulPostAction = 422;
        return false;
    case 425:
        // On post like case 422, but with no bored timer and a longer wait, 634 instead of 600.
        SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST);
        body.SetStates(15, 0);
        body.Wait(634);
        mulPostAction = 425;
        return false;
    default:
    {
        // The actor still gets a valid state and a timer, so an unsupported animation costs a
        // report, not a dead brain.
        SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST);
        LaunchTimer(GetBoredTime());
        // The position goes into the report so that the actor can be found on the map.
        const KWGeoPoint2D& position = body.GetSprite()->GetPositionMap();
        KWError(false, __FILE__, __LINE__, "Actor at (%f, %f): Initial action %u not supported by AI.",
                static_cast<double>(position.x), static_cast<double>(position.y), ulAction);
        return true;
    }
    }
}

// Clears what would leak from one mission into the next. Seek points, cover points, the speech
// variant, the saved random seed and the display flags are left as they are.
void RZArtificialIntelligence::ResetMissionStatics()
{
    // Weapon stocks hold their points; only a "WPSP" chunk would empty them.
    marrayWeaponStockPoints.Destroy();
    // The three counters and the two overall alert levels are reset together, since levels left
    // from the last mission would not fit counts of 0.
    muwGreenAlertSoldiers = 0;
    muwYellowAlertSoldiers = 0;
    muwRedAlertSoldiers = 0;
    mCurrentOverallAlertStatus = ALERT_GREEN;
    mCurrentOverallVillainAlertStatus = ALERT_GREEN;
    mslDistributeMenToDoorCounter = 0;
    mbRunToOtherEndOfCorniceToInterceptEnemy = false;
    // Records expire by frame, and the next mission's frames start again at 0.
    ClearForbiddenRemarks();
}

// ---- The factory -----------------------------------------------------------------------------

RZArtificialIntelligenceFactory::~RZArtificialIntelligenceFactory() { Uninstall(); }

RZElementsArtificialIntelligence* RZArtificialIntelligenceFactory::MakeBrain(uint32_t ulType)
{
    // An installed maker is asked first and may decline with null; the choice then passes to the
    // soldier brains, the civilian brain and at last the base class. The order decides who wins
    // when several could serve a type.
    if (mpfnMaker != nullptr)
        if (RZArtificialIntelligence* pBrain = mpfnMaker(ulType))
            return pBrain;
    if (RZArtificialIntelligence* pBrain = MakeSoldierBrain(ulType))
        return pBrain;
    // Only the low five bits hold the kind of element; higher bits are masked off, so they do not
    // affect the choice.
    if ((ulType & 0x1F) == RZElementType::kCivilian)
        return new RZArtificialBonhomie;
    // The qualified name calls the base version directly; a virtual call would come back here
    // without end.
    return RZElementsArtificialIntelligence::MakeBrain(ulType);
}

namespace
{
// Has static storage, so the pointer that Install publishes needs no delete.
RZLevelArtificialIntelligence gLevelAI;
}  // namespace

void RZArtificialIntelligenceFactory::Install()
{
    mpAI = this;
    RZLevelArtificialIntelligence::mpAI = &gLevelAI;
    // The addresses of the arrays are passed, not copies, so the level code and the brains work on
    // the same points.
    RZLevelArtificialIntelligence::mparrayCoverPoints = &RZArtificialIntelligence::marrayCoverPoints;
    RZLevelArtificialIntelligence::mparrayWeaponStockPoints = &RZArtificialIntelligence::marrayWeaponStockPoints;
    RZLevelArtificialIntelligence::mparraySeekPoints = &RZArtificialIntelligence::marraySeekPoints;
}

void RZArtificialIntelligenceFactory::Uninstall()
{
    // Only the factory now in place may withdraw. The destructor calls this too, so without the
    // test the end of a replaced factory would remove its successor.
    if (mpAI != this)
        return;
    mpAI = nullptr;
    // The level's own arrays serve again.
    RZLevelArtificialIntelligence::mpAI = nullptr;
}
