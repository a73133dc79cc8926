/*
 * Builds small resource files from JSON in a scratch directory, attaches them to a resource
 * manager and checks what its getters answer for pictures, widget states, cursors, texts and
 * sample names. The fixture opens a 64 x 48 draw manager before it makes the resource manager, and
 * the surface ids that the getters return are looked up in that draw manager. A typical case goes
 * through Write, Attach and a getter, then uses FirstPixel to tell which picture a surface holds.
 * Failures are judged by the text on stderr as well as by the return value. The last case attaches
 * a file saved by CResDataBase instead, so that writer and reader are held to one format.
 */
#include "CResDataBase.h"
#include "KWDrawManager.h"
#include "KWInput.h"
#include "KWResourceManager.h"
#include "KWThreadedInput.h"

#include "TwTestSupport.h"
#include "ui/UITestSupport.h"

#include <gtest/gtest.h>

namespace
{
class ResourceManagerTest : public ::testing::Test
{
protected:
    // If the screen cannot be opened, the ASSERT leaves here with mpManager still null. The test
    // body is then skipped, but TearDown still runs, and deleting a null pointer does nothing.
    void SetUp() override
    {
        mpDraw = new KWDrawManager(false);
        ASSERT_TRUE(mpDraw->OpenScreen(64, 48, 0));
        mpManager = new KWResourceManager();
    }
    // Deletes in the reverse order of SetUp, so the draw manager that holds the surfaces outlives
    // the resource manager.
    void TearDown() override
    {
        delete mpManager;
        delete mpDraw;
    }

    // Writes a resource file through the independent writer.
    std::string Write(const std::string& strName, const std::string& strJson)
    {
        tw_test::WriteFile(strName + ".json", strJson);
        // Running the script under the name __main__ makes it act as if started from the command
        // line, with the output file and then the JSON file as its arguments. This is an EXPECT
        // because an ASSERT cannot return from a function that has a result; a failed writer is
        // reported and the test goes on.
        EXPECT_EQ(tw_test::RunPython("import runpy,sys\nsys.argv=[sys.argv[0]]+sys.argv[1:]\n"
                                     "runpy.run_path('" + std::string(tw_test::SupportDir()) +
                                         "/sres_writer.py', run_name='__main__')\n",
                                     {strName, strName + ".json"}),
                  0);
        return strName;
    }
    // Captures stderr around the attach alone. GoogleTest allows one stderr capture at a time, so
    // a caller must finish its own capture before calling this.
    bool Attach(const std::string& strName, std::string* pstrErr = nullptr)
    {
        ::testing::internal::CaptureStderr();
        const bool b = mpManager->AttachResourceFile(strName);
        // Fetched even when the caller wants no text, because this call is also what ends the
        // capture.
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        if (pstrErr != nullptr)
            *pstrErr = strErr;
        return b;
    }
    // Reads the top left pixel as a 16-bit value. An unknown surface gives 0, so pictures checked
    // through this helper need a colour other than 0 to be told from a missing one.
    uint16_t FirstPixel(uint32_t ulSurface)
    {
        SDL_Surface* pSurface = mpDraw->GetSurface(ulSurface);
        if (pSurface == nullptr)
            return 0;
        SDL_LockSurface(pSurface);
        const uint16_t uw = *static_cast<const uint16_t*>(pSurface->pixels);
        SDL_UnlockSurface(pSurface);
        return uw;
    }

    // Built before SetUp and destroyed after TearDown, so the directory is there for as long as a
    // manager may read its files.
    tw_test::ScratchDir mScratch;
    KWDrawManager* mpDraw = nullptr;
    KWResourceManager* mpManager = nullptr;
};
}  // namespace

