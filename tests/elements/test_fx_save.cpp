// The saved sections of the scenery effects against the element fixture
// writer's layout: the effect's patch reference and flags before the
// element section, the masked part's rate in place of the effect's fields.
#include "FxTestSupport.h"

#include "RZElementFX.h"
#include "RZPatch.h"

#include <gtest/gtest.h>

using element_test::FakeWorld;
using element_test::Written;

namespace
{
// The element of the fixture writer, built as its creation id 7.
void Fill(RZElement& e) { element_test::FillWriterElement(e); }

// The constructor is told the element kind that belongs to the class, so a test names the class
// alone and cannot pair it with the wrong kind.
template <class FX>
std::unique_ptr<FX> Make()
{
    // Set back before each construction, so that an object made later for loading starts from the
    // same count as the one that was saved.
    gulCreationCounter = 7;
    return std::make_unique<FX>(std::is_same_v<FX, RZElementFXMasked> ? RZElementType::kFXMasked
                                                                       : RZElementType::kFXBase);
}

bool Load(RZElement& e, const std::string& strBytes)
{
    tw_test::WriteFile("load.bin", strBytes);
    KWFile file;
    EXPECT_EQ(file.Open("load.bin", KWFile::kModeRead), 0);
    file.SetVersion(18);
    return e.Serialize(file);
}

std::string Save(RZElement& e)
{
    // Load makes the same Serialize call; the mode of the file passed in decides whether it reads
    // or writes.
    return Written("save.bin", [&](KWFile& f) { EXPECT_TRUE(e.Serialize(f)); });
}

// The writer's section, then the sprite's own.
std::string Saved(const char* pszFixture, RZElement& e)
{
    // The sprite's bytes come from the object under test, so a comparison with this string pins
    // the effect and element parts to the fixture and takes whatever the sprite writes as given.
    return tw_test::ReadFile(pszFixture) +
           Written("sprite.bin", [&](KWFile& file) { EXPECT_TRUE(e.GetSprite()->Serialize(file)); });
}

class FxSave : public ::testing::Test
{
protected:
    // The members are constructed before this runs, so the scratch directory and the world already
    // exist when the fixture files are written.
    void SetUp() override { element_test::WriteFixtures(); }
    tw_test::ScratchDir mScratch;
    FakeWorld mWorld;
};
}  // namespace

TEST_F(FxSave, BothSectionsWriteTheLayoutAndReadBackToTheSameBytes)
{
    auto pFX = Make<RZElementFX>();
    Fill(*pFX);
    pFX->mbAlwaysShown = true;
    pFX->mbOnBackground = true;
    const std::string strSaved = Save(*pFX);
    EXPECT_EQ(strSaved, Saved("fx.bin", *pFX));
    auto pLoaded = Make<RZElementFX>();
    ASSERT_TRUE(Load(*pLoaded, strSaved));
    EXPECT_TRUE(pLoaded->mbAlwaysShown);
    EXPECT_TRUE(pLoaded->mbOnBackground);
    EXPECT_EQ(pLoaded->mpPatch, nullptr);
    EXPECT_EQ(pLoaded->muwOriginCode, 0x1001);
    EXPECT_EQ(pLoaded->mubSavedFlag, 0x5A);
    // Saving the loaded object again catches a value lost or changed by the read, even in a field
    // that has no check of its own above.
    EXPECT_EQ(Save(*pLoaded), strSaved);

    auto pPart = Make<RZElementFXMasked>();
    Fill(*pPart);
    pPart->mfAnimationRate = 1000000.0f;
    const std::string strPart = Save(*pPart);
    EXPECT_EQ(strPart, Saved("fx_masked.bin", *pPart));
    auto pPartLoaded = Make<RZElementFXMasked>();
    ASSERT_TRUE(Load(*pPartLoaded, strPart));
    EXPECT_EQ(pPartLoaded->mfAnimationRate, 1000000.0f);
    EXPECT_EQ(pPartLoaded->muwOriginCode, 0x1002);
    EXPECT_EQ(Save(*pPartLoaded), strPart);
}

