// The moving scenery's mission record ("CART") and its saved state.
#include "RZElementMobile.h"

#include "KWError.h"
#include "KWFile.h"
#include "RZElementActor.h"
#include "RZElementFX.h"
#include "RZElementsPath.h"
#include "RZElementsSound.h"
#include "RZFastFindGrid.h"
#include "RZRecordField.h"
#include "RZRepulsive.h"
#include "RZSaveField.h"
#include "RZSightObstacle.h"
#include "Toolbox.h"

using rz_save::Flag;
using rz_save::Value;

namespace
{
constexpr const char* kpszRecord = "Moving scenery record";
// Stands in a saved game for a mobile that is at a waypoint but has no command list running.
constexpr uint32_t kulNone = 0xFFFFFFFFu;
// No effect record (two empty names) and no sight obstacle is shorter.
constexpr uint32_t kulSmallestPart = 21;
constexpr uint32_t kulSmallestObstacle = 38;

using rz_record::ChunkID;

template <typename T>
T Read(KWFile& file)
{
    return rz_record::Read<T>(file, kpszRecord);
}

// Refuses a count that the rest of the file cannot hold before anything is allocated for it. With
// 2000 bytes left, 100 parts of at least 21 bytes need 2100 and are refused. It is a lower bound
// only: records longer than the smallest may still run out of data.
uint16_t ReadCount(KWFile& file, uint32_t ulSmallest, const char* pszWhat)
{
    const uint16_t uwCount = Read<uint16_t>(file);
    const uint32_t ulLeft = file.GetSize() > file.GetPosition() ? file.GetSize() - file.GetPosition() : 0;
    if (uwCount * ulSmallest > ulLeft)
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s counts %u %s, more than the %u bytes left can hold !",
                kpszRecord, uwCount, pszWhat, ulLeft);
    return uwCount;
}
}  // namespace

