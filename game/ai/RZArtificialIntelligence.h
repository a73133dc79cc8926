// The brain of a non-player character: a state machine that admits, queues,
// refuses or defers the stimuli of its body, of scripts and of other brains,
// keeps two timers that stand still while it is held, and logs in the AI's
// vocabularies. The soldier's and the civilian's brains derive from it. The
// body owns it through the elements' brain port and keeps in the port the
// state it reads and drives every tick (state, substate, lock bytes, timers,
// the queue); the brain names those fields as it knows them. Vocabularies
// and the data model live in RZArtificialIntelligence.cpp, the think cycle
// in RZArtificialIntelligenceThink.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

#include "KWArray.h"
#include "KWGeoPoint2D.h"
#include "KWGeo3D.h"
#include "KWList.h"
#include "RZElementActorNPC.h"
#include "RZElementsArtificialIntelligence.h"
#include "RZLocation.h"
#include "RZPath.h"
#include "RZStimulus.h"

class KWDrawManager;
class RZCoverPoint;
class RZElementActorHuman;
class RZElementTarget;
class RZGate;
class RZPointWeaponStock;
class RZSeekPoint;

// AI states; AIStateCode gives the numbers scripts use.
enum RZaIState : uint32_t
{
    AISTATE_SLEEPING = 0,
    AISTATE_DEFAULT = 1,
    AISTATE_WONDERING = 2,
    AISTATE_SEEKING = 3,
    AISTATE_ATTACKING = 4,
    AISTATE_MENACING = 5,
    AISTATE_FLEEING = 6,
    AISTATE_SURRENDERING = 7,
};

