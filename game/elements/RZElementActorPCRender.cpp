// Drawing, speech and perception of the player character: its after-images
// in slow motion and the line to the enemy it keeps attacking, remarks that
// neither repeat nor talk over the others, its friends' comments, and what
// it sees.
#include "RZElementActorPC.h"

#include "KWDrawManager.h"
#include "RZDrawManager.h"
#include "RZElementFX.h"
#include "RZElementsArtificialIntelligence.h"
#include "RZElementsEngine.h"
#include "RZElementsSound.h"
#include "RZFastFindGrid.h"
#include "RZFrameHolder.h"
#include "RZLevelEngine.h"
#include "RZSequence.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceManager.h"
#include "RZSightObstacle.h"

// One timer for the whole group of player characters: a remark played by one of them sets it in
// HeroSpeaking, and while it is not 0 CanHeroSay turns down the others too, unless they may
// interrupt.
uint16_t guwChorusTimer = 0;

namespace
{
constexpr RZanimation kAnimationHitByShot = 455;
constexpr RZcommand kCommandWait = 10;
constexpr RZcommand kCommandCoverWait = 27;
constexpr RZcommand kCommandSpeak = 77;
// Lets a remark through while the chorus timer runs and lets it cut off what the character is
// saying. It does not lift the ban on repeating a recent remark.
constexpr uint32_t kulFlagInterrupt = 2;
// Overrides a refusal by CanHeroSay, be it for the timer or for repetition. The player's talk
// setting still applies.
constexpr uint32_t kulFlagRepeat = 4;
// A bit of property 20 of a speak element: the element then ends with whichever remark is reported
// finished, not only with its own.
constexpr uint32_t kulSpeakWaitsForSound = 16;
constexpr uint16_t kuwRemarkSoldierSpotted = 4;
constexpr uint16_t kuwRemarkFriendTakedown = 13;
constexpr uint16_t kuwRemarkFriendDown = 14;
// Full red and blue without green, which is magenta in the 5-6-5 layout.
constexpr uint16_t kuwAttackLineColour = 0xF81F;
constexpr float kfFriendRange = 1000.0f;
// Screen rows are shorter than map rows.
constexpr float kfScreenToMap = 1.2207745f;

// The talk level a remark belongs to; 0 for the remarks of no higher level.
uint16_t TalkLevelOf(uint16_t uwRemark)
{
    // Levels run from 1 to 8 and are compared with the player's talk setting in HeroSpeaking. A
    // remark of level 0 is silenced only by setting 0.
    switch (uwRemark)
    {
    case 2:
    case 11:
    case 12:
        return 1;
    case 8:
    case 9:
    case 10:
        return 2;
    case 13:
    case 14:
        return 3;
    case 5:
    case 7:
        return 4;
    case 4:
    case 6:
        return 5;
    case 3:
        return 6;
    case 1:
        return 7;
    case 0:
        return 8;
    default:
        return 0;
    }
}

// The command is tested before the cast because other commands may use generic elements too. Null
// comes back for no element, another command or another class.
RZSequenceElementGeneric* SpeakElementOf(RZSequenceElement* pElement)
{
    if (pElement == nullptr || pElement->mulCommand != kCommandSpeak)
        return nullptr;
    return dynamic_cast<RZSequenceElementGeneric*>(pElement);
}
}  // namespace

// ---- Drawing ---------------------------------------------------------------------

void RZElementActorPC::Render(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& offset,
                              uint32_t ulFlags)
{
    // Stands before the early return so that the countdowns of recent remarks go on while the
    // character is not drawn.
    RefreshHeroMouth();
    RZspriteRenderingInfo info;
    if (!BeginRender(view, mauwOutlineColours[0], info))
        return;

    // The order array gives the image to draw at each step, while the levels are indexed by the
    // image itself and not by the step.
    uint8_t aubLevels[5], aubOrder[5];
    mpSprite->GetSlowMotionBlending(aubLevels, aubOrder);
    if (mpSprite->mulCurrentAnimation == kAnimationHitByShot)
    {
        // The images fade in steps of eight frames: frames 0 to 7 divide by 1, 8 to 15 by 2. At
        // frame 20 the divisor is 20 / 8 + 1 = 3, so a level of 120 becomes 40. The added 1 keeps
        // the divisor from being 0.
        const uint32_t ulDivisor = mpSprite->mulCurrentFrame / 8 + 1;
        for (uint8_t& ub : aubLevels)
            ub = static_cast<uint8_t>(ub / ulDivisor);
    }
    for (uint32_t ul = 0; ul < 5; ++ul)
    {
        // An entry outside 0 to 4 falls back to image 0, which keeps the index into the levels in
        // bounds.
        const uint32_t ulGhost = aubOrder[ul] < 5 ? aubOrder[ul] : 0;
        // Prepare and finish enclose the drawing of one image. The drawing method may return
        // early, so the finishing call stands out here, where it still runs.
        mpSprite->PrepareSlowMotionUse(ulGhost);
        RenderSlowMotionSpecific(aubLevels[ulGhost], info, view, offset, ulSurface);
        mpSprite->FinishSlowMotionUse();
    }
    RenderStatusIcon(ulSurface, view, offset);
    if (mpAttackTarget != nullptr && RZDrawManager::mpDrawManager != nullptr &&
        !(mpAttackTarget->GetSprite()->GetPositionMap() == mpSprite->GetPositionMap()))
    {
        // Starts at 0 on each drawing, so no phase is carried over from one frame to the next.
        float fPhase = 0.0f;
        RZDrawManager::mpDrawManager->DrawDottedLine(mpSprite->GetPositionMap(),
                                                     mpAttackTarget->GetSprite()->GetPositionMap(), fPhase, 7.0f,
                                                     2.0f, kuwAttackLineColour);
    }
    (void)ulFlags;
}

