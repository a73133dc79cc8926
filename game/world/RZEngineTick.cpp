/*
 * Advances the mission by one tick and applies the rules that hang on it: slow motion, victory and
 * defeat, falls from cornices and answers to path requests. PerformHourglass runs its steps in a
 * fixed order and returns 0 while the mission goes on, 1 when it ends without a win and 2 when it
 * ends won. Win, Loose and the victory check mostly just set flags, which a later tick turns into
 * the end of the mission. Periodic rules are timed by mulHourglassCalls, which grows on every
 * call, while mulWorldTick grows more slowly in slow motion. Answered path requests become orders
 * of a movement, and failed ones wait in a list until their grace runs out.
 */
#include <cstdlib>

#include "KWGeoPolyLine2D.h"
#include "RZElement.h"
#include "RZElementActorPC.h"
#include "RZEngine.h"
#include "RZFrameHolder.h"
#include "RZGlobalOptions.h"
#include "RZMessenger.h"
#include "RZPathFinder.h"
#include "RZSectorMotion.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"
#include "RZSound.h"
#include "RZStateHuman.h"
#include "RZWorldPorts.h"
#include "Toolbox.h"

namespace
{
// The sub-types the tick sends.
constexpr RZsubTypePCMessage kulPCReinforcement = 41;
// Every how many hourglass calls each rule acts.
constexpr uint32_t kulSlowMotionStep = 6;
constexpr uint32_t kulCollisionStep = 5;
constexpr uint32_t kulScriptSecond = 25;
constexpr uint32_t kulVictorySeconds = 3;
// The budget at which the end of slow motion is heralded.
constexpr uint32_t kulSlowMotionWarning = 25;
// The menu text of the announced victory.
constexpr uint32_t kulWonText = 473;
// Movement commands: the path is being searched, the path is in its orders.
constexpr RZcommand kulMoveWaiting = 36;
constexpr RZcommand kulMoveExpanded = 35;
// Hourglass calls a failed request waits before its actor gives up.
constexpr uint32_t kulFailureGrace = 100;
// The fall of a human pushed off a cornice.
constexpr RZcommand kulFallCommand = 69;
constexpr uint32_t kulFallDamage = 1000;
// The countdown field of a delayed generic element.
constexpr RZfield kulCountdownField = 9;

// Other kinds of element are ruled out before their posture or sector is asked for. The cast gives
// null both for a missing sector and for one that is no motion area, so either case counts as not
// on a cornice.
bool StandsOnCornice(const RZElement* pElement)
{
    if (!pElement->IsPC() && !pElement->IsNPC())
        return false;
    if (pElement->GetPosture() != RZPosture::kStanding)
        return false;
    const auto* pArea = dynamic_cast<const RZSectorMotionArea*>(pElement->GetSprite()->GetSector());
    return pArea != nullptr && pArea->mbCornice;
}
}  // namespace

// ---- The tick ----------------------------------------------------------------------