// Substates in blocks per state (their names: SubstateToString). Value 5 has
// no name: handcuffed.
enum RZsubstate : uint32_t
{
    SUBSTATE_SLEEPING_FOREVER = 1,
    SUBSTATE_SLEEPING_UNCONSCIOUS = 2,
    SUBSTATE_SLEEPING_UNCONSCIOUS_FROM_START = 3,
    SUBSTATE_SLEEPING_AWAKENING = 4,
    SUBSTATE_SLEEPING_HANDCUFFED = 5,
    SUBSTATE_DEFAULT_GOTOPOST = 8,
    SUBSTATE_DEFAULT_GOTOPOST_TURN = 9,
    SUBSTATE_DEFAULT_GOTOROUTE = 10,
    SUBSTATE_DEFAULT_GOTOROUTE_TURN = 11,
    SUBSTATE_DEFAULT_ONPOST = 12,
    SUBSTATE_DEFAULT_ONPOST_LOOKING_SIDEWARDS = 13,
    SUBSTATE_DEFAULT_ENROUTE = 14,
    SUBSTATE_DEFAULT_SCRIPT_DRIVEN = 15,
    SUBSTATE_DEFAULT_INMACRO = 16,
    SUBSTATE_DEFAULT_INMACRO_WAITING_FOR_DONE = 17,
    SUBSTATE_DEFAULT_INMACRO_WAITING_QUEUE = 18,
    SUBSTATE_DEFAULT_HOME_SWEET_HOME = 19,
    SUBSTATE_DEFAULT_SHOWING_OR_HIDING_FIREARM = 20,
    SUBSTATE_DEFAULT_ESCORTED = 21,
    SUBSTATE_WONDERING_HEARD_STEPS_REACTIONTIME = 24,
    SUBSTATE_WONDERING_WATCHING = 25,
    SUBSTATE_WONDERING_LOOKING_1 = 26,
    SUBSTATE_WONDERING_LOOKING_2 = 27,
    SUBSTATE_WONDERING_LOOKING_3 = 28,
    SUBSTATE_WONDERING_CIVILIAN_BODY_REACTIONTIME = 29,
    SUBSTATE_WONDERING_REPORTER_APPROACHING_NOISE = 30,
    SUBSTATE_WONDERING_REPORTER_OBSERVING = 31,
    SUBSTATE_WONDERING_REPORTER_APPROACHING_BODY = 32,
    SUBSTATE_WONDERING_REPORTER_PHOTOGRAPHING_COMBAT = 33,
    SUBSTATE_WONDERING_REPORTER_PHOTOGRAPHING_BODY_FAR = 34,
    SUBSTATE_WONDERING_REPORTER_PHOTOGRAPHING_BODY_NEAR = 35,
    SUBSTATE_WONDERING_HESITATING_CORNICE = 36,
    SUBSTATE_SEEKING_HEARDNOISE_REACTIONTIME = 39,
    SUBSTATE_SEEKING_SEEKPOINT = 40,
    SUBSTATE_SEEKING_SEEKPOINT_WATCHING = 41,
    SUBSTATE_SEEKING_BODY_REACTIONTIME = 42,
    SUBSTATE_SEEKING_BODY = 43,
    SUBSTATE_SEEKING_BODY_LOOKING_DEAD_BODY = 44,
    SUBSTATE_SEEKING_BODY_AWAKENING_SLEEPER = 45,
    SUBSTATE_SEEKING_JUST_WATCHING = 46,
    SUBSTATE_SEEKING_ALERT_REACTIONTIME = 47,
    SUBSTATE_SEEKING_FRIENDINTROUBLE_REACTIONTIME = 48,
    SUBSTATE_SEEKING_RUNNING_TO_FAR_END_OF_CORNICE = 49,
    SUBSTATE_SEEKING_RUNNING_TO_NEAR_END_OF_CORNICE = 50,
    SUBSTATE_SEEKING_INTERCEPTING_ON_CORNICE = 51,
    SUBSTATE_SEEKING_TAKING_OBJECT = 52,
    SUBSTATE_SEEKING_BROKEN_AQUARIUM_REACTIONTIME = 53,
    SUBSTATE_SEEKING_BROKEN_AQUARIUM = 54,
    SUBSTATE_SEEKING_BROKEN_AQUARIUM_WATCHING = 55,
    SUBSTATE_SEEKING_SURROUNDING_ENEMY = 56,
    SUBSTATE_ATTACKING_REACTIONTIME_TURNING = 59,
    SUBSTATE_ATTACKING_REACTIONTIME = 60,
    SUBSTATE_ATTACKING_REACTIONTIME_RUNNING = 61,
    SUBSTATE_ATTACKING_SHOOTING = 62,
    SUBSTATE_ATTACKING_SHOOTING_PAUSE = 63,
    SUBSTATE_ATTACKING_LOADING = 64,
    SUBSTATE_ATTACKING_RISING_FIREARM = 65,
    SUBSTATE_ATTACKING_RISING_CLUB = 66,
    SUBSTATE_ATTACKING_CHARGING_CLUB = 67,
    SUBSTATE_ATTACKING_GUARD_WAITING_CLUB = 68,
    SUBSTATE_ATTACKING_HITTING_CLUB = 69,
    SUBSTATE_ATTACKING_HITTING_FIREARM = 70,
    SUBSTATE_ATTACKING_RUNNING_TO_COVER = 71,
    SUBSTATE_ATTACKING_COVERING = 72,
    SUBSTATE_ATTACKING_SHOOTING_FROM_COVER = 73,
    SUBSTATE_ATTACKING_SHOOTING_FROM_COVER_PAUSE = 74,
    SUBSTATE_ATTACKING_LEAVING_COVER = 75,
    SUBSTATE_ATTACKING_WAITING_BECAUSE_FRIEND_IN_LINE_OF_FIRE = 76,
    SUBSTATE_ATTACKING_LAUNCHING_GRENADE = 77,
    SUBSTATE_ATTACKING_APPROACHING_CORNICE = 78,
    SUBSTATE_ATTACKING_WAITING_CORNICE = 79,
    SUBSTATE_ATTACKING_APPROACHING = 80,
    SUBSTATE_ATTACKING_GRENADEALERT_REACTIONTIME = 81,
    SUBSTATE_ATTACKING_GRENADEALERT_RUNNING = 82,
    SUBSTATE_ATTACKING_GRENADEALERT_COVERING = 83,
    SUBSTATE_ATTACKING_GRENADEALERT_LEAVING_COVER = 84,
    SUBSTATE_ATTACKING_GRENADEALERT_LEAVING_COVER_TURN = 85,
    SUBSTATE_ATTACKING_GRENADEALERT_APPROACHING = 86,
    SUBSTATE_ATTACKING_GRENADEALERT_TAKING = 87,
    SUBSTATE_ATTACKING_GRENADEALERT_THROWING = 88,
    SUBSTATE_ATTACKING_REACTIONTIME_CIVILIAN_TO_KILL = 89,
    SUBSTATE_ATTACKING_RUNNING_TO_BETTER_POSITION = 90,
    SUBSTATE_ATTACKING_RUNNING_TO_BETTER_POSITION_TURN = 91,
    SUBSTATE_ATTACKING_TAKING_OBJECT = 92,
    SUBSTATE_ATTACKING_DUMMY_BEHAVIOUR = 93,
    SUBSTATE_MENACING_ARRESTING_ENEMY = 96,
    SUBSTATE_MENACING_ARRESTED_ENEMY = 97,
    SUBSTATE_FLEEING_LOOKING_HORRIFIED_BEFORE_FLEEING = 100,
    SUBSTATE_FLEEING_RUN_TO_HIDE = 101,
    SUBSTATE_FLEEING_RUN_TO_DOOR = 102,
    SUBSTATE_FLEEING_HIDING = 103,
    SUBSTATE_FLEEING_HIDING_ON_FLEE_POINT = 104,
    SUBSTATE_FLEEING_RUN_FOR_HELP = 105,
    SUBSTATE_FLEEING_ALERTING = 106,
    SUBSTATE_FLEEING_PANIC = 107,
    SUBSTATE_FLEEING_RUN_TO_GET_NEW_WEAPONS = 108,
    SUBSTATE_SURRENDERING_HANDS_UP = 111,
};

