/*
 * Runs a piece of scenery that switches between two configurations of masks, obstacles, sectors
 * and animation, such as a door that opens. A player character crossing the patch sector enters or
 * leaves the occupant list, and that calls Apply. Apply sets the target and starts the transition
 * animation, or goes straight to ApplyFinal, which swaps the objects and makes the target current.
 * Between the two calls mulTarget and mulCurrent differ, and other methods read that as a change
 * in progress. Objects are switched with the path finder's search thread stopped.
 */
#include "RZPatch.h"

#include <string>

#include "KWError.h"
#include "KWFile.h"
#include "KWThreadedInput.h"
#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZGlobalOptions.h"
#include "RZGreyZone.h"
#include "RZLevelElement.h"
#include "RZLevelEngine.h"
#include "RZLevelPathFinder.h"
#include "RZLevelScript.h"
#include "RZLevelSerialize.h"
#include "RZMask.h"
#include "RZSectorCover.h"
#include "RZSectorEdges.h"
#include "RZSectorMotion.h"
#include "RZSightObstacle.h"
#include "Toolbox.h"
#include "VMCore.h"

RZLevelElementFXFactory* RZLevelElementFXFactory::mpFactory = nullptr;
RZLevelElementFXFactory RZLevelElementFXFactory::mNone;

// ---- Script events ------------------------------------------------------------

void IPatchScript::Open()
{
    // Without a bound script there is no machine to call and the event is dropped.
    if (mpVMCore != nullptr)
        mpVMCore->Call("Open");
}

void IPatchScript::Close()
{
    if (mpVMCore != nullptr)
        mpVMCore->Call("Close");
}

// ---- Patch sector -------------------------------------------------------------

void RZSectorPatch::CreateBoundaryLines(KWList<RZLine*>& lines)
{
    RZCreateEdgeLines(*this, lines, [this](const KWGeoPoint2D& a, const KWGeoPoint2D& b) {
        RZLinePatch* pLine = new RZLinePatch;
        pLine->Create(a, b, nullptr);
        // The line copies the sector's active state of this moment; a later change of the sector's
        // flag does not reach it by itself.
        pLine->mbActive = mbActive;
        return static_cast<RZLine*>(pLine);
    });
}

// Only player characters count. One that ends up inside an active trigger enters and asks for
// configuration 1; in the other case the crossing is a leave, also when the trigger is switched
// off. The last occupant to go takes the patch back to configuration 0.
void RZSectorPatch::Cross(RZLevelElement* pElement)
{
    if (pElement == nullptr || !pElement->IsPlayerCharacter() || mpOwner == nullptr)
        return;
    RZPatch& patch = *mpOwner;
    if (patch.mbTriggerActive && IsInside(pElement))
    {
        patch.Enter(pElement);
        if (patch.mulCurrent == 0)
            patch.Apply(1, true);
        return;
    }
    patch.Leave(pElement);
    if (patch.mulCurrent != 0 && patch.GetFirstOccupant() == nullptr)
        patch.Apply(0, true);
}

// A patch with doors lets its first door choose the cursor; the fixed cursor and shadow are for
// patches without one.
void RZSectorPatch::MouseFocus(RZfocus focus, const RZPCList& selection)
{
    if (mpOwner != nullptr && mpOwner->mDoors.Size() > 0)
        return mpOwner->mDoors[0]->MouseFocus(focus, selection);
    KWThreadedInput::SetCursor(17, true);
    KWThreadedInput::muwShadowLevel = 40;
    KWThreadedInput::muwShadowColor = 0;
}

// ---- Patch ----------------------------------------------------------------------

RZPatch::RZPatch()
{
    mConfigurations.Resize(2);
    // Now that this class's virtual table is in place, so that the first
    // machine of the process installs the game's natives.
    InitializeExtensions();
}

RZPatch::~RZPatch() { delete mpSecondSector; }

bool RZPatch::InitializeStaticExtensions() { return RZLevelScript::Get().InitializeStaticExtensions(); }

