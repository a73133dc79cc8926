/*
 * Keeps a sprite's place in its script rows and moves it on tick by tick. SetRowFor turns an
 * animation code and a direction into a row through the current profile's first-row table, the
 * increment methods step the frame and wait counter, and ResultAfterStep turns the outcome into a
 * perform result. The queries reach the script data through GetRow, so a row out of range yields a
 * neutral value instead of a bad read. Slow-motion ghosts are earlier states: PrepareSlowMotionUse
 * overwrites the live state with one, and FinishSlowMotionUse has to follow to bring it back.
 */
#include "RZSprite.h"

#include "RZFastFindGrid.h"
#include "RZFrameHolder.h"
#include "RZSpriteElement.h"
#include "RZSpriteEngine.h"

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWFile.h"
#include "Toolbox.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

uint32_t RZSprite::gulSpriteID = 0;

// The line is the tick modulo 6. Column 0 is the level of the current frame, columns 1 to 4 those
// of the ghosts, newest first. Each line holds one 100, in column 1 for the first three and in
// column 0 for the last three.
const uint8_t RZSprite::gaubSlowMotionBlendFactors[6][5] = {
    {20, 100, 44, 32, 20}, {28, 100, 42, 30, 18}, {36, 100, 40, 28, 16},
    {100, 50, 38, 26, 14}, {100, 48, 36, 24, 12}, {100, 46, 34, 22, 10},
};

namespace
{
// One below zero in unsigned arithmetic: the next increment wraps the wait counter to 0, so the
// first frame still gets its tick 0, which the action-done and sound tests look for.
constexpr uint32_t kFirstTickToCome = 0xFFFFFFFFu;

// A wait scaled by a speed factor, truncated and kept in 16 bits; factors
// that give no number count as 0.
uint16_t ScaledWait(uint16_t uwWait, float fFactor)
{
    const float f = static_cast<float>(uwWait) * fFactor;
    // Written as a negated comparison so that NaN fails it too, along with zero and negative
    // products.
    if (!(f > 0.0f))
        return 0;
    if (f >= 4294967295.0f)
        return 0xFFFF;
    // The fraction is cut off, so a wait of 5 at factor 1.5 gives 7. Beyond 16 bits only the low
    // part stays: 40000 at factor 2 gives 14464.
    return static_cast<uint16_t>(static_cast<uint32_t>(f) & 0xFFFFu);
}
}  // namespace

void RZSprite::RZSpriteState::Clear()
{
    // Every field all ones, field by field: the points carry a table pointer.
    constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
    float fAllOnes;
    // The bit pattern is copied because converting the integer would give about 4.29e9 instead of
    // all ones. The result is a NaN, which does not equal even itself, so IsEmpty looks at the
    // integer fields alone.
    std::memcpy(&fAllOnes, &kAllOnes, sizeof(fAllOnes));
    mulRow = mulFrame = mulWait = mulAnimation = kAllOnes;
    mptMap = KWGeoPoint2D(fAllOnes, fAllOnes);
    mv3Position = KWGeoVector3D(fAllOnes, fAllOnes, fAllOnes);
}

RZSprite::RZSprite(uint32_t ulTypeWord)
    : RZPositionInterface(ulTypeWord),
      mulSpriteID(gulSpriteID++),
      mBoundingBox(0.0f, 0.0f, 1.0f, 1.0f),
      mpFrameHolder(RZFrameHolder::mpFrameHolder),
      mpFastFindGrid(RZFastFindGrid::mpFastFindGrid),
      mpDrawManager(KWDrawManager::mpDrawManager)
{
    mSavedState.Clear();
    // Empty states keep the ghosts at level 0 in GetSlowMotionBlending until UpdateSlowMotionData
    // has filled them.
    for (RZSpriteState& state : maSlowMotionStates)
        state.Clear();
}

RZSprite::~RZSprite() { FreeOwnedRows(); }

void RZSprite::FreeOwnedRows()
{
    if (!mbOwnsRows)
        return;
    delete mpNormalRows;
    // Both profiles may point to the same vector, which must be deleted only once.
    if (mpAlternateRows != mpNormalRows)
        delete mpAlternateRows;
    mpNormalRows = nullptr;
    mpAlternateRows = nullptr;
}

// ---- Profiles -------------------------------------------------------------

