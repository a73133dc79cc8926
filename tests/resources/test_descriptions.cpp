/*
 * Checks the resource store CResDataBase and the two managers that keep descriptions of actors and
 * levels. Level records hold ids of entries in the store, and integrity checks look those entries
 * up. Small Python programs write containers and expected bytes, so the C++ reader and writer are
 * not only tested against each other. The store is static and shared by all tests in the process,
 * so tests set its base identifier or empty it before they rely on ids. Damaged input is cut at
 * chosen offsets to show what remains after a failed load.
 */
#include "CResDataBase.h"
#include "CResDescManagers.h"

#include "AllocationWatch.h"
#include "TwTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace
{
class DescriptionTest : public ::testing::Test
{
protected:
    // The base identifier is static and outlives a test. It is reset on both sides so that neither
    // an earlier test nor a later one depends on what a test sets.
    void SetUp() override { CResDataBase::SetBaseIdentifier(0); }
    void TearDown() override { CResDataBase::SetBaseIdentifier(0); }
    tw_test::ScratchDir mScratch;
};

// An independent writer of the store's container: records of texts (u16
// units, the width the resource manager reads) and sample names, with the
// trailing index table.
const char* kStoreWriter = R"PY(
import struct, sys
path, base, version = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def text(strings):
    out = struct.pack('<H', len(strings))
    for s in strings:
        units = s.encode('utf-16-le')
        out += struct.pack('<H', len(units) // 2) + units
    return out
def wave(names):
    out = struct.pack('<H', len(names))
    for n in names:
        out += struct.pack('<H', len(n)) + n.encode()
    return out
records = [(b'TEXT', 0, text(['one', 'two\u00e9'])), (b'WAVE', 5, wave(['a.ogg', 'bb.ogg'])),
           (b'TEXT', 0, text(['cut\0here', 'x' * 3]))]
data = b'SRES' + struct.pack('<II', version, len(records))
positions = []
for i, (tag, flags, payload) in enumerate(records):
    positions.append(len(data))
    data += tag + struct.pack('<II', base + i, flags) + payload
table = len(data)
for p in positions:
    data += struct.pack('<I', p)
data += struct.pack('<I', table)
open(path, 'wb').write(data)
)PY";

// Gives an empty list both for an unknown id and for a resource that is not a text, since
// dynamic_cast of a null pointer is null too.
std::vector<std::wstring> Texts(uint32_t ulId)
{
    auto* pText = dynamic_cast<CResDataText*>(CResDataBase::GetResource(ulId));
    return pText != nullptr ? pText->GetStrings() : std::vector<std::wstring>{};
}
}  // namespace

TEST_F(DescriptionTest, FullAndOnDemandLoadsReadTheIndependentContainer)
{
    // The arguments are the path, the first id and the format version. The three records get the
    // ids 40, 41 and 42.
    ASSERT_EQ(tw_test::RunPython(kStoreWriter, {"store.res", "40", "256"}), 0);
    // The second load runs while the store still holds the first. A count of 3 and not 6 shows
    // that Load() replaces the content.
    for (bool bOnDemand : {false, true})
    {
        ASSERT_TRUE(CResDataBase::Load("store.res", bOnDemand));
        EXPECT_EQ(CResDataBase::GetBaseIdentifier(), 40u);
        EXPECT_EQ(CResDataBase::GetResourceCnt(), 3u);
        // 39 and 43 lie just outside the range 40 to 42. They must give null and not a
        // neighbouring record.
        EXPECT_EQ(CResDataBase::GetResource(39), nullptr);
        EXPECT_EQ(CResDataBase::GetResource(43), nullptr);

        auto* pWave = dynamic_cast<CResDataSoundCollection*>(CResDataBase::GetResource(41));
        ASSERT_NE(pWave, nullptr);
        EXPECT_EQ(pWave->GetFlags(), 5u);
        EXPECT_EQ(pWave->GetStrings(), (std::vector<std::string>{"a.ogg", "bb.ogg"}));
        EXPECT_EQ(Texts(40), (std::vector<std::wstring>{L"one", L"two\u00e9"}));
        // A zero unit ends the string.
        EXPECT_EQ(Texts(42), (std::vector<std::wstring>{L"cut", L"xxx"}));
    }
}

