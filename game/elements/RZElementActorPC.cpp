// The player character's data model, creation, skills, health and save section.
#include "RZElementActorPC.h"

#include <algorithm>

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWFile.h"
#include "RZBeamMe.h"
#include "RZElementFX.h"
#include "RZElementObject.h"
#include "RZElementsCampaign.h"
#include "RZElementsEngine.h"
#include "RZElementsGame.h"
#include "RZElementsLocalizedResources.h"
#include "RZElementsWidgetPortrait.h"
#include "RZFastFindGrid.h"
#include "RZGlobalOptions.h"
#include "RZLevelEngine.h"
#include "RZMessenger.h"
#include "RZRecordField.h"
#include "RZSaveField.h"
#include "RZSequence.h"
#include "RZSequenceManager.h"
#include "RZSightObstacle.h"
#include "RZStateHuman.h"
#include "Toolbox.h"

using rz_save::Flag;
using rz_save::Refuse;
using rz_save::Value;

namespace
{
constexpr const char* kpszRecord = "PC record \"PRIS\"";
constexpr uint32_t kulDeathText = 414;

// Wraps the record reader so that a report about a bad read can name the record being parsed.
template <typename T>
T Read(KWFile& file)
{
    return rz_record::Read<T>(file, kpszRecord);
}

void ForwardPC(uint32_t ulSubtype, RZElementActorPC* pPC, uint32_t ulParameter = 0)
{
    RZMessenger::GetInstance()->ForwardMessage(RZMessagePC(ulSubtype, pPC, ulParameter));
}

// An element reference as its creation id, of the kind the field holds.
template <class T>
bool SerializeReference(KWFile& file, T*& pField, const char* pszKind)
{
    // The serializer takes a reference to a plain RZElement pointer, and a T* cannot bind to that,
    // so the reference travels through a local of the base type.
    RZElement* pElement = pField;
    if (!RZSerializeElementPointer(file, pElement))
        return false;
    // Writing leaves the field as it is. The type check below matters only when reading, where the
    // id in the file could name an element of another class.
    if (file.IsWriting())
        return true;
    T* pTyped = dynamic_cast<T*>(pElement);
    // A null reference is legal and passes. Only an element that exists but fails the cast is
    // refused, and then pField keeps its former value.
    if (pElement != nullptr && pTyped == nullptr)
        return Refuse(pszKind);
    pField = pTyped;
    return true;
}

// The light green of the outline, made the way the screen packs colours.
uint16_t OutlineColour(KWDrawManager* pDraw)
{
    if (pDraw != nullptr)
        return pDraw->CreateColor(165, 255, 82);
    // Without a draw manager the colour is packed by hand as 5-6-5 bits: red 165 gives 0xA000,
    // green 255 gives 0x07E0 and blue 82 gives 0x000A, together 0xA7EA.
    return static_cast<uint16_t>(((165 << 8) & 0xF800) | ((255 << 3) & 0x07E0) | (82 >> 3));
}
}  // namespace

RZElementActorPC::RZElementActorPC() : RZElementActorPC(RZElementType::kPC) {}

// All three outline colours are set to the same green, so whichever of them drawing picks, the
// outline looks alike. The outline itself starts switched off.
RZElementActorPC::RZElementActorPC(uint32_t ulType) : RZElementActorHuman(ulType, true)
{
    CheckType(IsPC(), "RZElementActorPC", "IsPC()");
    muwOriginCode = RZOriginCode::kPC;
    mbActive = true;
    const uint16_t uwGreen = OutlineColour(mpDrawManager);
    for (uint32_t ul = 0; ul < 3; ++ul)
        mauwOutlineColours[ul] = uwGreen;
    mbOutline = false;
    mulActionState = 1;
    mpCarrier = nullptr;
}

// The character owns both sequences of each quick-action slot. Empty slots hold null, which delete
// accepts. The elements the slots point at are not owned and are left alone.
RZElementActorPC::~RZElementActorPC()
{
    for (uint32_t ul = 0; ul < RZQuickAction::kSlots; ++ul)
    {
        delete mpQuickActionSequence[ul];
        delete mpQuickActionPostSeek[ul];
    }
}

// ---- Abilities and camp ---------------------------------------------------------------

