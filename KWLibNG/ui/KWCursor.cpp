// The software cursor of KWThreadedInput: drawn straight into the screen by
// the input thread (instant refresh) and by the mission loop after each frame.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "KWDrawManager.h"
#include "KWThreadedInput.h"

namespace
{
// Keeps the mouse cursor's position, animation, weapon kick and background, and paints it into the
// rendering surface. Input and game code change the state under list_crit; Refresh holds
// mcriticalScreen, copies the state in one short list_crit section, takes the old cursor away,
// saves the new background and draws by cursor kind. Code that needs both locks takes the screen
// lock first. The scratch surfaces carry the id kNoSurface until CreateScratchSurfaces makes them,
// and Refresh fails without them. A second, simpler path pushes one background, draws a
// half-transparent cursor and pops the background again.
constexpr uint32_t kNoSurface = 0xFFFFFFFFu;

// A float kick or step truncated toward zero, kept in the 16 bits that a
// motion event carries; a value that is not a number moves nothing.
int16_t TruncateToInt16(float fValue)
{
    // NaN is the one value that differs from itself.
    if (!(fValue == fValue))
        return 0;
    // The limits are tested before the cast, because converting a float outside the target's range
    // is undefined. Inside the range 2.9 becomes 2 and -2.9 becomes -2.
    if (fValue >= 32767.0f)
        return 32767;
    if (fValue <= -32768.0f)
        return -32768;
    return static_cast<int16_t>(fValue);
}

// Returns a shifted copy. Refresh uses it to go between screen coordinates and those local to the
// union buffer.
KWGeoBoundingBox2D Moved(const KWGeoBoundingBox2D& box, float fX, float fY)
{
    return KWGeoBoundingBox2D(box.GetTopLeft().x + fX, box.GetTopLeft().y + fY, box.GetBottomRight().x + fX, box.GetBottomRight().y + fY);
}

bool HasArea(const KWGeoBoundingBox2D& box)
{
    return box.IsSomewhere() && box.GetWidth() > 0.0f && box.GetHeight() > 0.0f;
}

// True when the box lies wholly inside a surface of that size.
bool LiesWithin(const KWGeoBoundingBox2D& box, float fWidth, float fHeight)
{
    // Right and bottom edges are exclusive, so a box from 0 to 64 still fits a surface 64 wide.
    return box.GetTopLeft().x >= 0.0f && box.GetTopLeft().y >= 0.0f && box.GetBottomRight().x <= fWidth && box.GetBottomRight().y <= fHeight;
}

KWCursorPixels PixelsOf(const KWDrawViewport& viewport)
{
    KWCursorPixels pixels;
    pixels.mpuwPixels = viewport.mpuwPixels;
    // The viewport's pitch counts bytes, while the pixel operations step in 16-bit pixels: 2048
    // bytes become 1024 pixels.
    pixels.mulPitch = viewport.mulPitch / 2u;
    pixels.mslWidth = viewport.muwWidth;
    pixels.mslHeight = viewport.muwHeight;
    pixels.mb565 = viewport.muwBitDepth == 16;
    return pixels;
}

KWCursorRect RectOf(const KWGeoBoundingBox2D* pBox, const KWDrawViewport& viewport)
{
    KWCursorRect rect;
    // No box means the whole surface.
    if (pBox == nullptr)
    {
        rect.slWidth = viewport.muwWidth;
        rect.slHeight = viewport.muwHeight;
        return rect;
    }
    // With 0 as the first argument std::max also turns a NaN into 0, so the casts below get a
    // number they can hold.
    const float fLeft = std::max(0.0f, pBox->GetTopLeft().x);
    const float fTop = std::max(0.0f, pBox->GetTopLeft().y);
    const float fWidth = pBox->GetWidth();
    const float fHeight = pBox->GetHeight();
    // Beyond the largest surface the draw manager makes, so nothing is cut.
    rect.slX = static_cast<int32_t>(std::min(fLeft, 65535.0f));
    rect.slY = static_cast<int32_t>(std::min(fTop, 65535.0f));
    rect.slWidth = fWidth > 0.0f ? static_cast<int32_t>(std::min(fWidth, 65535.0f)) : 0;
    rect.slHeight = fHeight > 0.0f ? static_cast<int32_t>(std::min(fHeight, 65535.0f)) : 0;
    return rect;
}

// Locks the two surfaces (one when they are the same) and runs a pixel
// operation on them; false when either cannot be reached.
template <typename Operation>
bool WithPixels(uint32_t ulSource, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestination, KWGeoBoundingBox2D* pDestinationBox, Operation operation)
{
    KWDrawManager* pDraw = KWThreadedInput::mpHardwareSupport;
    if (pDraw == nullptr)
        return false;
    KWDrawViewport source;
    KWDrawViewport destination;
    if (!pDraw->GetSurfaceViewport(ulSource, source, 0))
        return false;
    // Ids 0 and 1 both name the screen, so they are folded together before comparing. Without
    // that, a copy from 0 to 1 would lock the same surface twice.
    const bool bSame = (ulSource == 1 ? 0 : ulSource) == (ulDestination == 1 ? 0 : ulDestination);
    if (bSame)
        destination = source;
    else if (!pDraw->GetSurfaceViewport(ulDestination, destination, 0))
    {
        // The source is already locked here and has to be given back before leaving.
        pDraw->ReleaseSurfaceViewport(source);
        return false;
    }
    // The pixel pointers are used only between the locks and the releases, so an operation must
    // not keep them.
    const bool bResult = operation(PixelsOf(source), RectOf(pSourceBox, source), PixelsOf(destination), RectOf(pDestinationBox, destination));
    // A shared viewport was locked once and is released once, through the source.
    if (!bSame)
        pDraw->ReleaseSurfaceViewport(destination);
    pDraw->ReleaseSurfaceViewport(source);
    return bResult;
}
}  // namespace

