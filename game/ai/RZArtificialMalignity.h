// The brain of a soldier: which task a stimulus may interrupt, what each
// attitude makes of what the soldier perceives, how it fights, searches,
// examines bodies and re-arms itself, and what a save keeps of it. The record,
// state changes and weapons live in RZArtificialMalignity.cpp, the save in
// RZArtificialMalignitySave.cpp, the think tables in ...Think.cpp, perception
// and searching in ...Seek.cpp, fighting in ...Battle.cpp and grenades in
// ...Grenade.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "KWList.h"
#include "RZArtificialIntelligence.h"

class RZElementActorCivilian;
class RZElementActorPC;
class RZSectorMotionArea;
struct RZnoise;

// The soldier's attitude, 0 to 5; the scripts set it.
enum _RZattitude : uint32_t
{
    ATTITUDE_PASSIVE = 0,
    ATTITUDE_GUARD = 1,
    ATTITUDE_ZEALOUS = 2,
    ATTITUDE_RUN_FOR_HELP = 3,
    ATTITUDE_COWARD = 4,
    ATTITUDE_VENGEFUL = 5,
};

// The questions the brain asks of its attitude.
enum RZquestion : uint32_t
{
    QUESTION_EXAMINE_FAR_BODY = 0,
    QUESTION_SEARCH_AFTER_NOISE = 1,
    QUESTION_ALWAYS = 2,
    QUESTION_RUN_FOR_HELP = 3,
    QUESTION_FLEE = 4,
    QUESTION_CHASE_ESCAPING_PC = 5,
    QUESTION_IGNORE_FRIEND_IN_TROUBLE = 6,
    QUESTION_ACCEPT_NEW_TASK = 7,
    QUESTION_SHOW_WEAPON_ON_DUTY = 8,
};

// Opinions only grow.
enum RZopinionAboutHuman : int32_t
{
    OPINION_NONE = 0,
    OPINION_HOSTILE = 1,
    OPINION_WARNED = 2,
};

struct RZinitialWeaponInfo
{
    uint32_t mulType = 0;
    uint32_t mulSubtype = 0;
    bool operator==(const RZinitialWeaponInfo& other) const
    {
        return mulType == other.mulType && mulSubtype == other.mulSubtype;
    }
};

struct RZopinionAboutPC
{
    int32_t mslOpinion = 0;
    RZElementActorPC* mpPC = nullptr;  // not owned
};

class RZArtificialMalignity : public RZArtificialIntelligence
{
public:
    static constexpr int32_t kslPCSlots = 5;
    // Save identifiers of the private seek points and of "no current point".
    static constexpr uint32_t kulDirectedSeekPointId = 1111;
    static constexpr uint32_t kulCentreSeekPointId = 2222;
    static constexpr uint32_t kulNoSeekPointId = 6666;
    static constexpr uint16_t kuwNoCoverPoint = 666;
    // A direction argument that gives no direction.
    static constexpr int32_t kslNoDirection = 666;

    // Weapon decisions (BattleDecisions adds the last three).
    enum WeaponDecision : uint32_t
    {
        WEAPON_TAKE_GUN = 1,
        WEAPON_TAKE_CLUB = 2,
        WEAPON_SHOOT = 3,
        WEAPON_ARREST = 4,
        WEAPON_RELOAD = 5,
        WEAPON_HIT_WITH_CLUB = 6,
        WEAPON_NONE = 7,
        WEAPON_RUN_TO_COVER = 8,
        WEAPON_LEAVE_COVER = 9,
        WEAPON_BETTER_LOCATION = 16,
    };
    // Pre-battle decisions; 0 none taken.
    enum PreBattleDecision : uint32_t
    {
        PREBATTLE_NONE = 0,
        PREBATTLE_APPROACH_ON_CORNICE = 10,
        PREBATTLE_FIGHT = 11,
        PREBATTLE_SURRENDER = 12,
        PREBATTLE_RUN_FOR_HELP = 13,
        PREBATTLE_IGNORE = 14,
        PREBATTLE_FLEE = 15,
    };

    RZArtificialMalignity();
    ~RZArtificialMalignity() override;

