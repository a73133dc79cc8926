// The root of every object of a mission's world: its kind (the type word),
// its identity in save games (creation id and origin code), its owned
// sprite, its visibility to the player's characters, its light, the
// positions scripts set for later, and the throw-trajectory preview.
#pragma once

#include <cstdint>

#include "IDisplayable.h"
#include "KWArray.h"
#include "KWGeo3D.h"
#include "KWGeoPoint2D.h"
#include "KWGeoVector2D.h"
#include "KWList.h"
#include "RZSprite.h"
#include "RZSpriteElement.h"

class KWDrawManager;
class KWFile;
class RZElementActor;
class RZElementActorPC;
class RZElementObject;
class RZFastFindGrid;
class RZFrameHolder;
class RZSequenceElement;
class RZSequenceManager;
class RZSectorLight;
struct RZGraphicConfig;

// What the mouse is over an element for (walking, using, attacking ...).
using RZfocus = uint32_t;

// The element family and finer kind in the low bits of the type word.
namespace RZElementType
{
inline constexpr uint32_t kCivilian = 4;
inline constexpr uint32_t kPC = 12;
inline constexpr uint32_t kSoldier = 20;
inline constexpr uint32_t kFXBase = 1;
inline constexpr uint32_t kFXMasked = 5;
inline constexpr uint32_t kFXTarget = 9;
inline constexpr uint32_t kMobile = 2;
inline constexpr uint32_t kObject = 3;
inline constexpr uint32_t kProjectile = 7;
}  // namespace RZElementType

// How the save game re-creates an element.
namespace RZOriginCode
{
inline constexpr uint16_t kPC = 1;
inline constexpr uint16_t kCivilian = 0x102;
inline constexpr uint16_t kSoldier = 0x103;
inline constexpr uint16_t kTarget = 0x800;
inline constexpr uint16_t kObject = 0x301;
inline constexpr uint16_t kFX = 0x1001;
inline constexpr uint16_t kFXMasked = 0x1002;
inline constexpr uint16_t kMobile = 0x1003;
inline constexpr uint16_t kProjectile = 0x3001;
}  // namespace RZOriginCode

// The next creation id; the world engine sets it to 0 for every mission
// and saves it with the world.
extern uint32_t gulCreationCounter;

class RZElement : public IDisplayable, public RZSpriteElement
{
public:
    // The kind scripts name elements by in the handle registry.
    static constexpr uint32_t kulHandleKind = 1;
    static constexpr uint32_t kulNoSurface = 0xFFFFFFFF;

    RZElement(uint32_t ulType, bool bDisplayed);
    RZElement(const RZElement&) = delete;
    RZElement& operator=(const RZElement&) = delete;
    ~RZElement() override;

    // ---- Displayable ----------------------------------------------------
    void Render(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& offset,
                uint32_t ulFlags) override = 0;
    // The element section; every kind calls it after its own fields.
    bool Serialize(KWFile& file) override;
    float GetDisplayOrder() const override { return mpSprite->GetDisplayOrder(); }

    // ---- Shared virtual operations -------------------------------------
    virtual void DetermineStatusIcons(bool&) {}
    virtual void RenderStatusIcon(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&) {}
    virtual bool IsEngineLocked() const { return false; }
    virtual bool IsTransporting() const { return false; }
    virtual KWGeoVector2D GetMotionDirection() { return KWGeoVector2D(0.0f, 0.0f); }
    virtual bool IsFocusable(RZfocus, const KWGeoPoint2D&, RZElementActorPC*) const = 0;
    virtual void MouseFocus(RZfocus, RZElementActorPC*) = 0;
    // True when the click was used.
    virtual bool MouseClicked(RZfocus, const KWGeoPoint2D&, uint16_t, RZElementActorPC*) = 0;
    // The per-tick update; false asks the world engine to remove the element.
    virtual bool Hourglass() = 0;
    virtual float GetAverageSpeed() const { return mpSprite->GetCurrentAverageSpeed(); }
    virtual void ComputeDetectionPoint(KWGeoPoint3D& point) const { point = mpSprite->GetPosition3D(); }
    virtual void InitializeFromProtoStream(KWFile& file) = 0;
    virtual void InitializeFromMissionStream(KWFile&) {}
    // While the posture is 8 only a change to 10 is taken.
    virtual void SetPosture(RZposture posture);
    bool IsDead() const override { return true; }
    virtual void SendCondolationCard(RZSequenceElement*) {}
    virtual bool Instruct(RZSequenceElement*) { return false; }
    virtual void ExecuteImmediately(RZSequenceElement*) {}
    virtual bool IsDangerousAsMenacer(RZElementActor*) { return false; }
    virtual void Kill(RZElement*, RZElementObject*) {}
    virtual bool IsObviouslyHostile() { return false; }
    void GetRepulsiveObjects(KWList<RZRepulsivePoint*>&, KWList<RZRepulsiveLine*>&, RZSpriteElement*) override {}