void RZElementActorPC::RenderSlowMotionSpecific(uint8_t ubAlpha, RZspriteRenderingInfo& info,
                                                const KWGeoBoundingBox2D& view, const KWGeoVector2D& offset,
                                                uint32_t ulSurface)
{
    KWGeoBoundingBox2D source, destination;
    // Source and destination are used only if this succeeds; on failure this image is left out and
    // the loop in Render goes on to the next.
    if (!PrepareSlowMotionBlit(ubAlpha, info, view, offset, source, destination))
        return;
    // In this mode the image is drawn at half its level, rounded down, so a level of 1 becomes 0.
    if (RZElementsArtificialIntelligence::mbGoldenEyeMode)
        mpDrawManager->BlitAlphaConstant(info.mulSurface, &source, ulSurface, &destination, ubAlpha / 2,
                                         KWDF_COLORKEY);
    else
        BlitSlowMotionImage(ubAlpha, info, source, ulSurface, destination);
}

// ---- Speech ----------------------------------------------------------------------

bool RZElementActorPC::CanHeroSay(uint16_t uwRemark, uint32_t ulFlags)
{
    if (guwChorusTimer != 0 && (ulFlags & kulFlagInterrupt) == 0)
        return false;
    // The remark stays refused as long as its entry is in the list, which is until
    // RefreshHeroMouth has counted it down. The flags have no say here.
    for (int32_t sl = 0; sl < mlistHeroesExpressions.Size(); ++sl)
        if (mlistHeroesExpressions[sl].muwRemark == uwRemark)
            return false;
    return true;
}

void RZElementActorPC::RefreshHeroMouth()
{
    // Render calls this, so the unit is a drawing pass and not a game tick: an entry that starts
    // at 3 goes on the third call. The test for 0 keeps the unsigned count from wrapping.
    for (int32_t sl = 0; sl < mlistHeroesExpressions.Size(); ++sl)
        if (mlistHeroesExpressions[sl].muwCountdown != 0)
            --mlistHeroesExpressions[sl].muwCountdown;
    mlistHeroesExpressions.DeleteIf([](const RZheroesExpression& e) { return e.muwCountdown == 0; });
}

void RZElementActorPC::HeroSpeaking(uint16_t uwRemark, uint32_t ulFlags, int32_t slVariant)
{
    // The old remark is kept aside because the new one is entered before it is accepted. On a
    // skip, SoundIsFinished then finds the new remark current and can close the speak element that
    // asked for it.
    const uint16_t uwPrevious = muwCurrentSpeech;
    muwCurrentSpeech = uwRemark;
    bool bSkip = !CanHeroSay(uwRemark, ulFlags) && (ulFlags & kulFlagRepeat) == 0;
    const uint16_t uwTalk = RZElementsPlayerProfileManager::GetInstance().GetTalkSetting();
    // A setting skips the remarks of its own level and of every level above.
    const uint16_t uwLevel = TalkLevelOf(uwRemark);
    // Setting 0 silences everything and a setting above 8 nothing. With setting 4, remark 5 (level
    // 4) and remark 3 (level 6) are skipped, while remark 13 (level 3) and those of level 0 pass.
    if (!bSkip && uwTalk <= 8 && (uwTalk == 0 || (uwLevel != 0 && uwLevel >= uwTalk)))
        bSkip = true;
    if (!bSkip && uwPrevious != kuwNoSpeech)
    {
        // A character has one voice: without the interrupt flag the new remark gives way, with it
        // the running one is stopped first.
        if ((ulFlags & kulFlagInterrupt) == 0)
            bSkip = true;
        else
            RZElementsSound::Get().StopExclamation(this);
    }
    if (bSkip)
    {
        // Reports the end at once, as if the sound had played. Otherwise the sequence would go on
        // waiting for a sound that was never started.
        SoundIsFinished(uwRemark);
        return;
    }
    const RZProfileFighter* pProfile = GetFighterProfile();
    RZElementsSound::Get().PlayExclamation(0, pProfile != nullptr ? pProfile->mulSpeechID : 0, uwRemark, slVariant,
                                           mpSprite->GetPositionMap(), this);
    // Only a remark that was really played is remembered and starts the timer; a skipped one
    // blocks nothing later.
    RZheroesExpression expression;
    expression.muwRemark = uwRemark;
    expression.muwCountdown = uwRemark == 0 ? kuwRecentFramesRemark0 : kuwRecentFrames;
    mlistHeroesExpressions.InsertLast(expression);
    guwChorusTimer = kuwChorusTicks;
}

