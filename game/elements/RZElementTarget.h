// Scripted scenery the player's characters act on: shot at, hit, used by
// hand, opened with a code object or blown up. Each action raises an event
// of the target's own script; scripts drive its animation by commands.
#pragma once

#include <cstdint>
#include <vector>

#include "KWGeo3D.h"
#include "KWSimpleVirtualMachine.h"
#include "RZElementFX.h"
#include "RZLocation.h"

struct RZProfileObject;
class VMCore;

// The target's script events, run on the target's machine with the acting
// element passed by its handle.
class IElementTargetScript
{
public:
    void Initialize();
    void ActivatedByShot(RZElement* pElement) { Run("ActivatedByShot", pElement); }
    void ActivatedByOpen(RZElement* pElement) { Run("ActivatedByOpen", pElement); }
    void ActivatedByHand(RZElement* pElement) { Run("ActivatedByHand", pElement); }
    void ActivatedByExploded(RZElement* pElement) { Run("ActivatedByExploded", pElement); }
    void ActivatedByHit(RZElement* pElement) { Run("ActivatedByHit", pElement); }

    VMCore* mpVMCore = nullptr;

private:
    void Run(const char* pszFunction, RZElement* pElement);
};

// What a target accepts (mulActionFlags).
namespace RZTargetAction
{
inline constexpr uint32_t kShot = 1;
inline constexpr uint32_t kOpen = 2;
inline constexpr uint32_t kHand = 8;
inline constexpr uint32_t kExplode = 16;
inline constexpr uint32_t kHit = 32;
}  // namespace RZTargetAction

class RZElementTarget : public RZElementFX, public IElementTargetScript, public KWSimpleVirtualMachine
{
public:
    explicit RZElementTarget(uint32_t ulType = RZElementType::kFXTarget);
    ~RZElementTarget() override = default;

    // ---- Element ------------------------------------------------------------
    void InitializeFromMissionStream(KWFile& file) override;
    bool Hourglass() override;
    bool Instruct(RZSequenceElement* pElement) override;
    bool IsFocusable(RZfocus focus, const KWGeoPoint2D& point, RZElementActorPC* pPC) const override;
    void MouseFocus(RZfocus focus, RZElementActorPC* pPC) override;
    bool MouseClicked(RZfocus focus, const KWGeoPoint2D& point, uint16_t uwCode, RZElementActorPC* pPC) override;
    bool Serialize(KWFile& file) override;
    bool InitializeStaticExtensions() override;

    // ---- Target -------------------------------------------------------------
    void ForceEndOfAnimation(RZanimation animation);
    void ExecuteScript(uint32_t ulEvent, RZElement* pActor);
    void Explode();
    bool IsTargetToFind() const;
    uint32_t GetActionFilter() const { return mulActionFlags; }
    KWGeoPoint2D GetCenter() const;
    bool HasScript() const { return mpVMCore != nullptr; }

    // ---- State (the fields, in their order) ------------------------------------
    RZanimation mulAnimation = 600;
    uint32_t mulAnimationMode = 0;
    bool mbFromProtoLevel = false;
    uint32_t mulActionFlags = 0;
    RZLocation mlocAction;
    std::vector<KWGeoPoint3D> mvecDebrisPoints;
    uint32_t mulDebrisType = 0;
    const RZProfileObject* mpKeyProfile = nullptr;
    // Set by scripts only, and not saved: a loaded target is ordinary again.
    bool mbMultiDestructible = false;
    bool mbNoticedByNPCs = false;
    bool mbVisibleAtStart = false;

private:
    // Shots, hits and explosions break an ordinary target once.
    bool IsIntact() const;
};