KWGeoPoint2D KWThreadedInput::mpointPosition;
KWGeoVector2D KWThreadedInput::mvectorHotSpot;
KWGeoBoundingBox2D KWThreadedInput::mboxClipping;
uint16_t KWThreadedInput::muwCurrentCursor = 0;
uint16_t KWThreadedInput::muwCurrentFrame = 0;
// The tick at which the current animation frame began, not a length of time.
uint32_t KWThreadedInput::mulWait = 0;
KWGeoVector2D KWThreadedInput::mvRecoil;
KWGeoVector2D KWThreadedInput::mvRecoilDeviation;
float KWThreadedInput::mfRecoilDeviation = 0.0f;
float KWThreadedInput::mfDispersionMod = 0.0f;
uint16_t KWThreadedInput::muwRecoilComeBackTime = 0;
// Steps of the way back from a shot that ApplyRecoil still has to make.
uint16_t KWThreadedInput::muwNumberOfComeback = 0;
std::atomic<bool> KWThreadedInput::mbSelfIncrement{true};
std::atomic<bool> KWThreadedInput::mbInstantRefresh{true};
// Tells whether mulSaveBuffer holds a background that may be painted back. It goes with mboxSaved
// and mpointScreenPositionSaved, and the three are set together in Refresh.
std::atomic<bool> KWThreadedInput::mbValidSaveBuffer{false};
std::atomic<uint16_t> KWThreadedInput::muwShadowKey{31};
std::atomic<uint16_t> KWThreadedInput::muwShadowLevel{50};
std::atomic<uint16_t> KWThreadedInput::muwShadowColor{0};
std::atomic<bool> KWThreadedInput::mbPulseMode{false};
std::atomic<bool> KWThreadedInput::mbRecoil{false};
std::atomic<bool> KWThreadedInput::mbJerkyMode{false};
std::atomic<float> KWThreadedInput::mfDistanceSniper{0.0f};
const uint16_t* KWThreadedInput::mpBlurVector = nullptr;
// The part of the save buffer in use, in cursor coordinates. It need not start at 0: a cursor cut
// off at the left edge keeps its pixels at their own place in the buffer.
KWGeoBoundingBox2D KWThreadedInput::mboxSaved;
KWGeoPoint2D KWThreadedInput::mpointScreenPositionSaved;
// Strength of the pulse, which Refresh swings between 0 and 100 in steps of 10; mbDirection is
// true while it rises.
uint16_t KWThreadedInput::muwValue = 0;
bool KWThreadedInput::mbDirection = true;
// Row of gpFilters now used for the scope. It moves towards mulDestFilter, with mulTimeFilter
// counting the refreshes between two steps.
uint32_t KWThreadedInput::mulFilter = 0;
uint32_t KWThreadedInput::mulDestFilter = 0;
uint32_t KWThreadedInput::mulTimeFilter = 0;
bool KWThreadedInput::mbDestFilterValid = false;
bool KWThreadedInput::mbSniperDirection = false;
KWGeoPoint2D KWThreadedInput::ptMouseOld;
uint32_t KWThreadedInput::mulSaveBuffer = kNoSurface;
uint32_t KWThreadedInput::mulWorkingSurface = kNoSurface;
uint32_t KWThreadedInput::mulWorkingSurface2 = kNoSurface;
uint32_t KWThreadedInput::mulAlternateBuffer = kNoSurface;
uint32_t KWThreadedInput::mulOddSurface = kNoSurface;
uint32_t KWThreadedInput::mulEvenSurface = kNoSurface;
uint32_t KWThreadedInput::mulRenderingSurface = 0;
KWDrawManager* KWThreadedInput::mpHardwareSupport = nullptr;
KWCursorResources* KWThreadedInput::mpResourceManager = nullptr;
KWCursorResources* KWCursorResources::mpInstalled = nullptr;
KWThreadedInput::KWTickSource KWThreadedInput::mpTickSource = &SDL_GetTicks;

// Five weights per row, symmetrical about the middle one, used by the scope for both its vertical
// and horizontal pass. Rows don't share a total: row 0 adds up to 19 and row 6 to 5. Refresh
// enters the table at row 6 after a fast move and settles on row 0 or 2, so the order of the rows
// is part of the focus effect.
const uint16_t KWThreadedInput::gpFilters[kNumberOfFilters][5] = {
    {1, 1, 15, 1, 1}, {1, 2, 10, 2, 1}, {2, 3, 8, 3, 2}, {2, 4, 6, 4, 2}, {3, 4, 5, 4, 3}, {4, 5, 5, 5, 4},
    {1, 1, 1, 1, 1},  {2, 3, 2, 3, 2},  {3, 4, 1, 4, 3}, {1, 1, 1, 1, 1}, {2, 3, 2, 3, 2}, {6, 2, 1, 2, 6},
};

bool KWPlaceOnSurface(KWDrawManager& draw, uint32_t ulSurface, float fWidth, float fHeight, const KWGeoPoint2D& corner, KWGeoBoundingBox2D& cursorBox,
                      KWGeoBoundingBox2D& screenBox)
{
    cursorBox = KWGeoBoundingBox2D(0.0f, 0.0f, fWidth, fHeight);
    // Whole pixels, so the saved background and the drawn cursor meet exactly.
    screenBox = Moved(cursorBox, std::floor(corner.x), std::floor(corner.y));
    const float fSurfaceWidth = draw.GetWidth(ulSurface);
    const float fSurfaceHeight = draw.GetHeight(ulSurface);
    // A cursor entirely outside is turned down before clipping. Both boxes have been written by
    // then, so a caller must not use them after false.
    if (!HasArea(cursorBox) || screenBox.GetBottomRight().x <= 0.0f || screenBox.GetBottomRight().y <= 0.0f ||
        screenBox.GetTopLeft().x >= fSurfaceWidth || screenBox.GetTopLeft().y >= fSurfaceHeight)
        return false;
    draw.ClipForBlit(screenBox, cursorBox);
    // The clipped box is checked once more, so true promises an area that lies on the surface.
    return HasArea(screenBox) && LiesWithin(screenBox, fSurfaceWidth, fSurfaceHeight);
}

// Brings a point into the box, whose right and bottom edges are exclusive: in a box from 0 to 640
// an x of 640 becomes 639. A box that is nowhere sets no limit.
void KWClampToBox(KWGeoPoint2D& point, const KWGeoBoundingBox2D& box)
{
    if (!box.IsSomewhere())
        return;
    if (point.x < box.GetTopLeft().x)
        point.x = box.GetTopLeft().x;
    else if (point.x >= box.GetBottomRight().x)
        point.x = box.GetBottomRight().x - 1.0f;
    if (point.y < box.GetTopLeft().y)
        point.y = box.GetTopLeft().y;
    else if (point.y >= box.GetBottomRight().y)
        point.y = box.GetBottomRight().y - 1.0f;
}

