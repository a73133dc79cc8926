// One debris particle: its creation forms, its tick by kind and its drawing.
#include "RZTitbits.h"

#include "RZFastFindGrid.h"
#include "RZSectorMaterial.h"
#include "RZSightObstacle.h"
#include "RZSpriteElement.h"
#include "RZSpriteEngine.h"
#include "RZSpriteScriptor.h"
#include "RZSpriteSound.h"

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWSimpleTextRenderer.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace
{
// The splinter rows: a flying piece takes row 510 to 513 at random and lands in the row five
// further on, 515 to 518, so these eight rows must stay in step with the offsets in the creation
// at a point and in Hourglass. Cement and confetti play row 510 itself.
constexpr RZanimation kInPlace = 510;
constexpr RZanimation kGrenadeRow = 535;
constexpr RZanimation kBloodFrontRow = 500;
constexpr RZanimation kBloodBackRow = 501;
constexpr RZanimation kBulletRow = 531;
// Chosen by Fly: the first when the sprite has trajectory points to follow, the second when it has
// none.
constexpr RZframeProgression kAlongTrajectory = 11;
constexpr RZframeProgression kWithoutTrajectory = 6;
constexpr float kfPlainLight = 0.5f;
constexpr uint16_t kuwKeyedLevel = 31;

const char* const kSplinters = "Eclats d'objets";

struct Frames
{
    const char* pszScript;
    const char* pszProfile;
};

// The frames of each kind that has its own; the others take the window's.
bool FramesOf(typeTitbit eKind, Frames& frames)
{
    // Indexed by kind, so the order must match RZTitbitKind. Kinds 7 and 8 have no name and drop
    // through to the fallback below, as do 13, 16 and anything above 18. The kind is unsigned, so
    // the upper bound is the one range test needed.
    static const char* const kapszSplinter[] = {"splinter cement",    "splinter ceramic", "splinter feather",
                                                "splinter glass",     "splinter leaf",    "splinter newspaper",
                                                "splinter confetti",  nullptr,            nullptr,
                                                "splinter window",    "splinter wood",    "splinter grenade"};
    if (eKind <= RZTitbitKind::kGrenadeSplinter && kapszSplinter[eKind] != nullptr)
        frames = {kSplinters, kapszSplinter[eKind]};
    else if (eKind == RZTitbitKind::kGrenade)
        frames = {"Grenade", "grenade"};
    else if (eKind == RZTitbitKind::kBloodFront || eKind == RZTitbitKind::kBloodBack)
        frames = {"Sang Rouge", "blood_red"};
    else if (eKind == RZTitbitKind::kBullet)
        frames = {"Bullet", "Bullet"};
    else
    {
        // Filled in even though the result is false: Create reports the unknown kind and still
        // loads these frames, so the names must be usable.
        frames = {kSplinters, kapszSplinter[RZTitbitKind::kWindow]};
        return false;
    }
    return true;
}

// Uniform in [0, 1).
float Random() { return static_cast<float>(std::rand()) / 2147483648.0f; }

struct Spread
{
    float fXY;       // x and y in [-fXY/2, fXY/2)
    float fZ;        // z in (0, fZ], none when 0
    float fGravity;
    float fBounce;
};

// The throw of the kinds that fly off from a point. A spread of 10 with a draw of 0.75 gives 10 *
// 0.75 - 5 = 2.5 for x or y. Where fZ is 0, as for window pieces, the piece starts level and
// merely falls; otherwise it starts upwards.
Spread SpreadOf(typeTitbit eKind)
{
    switch (eKind)
    {
        case RZTitbitKind::kCeramic:
        case RZTitbitKind::kGlass:
        case RZTitbitKind::kWood:
            return {10.0f, 5.0f, 0.5f, 0.4f};
        case RZTitbitKind::kFeather:
        case RZTitbitKind::kLeaf:
        case RZTitbitKind::kNewspaper:
        case 8:
            return {10.0f, 5.0f, 0.5f, 0.1f};
        case RZTitbitKind::kGrenadeSplinter:
            return {100.0f, 10.0f, 2.0f, 0.4f};
        default:
            return {10.0f, 0.0f, 0.5f, 0.4f};
    }
}

// Kinds 1 to 5 and 7 to 11. Cement (0) and confetti (6) are left out because they play a row in
// place; Render also uses this test to decide who casts a shadow.
bool IsFlyingSplinter(typeTitbit eKind)
{
    return (eKind >= RZTitbitKind::kCeramic && eKind <= RZTitbitKind::kNewspaper) ||
           (eKind >= 7 && eKind <= RZTitbitKind::kGrenadeSplinter);
}
}  // namespace

