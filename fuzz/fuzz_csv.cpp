// Text tables: every cell read, then the empty rows dropped.
#include "CSVFile.h"
#include "FuzzSupport.h"

// A table that Open refuses with CSVFileError ends the input quietly, as a fatal report does
// through Run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    tw_fuzz::WriteInput("input.csv", pData, size);
    tw_fuzz::Run([&] {
        CSVFile table;
        try
        {
            table.Open("input.csv");
        }
        catch (const CSVFileError&)
        {
            return;
        }
        // Both loops include the count itself, so with 2 rows GetCell is also asked for row 2.
        for (uint32_t ulRow = 0; ulRow <= table.GetNumberOfRows(); ++ulRow)
            for (uint32_t ulColumn = 0; ulColumn <= table.GetNumberOfColumsForRow(ulRow); ++ulColumn)
                table.GetCell(ulRow, ulColumn);
        table.RemoveEmptyFields();
    });
    return 0;
}
