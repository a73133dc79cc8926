/*
 * Keeps the registry of elements that scripts address and converts between script indices, handles
 * and live objects. The element array gives each index its meaning, while a map beside it counts
 * how often an element stands in the array; both have to change together, which Count takes care
 * of. Handles come from the registry in VMCore and carry a kind, so resolving needs the same kind
 * and pointer type as registering. Level objects such as doors, patches and lights are looked up
 * in the tables of the engine's grid. Handle 0 and index -1 stand for none, and ClearStatics
 * empties the shared state when a world goes.
 */
#include "RZScript.h"

#include "KWError.h"
#include "RZElementActorNPC.h"
#include "RZElementMobile.h"
#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZHikingGuide.h"
#include "RZLine.h"
#include "RZPatch.h"
#include "RZPoint.h"
#include "RZSectorBuilding.h"
#include "RZSectorMaterial.h"
#include "RZSequence.h"
#include "RZSound.h"
#include "RZSoundSource.h"
#include "VMCore.h"

void* RZScript::pScriptThis = nullptr;
RZSequence* RZScript::mpSequence = nullptr;
uint32_t RZScript::mulSequenceLevel = 0;
uint32_t RZScript::mulNumberOf = 0;
// The position in this array is the script index; null entries hold a place without an element.
KWArray<RZElement*> RZScript::marrayElementsScript;
// These points are owned here: StoreLocation takes them over and ClearStatics deletes them.
KWList<RZPointScript*> RZScript::mlistLocationStorage;
KWList<RZElement*> RZScript::mlistMovingActors;
KWList<RZLocation> RZScript::mlistMotionTargets;
KWArray<std::string> RZScript::marrayString;
KWListUnique<RZElementActorNPC*> RZScript::mlistRecentlySeenSoldiers;
// The last sound source handle given out, answered again while the sound engine is not running.
uint32_t RZScript::mulLastSoundSource = 0;
// Keyed by the element's RZLevelElement address; the value holds the typed pointer and the number
// of array positions it fills.
std::unordered_map<const void*, std::pair<RZElement*, uint32_t>> RZScript::mmapRegistered;

namespace
{
const char* const kSource = "RZScript";

VMHandleRegistry& Handles() { return VMCore::mHandleRegistry; }

// The mission's level geometry; null before a world exists.
const RZFastFindGrid* Grid() { return RZScript::mpEngine != nullptr ? &RZScript::mpEngine->mFastFindGrid : nullptr; }

// The index's entry of a grid table, null when outside it.
template <class T>
T* At(const KWArray<T*>* pTable, int32_t slIndex)
{
    // A null entry inside the table comes back like an index outside it, so callers need one test
    // for both. A table of 3 accepts 0 to 2.
    if (pTable == nullptr || slIndex < 0 || slIndex >= pTable->Size())
        return nullptr;
    return pTable->Get(slIndex);
}

template <class T>
int32_t PositionIn(const KWArray<T*>* pTable, const T* pObject)
{
    // Accepting null for either argument lets callers pass on a failed handle or an absent grid
    // and still get -1.
    if (pTable == nullptr || pObject == nullptr)
        return -1;
    return pTable->Find(const_cast<T*>(pObject), true);
}

// The sound engine, while it runs.
RZSound* ActiveSound()
{
    // All conditions are tested here so that callers can use the source manager without tests of
    // their own.
    RZSound* pSound = RZScript::mpEngine != nullptr ? RZScript::mpEngine->mpSound : nullptr;
    return pSound != nullptr && pSound->mbActive && pSound->mpSourceManager != nullptr ? pSound : nullptr;
}
}  // namespace

// The recording state is static, so constructing a script object also discards a sequence that
// another one has open.
RZScript::RZScript() { ResetRecording(); }

// ---- Registry ------------------------------------------------------------------------