RZTitbitElement::RZTitbitElement() { SetDisplayed(true, true); }

RZTitbitElement::~RZTitbitElement()
{
    // The display list holds a plain pointer to this titbit, so it leaves the list before the
    // sprite that Render and GetDisplayOrder read is freed. The manager's own vector is not
    // touched here: whoever deletes a titbit the manager owns must drop its entry too.
    if (RZSpriteEngine::mpEngine != nullptr)
        RZSpriteEngine::mpEngine->RemoveDisplayable(this);
    delete mpSprite;
    // Only a surface this titbit made.
    if (mulSurface != kulNoSurface && KWDrawManager::mpDrawManager != nullptr)
        KWDrawManager::mpDrawManager->DeleteSurface(mulSurface);
}

// The other creation forms call this first and then set up position and animation. The sprite
// exists afterwards whatever the result, so they can go on using mpSprite when no manager took the
// titbit.
bool RZTitbitElement::Create(typeTitbit eKind, RZSpriteElement* pCauser)
{
    meKind = eKind;
    mpCauser = pCauser;
    delete mpSprite;
    mpSprite = new RZSprite(0);
    // Numbers are drawn as text, so they need neither frames nor a surface of their own.
    if (eKind != RZTitbitKind::kNumber)
    {
        Frames frames{};
        if (!FramesOf(eKind, frames))
            KWError(false, __FILE__, __LINE__, "Unknown titbit type %d (Create)", static_cast<int>(eKind));
        mpSprite->LoadFrameInfo(RZFK_CHARACTER, frames.pszScript, frames.pszProfile, "", false);
        KWDrawManager* pDraw = KWDrawManager::mpDrawManager;
        // A second Create replaces the sprite but keeps the first surface. With no draw manager
        // the handle stays kulNoSurface, which the destructor takes as nothing to delete.
        if (mulSurface == kulNoSurface && pDraw != nullptr)
            mulSurface = pDraw->CreateSurface(mpSprite->GetMaxWidth(), mpSprite->GetMaxHeight(), 0, false);
    }
    if (RZTitbits::mpInstance == nullptr)
        return false;
    // From here the manager owns the titbit and may delete it in a later tick; the caller must not
    // delete it after a true result.
    RZTitbits::mpInstance->AddTitbit(this);
    return true;
}

// Needs the sprite from the shared Create. The copied origin matters later for numbers: Hourglass
// measures the rise from it, and RenderNumber takes the offset to the causer from it.
void RZTitbitElement::Place(const KWGeoPoint3D& point)
{
    mpSprite->SetPosition3D(point);
    mpSprite->ComputePositionAll();
    mpSprite->mv3FlightPosition3D = point;
    mpSprite->mfDisplayOrder = point.y;
}

bool RZTitbitElement::Create(typeTitbit eKind, const KWGeoPoint3D& point, RZSpriteElement* pCauser)
{
    const bool bTaken = Create(eKind, pCauser);
    Place(point);
    switch (eKind)
    {
        case RZTitbitKind::kCement:
        case RZTitbitKind::kConfetti:
            meAnimation = kInPlace;
            mpSprite->ForceAnimation(kInPlace, 0);
            break;
        case RZTitbitKind::kGrenade:
            meAnimation = kGrenadeRow;
            mpSprite->ForceAnimation(kGrenadeRow, 0);
            break;
        case RZTitbitKind::kNumber:
            // The 3D heading serves as the per-tick rise.
            mpSprite->mv3Direction3D = KWGeoVector3D(0.0f, 0.0f, 5.0f);
            mpSprite->mulDirectionValid = RZDirectionValid::k3D;
            break;
        default:
        {
            const Spread spread = SpreadOf(eKind);
            // One draw per component, in x, y, z order.
            const float fX = spread.fXY * Random() - spread.fXY / 2.0f;
            const float fY = spread.fXY * Random() - spread.fXY / 2.0f;
            const float fZ = spread.fZ != 0.0f ? spread.fZ - spread.fZ * Random() : 0.0f;
            // The whole flight is worked out here, once; the ticks merely step along it through
            // Fly.
            mpSprite->ComputeTrajectory(point, KWGeoVector3D(fX, fY, fZ), spread.fGravity, spread.fBounce);
            meAnimation = kInPlace + static_cast<RZanimation>(std::rand() % 4);
            break;
        }
    }
    return bTaken;
}

