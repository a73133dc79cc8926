/*
 * Gives a level element its shared behaviour, most of it carried out on the sprite it creates and
 * deletes itself: posture, position, layer, sector and heading live there, while the element keeps
 * the sight and hearing counts, the light list and the pending moves. The managers are copied from
 * globals in the constructor, so an element built before one exists keeps the null pointer, and
 * several methods test for that. After a position is set, ComputePositionAll has to run before the
 * display order is worked out. Saving goes through the element's own fields, then IDisplayable,
 * then the sprite.
 */
#include "RZElement.h"

#include <cfloat>
#include <cmath>

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZFrameHolder.h"
#include "RZGraphicConfig.h"
#include "RZLevelEngine.h"
#include "RZSaveField.h"
#include "RZSector.h"
#include "RZSectorMaterial.h"
#include "RZSequenceManager.h"
#include "RZSpriteEngine.h"
#include "Toolbox.h"
#include "VMCore.h"

// The constructor takes the next number as the creation id, for menu elements too. Save games
// compare these ids, so building elements in another order while loading shifts them.
uint32_t gulCreationCounter = 0;
uint32_t RZElement::maStatusIcons[8][3] = {};

namespace
{
using rz_save::Field;
using rz_save::Flag;
using rz_save::Refuse;
using rz_save::Value;
// The cosine of 35 degrees: the level is drawn with this vertical ratio.
constexpr float kfViewRatio = 0.81915206f;
// Measured along the 3D segment, not on screen, so steep parts of a throw can show dots closer
// together or further apart.
constexpr float kfDotSpacing = 7.0f;
// Valid colour indices run from 0 to 4; Serialize checks a loaded one against this.
constexpr uint32_t kulOutlineColours = 5;
}  // namespace

// ---- Construction ------------------------------------------------------------

RZElement::RZElement(uint32_t ulType, bool bDisplayed)
    : mulType(ulType),
      mulCreationID(gulCreationCounter++),
      mpSprite(new RZSprite(ulType)),
      mpSequenceManager(RZSequenceManager::mpInstance),
      mpDrawManager(KWDrawManager::mpDrawManager),
      mpFastFindGrid(RZFastFindGrid::mpFastFindGrid),
      mpFrameHolder(RZFrameHolder::mpFrameHolder),
      // The menus build elements without a world: their shadow is black,
      // not the bank's shadow marker.
      muwShadowColour(RZSpriteEngine::mpEngine != nullptr ? RZSpriteEngine::mpEngine->GetShadowColor() : 0)
{
    // The two flags below are cleared after this call, so nothing it does to them outlasts
    // construction.
    SetDisplayed(bDisplayed, true);
    // Even an element built shown has not yet been shown to the player.
    mbAlwaysVisible = false;
    mbEverDisplayed = false;
    // Script zones hand scripts the element's level address as a handle.
    VMCore::mHandleRegistry.Register(static_cast<RZLevelElement*>(this), kulHandleKind);
}

RZElement::~RZElement()
{
    // The same cast as at registration: the base part can lie at another address than the element,
    // and the registry knows only that one. It goes first, while the element is still whole.
    VMCore::mHandleRegistry.Unregister(static_cast<RZLevelElement*>(this));
    delete mpSprite;
    for (uint32_t& ulSurface : maulSurfaces)
        if (ulSurface != kulNoSurface && mpDrawManager != nullptr)
            mpDrawManager->DeleteSurface(ulSurface);
}

void RZElement::CheckType(bool bHolds, const char* pszClass, const char* pszPredicate) const
{
    if (!bHolds)
        KWError(true, __FILE__, __LINE__, "%s: type word %u failed assertion `%s'", pszClass, mulType, pszPredicate);
}

// ---- Posture and visibility ------------------------------------------------------

void RZElement::SetPosture(RZposture posture)
{
    // A dead body only goes on to being carried dead.
    if (mpSprite->GetPosture() == RZPosture::kDead && posture != RZPosture::kCarriedDead)
        return;
    mpSprite->SetPosture(posture);
}

void RZElement::OnePCMoreWhoSeesMe(bool)
{
    // Only the step from 0 to 1 shows the element. With two watchers the count goes 1, 2, 1, 0,
    // and the element is shown once and hidden once, at the last step.
    if (++muwPCsWhoSeeMe == 1)
    {
        SetDisplayed(true, false);
        mbSeenOnce = true;
    }
}

