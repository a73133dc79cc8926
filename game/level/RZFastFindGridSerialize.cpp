// The grid's part of a save game and the references that other saved objects
// make to level geometry: table positions, never pointers, valid because the
// level is loaded afresh from the same files before a save game is read.
// Also the small bookkeeping services the world engine and the path finder call.
#include "KWError.h"
#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZGreyZone.h"
#include "RZLevelElement.h"
#include "RZLevelEngine.h"
#include "RZLevelPositionInterface.h"
#include "RZLevelSerialize.h"
#include "RZPatch.h"
#include "RZRepulsive.h"
#include "RZSectorMaterial.h"
#include "RZSectorMotion.h"
#include "RZSectorScript.h"
#include "RZSightObstacle.h"
#include "Toolbox.h"

namespace
{
const char* const kpszSource = "RZfastfindgrid";
// A point's section (48 bytes) and its layer.
inline constexpr uint32_t kulStaticPointBytes = 48 + 2;

// A reference by position in a table: W bits wide, all ones for none and for
// what the table does not hold. A saved position beyond the table would name
// whatever a damaged file says: it is refused as the sector references are.
template <typename W, typename T>
bool SerializePosition(KWFile& file, T*& pObject, const KWArray<T*>* pTable, const char* pszUnknown)
{
    // For a 16-bit W the complement is worked out as an int, -1, and the cast brings it back to
    // 65535; a 32-bit W gives 4294967295.
    const W none = static_cast<W>(~W(0));
    // Without a table the size is 0, so on reading each value except none ends in the error branch
    // and pTable is not touched.
    const uint32_t ulSize = pTable != nullptr ? pTable->GetSize() : 0;
    W value = none;
    if (file.IsWriting() && pObject != nullptr && pTable != nullptr)
    {
        // The index must stay below none: with 16 bits, 65534 is the last position that can be
        // written. An object at 65535 or beyond goes out as none and reads back as null, not as
        // some other object whose index was cut to fit.
        const int32_t slIndex = pTable->Find(pObject, true);
        if (slIndex >= 0 && static_cast<uint32_t>(slIndex) < none)
            value = static_cast<W>(slIndex);
    }
    // One call serves both directions: on writing it stores value, on reading it replaces the none
    // that value was set to.
    if (!RZSerializeField(file, value, kpszSource))
        return false;
    if (file.IsReading())
    {
        if (value == none)
            pObject = nullptr;
        else if (value >= ulSize)
            KWError(true, kpszSource, __LINE__, pszUnknown);
        else
            pObject = pTable->Get(static_cast<int32_t>(value));
    }
    return true;
}
}  // namespace