bool RZSprite::RowOf(const uint16_t* puwFirstRows, RZanimation a, uint32_t ulDirection, uint32_t& ulRow) const
{
    // The code is checked against the table size before it is used as an index. On false ulRow is
    // left untouched. A first row of 48 with direction 3 gives row 51; whether that row exists is
    // left for GetRow to check.
    if (puwFirstRows == nullptr || a >= kSpriteAnimationCodes || puwFirstRows[a] == kNoRow)
        return false;
    ulRow = puwFirstRows[a] + ulDirection;
    return true;
}

bool RZSprite::RowOf(RZanimation a, uint32_t ulDirection, uint32_t& ulRow) const
{
    return RowOf(GetCurrentConversion(), a, ulDirection, ulRow);
}

void RZSprite::SetRowFor(RZanimation a, uint32_t ulDirection)
{
    uint32_t ulRow = 0;
    // An animation the profile lacks leaves the current row as it was.
    if (RowOf(a, ulDirection, ulRow))
        mulCurrentRow = ulRow;
}

void RZSprite::SwitchAlternateProfile()
{
    mbAlternate = !mbAlternate;
    // Without an animation there is no row to look up, so only the profile flag changes.
    if (mulCurrentAnimation == kNoAnimation)
        return;
    SetRowFor(mulCurrentAnimation, mulHeading);
    // The same animation may be shorter in the other profile: frame 7 has no place in a row of 5
    // and goes back to 0. The wait counter carries on.
    if (mulCurrentFrame >= GetNumberOfFrameForSprite(mulCurrentRow))
        mulCurrentFrame = 0;
}

bool RZSprite::HasAnimation(RZanimation a) const
{
    uint32_t ulRow = 0;
    return RowOf(a, 0, ulRow);
}

// ---- Choosing the animation ------------------------------------------------

bool RZSprite::ForceAnimation(RZanimation a, int32_t slDirection)
{
    // A direction of -1 keeps the heading. Others are wrapped to the 16 headings, so 17 becomes 1,
    // and the goal is set to match so that no turn stays pending.
    if (slDirection != -1)
    {
        mulHeading = static_cast<uint32_t>(slDirection) & 15u;
        mulGoalHeading = mulHeading;
    }
    SetRowFor(a, mulHeading);
    // Forcing the animation already playing changes at most its row; frame and counter go on, so
    // repeated calls do not restart it.
    if (a != mulCurrentAnimation)
    {
        mulCurrentAnimation = a;
        mulCurrentFrame = 0;
        mulWaitCounter = 0;
    }
    return true;
}

bool RZSprite::MaybeInitializeFrame(RZanimation a, RZframeProgression p)
{
    // False means the animation was already running and nothing was touched, which lets a caller
    // ask on every tick.
    if (a == mulCurrentAnimation)
        return false;
    mulCurrentAnimation = a;
    mulWaitCounter = kFirstTickToCome;
    switch (p)
    {
        case 5:
        {
            uint32_t ulRow = 0;
            // Progression 5 starts on the action-done frame, read from the row of direction 0, or
            // on frame 0 if the profile lacks the animation.
            mulCurrentFrame = RowOf(a, 0, ulRow) ? GetActionDone(ulRow) : 0;
            break;
        }
        case 7:
            mulCurrentFrame = 0;
            // Progression 7 never touches the counter in IncrementFrame, so kFirstTickToCome would
            // never wrap round to 0.
            mulWaitCounter = 0;
            break;
        case 9:
        case 10:
        {
            // The count comes from mulCurrentRow, which this method leaves alone, so the frame
            // fits only if the row was chosen beforehand.
            const uint32_t ulCount = GetNumberOfFrameForSprite(mulCurrentRow);
            mulCurrentFrame = ulCount > 0 ? ulCount - 1 : 0;
            break;
        }
        default:
            mulCurrentFrame = 0;
            break;
    }
    mv3Direction3D = KWGeoVector3D(0.0f, 0.0f, 0.0f);
    return true;
}

void RZSprite::ResetSpriteFrame(bool bLast)
{
    const uint32_t ulCount = GetNumberOfFrameForSprite(mulCurrentRow);
    mulCurrentFrame = bLast && ulCount > 0 ? ulCount - 1 : 0;
    mulWaitCounter = kFirstTickToCome;
}

void RZSprite::ForceRandomSpriteFrame()
{
    const uint32_t ulCount = GetNumberOfFrameForSprite(mulCurrentRow);
    // Guards the modulo against a row without frames, where the current frame is kept.
    if (ulCount > 0)
        mulCurrentFrame = static_cast<uint32_t>(rand()) % ulCount;
}