// Only the cartridge case uses the velocity. Another kind is placed at the point and gets no
// trajectory or animation row from this form.
bool RZTitbitElement::Create(typeTitbit eKind, const KWGeoPoint3D& point, const KWGeoVector3D& velocity,
                             RZSpriteElement* pCauser)
{
    const bool bTaken = Create(eKind, pCauser);
    Place(point);
    if (eKind == RZTitbitKind::kBullet)
    {
        mpSprite->ComputeTrajectory(point, velocity, 1.0f, 0.4f);
        meAnimation = kBulletRow;
    }
    return bTaken;
}

// Goes through the form at a point, which gives a number its rise of 5 per tick; the value is
// ignored for other kinds.
bool RZTitbitElement::Create(typeTitbit eKind, const KWGeoPoint3D& point, int32_t slNumber, RZSpriteElement* pCauser)
{
    const bool bTaken = Create(eKind, point, pCauser);
    if (eKind == RZTitbitKind::kNumber)
        mslNumber = slNumber;
    return bTaken;
}

// No position is set here: blood copies its causer's in each tick. The mask turns -1 into 15 and
// 18 into 2, which keeps the heading within the 16 directions that the front and back test in
// Hourglass expects.
bool RZTitbitElement::Create(typeTitbit eKind, int32_t slDirection, RZSpriteElement* pCauser)
{
    const bool bTaken = Create(eKind, pCauser);
    // The low four bits are the direction modulo 16, negative ones included.
    const uint32_t ulDirection = static_cast<uint32_t>(slDirection) & 15u;
    mpSprite->mulHeading = ulDirection;
    mpSprite->mulGoalHeading = ulDirection;
    if (eKind == RZTitbitKind::kBloodFront || eKind == RZTitbitKind::kBloodBack)
    {
        meAnimation = eKind == RZTitbitKind::kBloodFront ? kBloodFrontRow : kBloodBackRow;
        mpSprite->ForceAnimation(meAnimation, static_cast<int32_t>(ulDirection));
    }
    return bTaken;
}

// The end of the flight does not finish the titbit. With bHide it starts the fade, and the manager
// deletes the titbit once its fade alpha has reached 0.
void RZTitbitElement::Fly(RZanimation eTakeOff, RZanimation eLanding, bool bHide)
{
    const RZframeProgression p = mpSprite->GetTrajectory().Size() > 0 ? kAlongTrajectory : kWithoutTrajectory;
    if (mpSprite->PerformFlight(eTakeOff, eLanding, p, false) == RZPR_ENDED && bHide)
        SetDisplayed(false, false);
}

// Titbits end in two ways. Those that play in place, blood and numbers return false and are
// deleted in the same manager tick; flying pieces and cartridge cases return true throughout and
// go by fading out, by a grayed causer or by the cap.
bool RZTitbitElement::Hourglass()
{
    if (mpSprite == nullptr)
        return false;
    switch (meKind)
    {
        case RZTitbitKind::kCement:
        case RZTitbitKind::kConfetti:
        case RZTitbitKind::kGrenade:
            return mpSprite->PerformVirginIncrement(0) != RZPR_ENDED;
        case RZTitbitKind::kBloodFront:
        case RZTitbitKind::kBloodBack:
        {
            if (mpCauser != nullptr && mpCauser->GetPositionInterface() != nullptr)
            {
                const RZPositionInterface& causer = *mpCauser->GetPositionInterface();
                // Blood sticks to a moving causer, so position and layer are taken over before the
                // display order is worked out. Without a causer it stays where it was.
                mpSprite->SetPosition3D(causer.GetPosition3D());
                mpSprite->muwLayer = causer.GetLayer();
                mpSprite->ComputePositionAll();
            }
            // Just before the causer: front blood for headings outside 4-11,
            // back blood for those inside; just after it otherwise.
            const bool bOutside = mpSprite->mulHeading < 4 || mpSprite->mulHeading > 11;
            // For heading 2 front blood is ordered before the causer and back blood after it; for
            // heading 8 it is the other way round. The two halves thus end up on opposite sides of
            // the body.
            mpSprite->ComputeDisplayOrder(mpCauser, meKind == RZTitbitKind::kBloodFront ? bOutside : !bOutside);
            return mpSprite->PerformVirginIncrement(0) != RZPR_ENDED;
        }
        case RZTitbitKind::kNumber:
        {
            const KWGeoVector3D& rise = mpSprite->mv3Direction3D;
            const KWGeoVector3D& p = mpSprite->GetPosition3D();
            mpSprite->SetPosition3D(KWGeoVector3D(p.x + rise.x, p.y + rise.y, p.z + rise.z));
            mpSprite->ComputePositionAll();
            mpSprite->ComputeDisplayOrder(mpCauser, false);
            // From a start at z 0 the number stands at 50 after ten ticks, which is not yet above
            // the limit; the eleventh brings it to 55 and finishes it.
            return !(mpSprite->GetPosition3D().z > mpSprite->mv3FlightPosition3D.z + 50.0f);
        }
        case RZTitbitKind::kBullet:
            if (mpSprite->GetTrajectory().Size() > 0)
            {
                // The case spins by one of 16 directions per tick, from 15 back to 0, as long as
                // it has a trajectory. The goal follows so that the two headings stay equal.
                mpSprite->mulHeading = (mpSprite->mulHeading + 1u) & 15u;
                mpSprite->mulGoalHeading = mpSprite->mulHeading;
            }
            Fly(meAnimation, meAnimation, true);
            return true;
        default:
            if (IsFlyingSplinter(meKind))
            {
                // A piece flying in row 512 lands in row 517.
                Fly(meAnimation, meAnimation + 5, true);
                return true;
            }
            KWError(false, __FILE__, __LINE__, "Unknown titbit type %d (Hourglass)", static_cast<int>(meKind));
            Fly(meAnimation, meAnimation + 5, false);
            return true;
    }
}

