/*
 * Runs the things in a level that a character can shoot, open, work by hand, hit or blow up, with
 * a script deciding what follows. The mission record sets up the sprite, the action flags, the
 * place to act from and the debris points. A mouse click is turned into a sequence for the
 * character, and commands addressed to the target arrive in Instruct, which checks the flags,
 * raises the script event and scatters debris. The action flags tie these stages together. The
 * script pointer held by RZLevelScript is shared state, so it is saved and restored around script
 * work and calls may nest.
 */
#include "RZElementTarget.h"

#include <algorithm>
#include <cstdlib>

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWFile.h"
#include "KWThreadedInput.h"
#include "RZElementActorPC.h"
#include "RZElementObject.h"
#include "RZElementsEngine.h"
#include "RZFastFindGrid.h"
#include "RZGlobalOptions.h"
#include "RZLevelScript.h"
#include "RZMessenger.h"
#include "RZProfile.h"
#include "RZRecordField.h"
#include "RZSaveField.h"
#include "RZSequence.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"
#include "RZSequenceManager.h"
#include "RZSightObstacle.h"
#include "RZSpriteScriptor.h"
#include "RZTitbits.h"
#include "Toolbox.h"
#include "VMCore.h"

using rz_save::Value;

namespace
{
using namespace RZTargetAction;

constexpr const char* kpszRecord = "Target record";
constexpr RZfocus kFocusUse = 2;
constexpr uint16_t kClickModifyMovement = 8;
// The key object's profile id: "CODE" read as a big-endian word.
constexpr uint32_t kulKeyProfile = 0x434F4445u;
constexpr RZcommand kCommandSeek = 33;
constexpr RZanimation kAnimationSeek = 19;
constexpr RZcommand kCommandOpen = 64;
constexpr RZcommand kCommandUse = 67;
constexpr RZcommand kCommandShoot = 53;
constexpr RZcommand kCommandHit = 59;

template <typename T>
T Read(KWFile& file)
{
    return rz_record::Read<T>(file, kpszRecord);
}

std::string ReadString(KWFile& file)
{
    std::string str;
    if (!Toolbox::SerializeString(file, str))
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s is cut short in a name (%s) !", kpszRecord,
                file.TranslateLastError().c_str());
    return str;
}

// Answers 0 when the position lies past the end, where the unsigned subtraction would wrap to a
// huge number.
uint32_t BytesLeft(KWFile& file) { return file.GetSize() > file.GetPosition() ? file.GetSize() - file.GetPosition() : 0; }

// A count read from the record must fit in the bytes that follow it.
void CheckCount(KWFile& file, uint32_t ulCount, uint32_t ulEach, const char* pszWhat)
{
    // The product is taken in 64 bits: 357913942 debris points of 12 bytes come to 4294967304,
    // which 32 bits would cut down to 8 and let through.
    const uint32_t ulLeft = BytesLeft(file);
    if (static_cast<uint64_t>(ulCount) * ulEach > ulLeft)
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s counts %u %s, more than the %u bytes left can hold !",
                kpszRecord, ulCount, pszWhat, ulLeft);
}

uint16_t Red(KWDrawManager* pDrawManager)
{
    return pDrawManager != nullptr ? pDrawManager->CreateColor(255, 0, 0) : uint16_t(0xF800);
}

// The element an action names as its actor: the second element of an
// interaction, the attacker of a damage.
RZElement* ActorOf(RZSequenceElement* pElement)
{
    // A hand command is built with the target first and the character second, so the second
    // element is the one who acts. Other kinds of element give null, which the script receives as
    // handle 0.
    if (auto* pInteraction = dynamic_cast<RZSequenceElementInteraction*>(pElement))
        return pInteraction->mpSecondElement;
    if (auto* pDamage = dynamic_cast<RZSequenceElementDamage*>(pElement))
        return pDamage->mpAttacker;
    return nullptr;
}

const RZProfileObject* HeldProfile(const RZElementActorPC* pPC)
{
    if (pPC == nullptr || pPC->mpHeldObject == nullptr)
        return nullptr;
    return pPC->mpHeldObject->mpProfile;
}

bool IsGun(const RZProfileObject* pProfile) { return pProfile != nullptr && pProfile->meType == RZObjectType::kGun; }
bool IsCloseCombat(const RZProfileObject* pProfile)
{
    return pProfile != nullptr && pProfile->meType == RZObjectType::kClub;
}