bool RZFastFindGrid::Serialize(KWFile& file)
{
    // The stream check comes before any state changes, so a failure here leaves the patches as
    // they were.
    if (!Toolbox::ValidateStream(file, "RZFastFindGrid"))
        return false;
    // The patches of layers 0 to muwTopLayer - 1 take part, so a top layer of 3 means layers 0, 1
    // and 2. Without layers the count is 0 and both patch loops are passed over.
    const uint16_t uwPatchLayers = mpLayers != nullptr ? muwTopLayer : 0;
    // Every patch starts from its first configuration before its saved state is applied.
    if (file.IsReading())
        for (uint16_t uw = 0; uw < uwPatchLayers; ++uw)
            for (uint32_t ul = mpLayers[uw].mPatches.mulCount; ul-- > 0;)
                mpLayers[uw].mPatches.mpItems[ul]->ForceReset();
    // This pass starts only when the resets of all layers are done. It writes no count and no
    // index of its own: a saved state finds its patch by order alone, so saving and loading must
    // walk the same layers and lists in the same order.
    for (uint16_t uw = 0; uw < uwPatchLayers; ++uw)
        for (uint32_t ul = 0; ul < mpLayers[uw].mPatches.mulCount; ++ul)
            if (!mpLayers[uw].mPatches.mpItems[ul]->Serialize(file))
                return false;
    for (int32_t sl = 0; sl < marrayGates.Size(); ++sl)
        if (!marrayGates[sl]->Serialize(file))
            return false;
    // An empty slot puts nothing into the stream, so the table must have its null entries in the
    // same places when the game is loaded. The same holds for the grey zones below.
    for (int32_t sl = 0; sl < marraySectors.Size(); ++sl)
        if (marraySectors[sl] != nullptr && !marraySectors[sl]->Serialize(file))
            return false;
    for (int32_t sl = 0; sl < marrayGreyZones.Size(); ++sl)
        if (marrayGreyZones[sl] != nullptr)
            marrayGreyZones[sl]->Serialize(file);

    // Unlike the tables above, the static points do not come with the level alone, so their number
    // is saved and the list is rebuilt on reading.
    uint32_t ulCount = static_cast<uint32_t>(marrayStaticPoints.Size());
    if (!RZSerializeField(file, ulCount, kpszSource))
        return false;
    if (file.IsWriting())
    {
        // Points and layers are parallel arrays, written in turn as point, layer, point, layer.
        // The reading loop below depends on that order.
        for (int32_t sl = 0; sl < marrayStaticPoints.Size(); ++sl)
            if (!marrayStaticPoints[sl].Serialize(file) ||
                !RZSerializeField(file, marrayStaticPointLayers[sl], kpszSource))
                return false;
        return true;
    }
    // The old points go only once the count has been read. From here on a failure leaves the lists
    // empty or partly filled.
    marrayStaticPoints.Clear();
    marrayStaticPointLayers.Clear();
    // Checks the count against the bytes left before anything is inserted: 120 bytes hold 120 / 50
    // = 2 points, so a count of 3 is refused. Dividing the rest avoids multiplying a huge count,
    // which could overflow. kulStaticPointBytes must change with the saved form of a point.
    if (ulCount > (file.GetSize() - file.GetPosition()) / kulStaticPointBytes)
    {
        KWError(false, kpszSource, __LINE__, "Serialize failed reason is %s",
                "more static repulsive points than the file holds");
        return false;
    }
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        RZRepulsivePoint point;
        uint16_t uwLayer = 0;
        if (!point.Serialize(file) || !RZSerializeField(file, uwLayer, kpszSource))
            return false;
        // Both arrays grow only after point and layer have been read, so they keep the same length
        // even if a later record fails.
        marrayStaticPoints.InsertLast(point);
        marrayStaticPointLayers.InsertLast(uwLayer);
    }
    return true;
}

bool RZFastFindGrid::SerializeLinePointer(KWFile& file, RZLine*& pLine)
{
    // No grid means a table size of 0, so only kulNoIndex can be read without an error.
    const uint32_t ulTableSize = mpFastFindGrid != nullptr ? mpFastFindGrid->marrayLines.GetSize() : 0;
    uint32_t ulIndex = kulNoIndex;
    if (file.IsWriting() && pLine != nullptr)
    {
        // The line's own id is saved, with no search as in SerializePosition. This relies on mulId
        // being the line's position in marrayLines: a line saved as 7 comes back as entry 7.
        ulIndex = pLine->mulId;
        if (ulIndex >= ulTableSize)
            KWError(true, kpszSource, __LINE__, "VERBOTEN : Serializing unknown line.");
    }
    if (!RZSerializeField(file, ulIndex, kpszSource))
        return false;
    if (file.IsReading())
    {
        if (ulIndex == kulNoIndex)
            pLine = nullptr;
        else if (ulIndex >= ulTableSize)
            KWError(true, kpszSource, __LINE__, "VERBOTEN : Serializing unknown line.");
        else
            pLine = mpFastFindGrid->marrayLines.Get(static_cast<int32_t>(ulIndex));
    }
    return true;
}

bool RZFastFindGrid::ImportSectorPointerAsUWORD(KWFile& file, RZSector** ppSector)
{
    // This reference is read only and has no value for none: 0 is the first sector, and 65535 is
    // checked as a position like the others. The matching writer must therefore have a sector to
    // name.
    uint16_t uwIndex = 0;
    if (!RZSerializeField(file, uwIndex, kpszSource))
        return false;
    const uint32_t ulTableSize = mpFastFindGrid != nullptr ? mpFastFindGrid->marraySectors.GetSize() : 0;
    if (uwIndex >= ulTableSize)
        KWError(true, kpszSource, __LINE__, "VERBOTEN : Serializing unknown sector.");
    *ppSector = mpFastFindGrid->marraySectors.Get(uwIndex);
    return true;
}

