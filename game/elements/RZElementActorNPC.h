// The common part of soldiers and civilians: a human with a brain. The
// brain lives in the AI above this library; the NPC owns it through the
// brain port, drives it every tick (its 16-tick thinking cycle, its two
// timers, its stimulus queue), turns what it perceives and suffers into
// stimuli, keeps the crimes it witnessed, its post and its view block, and
// answers the player's clicks. Data model, tick and save section live in
// RZElementActorNPC.cpp; perception, commands and player interaction in
// RZElementActorNPCInteraction.cpp.
// The cursors and clicks over it live in RZElementActorNPCMouse.cpp, its
// drawing in RZElementActorNPCRender.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "KWGeoPoint2D.h"
#include "KWGeoVector2D.h"
#include "RZElementActorHuman.h"
#include "RZElementsArtificialIntelligence.h"
#include "RZLocation.h"

class KWFile;
class RZElementActorPC;
struct RZspriteRenderingInfo;

// The NPC's save-game origin code.
namespace RZOriginCode
{
inline constexpr uint16_t kNPC = 0x101;
}  // namespace RZOriginCode

// The stimulus codes the NPC hands its brain are RZStimulus's (RZStimulus.h).

// The NPC's view parameters and the perception block after them: 160 bytes
// in a save, each entry at its own offset (named here by it where only the
// perception gives it meaning).
struct RZviewParameters
{
    // A cone vector or apex of the save: a word without meaning, x, y.
    static bool SerializePoint(KWFile& file, KWGeoPoint2D& point);

    bool Serialize(KWFile& file);

    uint8_t mub0 = 0;
    uint32_t mul4 = 0;
    uint8_t mub9 = 1;
    uint16_t muw10 = 154;
    float mf12 = 0.8f;
    float mf16 = 0.0f;
    float mf20 = 0.03927f;
    float mf24 = 0.3927f;
    float mf28 = 0.0f;
    float mf32 = 0.5f;
    float mf36 = 0.5f;
    float mf40 = 0.0f;  // cos 0.5, set by the constructor
    float mf44 = 0.5f;
    float mf48 = 0.1f;
    uint8_t mub52 = 0;
    uint32_t mul56 = 0;
    float mf60 = 1.4f;
    uint8_t mub64 = 0;
    float mf68 = 0.15f;
    KWGeoPoint2D maCone[3];
    KWGeoPoint2D mApex;
    RZElement* mpElement = nullptr;  // not owned; saved after the block
    uint16_t muwViewRadius = 0;
    uint16_t muwBaseViewRadius = 0;
    uint16_t muw128 = 1000;
    uint16_t muw130 = 10;
    float mf132 = 1.0f;
    uint16_t muwGroundViewRadius = 0;
    uint8_t maub140[16] = {};
    uint8_t mub156 = 0;
};

// A crime the NPC witnessed.
struct RZcrime
{
    uint32_t mulKind = 0;
    RZElementActorHuman* mpCriminal = nullptr;  // not owned
    RZElement* mpVictim = nullptr;              // not owned
    uint32_t mulExtra = 0;
};

// The next register number of an NPC.
extern uint16_t guwNPCRegisterNumber;

class RZElementActorNPC : public RZElementActorHuman
{
public:
    ~RZElementActorNPC() override;

    // ---- Virtual operations the NPC adds ----------------------------------
    virtual bool IsEscorted() { return false; }
    virtual void SetEscorter(RZElementActorHuman*, bool) {}
    virtual void* GetUsList() { return nullptr; }
    // ORs the mask into the brain's lock byte; bit 1 also marks it busy.
    virtual void NonScriptLockAI(uint8_t ubMask);
    virtual void SetTiredness(uint8_t) {}
    virtual void SetBloodAlcohol(uint8_t) {}

    // ---- The human's hooks --------------------------------------------------
    int32_t GetBloodAlcohol() override { return 0; }
    void SayRemark(RZremark remark, uint16_t uwFlags) override;
    uint32_t GetAIState() const override { return mpBrain->mulState; }
    uint32_t GetAISubstate() const override { return mpBrain->mulSubstate; }
    bool IsAIScriptLocked() const override { return mpBrain->mubScriptLock != 0; }
    void ThinkFitAgain() override { Stimulate(RZStimulus::kFitAgain, nullptr); }
    void AISay(RZremark remark, uint16_t uwFlags, int32_t slVariant) override;
    uint32_t GetLegalStatus() const override { return mulLegalStatus; }
    void ThinkHandcuffed() override { Stimulate(RZStimulus::kHandcuffed, nullptr); }
    void ClearWitnessedCrimes() override { mvecCrimes.clear(); }
    void SayOuch() override;
    void CheckIfVisibleEnemyTookWeaponIntoHand() override;
    void HandleDetectedDetectable(RZDetectable* pEntry) override;
    void HandleLostDetectable(RZDetectable* pEntry) override;
    void HandleHearedEnemy(RZElementActorHuman* pHuman) override;
    void HandleNotHearedEnemy(RZElementActorHuman*) override {}
    void Hurt(uint32_t ulLife, uint32_t ulStun, RZElementActorHuman* pAttacker, RZElementObject* pWeapon) override;
    void Heal(uint32_t ulLife, uint32_t ulStun, RZElement* pSource) override;

