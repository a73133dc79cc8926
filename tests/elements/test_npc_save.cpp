// The non-player character's save section and mission-record part against
// the independent writer: layouts, loads and second saves, refusals of
// damaged sections and the fatal reports of damaged records.
#include "NPCTestSupport.h"
#include "SaveTestSupport.h"

#include <random>

#include <gtest/gtest.h>

#include "RZGlobalOptions.h"

using npc_test::NPC;
using npc_test::NPCWorld;

namespace
{
// Checks the NPC's two binary inputs, the save section and the mission record, against files that
// a separate Python writer lays out. Each fixture's constructor runs that writer, and the tests
// then read its files by relative name. The save tests fill one NPC, compare its bytes with a
// written head followed by the human part, and feed whole, damaged and cut sections to new NPCs.
// The record tests load through the mission stream instead, where damage ends the process rather
// than returning false, so they run those loads as expected exits.
void WriteNPCFixtures() { save_test::RunWriter("npc_fixtures.py", "NPC"); }

class NPCSave : public ::testing::Test, public NPCWorld, public save_test::SavedElements<>
{
protected:
    // SavedElements takes references into the world and the profiles, so NPCWorld has to stay
    // ahead of it in the list of bases: bases are constructed in that order.
    NPCSave() : SavedElements(mWorld, &mProfiles.Object(RZObjectType::kGun))
    {
        // The scratch directory is a member and therefore exists by now. GiveState comes before
        // Fill, which writes crimes and fields into the finished NPC.
        WriteNPCFixtures();
        mSaved.GiveState();
        Fill(mSaved);
    }
    ~NPCSave() override { mWorld.mvecKnown.clear(); }

    // Gives nearly every field its own value, so that two fields swapped in the layout show up as
    // a difference. The values have to agree with what the Python writer puts into npc_head.bin; a
    // change here needs the same change there.
    void Fill(NPC& npc)
    {
        npc.mulBrainValue = 0x12345678;
        npc.muwRegisterNumber = 3;
        npc.mbHurtByPC = true;
        npc.mulReservedWord = 0xABCD;
        npc.mViewParameters.maCone[0] = KWGeoPoint2D(1.0f, 2.0f);
        npc.mViewParameters.maCone[1] = KWGeoPoint2D(3.0f, 4.0f);
        npc.mViewParameters.maCone[2] = KWGeoPoint2D(5.0f, 6.0f);
        npc.mViewParameters.mApex = KWGeoPoint2D(7.0f, 8.0f);
        npc.mlocPost = RZLocation(KWGeoPoint2D(100.5f, 200.25f), 2, nullptr);
        npc.mvPostDirection = KWGeoVector2D(0.0f, -1.0f);
        npc.maulReserved[0] = 11;
        npc.maulReserved[1] = 22;
        npc.muwBlipAlpha = 40;
        for (uint32_t ul = 0; ul < 10; ++ul)
            npc.mulCustomValues[ul] = ul + 1;
        npc.mulLegalStatus = 3;
        // The order counts: crime 0 has a victim and crime 1 has none, which covers both a
        // reference and a null in the saved list.
        npc.MakeWitness(mpPC.get(), mpObject.get(), 2, 5);
        npc.MakeWitness(mpPC.get(), nullptr, 1, 0);
        npc.mulTalkMessage = 77;
        npc.mbWitnessTalk = true;
        npc.mpTalkingPC = mpPC.get();
    }
    std::string Write(NPC& npc)
    {
        return element_test::Written("mine.bin", [&npc](KWFile& file) { EXPECT_TRUE(npc.Serialize(file)); });
    }
    // The qualified call bypasses the NPC's own override and writes just the inherited part. The
    // tests append it to a head from the writer, so only the NPC's own bytes are judged against
    // the independent layout.
    std::string HumanPart(NPC& npc)
    {
        return element_test::Written("human.bin", [&npc](KWFile& file) {
            EXPECT_TRUE(npc.RZElementActorHuman::Serialize(file));
        });
    }
    // Serialize is the same call as for writing; the file it gets decides the direction. The text
    // reported on the way is left in mstrReport for the caller to search or print.
    bool Read(NPC& npc, const std::string& strBytes)
    {
        return save_test::ReadBack(strBytes, [&npc](KWFile& file) { return npc.Serialize(file); }, &mstrReport);
    }
    std::unique_ptr<NPC> Fresh()
    {
        auto p = std::make_unique<NPC>();
        // The new NPC takes the saved one's creation ID, so both stand for the same element when
        // their second saves are compared.
        p->mulCreationID = mSaved.mulCreationID;
        p->GiveState();
        return p;
    }