void RZElement::OnePCLessWhoSeesMe()
{
    // A character that loses sight twice must not wrap the count round.
    if (muwPCsWhoSeeMe == 0)
        return;
    if (--muwPCsWhoSeeMe == 0)
        SetDisplayed(false, false);
}

void RZElement::OnePCLessWhoHearsMe()
{
    if (muwPCsWhoHearMe > 0)
        --muwPCsWhoHearMe;
}

// ---- Positions ---------------------------------------------------------------------

void RZElement::SynchronizePosition(const RZElement* pOther, bool bUseCurrentPointMap, bool bFindAuthorized,
                                    bool bCopyDirection)
{
    RZSprite& sprite = *mpSprite;
    const RZSprite& other = *pOther->mpSprite;
    // This tick's movement tests must see no jump.
    sprite.mv3FlightPosition3D = sprite.mv3Position3D;
    sprite.mptFlightMap = sprite.mptMap;
    sprite.mptFlightSprite = sprite.mptSprite;

    sprite.SetObstacle(other.GetObstacle());
    sprite.muwLayer = other.GetLayer();
    sprite.mpSector = other.GetSector();

    // An inactive source passes on its plain map position and its inactivity; heading, authorized
    // search and display order are left alone.
    if (!pOther->mbActive)
    {
        mbActive = false;
        sprite.SetPositionMap(other.GetPositionMap());
        sprite.ComputePositionAll();
        return;
    }
    mbActive = true;
    if (bCopyDirection)
        sprite.mulHeading = sprite.mulGoalHeading = other.mulHeading & 0xF;
    KWGeoPoint2D target = bUseCurrentPointMap ? other.GetCurrentPointMap() : other.GetPositionMap();
    if (bFindAuthorized && mpFastFindGrid != nullptr)
    {
        // The move box for the present posture is relative to the element, so it is shifted to the
        // target before the search. If no authorized place is found, the unadjusted target stays
        // in use.
        KWGeoBoundingBox2D box = sprite.GetMoveBox(sprite.GetPosture()) + KWGeoVector2D(target);
        if (mpFastFindGrid->FindAuthorizedPosition(box, other.GetPositionMap(), sprite.GetLayer()))
            target = box.GetCenter();
    }
    sprite.SetPositionMap(target);
    sprite.ComputePositionAll();
    sprite.ComputeDisplayOrder(nullptr, false);
}

void RZElement::ApplyPositionDelayed()
{
    // The position must be in the sprite before ComputePositionAll derives the rest from it. The
    // flag and the stored position are both saved, so a move still waiting survives a save game.
    mpSprite->SetPosition3D(mvDelayedPosition);
    mbPositionDelayed = false;
    mpSprite->ComputePositionAll();
    mpSprite->ComputeDisplayOrder(nullptr, false);
}

void RZElement::ApplyPositionMapDelayed()
{
    mpSprite->SetPositionMap(mDelayedPositionMap);
    mbPositionMapDelayed = false;
    mpSprite->ComputePositionAll();
    mpSprite->ComputeDisplayOrder(nullptr, false);
}

void RZElement::SetSector(uint16_t uwIndex)
{
    // A script may name any index: one outside the table is no sector.
    RZSector* pSector = nullptr;
    if (mpFastFindGrid != nullptr && uwIndex < mpFastFindGrid->GetSectorTable().Size())
        pSector = mpFastFindGrid->GetSectorTable().Get(uwIndex);
    mpSprite->mpSector = pSector;
}

KWGeoPoint2D RZElement::GetPositionGround() const
{
    // Drops the height without moving y. A sprite at (10, 50, 20) gives (10, 50), whereas the
    // trajectory dots subtract the height and would put the same point at y 30.
    const KWGeoVector3D& p = mpSprite->GetPosition3D();
    return KWGeoPoint2D(p.x, p.y);
}

KWGeoVector2D RZElement::GetDirectionVector() const
{
    KWGeoVector2D v;
    // Only the low four bits count, so a heading of 18 gives direction 2. The ratio fits the
    // vector to the flattened view.
    v.SetSector0to15(static_cast<uint8_t>(mpSprite->mulHeading & 0xF), kfViewRatio);
    return v;
}

void RZElement::GetCurrentSprite(uint32_t& ulRow, uint32_t& ulFrame) const
{
    ulRow = mpSprite->mulCurrentRow;
    ulFrame = mpSprite->mulCurrentFrame;
}

