// The player character: a human bound to one fighter state of the campaign
// and to one portrait of the interface. The operations live in three files:
// data model, creation, skills, health and the save section here
// (RZElementActorPC.cpp), commands, quick actions and inventory hooks
// (RZElementActorPCCommand.cpp), and drawing, speech and perception
// (RZElementActorPCRender.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "KWGeo3D.h"
#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"
#include "KWList.h"
#include "RZElementActorHuman.h"

class KWFile;
class RZElementsEngine;
class RZElementsWidgetPortrait;
class RZFrameDictionary;
class RZSector;
class RZSequence;
class RZStateFighter;
struct RZBeamMe;
struct RZspriteRenderingInfo;

// The kind of a quick-action slot.
using RZquickitos = uint32_t;
namespace RZQuickAction
{
inline constexpr RZquickitos kSequences = 0;
inline constexpr RZquickitos kCrouch = 1;
inline constexpr RZquickitos kStandUp = 2;
inline constexpr RZquickitos kClick = 3;  // an element and a click code; nothing stores it
inline constexpr uint32_t kSlots = 3;
}  // namespace RZQuickAction

// A remark spoken lately and the rendered frames it stays remembered.
struct RZheroesExpression
{
    uint16_t muwRemark = 0;
    uint16_t muwCountdown = 0;
};

// Shared by every player character: while it runs no one starts a remark
// unless allowed to interrupt. The world counts it down.
extern uint16_t guwChorusTimer;

class RZElementActorPC : public RZElementActorHuman
{
public:
    static constexpr uint32_t kulNoBeamMe = 0xFFFF;
    static constexpr uint16_t kuwNoSpeech = 0xFFFF;
    static constexpr uint16_t kuwChorusTicks = 25;
    static constexpr uint16_t kuwRecentFrames = 75;
    static constexpr uint16_t kuwRecentFramesRemark0 = 150;

    RZElementActorPC();
    ~RZElementActorPC() override;

    // ---- Virtual operations the player character adds -------------------------
    int32_t GetFightingAbility() override;
    int32_t GetShootingAbility() override;
    virtual void SetQuickActionSequence(RZSequence* pMain, RZSequence* pPostSeek, uint32_t ulSlot,
                                        uint32_t ulParameter);
    virtual bool CanSee(KWGeoPoint3D& point);
    virtual bool CanSee(RZElement* pElement);
    virtual void GiveObject(RZElementObject* pObject, RZElementActorHuman* pReceiver);

    // ---- Creation (RZElementActorPC.cpp) ------------------------------------------
    // With a null engine the character is not added to the world.
    void Create(RZStateFighter* pFighter, RZElementsEngine* pEngine, bool bDetectable);
    void InitializeFromTemplate(RZBeamMe& beamMe);
    // One record of the characters to rescue; null (after the report) when
    // the record is cut.
    static RZElementActorPC* CreatePCFromMissionStream(KWFile& file);
    void InitializeAction(RZanimation animation);

    // ---- Element operations ----------------------------------------------------------
    void Render(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& offset,
                uint32_t ulFlags) override;
    bool Serialize(KWFile& file) override;
    bool IsFocusable(RZfocus focus, const KWGeoPoint2D& point, RZElementActorPC* pPC) const override;
    void MouseFocus(RZfocus focus, RZElementActorPC* pPC) override;
    bool MouseClicked(RZfocus focus, const KWGeoPoint2D& point, uint16_t uwKeys, RZElementActorPC* pPC) override;
    bool Hourglass() override;
    void InitializeFromProtoStream(KWFile&) override {}
    void InitializeFromMissionStream(KWFile&) override {}
    void SendCondolationCard(RZSequenceElement* pElement) override;
    bool Instruct(RZSequenceElement* pElement) override;
    void ExecuteImmediately(RZSequenceElement* pElement) override;
    void Kill(RZElement* pKiller, RZElementObject* pWeapon) override;
    bool IsObviouslyHostile() override;

