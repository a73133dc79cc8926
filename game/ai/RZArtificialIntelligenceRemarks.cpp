// Remarks and the records that keep them from repeating too often, calls for
// help and surrender.
#include <cstdlib>
#include <string>

#include "KWError.h"
#include "KWGeoVector2D.h"
#include "RZAIPorts.h"
#include "RZArtificialIntelligence.h"
#include "RZElementActorSoldier.h"
#include "RZElementObject.h"
#include "RZElementsGame.h"
#include "RZElementsLocalizedResources.h"
#include "RZElementsSound.h"
#include "RZLevelEngine.h"
#include "RZSequence.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceManager.h"

namespace
{
// Remark flags of Say.
constexpr uint16_t kuwSayInBuilding = 0x0001;
constexpr uint16_t kuwSayInterrupt = 0x0002;
constexpr uint16_t kuwSayFromScript = 0x0004;
constexpr uint16_t kuwSayIgnoreRecords = 0x0008;
constexpr uint16_t kuwSaySubtitle = 0x0020;
constexpr uint16_t kuwSayNextVariant = 0x0800;

// Record flags.
constexpr uint16_t kuwForbidSameVoice = 0x0001;
constexpr uint16_t kuwForbidCivilians = 0x0002;
constexpr uint16_t kuwForbidSoldiers = 0x0004;
constexpr uint16_t kuwForbidSameSpeaker = 0x0008;
constexpr uint16_t kuwForbidOwnKind = 0x1000;

// Soldiers' remarks are 0-20, civilians' 21-27.
constexpr RZremark kFirstCivilianRemark = 21;
constexpr RZremark kLastCivilianRemark = 27;

constexpr uint32_t kulSubtitleTicks = 100;
constexpr uint16_t kuwNoSound = 0xFFFF;
constexpr float kfHelpRange = 500.0f;
constexpr uint32_t kulSurrenderTicks = 20;
constexpr uint32_t kulCommandHandsUp = 73;
constexpr uint32_t kulActionStateHandsUp = 6;

// How long a spoken remark keeps itself from being said again, and to whom.
struct ForbidAfterSpeaking
{
    uint16_t muwFlags;
    uint16_t muwFrames;
};

ForbidAfterSpeaking ForbidAfter(RZremark remark)
{
    switch (remark)
    {
    case 0: case 1: case 6: case 7: case 8: case 10: case 11: case 13: case 16: case 17: case 21: case 23:
        return {kuwForbidSameVoice, 200};
    case 4: case 15: case 18: case 19: case 24:
        return {kuwForbidSameVoice, 10};
    case 22:
        return {kuwForbidCivilians | kuwForbidSoldiers, 200};
    default:
        return {0, 0};
    }
}

bool Matches(const RZArtificialIntelligence::RZforbiddenRemark& record, bool bSoldier, uint32_t ulSpeech,
             uint32_t ulCreationId)
{
    if ((record.muwFlags & kuwForbidSameVoice) != 0 && record.mbSoldier == bSoldier &&
        record.mulSpeechIdentifier == ulSpeech)
        return true;
    if ((record.muwFlags & kuwForbidSameSpeaker) != 0 && record.mulCreationId == ulCreationId)
        return true;
    if (bSoldier)
        return (record.muwFlags & kuwForbidSoldiers) != 0;
    return (record.muwFlags & kuwForbidCivilians) != 0;
}
}  // namespace

KWList<RZArtificialIntelligence::RZforbiddenRemark> RZArtificialIntelligence::mlistForbiddenRemarks;

void RZArtificialIntelligence::ClearForbiddenRemarks() { mlistForbiddenRemarks.Clear(); }

uint32_t RZArtificialIntelligence::GetSpeechIdentifier() const
{
    const RZProfileHuman* pProfile = mpOwner->GetProfile();
    return pProfile != nullptr ? pProfile->mulSpeechID : 0;
}

// ---- Speaking --------------------------------------------------------------------------