    // ---- Virtual operations ----------------------------------------------------
    void SetState(RZaIState state, RZsubstate substate) override;
    using RZArtificialIntelligence::SetState;
    void ReturnToDuty(uint16_t uwReason) override;
    virtual RZElementActorHuman* GetNewPrimaryTarget(uint16_t uwFlags);
    void InitOneAI() override;
    void The16thFrame(uint32_t ulFrame) override;
    bool SerializeExactlyThisAI(KWFile& file) override;
    void AbandonSurrendering() override;
    bool Think(RZStimulus& stimulus) override;
    using RZArtificialIntelligence::Think;
    void DisplayCharacterAttributes(KWDrawManager* pDrawManager, uint16_t& uwLine) override;
    void DisplayBattleInfo(KWDrawManager* pDrawManager, uint16_t& uwLine) override;

    // ---- Think dispatch and tables ---------------------------------------------
    // The procedures the tables call are virtual, so that a stand-in can answer
    // for one of them.
    void UpdateNewTaskPriority(RZStimulus& stimulus);
    bool ThinkAlertingEvent(RZStimulus& stimulus);
    bool ThinkUnexpectedEvent(RZStimulus& stimulus);
    bool ThinkExpectedEvent(RZStimulus& stimulus);
    // Arms the timer for half the ticks.
    void React(uint16_t uwTicks);
    bool AnswerQuestion(RZquestion question, bool bFlag);
    void CouldntReachpointEmergencyRoutine();
    // EVENT-OUTOFVIEW of a human while fighting.
    void LostEnemyProcedure(RZElementActorHuman* pHuman);
    // EVENT-AFTER-SCRIPT-GO-ON: the stimuli kept during the lock, then the patrol.
    void ReplayQueuedStimuli();

    // ---- Battle ----------------------------------------------------------------
    virtual void MakePreBattleDecisions();
    virtual void CarryOutPreBattleDecisions();
    virtual void BattleDecisions();
    void GetBattleOverview(uint16_t uwFlags);
    void ReinitializeUsList();
    virtual void ReinitializeThemList();
    uint32_t DecideAboutWeapon(RZElementObject*& pObject);
    // WEAPON_TAKE_GUN, WEAPON_TAKE_CLUB or WEAPON_RELOAD, with the object DecideAboutWeapon chose.
    void TakeOrReloadWeapon(uint32_t ulDecision, RZElementObject* pObject);
    bool IsAnyAlliedShooting();
    bool CanShootWithoutKillingFriend(RZElementActorHuman* pEnemy);
    void ShootOnEnemy(RZElementActorHuman* pEnemy);
    virtual void IAmInTrouble(RZElementActorHuman* pEnemy, bool b360);
    RZCoverPoint* GetNearestGoodCoverPoint();
    void UpdateCoverPoint(RZCoverPoint* pCoverPoint);
    void CreateListOfCombatLocations(KWList<RZLocation>& list);
    int32_t EvaluateCombatLocation(RZLocation& candidate, RZLocation& own);
    bool ProposeGoodCombatLocation(RZLocation& proposed);
    virtual void AttackEnemyWithClub(RZElementActorHuman* pEnemy);
    virtual void AttackCivilian(RZElementActorCivilian* pCivilian);
    virtual bool KillHostagesIfAny();

    // ---- Grenades --------------------------------------------------------------
    bool MaybeLaunchGrenade();
    bool MaybeRelaunchGrenade(RZElementObject* pGrenade);
    void GrenadeAlert(RZElementObject* pGrenade);
    virtual void EventSeesObjectStandardProcedure(RZElementObject* pObject);
    // The timer of ATTACKING-GRENADEALERT-REACTIONTIME.
    virtual void GrenadeReaction();
    // EVENT-DONE while taking a grenade: throw it back where it came from.
    virtual void ThrowGrenadeBack();

