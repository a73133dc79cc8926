// Chunk streams and the toolbox encodings: the first bytes choose the
// operations, the rest is the stream they read.
#include "FuzzSupport.h"
#include "Toolbox.h"

#include <vector>

// Up to 32 operations run on one stream, each starting where the last one stopped, and they share
// the global stack of chunk sizes. That stack is cleared before and after, since a fatal report
// can leave chunks open.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    if (size < 4)
        return 0;
    const uint8_t* pOps = pData;
    gstackChunkSize.clear();
    tw_fuzz::RunOnStream(pData + 4, size - 4, [&](KWFile& file) {
        for (int i = 0; i < 32 && file.GetPosition() < file.GetSize(); ++i)
        {
            // Low halves of the four bytes serve steps 0 to 3, high halves steps 4 to 7, then it
            // repeats. A first byte of 0x52 gives 2 at step 0 and 5 at step 4.
            const uint8_t ubOp = pOps[i % 4] >> ((i / 4) % 2 * 4);
            std::string str;
            std::wstring wstr;
            std::vector<uint32_t> values;
            switch (ubOp & 7)
            {
            case 0: Toolbox::GetNextChunk(file); break;
            case 1: Toolbox::ChunkIsFine(file, 0x41492020u, 1); break;
            case 2: Toolbox::SkipChunk(file); break;
            case 3:
            {
                Toolbox::ChunkStart(file, Toolbox::GetNextChunk(file), 1);
                uint16_t uw = 0;
                file.SerializeValue(uw);
                Toolbox::ChunkEnd(file);
                break;
            }
            case 4: Toolbox::SerializeString(file, str); break;
            case 5: Toolbox::SerializeWideString(file, wstr); break;
            case 6: Toolbox::SerializeArray(file, values); break;
            default: Toolbox::ValidateStream(file, "RZSprite"); break;
            }
        }
    });
    gstackChunkSize.clear();
    return 0;
}
