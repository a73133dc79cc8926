// The mission's patrol paths: the single guide that owns them, read from the
// mission's "PWAY" chunk, and their waypoints. A waypoint is a location that
// carries either a byte program the AI runs on arrival or the name of a
// script class whose events run instead; each waypoint is a script machine of
// its own. While a guide exists it is the elements' source of path cursors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "KWArray.h"
#include "KWSimpleVirtualMachine.h"
#include "RZElementsPath.h"
#include "RZLocation.h"

class KWFile;
class RZElement;

// A waypoint's script events: "Initialize" once the class is bound, and
// "ReachPoint" with the arriving element's handle.
class IWaypointScript
{
public:
    void Initialize();
    void ReachPoint(RZElement* pElement);

    VMCore* mpVMCore = nullptr;
};

class RZWaypoint : public RZLocation, public IWaypointScript, public KWSimpleVirtualMachine, public RZElementsWaypoint
{
public:
    RZWaypoint();
    ~RZWaypoint() override;
    RZWaypoint(const RZWaypoint&) = delete;
    RZWaypoint& operator=(const RZWaypoint&) = delete;

    bool InitializeStaticExtensions() override;

    // Waypoints come from a pool of their own (see the source).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    // One waypoint record: x, y (i16), sector (u16 index), layer (u16),
    // has-script (u8), n (u16), n data bytes. Answers 11 + n.
    uint32_t LoadDataFromFile(KWFile& file);
    // The waypoint's save section: its tag, then with scripts on the
    // script's member variables.
    bool Serialize(KWFile& file) override;

    // ---- The elements' view --------------------------------------------
    const RZLocation& GetLocation() const override { return *this; }
    bool HasScript() const override { return mbHasScript; }
    uint16_t GetDataLength() const override { return muwDataLength; }
    const uint8_t* GetData() const override { return mvectorData.empty() ? nullptr : mvectorData.data(); }
    void ReachPoint(RZElement* pElement) override { IWaypointScript::ReachPoint(pElement); }

    bool mbHasScript = false;
    uint16_t muwDataLength = 0;
    // The macro code, or the script class name with its terminating zero.
    std::vector<uint8_t> mvectorData;
};

using RZwaypointArray = KWArrayAutoDelete<RZWaypoint*>;

class RZHikingGuide
{
public:
    RZHikingGuide();
    virtual ~RZHikingGuide();
    RZHikingGuide(const RZHikingGuide&) = delete;
    RZHikingGuide& operator=(const RZHikingGuide&) = delete;

    // The mission's chunk "PWAY" version 2; replaces every path held before.
    // Damage ends the mission's loading with a report naming the record.
    void LoadAllPathesFromMissionStream(KWFile& file);
    // One path appended; answers its size in bytes.
    uint32_t LoadNewPathFromFile(KWFile& file);
    // The stand-alone "Hunk Ways" stream: u32 version 1, then the paths.
    uint32_t LoadAllPathesFromFile(KWFile& file);

    // The path's number, all ones when the guide does not hold it.
    uint32_t GetHikingPathIndex(const RZwaypointArray* pPath) const;
    uint32_t GetPathCount() const { return static_cast<uint32_t>(mvectorPaths.size()); }
    // Null for a number the guide does not hold.
    RZwaypointArray* GetPath(int32_t slPath) const;

    // Waypoints on the outer point of a building door move to its inner point.
    void BeamDoorWaypointsIntoHouses();
    bool Serialize(KWFile& file);

    static RZHikingGuide* mpInstance;

private:
    class Paths : public RZElementsPath
    {
    public:
        RZElementsPathCursor* CreatePath() override;
    };

    void Clear();
    uint32_t LoadPaths(KWFile& file, uint32_t ulPaths);

    std::vector<RZwaypointArray*> mvectorPaths;  // owned
    Paths mPaths;
};