void RZSprite::ReplaceAnim(RZanimation from, RZanimation to)
{
    // The two lists are paired by index. A code that is itself a substitute is also looked for, so
    // after A to B, replacing B by C turns the first pair into A to C instead of adding a second
    // one.
    int32_t slIndex = mlistReplaced.Find(from, true);
    if (slIndex < 0)
        slIndex = mlistReplacements.Find(from, true);
    if (slIndex >= 0)
    {
        mlistReplacements.Set(to, slIndex);
        return;
    }
    mlistReplaced.InsertLast(from);
    mlistReplacements.InsertLast(to);
}

void RZSprite::RestoreAnim(RZanimation a)
{
    const int32_t slIndex = mlistReplaced.Find(a, true);
    if (slIndex < 0)
        return;
    // Both deletions use the same index, or every later pair would be mismatched. The code asked
    // for is the replaced one, not its substitute.
    mlistReplaced.Delete(slIndex);
    mlistReplacements.Delete(slIndex);
}

RZanimation RZSprite::GetReplacement(RZanimation a) const
{
    const int32_t slIndex = mlistReplaced.Find(a, true);
    return slIndex < 0 ? a : mlistReplacements.Get(slIndex);
}

// Works out the frame and tick at which the action counts as done, from the row of direction 0. An
// animation missing from the profile leaves the earlier values in place.
void RZSprite::InitializeActionDone(RZanimation a)
{
    uint32_t ulRow = 0;
    if (!RowOf(a, 0, ulRow))
        return;
    const uint32_t ulCount = GetNumberOfFrameForSprite(ulRow);
    const uint32_t ulDone = GetActionDone(ulRow);
    mulActionDoneFrame = ulDone;
    mulActionDoneTick = 0;
    if (ulCount == 1 && GetWaitTime(ulRow, 0) < 2)
    {
        // A row of one frame never gets there.
        mulActionDoneFrame = 761;
        mulActionDoneTick = 1984;
    }
    else if (ulDone == 0)
    {
        // A done frame of 0 would coincide with the very start, so the moment moves one tick on,
        // or to frame 1 when frame 0 has no wait.
        if (GetWaitTime(ulRow, 0) == 0)
            mulActionDoneFrame = 1;
        else
            mulActionDoneTick = 1;
    }
    else if (ulCount > 0 && ulDone >= ulCount - 1)
    {
        // A done frame at the row's end is moved to the last tick of the frame before it: with 10
        // frames, done on 9 and a wait of 3 on frame 8, the moment is frame 8, tick 3. With a done
        // frame of 1 the row has at most two frames, and 0xFFFF is never reached.
        if (ulDone < 2)
            mulActionDoneFrame = 0xFFFF;
        else
        {
            mulActionDoneFrame = ulCount - 2;
            mulActionDoneTick = GetWaitTime(ulRow, ulCount - 2);
        }
    }
}

// ---- Advancing --------------------------------------------------------------

