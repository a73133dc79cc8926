// The largest single allocation made while a call runs, seen through the
// sanitizer's allocation hooks (the test build always has them): how the
// tests check that a reader's memory follows its data, not its header.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#define TW_WATCH_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_WATCH_ALLOCATIONS 1
#endif
#endif
#ifdef TW_WATCH_ALLOCATIONS
// The sanitizer runtime's hook registration (GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

namespace tw_test
{
inline std::atomic<bool> gbWatchingAllocations{false};
inline std::atomic<size_t> gulLargestAllocation{0};

inline void OnAllocation(const volatile void*, size_t size)
{
    if (!gbWatchingAllocations.load())
        return;
    size_t seen = gulLargestAllocation.load();
    while (size > seen && !gulLargestAllocation.compare_exchange_weak(seen, size))
    {
    }
}

inline void OnRelease(const volatile void*) {}

// False (and the call not made) without the sanitizer's hooks.
inline bool LargestAllocation(const std::function<void()>& call, size_t& largest)
{
#ifdef TW_WATCH_ALLOCATIONS
    static const bool bInstalled = __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnRelease) != 0;
    if (!bInstalled)
        return false;
    gulLargestAllocation = 0;
    gbWatchingAllocations = true;
    call();
    gbWatchingAllocations = false;
    largest = gulLargestAllocation.load();
    return true;
#else
    (void)call;
    (void)largest;
    return false;
#endif
}
}  // namespace tw_test