// The cursor defaults of a new threaded input.
void KWThreadedInput::ResetCursorState()
{
    KWMutexLock lock(list_crit);
    mpointPosition = KWGeoPoint2D();
    mvectorHotSpot = KWGeoVector2D();
    mboxClipping = KWGeoBoundingBox2D();
    muwCurrentCursor = 0;
    muwCurrentFrame = 0;
    mulWait = 0;
    mbSelfIncrement = true;
    mbInstantRefresh = true;
    mbValidSaveBuffer = false;
    mboxSaved = KWGeoBoundingBox2D();
    mpointScreenPositionSaved = KWGeoPoint2D();
    muwShadowKey = 31;
    muwShadowLevel = 50;
    muwShadowColor = 0;
    mbPulseMode = false;
    muwValue = 0;
    mbDirection = true;
    mpBlurVector = nullptr;
    mulFilter = 0;
    mulDestFilter = 0;
    mulTimeFilter = 0;
    mbDestFilterValid = false;
    mbSniperDirection = false;
    mfDistanceSniper = 0.0f;
    ptMouseOld = KWGeoPoint2D();
    mbRecoil = false;
    mvRecoil = KWGeoVector2D();
    mvRecoilDeviation = KWGeoVector2D();
    mfRecoilDeviation = 0.0f;
    mfDispersionMod = 0.0f;
    muwRecoilComeBackTime = 0;
    muwNumberOfComeback = 0;
    mbJerkyMode = false;
    // The ids are forgotten here, not deleted. Giving the surfaces back is the work of
    // DeleteScratchSurfaces, which needs the ids and so has to come before this.
    for (uint32_t* pulSurface : {&mulSaveBuffer, &mulWorkingSurface, &mulWorkingSurface2, &mulOddSurface, &mulAlternateBuffer, &mulEvenSurface})
        *pulSurface = kNoSurface;
    mulRenderingSurface = 0;
    mpHardwareSupport = KWDrawManager::mpDrawManager;
}

// Stores the position as given; InputLoop, CalculatePosition or SetTheClippingBox bring it into
// the clipping box later.
bool KWThreadedInput::Create(const KWGeoPoint2D& position, const KWGeoVector2D& hotSpot)
{
    KWMutexLock lock(list_crit);
    mpointPosition = position;
    mvectorHotSpot = hotSpot;
    return true;
}

bool KWThreadedInput::AttachToDisplay(uint32_t ulSurface)
{
    mpHardwareSupport = KWDrawManager::mpDrawManager;
    // The surface is remembered even when there is no draw manager and the call returns false.
    mulRenderingSurface = ulSurface;
    if (mpHardwareSupport == nullptr)
        return false;
    KWMutexLock lock(list_crit);
    // The limits come from surface 0, whichever surface the cursor is drawn on.
    mboxClipping = KWGeoBoundingBox2D(0.0f, 0.0f, mpHardwareSupport->GetWidth(0), mpHardwareSupport->GetHeight(0));
    return true;
}

bool KWThreadedInput::CreateScratchSurfaces(bool bEven)
{
    KWDrawManager* pDraw = mpHardwareSupport;
    if (pDraw == nullptr)
        return false;
    // Makes a surface when its id is unset or no longer known to the draw manager, and keeps it
    // otherwise, so calling again doesn't pile up surfaces.
    auto make = [pDraw](uint32_t& ulSurface, uint16_t uwSize) {
        if (ulSurface == kNoSurface || pDraw->FindSurface(ulSurface) == nullptr)
            ulSurface = pDraw->CreateSurface(uwSize, uwSize, 0, true);
    };
    make(mulSaveBuffer, kCursorSize);
    make(mulWorkingSurface, kCursorSize);
    make(mulWorkingSurface2, kCursorSize);
    make(mulOddSurface, kCursorSize);
    // Holds the old and the new cursor together. Two overlapping boxes of up to kCursorSize span
    // almost twice that, so kUnionSize has to grow with kCursorSize.
    make(mulAlternateBuffer, kUnionSize);
    if (bEven)
        make(mulEvenSurface, kCursorSize);
    // True tells that a draw manager was there. Whether the surfaces exist is checked at drawing
    // time by ScratchReady.
    return true;
}

void KWThreadedInput::DeleteScratchSurfaces()
{
    KWDrawManager* pDraw = mpHardwareSupport;
    for (uint32_t* pulSurface : {&mulSaveBuffer, &mulWorkingSurface, &mulWorkingSurface2, &mulOddSurface, &mulAlternateBuffer, &mulEvenSurface})
    {
        // A draw manager made afresh no longer knows the old ids.
        if (pDraw != nullptr && pDraw == KWDrawManager::mpDrawManager && *pulSurface != kNoSurface && pDraw->FindSurface(*pulSurface) != nullptr)
            pDraw->DeleteSurface(*pulSurface);
        *pulSurface = kNoSurface;
    }
    // The saved background went with its surface, so the next Refresh must not try to put it back.
    mbValidSaveBuffer = false;
}

bool KWThreadedInput::BuildSurfaces()
{
    // Refused while mbRunning is set, as the surfaces made here are the ones a refresh draws
    // through.
    if (mbRunning)
        return false;
    return CreateScratchSurfaces(true);
}

bool KWThreadedInput::SetCursor(uint16_t uwCursor, bool bAnimate)
{
    KWMutexLock lock(list_crit);
    mbSelfIncrement = bAnimate;
    // Asking for the cursor already shown changes only the animation switch, so repeated calls
    // don't throw the animation back to its first picture.
    if (uwCursor != muwCurrentCursor)
    {
        muwCurrentCursor = uwCursor;
        muwCurrentFrame = 0;
        // Restarts the frame clock, giving the first picture its full length.
        mulWait = Now();
        if (mpResourceManager != nullptr)
            mvectorHotSpot = KWGeoVector2D(mpResourceManager->GetHotSpotForMouse(uwCursor));
    }
    return true;
}

bool KWThreadedInput::SetInstantRefreshMode(bool bOn)
{
    // While the mode was off the thread left the screen alone, so the saved background may be
    // older than the picture there. It is dropped before the flag goes up, or the thread's first
    // refresh could paint it back.
    if (bOn && !mbInstantRefresh)
        mbValidSaveBuffer = false;
    mbInstantRefresh = bOn;
    return true;
}

bool KWThreadedInput::InputLoop(const KWInputMouseState&)
{
    int slX = 0;
    int slY = 0;
    // The position comes from SDL and not from the argument. It is absolute and replaces what was
    // stored, including earlier kicks.
    SDL_GetMouseState(&slX, &slY);
    KWMutexLock lock(list_crit);
    mpointPosition = KWGeoPoint2D(static_cast<float>(slX), static_cast<float>(slY));
    KWClampToBox(mpointPosition, mboxClipping);
    return true;
}

bool KWThreadedInput::CalculatePosition()
{
    KWMutexLock lock(list_crit);
    KWClampToBox(mpointPosition, mboxClipping);
    return true;
}

bool KWThreadedInput::SetTheClippingBox(KWGeoBoundingBox2D box)
{
    KWMutexLock lock(list_crit);
    mboxClipping = box;
    // Applied at once, so the cursor doesn't stay outside a smaller box until the mouse moves.
    KWClampToBox(mpointPosition, mboxClipping);
    return true;
}