uint32_t RZSprite::IncrementFrame(RZframeProgression p)
{
    if (RZSpriteEngine::Frozen())
        return 0;
    const RZSpriteScript* pRow = GetRow(mulCurrentRow);
    const int32_t n = pRow != nullptr ? static_cast<int32_t>(pRow->mvectorFrames.size()) : 0;
    auto wait = [&](int32_t f) -> uint32_t {
        // The bound is the number of frames, so mvectorWaits needs an entry for each of them.
        return f >= 0 && f < n ? pRow->mvectorWaits[static_cast<size_t>(f)] : 0u;
    };
    // Signed, so that stepping back from frame 0 shows as -1. The counter is changed in place
    // through the reference below, while the frame is written back only at the end.
    int32_t f = static_cast<int32_t>(mulCurrentFrame);
    uint32_t& c = mulWaitCounter;
    // One tick on the frame; past its wait the frame moves by the step.
    auto step = [&](int32_t slBy) {
        ++c;
        // A frame with wait w lasts w + 1 ticks: with a wait of 2 the counter shows 0, 1 and 2,
        // and the next tick moves on.
        if (c > wait(f))
        {
            c = 0;
            f += slBy;
        }
    };
    uint32_t ulEnded = 0;
    switch (p)
    {
        case 0:
        case 5:
        case 1:
            step(1);
            if (f >= n)
                f = 0;
            // The end is reported on the last tick of the last frame, while that frame is still
            // current; the return to frame 0 comes with the next call. Progression 1 loops in the
            // same way but never reports an end.
            if (p != 1 && f == n - 1 && (c == wait(f) || wait(f) == 0))
                ulEnded = 1;
            break;
        case 2:
            // One frame per tick, whatever the waits say. Here the end is reported after the wrap,
            // with frame 0 already current.
            c = 0;
            ++f;
            if (f >= n)
            {
                f = 0;
                ulEnded = 1;
            }
            break;
        case 3:
            // Plays every other frame: a row of 8 shows 0, 2, 4 and 6, and ends on the last tick
            // of 6, which is n - 2.
            step(2);
            if (f >= n)
                f = 0;
            if (f == n - 2 && c == wait(f))
                ulEnded = 1;
            break;
        case 4:
            // Held on its first frame until chance starts it, about once in 250 ticks.
            if (f == 0 && c == 0 && rand() > 8589933)
                break;
            step(1);
            if (f >= n)
                f = 0;
            break;
        case 6:
            // Stops for good on the last frame and reports no end.
            if (f < n - 1)
                step(1);
            break;
        case 7:
            break;
        case 8:
            f = 0;
            break;
        case 9:
            f = n - 1;
            break;
        case 10:
            // Plays backwards, so the end is the last tick of frame 0, and the next step wraps to
            // the last frame.
            step(-1);
            if (f < 0)
                f = n - 1;
            if (f == 0 && (c == wait(0) || wait(0) == 0))
                ulEnded = 1;
            break;
        case 11:
            // The test leaves room for a step of two, so the frame cannot pass the end: a row of 8
            // stops on 6, a row of 9 on 8.
            if (f < n - 2)
                step(2);
            break;
        default:
            KWError(true, __FILE__, __LINE__, "ALARM : Unknown frame progression in sprite %d !",
                    static_cast<int>(mulSpriteID));
            return 0;
    }
    // A row without frames stays on frame 0.
    mulCurrentFrame = f < 0 ? 0u : static_cast<uint32_t>(f);
    return ulEnded;
}

uint32_t RZSprite::IncrementFrameModulated(float fFactor, RZframeProgression p)
{
    // Only progressions 0 and 5 can be modulated; with others the sprite stays where it is.
    if (RZSpriteEngine::Frozen() || (p != 0 && p != 5))
        return 0;
    const uint32_t n = GetNumberOfFrameForSprite(mulCurrentRow);
    ++mulWaitCounter;
    // The factor stretches the wait and not the step: a wait of 4 at factor 0.5 becomes 2, so the
    // frame lasts 3 ticks instead of 5.
    if (mulWaitCounter > ScaledWait(GetWaitTime(mulCurrentRow, mulCurrentFrame), fFactor))
    {
        mulWaitCounter = 0;
        ++mulCurrentFrame;
    }
    if (mulCurrentFrame >= n)
        mulCurrentFrame = 0;
    const uint16_t uwWait = GetWaitTime(mulCurrentRow, mulCurrentFrame);
    return n > 0 && mulCurrentFrame == n - 1 && (mulWaitCounter == ScaledWait(uwWait, fFactor) || uwWait == 0) ? 1u
                                                                                                              : 0u;
}

uint32_t RZSprite::ResultAfterStep(uint32_t ulEnded) const
{
    // The end wins when both moments fall on the same tick. The action-done result needs a counter
    // of 0, so it is not repeated while the frame waits.
    if (ulEnded == 1)
        return RZPR_ENDED;
    if (mulWaitCounter == 0 && mulCurrentFrame == GetActionDone(mulCurrentRow))
        return RZPR_ACTION_DONE;
    return RZPR_RUNNING;
}

uint32_t RZSprite::PerformVirginIncrement(RZframeProgression p)
{
    if (RZSpriteEngine::Frozen())
        return RZPR_RUNNING;
    // The row is looked up again before the step, so a heading changed since the last tick shows
    // at once and the frame number carries on.
    SetRowFor(mulCurrentAnimation, mulHeading);
    return ResultAfterStep(IncrementFrame(p));
}

uint32_t RZSprite::PerformIncrementModulated(float fFactor, RZframeProgression p)
{
    if (RZSpriteEngine::Frozen())
        return RZPR_RUNNING;
    const uint32_t ulEnded = IncrementFrameModulated(fFactor, p);
    // The row's frames are released from the frame holder once it has played to its end. The row
    // itself is not looked up again here, unlike in PerformVirginIncrement.
    if (ulEnded == 1)
        DropFrameForCurrentRow();
    return ResultAfterStep(ulEnded);
}

