/*
 * Checks that an element's saved bytes match the fixtures exactly, that they load back into the
 * same field values, and that damaged bytes are refused with a report on stderr. The test class
 * writes the fixture files first; a case then builds elements with one fixed creation id, fills
 * one of them, and joins a fixture with that element's own sprite section to get a whole save.
 * Loading goes through a scratch file whose version is set before the element reads it. The last
 * test runs without a world and covers references to elements, which are saved as bare ids.
 */
#include "ElementTestSupport.h"

#include <gtest/gtest.h>

using element_test::FakeElement;
using element_test::FakeWorld;
using element_test::Written;

namespace
{
// The element of the fixture writer, built as its creation id 7.
void Fill(RZElement& e)
{
    element_test::FillWriterElement(e);
    e.mbActive = true;
    // The other delay flag, mbPositionMapDelayed, is expected true after loading, so mixing up the
    // two would show.
    e.mbPositionDelayed = false;
    e.muwOriginCode = 0x800;
    e.mbOutOfMap = false;
    e.mbDisplayed = true;
}

class ElementSave : public ::testing::Test
{
protected:
    void SetUp() override { element_test::WriteFixtures(); }
    std::unique_ptr<FakeElement> Make()
    {
        // Set again before each construction, so every element made here gets id 7 however many
        // came before it. Loading compares this id with the one in the saved bytes.
        gulCreationCounter = 7;
        return std::make_unique<FakeElement>(RZElementType::kFXTarget, false);
    }
    // The element's part from the writer, then the sprite's own section.
    std::string Saved(const char* pszFixture, RZElement& e)
    {
        // The sprite writes its own bytes here, so these tests pin the element's part and the
        // place where the sprite section follows it, not the sprite's layout.
        return tw_test::ReadFile(pszFixture) +
               Written("sprite.bin", [&](KWFile& file) { EXPECT_TRUE(e.GetSprite()->Serialize(file)); });
    }
    bool Load(RZElement& e, const std::string& strBytes, uint32_t ulVersion = 18)
    {
        tw_test::WriteFile("load.bin", strBytes);
        KWFile file;
        EXPECT_EQ(file.Open("load.bin", KWFile::kModeRead), 0);
        // The version has to be set before Serialize, because it decides the layout: 18 has the
        // seen-once byte and 14 does not.
        file.SetVersion(ulVersion);
        return e.Serialize(file);
    }

    // As a member it is constructed before SetUp writes the fixtures, and it lasts until the test
    // is over.
    tw_test::ScratchDir mScratch;
};
}  // namespace

TEST_F(ElementSave, WritesTheLayoutByteForByteAndReadsItBack)
{
    FakeWorld world;
    auto pSaved = Make();
    Fill(*pSaved);
    const std::string strSaved = Written("element.bin", [&](KWFile& f) { EXPECT_TRUE(pSaved->Serialize(f)); });
    EXPECT_EQ(strSaved, Saved("element_v18.bin", *pSaved));

    auto pLoaded = Make();
    ASSERT_TRUE(Load(*pLoaded, strSaved));
    EXPECT_TRUE(pLoaded->mbSeenOnce);
    EXPECT_EQ(pLoaded->mauwOutlineColours[4], 0x5555);
    EXPECT_EQ(pLoaded->mulOutlineColour, 3u);
    EXPECT_EQ(pLoaded->muwOutlineWidth, 4);
    EXPECT_TRUE(pLoaded->mbPositionMapDelayed);
    EXPECT_EQ(pLoaded->muwOriginCode, 0x800);
    EXPECT_EQ(pLoaded->mDelayedPositionMap, KWGeoPoint2D(12.5f, -3.25f));
    EXPECT_EQ(pLoaded->mvDelayedPosition.z, 3.5f);
    EXPECT_EQ(pLoaded->mubSavedFlag, 0x5A);
    EXPECT_EQ(pLoaded->muwPCsWhoSeeMe, 2);
    // Four different bytes, so a wrong byte order would show.
    EXPECT_EQ(pLoaded->mulFadeTick, 0x01020304u);
    // The top bit is a flag of its own and the low seven bits hold the value: 0x80 | 40 is 0xA8.
    EXPECT_EQ(pLoaded->mubAlpha, 0x80 | 40);
    EXPECT_TRUE(pLoaded->mbEverDisplayed);
    // Save, load, save gives the same bytes.
    EXPECT_EQ(Written("again.bin", [&](KWFile& f) { EXPECT_TRUE(pLoaded->Serialize(f)); }), strSaved);

    // Version 14 and below has no seen-once byte.
    const std::string strOld = Written("old.bin", [&](KWFile& f) { EXPECT_TRUE(pSaved->Serialize(f)); }, 14);
    EXPECT_EQ(strOld, Saved("element_v14.bin", *pSaved));
    auto pOld = Make();
    ASSERT_TRUE(Load(*pOld, strOld, 14));
    // The same element loaded true from version 18, so false here is the start value kept when the
    // byte is absent.
    EXPECT_FALSE(pOld->mbSeenOnce);
    EXPECT_EQ(pOld->muwPCsWhoHearMe, 1);
}