enum RZalert : uint32_t
{
    ALERT_GREEN = 0,
    ALERT_YELLOW = 1,
    ALERT_RED = 2,
};

// The soldier's battle decisions; only one has a name.
enum RZdecision : uint32_t
{
    DECISION_CASSOS = 15,
};

enum RZlogLineType : uint32_t
{
    LOGLINE_STIMULUS_RECEIVED = 0,
    LOGLINE_STIMULUS_REFUSED = 1,
    LOGLINE_STATE_CHANGE = 2,
    LOGLINE_DECISION = 3,
    LOGLINE_REMARK_STARTED = 4,
    LOGLINE_REMARK_REFUSED = 5,
    LOGLINE_REMARK_FINISHED = 6,
    LOGLINE_TIMER_LAUNCHED = 7,
    LOGLINE_CUSTOM = 8,
};

struct RZlogLine
{
    RZlogLineType mKind = LOGLINE_STIMULUS_RECEIVED;
    uint32_t mulValue = 0;
    uint32_t mulFrame = 0;
};

class RZArtificialIntelligence : public RZElementsArtificialIntelligence
{
public:
    // The debug log keeps this many lines.
    static constexpr int32_t kslLogLines = 26;

    RZArtificialIntelligence();
    ~RZArtificialIntelligence() override;

    // ---- Virtual operations, in slot order -----------------------------------
    virtual void ReturnToDuty(uint16_t /*uwFlags*/) {}
    virtual bool SerializeExactlyThisAI(KWFile& file) = 0;
    virtual void SetState(RZaIState state, RZsubstate substate) = 0;
    virtual void InitOneAI() {}
    // The16thFrame: the port's, does nothing here.
    virtual void AbandonSurrendering() = 0;
    // The subclasses implement this around StartThink and EndThink.
    virtual bool Think(RZStimulus& /*stimulus*/) { return true; }
    virtual bool DefaultBoredStandardProcedure() { return false; }
    // The frame above the body, then the subclass's attributes and battle lines.
    virtual void DisplayOnScreenInfo();
    virtual void DisplayCharacterAttributes(KWDrawManager* pDrawManager, uint16_t& uwLine) = 0;
    virtual void DisplayBattleInfo(KWDrawManager* /*pDrawManager*/, uint16_t& /*uwLine*/) {}
    virtual void DontGoAway(bool /*bFlag*/) {}
    // NonScriptLockAI: the port's.

