// The mixing blits of the draw manager: per-channel alpha, constant alpha and
// the keying blits. Each call locks its surfaces, turns the boxes into
// rectangles, picks one pixel routine and unlocks.
//
// Callers are meant to hold their boxes inside the surfaces; here every
// rectangle is clamped to what its surface holds as well (the forced halving
// included), so no routine ever reads or writes outside a surface.
#include <algorithm>
#include <cmath>

#include "KWAlphaBlit.h"
#include "KWDrawManager.h"
#include "KWError.h"

namespace
{

// A float coordinate or size as an unsigned pixel count: truncated, negative
// and undefined values as 0.
uint32_t ToPixels(float f)
{
    // The test is negated so that NaN, for which every comparison is false, also ends up as 0 and
    // never reaches the cast.
    if (!(f > 0.0f))
        return 0;
    // 4294967040 is the largest float below 2^32 and equals 0xFFFFFF00. Larger values, infinity
    // included, are held there because casting a float that does not fit the integer type is
    // undefined. A normal value such as 12.9 becomes 12.
    return f >= 4294967040.0f ? 0xFFFFFF00u : static_cast<uint32_t>(f);
}

// Pixels left between an origin and the end of the surface. The comparison keeps the unsigned
// subtraction from wrapping: origin 630 in 640 leaves 10, origin 700 leaves 0.
uint32_t Room(uint32_t ulOrigin, uint32_t ulExtent) { return ulOrigin < ulExtent ? ulExtent - ulOrigin : 0; }

// Makes no bounds check, so ClampRegion calls it only once it has a non-zero size.
uint16_t* PixelAt(const KWDrawViewport& viewport, uint32_t x, uint32_t y)
{
    // The pitch is in bytes and is halved to step in 16-bit pixels: with a pitch of 1280, pixel
    // (3, 2) lies 2 * 640 + 3 = 1283 pixels in. The cast to size_t widens the product on 64-bit
    // builds.
    return viewport.mpuwPixels + static_cast<size_t>(y) * (viewport.mulPitch / 2) + x;
}

// The rectangle as asked for, in whole pixels. It may still reach past the surface; ClampRegion
// works out the part that fits without changing it.
struct Rect
{
    uint32_t x = 0, y = 0, w = 0, h = 0;
};

// The destination rectangle: the box's clamped corner and its own size, or
// the whole surface.
Rect DestinationRect(const KWGeoBoundingBox2D* pBox, const KWDrawViewport& destination)
{
    Rect r;
    // Without a box the corner keeps its default of (0, 0).
    if (pBox == nullptr)
    {
        r.w = destination.muwWidth;
        r.h = destination.muwHeight;
        return r;
    }
    r.x = ToPixels(pBox->GetTopLeft().x);
    r.y = ToPixels(pBox->GetTopLeft().y);
    // The size is not shortened when the corner was moved up to 0: a box from -5 with width 20
    // gives x = 0 and w = 20. Only the far edges are cut later, in ClampRegion.
    r.w = ToPixels(pBox->GetWidth());
    r.h = ToPixels(pBox->GetHeight());
    return r;
}

// The source origin and whether the source is stretched onto (W, H), with
// the scales taken from the box's own float size or the surface's size.
struct SourcePlan
{
    uint32_t x = 0, y = 0;
    // While this is false both scales stay 1.0, so the callers' tests for shrinking do not
    // trigger.
    bool bStretched = false;
    float fScaleX = 1.0f, fScaleY = 1.0f;
};

// The scales are destination size over source size, so 2.0 doubles and 0.5 halves. Nothing is
// clamped here; the plan only says where reading starts and how fast it advances.
SourcePlan PlanSource(const KWGeoBoundingBox2D* pBox, const KWDrawViewport& source, uint32_t ulW, uint32_t ulH)
{
    SourcePlan plan;
    if (pBox != nullptr)
    {
        plan.x = ToPixels(pBox->GetTopLeft().x);
        plan.y = ToPixels(pBox->GetTopLeft().y);
        // Sizes are compared after truncation, so a box 64.7 wide drawn onto 64 pixels counts as
        // equal and is copied without stretching. A difference in one direction is enough to
        // stretch both.
        if (ToPixels(pBox->GetWidth()) != ulW || ToPixels(pBox->GetHeight()) != ulH)
        {
            plan.bStretched = true;
            // The division uses the untruncated width: 64 pixels from a box 32.5 wide give a scale
            // of about 1.97, not 2.0.
            plan.fScaleX = static_cast<float>(ulW) / pBox->GetWidth();
            plan.fScaleY = static_cast<float>(ulH) / pBox->GetHeight();
        }
    }
    else if (source.muwWidth != ulW || source.muwHeight != ulH)
    {
        plan.bStretched = true;
        plan.fScaleX = static_cast<float>(ulW) / source.muwWidth;
        plan.fScaleY = static_cast<float>(ulH) / source.muwHeight;
    }
    return plan;
}

// The largest destination extent, at most ulExtent, for which the stretching
// walk reads no more than ulAvailable source pixels.
uint32_t FitStretch(uint32_t ulExtent, float fScale, uint32_t ulAvailable)
{
    // The count comes from KWAlpha's own function and not from a formula repeated here, so its
    // rounding need not be matched by hand. The common case, where everything fits, ends at once.
    if (KWAlpha::StretchSourceCount(ulExtent, fScale) <= ulAvailable)
        return ulExtent;
    // Starts one above the estimate, in case rounding made it too small, and then walks down. With
    // 10 source pixels and a scale of 2.0 the estimate is 20, so the search begins at 21, or at
    // ulExtent if that is smaller.
    const float fGuess = std::floor(static_cast<float>(ulAvailable) * fScale);
    uint32_t ul = std::min(ulExtent, ToPixels(fGuess + 1.0f));
    // Stops at the first extent whose reads fit; testing for 0 first keeps the unsigned counter
    // from wrapping.
    while (ul > 0 && KWAlpha::StretchSourceCount(ul, fScale) > ulAvailable)
        --ul;
    return ul;
}

// The drawing region after clamping: pointers and the size that fits every
// surface involved. The alpha surface may be absent (null).
struct Region
{
    // The pointers stay null when nothing fits, so callers test IsEmpty before handing them to a
    // routine.
    uint16_t* puwSource = nullptr;
    uint16_t* puwDestination = nullptr;
    uint16_t* puwAlpha = nullptr;
    uint32_t w = 0, h = 0;
    // Bytes from the end of one drawn row to the start of the next. The direct routines take
    // these, while the stretching ones are given whole pitches.
    uint32_t ulSourceSkip = 0, ulDestinationSkip = 0, ulAlphaSkip = 0;
    bool IsEmpty() const { return w == 0 || h == 0; }
};

// Cuts the asked rectangle in two steps: first to the room left in the destination, then to what
// the source, and the alpha surface if there is one, can supply from the plan's origin. The plan
// must hold its final scales by now, since the second step depends on them.
Region ClampRegion(const KWDrawViewport& source, const KWDrawViewport& destination, const KWDrawViewport* pAlpha,
                   const Rect& rect, const SourcePlan& plan)
{
    Region region;
    uint32_t ulW = std::min(rect.w, Room(rect.x, destination.muwWidth));
    uint32_t ulH = std::min(rect.h, Room(rect.y, destination.muwHeight));
    uint32_t ulColumns = Room(plan.x, source.muwWidth);
    uint32_t ulRows = Room(plan.y, source.muwHeight);
    if (pAlpha != nullptr)
    {
        // Alpha is read from the same origin as the source, so the smaller room of the two counts:
        // 100 source columns with 64 alpha columns leave 64.
        ulColumns = std::min(ulColumns, Room(plan.x, pAlpha->muwWidth));
        ulRows = std::min(ulRows, Room(plan.y, pAlpha->muwHeight));
    }
    if (!plan.bStretched)
    {
        ulW = std::min(ulW, ulColumns);
        ulH = std::min(ulH, ulRows);
    }
    else
    {
        // ulColumns and ulRows count source pixels while ulW and ulH count destination pixels, so
        // a stretched size cannot simply take the minimum and goes through FitStretch.
        ulW = FitStretch(ulW, plan.fScaleX, ulColumns);
        ulH = FitStretch(ulH, plan.fScaleY, ulRows);
        // The stretched routines step the alpha surface with the source's
        // pitch: keep its last row read inside its buffer.
        if (pAlpha != nullptr && pAlpha->mulPitch != source.mulPitch && ulW > 0 && ulH > 0)
        {
            // Works in bytes, with 64-bit products that cannot overflow. Example: alpha pitch 128
            // with 64 rows is 8192 bytes. From origin (0, 0), reading 64 columns (128 bytes) at a
            // source pitch of 256 allows (8192 - 128) / 256 + 1 = 32 rows, the last one ending at
            // byte 8064.
            const uint64_t ullSize = static_cast<uint64_t>(pAlpha->mulPitch) * pAlpha->muwHeight;
            const uint64_t ullStart = static_cast<uint64_t>(plan.y) * pAlpha->mulPitch + plan.x * 2ull;
            const uint64_t ullRowBytes = 2ull * KWAlpha::StretchSourceCount(ulW, plan.fScaleX);
            // Clearing the low bit matches a step made in whole 16-bit pixels, and the minimum of
            // 1 keeps the division below from dividing by zero.
            const uint64_t ullPitch = std::max<uint64_t>(source.mulPitch & ~1u, 1);
            // The comparison comes first because the unsigned subtraction would wrap if not even
            // one row fitted; in that case no rows are allowed and the region becomes empty.
            const uint32_t ulAlphaRows =
                ullStart + ullRowBytes > ullSize ? 0 : static_cast<uint32_t>((ullSize - ullStart - ullRowBytes) / ullPitch + 1);
            ulH = FitStretch(ulH, plan.fScaleY, ulAlphaRows);
        }
    }
    if (ulW == 0 || ulH == 0)
        return region;
    region.w = ulW;
    region.h = ulH;
    region.puwSource = PixelAt(source, plan.x, plan.y);
    region.puwDestination = PixelAt(destination, rect.x, rect.y);
    // Pitches are in bytes and pixels take two, so a pitch of 1280 with 600 pixels drawn leaves a
    // skip of 80.
    region.ulSourceSkip = source.mulPitch - 2 * ulW;
    region.ulDestinationSkip = destination.mulPitch - 2 * ulW;
    if (pAlpha != nullptr)
    {
        region.puwAlpha = PixelAt(*pAlpha, plan.x, plan.y);
        region.ulAlphaSkip = pAlpha->mulPitch - 2 * ulW;
    }
    return region;
}

// Every depth other than 15 is treated as 16, so callers choose between just two routines.
int16_t DepthOf(const KWDrawViewport& viewport) { return viewport.muwBitDepth == 15 ? 15 : 16; }

// The surfaces of one mixing blit, locked once each: a surface named twice
// shares the first one's viewport and is released once.
class MixLocks
{
public:
    // The class has no destructor that unlocks, so each path out of a blit has to call the
    // releases itself.
    explicit MixLocks(KWDrawManager& manager) : mManager(manager) {}