float RZTitbitElement::GetDisplayOrder() const { return mpSprite != nullptr ? mpSprite->GetDisplayOrder() : 0.0f; }

// Blood takes the causer's light so that it matches the body it is drawn on. Without a grid the
// plain level stands in. The sprite must exist, which Render has tested before it calls this.
float RZTitbitElement::Light() const
{
    if ((meKind == RZTitbitKind::kBloodFront || meKind == RZTitbitKind::kBloodBack) && mpCauser != nullptr)
        return mpCauser->GetIllumination();
    const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    return pGrid != nullptr ? pGrid->ComputeIllumination(KWGeoPoint3D(mpSprite->GetPosition3D())) : kfPlainLight;
}

// Borrows the titbit's own sprite and surface: the sprite is moved to the ground and set to the
// shadow's frame, drawn, and put back. Because CreateTargetSprite fills the same surface, this
// must run before Render draws the piece itself.
void RZTitbitElement::RenderShadow(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& scroll)
{
    KWDrawManager* pDraw = KWDrawManager::mpDrawManager;
    if (pDraw == nullptr)
        return;
    // A copy, not a reference: the sprite's position is overwritten below and restored from this
    // value at the end.
    const KWGeoVector3D position = mpSprite->GetPosition3D();
    const uint32_t ulFrame = mpSprite->mulCurrentFrame;
    // Straight down to the ground, or to a projectiles' obstacle on the way.
    KWGeoPoint3D ground(position.x, position.y, 0.0f);
    const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    if (pGrid != nullptr)
    {
        KWGeoPoint3D impact;
        RZSightObstacle* pObstacle = nullptr;
        // A false result means that something stopped the fall, and impact then holds where.
        // Starting 0.5 higher puts an obstacle top level with the piece inside the tested stretch.
        if (!pGrid->IsReachableImpactFall(KWGeoPoint3D(position.x, position.y, position.z + 0.5f), 0.0f, impact,
                                          pObstacle, RZSightObstacleType::kProjectiles))
            ground = impact;
    }
    mpSprite->SetPosition3D(KWGeoVector3D(ground.x, ground.y, ground.z + 0.1f));
    mpSprite->ComputePositionAll();
    // With the piece at frame 3 the shadow is frame 4. The frame is put back below, or the
    // animation would skip ahead with each drawing.
    mpSprite->mulCurrentFrame = ulFrame + 1;
    if (mpSprite->IsOnScreen(view))
    {
        RZspriteRenderingInfo info;
        info.mulSurface = mulSurface;
        info.mfLight = kfPlainLight;
        KWGeoBoundingBox2D source, destination;
        // The next frame of the row is the shadow; past the row's end there is none.
        if (mpSprite->CreateTargetSprite(info) && mpSprite->GenerateBlitBox(view, source, destination, scroll))
            pDraw->BlitAlphaKeying(mulSurface, &source, ulSurface, &destination, pDraw->GetDefaultColorKey(),
                                   RZSpriteEngine::ShadowLevel(), KWDF_COLORKEY);
    }
    // Reached whether or not the shadow was drawn, so that the tick and the drawing that follow
    // see the piece in its real place.
    mpSprite->mulCurrentFrame = ulFrame;
    mpSprite->SetPosition3D(position);
    mpSprite->ComputePositionAll();
}

