// Moving scenery's waypoint programs and the saved sections of the mobile,
// the scenery effect and the masked part: the first byte chooses which (mod
// 4), the rest is the program's data or the stream. The mission and
// proto-level records are not fuzzed here: every fault of them ends the
// loading by design.
#include "FuzzSupport.h"
#include "TwInertElement.h"
#include "RZElementFX.h"
#include "RZElementMobile.h"
#include "RZElementsPath.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
class Waypoint : public RZElementsWaypoint
{
public:
    explicit Waypoint(float x) : mLocation(KWGeoPoint2D(x, 50.0f), 0, nullptr) {}
    const RZLocation& GetLocation() const override { return mLocation; }
    bool HasScript() const override { return false; }
    // The length is cut to 16 bits, so 65537 bytes are reported as 1; it never exceeds what the
    // string holds.
    uint16_t GetDataLength() const override { return static_cast<uint16_t>(mstrData.size()); }
    const uint8_t* GetData() const override
    {
        return mstrData.empty() ? nullptr : reinterpret_cast<const uint8_t*>(mstrData.data());
    }
    void ReachPoint(RZElement*) override {}
    RZLocation mLocation;
    std::string mstrData;
};

// Owns the waypoints; cursors and mobiles only get plain pointers to them.
std::vector<std::unique_ptr<Waypoint>> gWaypoints;

class Cursor : public RZElementsPathCursor
{
public:
    // Only path 0 exists. Any other number leaves the cursor with a count of 0, so GetWaypoint
    // gives null for every index.
    void Init(int32_t slPath) override { mbBound = slPath == 0; }
    void SetCurrentWaypointIndex(uint32_t ul) override { mulCurrent = ul; }
    uint32_t GetCurrentWaypointIndex() const override { return mulCurrent; }
    uint32_t GetWaypointCount() const override { return mbBound ? static_cast<uint32_t>(gWaypoints.size()) : 0; }
    RZElementsWaypoint* GetWaypoint(uint32_t ul) const override
    {
        return ul < GetWaypointCount() ? gWaypoints[ul].get() : nullptr;
    }
    void operator++() override { mulCurrent = (mulCurrent + 1) % 3; }
    bool HasRightDirection(uint32_t ulFlag) const override { return ulFlag != 2; }
    bool SerializeStatus(KWFile& file) override
    {
        uint8_t ub = static_cast<uint8_t>(mulCurrent);
        if (!file.SerializeValue(ub))
            return false;
        // The byte comes from the input, so it is brought into 0 to 2: a stored 200 becomes 2.
        mulCurrent = ub % 3;
        return true;
    }
    uint32_t mulCurrent = 0;
    bool mbBound = true;
};

class Paths : public RZElementsPath
{
public:
    // Registers itself as the path source, so it has to exist before a mobile asks for its path.
    Paths() { mpPaths = this; }
    RZElementsPathCursor* CreatePath() override { return new Cursor; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    static tw_test::IdWorld world;
    static Paths paths;
    // Filled on the first input only; three entries match the modulo 3 in Cursor.
    if (gWaypoints.empty())
        for (float x : {50.0f, 90.0f, 130.0f})
            gWaypoints.push_back(std::make_unique<Waypoint>(x));
    if (size < 1)
        return 0;
    const uint8_t ubOp = pData[0];
    if (ubOp % 4 == 0)
    {
        gWaypoints[1]->mstrData.assign(reinterpret_cast<const char*>(pData + 1), size - 1);
        tw_fuzz::Run([&] {
            RZElementMobile mobile;
            // The cursor and the mobile's own pointer must name the same waypoint, the one that
            // was just given the program.
            mobile.GetPath()->SetCurrentWaypointIndex(1);
            mobile.mpWaypoint = gWaypoints[1].get();
            // A program may wait at its waypoint for a few ticks.
            for (int i = 0; i < 4 && mobile.mpWaypoint != nullptr; ++i)
                mobile.ExecuteWayPoint();
        });
        return 0;
    }
    tw_fuzz::RunOnStream(pData + 1, size - 1, [&](KWFile& file) {
        file.SetVersion(18);
        // Set again for each stream, because an earlier input may have left its own program here.
        // The explicit 16 is needed as the text holds zero bytes.
        gWaypoints[1]->mstrData.assign("\x01\x00\x00\x05\x00\x01\x00\x64\x0A\x00\x04\x00\x83\x05\x00\x84", 16);
        switch (ubOp % 4)
        {
        case 1:
        {
            RZElementMobile mobile;
            mobile.Serialize(file);
            break;
        }
        case 2:
        {
            RZElementFX fx(RZElementType::kFXBase);
            fx.Serialize(file);
            break;
        }
        default:
        {
            RZElementFXMasked part;
            part.Serialize(file);
            break;
        }
        }
    });
    return 0;
}