    // The id is stored before the lock is tried because LockDestination and LockAlpha compare
    // against it; the source therefore has to be locked first. The flag is set only if the lock
    // succeeds.
    bool LockSource(uint32_t ulID) { return mManager.GetSurfaceViewport(mulSource = ulID, mSource, 0) && (mbSource = true); }
    bool LockDestination(uint32_t ulID)
    {
        mulDestination = ulID;
        if (ulID == mulSource)
        {
            // The viewport is copied and mbDestination stays false, which is what later makes
            // ReleaseDestination skip the shared surface.
            mDestination = mSource;
            return true;
        }
        return mManager.GetSurfaceViewport(ulID, mDestination, 0) && (mbDestination = true);
    }
    bool LockAlpha(uint32_t ulID)
    {
        if (ulID == mulSource)
        {
            mAlpha = mSource;
            return true;
        }
        return mManager.GetSurfaceViewport(ulID, mAlpha, 0) && (mbAlpha = true);
    }
    // Does not look at mbSource, so it may be called only after LockSource has succeeded.
    bool ReleaseSource()
    {
        mbSource = false;
        return mManager.ReleaseSurfaceViewport(mulSource);
    }
    bool ReleaseDestination()
    {
        // Nothing held counts as success, so a surface shared with the source causes no failure
        // report.
        if (!mbDestination)
            return true;
        mbDestination = false;
        return mManager.ReleaseSurfaceViewport(mulDestination);
    }
    bool ReleaseAlpha()
    {
        if (!mbAlpha)
            return true;
        mbAlpha = false;
        // No alpha id is kept in the class; it is taken from the locked viewport.
        return mManager.ReleaseSurfaceViewport(mAlpha.mulSurfaceID);
    }
    // The three releases in order, without reports.
    void ReleaseAll()
    {
        ReleaseSource();
        ReleaseDestination();
        ReleaseAlpha();
    }
    // The three releases in order, each failure reported with its message.
    bool ReleaseReporting(const char* pszSource, const char* pszDestination, const char* pszAlpha)
    {
        // A failed release does not stop the ones after it; the result is false if at least one
        // failed. A null pszAlpha leaves the alpha surface out altogether, as the blits with two
        // surfaces need.
        bool bOK = true;
        if (mbSource && !ReleaseSource())
        {
            KWError(false, __FILE__, __LINE__, "%s", pszSource);
            bOK = false;
        }
        if (!ReleaseDestination())
        {
            KWError(false, __FILE__, __LINE__, "%s", pszDestination);
            bOK = false;
        }
        if (pszAlpha != nullptr && !ReleaseAlpha())
        {
            KWError(false, __FILE__, __LINE__, "%s", pszAlpha);
            bOK = false;
        }
        return bOK;
    }