    // ---- Ports of the level and the sprites ---------------------------
    uint32_t GetType() const override { return mulType; }
    RZPositionInterface* GetPositionInterface() override { return mpSprite; }
    RZposture GetPosture() const override { return mpSprite->GetPosture(); }
    bool IsActive() const override { return mbActive; }
    bool IsBlockingDoor() const override { return false; }
    RZSpriteElement* GetCarrier() const override { return nullptr; }
    float GetIllumination() const override { return mfIllumination; }
    // The level's visible flag is the displayed flag, changed with a fade.
    bool IsVisible() const override { return mbDisplayed; }
    void SetVisible(bool bVisible) override { SetDisplayed(bVisible, false); }
    void AddLight(RZSectorLight* pLight) override;
    void DeleteLight(RZSectorLight* pLight) override;

    // ---- Kind predicates --------------------------------------------------
    bool IsActor() const { return (mulType & 3) == 0; }
    bool IsFX() const { return (mulType & 3) == 1; }
    bool IsMobile() const { return (mulType & 3) == 2; }
    bool IsNPC() const { return (mulType & 15) == 4; }
    bool IsPC() const { return (mulType & 15) == 12; }
    bool IsFXBase() const { return (mulType & 15) == 1; }
    bool IsFXMasked() const { return (mulType & 15) == 5; }
    bool IsFXTarget() const { return (mulType & 15) == 9; }
    bool IsBonus() const { return (mulType & 15) == 3; }
    bool IsProjectile() const { return (mulType & 15) == 7; }
    bool IsOtherObject() const { return (mulType & 15) == 11; }
    // The one check of every kind's constructor: a type word that fails its
    // predicate is a fault of the program and ends it, naming both.
    void CheckType(bool bHolds, const char* pszClass, const char* pszPredicate) const;

    // ---- Visibility to the player's characters --------------------------
    void OnePCMoreWhoSeesMe(bool bUnused);
    void OnePCLessWhoSeesMe();
    void OnePCMoreWhoHearsMe() { ++muwPCsWhoHearMe; }
    void OnePCLessWhoHearsMe();

    // ---- Positions ----------------------------------------------------------
    void SynchronizePosition(const RZElement* pOther, bool bUseCurrentPointMap, bool bFindAuthorized,
                             bool bCopyDirection);
    void ApplyPositionDelayed();
    void ApplyPositionMapDelayed();
    void SetSector(uint16_t uwIndex);
    KWGeoPoint2D GetPositionGround() const;
    KWGeoVector2D GetDirectionVector() const;
    void GetCurrentSprite(uint32_t& ulRow, uint32_t& ulFrame) const;
    bool IsActiveAndOutsideBuilding() const;

    // ---- Light -----------------------------------------------------------
    void InitializeIllumination();
    void UpdateIllumination();

    void SetGraphicConfig(const RZGraphicConfig& config);

    // ---- Throw preview ----------------------------------------------------
    bool ComputeTrajectory(const KWGeoPoint3D& from, const KWGeoPoint3D& to, float fApex, float fGravity,
                           float fBounce);
    // Dots 7 units apart along the trajectory the position interface holds.
    void RenderTrajectory(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& offset,
                          uint16_t uwColour, uint16_t uwIntensity);

    RZSprite* GetSprite() const { return mpSprite; }

    // ---- State (the fields, in their order) --------------------------------
    uint32_t mulType;
    uint32_t mulCreationID;
    uint16_t muwOriginCode = 0;
    bool mbActive = true;
    RZSprite* mpSprite;  // owned
    uint32_t maulSurfaces[2] = {kulNoSurface, kulNoSurface};  // owned when not none
    RZSequenceManager* mpSequenceManager;
    KWDrawManager* mpDrawManager;
    RZFastFindGrid* mpFastFindGrid;
    RZFrameHolder* mpFrameHolder;
    void* mpPathFinder = nullptr;
    bool mbPositionDelayed = false;
    bool mbPositionMapDelayed = false;
    KWGeoVector3D mvDelayedPosition{0.0f, 0.0f, 0.0f};
    KWGeoPoint2D mDelayedPositionMap;
    bool mbOutOfMap = false;
    bool mbShadow = true;
    uint16_t muwShadowColour;
    bool mbOutline = false;
    uint16_t mauwOutlineColours[5] = {0, 0, 0, 0, 0};
    uint32_t mulOutlineColour = 0;
    uint16_t muwOutlineWidth = 2;
    uint8_t mubSavedFlag = 0;  // saved and loaded, read by nothing else
    float mfIllumination = 0.0f;
    KWList<RZSectorLight*> mlistLights;
    bool mbKeep = true;
    uint16_t muwPCsWhoSeeMe = 0;
    uint16_t muwPCsWhoHearMe = 0;
    bool mbSeenOnce = false;

    // Filled by the kinds' DetermineStatusIcons, read by their RenderStatusIcon.
    static uint32_t maStatusIcons[8][3];

protected:
    // Fills one dot of the throw preview; the draw manager's Fill.
    virtual void FillTrajectoryDot(uint32_t ulSurface, const KWGeoBoundingBox2D& box, uint16_t uwColour);
};

// The first element of the array with that creation id, or null.
RZElement* ConvertToPointer(uint32_t ulCreationID, KWArray<RZElement*>& array);

// An element reference of a save as its creation id, through the world
// engine (all ones for none). A reference that resolves to something that
// is not an element is reported and refused.
bool RZSerializeElementPointer(KWFile& file, RZElement*& pElement);