void RZElementActorPC::SoundIsFinished(uint16_t uwRemark)
{
    // May be null, since a remark can also come straight from HandleDetectedDetectable without a
    // speak command.
    RZSequenceElementGeneric* pSpeak = SpeakElementOf(mpCurrentElement);
    if (uwRemark == muwCurrentSpeech)
    {
        muwCurrentSpeech = kuwNoSpeech;
        // Property 19 holds the remark the element asked for. An element waiting for a different
        // one is left running.
        if (pSpeak != nullptr && pSpeak->GetPropertyAsInteger(19) == uwRemark)
            pSpeak->SetState(RZSequenceState::kDone, 1);
    }
    else if (pSpeak != nullptr && (pSpeak->GetPropertyAsInteger(20) & kulSpeakWaitsForSound) != 0)
    {
        // Another remark than the current one has ended, but the element's flag makes do with
        // that.
        muwCurrentSpeech = kuwNoSpeech;
        pSpeak->SetState(RZSequenceState::kDone, 1);
    }
}

void RZElementActorPC::FriendsGiveComments(bool bSilentTakedown)
{
    const RZProfileFighter* pProfile = GetFighterProfile();
    if (pProfile == nullptr)
        return;
    std::vector<RZElementActorPC*> vecFriends;
    const KWList<RZElementActorPC*>& listPCs = RZElementsEngine::Get().GetPCs();
    for (int32_t sl = 0; sl < listPCs.Size(); ++sl)
    {
        RZElementActorPC* pPC = listPCs.Get(sl);
        const RZProfileFighter* pOther = pPC != nullptr ? pPC->GetFighterProfile() : nullptr;
        // The tie is read from the other side: a comrade counts if its profile names this
        // character as friend, whether or not this one names it back.
        if (pOther == nullptr || pOther->mulFriendID != pProfile->mulID)
            continue;
        const KWGeoVector2D d = pPC->GetSprite()->GetPositionMap() - mpSprite->GetPositionMap();
        if (d.Norm(1.0f) < kfFriendRange)
            vecFriends.push_back(pPC);
    }
    // Also guards the modulo below, which would divide by zero.
    if (vecFriends.empty())
        return;
    RZElementActorPC* pFriend = vecFriends[static_cast<size_t>(rand()) % vecFriends.size()];
    // The sequence makes the friend wait first and speak second, so the comment does not fall
    // together with the event. It is handed to the friend's own manager, as the friend is the one
    // who acts.
    auto* pSequence = new RZSequence;
    auto* pWait = new RZSequenceElementGeneric(1, kCommandWait, pFriend);
    pWait->SetProperty(9, static_cast<uint32_t>(30));
    pWait->AppendToSequence(pSequence);
    auto* pSpeak = new RZSequenceElementGeneric(2, kCommandSpeak, pFriend);
    pSpeak->SetProperty(19, static_cast<uint32_t>(bSilentTakedown ? kuwRemarkFriendTakedown : kuwRemarkFriendDown));
    pSpeak->SetProperty(21, static_cast<int32_t>(0));
    // With no flag set, the speak element ends only when its own remark does.
    pSpeak->SetProperty(20, static_cast<uint32_t>(0));
    pSpeak->AppendToSequence(pSequence);
    pFriend->mpSequenceManager->LaunchSequence(__FILE__, __LINE__, pSequence);
}

// ---- Perception ------------------------------------------------------------------