TEST_F(FxSave, BadSectionsAreRefusedWithAReport)
{
    auto pFX = Make<RZElementFX>();
    Fill(*pFX);
    auto pPart = Make<RZElementFXMasked>();
    Fill(*pPart);
    const std::string strFX = Saved("fx.bin", *pFX), strPart = Saved("fx_masked.bin", *pPart);
    std::string strForeign = strFX;
    // One flipped bit in the third byte, with the rest left as a good section, ties the signature
    // report to that byte.
    strForeign[2] ^= 0x10;
    struct Case
    {
        // Chooses the class that reads, which in the crossed rows is not the class whose layout
        // the bytes have.
        bool bMasked;
        std::string strBytes;
        const char* pszReport;
    } const cases[] = {
        {false, strForeign, "Digital signature of readed stream is not valid"},
        // Each class reads its own tag only.
        {false, strPart, "Digital signature of readed stream is not valid"},
        {true, strFX, "Digital signature of readed stream is not valid"},
        {false, Saved("fx_outline_5.bin", *pFX), "Serialize failed reason is"},
        // No level holds a patch 3.
        {false, Saved("fx_unknown_patch.bin", *pFX), "Serialize failed reason is a patch that is not in the level"},
    };
    for (const Case& c : cases)
    {
        auto p = c.bMasked ? std::unique_ptr<RZElement>(Make<RZElementFXMasked>())
                           : std::unique_ptr<RZElement>(Make<RZElementFX>());
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Load(*p, c.strBytes));
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(c.pszReport), std::string::npos) << c.pszReport;
    }

    // Cut at every offset of the classes' own fields and into the element's,
    // then through the rest: a report and false, never a crash.
    for (const std::string* pGood : {&strFX, &strPart})
        for (size_t cut = 0; cut < pGood->size(); cut += cut < 64 ? 1 : 13)
        {
            // The cuts run 0, 1 and so on to 64, then 77, 90 and upwards in steps of 13. They stay
            // below the full size, since the whole section would load.
            auto p = pGood == &strFX ? std::unique_ptr<RZElement>(Make<RZElementFX>())
                                     : std::unique_ptr<RZElement>(Make<RZElementFXMasked>());
            ::testing::internal::CaptureStderr();
            EXPECT_FALSE(Load(*p, pGood->substr(0, cut))) << cut;
            const std::string strReport = ::testing::internal::GetCapturedStderr();
            // Either message will do: the test fixes that a short section is reported, not which
            // check notices it.
            EXPECT_TRUE(strReport.find("Serialize failed reason is") != std::string::npos ||
                        strReport.find("Digital signature") != std::string::npos)
                << cut;
        }
}

TEST_F(FxSave, APatchEffectSavesItsPatchAsTheLevelsIndex)
{
    fx_test::Scripts scripts;
    position_test::SmallLevel level(2, 2);
    auto* pOther = new RZPatch;
    auto* pPatch = new RZPatch;
    level.mGrid.AddPatch(pOther, 0, false);
    // Added second, this patch gets index 1. The other one takes 0, so the saved index cannot be
    // mistaken for a field left at zero.
    level.mGrid.AddPatch(pPatch, 0, false);
    level.Finish();
    auto pFX = Make<RZElementFX>();
    Fill(*pFX);
    pFX->SetOwnerPatch(pPatch);
    const std::string strSaved = Save(*pFX);
    ASSERT_GT(strSaved.size(), 18u);
    // The index is two bytes at offset 16, low byte first, so 1 is 01 00. The explicit length
    // keeps the zero byte, which would otherwise end the string.
    EXPECT_EQ(strSaved.substr(16, 2), std::string("\x01\x00", 2));
    auto pLoaded = Make<RZElementFX>();
    ASSERT_TRUE(Load(*pLoaded, strSaved));
    EXPECT_EQ(pLoaded->mpPatch, pPatch);
    EXPECT_EQ(Save(*pLoaded), strSaved);
}