// A record without points stands for no sector: it is read, so the stream stays in step, then
// deleted, and the caller gets null.
RZSectorPatch* RZPatch::ReadSector(KWFile& file, RZFastFindGrid* pGrid, RZtypeSector type, bool bActive)
{
    RZSectorPatch* pSector = new RZSectorPatch;
    pSector->mType = type;
    pSector->InitializeFromProtoStream(file, pGrid, false);
    if (pSector->Size() == 0)
    {
        delete pSector;
        return nullptr;
    }
    pSector->mpOwner = this;
    pSector->mbActive = bActive;
    return pSector;
}

void RZPatch::InitializeFromProtoStream(KWFile& file, RZFastFindGrid* pGrid, bool)
{
    uint8_t ubByte = 0;
    file.SerializeValue(ubByte);
    mbRealDoor = ubByte != 0;
    // The element's own data sits inside the patch record, so the element must exist before
    // reading can go on.
    mpElement = RZLevelElementFXFactory::Get().CreateElementFX(0);
    if (mpElement == nullptr)
        KWError(true, "RZpatch", __LINE__,
                "VERBOTEN : Patch record read without the scenery element reader (RZElementFX) installed !");
    mpElement->SetOwnerPatch(this);
    mpElement->InitializeFromProtoStream(file);

    ubByte = 0;
    file.SerializeValue(ubByte);
    mbTriggerActive = ubByte != 0;
    uint32_t ulPathChange = 0;
    file.SerializeValue(ulPathChange);
    // Zero means the patch changes no path, and then no area or layer follows. Other values are
    // shifted by one and halved: 1 and 2 give obstacle 0, 3 and 4 give obstacle 1.
    if (ulPathChange != 0)
    {
        mbPathChange = true;
        mulPathObstacle = (ulPathChange - 1) >> 1;
        file.SerializeValue(muwPathArea);
        file.SerializeValue(muwPathLayer);
    }
    int16_t swX = 0, swY = 0;
    file.SerializeValue(swX);
    file.SerializeValue(swY);
    mPosition = KWGeoPoint2D(swX, swY);
    uint16_t uwSector = kuwNoIndex;
    file.SerializeValue(uwSector);
    mpPositionSector = pGrid->LookUpSector(uwSector, 0, "Patch record");
    file.SerializeValue(muwLayer);
    ubByte = 0;
    file.SerializeValue(ubByte);
    // Stored the other way round: a zero byte makes the patch single-use.
    mbSingleUse = ubByte == 0;
    ubByte = 0;
    file.SerializeValue(ubByte);
    mbRestoreBackground = ubByte != 0;
    if (mbRestoreBackground)
        mpElement->InitializeBackgroundRestoration();
    file.SerializeValue(ubByte);
    uint32_t ulConfigurations = 0;
    // Read to keep the stream in step; the loop below takes two configurations whatever the count
    // says.
    file.SerializeValue(ulConfigurations);

    // The first and third sectors are patch sectors and the second is a motion map sector; all
    // three carry the mouse bit 0x40, which is why each also goes into the mouse list.
    static const RZtypeSector kSectorTypes[3] = {0x44, 0x42, 0x44};
    for (uint32_t ulConfiguration = 0; ulConfiguration < 2; ++ulConfiguration)
    {
        Configuration& configuration = mConfigurations[static_cast<int32_t>(ulConfiguration)];
        const bool bFirst = ulConfiguration == 0;
        uint32_t ulAnimation = kNoAnimation, ulTransition = kNoAnimation;
        file.SerializeValue(ulAnimation);
        file.SerializeValue(ulTransition);
        // An animation the element lacks is reported and treated as none, so ShowAnimation hides
        // the element and Apply skips the transition instead of asking for a missing one.
        if (ulAnimation >= kNoAnimation)
            ulAnimation = kNoAnimation;
        else if (!mpElement->HasAnimation(ulAnimation))
        {
            KWError(false, "RZpatch", __LINE__, "OJE : Patch does not have animation %d !",
                    static_cast<int32_t>(ulAnimation));
            ulAnimation = kNoAnimation;
        }
        if (ulTransition >= kNoAnimation)
            ulTransition = kNoAnimation;
        else if (!mpElement->HasAnimation(ulTransition))
        {
            KWError(false, "RZpatch", __LINE__, "OJE : Patch does not have transition animation %d !",
                    static_cast<int32_t>(ulTransition));
            ulTransition = kNoAnimation;
        }
        configuration.mulAnimation = ulAnimation;
        configuration.mulTransition = ulTransition;

        uint16_t uwCount = 0;
        file.SerializeValue(uwCount);
        // The 4 is the size of one entry, a 16-bit layer and a 16-bit index; the obstacle list
        // below stores an index alone, hence 2.
        RZFastFindGrid::CheckCount(file, uwCount, 4, "Patch mask list");
        if (uwCount > 0)
            pGrid->RequireChunk(RZFastFindGrid::kChunkMask, "Patch record");
        for (uint32_t ul = 0; ul < uwCount; ++ul)
        {
            uint16_t uwMaskLayer = 0, uwIndex = 0;
            file.SerializeValue(uwMaskLayer);
            file.SerializeValue(uwIndex);
            RZMask* pMask = pGrid->GetMaskTemp(uwMaskLayer, uwIndex);
            // Configuration 0 starts in force and configuration 1 off. A mask named by both ends
            // up off after reading, because the second pass writes last.
            pMask->mbActive = bFirst;
            configuration.mMasks.InsertLast(pMask);
        }
        uwCount = 0;
        file.SerializeValue(uwCount);
        RZFastFindGrid::CheckCount(file, uwCount, 2, "Patch obstacle list");
        if (uwCount > 0)
            pGrid->RequireChunk(RZFastFindGrid::kChunkSight, "Patch record");
        for (uint32_t ul = 0; ul < uwCount; ++ul)
        {
            uint16_t uwIndex = 0;
            file.SerializeValue(uwIndex);
            RZSightObstacle* pObstacle = pGrid->GetObstacleTemp(0, uwIndex);
            pObstacle->mbActive = bFirst;
            configuration.mObstacles.InsertLast(pObstacle);
        }
        for (RZtypeSector type : kSectorTypes)
            if (RZSectorPatch* pSector = ReadSector(file, pGrid, type, bFirst))
            {
                configuration.mMouseSectors.InsertLast(pSector);
                configuration.mSectors.InsertLast(pSector);
            }
    }

    if (!mbRealDoor)
    {
        // Both sectors carry the patch and boundary-line bits; 0x184 adds the special patch bit
        // 0x100. They start active because they belong to neither configuration.
        mpTriggerSector = ReadSector(file, pGrid, 0x184, true);
        mpSecondSector = ReadSector(file, pGrid, 0x84, true);
    }
    mbSwapsDoorRights = false;
    if (mbRealDoor)
        mbOwnsDoors = true;
    else
    {
        ubByte = 0;
        file.SerializeValue(ubByte);
        mbOwnsDoors = ubByte != 0;
    }
    uint16_t uwDoors = 0;
    file.SerializeValue(uwDoors);
    RZFastFindGrid::CheckCount(file, uwDoors, 2, "Patch door list");
    const KWArray<RZGate*>& gates = pGrid->GetGateTable();
    for (uint32_t ul = 0; ul < uwDoors; ++ul)
    {
        uint16_t uwIndex = 0;
        file.SerializeValue(uwIndex);
        RZGate* pGate = uwIndex < gates.GetSize() ? gates.Get(uwIndex) : nullptr;
        if (pGate == nullptr || pGate->mulKind != RZGate::kDoor)
            KWError(true, "RZpatch", __LINE__, "VERBOTEN : Patch record names door %u, which is not a door of this level.",
                    static_cast<uint32_t>(uwIndex));
        RZDoor* pDoor = static_cast<RZDoor*>(pGate);
        // Only an owning patch writes itself into the door; otherwise the door is listed here and
        // keeps the patch it had.
        if (mbOwnsDoors)
            pDoor->mpPatch = this;
        mDoors.InsertLast(pDoor);
    }
    // The layer comes a second time in the record and replaces the one read earlier.
    file.SerializeValue(muwLayer);

    if (mbRealDoor)
    {
        uint32_t ulZones = 0;
        file.SerializeValue(ulZones);
        RZFastFindGrid::CheckCount(file, ulZones, 6, "Patch look-zone list");
        for (uint32_t ul = 0; ul < ulZones; ++ul)
        {
            RZSectorLookZone* pZone = new RZSectorLookZone;
            pZone->InitializeFromProtoStream(file, pGrid, false);
            // Area and layer are read before the test for an empty zone, since they follow in the
            // record either way.
            uint16_t uwArea = kuwNoIndex, uwZoneLayer = 0;
            file.SerializeValue(uwArea);
            file.SerializeValue(uwZoneLayer);
            if (pZone->Size() == 0)
            {
                delete pZone;
                continue;
            }
            // Kept by the grid's sector table from here on, whatever the lookup finds.
            pGrid->StoreSector(pZone);
            pZone->AssociateMotionArea(pGrid->LookUpMotionArea(uwArea, "Patch look-zone record"));
            pZone->muwLayer = uwZoneLayer;
            pGrid->AddSector(pZone, uwZoneLayer, true);
            pGrid->AddSectorLines(pZone, uwZoneLayer, true);
            mLookZones.InsertLast(pZone);
        }
    }

    ubByte = 0;
    file.SerializeValue(ubByte);
    if (ubByte != 0)
    {
        // The class name is read even with scripts off, so that the bytes are consumed. The
        // machine and the script flag are set only after the binding succeeds, and script events
        // and saved script variables depend on them.
        std::string strClass;
        Toolbox::SerializeString(file, strClass);
        if (strClass.empty())
            KWError(true, "RZpatch", __LINE__, "Script error: a scripted object had no valid script class name.");
        if (gGlobalOptions.mbScripts)
        {
            if (!Bind(strClass))
                KWError(true, "RZpatch", __LINE__, "Script error: a scripted object had no valid script class name.");
            mbHasScript = true;
            mpVMCore = this;
        }
    }
    ShowAnimation(mConfigurations[0]);
}