void RZArtificialIntelligence::Say(RZremark remark, uint16_t uwFlags, int32_t slVariant)
{
    RegisterLogLine(LOGLINE_REMARK_STARTED, remark);
    const auto Refuse = [this](uint32_t ulCode) { RegisterLogLine(LOGLINE_REMARK_REFUSED, ulCode); };
    if (mlistScriptForbiddenRemarks.Find(remark, true) >= 0)
        return Refuse(1);
    if ((uwFlags & kuwSayIgnoreRecords) == 0 && IsRemarkForbidden(remark))
        return Refuse(2);
    if ((uwFlags & kuwSayInBuilding) == 0 && mpOwner->IsInsideBuilding())
        return Refuse(3);
    if ((uwFlags & kuwSayNextVariant) != 0)
    {
        muwCurrentSpeechVariant = static_cast<uint16_t>((muwCurrentSpeechVariant + 1) % 3);
        slVariant = muwCurrentSpeechVariant;
    }
    if (mCurrentRemark != kulNoRemark)
    {
        if ((uwFlags & kuwSayInterrupt) == 0)
            return Refuse(4);
        RZElementsSound::Get().StopExclamation(mpOwner);
    }
    mCurrentRemark = remark;
    muwCurrentRemarkFlags = uwFlags;
    mulRemarkWord = uwFlags;
    const KWGeoPoint2D position = mpOwner->GetSprite()->GetPositionMap();
    const bool bCivilianRemark = remark >= kFirstCivilianRemark && remark <= kLastCivilianRemark;
    const uint32_t ulExpression = bCivilianRemark ? remark - kFirstCivilianRemark : remark;
    const uint32_t ulSpeech = GetSpeechIdentifier();
    if (ulSpeech != 0)
    {
        const bool bSoldier = mpOwner->IsSoldier();
        if (bCivilianRemark == bSoldier)
        {
            KWError(false, __FILE__, __LINE__,
                    bSoldier ? "%s Trying to play civilian remark [%s] for soldier at (%u,%u)"
                             : "%s Trying to play soldier remark [%s] for civilian at (%u,%u)",
                    (uwFlags & kuwSayFromScript) != 0 ? "Script error:" : "AI error:", RemarkToString(remark).c_str(),
                    static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int32_t>(position.x))),
                    static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int32_t>(position.y))));
            RegisterLogLine(LOGLINE_REMARK_REFUSED, bSoldier ? 7 : 9);
            mCurrentRemark = kulNoRemark;
            muwCurrentRemarkFlags = 0;
            mulRemarkWord = 0;
            return;
        }
        if (slVariant == -1)
        {
            const uint32_t ulVariants = RZElementsLocalizedResources::Get().GetNumberOfVariants(ulSpeech, ulExpression);
            if (ulVariants > 0)
                slVariant = static_cast<int32_t>(static_cast<uint32_t>(RZAIRandom::Draw()) % ulVariants);
        }
        RZElementsSound::Get().PlayExclamation(bCivilianRemark ? 2 : 1, ulSpeech, static_cast<uint16_t>(ulExpression),
                                               slVariant, position, mpOwner);
        if ((uwFlags & kuwSaySubtitle) != 0)
        {
            std::wstring text;
            RZElementsLocalizedResources::Get().GetExpression(ulSpeech, ulExpression, slVariant, text);
            RZElementsGame::Get().DisplayInfoText(text, kulSubtitleTicks);
        }
    }
    else
    {
        // Nothing plays, so no sound will ever end it: it ends now, or the
        // NPC would refuse every later remark and whoever waits for its end
        // would wait for ever. A speak order waiting for the sound is let go
        // as the body does at a sound's end (no sound matches 0xFFFF).
        mCurrentRemark = kulNoRemark;
        mulRemarkWord = 0;
        RegisterLogLine(LOGLINE_REMARK_FINISHED, 0);
        InformAIOnFinishedRemark();
        mpOwner->SoundIsFinished(kuwNoSound);
    }
    const ForbidAfterSpeaking forbid = ForbidAfter(remark);
    if (forbid.muwFlags != 0)
        ForbidRemark(remark, forbid.muwFrames, forbid.muwFlags);
}