void RZScript::Count(RZElement* pElement, int32_t slDelta)
{
    // Null placeholders in the array are not counted.
    if (pElement == nullptr)
        return;
    // The base address can differ from the RZElement address, and a void pointer loses that
    // difference. Handles are made from the same base pointer, so the cast must match GetHandle.
    const void* pKey = static_cast<const RZLevelElement*>(pElement);
    auto it = mmapRegistered.find(pKey);
    // An element standing at indices 2 and 5 has a count of 2; overwriting one place leaves 1 and
    // it can still be found. The entry goes when the count reaches 0.
    if (slDelta > 0)
    {
        if (it == mmapRegistered.end())
            mmapRegistered.emplace(pKey, std::make_pair(pElement, 1u));
        else
            ++it->second.second;
    }
    else if (it != mmapRegistered.end() && --it->second.second == 0)
        mmapRegistered.erase(it);
}

// Adding an element again gives it a second index and raises its count. A null takes up an index
// as well, but has no count.
bool RZScript::AddElement(RZElement* pElement)
{
    marrayElementsScript.InsertLast(pElement);
    Count(pElement, 1);
    return true;
}

void RZScript::RemoveElement(RZElement* pElement)
{
    if (pElement == nullptr)
        return;
    const int32_t sl = marrayElementsScript.Find(pElement, true);
    // Leaving before Count keeps the tally right for an element that is not in the array. A call
    // takes away one position and one count, so an element entered twice stays registered.
    if (sl == -1)
        return;
    marrayElementsScript.Delete(sl);
    Count(pElement, -1);
}

bool RZScript::UpdateElement(RZElement* pElement, uint32_t ulIndex)
{
    // The limit has to come before the cast and the loop, since the array is filled up to the
    // index whatever its size.
    if (ulIndex > kulMaxScriptIndex)
        return false;
    const int32_t slIndex = static_cast<int32_t>(ulIndex);
    // With 2 entries and index 4, nulls are added at 2, 3 and 4, and the last one is then
    // replaced.
    while (marrayElementsScript.Size() <= slIndex)
        marrayElementsScript.InsertLast(nullptr);
    // The old occupant gives up its count before it is overwritten, while its pointer is still at
    // hand. Putting the same element back lowers its count and raises it again.
    Count(marrayElementsScript.Get(slIndex), -1);
    marrayElementsScript.Set(pElement, slIndex);
    Count(pElement, 1);
    return true;
}

RZElement* RZScript::GetElement(uint32_t ulHandle)
{
    const void* pObject = Handles().Resolve(ulHandle, kHandleElement);
    if (pObject == nullptr)
        return nullptr;
    // The resolved address serves only as a key here. The map confirms that the element is still
    // registered and supplies the properly typed pointer, so a handle whose element was removed
    // from the array gives null.
    const auto it = mmapRegistered.find(pObject);
    return it != mmapRegistered.end() ? it->second.first : nullptr;
}

uint32_t RZScript::GetHandle(const RZElement* pElement)
{
    return pElement != nullptr ? Handles().GetHandle(static_cast<const RZLevelElement*>(pElement)) : 0;
}

uint32_t RZScript::GetElementIndex(const RZElement* pElement)
{
    if (pElement == nullptr)
        return 0xFFFFFFFFu;
    // A missing element gives 0xFFFFFFFF, which is -1 seen as unsigned.
    const int32_t sl = marrayElementsScript.Find(const_cast<RZElement*>(pElement), true);
    return sl == -1 ? 0xFFFFFFFFu : static_cast<uint32_t>(sl);
}

RZObjectScript* RZScript::GetLocation(uint32_t ulHandle)
{
    // Serves handles from both StoreLocation and GetLocationScript, which register the same kind
    // with the same pointer type.
    return Handles().Resolve<RZObjectScript>(ulHandle, kHandleLocation);
}

uint32_t RZScript::StoreLocation(RZPointScript* pPoint)
{
    if (pPoint == nullptr)
        return 0;
    // Ownership passes to the storage list, so the caller must not delete the point. It is
    // registered as RZObjectScript because GetLocation resolves to that type.
    mlistLocationStorage.InsertLast(pPoint);
    return Handles().Register(static_cast<RZObjectScript*>(pPoint), kHandleLocation);
}

void RZScript::ResetRecording()
{
    // Deleting null does nothing, so this also works with no recording open, as at construction.
    delete mpSequence;
    mpSequence = nullptr;
    mulSequenceLevel = 0;
    mulNumberOf = 0;
}