void RZPatch::ShowAnimation(const Configuration& configuration)
{
    if (configuration.mulAnimation == kNoAnimation)
        mpElement->SetVisible(false);
    else
    {
        mpElement->SetVisible(true);
        mpElement->ForceAnimation(configuration.mulAnimation, false);
    }
}

// Starts a change of configuration. Without a transition animation the change is complete on
// return; with one, mulTarget is already 1 while mulCurrent stays 0 until ApplyFinal runs. The
// first test compares with mulCurrent, so a request for the configuration still in force is
// dropped even during a transition away from it.
void RZPatch::Apply(uint32_t ulConfiguration, bool bNotify)
{
    // Scripts may ask any number: only the two configurations exist.
    if (ulConfiguration == mulCurrent || ulConfiguration > 1)
        return;
    mulTarget = ulConfiguration;
    SwapBackground(ulConfiguration);
    const Configuration& configuration = mConfigurations[static_cast<int32_t>(ulConfiguration)];
    if (configuration.mulTransition == kNoAnimation)
    {
        mpElement->SetVisible(false);
        ApplyFinal(false);
    }
    else
    {
        mpElement->SetVisible(true);
        mpElement->ForceAnimation(configuration.mulTransition, true);
    }
    // The look zones follow the door only when a grey zone is assigned; AssignGreyZone catches up
    // for a patch that was opened before.
    if (mpGreyZone != nullptr)
    {
        if (ulConfiguration == 1)
            mpGreyZone->OpenDoor();
        else
            mpGreyZone->CloseDoor();
        for (int32_t sl = 0; sl < mLookZones.Size(); ++sl)
            mLookZones[sl]->SetDoorOpen(ulConfiguration == 1);
    }
    // The script hears of the change last. Without a transition it finds the new configuration in
    // force, with one it finds mulCurrent still at the old value.
    if (bNotify && mbHasScript)
    {
        if (ulConfiguration == 1)
            Open();
        else
            Close();
    }
}

