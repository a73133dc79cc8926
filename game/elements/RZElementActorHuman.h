// The abstract person under player characters, soldiers and civilians: a
// character state with life points and inventory, an object in the hand, a
// carrier and a carried body, five lists of what it perceives, the noise it
// makes while it moves and a repulsive point that keeps others off it. The
// operations live in four files: data model, tick, body points and save
// section here (RZElementActorHuman.cpp), inventory and held objects
// (RZElementActorHumanInventory.cpp), health, unconsciousness, death and
// carrying (RZElementActorHumanHealth.cpp), and perception
// (RZElementActorHumanPerception.cpp).
#pragma once

#include <cstdint>

#include "KWGeo3D.h"
#include "KWList.h"
#include "RZDetectable.h"
#include "RZElementActor.h"
#include "RZNoise.h"
#include "RZProfile.h"
#include "RZRepulsive.h"
#include "RZStateHuman.h"

class RZElementObject;
class RZSequenceElementDamage;
class RZStateHuman;
class RZSightObstacle;
struct RZProfileHuman;
struct RZspriteRenderingInfo;

// A remark an AI or a character says.
using RZremark = uint32_t;

class RZElementActorHuman : public RZElementActor
{
public:
    // Repulsive forces: standing, lying, lying over a corpse.
    static constexpr float kfStandingRadius = 10.0f;
    static constexpr float kfStandingStrength = 15.0f;
    static constexpr float kfLyingRadius = 12.0f;
    static constexpr float kfLyingStrength = 17.0f;
    static constexpr float kfCorpseRadius = 8.0f;
    static constexpr float kfCorpseStrength = 11.0f;
    // Ticks of the hurt flash.
    static constexpr uint16_t kuwHurtFlash = 5;
    // The element index that names no element in a detectable entry.
    static constexpr uint16_t kuwNoElementIndex = 54321;

    RZElementActorHuman(uint32_t ulType, bool bDisplayed);
    ~RZElementActorHuman() override;

    // ---- Virtual operations the human adds -----------------------------------
    virtual bool IsAbleToHelp() { return false; }
    virtual int32_t GetMaxLifePoints() const { return 100; }
    virtual int32_t GetFightingAbility() { return 0; }
    virtual int32_t GetShootingAbility() { return 0; }
    virtual void AddExperience(RZtypeSkillHuman, int32_t) {}
    virtual void AddSkill(RZtypeSkillHuman, int32_t) {}
    virtual void SetSkill(RZtypeSkillHuman, int32_t) {}
    virtual bool IsVIP();
    virtual void Hurt(uint32_t ulLife, uint32_t ulStun, RZElementActorHuman* pAttacker, RZElementObject* pWeapon);
    virtual void Heal(uint32_t ulLife, uint32_t ulStun, RZElement* pSource);
    virtual void AddInventoryObject(RZElementObject* pObject, bool bUnused);
    virtual void RemoveInventoryObject(RZElementObject* pObject, bool bUnused);
    virtual void RemoveInventoryObject(uint32_t ulIndex, bool bUnused);
    virtual bool CanTakeObject(RZElementObject*) { return true; }
    virtual void SayRemark(RZremark, uint16_t) {}
    virtual uint32_t GetCamp() const = 0;
    virtual bool IsInLineFormation() { return false; }
    virtual RZElementActorHuman* GetLeftCombatNeighbour() { return nullptr; }
    virtual RZElementActorHuman* GetRightCombatNeighbour() { return nullptr; }
    virtual void SetLeftCombatNeighbour(RZElementActorHuman*) {}
    virtual void SetRightCombatNeighbour(RZElementActorHuman*) {}
    virtual void UpdateLeftCombatNeighbour(RZElementActorHuman*) {}
    virtual void UpdateRightCombatNeighbour(RZElementActorHuman*) {}
    virtual int32_t GetBloodAlcohol() { return 0; }
    virtual void SendBeforeDoorToFight(RZLocation, int32_t, uint32_t, RZElementActorHuman*) {}
    virtual void SayOuch() {}
    virtual void CheckIfVisibleEnemyTookWeaponIntoHand() {}
    // What perception reports; a plain human does nothing with it.
    virtual void HandleDetectedDetectable(RZDetectable*) {}
    virtual void HandleLostDetectable(RZDetectable*) {}
    virtual void HandleHearedEnemy(RZElementActorHuman*) {}
    virtual void HandleNotHearedEnemy(RZElementActorHuman*) {}
    virtual bool CanBeKilledInSelfDefence() { return false; }
    virtual bool IsAbleToFight() { return false; }
    virtual bool MatchesFlags(uint16_t uwMask) = 0;

