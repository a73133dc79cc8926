// A script machine with a small native table, and a fixture that loads an
// image written by the test writer into the shared code manager.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "KWSimpleVirtualMachine.h"
#include "ScbWriter.h"
#include "TwTestSupport.h"

namespace vmtest
{
enum Native : uint32_t
{
    kSub = 0,       // (a, b) -> a - b
    kReenter = 1,   // (x) -> result of gpReentered->Call(gstrReenterFunction) with x
    kTakeThree = 2, // (a, b, c) -> a + b + c
    kUnbind = 3,    // () -> unbinds gpReentered
    kNativeCount = 4,
};

inline KWSimpleVirtualMachine* gpReentered = nullptr;
inline std::string gstrReenterFunction = "Inner";

inline int32_t NativeSub(VMNativeStack* pStack)
{
    pStack->Pop(2);
    return pStack->GetInteger(0) - pStack->GetInteger(1);
}

inline int32_t NativeReenter(VMNativeStack* pStack)
{
    pStack->Pop(1);
    const int32_t slArgument = pStack->GetInteger(0);
    gpReentered->PushParameter(reinterpret_cast<const uint8_t*>(&slArgument), 4);
    int32_t slResult = -1;
    if (gpReentered->Call(gstrReenterFunction))
        gpReentered->GetReturnValue(slResult);
    return slResult;
}

inline int32_t NativeTakeThree(VMNativeStack* pStack)
{
    pStack->Pop(3);
    return pStack->GetInteger(0) + pStack->GetInteger(1) + pStack->GetInteger(2);
}

inline int32_t NativeUnbind(VMNativeStack*)
{
    gpReentered->DeleteClass();
    return 0;
}

class TestMachine : public KWSimpleVirtualMachine
{
public:
    TestMachine() { InitializeExtensions(); }

    bool InitializeStaticExtensions() override
    {
        mslNativeFunctionsCount = kNativeCount;
        mparrayNativeFunctions = new VMNativeFunction[kNativeCount]{NativeSub, NativeReenter, NativeTakeThree, NativeUnbind};
        return true;
    }

    int32_t Result() const
    {
        int32_t sl = 0;
        GetReturnValue(sl);
        return sl;
    }
    uint32_t ResultBits() const { return uint32_t(Result()); }
    // What the last native returned; a NativeGetReturn before any native
    // of this run reads it.
    uint32_t NativeResult() const { return mulNativeResult; }
    bool CallWith(const std::string& strFunction, std::initializer_list<int32_t> args)
    {
        for (int32_t sl : args)
            PushParameter(reinterpret_cast<const uint8_t*>(&sl), 4);
        return Call(strFunction);
    }
};

// Each case works in its own folder and leaves the shared image empty.
class VmTest : public ::testing::Test
{
protected:
    void TearDown() override { KWSimpleVirtualMachine::Destroy(); }

    void Load(const scb::FileWriter& writer, const std::string& strName = "script")
    {
        tw_test::WriteFile(strName + ".scb", writer.Bytes());
        ASSERT_TRUE(KWSimpleVirtualMachine::Initialize(strName));
    }

    tw_test::ScratchDir mScratch;
};
}  // namespace vmtest
