/*
 * Pins how CSVFile turns text into rows of string cells. The tests write small tables into a
 * scratch folder, open them and compare what the row and cell getters give back. Splitting, line
 * ends, short rows, appending and an absent file are covered.
 */
#include "CSVFile.h"
#include "KWFile.h"

#include "TwTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Rows = std::vector<std::vector<std::string>>;

Rows Table(CSVFile& csv)
{
    Rows rows;
    for (uint32_t r = 0; r < csv.GetNumberOfRows(); ++r)
    {
        rows.emplace_back();
        // The column count is asked per row, since rows may differ in length.
        for (uint32_t c = 0; c < csv.GetNumberOfColumsForRow(r); ++c)
            rows.back().push_back(csv.GetCell(r, c));
    }
    return rows;
}

Rows Parse(const std::string& strText)
{
    tw_test::WriteFile("table.csv", strText);
    CSVFile csv;
    csv.Open("table.csv");
    return Table(csv);
}

class CSVTest : public ::testing::Test
{
protected:
    tw_test::ScratchDir mScratch;
};
}  // namespace

TEST_F(CSVTest, LinesSplitAtCommasAndSemicolons)
{
    const struct
    {
        const char* pszLine;
        // A separator at the end of a line adds no cell, so "a,b," gives two cells and ";" one
        // empty cell. Quotes do not protect a comma.
        std::vector<std::string> cells;
    } cases[] = {
        {"a,b;c", {"a", "b", "c"}},
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b"}},
        {",a", {"", "a"}},
        {";", {""}},
        {"", {}},
        {"\"x,y\",z", {"\"x", "y\"", "z"}},
        {"0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890,1",
         {"0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890", "1"}},
    };
    for (const auto& c : cases)
    {
        // The "end" row proves that the tested line made exactly one row, even when it is empty.
        const Rows rows = Parse(std::string(c.pszLine) + "\nend\n");
        ASSERT_EQ(rows.size(), 2u) << c.pszLine;
        EXPECT_EQ(rows[0], c.cells) << c.pszLine;
    }
}

TEST_F(CSVTest, LineEndsAndLastLineWithoutLineFeed)
{
    const Rows expected = {{"id", "name"}, {"1", "Vito"}, {"2", "Nick"}};
    EXPECT_EQ(Parse("id,name\r\n1,Vito\r\n2,Nick\r\n"), expected);
    EXPECT_EQ(Parse("id,name\n1,Vito\n2,Nick"), expected);
}

TEST_F(CSVTest, RemoveEmptyFieldsAndAppendingSecondFile)
{
    tw_test::WriteFile("first.csv", "a,b\n\n,x\nc\n");
    tw_test::WriteFile("second.csv", "d;e\n");
    CSVFile csv;
    csv.Open("first.csv");
    // The blank line counts as a row until RemoveEmptyFields runs; that call also drops ",x"
    // whole, with its x.
    EXPECT_EQ(csv.GetNumberOfRows(), 4u);
    csv.RemoveEmptyFields();
    EXPECT_EQ(Table(csv), (Rows{{"a", "b"}, {"c"}}));
    // Open without Close adds to the rows already held.
    csv.Open("second.csv");
    EXPECT_EQ(Table(csv), (Rows{{"a", "b"}, {"c"}, {"d", "e"}}));
    csv.Close();
    EXPECT_EQ(csv.GetNumberOfRows(), 0u);
}

TEST_F(CSVTest, ShortRowsReadAsEmptyCellsNotPastTheData)
{
    tw_test::WriteFile("short.csv", "1,Vito,12\n2\n");
    CSVFile csv;
    csv.Open("short.csv");
    ASSERT_EQ(csv.GetNumberOfColumsForRow(1), 1u);
    EXPECT_EQ(csv.GetCell(1, 2), "");
    EXPECT_EQ(csv.GetCell(7, 0), "");
    EXPECT_EQ(csv.GetNumberOfColumsForRow(7), 0u);
    EXPECT_EQ(csv.GetCell(0, 2), "12");
}

TEST_F(CSVTest, MissingFileThrowsAndKeepsTable)
{
    tw_test::WriteFile("first.csv", "a\n");
    CSVFile csv;
    csv.Open("first.csv");
    ::testing::internal::CaptureStderr();
    try
    {
        csv.Open("absent.csv");
        ADD_FAILURE() << "no error thrown";
    }
    catch (const CSVFileError& error)
    {
        EXPECT_EQ(error.mstrMessage, "Csv file not found");
    }
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Unable to find the file 'absent.csv'"), std::string::npos);
    // The row from first.csv must survive the failed Open.
    EXPECT_EQ(csv.GetNumberOfRows(), 1u);
}
