/*
 * Runs a computer-controlled character: its body, its thinking tick, its alerts to other NPCs and
 * its loading and saving. Decisions are delegated to a brain object that the constructor creates
 * and the destructor deletes, and most methods here set or read that brain's timers, locks and
 * state. Hourglass drives it tick by tick: it releases or honours the locks, fires the two timers,
 * then feeds queued stimuli to the brain. CreateBody is a separate step after construction.
 * Mission records are read once through a one-way reader, while the save code uses one field
 * sequence for both reading and writing, so its order is the format.
 */
#include "RZElementActorNPC.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWFile.h"
#include "RZElementActorPC.h"
#include "RZElementsEngine.h"
#include "RZElementsPathFinder.h"
#include "RZFastFindGrid.h"
#include "RZFrameHolder.h"
#include "RZGlobalOptions.h"
#include "RZLevelEngine.h"
#include "RZLevelScript.h"
#include "RZProfile.h"
#include "RZSaveField.h"
#include "RZSequenceElement.h"
#include "RZSpriteEngine.h"
#include "Toolbox.h"

// Next number to hand out. The constructor takes it and increments, so NPCs built in succession
// get consecutive numbers and think on different ticks. Loading a save overwrites the NPC's own
// number and leaves this counter alone.
uint16_t guwNPCRegisterNumber = 0;

namespace
{
using rz_save::Flag;
using rz_save::Refuse;
using rz_save::Value;

// A deadline further ahead than this was computed before the tick counter
// wrapped: the timer fires at once rather than after ages.
constexpr uint32_t kulTimerHorizon = 1000000;

// Bytes of a save that carry nothing: written 0, skipped when read.
bool Filler(KWFile& file, uint32_t ulBytes)
{
    // The buffer bounds the request: ulBytes must not exceed 16. The callers here pass 1 to 3.
    uint8_t aubZero[16] = {};
    return rz_save::Field(file, aubZero, static_cast<int32_t>(ulBytes));
}

// A word without meaning (a table pointer or a pointer place): written 0.
bool Meaningless(KWFile& file)
{
    // On reading, the stored word lands in this local and is dropped, so no stale address reaches
    // a member.
    uint32_t ulZero = 0;
    return Value(file, ulZero);
}

uint32_t BytesLeft(const KWFile& file) { return file.GetSize() - file.GetPosition(); }

bool WorldFrozen()
{
    // Without a sprite engine the world counts as running, not frozen.
    return RZSpriteEngine::mpEngine != nullptr && RZSpriteEngine::mpEngine->IsFrozen();
}

// A failed read of a mission record cannot be played: fatal, naming the record.
void CutRecord(KWFile& file, const char* pszRecord)
{
    KWError(true, __FILE__, __LINE__, "%s: Serialize failed reason is %s", pszRecord,
            file.TranslateLastError().c_str());
}
}  // namespace

// ---- View block -------------------------------------------------------------------------

bool RZviewParameters::SerializePoint(KWFile& file, KWGeoPoint2D& point)
{
    return Meaningless(file) && Value(file, point.x) && Value(file, point.y);
}

bool RZviewParameters::Serialize(KWFile& file)
{
    // The numbers in the field names match their byte offsets in the block, and the fillers keep
    // them so: mub0 plus 3 filler bytes puts mul4 at 4, then one filler byte at 8, mub9 at 9,
    // muw10 at 10 and mf12 at 12. Adding, dropping or reordering a field shifts everything after
    // it and breaks existing saves.
    if (!Value(file, mub0) || !Filler(file, 3) || !Value(file, mul4) || !Filler(file, 1) || !Value(file, mub9) ||
        !Value(file, muw10) || !Value(file, mf12) || !Value(file, mf16) || !Value(file, mf20) || !Value(file, mf24) ||
        !Value(file, mf28) || !Value(file, mf32) || !Value(file, mf36) || !Value(file, mf40) || !Value(file, mf44) ||
        !Value(file, mf48) || !Value(file, mub52) || !Filler(file, 3) || !Value(file, mul56) || !Value(file, mf60) ||
        !Value(file, mub64) || !Filler(file, 3) || !Value(file, mf68))
        return false;
    for (KWGeoPoint2D& point : maCone)
        if (!SerializePoint(file, point))
            return false;
    // The word after the apex is only a placeholder. The element the view refers to is saved as a
    // reference by the NPC's own Serialize, right after this block.
    if (!SerializePoint(file, mApex) || !Meaningless(file))
        return false;
    return Value(file, muwViewRadius) && Value(file, muwBaseViewRadius) && Value(file, muw128) &&
           Value(file, muw130) && Value(file, mf132) && Value(file, muwGroundViewRadius) && Filler(file, 2) &&
           rz_save::Field(file, maub140, 16) && Value(file, mub156) && Filler(file, 3);
}