void RZScript::ClearStatics()
{
    // Array and map are emptied together without going through Count; the elements themselves are
    // not deleted.
    marrayElementsScript.Clear();
    mmapRegistered.clear();
    marrayString.Clear();
    for (int32_t sl = 0; sl < mlistLocationStorage.Size(); ++sl)
    {
        RZPointScript* pPoint = mlistLocationStorage.Get(sl);
        // The handle is withdrawn before the point is deleted, so the registry does not keep the
        // address of freed memory. The cast repeats the one used when registering.
        Handles().Unregister(static_cast<RZObjectScript*>(pPoint));
        delete pPoint;
    }
    mlistLocationStorage.Clear();
    mlistMotionTargets.Clear();
    mlistMovingActors.Clear();
    mlistRecentlySeenSoldiers.Clear();
    mulLastSoundSource = 0;
    // A recording still open names elements of the world that goes.
    ResetRecording();
}

// ---- Index to handle ----------------------------------------------------------------------

uint32_t RZScript::GetActorScript(int32_t slIndex)
{
    // -1 is the script's way to say no actor and is answered without an error report.
    if (slIndex == -1)
        return 0;
    const int32_t slCount = marrayElementsScript.Size();
    if (slIndex >= 0 && slIndex < slCount)
        return GetHandle(marrayElementsScript.Get(slIndex));
    // Indices past the registry go on into the engine's mobiles: with 10 registered entries, index
    // 12 means mobile 2. These numbers shift when the registry grows, so an index should not be
    // kept across such a change.
    if (slIndex >= slCount && mpEngine != nullptr && slIndex - slCount < mpEngine->marrayMobiles.Size())
        return GetHandle(mpEngine->marrayMobiles.Get(slIndex - slCount));
    KWError(false, kSource, __LINE__, "Script Error: Trying to access an invalid actor ID.");
    return 0;
}

uint32_t RZScript::GetDoorScript(int32_t slIndex)
{
    if (slIndex == -1)
        return 0;
    const RZFastFindGrid* pGrid = Grid();
    // A door's index is its gate id; passages and jump gates are no doors.
    RZGate* pGate = At(pGrid != nullptr ? &pGrid->GetGateTable() : nullptr, slIndex);
    if (pGate == nullptr || pGate->mulKind != RZGate::kDoor)
    {
        KWError(false, kSource, __LINE__, "Script Error: Trying to acces an invalid gate ID.");
        return 0;
    }
    // The downcast is unchecked and rests on the kind test above.
    return Handles().Register(static_cast<RZDoor*>(pGate), kHandleDoor);
}

uint32_t RZScript::GetPatchScript(int32_t slIndex)
{
    if (slIndex == -1)
        return 0;
    const RZFastFindGrid* pGrid = Grid();
    RZPatch* pPatch = At(pGrid != nullptr ? &pGrid->GetPatchTable() : nullptr, slIndex);
    if (pPatch == nullptr)
    {
        KWError(false, kSource, __LINE__, "Script Error: Trying to acces an invalid Patch ID.");
        return 0;
    }
    return Handles().Register(pPatch, kHandlePatch);
}

uint32_t RZScript::GetLocationScript(int32_t slIndex)
{
    if (slIndex == -1)
        return 0;
    const RZFastFindGrid* pGrid = Grid();
    RZObjectScript* pObject = At(pGrid != nullptr ? &pGrid->GetScriptObjectTable() : nullptr, slIndex);
    if (pObject == nullptr)
    {
        KWError(false, kSource, __LINE__, "Script Error: Trying to acces an invalid location ID.");
        return 0;
    }
    return Handles().Register(pObject, kHandleLocation);
}

uint32_t RZScript::GetSoundSourceScript(int32_t slIndex)
{
    RZSound* pSound = ActiveSound();
    // With the sound engine off, the previous handle is returned and the index is not looked at.
    if (pSound == nullptr)
        return mulLastSoundSource;
    const KWArray<RZSoundSource*>& sources = pSound->mpSourceManager->GetSources();
    RZSoundSource* pSource = At(&sources, slIndex);
    // A failed lookup also forgets the remembered handle, so a later call with sound off gives 0
    // and not an older source.
    if (pSource == nullptr)
    {
        KWError(false, kSource, __LINE__, "Trying to get a sound source that has already been destroyed !");
        mulLastSoundSource = 0;
        return 0;
    }
    // A source unregisters itself when it is deleted.
    mulLastSoundSource = Handles().Register(pSource, kHandleSoundSource);
    return mulLastSoundSource;
}

