// The patrol paths: reading "PWAY", the waypoints' scripts, the door beaming
// at mission start and the guide's save section.
#include "RZHikingGuide.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "KWError.h"
#include "KWFile.h"
#include "RZAIPorts.h"
#include "RZElement.h"
#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZGlobalOptions.h"
#include "RZLevelScript.h"
#include "RZPath.h"
#include "RZRecordField.h"
#include "Toolbox.h"

RZHikingGuide* RZHikingGuide::mpInstance = nullptr;

namespace
{
constexpr const char* kpszRecord = "PWAY record";
constexpr const char* kpszHunk = "Hunk Ways";
// The smallest waypoint (no data) and the smallest path (no waypoint).
constexpr uint32_t kulWaypointBytes = 11;
constexpr uint32_t kulPathBytes = 2;

using rz_record::ChunkID;

// The bytes left in the innermost open chunk, or in the file outside any.
uint32_t BytesLeft(const KWFile& file)
{
    uint32_t ulEnd = file.GetSize();
    if (!gstackChunkSize.empty())
    {
        const ChunkInfo& info = gstackChunkSize.back();
        const uint64_t ullEnd = static_cast<uint64_t>(info.mulStart) + info.mulSize - 4u;
        if (ullEnd < ulEnd)
            ulEnd = static_cast<uint32_t>(ullEnd);
    }
    return ulEnd > file.GetPosition() ? ulEnd - file.GetPosition() : 0;
}

// A mission holds thousands of waypoints, made and freed together. Taken one
// by one from the heap, each load faults in fresh pages once the previous
// mission's were handed back to the system; carved from blocks the process
// keeps, a load reuses them. The sanitizers' builds use the heap, so that a
// waypoint used after it was freed is still caught.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kbPooled = false;
#else
constexpr bool kbPooled = true;
#endif

class WaypointPool
{
public:
    void* Take()
    {
        if (mpFree == nullptr)
            Grow();
        Slot* p = mpFree;
        mpFree = p->mpNext;
        return p;
    }
    void Give(void* p)
    {
        Slot* pSlot = static_cast<Slot*>(p);
        pSlot->mpNext = mpFree;
        mpFree = pSlot;
    }

private:
    union Slot
    {
        Slot* mpNext;
        alignas(RZWaypoint) unsigned char maubBytes[sizeof(RZWaypoint)];
    };
    static constexpr int kSlotsPerBlock = 512;

    void Grow()
    {
        mvectorBlocks.emplace_back(new Slot[kSlotsPerBlock]);
        // Handed out in address order.
        for (int i = kSlotsPerBlock - 1; i >= 0; --i)
            Give(&mvectorBlocks.back()[i]);
    }

    Slot* mpFree = nullptr;
    std::vector<std::unique_ptr<Slot[]>> mvectorBlocks;
};

// Never destroyed: a guide destroyed at exit still gives its waypoints back.
WaypointPool& Pool()
{
    static WaypointPool* pPool = new WaypointPool;
    return *pPool;
}

template <typename T>
T Read(KWFile& file)
{
    return rz_record::Read<T>(file, kpszRecord);
}

// A count is checked against the bytes left before anything is made for it.
void CheckCount(const KWFile& file, uint32_t ulCount, uint32_t ulSmallest, const char* pszWhat)
{
    const uint32_t ulLeft = BytesLeft(file);
    if (static_cast<uint64_t>(ulCount) * ulSmallest > ulLeft)
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s counts %u %s, more than the %u bytes left can hold !",
                kpszRecord, ulCount, pszWhat, ulLeft);
}
}  // namespace

// ---- Script events -------------------------------------------------------------------

void IWaypointScript::Initialize()
{
    if (mpVMCore != nullptr)
        mpVMCore->Call("Initialize");
}