// ---- Construction -----------------------------------------------------------------------

RZElementActorNPC::RZElementActorNPC(uint32_t ulType) : RZElementActorHuman(ulType, false)
{
    CheckType(IsNPC(), "RZElementActorNPC", "IsNPC()");
    muwOriginCode = RZOriginCode::kNPC;
    mulEngineValue = RZElementsEngine::Get().GetNPCValue();
    muwRegisterNumber = guwNPCRegisterNumber++;
    mViewParameters.mf16 = static_cast<float>(mulEngineValue);
    mViewParameters.mf28 = static_cast<float>(mulEngineValue);
    // The angle is in radians: 0.5 is about 28.6 degrees, giving a cosine of about 0.878.
    mViewParameters.mf40 = std::cos(0.5f);
    const uint16_t uwSight = RZElementsEngine::Get().GetSightRange();
    mViewParameters.muwViewRadius = uwSight;
    mViewParameters.muwBaseViewRadius = uwSight;
    mViewParameters.muwGroundViewRadius = uwSight;

    // The NPC owns the brain, and the brain gets a pointer back to its owner. Nearly every method
    // below dereferences mpBrain without a null check, so it has to exist from here until the
    // destructor.
    mpBrain = RZElementsArtificialIntelligence::Get().MakeBrain(ulType);
    mpBrain->SetBrainOwner(this);
    mbActive = true;
    mbOutline = false;
    mpBrain->mEventTimer.mulDeadline = 0;
    mpBrain->mMacroTimer.mulDeadline = 0;
}

// Builds what the constructor leaves out. The frames are loaded first because the surface sizes
// come from the sprite's largest frame.
void RZElementActorNPC::CreateBody(const RZProfileHuman* pProfile, uint16_t uwOutlineMargin)
{
    // Without a sprite bank (tools, tests) there are no frames to load.
    if (pProfile != nullptr && RZFrameHolder::mpFrameHolder != nullptr)
        mpSprite->LoadFrameInfo(RZFK_CHARACTER, pProfile->mstrSpriteScript, pProfile->mstrSpriteProfile,
                                pProfile->mstrPalette, false);
    if (mpDrawManager != nullptr)
    {
        // At least 1 by 1, so a sprite that reports no size still yields a valid surface request.
        const uint16_t uwWidth = std::max<uint16_t>(1, mpSprite->GetMaxWidth());
        const uint16_t uwHeight = std::max<uint16_t>(1, mpSprite->GetMaxHeight());
        // A surface that already exists is kept, so calling this again creates no second one, and
        // does not resize the first either.
        if (maulSurfaces[0] == kulNoSurface)
            maulSurfaces[0] = mpDrawManager->CreateSurface(uwWidth, uwHeight, 0, false);
        if (maulSurfaces[1] == kulNoSurface)
        {
            // The margin widens the outline surface but not its height: a 40 by 60 sprite with
            // margin 4 gets 44 by 60.
            const auto uwOutlineWidth = static_cast<uint16_t>(uwWidth + uwOutlineMargin);
            maulSurfaces[1] = mpDrawManager->CreateSurface(uwOutlineWidth, uwHeight, 0, false);
        }
    }

    // The movement box is centred on the sprite's origin, reaching half a diagonal to either side.
    // It is set before the position is computed from it.
    const KWGeoVector2D half = RZElementsPathFinder::Get().GetFirstHalfDiagonal();
    mpSprite->mboxMove = KWGeoBoundingBox2D(KWGeoPoint2D(-half.x, -half.y), KWGeoPoint2D(half.x, half.y));
    mpSprite->muwPathFinderIndex = 0;
    mpSprite->ComputePositionAll();
    mpSprite->ComputeDisplayOrder(nullptr, false);

    InitViewRange();
}

RZElementActorNPC::~RZElementActorNPC() { delete mpBrain; }