// Versions 255 and 257 are both refused, so a number that is too low and one that is too high each
// stop the attach. The same file name serves all three cases, each Write replacing the file before
// it.
TEST_F(ResourceManagerTest, RefusesWrongMagicAndVersions)
{
    struct Case
    {
        const char* pszJson;
        const char* pszMessage;
    } cases[] = {
        {R"({"magic": "SREX", "records": [{"type": "WAVE", "id": 1, "names": ["a"]}]})",
         "Tried to add a file which is not a resource to the resource manager"},
        {R"({"version": 255, "records": [{"type": "WAVE", "id": 1, "names": ["a"]}]})",
         "Unsupported version of the resource file"},
        {R"({"version": 257, "records": [{"type": "WAVE", "id": 1, "names": ["a"]}]})",
         "Unsupported version of the resource file"},
    };
    for (const Case& c : cases)
    {
        std::string strErr;
        EXPECT_FALSE(Attach(Write("bad.res", c.pszJson), &strErr));
        EXPECT_NE(strErr.find(c.pszMessage), std::string::npos) << strErr;
        // The record is a WAVE, yet this getter is a fair check: it answers true for an id
        // registered with another type too, as the test of texts and sample names shows.
        EXPECT_FALSE(mpManager->HasTextResource(1));
    }
    // A file without records is valid. It also shows that the manager still accepts files after
    // three refusals.
    EXPECT_TRUE(Attach(Write("empty.res", R"({"records": []})")));
}

// Mask 5 is binary 101, so the record's two pictures belong to states 0 and 2, given out in the
// order of the set bits: 4660 to state 0 and 22136 to state 2.
TEST_F(ResourceManagerTest, WidgetStatesFollowTheMask)
{
    ASSERT_TRUE(Attach(Write("w.res", R"({"records": [
        {"type": "BTTN", "id": 7, "mask": 5, "pictures": [[3, 2, 4660], [5, 1, 22136, "zlib"]]}]})")));
    uint32_t ulSurface = 99;
    // The answer counts the states 0 to 3 and not the two pictures stored.
    EXPECT_EQ(mpManager->GetNumberOfPictureOfCollection(7), 4);
    ASSERT_TRUE(mpManager->GetSurfaceForResource(7, KWResourceWidgetID(0), ulSurface));
    EXPECT_NE(ulSurface, 0u);
    EXPECT_EQ(FirstPixel(ulSurface), 4660);
    ASSERT_TRUE(mpManager->GetSurfaceForResource(7, KWResourceWidgetID(2), ulSurface));
    EXPECT_EQ(FirstPixel(ulSurface), 22136);
    // A state in range whose mask bit is clear succeeds with surface 0. The draw manager uses id 0
    // for the screen, so a caller must test for 0 before drawing.
    for (KWResourceWidgetID state : {KWResourceWidgetID(1), KWResourceWidgetID(3)})
    {
        EXPECT_TRUE(mpManager->GetSurfaceForResource(7, state, ulSurface));
        EXPECT_EQ(ulSurface, 0u);
    }
    for (KWResourceWidgetID state : {KWResourceWidgetID(4), KWRWID_NONE, KWResourceWidgetID(-1)})
    {
        // Preset to 99 so that the check below proves the failing call writes 0 and does not leave
        // the old id in place.
        ulSurface = 99;
        EXPECT_FALSE(mpManager->GetSurfaceForResource(7, state, ulSurface));
        EXPECT_EQ(ulSurface, 0u);
    }
    // The size takes the largest width and the largest height separately: from 3 x 2 and 5 x 1 it
    // becomes 5 x 2, which matches neither picture.
    KWGeoVector2D size;
    ASSERT_TRUE(mpManager->GetDimension(7, size));
    EXPECT_EQ(size.x, 5.0f);
    EXPECT_EQ(size.y, 2.0f);
}