bool KWThreadedInput::CalculateFrame()
{
    KWMutexLock lock(list_crit);
    if (mpResourceManager == nullptr)
        return true;
    const uint32_t ulNow = Now();
    // The cursor's frame length counts units of 25 ticks: a length of 4 holds a picture for 100.
    const uint32_t ulLength = static_cast<uint32_t>(mpResourceManager->GetFrameLengthForMouse(muwCurrentCursor)) * 25u;
    // The unsigned difference stays right when the tick counter wraps: 5 minus 0xFFFFFFFB is 10.
    if (ulNow - mulWait > ulLength)
    {
        // Set to the present and not to the planned time, so a long pause advances one picture
        // instead of racing through the missed ones.
        mulWait = ulNow;
        const int32_t slFrames = mpResourceManager->GetNumberOfPictureOfCollection(muwCurrentCursor);
        muwCurrentFrame = static_cast<uint16_t>(muwCurrentFrame + 1);
        // Also covers a collection without pictures and a frame number left beyond the end.
        if (slFrames <= 0 || muwCurrentFrame >= slFrames)
            muwCurrentFrame = 0;
    }
    return true;
}

bool KWThreadedInput::SetProgression(float fPercent)
{
    KWMutexLock lock(list_crit);
    const int32_t slFrames = mpResourceManager != nullptr ? mpResourceManager->GetNumberOfPictureOfCollection(muwCurrentCursor) : 0;
    // Maps 0 to 100 percent onto the first to the last picture: with 11 pictures 50 percent gives
    // 10 * 50 / 100 = 5. Below 0 or without pictures the frame is 0, and above 100 it stays on the
    // last. A cursor that animates itself moves on from there, so a progress cursor is set with
    // animation off.
    const float fFrame = static_cast<float>(slFrames - 1) * fPercent / 100.0f;
    muwCurrentFrame = fFrame > 0.0f ? static_cast<uint16_t>(std::min(fFrame, static_cast<float>(std::max(slFrames - 1, 0)))) : 0;
    return true;
}

namespace
{
// The current frame's surface, or none.
bool CurrentFrameSurface(uint16_t uwCursor, uint16_t uwFrame, uint32_t& ulSurface)
{
    // Gives the caller a defined id on the early failures too.
    ulSurface = 0;
    KWCursorResources* pResources = KWThreadedInput::mpResourceManager;
    KWDrawManager* pDraw = KWThreadedInput::mpHardwareSupport;
    if (pResources == nullptr || pDraw == nullptr)
        return false;
    if (!pResources->GetSurfaceForResource(uwCursor, uwFrame, ulSurface))
        return false;
    // 0 and 1 name the screen: a cursor frame is never one of them.
    return ulSurface > 1 && pDraw->FindSurface(ulSurface) != nullptr;
}
}  // namespace

KWGeoVector2D KWThreadedInput::GetSize()
{
    uint16_t uwCursor, uwFrame;
    {
        // Cursor and frame are copied together so that they match, and the lock is free again
        // before the draw manager is asked.
        KWMutexLock lock(list_crit);
        uwCursor = muwCurrentCursor;
        uwFrame = muwCurrentFrame;
    }
    uint32_t ulSurface = 0;
    if (!CurrentFrameSurface(uwCursor, uwFrame, ulSurface))
        return KWGeoVector2D();
    return KWGeoVector2D(mpHardwareSupport->GetWidth(ulSurface), mpHardwareSupport->GetHeight(ulSurface));
}

uint16_t KWThreadedInput::GetWidth()
{
    return static_cast<uint16_t>(GetSize().x);
}

uint16_t KWThreadedInput::GetHeight()
{
    return static_cast<uint16_t>(GetSize().y);
}

void KWThreadedInput::SetFirearmParameters(float fDispersion, float fRecoil, float fDeviation, uint16_t uwComeBackTime)
{
    KWMutexLock lock(list_crit);
    mfDispersionMod = fDispersion;
    // Screen y grows downwards, so the recoil is stored negative to kick the cursor up: 8 becomes
    // (0, -8).
    mvRecoil = KWGeoVector2D(0.0f, -fRecoil);
    mfRecoilDeviation = fDeviation;
    // Counted in calls of ApplyRecoil, not in milliseconds.
    muwRecoilComeBackTime = uwComeBackTime;
}

bool KWThreadedInput::Shot()
{
    KWMutexLock lock(list_crit);
    auto deviation = []() {
        const double dR = static_cast<double>(std::rand());
        // Dividing by 2^31 and scaling gives about -1 to 1 where RAND_MAX is 2147483647; a draw of
        // 1073741824 gives 0. The deviation then grows with both the weapon's own value and the
        // dispersion.
        return static_cast<float>(2.0 * dR / 2147483648.0 - 1.0) * mfRecoilDeviation * mfDispersionMod;
    };
    const float fDx = deviation();
    const float fDy = deviation();
    mvRecoilDeviation = KWGeoVector2D(fDx, fDy);
    int16_t swKickX = 0;
    int16_t swKickY = 0;
    const float fNewX = mpointPosition.x + fDx;
    // A kick that would leave the clipping box is dropped for that axis instead of being cut
    // short; the other axis still moves.
    if (fNewX >= mboxClipping.GetTopLeft().x && fNewX <= mboxClipping.GetBottomRight().x)
    {
        swKickX = TruncateToInt16(fDx + mfDispersionMod * mvRecoil.x);
        mpointPosition.x += swKickX;
    }
    else
        mvRecoilDeviation.x = 0.0f;
    const float fKickY = mvRecoil.y * mfDispersionMod + fDy;
    const float fNewY = mpointPosition.y + fKickY;
    if (fNewY >= mboxClipping.GetTopLeft().y && fNewY <= mboxClipping.GetBottomRight().y)
    {
        // The cursor moves by the same whole pixels that are queued as motion, so the two don't
        // drift apart. A recoil of 8 at dispersion 1.5 with a deviation of 0.4 gives -12 + 0.4 =
        // -11.6, and so -11.
        swKickY = TruncateToInt16(fKickY);
        mpointPosition.y += swKickY;
    }
    else
        mvRecoilDeviation.y = 0.0f;
    QueueMotion(swKickX, swKickY);
    // Another shot before the cursor is back starts the full count again.
    muwNumberOfComeback = muwRecoilComeBackTime;
    return true;
}

