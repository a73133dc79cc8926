// The target's saved section: the first byte chooses a target without a
// script (even) or one bound to a class with an integer member (odd); the
// rest is the stream. The "TGET" record is not fuzzed here: every fault of
// it ends the loading by design.
#include "FuzzSupport.h"
#include "RZElementTarget.h"
#include "RZGlobalOptions.h"
#include "ScbWriter.h"
#include "TwInertElement.h"

#include <cstdio>
#include <string>

namespace
{
// The script image every bound target shares, written once in the scratch folder.
bool InitializeScript()
{
    scb::FileWriter writer;
    scb::ClassWriter& lamp = writer.AddClass("Lamp").MemberArea(8).AddMember(2, "count", 0).AddMember(2, "state", 4);
    lamp.Function("Initialize").Begin(0, 0).Const(scb::Member(0), 7).Ret();
    const std::string strBytes = writer.Bytes();
    std::FILE* pFile = std::fopen("fuzz_target.scb", "wb");
    if (pFile == nullptr || std::fwrite(strBytes.data(), 1, strBytes.size(), pFile) != strBytes.size())
        std::abort();
    std::fclose(pFile);
    return KWSimpleVirtualMachine::Initialize("fuzz_target");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    static tw_test::IdWorld world;
    static const bool bScript = InitializeScript();
    if (size < 1 || !bScript)
        return 0;
    gGlobalOptions.mbScripts = true;
    const bool bBound = (pData[0] & 1) != 0;
    tw_fuzz::RunOnStream(pData + 1, size - 1, [&](KWFile& file) {
        file.SetVersion(18);
        RZElementTarget target;
        if (bBound)
        {
            target.Bind("Lamp");
            target.mpVMCore = &target;
        }
        target.Serialize(file);
    });
    return 0;
}