// ---- The brain --------------------------------------------------------------------------

void RZElementActorNPC::NonScriptLockAI(uint8_t ubMask) { mpBrain->NonScriptLockAI(ubMask); }

// Passes -1 as the variant, where AISay lets the caller name one.
void RZElementActorNPC::SayRemark(RZremark remark, uint16_t uwFlags) { mpBrain->Say(remark, uwFlags, -1); }

void RZElementActorNPC::AISay(RZremark remark, uint16_t uwFlags, int32_t slVariant)
{
    mpBrain->Say(remark, uwFlags, slVariant);
}

// Starts one of the brain's two timers; launching a running one replaces its deadline. At tick 500
// with 40 ticks the deadline is 540, and Hourglass moves it back by one for every tick the brain
// is held.
void RZElementActorNPC::LaunchTimer(uint32_t ulTicks, bool bMacro)
{
    const uint32_t ulNow = RZLevelEngine::Get().GetTickCounter();
    if (bMacro)
    {
        mpBrain->mMacroTimer.mulDeadline = ulNow + ulTicks;
        mpBrain->mMacroTimer.mbActive = true;
        return;
    }
    // The event timer remembers the substate it was launched in. The macro timer does not;
    // Hourglass checks the substate when that one expires.
    mpBrain->mEventTimer.mulSubstate = mpBrain->mulSubstate;
    mpBrain->mEventTimer.mulDeadline = ulNow + ulTicks;
    mpBrain->mEventTimer.mbActive = true;
}

// Clears just the active flag. The old deadline stays behind but is ignored until LaunchTimer sets
// a new one.
void RZElementActorNPC::KillTimer(bool bMacro) { (bMacro ? mpBrain->mMacroTimer : mpBrain->mEventTimer).mbActive = false; }

void RZElementActorNPC::Halt()
{
    // The stop's condolence must not wake the brain.
    mpBrain->mubHalt = 1;
    Stop(7);
    mpBrain->mubHalt = 0;
}

// True during a posture, a command or an animation that must finish before the brain may think.
// Hourglass polls this to decide when to lift the busy lock.
bool RZElementActorNPC::IsTooBusyToThinkNow() const
{
    if (GetPosture() == 4)
        return true;
    if (mpCurrentElement != nullptr)
    {
        switch (mpCurrentElement->mulCommand)
        {
        case 42:
        case 49:
        case 50:
        case 54:
        case 91:
            return true;
        default:
            break;
        }
    }
    return mpSprite->mulCurrentAnimation == 412;
}

// Whether a detectable is noticed at once depends on how high the brain's state is. Humans need a
// state above 2, objects above 1, so in state 2 an object is noticed instantly and a hostile human
// is not.
bool RZElementActorNPC::InstantDetection(RZdetectableType type) const
{
    if (type == RZDetectableKind::kHostileHuman || type == RZDetectableKind::kFallenComrade)
        return mpBrain->mulState > 2;
    if (type == RZDetectableKind::kObject)
        return mpBrain->mulState > 1;
    return false;
}

// ---- Tick ------------------------------------------------------------------------------