bool KWThreadedInput::ApplyRecoil()
{
    KWMutexLock lock(list_crit);
    // Besides ending the way back, this keeps the divisions below from dividing by zero.
    if (muwNumberOfComeback == 0 || muwRecoilComeBackTime == 0)
        return true;
    --muwNumberOfComeback;
    const float fTime = static_cast<float>(muwRecoilComeBackTime);
    // Each step undoes an equal share of the recoil but none of the random deviation. With a
    // recoil of (0, -8), dispersion 1.5 and 4 steps, y moves down 12 / 4 = 3 pixels a call.
    // Fractions are cut in each step: with 5 steps, 2.4 becomes 2.
    int16_t swStepX = TruncateToInt16(-mvRecoil.x * mfDispersionMod / fTime);
    int16_t swStepY = TruncateToInt16(-mvRecoil.y * mfDispersionMod / fTime);
    const float fNewX = mpointPosition.x + swStepX;
    const float fNewY = mpointPosition.y + swStepY;
    if (fNewX > mboxClipping.GetTopLeft().x && fNewX < mboxClipping.GetBottomRight().x)
        mpointPosition.x = fNewX;
    else
        swStepX = 0;
    if (fNewY > mboxClipping.GetTopLeft().y && fNewY < mboxClipping.GetBottomRight().y)
        mpointPosition.y = fNewY;
    else
        swStepY = 0;
    QueueMotion(swStepX, swStepY);
    return true;
}

bool KWThreadedInput::ApplyJerky()
{
    if (!mbJerkyMode)
        return true;
    KWMutexLock lock(list_crit);
    // Gives a whole step from -2 to 2: the first draw picks 0, 1 or 2 and the second its sign.
    auto step = []() {
        const int16_t swStep = static_cast<int16_t>(std::rand() % 3);
        return (std::rand() & 1) ? static_cast<int16_t>(-swStep) : swStep;
    };
    const int16_t swX = step();
    const int16_t swY = step();
    mpointPosition.x += swX;
    mpointPosition.y += swY;
    QueueMotion(swX, swY);
    KWClampToBox(mpointPosition, mboxClipping);
    return true;
}

bool KWThreadedInput::ReachPosition(const KWGeoPoint2D& point)
{
    KWMutexLock lock(list_crit);
    if (!mboxClipping.IsInside(point))
        return false;
    // The motion is worked out before the position is overwritten, since it is the difference of
    // the two. Going from 100 to 130.8 queues 30, while the position takes the exact value.
    QueueMotion(TruncateToInt16(point.x - mpointPosition.x), TruncateToInt16(point.y - mpointPosition.y));
    mpointPosition = point;
    return true;
}

namespace
{
// What one refresh needs of the cursor, read under the queue lock.
struct KWCursorSnapshot
{
    KWGeoPoint2D position;
    KWGeoVector2D hotSpot;
    uint16_t uwCursor = 0;
    uint16_t uwFrame = 0;
};

KWCursorSnapshot TakeSnapshot()
{
    // One lock covers the whole copy, so a SetCursor on another thread can't mix the new cursor
    // with the old hot spot. Drawing then goes on without holding up the input queue.
    KWMutexLock lock(list_crit);
    KWCursorSnapshot snapshot;
    snapshot.position = KWThreadedInput::mpointPosition;
    snapshot.hotSpot = KWThreadedInput::mvectorHotSpot;
    snapshot.uwCursor = KWThreadedInput::muwCurrentCursor;
    snapshot.uwFrame = KWThreadedInput::muwCurrentFrame;
    return snapshot;
}

// The cursor box C of a frame, cut to the scratch size, and its screen box N.
bool PlaceCursor(const KWCursorSnapshot& snapshot, uint32_t ulFrame, KWGeoBoundingBox2D& cursorBox, KWGeoBoundingBox2D& screenBox)
{
    KWDrawManager* pDraw = KWThreadedInput::mpHardwareSupport;
    // A frame larger than the scratch surfaces is cut to its top left part. The draw manager isn't
    // tested here: callers have passed CurrentFrameSurface first, which does.
    const float fWidth = std::min<float>(pDraw->GetWidth(ulFrame), KWThreadedInput::kCursorSize);
    const float fHeight = std::min<float>(pDraw->GetHeight(ulFrame), KWThreadedInput::kCursorSize);
    // The hot spot is the pixel that points: at position 100 with a hot spot of 8 the picture
    // begins at 92.
    return KWPlaceOnSurface(*pDraw, KWThreadedInput::mulRenderingSurface, fWidth, fHeight, snapshot.position - snapshot.hotSpot, cursorBox, screenBox);
}

bool ScratchReady()
{
    KWDrawManager* pDraw = KWThreadedInput::mpHardwareSupport;
    // Covers the four surfaces that Refresh draws through; the odd and even ones belong to the
    // pushed background.
    for (uint32_t ulSurface : {KWThreadedInput::mulSaveBuffer, KWThreadedInput::mulWorkingSurface, KWThreadedInput::mulWorkingSurface2,
                               KWThreadedInput::mulAlternateBuffer})
    {
        if (ulSurface == kNoSurface || pDraw->FindSurface(ulSurface) == nullptr)
            return false;
    }
    return true;
}
}  // namespace

