// The readers of the level chunks that fill the grid, the patch table and
// the AI's arrays.
#include <cmath>

#include "KWError.h"
#include "KWFile.h"
#include "KWGeoPolyLine2D.h"
#include "RZAIPoints.h"
#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZGreyZone.h"
#include "RZLevelArtificialIntelligence.h"
#include "RZLevelEngine.h"
#include "RZLevelProfileManager.h"
#include "RZLineElevation.h"
#include "RZMask.h"
#include "RZPatch.h"
#include "RZPoint.h"
#include "RZSectorBuilding.h"
#include "RZSectorCover.h"
#include "RZSectorJump.h"
#include "RZSectorLift.h"
#include "RZSectorMaterial.h"
#include "RZSectorMotion.h"
#include "RZSectorScript.h"
#include "RZSightObstacle.h"
#include "Toolbox.h"

namespace
{
// Turns level chunks into live objects and registers them on the grid's layers. Each reader opens
// its chunk, reads a 16-bit record count, tests it with CheckCount, then builds one object per
// record and closes the chunk. Records refer to each other by index, so file order matters:
// RequireChunk refuses a chunk that comes before the tables it indexes, and MarkChunkRead notes a
// finished one. The shared state is mChunks, which holds the material, obstacle, patch and script
// tables. Grey zones are tied to patches separately, in LinkPatchGreyZones, once both tables are
// filled.
const char* const kSource = "RZfastfindgrid";

// Taking an array of exactly five characters makes the compiler reject a name that is not four
// letters plus the terminator, which is why short names are padded, as in "MAT ".
constexpr uint32_t ChunkID(const char (&szID)[5])
{
    // The first letter lands in the top byte, so "MASK" gives 0x4D41534B. The step through
    // unsigned char keeps a character above 127 from being sign-extended over the other bytes.
    return (static_cast<uint32_t>(static_cast<unsigned char>(szID[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(szID[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(szID[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(szID[3]));
}

// Serves the error text in RequireChunk. The motion flag has no case of its own and falls to the
// default, so a new flag without a case would be reported as "MOVE".
const char* ChunkName(uint32_t ulChunk)
{
    switch (ulChunk)
    {
    case RZFastFindGrid::kChunkMask: return "MASK";
    case RZFastFindGrid::kChunkSight: return "SGHT";
    case RZFastFindGrid::kChunkBond: return "BOND";
    case RZFastFindGrid::kChunkMaterial: return "MAT ";
    case RZFastFindGrid::kChunkPatch: return "PAT ";
    case RZFastFindGrid::kChunkRealDoors: return "RDOR";
    default: return "MOVE";
    }
}

// A map coordinate truncated toward zero to a 16-bit integer, kept as a float.
float Truncate16(float f)
{
    // Both tests are written negated so that NaN, which fails any comparison, leaves here as
    // -32768 and never reaches the integer cast, where it would be undefined. Out-of-range values
    // clamp: 40000 gives 32767. In range, 12.9 gives 12 and -12.9 gives -12.
    if (!(f > -32768.0f))
        return -32768.0f;
    if (!(f < 32767.0f))
        return 32767.0f;
    return static_cast<float>(static_cast<int16_t>(static_cast<int32_t>(f)));
}

// The value starts at zero, so a read that stores nothing yields a count of 0 and the caller's
// loop does not run. Callers also use it to step over a 16-bit field by dropping the result.
uint16_t ReadU16(KWFile& file)
{
    uint16_t uw = 0;
    file.SerializeValue(uw);
    return uw;
}
}  // namespace

// ---- Order, counts and tables --------------------------------------------------------

RZFastFindGrid::ChunkTables::~ChunkTables()
{
    // The tables own the patches, the default projection area and the cornice polylines. The
    // default area also sits in marrayProjectionAreas, but that array's elements are not deleted
    // here, so it is freed once. Motion areas and cover zones that were handed a polyline hold a
    // pointer into this ownership and must not outlive its use.
    for (int32_t sl = 0; sl < marrayPatches.Size(); ++sl)
        delete marrayPatches[sl];
    delete mpDefaultProjectionArea;
    for (KWGeoPolyLine2DArray* pPolyline : mvectorPolylines)
        delete pPolyline;
}

void RZFastFindGrid::RequireChunk(uint32_t ulNeeded, const char* pszChunk) const
{
    // Motion has no mark of its own to wait for: it counts as read as soon as mpOuterMotionArea
    // exists.
    const uint32_t ulRead = mChunks.mulRead | (mpOuterMotionArea != nullptr ? kChunkMotion : 0u);
    // Walks the flags one bit at a time up to kChunkMotion, which therefore has to stay the
    // highest flag. A flag added above it would never be tested.
    for (uint32_t ulBit = 1; ulBit <= kChunkMotion; ulBit <<= 1)
        if ((ulNeeded & ulBit) && !(ulRead & ulBit))
            KWError(true, kSource, __LINE__, "VERBOTEN : Level chunk \"%s\" comes before chunk \"%s\", which it needs !",
                    pszChunk, ChunkName(ulBit));
}

// Stops a damaged count before the caller allocates for it. ulMinBytes is the least a record can
// take, so passing does not prove that the records fit, only that they could.
void RZFastFindGrid::CheckCount(KWFile& file, uint32_t ulCount, uint32_t ulMinBytes, const char* pszWhat)
{
    uint32_t ulEnd = file.GetSize();
    if (!gstackChunkSize.empty())
    {
        // The innermost open chunk narrows the limit below the file's end. Its end is start plus
        // size less 4: a chunk starting at 100 with size 50 ends at 146.
        const ChunkInfo& info = gstackChunkSize.back();
        const uint64_t ullEnd = static_cast<uint64_t>(info.mulStart) + info.mulSize - 4u;
        if (ullEnd < ulEnd)
            ulEnd = static_cast<uint32_t>(ullEnd);
    }
    // With the end at 146 and the position at 120, 26 bytes are left: two 13-byte records pass and
    // three, needing 39, do not. A position at or past the end counts as 0 left instead of
    // wrapping, and the 64-bit product cannot overflow.
    const uint32_t ulLeft = ulEnd > file.GetPosition() ? ulEnd - file.GetPosition() : 0;
    if (static_cast<uint64_t>(ulCount) * ulMinBytes > ulLeft)
        KWError(true, kSource, __LINE__, "VERBOTEN : %s counts %u records, more than the %u bytes left can hold !",
                pszWhat, ulCount, ulLeft);
}

void RZFastFindGrid::AddPatch(RZPatch* pPatch, uint16_t uwLayer, bool bOnLayer)
{
    // Real-door records find patches by index and are applied while their chunk is read, so a
    // patch arriving afterwards could no longer receive its door settings.
    if (mChunks.mulRead & kChunkRealDoors)
        KWError(true, kSource, __LINE__, "VERBOTEN : Level chunk \"%s\" comes after chunk \"%s\", which needs it !",
                "PAT ", "RDOR");
    // The order of calls to this method fixes the patch indices that grey zones and real-door
    // records use. The patch enters the table before the checks below, so it already has an owner
    // if one of them fails.
    mChunks.marrayPatches.InsertLast(pPatch);
    MarkChunkRead(kChunkPatch);
    CheckRegistration(uwLayer, "A patch");
    // The layer number is used as an index here, so CheckRegistration has to come first.
    if (bOnLayer)
        marrayLayerTemps[uwLayer].mPatches.InsertLast(pPatch);
    // The sectors of all configurations are registered at once, not just those of the current one,
    // so switching configuration later needs no new registration here.
    for (int32_t slConfiguration = 0; slConfiguration < pPatch->mConfigurations.Size(); ++slConfiguration)
    {
        const RZPatch::Configuration& configuration = pPatch->mConfigurations[slConfiguration];
        for (int32_t sl = 0; sl < configuration.mSectors.Size(); ++sl)
            AddSector(configuration.mSectors.Get(sl), uwLayer, true);
    }
    if (RZSectorPatch* pSector = pPatch->mpTriggerSector)
    {
        AddSector(pSector, uwLayer, true);
        if (pSector->mType & RZSectorType::kBoundaryLines)
            AddSectorLines(pSector, uwLayer, true);
    }
}

void RZFastFindGrid::AddReinforcementDoor(RZDoor* pDoor)
{
    // The door is listed before its fields are set; the "REIN" reader fills in type, locations and
    // door point after this call.
    mChunks.marrayReinforcementDoors.InsertLast(pDoor);
    AddGate(pDoor);
}

// Needs the grey zones and the patches both loaded, since it resolves the index stored in a zone
// to a patch pointer. Zones not tied to a patch, and empty table slots, are passed over. The link
// is made in both directions.
void RZFastFindGrid::LinkPatchGreyZones()
{
    for (int32_t sl = 0; sl < marrayGreyZones.Size(); ++sl)
    {
        RZGreyZone* pZone = marrayGreyZones[sl];
        if (pZone == nullptr || !pZone->mbPatchZone)
            continue;
        // The index comes from the file. It is compared unsigned, before the cast, so a huge value
        // is refused instead of turning into a negative index.
        if (pZone->mulPatchIndex >= mChunks.marrayPatches.GetSize())
            KWError(true, kSource, __LINE__, "VERBOTEN : Grey zone %d names patch %u, of %u in the level.", sl,
                    pZone->mulPatchIndex, mChunks.marrayPatches.GetSize());
        RZPatch* pPatch = mChunks.marrayPatches[static_cast<int32_t>(pZone->mulPatchIndex)];
        pZone->mpPatch = pPatch;
        pPatch->AssignGreyZone(pZone);
        pPatch->mbGreyed = true;
    }
}

// ---- Proto-level chunks ----------------------------------------------------------------

void RZFastFindGrid::InitializeMaskFromProtoStream(KWFile& file)
{
    Toolbox::ChunkStart(file, ChunkID("MASK"), 1);
    RequireChunk(kChunkMotion, "MASK");
    const uint16_t uwCount = ReadU16(file);
    CheckCount(file, uwCount, 13, "Mask chunk");
    for (uint32_t ul = 0; ul < uwCount; ++ul)
    {
        const uint16_t uwLayer = ReadU16(file);
        // A mask that names sight obstacles needs their table.
        uint8_t ubType = 0;
        // Peeks at the type byte and steps back over it, because the mask's own reader expects to
        // start there. The step back is taken only if the read succeeded, or the position would
        // drift by one.
        if (file.SerializeValue(ubType))
            file.Skip(-1, 1);
        if (ubType & 0x10)
            RequireChunk(kChunkSight, "MASK");
        RZMask* pMask = new RZMask;
        pMask->InitializeFromProtoStream(file, this);
        AddMask(pMask, uwLayer, true);
        // A mask with this bit is registered a second time on the top layer. Both entries point to
        // the same RZMask, so a change to it shows on both layers.
        if (pMask->mType & 0x4)
            AddMask(pMask, muwTopLayer, false);
    }
    // Set after the last record, so a chunk counts as read only when its table is complete.
    MarkChunkRead(kChunkMask);
    Toolbox::ChunkEnd(file);
}

void RZFastFindGrid::InitializeSightObstaclesFromProtoStream(KWFile& file)
{
    Toolbox::ChunkStart(file, ChunkID("SGHT"), 2);
    RequireChunk(kChunkMotion | kChunkMaterial, "SGHT");

    // Builds a flat area at height zero by hand: all three plane points have z = 0, and top and
    // bottom coincide. It goes into marrayProjectionAreas ahead of the file's own areas but not
    // into marraySightObstacles, so the positions in that table still match the file's order.
    RZSightObstacle* pDefault = new RZSightObstacle(RZSightObstacleType::kProjectionArea);
    delete mChunks.mpDefaultProjectionArea;
    mChunks.mpDefaultProjectionArea = pDefault;
    const KWGeoPoint3D a(0.0f, 0.0f, 0.0f), b(10.0f, 0.0f, 0.0f), c(0.0f, 10.0f, 0.0f);
    pDefault->SetTopPlane(a, b, c);
    pDefault->SetBottomPlane(a, b, c);
    pDefault->mBox.Expand(KWGeoPoint2D(0.0f, 0.0f));
    pDefault->mBox.Expand(KWGeoPoint2D(2000.0f, 2000.0f));
    pDefault->mDisplayBox = pDefault->mBox;
    pDefault->muwLayer = 0;
    pDefault->muwMotionArea = 0;
    pDefault->mType |= RZSightObstacleType::kProjectionArea;
    mChunks.marrayProjectionAreas.InsertLast(pDefault);

    const KWArray<RZSectorMaterial*>& materials = mChunks.marrayMaterials;
    // Only the material zones listed here are registered on layer 0, where FindMaterial looks when
    // it is given no obstacle. It takes the first zone that holds the point, so where listed zones
    // overlap, the earlier one wins.
    const uint16_t uwGround = ReadU16(file);
    CheckCount(file, uwGround, 2, "Sight chunk's ground material list");
    for (uint32_t ul = 0; ul < uwGround; ++ul)
    {
        const uint16_t uwIndex = ReadU16(file);
        if (uwIndex >= materials.GetSize())
            KWError(true, kSource, __LINE__,
                    "HALT ! STEHENBLEIBEN ! : Trying to associate non-existing material with default sight obstacle !");
        RZSectorMaterial* pZone = materials.Get(uwIndex);
        AddSector(pZone, 0, true);
        AddSectorLines(pZone, 0, true);
    }
    const uint16_t uwCount = ReadU16(file);
    CheckCount(file, uwCount, 38, "Sight chunk");
    for (uint32_t ul = 0; ul < uwCount; ++ul)
    {
        RZSightObstacle* pObstacle = new RZSightObstacle;
        pObstacle->InitializeFromProtoStream(file, materials);
        // A projection area is reachable three ways: through the global list, through its motion
        // area, and through a plane sector. That sector goes on layer 0 whatever the obstacle's
        // own layer, because GetPlane searches layer 0 alone.
        if (pObstacle->mType & RZSightObstacleType::kProjectionArea)
        {
            mChunks.marrayProjectionAreas.InsertLast(pObstacle);
            RZSectorMotionArea* pArea = static_cast<RZSectorMotionArea*>(
                LookUpSector(pObstacle->muwMotionArea, RZSectorType::kWalkable | RZSectorType::kMotionMap,
                             "Sight obstacle record"));
            if (pArea != nullptr)
                pArea->marrayProjectionAreas.InsertLast(pObstacle);
            RZSectorPlane* pPlane = pObstacle->CreateSectorPlane();
            pObstacle->mpSectorPlane = pPlane;
            AddSector(pPlane, 0, true);
        }
        AddObstacle(pObstacle, 0, true);
        mChunks.marraySightObstacles.InsertLast(pObstacle);
    }
    MarkChunkRead(kChunkSight);
    Toolbox::ChunkEnd(file);
}

void RZFastFindGrid::InitializeElevationLinesFromProtoStream(KWFile& file)
{
    Toolbox::ChunkStart(file, ChunkID("BOND"), 1);
    RequireChunk(kChunkMotion | kChunkSight, "BOND");
    const uint16_t uwCount = ReadU16(file);
    CheckCount(file, uwCount, 14, "Bond chunk");
    for (uint32_t ul = 0; ul < uwCount; ++ul)
    {
        RZLineElevation* pLine = new RZLineElevation;
        // Stored before it is read, so the line has an owner even if its reader fails. The layer
        // number follows the line's data in the record and must be read after it.
        StoreLine(pLine);
        pLine->InitializeFromProtoStream(file, mChunks.marraySightObstacles);
        AddLine(pLine, ReadU16(file), true);
    }
    MarkChunkRead(kChunkBond);
    Toolbox::ChunkEnd(file);
}

void RZFastFindGrid::InitializeMaterialSectorsFromProtoStream(KWFile& file)
{
    Toolbox::ChunkStart(file, ChunkID("MAT "), 1);
    const uint16_t uwCount = ReadU16(file);
    CheckCount(file, uwCount, 3, "Material chunk");
    for (uint32_t ul = 0; ul < uwCount; ++ul)
    {
        uint8_t ubMaterial = 0;
        file.SerializeValue(ubMaterial);
        RZSectorMaterial* pZone = new RZSectorMaterial;
        // The sector table keeps every zone, listed by an obstacle or not.
        StoreSector(pZone);
        // Materials 0 to 9 are kept as they are; a byte such as 12 falls back to the default
        // material. The position in marrayMaterials is the index that the "SGHT" chunk uses, so no
        // zone may be left out of that array.
        pZone->mulMaterial = ubMaterial <= 9 ? ubMaterial : mulDefaultMaterial;
        pZone->InitializeFromProtoStream(file, this, false);
        mChunks.marrayMaterials.InsertLast(pZone);
    }
    MarkChunkRead(kChunkMaterial);
    Toolbox::ChunkEnd(file);
}

void RZFastFindGrid::InitializeLiftsFromProtoStream(KWFile& file)
{
    Toolbox::ChunkStart(file, ChunkID("LIFT"), 2);
    RequireChunk(kChunkMotion, "LIFT");
    const uint16_t uwCount = ReadU16(file);
    CheckCount(file, uwCount, 8, "Lift chunk");
    for (uint32_t ul = 0; ul < uwCount; ++ul)
    {
        const uint16_t uwIndex = ReadU16(file);
        // No sector is created here: the record names one that already exists and the reader below
        // adds the lift data to it.
        RZSector* pSector = LookUpSector(uwIndex, 0, "Lift record");
        // The value is not used, but it has to be consumed or the lift's reader would start two
        // bytes early.
        ReadU16(file);
        RZSectorLift* pLift = dynamic_cast<RZSectorLift*>(pSector);
        // Both the class and the type flag have to agree. A failed lookup ends up here too, since
        // dynamic_cast of null gives null; the message then shows the raw index in place of the
        // sector's id. The code below uses pLift untested, so it relies on this error not
        // returning.
        if (pLift == nullptr || !(pSector->mType & RZSectorType::kLift))
            KWError(true, kSource, __LINE__, "DA FALLEN MIR DIE OHREN AB : Illegal lift sector : %d !\n",
                    static_cast<int32_t>(pSector != nullptr ? pSector->mulId : uwIndex));
        pLift->InitializeFromProtoStream(file, this, false);
    }
    Toolbox::ChunkEnd(file);
}

void RZFastFindGrid::InitializeBuildingsFromProtoStream(KWFile& file)
{
    Toolbox::ChunkStart(file, ChunkID("BUIL"), 4);
    RequireChunk(kChunkMotion, "BUIL");
    const uint16_t uwCount = ReadU16(file);
    CheckCount(file, uwCount, 4, "Building chunk");
    for (uint32_t ul = 0; ul < uwCount; ++ul)
    {
        // Starts as kulNoIndex so that a read that stores nothing matches none of the kinds below.
        // Kinds 0 and 2 carry one building or elevator each, while kind 1 carries a whole list of
        // free-standing doors.
        uint32_t ulKind = kulNoIndex;
        file.SerializeValue(ulKind);
        if (ulKind == 0 || ulKind == 2)
        {
            RZSectorBuilding* pBuilding = ulKind == 0 ? new RZSectorBuilding : new RZSectorElevator;
            StoreSector(pBuilding);
            pBuilding->InitializeFromProtoStream(file, this, false);
            AddBuilding(pBuilding);
            // Buildings go on the layer just below the top one, not on a layer taken from the
            // record.
            AddSector(pBuilding, static_cast<uint16_t>(muwTopLayer - 1), true);
        }
        else if (ulKind == 1)
        {
            const uint16_t uwDoors = ReadU16(file);
            CheckCount(file, uwDoors, 32, "Building chunk's door list");
            for (uint32_t ulDoor = 0; ulDoor < uwDoors; ++ulDoor)
            {
                RZDoor* pDoor = new RZDoor;
                AddGate(pDoor);
                pDoor->InitializeFromProtoStream(file, nullptr);
                if (pDoor->mulDoorType != 0 && pDoor->mulDoorType != 3 && pDoor->mulDoorType != 7)
                    KWError(true, kSource, __LINE__,
                            "VERBOTEN : Non-building & non-lift doors must be of type DEFAULT or GATE (%d,%d) !",
                            static_cast<int32_t>(pDoor->mDoorPoint.x), static_cast<int32_t>(pDoor->mDoorPoint.y));
            }
        }
    }
    Toolbox::ChunkEnd(file);
}

void RZFastFindGrid::InitializeCornicesFromProtoStream(KWFile& file)
{
    Toolbox::ChunkStart(file, ChunkID("CORN"), 1);
    RequireChunk(kChunkMotion, "CORN");
    const uint16_t uwCount = ReadU16(file);
    CheckCount(file, uwCount, 8, "Cornice chunk");
    for (uint32_t ul = 0; ul < uwCount; ++ul)
    {
        // The zone is not stored yet, because its outline may prove empty. What becomes of it is
        // decided only after the path, motion area and layer have been read, since these follow in
        // the stream either way.
        RZSectorCover* pZone = new RZSectorCover;
        pZone->InitializeFromProtoStream(file, this, false);
        KWGeoPolyLine2DArray* pPath = new KWGeoPolyLine2DArray;
        // The polyline gets its owner at once. Both branches below pass the pointer on, and
        // neither may delete it.
        mChunks.mvectorPolylines.push_back(pPath);
        const uint16_t uwPoints = ReadU16(file);
        CheckCount(file, uwPoints, 4, "Cornice path");
        for (uint32_t ulPoint = 0; ulPoint < uwPoints; ++ulPoint)
        {
            int16_t swX = 0, swY = 0;
            file.SerializeValue(swX);
            file.SerializeValue(swY);
            pPath->AddLast(KWGeoPoint2D(swX, swY));
        }
        RZSectorMotionArea* pArea = LookUpMotionArea(ReadU16(file), "Cornice record");
        const uint16_t uwLayer = ReadU16(file);
        // A zone with points becomes cover, with the path as its cover lines. An empty one is only
        // a carrier for the path: it was never registered, so it can be deleted, and the path goes
        // to the motion area instead.
        if (pZone->Size() > 0)
        {
            pZone->muwLayer = uwLayer;
            pZone->mpMotionArea = pArea;
            AddSector(pZone, uwLayer, true);
            AddSectorLines(pZone, uwLayer, false);
            pZone->AddCoverLines(pPath);
        }
        else
        {
            delete pZone;
            pArea->mbCornice = true;
            pArea->mvectorCornicePaths.push_back(pPath);
        }
    }
    Toolbox::ChunkEnd(file);
}

void RZFastFindGrid::InitializeGreyZoneFromProtoStream(KWFile& file)
{
    Toolbox::ChunkStart(file, ChunkID("GRYZ"), 1);
    RequireChunk(kChunkMotion, "GRYZ");
    const uint16_t uwCount = ReadU16(file);
    CheckCount(file, uwCount, 16, "Grey-zone chunk");
    // The table is sized first and then filled by file order, so record 3 always lands in slot 3.
    StartGreyZoneTable(uwCount);
    const RZLevelEngine& engine = RZLevelEngine::Get();
    for (uint32_t ul = 0; ul < uwCount; ++ul)
    {
        RZGreyZone* pZone = new RZGreyZone(file);
        pZone->SetWorkingSurface(engine.GetPlayfieldSurface(), engine.GetBackgroundSurface());
        SetGreyZone(ul, pZone);
    }
    Toolbox::ChunkEnd(file);
}

void RZFastFindGrid::InitializeJumpStuffFromProtoStream(KWFile& file)
{
    Toolbox::ChunkStart(file, ChunkID("JZ  "), 3);
    RequireChunk(kChunkMotion, "JZ  ");
    // A local index of this chunk's zones: jump lines name their zones through it. The zones must
    // all be read before the first line, and their owner is the sector table, not this list.
    KWList<RZSectorJump*> zones;
    const uint16_t uwZones = ReadU16(file);
    CheckCount(file, uwZones, 7, "Jump-zone chunk");
    for (uint32_t ul = 0; ul < uwZones; ++ul)
    {
        RZSectorJump* pZone = new RZSectorJump;
        StoreSector(pZone);
        pZone->InitializeFromProtoStream(file, this, true);
        zones.InsertLast(pZone);
    }
    const uint16_t uwPairs = ReadU16(file);
    CheckCount(file, uwPairs, 29, "Jump-line list");
    for (uint32_t ul = 0; ul < uwPairs; ++ul)
    {
        RZLineJump* pA = new RZLineJump;
        StoreLine(pA);
        pA->InitializeFromProtoStream(file, zones);
        RZLineJump* pB = new RZLineJump;
        StoreLine(pB);
        pB->InitializeFromProtoStream(file, zones);
        // The two lines of a record form a pair, and the steps below lean on each other through
        // it. Both must be fully read first, because each takes its place from the other's zone.
        pA->mpTwin = pB;
        pB->mpTwin = pA;
        uint8_t ubKind = 0;
        file.SerializeValue(ubKind);
        pA->mubPairKind = pB->mubPairKind = ubKind;
        // Each line lies where its twin's zone is.
        pA->muwLayer = pB->mpJumpZone->muwLayer;
        // The exchange is crosswise: if A's zone is on layer 2 and B's on layer 5, A is placed on
        // layer 5 and B on layer 2. The motion areas cross in the same way.
        pA->mpMotionArea = pB->mpJumpZone->mpMotionArea;
        pB->muwLayer = pA->mpJumpZone->muwLayer;
        pB->mpMotionArea = pA->mpJumpZone->mpMotionArea;
        if (pA->mpMotionArea != nullptr)
            pA->mpMotionArea->marrayJumpLines.InsertLast(pA);
        if (pB->mpMotionArea != nullptr)
            pB->mpMotionArea->marrayJumpLines.InsertLast(pB);
        // Registration uses the exchanged layers, so it cannot move above the assignments.
        AddLine(pA, pA->muwLayer, true);
        AddLine(pB, pB->muwLayer, true);
        RZGateJump* pGate = new RZGateJump(pA, pB);
        AddGate(pGate);
        pA->mpGate = pB->mpGate = pGate;
    }
    // Zones are registered only now, after the lines are in place and the jump heights have been
    // set up. A zone that no line uses is refused.
    for (int32_t sl = 0; sl < zones.Size(); ++sl)
    {
        RZSectorJump* pZone = zones[sl];
        pZone->InitializeJumpHeights();
        AddSector(pZone, pZone->muwLayer, true);
        if (pZone->marrayJumpLines.Size() == 0)
        {
            // An empty zone has no first point to read, so the message falls back to a default
            // point.
            const KWGeoPoint2D first = pZone->Size() > 0 ? pZone->Get(0) : KWGeoPoint2D();
            KWError(true, kSource, __LINE__, "AUF WIEDERSEHEN : Jump-zone (%f,%f) has no jump-line !",
                    static_cast<double>(first.x), static_cast<double>(first.y));
        }
    }
    Toolbox::ChunkEnd(file);
}

void RZFastFindGrid::InitializeLightSectorsFromProtoStream(KWFile& file)
{
    Toolbox::ChunkStart(file, ChunkID("LZ2 "), 1);
    RequireChunk(kChunkMotion, "LZ2 ");
    const uint16_t uwCount = ReadU16(file);
    CheckCount(file, uwCount, 18, "Light-zone chunk");
    for (uint32_t ul = 0; ul < uwCount; ++ul)
    {
        RZSectorLight* pZone = new RZSectorLight;
        pZone->InitializeFromProtoStream(file, this, false);
    }
    Toolbox::ChunkEnd(file);
}

// ---- Mission chunks --------------------------------------------------------------------

void RZFastFindGrid::InitializeTacticalInfosFromMissionStream(KWFile& file)
{
    Toolbox::ChunkStart(file, ChunkID("AI  "), 1);
    RequireChunk(kChunkMotion, "AI  ");
    const uint16_t uwCount = ReadU16(file);
    CheckCount(file, uwCount, 12, "AI chunk");
    for (uint32_t ul = 0; ul < uwCount; ++ul)
    {
        // Sub-chunks are told apart by their identifier and may come in any order. One with an
        // unknown identifier is skipped whole, and the level is refused only if that skip fails.
        const uint32_t ulID = Toolbox::GetNextChunk(file);
        if (ulID == ChunkID("AMBU"))
        {
            Toolbox::ChunkStart(file, ulID, 1);
            const uint16_t uwPoints = ReadU16(file);
            CheckCount(file, uwPoints, 8, "Cover-point list");
            for (uint32_t ulPoint = 0; ulPoint < uwPoints; ++ulPoint)
            {
                RZCoverPoint* pPoint = new RZCoverPoint;
                pPoint->InitializeFromMissionStream(file);
                // Cover points are added to what the array already holds, unlike the weapon stocks
                // below, which replace the old ones.
                RZLevelArtificialIntelligence::mparrayCoverPoints->InsertLast(pPoint);
            }
            Toolbox::ChunkEnd(file);
        }
        else if (ulID == ChunkID("REIN"))
        {
            Toolbox::ChunkStart(file, ulID, 1);
            const uint16_t uwEntries = ReadU16(file);
            CheckCount(file, uwEntries, 18, "Reinforcement list");
            for (uint32_t ulEntry = 0; ulEntry < uwEntries; ++ulEntry)
            {
                // A record is 2 + 2 + 4 + 4 + 2 + 2 + 2 = 18 bytes, the figure given to
                // CheckCount. The reserved value and the next 16-bit field are read only to keep
                // the position right.
                int16_t swX = 0, swY = 0;
                uint32_t ulDirection = 0, ulReserved = 0;
                file.SerializeValue(swX);
                file.SerializeValue(swY);
                file.SerializeValue(ulDirection);
                file.SerializeValue(ulReserved);
                ReadU16(file);
                const uint16_t uwSector = ReadU16(file);
                const uint16_t uwLayer = ReadU16(file);
                const KWGeoPoint2D entry(swX, swY);
                KWGeoPoint2D border = entry, outside = entry;
                ComputeBorderPoint(border, outside, entry, static_cast<int32_t>(ulDirection));
                RZDoor* pDoor = new RZDoor;
                AddReinforcementDoor(pDoor);
                pDoor->mulDoorType = 10;
                pDoor->mpPatch = nullptr;
                // The door joins two places: the entry point inside the level, on the record's
                // layer, and a point outside it, on the top layer in the outer motion area. The
                // door point itself lies on the border between them.
                pDoor->mLocationFirst = RZLocation(entry, uwLayer, LookUpMotionArea(uwSector, "Reinforcement record"));
                pDoor->mLocationSecond =
                    RZLocation(KWGeoPoint2D(Truncate16(outside.x), Truncate16(outside.y)), muwTopLayer, mpOuterMotionArea);
                pDoor->mDoorPoint = KWGeoPoint2D(Truncate16(border.x), Truncate16(border.y));
            }
            Toolbox::ChunkEnd(file);
        }
        else if (ulID == ChunkID("SEAR"))
        {
            Toolbox::ChunkStart(file, ulID, 1);
            const uint16_t uwEntries = ReadU16(file);
            CheckCount(file, uwEntries, 10, "Search-direction list");
            // One object is refilled for each record and dies with this block, so
            // AddSeekPointDirection has to take what it needs before it returns.
            RZSeekPointDirection direction;
            for (uint32_t ulEntry = 0; ulEntry < uwEntries; ++ulEntry)
            {
                direction.InitializeFromMissionStream(file);
                RZLevelArtificialIntelligence::Get().AddSeekPointDirection(&direction);
            }
            Toolbox::ChunkEnd(file);
        }
        else if (ulID == ChunkID("WPSP"))
        {
            Toolbox::ChunkStart(file, ulID, 1);
            KWArray<RZPointWeaponStock*>& stocks = *RZLevelArtificialIntelligence::mparrayWeaponStockPoints;
            // The array owns its stocks, so they are deleted before it is cleared; the new list
            // replaces the old one entirely.
            for (int32_t sl = 0; sl < stocks.Size(); ++sl)
                delete stocks[sl];
            stocks.Clear();
            const uint16_t uwEntries = ReadU16(file);
            CheckCount(file, uwEntries, 8, "Weapon-stock list");
            for (uint32_t ulEntry = 0; ulEntry < uwEntries; ++ulEntry)
            {
                RZPointWeaponStock* pStock = new RZPointWeaponStock;
                stocks.InsertLast(pStock);
                pStock->InitializeFromMissionStream(file);
            }
            Toolbox::ChunkEnd(file);
        }
        else if (Toolbox::SkipChunk(file) != 0)
            KWError(true, kSource, __LINE__, "VERBOTEN : AI chunk holds a sub-chunk cut short !");
    }
    Toolbox::ChunkEnd(file);
}

void RZFastFindGrid::InitializeRealDoorsFromMissionStream(KWFile& file)
{
    Toolbox::ChunkStart(file, ChunkID("RDOR"), 1);
    const uint16_t uwCount = ReadU16(file);
    CheckCount(file, uwCount, 14, "Real-door chunk");
    // A level without patches never gets the patch mark, as only AddPatch sets it, so an empty
    // door list has to be let through.
    if (uwCount > 0)
        RequireChunk(kChunkPatch, "RDOR");
    for (uint32_t ul = 0; ul < uwCount; ++ul)
    {
        // A record takes 4 + 4 + 1 + 1 + 4 = 14 bytes. The starting values describe a plain door:
        // nobody barred, and state 1, which neither branch below acts on.
        uint32_t ulPatch = 0, ulKey = 0, ulState = 1;
        uint8_t ubSoldiers = 1, ubCivilians = 1;
        file.SerializeValue(ulPatch);
        file.SerializeValue(ulKey);
        file.SerializeValue(ubSoldiers);
        file.SerializeValue(ubCivilians);
        file.SerializeValue(ulState);
        if (ulPatch >= mChunks.marrayPatches.GetSize())
            KWError(true, kSource, __LINE__, "VERBOTEN : Real-door record names patch %u, of %u in the level.", ulPatch,
                    mChunks.marrayPatches.GetSize());
        RZPatch* pPatch = mChunks.marrayPatches[static_cast<int32_t>(ulPatch)];
        pPatch->SetKey(RZLevelProfileManager::GetInstance().GetObjectProfileForID(ulKey));
        // The sum collects bars, not permissions: a zero byte in the record adds the matching
        // flag. If both bytes are 1, it stays 0 and nobody is barred.
        uint32_t ulRights = 0;
        if (ubSoldiers == 0)
            ulRights += RZDoor::kBarsSoldiers;
        if (ubCivilians == 0)
            ulRights += RZDoor::kBarsCivilians;
        // State 0 applies configuration change 1 to the patch and state 2 locks it; other values
        // leave it as loaded.
        if (ulState == 0)
            pPatch->Apply(1, false);
        else if (ulState == 2)
            pPatch->SetLocked(true);
        pPatch->SetDoorAuthorizations(ulRights);
    }
    // Set even for an empty chunk, so AddPatch refuses patches from here on in that case too.
    MarkChunkRead(kChunkRealDoors);
    Toolbox::ChunkEnd(file);
}

void RZFastFindGrid::InitializeScriptStuffFromMissionStream(KWFile& file)
{
    Toolbox::ChunkStart(file, ChunkID("SCRP"), 1);
    RequireChunk(kChunkMotion, "SCRP");
    const uint16_t uwPoints = ReadU16(file);
    CheckCount(file, uwPoints, 8, "Script-point list");
    for (uint32_t ul = 0; ul < uwPoints; ++ul)
    {
        RZPointScript* pPoint = new RZPointScript;
        pPoint->InitializeFromMissionStream(file);
        AddPoint(pPoint, pPoint->muwLayer, true);
        // Points and zones share one table, points first: with 3 points in a freshly filled table,
        // the first zone is entry 3.
        mChunks.marrayScriptObjects.InsertLast(pPoint);
    }
    const uint16_t uwZones = ReadU16(file);
    CheckCount(file, uwZones, 7, "Script-zone list");
    for (uint32_t ul = 0; ul < uwZones; ++ul)
    {
        RZSectorScript* pZone = new RZSectorScript;
        pZone->InitializeFromMissionStream(file, this, false);
        if (!pZone->mbHasScript)
            pZone->mType &= ~RZSectorType::kBoundaryLines;
        // Fewer than three points enclose no area, so such a zone stays off the grid and gets only
        // a warning. It still enters the script table below, since dropping it would shift the
        // entries after it.
        if (pZone->Size() > 2)
        {
            AddSector(pZone, pZone->muwLayer, true);
            AddSectorLines(pZone, pZone->muwLayer, true);
        }
        else
        {
            KWError(false, kSource, __LINE__, "ACHTUNG : Script sector with less than 3 points !");
            KeepUnregisteredSector(pZone);
        }
        mChunks.marrayScriptObjects.InsertLast(pZone);
    }
    Toolbox::ChunkEnd(file);
}