bool RZElementActorNPC::Hourglass()
{
    // Counts down before the base class can end the tick, so the blip fades even when the rest is
    // skipped. The zero test keeps the unsigned value from wrapping.
    if (muwBlipAlpha != 0)
        --muwBlipAlpha;
    mpSprite->UpdateSlowMotionData();
    // When the base class returns false, nothing below runs: timers, locks and queued stimuli are
    // left as they are.
    if (!RZElementActorHuman::Hourglass())
        return false;

    const bool bFrozen = WorldFrozen();
    // While the world is frozen the flag stays set, so the alert is delayed until the thaw rather
    // than lost.
    if (mbHurtByPC && !bFrozen)
    {
        mbHurtByPC = false;
        MyDearFriendsPleasePleaseDetectMe();
    }
    RZElementsArtificialIntelligence& brain = *mpBrain;
    if (brain.mubBusy != 0 && !IsTooBusyToThinkNow())
    {
        // Drops only the lock bit with value 2. Other reasons for the lock survive: 3 becomes 1,
        // and the brain is still held below.
        brain.mubLock = static_cast<uint8_t>(brain.mubLock & ~2u);
        brain.mubBusy = 0;
    }

    const uint32_t ulTick = RZLevelEngine::Get().GetTickCounter();
    // Register numbers spread the NPCs over the 16-tick thinking cycle.
    const uint32_t ulPhase = (ulTick % 256u) - ((static_cast<uint32_t>(muwRegisterNumber) + 100u) % 256u);
    if (brain.mubLock != 0 || brain.mubScriptLock != 0 || bFrozen)
    {
        // Held time does not count against the timers.
        ++brain.mEventTimer.mulDeadline;
        ++brain.mMacroTimer.mulDeadline;
        // Leaves before the queue is touched, so stimuli that arrive during a lock wait for it to
        // end.
        return true;
    }

    // The phase may wrap below zero, which does no harm because 2^32 is a multiple of 16. Register
    // number 0 thinks at ticks 4, 20, 36 and so on, number 1 one tick later. The brain receives
    // the unreduced phase.
    if (!IsDead() && ulPhase % 16 == 0)
        brain.The16thFrame(ulPhase);
    if (brain.mEventTimer.mbActive &&
        (brain.mEventTimer.mulDeadline <= ulTick || brain.mEventTimer.mulDeadline - ulTick > kulTimerHorizon))
    {
        // Cleared before the stimulus is raised, so a timer relaunched in response is not switched
        // off again.
        brain.mEventTimer.mbActive = false;
        Stimulate(RZStimulus::kTimer, nullptr);
    }
    // No horizon check here, unlike the event timer. If the brain is no longer in substate 16, the
    // expiry is dropped without running a macro command.
    if (brain.mMacroTimer.mbActive && brain.mMacroTimer.mulDeadline <= ulTick)
    {
        brain.mMacroTimer.mbActive = false;
        if (brain.mulSubstate == 16)
            brain.ExecuteNextMacroCommand(false);
    }
    // The locks are tested again after every stimulus because thinking may set one; the remainder
    // then waits for a later tick. Stimuli added meanwhile are handled in this same loop.
    while (!brain.mqStimuli.empty() && brain.mubLock == 0 && brain.mubScriptLock == 0)
    {
        // Copied and removed before thinking, so the brain can change the queue without
        // invalidating what it is working on.
        const RZstimulus stimulus = brain.mqStimuli.front();
        brain.mqStimuli.pop_front();
        brain.mubInProgress = 1;
        brain.Think(stimulus);
    }
    return true;
}

// ---- Post, crimes, blip, friends --------------------------------------------------------

void RZElementActorNPC::StoreInitialPositionParameters()
{
    // The mask keeps the heading within the 16 sectors: 17 becomes 1.
    mvPostDirection.SetSector0to15(static_cast<uint8_t>(mpSprite->mulHeading & 0xF), 1.0f);
    mpSprite->GetLocation(mlocPost);
}

void RZElementActorNPC::MakeWitness(RZElementActorHuman* pCriminal, RZElement* pVictim, uint32_t ulKind,
                                    uint32_t ulExtra)
{
    // Appends without looking for duplicates, so a crime reported twice is stored twice.
    mvecCrimes.push_back(RZcrime{ulKind, pCriminal, pVictim, ulExtra});
}

// Resets the current and base radius but, unlike the constructor, leaves the ground radius
// unchanged.
void RZElementActorNPC::InitViewRadius()
{
    const uint16_t uwSight = RZElementsEngine::Get().GetSightRange();
    mViewParameters.muwViewRadius = uwSight;
    mViewParameters.muwBaseViewRadius = uwSight;
}

// Not a pure getter: while a player character hears this NPC, every call refills the counter to
// 100, and Hourglass then lowers it by one per tick. An NPC already displayed reports 0, though
// its counter keeps its value.
uint16_t RZElementActorNPC::GetBlipAlphaLevel()
{
    if (muwPCsWhoHearMe != 0)
        muwBlipAlpha = 100;
    if (IsAtLeastFadingDisplayed())
        return 0;
    return muwBlipAlpha;
}

// Adds this NPC as a fallen comrade to the detectables of the others. The lookup first avoids a
// second entry when it is hurt repeatedly.
void RZElementActorNPC::MyDearFriendsPleasePleaseDetectMe()
{
    const KWList<RZElementActorHuman*>& npcs = RZElementsEngine::Get().GetNPCs();
    for (int32_t sl = 0; sl < npcs.Size(); ++sl)
    {
        RZElementActorHuman* pNPC = npcs.Get(sl);
        if (pNPC != this && !pNPC->FindDetectable(this, RZDetectableKind::kFallenComrade))
            pNPC->AddDetectable(this, RZDetectableKind::kFallenComrade);
    }
}