void SetTargetCursor(uint16_t uwCursor)
{
    KWThreadedInput::SetCursor(uwCursor, true);
    KWThreadedInput::muwShadowLevel = 40;
    KWThreadedInput::muwShadowColor = 0;
}

// A seek of the character to where it acts on the target, ending in one
// interaction.
RZSequenceElementMovement* MakeSeek(RZElementActorPC* pPC, const RZLocation& location, RZSequenceElement* pAction)
{
    // The action goes into the post-seek sequence and is not launched beside the seek, so it waits
    // until the character has got there.
    auto* pSeek = new RZSequenceElementMovement(1, kCommandSeek, pPC, kAnimationSeek, location, nullptr, 0.0f, 0);
    pSeek->mpPostSeekSequence = new RZSequence;
    pAction->AppendToSequence(pSeek->mpPostSeekSequence);
    return pSeek;
}
}  // namespace

// ---- Script events ---------------------------------------------------------------

void IElementTargetScript::Initialize()
{
    if (mpVMCore != nullptr)
        mpVMCore->Call("Initialize");
}

void IElementTargetScript::Run(const char* pszFunction, RZElement* pElement)
{
    if (mpVMCore == nullptr)
        return;
    // Scripts name engine objects by their handles, never by address.
    const uint32_t ulHandle =
        pElement != nullptr ? VMCore::mHandleRegistry.GetHandle(static_cast<RZLevelElement*>(pElement)) : 0;
    mpVMCore->PushParameter(reinterpret_cast<const uint8_t*>(&ulHandle), 4);
    mpVMCore->Call(pszFunction);
}

// ---- Construction ------------------------------------------------------------------

RZElementTarget::RZElementTarget(uint32_t ulType) : RZElementFX(ulType)
{
    CheckType(IsFXTarget(), "RZElementTarget", "IsFXTarget()");
    muwOriginCode = RZOriginCode::kTarget;
    mpSprite->mulHeading = 0;
    mpSprite->mulGoalHeading = 0;
    mpSprite->DropFrameForCurrentRow();
    // Row 0 is what IsIntact and the hand command take for an untouched target.
    mpSprite->mulCurrentRow = 0;
    mpSprite->mulCurrentFrame = 0;
    // Targets show whatever the effects switch says.
    mbAlwaysShown = true;
    mauwOutlineColours[0] = Red(mpDrawManager);
    mpVMCore = nullptr;
    // Now that this class's virtual table is in place, so that the first
    // machine of the process installs the game's natives.
    InitializeExtensions();
}

bool RZElementTarget::InitializeStaticExtensions() { return RZLevelScript::Get().InitializeStaticExtensions(); }

// ---- Record --------------------------------------------------------------------------

