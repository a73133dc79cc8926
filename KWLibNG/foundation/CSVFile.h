// A plain text table: cells end at ',' or ';', rows at line feeds,
// carriage returns are dropped, and nothing is quoted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSVFileError
{
public:
    explicit CSVFileError(const std::string& strMessage) : mstrMessage(strMessage) {}
    std::string mstrMessage;
};

class CSVFile
{
public:
    CSVFile() = default;
    virtual ~CSVFile() = default;

    // Appends the file's lines as rows; throws CSVFileError ("Csv file not
    // found") when it does not open, leaving the table as it was.
    void Open(const char* pszFileName);
    uint32_t GetNumberOfRows() const { return static_cast<uint32_t>(mvectorRows.size()); }
    // 0 for a row that does not exist.
    uint32_t GetNumberOfColumsForRow(uint32_t ulRow) const;
    // A cell that the row lacks (a short row) reads as an empty text.
    std::string& GetCell(uint32_t ulRow, uint32_t ulColumn);
    // Drops rows without cells and rows whose first cell is empty.
    void RemoveEmptyFields();
    void Close() { mvectorRows.clear(); }

private:
    std::vector<std::vector<std::string>> mvectorRows;
    std::string mstrMissingCell;
};