void RZElementActorNPC::InformOnResurrection(RZElementActorNPC* pNPC)
{
    if (pNPC != this)
        DeleteDetectable(pNPC, RZDetectableKind::kFallenComrade);
}

// Undoes the fallen-comrade entries. The list holds humans in general, so the cast skips an entry
// of another class; the NPC itself is skipped in InformOnResurrection.
void RZElementActorNPC::InformEveryoneOnMyResurrection()
{
    const KWList<RZElementActorHuman*>& npcs = RZElementsEngine::Get().GetNPCs();
    for (int32_t sl = 0; sl < npcs.Size(); ++sl)
        if (auto* pNPC = dynamic_cast<RZElementActorNPC*>(npcs.Get(sl)))
            pNPC->InformOnResurrection(this);
}

// ---- Mission record -----------------------------------------------------------------------

void RZElementActorNPC::InitializeFromMissionStream(KWFile& file)
{
    const char* pszRecord = IsSoldier() ? "EVIL record" : "CIVI record";
    // The actor's part is 22 bytes; a record cut inside it is named here.
    if (BytesLeft(file) < 22)
        KWError(true, __FILE__, __LINE__, "%s: the actor's part is cut (%u bytes left)", pszRecord,
                BytesLeft(file));
    // The base class must read first: its bytes precede the fields below in the record.
    RZElementActorHuman::InitializeFromMissionStream(file);
    int16_t aswWords[2] = {0, 0};
    uint8_t ubHasScript = 0;
    if (!file.SerializeValue(aswWords[0]) || !file.SerializeValue(aswWords[1]) || !file.SerializeValue(ubHasScript))
        CutRecord(file, pszRecord);
    mpBrain->maslRecordWords[0] = aswWords[0];
    mpBrain->maslRecordWords[1] = aswWords[1];
    std::string strScript;
    if (ubHasScript != 0)
    {
        uint16_t uwLength = 0;
        if (!file.SerializeValue(uwLength))
            CutRecord(file, pszRecord);
        // Checked before the string is sized, so a damaged length is reported as such instead of
        // running off the end of the file.
        if (uwLength > BytesLeft(file))
            KWError(true, __FILE__, __LINE__, "%s: a script name of %u bytes with %u left", pszRecord,
                    static_cast<unsigned>(uwLength), BytesLeft(file));
        strScript.assign(uwLength, '\0');
        if (uwLength > 0 && file.Serialize(strScript.data(), uwLength) != 0)
            CutRecord(file, pszRecord);
        // Cuts the name at its first zero byte: five bytes holding "abc" and two zeros become
        // "abc". A name that starts with zero ends up empty and starts no script.
        strScript.assign(strScript.c_str());
    }
    uint8_t ubLegal = 0;
    uint8_t ubHasPost = 0;
    if (!file.SerializeValue(ubLegal) || !file.SerializeValue(ubHasPost))
        CutRecord(file, pszRecord);
    mulLegalStatus = ubLegal;
    if (ubHasPost != 0)
    {
        int16_t swX = 0;
        int16_t swY = 0;
        uint16_t uwSector = 0;
        uint16_t uwLayer = 0;
        if (!file.SerializeValue(swX) || !file.SerializeValue(swY) || !file.SerializeValue(uwSector) ||
            !file.SerializeValue(uwLayer))
            CutRecord(file, pszRecord);
        // The record's optional position goes to the brain as its flee point; mlocPost is not
        // touched here. The coordinates are signed 16-bit whole numbers.
        mpBrain->mFleePoint = KWGeoPoint2D(static_cast<float>(swX), static_cast<float>(swY));
        mpBrain->muwFleeLayer = uwLayer;
        // Without a grid no sector can be looked up, so only 0xFFFF passes without an error.
        if (mpFastFindGrid != nullptr)
            mpBrain->mpFleeSector = mpFastFindGrid->LookUpSector(uwSector, 0, pszRecord);
        else if (uwSector != 0xFFFF)
            KWError(true, __FILE__, __LINE__, "VERBOTEN : %s names a sector of a level that is not loaded.",
                    pszRecord);
    }
    else
    {
        mpBrain->mFleePoint = KWGeoPoint2D(0.0f, 0.0f);
        mpBrain->muwFleeLayer = 0;
        mpBrain->mpFleeSector = nullptr;
    }

    // Comes last so the script starts with the brain's record data in place. The name is read even
    // when scripts are off, which keeps the stream aligned for the fields after it.
    if (gGlobalOptions.mbScripts && !strScript.empty())
    {
        RZLevelScript& script = RZLevelScript::Get();
        // The running script object is remembered and put back, since the initialization replaces
        // it temporarily.
        void* pRunning = script.GetScriptThis();
        // The cast matters because the pointer loses its type on the way: it must be the address
        // of the RZLevelElement part, which may differ from this.
        script.SetScriptThis(static_cast<RZLevelElement*>(this));
        InitializeScript(strScript);
        script.SetScriptThis(pRunning);
    }
}

