/*
 * Splits text files into a table of string cells and answers lookups by row and column. Open pulls
 * lines through a KWFile and appends one vector of cells per line, so several files can be stacked
 * in one table. The lookups check their indices first. RemoveEmptyFields moves later rows up, so
 * row numbers taken before it no longer hold.
 */
#include "CSVFile.h"

#include "KWFile.h"

#include <algorithm>

void CSVFile::Open(const char* pszFileName)
{
    KWFile file;
    if (file.Open(pszFileName, KWFile::kModeRead) != 0)
        throw CSVFileError("Csv file not found");

    std::string strLine;
    for (;;)
    {
        // A false result can still carry the last line's text, so only false together with an
        // empty line ends the loop here.
        const bool bMore = file.ReadLine(strLine);
        if (!bMore && strLine.empty())
            break;

        std::vector<std::string> vectorRow;
        std::string strCell;
        for (char c : strLine)
        {
            if (c == '\r' || c == '\n')
                continue;
            if (c == ',' || c == ';')
            {
                vectorRow.push_back(strCell);
                strCell.clear();
            }
            else
                strCell += c;
        }
        // A line ending with a separator has no empty last cell.
        if (!strCell.empty())
            vectorRow.push_back(strCell);
        mvectorRows.push_back(std::move(vectorRow));

        if (!bMore)
            break;
    }
    file.Close();
}

uint32_t CSVFile::GetNumberOfColumsForRow(uint32_t ulRow) const
{
    if (ulRow >= mvectorRows.size())
        return 0;
    return static_cast<uint32_t>(mvectorRows[ulRow].size());
}

std::string& CSVFile::GetCell(uint32_t ulRow, uint32_t ulColumn)
{
    if (ulRow < mvectorRows.size() && ulColumn < mvectorRows[ulRow].size())
        return mvectorRows[ulRow][ulColumn];
    // Tables are hand-edited: a short row must not read past its cells.
    mstrMissingCell.clear();
    // Lookups that miss share this one string, cleared on each miss so that text written through
    // an earlier reference does not show up again.
    return mstrMissingCell;
}

void CSVFile::RemoveEmptyFields()
{
    mvectorRows.erase(std::remove_if(mvectorRows.begin(), mvectorRows.end(),
                                     [](const std::vector<std::string>& row) { return row.empty() || row[0].empty(); }),
                      mvectorRows.end());
}