void RZArtificialIntelligence::InformAIOnFinishedRemark()
{
    // The body has cleared its own word; the flags are still the brain's.
    const uint16_t uwFlags = muwCurrentRemarkFlags;
    muwCurrentRemarkFlags = 0;
    InformAIOnFinishedRemark(uwFlags);
}

// ---- Forbidden remarks -----------------------------------------------------------------

void RZArtificialIntelligence::ForbidRemark(RZremark remark, uint16_t uwFrames, uint16_t uwFlags)
{
    const bool bSoldier = mpOwner->IsSoldier();
    if ((uwFlags & kuwForbidOwnKind) != 0)
        uwFlags = static_cast<uint16_t>(uwFlags | (bSoldier ? kuwForbidSoldiers : kuwForbidCivilians));
    RZforbiddenRemark record;
    record.mRemark = remark;
    record.muwFlags = uwFlags;
    record.mulSpeechIdentifier = GetSpeechIdentifier();
    record.mulCreationId = mpOwner->mulCreationID;
    record.mbSoldier = bSoldier;
    record.mulExpiryFrame = RZLevelEngine::Get().GetTickCounter() + uwFrames;
    mlistForbiddenRemarks.InsertLast(record);
}

bool RZArtificialIntelligence::IsRemarkForbidden(RZremark remark)
{
    const uint32_t ulNow = RZLevelEngine::Get().GetTickCounter();
    const bool bSoldier = mpOwner->IsSoldier();
    const uint32_t ulSpeech = GetSpeechIdentifier();
    const uint32_t ulCreationId = mpOwner->mulCreationID;
    bool bForbidden = false;
    // One pass: the expired records go as the walk meets them.
    mlistForbiddenRemarks.DeleteIf([&](const RZforbiddenRemark& record) {
        if (record.mulExpiryFrame < ulNow)
            return true;
        if (!bForbidden && record.mRemark == remark)
            bForbidden = Matches(record, bSoldier, ulSpeech, ulCreationId);
        return false;
    });
    return bForbidden;
}

void RZArtificialIntelligence::ForbidRemarkScript(RZremark remark, bool bForbid)
{
    const int32_t slIndex = mlistScriptForbiddenRemarks.Find(remark, true);
    if (bForbid && slIndex < 0)
        mlistScriptForbiddenRemarks.InsertLast(remark);
    else if (!bForbid && slIndex >= 0)
        mlistScriptForbiddenRemarks.Delete(slIndex);
}

// ---- Calling for help ------------------------------------------------------------------

bool RZArtificialIntelligence::AlertFriends()
{
    RZStimulus stimulus = MakeStimulus(CALL_ALERT, RZPayloadKind::kHint);
    stimulus.mInfo.mHint.mLocation = mAlertLocation;
    stimulus.mInfo.mHint.muwValue = 2;
    stimulus.mInfo.mHint.mpCaller = mpOwner;
    mslDistributeMenToDoorCounter = 0;
    const bool bCivilian = mpOwner->IsCivilian();
    const KWGeoPoint2D own = mpOwner->GetSprite()->GetPositionMap();
    const KWArray<RZElementActorSoldier*>& arraySoldiers = RZAIEngine::Get().GetSoldiers();
    uint32_t ulAnswered = 0;
    for (uint32_t ul = 0; ul < arraySoldiers.GetSize(); ++ul)
    {
        RZElementActorSoldier* pSoldier = arraySoldiers.Get(static_cast<int32_t>(ul));
        if (pSoldier == nullptr || pSoldier == mpOwner || !pSoldier->IsAbleToHelp())
            continue;
        if (!bCivilian && !IsFriend(pSoldier))
            continue;
        const KWGeoVector2D d = pSoldier->GetSprite()->GetPositionMap() - own;
        if (std::abs(d.x) >= kfHelpRange || std::abs(d.y) >= kfHelpRange || d.x * d.x + d.y * d.y >= kfHelpRange * kfHelpRange)
            continue;
        if (!mpOwner->IsDetecting360Degrees(pSoldier))
            continue;
        auto* pBrain = dynamic_cast<RZArtificialIntelligence*>(&pSoldier->GetBrain());
        if (pBrain == nullptr)
            continue;
        RZStimulus call = stimulus;
        if (pBrain->Think(call))
            ++ulAnswered;
    }
    if (ulAnswered == 0)
        return false;
    Say(bCivilian ? 25 : 5, 0, -1);
    return true;
}