int32_t RZElementActorPC::GetFightingAbility()
{
    return mpStateHuman != nullptr ? mpStateHuman->maslSkills[RZSkill::kCloseCombat] : 0;
}

int32_t RZElementActorPC::GetShootingAbility()
{
    return mpStateHuman != nullptr ? mpStateHuman->maslSkills[RZSkill::kShooting] : 0;
}

// Only the low 16 bits of the profile's value count, so 65586 would give 50. A character without a
// profile gets 100.
int32_t RZElementActorPC::GetMaxLifePoints() const
{
    const RZProfileHuman* pProfile = GetProfile();
    return pProfile != nullptr ? static_cast<int32_t>(static_cast<uint16_t>(pProfile->mulMaxLifePoints)) : 100;
}

// Police and federal agents are camp 1, the rival gang camp 2, the rest 0.
uint32_t RZElementActorPC::GetCamp() const
{
    const RZProfileHuman* pProfile = GetProfile();
    const uint32_t ulType = pProfile != nullptr ? pProfile->mulHumanType : 0;
    if (ulType == RZHumanType::kCop || ulType == RZHumanType::kFed)
        return 1;
    return ulType == RZHumanType::kDravik ? 2 : 0;
}

bool RZElementActorPC::IsObviouslyHostile() { return mpSprite->mulCurrentAnimation == 19; }

bool RZElementActorPC::IsAbleToFight() { return !IsDead() && !IsUnconscious() && mbActive; }

// Gives null both when there is no state and when the state is not a fighter's, so callers have to
// test the result.
RZStateFighter* RZElementActorPC::GetFighterState() const { return dynamic_cast<RZStateFighter*>(mpStateHuman); }

const RZProfileFighter* RZElementActorPC::GetFighterProfile() const
{
    return dynamic_cast<const RZProfileFighter*>(GetProfile());
}

// ---- Creation -----------------------------------------------------------------------------

void RZElementActorPC::Create(RZStateFighter* pFighter, RZElementsEngine* pEngine, bool bDetectable)
{
    // The state must be in place before anything else, and the portrait slot before GetPortrait()
    // is used, or the calls below would go to the shared empty portrait.
    mpStateHuman = pFighter;
    mpPortrait = RZElementsGame::Get().GetPortraitSlot();
    GetPortrait().AssignPC(this, -1);
    GetPortrait().Unselect();

    RZSprite& sprite = *mpSprite;
    // A profile that names no sprite has nothing to load.
    if (const RZProfileHuman* pProfile = GetProfile(); pProfile != nullptr && !pProfile->mstrSpriteScript.empty())
        sprite.LoadFrameInfo(RZFK_CHARACTER, pProfile->mstrSpriteScript, pProfile->mstrSpriteProfile, pProfile->mstrPalette, false);
    // Surfaces are made only where none exists yet, so a second call does not allocate again. The
    // size is at least 1 by 1, and the second surface is 6 wider: a sprite 40 wide gets 40 and 46,
    // one of width 0 gets 1 and 7.
    if (mpDrawManager != nullptr)
    {
        const uint16_t uwWidth = std::max<uint16_t>(1, sprite.GetMaxWidth());
        const uint16_t uwHeight = std::max<uint16_t>(1, sprite.GetMaxHeight());
        if (maulSurfaces[0] == kulNoSurface)
            maulSurfaces[0] = mpDrawManager->CreateSurface(uwWidth, uwHeight, 0, false);
        if (maulSurfaces[1] == kulNoSurface)
            maulSurfaces[1] = mpDrawManager->CreateSurface(static_cast<uint16_t>(uwWidth + 6), uwHeight, 0, false);
    }

    // The first half size of the grid becomes a box centred on the character: (8, 4) gives a box
    // from (-8, -4) to (8, 4). With no grid or no sizes the box shrinks to a single point.
    KWGeoVector2D v(0.0f, 0.0f);
    if (mpFastFindGrid != nullptr && mpFastFindGrid->GetMoveBoxHalfSizes().GetSize() > 0)
        v = mpFastFindGrid->GetMoveBoxHalfSizes()[0];
    sprite.mboxMove = KWGeoBoundingBox2D(KWGeoPoint2D(-v.x, -v.y), KWGeoPoint2D(v.x, v.y));
    sprite.muwPathFinderIndex = 0;
    // Positions are computed first, because the flight positions below are copies of the results.
    // A character that starts on the ground has both pairs equal.
    sprite.ComputePositionAll();
    sprite.ComputeDisplayOrder(nullptr, false);
    sprite.mv3FlightPosition3D = sprite.mv3Position3D;
    sprite.mptFlightMap = sprite.mptMap;

    mpHeldObject = nullptr;
    InitViewRange();

    // The campaign's objects keep the object origin, so that a save makes
    // them again; they are not displayed while carried.
    const RZElementsProfileManager& profiles = RZElementsProfileManager::GetInstance();
    // Carried objects are made before the early return for a null engine, so a character outside
    // the world still has its inventory. The HasInventoryObject test keeps an object that Create
    // already handed over from being added twice.
    for (uint32_t ulID : RZElementsCampaign::Get().GetObjectsOfFighter(pFighter))
    {
        auto* pObject = new RZElementObject(RZElementType::kObject, false);
        pObject->Create(profiles.GetObjectProfileForID(ulID), this, pEngine != nullptr,
                        bDetectable ? uint16_t{30} : uint16_t{0});
        // Without a world the object is not placed; the character carries it all the same.
        if (!HasInventoryObject(pObject))
            AddInventoryObject(pObject, true);
    }

    // From here on the character enters the world. With a null engine neither step happens, and
    // bDetectable has then affected only the carried objects.
    if (pEngine == nullptr)
        return;
    pEngine->AddElement(this, true, true, -1);
    if (bDetectable)
        pEngine->AddDetectableForEverybody(this, RZDetectableKind::kHostileHuman, 30);
}