TEST_F(DescriptionTest, BadContainersLeaveTheStoreEmpty)
{
    // The version is the only difference from a container that loads, since 256 is accepted in the
    // other tests.
    ASSERT_EQ(tw_test::RunPython(kStoreWriter, {"v255.res", "40", "255"}), 0);
    EXPECT_FALSE(CResDataBase::Load("v255.res", false));
    EXPECT_EQ(CResDataBase::GetResourceCnt(), 0u);

    // The comma operator runs the writer before the file is read; its exit status is dropped here.
    const std::string strGood = (tw_test::RunPython(kStoreWriter, {"good.res", "1", "256"}), tw_test::ReadFile("good.res"));
    // The header takes 12 bytes, so 5 cuts into the version and 13 into the first record's tag. 30
    // falls inside "one", whose units fill bytes 28 to 33. The index at the end takes 16 bytes, so
    // leaving off 20 also removes the last four bytes of the last record.
    for (size_t cut : {size_t(5), size_t(13), size_t(30), strGood.size() - 20})
    {
        tw_test::WriteFile("cut.res", strGood.substr(0, cut));
        EXPECT_FALSE(CResDataBase::Load("cut.res", false)) << cut;
        EXPECT_EQ(CResDataBase::GetResourceCnt(), 0u);
    }
    // A record count no file of this size can hold.
    std::string strHuge = strGood;
    // Bytes 8 to 11 hold the record count, lowest byte first. Setting three of them turns 3 into
    // 0x00FFFFFF, about 16.7 million records, which must be refused before memory is reserved for
    // them.
    strHuge[8] = '\xff';
    strHuge[9] = '\xff';
    strHuge[10] = '\xff';
    tw_test::WriteFile("huge.res", strHuge);
    EXPECT_FALSE(CResDataBase::Load("huge.res", false));
    EXPECT_FALSE(CResDataBase::Load("huge.res", true));
}

// A picture record whose header claims 32768 x 32768 in zlib with no data:
// refused in both loads, without taking memory for the claimed size.
TEST_F(DescriptionTest, APictureRecordTakesMemoryAsItsDataDecode)
{
    // The file is a 12-byte header, a 24-byte record and the index: the record's position 12, then
    // the table's own position 36. The claimed size is 2^30 pixels, a gibibyte even at one byte
    // each.
    ASSERT_EQ(tw_test::RunPython("import struct\n"
                                 "record = b'PIC ' + struct.pack('<II', 7, 0) + struct.pack('<HHII', 32768, 32768, 1, 0)\n"
                                 "data = b'SRES' + struct.pack('<II', 256, 1) + record\n"
                                 "data += struct.pack('<II', 12, len(data))\n"
                                 "open('claim.res', 'wb').write(data)\n"),
              0);
    for (bool bOnDemand : {false, true})
    {
        size_t largest = 0;
        bool bRead = true;
        ::testing::internal::CaptureStderr();
        const bool bWatched = tw_test::LargestAllocation(
            [&] {
                // The refusal may be a false from Load(), a null from GetResource() or an
                // exception from either, since an on-demand load can put off decoding until the
                // resource is asked for. All of them count as not read.
                try
                {
                    bRead = CResDataBase::Load("claim.res", bOnDemand) && CResDataBase::GetResource(7) != nullptr;
                }
                catch (const CResDataBase::SSerializeError&)
                {
                    bRead = false;
                }
            },
            largest);
        ::testing::internal::GetCapturedStderr();
        if (!bWatched)
            GTEST_SKIP() << "needs the sanitizer's allocation hooks";
        EXPECT_FALSE(bRead) << bOnDemand;
        // The limit is 65536 bytes, far above what this tiny file needs and far below the claimed
        // size.
        EXPECT_LT(largest, 64u << 10) << bOnDemand;
        CResDataBase::RemoveAll();
    }
}