TEST_F(ResourceManagerTest, OnDemandPicturesLoadWhenAskedAndReloadAfterDismiss)
{
    // Surface ids are handed out in order: a probe surface on each side of
    // the attach shows whether the attach made one.
    const std::string strFile = Write("d.res", R"({"records": [
        {"type": "PIC ", "id": 3, "flags": 1, "pictures": [[2, 2, 31]]},
        {"type": "TEXT", "id": 4, "strings": ["after"]}]})");
    const uint32_t ulBefore = mpDraw->CreateSurface(1, 1, 0, false);
    ASSERT_TRUE(Attach(strFile));
    // Had the attach loaded the picture, that surface would have taken ulBefore + 1 and this probe
    // ulBefore + 2.
    const uint32_t ulAfter = mpDraw->CreateSurface(1, 1, 0, false);
    EXPECT_EQ(ulAfter, ulBefore + 1) << "the on-demand picture got a surface before it was asked for";
    EXPECT_TRUE(mpManager->HasPictureResource(3));
    std::wstring wstr;
    ASSERT_TRUE(mpManager->GetStringForResource(4, 0, wstr));  // read past the skipped picture
    EXPECT_EQ(wstr, L"after");

    uint32_t ulFirst = 0, ulSecond = 0;
    ASSERT_TRUE(mpManager->GetSurfaceForResource(3, 0, ulFirst));
    // The first request makes the surface, so it gets the id right after the second probe.
    EXPECT_EQ(ulFirst, ulAfter + 1);
    EXPECT_EQ(FirstPixel(ulFirst), 31);
    // Dismissing frees the surface but keeps the record registered, which lets the next request
    // load the picture from the file again.
    mpManager->DismissResource(3);
    EXPECT_EQ(mpDraw->GetSurface(ulFirst), nullptr);
    ASSERT_TRUE(mpManager->GetSurfaceForResource(3, 0, ulSecond));
    // Only a nonzero id is asked for, since the reloaded picture need not get its old id. Code
    // that dismisses a resource has to ask for the surface again.
    EXPECT_NE(ulSecond, 0u);
    EXPECT_EQ(FirstPixel(ulSecond), 31);
}

TEST_F(ResourceManagerTest, ReferenceCountsDismissAtZeroAndReportIncoherence)
{
    ASSERT_TRUE(Attach(Write("r.res", R"({"records": [{"type": "PIC ", "id": 5, "pictures": [[1, 1, 7]]}]})")));
    uint32_t ulSurface = 0;
    ASSERT_TRUE(mpManager->GetSurfaceForResource(5, 0, ulSurface));

    ::testing::internal::CaptureStderr();
    // Attaching adds no reference, so the count is still zero here. The release is refused and
    // reported, and must not unload the picture.
    EXPECT_FALSE(mpManager->ReleaseReference(5));
    EXPECT_FALSE(mpManager->AddReference(77));
    EXPECT_FALSE(mpManager->ReleaseReference(77));
    const std::string strErr = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strErr.find("Coherence problem with the reference count"), std::string::npos);
    EXPECT_NE(strErr.find("Unable to add a reference to a non existing resource"), std::string::npos);
    EXPECT_NE(strErr.find("Unable to remove a reference to a non existing resource"), std::string::npos);
    EXPECT_NE(mpDraw->GetSurface(ulSurface), nullptr);  // still in memory

    ASSERT_TRUE(mpManager->AddReference(5));
    // The count goes from 1 back to 0, and reaching zero through a release dismisses the picture,
    // even though it was in memory before the reference was added.
    ASSERT_TRUE(mpManager->ReleaseReference(5));
    EXPECT_EQ(mpDraw->GetSurface(ulSurface), nullptr);
}

