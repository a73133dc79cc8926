// A size-class allocator over 2 MB heap blocks. The frame holder owns one;
// the developer console reports its totals and runs its merge pass. Frame
// pages themselves are plain heap buffers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct RZmemoryBlock
{
    uint8_t* mpAddress = nullptr;
    uint32_t mulSize = 0;
    uint16_t muwHeapBlock = 0;
};

class RZFrameMemoryManager
{
public:
    static constexpr uint32_t kHeapBlockSize = 2097152;
    static constexpr uint16_t kClassCount = 17;

    RZFrameMemoryManager();
    ~RZFrameMemoryManager();
    RZFrameMemoryManager(const RZFrameMemoryManager&) = delete;
    RZFrameMemoryManager& operator=(const RZFrameMemoryManager&) = delete;

    // floor(log2 s) - 4 for s of 16 and more, else 0; sizes past one heap
    // block stay in the last class.
    static uint16_t GetSizeClass(uint32_t ulSize);

    // Null for a request larger than a heap block.
    uint16_t* AllocMem(uint32_t ulSize);
    bool FreeMem(uint16_t* puwAddress, uint32_t ulSize);
    // Merges free blocks that touch; answers how many were merged away.
    uint32_t Optimize();

    uint32_t GetMemoryAllocated() const;
    uint32_t GetMemoryAllocatedReal() const;

    const std::vector<RZmemoryBlock>& GetFreeList(uint16_t uwClass) const { return mFree[uwClass]; }
    const std::vector<RZmemoryBlock>& GetAllocatedList(uint16_t uwClass) const { return mAllocated[uwClass]; }
    uint32_t GetHeapBlockCount(uint16_t uwHeapBlock) const { return mHeaps[uwHeapBlock].mulCount; }

private:
    struct HeapBlock
    {
        std::unique_ptr<uint8_t[]> mpArea;
        uint32_t mulCount = 0;
    };
    void AddHeapBlock();
    void InsertFree(const RZmemoryBlock& block);
    void InsertAllocated(const RZmemoryBlock& block);

    std::vector<RZmemoryBlock> mFree[kClassCount];       // each by size, smallest first
    std::vector<RZmemoryBlock> mAllocated[kClassCount];  // each by address
    std::vector<HeapBlock> mHeaps;
};
