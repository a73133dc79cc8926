/*
 * Fills change records, carries out chains of them, and adds some loading and developer operations
 * of the world. A setter fills one record, and PerformProcessChange follows the links from the
 * record it is given until a null link, acting on each by its kind. Records point to each other
 * without owning anything, so each must stay alive until the walk is over.
 * PrepareBackgroundAnimations and NukeAllNPCs scan the main element array, while RandomizePosition
 * changes a single sprite.
 */
#include "RZChange.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "KWThreadedInput.h"
#include "RZElementActorNPC.h"
#include "RZElementActorSoldier.h"
#include "RZGlobalOptions.h"
#include "RZElementFX.h"
#include "RZEngine.h"
#include "RZGroundMark.h"
#include "RZSelectionMark.h"
#include "RZSequenceElementGeneric.h"
#include "RZSound.h"
#include "RZSprite.h"
#include "RZWorldPorts.h"

RZChange::RZChange() : mBox(), mPoint(0.0f, 0.0f) {}

void RZChange::Clear()
{
    mulKind = kulEmpty;
    mpNext = nullptr;
}

bool RZChange::SetAsMouseChange(uint16_t uwCursor, uint32_t ulParameter, const RZChange* pNext)
{
    // Read before the kind is overwritten, otherwise the answer would be false for a fresh record
    // too.
    const bool bWasEmpty = mulKind == kulEmpty;
    mulKind = kulMouse;
    muwCursor = uwCursor;
    mulParameter = ulParameter;
    mpNext = pNext;
    return bWasEmpty;
}

bool RZChange::SetAsRectangle(const KWGeoBoundingBox2D& box, const RZChange* pNext)
{
    // An empty record stays empty after this, so the walk counts it but does nothing for it.
    const bool bWasEmpty = mulKind == kulEmpty;
    mBox = box;
    mpNext = pNext;
    return bWasEmpty;
}

bool RZChange::SetAsSound(uint16_t uwSample, const KWGeoPoint2D& point, RZmaterial material, const RZChange* pNext)
{
    const bool bWasEmpty = mulKind == kulEmpty;
    mulKind = kulSound;
    // Tells the walk to play the sample at the point; without it the walk would look at the source
    // pointer instead.
    mbOneShot = true;
    muwSample = uwSample;
    mPoint = point;
    mMaterial = material;
    mpNext = pNext;
    return bWasEmpty;
}

bool RZChange::SetAsSound(RZSoundSource* pSource, const RZChange* /*pNext*/)
{
    // The next change passed in is ignored here, so a link has to be made with AddLinkedElement.
    const bool bWasEmpty = mulKind == kulEmpty;
    mulKind = kulSound;
    mbOneShot = false;
    mpSoundSource = pSource;
    return bWasEmpty;
}

bool RZChange::SetAsSoundStop(RZSoundSource* pSource, const RZChange* /*pNext*/)
{
    const bool bWasEmpty = mulKind == kulEmpty;
    mulKind = kulSoundStop;
    mbOneShot = false;
    mpSoundSource = pSource;
    return bWasEmpty;
}

bool RZChange::AddLinkedElement(const RZChange* pNext)
{
    // The new link is stored even when there was one already; the answer false tells the caller
    // that the old one was replaced.
    const bool bHadNone = mpNext == nullptr;
    mpNext = pNext;
    return bHadNone;
}

RZSimulator* RZSimulator::mpInstance = nullptr;

RZSimulator* RZSimulator::GetInstance()
{
    // Made once and kept for the process, as the game never destroys it.
    static std::unique_ptr<RZSimulator> pOwned;
    if (mpInstance == nullptr)
    {
        pOwned = std::make_unique<RZSimulator>();
        mpInstance = pOwned.get();
    }
    return mpInstance;
}

// ---- The world's side ------------------------------------------------------------------

uint16_t RZEngine::PerformProcessChange(const RZChange* pChange, const KWGeoBoundingBox2D& /*box*/)
{
    uint16_t uwCount = 0;
    // A chain must end in a null link; one that leads back to itself would never finish.
    for (const RZChange* p = pChange; p != nullptr; p = p->GetNextElement())
    {
        // Counted before the kind is looked at, so empty records and sounds skipped for want of a
        // sound engine count as well.
        ++uwCount;
        switch (p->mulKind)
        {
        case RZChange::kulSound:
            if (mpSound == nullptr)
                break;
            // A one-shot sound needs only its sample, place and material. A source is activated
            // only after its creation succeeded.
            if (p->mbOneShot)
                mpSound->PlayFx(p->muwSample, p->mPoint, p->mMaterial);
            else if (p->mpSoundSource != nullptr && mpSound->CreateSoundSource(p->mpSoundSource))
                mpSound->ActivateSoundSource(p->mpSoundSource);
            break;
        case RZChange::kulSoundStop:
            if (mpSound != nullptr && !p->mbOneShot && p->mpSoundSource != nullptr)
            {
                // The walk sees const records, so the pointer is mutable to be cleared here. A
                // second walk over the same chain then finds null and deletes nothing twice.
                mpSound->DeleteSoundSource(p->mpSoundSource);
                p->mpSoundSource = nullptr;
            }
            break;
        case RZChange::kulMouse:
            KWThreadedInput::SetCursor(p->muwCursor, true);
            break;
        default:
            break;
        }
    }
    return uwCount;
}