int32_t RZEngine::PerformHourglass()
{
    // 1.
    ++mulHourglassCalls;
    // 2.
    if (!mbSlowMotion)
    {
        // In normal speed the budget regains one unit for each call, up to its full value.
        ++mulWorldTick;
        if (mulSlowMotionBudget < kulSlowMotionBudget)
            ++mulSlowMotionBudget;
    }
    else
    {
        // The budget is spent per call, not per world tick. The call that finds it empty switches
        // slow motion off but still passes through the step test below, so it may end without a
        // world tick.
        if (mulSlowMotionBudget == 0)
            SetSlowMotion(false);
        else if (maubDisplayFlags[kulFlagUnlimitedSlowMotion] == 0)
        {
            // The budget falls by one at a time, so it meets this exact value once on its way down
            // and the jingle is not repeated.
            if (mulSlowMotionBudget == kulSlowMotionWarning)
                PlayJingle(RZJINGLE_SLOWMOTION_END);
            --mulSlowMotionBudget;
        }
        else
            mulSlowMotionBudget = kulSlowMotionBudget;
        // Five calls out of six stop here in slow motion. Later rules see only call numbers
        // divisible by 6, so one that acts every 25 calls is reached every 150, and one that acts
        // every 5 calls every 30.
        if (mulHourglassCalls % kulSlowMotionStep != 0)
            return 0;
        ++mulWorldTick;
    }
    // 3.
    mFastFindGrid.Hourglass();
    if (guwChorusTimer > 0)
        --guwChorusTimer;
    // 4. The quit the announcement itself requests ends the mission on
    // the next tick, so the announced tick still runs.
    const bool bQuitRequested = mbQuit;
    if (mbAnnounce && mbWon)
    {
        // Cleared before the display so that the victory is announced once.
        mbAnnounce = false;
        RZWorldGame::Get().DisplayMissionState(Toolbox::Convert(Toolbox::GetMenuText(kulWonText)), kulSimpleQuit);
    }
    // 5.
    if (mbLost)
        mbQuit = true;
    // A defeat ends the mission in this tick. A win ends it only if the quit was already requested
    // before step 4.
    if (mbLost || bQuitRequested)
        return QuitMission();
    // 6.
    SortByDisplayOrder();
    // 7.
    RZWorldMenus& menus = RZWorldMenus::Get();
    if (mbShowDialogue)
    {
        menus.DisplayDialogue();
        mbShowDialogue = false;
    }
    if (mbShowMissionLost)
    {
        menus.DisplayMissionLost();
        mbShowMissionLost = false;
    }
    if (mbShowPopupScroll)
    {
        menus.DisplayPopupScroll();
        mbShowPopupScroll = false;
    }
    if (mbShowIngame)
    {
        menus.DisplayIngame();
        mbShowIngame = false;
    }
    // 8.
    if (const int32_t slResult = CheckWinOrLoose(); slResult != 0)
        return slResult;
    // 9. The receiver may add characters: the size is read each time.
    for (int32_t sl = 0; sl < marrayPCs.Size(); ++sl)
    {
        RZElementActorPC* pPC = marrayPCs.Get(sl);
        if (pPC->IsReinforcementTime())
            mpMessenger->ForwardMessage(RZMessagePC(kulPCReinforcement, pPC));
    }
    // 10.
    if ((mulHourglassCalls & 0xFF) == 0)
        mSequenceManager.FridayEveningCleanUp();
    // 11.
    KWGeoBoundingBox2D visible(mViewPoint.x, mViewPoint.y, mViewPoint.x + mScreenSize.x, mViewPoint.y + mScreenSize.y);
    // Paths are handed out before the elements tick, so an actor answered in this tick already has
    // its new orders when its turn comes.
    ProcessPathRequests(visible);
    // 12.
    if (mulHourglassCalls % kulCollisionStep == 0)
        CheckForCollision();
    // 13.
    TickElements();
    // 14.
    mSequenceManager.Hourglass();
    mTitbits.Hourglass();
    // 15. Unselecting takes the character out of the list being walked.
    for (int32_t sl = mlistSelectedPCs.Size() - 1; sl >= 0; --sl)
    {
        // One message may take more than one character out of the list, so the index is checked
        // again before use.
        if (sl >= mlistSelectedPCs.Size())
            continue;
        RZElementActorPC* pPC = mlistSelectedPCs.Get(sl);
        const RZStateFighter* pState = pPC->GetFighterState();
        if (pState != nullptr && (pState->mslLifePoints <= 0 || pState->mbUnconscious))
            mpMessenger->ForwardMessage(RZMessagePC(RZPCMessage::kUnselect, pPC));
    }
    // 16.
    CountDownDelayedGenerics();
    // 17.
    return 0;
}

void RZEngine::TickElements()
{
    // Each element present now is ticked once, unless it left the world
    // before its turn: a tick that removes an earlier element shifts the
    // array under the walk.
    mvecTickSnapshot.clear();
    for (int32_t sl = 0; sl < marrayElements.Size(); ++sl)
        mvecTickSnapshot.push_back(marrayElements.Get(sl));
    // Walks from the last element to the first. Elements added during the walk are not in the
    // snapshot and wait for the next tick.
    for (size_t ul = mvecTickSnapshot.size(); ul-- > 0;)
    {
        RZElement* pElement = mvecTickSnapshot[ul];
        // Removals only move later elements down: the element is usually where it was.
        const int32_t slHint = static_cast<int32_t>(ul);
        // The pointer is only compared here, not followed, since the element may be gone. Say
        // elements 0 to 4 are present and the tick of 4 removes 1: element 3 now sits at 2, so the
        // hint fails but the search finds it, while 1 is not found and is skipped.
        const bool bPresent = (slHint < marrayElements.Size() && marrayElements.Get(slHint) == pElement) ||
                              marrayElements.Find(pElement, true) != -1;
        if (!bPresent)
            continue;
        // An element asks for its own retirement by returning false.
        if (!pElement->Hourglass())
            RetireElement(pElement);
    }
}