bool RZSprite::PerformTurn()
{
    if (!Turn())
        return false;
    // Frame and counter are kept, so the animation continues in the new direction from the same
    // point.
    SetRowFor(mulCurrentAnimation, mulHeading);
    return true;
}

bool RZSprite::PerformTurnFast()
{
    if (!TurnFast())
        return false;
    SetRowFor(mulCurrentAnimation, mulHeading);
    return true;
}

void RZSprite::SynchronizeAnimation(const RZSprite* pOther, RZanimation a, bool bUseOtherDirection)
{
    mulCurrentAnimation = a;
    // The other sprite's heading only picks the row; this sprite's own mulHeading does not change.
    SetRowFor(a, bUseOtherDirection ? pOther->mulHeading : mulHeading);
    mulCurrentFrame = pOther->mulCurrentFrame;
    mulWaitCounter = pOther->mulWaitCounter;
}

void RZSprite::SynchronizeAnimation(const RZSprite* pOther)
{
    mulCurrentAnimation = pOther->mulCurrentAnimation;
    mulCurrentFrame = pOther->mulCurrentFrame;
    mulWaitCounter = pOther->mulWaitCounter;
    // The row is looked up in this sprite's own profile and not copied, because row numbers mean
    // something only within one profile.
    SetRowFor(pOther->mulCurrentAnimation, pOther->mulHeading);
}

void RZSprite::PushState(RZSpriteState& state) const
{
    state.mulRow = mulCurrentRow;
    state.mulFrame = mulCurrentFrame;
    state.mulWait = mulWaitCounter;
    state.mulAnimation = mulCurrentAnimation;
    state.mptMap = mptMap;
    state.mv3Position = mv3Position3D;
}

void RZSprite::PopState(const RZSpriteState& state)
{
    mulCurrentRow = state.mulRow;
    mulCurrentFrame = state.mulFrame;
    mulWaitCounter = state.mulWait;
    mulCurrentAnimation = state.mulAnimation;
    mptMap = state.mptMap;
    mv3Position3D = state.mv3Position;
    // The 3D position has to be marked as the valid one before ComputePositionAll runs, since it
    // was just restored. The heading is not part of a state and stays as it is.
    mulPositionValid = RZPositionValid::k3D;
    ComputePositionAll();
}

// ---- Queries -----------------------------------------------------------------

const RZSpriteScript* RZSprite::GetRow(uint32_t ulRow) const
{
    const std::vector<RZSpriteScript>* pRows = GetCurrentRows();
    // The pointer leads into the row vector, so it must not be kept once the rows are freed or
    // resized.
    return pRows != nullptr && ulRow < pRows->size() ? &(*pRows)[ulRow] : nullptr;
}

uint32_t RZSprite::GetBankIDFor(uint32_t ulRow, uint32_t ulFrame) const
{
    const RZSpriteScript* pRow = GetRow(ulRow);
    return pRow != nullptr && ulFrame < pRow->mvectorFrames.size() ? pRow->mvectorFrames[ulFrame] : 0xFFFFFFFFu;
}

uint16_t RZSprite::GetSpriteWidth(uint32_t ulRow, uint32_t ulFrame) const
{
    return mpFrameHolder != nullptr ? mpFrameHolder->GetSpriteWidth(GetBankIDFor(ulRow, ulFrame)) : 0;
}

uint16_t RZSprite::GetSpriteHeight(uint32_t ulRow, uint32_t ulFrame) const
{
    return mpFrameHolder != nullptr ? mpFrameHolder->GetSpriteHeight(GetBankIDFor(ulRow, ulFrame)) : 0;
}

KWGeoVector2D RZSprite::GetOffset(uint32_t ulRow, uint32_t ulFrame) const
{
    const RZSpriteScript* pRow = GetRow(ulRow);
    // Offsets are checked against their own length and not the frame count; waits, distances and
    // sounds follow the same rule and give 0 beyond their end.
    return pRow != nullptr && ulFrame < pRow->mvectorOffsets.size() ? pRow->mvectorOffsets[ulFrame]
                                                                     : KWGeoVector2D(0.0f, 0.0f);
}

uint16_t RZSprite::GetWaitTime(uint32_t ulRow, uint32_t ulFrame) const
{
    const RZSpriteScript* pRow = GetRow(ulRow);
    return pRow != nullptr && ulFrame < pRow->mvectorWaits.size() ? pRow->mvectorWaits[ulFrame] : 0;
}