bool RZEngine::LoadStaticElementFromResource()
{
    mGroundMark.LoadFromResource();
    mSelectionMark.LoadFromResource();
    mTitbits.Create();
    return true;
}

void RZEngine::PrepareBackgroundAnimations(const KWGeoBoundingBox2D& box)
{
    // The playground's corner is passed on as the offset of each blit; it is fetched once as it
    // serves the whole loop.
    const KWGeoPoint2D origin = RZWorldUserInterface::Get().GetPlayground().GetTopLeft();
    const KWGeoVector2D offset(origin.x, origin.y);
    for (int32_t sl = 0; sl < marrayElements.Size(); ++sl)
    {
        RZElement* pElement = marrayElements.Get(sl);
        // Only the proto-level's own animations; scripted targets move and stay drawn.
        if (pElement->muwOriginCode != RZOriginCode::kFX || pElement->GetSprite() == nullptr)
            continue;
        // Only animations lying exactly at height zero are painted into the background.
        if (pElement->GetSprite()->GetPosition3D().z != 0.0f)
            continue;
        if (auto* pFX = dynamic_cast<RZElementFX*>(pElement))
            pFX->BlitToBackground(mulBackgroundSurface, box, offset, 0);
    }
}

// ---- Developer facilities ------------------------------------------------------------------

void RZEngine::NukeAllNPCs()
{
    if (!gGlobalOptions.mbNukeNPCs)
        return;
    std::printf("Nuking ...\n");
    for (int32_t sl = 0; sl < marrayElements.Size(); ++sl)
    {
        // Everything in the array that is not an NPC is passed over, as is an NPC without a
        // sprite, whose position could not be printed.
        auto* pNPC = dynamic_cast<RZElementActorNPC*>(marrayElements.Get(sl));
        if (pNPC == nullptr || pNPC->GetSprite() == nullptr)
            continue;
        const KWGeoPoint2D& at = pNPC->GetSprite()->GetPositionMap();
        std::printf(dynamic_cast<RZElementActorSoldier*>(pNPC) != nullptr ? "Nuking pistolero at %f,%f\n"
                                                                         : "Nuking civilisto at %f,%f\n",
                    static_cast<double>(at.x), static_cast<double>(at.y));
        // The blow goes to the sequence manager as a damage element naming the NPC; nothing is
        // taken from the NPC here directly.
        mSequenceManager.LaunchSequenceElement(
            nullptr, 0, new RZSequenceElementDamage(1, 69, pNPC, nullptr, nullptr, 1000, 1000, 0.0f));
    }
}

void RZEngine::RandomizePosition(RZElement* pElement)
{
    if (pElement == nullptr || pElement->GetSprite() == nullptr)
        return;
    RZSprite& sprite = *pElement->GetSprite();
    // The remainder of 11 is 0 to 10, so the shake is a whole number from -5 to 5; a draw of 18
    // gives 7 and thus a shake of 2.
    const auto shake = [] { return static_cast<float>(std::rand() % 11 - 5); };
    const KWGeoPoint2D from = sprite.GetPositionMap();
    // Two draws inside one argument list would have no fixed order in C++, so the x draw gets its
    // own statement.
    const float fX = from.x + shake();  // x is drawn first
    const KWGeoPoint2D to(fX, from.y + shake());
    const uint16_t uwLayer = sprite.GetLayer();
    // The box for the current posture is shifted by the new position, so the grid is asked about
    // the whole body and not just a point.
    const KWGeoBoundingBox2D box = sprite.GetMoveBox(sprite.GetPosture()) + KWGeoVector2D(to.x, to.y);
    if (mFastFindGrid.IsPositionAuthorized(box, uwLayer) && mFastFindGrid.IsReachable(from, to, uwLayer))
    {
        // The old positions must be stored before SetPositionMap replaces them.
        sprite.mv3FlightPosition3D = sprite.GetPosition3D();
        sprite.mptFlightMap = from;
        sprite.SetPositionMap(to);
        sprite.ComputePositionAll();
    }
    // Drawn even when the move was refused, giving 0 to 15. Heading and goal get the same value,
    // so no difference is left between them.
    const auto ulDirection = static_cast<uint32_t>(std::rand() % 16);
    sprite.mulHeading = ulDirection;
    sprite.mulGoalHeading = ulDirection;
}