void RZEngine::CountDownDelayedGenerics()
{
    // The index moves on only when an entry stays, because a deletion brings the next entry to the
    // same place.
    for (int32_t sl = 0; sl < mlistDelayedGenerics.Size();)
    {
        RZSequenceElementGeneric* pGeneric = mlistDelayedGenerics.Get(sl);
        // A sequence cleaned up under the list freed its element: nothing to finish.
        if (!mSequenceManager.Exists(pGeneric))
        {
            mlistDelayedGenerics.Delete(sl);
            continue;
        }
        // A countdown of 0 or less would never reach 1: it is over too.
        const auto slLeft = static_cast<int32_t>(pGeneric->GetPropertyAsInteger(kulCountdownField));
        // A countdown of 3 becomes 2, then 1, and the element is done on the third pass. Passes
        // are counted, not calls, so slow motion stretches the delay.
        if (slLeft <= 1)
        {
            // Taken out before the state changes, so whatever reacts to the change finds the list
            // without this entry.
            mlistDelayedGenerics.Delete(sl);
            pGeneric->SetState(RZSequenceState::kDone, 1);
            continue;
        }
        pGeneric->UpdateProperty(kulCountdownField, static_cast<uint32_t>(slLeft - 1));
        ++sl;
    }
}

// ---- Slow motion ---------------------------------------------------------------------

void RZEngine::SetSlowMotion(bool bOn)
{
    // The former state is not compared, so switching off twice clears the attack targets and plays
    // the abort jingle twice.
    mbSlowMotion = bOn;
    if (!bOn)
    {
        if (mpSound != nullptr)
            mpSound->SetMode(RZSOUNDMODE_SLOW_MOTION_END, false);
        for (int32_t sl = 0; sl < marrayPCs.Size(); ++sl)
        {
            marrayPCs.Get(sl)->mpAttackTarget = nullptr;
            marrayPCs.Get(sl)->mpAttackWeapon = nullptr;
        }
        PlayJingle(RZJINGLE_SLOWMOTION_ABORT);
        return;
    }
    if (mpSound != nullptr)
        mpSound->SetMode(RZSOUNDMODE_SLOW_MOTION, false);
    // Started with 24 units or fewer, the countdown never passes the warning value, so the ending
    // jingle is played at once in place of the starting one.
    PlayJingle(mulSlowMotionBudget < kulSlowMotionWarning ? RZJINGLE_SLOWMOTION_END : RZJINGLE_SLOWMOTION_START);
}

void RZEngine::PlayJingle(uint32_t ulJingle)
{
    // The sound option silences the jingles only; the sound modes set above need no more than a
    // sound object.
    if (gGlobalOptions.mbSound && mpSound != nullptr)
        mpSound->PlayJingle(static_cast<RZjingle>(ulJingle));
}

// ---- Victory and defeat --------------------------------------------------------------

int32_t RZEngine::CheckWinOrLoose()
{
    // 1.
    if (!gGlobalOptions.mbNoDefeat)
    {
        // The causes are tried in order, and the first that holds decides where the view goes: no
        // playable character left (the view stays), the convinced one on side 1, then the dead
        // one.
        bool bLost = AllPCsUnplayable();
        RZElementActorPC* pShown = nullptr;
        if (!bLost && RZWorldCampaign::Get().GetSide() == 1 && IsVIPPCConvinced())
            pShown = mpConvincedPC;
        else if (!bLost && mpDeadPC != nullptr)
            pShown = mpDeadPC;
        bLost = bLost || pShown != nullptr;
        if (bLost)
        {
            if (pShown != nullptr)
                CenterOn(pShown);
            mbAnnounce = true;
            mbLost = true;
            // The tick returns the 1 below to its caller, whatever QuitMission answers.
            QuitMission();
            return 1;
        }
    }
    // 2.
    if (mulHourglassCalls % kulScriptSecond != 0)
        return 0;
    // Call 75 gives second 3, so the script runs and victory is checked. Calls 25 and 50 only run
    // the script.
    const auto slSeconds = static_cast<int32_t>(mulHourglassCalls / kulScriptSecond);
    if (gGlobalOptions.mbFrameCacheStatistics && mpFrameHolder != nullptr && mCacheFile.IsOpen())
        mpFrameHolder->RecordFrameCacheInformation(mCacheFile);
    // Without scripts the mission can still be lost through part 1, but no victory condition is
    // asked.
    if (!gGlobalOptions.mbScripts)
        return 0;
    IEngineScript::Hourglass(slSeconds);
    if (slSeconds % kulVictorySeconds != 0 && !mbForceVictoryCheck)
        return 0;
    // The flag lifts only the spacing of three seconds; a forced check still waits for the next
    // full script second.
    mbForceVictoryCheck = false;
    switch (CheckVictoryCondition(slSeconds))
    {
    case 1:
        // A win already recorded is left alone, otherwise its announcement would be raised again
        // at each check.
        if (mbWon)
            break;
        // A convinced VIP turns the script's victory into a defeat. Unlike part 1, this asks
        // neither for the side nor for mbNoDefeat.
        if (IsVIPPCConvinced())
        {
            mbAnnounce = true;
            mbLost = true;
            CenterOn(mpConvincedPC);
            QuitMission();
            return 1;
        }
        mbAnnounce = true;
        mbWon = true;
        break;
    case 2:
        // Only flags are set and 0 is returned, so the present tick runs to its end and step 5 of
        // a later one quits.
        if (!gGlobalOptions.mbNoDefeat && !mbLost)
        {
            mbAnnounce = true;
            mbLost = true;
        }
        break;
    default: break;
    }
    return 0;
}