// Places a campaign fighter at a start point. The sprite gets its position, layer, sector and
// obstacle before Create(), since Create() recomputes the positions from them and adds the
// character to the world.
void RZElementActorPC::InitializeFromTemplate(RZBeamMe& beamMe)
{
    RZStateFighter* pFighter = beamMe.mpFighter;
    if (pFighter != nullptr)
        pFighter->mbPlaced = true;
    mulBeamMeIndex = beamMe.maulValues[RZBeamMe::kIndex];

    RZSprite& sprite = *mpSprite;
    sprite.mvAnchorOffset = KWGeoVector2D(150.0f, 150.0f);
    sprite.SetPositionMap(beamMe.mptPosition);
    sprite.muwLayer = static_cast<uint16_t>(beamMe.maulValues[RZBeamMe::kLayer]);
    if (mpFastFindGrid != nullptr)
    {
        sprite.mpSector = mpFastFindGrid->LookUpSector(beamMe.maulValues[RZBeamMe::kSector], 0, "Beam-me");
        sprite.SetObstacle(mpFastFindGrid->LookUpSightObstacle(beamMe.maulValues[RZBeamMe::kSightObstacle], "Beam-me"));
    }
    sprite.SetMaterial(beamMe.maulValues[RZBeamMe::kMaterial]);
    // Headings run from 0 to 15, so a stored direction of 18 becomes 2. The goal is set to the
    // same value, otherwise the character would have a turn pending from the start.
    sprite.mulHeading = beamMe.maulValues[RZBeamMe::kDirection] % 16;
    sprite.mulGoalHeading = sprite.mulHeading;
    sprite.ComputePositionAll();
    sprite.ComputeDisplayOrder(nullptr, false);
    sprite.mv3FlightPosition3D = sprite.mv3Position3D;
    sprite.mptFlightMap = sprite.mptMap;

    Create(pFighter, RZElementsEngine::mpEngine, false);
    DisplayInterface(true);
    // The script starts only after Create(), when the character has its state, inventory and place
    // in the world. It needs both the global option and a script name.
    if (gGlobalOptions.mbScripts && !beamMe.mstrScript.empty())
        InitializeScript(beamMe.mstrScript);
    Wait(beamMe.maulValues[RZBeamMe::kAnimation]);
}

