// The debug console and the screen printers, and the mark-up parser the
// console prints with.
#include <cstring>
#include <string>

#include "GraphicsTestSupport.h"
#include "KWLittleParser.h"

#include <SDL_ttf.h>

// Feeds marked-up texts to a new parser each time and compares the runs it leaves in mlistItems,
// whose number Feed returns. A run carries the full set of attributes in force for its text, so it
// can be printed without looking at the runs before it.
TEST(ConsoleParser, TextsBecomeRunsWithTheirAttributes)
{
    // What one parsed item should hold. The tables below fill it by position: text, style, colour,
    // size, font.
    struct Run
    {
        std::string text;
        uint16_t style;
        uint32_t color, size;
        std::string font;
    };
    struct Case
    {
        const char* input;
        std::vector<Run> runs;
    };
    const std::string kDefault = "Lucida Sans Console";
    // Style is a set of bits, 1 for bold, 2 for italic and 4 for underline: dropping bold from 3
    // and adding underline gives 6. Colours are stored with red in the lowest byte, so 12AB3C
    // becomes 0x3CAB12. Tags standing together make no run between them, but a tag at the end
    // leaves an empty one. Lower-case hex digits count as zero and a lower-case tag changes
    // nothing.
    const Case cases[] = {
        {"plain", {{"plain", 0, 0xFFFFFF, 12, kDefault}}},
        {"", {{"", 0, 0xFFFFFF, 12, kDefault}}},
        {"abc<BOLD>", {{"abc", 0, 0xFFFFFF, 12, kDefault}, {"", 1, 0xFFFFFF, 12, kDefault}}},
        {"a<BOLD><ITALIC>b<UNDERLINE></BOLD>c",
         {{"a", 0, 0xFFFFFF, 12, kDefault}, {"b", 3, 0xFFFFFF, 12, kDefault}, {"c", 6, 0xFFFFFF, 12, kDefault}}},
        {"<COLOR=FF0000>red", {{"red", 0, 0x0000FF, 12, kDefault}}},
        {"<COLOR=12AB3C>x", {{"x", 0, 0x3CAB12, 12, kDefault}}},
        {"<COLOR=ff0000>x<bold>y", {{"x", 0, 0x000000, 12, kDefault}, {"y", 0, 0x000000, 12, kDefault}}},
        {"<FONT=Arial><FONTSIZE=20>x", {{"x", 0, 0xFFFFFF, 20, "Arial"}}},
        {"a<BOLD", {{"a", 0, 0xFFFFFF, 12, kDefault}, {"", 1, 0xFFFFFF, 12, kDefault}}},
        {"<UNKNOWN>z", {{"z", 0, 0xFFFFFF, 12, kDefault}}},
    };
    for (const Case& c : cases)
    {
        KWLittleParser parser;
        // The count is asserted, not just expected, because the loop indexes the items by it.
        ASSERT_EQ(parser.Feed(c.input), c.runs.size()) << c.input;
        for (size_t i = 0; i < c.runs.size(); ++i)
        {
            const KWParserItem& item = parser.mlistItems[static_cast<int32_t>(i)];
            EXPECT_EQ(item.mszText, c.runs[i].text) << c.input << " run " << i;
            EXPECT_EQ(item.muwStyle, c.runs[i].style) << c.input << " run " << i;
            EXPECT_EQ(item.mulColor, c.runs[i].color) << c.input << " run " << i;
            EXPECT_EQ(item.mulSize, c.runs[i].size) << c.input << " run " << i;
            EXPECT_EQ(item.mszFontName, c.runs[i].font) << c.input << " run " << i;
        }
    }
    // An empty font name makes the lookup answer Courier New, not the default that untouched runs
    // carry.
    KWLittleParser noName;
    noName.Feed("<FONT=>x");
    EXPECT_STREQ(noName.GetFontNameForGroup(0), "Courier New");
    // A run longer than its field goes on in the next run; nothing is lost.
    const std::string strLong(300, 'q');
    KWLittleParser longText;
    // The number of runs is left open on purpose; the test requires that the pieces join up to the
    // full text again.
    const uint16_t uwRuns = longText.Feed(strLong.c_str());
    std::string strJoined;
    for (uint16_t i = 0; i < uwRuns; ++i)
        strJoined += longText.mlistItems[i].mszText;
    EXPECT_EQ(strJoined, strLong);
    // Overlong commands and font names are cut, not overrun.
    KWLittleParser longCommand;
    // Of the 400 letters 31 are kept, and strlen finding that length shows the name is still
    // terminated.
    longCommand.Feed(("<FONT=" + std::string(400, 'F') + ">x").c_str());
    EXPECT_EQ(std::strlen(longCommand.mlistItems[0].mszFontName), 31u);
}