    // ---- What the body asks through the port ----------------------------------
    void Think(const RZstimulus& stimulus) override;
    void SetState(uint32_t ulState, uint32_t ulSubstate) override;
    void SetAlertStatus(uint32_t ulStatus, uint32_t ulFlags) override;
    void ScriptLockAI(uint8_t ubQueue) override;
    void ScriptUnlockAI() override;
    void RegisterLogLine(uint32_t ulKind) override { RegisterLogLine(static_cast<RZlogLineType>(ulKind), 0); }

    // ---- Raising stimuli -------------------------------------------------------
    bool Think(RZstimulusType type);
    bool Think(RZstimulusType type, RZElementActorHuman* pHuman);
    bool Think(RZstimulusType type, const RZnoise& noise);
    bool Think(RZstimulusType type, RZElementObject* pObject);
    bool Think(RZstimulusType type, RZElementTarget* pTarget);

    // ---- Think cycle, locks, timers ------------------------------------------
    bool StartThink(RZStimulus stimulus);
    void EndThink();
    void SetAlertStatus(RZalert alert, uint16_t uwFlags);
    void StopAll();
    void BreakMacro();
    void RetrogradeAmnesia() { mlistStimuli.clear(); }
    void LaunchTimer(uint32_t ulFrames);
    void RegisterLogLine(RZlogLineType kind, uint32_t ulValue);

    // ---- Remarks, alerts, help, surrender ----
    // A remark forbidden for a while: to a voice of one kind of speaker
    // (0x0001), to every civilian (0x0002), every soldier (0x0004) or one
    // speaker (0x0008).
    struct RZforbiddenRemark
    {
        RZremark mRemark = 0;
        uint16_t muwFlags = 0;
        uint32_t mulSpeechIdentifier = 0;
        uint32_t mulCreationId = 0;
        bool mbSoldier = false;
        uint32_t mulExpiryFrame = 0;
    };
    static KWList<RZforbiddenRemark> mlistForbiddenRemarks;
    // Loading a save and a new mission forget every record.
    static void ClearForbiddenRemarks();
    void Say(RZremark remark, uint16_t uwFlags, int32_t slVariant) override;
    void ForbidRemark(RZremark remark, uint16_t uwFrames, uint16_t uwFlags);
    // Deletes the expired records it walks past.
    bool IsRemarkForbidden(RZremark remark);
    void ForbidRemarkScript(RZremark remark, bool bForbid);
    // The body's report that the current remark ended; hands its flags on.
    void InformAIOnFinishedRemark() override;
    virtual void InformAIOnFinishedRemark(uint16_t /*uwFlags*/) {}
    bool AlertFriends();
    void Surrender();
    void RefreshSurrendering(bool bFlag);
    bool IsPointingWithAGunAtMe(RZElementActorHuman* pHuman) const;
    // The voice the speaker's profile gives it, 0 for none.
    uint32_t GetSpeechIdentifier() const;

    // ---- Vocabularies ----------------------------------------------------------
    static std::string RemarkToString(RZremark remark);
    static std::string SubstateToString(RZsubstate substate);
    static std::string StimulusToString(RZstimulusType type);
    static std::string DecisionToString(RZdecision decision);
    static int32_t AIStateCode(RZaIState state);
    // The code the script filter receives; -2 for a type without one.
    static int32_t StimulusScriptCode(RZstimulusType type);