void RZElementTarget::InitializeFromMissionStream(KWFile& file)
{
    // The reads follow the record field by field, so their order is its layout. They go into
    // locals because the obstacle and sector numbers must be looked up before the sprite can use
    // them.
    const int16_t swX = Read<int16_t>(file);
    const int16_t swY = Read<int16_t>(file);
    const int16_t swZ = Read<int16_t>(file);
    const uint32_t ulDirection = Read<uint32_t>(file);
    mulAnimation = Read<uint32_t>(file);
    const uint16_t uwObstacle = Read<uint16_t>(file);
    const uint16_t uwSector = Read<uint16_t>(file);
    const uint16_t uwLayer = Read<uint16_t>(file);
    const std::string strFile = ReadString(file);
    const std::string strProfile = ReadString(file);
    mulActionFlags = Read<uint32_t>(file);
    const int16_t swActionX = Read<int16_t>(file);
    const int16_t swActionY = Read<int16_t>(file);
    const uint16_t uwActionSector = Read<uint16_t>(file);
    const uint16_t uwActionLayer = Read<uint16_t>(file);

    RZSightObstacle* pObstacle = nullptr;
    RZSector* pSector = nullptr;
    RZSector* pActionSector = nullptr;
    if (mpFastFindGrid != nullptr)
    {
        pObstacle = mpFastFindGrid->LookUpSightObstacle(uwObstacle, kpszRecord);
        pSector = mpFastFindGrid->LookUpSector(uwSector, 0, kpszRecord);
        pActionSector = mpFastFindGrid->LookUpSector(uwActionSector, 0, kpszRecord);
    }
    else if (uwObstacle != 0xFFFF || uwSector != 0xFFFF || uwActionSector != 0xFFFF)
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s names objects of a level that is not loaded.", kpszRecord);

    RZSprite& sprite = *mpSprite;
    sprite.LoadFrameInfo(RZFK_ANIMATION, strFile, strProfile, "", false);
    // The height is added to y to turn the map position of the record into a point in space: (100,
    // 200) at height 30 becomes (100, 230, 30). The debris points below are treated alike.
    sprite.SetPosition3D(KWGeoVector3D(swX, static_cast<float>(swY) + swZ, swZ));
    sprite.mulGoalHeading = ulDirection % 16;
    sprite.mpSector = pSector;
    sprite.muwLayer = uwLayer;
    // The key is looked up just for targets that can be opened, and it may stay null, so the mouse
    // methods test mpKeyProfile before they use it.
    if ((mulActionFlags & kOpen) != 0)
        mpKeyProfile = RZElementsProfileManager::GetInstance().GetObjectProfileForID(kulKeyProfile);
    mlocAction = RZLocation(KWGeoPoint2D(swActionX, swActionY), uwActionLayer, pActionSector);

    const uint16_t uwPoints = Read<uint16_t>(file);
    CheckCount(file, uwPoints, 4, "outline points");
    mPolyLineBase.Delete();
    // The start value is far above the y of a 16-bit point, so the first point replaces it;
    // without points it stays as it is.
    mfBaseTop = 1e15f;
    for (uint16_t uw = 0; uw < uwPoints; ++uw)
    {
        const int16_t swPX = Read<int16_t>(file);
        const int16_t swPY = Read<int16_t>(file);
        const KWGeoPoint2D point(swPX, swPY);
        // Kept ordered by x, as the behind test of the effects needs.
        uint32_t ulAt = 0;
        // The <= puts a point behind those of equal x, so ties keep the order of the record: 5, 9,
        // 5 ends as first 5, second 5, 9.
        while (ulAt < mPolyLineBase.Size() && mPolyLineBase.GetPoints().Get(static_cast<int32_t>(ulAt)).x <= point.x)
            ++ulAt;
        mPolyLineBase.Add(point, ulAt);
        mfBaseTop = std::min(mfBaseTop, point.y);
    }
    mbHasShadow = Read<uint8_t>(file) != 0 ? 1 : 0;

    if (!Toolbox::InitializeScriptFromStream(file, this))
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s is cut short in its script (%s) !", kpszRecord,
                file.TranslateLastError().c_str());
    // The script's Initialize runs in the middle of the record, before the debris points and the
    // visibility flags are read, so it cannot rely on them yet.
    if (gGlobalOptions.mbScripts && HasScript())
    {
        RZLevelScript& script = RZLevelScript::Get();
        void* pSaved = script.GetScriptThis();
        script.SetScriptThis(static_cast<RZLevelElement*>(this));
        IElementTargetScript::Initialize();
        script.SetScriptThis(pSaved);
    }

    // Clearing first leaves a target whose record has no debris block without points, and Explode
    // then makes nothing.
    mvecDebrisPoints.clear();
    if (Read<uint8_t>(file) != 0)
    {
        mulDebrisType = Read<uint32_t>(file);
        const uint32_t ulCount = Read<uint32_t>(file);
        // The check stands before the reserve, so a damaged count ends in an error message and not
        // in a huge allocation.
        CheckCount(file, ulCount, 12, "debris points");
        mvecDebrisPoints.reserve(ulCount);
        for (uint32_t ul = 0; ul < ulCount; ++ul)
        {
            const float fX = Read<float>(file);
            const float fY = Read<float>(file);
            const float fZ = Read<float>(file);
            mvecDebrisPoints.emplace_back(fX, fY + fZ, fZ);
        }
    }
    mbNoticedByNPCs = Read<uint8_t>(file) != 0;
    mbVisibleAtStart = Read<uint8_t>(file) != 0;

    if (pObstacle != nullptr &&
        ((pObstacle->mType & RZSightObstacleType::kProjectionArea) == 0 ||
         !pObstacle->mDisplayBox.IsInside(KWGeoPoint2D(swX, swY))))
        KWError(false, __FILE__, __LINE__, "ALARM ! Target (%d,%d) not lying on projection area !", swX, swY);
    sprite.SetObstacle(pObstacle);
    sprite.ComputePositionAll();
    // The flight position is copied once the position is final, so the target starts out at rest.
    sprite.mv3FlightPosition3D = sprite.mv3Position3D;
    sprite.mptFlightMap = sprite.mptMap;
    sprite.ComputeDisplayOrder(nullptr, false);
    if (mpDrawManager != nullptr)
    {
        // The lower limit of 1 means that a sprite reporting no size still asks for a surface of
        // one pixel.
        const uint16_t uwWidth = std::max<uint16_t>(sprite.GetMaxWidth(), 1);
        const uint16_t uwHeight = std::max<uint16_t>(sprite.GetMaxHeight(), 1);
        if (maulSurfaces[0] == kulNoSurface)
            maulSurfaces[0] = mpDrawManager->CreateSurface(uwWidth, uwHeight, 0, false);
        if (maulSurfaces[1] == kulNoSurface)
            maulSurfaces[1] = mpDrawManager->CreateSurface(static_cast<uint16_t>(uwWidth + 6), uwHeight, 0, false);
    }
    sprite.ForceAnimation(mulAnimation, -1);
}