int16_t RZSprite::GetDistance(uint32_t ulRow, uint32_t ulFrame) const
{
    const RZSpriteScript* pRow = GetRow(ulRow);
    return pRow != nullptr && ulFrame < pRow->mvectorDistances.size()
               ? static_cast<int16_t>(pRow->mvectorDistances[ulFrame])
               : 0;
}

uint16_t RZSprite::GetSoundID(uint32_t ulRow, uint32_t ulFrame) const
{
    const RZSpriteScript* pRow = GetRow(ulRow);
    return pRow != nullptr && ulFrame < pRow->mvectorSounds.size() ? pRow->mvectorSounds[ulFrame] : 0;
}

uint32_t RZSprite::GetNumberOfFrameForSprite(uint32_t ulRow) const
{
    const RZSpriteScript* pRow = GetRow(ulRow);
    return pRow != nullptr ? static_cast<uint32_t>(pRow->mvectorFrames.size()) : 0;
}

uint32_t RZSprite::GetActionDone(uint32_t ulRow) const
{
    const RZSpriteScript* pRow = GetRow(ulRow);
    return pRow != nullptr ? pRow->muwActionDoneFrame : 0;
}

KWGeoPoint2D RZSprite::GetPoint(uint32_t ulRow) const
{
    const RZSpriteScript* pRow = GetRow(ulRow);
    return pRow != nullptr ? pRow->mAnchor : KWGeoPoint2D();
}

KWGeoPoint2D RZSprite::GetPoint(RZanimation a, int32_t slDirection) const
{
    uint32_t ulRow = 0;
    return RowOf(a, static_cast<uint32_t>(slDirection), ulRow) ? GetPoint(ulRow) : KWGeoPoint2D();
}

float RZSprite::GetCurrentAverageSpeed() const
{
    const RZSpriteScript* pRow = GetRow(mulCurrentRow);
    return pRow != nullptr ? pRow->mfAverageSpeed : 0.0f;
}

uint32_t RZSprite::GetDistanceForAnimation(RZanimation a) const
{
    uint32_t ulRow = 0;
    const RZSpriteScript* pRow = RowOf(a, 0, ulRow) ? GetRow(ulRow) : nullptr;
    return pRow != nullptr ? pRow->muwTotalDistance : 0;
}

KWGeoPoint2D RZSprite::GetCurrentPointMap() const
{
    return mptSprite + KWGeoVector2D(GetPoint(mulCurrentRow));
}

float RZSprite::GetActionDistance(RZanimation a) const
{
    uint32_t ulRow = 0;
    const KWGeoPoint2D anchor = RowOf(a, mulHeading, ulRow) ? GetPoint(ulRow) : KWGeoPoint2D();
    // Measures from the map position to where the anchor would lie if the animation played on the
    // current heading. The sprite itself is not changed.
    return (mptSprite + KWGeoVector2D(anchor) - mptMap).Norm(1.0f);
}

RZFrameDictionary* RZSprite::GetCurrentDictionary() const
{
    return mpFrameHolder != nullptr ? mpFrameHolder->GetDictionaryForSprite(GetBankIDFor(mulCurrentRow, mulCurrentFrame))
                                    : nullptr;
}

uint16_t RZSprite::GetCurrentSoundID()
{
    // A sound is handed out only on the first tick of a frame. Later ticks clear the memory, so a
    // following frame may use the same sound again, while a second call within the same tick gets
    // 0.
    if (mulWaitCounter != 0)
    {
        muwLastSoundID = 0;
        return 0;
    }
    const uint16_t uwSound = GetSoundID(mulCurrentRow, mulCurrentFrame);
    if (uwSound == muwLastSoundID)
        return 0;
    muwLastSoundID = uwSound;
    return uwSound;
}

void RZSprite::ComputeDisplayOrder(const RZSpriteElement* pReference, bool bBefore)
{
    // A reference element puts the sprite just before or just behind it, whatever its position: an
    // order of 200 gives about 199.999 or 200.001. Without one the y coordinate decides.
    if (pReference != nullptr)
        mfDisplayOrder = pReference->GetDisplayOrder() + (bBefore ? -0.001f : 0.001f);
    else
        mfDisplayOrder = mv3Position3D.y;
}

// ---- Frame cache of the current row --------------------------------------------