    // ---- Small utilities --------------------------------------------------------
    static uint32_t GetBoredTime();
    static int32_t ValueBetween(int32_t slA, int32_t slB, uint32_t ulPercent);
    bool IsFriend(RZElementActorHuman* pHuman) const;
    bool AreMoreArmedFriendsThanEnemies() const { return false; }
    // Between the owner's and the element's sprites in 3D, y stretched by
    // the map's foreshortening.
    float Distance(RZElement* pElement) const;
    float SquareDistance(RZElement* pElement) const;
    float MaxNormDistance(RZElement* pElement) const;
    // The element's location, layer at least 0; with bFarSide, an actor
    // passing a door answers the side it is heading for.
    static RZLocation Position(RZElement* pElement, bool bFarSide);
    static RZLocation LastKnownPosition(RZElement* pElement);
    // The 3D point of a map location, its height that of the ground there.
    static KWGeoPoint3D PositionToPoint3D(const RZLocation& location, bool bFlag);

    // ---- Orders: moves, turns, places ----
    // The move order; flags are the GOTO flags below. False when the target
    // cannot be reached (a deferred COULDNT-REACHPOINT is set).
    bool GoTo(RZLocation target, uint16_t uwFlags, float fFactor);
    bool GoTo(RZWaypoint* pWaypoint, uint16_t uwFlags);
    bool GoNear(RZLocation target, float fRadius, uint16_t uwFlags);
    // GoTo with every gate of the area made too dear for the route search.
    bool GoToButAvoidMotion(RZLocation& target, class RZSectorMotionArea* pArea, uint16_t uwFlags, float fFactor);
    void GoSomeStepsToward(RZLocation& target, int16_t swSteps, bool bRun);
    // Turns to a direction sector 0..15; bFlag picks command 41 over 39.
    bool FaceTo(int32_t slDirection, bool bFlag);
    bool FaceTo(const KWGeoVector2D& direction, bool bFlag);
    bool Face(const KWGeoPoint2D& point, bool bFlag);
    // fHeight -1: along the 3D points of the body and of the location.
    bool Face(const RZLocation& location, float fHeight, bool bFlag);
    bool Face(RZElement* pElement, bool bFlag);
    // No animation: the sprite's target direction, and with bNow its current one.
    void SetDirectionTowards(RZElement* pElement, bool bNow);
    void PointTo(RZLocation location);
    // Moves where to a seek point drawn among those near it.
    bool SetPosOnNearSeekPoint(RZLocation& where, float fFactor, float fOffset);
    // While the mission loads: a search direction joins a near seek point or
    // makes a new one.
    static void AddSeekPointDirection(class RZSeekPointDirection* pDirection);
    // A place out of the grenade's blast: a near cover point or a free spot.
    bool ProposeGoodGrenadeCoverLocation(const KWGeoPoint3D& grenade, RZLocation& result);

    // GOTO flags.
    static constexpr uint16_t kuwGotoRun = 0x0001;
    static constexpr uint16_t kuwGotoBack = 0x0002;
    static constexpr uint16_t kuwGotoStraight = 0x0004;
    static constexpr uint16_t kuwGotoNoRunBit = 0x0008;
    static constexpr uint16_t kuwGotoCheckStraight = 0x0010;
    static constexpr uint16_t kuwGotoTakePost = 0x0020;
    static constexpr uint16_t kuwGotoNearKeep = 0x0040;
    static constexpr uint16_t kuwGotoNear = 0x0080;
    static constexpr uint16_t kuwGotoAuthorize = 0x0100;
    static constexpr uint16_t kuwGotoPassThrough = 0x0200;
    static constexpr uint16_t kuwGotoNoHalt = 0x0400;
    static constexpr uint16_t kuwGotoNoStandUp = 0x1000;

    // ---- The route ------------------------------------------------------------------
    // On the route and stopped at, or heading for, that waypoint.
    bool IsWaitingAtThisWaypoint(const RZWaypoint* pWaypoint) const;
    // Whether some NPC of the world, this one included, waits at the
    // waypoint after this one's.
    bool IsAnyNPCWaitingAtMyNextWaypoint() const;

