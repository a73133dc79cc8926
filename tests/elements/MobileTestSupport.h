// Shared set-up of the moving-scenery tests: patrol paths of fake waypoints
// behind the path port, the records and programs of the mobile writer, and
// a mobile test on the scenery-effect test's bank, profiles and level.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FxTestSupport.h"
#include "RZElementMobile.h"
#include "RZElementsPath.h"
#include "RZSaveField.h"
#include "Toolbox.h"

namespace mobile_test
{
// A waypoint whose script is whatever the test sets: the flag and the program bytes are separate
// members, so either can be given without the other. Reaching it runs nothing; it only notes the
// element, in order of arrival and with repeats.
class FakeWaypoint : public RZElementsWaypoint
{
public:
    FakeWaypoint(float x, float y, RZSector* pSector) : mLocation(KWGeoPoint2D(x, y), 0, pSector) {}
    const RZLocation& GetLocation() const override { return mLocation; }
    bool HasScript() const override { return mbScript; }
    uint16_t GetDataLength() const override { return static_cast<uint16_t>(mstrData.size()); }
    const uint8_t* GetData() const override
    {
        // An empty string still has a non-null data(), so null is returned explicitly when there
        // is no program. Otherwise the pointer aims into mstrData itself and holds only until that
        // string is changed.
        return mstrData.empty() ? nullptr : reinterpret_cast<const uint8_t*>(mstrData.data());
    }
    void ReachPoint(RZElement* pElement) override { mvecReached.push_back(pElement); }

    RZLocation mLocation;
    bool mbScript = false;
    std::string mstrData;
    std::vector<RZElement*> mvecReached;
};

using FakePathTable = std::vector<std::vector<std::unique_ptr<FakeWaypoint>>>;

// The cursor as the AI's walks it: back and forth, saved with the class tag,
// both indices' low bytes, the direction, the path number and no history.
class FakeCursor : public RZElementsPathCursor
{
public:
    explicit FakeCursor(const FakePathTable& paths) : mPaths(paths) {}
    void Init(int32_t slPath) override
    {
        // A number outside the table, negative or too large, becomes -1, the mark for no path. The
        // sign is tested first because the cast to size_t would turn a negative number into a huge
        // one.
        mslPath = slPath >= 0 && static_cast<size_t>(slPath) < mPaths.size() ? slPath : -1;
        mulCurrent = 0;
        mbForward = true;
    }
    void SetCurrentWaypointIndex(uint32_t ul) override
    {
        mulPrevious = mulCurrent;
        mulCurrent = ul;
    }
    uint32_t GetCurrentWaypointIndex() const override { return mulCurrent; }
    uint32_t GetWaypointCount() const override
    {
        // No path counts as a path without waypoints, so callers need no separate test for -1.
        return mslPath < 0 ? 0 : static_cast<uint32_t>(mPaths[static_cast<size_t>(mslPath)].size());
    }
    RZElementsWaypoint* GetWaypoint(uint32_t ul) const override
    {
        // The count is 0 without a path, so this one comparison also keeps -1 from being used as
        // an index. An index past the end gives null.
        return ul < GetWaypointCount() ? mPaths[static_cast<size_t>(mslPath)][ul].get() : nullptr;
    }
    void operator++() override
    {
        // Noted before the early return below, so on a path too short to walk the previous index
        // becomes equal to the current one.
        mulPrevious = mulCurrent;
        const uint32_t ulCount = GetWaypointCount();
        // With a single waypoint the turn below would subtract 1 from index 0, and the unsigned
        // index would wrap around.
        if (ulCount < 2)
            return;
        if (mbForward)
        {
            // Turning at an end takes a step at once, so the end point is not visited twice in a
            // row. Three waypoints are walked 0, 1, 2, 1, 0, 1: at 2, 2 + 1 reaches the count and
            // the index drops to 1.
            if (mulCurrent + 1 >= ulCount)
            {
                mulCurrent -= 1;
                mbForward = false;
            }
            else
                ++mulCurrent;
        }
        else if (mulCurrent == 0)
        {
            mulCurrent = 1;
            mbForward = true;
        }
        else
            --mulCurrent;
    }
    // Going forward refuses only flag 2 and going back refuses only flag 1; any other value, 0
    // included, fits both directions.
    bool HasRightDirection(uint32_t ulFlag) const override { return mbForward ? ulFlag != 2 : ulFlag != 1; }
    KWGeoVector2D GetInitialDirection() const override
    {
        if (GetWaypointCount() == 0)
            return KWGeoVector2D(0.0f, 0.0f);
        // Runs from the first waypoint straight to the last, not along the first leg: (100, 60) to
        // (160, 120) gives (60, 60). A single waypoint gives the zero vector.
        return GetWaypoint(GetWaypointCount() - 1)->GetLocation() - GetWaypoint(0)->GetLocation();
    }
    bool SerializeStatus(KWFile& file) override
    {
        if (!Toolbox::ValidateStream(file, "RZPath::SerializeStatus"))
            return false;
        // One routine serves saving and loading. The bytes start with the current indices, which
        // is what saving needs; loading overwrites them, and they are copied back further down.
        uint8_t ubCurrent = static_cast<uint8_t>(mulCurrent), ubPrevious = static_cast<uint8_t>(mulPrevious);
        uint32_t ulHistory = 0;
        if (!rz_save::Value(file, ubCurrent) || !rz_save::Value(file, ubPrevious) || !rz_save::Flag(file, mbForward) ||
            !rz_save::Value(file, mslPath) || !rz_save::Value(file, ulHistory))
            return false;
        if (file.IsReading())
        {
            mulCurrent = ubCurrent;
            mulPrevious = ubPrevious;
            // With one path in the table, 0 and -1 pass and 1 is refused. The size is cast to
            // signed because -1 compared with an unsigned size would count as huge and be refused
            // too. The history count must be 0, since no entries are read after it.
            if (mslPath >= static_cast<int32_t>(mPaths.size()) || mslPath < -1 || ulHistory != 0)
                return rz_save::Refuse("a path cursor the mission does not hold");
        }
        return true;
    }