// The order of the reads is the layout of the record. Placement comes after them, because the
// start point is known only once the path is set, and the first waypoint program runs last, on a
// mobile that is fully placed.
void RZElementMobile::InitializeFromMissionStream(KWFile& file)
{
    // The parts, obstacles and area are read around the origin and then
    // carried to the start waypoint.
    Toolbox::ChunkStart(file, ChunkID("ANIM"), 2);
    const uint16_t uwParts = ReadCount(file, kulSmallestPart, "parts");
    for (uint16_t uw = 0; uw < uwParts; ++uw)
    {
        auto* pPart = new RZElementFXMasked(RZElementType::kFXMasked);
        // The part learns its mobile and enters the list before its own record is read.
        pPart->mpMobile = this;
        maParts.InsertLast(pPart);
        pPart->InitializeFromProtoStream(file);
    }
    Toolbox::ChunkEnd(file);

    Toolbox::ChunkStart(file, ChunkID("SGHT"), 2);
    const uint16_t uwObstacles = ReadCount(file, kulSmallestObstacle, "sight obstacles");
    const KWArray<RZSectorMaterial*> noMaterials;
    for (uint16_t uw = 0; uw < uwObstacles; ++uw)
    {
        auto* pObstacle = new RZSightObstacle;
        maSightObstacles.InsertLast(pObstacle);
        pObstacle->InitializeFromProtoStream(file, noMaterials);
        // The mobile's box is grown from the boxes of its sight obstacles, still around the
        // origin; ShiftGeometry carries it to the start later.
        mBoxMap.Expand(pObstacle->mBox);
    }
    Toolbox::ChunkEnd(file);

    mSectorMotion.mType = RZSectorType::kMotionMap | RZSectorType::kMouse;
    mSectorMotion.InitializeFromProtoStream(file, mpFastFindGrid, false);
    KWList<RZLine*> lines;
    KWList<RZPoint*> points;
    mSectorMotion.CreateBoundaryLines(lines);
    mSectorMotion.CreateBoundaryPoints(points);
    for (int32_t sl = 0; sl < lines.Size(); ++sl)
    {
        // The boundary lists hold base pointers, and the cast relies on the sector having made
        // repulsive lines and points. Moving the pointers into the member lists hands them to the
        // destructor, while the local lists only pass them on.
        auto* pLine = static_cast<RZRepulsiveLine*>(lines.Get(sl));
        pLine->SetForce(0.0f, 15.0f);
        maRepulsiveLines.InsertLast(pLine);
    }
    for (int32_t sl = 0; sl < points.Size(); ++sl)
    {
        auto* pPoint = static_cast<RZRepulsivePoint*>(points.Get(sl));
        pPoint->SetForce(0.0f, 15.0f);
        maRepulsivePoints.InsertLast(pPoint);
    }

    // Two values are read and dropped, which keeps the reads after them at the right place in the
    // record.
    Read<int16_t>(file);
    Read<int16_t>(file);
    mbHaltedAtStart = Read<uint8_t>(file) != 0;
    // The point is present in the record only when the flag is set, so reading it regardless would
    // shift everything after it.
    if (mbHaltedAtStart)
    {
        mPointAnchor.x = Read<int16_t>(file);
        mPointAnchor.y = Read<int16_t>(file);
    }
    mbOriented = Read<uint8_t>(file) != 0;
    if (mbOriented)
    {
        // An oriented mobile is halted at the start whatever the earlier flag said, and its point
        // replaces the one read above. Only a mobile that is not oriented ties its animation to
        // its speed.
        mbHaltedAtStart = true;
        mPointAnchor.x = Read<int16_t>(file);
        mPointAnchor.y = Read<int16_t>(file);
    }
    else
        mbSpeedAnimation = true;
    const uint16_t uwPath = Read<uint16_t>(file);
    mpPath->Init(uwPath);
    if (mpPath->GetWaypointCount() == 0)
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s names path %u, which the mission does not hold.", kpszRecord,
                uwPath);
    mulStartWaypoint = Read<uint32_t>(file);
    if (mulStartWaypoint >= mpPath->GetWaypointCount())
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s names start waypoint %u, which path %u does not hold.",
                kpszRecord, mulStartWaypoint, uwPath);
    // The index has to be set before the current waypoint is asked for, as the start position,
    // layer and sector are all taken from that waypoint.
    mpPath->SetCurrentWaypointIndex(mulStartWaypoint);
    Read<uint32_t>(file);
    mpWaypoint = mpPath->GetCurrentWaypoint();
    const RZLocation& start = mpWaypoint->GetLocation();
    RZSprite& sprite = *mpSprite;
    sprite.muwLayer = start.muwLayer;
    sprite.mpSector = start.mpSector;

    const uint16_t uwArea = Read<uint16_t>(file);
    RZSightObstacle* pArea = nullptr;
    // The obstacle number can only be looked up in a loaded level. Without one, 0xFFFF is accepted
    // and leaves the mobile without an obstacle.
    if (mpFastFindGrid != nullptr)
        pArea = mpFastFindGrid->LookUpSightObstacle(uwArea, kpszRecord);
    else if (uwArea != 0xFFFF)
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s names sight obstacle %u while no level is loaded.",
                kpszRecord, uwArea);
    sprite.SetPositionMap(start);
    if (pArea != nullptr)
    {
        const int16_t swX = static_cast<int16_t>(start.x), swY = static_cast<int16_t>(start.y);
        if (!(pArea->mType & RZSightObstacleType::kProjectionArea))
            KWError(true, __FILE__, __LINE__,
                    "DA FÄLLT MIR NICHTS MEHR EIN ! Element mobile (%d,%d) not lying on projection area !", swX, swY);
        if (!pArea->mDisplayBox.IsInside(start))
            KWError(true, __FILE__, __LINE__,
                    "DA FÄLLT MIR NICHTS MEHR EIN ! Element mobile (%d,%d) map position not lying in projection area "
                    "screen box !",
                    swX, swY);
    }
    sprite.SetObstacle(pArea);
    sprite.ComputePositionAll();

    const KWGeoVector2D v(start.x, start.y);
    // The anchor was read relative to the origin like the rest, but ShiftGeometry does not move
    // it, so it is carried here.
    mPointAnchor += v;
    ShiftGeometry(v);
    for (uint32_t ul = 0; ul < maParts.GetSize(); ++ul)
    {
        RZElementFXMasked* pPart = maParts[static_cast<int32_t>(ul)];
        pPart->SetPosture(RZPosture::kStanding);
        RZSprite& part = *pPart->GetSprite();
        part.mboxMove = KWGeoBoundingBox2D(-50.0f, -50.0f, 50.0f, 50.0f);
        // Each part is moved by the start point as a displacement, which keeps its own place
        // relative to the mobile.
        part.MoveMap(v);
        part.SetObstacle(pArea);
        part.ComputePositionAll();
        part.ComputeDisplayOrder(nullptr, false);
        part.muwLayer = start.muwLayer;
        part.mpSector = start.mpSector;
        maPartOffsets.InsertLast(KWGeoVector2D(0.0f, 0.0f));
    }

    // Runs the start waypoint's program during loading, so that the speed it sets is known to the
    // animation rate below. The halt comes afterwards and does not stop this first pass.
    ExecuteWayPoint();
    if (mbHaltedAtStart)
        mbHalted = true;
    for (uint32_t ul = 0; ul < maParts.GetSize(); ++ul)
        maParts[static_cast<int32_t>(ul)]->mfAnimationRate = mfSpeed != 0.0f ? 1.0f / mfSpeed : kfHeldRate;
    if (mbOriented)
        SetDirectionInstantlyAll(GetInitialDirection());
}