    // ---- Actor operations --------------------------------------------------------------
    bool Wait(RZanimation animation) override;
    void Translate(RZSequenceElement* pElement, RZcommand command) override;
    void GetTransitionFlags(RZSequenceElement* pElement, uint32_t& ulActionFlags, uint32_t& ulPostureFlags,
                            uint32_t& ulFinalFlags) override;
    bool MakeActionTransition(uint32_t ulFlags, RZSequenceElement* pElement) override;
    bool MakePostureTransition(uint32_t ulFlags, RZSequenceElement* pElement) override;
    uint32_t Execute(RZOrder* pOrder) override;
    RZpriority DeterminePriority(RZSequenceElement* pElement) override;
    RZanimation DetermineMovementAnimation(RZSequenceElementMovement* pElement) override;
    RZanimation DetermineStartMovementAnimation(RZSequenceElementMovement* pElement) override;
    RZanimation DetermineStopMovementAnimation(RZSequenceElementMovement* pElement) override;
    void SoundIsFinished(uint16_t uwRemark) override;

    // ---- Human operations --------------------------------------------------------------
    void TranslateDamage(RZSequenceElementDamage* pElement) override;
    int32_t GetMaxLifePoints() const override;
    void AddExperience(RZtypeSkillHuman skill, int32_t slPoints) override;
    void AddSkill(RZtypeSkillHuman skill, int32_t slDelta) override;
    void SetSkill(RZtypeSkillHuman, int32_t) override {}
    bool CheckSequenceElementValidity(RZSequenceElement* pElement, bool bNow) override;
    void Hurt(uint32_t ulLife, uint32_t ulStun, RZElementActorHuman* pAttacker, RZElementObject* pWeapon) override;
    void Heal(uint32_t ulLife, uint32_t ulStun, RZElement* pSource) override;
    void AddInventoryObject(RZElementObject* pObject, bool bAnnounce) override;
    void RemoveInventoryObject(RZElementObject* pObject, bool bAnnounce) override;
    void RemoveInventoryObject(uint32_t ulIndex, bool bAnnounce) override;
    bool CanTakeObject(RZElementObject* pObject) override;
    void HeroSpeaking(uint16_t uwRemark, uint32_t ulFlags, int32_t slVariant) override;
    uint32_t GetCamp() const override;
    void SendBeforeDoorToFight(RZLocation location, int32_t slDirection, uint32_t ulWaitTicks,
                               RZElementActorHuman* pHuman) override;
    void HandleDetectedDetectable(RZDetectable* pDetectable) override;
    void HandleLostDetectable(RZDetectable* pDetectable) override;
    void HandleHearedEnemy(RZElementActorHuman* pHuman) override;
    void HandleNotHearedEnemy(RZElementActorHuman* pHuman) override;
    bool IsAbleToFight() override;
    bool MatchesFlags(uint16_t uwMask) override { return (uwMask & 1) != 0; }
    void FriendsGiveComments(bool bSilentTakedown) override;

    // ---- Playing, selection, interface (RZElementActorPC.cpp) --------------------------
    void SetPlayable(bool bPlayable);
    bool IsSelectable() const;
    void SetSelected(bool bSelected);
    bool ShowSelection(const KWGeoBoundingBox2D& view, const KWGeoVector2D& offset);
    void DisplayInterface(bool bUnused);
    void HideInterface(bool bUnused);
    bool IsInterfaceDisplayed() const;
    void DisplaySkill(RZElementObject* pObject);
    void DisplaySkill(RZtypeSkillHuman skill);
    void UnSelectObject(RZElementObject* pObject);
    void RestituteObject(RZElementObject* pObject);
    RZFrameDictionary* GetCurrentDictionnary() const;
    void* GetResourceForCharacter(const std::string&) const { return nullptr; }
    float GetJumpHeight() const { return 0.0f; }
    void TranslateJump(RZSequenceElement*) {}
    bool IsReinforcementTime();
    // The portrait, or the empty one.
    RZElementsWidgetPortrait& GetPortrait() const;
    RZStateFighter* GetFighterState() const;
    const RZProfileFighter* GetFighterProfile() const;