    // A reference to the table, not a copy: waypoints added after the cursor was made are seen by
    // it, and the table must outlive the cursor.
    const FakePathTable& mPaths;
    uint32_t mulCurrent = 0;
    uint32_t mulPrevious = 0;
    bool mbForward = true;
    int32_t mslPath = -1;
};

// The path port. Constructing it installs it in mpPaths and destroying it sets that to null, so
// the lifetimes of two of them must not overlap.
class FakePaths : public RZElementsPath
{
public:
    FakePaths() { mpPaths = this; }
    ~FakePaths() override { mpPaths = nullptr; }
    RZElementsPathCursor* CreatePath() override { return new FakeCursor(mPaths); }
    FakeWaypoint& Add(uint32_t ulPath, float x, float y, RZSector* pSector)
    {
        // Numbers skipped over become empty paths: adding to path 2 first also makes paths 0 and
        // 1, without waypoints. Each waypoint has its own allocation, so the returned reference
        // survives later calls.
        if (mPaths.size() <= ulPath)
            mPaths.resize(ulPath + 1);
        mPaths[ulPath].push_back(std::make_unique<FakeWaypoint>(x, y, pSector));
        return *mPaths[ulPath].back();
    }
    FakePathTable mPaths;
};

inline std::string Part(int x, int y) { return fx_test::Json("loop", x, y, 0); }

// The mobile records and waypoint programs every test may load, by name.
inline const std::vector<std::pair<std::string, std::string>>& Records()
{
    // The keys are kept without the outer braces, so that each record below can append its own
    // keys before closing the object.
    static const std::string strBody = R"("parts": [)" + Part(-10, -5) + ", " + Part(6, -5) +
                                       R"(], "obstacles": [[-20, -10, 20, 10], [-4, -30, 4, -10]],
        "outline": [[-20, -10], [20, -10], [20, 10], [-20, 10]])";
    static const std::vector<std::pair<std::string, std::string>> records = {
        {"plain.bin", "{" + strBody + "}"},
        {"halted.bin", "{" + strBody + R"(, "halted": 1, "halted_at": [3, 4]})"},
        {"oriented.bin", "{" + strBody + R"(, "oriented": 1, "oriented_at": [-7, 8]})"},
        {"area.bin", "{" + strBody + R"(, "area": 0})"},
        {"not_area.bin", "{" + strBody + R"(, "area": 1})"},
        {"area_far.bin", "{" + strBody + R"(, "area": 0, "start": 2})"},
        {"area_999.bin", "{" + strBody + R"(, "area": 999})"},
        {"path_9.bin", "{" + strBody + R"(, "path": 9})"},
        {"start_7.bin", "{" + strBody + R"(, "start": 7})"},
        {"parts_60.bin", "{" + strBody + R"(, "part_count": 60})"},
        {"obstacles_50.bin", "{" + strBody + R"(, "obstacle_count": 50})"},
        {"cut_1.bin", "{" + strBody + R"(, "cut": 1})"},
        {"cut_12.bin", "{" + strBody + R"(, "cut": 12})"},
        {"cut_outline.bin", "{" + strBody + R"(, "cut": 26})"},
    };
    return records;
}