    KWDrawViewport mSource, mDestination, mAlpha;

private:
    KWDrawManager& mManager;
    uint32_t mulSource = 0, mulDestination = 0;
    // Each flag is true only while this object holds a lock of its own to give back.
    bool mbSource = false, mbDestination = false, mbAlpha = false;
};

// Applied before locking so that ids 0 and 1 compare equal in MixLocks: source 1 with destination
// 0 is then locked once, not twice.
uint32_t ScreenID(uint32_t ulID) { return ulID == 1 ? 0 : ulID; }

// The caller's update bit shows the destination rectangle at once.
void UpdateIfAsked(KWDrawManager& manager, uint32_t ulFlags, const Rect& rect)
{
    // Callers run this after their releases and pass the rectangle as asked for, not the clamped
    // region.
    if (ulFlags & KWDF_UPDATE)
        manager.UpdateScreenRect(static_cast<int32_t>(rect.x), static_cast<int32_t>(rect.y),
                                 static_cast<int32_t>(rect.w), static_cast<int32_t>(rect.h));
}

// Locks the three surfaces of a per-channel blit (ids 1 taken as 0) and
// finds the destination rectangle; false, with everything released, when a
// lock fails or the rectangle is empty.
bool PrepareChannelBlit(MixLocks& locks, uint32_t ulSourceID, uint32_t ulDestinationID, uint32_t ulAlphaID,
                        const KWGeoBoundingBox2D* pDestinationBox, Rect& rect)
{
    // From here on, each failure releases exactly the locks already taken.
    if (!locks.LockSource(ScreenID(ulSourceID)))
    {
        KWError(false, __FILE__, __LINE__, "Cannot get source surface viewport");
        return false;
    }
    if (!locks.LockAlpha(ScreenID(ulAlphaID)))
    {
        KWError(false, __FILE__, __LINE__, "Cannot get alpha surface viewport");
        locks.ReleaseSource();
        return false;
    }
    if (!locks.LockDestination(ScreenID(ulDestinationID)))
    {
        KWError(false, __FILE__, __LINE__, "Cannot get destination surface viewport");
        locks.ReleaseSource();
        locks.ReleaseAlpha();
        return false;
    }
    rect = DestinationRect(pDestinationBox, locks.mDestination);
    // An empty rectangle makes the whole blit return false, though it is not reported as an error;
    // only a failing release is.
    if (rect.w == 0 || rect.h == 0)
    {
        locks.ReleaseReporting("Cannot release source surface viewport", "Cannot release destination surface viewport",
                               "Cannot release alpha surface viewport");
        return false;
    }
    return true;
}

// Locks the source and the destination of a constant or keying blit (ids 1
// taken as 0); the constant blit names the ids in its reports.
bool LockPair(MixLocks& locks, uint32_t ulSourceID, uint32_t ulDestinationID, bool bNameIDs)
{
    // The ids are mapped before they are reported, so a failure on id 1 is shown as id 0.
    ulSourceID = ScreenID(ulSourceID);
    ulDestinationID = ScreenID(ulDestinationID);
    if (!locks.LockSource(ulSourceID))
    {
        if (bNameIDs)
            KWError(false, __FILE__, __LINE__, "Cannot get source surface viewport id = %d", static_cast<int>(ulSourceID));
        else
            KWError(false, __FILE__, __LINE__, "Cannot get source surface viewport");
        return false;
    }
    if (!locks.LockDestination(ulDestinationID))
    {
        if (bNameIDs)
            KWError(false, __FILE__, __LINE__, "Cannot get destination surface viewport id = %d",
                    static_cast<int>(ulDestinationID));
        else
            KWError(false, __FILE__, __LINE__, "Cannot get destination surface viewport");
        locks.ReleaseSource();
        return false;
    }
    return true;
}

constexpr uint32_t kChannelBits = KWDF_ALPHA_RED | KWDF_ALPHA_GREEN | KWDF_ALPHA_BLUE | KWDF_ALPHA_OTHER;
// These bits do not select a pixel routine and are masked out before the cell lookup.
constexpr uint32_t kNotRouting = KWDF_UPDATE | KWDF_STATE10;

}  // namespace

