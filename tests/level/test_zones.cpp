// Grey zones, script, look and cornice zones, material, light and jump zones.
#include <cmath>
#include <fstream>
#include <sstream>
#include <tuple>

#include "KWDrawManager.h"
#include "RZGate.h"
#include "RZGlobalOptions.h"
#include "RZGreyZone.h"
#include "RZLevelScript.h"
#include "RZSectorCover.h"
#include "RZSectorJump.h"
#include "RZSectorMaterial.h"
#include "RZSectorScript.h"
#include "RZSightObstacle.h"
#include "ScbWriter.h"
#include "TwRecordingBindings.h"
#include "ZoneTestSupport.h"

using namespace level_test;

namespace
{
// Loads level zone records from fixture files or builds zones by hand, drives them with fake
// actors, and compares their state, pixels, script calls and saved bytes with known results. The
// tests share the grid, engine and motion areas that the base fixture provides; GreyDrawTest adds
// a drawing manager and ScriptZoneTest a loaded script class. Ownership differs from test to test:
// objects made with new mostly pass to the grid, while zones and actors on the stack must be
// unhooked from shared objects before they go out of scope.
class ZonesTest : public ZoneTest
{
protected:
    template <typename T>
    void Read(T& object, const std::string& strName, bool bWhole = true)
    {
        KWFile file;
        ASSERT_EQ(file.Open(strName, KWFile::kModeRead), 0);
        object.InitializeFromProtoStream(file, &mGrid, false);
        if (bWhole)
        {
            EXPECT_EQ(file.GetPosition(), file.GetSize()) << strName;
        }
    }
};

// ---- Grey zones -------------------------------------------------------------

TEST_F(ZonesTest, ARoomZoneRecordNamesItsAreasAndAPatchZoneItsPatch)
{
    KWFile file;
    ASSERT_EQ(file.Open("grey_room.bin", KWFile::kModeRead), 0);
    RZGreyZone* pRoom = new RZGreyZone(file);
    // The table gets its size before a zone is put into a slot. From then on the grid owns the
    // zone, so the test does not delete it.
    mGrid.StartGreyZoneTable(1);
    mGrid.SetGreyZone(0, pRoom);
    EXPECT_EQ(file.GetPosition(), file.GetSize());
    EXPECT_EQ(pRoom->mBox, KWGeoBoundingBox2D(5, 4, 18, 10));
    // The shape holds one bit per map column, rounded up to whole bytes per row. The box is 18 - 5
    // = 13 columns wide, which takes 2 bytes, and 10 - 4 = 6 rows high, so 6 x 2 = 12 bytes.
    EXPECT_EQ(pRoom->mulShapeSize, 12u);
    EXPECT_FALSE(pRoom->mbPatchZone);
    EXPECT_TRUE(pRoom->mbGreyPending);
    EXPECT_EQ(Area(0)->mpGreyZone, pRoom);
    EXPECT_EQ(mGrid.GetOuterMotionArea()->mpGreyZone, pRoom);
    KWFile patchFile;
    ASSERT_EQ(patchFile.Open("grey_patch.bin", KWFile::kModeRead), 0);
    // A second table: the zones of the first stay owned by the grid (the leak check sees to it).
    mGrid.StartGreyZoneTable(1);
    mGrid.SetGreyZone(0, new RZGreyZone(patchFile));
    EXPECT_TRUE(mGrid.GetGreyZoneTable().Get(0)->mbPatchZone);
    EXPECT_EQ(mGrid.GetGreyZoneTable().Get(0)->mulPatchIndex, 5u);
}

TEST_F(ZonesTest, BrokenGreyZoneRecordsAreFatal)
{
    struct Case
    {
        const char* pszFile;
        // Matched as a regular expression against the error output, which is why the opening
        // bracket in the first message is escaped.
        const char* pszMessage;
    } cases[] = {
        {"grey_short.bin", "Grey zone record has a shape of 11 bytes for a 13x6 zone \\(12 needed"},
        {"grey_long.bin", "Grey zone record has a shape of 2147483632 bytes"},
        {"grey_area_bad.bin", "VERBOTEN : Grey zone record names sector 1, which is not a sector of kind 0x3"},
    };
    // EXPECT_EXIT runs its block in a child process, so the fatal exit ends that child and the
    // loop goes on to the next record.
    for (const Case& c : cases)
        EXPECT_EXIT(
            {
                KWFile file;
                file.Open(c.pszFile, KWFile::kModeRead);
                RZGreyZone zone(file);
            },
            ::testing::ExitedWithCode(255), c.pszMessage)
            << c.pszFile;
}

TEST_F(ZonesTest, RoomZonesCountAndPatchZonesSwitch)
{
    // A room zone counts: two calls of Show need two calls of Hide before it is grey again. A
    // patch zone is a plain switch, so one Hide undoes both calls of Show.
    RZGreyZone room, patch;
    patch.mbPatchZone = true;
    room.Show();
    room.Show();
    EXPECT_TRUE(room.mbClearPending);
    // Cleared by hand, as a drawing pass would do, so that the checks below see just what Hide
    // sets.
    room.mbClearPending = false;
    room.Hide();
    EXPECT_FALSE(room.IsGreyed());
    EXPECT_FALSE(room.mbGreyPending);
    room.Hide();
    EXPECT_TRUE(room.IsGreyed());
    EXPECT_TRUE(room.mbGreyPending);
    EXPECT_TRUE(room.mbKnown);
    patch.Show();
    patch.Show();
    patch.Hide();
    EXPECT_TRUE(patch.IsGreyed());
    // Restore asks for the state the zone has now to be drawn again. This room is greyed, so the
    // grey flag is pending and the clear flag is not.
    room.Restore();
    EXPECT_TRUE(room.mbGreyPending);
    EXPECT_FALSE(room.mbClearPending);
}

TEST_F(ZonesTest, DoorZonesFollowTheAreaOnTheSideThatDecides)
{
    // The zone lies between two areas, and the door state picks which one it follows: the first
    // while closed, the second while open. Notify stores the state of the area it is given even
    // when that area does not decide, and the next opening or closing of the door applies it.
    RZGreyZone zone;
    zone.mbPatchZone = true;
    zone.mpAreaFirst = Area(0);
    zone.mpAreaSecond = Area(2);
    // Closed: the first area decides; the second is only recorded.
    zone.Notify(Area(2), false);
    EXPECT_TRUE(zone.IsGreyed());
    EXPECT_FALSE(zone.mbAreaSecondGreyed);
    // Opening with the second area shown shows the zone.
    zone.OpenDoor();
    EXPECT_FALSE(zone.IsGreyed());
    // The door is open, so the second area decides and its greying reaches the zone at once.
    zone.Notify(Area(2), true);
    EXPECT_TRUE(zone.IsGreyed());
    // The first area is shown now, but with the door open this is just remembered. It takes effect
    // at CloseDoor below.
    zone.Notify(Area(0), false);
    EXPECT_TRUE(zone.IsGreyed());
    zone.CloseDoor();
    EXPECT_FALSE(zone.IsGreyed());
}

// Adds a 64 x 48 screen and direct access to surface pixels. The drawing manager is made after the
// base set-up and deleted before the base teardown. Its pointer starts as null, so the delete does
// no harm if set-up stops early.
class GreyDrawTest : public ZonesTest
{
protected:
    void SetUp() override
    {
        ZonesTest::SetUp();
        mpDraw = new KWDrawManager(false);
        ASSERT_TRUE(mpDraw->OpenScreen(64, 48, 1));
    }
    void TearDown() override
    {
        delete mpDraw;
        ZonesTest::TearDown();
    }
    uint16_t& Pixel(uint32_t ulID, int32_t x, int32_t y)
    {
        SDL_Surface* p = mpDraw->GetSurface(ulID);
        // The pitch counts bytes and may include padding, so the row is found on a byte pointer
        // before the cast to 16-bit pixels. Returning a reference lets the tests both fill and
        // compare pixels, but it holds just for surfaces with two bytes per pixel.
        return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(p->pixels) + y * p->pitch)[x];
    }
    KWDrawManager* mpDraw = nullptr;
};