bool RZElement::IsActiveAndOutsideBuilding() const
{
    // An element without a sector counts as outside. The type is a set of bits, hence the mask
    // instead of a comparison.
    const RZSector* pSector = mpSprite->GetSector();
    return mbActive && (pSector == nullptr || (pSector->mType & RZSectorType::kBuilding) == 0);
}

// ---- Light ---------------------------------------------------------------------------

void RZElement::InitializeIllumination()
{
    mlistLights.Clear();
    if (mpFastFindGrid != nullptr)
    {
        KWListUnique<RZSector*> sectors;
        // Asking for light sectors only is what permits the static_cast below.
        mpFastFindGrid->GetSectors(sectors, mpSprite->GetLayer(), mpSprite->GetPositionMap(), RZSectorType::kLight);
        for (int32_t sl = 0; sl < sectors.Size(); ++sl)
            mlistLights.InsertLast(static_cast<RZSectorLight*>(sectors.Get(sl)));
    }
    UpdateIllumination();
}

void RZElement::UpdateIllumination()
{
    if (mlistLights.Size() == 0)
    {
        mfIllumination = RZSectorLight::mfDefaultBrightness;
        return;
    }
    // The brightest light wins; lights are not added up. Starting at the lowest float lets even a
    // negative result replace it.
    float fBest = -FLT_MAX;
    for (int32_t sl = 0; sl < mlistLights.Size(); ++sl)
    {
        const float f = mlistLights.Get(sl)->ComputeIllumination(mpSprite->GetPositionMap());
        if (f > fBest)
            fBest = f;
    }
    mfIllumination = fBest;
}

void RZElement::AddLight(RZSectorLight* pLight)
{
    // Null and lights already listed are ignored. Neither adding nor deleting recomputes the
    // brightness: mfIllumination keeps its old value until UpdateIllumination runs.
    if (pLight != nullptr && mlistLights.Find(pLight, true) < 0)
        mlistLights.InsertLast(pLight);
}

void RZElement::DeleteLight(RZSectorLight* pLight)
{
    const int32_t sl = mlistLights.Find(pLight, true);
    if (sl >= 0)
        mlistLights.Delete(sl);
}

void RZElement::SetGraphicConfig(const RZGraphicConfig& config) { mbShadow = config.mbElementDetail; }

// ---- Throw preview ---------------------------------------------------------------------

bool RZElement::ComputeTrajectory(const KWGeoPoint3D& from, const KWGeoPoint3D& to, float fApex, float fGravity,
                                  float fBounce)
{
    return mpSprite->ComputeTrajectory(from, to, fApex, fGravity, fBounce);
}

void RZElement::FillTrajectoryDot(uint32_t ulSurface, const KWGeoBoundingBox2D& box, uint16_t uwColour)
{
    if (mpDrawManager != nullptr)
        mpDrawManager->Fill(ulSurface, &box, uwColour, 0);
}

void RZElement::RenderTrajectory(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& offset,
                                 uint16_t uwColour, uint16_t uwIntensity)
{
    const KWList<RZPointTrajectory>& trajectory = mpSprite->GetTrajectory();
    if (trajectory.Size() == 0)
        return;
    uint16_t uwPixel = uwColour;
    if (uwIntensity != 0)
    {
        // A nonzero intensity replaces the given colour by a blue-green with no red. At 100, green
        // is 231 and blue 191; in 16 bits that gives 57 << 5 | 23, or 1847, and in 15 bits 28 << 5
        // | 23, or 919. Up to 110 the green stays within its field.
        uint32_t ulGreen = uwIntensity * 231u / 100u;
        const uint32_t ulBlue = uwIntensity * 191u / 100u;
        const bool bFifteen = mpDrawManager != nullptr && mpDrawManager->GetBitDepth() == 15;
        ulGreen >>= bFifteen ? 3 : 2;
        uwPixel = static_cast<uint16_t>((ulGreen << 5) | (ulBlue >> 3));
    }
    // Map to screen: minus the view's corner, plus the offset.
    const KWGeoVector2D toScreen = offset - KWGeoVector2D(view.GetTopLeft());

    KWGeoVector3D current = mpSprite->GetPosition3D();
    // Distance covered since the last dot, below the spacing whenever a segment begins. Two
    // segments of length 10: the first sets a dot at 7 and leaves 3; the second steps back 3,
    // counts 13, sets a dot 4 past the bend and leaves 6.
    float fCarried = 0.0f;
    for (int32_t sl = 0; sl < trajectory.Size(); ++sl)
    {
        const KWGeoVector3D& point = trajectory.Get(sl).mPosition;
        const KWGeoVector3D d(point.x - current.x, point.y - current.y, point.z - current.z);
        const float fLength = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // A point equal to the previous one would divide by zero; skipping it keeps the carried
        // distance.
        if (fLength > 0.0f)
        {
            // Step back by what the last segment left over, so the spacing
            // runs on across the bend.
            const float fBack = fCarried / fLength;
            current = KWGeoVector3D(current.x - d.x * fBack, current.y - d.y * fBack, current.z - d.z * fBack);
            fCarried += fLength;
            const float fStep = kfDotSpacing / fLength;
            const KWGeoVector3D step(d.x * fStep, d.y * fStep, d.z * fStep);
            while (fCarried >= kfDotSpacing)
            {
                current = KWGeoVector3D(current.x + step.x, current.y + step.y, current.z + step.z);
                // Height lifts the dot up the screen, where y grows downwards.
                const KWGeoPoint2D dot(current.x, current.y - current.z);
                const KWGeoBoundingBox2D box(dot.x - 1.0f, dot.y - 1.0f, dot.x + 1.0f, dot.y + 1.0f);
                fCarried -= kfDotSpacing;
                // Clipping happens in map coordinates, as the view is given in them; only the
                // remainder is shifted to the screen.
                const KWGeoBoundingBox2D clipped = box.Clip(view);
                if (clipped.IsSomewhere())
                    FillTrajectoryDot(ulSurface, clipped + toScreen, uwPixel);
            }
        }
        // Starts the next segment at the exact point, dropping the step back and the rounding of
        // the steps.
        current = point;
    }
}