uint32_t RZScript::GetBuildingScript(int32_t slIndex)
{
    const RZFastFindGrid* pGrid = Grid();
    RZSector* pSector = At(pGrid != nullptr ? &pGrid->GetBuildingTable() : nullptr, slIndex);
    // Unlike for doors or patches, -1 has no quiet exit here: the table lookup rejects it and it
    // is reported as invalid.
    if (pSector == nullptr)
    {
        KWError(false, kSource, __LINE__, "Script Error: Trying to access an invalid building ID.");
        return 0;
    }
    // The table holds only buildings and their elevators.
    return Handles().Register(static_cast<RZSectorBuilding*>(pSector), kHandleBuilding);
}

uint32_t RZScript::GetWayScript(int32_t slIndex)
{
    if (slIndex == -1)
        return 0;
    // Ways belong to the hiking guide and not to the grid, so this asks the engine directly.
    RZwaypointArray* pPath = mpEngine != nullptr ? mpEngine->mHikingGuide.GetPath(slIndex) : nullptr;
    if (pPath == nullptr)
    {
        KWError(false, kSource, __LINE__, "Script Error: Trying to access an invalid way ID.");
        return 0;
    }
    return Handles().Register(pPath, kHandleWay);
}

uint32_t RZScript::GetLightZone2Script(int32_t slIndex)
{
    const RZFastFindGrid* pGrid = Grid();
    RZSector* pSector = At(pGrid != nullptr ? &pGrid->GetLightTable() : nullptr, slIndex);
    if (pSector == nullptr)
    {
        KWError(false, kSource, __LINE__, "Script Error: Trying to access an invalid lightzone ID.");
        return 0;
    }
    // The table stores plain sectors; the cast relies on its entries being lights, and
    // GetLightZone2Index resolves to the same type.
    return Handles().Register(static_cast<RZSectorLight*>(pSector), kHandleLightZone);
}

// ---- Handle to index -------------------------------------------------------------------------

int32_t RZScript::GetActorIndex(uint32_t ulHandle)
{
    const void* pObject = Handles().Resolve(ulHandle, kHandleElement);
    if (pObject == nullptr)
        return -1;
    // The registry comes first, so a mobile that is also registered gets its registry index and
    // not one behind it.
    if (const auto it = mmapRegistered.find(pObject); it != mmapRegistered.end())
        return marrayElementsScript.Find(it->second.first, true);
    if (mpEngine == nullptr)
        return -1;
    // An unregistered mobile counts on behind the registry.
    const KWArray<RZElementMobile*>& mobiles = mpEngine->marrayMobiles;
    // Mirrors GetActorScript: with 10 registered entries, mobile 2 gives 12. Both sides are
    // compared as RZLevelElement addresses, the form in which handles are made.
    for (int32_t sl = 0; sl < mobiles.Size(); ++sl)
        if (static_cast<const RZLevelElement*>(mobiles.Get(sl)) == pObject)
            return marrayElementsScript.Size() + sl;
    return -1;
}

int32_t RZScript::GetDoorIndex(uint32_t ulHandle)
{
    RZDoor* pDoor = Handles().Resolve<RZDoor>(ulHandle, kHandleDoor);
    const RZFastFindGrid* pGrid = Grid();
    // The door is converted to its RZGate base before the search, since the table holds gates. An
    // unresolved handle gives -1 without a report.
    return PositionIn<RZGate>(pGrid != nullptr ? &pGrid->GetGateTable() : nullptr, pDoor);
}

int32_t RZScript::GetPatchIndex(uint32_t ulHandle)
{
    RZPatch* pPatch = Handles().Resolve<RZPatch>(ulHandle, kHandlePatch);
    const RZFastFindGrid* pGrid = Grid();
    return PositionIn<RZPatch>(pGrid != nullptr ? &pGrid->GetPatchTable() : nullptr, pPatch);
}

int32_t RZScript::GetLocationIndex(uint32_t ulHandle)
{
    RZObjectScript* pObject = GetLocation(ulHandle);
    const RZFastFindGrid* pGrid = Grid();
    return PositionIn<RZObjectScript>(pGrid != nullptr ? &pGrid->GetScriptObjectTable() : nullptr, pObject);
}