bool KWThreadedInput::Refresh(bool bFromThread)
{
    // Held to the end, because the input thread and the mission loop share the save buffer, the
    // working surfaces and the pulse and focus state.
    KWMutexLock screenLock(mcriticalScreen);
    KWDrawManager* pDraw = mpHardwareSupport;
    const KWCursorSnapshot snapshot = TakeSnapshot();
    uint32_t ulFrame = 0;
    if (!CurrentFrameSurface(snapshot.uwCursor, snapshot.uwFrame, ulFrame))
        return false;
    // Nothing to draw counts as success. This leaves before the end of the method, so a disabled
    // mouse also stops the animation, the pulse and the way back from recoil.
    if ((bFromThread && !mbInstantRefresh) || !mbMouseEnabled)
        return true;
    if (!ScratchReady())
        return false;
    // The low four bits of the flags choose the drawing: 1 plain, 2 shadow or pulse, 3 blur, 4
    // scope. With another value the background is still saved but no cursor is drawn.
    const uint32_t ulKind = mpResourceManager->GetFlagsForMouse(snapshot.uwCursor) & 15u;
    const uint32_t ulScreen = mulRenderingSurface;
    const float fScreenWidth = pDraw->GetWidth(ulScreen);
    const float fScreenHeight = pDraw->GetHeight(ulScreen);

    // The previous place, only trusted while it lies on the screen.
    const KWGeoBoundingBox2D savedBox = mboxSaved;
    // The saved box is in cursor coordinates, so its size is set at the saved screen corner to
    // find where the old cursor stands.
    const KWGeoBoundingBox2D oldBox = Moved(KWGeoBoundingBox2D(0.0f, 0.0f, savedBox.GetWidth(), savedBox.GetHeight()), mpointScreenPositionSaved.x,
                                            mpointScreenPositionSaved.y);
    const bool bOldValid = mbValidSaveBuffer && HasArea(savedBox) && LiesWithin(oldBox, fScreenWidth, fScreenHeight);

    KWGeoBoundingBox2D cursorBox;
    KWGeoBoundingBox2D screenBox;
    if (!PlaceCursor(snapshot, ulFrame, cursorBox, screenBox))
    {
        // Wholly off the screen: only take the old cursor away.
        if (bFromThread && bOldValid)
        {
            KWGeoBoundingBox2D source = savedBox;
            KWGeoBoundingBox2D destination = oldBox;
            pDraw->Blit(mulSaveBuffer, &source, ulScreen, &destination, KWDF_UPDATE);
        }
        // No background is saved for a cursor that isn't drawn, so the next refresh has nothing to
        // put back.
        mbValidSaveBuffer = false;
    }
    else
    {
        const uint32_t ulUpdate = bFromThread ? KWDF_UPDATE : 0u;
        bool bThroughUnion = false;
        KWGeoBoundingBox2D unionBox;
        // Only the thread takes the old cursor away. The mission loop draws onto a new frame,
        // where putting back the old background would spoil the picture.
        if (bFromThread && bOldValid)
        {
            // Apart from each other, the old place can be restored on the screen directly, before
            // the new background is saved.
            if (!oldBox.IsIntersecting(screenBox))
            {
                KWGeoBoundingBox2D source = savedBox;
                KWGeoBoundingBox2D destination = oldBox;
                pDraw->Blit(mulSaveBuffer, &source, ulScreen, &destination, KWDF_UPDATE);
            }
            else
            {
                // Overlapping, a direct restore would show a moment without a cursor. Both places
                // are put together off the screen and shown in one copy.
                bThroughUnion = true;
                unionBox = oldBox;
                unionBox.Expand(screenBox);
            }
        }
        uint32_t ulTarget = ulScreen;
        KWGeoBoundingBox2D targetBox = screenBox;
        if (bThroughUnion)
        {
            const float fUX = unionBox.GetTopLeft().x;
            const float fUY = unionBox.GetTopLeft().y;
            KWGeoBoundingBox2D unionSource = unionBox;
            KWGeoBoundingBox2D unionLocal(0.0f, 0.0f, unionBox.GetWidth(), unionBox.GetHeight());
            // Takes the whole area from the screen, old cursor included. For an old box from 100
            // to 132 and a new one from 110 to 142 the union runs from 100 to 142, and the new
            // cursor lies at 10 to 42 inside it.
            pDraw->Blit(ulScreen, &unionSource, mulAlternateBuffer, &unionLocal, 0);
            KWGeoBoundingBox2D savedSource = savedBox;
            KWGeoBoundingBox2D oldLocal = Moved(oldBox, -fUX, -fUY);
            // Removes the old cursor from the copy. This must come before the save below, which
            // overwrites the save buffer.
            pDraw->Blit(mulSaveBuffer, &savedSource, mulAlternateBuffer, &oldLocal, 0);
            targetBox = Moved(screenBox, -fUX, -fUY);
            KWGeoBoundingBox2D newLocal = targetBox;
            KWGeoBoundingBox2D saveAt = cursorBox;
            // The new background is taken from the cleaned copy. Taken from the screen it would
            // contain parts of the old cursor, which would then be left behind as a trail.
            pDraw->Blit(mulAlternateBuffer, &newLocal, mulSaveBuffer, &saveAt, 0);
            ulTarget = mulAlternateBuffer;
        }
        else
        {
            // The screen is free of the old cursor here, so the background can be saved from it
            // directly. This has to precede the drawing.
            KWGeoBoundingBox2D screenSource = screenBox;
            KWGeoBoundingBox2D saveAt = cursorBox;
            pDraw->Blit(ulScreen, &screenSource, mulSaveBuffer, &saveAt, 0);
        }
        // Remembers which part was saved and where it belongs for the next refresh. The old values
        // were copied to savedBox and oldBox above.
        mboxSaved = cursorBox;
        mpointScreenPositionSaved = screenBox.GetTopLeft();
        mbValidSaveBuffer = true;

        // Copies straight to the screen from the thread show at once; through
        // the union buffer the whole union is shown once at the end.
        const uint32_t ulDirectUpdate = bThroughUnion ? 0u : ulUpdate;
        KWGeoBoundingBox2D frameBox = cursorBox;
        KWGeoBoundingBox2D working(cursorBox);
        switch (ulKind)
        {
        case 1:
        {
            // The frame's key colour is left out, so the plain cursor is not a box.
            KWGeoBoundingBox2D destination = targetBox;
            pDraw->Blit(ulFrame, &frameBox, ulTarget, &destination, KWDF_COLORKEY | ulDirectUpdate);
            break;
        }
        case 2:
        {
            // The background is copied to a working surface and the shadow mixed there, so the
            // half-finished picture isn't seen on the screen.
            KWGeoBoundingBox2D background = targetBox;
            KWGeoBoundingBox2D at = cursorBox;
            pDraw->Blit(ulTarget, &background, mulWorkingSurface, &at, 0);
            if (mbPulseMode)
            {
                KWGeoBoundingBox2D over = cursorBox;
                pDraw->Blit(ulFrame, &frameBox, mulWorkingSurface, &over, KWDF_COLORKEY);
                // The frame must already lie on the working surface, since the pulse recolours
                // pixels in place with the current strength.
                ChangeShadowIntoPulse(mulWorkingSurface, cursorBox, muwValue);
            }
            else
            {
                KWGeoBoundingBox2D over = cursorBox;
                pDraw->BlitColoredAlphaKeying(ulFrame, &frameBox, mulWorkingSurface, &over, muwShadowKey, muwShadowLevel, muwShadowColor, KWDF_COLORKEY);
            }
            KWGeoBoundingBox2D destination = targetBox;
            pDraw->Blit(mulWorkingSurface, &working, ulTarget, &destination, KWDF_COLORKEY | ulDirectUpdate);
            break;
        }
        case 3:
        {
            // Without weights there is nothing to blur with. The break still leads to the union
            // copy below, so the old cursor is removed.
            if (mpBlurVector == nullptr)
                break;
            uint32_t ulBlurSource = mulSaveBuffer;
            KWGeoBoundingBox2D blurSource = cursorBox;
            if (bThroughUnion)
            {
                // In the union case the clean background is fetched from the union buffer;
                // otherwise the save buffer has just received it.
                KWGeoBoundingBox2D background = targetBox;
                KWGeoBoundingBox2D at = cursorBox;
                pDraw->Blit(ulTarget, &background, mulWorkingSurface, &at, 0);
                ulBlurSource = mulWorkingSurface;
            }
            KWGeoBoundingBox2D second = cursorBox;
            // Blurs twice with the same weights, from one working surface to the other and back,
            // so the result ends in mulWorkingSurface for the frame to go over.
            BlitBlur(ulBlurSource, &blurSource, mulWorkingSurface2, &second, 0, mpBlurVector);
            KWGeoBoundingBox2D first = cursorBox;
            BlitBlur(mulWorkingSurface2, &second, mulWorkingSurface, &first, 0, mpBlurVector);
            BlitBlind(ulFrame, &frameBox, mulWorkingSurface, &first, 0);
            KWGeoBoundingBox2D destination = targetBox;
            pDraw->Blit(mulWorkingSurface, &working, ulTarget, &destination, KWDF_COLORKEY | ulDirectUpdate);
            // Both surfaces are emptied so that nothing of this blurred picture remains for a
            // later refresh.
            pDraw->Fill(mulWorkingSurface, nullptr, 0, 0);
            pDraw->Fill(mulWorkingSurface2, nullptr, 0, 0);
            break;
        }
        case 4:
        {
            // Focus step: a fast move blurs the scope, which then sharpens
            // back one filter every third refresh.
            const float fDistance = std::max(std::fabs(ptMouseOld.x - snapshot.position.x), std::fabs(ptMouseOld.y - snapshot.position.y));
            if (fDistance > 3.0f)
            {
                // Starts in the middle of the table with the index climbing, and drops the target
                // until the mouse slows down.
                mulFilter = 6;
                mbDestFilterValid = false;
                mbSniperDirection = true;
            }
            else if (!mbDestFilterValid)
            {
                // The first slow refresh only picks the target and starts the countdown; the
                // filter itself stays for now.
                mbDestFilterValid = true;
                mulTimeFilter = 2;
                // A nearer aim sharpens down to row 0, a distance of 500000 or more stops at row
                // 2.
                mulDestFilter = mfDistanceSniper < 500000.0f ? 0 : 2;
            }
            else if (mulFilter != mulDestFilter)
            {
                // The counter runs 2, 1, 0 and the row changes on the 0. After a fast move the row
                // climbs from 6 to the end of the table, then turns and falls to the target.
                if (mulTimeFilter == 0)
                {
                    if (mbSniperDirection)
                    {
                        ++mulFilter;
                        // Keeps the index inside gpFilters, which is read with it below, and turns
                        // the direction round.
                        if (mulFilter >= kNumberOfFilters)
                        {
                            mulFilter = 10;
                            mbSniperDirection = false;
                        }
                    }
                    else if (mulFilter > 0)
                        --mulFilter;
                    mulTimeFilter = 2;
                }
                else
                    --mulTimeFilter;
            }
            ptMouseOld = snapshot.position;

            // The enlarged area starts a quarter in from each edge, 16 pixels for a width of 64,
            // so that the view is centred behind the lens. It is read from the background before
            // the frame is drawn, or the scope would magnify itself.
            const float fQX = std::floor(cursorBox.GetWidth() / 4.0f);
            const float fQY = std::floor(cursorBox.GetHeight() / 4.0f);
            KWGeoBoundingBox2D magnified = bThroughUnion ? Moved(targetBox, fQX, fQY) : Moved(cursorBox, fQX, fQY);
            KWGeoBoundingBox2D first = cursorBox;
            KWGeoBoundingBox2D second = cursorBox;
            BlitDouble(bThroughUnion ? ulTarget : mulSaveBuffer, &magnified, mulWorkingSurface, &first, 0);
            // One pass down the columns and one along the rows with the same weights; the second
            // brings the picture back to mulWorkingSurface, where the frame is laid over it.
            BlitFilterY(mulWorkingSurface, &first, mulWorkingSurface2, &second, 0, gpFilters[mulFilter]);
            BlitFilterX(mulWorkingSurface2, &second, mulWorkingSurface, &first, 0, gpFilters[mulFilter]);
            // The lens is the picture's shadow-key colour: the magnified view
            // stays under it (a level of 0 would paint the key colour over
            // the whole lens and hide what the scope shows).
            pDraw->BlitAlphaKeying(ulFrame, &frameBox, mulWorkingSurface, &first, muwShadowKey, 100, 0);
            KWGeoBoundingBox2D destination = targetBox;
            pDraw->Blit(mulWorkingSurface, &working, ulTarget, &destination, KWDF_COLORKEY | ulDirectUpdate);
            break;
        }
        default: break;
        }
        if (bThroughUnion)
        {
            // The single visible step of the overlapping case: the old cursor disappears and the
            // new one appears in the same copy.
            KWGeoBoundingBox2D unionLocal(0.0f, 0.0f, unionBox.GetWidth(), unionBox.GetHeight());
            KWGeoBoundingBox2D destination = unionBox;
            pDraw->Blit(mulAlternateBuffer, &unionLocal, ulScreen, &destination, KWDF_UPDATE);
        }
    }

    // Time-dependent state advances with the mission loop alone, so the rate of the thread's
    // refreshes doesn't speed up the pulse, the animation or the recoil.
    if (!bFromThread)
    {
        if (ulKind == 2)
        {
            if (mbDirection)
            {
                // Rises 0, 10 and so on to 100, where the direction turns. On the way down the
                // test against 10 keeps the unsigned value from wrapping below 0.
                muwValue = static_cast<uint16_t>(muwValue + 10);
                if (muwValue > 99)
                    mbDirection = false;
            }
            else
            {
                muwValue = muwValue >= 10 ? static_cast<uint16_t>(muwValue - 10) : 0;
                if (muwValue == 0)
                    mbDirection = true;
            }
        }
        if (mbSelfIncrement)
            CalculateFrame();
        // Moves the position after the drawing, so the step shows at the next refresh.
        if (mbRecoil)
            ApplyRecoil();
    }
    return true;
}