// Covers long entries, an embedded zero character, an index past the end and a getter of the wrong
// type.
TEST_F(ResourceManagerTest, TextsAndSampleNamesAreCutAndBounded)
{
    ASSERT_TRUE(Attach(Write("t.res", R"({"records": [
        {"type": "TEXT", "id": 9, "strings": [{"units": 5000}, "next", "a\u0000b"]},
        {"type": "WAVE", "id": 10, "names": [{"bytes": 4100}, "snd_001.Ogg"]}]})")));
    std::wstring wstr;
    ASSERT_TRUE(mpManager->GetStringForResource(9, 0, wstr));
    // 5000 units are cut to 4096. The next string still reads correctly, so the reader has to step
    // over the 904 units it drops.
    EXPECT_EQ(wstr.size(), 4096u);
    ASSERT_TRUE(mpManager->GetStringForResource(9, 1, wstr));
    EXPECT_EQ(wstr, L"next");
    ASSERT_TRUE(mpManager->GetStringForResource(9, 2, wstr));
    // The text ends at the first zero character, so the b stored after it is lost.
    EXPECT_EQ(wstr, L"a");
    // Three strings give the valid indices 0 to 2; index 3 fails.
    EXPECT_FALSE(mpManager->GetStringForResource(9, 3, wstr));
    EXPECT_EQ(mpManager->GetNumberOfStringOfCollection(9), 3);

    std::string str;
    ASSERT_TRUE(mpManager->GetSampleForResource(10, 0, str));
    // Sample names have the same limit, counted in bytes: 4100 become 4096, and the 4 left over
    // must be skipped to reach the next name.
    EXPECT_EQ(str.size(), 4096u);
    ASSERT_TRUE(mpManager->GetSampleForResource(10, 1, str));
    EXPECT_EQ(str, "snd_001.Ogg");
    // Id 9 exists but holds texts, so asking it for a sample fails.
    EXPECT_FALSE(mpManager->GetSampleForResource(9, 0, str));
    EXPECT_TRUE(mpManager->HasTextResource(9));
    EXPECT_TRUE(mpManager->HasTextResource(10));  // registered at all
}

// A second file that repeats an id still attaches: its copy of id 7 is ignored, and the record
// after it, id 8, is registered as usual. The order of attaching therefore decides which file
// supplies a shared id.
TEST_F(ResourceManagerTest, TheFirstFileToRegisterAnIdKeepsIt)
{
    ASSERT_TRUE(Attach(Write("a.res", R"({"records": [{"type": "TEXT", "id": 7, "strings": ["first"]}]})")));
    ASSERT_TRUE(Attach(Write("b.res", R"({"records": [
        {"type": "TEXT", "id": 7, "strings": ["second"]},
        {"type": "PIC ", "id": 8, "pictures": [[1, 1, 1]]}]})")));
    std::wstring wstr;
    ASSERT_TRUE(mpManager->GetStringForResource(7, 0, wstr));
    EXPECT_EQ(wstr, L"first");
    uint32_t ulSurface = 0;
    EXPECT_TRUE(mpManager->GetSurfaceForResource(8, 0, ulSurface));
}

// Cursors, sliders and radio buttons keep their surfaces through DismissResource, unlike plain
// pictures.
TEST_F(ResourceManagerTest, CursorsKeepTheirDataAndAreNeverDismissed)
{
    ASSERT_TRUE(Attach(Write("c.res", R"({"records": [
        {"type": "CUR ", "id": 20, "cursor_flags": 18, "hot": [3, 4], "frame_length": 2,
         "pictures": [[4, 4, 100], [4, 4, 200]]},
        {"type": "SLID", "id": 21, "mask": 1, "pictures": [[1, 1, 5]]},
        {"type": "RDO ", "id": 22, "mask": 64, "pictures": [[1, 1, 6]]}]})")));
    EXPECT_EQ(mpManager->GetHotSpotForMouse(20).x, 3.0f);
    EXPECT_EQ(mpManager->GetHotSpotForMouse(20).y, 4.0f);
    EXPECT_EQ(mpManager->GetFlagsForMouse(20), 18);
    EXPECT_EQ(mpManager->GetFrameLengthForMouse(20), 2);
    // For a cursor the count is the number of pictures stored, not a fixed number of states.
    EXPECT_EQ(mpManager->GetNumberOfPictureOfCollection(20), 2);

    uint32_t aulBefore[3] = {}, aulAfter[3] = {};
    ASSERT_TRUE(mpManager->GetSurfaceForResource(20, 1, aulBefore[0]));
    ASSERT_TRUE(mpManager->GetSurfaceForResource(21, 0, aulBefore[1]));
    // Mask 64 is bit 6, so the record's single picture is found at state 6.
    ASSERT_TRUE(mpManager->GetSurfaceForResource(22, 6, aulBefore[2]));
    EXPECT_EQ(FirstPixel(aulBefore[0]), 200);
    for (int32_t slId : {20, 21, 22})
        mpManager->DismissResource(slId);
    ASSERT_TRUE(mpManager->GetSurfaceForResource(20, 1, aulAfter[0]));
    ASSERT_TRUE(mpManager->GetSurfaceForResource(21, 0, aulAfter[1]));
    ASSERT_TRUE(mpManager->GetSurfaceForResource(22, 6, aulAfter[2]));
    // The ids must be unchanged, so a caller may hold on to them across a dismissal.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(aulBefore[i], aulAfter[i]);
}