TEST_F(GreyDrawTest, TintAndRestoreMatchTheWriterPixelForPixel)
{
    std::ifstream cases("grey_cases.txt");
    ASSERT_TRUE(cases.good());
    int iDepth, iVX, iVY, iW, iH, iTint, iGreying;
    int iCase = 0;
    // Each case is seven numbers followed by iW x iH expected pixels in the same stream. The
    // pixels must be read to the last one, or the next header would start in the middle of them.
    // The loop ends when no full header is left.
    while (cases >> iDepth >> iVX >> iVY >> iW >> iH >> iTint >> iGreying)
    {
        ASSERT_TRUE(mpDraw->ForceBitDepth(static_cast<int16_t>(iDepth)));
        const uint32_t ulSource = mpDraw->CreateSurface(64, 48, 0, true);
        const uint32_t ulTarget = mpDraw->CreateSurface(static_cast<uint16_t>(iW), static_cast<uint16_t>(iH), 0, true);
        // The expected pixels depend on this pattern, so the formula and the text file must change
        // together. The pixel at (1, 1), for example, is 0x0841 + 0x1003 + 0x0123 = 0x1967. The
        // mask keeps the sum within 16 bits.
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
                Pixel(ulSource, x, y) = static_cast<uint16_t>((x * 0x0841 + y * 0x1003 + 0x0123) & 0xFFFF);
        // A flat fill that makes pixels the zone leaves alone easy to tell from drawn ones.
        for (int32_t y = 0; y < iH; ++y)
            for (int32_t x = 0; x < iW; ++x)
                Pixel(ulTarget, x, y) = 0x1111;
        KWFile file;
        ASSERT_EQ(file.Open("grey_room.bin", KWFile::kModeRead), 0);
        RZGreyZone* pZone = new RZGreyZone(file);
        mGrid.StartGreyZoneTable(1);
        mGrid.SetGreyZone(0, pZone);
        // The target comes first and the source second. Both are passed as surface ids of the same
        // type, so swapping them would still compile.
        pZone->SetWorkingSurface(ulTarget, ulSource);
        // Despite its name, this engine field supplies the tint colour that the zone reads while
        // greying.
        mEngine.muwUnknown = static_cast<uint16_t>(iTint);
        // A zone fresh from its record waits to be greyed. The restoring cases swap the two
        // pending flags by hand, so the drawing copies the background back instead of tinting.
        if (!iGreying)
        {
            pZone->mbGreyPending = false;
            pZone->mbClearPending = true;
        }
        // The zone starts at map column 5. A view starting at -60 on a target up to 65 pixels wide
        // ends at column 4 and misses it, and ApplyGreyZone then reports that it drew nothing.
        const bool bInView = iVX > -60;
        EXPECT_EQ(pZone->ApplyGreyZone(KWGeoPoint2D(iVX, iVY)), bInView) << iCase;
        // The request counts as served even when the zone was out of view: both flags are dropped
        // in either case.
        EXPECT_FALSE(pZone->mbGreyPending || pZone->mbClearPending);
        for (int32_t y = 0; y < iH; ++y)
            for (int32_t x = 0; x < iW; ++x)
            {
                int iExpected = 0;
                cases >> iExpected;
                ASSERT_EQ(Pixel(ulTarget, x, y), iExpected) << "case " << iCase << " at " << x << "," << y;
            }
        // Nothing pending: nothing drawn.
        EXPECT_FALSE(pZone->ApplyGreyZone(KWGeoPoint2D(iVX, iVY)));
        mpDraw->DeleteSurface(ulSource);
        mpDraw->DeleteSurface(ulTarget);
        ++iCase;
    }
    // Guards against a missing or cut case file, which would otherwise end the loop early and
    // pass.
    EXPECT_EQ(iCase, 5);
}