void RZElementActorPC::HandleDetectedDetectable(RZDetectable* pDetectable)
{
    RZElement* pElement = pDetectable->mpElement;
    // These are merely tallied on the element itself; the soldier count and the remark are for
    // hostile humans.
    if (pDetectable->mulType == RZDetectableKind::kObject || pDetectable->mulType == RZDetectableKind::kTarget)
    {
        pElement->OnePCMoreWhoSeesMe(false);
        return;
    }
    if (pDetectable->mulType != RZDetectableKind::kHostileHuman)
        return;
    if (pElement->IsSoldier())
    {
        const auto* pSoldier = static_cast<const RZElementActorHuman*>(pElement);
        const uint32_t ulAttitude = pSoldier->GetSoldierAttitude();
        // No remark in the first 30 ticks, when soldiers already in view at the start would set it
        // off, nor for one seen before or with an attitude outside 1 to 4. Flags of 0 let it drop
        // if someone else has just spoken.
        if (RZLevelEngine::Get().GetTickCounter() > 30 && !pElement->mbSeenOnce && ulAttitude >= 1 && ulAttitude <= 4)
            HeroSpeaking(kuwRemarkSoldierSpotted, 0, -1);
        ++mulSoldiersDetected;
        // A soldier coming into view while the character waits in cover writes a new value into
        // that running wait.
        if (mpCurrentElement != nullptr && mpCurrentElement->mulCommand == kCommandCoverWait)
            if (auto* pWait = dynamic_cast<RZSequenceElementGeneric*>(mpCurrentElement))
                pWait->UpdateProperty(9, static_cast<uint32_t>(125));
    }
    // Reached by hostile humans of both sorts, soldiers or not.
    pElement->OnePCMoreWhoSeesMe(false);
}

void RZElementActorPC::HandleLostDetectable(RZDetectable* pDetectable)
{
    RZElement* pElement = pDetectable->mpElement;
    if (pDetectable->mulType == RZDetectableKind::kObject || pDetectable->mulType == RZDetectableKind::kTarget)
    {
        pElement->OnePCLessWhoSeesMe();
        return;
    }
    if (pDetectable->mulType != RZDetectableKind::kHostileHuman)
        return;
    // Counterpart of the increment on detection. The test for 0 keeps the unsigned count from
    // wrapping.
    if (pElement->IsSoldier() && mulSoldiersDetected != 0)
        --mulSoldiersDetected;
    pElement->OnePCLessWhoSeesMe();
}

void RZElementActorPC::HandleHearedEnemy(RZElementActorHuman* pHuman) { pHuman->OnePCMoreWhoHearsMe(); }

void RZElementActorPC::HandleNotHearedEnemy(RZElementActorHuman* pHuman) { pHuman->OnePCLessWhoHearsMe(); }

bool RZElementActorPC::CanSee(KWGeoPoint3D& point)
{
    // An inactive, unplayable, dead or unconscious character sees nothing, whatever the distance.
    if (!mbActive || !mbPlayable || IsDead() || IsUnconscious())
        return false;
    KWGeoPoint3D eye;
    ComputeEyesPoint(eye, RZPosture::kCurrent);
    // Scales the sight range by difficulty. For a range of 400 it gives 1800 at difficulty 0, 420
    // at 2 and 600 otherwise.
    float fFactor = 1.5f;
    switch (RZElementsPlayerProfileManager::GetInstance().GetDifficulty())
    {
    case 0:
        fFactor = 4.5f;
        break;
    case 2:
        fFactor = 1.05f;
        break;
    default:
        break;
    }
    const float fRange = RZElementsEngine::Get().GetSightRange();
    const float fX = point.x - eye.x;
    const float fY = (point.y - eye.y) * kfScreenToMap;
    const float fZ = point.z - eye.z;
    bool bInRange;
    // Level with the eye or above it, the range is a sphere. Below the eye the horizontal reach
    // grows with the drop: range 400, factor 1.5 and a point 100 lower give (400 + 100) * 1.5 =
    // 750, and the height itself no longer counts as distance.
    if (fZ >= 0.0f)
        bInRange = fFactor * fFactor * fRange * fRange > fX * fX + fY * fY + fZ * fZ;
    else
    {
        const float fReach = (fRange - fZ) * fFactor;
        bInRange = fReach * fReach > fX * fX + fY * fY;
    }
    if (!bInRange)
        return false;
    // The line of sight is tested only for points in range. Without a grid there are no obstacles
    // to ask about, and range alone decides.
    return mpFastFindGrid == nullptr || mpFastFindGrid->IsReachable(eye, point, RZSightObstacleType::kSight);
}

bool RZElementActorPC::CanSee(RZElement* pElement)
{
    KWGeoPoint3D point;
    // The element chooses the point by which it is noticed, so the one test above serves points
    // and elements alike.
    pElement->ComputeDetectionPoint(point);
    return CanSee(point);
}