void RZSprite::LoadFrameForCurrentRow()
{
    const RZSpriteScript* pRow = GetRow(mulCurrentRow);
    if (pRow == nullptr || mpFrameHolder == nullptr)
        return;
    // DropFrameForCurrentRow walks the same list, so it has to be called before mulCurrentRow
    // changes if these frames are to be released.
    for (uint32_t ulFrame : pRow->mvectorFrames)
        mpFrameHolder->LoadPagedFrame(ulFrame);
}

void RZSprite::DropFrameForCurrentRow()
{
    if (mpNormalRows == nullptr || mpFrameHolder == nullptr)
        return;
    const RZSpriteScript* pRow = GetRow(mulCurrentRow);
    if (pRow == nullptr)
        return;
    for (uint32_t ulFrame : pRow->mvectorFrames)
        mpFrameHolder->DropPagedFrame(ulFrame);
}

// ---- Slow-motion ghosts ------------------------------------------------------

void RZSprite::UpdateSlowMotionData()
{
    if (RZSpriteEngine::SlowMotion() && mulActionDoneFrame != 0xFFFFFFFFu)
    {
        // The states shift from the oldest end, so each is copied before it is overwritten; index
        // 0 is always the newest. Outside slow motion, or before InitializeActionDone has set a
        // frame, all four are emptied.
        maSlowMotionStates[3] = maSlowMotionStates[2];
        maSlowMotionStates[2] = maSlowMotionStates[1];
        maSlowMotionStates[1] = maSlowMotionStates[0];
        PushState(maSlowMotionStates[0]);
        return;
    }
    for (RZSpriteState& state : maSlowMotionStates)
        state.Clear();
}

void RZSprite::GetSlowMotionBlending(uint8_t* pubLevels, uint8_t* pubOrder) const
{
    // Both arrays need room for five entries. Headings 5 to 11 list the ghosts before the current
    // frame, as 4, 3, 2, 1, 0, and the others the reverse.
    const bool bBackwards = mulHeading >= 5 && mulHeading <= 11;
    for (uint32_t ul = 0; ul < 5; ++ul)
    {
        pubLevels[ul] = ul == 0 ? 100 : 0;
        pubOrder[ul] = static_cast<uint8_t>(bBackwards ? 4 - ul : ul);
    }
    // Leaving here keeps the defaults: the current frame at 100 and the ghosts at 0.
    if (!RZSpriteEngine::SlowMotion() || maSlowMotionStates[0].IsEmpty())
        return;
    auto same = [](const RZSpriteState& a, const RZSpriteState& b) {
        return a.mulRow == b.mulRow && a.mulFrame == b.mulFrame && a.mptMap == b.mptMap;
    };
    RZSpriteState current;
    PushState(current);
    // A sprite that has not moved or changed its picture needs no ghosts. The wait counter is not
    // compared, as it alone changes nothing visible.
    bool bStill = same(current, maSlowMotionStates[0]);
    for (uint32_t ul = 1; bStill && ul < 4; ++ul)
    {
        if (!maSlowMotionStates[ul].IsEmpty() && !same(maSlowMotionStates[ul], maSlowMotionStates[ul - 1]))
            bStill = false;
    }
    if (bStill)
        return;
    const uint32_t r = RZSpriteEngine::Tick() % 6u;
    // On tick 13 the line is 1, so with all ghosts filled the levels are 28, 100, 42, 30 and 18.
    // Empty ghosts keep their 0.
    pubLevels[0] = gaubSlowMotionBlendFactors[r][0];
    bool bFull = pubLevels[0] == 100;
    for (uint32_t ul = 1; ul < 5; ++ul)
    {
        if (!maSlowMotionStates[ul - 1].IsEmpty())
        {
            pubLevels[ul] = gaubSlowMotionBlendFactors[r][ul];
            bFull = bFull || pubLevels[ul] == 100;
        }
    }
    if (!bFull)
        pubLevels[0] = 100;
}

void RZSprite::PrepareSlowMotionUse(uint32_t ulGhost)
{
    // The live state is saved even for ghost 0, so FinishSlowMotionUse can follow in every case.
    // There is one slot, so uses must not be nested. Ghost 1 is state 0; a ghost at level 0 may be
    // empty and is not to be selected.
    PushState();
    if (ulGhost >= 1 && ulGhost <= 4)
        PopState(maSlowMotionStates[ulGhost - 1]);
}

// ---- Persistence --------------------------------------------------------------

