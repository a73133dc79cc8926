/*
 * Hands out blocks cut from large heap blocks and takes them back, with a free and an allocated
 * list for each size class. AllocMem moves a block from mFree to mAllocated and puts the cut-off
 * rest back in mFree; FreeMem moves a block back whole. Freed neighbours stay separate until
 * Optimize joins them. Heap blocks are added when no free block fits and are released with the
 * manager.
 */
#include "RZFrameMemoryManager.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace
{
// Odd sizes are taken as the next even size, so that the rest of a split
// block never overlaps the part handed out.
uint32_t EvenSize(uint32_t ulSize)
{
    // Adding 1 and clearing the low bit turns 5 into 6 and leaves 4 alone; the cap keeps the sum
    // from wrapping to 0.
    return ulSize >= 0xFFFFFFFEu ? 0xFFFFFFFEu : (ulSize + 1u) & ~1u;
}

bool AddressBelow(const RZmemoryBlock& a, const RZmemoryBlock& b)
{
    // Blocks can lie in different arrays, where a plain < on pointers has no specified result;
    // std::less orders them all.
    return std::less<const uint8_t*>()(a.mpAddress, b.mpAddress);
}
}  // namespace

RZFrameMemoryManager::RZFrameMemoryManager()
{
    AddHeapBlock();
}

RZFrameMemoryManager::~RZFrameMemoryManager() = default;

uint16_t RZFrameMemoryManager::GetSizeClass(uint32_t ulSize)
{
    // bit_width of 0 is 0, so the subtraction below would wrap and put size 0 in the last class.
    if (ulSize == 0)
        return 0;
    const uint32_t k = static_cast<uint32_t>(std::bit_width(ulSize)) - 1u;
    if (k <= 3)
        return 0;
    // 31 gives class 0, 32 gives 1 and 100 gives 2; a whole heap block would give 17 and is held
    // to 16.
    return static_cast<uint16_t>(std::min<uint32_t>(k - 4u, kClassCount - 1u));
}

void RZFrameMemoryManager::AddHeapBlock()
{
    HeapBlock heap;
    heap.mpArea.reset(new uint8_t[kHeapBlockSize]);
    RZmemoryBlock block;
    block.mpAddress = heap.mpArea.get();
    block.mulSize = kHeapBlockSize;
    // Read before push_back, so it is the index the new heap is about to take.
    block.muwHeapBlock = static_cast<uint16_t>(mHeaps.size());
    mHeaps.push_back(std::move(heap));
    InsertFree(block);
}

void RZFrameMemoryManager::InsertFree(const RZmemoryBlock& block)
{
    std::vector<RZmemoryBlock>& list = mFree[GetSizeClass(block.mulSize)];
    auto it = std::upper_bound(list.begin(), list.end(), block,
                               [](const RZmemoryBlock& a, const RZmemoryBlock& b) { return a.mulSize < b.mulSize; });
    list.insert(it, block);
}

void RZFrameMemoryManager::InsertAllocated(const RZmemoryBlock& block)
{
    std::vector<RZmemoryBlock>& list = mAllocated[GetSizeClass(block.mulSize)];
    list.insert(std::upper_bound(list.begin(), list.end(), block, AddressBelow), block);
}

uint16_t* RZFrameMemoryManager::AllocMem(uint32_t ulSize)
{
    if (ulSize > kHeapBlockSize)
        return nullptr;
    const uint32_t ulEven = EvenSize(ulSize);
    const uint16_t uwClass = GetSizeClass(ulEven);
    // Sizes rise within a list and from class to class, so the first fit is the smallest one. If
    // the first pass finds none, the second finds the heap block just added, which ulEven cannot
    // exceed.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (uint16_t c = uwClass; c < kClassCount; ++c)
        {
            std::vector<RZmemoryBlock>& list = mFree[c];
            for (size_t i = 0; i < list.size(); ++i)
            {
                if (list[i].mulSize < ulEven)
                    continue;
                // Copied, since erase and the inserts below change the list it lies in.
                const RZmemoryBlock taken = list[i];
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                InsertAllocated({taken.mpAddress, ulEven, taken.muwHeapBlock});
                if (taken.mulSize != ulEven)
                {
                    ++mHeaps[taken.muwHeapBlock].mulCount;
                    InsertFree({taken.mpAddress + ulEven, taken.mulSize - ulEven, taken.muwHeapBlock});
                }
                return reinterpret_cast<uint16_t*>(taken.mpAddress);
            }
        }
        AddHeapBlock();
    }
    return nullptr;
}

bool RZFrameMemoryManager::FreeMem(uint16_t* puwAddress, uint32_t ulSize)
{
    const uint8_t* pAddress = reinterpret_cast<const uint8_t*>(puwAddress);
    // The size only says where to start looking; a wrong one is searched
    // again from the smallest class.
    for (uint32_t ulTry : {EvenSize(ulSize), 0u})
    {
        for (uint16_t c = GetSizeClass(ulTry); c < kClassCount; ++c)
        {
            std::vector<RZmemoryBlock>& list = mAllocated[c];
            for (size_t i = 0; i < list.size(); ++i)
            {
                if (list[i].mpAddress != pAddress)
                    continue;
                // The stored size goes back to the free list, so a wrong ulSize costs only search
                // time.
                const RZmemoryBlock block = list[i];
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                InsertFree(block);
                if (mHeaps[block.muwHeapBlock].mulCount > 0)
                    --mHeaps[block.muwHeapBlock].mulCount;
                return true;
            }
        }
        if (ulSize == 0)
            break;
    }
    return false;
}

uint32_t RZFrameMemoryManager::Optimize()
{
    std::vector<RZmemoryBlock> all;
    for (std::vector<RZmemoryBlock>& list : mFree)
    {
        all.insert(all.end(), list.begin(), list.end());
        list.clear();
    }
    std::sort(all.begin(), all.end(), AddressBelow);
    uint32_t ulMerged = 0;
    for (size_t i = 0; i < all.size();)
    {
        RZmemoryBlock run = all[i++];
        // Two heap arrays may happen to touch; the index check keeps a run inside one. Free pieces
        // of 100, 50 and 56 bytes at offsets 0, 100 and 200 become 150 and 56, and the answer is
        // 1.
        while (i < all.size() && all[i].muwHeapBlock == run.muwHeapBlock &&
               all[i].mpAddress == run.mpAddress + run.mulSize)
        {
            run.mulSize += all[i++].mulSize;
            ++ulMerged;
        }
        InsertFree(run);
    }
    return ulMerged;
}

uint32_t RZFrameMemoryManager::GetMemoryAllocated() const
{
    uint32_t ulTotal = 0;
    for (const std::vector<RZmemoryBlock>& list : mAllocated)
        for (const RZmemoryBlock& block : list)
            ulTotal += block.mulSize;
    return ulTotal;
}

uint32_t RZFrameMemoryManager::GetMemoryAllocatedReal() const
{
    return static_cast<uint32_t>(mHeaps.size()) * kHeapBlockSize;
}
