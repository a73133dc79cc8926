// Seeded mutations of the bank, its index and a sprite script: every one is
// refused or read, and none reads or writes outside a buffer (the sanitizers
// of the test build watch every access).
#include "SpriteTestSupport.h"

#include "RZGlobalOptions.h"
#include "RZSpriteScriptor.h"
#include "KWFile.h"
#include "Toolbox.h"

#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using sprite_test::BankTest;
using sprite_test::Buffer;

namespace
{
// Works on its own copy of the bytes but draws from the caller's generator, so successive calls
// give different mutations and a fixed seed repeats the whole series.
std::string Mutate(std::string bytes, std::mt19937& rnd)
{
    // An empty string would make the modulo by its size below a division by zero.
    if (bytes.empty())
        return bytes;
    switch (rnd() % 4)
    {
    case 0:  // a few bytes changed
        for (uint32_t n = 1 + rnd() % 4; n > 0; --n)
            bytes[rnd() % bytes.size()] = static_cast<char>(rnd());
        break;
    case 1:  // cut short
        // The new length is always below the old one and may be 0, so empty files are tried as
        // well.
        bytes.resize(rnd() % bytes.size());
        break;
    case 2:  // a field made extreme
    {
        const size_t at = rnd() % bytes.size();
        const char extreme = (rnd() % 2) ? '\xFF' : '\0';
        // At least one byte is set and at most four. The end is drawn again on each pass of the
        // loop and never lies past the last byte.
        for (size_t i = at; i < std::min(bytes.size(), at + 1 + rnd() % 4); ++i)
            bytes[i] = extreme;
        break;
    }
    default:  // bytes inserted
        // One to six copies of a single byte go in ahead of an existing one, so what follows is
        // shifted and the offsets stored in the file no longer fit.
        bytes.insert(rnd() % bytes.size(), std::string(1 + rnd() % 6, static_cast<char>(rnd())));
        break;
    }
    return bytes;
}
}  // namespace

class Mutations : public BankTest
{
};

TEST_F(Mutations, BankAndIndexNeverReadOrWriteOutside)
{
    // The intact files are built once and kept as strings. Each round mutates these, so damage
    // does not pile up from round to round.
    ASSERT_TRUE(sprite_test::Fixture({"random", ".", "11"}));
    const std::string strIndex = tw_test::ReadFile("Data/Vintrane.dic");
    const std::string strBank = tw_test::ReadFile("Data/Vintrane.bks");
    ASSERT_TRUE(sprite_test::FixtureJson("pal", "custom.pal", "[1, 2, 3, 4, 5, 6, 7, 8]"));
    std::mt19937 rnd(20261217);
    for (int i = 0; i < 300; ++i)
    {
        // Choice 0 damages only the index, 1 only the bank and 2 both, so each is also read
        // against an intact partner.
        const int which = static_cast<int>(rnd() % 3);
        tw_test::WriteFile("Data/Vintrane.dic", which != 1 ? Mutate(strIndex, rnd) : strIndex);
        tw_test::WriteFile("Data/Vintrane.bks", which != 0 ? Mutate(strBank, rnd) : strBank);
        const int16_t swDepth = (i % 2) ? 15 : 16;
        if (swDepth == 15)
            mpDraw->ForceBitDepth(15);
        else
            mpDraw->ForceBitDepth(16);
        ::testing::internal::CaptureStderr();
        mEngine.muwShadow = swDepth == 15 ? sprite_test::kShadow15 : sprite_test::kShadow16;
        RZSpriteEngine::mpEngine = &mEngine;
        // A new holder is built for each round, because the files are read anew and nothing paged
        // in from the last pair may remain.
        mpHolder = std::make_unique<RZFrameHolder>();
        mpHolder->InitializeSpriteBank();
        mpHolder->ApplyTovelLaw();
        const uint16_t uwCustom = mpHolder->AddDictionary(std::string("custom.pal"));
        // A damaged index may claim a huge number of frames; the limit of 40 keeps a round short.
        for (uint32_t f = 0; f < std::min<uint32_t>(mpHolder->GetNumberOfFrames(), 40); ++f)
        {
            // Each frame goes through six ways of drawing, each into a new buffer. The pixels are
            // not compared: only an access outside a buffer would fail the test.
            for (int entry = 0; entry < 6; ++entry)
            {
                Buffer buffer(40, 12, 83, static_cast<uint16_t>(swDepth), 0x07C0);
                KWDrawViewport& v = buffer.mViewport;
                const float fLight = static_cast<float>(rnd() % 5) / 4.0f;
                switch (entry)
                {
                case 0: mpHolder->UnCompressFrame(v, f, fLight, kNoDictionary); break;
                case 1: mpHolder->UnCompressFrameColored(UM_COLORED, v, f, kNoDictionary, 0x1234); break;
                case 2: mpHolder->UnCompressFrameColored(UM_RED, v, f, kNoDictionary, 0); break;
                case 3: mpHolder->UnCompressFrameWipeShadow(v, f, fLight, kNoDictionary); break;
                case 4: mpHolder->UnCompressFrameIntoTheShadow(v, f, 0x4444, fLight, kNoDictionary); break;
                default: mpHolder->UnCompressFrame(v, f, fLight, uwCustom); break;
                }
            }
            // Every third frame is dropped after use, so the clean-up at the end of the round
            // meets both dropped and kept frames.
            if (f % 3 == 0)
                mpHolder->DropPagedFrame(f);
        }
        mpHolder->GoToNewMission();
        mpHolder.reset();
        ::testing::internal::GetCapturedStderr();
    }
}