    // ---- Duty: posts, routes, flight, panic; waypoint macros ----
    // A post at the location, facing the direction sector; leaves any route.
    bool AssignNewPost(const RZLocation& location, int32_t slDirection);
    // A route on the waypoints; null (or all ones) makes the present place the post.
    bool AssignNewPatrolPath(RZwaypointArray* pPath);
    // A path of the hiking guide; 0xFFFF and 0xFFFE make the present place
    // the post (standing, or with post action 422). False for an illegal number.
    bool AssignNewPatrolPath(uint16_t uwPath);
    void SetPathWalkingFlags(uint16_t uwFlags);
    void ProceedOnPath();
    void ReturnToDutyCommonStuff(uint16_t uwFlags);
    // Expected answers in the duty, hiding and panic substates; false only
    // when the route turns out empty.
    bool ThinkExpectedEventCommonStuff(RZStimulus& stimulus);
    void Flee();
    void Panic(uint8_t ubRuns, bool bFromPoint, RZalert alert);
    void Panic(KWGeoPoint2D centre, uint8_t ubRuns, RZalert alert);
    void NearbyCiviliansPanic();
    // A state ordered by a script (bScripted) or by the console.
    void SetAIState(RZaIState state, bool bScripted);
    // Every 64 frames on the way to the post or on the route: a body idle at
    // four checks running is sent again along its last move.
    void CheckIdleOnTheWay(uint32_t ulFrame);
    // After a waypoint's script: replays what the lock kept, then in the
    // default state walks on to the next waypoint, or returns to duty
    // without a route (a soldier kneeling there keeps that post first).
    void ResumeAfterScript(bool bKeepKneelingPost);
    // The soldier's search around a place; only soldiers search.
    virtual void SeekArea(RZLocation /*centre*/, float /*fRadius*/, uint16_t /*uwFlags*/, int32_t /*slDirection*/) {}
    // Chooses the waypoint's macro and starts it; false when none is chosen
    // (the caller proceeds on the route).
    bool StartWaypointMacro(RZWaypoint* pWaypoint);
    void ExecuteNextMacroCommand(bool bDoNotAdvance) override;
    bool WillStopAtNextWaypoint();
    uint8_t ForecastMacroRand();
    uint8_t CalculateMacroRand();
    void ExecuteWaypointScript(RZWaypoint* pWaypoint);
    // The macro cursor reads only inside the route's current waypoint's data.
    bool ReadMacroByte(uint8_t& ubValue);
    bool ReadMacroWord(uint16_t& uwValue);
    // The route's current waypoint, its index clamped to the last; null on an empty route.
    RZWaypoint* CurrentWaypoint() const;
    // The walking flags, passing through a waypoint the NPC will not stop at.
    uint16_t RouteFlags(uint16_t uwFlags);
    bool ArriveAtWaypoint(uint32_t ulSubstateBefore);
    void NextPanicRun(RZstimulusType type);
    // The command list a waypoint's macro chooses with the number r; false for none.
    bool ChooseMacroCommands(const RZWaypoint& waypoint, uint8_t ubRand, uint16_t& uwOffset, uint16_t& uwLength,
                             bool bReport);
    // Leaves a macro whose data cannot be read, as its end command would.
    void ReportBadMacro(const char* pszWhat);

    // ---- Debug display ------------------------------------------------------------
    // A remark shown on screen while it ages; the list owns its records.
    struct RZscreenRemark
    {
        uint16_t muwFramesLeft = 0;
        std::wstring mstrSpeaker;
        RZremark mRemark = 0;
    };
    static KWList<RZscreenRemark> mlistScreenRemarks;
    // The log, the blip alpha and the armed timers, top left of the screen.
    void DisplayLog();
    // Ages the screen remarks and draws those still alive, when speech display is on.
    static void DisplayScreenRemarks();
    // The box grown by the thickness (one more to the left and top); the
    // shadow goes first, one pixel right and down, darker.
    static void DrawOutline(KWGeoBoundingBox2D* pBox, uint8_t ubRed, uint8_t ubGreen, uint8_t ubBlue,
                            KWDrawManager* pDrawManager, uint8_t ubThickness, bool bShadow);
    // With bevel, light left and top edges and dark bottom and right ones.
    static void FillBox(KWGeoBoundingBox2D* pBox, uint8_t ubRed, uint8_t ubGreen, uint8_t ubBlue,
                        KWDrawManager* pDrawManager, bool bBevel);
    // 8-bit components packed for 15 or 16 bits per pixel; 0 for other depths.
    static uint16_t Color(uint8_t ubRed, uint8_t ubGreen, uint8_t ubBlue, uint16_t uwBitsPerPixel);