TEST_F(GreyDrawTest, RedrawnBoxIsTintedOnlyWhileGreyed)
{
    const uint32_t ulSource = mpDraw->CreateSurface(64, 48, 0, true);
    const uint32_t ulTarget = mpDraw->CreateSurface(64, 48, 0, true);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
        {
            Pixel(ulSource, x, y) = 0xFFFF;
            Pixel(ulTarget, x, y) = 0x1111;
        }
    RZGreyZone zone;
    zone.mBox = KWGeoBoundingBox2D(0, 0, 16, 2);
    // 16 columns take 2 bytes per row, and 2 rows make 4 bytes. With each bit set, the whole box
    // belongs to the zone. The test hands the array to the zone and does not free it.
    zone.mulShapeSize = 4;
    zone.mpShape = new uint8_t[4]{0xFF, 0xFF, 0xFF, 0xFF};
    zone.SetWorkingSurface(ulTarget, ulSource);
    mEngine.muwUnknown = 0xF800;
    // A show count above zero means the zone is visible, so redrawing a box must leave the fresh
    // background alone and return false.
    zone.mulShowCount = 1;
    EXPECT_FALSE(zone.ApplyGreyZone(KWGeoPoint2D(0, 0), KWGeoBoundingBox2D(0, 0, 4, 1)));
    zone.mulShowCount = 0;
    // The box (2, 0)-(4, 1) of a view at (1, 0) lies over map columns 3 and 4 of row 0.
    EXPECT_TRUE(zone.ApplyGreyZone(KWGeoPoint2D(1, 0), KWGeoBoundingBox2D(2, 0, 4, 1)));
    // White is luminance 31: red 31 x 31 >> 5 = 30.
    EXPECT_EQ(Pixel(ulTarget, 2, 0), 30u << 11);
    EXPECT_EQ(Pixel(ulTarget, 3, 0), 30u << 11);
    // The right and bottom edges of the box are exclusive: it covers columns 2 and 3 of row 0, so
    // column 4 and row 1 keep their fill, as does column 1 to its left.
    EXPECT_EQ(Pixel(ulTarget, 1, 0), 0x1111);
    EXPECT_EQ(Pixel(ulTarget, 4, 0), 0x1111);
    EXPECT_EQ(Pixel(ulTarget, 2, 1), 0x1111);
}

// The grid's wrappers reach every zone of its table and pass the empty slots.
TEST_F(GreyDrawTest, GridWrappersReachEveryZone)
{
    const uint32_t ulSource = mpDraw->CreateSurface(64, 48, 0, true);
    const uint32_t ulTarget = mpDraw->CreateSurface(64, 48, 0, true);
    auto reset = [&] {
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
            {
                Pixel(ulSource, x, y) = 0xFFFF;
                Pixel(ulTarget, x, y) = 0x1111;
            }
    };
    reset();
    // Two full 16 x 2 rooms: rows 0-1 and rows 4-5.
    RZGreyZone* zones[2] = {new RZGreyZone, new RZGreyZone};
    for (int i = 0; i < 2; ++i)
    {
        zones[i]->mBox = KWGeoBoundingBox2D(0, 4.0f * i, 16, 4.0f * i + 2);
        zones[i]->mulShapeSize = 4;
        zones[i]->mpShape = new uint8_t[4]{0xFF, 0xFF, 0xFF, 0xFF};
    }
    // Three slots for two zones: slot 1 stays empty, so each grid wrapper called below has to step
    // over a null entry.
    mGrid.StartGreyZoneTable(3);
    mGrid.SetGreyZone(0, zones[0]);
    mGrid.SetGreyZone(2, zones[1]);
    mEngine.muwUnknown = 0xF800;
    const uint16_t uwTinted = 30u << 11;  // white is luminance 31: 31 x 31 >> 5

    mGrid.RestoreGreyZoneAssociation(ulTarget, ulSource);
    for (RZGreyZone* p : zones)
    {
        EXPECT_EQ(p->mulTargetSurface, ulTarget);
        EXPECT_EQ(p->mulSourceSurface, ulSource);
    }
    KWGeoPoint2D corner(0, 0);
    mGrid.DrawGreyZone(corner);
    // The first entry names std::tuple because the element type of the list is deduced from it;
    // the braced entries after it are converted to that type. The points lie at the corners of the
    // rooms, just outside them and in the gap between them.
    for (const auto& [x, y, uw] : {std::tuple{0, 0, uwTinted}, {15, 1, uwTinted}, {16, 0, 0x1111}, {3, 2, 0x1111},
                                   {3, 4, uwTinted}, {15, 5, uwTinted}, {3, 6, 0x1111}})
        EXPECT_EQ(Pixel(ulTarget, x, y), uw) << x << "," << y;
    for (RZGreyZone* p : zones)
        EXPECT_FALSE(p->mbGreyPending);

    // A redrawn box: only the part of a greyed zone under it is tinted again.
    reset();
    // The box covers columns 2 and 3 and rows 0 to 4. It crosses both rooms but reaches just the
    // first row of the second one, so row 4 is tinted and row 5 is not.
    KWGeoBoundingBox2D box(2, 0, 4, 5);
    mGrid.DrawGreyZone(corner, box);
    for (const auto& [x, y, uw] : {std::tuple{2, 0, uwTinted}, {3, 0, uwTinted}, {1, 0, 0x1111}, {4, 0, 0x1111},
                                   {2, 4, uwTinted}, {2, 5, 0x1111}})
        EXPECT_EQ(Pixel(ulTarget, x, y), uw) << x << "," << y;

    // The drawing above cleared the pending flags. Setting them again makes the next full drawing
    // tint the greyed rooms once more.
    mGrid.RestoreGreyZone();
    for (RZGreyZone* p : zones)
        EXPECT_TRUE(p->mbGreyPending);
    mGrid.ShowAllGreyZones();
    for (RZGreyZone* p : zones)
    {
        EXPECT_EQ(p->mulShowCount, 1u);
        EXPECT_FALSE(p->IsGreyed());
    }
    // Shown rooms are restored from the background on the next drawing.
    reset();
    mGrid.DrawGreyZone(corner);
    EXPECT_EQ(Pixel(ulTarget, 0, 0), 0xFFFF);
    EXPECT_EQ(Pixel(ulTarget, 0, 4), 0xFFFF);
    EXPECT_EQ(Pixel(ulTarget, 0, 2), 0x1111);
}