    // ---- Commands (RZElementActorPCCommand.cpp) ---------------------------------------
    bool CheckSequenceValidity(RZSequence* pSequence, bool bNow);
    bool CanExecuteCommands(bool bInBuilding, bool bUnused) const;
    bool DisableActionsIfIsClimbingOrInBuilding();
    bool CommandDrawGun(bool bDraw);
    bool CommandUseWeapon(const KWGeoPoint3D& point, RZElement* pTarget);
    bool CommandReloadWeapon(RZElementObject* pWeapon, RZElementObject* pAmmunition);
    bool CommandOrientate(const KWGeoPoint3D& point);
    void AppendPostureRecovery(RZSequence* pSequence);
    void SetQuickActionSequence(RZquickitos kind, uint32_t ulSlot, uint32_t ulParameter);
    void StartQuickAction(uint32_t ulSlot);
    void AbortQuickAction(uint32_t ulSlot);
    void DoTetris(uint32_t ulSlot);
    void TransferPostSeekSequence(RZElementActor* pActor);
    bool HasQuickAction(uint32_t ulSlot) const;

    // ---- Drawing and speech (RZElementActorPCRender.cpp) ------------------------------
    void RenderSlowMotionSpecific(uint8_t ubAlpha, RZspriteRenderingInfo& info, const KWGeoBoundingBox2D& view,
                                  const KWGeoVector2D& offset, uint32_t ulSurface);
    bool CanHeroSay(uint16_t uwRemark, uint32_t ulFlags);
    void RefreshHeroMouth();

    // ---- State (the fields, in their order) --------------------------------
    bool mbPlayable = true;
    bool mbSelected = false;
    uint32_t mulBeamMeIndex = kulNoBeamMe;
    RZElementsWidgetPortrait* mpPortrait = nullptr;  // not owned
    uint16_t muwQuickActionReserved[RZQuickAction::kSlots] = {};
    RZSequence* mpQuickActionSequence[RZQuickAction::kSlots] = {};  // owned
    RZSequence* mpQuickActionPostSeek[RZQuickAction::kSlots] = {};  // owned
    RZquickitos mulQuickActionKind[RZQuickAction::kSlots] = {};
    uint32_t mulQuickActionParameter[RZQuickAction::kSlots] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    RZElement* mpQuickActionElement[RZQuickAction::kSlots] = {};
    uint16_t muwQuickActionCode[RZQuickAction::kSlots] = {};
    uint16_t muwCurrentSpeech = kuwNoSpeech;
    KWList<RZheroesExpression> mlistHeroesExpressions;
    uint32_t mulEchoCountdown = 0;
    KWGeoPoint2D mptEcho;
    RZElementActorHuman* mpGuard = nullptr;  // a soldier
    RZElementActorHuman* mpAttackTarget = nullptr;
    RZElementObject* mpAttackWeapon = nullptr;
    int32_t mlReinforcementCountdown = -1;
    RZSector* mpCoverSector = nullptr;
    uint32_t mulSoldiersDetected = 0;
    uint32_t mulPCIndex = 0;
    // A character to rescue has a fighter state of its own, made from the
    // fighter profile its record names; 0 for a campaign character.
    uint32_t mulRescuedFighterID = 0;

protected:
    // For the kinds of the tests that give another type word.
    explicit RZElementActorPC(uint32_t ulType);

private:
    // A new fighter state from a profile id; a default one, reported, for an
    // id of 0 or of no profile.
    static RZStateFighter* MakeRescuedFighter(uint32_t ulFighterID);
    void ClearAttack();
    void LaunchIdle(RZSequenceElement* pElement);
    void TranslateSpeak(RZSequenceElement* pElement);
};