    // ---- Hooks the non-player characters and the player character fill ------
    // They answer as a plain human: no brain, no legal status, no escort.
    virtual uint32_t GetAIState() const { return 1; }
    virtual uint32_t GetAISubstate() const { return 0; }
    virtual bool IsAIScriptLocked() const { return false; }
    // The brain's stimulus "EVENT-FITAGAIN" on waking.
    virtual void ThinkFitAgain() {}
    // A remark through the brain (a soldier that kills says remark 2).
    virtual void AISay(RZremark, uint16_t, int32_t) {}
    virtual uint32_t GetLegalStatus() const { return 0; }
    virtual bool IsCop() const { return false; }
    // The human escorting this civilian, or null.
    virtual RZElementActorHuman* GetEscorter() const { return nullptr; }
    // A player character perceives this soldier: its attitude detection.
    virtual void DetectAttitude(RZElementActorHuman*) {}
    // A soldier's attitude byte of its mission record; 1 to 4 are the ones a
    // player character remarks on when it first sees them.
    virtual uint32_t GetSoldierAttitude() const { return 0; }
    // A player character's friends comment on its passing out or death.
    virtual void FriendsGiveComments(bool) {}
    // A character tied or handcuffed: its brain's "EVENT-HANDCUFFED".
    virtual void ThinkHandcuffed() {}
    // A bribe clears the crimes this character has witnessed.
    virtual void ClearWitnessedCrimes() {}
    // A police contact clears a civilian's mission value and its police contact.
    virtual void ClearPoliceContact() {}

    // ---- Element and actor operations ------------------------------------------
    bool Serialize(KWFile& file) override;
    bool Hourglass() override;
    // Final so that the sight scan calls it directly.
    void ComputeDetectionPoint(KWGeoPoint3D& point) const final;
    bool IsDead() const override { return mpStateHuman != nullptr && mpStateHuman->mslLifePoints == 0; }
    void Kill(RZElement* pKiller, RZElementObject* pWeapon) override;
    void GetRepulsiveObjects(KWList<RZRepulsivePoint*>& points, KWList<RZRepulsiveLine*>& lines,
                             RZSpriteElement* pActor) override;
    void ChangeLayerAndSector(uint16_t uwLayer, RZSectorMotionArea* pArea) override;
    // One tick of the current order (RZElementActorHumanExecute.cpp).
    uint32_t Execute(RZOrder* pOrder) override;
    // Movement rows, transitions, priorities and the elements taken
    // (RZElementActorHumanMovement.cpp).
    RZanimation DetermineMovementAnimation(RZSequenceElementMovement* pElement) override;
    RZanimation DetermineStartMovementAnimation(RZSequenceElementMovement* pElement) override;
    RZanimation DetermineStopMovementAnimation(RZSequenceElementMovement* pElement) override;
    void PostProcessPath(RZSequenceElementMovement* pElement) override;
    void GetTransitionFlags(RZSequenceElement* pElement, uint32_t& ulActionFlags, uint32_t& ulPostureFlags,
                            uint32_t& ulFinalFlags) override;
    bool MakeActionTransition(uint32_t ulFlags, RZSequenceElement* pElement) override;
    bool MakeFinalActionTransition(uint32_t ulFlags, RZSequenceElement* pElement) override;
    RZpriority DeterminePriority(RZSequenceElement* pElement) override;
    bool Instruct(RZSequenceElement* pElement) override;
    void SendCondolationCard(RZSequenceElement* pElement) override;
    bool IsInMotion() override;
    void SetPosture(RZposture posture) override;
    // Run or walk, crouched or upright: the current move's gait, or a crouch or stand.
    void ModifyMovement(bool bRun, bool bCrouched);
    // The distance check asks whether the partner is within reach.
    virtual bool CheckSequenceElementValidity(RZSequenceElement* pElement, bool bDistance);
    virtual bool CheckSequenceElement(RZSequenceElement*) { return true; }
    // The orders that act on something beside the sprite's row.
    uint32_t ExecuteAction(RZOrder* pOrder);