// ---- Save section --------------------------------------------------------------------------

bool RZElementActorNPC::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZElementActorNPC"))
        return false;
    if (!Value(file, mulBrainValue) || !Value(file, muwRegisterNumber) || !Flag(file, mbHurtByPC) ||
        !Value(file, mulReservedWord) || !Value(file, mulFriendsWord))
        return false;
    if (!mViewParameters.Serialize(file) || !RZSerializeElementPointer(file, mViewParameters.mpElement))
        return false;

    // The post: a word without meaning, x, y, layer, filler, a word without
    // meaning, then its sector by reference.
    if (!Meaningless(file) || !Value(file, mlocPost.x) || !Value(file, mlocPost.y) ||
        !Value(file, mlocPost.muwLayer) || !Filler(file, 2) || !Meaningless(file))
        return false;
    if (!RZFastFindGrid::SerializeSectorPointer(file, &mlocPost.mpSector))
        return false;
    if (!Value(file, mvPostDirection.x) || !Value(file, mvPostDirection.y))
        return false;
    // The brain saves its own section at this point in the stream, into the object the constructor
    // made.
    if (!mpBrain->SerializeThisAI(file))
        return false;

    if (!Value(file, maulReserved[0]) || !Value(file, maulReserved[1]) || !Value(file, muwBlipAlpha) ||
        !rz_save::Field(file, mulCustomValues, 40) || !Value(file, mulLegalStatus))
        return false;

    // When writing, this is the list's size; when reading, the file's count replaces it and the
    // list is resized to match, so the loop below serves both directions.
    uint32_t ulCrimes = static_cast<uint32_t>(mvecCrimes.size());
    if (!Value(file, ulCrimes))
        return false;
    if (file.IsReading())
    {
        mvecCrimes.clear();
        // Each crime is at least 16 bytes.
        if (ulCrimes > BytesLeft(file) / 16)
            return Refuse("more crimes than bytes left");
        mvecCrimes.resize(ulCrimes);
    }
    for (RZcrime& crime : mvecCrimes)
    {
        // Goes through a base-class pointer because the reference serializer works on RZElement.
        // After reading, the cast back rejects any other kind of element, while a null criminal is
        // accepted.
        RZElement* pCriminal = crime.mpCriminal;
        if (!Value(file, crime.mulKind) || !RZSerializeElementPointer(file, pCriminal) ||
            !RZSerializeElementPointer(file, crime.mpVictim) || !Value(file, crime.mulExtra))
            return false;
        if (file.IsReading())
        {
            auto* pHuman = dynamic_cast<RZElementActorHuman*>(pCriminal);
            if (pCriminal != nullptr && pHuman == nullptr)
                return Refuse("a criminal that is not a human");
            crime.mpCriminal = pHuman;
        }
    }

    if (!Value(file, mulTalkMessage) || !Flag(file, mbWitnessTalk))
        return false;
    RZElement* pTalking = mpTalkingPC;
    if (!RZSerializeElementPointer(file, pTalking))
        return false;
    if (file.IsReading())
    {
        auto* pPC = dynamic_cast<RZElementActorPC*>(pTalking);
        if (pTalking != nullptr && pPC == nullptr)
            return Refuse("a talking character that is not a player character");
        mpTalkingPC = pPC;
    }
    // The base class section comes last here, the reverse of the mission record, where it is read
    // first.
    return RZElementActorHuman::Serialize(file);
}