TEST_F(ElementSave, DisplayedTwiceTheSecondWinsAndAnotherIdIsReported)
{
    FakeWorld world;
    auto pSaved = Make();
    Fill(*pSaved);
    auto pLoaded = Make();
    // Only the sprite section comes from pSaved; the displayed state is read from the fixture, not
    // from the true that Fill sets.
    ASSERT_TRUE(Load(*pLoaded, Saved("element_shown_then_hidden.bin", *pSaved)));
    EXPECT_FALSE(pLoaded->mbDisplayed);

    // Rebuilt out of creation order: reported, loading goes on, own id kept.
    auto pOther = Make();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(Load(*pOther, Saved("element_other_id.bin", *pSaved)));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("STRENG VERBOTEN ! Creation order error !"),
              std::string::npos);
    EXPECT_EQ(pOther->mulCreationID, 7u);
    EXPECT_EQ(pOther->muwPCsWhoSeeMe, 2);
}

TEST_F(ElementSave, BadSectionsAreRefusedWithAReport)
{
    FakeWorld world;
    auto pSaved = Make();
    Fill(*pSaved);
    const std::string strGood = Saved("element_v18.bin", *pSaved);
    std::string strForeignTag = strGood;
    // Flips one bit within the signature and leaves the length alone, so the signature check has
    // to be what refuses the bytes.
    strForeignTag[3] ^= 0x40;
    struct Case
    {
        std::string strBytes;
        const char* pszReport;
    } const cases[] = {
        {Saved("element_outline_5.bin", *pSaved), "Serialize failed reason is"},
        {Saved("element_alpha_101.bin", *pSaved), "Serialize failed reason is"},
        {strForeignTag, "Digital signature of readed stream is not valid"},
    };
    for (const Case& c : cases)
    {
        auto pLoaded = Make();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Load(*pLoaded, c.strBytes));
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(c.pszReport), std::string::npos);
        // A refused load must still leave usable values: an outline index of 0 to 4, and at most
        // 100 in the low seven bits of the alpha.
        EXPECT_LE(pLoaded->mulOutlineColour, 4u);
        EXPECT_LE(pLoaded->mubAlpha & 0x7F, 100);
    }

    // Cut at every offset: a report and false, never a crash.
    for (size_t cut = 0; cut < strGood.size(); ++cut)
    {
        auto pLoaded = Make();
        ::testing::internal::CaptureStderr();
        // Offset 0 is an empty file. The full length is left out of the loop because it would
        // load.
        EXPECT_FALSE(Load(*pLoaded, strGood.substr(0, cut))) << cut;
        const std::string strReport = ::testing::internal::GetCapturedStderr();
        // A cut may fall in a signature or in the fields, so either report is accepted.
        EXPECT_TRUE(strReport.find("Serialize failed reason is") != std::string::npos ||
                    strReport.find("Digital signature") != std::string::npos)
            << cut;
    }
}

TEST(EmptyWorld, ReferencesReadAllOnesAsNoneAndRefuseAnyOtherId)
{
    // With no world installed every saved reference must be none; another
    // id means a damaged save.
    tw_test::ScratchDir scratch;
    struct Case
    {
        uint32_t ulId;
        bool bAccepted;
    } const cases[] = {{0xFFFFFFFF, true}, {0, false}, {7, false}};
    for (const Case& c : cases)
    {
        tw_test::WriteFile("id.bin", std::string(reinterpret_cast<const char*>(&c.ulId), 4));
        // Port 0 reads through the level engine and port 1 through the sprite engine. The file is
        // opened anew for each, so both read the same four bytes from the start and must agree.
        for (int slPort = 0; slPort < 2; ++slPort)
        {
            KWFile file;
            ASSERT_EQ(file.Open("id.bin", KWFile::kModeRead), 0);
            ::testing::internal::CaptureStderr();
            bool bResult;
            void* pRead = &file;
            if (slPort == 0)
            {
                RZLevelElement* p = nullptr;
                bResult = RZLevelEngine::Get().SerializeElementPointer(file, p);
                pRead = p;
            }
            else
            {
                RZSpriteElement* p = nullptr;
                bResult = RZSpriteEngine::SerializeElement(file, p);
                pRead = p;
            }
            const std::string strReport = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(bResult, c.bAccepted) << c.ulId << " " << slPort;
            EXPECT_EQ(pRead, nullptr);
            EXPECT_EQ(strReport.find("unknown creation id") != std::string::npos, !c.bAccepted) << strReport;
        }
    }
    // Writing none stays all ones.
    {
        // The inner block destroys the file before its bytes are read back below.
        KWFile file;
        ASSERT_EQ(file.Open("none.bin", KWFile::kModeWrite), 0);
        RZLevelElement* p = nullptr;
        RZSpriteElement* q = nullptr;
        EXPECT_TRUE(RZLevelEngine::Get().SerializeElementPointer(file, p));
        EXPECT_TRUE(RZSpriteEngine::SerializeElement(file, q));
    }
    // Two references of four bytes each, all ones.
    EXPECT_EQ(tw_test::ReadFile("none.bin"), std::string(8, '\xFF'));
}