    // ---- Ports of the level and the sprites ----------------------------------
    bool IsKnockedOut() const override;
    RZSpriteElement* GetCarrier() const override;
    RZLevelElement* GetCarried() const override;
    const void* GetInventoryObject(const RZLevelProfileObject* pProfile) const override;
    // Others pass through this human while its anti-collision is off.
    bool IsBlockingDoor() const override { return mbAnticollisionDisabled; }

    // ---- State questions ---------------------------------------------------------
    bool IsTied() const;
    bool IsHandcuffed() const;
    bool IsCrossingWindow() const;
    bool IsOutOfOrder() const;
    bool IsUnconscious() const { return mpStateHuman != nullptr && mpStateHuman->mbUnconscious; }
    RZSectorMotionArea* GetBuilding() const;
    bool IsInsideBuilding() const;
    const RZProfileHuman* GetProfile() const { return mpStateHuman != nullptr ? mpStateHuman->mpProfile : nullptr; }

    // ---- Body points ---------------------------------------------------------------
    void ComputeEyesPoint(KWGeoPoint3D& point, RZposture posture) const;
    void ComputeBeltPoint(KWGeoPoint3D& point) const;
    void ComputeFeetPoint(KWGeoPoint3D& point) const;
    // A height of 0 or more is added to the foot height; a negative one takes the posture's.
    void ComputeHandPoint(KWGeoPoint3D& point, float fHeight) const;
    void ComputeHandPoint(KWGeoPoint3D& point, int32_t slDirection, RZanimation animation,
                          RZposture posture) const;

    // ---- Inventory and held objects (RZElementActorHumanInventory.cpp) --------------
    bool HasInventoryObject(RZElementObject* pObject) const;
    RZElementObject* GetInventoryObject(uint32_t ulIndex) const;
    RZElementObject* GetInventoryObject(const RZProfileObject* pProfile) const;
    uint32_t GetNumberOfInventoryObjects() const;
    // Flag bit 0: a gun only with rounds, or with ammunition of its kind carried.
    RZElementObject* SearchInventoryObject(RZtypeObject type, RZsubtypeObject subtype, uint32_t ulFlags) const;
    void TakeObject(RZElementObject* pObject);
    void HoldObject(RZElementObject* pObject);
    void UnholdObject(RZElementObject* pObject);
    void InstantlyHideWeapon();
    void SynchronizeWeapon();
    void DecrementObjectQuantity(RZElementObject* pObject, uint32_t ulCount);
    void PutObject(RZElementObject* pObject);
    void DropObject(RZElementObject* pObject);
    void DropWeapon();
    void DropAllObjects();
    // 0, 2 (a gun) or 4 (a club) as the observer sees the hand.
    uint32_t GetVisibleWeaponType(RZElementActorHuman* pObserver) const;

    // ---- Health, unconsciousness, death, carrying (RZElementActorHumanHealth.cpp) ----
    void AddUnconsciousness(int32_t slDelta, RZElement* pSource);
    void UpdateUnconsciousness(uint32_t ulValue, RZElement* pSource, bool bUnused);
    void ApplyDominoEffect(RZElementActorHuman* pAttacker);
    void SetCarrier(RZElementActorHuman* pCarrier);
    void DropCarried(int32_t slUnused, bool bImmediate);
    void DisableAnticollisionIffBlockingDoor();
    void ForecastDestinationForIA(RZLocation& location, int32_t& slDirection);