// ---- Surrender ---------------------------------------------------------------------------

void RZArtificialIntelligence::Surrender()
{
    Say(mpOwner->IsSoldier() ? 7 : 21, 0, -1);
    StopAll();
    RefreshSurrendering(true);
}

void RZArtificialIntelligence::RefreshSurrendering(bool /*bFlag*/)
{
    mpSurrenderedTo = nullptr;
    // A civilian gives up to any enemy in sight, the others only to a gun.
    const bool bAnyEnemy = mpOwner->IsCivilian();
    RZElementActorHuman* pNearest = nullptr;
    float fNearest = 0.0f;
    const uint32_t ulEnemies = mpOwner->mlDetectables[RZDetectableKind::kHostileHuman].GetSize();
    for (uint32_t ul = 0; ul < ulEnemies; ++ul)
    {
        auto* pEnemy = dynamic_cast<RZElementActorHuman*>(mpOwner->GetEnemy(ul));
        if (pEnemy == nullptr || pEnemy->IsOutOfOrder() || !mpOwner->IsEnemySeen(ul))
            continue;
        if (!bAnyEnemy && !IsPointingWithAGunAtMe(pEnemy))
            continue;
        const float fDistance = Distance(pEnemy);
        if (pNearest == nullptr || fDistance < fNearest)
        {
            pNearest = pEnemy;
            fNearest = fDistance;
        }
    }
    if (pNearest == nullptr)
    {
        AbandonSurrendering();
        return;
    }
    if (mpOwner->mulActionState != kulActionStateHandsUp)
    {
        auto* pSequence = new RZSequence;
        auto* pHandsUp = new RZSequenceElementGeneric(1, kulCommandHandsUp, mpOwner);
        pHandsUp->AppendToSequence(pSequence);
        mpOwner->mpSequenceManager->LaunchSequence(__FILE__, __LINE__, pSequence);
    }
    SetState(AISTATE_SURRENDERING, SUBSTATE_SURRENDERING_HANDS_UP);
    mpSurrenderedTo = pNearest;
    SetDirectionTowards(pNearest, false);
    RegisterLogLine(LOGLINE_TIMER_LAUNCHED, kulSurrenderTicks);
    mpOwner->LaunchTimer(kulSurrenderTicks, false);
}

bool RZArtificialIntelligence::IsPointingWithAGunAtMe(RZElementActorHuman* pHuman) const
{
    const RZElementObject* pHeld = pHuman->mpHeldObject;
    if (pHeld == nullptr || pHeld->mpProfile == nullptr || pHeld->mpProfile->meType != RZObjectType::kGun)
        return false;
    const RZSequenceElement* pCurrent = pHuman->mpCurrentElement;
    if (pCurrent != nullptr && (pCurrent->mulCommand == 35 || pCurrent->mulCommand == 39))
        return true;
    const KWGeoPoint2D from = pHuman->GetPositionGround();
    const KWGeoPoint2D to = mpOwner->GetPositionGround();
    const int32_t slToMe = KWGeoVector2D(to.x - from.x, to.y - from.y).GetSector0to15(kwGroundRatio);
    const int32_t slFacing = static_cast<int32_t>(pHuman->GetSprite()->mulHeading);
    switch ((slFacing - slToMe) & 15)
    {
    case 0: case 1: case 2: case 3: case 13: case 14: case 15:
        return true;
    case 4: case 5: case 11: case 12:
        return mpOwner->IsCivilian();
    default:
        return false;
    }
}