// The game shell makes its input thread without arguments after the
// resource manager: the thread takes the manager's cursors and draws them.
TEST_F(ResourceManagerTest, AnInputThreadMadeWithoutResourcesDrawsTheManagersCursor)
{
    ASSERT_TRUE(Attach(Write("cursor.res", R"({"records": [
        {"type": "CUR ", "id": 20, "cursor_flags": 1, "hot": [1, 1], "frame_length": 1,
         "pictures": [[4, 4, 1234]]}]})")));
    // Clears events left over from earlier tests so that they do not reach the input thread.
    ui_test::DrainSDLEvents();
    {
        // The inner block destroys both input objects before the last drain of events and before
        // TearDown deletes the managers.
        KWInput input(69);
        KWThreadedInput threaded;
        // A test clock takes the place of SDL_GetTicks. The pointer is static and would carry over
        // into later tests, so it is set back at the end of the block.
        KWThreadedInput::mpTickSource = &ui_test::TestClock::Now;
        KWThreadedInput::CleanUpInputs();
        ASSERT_TRUE(threaded.AttachToDisplay(0));
        ASSERT_TRUE(threaded.BuildSurfaces());
        // Blanks the screen so that the pixels of colour 1234 counted below come from the cursor.
        ASSERT_TRUE(mpDraw->Fill(0, nullptr, 0, 0));
        ASSERT_TRUE(KWThreadedInput::SetCursor(20, false));
        ASSERT_TRUE(threaded.Create(KWGeoPoint2D(10, 10), KWThreadedInput::mvectorHotSpot));
        ASSERT_TRUE(KWThreadedInput::Refresh(true));
        SDL_Surface* pScreen = mpDraw->GetSurface(0);
        ASSERT_NE(pScreen, nullptr);
        SDL_LockSurface(pScreen);
        int iCursorPixels = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
            {
                // Rows are stepped by the pitch in bytes, which can be larger than 64 * 2, so the
                // offset is added before the cast to 16-bit pixels.
                const uint16_t uw = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(pScreen->pixels) +
                                                                      y * pScreen->pitch)[x];
                if (uw == 1234)
                {
                    ++iCursorPixels;
                    // The hot spot sits on the cursor position: 10 - 1 = 9 is the first column and
                    // row, and a 4 x 4 picture then covers 9 to 12.
                    EXPECT_TRUE(x >= 9 && x < 13 && y >= 9 && y < 13) << x << "," << y;
                }
            }
        SDL_UnlockSurface(pScreen);
        // 4 x 4 = 16, so the whole cursor was drawn and drawn once.
        EXPECT_EQ(iCursorPixels, 16);
        KWThreadedInput::mpTickSource = &SDL_GetTicks;
    }
    ui_test::DrainSDLEvents();
}