TEST_F(DescriptionTest, SaveThenLoadGivesTheSameStoreAndEndsWithItsIndex)
{
    CResDataBase::SetBaseIdentifier(100);
    uint32_t ulText = 0, ulWave = 0;
    // The constructor enters the object in the store and writes its new id into ulText. That is
    // why the test never deletes it.
    CResDataText* pText = new CResDataText(ulText);
    pText->AddString(L"hello");
    // Writing to index 2 leaves index 1 as an empty string. It is saved and loaded like the
    // others, so the later strings keep their indices.
    pText->AddString(2, L"third");
    CResDataSoundCollection* pWave = new CResDataSoundCollection(ulWave);
    pWave->AddString("speech.ogg");
    EXPECT_EQ(ulText, 100u);
    EXPECT_EQ(ulWave, 101u);
    EXPECT_FALSE(pText->CheckIntegrity());  // string 1 is empty

    ASSERT_TRUE(CResDataBase::Save("saved.res"));
    const std::string strBytes = tw_test::ReadFile("saved.res");
    ASSERT_GE(strBytes.size(), 24u);
    uint32_t ulTable, ulFirst, ulSecond;
    // The last four bytes give the position of the index table, which holds one position for each
    // record. memcpy is used because these offsets need not be aligned.
    std::memcpy(&ulTable, strBytes.data() + strBytes.size() - 4, 4);
    std::memcpy(&ulFirst, strBytes.data() + ulTable, 4);
    std::memcpy(&ulSecond, strBytes.data() + ulTable + 4, 4);
    // Two positions of four bytes and the closing table position make 12 bytes. The first record
    // starts at 12 as well, right after the header.
    EXPECT_EQ(ulTable + 12, strBytes.size());
    EXPECT_EQ(ulFirst, 12u);
    EXPECT_EQ(strBytes.substr(ulSecond, 4), "WAVE");

    // Empties the store so that what is compared below can only come from the file.
    CResDataBase::RemoveAll();
    ASSERT_TRUE(CResDataBase::Load("saved.res", false));
    EXPECT_EQ(Texts(100), (std::vector<std::wstring>{L"hello", L"", L"third"}));
    auto* pLoaded = dynamic_cast<CResDataSoundCollection*>(CResDataBase::GetResource(101));
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->GetStrings(), (std::vector<std::string>{"speech.ogg"}));
    EXPECT_FALSE(pLoaded->CheckIntegrity());  // the named file does not exist
    // An empty file is enough: the check asks whether the sample exists, not whether it can be
    // played.
    tw_test::WriteFile("speech.ogg", "");
    EXPECT_TRUE(pLoaded->CheckIntegrity());
}

TEST_F(DescriptionTest, AFailedSaveKeepsThePreviousFile)
{
    // The second text below has 70000 units, more than the 65535 a u16 length can hold, so saving
    // fails after a good file is already in place. That file must stay byte for byte, and no
    // temporary file may remain.
    uint32_t ulText = 0;
    (new CResDataText(ulText))->AddString(L"kept");
    ASSERT_TRUE(CResDataBase::Save("keep.res"));
    const std::string strBefore = tw_test::ReadFile("keep.res");
    (new CResDataText(ulText))->AddString(std::wstring(70000, L'x'));  // too long for its u16 length
    EXPECT_FALSE(CResDataBase::Save("keep.res"));
    EXPECT_EQ(tw_test::ReadFile("keep.res"), strBefore);
    EXPECT_FALSE(KWFile::Exists(std::string("keep.res.tmp")));
}