bool RZFastFindGrid::SerializeGatePointer(KWFile& file, RZGate** ppGate)
{
    // Gates are saved in 32 bits, while patches and projection areas below use 16. Changing a
    // width changes the layout of the save game.
    return SerializePosition<uint32_t>(file, *ppGate, mpFastFindGrid != nullptr ? &mpFastFindGrid->marrayGates : nullptr,
                                       "VERBOTEN : Serializing unknown gate.");
}

bool RZFastFindGrid::SerializePatchPointer(KWFile& file, RZPatch*& pPatch)
{
    return SerializePosition<uint16_t>(file, pPatch, mpFastFindGrid != nullptr ? &mpFastFindGrid->mChunks.marrayPatches : nullptr,
                                       "VERBOTEN : Serializing unknown patch.");
}

bool RZFastFindGrid::SerializeProjectionAreaPointer(KWFile& file, RZSightObstacle** ppArea)
{
    // Projection areas have the same type as sight obstacles but a table of their own, so a
    // reference saved here must not be read with SerializeSightObstaclePointer.
    return SerializePosition<uint16_t>(file, *ppArea,
                                       mpFastFindGrid != nullptr ? &mpFastFindGrid->mChunks.marrayProjectionAreas : nullptr,
                                       "VERBOTEN : Serializing unknown projection area.");
}

bool RZFastFindGrid::SerializeSightObstaclePointer(KWFile& file, RZSightObstacle** ppObstacle)
{
    // Sight obstacles are looked up in the list of layer 0, which needs both the grid and its
    // layers; otherwise the list is null and its count 0.
    const RZgridList<RZSightObstacle>* pList =
        mpFastFindGrid != nullptr && mpFastFindGrid->mpLayers != nullptr ? &mpFastFindGrid->mpLayers[0].mObstacles : nullptr;
    const uint32_t ulCount = pList != nullptr ? pList->mulCount : 0;
    uint16_t uwIndex = kuwNoIndex;
    if (file.IsWriting() && *ppObstacle != nullptr)
    {
        // Only an obstacle that sits at its id - 1 is the level's: moving
        // scenery's ids lie beyond the list, and would name another obstacle.
        const uint32_t ulPlace = (*ppObstacle)->mulId - 1;
        // An obstacle with id 5 is saved as 4 when entry 4 is that very object. An id of 0 wraps
        // to 4294967295 and fails the first test, so it is saved as kuwNoIndex and reads back as
        // null.
        if (ulPlace < ulCount && ulPlace < kuwNoIndex && pList->mpItems[ulPlace] == *ppObstacle)
            uwIndex = static_cast<uint16_t>(ulPlace);
    }
    if (!RZSerializeField(file, uwIndex, kpszSource))
        return false;
    if (file.IsReading())
    {
        if (uwIndex == kuwNoIndex)
            *ppObstacle = nullptr;
        else if (uwIndex >= ulCount)
            KWError(true, kpszSource, __LINE__, "VERBOTEN : Serializing unknown sight obstacle.");
        else
            *ppObstacle = pList->mpItems[uwIndex];
    }
    return true;
}

// ---- Grey zones -------------------------------------------------------------

void RZFastFindGrid::DrawGreyZone(KWGeoPoint2D& viewCorner, KWGeoBoundingBox2D& box)
{
    // Slots of the table may be null, and each loop over the grey zones tests for that.
    for (int32_t sl = 0; sl < marrayGreyZones.Size(); ++sl)
        if (marrayGreyZones[sl] != nullptr)
            marrayGreyZones[sl]->ApplyGreyZone(viewCorner, box);
}

void RZFastFindGrid::DrawGreyZone(KWGeoPoint2D& viewCorner)
{
    for (int32_t sl = 0; sl < marrayGreyZones.Size(); ++sl)
        if (marrayGreyZones[sl] != nullptr)
            marrayGreyZones[sl]->ApplyGreyZone(viewCorner);
}

void RZFastFindGrid::RestoreGreyZone()
{
    for (int32_t sl = 0; sl < marrayGreyZones.Size(); ++sl)
        if (marrayGreyZones[sl] != nullptr)
            marrayGreyZones[sl]->Restore();
}

void RZFastFindGrid::RestoreGreyZoneAssociation(uint32_t ulTarget, uint32_t ulSource)
{
    for (int32_t sl = 0; sl < marrayGreyZones.Size(); ++sl)
        if (marrayGreyZones[sl] != nullptr)
            marrayGreyZones[sl]->SetWorkingSurface(ulTarget, ulSource);
}

