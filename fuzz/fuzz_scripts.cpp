// Compiled script files, read into the code manager and looked up; then each
// class's functions run for a bounded number of quads, so that damaged code
// (bad opcodes, operands off their areas, jumps out of the code, unknown
// natives) meets the interpreter.
#include "FuzzSupport.h"
#include "SCSerialize.h"
#include "VMCore.h"

namespace
{
int32_t NativeNone(VMNativeStack*)
{
    return 1;
}
int32_t NativeTwo(VMNativeStack* pStack)
{
    pStack->Pop(2);
    return pStack->GetInteger(0) - pStack->GetInteger(1);
}
int32_t NativeThree(VMNativeStack* pStack)
{
    pStack->Pop(3);
    return pStack->GetInteger(0) + pStack->GetInteger(1) * pStack->GetInteger(2);
}

class FuzzMachine : public VMCore
{
public:
    FuzzMachine(VMCodeManager& manager, VMStaticArea& staticArea) : VMCore(manager, staticArea) { InitializeExtensions(); }
    bool InitializeStaticExtensions() override
    {
        mslNativeFunctionsCount = 3;
        mparrayNativeFunctions = new VMNativeFunction[3]{NativeNone, NativeTwo, NativeThree};
        return true;
    }
};

// Enough for loops to go round many times; few enough for fast inputs.
constexpr uint64_t kQuadsPerCall = 20000;
// Calls by name size the locals from the file: a hostile size is an
// allocation, not a run, and is left out.
constexpr uint32_t kMaxLocalArea = 1u << 20;
}  // namespace

// Runs free records of up to 128 KB by the thousand; the default quarantine
// of freed memory alone would then fill most of the run's memory limit.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=32";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    tw_fuzz::RunOnStream(pData, size, [](KWFile& file) {
        VMCodeManager manager;
        manager.Load(&file);
        for (const auto& pClass : manager.mlistClasses)
            VMCodeManager::SearchFunction(manager.SearchClass(pClass->mstrClassName), "Main");
        if (manager.mlistClasses.empty())
            return;
        VMStaticArea staticArea(16);
        FuzzMachine machine(manager, staticArea);
        size_t ulClasses = 0;
        for (const auto& pClass : manager.mlistClasses)
        {
            if (++ulClasses > 4 || pClass->GetMemberAreaExtent() > kMaxLocalArea || !machine.NewClass(pClass->mstrClassName))
                break;
            size_t ulFunctions = 0;
            for (const auto& pFunction : pClass->mlistFunctions)
            {
                if (++ulFunctions > 4)
                    break;
                if (pFunction->mulLocalAreaSize > kMaxLocalArea)
                    continue;
                const int32_t aslParameters[3] = {1, -1, 0x40000000};
                machine.PushParameter(reinterpret_cast<const uint8_t*>(aslParameters), 12);
                machine.SetQuadBudget(kQuadsPerCall);
                machine.Call(pFunction->mstrName);
                machine.AbandonSuspendedRun();
            }
        }
    });
    return 0;
}