    // ---- Perception reactions, seeking, bodies, help -----------------------------
    // Ticks, from the reaction-time skill and the difficulty.
    uint32_t ComputeReactionTime();
    virtual void EventViewStandardProcedure(RZElementActorHuman* pHuman);
    virtual void EventHearStandardProcedure(RZnoise& noise);
    virtual void EventSeesBodyStandardProcedure(RZElementActorHuman* pBody);
    virtual void EventSeesFriendInTroubleStandardProcedure(RZcombatInfo info);
    virtual void EventSeesBrokenAquariumStandardProcedure(RZElementTarget* pTarget);
    virtual bool CallAlertStandardProcedure(RZhint& hint);
    virtual void CallLookThereStandardProcedure(RZElementActorNPC* pCaller, RZLocation& location);
    void SeekArea(RZLocation centre, float fRadius, uint16_t uwFlags, int32_t slDirection) override;
    void AddToSeekPointList(RZSeekPoint* pSeekPoint);
    virtual void SeekNextPoint();
    // EVENT-REACHPOINT at a seek point, and each timer while watching there.
    virtual void WatchSeekPointDirections();
    virtual void WatchNextDirection();
    virtual void RunToExamineBody(RZElementActorHuman* pBody);
    // EVENT-REACHPOINT near the examined body.
    virtual void ExamineBody();
    virtual bool ExamineOtherBodies();
    virtual void DeadBodyAlert(RZLocation location, uint16_t uwValue);
    virtual bool RunToLookForHelp(RZLocation location);
    void HeyFolksLookThere(RZLocation location, uint16_t uwRadius);
    virtual void RunToAttackEnemiesFromAllSides();
    virtual bool IsSomeoneInFrontOfMeOnCornice();

    // ---- Record, attitude, opinions, weapons ------------------------------------
    void SetAttitude(_RZattitude attitude);
    virtual void UpdateOpinionAboutHuman(RZElementActorHuman* pHuman, RZopinionAboutHuman opinion);
    RZopinionAboutHuman GetOpinionAboutHuman(RZElementActorHuman* pHuman);
    void InitializeOpinionsAboutPCs();
    bool MaybeShowOrHideWeaponAccordingToAttitude();
    void CreateShoppingList(KWList<RZinitialWeaponInfo>& list);
    virtual bool RefillInventoryWithNearbyObjects();
    RZPointWeaponStock* GetNearestWeaponStockPoint();

    // ---- Fields, in their order ------------------------------------------------------
    RZElementActorHuman* mpLostEnemy = nullptr;  // not owned
    uint8_t mubReservedByte = 0;
    uint8_t mbEnemyLost = 0;
    uint32_t mulReservedWord = 0;
    uint16_t muwCurrentTaskPriority = 0;
    uint16_t muwPriorityWord = 0;  // always 0
    uint16_t muwNewTaskPriority = 0;
    RZLocation mReservedLocation;
    KWListUnique<RZElementActorHuman*> mlistBodiesToExamine;
    uint8_t mbSaidHeIsDead = 0;
    // Seek points still to visit, in order; the mission's and the two private ones.
    std::vector<RZSeekPoint*> mlistSeekRoute;
    RZSeekPoint* mpDirectedSeekPoint = nullptr;  // owned
    RZSeekPoint* mpCentreSeekPoint = nullptr;    // owned
    RZLocation mSeekCentre;
    RZSeekPoint* mpCurrentSeekPoint = nullptr;  // not owned (or one of the private ones)
    std::vector<uint32_t> mlistWatchDirections;
    uint16_t muwSeekFlags = 0;
    uint16_t muwStartValue = 0;
    uint32_t mulReservedWord2 = 0;
    uint32_t mulReservedWord3 = 0;
    uint8_t mbAlertPathTaken = 0;
    KWListUnique<RZElementActorHuman*> mlistExaminedBodies;
    uint16_t muwPanicMark = 0;
    uint32_t mulReservedWord4 = 0;
    uint8_t mbAlerted = 0;
    RZopinionAboutPC marrOpinionsAboutPCs[kslPCSlots];
    int32_t mOpinionOfOthers = 0;
    RZCoverPoint* mpCoverPoint = nullptr;  // not owned
    uint8_t mbHasGrenade = 0;
    KWList<RZinitialWeaponInfo> mlistInitialWeapons;
    uint32_t mPreBattleDecision = PREBATTLE_NONE;
    uint32_t mulStartLifePoints = 0;
    uint32_t mulStartLifePoints2 = 0;
    KWListUnique<RZElementActorHuman*> mlistThem;
    KWListUnique<RZElementActorHuman*> mlistUnusedA;
    KWListUnique<RZElementActorHuman*> mlistUnusedB;
    uint32_t mulReservedWord5 = 0;
    uint8_t mubReservedByte2 = 1;
    // The body reads both through the brain port; the mission sets the attitude there.
    uint8_t& mAttitude = mubAttitude;
    bool& mbFightMode = mbBattle;

    // The source file the soldier's reports name.
    static constexpr const char* kpszSourceFile = "RZartificialmalignity";
};

// The AI factory's brain for an NPC type word: soldiers get the malignity.
RZArtificialIntelligence* MakeSoldierBrain(uint32_t ulType);