bool KWDrawManager::BlitAlpha(uint32_t ulSourceID, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestinationID,
                              KWGeoBoundingBox2D* pDestinationBox, uint32_t ulAlphaID, uint32_t ulFlags)
{
    // The manager's global flags take part in choosing the routine, but UpdateIfAsked is given
    // only the caller's own flags.
    uint32_t ulAll = ulFlags | mulGlobalFlags;
    if ((ulAll & kChannelBits) == 0)
        ulAll |= KWDF_ALPHA_BLUE;
    MixLocks locks(*this);
    Rect rect;
    if (!PrepareChannelBlit(locks, ulSourceID, ulDestinationID, ulAlphaID, pDestinationBox, rect))
        return false;
    // The key comes from the source surface, and is used only if the chosen cell has a keyed
    // routine.
    const uint16_t uwKey = (ulAll & KWDF_COLORKEY) ? locks.mSource.muwColorKey : 0;
    // The horizontal scale decides the halving below for both directions: scales of 0.4 and 3.0
    // both become 0.5.
    SourcePlan plan = PlanSource(pSourceBox, locks.mSource, rect.w, rect.h);
    if (plan.bStretched)
        ulAll |= KWDF_STRETCHING;
    // Any shrinking is served as an exact halving in both directions.
    if (plan.fScaleX < 1.0f)
        plan.fScaleX = plan.fScaleY = 0.5f;

    const KWAlpha::Cell* pCell = KWAlpha::FindAlphaCell(ulAll & ~kNotRouting);
    // Neither error ends the call early, since the locks must still be released. If the cell has
    // no fatal text, its routines are tried in turn, and the last branch relies on pStretchKeyed
    // being set when the other three are null.
    if (pCell == nullptr)
        KWError(false, __FILE__, __LINE__, "Incompatible flag in the blit");
    else if (pCell->pszFatal != nullptr)
        KWError(true, __FILE__, __LINE__, "%s", pCell->pszFatal);
    else
    {
        // Clamping follows the halving because a changed scale changes how many source pixels are
        // read: 40 pixels at 0.4 span about 100, at 0.5 only about 80.
        const Region r = ClampRegion(locks.mSource, locks.mDestination, &locks.mAlpha, rect, plan);
        if (r.IsEmpty())
        {
        }
        else if (pCell->pDirect)
            pCell->pDirect(r.puwSource, r.puwDestination, r.puwAlpha, r.w, r.h, r.ulSourceSkip, r.ulDestinationSkip,
                           r.ulAlphaSkip);
        else if (pCell->pDirectKeyed)
            pCell->pDirectKeyed(r.puwSource, r.puwDestination, r.puwAlpha, r.w, r.h, r.ulSourceSkip,
                                r.ulDestinationSkip, r.ulAlphaSkip, uwKey);
        else if (pCell->pStretch)
            pCell->pStretch(r.puwSource, r.puwDestination, r.puwAlpha, r.w, r.h, locks.mSource.mulPitch,
                            locks.mDestination.mulPitch, plan.fScaleX, plan.fScaleY);
        else
            pCell->pStretchKeyed(r.puwSource, r.puwDestination, r.puwAlpha, uwKey, r.w, r.h, locks.mSource.mulPitch,
                                 locks.mDestination.mulPitch, plan.fScaleX, plan.fScaleY);
    }
    // Release results are ignored here. A true result means the surfaces were locked and the
    // rectangle was not empty, not that pixels were drawn.
    locks.ReleaseAll();
    UpdateIfAsked(*this, ulFlags, rect);
    return true;
}