// ---- Save games ---------------------------------------------------------------------------

bool RZElement::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZElement"))
        return false;
    // The order of the fields is the file format. Saves up to version 14 lack this flag, so
    // loading one leaves mbSeenOnce as it was.
    if (file.GetVersion() > 14 && !Flag(file, mbSeenOnce))
        return false;
    uint32_t ulCreationID = mulCreationID;
    if (!Value(file, ulCreationID))
        return false;
    // Elements are rebuilt in creation order; a different id means the
    // order broke, but the element keeps its own.
    if (file.IsReading() && ulCreationID != mulCreationID)
        KWError(false, __FILE__, __LINE__, "STRENG VERBOTEN ! Creation order error !");

    if (!Field(file, mauwOutlineColours, static_cast<int32_t>(sizeof(mauwOutlineColours))) ||
        !Value(file, mulOutlineColour))
        return false;
    if (mulOutlineColour >= kulOutlineColours)
    {
        // Reset before refusing, so that the element is not left with an index outside the colour
        // table.
        mulOutlineColour = 0;
        return Refuse("an outline colour index above 4");
    }
    if (!Value(file, muwOutlineWidth) || !Flag(file, mbActive) || !Flag(file, mbPositionMapDelayed) ||
        !Flag(file, mbPositionDelayed) || !Value(file, muwOriginCode) || !mDelayedPositionMap.Serialize(file) ||
        !Value(file, mvDelayedPosition.x) || !Value(file, mvDelayedPosition.y) || !Value(file, mvDelayedPosition.z) ||
        !Flag(file, mbOutOfMap) || !Flag(file, mbDisplayed) || !Value(file, mubSavedFlag) ||
        !Value(file, muwPCsWhoSeeMe) || !Value(file, muwPCsWhoHearMe))
        return false;
    if (!IDisplayable::Serialize(file))
        return false;
    return mpSprite->Serialize(file);
}

RZElement* ConvertToPointer(uint32_t ulCreationID, KWArray<RZElement*>& array)
{
    // A linear search that passes over empty slots; null means no element has the id.
    for (int32_t sl = 0; sl < array.Size(); ++sl)
    {
        RZElement* pElement = array[sl];
        if (pElement != nullptr && pElement->mulCreationID == ulCreationID)
            return pElement;
    }
    return nullptr;
}

bool RZSerializeElementPointer(KWFile& file, RZElement*& pElement)
{
    RZLevelElement* pLevel = pElement;
    if (!RZLevelEngine::Get().SerializeElementPointer(file, pLevel))
        return false;
    if (file.IsWriting())
        return true;
    pElement = dynamic_cast<RZElement*>(pLevel);
    // A null reference is valid and loads as null. Only a level element that fails the cast is
    // refused, and pElement is null by then.
    if (pLevel != nullptr && pElement == nullptr)
        return Refuse("a reference to something that is not an element");
    return true;
}
