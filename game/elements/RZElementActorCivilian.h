// The unarmed non-player character: passers-by, children, VIPs, reporters
// and photographers. Beyond the NPC it can be escorted by a player character
// (it follows its escorter and shows a dotted line toward it), bribed by a
// gangster to forget the crimes it witnessed, approached by the police, and a
// photographer's flash lights up everyone in front of it.
#pragma once

#include <cstdint>

#include "RZElementActorNPC.h"

struct RZProfileCivilian;

class RZElementActorCivilian : public RZElementActorNPC
{
public:
    // Cursors of the escort, the bribe and the police approach.
    static constexpr uint16_t kuwCursorEscort = 314;
    static constexpr uint16_t kuwCursorStopEscort = 315;
    static constexpr uint16_t kuwCursorBribe = 324;
    static constexpr uint16_t kuwCursorNoBribe = 325;
    static constexpr uint16_t kuwCursorPolice = 326;

    // The type word is a parameter only so that its check can be seen to fail.
    explicit RZElementActorCivilian(uint32_t ulType = RZElementType::kCivilian);

    // The human state from the profile, sprite, surfaces and move box;
    // with bWorld the civilian enters the world.
    void Create(const RZProfileCivilian* pProfile, bool bWorld);
    void InitializeFromMissionStream(KWFile& file) override;
    bool Serialize(KWFile& file) override;

    uint32_t GetCamp() const override { return 1; }
    bool MatchesFlags(uint16_t uwMask) override { return (uwMask & 2) != 0; }
    bool IsEscorted() override { return mbEscortMode; }
    virtual void SetEscorted(bool bEscorted) { mbEscortMode = bEscorted; }
    RZElementActorHuman* GetEscorter() const override { return mpEscorter; }
    void SetEscorter(RZElementActorHuman* pHuman, bool bNotify) override;
    // Police contact ends what the mission asked of this civilian.
    void ClearPoliceContact() override;
    // The mission record's byte, kept and saved for the world.
    uint32_t GetMissionValue() const { return mulMissionValue; }

    // ---- Commands ------------------------------------------------------------------
    bool Instruct(RZSequenceElement* pElement) override { return RZElementActorHuman::Instruct(pElement); }
    void Translate(RZSequenceElement* pElement, RZcommand command) override;
    void GetTransitionFlags(RZSequenceElement* pElement, uint32_t& ulActionFlags, uint32_t& ulPostureFlags,
                            uint32_t& ulFinalFlags) override;
    RZpriority DeterminePriority(RZSequenceElement* pElement) override;
    uint32_t Execute(RZOrder* pOrder) override;
    void PhotographerFlashlight();
    // After an idle order: the escorted civilian catches up with its escorter.
    void FollowEscorter();
    void Kill(RZElement* pKiller, RZElementObject* pWeapon) override;

    // ---- Player interaction ---------------------------------------------------------
    bool IsFocusable(RZfocus focus, const KWGeoPoint2D& point, RZElementActorPC* pPC) const override;
    void MouseFocus(RZfocus focus, RZElementActorPC* pPC) override;
    bool MouseClicked(RZfocus focus, const KWGeoPoint2D& point, uint16_t uwClick, RZElementActorPC* pPC) override;
    void DetermineStatusIcons(bool& bNothing) override;

    // ---- State (the fields, in their order) --------------------------------
    const RZProfileCivilian* mpProfileCivilian = nullptr;  // not owned
    uint32_t mulMissionValue = 0;
    uint32_t mulPoliceContact = 0;
    bool mbEscortMode = false;
    RZElementActorHuman* mpEscorter = nullptr;  // not owned
    uint8_t mubReserved = 0;
    float mfEscortLinePhase = 0.0f;

private:
    // Not dead, not unconscious, not tied and not carried.
    bool IsFine() const;
    bool IsPixelHit(const KWGeoPoint2D& point) const;
    // The character's seek of this civilian, then its interaction command.
    void LaunchApproach(RZElementActorPC* pPC, RZcommand command);
};