bool KWDrawManager::BlitClippedAlpha(uint32_t ulSourceID, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestinationID,
                                     KWGeoBoundingBox2D* pDestinationBox, uint32_t ulAlphaID, uint16_t /*uwWeightCap*/,
                                     uint32_t ulFlags)
{
    uint32_t ulAll = ulFlags | mulGlobalFlags;
    if ((ulAll & kChannelBits) == 0)
        ulAll |= KWDF_ALPHA_BLUE;
    MixLocks locks(*this);
    Rect rect;
    if (!PrepareChannelBlit(locks, ulSourceID, ulDestinationID, ulAlphaID, pDestinationBox, rect))
        return false;
    // Only the stretched bit matters for the lookup, so the origin and scales are dropped.
    if (PlanSource(pSourceBox, locks.mSource, rect.w, rect.h).bStretched)
        ulAll |= KWDF_STRETCHING;

    // Every routine this entry point can choose is a fatal one.
    const KWAlpha::Cell* pCell = KWAlpha::FindClippedAlphaCell(ulAll & ~kNotRouting);
    if (pCell == nullptr)
        KWError(false, __FILE__, __LINE__, "Incompatible flag in the blit");
    else
        KWError(true, __FILE__, __LINE__, "%s", pCell->pszFatal);
    locks.ReleaseAll();
    UpdateIfAsked(*this, ulFlags, rect);
    return true;
}