bool KWThreadedInput::PushMouseBackground()
{
    KWMutexLock screenLock(mcriticalScreen);
    // Emptied first, so after a failure or a cursor off the screen the later calls find nothing to
    // draw or restore.
    mboxOddScreen.Reset();
    const KWCursorSnapshot snapshot = TakeSnapshot();
    uint32_t ulFrame = 0;
    if (!CurrentFrameSurface(snapshot.uwCursor, snapshot.uwFrame, ulFrame) || mulOddSurface == kNoSurface)
        return false;
    KWGeoBoundingBox2D cursorBox;
    KWGeoBoundingBox2D screenBox;
    if (!PlaceCursor(snapshot, ulFrame, cursorBox, screenBox))
        return true;
    mboxOddScreen = screenBox;
    mboxOddSource = cursorBox;
    KWGeoBoundingBox2D source = screenBox;
    KWGeoBoundingBox2D at = cursorBox;
    // The background has to be saved before the cursor is drawn over it.
    mpHardwareSupport->Blit(mulRenderingSurface, &source, mulOddSurface, &at, 0);
    KWGeoBoundingBox2D frameBox = cursorBox;
    KWGeoBoundingBox2D destination = screenBox;
    // Uses the fixed key 31 and level 50, the same as the defaults of muwShadowKey and
    // muwShadowLevel, so changes to those don't reach this cursor.
    mpHardwareSupport->BlitAlphaKeying(ulFrame, &frameBox, mulRenderingSurface, &destination, 31, 50, KWDF_COLORKEY);
    return true;
}

