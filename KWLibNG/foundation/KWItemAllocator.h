// A pool of fixed-size records handed out from large blocks and taken back
// all at once: one heap allocation per block instead of one per record.
// T is a plain record; the pool never constructs or destroys one.
#pragma once

#include <cstdint>
#include <memory>

#include "KWArray.h"
#include "KWList.h"

template <typename T>
class KWItemAllocator
{
public:
    struct KWmemoryRange
    {
        uint32_t mulFirst = 0;
        uint32_t mulCount = 0;
    };

    struct KWmemoryBlockDescriptor
    {
        uint32_t mulFreeCount = 0;
        KWList<KWmemoryRange> mlistFreeRanges;
    };

    explicit KWItemAllocator(uint32_t ulItemsPerBlock) : mulItemsPerBlock(ulItemsPerBlock) { AddBlock(); }

    KWItemAllocator(const KWItemAllocator&) = delete;
    KWItemAllocator& operator=(const KWItemAllocator&) = delete;

    virtual ~KWItemAllocator()
    {
        const int32_t slCount = mBlocks.Size();
        for (int32_t sl = 0; sl < slCount; ++sl)
            Release(mBlocks[sl]);
    }

    // Uninitialised storage for one record. Records come out in address
    // order within a block, and blocks fill in order.
    T* AllocMem()
    {
        const int32_t slBlockCount = mBlocks.Size();
        int32_t slBlock = mslFirstOpenBlock;
        while (slBlock < slBlockCount && mBlockDescriptors[slBlock].mulFreeCount == 0)
            ++slBlock;
        if (slBlock == slBlockCount)
            AddBlock();
        // Records are only ever taken back all at once, so every block below
        // this one stays full until FreeAll and the search may start here.
        mslFirstOpenBlock = slBlock;

        KWmemoryBlockDescriptor& rDescriptor = mBlockDescriptors[slBlock];
        --rDescriptor.mulFreeCount;
        KWmemoryRange& rRange = rDescriptor.mlistFreeRanges.GetFirst();
        const uint32_t ulRecord = rRange.mulFirst;
        ++rRange.mulFirst;
        if (--rRange.mulCount == 0)
            rDescriptor.mlistFreeRanges.DeleteFirst();
        return mBlocks[slBlock] + ulRecord;
    }

    // Takes every record back; the first block stays allocated for reuse.
    void FreeAll()
    {
        for (int32_t sl = mBlocks.Size() - 1; sl >= 1; --sl)
        {
            Release(mBlocks[sl]);
            mBlocks.Delete(sl);
        }
        mBlockDescriptors.Clear();
        mBlockDescriptors.InsertLast(WhollyFree());
        mslFirstOpenBlock = 0;
    }

private:
    KWmemoryBlockDescriptor WhollyFree() const
    {
        KWmemoryBlockDescriptor descriptor;
        descriptor.mulFreeCount = mulItemsPerBlock;
        descriptor.mlistFreeRanges.InsertLast(KWmemoryRange{0, mulItemsPerBlock});
        return descriptor;
    }

    void AddBlock()
    {
        mBlockDescriptors.InsertLast(WhollyFree());
        mBlocks.InsertLast(std::allocator<T>().allocate(mulItemsPerBlock));
    }

    void Release(T* pBlock)
    {
        if (pBlock != nullptr)
            std::allocator<T>().deallocate(pBlock, mulItemsPerBlock);
    }

    uint32_t mulItemsPerBlock;
    KWArray<KWmemoryBlockDescriptor> mBlockDescriptors;
    KWArray<T*> mBlocks;
    int32_t mslFirstOpenBlock = 0;
};