bool KWDrawManager::BlitAlphaConstant(uint32_t ulSourceID, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestinationID,
                                      KWGeoBoundingBox2D* pDestinationBox, uint16_t uwPercent, uint32_t ulFlags)
{
    // Turns percent into a weight where 256 is full: 50 gives 128, 100 gives 256, and 33 gives 84
    // after truncation.
    const uint16_t uwWeight = static_cast<uint16_t>(uint32_t{uwPercent} * 256 / 100);
    MixLocks locks(*this);
    if (!LockPair(locks, ulSourceID, ulDestinationID, true))
        return false;
    const KWDrawViewport& source = locks.mSource;
    const KWDrawViewport& destination = locks.mDestination;
    Rect rect = DestinationRect(pDestinationBox, destination);

    // PlanSource is not used because the rules differ: the scales divide by the destination box's
    // float size, and without a source box unequal sizes are an error instead of a stretch. A
    // destination 50.5 wide from a source 20 wide scales by 2.525, where PlanSource would give
    // 2.5.
    SourcePlan plan;
    if (pSourceBox != nullptr)
    {
        plan.x = ToPixels(pSourceBox->GetTopLeft().x);
        plan.y = ToPixels(pSourceBox->GetTopLeft().y);
        if (ToPixels(pSourceBox->GetWidth()) != rect.w || ToPixels(pSourceBox->GetHeight()) != rect.h)
        {
            // Without a destination box the scales come from the whole
            // destination surface, the rectangle drawn.
            plan.bStretched = true;
            const float fW = pDestinationBox ? pDestinationBox->GetWidth() : static_cast<float>(rect.w);
            const float fH = pDestinationBox ? pDestinationBox->GetHeight() : static_cast<float>(rect.h);
            plan.fScaleX = fW / pSourceBox->GetWidth();
            plan.fScaleY = fH / pSourceBox->GetHeight();
        }
    }
    else if (source.muwWidth != rect.w || source.muwHeight != rect.h)
    {
        KWError(false, __FILE__, __LINE__, "Source surface has a different size from the destination one");
        // The call fails anyway, so the release results are not looked at.
        locks.ReleaseSource();
        locks.ReleaseDestination();
        return false;
    }

    // The destination's depth picks the routine; the source's is not consulted.
    const int16_t swDepth = DepthOf(destination);
    const Region r = ClampRegion(source, destination, nullptr, rect, plan);
    // The whole flag word is compared, so 0x800 together with another bit still draws. In the
    // branches below, the colour key bit counts only for equal sizes; a stretched blit ignores it.
    if (r.IsEmpty() || (!plan.bStretched && ulFlags == 0x800))
    {
        // Nothing to draw; a flag word of exactly 0x800 draws nothing at equal sizes.
    }
    else if (plan.bStretched)
        (swDepth == 15 ? KWAlpha::BlitAlphaConstantStretching15 : KWAlpha::BlitAlphaConstantStretching16)(
            r.puwSource, r.puwDestination, uwWeight, r.w, r.h, source.mulPitch, destination.mulPitch, plan.fScaleX,
            plan.fScaleY);
    else if (ulFlags & KWDF_COLORKEY)
        (swDepth == 15 ? KWAlpha::BlitAlphaConstantDirectTransparent15 : KWAlpha::BlitAlphaConstantDirectTransparent16)(
            r.puwSource, r.puwDestination, r.w, r.h, r.ulSourceSkip, r.ulDestinationSkip, uwWeight, source.muwColorKey);
    else
        (swDepth == 15 ? KWAlpha::BlitAlphaConstantDirect15 : KWAlpha::BlitAlphaConstantDirect16)(
            r.puwSource, r.puwDestination, r.w, r.h, r.ulSourceSkip, r.ulDestinationSkip, uwWeight);

    // A failed release makes the call return false even though the pixels have been written.
    return locks.ReleaseReporting("Release of the source surface failed", "Release of the destination surface failed",
                                  nullptr);
}