void RZFastFindGrid::ShowAllGreyZones()
{
    for (int32_t sl = 0; sl < marrayGreyZones.Size(); ++sl)
        if (marrayGreyZones[sl] != nullptr)
            marrayGreyZones[sl]->Show();
}

// ---- Script zones, lights, patches, walls -------------------------------------

void RZFastFindGrid::InitializeScriptSectorOccupants()
{
    // One list serves all actors and is emptied before each query, so that zones found for one
    // actor do not take in the next.
    KWListUnique<RZSector*> zones;
    const KWList<RZLevelElement*>& actors = RZLevelEngine::Get().GetActors();
    for (int32_t sl = 0; sl < actors.Size(); ++sl)
    {
        RZLevelElement* pActor = actors.Get(sl);
        RZLevelPositionInterface* pPosition = pActor != nullptr ? pActor->GetPositionInterface() : nullptr;
        // Actors without a position or outside the map box are left out before the grid is asked
        // for their sectors.
        if (pPosition == nullptr || !mMapBox.IsInside(pPosition->GetPositionMap()))
            continue;
        zones.Clear();
        GetSectors(zones, pPosition->GetLayer(), pPosition->GetPositionMap(), RZSectorType::kScript);
        // The cast relies on the kScript filter of the query. Occupants are only added here;
        // emptying the lists is left to EmptyAllScriptSectors.
        for (int32_t slZone = 0; slZone < zones.Size(); ++slZone)
            static_cast<RZSectorScript*>(zones.Get(slZone))->mlistOccupants.InsertLast(pActor);
    }
}

void RZFastFindGrid::EmptyAllScriptSectors()
{
    for (int32_t sl = 0; sl < mChunks.marrayScriptObjects.Size(); ++sl)
    {
        RZObjectScript* pObject = mChunks.marrayScriptObjects[sl];
        // The table mixes kinds of script objects, so mulKind has to be tested before the cast to
        // a sector.
        if (pObject != nullptr && pObject->mulKind == RZObjectScript::kSector)
            static_cast<RZSectorScript*>(pObject)->mlistOccupants.Clear();
    }
}

int32_t RZFastFindGrid::GetLightSectorIndex(RZSectorLight* pLight) const
{
    // The result of Find goes out as it is, so a caller must test it for a negative value as
    // SerializePosition does.
    return marrayLights.Find(static_cast<RZSector*>(pLight), true);
}

RZPatch* RZFastFindGrid::GetPatch(RZDoor* pDoor) const
{
    if (pDoor == nullptr)
        return nullptr;
    // The door's own link wins. Without one, the door lists of the patches are searched and the
    // first patch that holds the door is returned; the result is not stored in the door.
    if (pDoor->mpPatch != nullptr)
        return pDoor->mpPatch;
    for (int32_t sl = 0; sl < mChunks.marrayPatches.Size(); ++sl)
        if (mChunks.marrayPatches.Get(sl)->mDoors.Find(pDoor, true) >= 0)
            return mChunks.marrayPatches.Get(sl);
    return nullptr;
}

void RZFastFindGrid::SetLineForMotionSectorActive(bool bActive, uint16_t uwLayer, RZSector* pSector)
{
    // The top layer itself is accepted here; only layers above it are turned away.
    if (mpLayers == nullptr || uwLayer > muwTopLayer)
        return;
    const RZgridList<RZLine>& lines = mpLayers[uwLayer].mLines;
    for (uint32_t ul = 0; ul < lines.mulCount; ++ul)
    {
        RZLine* pLine = lines.mpItems[ul];
        // The cheap tests come first, so the dynamic_cast runs only for obstacle lines whose state
        // would change.
        if (pLine->mbActive == bActive || (pLine->mType & RZLineType::kObstacle) == 0)
            continue;
        // Only repulsive walls know their motion sector.
        const RZRepulsiveLine* pWall = dynamic_cast<const RZRepulsiveLine*>(pLine);
        // The null test keeps a null pSector from matching walls that have no motion sector.
        if (pWall != nullptr && pWall->mpSectorMotion != nullptr && pWall->mpSectorMotion == pSector)
            pLine->mbActive = bActive;
    }
}
