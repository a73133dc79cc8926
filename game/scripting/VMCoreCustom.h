// The script machine of the game's scripted objects: it knows the game's
// 264 natives, installed in the process's table by the first machine.
// Compiled scripts name natives by index, so the table's order is fixed;
// a slot without a native makes the interpreter fault on the call.
#pragma once

#include <cstdint>

#include "KWSimpleVirtualMachine.h"
#include "RZScript.h"

class VMCoreCustom : public KWSimpleVirtualMachine, public RZScript
{
public:
    static constexpr int32_t kslNativeCount = 264;

    VMCoreCustom();
    bool InitializeStaticExtensions() override;
    ~VMCoreCustom() override = default;

    // Fills the process's native table; true.
    static bool InstallNatives();

    // Natives, by their index in the table.
    static int32_t IGetActorScript(VMNativeStack* pStack);        // 3
    static int32_t IGetDoorScript(VMNativeStack* pStack);         // 4
    static int32_t IGetPatchScript(VMNativeStack* pStack);        // 5
    static int32_t IGetLocationScript(VMNativeStack* pStack);     // 6
    static int32_t IGetSoundSourceScript(VMNativeStack* pStack);  // 7
    static int32_t IGetBuildingScript(VMNativeStack* pStack);     // 8
    static int32_t IGetWayScript(VMNativeStack* pStack);          // 9
    static int32_t IGetActorIndex(VMNativeStack* pStack);         // 10
    static int32_t IGetDoorIndex(VMNativeStack* pStack);          // 11
    static int32_t IGetPatchIndex(VMNativeStack* pStack);         // 12
    static int32_t IGetLocationIndex(VMNativeStack* pStack);      // 13
    static int32_t IGetSoundSourceIndex(VMNativeStack* pStack);   // 14
    static int32_t IGetBuildingIndex(VMNativeStack* pStack);      // 15
    static int32_t IGetWayIndex(VMNativeStack* pStack);           // 16
    static int32_t IGetLightZone2Script(VMNativeStack* pStack);   // 205
    static int32_t IGetLightZone2Index(VMNativeStack* pStack);    // 206
};