    // ---- Shooting and throwing, as execution calls them ---------------------------
    virtual void Shoot(const KWGeoPoint3D& target, bool bSpread);
    virtual void Shoot(RZElement* pTarget);
    bool CanThrowObject(RZElementObject* pObject, const KWGeoPoint3D& target);
    bool CanThrowKnife(RZElementObject* pObject, RZElement* pTarget);
    void ThrowObject(RZElementObject* pObject, const KWGeoPoint3D& target);
    void ThrowObject(RZElementObject* pObject, RZElement* pTarget);
    // The rest of the shots and throws (RZElementActorHumanShoot.cpp).
    bool CanShoot(const KWGeoPoint3D& point);
    bool CanShoot(RZElement* pTarget);
    // A miss: the point moves 20 units off the line of fire, across it.
    void DeviateTargetPoint(KWGeoPoint3D& point);
    // The landing point, within the throw range, and whether the grenade can leave the hand for it.
    bool CanThrowGrenade(KWGeoPoint3D& landing, RZElementObject* pObject, const KWGeoPoint3D& target);

    // ---- Perception (RZElementActorHumanPerception.cpp) ----------------------------
    void AddDetectable(RZElement* pElement, RZdetectableType type);
    bool FindDetectable(RZElement* pElement, RZdetectableType type);
    bool DeleteDetectable(RZElement* pElement, RZdetectableType type);
    void SetAllEnemiesNotSeen();
    RZElement* GetEnemy(uint32_t ulIndex);
    bool IsEnemySeen(uint32_t ulIndex);
    void UpdateDetection(bool bForce);
    float ComputeSubjectiveVisibility(RZDetectable* pEntry);
    float ComputeGeometricalVisibility(KWGeoPoint3D& target, float fFactor, bool bAllAround);
    // Asked of the perceived human.
    float GetDiscretionRangeFactor(bool bAlreadySeen);
    void InitViewRange();
    float ComputeDeafness();
    bool CanHear(RZElementActorHuman* pOther, float fDeafness);
    bool CanHear(RZnoise* pNoise);
    void RefreshProducedNoise();
    bool IsDetecting180Degrees(RZElementActorHuman* pHuman);
    bool IsDetecting360Degrees(RZElementActorHuman* pHuman);
    bool IsDetecting360Degrees(RZElementObject* pObject);

    // ---- Combat arithmetic, shots and throws (RZElementActorHumanCombat.cpp) ------
    // The skill with the object: the class skill plus the weapon kind's, at least 0.
    int32_t ComputeSkill(const RZElementObject* pObject, int32_t& slClassSkill, int32_t& slKindSkill) const;
    int32_t ComputeHitProbability(const RZElementObject* pObject, float fDistance, bool bTargetCrouched) const;
    int32_t ComputeDamage(const RZElementObject* pObject) const;
    float ComputeThrowRange(const RZElementObject* pObject, bool bThrowingSkillOnly) const;

    // ---- Damage reactions (RZElementActorHumanDamage.cpp) -------------------------
    virtual void TranslateDamage(RZSequenceElementDamage* pElement);
    void TranslateDamageHurt(RZSequenceElementDamage* pElement);
    void TranslateDamageFallingDown(RZSequenceElementDamage* pElement);
    void TranslateDamageFallingBack(RZSequenceElementDamage* pElement);

    // ---- Mouse focus, clicks, status icons and bar (RZElementActorHumanMouse.cpp) ----
    bool IsFocusable(RZfocus focus, const KWGeoPoint2D& point, RZElementActorPC* pPC) const override;
    void MouseFocus(RZfocus focus, RZElementActorPC* pPC) override;
    bool MouseClicked(RZfocus focus, const KWGeoPoint2D& point, uint16_t uwKeys, RZElementActorPC* pPC) override;
    void DetermineStatusIcons(bool& bSuppress) override;
    void RenderStatusIcon(uint32_t ulSurface, const KWGeoBoundingBox2D& clip, const KWGeoVector2D& offset) override;
    void RenderStatusBar(float fFraction, float fOffsetY, uint8_t ubRed, uint8_t ubGreen, uint8_t ubBlue);
    // The start that player characters and soldiers draw alike: an inactive
    // one only settles its box, a frame's sound plays even off screen, and
    // the info is set for the character's outline colour. False when
    // nothing is to be drawn.
    bool BeginRender(const KWGeoBoundingBox2D& view, uint16_t uwOutlineColour, RZspriteRenderingInfo& info);
    // One after-image's target sprite and blit boxes; false when it shows nothing.
    bool PrepareSlowMotionBlit(uint8_t ubAlpha, RZspriteRenderingInfo& info, const KWGeoBoundingBox2D& view,
                               const KWGeoVector2D& offset, KWGeoBoundingBox2D& source,
                               KWGeoBoundingBox2D& destination);
    // A faded after-image blends, a whole one drops its shadow or is plain.
    void BlitSlowMotionImage(uint8_t ubAlpha, const RZspriteRenderingInfo& info, KWGeoBoundingBox2D& source,
                             uint32_t ulSurface, KWGeoBoundingBox2D& destination);
    // Dead, unconscious, tied or handcuffed.
    bool IsOutOfAction() const;
    // Plaster helps: not carried, alive, and unconscious or below its maximum life.
    bool IsTreatable() const;