// ---- Tick and animation ----------------------------------------------------------------

bool RZElementTarget::Hourglass()
{
    // An inactive target keeps its frame, because its animation is not advanced; the answer is
    // true either way.
    if (mbActive)
        mpSprite->PerformVirginIncrement(mulAnimationMode);
    return true;
}

void RZElementTarget::ForceEndOfAnimation(RZanimation animation)
{
    // Animation and mode are kept in members, so Hourglass goes on with the mode and a save game
    // records both.
    mulAnimation = animation;
    mulAnimationMode = 9;
    mpSprite->ForceAnimation(animation, -1);
    mpSprite->ResetSpriteFrame(false);
}

// ---- Actions -----------------------------------------------------------------------------

void RZElementTarget::ExecuteScript(uint32_t ulEvent, RZElement* pActor)
{
    if (!gGlobalOptions.mbScripts || !HasScript())
        return;
    // The natives the event calls act for this target, also when a human's
    // opening raises it.
    RZLevelScript& script = RZLevelScript::Get();
    void* pSaved = script.GetScriptThis();
    script.SetScriptThis(static_cast<RZLevelElement*>(this));
    // The event must be a single action flag; a combination of flags matches no case and is
    // ignored.
    switch (ulEvent)
    {
    case kShot: ActivatedByShot(pActor); break;
    case kOpen: ActivatedByOpen(pActor); break;
    case kHand: ActivatedByHand(pActor); break;
    case kExplode: ActivatedByExploded(pActor); break;
    case kHit: ActivatedByHit(pActor); break;
    default: break;
    }
    script.SetScriptThis(pSaved);
}

void RZElementTarget::Explode()
{
    for (const KWGeoPoint3D& point : mvecDebrisPoints)
    {
        // The remainder is 0 to 8, so each point throws 1 to 9 pieces. The sprite row that
        // IsIntact looks at is not changed here.
        const int32_t slCount = std::rand() % 9 + 1;
        for (int32_t sl = 0; sl < slCount; ++sl)
        {
            auto* pTitbit = new RZTitbitElement;
            if (!pTitbit->Create(mulDebrisType, point, this))
                delete pTitbit;
        }
    }
}

// A target that can be destroyed once counts as intact while its sprite is in row 0; a
// multi-destructible one counts as intact in any row.
bool RZElementTarget::IsIntact() const { return mbMultiDestructible || mpSprite->mulCurrentRow == 0; }