// Completes the change to mulTarget. mulCurrent must be written last, because SwapObjects reads it
// to know which configuration to switch off. A single-use patch loses its trigger here, so a later
// entry no longer sets it off.
void RZPatch::ApplyFinal(bool bFlag)
{
    SwapDoors(mulTarget);
    SwapBackground(mulTarget);
    SwapObjects(mulTarget, bFlag);
    ShowAnimation(mConfigurations[static_cast<int32_t>(mulTarget)]);
    if (mbSingleUse)
        mbTriggerActive = false;
    mulCurrent = mulTarget;
}

// Only flips the active flags and leaves the lists alone. The callers stop the search thread
// around it, as the path finder reads the same objects.
void RZPatch::SetActive(const Configuration& configuration, bool bActive)
{
    for (int32_t sl = 0; sl < configuration.mMasks.Size(); ++sl)
        configuration.mMasks.Get(sl)->mbActive = bActive;
    for (int32_t sl = 0; sl < configuration.mObstacles.Size(); ++sl)
        configuration.mObstacles.Get(sl)->mbActive = bActive;
    for (int32_t sl = 0; sl < configuration.mSectors.Size(); ++sl)
        configuration.mSectors.Get(sl)->mbActive = bActive;
    for (int32_t sl = 0; sl < configuration.mLines.Size(); ++sl)
        configuration.mLines.Get(sl)->mbActive = bActive;
}