    // ---- Command translation (RZElementActorHumanTranslate.cpp) --------------------
    // Command 0 translates the element's own command; another is a nested
    // translation that appends that command's orders to the same element.
    void Translate(RZSequenceElement* pElement, RZcommand command) override;
    virtual void TranslateRoll(RZSequenceElement*) {}
    void UpdateRoll() {}
    void TranslateLadderWallFall(RZSequenceElement*) {}
    // A roll over a slope: needed on a plane steeper than about 40 degrees;
    // the point is where the lying body lands, pushed down the slope.
    bool IsRollNeeded(RZSightObstacle* pObstacle) const;
    bool FindRollPoint(KWGeoPoint2D& point, RZSightObstacle* pObstacle, bool bAlongMotion) const;
    // The posture to shoot from, 1 or 2 (RZElementActorHumanShoot.cpp).
    RZposture DetermineShootPosture(const KWGeoPoint3D& point);
    RZposture DetermineShootPosture(RZElement* pTarget);

    // ---- State (the fields, in their order) --------------------------------
    RZnoise mProducedNoise;
    bool mbInvisible = false;
    bool mbDetectableForEverybody = false;
    RZDetectableList mlDetectables[RZDetectableKind::kLists];
    RZStateHuman* mpStateHuman = nullptr;  // owned only when mbOwnsState
    RZElementActorHuman* mpCarrier = nullptr;
    RZElementActorHuman* mpCarried = nullptr;
    RZElementObject* mpHeldObject = nullptr;
    RZRepulsivePoint mRepulsivePoint;
    bool mbIntersectsCorpse = false;
    uint16_t muwHurtFlash = 0;
    uint32_t mulPerceiving = 1;
    float mfViewRange = 0.0f;
    // A state that the element's creation made for it (soldiers, civilians)
    // goes with the element; a player character's belongs to the campaign.
    bool mbOwnsState = false;

private:
    // Steps of Translate.
    void TranslateWait(RZSequenceElement* pElement, RZcommand command);
    void TranslateTurn(RZSequenceElement* pElement, RZcommand command);
    void TranslateDoor(RZSequenceElement* pElement, RZcommand command);
    void TranslatePosture(RZSequenceElement* pElement, RZcommand command);
    void TranslateWeapon(RZSequenceElement* pElement, RZcommand command, bool bOwn);
    void TranslateObject(RZSequenceElement* pElement, RZcommand command);
    void TranslatePartner(RZSequenceElement* pElement, RZcommand command);
    void TranslateHit(RZSequenceElement* pElement, RZcommand command);
    // An element that lacks what its command needs is refused with a report.
    void RefuseBadCommand(RZSequenceElement* pElement, RZcommand command, const char* pszWhat);
    bool NeedPartner(RZSequenceElement* pElement, RZcommand command, bool bHuman);
    // The brains' direct look at a human, in front only or all round.
    bool IsDetectingHuman(RZElementActorHuman* pHuman, bool bFrontOnly);
};

// An element reference as a u16 index into the world's element array,
// 54321 for none (an element the array no longer holds is written as none).
// Reading an index not below the element count is reported and refused.
bool RZSerializeElementIndex(KWFile& file, RZElement*& pElement);