// Answers 1 for a mission not won and 2 for one won. Each call after a win books the score again,
// so it must run once per won mission.
int32_t RZEngine::QuitMission()
{
    // 1.
    UnselectPC(nullptr);
    // 2.
    if (mbWon && mbNewspaper)
        RZWorldMenus::Get().DisplayNewspaper(KWGeoBoundingBox2D(0.0f, 0.0f, mScreenSize.x, mScreenSize.y));
    // 3.
    if (!mbWon)
        return 1;
    RZWorldCampaign& campaign = RZWorldCampaign::Get();
    const int32_t slMissionScore = campaign.GetMissionScore() + 100;
    campaign.SetMissionScore(slMissionScore);
    // The total takes the raised mission score. With a mission score of 250, a total of 1000 and a
    // save bonus of 40, the mission score becomes 350 and the total 1390.
    campaign.SetTotalScore(campaign.GetTotalScore() + slMissionScore + campaign.GetSaveBonus());
    if (gGlobalOptions.mbScripts)
        IEngineScript::Finalize(0);
    return 2;
}

// An announced win leaves the quit to the message shown in step 4. A silent one requests it here,
// and the next full tick ends the mission.
void RZEngine::Win(bool bAnnounce)
{
    mbAnnounce = bAnnounce;
    mbWon = true;
    if (!bAnnounce)
        mbQuit = true;
}

// Step 5 acts on mbLost alone, so a defeat ends at the next full tick with or without an
// announcement.
void RZEngine::Loose(bool bAnnounce)
{
    mbAnnounce = bAnnounce;
    mbLost = true;
    if (!bAnnounce)
        mbQuit = true;
}

// ---- Cornices ---------------------------------------------------------------------------

void RZEngine::CheckForCollision()
{
    // Few humans stand on cornices: the pairs are taken among those alone,
    // in array order.
    mvecCorniceHumans.clear();
    for (int32_t sl = 0; sl < marrayElements.Size(); ++sl)
        if (StandsOnCornice(marrayElements.Get(sl)))
            mvecCorniceHumans.push_back(marrayElements.Get(sl));
    // Each pair is met once: three humans give 2 with 1, 2 with 0 and 1 with 0. Fewer than two
    // give no pair.
    for (size_t ulOuter = mvecCorniceHumans.size(); ulOuter-- > 1;)
    {
        RZElement* pOuter = mvecCorniceHumans[ulOuter];
        const KWGeoBoundingBox2D outerBox = pOuter->GetSprite()->GetMoveBoxMap();
        for (size_t ulInner = ulOuter; ulInner-- > 0;)
        {
            RZElement* pInner = mvecCorniceHumans[ulInner];
            if (!outerBox.IsIntersecting(pInner->GetSprite()->GetMoveBoxMap()))
                continue;
            // Chance picks which of the two falls. A human who overlaps several others may be
            // picked more than once and then gets a damage element for each.
            RZElement* pFalling = (std::rand() & 1) != 0 ? pInner : pOuter;
            mSequenceManager.LaunchSequenceElement(
                nullptr, 0,
                new RZSequenceElementDamage(1, kulFallCommand, pFalling, nullptr, nullptr, kulFallDamage, 0, 0.0f));
        }
    }
}

// ---- Path requests ----------------------------------------------------------------------