void RZPatch::SwapObjects(uint32_t ulConfiguration, bool bFlag)
{
    // The path finder's search thread reads these objects: it waits while
    // they change and while the graph follows them.
    RZLevelPathFinder& pathFinder = RZLevelPathFinder::Get();
    pathFinder.StopSearchThread();
    // Off comes before on: an object listed in both configurations is switched off and then on
    // again, and so stays in force.
    SetActive(mConfigurations[static_cast<int32_t>(mulCurrent)], false);
    SetActive(mConfigurations[static_cast<int32_t>(ulConfiguration)], true);
    if (mbPathChange)
        RZLevelEngine::Get().PerformPathFinderStateChange(muwPathLayer, muwPathArea, mulPathObstacle, !bFlag);
    pathFinder.StartSearchThread();
}

void RZPatch::SwapDoors(uint32_t)
{
    if (!mbSwapsDoorRights)
        return;
    for (int32_t sl = 0; sl < mDoors.Size(); ++sl)
        mDoors[sl]->SwapRightsPatch();
}

// Configuration 0 brings back the saved background; configuration 1 paints its transition sprite
// into the map.
void RZPatch::SwapBackground(uint32_t ulConfiguration)
{
    if (!mbRestoreBackground)
        return;
    if (ulConfiguration == 0)
    {
        mpElement->RestoreBackground();
        RZLevelEngine::Get().InvalidateBackground();
        return;
    }
    // Painting needs the element set to the transition animation, so the sprite it was showing is
    // remembered and put back afterwards.
    uint32_t ulRow = 0, ulFrame = 0;
    mpElement->GetCurrentSprite(ulRow, ulFrame);
    mpElement->ForceAnimation(mConfigurations[static_cast<int32_t>(ulConfiguration)].mulTransition, true);
    mpElement->BlitToMap();
    mpElement->SetCurrentSprite(ulRow, ulFrame);
}

