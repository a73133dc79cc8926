// Shared set-up of the target tests: a compiled script whose events hand
// their number, the acting element's handle and the running object to a
// recording native, and the target records of the writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RZElementTarget.h"
#include "RZGlobalOptions.h"
#include "RZLevelScript.h"
#include "ScbWriter.h"
#include "TwRecordingBindings.h"
#include "TwTestSupport.h"
#include "VMCore.h"

namespace target_test
{
// Event numbers the script hands over.
inline constexpr int32_t kInitialize = 1, kShot = 11, kOpen = 12, kHand = 13, kExploded = 14, kHit = 15;

struct EventCall
{
    int32_t mslEvent;
    uint32_t mulHandle;
    void* mpThis;
};

inline std::vector<EventCall>& Events()
{
    static std::vector<EventCall> vec;
    return vec;
}

inline int32_t Record(VMNativeStack* pStack)
{
    pStack->Pop(2);
    Events().push_back({pStack->GetInteger(0), static_cast<uint32_t>(pStack->GetInteger(1)),
                        RZLevelScript::mpScript->GetScriptThis()});
    return 0;
}
using EventBindings = tw_test::RecordingBindings<Record>;

// Class "Lamp": one integer member, 7 after "Initialize", 99 once hit.
// Written before any machine exists, so that the first target's machine
// installs the recording native.
struct ScriptImage
{
    ScriptImage()
    {
        Events().clear();
        scb::FileWriter writer;
        scb::ClassWriter& lamp = writer.AddClass("Lamp").MemberArea(4).AddMember(2, "count", 0);
        const auto event = [&](const char* pszName, int32_t slEvent, bool bArgument, int32_t slMember) {
            lamp.Function(pszName).Begin(8, 0).Const(scb::Local(0), slEvent).Const(scb::Local(4), 0);
            if (bArgument)
                lamp.GetPar(scb::Local(4), 0);
            if (slMember != 0)
                lamp.Const(scb::Member(0), slMember);
            lamp.Quad(scb::NativeParam, scb::Local(0)).Quad(scb::NativeParam, scb::Local(4));
            lamp.Native(0).Ret();
        };
        event("Initialize", kInitialize, false, 7);
        event("ActivatedByShot", kShot, true, 0);
        event("ActivatedByOpen", kOpen, true, 0);
        event("ActivatedByHand", kHand, true, 0);
        event("ActivatedByExploded", kExploded, true, 0);
        event("ActivatedByHit", kHit, true, 99);
        tw_test::WriteFile("target_events.scb", writer.Bytes());
        EXPECT_TRUE(KWSimpleVirtualMachine::Initialize("target_events"));
        mbScripts = gGlobalOptions.mbScripts;
        gGlobalOptions.mbScripts = true;
    }
    ~ScriptImage()
    {
        gGlobalOptions.mbScripts = mbScripts;
        KWSimpleVirtualMachine::Destroy();
    }
    bool mbScripts = true;
};

// The handle scripts know an element by.
inline uint32_t HandleOf(RZElement* pElement)
{
    return VMCore::mHandleRegistry.GetHandle(static_cast<RZLevelElement*>(pElement));
}

// The member "count" of a bound target.
inline int32_t Member(RZElementTarget& target)
{
    int32_t sl = 0;
    std::memcpy(&sl, target.GetMemberArea().GetPtr(0), 4);
    return sl;
}
}  // namespace target_test