TEST_F(ZonesTest, SavedGreyZoneKeepsKnownFromVersionFourteen)
{
    for (uint32_t ulVersion : {13u, 14u})
    {
        RZGreyZone zone;
        KWFile file;
        ASSERT_EQ(file.Open("grey_saved_" + std::to_string(ulVersion) + ".bin", KWFile::kModeRead), 0);
        // The layout depends on the version, so it must be set before Serialize, for reading and
        // for writing alike.
        file.SetVersion(ulVersion);
        ASSERT_TRUE(zone.Serialize(file));
        EXPECT_EQ(file.GetPosition(), file.GetSize());
        EXPECT_EQ(zone.mulShowCount, 3u);
        EXPECT_TRUE(zone.mbDoorOpen);
        EXPECT_FALSE(zone.mbGreyPending);
        EXPECT_TRUE(zone.mbClearPending);
        // A version 13 record carries no such flag, and the member keeps the false it was
        // constructed with.
        EXPECT_EQ(zone.mbKnown, ulVersion == 14);
        KWFile out;
        ASSERT_EQ(out.Open("grey_out.bin", KWFile::kModeWrite), 0);
        out.SetVersion(ulVersion);
        ASSERT_TRUE(zone.Serialize(out));
        // Closed before the comparison, so that the bytes are in the file when it is read back.
        // The zone must write exactly what it was read from.
        out.Close();
        EXPECT_EQ(tw_test::ReadFile("grey_out.bin"),
                  tw_test::ReadFile("grey_saved_" + std::to_string(ulVersion) + ".bin"));
    }
}

// ---- Script zones -----------------------------------------------------------

// Records what the zone scripts pass to native 0: (event, element handle) and
// the object the running script acts for.
struct ScriptCall
{
    int32_t slEvent;
    uint32_t ulHandle;
    void* pThis;
};
// Global because the native callback is a plain function that receives nothing but the stack.
// ScriptZoneTest clears it in SetUp, so calls do not carry over from one test to the next.
std::vector<ScriptCall> gvectorCalls;

int32_t Record(VMNativeStack* pStack)
{
    // The two parameters are popped first and then read by index in the order the script pushed
    // them: 0 is the event and 1 the handle.
    pStack->Pop(2);
    gvectorCalls.push_back({pStack->GetInteger(0), pStack->GetWord(1), RZLevelScript::mpScript->GetScriptThis()});
    return 0;
}
using FakeBindings = tw_test::RecordingBindings<Record>;

// Writes a small script class to disk, loads it into the virtual machine and turns scripts on, so
// that zones read from records can bind to it and report their events through Record. TearDown
// puts the global option back and destroys the machine before the base teardown.
class ScriptZoneTest : public ZonesTest
{
protected:
    void SetUp() override
    {
        ZonesTest::SetUp();
        gvectorCalls.clear();
        scb::FileWriter writer;
        scb::ClassWriter& zone = writer.AddClass("ZoneScript").MemberArea(4);
        // Builds one script function with 8 bytes of locals: the event number at offset 0 and the
        // handle at offset 4. The handle starts as 0 and is replaced by the function's own
        // parameter where there is one. Both are then passed to native 0, so EnterZone reports (1,
        // handle) and Initialize reports (0, 0).
        const auto event = [&](const char* pszName, int32_t slEvent, bool bParameter) {
            zone.Function(pszName).Begin(8, 0).Const(scb::Local(0), slEvent).Const(scb::Local(4), 0);
            if (bParameter)
                zone.GetPar(scb::Local(4), 0);
            zone.Quad(scb::NativeParam, scb::Local(0)).Quad(scb::NativeParam, scb::Local(4)).Native(0).Ret();
        };
        event("Initialize", 0, false);
        event("EnterZone", 1, true);
        event("ExitZone", 2, true);
        // The file must exist before the virtual machine is initialized, which is given its name
        // without the extension.
        tw_test::WriteFile("zones.scb", writer.Bytes());
        ASSERT_TRUE(KWSimpleVirtualMachine::Initialize("zones"));
        mbScripts = gGlobalOptions.mbScripts;
        gGlobalOptions.mbScripts = true;
    }
    void TearDown() override
    {
        gGlobalOptions.mbScripts = mbScripts;
        KWSimpleVirtualMachine::Destroy();
        ZonesTest::TearDown();
    }
    // Returns a value, so it can use EXPECT but not ASSERT. The grid takes over the zone, and
    // callers must not delete it. Reading a scripted zone already raises event 0, which tests that
    // count crossings have to clear first.
    RZSectorScript* ReadZone(const std::string& strName)
    {
        KWFile file;
        EXPECT_EQ(file.Open(strName, KWFile::kModeRead), 0);
        RZSectorScript* pZone = new RZSectorScript;
        pZone->InitializeFromMissionStream(file, &mGrid, false);
        EXPECT_EQ(file.GetPosition(), file.GetSize()) << strName;
        mGrid.KeepUnregisteredSector(pZone);
        return pZone;
    }
    FakeBindings mBindings;
    bool mbScripts = true;
};