class MobileFiles
{
public:
    static const std::string& Folder()
    {
        // The static runs the lookup once per process; later calls return the same folder.
        static const std::string strFolder = fx_test::WrittenFolder("TW_MOBILE_FIXTURES", &Write);
        return strFolder;
    }
    static std::string Path(const std::string& strName) { return Folder() + "/" + strName; }
    // One program of the writer, from its json layout; written on demand.
    static std::string Program(const std::string& strJson)
    {
        static int slCount = 0;
        // The counter keeps the programs of one process apart, and the process id those of
        // processes sharing the folder, such as a forked child that starts with a copy of the
        // counter.
        const std::string strName = Folder() + "/program_" + std::to_string(::getpid()) + "_" +
                                    std::to_string(slCount++) + ".bin";
        tw_test::WriteFile(strName + ".json", strJson);
        // The layout travels in a file, not inside the script text, so its quotes need no
        // escaping.
        const std::string strScript = std::string("import json, runpy, sys\n") +
                                      std::string("m = runpy.run_path('") + tw_test::SupportDir() + "/mobile_fixtures.py')\n"
                                      "open(sys.argv[1], 'wb').write(m['program'](json.load(open(sys.argv[2]))))\n";
        if (tw_test::RunPython(strScript, {strName, strName + ".json"}) != 0)
            throw std::runtime_error("the program writer failed");
        return tw_test::ReadFile(strName);
    }

private:
    static std::string Write()
    {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char szTemplate[] = "/tmp/tw_mobile_XXXXXX";
        const std::string strFolder = ::mkdtemp(szTemplate);
        tw_test::WriteFile(strFolder + "/records.json", fx_test::RecordsJson(Records()));
        // The script enters the new folder first, so the record names serve as plain relative file
        // names for the output.
        const std::string strScript = std::string("import json, os, runpy, sys\nos.chdir(sys.argv[1])\n") +
                                      std::string("m = runpy.run_path('") + tw_test::SupportDir() + "/mobile_fixtures.py')\n"
                                      "for name, r in json.load(open('records.json')).items():\n"
                                      "    open(name, 'wb').write(m['record'](r))\n";
        if (tw_test::RunPython(strScript, {strFolder}) != 0)
            throw std::runtime_error("the mobile fixture writer failed");
        return strFolder;
    }
};

// Path 0: (100, 60) → (160, 60) → (160, 120); the first waypoint stands
// inside projection area 0, the last outside it. Area 1 is a plain obstacle.
class MobileTest : public fx_test::FxTest
{
protected:
    void SetUp() override
    {
        FxTest::SetUp();
        // Written before any death test, whose child finds them through the environment.
        MobileFiles::Folder();
        mPaths.Add(0, 100.0f, 60.0f, mpRoom);
        mPaths.Add(0, 160.0f, 60.0f, mpRoom);
        mPaths.Add(0, 160.0f, 120.0f, mpRoom);
    }
    void AddToLevel() override
    {
        // The box spans 80 to 120 by 40 to 80, so of the three waypoints only (100, 60) lies in
        // it. The order of these two calls gives the obstacles the numbers that the records use.
        mpArea = AddObstacle(KWGeoBoundingBox2D(80.0f, 40.0f, 120.0f, 80.0f), RZSightObstacleType::kProjectionArea);
        AddObstacle(KWGeoBoundingBox2D(200.0f, 200.0f, 220.0f, 220.0f), RZSightObstacleType::kSight);
    }
    void TearDown() override
    {
        // Left to the fixture's destructor, the mobiles would still exist while FxTest::TearDown
        // runs.
        mvecMobiles.clear();
        FxTest::TearDown();
    }

    RZSightObstacle* AddObstacle(const KWGeoBoundingBox2D& box, RZsightObstacleType type)
    {
        const KWGeoPoint2D a = box.GetTopLeft(), c = box.GetBottomRight();
        RZSightObstacle* p = mpLevel->AddPrism({a, KWGeoPoint2D(c.x, a.y), c, KWGeoPoint2D(a.x, c.y)}, 0.0f, 0.0f, type);
        p->mDisplayBox = box;
        // The record names obstacles by their place in the level's table.
        const_cast<KWArray<RZSightObstacle*>&>(mpLevel->mGrid.GetSightObstacleTable()).InsertLast(p);
        return p;
    }

    // Members are destroyed in reverse order, so the parts go before their mobile, whose
    // destructor must therefore not touch them.
    struct Built
    {
        std::unique_ptr<RZElementMobile> mpMobile;
        std::vector<std::unique_ptr<RZElementFX>> mvecParts;
    };
    RZElementMobile* Load(const std::string& strRecord)
    {
        Built built;
        built.mpMobile = std::make_unique<RZElementMobile>();
        KWFile file;
        EXPECT_EQ(file.Open(MobileFiles::Path(strRecord), KWFile::kModeRead), 0);
        built.mpMobile->InitializeFromMissionStream(file);
        // The world owns the parts.
        for (uint32_t ul = 0; ul < built.mpMobile->GetParts().GetSize(); ++ul)
            built.mvecParts.emplace_back(built.mpMobile->GetParts().Get(static_cast<int32_t>(ul)));
        // The mobile stays at its own address when the vector grows, so pointers from earlier
        // loads remain usable until TearDown clears the vector.
        mvecMobiles.push_back(std::move(built));
        return mvecMobiles.back().mpMobile.get();
    }
    FakeWaypoint& Waypoint(uint32_t ul) { return *mPaths.mPaths[0][ul]; }

    // Installed as a member, so the port is there before SetUp runs. Being declared ahead of
    // mvecMobiles, it is also destroyed after them.
    FakePaths mPaths;
    RZSightObstacle* mpArea = nullptr;
    std::vector<Built> mvecMobiles;
};
}  // namespace mobile_test