    // ---- Element and actor operations ----------------------------------------
    bool Serialize(KWFile& file) override;
    bool Hourglass() override;
    void InitializeFromProtoStream(KWFile&) override {}
    void InitializeFromMissionStream(KWFile& file) override;
    void Kill(RZElement* pKiller, RZElementObject* pWeapon) override;
    void SendCondolationCard(RZSequenceElement* pElement) override;
    void ExecuteImmediately(RZSequenceElement* pElement) override;
    uint32_t Execute(RZOrder* pOrder) override;
    void Translate(RZSequenceElement* pElement, RZcommand command) override;
    void GetTransitionFlags(RZSequenceElement* pElement, uint32_t& ulActionFlags, uint32_t& ulPostureFlags,
                            uint32_t& ulFinalFlags) override;
    RZpriority DeterminePriority(RZSequenceElement* pElement) override;
    void SoundIsFinished(uint16_t uwSound) override;
    bool IsFocusable(RZfocus focus, const KWGeoPoint2D& point, RZElementActorPC* pPC) const override;
    void MouseFocus(RZfocus focus, RZElementActorPC* pPC) override;
    bool MouseClicked(RZfocus focus, const KWGeoPoint2D& point, uint16_t uwClick, RZElementActorPC* pPC) override;
    void DetermineStatusIcons(bool& bNothing) override;
    void Render(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& offset,
                uint32_t ulFlags) override;
    // A slow-motion image's alpha scaled by the fade alpha (integer).
    uint16_t ScaleSlowMotionAlpha(uint16_t uwAlpha);
    // One image of the NPC at an alpha in percent.
    void RenderSlowMotionSpecific(uint8_t ubAlpha, RZspriteRenderingInfo& info, const KWGeoBoundingBox2D& view,
                                  const KWGeoVector2D& offset, uint32_t ulSurface);

    // ---- Data model, tick, persistence ---------------------------------------
    void StoreInitialPositionParameters();
    void LaunchTimer(uint32_t ulTicks, bool bMacro);
    void KillTimer(bool bMacro);
    void Halt();
    void MakeWitness(RZElementActorHuman* pCriminal, RZElement* pVictim, uint32_t ulKind, uint32_t ulExtra);
    RZcrime GetCrime(uint32_t ulIndex) const { return mvecCrimes[ulIndex]; }
    uint32_t GetNumberOfCrimes() const { return static_cast<uint32_t>(mvecCrimes.size()); }
    void InitViewRadius();
    uint16_t GetBlipAlphaLevel();
    void SetBlipDisplayedAfterBang() { muwBlipAlpha = 100; }
    void MyDearFriendsPleasePleaseDetectMe();
    void InformOnResurrection(RZElementActorNPC* pNPC);
    void InformEveryoneOnMyResurrection();
    bool IsTooBusyToThinkNow() const;
    void Focus(RZElement*) {}
    void Focus(RZLocation&) {}
    void Unfocus() {}
    void AdjustSuspectLevels() {}
    bool InstantDetection(RZdetectableType type) const;
    bool IsMoreAlertedThan(RZElementActorNPC* pOther) const { return pOther == nullptr; }
    // A talk message is set, it is fit, and its brain lets it talk.
    bool WantsToTalk() const;
    // Alive, conscious, not tied and not carried: a blow or a rope still takes.
    bool IsFitForAction() const;
    // Alive, out cold and lying: a gag or handcuffs take.
    bool IsLyingOut() const;
    // Alive, and the character can shoot at its belt point.
    bool CanBeShotBy(RZElementActorPC* pPC) const;
    // The life gauge shown while a character aims at the NPC.
    void RenderLifeGauge();

    // ---- Perception and commands (RZElementActorNPCInteraction.cpp) ----------
    // Queues a stimulus for the brain.
    void Stimulate(uint32_t ulCode, RZElement* pAbout);
    void Stimulate(uint32_t ulCode, const RZnoise& noise);
    bool IsLastRealAction(RZSequenceElement* pElement) const;

    RZElementsArtificialIntelligence& GetBrain() const { return *mpBrain; }

    // ---- State (the fields, in their order) --------------------------------
    uint32_t mulCustomValues[10] = {};
    uint32_t mulEngineValue = 0;
    uint32_t mulBrainValue = 0;
    KWGeoVector2D mvPostDirection{0.0f, 0.0f};
    RZLocation mlocPost;
    uint16_t muwRegisterNumber = 0;
    bool mbHurtByPC = false;
    uint32_t mulFriendsWord = 0;
    uint32_t maulReserved[2] = {0, 0};
    uint16_t muwBlipAlpha = 0;
    uint32_t mulTalkMessage = 0xFFFFFFFF;
    bool mbWitnessTalk = false;
    RZElementActorPC* mpTalkingPC = nullptr;  // not owned
    RZviewParameters mViewParameters;
    uint32_t mulLegalStatus = 0;
    uint32_t mulReservedWord = 0;
    std::vector<RZcrime> mvecCrimes;

protected:
    explicit RZElementActorNPC(uint32_t ulType);

    // The kinds' shared creation: the profile's frames, the body surface and
    // the outline one (uwOutlineMargin wider), the move box and the view range.
    void CreateBody(const RZProfileHuman* pProfile, uint16_t uwOutlineMargin);

    // The brain the AI made for this NPC's kind; owned.
    RZElementsArtificialIntelligence* mpBrain = nullptr;

private:
    // The speak element being translated, cleared when its remark ends at once.
    RZSequenceElement* mpSpeakElement = nullptr;
};
