// The target's save section against the target writer's layout: its tag, the
// script's members when scripts are on, the animation, its mode and the
// action flags, then the effect's section.
#include "FxTestSupport.h"
#include "TargetTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RZSequenceElement.h"
#include "RZSequenceElementGeneric.h"

using element_test::Written;
using ::testing::HasSubstr;
using namespace target_test;

namespace
{
// The sprites' references resolved by creation id, as the world does.
class ReferenceWorld : public fx_test::FxWorld
{
public:
    using fx_test::FxWorld::SerializeElementPointer;
    // The pointer is narrowed to the level element the id lookup works on, then cast back to the
    // sprite's type. On failure pElement keeps its old value. The using line above keeps the
    // base's other overloads visible, which this override would otherwise hide.
    bool SerializeElementPointer(KWFile& file, RZSpriteElement*& pElement) override
    {
        RZLevelElement* p = dynamic_cast<RZElement*>(pElement);
        if (!tw_test::SerializeByCreationId(file, p, mvecKnown))
            return false;
        pElement = dynamic_cast<RZElement*>(p);
        return true;
    }
};

class TargetSave : public fx_test::FxTest
{
protected:
    // The bindings and the script image are made before the base is set up and released after it
    // is torn down. The engine pointer is set after the base's set-up, so that sprites resolve
    // their references through mReferences.
    void SetUp() override
    {
        mpBindings = std::make_unique<EventBindings>();
        mpImage = std::make_unique<ScriptImage>();
        FxTest::SetUp();
        RZSpriteEngine::mpEngine = &mReferences;
        // The script writes three files: the mission record that Make() reads, and the expected
        // sections with scripts on (member 99) and off (no member). Mode 1 and flags 9 have to
        // agree with what Played() leaves on the target.
        const std::string strScript = std::string("import json, runpy, sys\n") + "t = runpy.run_path('" +
                                      tw_test::SupportDir() + "/target_fixtures.py')\n" +
                                      "layout = {'x': 40, 'y': 30, 'flags': 9, 'animation': 0, 'script': 'Lamp'}\n"
                                      "open('scripted.bin', 'wb').write(t['record'](layout))\n"
                                      "open('saved.bin', 'wb').write(t['save'](animation=0, mode=1, flags=9, "
                                      "member=99, seen_once=1))\n"
                                      "open('saved_off.bin', 'wb').write(t['save'](animation=0, mode=1, flags=9))\n";
        ASSERT_EQ(tw_test::RunPython(strScript), 0);
    }
    void TearDown() override
    {
        // Targets go first, while the world, the script image and the bindings they were made with
        // still exist.
        mvecTargets.clear();
        FxTest::TearDown();
        mpImage.reset();
        mpBindings.reset();
    }
    // A target of the record, made as creation id 7 with the writer's element.
    RZElementTarget* Make()
    {
        // The counter is set back for every target, so two of them share id 7 and their saved
        // bytes can be compared directly. The returned pointer belongs to mvecTargets and is valid
        // until TearDown.
        gulCreationCounter = 7;
        mvecTargets.push_back(std::make_unique<RZElementTarget>());
        RZElementTarget* p = mvecTargets.back().get();
        KWFile file;
        EXPECT_EQ(file.Open("scripted.bin", KWFile::kModeRead), 0);
        p->InitializeFromMissionStream(file);
        element_test::FillWriterElement(*p);
        return p;
    }
    std::string Save(RZElementTarget& target)
    {
        return Written("save.bin", [&](KWFile& f) { EXPECT_TRUE(target.Serialize(f)); });
    }
    // The same Serialize that writes also reads, depending on how the file was opened. The version
    // is set by hand before reading, and the result is passed on so that tests can check refusals.
    bool Load(RZElementTarget& target, const std::string& strBytes)
    {
        tw_test::WriteFile("load.bin", strBytes);
        KWFile file;
        EXPECT_EQ(file.Open("load.bin", KWFile::kModeRead), 0);
        file.SetVersion(18);
        return target.Serialize(file);
    }
    // The expected files end before the effect's section, so its bytes are taken from the sprite
    // itself and appended to them.
    std::string SpriteOf(RZElementTarget& target)
    {
        return Written("sprite.bin", [&](KWFile& f) { EXPECT_TRUE(target.GetSprite()->Serialize(f)); });
    }
    // Hit once: the script sets its member to 99; then looping.
    RZElementTarget* Played()
    {
        RZElementTarget* p = Make();
        // kHit is added for the hit alone; the flags then return to 9, the value in the expected
        // files.
        p->mulActionFlags = 9 | RZTargetAction::kHit;
        RZSequenceElementDamage hit(1, 70, p, nullptr, nullptr, 0, 0, 0.0f);
        p->Instruct(&hit);
        p->mulActionFlags = 9;
        p->mulAnimationMode = 1;
        p->mbMultiDestructible = true;
        return p;
    }