// Never returns null: an id of 0 or an unknown one is reported and yields a default fighter. The
// caller takes over the new state, which is why the rescued character is marked as owning it.
RZStateFighter* RZElementActorPC::MakeRescuedFighter(uint32_t ulFighterID)
{
    const RZProfileFighter* pProfile = ulFighterID != 0
                                           ? RZElementsProfileManager::GetInstance().GetFighterProfileForID(ulFighterID)
                                           : nullptr;
    if (pProfile == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "ACHTUNG : PC to rescue names fighter %u, which is no profile !",
                ulFighterID);
        return new RZStateFighter;
    }
    return new RZStateFighter(pProfile);
}

RZElementActorPC* RZElementActorPC::CreatePCFromMissionStream(KWFile& file)
{
    // The reads follow the layout of the record, so their order and widths must not change. A
    // different width in one of them would shift each field after it.
    const int16_t swX = Read<int16_t>(file);
    const int16_t swY = Read<int16_t>(file);
    const uint32_t ulDirection = Read<uint32_t>(file);
    const uint32_t ulAction = Read<uint32_t>(file);
    const uint16_t uwObstacle = Read<uint16_t>(file);
    const uint16_t uwSector = Read<uint16_t>(file);
    const uint16_t uwLayer = Read<uint16_t>(file);
    const uint32_t ulMaterial = Read<uint32_t>(file);
    // The first reserved word names the fighter profile of the character.
    const uint32_t ulFighterID = Read<uint32_t>(file);
    // The second reserved word is read and dropped, only to leave the stream at the start of the
    // script data that follows.
    Read<uint32_t>(file);

    // Indices are turned into pointers only when a grid exists. Without one, 0xFFFF in both fields
    // means the record names nothing and is accepted; any other value is reported.
    RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    RZSightObstacle* pObstacle = nullptr;
    RZSector* pSector = nullptr;
    if (pGrid != nullptr)
    {
        pObstacle = pGrid->LookUpSightObstacle(uwObstacle, kpszRecord);
        pSector = pGrid->LookUpSector(uwSector, 0, kpszRecord);
    }
    else if (uwObstacle != 0xFFFF || uwSector != 0xFFFF)
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s names objects of a level that is not loaded.", kpszRecord);

    auto* pPC = new RZElementActorPC;
    pPC->mulRescuedFighterID = ulFighterID;
    pPC->mbOwnsState = true;
    // The null engine keeps the character out of the world here. Unlike the template path,
    // Create() runs before the placing, so the positions it computes are provisional and are
    // computed again below.
    pPC->Create(MakeRescuedFighter(ulFighterID), nullptr, true);

    RZSprite& sprite = *pPC->mpSprite;
    sprite.mvAnchorOffset = KWGeoVector2D(150.0f, 150.0f);
    sprite.SetPositionMap(KWGeoPoint2D(static_cast<float>(swX), static_cast<float>(swY)));
    sprite.muwLayer = uwLayer;
    sprite.mpSector = pSector;
    // Both checks only report. A misplaced character still gets this obstacle and the record is
    // read to its end.
    if (pObstacle != nullptr)
    {
        const int32_t slX = static_cast<int32_t>(sprite.mptMap.x);
        const int32_t slY = static_cast<int32_t>(sprite.mptMap.y);
        if ((pObstacle->mType & RZSightObstacleType::kProjectionArea) == 0)
            KWError(false, __FILE__, __LINE__, "Warning ! PC (%d,%d) not lying on projection area !", slX, slY);
        if (!pObstacle->mDisplayBox.IsInside(sprite.mptMap))
            KWError(false, __FILE__, __LINE__,
                    "Warning ! PC (%d,%d) map position not lying in projection area screen box !", slX, slY);
    }
    sprite.SetObstacle(pObstacle);
    sprite.SetMaterial(ulMaterial);
    sprite.ComputePositionAll();
    sprite.ComputeDisplayOrder(nullptr, false);
    sprite.mv3FlightPosition3D = sprite.mv3Position3D;
    sprite.mptFlightMap = sprite.mptMap;
    sprite.mulHeading = ulDirection % 16;
    sprite.mulGoalHeading = sprite.mulHeading;

    if (!Toolbox::InitializeScriptFromStream(file, pPC))
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s is cut short (%s) !", kpszRecord,
                file.TranslateLastError().c_str());
    // A script runs its start code only if scripts are enabled and the stream really gave the
    // character one. The qualified name calls the IActorScript version directly, not an override.
    if (gGlobalOptions.mbScripts && pPC->mpVMCore != nullptr)
        pPC->IActorScript::Initialize();
    pPC->InitializeAction(ulAction);
    pPC->Wait(600);
    return pPC;
}

