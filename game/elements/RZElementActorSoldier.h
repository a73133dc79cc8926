// The armed non-player character: policemen, federal agents and the gangs'
// men. On top of the NPC it counts how long a player character has been in
// its sight (the attitude icon grows with it), marks itself as fair game in
// self-defence, rewards the player character who kills or chloroforms it and
// reads its inventory from its mission record.
#pragma once

#include <cstdint>

#include "RZElementActorNPC.h"

struct RZProfileFighter;

class RZElementActorSoldier : public RZElementActorNPC
{
public:
    // The counter's limits: fast growth up to the first, one a tick up to
    // the second, then it stays.
    static constexpr uint32_t kulFastDetection = 140;
    static constexpr uint32_t kulFullDetection = 200;

    // The type word is a parameter only so that its check can be seen to fail.
    explicit RZElementActorSoldier(uint32_t ulType = RZElementType::kSoldier);

    // The fighter state from the profile, sprite, surfaces and move box;
    // with bWorld the soldier enters the world.
    void Create(const RZProfileFighter* pProfile, bool bWorld);
    void InitializeFromMissionStream(KWFile& file) override;
    void InitializeFromProtoStream(KWFile&) override {}
    bool Serialize(KWFile& file) override;
    bool Hourglass() override;

    // ---- Attitude detection --------------------------------------------------
    void DetectAttitude(RZElementActorHuman* pPC) override;
    void UpdateAttitudeDetection();
    // The attitude the scripts set (0..5), kept by the brain.
    uint8_t GetAttitude() const { return mpBrain->mubAttitude; }
    uint32_t GetSoldierAttitude() const override { return GetAttitude(); }

    void InitializeWithWeaponInHand();
    void SetOutlineColors();

    // ---- The human's and the NPC's questions ---------------------------------
    uint32_t GetCamp() const override;
    bool IsCop() const override;
    bool MatchesFlags(uint16_t uwMask) override;
    int32_t GetMaxLifePoints() const override;
    int32_t GetFightingAbility() override;
    int32_t GetShootingAbility() override;
    bool IsAbleToHelp() override;
    bool IsAbleToFight() override;
    bool CanBeKilledInSelfDefence() override;

    void Hurt(uint32_t ulLife, uint32_t ulStun, RZElementActorHuman* pAttacker, RZElementObject* pWeapon) override;
    void Kill(RZElement* pKiller, RZElementObject* pWeapon) override;
    void Heal(uint32_t ulLife, uint32_t ulStun, RZElement* pSource) override;
    void DetermineStatusIcons(bool& bNothing) override;
    bool IsFocusable(RZfocus focus, const KWGeoPoint2D& point, RZElementActorPC* pPC) const override;
    void SendBeforeDoorToFight(RZLocation, int32_t, uint32_t, RZElementActorHuman*) override {}
    uint32_t Execute(RZOrder* pOrder) override;
    RZanimation DetermineMovementAnimation(RZSequenceElementMovement* pElement) override;
    void GetTransitionFlags(RZSequenceElement* pElement, uint32_t& ulActionFlags, uint32_t& ulPostureFlags,
                            uint32_t& ulFinalFlags) override;
    RZpriority DeterminePriority(RZSequenceElement* pElement) override;

    // ---- State (the fields, in their order) --------------------------------
    uint32_t mulAttitudeDetection = 0;
    RZElementActorHuman* mpAttitudeSuspect = nullptr;  // not owned; this tick's noted player character

private:
    const RZProfileFighter* GetFighterProfile() const;
};