TEST_F(ScriptZoneTest, ReadingShiftsEveryYAndBindsTheScript)
{
    RZSectorScript* pZone = ReadZone("script_zone.bin");
    EXPECT_TRUE(pZone->mbHasScript);
    EXPECT_TRUE(pZone->IsBound());
    EXPECT_STREQ(pZone->mpszName, "ZoneScript");
    EXPECT_EQ(pZone->muwZoneValue, 9);
    EXPECT_EQ(pZone->muwLayer, 0);
    EXPECT_EQ(pZone->mType, 0x88u);
    EXPECT_EQ(pZone->mulKind, RZObjectScript::kSector);
    EXPECT_EQ(pZone->Get(2).x, 100.0f);
    // Floats near 200 lie about 0.000015 apart, so the small shift survives the rounding as some
    // 23 steps.
    EXPECT_EQ(pZone->Get(2).y, static_cast<float>(200.0 + 0.000348367));
    // The box keeps the unshifted polygon.
    EXPECT_EQ(pZone->mBoundingBox.GetBottomRight().y, 200.0f);
    // Binding runs the script's Initialize once, before anything has crossed the zone.
    ASSERT_EQ(gvectorCalls.size(), 1u);
    EXPECT_EQ(gvectorCalls[0].slEvent, 0);
    // A point just below the box's bottom edge is in the shifted polygon, but outside the box.
    const KWGeoPoint2D below(50.0f, 200.0001f);
    // The qualified call asks the polygon alone. The zone's own IsInside also respects the box,
    // whose bottom stays at 200, so it turns down the same point.
    EXPECT_TRUE(pZone->KWGeoPolygon2DArray::IsInside(below));
    FakeActor actor(kSoldier, below);
    EXPECT_FALSE(pZone->IsInside(&actor));
}

TEST_F(ScriptZoneTest, WithoutAScriptOrWithScriptsOffNoEventIsRaised)
{
    RZSectorScript* pPlain = ReadZone("script_zone_plain.bin");
    EXPECT_FALSE(pPlain->mbHasScript);
    EXPECT_EQ(pPlain->mpszName, nullptr);
    // Switched off before the second zone is read, because binding is decided while reading.
    // Occupants are still tracked without a script; just the events are missing.
    gGlobalOptions.mbScripts = false;
    RZSectorScript* pOff = ReadZone("script_zone.bin");
    EXPECT_FALSE(pOff->mbHasScript);
    EXPECT_FALSE(pOff->IsBound());
    FakeActor actor(kSoldier, KWGeoPoint2D(50, 50));
    pPlain->Cross(&actor);
    pOff->Cross(&actor);
    EXPECT_EQ(pPlain->mlistOccupants.Size(), 1);
    EXPECT_EQ(pOff->mlistOccupants.Size(), 1);
    EXPECT_TRUE(gvectorCalls.empty());
}

TEST_F(ScriptZoneTest, AnUnknownScriptClassIsFatal)
{
    EXPECT_EXIT(ReadZone("script_zone_missing.bin"), ::testing::ExitedWithCode(255),
                "Structural error in RZD, a Sector has got a script reference that does not exist !");
}

TEST_F(ScriptZoneTest, CrossingRaisesEnterAndExitInTheScript)
{
    RZSectorScript* pZone = ReadZone("script_zone.bin");
    gvectorCalls.clear();
    FakeActor actor(kSoldier, KWGeoPoint2D(50, 50));
    const uint32_t ulHandle = VMCore::mHandleRegistry.Register(&actor, 1);
    // Its address serves as a recognisable value for the script object pointer. The check near the
    // end proves that raising events puts the earlier pointer back.
    int iBefore = 0;
    mBindings.mpThis = &iBefore;
    pZone->Cross(&actor);
    ::testing::internal::CaptureStderr();
    // Cross decides between entering and leaving by where the actor stands now. It has not moved,
    // so this is a second entry: a warning is written and the list gets no duplicate, but the
    // script event is raised again.
    pZone->Cross(&actor);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "VERBOTEN : Element entering a script sector twice (50.00,50.00) !"),
              std::string::npos);
    EXPECT_EQ(pZone->mlistOccupants.Size(), 1);
    actor.mPosition.mPosition = KWGeoPoint2D(150, 50);
    pZone->Cross(&actor);
    EXPECT_EQ(pZone->mlistOccupants.Size(), 0);
    ::testing::internal::CaptureStderr();
    // The same on the way out: the actor is no longer listed, which gives a warning, yet ExitZone
    // still runs. Together with the calls above this makes the sequence 1, 1, 2, 2.
    pZone->Cross(&actor);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "VERBOTEN : Element leaving a script sector he hadn't entered (150.00,50.00) !"),
              std::string::npos);
    ASSERT_EQ(gvectorCalls.size(), 4u);
    const int32_t events[4] = {1, 1, 2, 2};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(gvectorCalls[i].slEvent, events[i]);
        EXPECT_EQ(gvectorCalls[i].ulHandle, ulHandle);
        EXPECT_EQ(gvectorCalls[i].pThis, &actor);
    }
    EXPECT_EQ(mBindings.mpThis, &iBefore);
    pZone->DeleteOccupant(&actor);
    // The actor lives on the stack, so its handle must be gone from the shared registry before the
    // test returns.
    VMCore::mHandleRegistry.Unregister(&actor);
}

