/*
 * Keeps two maps in step, one from handle to object and kind, the other from object address to
 * handle. Register adds to both and Unregister removes from both, so lookups in either direction
 * agree. The pointers are not owned: an object must be unregistered before it is freed, or Resolve
 * would return a dangling address.
 */
#include "VMHandleRegistry.h"

uint32_t VMHandleRegistry::Register(void* pObject, uint32_t ulKind)
{
    if (!pObject)
        return 0;
    if (const auto it = mmapHandles.find(pObject); it != mmapHandles.end())
        return it->second;
    // Handles are not reused, so a script that kept the handle of a removed
    // object finds nothing rather than whatever came next.
    uint32_t ulHandle = mulNextHandle;
    // Matters once the counter wraps: after 0xFFFFFFFF it becomes 0, which is skipped along with
    // handles still in use.
    while (ulHandle == 0 || mmapObjects.count(ulHandle))
        ++ulHandle;
    mulNextHandle = ulHandle + 1;
    mmapObjects.emplace(ulHandle, Entry{pObject, ulKind});
    mmapHandles.emplace(pObject, ulHandle);
    return ulHandle;
}

bool VMHandleRegistry::Unregister(const void* pObject)
{
    const auto it = mmapHandles.find(pObject);
    if (it == mmapHandles.end())
        return false;
    // Must come before the next erase, which invalidates the iterator that supplies the handle.
    mmapObjects.erase(it->second);
    mmapHandles.erase(it);
    return true;
}

void VMHandleRegistry::Clear()
{
    // mulNextHandle is left alone, so numbering does not restart at 1 and match handles that
    // scripts still hold.
    mmapObjects.clear();
    mmapHandles.clear();
}

void* VMHandleRegistry::Resolve(uint32_t ulHandle) const
{
    const auto it = mmapObjects.find(ulHandle);
    return it == mmapObjects.end() ? nullptr : it->second.mpObject;
}

void* VMHandleRegistry::Resolve(uint32_t ulHandle, uint32_t ulKind) const
{
    const auto it = mmapObjects.find(ulHandle);
    return it == mmapObjects.end() || it->second.mulKind != ulKind ? nullptr : it->second.mpObject;
}

uint32_t VMHandleRegistry::GetHandle(const void* pObject) const
{
    const auto it = mmapHandles.find(pObject);
    return it == mmapHandles.end() ? 0 : it->second;
}

bool VMHandleRegistry::GetKind(uint32_t ulHandle, uint32_t& ulKind) const
{
    const auto it = mmapObjects.find(ulHandle);
    // On failure ulKind keeps the caller's value.
    if (it == mmapObjects.end())
        return false;
    ulKind = it->second.mulKind;
    return true;
}