bool KWThreadedInput::BlitMouseOverPushedBackground()
{
    KWMutexLock screenLock(mcriticalScreen);
    // Draws at the place remembered by the push, not at the present mouse position, because that
    // is the area whose background can be restored. mbBufferParity chooses which pair of boxes is
    // used.
    const KWGeoBoundingBox2D& screen = mbBufferParity ? mboxOddScreen : mboxEvenScreen;
    const KWGeoBoundingBox2D& source = mbBufferParity ? mboxOddSource : mboxEvenSource;
    if (!HasArea(screen))
        return true;
    const KWCursorSnapshot snapshot = TakeSnapshot();
    uint32_t ulFrame = 0;
    if (!CurrentFrameSurface(snapshot.uwCursor, snapshot.uwFrame, ulFrame))
        return false;
    KWGeoBoundingBox2D frameBox = source;
    KWGeoBoundingBox2D destination = screen;
    // The frame may have changed size since the push: stay inside both.
    if (!LiesWithin(frameBox, mpHardwareSupport->GetWidth(ulFrame), mpHardwareSupport->GetHeight(ulFrame)))
        return false;
    return mpHardwareSupport->BlitAlphaKeying(ulFrame, &frameBox, mulRenderingSurface, &destination, 31, 50, KWDF_COLORKEY);
}

bool KWThreadedInput::PopMouseBackground(bool bUpdate)
{
    KWMutexLock screenLock(mcriticalScreen);
    // Nothing pushed counts as success. The box is kept after the copy, so a second pop restores
    // the same area; ClearBackgroundStack is what empties it.
    if (!HasArea(mboxOddScreen) || mulOddSurface == kNoSurface)
        return true;
    KWGeoBoundingBox2D source = mboxOddSource;
    KWGeoBoundingBox2D destination = mboxOddScreen;
    return mpHardwareSupport->Blit(mulOddSurface, &source, mulRenderingSurface, &destination, bUpdate ? KWDF_UPDATE : 0u);
}

bool KWThreadedInput::ClearBackgroundStack()
{
    // Forgets the pushed place without restoring its pixels, so a pop has to come first if the
    // cursor should vanish.
    mboxOddScreen.Reset();
    return true;
}

bool KWThreadedInput::BlitDouble(uint32_t ulSource, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestination, KWGeoBoundingBox2D* pDestinationBox, uint32_t)
{
    // The flags argument has no name and no effect here, unlike in the draw manager's Blit, so the
    // result reaches the screen through a later copy. False means that a surface couldn't be
    // locked.
    return WithPixels(ulSource, pSourceBox, ulDestination, pDestinationBox,
                      [](const KWCursorPixels& src, const KWCursorRect& s, const KWCursorPixels& dst, const KWCursorRect& d) {
                          KWCursorPixelOps::Double(src, s, dst, d);
                          return true;
                      });
}

bool KWThreadedInput::BlitBlur(uint32_t ulSource, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestination, KWGeoBoundingBox2D* pDestinationBox, uint32_t,
                               const uint16_t* puwWeights)
{
    // Passes on the pixel operation's own result, so false can come from the blur as well as from
    // a failed lock.
    return WithPixels(ulSource, pSourceBox, ulDestination, pDestinationBox,
                      [puwWeights](const KWCursorPixels& src, const KWCursorRect& s, const KWCursorPixels& dst, const KWCursorRect& d) {
                          return KWCursorPixelOps::Blur(src, s, dst, d, puwWeights);
                      });
}

bool KWThreadedInput::BlitFilterX(uint32_t ulSource, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestination, KWGeoBoundingBox2D* pDestinationBox, uint32_t,
                                  const uint16_t* puwWeights)
{
    // Works as BlitBlur does, with one row of gpFilters as the five weights.
    return WithPixels(ulSource, pSourceBox, ulDestination, pDestinationBox,
                      [puwWeights](const KWCursorPixels& src, const KWCursorRect& s, const KWCursorPixels& dst, const KWCursorRect& d) {
                          return KWCursorPixelOps::FilterX(src, s, dst, d, puwWeights);
                      });
}

bool KWThreadedInput::BlitFilterY(uint32_t ulSource, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestination, KWGeoBoundingBox2D* pDestinationBox, uint32_t,
                                  const uint16_t* puwWeights)
{
    // The vertical partner of BlitFilterX; the scope runs it first and gives both the same row.
    return WithPixels(ulSource, pSourceBox, ulDestination, pDestinationBox,
                      [puwWeights](const KWCursorPixels& src, const KWCursorRect& s, const KWCursorPixels& dst, const KWCursorRect& d) {
                          return KWCursorPixelOps::FilterY(src, s, dst, d, puwWeights);
                      });
}

bool KWThreadedInput::BlitBlind(uint32_t ulSource, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestination, KWGeoBoundingBox2D* pDestinationBox, uint32_t)
{
    return WithPixels(ulSource, pSourceBox, ulDestination, pDestinationBox,
                      [](const KWCursorPixels& src, const KWCursorRect& s, const KWCursorPixels& dst, const KWCursorRect& d) {
                          KWCursorPixelOps::Blind(src, s, dst, d);
                          return true;
                      });
}

bool KWThreadedInput::ChangeShadowIntoPulse(uint32_t ulSurface, const KWGeoBoundingBox2D& box, uint16_t uwIntensity)
{
    // WithPixels takes boxes it could change, so the constant one is copied. Source and
    // destination are the same surface, which is therefore locked once and changed in place.
    KWGeoBoundingBox2D area = box;
    return WithPixels(ulSurface, &area, ulSurface, &area,
                      [uwIntensity](const KWCursorPixels&, const KWCursorRect&, const KWCursorPixels& dst, const KWCursorRect& d) {
                          KWCursorPixelOps::ShadowIntoPulse(dst, d, uwIntensity);
                          return true;
                      });
}