int32_t RZScript::GetSoundSourceIndex(uint32_t ulHandle)
{
    RZSound* pSound = ActiveSound();
    if (pSound == nullptr)
        return -1;
    RZSoundSource* pSource = Handles().Resolve<RZSoundSource>(ulHandle, kHandleSoundSource);
    // 0xFFFF covers both an unresolved handle and a source the manager does not know, so one
    // branch reports the two. A stopped sound engine has already given -1 silently.
    const uint16_t uwId = pSource != nullptr ? pSound->mpSourceManager->GetIDForSoundSource(pSource) : 0xFFFF;
    if (uwId == 0xFFFF)
    {
        KWError(false, kSource, __LINE__, "ScriptError: unknow sound source in GetSoundSourceIndex !");
        return -1;
    }
    return uwId;
}

int32_t RZScript::GetBuildingIndex(uint32_t ulHandle)
{
    RZSectorBuilding* pBuilding = Handles().Resolve<RZSectorBuilding>(ulHandle, kHandleBuilding);
    const RZFastFindGrid* pGrid = Grid();
    // Naming RZSector as the template argument converts the building to the table's element type,
    // so the addresses compared are of the same base.
    return PositionIn<RZSector>(pGrid != nullptr ? &pGrid->GetBuildingTable() : nullptr, pBuilding);
}

int32_t RZScript::GetWayIndex(uint32_t ulHandle)
{
    auto* pPath = Handles().Resolve<RZwaypointArray>(ulHandle, kHandleWay);
    if (pPath == nullptr || mpEngine == nullptr)
        return -1;
    return static_cast<int32_t>(mpEngine->mHikingGuide.GetHikingPathIndex(pPath));
}

int32_t RZScript::GetLightZone2Index(uint32_t ulHandle)
{
    auto* pLight = Handles().Resolve<RZSectorLight>(ulHandle, kHandleLightZone);
    const RZFastFindGrid* pGrid = Grid();
    // The light lookup goes to the grid's own method and not through PositionIn, so the null tests
    // have to be made here.
    if (pLight == nullptr || pGrid == nullptr)
        return -1;
    return pGrid->GetLightSectorIndex(pLight);
}

// ---- Checks ------------------------------------------------------------------------------------

bool RZScript::ActorExists(uint32_t ulHandle) { return GetElement(ulHandle) != nullptr; }

// Only registered elements pass, since GetElement asks the map; a mobile known just to the engine
// counts as invalid. The method name serves the report alone, and the caller has to stop on false.
bool RZScript::CheckActorNPC(uint32_t ulHandle, const char* pszMethod)
{
    const RZElement* pElement = GetElement(ulHandle);
    if (pElement == nullptr)
    {
        KWError(false, kSource, __LINE__, "Script Error in method %s: Invalid actor.", pszMethod);
        return false;
    }
    if (!pElement->IsNPC())
    {
        KWError(false, kSource, __LINE__, "Script Error in method %s: Actor must be NPC.", pszMethod);
        return false;
    }
    return true;
}

// Both bounds are inclusive: 0 to 4 accepts 0 and 4. A high bound of 65535, which is -1 stored in
// 16 unsigned bits, becomes -1 again in the first test and so marks an empty range.
bool RZScript::CheckInt(int32_t slValue, int32_t slLow, int32_t slHigh, const char* pszMethod)
{
    // The bounds compare as 16-bit values: a count of 0 gives high -1, an empty range.
    if (static_cast<int16_t>(slLow) > static_cast<int16_t>(slHigh))
    {
        KWError(false, kSource, __LINE__, "Script Error in method %s: No possible integer value. (Empty list?)",
                pszMethod);
        return false;
    }
    // The value itself is compared at full 32-bit width, unlike the bounds above.
    if (slValue < slLow || slValue > slHigh)
    {
        // The numbers are printed unsigned, so a rejected -1 appears in the log as 4294967295.
        KWError(false, kSource, __LINE__, "Script Error in method %s: Integer is %u, must be between %u and %u.",
                pszMethod, static_cast<uint32_t>(slValue), static_cast<uint32_t>(slLow), static_cast<uint32_t>(slHigh));
        return false;
    }
    return true;
}