void RZEngine::ProcessPathRequests(KWGeoBoundingBox2D& visible)
{
    // 1.
    RZpathRequest* pRequest = nullptr;
    // At most one request is answered per call. From here on the request belongs to this method,
    // which either frees it or puts it in the failed list.
    if (mpPathFinder != nullptr && mpPathFinder->ProcessPathRequests(&pRequest, mPathResult, visible) &&
        pRequest != nullptr)
    {
        // 2. A movement that stopped waiting, or is gone with its sequence,
        // has no use for the answer.
        RZSequenceElement* pElement = pRequest->mpSequenceElement;
        // Existence is tested first because the sequence may have freed the element, and only then
        // may its command be read.
        if (!mSequenceManager.Exists(pElement) || pElement->mulCommand != kulMoveWaiting)
            delete pRequest;
        else if (mPathResult.Size() == 0)
        {
            pRequest->mulFailureTick = mulHourglassCalls;
            mlistFailedPathRequests.InsertLast(pRequest);
        }
        else
        {
            ApplyPath(*pRequest, mPathResult);
            delete pRequest;
        }
    }
    // The result is a member used again by the next call, so it is emptied on every path.
    mPathResult.Delete();
    // 3.
    for (int32_t sl = 0; sl < mlistFailedPathRequests.Size();)
    {
        RZpathRequest* pFailed = mlistFailedPathRequests.Get(sl);
        // A request that failed at call 500 is kept through call 600 and given up at the first
        // full tick after that.
        if (mulHourglassCalls - pFailed->mulFailureTick <= kulFailureGrace)
        {
            ++sl;
            continue;
        }
        // Out of the list before anyone is told: they may remove failed requests.
        mlistFailedPathRequests.Delete(sl);
        RZSequenceElement* pElement = pFailed->mpSequenceElement;
        if (mSequenceManager.Exists(pElement))
        {
            if (pFailed->mpActor != nullptr && pFailed->mpActor->IsPC())
                pFailed->mpActor->HeroSpeaking(2, 0, -1);
            // The movement leaves the waiting command although it got no path. It is refused only
            // if it is still running; any other state is left as it is.
            pElement->mulCommand = kulMoveExpanded;
            if (pElement->mulState == RZSequenceState::kRunning)
                pElement->SetState(RZSequenceState::kRefused, 1);
        }
        delete pFailed;
    }
}

// Turns the points of a path into orders of the waiting movement. The request is only read, and
// the caller frees it afterwards.
void RZEngine::ApplyPath(const RZpathRequest& request, const KWGeoPolyLine2DList& path)
{
    auto* pMove = dynamic_cast<RZSequenceElementMovement*>(request.mpSequenceElement);
    RZElementActor* pActor = request.mpActor;
    if (pMove == nullptr || pActor == nullptr)
        return;
    pMove->mulCommand = kulMoveExpanded;
    const RZanimation animation = pActor->DetermineMovementAnimation(pMove);
    const bool bWordEight = (pMove->mulFlags & RZMovementFlag::kParameterB8) != 0;
    // The actor freed from an obstacle first walks to the freed start.
    const uint32_t ulFirst = request.mbExtracted ? 0 : 1;
    for (uint32_t ul = ulFirst; ul < path.Size(); ++ul)
    {
        // The first point reuses the last order the movement already holds, if there is one. With
        // four points, no extraction and one such order, point 1 overwrites it and points 2 and 3
        // are appended, which makes three orders.
        RZOrder* pOrder = ul == ulFirst ? pMove->GetLastOrder() : nullptr;
        const bool bReused = pOrder != nullptr;
        if (bReused)
            pOrder->NewID();
        else
            pOrder = new RZOrder;
        pOrder->mulAnimation = animation;
        pOrder->mPoint = path.Get(ul);
        if (bWordEight)
            pOrder->mulParameterB = 8;
        if (!bReused)
            pMove->InsertOrderAsLast(pOrder);
    }
    if (path.Size() > 1)
        if (RZOrder* pLast = pMove->GetLastOrder())
        {
            // Only the final order carries the request's parameter and target, so they take effect
            // at the end of the path and not at a corner.
            pLast->mulParameterA = request.mulParameter;
            pLast->mpElement = request.mpTarget;
        }
    pActor->PostProcessPath(pMove);
}

// Frees the failed requests of one actor without touching their sequence elements.
// ProcessPathRequests may reach this while giving up a request, which is why it takes its own
// entry out of the list first.
void RZEngine::RemoveFailedPathRequest(RZElementActor* pActor)
{
    for (int32_t sl = 0; sl < mlistFailedPathRequests.Size();)
    {
        RZpathRequest* pFailed = mlistFailedPathRequests.Get(sl);
        if (pFailed->mpActor != pActor)
        {
            ++sl;
            continue;
        }
        mlistFailedPathRequests.Delete(sl);
        delete pFailed;
    }
}