// Maps the record's starting animation to a posture and an action state: 0 stands in state 1,
// while 4 and 425 stand in state 0. An unknown number is reported and treated like 4, so the
// character always has a valid posture.
void RZElementActorPC::InitializeAction(RZanimation animation)
{
    switch (animation)
    {
    case 0:
        SetStates(RZPosture::kStanding, 1);
        break;
    case 4:
    case 425:
        SetStates(RZPosture::kStanding, 0);
        break;
    case 7:
        SetStates(RZPosture::kCrouching, 0);
        break;
    case 377:
        SetStates(RZPosture::kTiedUp, 0);
        break;
    default:
        KWError(false, __FILE__, __LINE__, "ACHTUNG : Unknown initial action %d !", static_cast<int32_t>(animation));
        SetStates(RZPosture::kStanding, 0);
        break;
    }
}

// ---- Tick --------------------------------------------------------------------------------------

bool RZElementActorPC::Hourglass()
{
    // The after-image data is updated before the human's tick, so it advances even on ticks where
    // that returns false and the rest is skipped.
    mpSprite->UpdateSlowMotionData();
    if (!RZElementActorHuman::Hourglass())
        return false;
    // An invulnerable character regains one life point on each tick. On difficulty 0 it is one
    // point whenever the tick counter is a multiple of 100, such as 100, 200 and 300.
    if (RZElementsEngine::Get().IsInvulnerablePC() ||
        (RZElementsPlayerProfileManager::GetInstance().GetDifficulty() == 0 &&
         RZLevelEngine::Get().GetTickCounter() % 100 == 0))
        Heal(1, 0, nullptr);
    return true;
}

void RZElementActorPC::ExecuteImmediately(RZSequenceElement* pElement)
{
    RZElementActorHuman::ExecuteImmediately(pElement);
}

// ---- Skills, experience, health -----------------------------------------------------------------

void RZElementActorPC::AddExperience(RZtypeSkillHuman skill, int32_t slPoints)
{
    // Difficulty 0 doubles the points and 2 halves them, dropping the remainder: 5 becomes 10 or
    // 2, and a single point becomes 0 when halved. The campaign tally gets the scaled number too,
    // even if there is no fighter state.
    switch (RZElementsPlayerProfileManager::GetInstance().GetDifficulty())
    {
    case 0:
        slPoints *= 2;
        break;
    case 2:
        slPoints /= 2;
        break;
    default:
        break;
    }
    if (RZStateFighter* pFighter = GetFighterState())
        pFighter->ChangeExperience(skill, slPoints);
    RZElementsCampaign::Get().AddExperienceTally(slPoints);
}

void RZElementActorPC::AddSkill(RZtypeSkillHuman skill, int32_t slDelta)
{
    if (mpStateHuman == nullptr || skill >= RZSkill::kCount)
        return;
    // Skills stay between 0 and 7: 6 plus 3 gives 7, and 1 minus 4 gives 0. The value goes
    // straight to the state, because the character's own SetSkill() override does nothing.
    const int32_t slValue = std::clamp(mpStateHuman->maslSkills[skill] + slDelta, 0, 7);
    mpStateHuman->SetSkill(skill, slValue);
}

void RZElementActorPC::Heal(uint32_t ulLife, uint32_t ulStun, RZElement* pSource)
{
    // The dead are not healed. Hourglass() relies on this, as it calls Heal() without looking at
    // the character's health.
    if (IsDead())
        return;
    RZElementActorHuman::Heal(ulLife, ulStun, pSource);
}