void IWaypointScript::ReachPoint(RZElement* pElement)
{
    if (mpVMCore == nullptr)
        return;
    // Scripts name elements by their handles, never by address.
    const uint32_t ulHandle =
        VMCore::mHandleRegistry.GetHandle(pElement != nullptr ? static_cast<RZLevelElement*>(pElement) : nullptr);
    mpVMCore->PushParameter(reinterpret_cast<const uint8_t*>(&ulHandle), 4);
    mpVMCore->Call("ReachPoint");
}

// ---- Waypoint ------------------------------------------------------------------------

RZWaypoint::RZWaypoint()
{
    // Now that this class's virtual table is in place, so that the first
    // machine of the process installs the game's natives.
    InitializeExtensions();
}

RZWaypoint::~RZWaypoint() = default;

void* RZWaypoint::operator new(std::size_t size)
{
    if (!kbPooled || size != sizeof(RZWaypoint))
        return ::operator new(size);
    return Pool().Take();
}

void RZWaypoint::operator delete(void* p, std::size_t size)
{
    if (p == nullptr)
        return;
    if (!kbPooled || size != sizeof(RZWaypoint))
    {
        ::operator delete(p);
        return;
    }
    Pool().Give(p);
}

bool RZWaypoint::InitializeStaticExtensions() { return RZLevelScript::Get().InitializeStaticExtensions(); }

uint32_t RZWaypoint::LoadDataFromFile(KWFile& file)
{
    x = Read<int16_t>(file);
    y = Read<int16_t>(file);
    if (!RZFastFindGrid::ImportSectorPointerAsUWORD(file, &mpSector))
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s is cut short (%s) !", kpszRecord,
                file.TranslateLastError().c_str());
    muwLayer = Read<uint16_t>(file);
    // Layers run from 0 to the grid's top layer; a waypoint above them stands nowhere.
    const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    if (pGrid == nullptr || muwLayer > pGrid->GetTopLayer())
        KWError(true, __FILE__, __LINE__, "AUF WIEDERSEHEN : %s has a waypoint at (%d,%d) lying on wrong layer (%u) !",
                kpszRecord, static_cast<int>(x), static_cast<int>(y), static_cast<unsigned>(muwLayer));
    mbHasScript = Read<uint8_t>(file) != 0;
    muwDataLength = Read<uint16_t>(file);
    CheckCount(file, muwDataLength, 1, "data bytes");
    mvectorData.assign(muwDataLength, 0);
    if (muwDataLength != 0 && file.Serialize(mvectorData.data(), muwDataLength) != 0)
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s is cut short (%s) !", kpszRecord,
                file.TranslateLastError().c_str());
    if (mbHasScript)
    {
        mvectorData.push_back(0);
        if (gGlobalOptions.mbScripts)
        {
            const std::string strClass(reinterpret_cast<const char*>(mvectorData.data()));
            if (!Bind(strClass))
                KWError(true, __FILE__, __LINE__,
                        "Structural error in RZD, a Waypoint has got a script reference that does not exist !");
            mpVMCore = this;
            IWaypointScript::Initialize();
        }
    }
    return kulWaypointBytes + muwDataLength;
}

bool RZWaypoint::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZWayPoint"))
        return false;
    // Only a bound machine has members; scripts switched on after loading bound none.
    if (gGlobalOptions.mbScripts && mbHasScript && IsBound())
        return SerializeMemberVariable(file);
    return true;
}

// ---- Guide ---------------------------------------------------------------------------

RZElementsPathCursor* RZHikingGuide::Paths::CreatePath() { return new RZPath; }

RZHikingGuide::RZHikingGuide()
{
    mpInstance = this;
    RZElementsPath::mpPaths = &mPaths;
}

RZHikingGuide::~RZHikingGuide()
{
    Clear();
    // Nobody may reach a guide that is gone.
    if (mpInstance == this)
        mpInstance = nullptr;
    if (RZElementsPath::mpPaths == &mPaths)
        RZElementsPath::mpPaths = nullptr;
}

void RZHikingGuide::Clear()
{
    for (RZwaypointArray* pPath : mvectorPaths)
        delete pPath;
    mvectorPaths.clear();
}