    tw_test::ScratchDir mScratch;
    NPC mSaved;
    std::string mstrReport;
};

TEST_F(NPCSave, TheSectionIsLaidOutAsTheWriterLaysIt)
{
    EXPECT_EQ(Write(mSaved), tw_test::ReadFile("npc_head.bin") + HumanPart(mSaved));
}

TEST_F(NPCSave, AFreshNPCSavesItsDefaults)
{
    NPC fresh;
    fresh.GiveState();
    // Pinned to 0 to match the written head, whatever number the NPC has at this point.
    fresh.muwRegisterNumber = 0;
    EXPECT_EQ(Write(fresh), tw_test::ReadFile("npc_head_fresh.bin") + HumanPart(fresh));
}

TEST_F(NPCSave, ALoadedNPCHasEveryFieldAndSavesTheSameBytes)
{
    const std::string strSaved = Write(mSaved);
    // Both heads must end in the same fields and the same second save, so whatever sets the second
    // head apart must not survive a load.
    for (const char* pszHead : {"npc_head.bin", "npc_head_junk.bin"})
    {
        auto pLoaded = Fresh();
        ASSERT_TRUE(Read(*pLoaded, tw_test::ReadFile(pszHead) + HumanPart(mSaved))) << pszHead << mstrReport;
        NPC& npc = *pLoaded;
        EXPECT_EQ(npc.mulBrainValue, 0x12345678u);
        EXPECT_EQ(npc.muwRegisterNumber, 3u);
        EXPECT_TRUE(npc.mbHurtByPC);
        EXPECT_FLOAT_EQ(npc.mViewParameters.mApex.y, 8.0f);
        // Fill never sets the radius, so this value does not come from the assignments above.
        EXPECT_EQ(npc.mViewParameters.muwViewRadius, 450u);
        EXPECT_FLOAT_EQ(npc.mlocPost.y, 200.25f);
        EXPECT_EQ(npc.mlocPost.muwLayer, 2u);
        EXPECT_FLOAT_EQ(npc.mvPostDirection.y, -1.0f);
        EXPECT_EQ(npc.mulCustomValues[9], 10u);
        EXPECT_EQ(npc.mulLegalStatus, 3u);
        ASSERT_EQ(npc.GetNumberOfCrimes(), 2u);
        EXPECT_EQ(npc.GetCrime(0).mpCriminal, mpPC.get());
        EXPECT_EQ(npc.GetCrime(0).mpVictim, mpObject.get());
        EXPECT_EQ(npc.GetCrime(1).mpVictim, nullptr);
        EXPECT_EQ(npc.mpTalkingPC, mpPC.get());
        EXPECT_EQ(Write(npc), strSaved) << pszHead;
    }
}

TEST_F(NPCSave, NoCrimesWriteOnlyTheirCount)
{
    mSaved.ClearWitnessedCrimes();
    const std::string strSaved = Write(mSaved);
    // The written head holds the two crimes of Fill, so 32 bytes less means 16 for each crime,
    // with the count itself still written.
    EXPECT_EQ(strSaved.size() + 32, tw_test::ReadFile("npc_head.bin").size() + HumanPart(mSaved).size());
    auto pLoaded = Fresh();
    // A crime already present before the load must be gone afterwards: loading replaces the list
    // and does not append to it.
    pLoaded->MakeWitness(nullptr, nullptr, 1, 1);
    ASSERT_TRUE(Read(*pLoaded, strSaved)) << mstrReport;
    EXPECT_EQ(pLoaded->GetNumberOfCrimes(), 0u);
}

TEST_F(NPCSave, DamagedSectionsAreRefusedWithAReport)
{
    struct Case
    {
        const char* pszHead;
        const char* pszReport;
    };
    // The human part behind each head is intact, so the refusal must come from the head. For the
    // last two cases it is enough that the report names Serialize.
    for (const Case& c : {Case{"npc_head_many_crimes.bin", "more crimes than bytes left"},
                          Case{"npc_head_object_talker.bin", "a talking character that is not a player character"},
                          Case{"npc_head_unknown_talker.bin", "Serialize"},
                          Case{"npc_head_unknown_criminal.bin", "Serialize"}})
    {
        auto pLoaded = Fresh();
        EXPECT_FALSE(Read(*pLoaded, tw_test::ReadFile(c.pszHead) + HumanPart(mSaved))) << c.pszHead;
        EXPECT_NE(mstrReport.find(c.pszReport), std::string::npos) << c.pszHead << ": " << mstrReport;
    }
}

TEST_F(NPCSave, ACutSectionIsRefusedWherever)
{
    const std::string strWhole = Write(mSaved);
    // Limits the cuts to the NPC's own head. Its length may be taken from the written file because
    // the layout test holds both to the same bytes.
    const size_t ulHead = tw_test::ReadFile("npc_head.bin").size();
    save_test::ExpectCutsRefused(strWhole, 0, ulHead, [this](const std::string& strCut) {
        // Each cut gets a new NPC, since a refused read may have filled some fields already.
        auto pLoaded = Fresh();
        return Read(*pLoaded, strCut);
    });
}

// ---- The mission record ------------------------------------------------------------

class NPCRecord : public ::testing::Test, public NPCWorld
{
protected:
    NPCRecord() { WriteNPCFixtures(); }
    // The option is global and outlives the fixture, so a test that turned scripts on must not
    // pass that on to the next.
    ~NPCRecord() override { gGlobalOptions.mbScripts = false; }
    void Load(NPC& npc, const char* pszFile)
    {
        KWFile file;
        ASSERT_EQ(file.Open(pszFile, KWFile::kModeRead), 0);
        npc.InitializeFromMissionStream(file);
        // The record must be used up to its last byte; a field read too short or too long shows
        // here even if the values look right.
        EXPECT_EQ(file.GetPosition(), file.GetSize()) << pszFile;
    }
    tw_test::ScratchDir mScratch;
};

TEST_F(NPCRecord, TheRecordFillsTheBrainWordsLegalStatusAndFleePoint)
{
    NPC npc;
    npc.GiveState();
    Load(npc, "npc_record.bin");
    const RZElementsArtificialIntelligence& brain = npc.GetBrain();
    EXPECT_EQ(brain.maslRecordWords[0], -3);
    EXPECT_EQ(brain.maslRecordWords[1], 7);
    EXPECT_EQ(npc.mulLegalStatus, 2u);
    EXPECT_FLOAT_EQ(brain.mFleePoint.x, 120.0f);
    EXPECT_FLOAT_EQ(brain.mFleePoint.y, -40.0f);
    EXPECT_EQ(brain.muwFleeLayer, 1u);
    EXPECT_EQ(brain.mpFleeSector, nullptr);
    EXPECT_FLOAT_EQ(npc.GetSprite()->GetPositionMap().x, 40.0f);
    // With scripts off the name binds nothing.
    EXPECT_FALSE(npc.mbScriptBound);

    // The second record goes into the same NPC, and brain is a reference, so it shows the new
    // values. The words are the limits of a signed 16-bit number and must keep their sign; the
    // flee point and layer must fall back to 0 instead of keeping 120 and 1.
    Load(npc, "npc_record_plain.bin");
    EXPECT_EQ(brain.maslRecordWords[0], -32768);
    EXPECT_EQ(brain.maslRecordWords[1], 32767);
    EXPECT_EQ(npc.mulLegalStatus, 1u);
    EXPECT_FLOAT_EQ(brain.mFleePoint.x, 0.0f);
    EXPECT_EQ(brain.muwFleeLayer, 0u);
}

TEST_F(NPCRecord, WithScriptsOnTheRecordsScriptNameIsBound)
{
    // No script image holds "Guard": reaching the binding is the fatal report.
    EXPECT_EXIT(
        {
            gGlobalOptions.mbScripts = true;
            NPC npc;
            npc.GiveState();
            Load(npc, "npc_record.bin");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(255), "Structural error in RZM");
    // The exit test ran its block in a child process, so the option set there never reached this
    // one and has to be set again. This record must load without binding a script.
    gGlobalOptions.mbScripts = true;
    NPC npc;
    npc.GiveState();
    Load(npc, "npc_record_plain.bin");
    EXPECT_FALSE(npc.mbScriptBound);
}

TEST_F(NPCRecord, DamagedRecordsAreFatalNamingTheRecord)
{
    struct Case
    {
        const char* pszFile;
        uint32_t ulType;
        const char* pszReport;
    };
    // The element type decides the tag in the report: soldiers are named EVIL, civilians CIVI.
    for (const Case& c :
         {Case{"npc_record_cut_actor.bin", RZElementType::kSoldier, "EVIL record: the actor's part is cut"},
          Case{"npc_record_cut_npc.bin", RZElementType::kCivilian, "CIVI record: Serialize failed reason is"},
          Case{"npc_record_long_script.bin", RZElementType::kSoldier, "EVIL record: a script name of 4000 bytes"},
          Case{"npc_record_bad_sector.bin", RZElementType::kCivilian, "CIVI record names sector 77"}})
        save_test::ExpectFatal(
            [&c] {
                NPC npc(c.ulType);
                npc.GiveState();
                save_test::LoadRecord(npc, c.pszFile);
            },
            c.pszReport, c.pszFile);
}

// The generator's sequence is fixed by its seed, so a failing seed can be repeated alone. Each run
// must either finish loading or end in the fatal report.
TEST_F(NPCRecord, SeededDamageEndsLoadedOrFatal)
{
    const std::string strWhole = tw_test::ReadFile("npc_record.bin");
    for (uint32_t ulSeed = 1; ulSeed <= 40; ++ulSeed)
    {
        std::mt19937 random(ulSeed);
        std::string strBytes = strWhole;
        // One to three bytes are changed, all from offset 22 on, so the first 22 stay as written.
        for (uint32_t ul = 0, ulChanges = 1 + random() % 3; ul < ulChanges; ++ul)
            strBytes[22 + random() % (strBytes.size() - 22)] = static_cast<char>(random() & 0xFF);
        // About one seed in four also cuts the record, to any length from 0 to one byte short;
        // such a cut may reach into the first 22 bytes.
        if (random() % 4 == 0)
            strBytes.resize(random() % strBytes.size());
        tw_test::WriteFile("mutated.bin", strBytes);
        save_test::ExpectEndsOrFatal(
            [] {
                NPC npc;
                npc.GiveState();
                save_test::LoadRecord(npc, "mutated.bin");
            },
            ulSeed);
    }
}
}  // namespace