namespace
{

class ConsoleTest : public DrawTest
{
protected:
    uint16_t ConsolePixel(int x, int y)
    {
        // The console is the first surface created after the screen.
        return Get(mulConsole, x, y);
    }
    // Tells whether a pixel in the box differs from the background. The right and bottom edges are
    // exclusive, so boxes that share an edge do not overlap.
    bool AnyLit(uint32_t ulID, int x0, int y0, int x1, int y1, uint16_t uwBackground)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Get(ulID, x, y) != uwBackground)
                    return true;
        return false;
    }
    // Ids 0 and 1 belong to the screen, so the next surface gets 2. This holds only while
    // InitConsole is the first to create one; a failed start uses up an id too.
    uint32_t mulConsole = 2;
};

}  // namespace

TEST_F(ConsoleTest, InitConsoleOpensTheFontOnce)
{
    EXPECT_FALSE(mpManager->PrintConsole("before"));
    EXPECT_FALSE(mpManager->Print(0, 0, "no font yet"));
    // The font path is static and outlives this test's manager. It has to be put back, or later
    // tests would look for the missing file.
    const std::string strFont = KWDrawManager::GetConsoleFontFile();
    KWDrawManager::SetConsoleFontFile("missing-font.ttf");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(mpManager->InitConsole(KWGeoBoundingBox2D(0, 0, 64, 48)));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\n going to open the font..\n unable to load the arial.tff");
    KWDrawManager::SetConsoleFontFile(strFont);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(mpManager->InitConsole(KWGeoBoundingBox2D(0, 0, 64, 48)));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "\n going to open the font..\n completed the openfont..\n completed the setfontstyle..");
    EXPECT_FALSE(mpManager->InitConsole(KWGeoBoundingBox2D(0, 0, 64, 48)));
    // Two surfaces so far: the failed and the successful start each made one.
    EXPECT_EQ(mpManager->CreateSurface(1, 1, 0, false), 4u);
}

TEST_F(ConsoleTest, LinesScrollUpAndMarkUpPiecesSitSideBySide)
{
    ASSERT_TRUE(mpManager->SwitchScreen(800, 600, 16));
    ASSERT_TRUE(mpManager->InitConsole(KWGeoBoundingBox2D(0, 0, 800, 600)));
    // Column 700 lies clear of the text and holds each row's number plus one. A value therefore
    // names the row it came from, and 0 can only mean cleared.
    for (int y = 0; y < 600; ++y)
        Put(mulConsole, 700, y, static_cast<uint16_t>(y + 1));
    ASSERT_TRUE(mpManager->PrintConsole("Hello %d", 42));
    // Earlier content moved up by 14 rows, rows 572 to 599 black, the new
    // line at y = 28 (glyphs only).
    EXPECT_EQ(ConsolePixel(700, 0), 15);
    // 586 was written to row 585, so it moved up by 14 rows.
    EXPECT_EQ(ConsolePixel(700, 571), 586);
    EXPECT_EQ(ConsolePixel(700, 572), 0);
    EXPECT_EQ(ConsolePixel(700, 599), 0);
    EXPECT_TRUE(AnyLit(mulConsole, 0, 28, 100, 50, 0));
    EXPECT_FALSE(AnyLit(mulConsole, 0, 0, 100, 28, 0));

    // Mark-up pieces side by side: each run rendered on its own in its style,
    // at the console's left edge plus the widths of the runs before it, its
    // bottom the font size plus 10 rows above the console's bottom. The lit
    // console pixels are exactly those of the runs placed so.
    ASSERT_TRUE(mpManager->ClearConsole());
    const char* const pszMarked = "Wa<BOLD>Wb<ITALIC>Wc";
    ASSERT_TRUE(mpManager->PrintConsoleEx("%s", pszMarked));
    // The same parser splits the text here, so the check is about placing and styling the runs,
    // not about finding them.
    KWLittleParser parser;
    const uint16_t uwRuns = parser.Feed(pszMarked);
    ASSERT_EQ(uwRuns, 3);
    std::vector<bool> expected(800 * 600, false);
    int32_t slX = 0;
    for (uint16_t i = 0; i < uwRuns; ++i)
    {
        const KWParserItem& item = parser.mlistItems[i];
        // Each run gets a font of its own size and style. The style bits can be passed straight
        // on, as SDL_ttf uses the same values for bold, italic and underline.
        TTF_Font* pFont = TTF_OpenFont(KWDrawManager::GetConsoleFontFile().c_str(), static_cast<int>(item.mulSize));
        ASSERT_NE(pFont, nullptr);
        TTF_SetFontStyle(pFont, item.muwStyle);
        SDL_Surface* pPiece = TTF_RenderText_Solid(pFont, item.mszText, SDL_Color{255, 255, 255, 0});
        TTF_CloseFont(pFont);
        ASSERT_NE(pPiece, nullptr);
        // A piece 20 rows high starts at 600 - 34 - 10 = 556, so its last row is 575 and 24 rows
        // stay free below it.
        const int32_t slY = 600 - (14 + pPiece->h) - 10;
        SDL_LockSurface(pPiece);
        // Solid rendering yields one byte per pixel with 0 as background. Rows are stepped by
        // pitch, which may be larger than the width.
        for (int y = 0; y < pPiece->h; ++y)
            for (int x = 0; x < pPiece->w; ++x)
                if (static_cast<const uint8_t*>(pPiece->pixels)[y * pPiece->pitch + x] != 0)
                    expected[(slY + y) * 800 + slX + x] = true;
        SDL_UnlockSurface(pPiece);
        slX += pPiece->w;
        SDL_FreeSurface(pPiece);
    }
    int iLit = 0, iWrong = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
        {
            const bool bLit = ConsolePixel(x, y) != 0;
            iLit += bLit;
            // Only mismatches raise the counter, and just the first four are printed, so a shifted
            // line does not flood the output.
            if (bLit != expected[y * 800 + x] && ++iWrong < 5)
                ADD_FAILURE() << "console pixel " << x << "," << y << (bLit ? " lit" : " dark");
        }
    EXPECT_EQ(iWrong, 0);
    // Guards against a pass in which nothing was drawn and nothing was expected.
    EXPECT_GT(iLit, 0);
}

