// Animated scenery of the level: an effect that plays in place, painted into
// the level's background picture on request and restored from the pixels it
// saved under itself; the masked variant drawn through the level's masks,
// of which moving scenery is built.
#pragma once

#include <cstdint>

#include "KWGeoBoundingBox2D.h"
#include "KWGeoPolyLine2D.h"
#include "RZElement.h"
#include "RZLevelElementFX.h"

class RZElementMobile;
class RZPatch;
class RZSector;
struct RZGraphicConfig;

// Port: what the elements ask of the player-profile manager. The active
// profile's graphic configuration and difficulty; with no profile manager
// installed the default configuration, whose switches are all on, and
// difficulty 1.
class RZElementsPlayerProfileManager
{
public:
    virtual ~RZElementsPlayerProfileManager() = default;
    virtual const RZGraphicConfig& GetActiveGraphicConfig() const;
    // 0 easy, 1 normal, 2 hard.
    virtual uint32_t GetDifficulty() const { return 1; }
    // The fifth value of the sound options: how much the characters talk.
    virtual uint16_t GetTalkSetting() const { return 5; }

    static RZElementsPlayerProfileManager& GetInstance() { return mpManager != nullptr ? *mpManager : mNone; }
    static RZElementsPlayerProfileManager* mpManager;

private:
    static RZElementsPlayerProfileManager mNone;
};

class RZElementFX : public RZElement, public RZLevelElementFX
{
public:
    static constexpr uint32_t kulNoRestore = 0xFFFFFFFFu;

    explicit RZElementFX(uint32_t ulType);
    ~RZElementFX() override;

    // ---- Element ------------------------------------------------------------
    void Render(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& offset,
                uint32_t ulFlags) override;
    bool Serialize(KWFile& file) override;
    bool IsFocusable(RZfocus, const KWGeoPoint2D&, RZElementActorPC*) const override { return false; }
    void MouseFocus(RZfocus, RZElementActorPC*) override {}
    bool MouseClicked(RZfocus, const KWGeoPoint2D&, uint16_t, RZElementActorPC*) override { return false; }
    bool Hourglass() override;
    void InitializeFromProtoStream(KWFile& file) override;
    void InitializeFromMissionStream(KWFile&) override {}

    // ---- What a patch asks --------------------------------------------------
    void InitializeBackgroundRestoration() override;
    void RestoreBackground() override;
    void BlitToMap() override;
    void SetVisible(bool bVisible) override { RZElement::SetVisible(bVisible); }
    void SetOwnerPatch(RZPatch* pPatch) override { mpPatch = pPatch; }
    RZSector* GetSector() const override { return mpSectorOwner; }
    bool HasAnimation(RZanimation animation) const override { return mpSprite->HasAnimation(animation); }
    void ForceAnimation(RZanimation animation, bool bLastFrame) override;
    void GetCurrentSprite(uint32_t& ulRow, uint32_t& ulFrame) const override
    {
        RZElement::GetCurrentSprite(ulRow, ulFrame);
    }
    void SetCurrentSprite(uint32_t ulRow, uint32_t ulFrame) override;

    // ---- Drawing --------------------------------------------------------------
    bool IsToBeDisplayed() const;
    // Paints the current frame into the given surface (the background picture)
    // within the view; the world asks it when it brings its background up to date.
    void BlitToBackground(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& offset,
                          uint32_t ulFlags);
    bool GenerateRestoreBlitBox(const KWGeoBoundingBox2D& view, KWGeoBoundingBox2D& source,
                                KWGeoBoundingBox2D& destination, const KWGeoVector2D& offset) const;
    bool IsElementBehind(RZElement* pElement) const;
    void SetHighlightAnimation() {}

    // ---- State (the fields, in their order) ------------------------------------
    uint32_t mbHasShadow = 1;
    RZPatch* mpPatch = nullptr;
    RZSector* mpSectorOwner = nullptr;
    KWGeoBoundingBox2D mBoxRestore;
    bool mbOnBackground = false;
    uint32_t mulSurfaceRestore = kulNoRestore;
    bool mbAlwaysShown = false;
    KWGeoPolyLine2DArray mPolyLineBase;
    float mfBaseTop = 1e15f;

protected:
    // The record of the effect, shared with the masked parts and the targets.
    void ReadRecord(KWFile& file, const char* pszRecord);
    // Makes the work surface as large as the sprite's largest frame.
    void CreateWorkSurface();
    // Decodes the current frame into the work surface.
    bool DecodeFrame(uint32_t ulMethod, uint16_t uwTint, bool bMasks, bool bOutline);
    // The current frame's sound, at the sprite's place and on its material.
    void PlayFrameSound();
    // The frame in the work surface, keyed, shadowed or faded.
    void BlitFrame(KWGeoBoundingBox2D& source, uint32_t ulSurface, KWGeoBoundingBox2D& destination, bool bFade);
    bool IsEmptyFrameOnBackground() const;
    void PaintToBackground(uint32_t ulSurface, const KWGeoBoundingBox2D* pView, const KWGeoVector2D& offset);
    // The grey zone over the effect: 0 none, else 1 + the shade flag.
    uint32_t GreyShade() const;
    // A box's outline on the drawing surface, each edge clipped by the view.
    void DrawOutline(uint32_t ulSurface, const KWGeoBoundingBox2D& box, const KWGeoBoundingBox2D& view,
                     const KWGeoVector2D& offset, uint16_t uwColour);
};

class RZElementFXMasked : public RZElementFX
{
public:
    explicit RZElementFXMasked(uint32_t ulType = RZElementType::kFXMasked);
    ~RZElementFXMasked() override = default;

    void Render(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& offset,
                uint32_t ulFlags) override;
    bool Serialize(KWFile& file) override;
    bool Hourglass() override;
    bool IsPixelOfSprite(const KWGeoPoint2D& point) const;

    float mfAnimationRate = 1.0f;
    RZElementMobile* mpMobile = nullptr;
};

// Makes the level's patches able to read their scenery element.
void RZInstallElementFXFactory();