    // ---- Mission start and reset ----------------------------------------------
    // Once per mission after loading, before the first tick.
    static void InitAI();
    // Puts a freshly loaded NPC in the state its initial action asks for;
    // true when it starts its normal duty.
    bool InitState(bool bWithWeapon);
    // What no save or chunk clears between missions; the world calls it when
    // it builds a mission's world, with the alert counters.
    static void ResetMissionStatics();

    // ---- Save and restore ----------------------------------------------------------
    // The global section, once per save or load of the world.
    static bool SerializeAllAI(KWFile& file);
    // This brain's section, the subclass's own at its end.
    bool SerializeThisAI(KWFile& file) override;
    // A location: tag, x, y, layer, sector (grid format).
    static bool SerializePosition(RZLocation& location, KWFile& file);
    // A brain-format reference: a u16 index into the world's elements,
    // 54321 for none.
    static bool SerializePointerToElement(RZElement** ppElement, KWFile& file);
    // Count, then brain-format references; reading empties the list first.
    static bool SerializeListOfPointersToHumans(KWListUnique<RZElementActorHuman*>& list, KWFile& file);
    static bool SerializeListOfPointersToElements(KWList<RZElement*>& list, KWFile& file);
    static bool SerializeListOfPointersToObjects(KWList<RZElementObject*>& list, KWFile& file);
    static bool SerializeListOfPointersToActors(KWList<RZElementActor*>& list, KWFile& file);
    static bool SerializeListOfPointersToActorsNPC(KWList<RZElementActorNPC*>& list, KWFile& file);
    // The seconds the saved seed is taken from; time() unless a test sets it.
    using SaveClock = uint32_t (*)();
    static SaveClock mpfnSaveClock;