// At 640 x 480 the edit line stands in the band above the bottom.
TEST_F(ConsoleTest, EditLineIsVisibleAt640x480)
{
    ASSERT_TRUE(mpManager->SwitchScreen(640, 480, 16));
    ASSERT_TRUE(mpManager->InitConsole(KWGeoBoundingBox2D(0, 0, 640, 480)));
    ASSERT_TRUE(mpManager->DisplayEditLineConsole(0, "typed %s", "command"));
    EXPECT_TRUE(AnyLit(mulConsole, 0, 456, 200, 477, 0));
    EXPECT_FALSE(AnyLit(mulConsole, 0, 0, 640, 456, 0));
    // The caret block.
    EXPECT_EQ(ConsolePixel(7, 477), 0xFFFF);
    // The block's right edge is exclusive: column 14 is lit and column 15 is dark.
    EXPECT_EQ(ConsolePixel(14, 479), 0xFFFF);
    EXPECT_EQ(ConsolePixel(15, 479), 0);
}

TEST_F(ConsoleTest, PrintNiceDrawsAShadowUnderTheText)
{
    ASSERT_TRUE(mpManager->InitConsole(KWGeoBoundingBox2D(0, 0, 64, 48)));
    ASSERT_TRUE(mpManager->Fill(0, nullptr, 0, 0));
    // Plain text on black serves as the mask from which both the letter and its shadow are worked
    // out.
    ASSERT_TRUE(mpManager->Print(10, 20, "X"));
    const std::vector<uint16_t> mask = Snapshot(0);
    // Grey lets white text, black shadow and untouched background be told apart.
    const uint16_t uwGrey = 0x8410;
    ASSERT_TRUE(mpManager->Fill(0, nullptr, uwGrey, 0));
    ASSERT_TRUE(mpManager->PrintNice(10, 20, "X"));
    int iWhite = 0, iBlack = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const bool bLit = mask[y * 64 + x] != 0;
            // A shadow pixel is a lit one moved right and down by one. The tests on x and y keep
            // the index inside the mask, and where both meet the text wins.
            const bool bShadow = x > 0 && y > 0 && mask[(y - 1) * 64 + x - 1] != 0;
            const uint16_t uwWant = bLit ? 0xFFFF : bShadow ? 0x0000 : uwGrey;
            ASSERT_EQ(Get(0, x, y), uwWant) << x << "," << y;
            iWhite += bLit;
            iBlack += !bLit && bShadow;
        }
    EXPECT_GT(iWhite, 0);
    EXPECT_GT(iBlack, 0);
}