bool RZElementTarget::Instruct(RZSequenceElement* pElement)
{
    RZLevelScript& script = RZLevelScript::Get();
    // The cases below leave the switch by break, and new ones must too, since a return would skip
    // putting this pointer back at the end.
    void* pSaved = script.GetScriptThis();
    script.SetScriptThis(static_cast<RZLevelElement*>(this));
    bool bFinished = true;
    switch (pElement->mulCommand)
    {
    case 20:
    case 21:
    case 22:
    {
        const auto* pGeneric = dynamic_cast<const RZSequenceElementGeneric*>(pElement);
        mulAnimation = pGeneric != nullptr ? pGeneric->GetPropertyAsAnimation(26) : mulAnimation;
        // Commands 20, 21 and 22 choose the modes 0, 1 and 6, which Hourglass passes on while the
        // target is active. An element that is not generic carries no animation, so the current
        // one is started again.
        mulAnimationMode = pElement->mulCommand == 20 ? 0u : pElement->mulCommand == 21 ? 1u : 6u;
        mpSprite->ForceAnimation(mulAnimation, -1);
        mpSprite->ResetSpriteFrame(false);
        break;
    }
    case kCommandUse:
        // Working it by hand needs the target untouched, even a multi-destructible one.
        if ((mulActionFlags & kHand) != 0 && mpSprite->mulCurrentRow == 0)
            ExecuteScript(kHand, ActorOf(pElement));
        break;
    case 69:
    case 70:
    case 71:
    {
        // Command 69 maps to kExplode, 70 to kHit and 71 to kShot, so a target that has just kShot
        // ignores 69 and 70. The debris follows the script event and appears even when no script
        // is attached.
        const uint32_t ulFlag = pElement->mulCommand == 69 ? kExplode : pElement->mulCommand == 70 ? kHit : kShot;
        if ((mulActionFlags & ulFlag) != 0 && IsIntact())
        {
            ExecuteScript(ulFlag, ActorOf(pElement));
            Explode();
        }
        break;
    }
    default:
        bFinished = false;
        break;
    }
    // A command the target knows counts as done even if its flags refused it, so the sequence
    // moves on. The second argument, 0 here and 1 below, tells the two endings apart.
    if (bFinished)
        pElement->SetState(RZSequenceState::kDone, 0);
    // Nothing else would ever end a command the target does not carry out,
    // and its sequence would never step on nor be deleted.
    else if (pElement->mulState != RZSequenceState::kDone)
        pElement->SetState(RZSequenceState::kDone, 1);
    script.SetScriptThis(pSaved);
    return true;
}

bool RZElementTarget::IsTargetToFind() const
{
    // Targets that can merely be opened, hit or blown up do not count, and neither do those from
    // the proto level.
    return !mbFromProtoLevel && (mulActionFlags & (kShot | kHand)) != 0;
}

KWGeoPoint2D RZElementTarget::GetCenter() const
{
    const KWGeoPoint2D centre = mpSprite->GetBoundingBox().GetCenter();
    return KWGeoPoint2D(mpSprite->mptSprite.x + centre.x, mpSprite->mptSprite.y + centre.y);
}

// ---- Mouse -------------------------------------------------------------------------------

bool RZElementTarget::IsFocusable(RZfocus focus, const KWGeoPoint2D& point, RZElementActorPC* pPC) const
{
    if (!mbActive || !IsAtLeastFadingDisplayed())
        return false;
    if (focus != kFocusUse)
        return RZElementFX::IsFocusable(focus, point, pPC);
    uint32_t ulNeeded = 0;
    // A held gun needs kShot and a held club needs kHit; another held object rules the target out,
    // even one that could be worked by hand.
    if (pPC != nullptr && pPC->mpHeldObject != nullptr)
    {
        const RZProfileObject* pProfile = HeldProfile(pPC);
        if (IsGun(pProfile))
            ulNeeded = kShot;
        else if (IsCloseCombat(pProfile))
            ulNeeded = kHit;
        else
            return false;
        if ((mulActionFlags & ulNeeded) == 0)
            return false;
    }
    else
    {
        // This branch serves empty hands and also a missing character; a gun among the selected
        // characters then rules out opening and handling.
        if (RZElementsEngine::Get().AreSelectedPCsHoldingGuns())
            return false;
        // Whether the character owns the key is not asked here, so a locked target can take the
        // focus, and MouseFocus then shows cursor 323 instead of 322.
        if (!(((mulActionFlags & kOpen) != 0 && mpKeyProfile != nullptr) || (mulActionFlags & kHand) != 0))
            return false;
    }
    return mpSprite->IsPixelOfSprite(point, maulSurfaces[0], false);
}

void RZElementTarget::MouseFocus(RZfocus focus, RZElementActorPC* pPC)
{
    uint16_t uwCursor = 17;
    if (focus == kFocusUse && pPC != nullptr)
    {
        const RZProfileObject* pProfile = HeldProfile(pPC);
        if (pPC->mpHeldObject != nullptr)
        {
            if (IsGun(pProfile))
                uwCursor = pPC->CanShoot(this) ? 175 : 176;
            else if (IsCloseCombat(pProfile))
                uwCursor = pProfile->meSubtype == 10 ? 374
                           : (pProfile->meSubtype == 8 || pProfile->meSubtype == 11) ? 206
                                                                                     : 212;
        }
        else if ((mulActionFlags & kOpen) != 0)
            uwCursor = mpKeyProfile != nullptr && pPC->GetInventoryObject(mpKeyProfile) != nullptr ? 322 : 323;
        else if ((mulActionFlags & kHand) != 0)
            uwCursor = 172;
    }
    SetTargetCursor(uwCursor);
}