TEST_F(DescriptionTest, ActorFilesNameTheirIdAndLoadTheirExpressions)
{
    CExprDescManager manager;
    std::string strName;
    // The id is read as characters from the lowest byte up: 0x41, 0x42, 0x43 give "ABC". An id of
    // 0 has no characters and names the plain "actor.dat".
    ASSERT_TRUE(manager.GenerateFilename(strName, 0x434241));
    EXPECT_EQ(strName, "actorABC.dat");
    ASSERT_TRUE(manager.GenerateFilename(strName, 0));
    EXPECT_EQ(strName, "actor.dat");
    // Ids reach file names from profile tables: nothing may leave the folder.
    for (unsigned int uiId : {0x2F41u, 0x2E2Eu, 0x410041u, 0x5C41u})
        EXPECT_FALSE(manager.GenerateFilename(strName, uiId)) << std::hex << uiId;

    ::mkdir("Exclamations", 0777);
    // The file is a tag, four u32 values and then the expressions, each with its count in front.
    // The tag and the values take 20 bytes and the first count 4, so a cut at 30 falls inside the
    // second index of the first expression.
    ASSERT_EQ(tw_test::RunPython("import struct,sys\n"
                                 "d = b'NEUF' + struct.pack('<IIII', 2, 7, 8, 2) + struct.pack('<I3I', 3, 0, 1, 2) + struct.pack('<II', 1, 5)\n"
                                 "open('Exclamations/actorAB.dat','wb').write(d)\n"
                                 "open('Exclamations/actorCD.dat','wb').write(d[:30])\n"),
              0);
    EXPECT_TRUE(manager.Load(0x4241, "Exclamations/"));
    EXPECT_FALSE(manager.Load(0x4443, "Exclamations/"));
    EXPECT_FALSE(manager.Load(0x4645, "Exclamations/"));
    // The damaged file and the missing one must not leave a half-filled actor behind.
    ASSERT_EQ(manager.GetActorCount(), 1u);
    CExprDescManager::SExpression* pActor = manager.GetActor(0x4241);
    ASSERT_NE(pActor, nullptr);
    EXPECT_EQ(pActor->mulSampleTableId, 7u);
    EXPECT_EQ(pActor->mulTextTableId, 8u);
    ASSERT_EQ(pActor->mExpressions.size(), 2u);
    EXPECT_EQ(pActor->mExpressions[0], (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(pActor->mExpressions[1], (std::vector<uint32_t>{5}));
    EXPECT_THROW(manager.GetActorByIndex(1), std::out_of_range);

    CExprDescManager all;
    // Loading a whole folder succeeds although actorCD.dat in it is damaged; that actor is just
    // not added.
    EXPECT_TRUE(all.Load("Exclamations/"));
    EXPECT_EQ(all.GetActorCount(), 1u);
}

TEST_F(DescriptionTest, ActorIntegrityNamesTheFirstFault)
{
    CExprDescManager manager;
    manager.ResizeActors(0x4241);
    std::wstring wstrReport;
    EXPECT_FALSE(manager.CheckDataIntegrity(wstrReport));
    EXPECT_EQ(wstrReport, L"Actor AB: no expression sound files added.");

    CExprDescManager edited;
    tw_test::WriteFile("s.ogg", "");
    // Adding variant 3 to an actor that does not exist yet creates the actor, expression 0 and the
    // slots before it. Slots 0 to 2 get the invalid index and slot 3 gets sound 0. The integrity
    // check then fails on these gaps, although the sound file exists.
    EXPECT_EQ(edited.AddExpression(0x41, 0, 3, "s.ogg", L"shout"), 0u);
    EXPECT_EQ(edited.GetActor(0x41)->mExpressions[0],
              (std::vector<uint32_t>{CResDataBase::m_scuInvalidIdx, CResDataBase::m_scuInvalidIdx,
                                     CResDataBase::m_scuInvalidIdx, 0}));
    EXPECT_FALSE(edited.CheckDataIntegrity(wstrReport));
    EXPECT_EQ(wstrReport, L"Actor A: missing variant.");

    ASSERT_TRUE(edited.Save(0x41));
    CExprDescManager reloaded;
    // Without a folder the file is looked for where Save() has just written it.
    ASSERT_TRUE(reloaded.Load(0x41, nullptr));
    EXPECT_EQ(reloaded.GetActor(0x41)->mExpressions, edited.GetActor(0x41)->mExpressions);
    // The length is given because the tag is four characters with no terminating zero to rely on.
    EXPECT_EQ(std::string(reloaded.GetActor(0x41)->macTag, 4), "NEUF");
    EXPECT_EQ(reloaded.GetActor(0x41)->mulExtra, 2u);
}

TEST_F(DescriptionTest, LevelsLoadSaveAndAreFoundInOrder)
{
    CResDescrManager manager;
    // The ids are added out of order on purpose, because GetLevelAt() counts in ascending order of
    // id.
    for (unsigned int uiId : {12u, 3u, 7u})
        manager.ResizeLevels(uiId);
    EXPECT_EQ(manager.GetLevelAt(0)->mulLevelId, 3u);
    EXPECT_EQ(manager.GetLevelAt(2)->mulLevelId, 12u);
    EXPECT_EQ(manager.GetLevelAt(3), nullptr);
    EXPECT_EQ(manager.GetLevel(7)->mulLevelId, 7u);
    // The three misses are an id above the highest, one below the lowest and one in a gap, the
    // places where a search in a sorted list can go wrong.
    EXPECT_EQ(manager.GetLevel(13), nullptr);
    EXPECT_EQ(manager.GetLevel(2), nullptr);
    EXPECT_EQ(manager.GetLevel(5), nullptr);

    CResDescrManager::SResDescLevel& level = manager.ResizeLevels(0x31);
    level.mMission = {10, 11};
    // Dialogue 0 keeps its defaults. Unset ids are written as 0xFFFFFFFF and its portrait list as
    // a count of 0.
    level.mDialogues.resize(2);
    level.mDialogues[1] = {20, 21, {1, 2, 3}};
    level.mPopups = {30, {31, 32}};
    level.mDebriefings = {1, 40, 2, 41};
    level.mShortBriefings = {3, 50};
    ASSERT_TRUE(manager.Save(0x31));

    // The same record written independently.
    ASSERT_EQ(tw_test::RunPython("import struct\n"
                                 "n = 0xFFFFFFFF\n"
                                 "d = struct.pack('<II', 10, 11) + struct.pack('<I', 2) + struct.pack('<III', n, n, 0)\n"
                                 "d += struct.pack('<III3I', 20, 21, 3, 1, 2, 3) + struct.pack('<II2I', 2, 30, 31, 32)\n"
                                 "d += struct.pack('<IIII', 1, 40, 2, 41) + struct.pack('<II', 3, 50)\n"
                                 "open('expected.red','wb').write(d)\n"),
              0);
    // The level id 0x31 is the character '1' in the file name. The layout is not uniform: a
    // dialogue has its two ids before the portrait count, while popups have the picture count
    // before the text id.
    EXPECT_EQ(tw_test::ReadFile("QDLevel1.red"), tw_test::ReadFile("expected.red"));

    CResDescrManager reloaded;
    reloaded.ResizeLevels(0x32);
    ASSERT_TRUE(reloaded.Load(0x31));
    const CResDescrManager::SResDescLevel* pLevel = reloaded.GetLevel(0x31);
    ASSERT_NE(pLevel, nullptr);
    EXPECT_EQ(pLevel->mDialogues[1].mPortraits, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(pLevel->mPopups.mPictures, (std::vector<uint32_t>{31, 32}));
    EXPECT_EQ(pLevel->mShortBriefings.mulTextId, 50u);

    // Cut in the middle of the dialogues: no record for that level, others stay.
    const std::string strFull = tw_test::ReadFile("QDLevel1.red");
    // The mission takes 8 bytes, the dialogue count 4 and the first dialogue 12, so byte 30 lies
    // inside the second id of the second dialogue.
    tw_test::WriteFile("QDLevel1.red", strFull.substr(0, 30));
    EXPECT_FALSE(reloaded.Load(0x31));
    // The record loaded successfully before is gone as well, so a failed reload does not leave old
    // data that looks current.
    EXPECT_EQ(reloaded.GetLevel(0x31), nullptr);
    EXPECT_NE(reloaded.GetLevel(0x32), nullptr);
}

TEST_F(DescriptionTest, LevelIntegrityWalksItsChecksInOrder)
{
    CResDescrManager manager;
    manager.ResizeLevels(0x41);
    std::wstring wstrReport;
    EXPECT_FALSE(manager.CheckDataIntegrity(wstrReport));
    EXPECT_EQ(wstrReport, L"Level A: missing mission description text.");

    // Asking again for the same id adds no second record. Otherwise the first one would still be
    // reported for its missing text.
    CResDescrManager::SResDescLevel& level = manager.ResizeLevels(0x41);
    // The constructor writes the new id straight into the level record, which links the two. The
    // string added next matters because a text with an empty string fails its own check.
    new CResDataText(level.mMission.mulTextId);
    dynamic_cast<CResDataText*>(CResDataBase::GetResource(level.mMission.mulTextId))->AddString(L"m");
    EXPECT_FALSE(manager.CheckDataIntegrity(wstrReport));
    // The report names one fault at a time, so the missing picture shows up only once the text is
    // in order.
    EXPECT_EQ(wstrReport, L"Level A: missing or incorrect mission description picture.");
}