void RZTitbitElement::RenderNumber(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& scroll)
{
    if (RZTitbits::mpInstance == nullptr)
        return;
    // The longest value, -2147483648, takes 11 characters and the closing zero, so 16 are enough.
    char szNumber[16];
    // The number is a 32-bit field: printed at that width on every platform.
    std::snprintf(szNumber, sizeof(szNumber), "%" PRId32, mslNumber);
    const std::string strNumber(szNumber);
    const std::wstring strText(strNumber.begin(), strNumber.end());
    KWGeoVector3D p = mpSprite->GetPosition3D();
    if (mpCauser != nullptr && mpCauser->GetPositionInterface() != nullptr)
    {
        const KWGeoVector3D& causer = mpCauser->GetPositionInterface()->GetPosition3D();
        const KWGeoVector3D& origin = mpSprite->mv3FlightPosition3D;
        // The number keeps its offset from its origin but rides on the causer's present position.
        // With an origin at z 40, the number at 55 and the causer now at 42, it is drawn at 57.
        // The sprite itself is not moved.
        p = KWGeoVector3D(causer.x + (p.x - origin.x), causer.y + (p.y - origin.y), causer.z + (p.z - origin.z));
    }
    // Height is drawn upwards, hence y minus z. A point (100, 200, 30) with the view's corner at
    // (50, 60) and no scroll lands at (50, 110), and the text is centred in the box from (0, 90)
    // to (100, 130).
    const KWGeoPoint2D screen(p.x - view.GetTopLeft().x + scroll.x, p.y - p.z - view.GetTopLeft().y + scroll.y);
    const KWGeoBoundingBox2D box(screen.x - 50.0f, screen.y - 20.0f, screen.x + 50.0f, screen.y + 20.0f);
    // Must come before RenderText: the fonts draw through the manager's shared context, which
    // would otherwise still point at the surface set last.
    RZTitbits::mpInstance->SetTextSurface(ulSurface);
    RZTitbits::mpInstance->RenderText(strText, box, KWSimpleTextRenderer::kCentered, false);
}

void RZTitbitElement::Render(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& scroll,
                             uint32_t)
{
    if (mpSprite == nullptr)
        return;
    if (meKind == RZTitbitKind::kNumber)
    {
        RenderNumber(ulSurface, view, scroll);
        return;
    }
    // The shadow goes first so that the piece covers it, and before the on-screen test below
    // because the shadow on the ground may be in view while the piece above it is not.
    if (IsFlyingSplinter(meKind) && mpSprite->GetTrajectory().Size() > 0)
        RenderShadow(ulSurface, view, scroll);
    const float fLight = Light();

    const uint16_t uwSound = mpSprite->GetCurrentSoundID();
    // Asked before the on-screen test, so a piece outside the view can still be heard.
    if (uwSound != 0)
        RZSpriteSound::Play(uwSound, mpSprite->GetPositionMap(), mpSprite->GetMaterial());

    KWDrawManager* pDraw = KWDrawManager::mpDrawManager;
    if (pDraw == nullptr || !mpSprite->IsOnScreen(view))
        return;
    RZspriteRenderingInfo info;
    info.mulSurface = mulSurface;
    info.mfLight = fLight;
    KWGeoBoundingBox2D source, destination;
    // The order matters: the frame is first drawn into the titbit's surface, and the boxes are
    // worked out only if that succeeded.
    if (!mpSprite->CreateTargetSprite(info) || !mpSprite->GenerateBlitBox(view, source, destination, scroll))
        return;
    // Kinds 0 to 11 are blended with their fade alpha, which makes the fade visible. The grenade
    // uses its own surface as the alpha source; blood and cartridge cases are drawn at a fixed
    // level.
    if (meKind <= RZTitbitKind::kGrenadeSplinter)
        pDraw->BlitAlphaConstant(mulSurface, &source, ulSurface, &destination, GetFadeAlpha(), KWDF_COLORKEY);
    else if (meKind == RZTitbitKind::kGrenade)
        pDraw->BlitAlpha(mulSurface, &source, ulSurface, &destination, mulSurface, KWDF_COLORKEY | KWDF_ALPHA_RED);
    else
        pDraw->BlitAlphaKeying(mulSurface, &source, ulSurface, &destination, pDraw->GetDefaultColorKey(),
                               kuwKeyedLevel, KWDF_COLORKEY);
}