TEST_F(ScriptZoneTest, OccupantsAndMembersAreSaved)
{
    RZSectorScript* pZone = ReadZone("script_zone.bin");
    FakeActor a(kSoldier), b(kPlayer);
    mEngine.mlistActors.InsertLast(&a);
    mEngine.mlistActors.InsertLast(&b);
    // Inserted in the opposite order to the engine's actor list, so the checks show that the order
    // of the occupants is kept and not that of the engine.
    pZone->mlistOccupants.InsertLast(&b);
    pZone->mlistOccupants.InsertLast(&a);
    {
        KWFile out;
        ASSERT_EQ(out.Open("zone_saved.bin", KWFile::kModeWrite), 0);
        ASSERT_TRUE(pZone->Serialize(out));
    }
    RZSectorScript* pLoaded = ReadZone("script_zone.bin");
    // A leftover occupant before loading: if Serialize appended instead of replacing, the list
    // would hold three entries.
    pLoaded->mlistOccupants.InsertLast(&b);
    KWFile in;
    ASSERT_EQ(in.Open("zone_saved.bin", KWFile::kModeRead), 0);
    ASSERT_TRUE(pLoaded->Serialize(in));
    EXPECT_EQ(in.GetPosition(), in.GetSize());
    ASSERT_EQ(pLoaded->mlistOccupants.Size(), 2);
    EXPECT_EQ(pLoaded->mlistOccupants.Get(0), &b);
    EXPECT_EQ(pLoaded->mlistOccupants.Get(1), &a);
    // Cut inside the references: false.
    tw_test::WriteFile("zone_short.bin", tw_test::ReadFile("zone_saved.bin").substr(0, 22));
    KWFile cut;
    ASSERT_EQ(cut.Open("zone_short.bin", KWFile::kModeRead), 0);
    EXPECT_FALSE(pLoaded->Serialize(cut));
}

TEST_F(ScriptZoneTest, BoundaryLinesApexAndSmallZones)
{
    RZSectorScript* pZone = ReadZone("script_zone_two.bin");
    EXPECT_EQ(pZone->Size(), 2u);
    pZone->mbActive = false;
    KWList<RZLine*> lines;
    pZone->CreateBoundaryLines(lines);
    ASSERT_EQ(lines.Size(), 2);
    EXPECT_EQ(lines.Get(0)->mType, 0x18u);
    EXPECT_FALSE(lines.Get(0)->mbActive);
    // The outline is closed, and its first line runs from the last point back to the first. Two
    // points therefore give two lines, one in each direction.
    EXPECT_EQ(lines.Get(0)->GetFirstPoint(), pZone->Get(1));
    EXPECT_EQ(lines.Get(0)->mpSector, pZone);
    // The lines belong to the caller, and here they are not handed to the grid, so the test
    // deletes them.
    for (int32_t sl = 0; sl < lines.Size(); ++sl)
        delete lines[sl];
    pZone->TransformIntoSectorApex(12.5f);
    EXPECT_EQ(pZone->mType, 0x400u);
    EXPECT_EQ(pZone->mfApexHeight, 12.5f);
}

// ---- Look zones and cornices ------------------------------------------------

TEST_F(ZonesTest, LookersKeepTheRoomShownWhileTheDoorIsOpen)
{
    // The count of this room follows the lookers while the door is open: one Show for each player
    // in the zone. Closing the door takes them back but keeps the players in the closed list, so
    // reopening restores the same count. Soldiers are not tracked.
    RZGreyZone room;
    Area(0)->mpGreyZone = &room;
    RZSectorLookZone look;
    look.AssociateMotionArea(Area(0));
    FakeActor first(kPlayer), second(kPlayer), soldier(kSoldier);
    // Door closed: crossing changes no grey zone.
    look.Cross(&first);
    look.Cross(&soldier);
    EXPECT_TRUE(look.IsInside(&first));
    EXPECT_FALSE(look.IsInside(&soldier));
    EXPECT_EQ(room.mulShowCount, 0u);
    look.SetDoorOpen(true);
    EXPECT_EQ(room.mulShowCount, 1u);
    look.Cross(&second);
    EXPECT_EQ(room.mulShowCount, 2u);
    look.SetDoorOpen(false);
    EXPECT_EQ(room.mulShowCount, 0u);
    EXPECT_EQ(look.mlistLookersClosed.Size(), 2);
    look.SetDoorOpen(true);
    EXPECT_EQ(room.mulShowCount, 2u);
    // The player has not moved since its first crossing, so Cross goes by the lists here: a listed
    // player is taken out, and the room loses one count.
    look.Cross(&first);
    EXPECT_EQ(room.mulShowCount, 1u);
    EXPECT_FALSE(look.IsInside(&first));
    // Saved with its lists; loading replaces them.
    mEngine.mlistActors.InsertLast(&first);
    mEngine.mlistActors.InsertLast(&second);
    {
        KWFile out;
        ASSERT_EQ(out.Open("look.bin", KWFile::kModeWrite), 0);
        ASSERT_TRUE(look.Serialize(out));
    }
    EXPECT_EQ(tw_test::ReadFile("look.bin").size(), 16u + 1u + 8u + 4u);
    RZSectorLookZone loaded;
    loaded.mlistLookersClosed.InsertLast(&first);
    KWFile in;
    ASSERT_EQ(in.Open("look.bin", KWFile::kModeRead), 0);
    ASSERT_TRUE(loaded.Serialize(in));
    EXPECT_TRUE(loaded.mbDoorOpen);
    ASSERT_EQ(loaded.mlistLookersOpen.Size(), 1);
    EXPECT_EQ(loaded.mlistLookersOpen.Get(0), &second);
    EXPECT_EQ(loaded.mlistLookersClosed.Size(), 0);
    // The room lies on the stack, so the area must let go of it before the shared grid is torn
    // down.
    Area(0)->mpGreyZone = nullptr;
}