// A record that failed to load is reported once and then answers as missing:
// getters asking again, and getters of other types, load nothing more.
// Found by fuzzing: each request reloaded a picture claiming 32768 x 32768.
TEST_F(ResourceManagerTest, AFailedRecordIsReportedOnceAndNotLoadedAgain)
{
    std::string strErr;
    // Picture 3 claims 32768 x 32768 in zlib with no data; collection 4 is
    // on demand and its picture runs past the end of the file.
    EXPECT_FALSE(Attach(Write("bad.res", R"({"records": [
        {"type": "PIC ", "id": 3, "raw": "00000000 00800080 01000000 00000000"},
        {"type": "PICC", "id": 4, "raw": "01000000 01000000 02000200 00000000 ff000000"}]})"),
                        &strErr));
    // Both failures appear during the attach, including that of collection 4, which is on demand.
    EXPECT_EQ(tw_test::Count(strErr, "Unable to decompress a 16-bit picture"), 1u) << strErr;
    EXPECT_EQ(tw_test::Count(strErr, "Resource 4 is cut short in its resource file"), 1u) << strErr;

    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
    {
        uint32_t ulSurface = 99;
        // The two failures answer differently: picture 3 succeeds with surface 0, while collection
        // 4 fails outright.
        EXPECT_TRUE(mpManager->GetSurfaceForResource(3, 0, ulSurface));
        EXPECT_EQ(ulSurface, 0u);
        EXPECT_FALSE(mpManager->GetSurfaceForResource(4, 0, ulSurface));
        std::wstring wstr;
        std::string str;
        for (int32_t slId : {3, 4})
        {
            // Getters of other types fall back to zero or false for both records and must not
            // start another load.
            EXPECT_EQ(mpManager->GetHotSpotForMouse(slId).x, 0.0f);
            EXPECT_EQ(mpManager->GetFlagsForMouse(slId), 0);
            EXPECT_EQ(mpManager->GetFrameLengthForMouse(slId), 0);
            EXPECT_FALSE(mpManager->GetStringForResource(slId, 0, wstr));
            EXPECT_FALSE(mpManager->GetSampleForResource(slId, 0, str));
        }
    }
    // An explicit recovery is allowed to try again. The counts below permit one report of the
    // short resource for this call and all three rounds together.
    EXPECT_FALSE(mpManager->RecoverResource(4));
    strErr = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(tw_test::Count(strErr, "Unable to decompress a 16-bit picture"), 0u) << strErr;
    EXPECT_EQ(tw_test::Count(strErr, "Resource 4 is cut short in its resource file"), 1u) << strErr;
    EXPECT_EQ(tw_test::Count(strErr, "Unable to recover a resource"), 1u) << strErr;
}

// A false result from the attach does not mean that nothing was registered: records before the
// unknown type stay, and those after it are never reached.
TEST_F(ResourceManagerTest, UnknownTypesStopTheAttachButEarlierRecordsStayUsable)
{
    std::string strErr;
    EXPECT_FALSE(Attach(Write("u.res", R"({"records": [
        {"type": "PIC ", "id": 30, "flags": 1, "pictures": [[2, 1, 9]]},
        {"type": "ZZZZ", "id": 31, "raw": ""},
        {"type": "TEXT", "id": 32, "strings": ["never"]}]})"),
                        &strErr));
    EXPECT_NE(strErr.find("Unsupported resource type in resource file (ZZZZ)"), std::string::npos);
    EXPECT_FALSE(mpManager->HasTextResource(32));
    uint32_t ulSurface = 0;
    EXPECT_TRUE(mpManager->GetSurfaceForResource(30, 0, ulSurface));  // reloads from the kept file
    EXPECT_EQ(FirstPixel(ulSurface), 9);

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(mpManager->GetSurfaceForResource(1234, 0, ulSurface));
    // An unknown id is only reported here. The last check needs its exact wording, because
    // "unknown id 1234" from the getter does not contain "unknow id".
    mpManager->DismissResource(1234);
    strErr = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strErr.find("Asking to recover a resource with unknown id 1234"), std::string::npos);
    EXPECT_NE(strErr.find("Unable to recover a resource"), std::string::npos);
    EXPECT_NE(strErr.find("Asking to recover a resource with unknow id"), std::string::npos);
}