// Returns to configuration 0 at once, without playing a transition, calling the script or telling
// the grey zone.
void RZPatch::ForceReset()
{
    const uint32_t ulOld = mulCurrent;
    if (ulOld != 0)
    {
        SwapBackground(0);
        if (mConfigurations[0].mulTransition == kNoAnimation)
            SwapDoors(0);
    }
    // The objects of the configuration left go off before configuration 0's
    // come on, so that nothing of the old one stays in force.
    SwapObjects(0, true);
    mulCurrent = mulTarget = 0;
    mpElement->RestoreBackground();
    ShowAnimation(mConfigurations[0]);
}

// Switches off the trigger, the picture and the objects of both configurations, but leaves
// mulCurrent as it is. A later Apply to the other configuration would switch that one's objects on
// again.
void RZPatch::Deactivate()
{
    mbTriggerActive = false;
    mpElement->SetVisible(false);
    RZLevelPathFinder& pathFinder = RZLevelPathFinder::Get();
    pathFinder.StopSearchThread();
    SetActive(mConfigurations[0], false);
    SetActive(mConfigurations[1], false);
    pathFinder.StartSearchThread();
}

// The flag goes to each listed door, whether or not the patch owns it; keys and rights below
// spread in the same way.
void RZPatch::SetLocked(bool bLocked)
{
    mbLocked = bLocked;
    for (int32_t sl = 0; sl < mDoors.Size(); ++sl)
        mDoors[sl]->mbLocked = bLocked;
}

void RZPatch::SetKey(const RZLevelProfileObject* pKey)
{
    for (int32_t sl = 0; sl < mDoors.Size(); ++sl)
        mDoors[sl]->SetKey(pKey);
}

void RZPatch::SetDoorAuthorizations(uint32_t ulRights)
{
    for (int32_t sl = 0; sl < mDoors.Size(); ++sl)
        mDoors[sl]->mulRights = ulRights;
}

// Apply informs only the zone assigned at that time, so a zone that arrives when configuration 1
// is already in force is told here that the door is open.
void RZPatch::AssignGreyZone(RZGreyZone* pZone)
{
    mpGreyZone = pZone;
    if (mulCurrent != 1 || pZone == nullptr)
        return;
    pZone->OpenDoor();
    for (int32_t sl = 0; sl < mLookZones.Size(); ++sl)
        mLookZones[sl]->SetDoorOpen(true);
}

bool RZPatch::IsKnownGreyZone() const { return mpGreyZone != nullptr && mpGreyZone->mbKnown; }

RZSector* RZPatch::GetOpenDoorSector() const { return mpElement != nullptr ? mpElement->GetSector() : nullptr; }

const KWArray<RZSector*>* RZPatch::GetMouseSectors() const
{
    // While a change is in progress neither configuration's sectors are offered, and the caller
    // must cope with null.
    if (mulTarget != mulCurrent)
        return nullptr;
    return &mConfigurations.Get(static_cast<int32_t>(mulCurrent)).mMouseSectors;
}

RZLevelElement* RZPatch::GetFirstOccupant() const { return mOccupants.Size() > 0 ? mOccupants.Get(0) : nullptr; }

// Newcomers go to the front, so GetFirstOccupant gives the latest one. A body carried by a player
// character enters right after its carrier and ends up in front of it. A second entry is reported
// and not listed twice.
void RZPatch::Enter(RZLevelElement* pElement)
{
    if (mOccupants.Find(pElement, true) >= 0)
        KWError(false, "RZpatch", __LINE__, "VERBOTEN : Actor entering a patch sector twice !");
    else
        mOccupants.InsertFirst(pElement);
    if (pElement->IsPlayerCharacter())
        if (RZLevelElement* pBody = pElement->GetCarried())
            Enter(pBody);
}