void RZElementActorPC::Hurt(uint32_t ulLife, uint32_t ulStun, RZElementActorHuman* pAttacker, RZElementObject* pWeapon)
{
    if (IsDead())
        return;
    RZElementActorHuman::Hurt(ulLife, ulStun, pAttacker, pWeapon);
    // The life level is read after the base class has applied the damage, so the portrait and the
    // remark reflect the result: 11 while life is left, 12 at zero or below. Stun alone gives
    // remark 11 and leaves the portrait's life level untouched.
    if (ulLife > 0)
    {
        const int32_t slLife = mpStateHuman != nullptr ? mpStateHuman->mslLifePoints : 0;
        GetPortrait().SetLifeLevel(slLife);
        HeroSpeaking(slLife > 0 ? 11 : 12, 2, -1);
    }
    else if (ulStun > 0)
        HeroSpeaking(11, 2, -1);
    // A selected character that has passed out is deselected through a message rather than by
    // changing mbSelected here, so that the receivers can react as well.
    if (IsUnconscious() && mbSelected)
        ForwardPC(RZPCMessage::kUnselect, this);
}

// The base class does the actual killing first; the messages, comments and diary entry follow from
// it. The 20 points are taken from the tally directly, so difficulty does not scale them as it
// would in AddExperience().
void RZElementActorPC::Kill(RZElement* pKiller, RZElementObject* pWeapon)
{
    RZElementActorHuman::Kill(pKiller, pWeapon);
    ForwardPC(RZPCMessage::kUnselect, this);
    ForwardPC(21, this);
    FriendsGiveComments(false);
    RZElementsCampaign::Get().AddExperienceTally(-20);
    RZElementsGame::Get().AddTextToDiary(RZElementsLocalizedResources::Get().GetMenuText(kulDeathText));
}

// ---- Playing, selection, interface ------------------------------------------------------------

void RZElementActorPC::SetPlayable(bool bPlayable)
{
    mbPlayable = bPlayable;
    ForwardPC(bPlayable ? 11 : 12, this);
}

bool RZElementActorPC::IsSelectable() const { return mbPlayable && !IsOutOfOrder(); }

void RZElementActorPC::SetSelected(bool bSelected)
{
    mbSelected = bSelected;
    if (bSelected)
        GetPortrait().Select();
    else
        GetPortrait().Unselect();
}

bool RZElementActorPC::ShowSelection(const KWGeoBoundingBox2D& view, const KWGeoVector2D&)
{
    mbOutline = false;
    return mpSprite->IsOnScreen(view);
}

void RZElementActorPC::DisplayInterface(bool) { GetPortrait().Show(true); }

void RZElementActorPC::HideInterface(bool) { GetPortrait().Show(false); }

bool RZElementActorPC::IsInterfaceDisplayed() const { return GetPortrait().IsShown(); }

void RZElementActorPC::DisplaySkill(RZElementObject* pObject) { GetPortrait().DisplaySkill(pObject); }

void RZElementActorPC::DisplaySkill(RZtypeSkillHuman skill) { GetPortrait().DisplaySkill(skill); }

void RZElementActorPC::UnSelectObject(RZElementObject*) { GetPortrait().SelectObject(nullptr); }

void RZElementActorPC::RestituteObject(RZElementObject* pObject)
{
    GetPortrait().GetInventoryWidget().RestituteObject(pObject);
}

RZFrameDictionary* RZElementActorPC::GetCurrentDictionnary() const { return mpSprite->GetCurrentDictionary(); }

// Callers need no null test: a character without a portrait shares the static empty one. Since it
// is shared, nothing specific to one character may be kept in it.
RZElementsWidgetPortrait& RZElementActorPC::GetPortrait() const
{
    return mpPortrait != nullptr ? *mpPortrait : RZElementsWidgetPortrait::mNone;
}

// Counts down once per call and reports true a single time. Starting at 2, the calls return false,
// false, true, and then false for good, because -1 means that no countdown is running.
bool RZElementActorPC::IsReinforcementTime()
{
    if (mlReinforcementCountdown == -1)
        return false;
    if (mlReinforcementCountdown == 0)
    {
        mlReinforcementCountdown = -1;
        return true;
    }
    --mlReinforcementCountdown;
    return false;
}

// ---- Save section ---------------------------------------------------------------------------------