RZwaypointArray* RZHikingGuide::GetPath(int32_t slPath) const
{
    if (slPath < 0 || static_cast<uint32_t>(slPath) >= mvectorPaths.size())
        return nullptr;
    return mvectorPaths[static_cast<size_t>(slPath)];
}

uint32_t RZHikingGuide::GetHikingPathIndex(const RZwaypointArray* pPath) const
{
    if (pPath == nullptr)
        return 0xFFFFFFFFu;
    for (size_t ul = 0; ul < mvectorPaths.size(); ++ul)
        if (mvectorPaths[ul] == pPath)
            return static_cast<uint32_t>(ul);
    return 0xFFFFFFFFu;
}

uint32_t RZHikingGuide::LoadNewPathFromFile(KWFile& file)
{
    const uint16_t uwWaypoints = Read<uint16_t>(file);
    CheckCount(file, uwWaypoints, kulWaypointBytes, "waypoints");
    auto* pPath = new RZwaypointArray;
    // Held by the guide at once, so that a fatal report leaves nothing unowned.
    mvectorPaths.push_back(pPath);
    uint32_t ulSize = kulPathBytes;
    for (uint16_t uw = 0; uw < uwWaypoints; ++uw)
    {
        auto* pWaypoint = new RZWaypoint;
        pPath->InsertLast(pWaypoint);
        ulSize += pWaypoint->LoadDataFromFile(file);
    }
    return ulSize;
}

uint32_t RZHikingGuide::LoadPaths(KWFile& file, uint32_t ulPaths)
{
    uint32_t ulSize = 0;
    for (uint32_t ul = 0; ul < ulPaths; ++ul)
        ulSize += LoadNewPathFromFile(file);
    return ulSize;
}

void RZHikingGuide::LoadAllPathesFromMissionStream(KWFile& file)
{
    Toolbox::ChunkStart(file, ChunkID("PWAY"), 2);
    Clear();
    const uint16_t uwPaths = Read<uint16_t>(file);
    CheckCount(file, uwPaths, kulPathBytes, "paths");
    LoadPaths(file, uwPaths);
    Toolbox::ChunkEnd(file);
}

uint32_t RZHikingGuide::LoadAllPathesFromFile(KWFile& file)
{
    const uint32_t ulVersion = Read<uint32_t>(file);
    if (ulVersion != 1)
        KWError(true, __FILE__, __LINE__, "Version Check Failed on %s (file version %u, expected version %u).", kpszHunk,
                ulVersion, 1u);
    Clear();
    const uint16_t uwPaths = Read<uint16_t>(file);
    CheckCount(file, uwPaths, kulPathBytes, "paths");
    return 6 + LoadPaths(file, uwPaths);
}

void RZHikingGuide::BeamDoorWaypointsIntoHouses()
{
    const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    if (pGrid == nullptr)
        return;
    const KWArray<RZGate*>& gates = pGrid->GetGateTable();
    for (RZwaypointArray* pPath : mvectorPaths)
        for (int32_t sl = 0; sl < pPath->Size(); ++sl)
        {
            RZWaypoint& waypoint = *(*pPath)[sl];
            for (int32_t slGate = 0; slGate < gates.Size(); ++slGate)
            {
                const RZGate* pGate = gates.Get(slGate);
                if (pGate == nullptr || pGate->mulKind != RZGate::kDoor ||
                    static_cast<const RZDoor*>(pGate)->mulDoorType != 1)
                    continue;
                const KWGeoVector2D v(pGate->mLocationSecond - waypoint);
                if (v.MaxNorm(1.0f) <= 5.0f)
                {
                    static_cast<RZLocation&>(waypoint) = pGate->mLocationFirst;
                    break;
                }
            }
        }
}

bool RZHikingGuide::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZHikingGuide"))
        return false;
    for (RZwaypointArray* pPath : mvectorPaths)
        for (int32_t sl = 0; sl < pPath->Size(); ++sl)
            if (!(*pPath)[sl]->Serialize(file))
                return false;
    return true;
}