bool KWDrawManager::BlitAlphaKeying(uint32_t ulSourceID, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestinationID,
                                    KWGeoBoundingBox2D* pDestinationBox, uint16_t uwKeyColor, uint16_t uwLevel,
                                    uint32_t ulFlags)
{
    // The level runs opposite to the weight: level 0 gives 256, 30 gives 179 and 100 gives 0.
    const uint16_t uwWeight = static_cast<uint16_t>((100 - int32_t{uwLevel}) * 256 / 100);
    MixLocks locks(*this);
    if (!LockPair(locks, ulSourceID, ulDestinationID, false))
        return false;
    const KWDrawViewport& source = locks.mSource;
    const KWDrawViewport& destination = locks.mDestination;
    const Rect rect = DestinationRect(pDestinationBox, destination);
    // Unlike the constant blit, an empty rectangle ends this one with false.
    if (rect.w == 0 || rect.h == 0)
    {
        locks.ReleaseReporting("Cannot release source surface viewport", "Cannot release destination surface viewport",
                               nullptr);
        return false;
    }
    SourcePlan plan = PlanSource(pSourceBox, source, rect.w, rect.h);
    const int16_t swDepth = DepthOf(destination);
    if (plan.bStretched)
    {
        if (plan.fScaleX < 1.0f)
            plan.fScaleX = plan.fScaleY = 0.5f;
        // As in BlitAlpha, the region is clamped only after the scales have their final value.
        const Region r = ClampRegion(source, destination, nullptr, rect, plan);
        // The Transparent forms behave the same; the choice is kept by name.
        const bool bKeyed = (ulFlags & KWDF_COLORKEY) != 0;
        auto routine = swDepth == 15 ? (bKeyed ? KWAlpha::BlitAlphaKeyingStretchingTransparent15
                                               : KWAlpha::BlitAlphaKeyingStretching15)
                                     : (bKeyed ? KWAlpha::BlitAlphaKeyingStretchingTransparent16
                                               : KWAlpha::BlitAlphaKeyingStretching16);
        if (!r.IsEmpty())
            routine(r.puwSource, r.puwDestination, r.w, r.h, source.mulPitch, destination.mulPitch, plan.fScaleX,
                    plan.fScaleY, uwKeyColor, uwWeight);
    }
    else if (ulFlags != 0x800)
    {
        const Region r = ClampRegion(source, destination, nullptr, rect, plan);
        // The assembly routines are handed 16-bit sizes. Limiting the value first avoids a
        // wrapping cast, which would turn 65536 into 0 and 70000 into 4464.
        const uint16_t uwW = static_cast<uint16_t>(std::min<uint32_t>(r.w, 0xFFFF));
        const uint16_t uwH = static_cast<uint16_t>(std::min<uint32_t>(r.h, 0xFFFF));
        if (r.IsEmpty())
        {
        }
        else if (ulFlags & KWDF_COLORKEY)
            (swDepth == 15 ? AsmBlitAlphaKeying15Transparent : AsmBlitAlphaKeying16Transparent)(
                r.puwSource, r.puwDestination, uwW, uwH, r.ulSourceSkip, r.ulDestinationSkip, uwWeight, uwKeyColor,
                swDepth == 15 ? kDrawColorKey15 : kDrawColorKey16);
        else
            (swDepth == 15 ? AsmBlitAlphaKeying15 : AsmBlitAlphaKeying16)(
                r.puwSource, r.puwDestination, uwW, uwH, r.ulSourceSkip, r.ulDestinationSkip, uwWeight, uwKeyColor);
    }
    const bool bReleased = locks.ReleaseReporting("Release of the source surface failed",
                                                  "Release of the destination surface failed", nullptr);
    // A failed release also skips the update, so the screen is refreshed only when both surfaces
    // were given back.
    if (!bReleased)
        return false;
    UpdateIfAsked(*this, ulFlags, rect);
    return true;
}