// ---- Save games -------------------------------------------------------------------------

namespace
{
// Reads or writes according to the file's mode, x first; y is not touched if x fails.
bool Point(KWFile& file, KWGeoPoint2D& p) { return Value(file, p.x) && Value(file, p.y); }
}  // namespace

// The same statements save and load, so their order is the format. The number of parts is not
// stored: the mobile must already have been built from the same mission record. A failure returns
// at once and leaves the fields read so far changed.
bool RZElementMobile::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZElementMobile"))
        return false;
    for (uint32_t ul = 0; ul < maParts.GetSize(); ++ul)
        if (!maParts[static_cast<int32_t>(ul)]->Serialize(file))
            return false;
    if (!Flag(file, mbHalted))
        return false;

    uint32_t ulOffsets = maPartOffsets.GetSize();
    if (!Value(file, ulOffsets))
        return false;
    if (file.IsReading())
    {
        maPartOffsets.Clear();
        // Each offset takes 8 bytes: a count beyond the bytes left is damage.
        const uint32_t ulLeft = file.GetSize() > file.GetPosition() ? file.GetSize() - file.GetPosition() : 0;
        // Dividing the bytes left avoids the overflow that multiplying the count by 8 could bring:
        // 0x20000000 offsets would wrap to 0 and pass.
        if (ulOffsets > ulLeft / 8u)
            return rz_save::Refuse("more part offsets than the bytes left hold");
        maPartOffsets.Resize(static_cast<int32_t>(ulOffsets));
    }
    for (uint32_t ul = 0; ul < ulOffsets; ++ul)
        if (!Point(file, maPartOffsets[static_cast<int32_t>(ul)]))
            return false;

    if (!Value(file, mulAnimation) || !Point(file, mPointAnchor))
        return false;
    RZElement* pHooked = mpHookedActor;
    if (!RZSerializeElementPointer(file, pHooked))
        return false;
    if (file.IsReading())
    {
        // The pointer is stored as a plain element, so its kind is checked on loading. A null
        // pointer is accepted and means that no actor is hooked.
        mpHookedActor = dynamic_cast<RZElementActor*>(pHooked);
        if (pHooked != nullptr && mpHookedActor == nullptr)
            return rz_save::Refuse("a hooked element that is not an actor");
    }
    if (!Value(file, mulSavedWord1) || !Value(file, mulSavedWord2))
        return false;

    // The displacement from the start waypoint; a loaded mobile stands at
    // its start, so the difference carries its geometry to the saved place.
    const RZElementsWaypoint* pStart = mpPath->GetWaypoint(mulStartWaypoint);
    const KWGeoPoint2D startPoint = pStart != nullptr ? KWGeoPoint2D(pStart->GetLocation()) : KWGeoPoint2D(0.0f, 0.0f);
    const KWGeoVector2D current = mpSprite->GetPositionMap() - startPoint;
    KWGeoPoint2D displacement(current.x, current.y);
    if (!Point(file, displacement))
        return false;
    // On loading, the displacement now holds the saved value while current is still where this
    // mobile stands. Saved (120, 40) against a current (0, 0) shifts the geometry by (120, 40).
    if (file.IsReading())
        ShiftGeometry(KWGeoVector2D(displacement.x - current.x, displacement.y - current.y));

    if (!mpPath->SerializeStatus(file))
        return false;
    bool bRunning = mpWaypoint != nullptr;
    if (!Flag(file, bRunning))
        return false;
    if (bRunning)
    {
        // When loading, the waypoint comes from the cursor, so the path's status has to be
        // restored before this point.
        RZElementsWaypoint* pCurrent = file.IsReading() ? mpPath->GetCurrentWaypoint() : mpWaypoint;
        uint32_t ulOffset = kulNone;
        // The position in the program is saved as an offset, because the address of the waypoint's
        // data differs from one run to the next.
        if (mpwaypointdata != nullptr && pCurrent != nullptr)
            ulOffset = static_cast<uint32_t>(mpwaypointdata - pCurrent->GetData());
        if (!Value(file, ulOffset) || !Value(file, muwnumberofremainingbytes))
            return false;
        if (file.IsReading())
        {
            if (pCurrent == nullptr)
                return rz_save::Refuse("a waypoint program on a waypoint the path does not hold");
            // The offset plus the bytes left must end within the data: offset 10 with 6 left fits
            // a length of 16 but not 15. Adding in 64 bits keeps a huge offset from wrapping round
            // to a small sum.
            if (ulOffset != kulNone &&
                (pCurrent->GetData() == nullptr ||
                 static_cast<uint64_t>(ulOffset) + muwnumberofremainingbytes > pCurrent->GetDataLength()))
                return rz_save::Refuse("a waypoint program position past the waypoint's data");
            mpWaypoint = pCurrent;
            // Without an offset the pointer is null, and the next ExecuteWayPoint chooses a list
            // afresh.
            mpwaypointdata = ulOffset != kulNone ? pCurrent->GetData() + ulOffset : nullptr;
            if (mpwaypointdata == nullptr)
                muwnumberofremainingbytes = 0;
        }
    }
    else if (file.IsReading())
    {
        // A mobile saved between waypoints must drop the waypoint its mission record left it at,
        // or it would run that program instead of travelling.
        mpWaypoint = nullptr;
        mpwaypointdata = nullptr;
        muwnumberofremainingbytes = 0;
    }

    if (!Value(file, mulWaittime) || !Value(file, mfSpeed) || !Value(file, mfTargetSpeed) ||
        !Value(file, mfAcceleration) || !Flag(file, mbSpeedAnimation) || !Point(file, mSavedPoint1) ||
        !Point(file, mSavedPoint2))
        return false;

    RZElementsSound& sound = RZElementsSound::Get();
    uint16_t auwIDs[3];
    for (uint32_t ul = 0; ul < 3; ++ul)
        auwIDs[ul] = sound.GetSoundSourceID(mapSoundSources[ul]);
    // Remembered before the flag is overwritten by the load. The source is switched only if the
    // state really differs, so one that is already right is left alone.
    const bool bWasOn = mbThirdSourceOn;
    if (!Value(file, auwIDs[0]) || !Value(file, auwIDs[1]) || !Flag(file, mbSavedFlag1) || !Value(file, auwIDs[2]) ||
        !Flag(file, mbThirdSourceOn))
        return false;
    if (file.IsReading())
    {
        // The sources are stored by number and looked up again here, with kuwNoSource standing for
        // none.
        for (uint32_t ul = 0; ul < 3; ++ul)
            mapSoundSources[ul] = auwIDs[ul] != RZElementsSound::kuwNoSource ? sound.GetSoundSource(auwIDs[ul]) : nullptr;
        if (mbThirdSourceOn != bWasOn && mapSoundSources[2] != nullptr)
        {
            if (mbThirdSourceOn)
                sound.ActivateSoundSource(mapSoundSources[2]);
            else
                sound.DeactivateSoundSource(mapSoundSources[2]);
        }
    }
    return RZElement::Serialize(file);
}
