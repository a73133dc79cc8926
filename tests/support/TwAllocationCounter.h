// Counts every allocation of the global operator new, for the tests and
// benchmarks that prove a hot path allocates nothing. Exactly one source file
// of an executable defines TW_COUNTING_ALLOCATOR before including this
// header: that file replaces the global allocator.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tw_test
{
inline std::atomic<uint64_t> gAllocationCount{0};

// The allocations made since construction.
class AllocationScope
{
public:
    AllocationScope() : mullStart(gAllocationCount.load()) {}
    uint64_t Count() const { return gAllocationCount.load() - mullStart; }

private:
    uint64_t mullStart;
};
}  // namespace tw_test

#ifdef TW_COUNTING_ALLOCATOR
// GCC takes the malloc/free pairing inside the replacements for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n)
{
    tw_test::gAllocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
