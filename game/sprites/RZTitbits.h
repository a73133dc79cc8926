// Debris particles ("titbits"): splinters, blood, the lying grenade, the
// cartridge case of a shot and floating numbers. Each titbit owns a sprite
// and a small surface, flies along a precomputed trajectory or plays a row
// in place, is drawn in the playfield's depth order and fades away. The one
// manager owns them all, ticks them once per world tick, keeps at most 30
// flying ones and saves them with the world; it also draws debug text with
// its own font.
#pragma once

#include "IDisplayable.h"
#include "RZSprite.h"

#include "KWGeo3D.h"
#include "KWGeoBoundingBox2D.h"
#include "KWGeoVector2D.h"
#include "KWRenderContext.h"

#include <cstdint>
#include <string>
#include <vector>

class KWFile;
class KWFont;
class RZSpriteElement;

using typeTitbit = uint32_t;

namespace RZTitbitKind
{
inline constexpr typeTitbit kCement = 0;
inline constexpr typeTitbit kCeramic = 1;
inline constexpr typeTitbit kFeather = 2;
inline constexpr typeTitbit kGlass = 3;
inline constexpr typeTitbit kLeaf = 4;
inline constexpr typeTitbit kNewspaper = 5;
inline constexpr typeTitbit kConfetti = 6;
inline constexpr typeTitbit kWindow = 9;
inline constexpr typeTitbit kWood = 10;
inline constexpr typeTitbit kGrenadeSplinter = 11;
inline constexpr typeTitbit kGrenade = 12;
inline constexpr typeTitbit kBloodFront = 14;
inline constexpr typeTitbit kBloodBack = 15;
inline constexpr typeTitbit kNumber = 17;
inline constexpr typeTitbit kBullet = 18;
}  // namespace RZTitbitKind

class RZTitbitElement final : private IDisplayable
{
public:
    // Shown at once, without a sprite until a Create.
    RZTitbitElement();
    // Leaves the display list; frees the sprite and the surface it made.
    ~RZTitbitElement();
    RZTitbitElement(const RZTitbitElement&) = delete;
    RZTitbitElement& operator=(const RZTitbitElement&) = delete;

    // The part every creation shares: the sprite with the kind's frames,
    // the surface of its largest frame (none for numbers), and the hand-over
    // to the manager. False when no manager took the titbit: the caller
    // keeps it then.
    bool Create(typeTitbit eKind, RZSpriteElement* pCauser);
    // At a point: in place, rising, or flying off with the kind's spread.
    bool Create(typeTitbit eKind, const KWGeoPoint3D& point, RZSpriteElement* pCauser);
    // At a point with a given velocity (the cartridge case).
    bool Create(typeTitbit eKind, const KWGeoPoint3D& point, const KWGeoVector3D& velocity,
                RZSpriteElement* pCauser);
    // At a point, showing a number.
    bool Create(typeTitbit eKind, const KWGeoPoint3D& point, int32_t slNumber, RZSpriteElement* pCauser);
    // Facing a direction (blood at a hit human).
    bool Create(typeTitbit eKind, int32_t slDirection, RZSpriteElement* pCauser);

    // One tick; false once the titbit is finished.
    bool Hourglass();
    void Render(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& scroll,
                uint32_t ulFlags) override;
    float GetDisplayOrder() const override;
    bool Serialize(KWFile& file) override;

    IDisplayable* AsDisplayable() { return this; }
    using IDisplayable::GetFadeAlpha;
    using IDisplayable::IsAtLeastFadingDisplayed;
    bool IsDisplayed() const { return mbDisplayed; }

    typeTitbit GetKind() const { return meKind; }
    RZanimation GetAnimation() const { return meAnimation; }
    RZSprite* GetSprite() const { return mpSprite; }
    uint32_t GetSurface() const { return mulSurface; }
    RZSpriteElement* GetCauser() const { return mpCauser; }
    int32_t GetNumber() const { return mslNumber; }

    // The fewest bytes one saved titbit takes, its kind word included (the
    // sprite's fixed fields, the titbit's words and the fade state):
    // a count is checked against it before anything is made.
    static constexpr uint64_t kullLeastSavedSize = 262;

private:
    // Places the sprite at the point, copies it as the flight origin and
    // takes its ground y as the display order.
    void Place(const KWGeoPoint3D& point);
    // The flight of the flying kinds; bHide fades the titbit out at its end.
    void Fly(RZanimation eTakeOff, RZanimation eLanding, bool bHide);
    // The light level of the frame: the causer's for blood, else the grid's.
    float Light() const;
    void RenderShadow(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& scroll);
    void RenderNumber(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& scroll);

    typeTitbit meKind = 0;
    RZanimation meAnimation = 0;
    RZSprite* mpSprite = nullptr;
    uint32_t mulSurface = kulNoSurface;
    RZSpriteElement* mpCauser = nullptr;
    int32_t mslNumber = 0;

public:
    static constexpr uint32_t kulNoSurface = 0xFFFFFFFFu;
};

class RZTitbits
{
public:
    // Takes the two fonts, stores the static pointer and attaches the fonts
    // to its render context.
    RZTitbits();
    // Deletes the remaining titbits, detaches the fonts and clears the pointer.
    ~RZTitbits();
    RZTitbits(const RZTitbits&) = delete;
    RZTitbits& operator=(const RZTitbits&) = delete;

    // Called by the engine once its static resources are loaded; nothing to do.
    void Create() {}
    // Takes ownership and enters the titbit into the display list.
    void AddTitbit(RZTitbitElement* pTitbit);
    // Clean-up, the cap of 30 flying titbits, then every titbit's tick.
    void Hourglass();
    // No class tag: a count, then per titbit its kind and its own section.
    bool Serialize(KWFile& file);
    // The text laid out into the box; with bOffset a pass with the shadow
    // font one pixel down and right goes first. Nothing without a font.
    void RenderText(const std::wstring& strText, const KWGeoBoundingBox2D& box, uint32_t ulFlags,
                    bool bOffset) const;
    // Text goes to this surface (0 the screen).
    void SetTextSurface(uint32_t ulSurface) { mRenderContext.SetSurface(ulSurface); }

    const std::vector<RZTitbitElement*>& GetTitbits() const { return mvectTitbits; }
    // Deletes every titbit.
    void Clear();

    static RZTitbits* mpInstance;
    // The most flying or animated titbits kept.
    static constexpr uint32_t kulMostFlying = 30;

private:
    std::vector<RZTitbitElement*> mvectTitbits;
    KWFont* mpFont = nullptr;
    KWFont* mpFontShadow = nullptr;
    KWNativeRenderContext mRenderContext{0};
};
