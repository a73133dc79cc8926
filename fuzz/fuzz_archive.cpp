// Archive indexes: opened, listed and closed again.
#include "FuzzSupport.h"

// Each input is written to disk and opened as an archive, then its entries are fetched by index.
// Closing happens outside Run, so it also follows a fatal report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    tw_fuzz::WriteInput("input.arc", pData, size);
    tw_fuzz::Run([&] {
        if (KWFile::OpenArchive("input.arc") == 0)
        {
            KWFile file;
            std::string strName;
            KWFileArchiveEntry entry;
            for (uint16_t uw = 0; uw < KWFile::GetNumberOfArchiveEntries(); ++uw)
                file.GetArchiveEntry(uw, strName, entry);
        }
    });
    KWFile::CloseAllArchives();
    return 0;
}