bool RZSprite::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZSprite"))
        return false;
    auto failed = [&file]() {
        KWError(false, __FILE__, __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());
        return false;
    };
    // Remembered before reading, because the rows and tables in use still belong to this profile.
    // The loaded flag goes into a local and is compared with it at the end.
    const bool bWasAlternate = mbAlternate;
    uint8_t ubDecoded = mbDecoded, ubAlternate = mbAlternate, ubMasked = mbMasked;
    if (!file.SerializeValue(mulCurrentRow) || !file.SerializeValue(mulCurrentFrame) ||
        !file.SerializeValue(mulWaitCounter) || !file.SerializeValue(muwFrameHeight) ||
        !file.SerializeValue(muwFrameWidth) || !file.SerializeValue(mulCurrentAnimation) ||
        !file.SerializeValue(ubDecoded) || !file.SerializeValue(ubAlternate) || !file.SerializeValue(ubMasked))
        return failed();
    mbDecoded = ubDecoded != 0;
    mbMasked = ubMasked != 0;
    for (RZSpriteState& state : maSlowMotionStates)
    {
        // Four bytes written as 0 and ignored on reading; they hold their place in the layout, so
        // they cannot be left out.
        uint32_t ulUnused = 0;
        if (!file.SerializeValue(state.mulRow) || !file.SerializeValue(state.mulFrame) ||
            !file.SerializeValue(state.mulWait) || !file.SerializeValue(state.mulAnimation) ||
            !file.SerializeValue(ulUnused) || !file.SerializeValue(state.mptMap.x) ||
            !file.SerializeValue(state.mptMap.y) || !file.SerializeValue(state.mv3Position.x) ||
            !file.SerializeValue(state.mv3Position.y) || !file.SerializeValue(state.mv3Position.z))
            return failed();
    }
    uint32_t ulUnused = 0;
    uint8_t ubReference = mbReferenceFlag;
    if (!file.SerializeValue(mfDisplayOrder) || !file.SerializeValue(ulUnused) || !file.SerializeValue(ubReference))
        return failed();
    mbReferenceFlag = ubReference != 0;
    if (!RZSpriteEngine::SerializeElement(file, mpReferenceElement))
        return failed();
    if (!file.SerializeValue(mulActionDoneFrame) || !file.SerializeValue(mulActionDoneTick) ||
        !file.SerializeValue(mulFlightCountdown) || !file.SerializeValue(muwLastSoundID) ||
        !file.SerializeValue(mulActionOrderID))
        return failed();
    if (!mBoundingBox.Serialize(file))  // reports its own failure
        return false;
    // On writing this is the real number of pairs; on reading the value from the file replaces it.
    uint32_t ulCount = static_cast<uint32_t>(mlistReplaced.Size());
    if (!file.SerializeValue(ulCount))
        return failed();
    if (file.IsReading())
    {
        mlistReplaced.Clear();
        mlistReplacements.Clear();
        // Each pair is 8 bytes: a count beyond the file is refused before anything grows.
        if (static_cast<uint64_t>(ulCount) * 8u > file.GetSize() - file.GetPosition())
        {
            KWError(false, __FILE__, __LINE__, "Serialize failed reason is %s", "the substitution count runs past the file");
            return false;
        }
        for (uint32_t ul = 0; ul < ulCount; ++ul)
        {
            RZanimation from = 0, to = 0;
            if (!file.SerializeValue(from) || !file.SerializeValue(to))
                return failed();
            mlistReplaced.InsertLast(from);
            mlistReplacements.InsertLast(to);
        }
    }
    else
    {
        for (int32_t sl = 0; sl < mlistReplaced.Size(); ++sl)
        {
            RZanimation from = mlistReplaced.Get(sl), to = mlistReplacements.Get(sl);
            if (!file.SerializeValue(from) || !file.SerializeValue(to))
                return failed();
        }
    }
    if (!RZPositionInterface::Serialize(file))
        return false;
    // The saved row belongs to the saved profile: switch once the heading is known.
    if (file.IsReading() && (ubAlternate != 0) != bWasAlternate)
    {
        // SwitchAlternateProfile picks a row from the heading and may reset the frame, so the
        // loaded values are put back afterwards.
        const uint32_t ulRow = mulCurrentRow, ulFrame = mulCurrentFrame;
        SwitchAlternateProfile();
        mulCurrentRow = ulRow;
        mulCurrentFrame = ulFrame;
    }
    return true;
}