bool RZElementActorPC::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZElementActorPC"))
        return false;
    // A character the world made again without a campaign state gets one
    // here; the human's section fills it.
    if (file.IsReading() && mpStateHuman == nullptr)
    {
        mpStateHuman = new RZStateFighter;
        mbOwnsState = true;
    }
    if (!RZElementActorHuman::Serialize(file))
        return false;
    // The empty portrait is serialized as well, so the section has the same fields whether or not
    // the character has a real one.
    RZElementsWidgetPortrait& portrait = GetPortrait();
    if (!portrait.Serialize(file))
        return false;
    if (!Flag(file, mbPlayable) || !Value(file, mulBeamMeIndex) || !Value(file, mulEchoCountdown))
        return false;
    // Files of version 5 and older have no selection flag. Reading it from them would shift
    // everything behind it, so mbSelected keeps its current value there.
    if (file.GetVersion() > 5 && !Flag(file, mbSelected))
        return false;
    // Reading only ever shows the portrait. A stored false does not hide one that is already
    // visible.
    bool bShown = portrait.IsShown();
    if (!Flag(file, bShown))
        return false;
    if (file.IsReading() && bShown)
        portrait.Show(true);
    if (!Value(file, mptEcho.x) || !Value(file, mptEcho.y))
        return false;

    for (uint32_t ul = 0; ul < RZQuickAction::kSlots; ++ul)
        if (!Value(file, muwQuickActionReserved[ul]) || !Value(file, mulQuickActionKind[ul]) ||
            !Value(file, mulQuickActionParameter[ul]) || !Value(file, muwQuickActionCode[ul]) ||
            !RZSerializeElementPointer(file, mpQuickActionElement[ul]))
            return false;
    for (uint32_t ul = 0; ul < RZQuickAction::kSlots; ++ul)
        for (RZSequence** ppSequence : {&mpQuickActionSequence[ul], &mpQuickActionPostSeek[ul]})
        {
            // A flag in front of each sequence tells whether its data follows, since either one of
            // a slot may be missing.
            bool bHas = *ppSequence != nullptr;
            if (!Flag(file, bHas))
                return false;
            if (file.IsReading())
            {
                // The old sequence is freed before its replacement is stored. The new one is in
                // the slot before it is filled, so if loading fails the destructor still frees it.
                delete *ppSequence;
                *ppSequence = bHas ? new RZSequence : nullptr;
            }
            if (bHas && !(*ppSequence)->Serialize(file, true))
                return false;
        }

    // The playable state is stored a second time, and this copy only chooses the message sent
    // after reading. The interface thus learns of the state without a call to SetPlayable().
    bool bPlayable = mbPlayable;
    if (!Flag(file, bPlayable))
        return false;
    if (file.IsReading())
        ForwardPC(bPlayable ? 11 : 12, this);

    if (!Value(file, mulRescuedFighterID))
        return false;
    // An unknown profile is reported but does not stop the load. An id of 0 is no rescued
    // character and is not looked up.
    if (file.IsReading() && mulRescuedFighterID != 0 && mbOwnsState &&
        RZElementsProfileManager::GetInstance().GetFighterProfileForID(mulRescuedFighterID) == nullptr)
        KWError(false, __FILE__, __LINE__, "ACHTUNG : PC to rescue names fighter %u, which is no profile !",
                mulRescuedFighterID);
    if (!mpStateHuman->Serialize(file))
        return false;

    if (!SerializeReference(file, mpCarried, "a carried body that is not a human") ||
        !SerializeReference(file, mpCarrier, "a carrier that is not a human") ||
        !SerializeReference(file, mpGuard, "a guard that is not a human") ||
        !SerializeReference(file, mpAttackTarget, "an attack target that is not a human") ||
        !SerializeReference(file, mpAttackWeapon, "an attack weapon that is not an object"))
        return false;
    if (!Value(file, mlReinforcementCountdown) || !Value(file, mulPCIndex) ||
        !RZFastFindGrid::SerializeSectorPointer(file, &mpCoverSector) || !Value(file, mulSoldiersDetected))
        return false;
    // The field's type admits any human, so the soldier rule needs a test of its own. It applies
    // when writing too, so a guard of another kind makes the save fail.
    if (mpGuard != nullptr && !mpGuard->IsSoldier())
        return Refuse("a guard that is not a soldier");
    // The page belongs to the portrait, so it passes through a local and is handed back only on
    // reading.
    uint32_t ulPage = portrait.GetInventoryPage();
    if (!Value(file, ulPage))
        return false;
    if (file.IsReading())
        portrait.SetInventoryPage(ulPage);
    return true;
}