// Takes along only what is carried at this moment. A body put down inside stays in the list, and
// while it does, Cross does not go back to configuration 0.
void RZPatch::Leave(RZLevelElement* pElement)
{
    const int32_t slIndex = mOccupants.Find(pElement, true);
    if (slIndex < 0)
        KWError(false, "RZpatch", __LINE__, "VERBOTEN : Actor leaving a script sector he hadn't entered !");
    else
        mOccupants.Delete(slIndex);
    if (pElement->IsPlayerCharacter())
        if (RZLevelElement* pBody = pElement->GetCarried())
            Leave(pBody);
}

namespace
{
// A flag travels as one byte, and a value other than 0 reads as true. On failure the flag keeps
// its old value.
bool SerializeFlag(KWFile& file, bool& bValue)
{
    uint8_t ubValue = bValue ? 1 : 0;
    if (!RZSerializeField(file, ubValue, "RZpatch"))
        return false;
    bValue = ubValue != 0;
    return true;
}
}  // namespace

// Saves and restores through the same sequence of fields, so their order is the file format. A
// failure returns at once and leaves the fields read so far changed.
bool RZPatch::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZPatch"))
        return false;
    if (!SerializeFlag(file, mbTriggerActive) || !SerializeFlag(file, mbLocked) || !SerializeFlag(file, mbShownAsDoor) ||
        !SerializeFlag(file, mbGreyed))
        return false;
    RZLevelEngine& engine = RZLevelEngine::Get();
    uint32_t ulCount = mOccupants.GetSize();
    if (!RZSerializeField(file, ulCount, "RZpatch"))
        return false;
    if (file.IsReading())
    {
        mOccupants.Clear();
        // Each reference takes four bytes: a count beyond the file is broken.
        if (ulCount > (file.GetSize() - file.GetPosition()) / 4)
        {
            KWError(false, "RZpatch", __LINE__, "Serialize failed reason is %s", "occupant count beyond the file");
            return false;
        }
        for (uint32_t ul = 0; ul < ulCount; ++ul)
        {
            RZLevelElement* pOccupant = nullptr;
            if (!engine.SerializeElementPointer(file, pOccupant))
                return false;
            // Appending keeps the saved order, and with it the first occupant.
            mOccupants.InsertLast(pOccupant);
        }
    }
    else
        for (int32_t sl = 0; sl < mOccupants.Size(); ++sl)
        {
            RZLevelElement* pOccupant = mOccupants[sl];
            if (!engine.SerializeElementPointer(file, pOccupant))
                return false;
        }
    // The trigger flag stands in the record twice; when reading, this value replaces the earlier
    // one.
    if (!SerializeFlag(file, mbTriggerActive))
        return false;
    // Read into locals, because mulCurrent must still name the old configuration when ApplyFinal
    // switches its objects off below.
    uint32_t ulCurrent = mulCurrent, ulTarget = mulTarget;
    if (!RZSerializeField(file, ulCurrent, "RZpatch") || !RZSerializeField(file, ulTarget, "RZpatch"))
        return false;
    // Both values index the two configurations, so a larger one is refused before it is used.
    if (file.IsReading() && (ulCurrent > 1 || ulTarget > 1))
    {
        KWError(false, "RZpatch", __LINE__, "Serialize failed reason is %s", "configuration beyond the two of a patch");
        return false;
    }
    if (!mpElement->Serialize(file))
        return false;
    if (!engine.SerializeElementPointer(file, mpUser))
        return false;
    // Script variables are in the stream only from version 17 on and only for a patch with a bound
    // script, so saving and loading need the same script setting.
    if (file.GetVersion() >= 17 && gGlobalOptions.mbScripts && mbHasScript && !SerializeMemberVariable(file))
        return false;
    if (file.IsReading())
    {
        // Rebuilds the saved state by replaying it. With current 1 and target 0 saved and a patch
        // at 0, ApplyFinal first puts configuration 1 in force, then Apply starts the way back to
        // 0 from the beginning, including the script event.
        if (ulCurrent != mulCurrent)
        {
            mulTarget = ulCurrent;
            ApplyFinal(false);
        }
        if (ulTarget != ulCurrent)
            Apply(ulTarget, true);
    }
    return true;
}