TEST_F(ZonesTest, CorniceZonesTellPlayersWhereTheyStandAndOwnTheirCoverLines)
{
    RZSectorCover* pCover = new RZSectorCover;
    pCover->AddLast(KWGeoPoint2D(0, 0));
    pCover->AddLast(KWGeoPoint2D(100, 0));
    pCover->AddLast(KWGeoPoint2D(100, 20));
    pCover->mBoundingBox = KWGeoBoundingBox2D(0, 0, 100, 20);
    // Layer and area are set before AddCoverLines, which passes both on to the lines it makes.
    pCover->muwLayer = 1;
    pCover->mpMotionArea = Area(3);
    mGrid.AddSector(pCover, 1, true);
    KWGeoPolyLine2DArray ledge;
    // A ledge without points yields no lines. One with three points is open and yields two, unlike
    // the closed outline below, where three points give three boundary lines.
    pCover->AddCoverLines(&ledge);
    EXPECT_EQ(pCover->mlistCoverLines.Size(), 0);
    ledge.AddLast(KWGeoPoint2D(0, 0));
    ledge.AddLast(KWGeoPoint2D(50, 0));
    ledge.AddLast(KWGeoPoint2D(100, 0));
    pCover->AddCoverLines(&ledge);
    ASSERT_EQ(pCover->mlistCoverLines.Size(), 2);
    const RZLine* pLine = pCover->mlistCoverLines.Get(1);
    EXPECT_EQ(pLine->GetFirstPoint(), KWGeoPoint2D(50, 0));
    EXPECT_EQ(pLine->muwLayer, 1);
    EXPECT_EQ(pLine->mpMotionArea, Area(3));
    EXPECT_EQ(pLine->mpSector, nullptr);
    EXPECT_EQ(pCover->FindNearCoverLine(KWGeoPoint2D(50, 0)), nullptr);
    KWList<RZLine*> lines;
    pCover->CreateBoundaryLines(lines);
    ASSERT_EQ(lines.Size(), 3);
    EXPECT_EQ(lines.Get(0)->mType, 0x208u);
    EXPECT_EQ(lines.Get(0)->GetFirstPoint(), KWGeoPoint2D(100, 20));
    // The grid takes these lines, so there is no delete here as there is for the boundary lines in
    // the other tests.
    mGrid.AddLines(lines, 1, false);
    FakeActor player(kPlayer, KWGeoPoint2D(90, 5)), soldier(kSoldier, KWGeoPoint2D(90, 5));
    pCover->Cross(&player);
    pCover->Cross(&soldier);
    EXPECT_EQ(player.mpCornice, pCover);
    EXPECT_EQ(soldier.mpCornice, nullptr);
    // Inside the box but outside the triangle: at x = 10 its slanted edge is at y = 2, and the
    // point is at 15. At x = 90 the edge is at 18, so the earlier point at y = 5 was inside.
    player.mPosition.mPosition = KWGeoPoint2D(10, 15);
    pCover->Cross(&player);
    EXPECT_EQ(player.mpCornice, nullptr);
}

// ---- Material, light and jump zones ------------------------------------------

TEST_F(ZonesTest, MaterialZonesSetTheGroundUnderTheElement)
{
    RZSectorMaterial zone;
    zone.mulMaterial = 7;
    for (const KWGeoPoint2D& p : {KWGeoPoint2D(0, 0), KWGeoPoint2D(10, 0), KWGeoPoint2D(10, 10)})
    {
        zone.AddLast(p);
        zone.mBoundingBox.Expand(p);
    }
    mGrid.SetDefaultMaterial(4);
    // Records the material that the zone sets. The start value 99 matches none of the expected
    // ones, so a missing call would show.
    struct MaterialPosition : FakePosition
    {
        void SetMaterial(uint32_t ul) override { mulMaterial = ul; }
        uint32_t mulMaterial = 99;
    };
    struct Walker : FakeElement
    {
        Walker() : FakeElement(kSoldier) {}
        RZLevelPositionInterface* GetPositionInterface() override { return &mWhere; }
        MaterialPosition mWhere;
    } walker;
    walker.mWhere.mPosition = KWGeoPoint2D(9, 1);
    zone.Cross(&walker);
    EXPECT_EQ(walker.mWhere.mulMaterial, 7u);
    // Outside the triangle the ground falls back to the grid's default, 4. Once the element stands
    // on an obstacle, the obstacle's surface material, 2, takes precedence over that default.
    walker.mWhere.mPosition = KWGeoPoint2D(20, 1);
    zone.Cross(&walker);
    EXPECT_EQ(walker.mWhere.mulMaterial, 4u);
    RZSightObstacle obstacle;
    obstacle.mulSurfaceMaterial = 2;
    walker.mWhere.mpObstacle = &obstacle;
    zone.Cross(&walker);
    EXPECT_EQ(walker.mWhere.mulMaterial, 2u);
    KWList<RZLine*> lines;
    zone.CreateBoundaryLines(lines);
    ASSERT_EQ(lines.Size(), 3);
    EXPECT_EQ(lines.Get(0)->mType, 0x28u);
    EXPECT_EQ(lines.Get(0)->mpSector, &zone);
    for (int32_t sl = 0; sl < lines.Size(); ++sl)
        delete lines[sl];
}