    // ---- Instance fields, in their order -----------------------------------------
    // Fields the body reads and drives live in the port; these name them.
    RZElementActorNPC*& mpBrainOwner = mpOwner;
    uint32_t& mCurrentState = mulState;
    RZaIState mPreviousState = AISTATE_DEFAULT;
    uint32_t& mCurrentSubstate = mulSubstate;
    RZalert mAlertStatus = ALERT_GREEN;
    uint32_t& mTimerSubstate = mEventTimer.mulSubstate;
    uint8_t& mubInProgressFlag = mubInProgress;
    RZPath mPath;  // the route cursor
    bool mbOnRoute = false;
    uint8_t mubGoNearStarted = 0;
    uint8_t mubGoNearInverse = 0;
    float mfNearRadius = 0.0f;
    const uint8_t* mpMacroCursor = nullptr;  // into the waypoint's data
    int16_t mswMacroBytesLeft = 0;
    bool mbInMacro = false;
    bool mbMacroJustStarted = false;
    RZElementActorHuman* mpSurrenderedTo = nullptr;  // not owned
    RZElement* mpSubclassElementA = nullptr;         // not owned
    RZElement* mpSubclassElementB = nullptr;         // not owned
    RZElement* mpDutyClearedElement = nullptr;       // not owned; cleared on every return to duty
    RZElementActorHuman* mpLastStimulusHuman = nullptr;  // not owned
    bool& mbTimerArmed = mEventTimer.mbActive;
    uint32_t& mulTimerDeadline = mEventTimer.mulDeadline;
    bool& mbMacroTimerArmed = mMacroTimer.mbActive;
    uint32_t& mulMacroTimerDeadline = mMacroTimer.mulDeadline;
    uint16_t muwThinkCounter = 0;
    uint8_t mubSubclassByte = 0;
    RZElement* mpSubclassElementC = nullptr;  // not owned
    RZLocation mAlertLocation;
    KWGeoPoint2D mPanicCentre;
    uint8_t mubPanicRunsLeft = 0;
    bool mbPanicFromPoint = false;
    KWListUnique<RZElementActorHuman*> mlistHumans;
    bool mbDeferredCouldntReachpoint = false;
    bool mbDeferredReachpoint = false;
    bool mbDeferredDone = false;
    uint32_t mulPostAction = 4;
    uint8_t mubClearedByNewPost = 0;
    uint8_t mubSubclassPostByte = 0;
    uint8_t& mubLockMask = mubLock;
    uint8_t& mbBusyLock = mubBusy;
    std::deque<RZstimulus>& mlistStimuli = mqStimuli;
    uint8_t& mbScriptLocked = mubScriptLock;
    bool mbQueueWhileScriptLocked = false;
    RZGate* mpGate = nullptr;              // not owned
    RZElementObject* mpObject = nullptr;   // not owned
    uint8_t& mbHalting = mubHalt;
    uint16_t muwWalkingFlags = 0x2000;
    KWList<RZremark> mlistScriptForbiddenRemarks;
    uint32_t& mCurrentRemark = mulCurrentRemark;
    uint16_t muwCurrentRemarkFlags = 0;
    uint8_t mubForecastMacroRand = 0;
    bool mbForecastMacroRandValid = false;
    KWList<RZlogLine> mlistLogLines;
    RZLocation mLastGoToTarget;
    uint16_t muwLastGoToFlags = 0;
    uint16_t muwPeriodicCounter = 0;
    bool mbNeverSurrender = false;
    // The record's patrol and alert path numbers, sign-extended (-1 none).
    int32_t& mslPatrolPath = maslRecordWords[0];
    int32_t& mslAlertPath = maslRecordWords[1];

    // ---- Static members ------------------------------------------------------------
    static uint8_t mubThinkMethodRecursionDepth;
    static KWArrayAutoDelete<RZSeekPoint*> marraySeekPoints;
    static KWArrayAutoDelete<RZCoverPoint*> marrayCoverPoints;
    static KWArrayAutoDelete<RZPointWeaponStock*> marrayWeaponStockPoints;
    // Red and yellow: the port's, which the body and the music read.
    static std::atomic<uint16_t> muwGreenAlertSoldiers;
    static RZalert mCurrentOverallAlertStatus;
    static RZalert mCurrentOverallVillainAlertStatus;
    static int32_t mslDistributeMenToDoorCounter;
    static bool mbRunToOtherEndOfCorniceToInterceptEnemy;
    static uint16_t muwCurrentSpeechVariant;
    static uint32_t mtimeSavedRandomSeedValue;
    static bool mbFreeze;
    static bool mbSpeechDisplay;
    static bool mbAttributeDisplay;

protected:
    // The NPC's "FilterAIEvent" on its own machine; true lets it pass.
    bool PassesScriptFilter(RZElementActorHuman* pSubject, int32_t slCode);

private:
    // Logs the refusal (kind 1) and answers false.
    bool Refuse(uint32_t ulCode);
    RZStimulus MakeStimulus(RZstimulusType type, uint32_t ulPayloadKind) const;
};

// The AI as the elements' port sees it: the factory of brains. Installing
// it also points the level's AI arrays at the brains' own.
class RZArtificialIntelligenceFactory : public RZElementsArtificialIntelligence
{
public:
    using Maker = RZArtificialIntelligence* (*)(uint32_t ulType);

    explicit RZArtificialIntelligenceFactory(Maker pfnMaker = nullptr) : mpfnMaker(pfnMaker) {}
    ~RZArtificialIntelligenceFactory() override;

    // The brain for an NPC's type word: the maker's, else a civilian's own,
    // else the port's empty brain.
    RZElementsArtificialIntelligence* MakeBrain(uint32_t ulType) override;

    void Install();
    void Uninstall();

private:
    Maker mpfnMaker;
};
