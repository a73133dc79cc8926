// Script words are 32 bits but engine objects live at 64-bit addresses, so a
// script never holds an object's address: it holds a handle that this
// registry turns back into the object. Elements, locations, doors, patches
// and every other object a native hands to a script are registered here
// when they come to exist and unregistered when they go.
#pragma once

#include <cstdint>
#include <unordered_map>

class VMHandleRegistry
{
public:
    // The object's handle, never 0. An object already registered keeps its
    // handle and kind. A null object gets 0, the handle of none.
    uint32_t Register(void* pObject, uint32_t ulKind);
    // Forgets the object; its handle then resolves to nothing, and is not
    // given to another object while the registry lives.
    bool Unregister(const void* pObject);
    void Clear();

    // Null for 0, for an unknown or forgotten handle, and for a handle of
    // another kind than the one asked: a script word can hold any value.
    void* Resolve(uint32_t ulHandle) const;
    void* Resolve(uint32_t ulHandle, uint32_t ulKind) const;
    template <typename T>
    T* Resolve(uint32_t ulHandle, uint32_t ulKind) const
    {
        return static_cast<T*>(Resolve(ulHandle, ulKind));
    }

    // 0 when the object is not registered.
    uint32_t GetHandle(const void* pObject) const;
    // The kind given at registration; false for a handle that resolves to nothing.
    bool GetKind(uint32_t ulHandle, uint32_t& ulKind) const;
    int32_t GetCount() const { return static_cast<int32_t>(mmapObjects.size()); }

private:
    struct Entry
    {
        void* mpObject;
        uint32_t mulKind;
    };
    std::unordered_map<uint32_t, Entry> mmapObjects;
    std::unordered_map<const void*, uint32_t> mmapHandles;
    uint32_t mulNextHandle = 1;
};