TEST_F(ZonesTest, LightLevelFallsOffLinearlyInsideItsReach)
{
    RZSectorLight* pLight = new RZSectorLight;
    Read(*pLight, "light.bin");
    EXPECT_EQ(pLight->mMapPosition, KWGeoPoint2D(100, 100));
    EXPECT_FLOAT_EQ(pLight->mfBrightness, 0.5f);
    EXPECT_FLOAT_EQ(pLight->mfRadius, 100.0f);
    // Both listed areas lie on layer 0: registered once.
    ASSERT_EQ(mGrid.GetLightTable().Size(), 1);
    EXPECT_EQ(pLight->mfDefaultBrightness, 0.5f);
    struct Case
    {
        // Inside the reach the result is fDefault + fBrightness x (1 - distance / radius), limited
        // to 0 to 1. At x = 175 with brightness -1 this is 0.5 - 0.25 = 0.25. Beyond the reach the
        // default is returned without the limit: x = 300 gives 1.2, while x = 199 is cut to 1.0.
        float fX, fDefault, fBrightness, fExpected;
    } cases[] = {
        {100, 0.5f, 0.5f, 1.0f},  {150, 0.5f, 0.5f, 0.75f}, {200, 0.5f, 0.5f, 0.5f}, {300, 0.5f, 0.5f, 0.5f},
        {100, 0.5f, 1.0f, 1.0f},  {300, 1.2f, 0.5f, 1.2f},  {199, 1.2f, 0.5f, 1.0f}, {100, 0.5f, -1.0f, 0.0f},
        {150, 0.5f, -1.0f, 0.0f}, {175, 0.5f, -1.0f, 0.25f},
    };
    for (const Case& c : cases)
    {
        RZSectorLight::mfDefaultBrightness = c.fDefault;
        pLight->mfBrightness = c.fBrightness;
        EXPECT_FLOAT_EQ(pLight->ComputeIllumination(KWGeoPoint2D(c.fX, 100)), c.fExpected) << c.fX;
    }
    // The default is a static member shared by the lights, so it is put back for the checks and
    // tests that follow.
    RZSectorLight::mfDefaultBrightness = 0.5f;
    pLight->mfBrightness = 0.5f;
    EXPECT_FLOAT_EQ(pLight->ComputeIllumination(KWGeoPoint3D(100, 150, 0)), 0.75f);
    FakeActor actor(kPlayer, KWGeoPoint2D(100, 100));
    pLight->Cross(&actor);
    ASSERT_EQ(actor.mlistLights.Size(), 1);
    actor.mPosition.mPosition = KWGeoPoint2D(5, 5);
    pLight->Cross(&actor);
    EXPECT_EQ(actor.mlistLights.Size(), 0);

    RZSectorLight* pTwoFloors = new RZSectorLight;
    Read(*pTwoFloors, "light_two_layers.bin");
    EXPECT_FLOAT_EQ(pTwoFloors->mfBrightness, -1.0f);
    // One entry from the first light and one for each of the two layers of this one.
    EXPECT_EQ(mGrid.GetLightTable().Size(), 3);
    EXPECT_EXIT(Read(*new RZSectorLight, "light_bad_area.bin"), ::testing::ExitedWithCode(255),
                "VERBOTEN : Light zone record names sector 1");
}

TEST_F(ZonesTest, JumpHeightsAndDrops)
{
    // Jump lines name their zones by position in this list, so the zones must be read and inserted
    // in file order before the lines are read.
    KWList<RZSectorJump*> zones;
    KWFile file;
    ASSERT_EQ(file.Open("jump_zones.bin", KWFile::kModeRead), 0);
    for (int i = 0; i < 2; ++i)
    {
        RZSectorJump* pZone = new RZSectorJump;
        pZone->InitializeFromProtoStream(file, &mGrid, true);
        mGrid.KeepUnregisteredSector(pZone);
        zones.InsertLast(pZone);
    }
    EXPECT_EQ(zones.Get(0)->mpMotionArea, Area(0));
    EXPECT_EQ(zones.Get(1)->mpMotionArea, Area(2));
    EXPECT_TRUE(zones.Get(0)->mbDrop);
    EXPECT_FALSE(zones.Get(1)->mbDrop);
    EXPECT_EQ(zones.Get(0)->mType, 0x8040u);
    KWFile lines;
    ASSERT_EQ(lines.Open("jump_lines.bin", KWFile::kModeRead), 0);
    RZLineJump* pFirst = new RZLineJump;
    RZLineJump* pSecond = new RZLineJump;
    mGrid.StoreLine(pFirst);
    mGrid.StoreLine(pSecond);
    EXPECT_EQ(pFirst->InitializeFromProtoStream(lines, zones), 14u);
    EXPECT_EQ(pSecond->InitializeFromProtoStream(lines, zones), 14u);
    EXPECT_EQ(pFirst->mType, 0x400u);
    EXPECT_EQ(pFirst->mfFirstHeight, 30.0f);
    EXPECT_EQ(pSecond->GetSecondPoint(), KWGeoPoint2D(120, 10));
    // The lines are linked to each other before the heights are worked out. The same step then
    // counts as -50 from the upper side and 50 from the lower one, and a zone returns 0 for a line
    // that is not its own.
    pFirst->mpTwin = pSecond;
    pSecond->mpTwin = pFirst;
    for (RZSectorJump* pZone : {zones.Get(0), zones.Get(1)})
        pZone->InitializeJumpHeights();
    EXPECT_EQ(zones.Get(0)->GetJumpHeight(pFirst), -50.0f);
    EXPECT_EQ(zones.Get(1)->GetJumpHeight(pSecond), 50.0f);
    EXPECT_EQ(zones.Get(0)->GetJumpHeight(pSecond), 0.0f);
    EXPECT_TRUE(pFirst->mbDrop);
    EXPECT_FALSE(pSecond->mbDrop);
    // Jump lines as read have no sector: a player standing in one is never let jump.
    FakeActor player(kPlayer);
    player.mPosition.mpSector = Area(0);
    EXPECT_FALSE(zones.Get(0)->IsJumpable(0u, &player, false));
    player.mPosition.mpSector = nullptr;
    pFirst->mpMotionArea = Area(0);
    pSecond->mpMotionArea = Area(2);
    // A jump needs more than the zone: here the lines get their areas and a shared gate, which the
    // grid then owns, before the player is allowed through. A soldier is refused with the same
    // setup.
    RZGateJump* pGate = new RZGateJump(pFirst, pSecond);
    mGrid.AddGate(pGate);
    pFirst->mpGate = pSecond->mpGate = pGate;
    EXPECT_TRUE(zones.Get(0)->IsJumpable(0u, &player, false));
    EXPECT_EQ(zones.Get(0)->GetNearestJumpableJumpLine(&player, KWGeoPoint2D(0, 0), KWGeoPoint2D(9, 9), false), pFirst);
    FakeActor soldier(kSoldier);
    EXPECT_FALSE(zones.Get(0)->IsJumpable(&soldier, KWGeoPoint2D(0, 0), KWGeoPoint2D(9, 9), false));
    // The stream still holds a third record after the two read above. It names zone 2, but a list
    // of two zones ends at index 1.
    EXPECT_EXIT(
        {
            RZLineJump third;
            third.InitializeFromProtoStream(lines, zones);
        },
        ::testing::ExitedWithCode(255), "VERBOTEN : Jump line record names jump zone 2, of 2 in the chunk.");
}
}  // namespace
