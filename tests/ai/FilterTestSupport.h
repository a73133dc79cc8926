// The NPC's script filter "FilterAIEvent" in a real compiled script, shared
// by the tests that watch what a brain asks it: each call's subject handle,
// code and the object the script acts for are written down, and the filter
// answers gslAnswer.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "RZGlobalOptions.h"
#include "RZLevelScript.h"
#include "ScbWriter.h"
#include "TwRecordingBindings.h"
#include "TwTestSupport.h"
#include "VMCore.h"

namespace filter_test
{
struct FilterCall
{
    int32_t mslSubject;
    int32_t mslCode;
    void* mpThis;
};
inline std::vector<FilterCall> gvecCalls;
inline int32_t gslAnswer = 1;

inline int32_t Record(VMNativeStack* pStack)
{
    pStack->Pop(2);
    gvecCalls.push_back({pStack->GetInteger(0), pStack->GetInteger(1), RZLevelScript::mpScript->GetScriptThis()});
    return gslAnswer;
}
using FilterBindings = tw_test::RecordingBindings<Record>;

// FilterAIEvent(subject, code): hands both to the native and answers what
// the native answers. Written before any machine exists.
struct FilterImage
{
    FilterImage()
    {
        gvecCalls.clear();
        gslAnswer = 1;
        scb::FileWriter writer;
        scb::ClassWriter& guard = writer.AddClass("Guard").MemberArea(4);
        guard.Function("FilterAIEvent")
            .Begin(12, 0)
            .GetPar(scb::Local(0), 0)
            .GetPar(scb::Local(4), 4)
            .Quad(scb::NativeParam, scb::Local(0))
            .Quad(scb::NativeParam, scb::Local(4))
            .Native(0)
            .Quad(scb::NativeGetReturn, scb::Local(8))
            .RetVal(scb::Local(8));
        guard.Function("Initialize").Begin(0, 0).Ret();
        writer.AddClass("Mute").MemberArea(4).Function("Initialize").Begin(0, 0).Ret();
        tw_test::WriteFile("brain_filter.scb", writer.Bytes());
        EXPECT_TRUE(KWSimpleVirtualMachine::Initialize("brain_filter"));
        mbScripts = gGlobalOptions.mbScripts;
        gGlobalOptions.mbScripts = true;
    }
    ~FilterImage()
    {
        gGlobalOptions.mbScripts = mbScripts;
        KWSimpleVirtualMachine::Destroy();
    }
    bool mbScripts = true;
};
}  // namespace filter_test