TEST_F(ResourceManagerTest, TruncatedAndCorruptFilesNeverReadPastTheirData)
{
    const std::string strJson = R"({"records": [
        {"type": "TEXT", "id": 40, "strings": ["abc", "def"]},
        {"type": "PICC", "id": 41, "pictures": [[8, 8, 1], [8, 8, 2]]},
        {"type": "CUR ", "id": 42, "cursor_flags": 1, "hot": [0, 0], "frame_length": 1, "pictures": [[2, 2, 3]]}]})";
    const std::string strFull = tw_test::ReadFile(Write("full.res", strJson));
    // The step of 7 is odd, so successive cuts fall at different alignments within the 2-byte and
    // 4-byte fields.
    for (size_t cut = 12; cut < strFull.size(); cut += 7)
    {
        // A new manager for each cut, so that ids registered from a longer or shorter piece cannot
        // answer for this one.
        KWResourceManager manager;
        tw_test::WriteFile("cut.res", strFull.substr(0, cut));
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(manager.AttachResourceFile("cut.res")) << cut;
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        // Which message appears depends on where the cut falls: in the record table, in a record's
        // data, or where too few bytes remain for the picture count.
        EXPECT_TRUE(strErr.find("Resource file ends inside its record table") != std::string::npos ||
                    strErr.find("is cut short in its resource file") != std::string::npos ||
                    strErr.find("Corrupted picture count in resource") != std::string::npos)
            << cut;
        ::testing::internal::CaptureStderr();
        uint32_t ulSurface = 0;
        std::wstring wstr;
        // The results are ignored on purpose, as they vary with the cut. The calls only have to
        // return without reading outside the data.
        manager.GetSurfaceForResource(41, 1, ulSurface);
        manager.GetStringForResource(40, 1, wstr);
        manager.GetHotSpotForMouse(42);
        ::testing::internal::GetCapturedStderr();
    }
    // A picture count that the file cannot hold is refused, not allocated.
    std::string strHuge = strFull;
    const size_t at = strHuge.find("PICC") + 12;
    // Sets the highest byte of the little-endian picture count, turning 2 into 0x7f000002, over
    // two thousand million. The value stays positive as a signed number, so a test for negative
    // counts would not catch it.
    strHuge[at + 3] = '\x7f';
    tw_test::WriteFile("huge.res", strHuge);
    KWResourceManager manager;
    std::string strErr;
    ::testing::internal::CaptureStderr();
    manager.AttachResourceFile("huge.res");
    strErr = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strErr.find("Corrupted picture count in resource 41"), std::string::npos);
}

TEST_F(ResourceManagerTest, WhatTheDescriptionStoreSavesTheManagerReadsBack)
{
    // Ids are given out from this base in order of construction: the text gets 500 and the sound
    // collection 501.
    CResDataBase::SetBaseIdentifier(500);
    uint32_t ulText = 0, ulWave = 0;
    CResDataText* pText = new CResDataText(ulText);
    pText->AddString(L"Briefing \u00e9t\u00e9");
    pText->AddString(L"second");
    (new CResDataSoundCollection(ulWave))->AddString("speech/line.ogg");
    // The objects are not passed to Save; constructing them is what enters them in the store.
    ASSERT_TRUE(CResDataBase::Save("store.res"));
    // The base is static, so it is put back for the tests that follow.
    CResDataBase::SetBaseIdentifier(0);

    ASSERT_TRUE(Attach("store.res"));
    std::wstring wstr;
    ASSERT_TRUE(mpManager->GetStringForResource(500, 0, wstr));
    EXPECT_EQ(wstr, L"Briefing \u00e9t\u00e9");
    ASSERT_TRUE(mpManager->GetStringForResource(500, 1, wstr));
    EXPECT_EQ(wstr, L"second");
    std::string str;
    ASSERT_TRUE(mpManager->GetSampleForResource(501, 0, str));
    EXPECT_EQ(str, "speech/line.ogg");
}