bool KWDrawManager::BlitColoredAlphaKeying(uint32_t ulSourceID, KWGeoBoundingBox2D* pSourceBox,
                                           uint32_t ulDestinationID, KWGeoBoundingBox2D* pDestinationBox,
                                           uint16_t uwKeyColor, uint16_t uwLevel, uint16_t uwTint, uint32_t ulFlags)
{
    // Same inverted weight as in BlitAlphaKeying: level 25 gives 192.
    const uint16_t uwWeight = static_cast<uint16_t>((100 - int32_t{uwLevel}) * 256 / 100);
    MixLocks locks(*this);
    if (!LockPair(locks, ulSourceID, ulDestinationID, false))
        return false;
    const KWDrawViewport& source = locks.mSource;
    const KWDrawViewport& destination = locks.mDestination;
    const Rect rect = DestinationRect(pDestinationBox, destination);
    SourcePlan plan = PlanSource(pSourceBox, source, rect.w, rect.h);
    // The mismatch is reported but drawing goes on. An empty rectangle is left out of the report
    // because nothing would be drawn.
    if (plan.bStretched && rect.w != 0 && rect.h != 0)
        KWError(false, __FILE__, __LINE__, "Source surface has a different size from the destination one");
    // No stretching here: W x H pixels are read from the source origin.
    plan.bStretched = false;
    const Region r = ClampRegion(source, destination, nullptr, rect, plan);
    // The flags serve only for this comparison here, so no other bit changes what is drawn.
    if (ulFlags != 0x800 && !r.IsEmpty())
        (DepthOf(destination) == 15 ? KWAlpha::BlitColoredAlphaKeying15 : KWAlpha::BlitColoredAlphaKeying16)(
            r.puwSource, r.puwDestination, r.w, r.h, r.ulSourceSkip, r.ulDestinationSkip, uwWeight, uwKeyColor, uwTint);
    return locks.ReleaseReporting("Release of the source surface failed", "Release of the destination surface failed",
                                  nullptr);
}