    ReferenceWorld mReferences;
    std::unique_ptr<EventBindings> mpBindings;
    std::unique_ptr<ScriptImage> mpImage;
    std::vector<std::unique_ptr<RZElementTarget>> mvecTargets;
};
}  // namespace

TEST_F(TargetSave, TheSectionWritesTheLayoutAndReadsBackToTheSameBytes)
{
    RZElementTarget* p = Played();
    ASSERT_EQ(Member(*p), 99);
    const std::string strSaved = Save(*p);
    EXPECT_EQ(strSaved, tw_test::ReadFile("saved.bin") + SpriteOf(*p));

    RZElementTarget* pLoaded = Make();
    // Set beforehand, so that finding it false afterwards shows that loading cleared it.
    pLoaded->mbMultiDestructible = true;
    ASSERT_EQ(Member(*pLoaded), 7);
    ASSERT_TRUE(Load(*pLoaded, strSaved));
    EXPECT_EQ(Member(*pLoaded), 99);
    EXPECT_EQ(pLoaded->mulAnimationMode, 1u);
    EXPECT_EQ(pLoaded->mulActionFlags, 9u);
    EXPECT_FALSE(pLoaded->mbMultiDestructible) << "ordinary again until its script says otherwise";
    EXPECT_EQ(pLoaded->muwOriginCode, 0x800);
    EXPECT_EQ(Save(*pLoaded), strSaved);

    // With scripts off the members are neither written nor read.
    gGlobalOptions.mbScripts = false;
    // The same target is saved again, so the script option alone accounts for the difference from
    // the first save.
    const std::string strOff = Save(*p);
    EXPECT_EQ(strOff, tw_test::ReadFile("saved_off.bin") + SpriteOf(*p));
    RZElementTarget* pOff = Make();
    ASSERT_TRUE(Load(*pOff, strOff));
    EXPECT_EQ(Save(*pOff), strOff);
}

TEST_F(TargetSave, BadSectionsAreRefusedWithAReport)
{
    RZElementTarget* p = Played();
    RZElementTarget* pOther = Make();
    mReferences.mvecKnown = {pOther};
    // The sprite now refers to another element, which puts creation id 7 into the section for the
    // loader to resolve.
    p->GetSprite()->mpReferenceElement = pOther;
    const std::string strSaved = Save(*p);
    std::string strForeign = strSaved;
    // One bit changes in the fourth byte, inside the tag that opens the section, so the signature
    // check refuses it.
    strForeign[3] ^= 0x10;
    // With no known elements, the untouched section fails on its reference to id 7.
    mReferences.mvecKnown.clear();
    const std::pair<std::string, const char*> cases[] = {
        {strForeign, "Digital signature of readed stream is not valid"},
        {strSaved, "Serialize failed reason is unknown creation id 7"},
    };
    for (const auto& c : cases)
    {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Load(*Make(), c.first));
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr(c.second));
    }

    // Cut at every offset: a report and false, never a crash.
    mReferences.mvecKnown = {pOther};
    // The step is 1 up to offset 160 and 7 from there on: 158, 159, 160, 167, 174. Offset 0 is an
    // empty file, and the full length is never reached.
    for (size_t cut = 0; cut < strSaved.size(); cut += cut < 160 ? 1 : 7)
    {
        // A new target for each cut, so that nothing half read is carried into the next one.
        RZElementTarget* pCut = Make();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Load(*pCut, strSaved.substr(0, cut))) << cut;
        const std::string strReport = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(strReport.find("Serialize failed reason is") != std::string::npos ||
                    strReport.find("Digital signature") != std::string::npos)
            << cut << ": " << strReport;
    }
}