TEST_F(Mutations, SpriteScriptsAreReadOrRefusedNeverOverrun)
{
    ASSERT_TRUE(sprite_test::FixtureJson("bank", ".", R"({"stamp": 5, "palettes": [], "frames": [
        {"w": 1, "h": 1, "palette": 65535, "lines": [[0, 0, [5]]]}]})"));
    ASSERT_TRUE(OpenBank(16));
    gGlobalOptions.mstrCharactersFolder = "Chars";
    ::mkdir("Chars", 0755);
    // The loader is given only the name M further down, so the script must lie in the characters
    // folder under the name made for it here.
    const std::string strPath = Toolbox::CreateCrypticName("Chars/M.qds");
    ASSERT_TRUE(sprite_test::FixtureJson("qds", strPath, R"({"stamp": 5, "profiles": [
      {"name": "a", "largest": [1, 1], "anchor": [0, 0], "rows": [
        {"done": 0, "anchor": [1, 2], "code": 4, "frames": [[0, 1, 2, 3, 4, 5], [9, 0, -1, 0, 0, 0]]}]},
      {"name": "b", "largest": [3, 4], "anchor": [5, 6], "rows": [
        {"done": 1, "anchor": [0, 0], "code": 1, "frames": [[0, 2, 0, 0, 0, 0]]},
        {"done": 0, "anchor": [0, 0], "code": 2, "frames": [[70000, 2, 0, 0, 0, 0]]}]}]})"));
    const std::string strScript = tw_test::ReadFile(strPath);
    // Both loops draw from this one generator, so a change to the number of rounds in the first
    // also changes the files the second one tries.
    std::mt19937 rnd(7);
    // The readers themselves, in this process: each answers or refuses.
    RZSpriteScriptor reader;
    for (int i = 0; i < 400; ++i)
    {
        tw_test::WriteFile("m.qds", Mutate(strScript, rnd));
        KWFile file;
        ASSERT_EQ(file.Open("m.qds", KWFile::kModeRead), 0);
        ::testing::internal::CaptureStderr();
        // The steps must run in this order, since each reads on from where the one before left the
        // file. A refusal at any step is a valid outcome and just ends the round.
        if (mpHolder->CheckFileValidity(file) && reader.FindProfile(file, (i % 2) ? "b" : "a"))
        {
            uint8_t header[46];
            if (file.Serialize(header, 46) == 0)
            {
                std::vector<RZSpriteScript> rows;
                std::vector<uint16_t> firstRows;
                // The row count stands in bytes 32 and 33, low byte first: 2 and 0 mean two rows,
                // 0 and 1 mean 256.
                const uint32_t ulCount = static_cast<uint32_t>(header[32] | (header[33] << 8));
                if (reader.LoadRows(file, ulCount, rows, firstRows))
                {
                    EXPECT_EQ(rows.size(), ulCount);
                    // An animation either has no row or starts at one that was loaded; any other
                    // number would lead a sprite past the end of the rows.
                    for (uint16_t uwFirst : firstRows)
                        EXPECT_TRUE(uwFirst == kNoRow || uwFirst < rows.size());
                }
            }
        }
        ::testing::internal::GetCapturedStderr();
    }
    // The whole loader, in a child each: it returns or ends with a fatal report.
    for (int i = 0; i < 12; ++i)
    {
        tw_test::WriteFile(strPath, Mutate(strScript, rnd));
        const char* pszProfile = (i % 2) ? "b" : "a";
        // A fatal report ends the whole process, so the loader runs in a child and the parent
        // judges how it ended.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            const int fd = ::open("/dev/null", O_WRONLY);
            ::dup2(fd, 2);
            RZSpriteScriptor scriptor;
            const RZSpriteInfo info = scriptor.LoadSpriteScript(RZFK_CHARACTER, "M", pszProfile);
            // Asks for the width of every frame the rows name, so a frame number outside the bank
            // is put to the test. The sum goes into the exit code to give these reads a use.
            uint32_t ulSum = 0;
            for (const RZSpriteScript& row : *info.mpRows)
                for (uint32_t ulFrame : row.mvectorFrames)
                    ulSum += mpHolder->GetSpriteWidth(ulFrame);
            // Exit code 3 tells the parent that an animation points past the rows. The child
            // leaves by _exit, so it does not run the parent's clean-up or the remaining tests.
            for (uint16_t c = 0; c < kSpriteAnimationCodes; ++c)
                if (info.mpuwFirstRows[c] != kNoRow && info.mpuwFirstRows[c] >= info.mpRows->size())
                    ::_exit(3);
            ::_exit(ulSum == 0xFFFFFFFFu ? 4 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A crash in the child shows up as a signal and not as an exit code, so it is checked
        // before the code is read.
        ASSERT_TRUE(WIFEXITED(status)) << "mutation " << i << " ended by a signal";
        const int code = WEXITSTATUS(status);
        // 0 means the script was loaded and passed the checks, 255 that it was refused with a
        // fatal report. Codes 3 and 4 from the child count as failures.
        EXPECT_TRUE(code == 0 || code == 255) << "mutation " << i << " exit " << code;
    }
}