bool RZElementTarget::MouseClicked(RZfocus, const KWGeoPoint2D&, uint16_t uwCode, RZElementActorPC* pPC)
{
    if (pPC == nullptr)
        return false;
    RZMessenger* pMessenger = RZMessenger::GetInstance();
    // While a macro is being recorded the modifier is ignored and the click goes on to build an
    // action.
    if ((uwCode & kClickModifyMovement) != 0 && !pMessenger->mbRecordingMacro)
    {
        pPC->ModifyMovement(true, false);
        return true;
    }
    RZSequenceManager* pManager = pPC->mpSequenceManager;
    if (pManager == nullptr)
        return false;
    if (pPC->mpHeldObject == nullptr)
    {
        // With empty hands just the selected character nearest to the target goes, so a group does
        // not send everyone.
        if (RZElementsEngine::Get().FindNearestSelectedPC(mpSprite->GetPosition3D(), false) != pPC)
            return false;
        RZSequenceElement* pAction = nullptr;
        // Opening goes before handling when both flags are set, as in MouseFocus, so the cursor
        // matches the action.
        if ((mulActionFlags & kOpen) != 0)
        {
            if (mpKeyProfile == nullptr || pPC->GetInventoryObject(mpKeyProfile) == nullptr)
                return true;
            // The character comes first here because it carries out the opening; the hand command
            // below names the target first, so that Instruct receives it.
            pAction = new RZSequenceElementInteraction(1, kCommandOpen, pPC, this);
        }
        else if ((mulActionFlags & kHand) != 0)
            pAction = new RZSequenceElementInteraction(1, kCommandUse, this, pPC);
        else
            return true;
        RZSequenceElementMovement* pSeek = MakeSeek(pPC, mlocAction, pAction);
        // A click during recording is stored as the character's quick action and ends the
        // recording; the seek is not launched now.
        if (pMessenger->mbRecordingMacro)
        {
            auto* pSequence = new RZSequence;
            pSeek->AppendToSequence(pSequence);
            pPC->SetQuickActionSequence(pSequence, nullptr, pMessenger->mulRecordingMacroParameter, 0);
            pMessenger->ForwardMessage(RZMessagePC(RZPCMessage::kStopRecording, nullptr));
        }
        else
            pManager->LaunchSequenceElement(__FILE__, __LINE__, pSeek);
        return true;
    }
    const RZProfileObject* pProfile = HeldProfile(pPC);
    if (IsGun(pProfile))
    {
        // No seek is built for a gun: the character gets the shoot command directly, with the
        // target in property 4.
        auto* pShoot = new RZSequenceElementGeneric(1, kCommandShoot, pPC);
        pShoot->SetProperty(4, static_cast<RZElement*>(this));
        pManager->LaunchSequenceElement(__FILE__, __LINE__, pShoot);
        return true;
    }
    if (IsCloseCombat(pProfile))
    {
        pManager->LaunchSequenceElement(
            __FILE__, __LINE__, MakeSeek(pPC, mlocAction, new RZSequenceElementInteraction(1, kCommandHit, pPC, this)));
        return true;
    }
    return false;
}

// ---- Save games ------------------------------------------------------------------------------

bool RZElementTarget::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZElementTarget"))
        return false;
    // The flag is the script's to set again once the game is loaded.
    if (file.IsReading())
        mbMultiDestructible = false;
    // The script variables are part of the save just when scripts are on and the target has one,
    // so a save must be read under the same setting it was written with.
    if (gGlobalOptions.mbScripts && HasScript() && !SerializeMemberVariable(file))
        return false;
    // These values also come from the mission record; saving them lets a change made since then
    // survive. They precede the base data, and that order is part of the format.
    if (!Value(file, mulAnimation) || !Value(file, mulAnimationMode) || !Value(file, mulActionFlags))
        return false;
    return RZElementFX::Serialize(file);
}
