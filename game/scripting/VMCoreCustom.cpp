/*
 * Builds the process-wide table through which compiled scripts call natives, and the adapters that
 * stand in it. A call arrives at a slot's function, which hands its stack to one of two templates;
 * these take the single argument, run the matching RZScript translation and return its result as a
 * script word. The table belongs to VMCore and is shared by all machines, so installing it again
 * replaces it for everyone.
 */
#include "VMCoreCustom.h"

#include <utility>

namespace
{
// Each native takes its arguments off the stack (the first pushed reads
// as argument 0) and forwards to the operation of its name.
template <uint32_t (*Operation)(int32_t)>
int32_t IndexToHandle(VMNativeStack* pStack)
{
    pStack->Pop(1);
    // The cast keeps all 32 bits: a handle 0x80000001 travels through the script as a negative
    // integer, and HandleToIndex gets it back unchanged by reading it with GetWord.
    return static_cast<int32_t>(Operation(pStack->GetInteger(0)));
}

template <int32_t (*Operation)(uint32_t)>
int32_t HandleToIndex(VMNativeStack* pStack)
{
    pStack->Pop(1);
    return Operation(pStack->GetWord(0));
}
}  // namespace

// Called from this constructor, not left to the base's, because virtual calls made while a base is
// being constructed do not reach this class's InitializeStaticExtensions.
VMCoreCustom::VMCoreCustom() { InitializeExtensions(); }

bool VMCoreCustom::InitializeStaticExtensions() { return InstallNatives(); }

bool VMCoreCustom::InstallNatives()
{
    // The first number is the slot scripts call by, so it must not change and must stay below
    // kslNativeCount; nothing checks it before the write below.
    static const std::pair<int32_t, VMNativeFunction> kNatives[] = {
        {3, &IGetActorScript},        {4, &IGetDoorScript},        {5, &IGetPatchScript},
        {6, &IGetLocationScript},     {7, &IGetSoundSourceScript}, {8, &IGetBuildingScript},
        {9, &IGetWayScript},          {10, &IGetActorIndex},       {11, &IGetDoorIndex},
        {12, &IGetPatchIndex},        {13, &IGetLocationIndex},    {14, &IGetSoundSourceIndex},
        {15, &IGetBuildingIndex},     {16, &IGetWayIndex},         {205, &IGetLightZone2Script},
        {206, &IGetLightZone2Index},
    };
    // A repeated call frees the earlier table, so no pointer into it may be kept across installs.
    delete[] VMCore::mparrayNativeFunctions;
    // The trailing parentheses null the whole table; slots not listed above, such as 17 to 204,
    // stay null.
    VMCore::mparrayNativeFunctions = new VMNativeFunction[kslNativeCount]();
    VMCore::mslNativeFunctionsCount = kslNativeCount;
    for (const auto& [slIndex, pNative] : kNatives)
        VMCore::mparrayNativeFunctions[slIndex] = pNative;
    return true;
}

int32_t VMCoreCustom::IGetActorScript(VMNativeStack* p) { return IndexToHandle<&RZScript::GetActorScript>(p); }
int32_t VMCoreCustom::IGetDoorScript(VMNativeStack* p) { return IndexToHandle<&RZScript::GetDoorScript>(p); }
int32_t VMCoreCustom::IGetPatchScript(VMNativeStack* p) { return IndexToHandle<&RZScript::GetPatchScript>(p); }
int32_t VMCoreCustom::IGetLocationScript(VMNativeStack* p) { return IndexToHandle<&RZScript::GetLocationScript>(p); }
int32_t VMCoreCustom::IGetSoundSourceScript(VMNativeStack* p)
{
    return IndexToHandle<&RZScript::GetSoundSourceScript>(p);
}
int32_t VMCoreCustom::IGetBuildingScript(VMNativeStack* p) { return IndexToHandle<&RZScript::GetBuildingScript>(p); }
int32_t VMCoreCustom::IGetWayScript(VMNativeStack* p) { return IndexToHandle<&RZScript::GetWayScript>(p); }
int32_t VMCoreCustom::IGetActorIndex(VMNativeStack* p) { return HandleToIndex<&RZScript::GetActorIndex>(p); }
int32_t VMCoreCustom::IGetDoorIndex(VMNativeStack* p) { return HandleToIndex<&RZScript::GetDoorIndex>(p); }
int32_t VMCoreCustom::IGetPatchIndex(VMNativeStack* p) { return HandleToIndex<&RZScript::GetPatchIndex>(p); }
int32_t VMCoreCustom::IGetLocationIndex(VMNativeStack* p) { return HandleToIndex<&RZScript::GetLocationIndex>(p); }
int32_t VMCoreCustom::IGetSoundSourceIndex(VMNativeStack* p)
{
    return HandleToIndex<&RZScript::GetSoundSourceIndex>(p);
}
int32_t VMCoreCustom::IGetBuildingIndex(VMNativeStack* p) { return HandleToIndex<&RZScript::GetBuildingIndex>(p); }
int32_t VMCoreCustom::IGetWayIndex(VMNativeStack* p) { return HandleToIndex<&RZScript::GetWayIndex>(p); }
int32_t VMCoreCustom::IGetLightZone2Script(VMNativeStack* p)
{
    return IndexToHandle<&RZScript::GetLightZone2Script>(p);
}
int32_t VMCoreCustom::IGetLightZone2Index(VMNativeStack* p) { return HandleToIndex<&RZScript::GetLightZone2Index>(p); }
