// The interpreter of script quads: its byte areas, activation records, the
// native argument stack and the machine that runs one bound script class.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SCSerialize.h"
#include "VMHandleRegistry.h"

class KWFile;

// A zero-filled byte buffer that scripts address by byte offset. It keeps
// its storage when it shrinks, so that a record reused for the next call
// allocates nothing.
class VMArray
{
public:
    explicit VMArray(int32_t slSize = 0) { Resize(slSize, false); }
    VMArray(const VMArray&) = delete;
    VMArray& operator=(const VMArray&) = delete;
    VMArray(VMArray&& other) noexcept { Swap(other); }
    VMArray& operator=(VMArray&& other) noexcept
    {
        Swap(other);
        return *this;
    }

    // A size below 1 empties the array. New bytes are always zero; bKeep
    // keeps the first min(old, new) bytes, otherwise all bytes become zero.
    void Resize(int32_t slSize, bool bKeep);
    void Release();
    uint8_t* GetPtr(int32_t slOffset) { return mpBytes.get() + slOffset; }
    uint8_t* Data() { return mpBytes.get(); }
    int32_t Size() const { return mslSize; }
    void Set(int32_t slOffset, const uint8_t* pBytes, int32_t slCount);
    void Append(const uint8_t* pBytes, int32_t slCount);
    uint8_t Get(int32_t slOffset) const;
    void Set(int32_t slOffset, uint8_t ubValue);
    // u32 size, then that many bytes into or out of the existing buffer.
    bool Serialize(KWFile& file);
    void Swap(VMArray& other) noexcept
    {
        std::swap(mpBytes, other.mpBytes);
        std::swap(mslSize, other.mslSize);
        std::swap(mslCapacity, other.mslCapacity);
    }

private:
    void Reserve(int32_t slCapacity);

    std::unique_ptr<uint8_t[]> mpBytes;
    int32_t mslSize = 0;
    int32_t mslCapacity = 0;
};

class VMStaticArea : public VMArray
{
public:
    using VMArray::VMArray;
};

class VMHeap : public VMArray
{
public:
    using VMArray::VMArray;
};

struct VMOp;

struct VMActivationRecord
{
    VMArray mParameters;
    uint32_t mulReturnValue = 0;
    // Apart from mslLocalSize: a call stores the two sizes one by one, and
    // one load of both straight after would wait for the stores to retire.
    int32_t mslTemporarySize = 0;
    // The locals, then the temporaries, in one buffer: translated code
    // reaches both from one base.
    VMArray mFrame;
    int32_t mslLocalSize = 0;
    uint32_t mulReturnPosition = 0xFFFFFFFFu;  // all bits: back to the host
    // The translated forms this record ran when it called, taken up again
    // on the return unless a native ran in between.
    const VMOp* mpResumeOps = nullptr;
    const VMOp* mpResumeRealOps = nullptr;
    uint64_t mullResumeGeneration = 0;
    // The record below this one while it is live; null for the outermost.
    VMActivationRecord* mpCaller = nullptr;

    uint8_t* Locals() { return mFrame.Data(); }
    uint8_t* Temporaries() { return mFrame.Data() + mslLocalSize; }
    // Both areas anew and zero-filled; a size below 1 empties its area.
    void SizeAreas(int32_t slLocalSize, int32_t slTemporarySize)
    {
        mslLocalSize = std::max(slLocalSize, 0);
        mslTemporarySize = std::max(slTemporarySize, 0);
        mFrame.Resize(mslLocalSize + mslTemporarySize, false);
    }
};

class VMStack
{
public:
    // Bounds that stop a runaway script before it exhausts memory.
    static constexpr int32_t kMaxRecords = 1024;
    static constexpr int32_t kMaxPendingBytes = 0x10000;

    bool PushParameter(const uint8_t* pBytes, int32_t slCount);
    // The pending parameters become the new record's; false at kMaxRecords.
    // A script call that enters past its callee's BeginFunction sizes the
    // temporaries here too.
    bool NewActivationRecord(uint32_t ulReturnPosition, int32_t slLocalSize, int32_t slTemporarySize = 0);
    uint32_t DeleteActivationRecord();
    uint8_t* GetParameter(int32_t slOffset) { return GetCurrentActivationRecord()->mParameters.GetPtr(slOffset); }
    VMActivationRecord* GetCurrentActivationRecord() { return mslDepth ? mlistRecords[mslDepth - 1].get() : nullptr; }
    VMActivationRecord* GetPreviousActivationRecord() { return mslDepth > 1 ? mlistRecords[mslDepth - 2].get() : nullptr; }
    int32_t GetDepth() const { return mslDepth; }
    VMArray& GetPendingParameters() { return mPending; }

private:
    VMArray mPending;
    // Records below mslDepth are live; those above are kept for reuse so
    // that a call does not allocate once the stack has been that deep.
    std::vector<std::unique_ptr<VMActivationRecord>> mlistRecords;
    int32_t mslDepth = 0;
};

// The argument area of native calls: twelve 4-byte words.
class VMNativeStack
{
public:
    static constexpr int32_t kSize = 48;

    bool Push(uint32_t ulWord);
    // Removes a native's slCount arguments; GetWord(i) then reads argument i,
    // the first one pushed being 0. When fewer were pushed, nothing is
    // removed, every argument reads 0 and the machine stops the run.
    bool Pop(int32_t slCount);
    uint32_t GetWord(int32_t slIndex) const;
    int32_t GetInteger(int32_t slIndex) const { return static_cast<int32_t>(GetWord(slIndex)); }
    bool GetBool(int32_t slIndex) const { return GetWord(slIndex) != 0; }
    float GetFloat(int32_t slIndex) const;

    uint8_t mubBuffer[kSize] = {};
    int32_t mslTop = 0;
    bool mbUnderflow = false;
};

// Calls run these on every script call, so they are inline.

inline void VMArray::Reserve(int32_t slCapacity)
{
    if (slCapacity <= mslCapacity)
        return;
    // Room for a 16-byte store past any size, so that small areas are
    // zeroed without a call.
    const int32_t slRounded = slCapacity > 0x7FFFFFDF ? slCapacity : ((slCapacity + 15) & ~15) + 16;
    std::unique_ptr<uint8_t[]> pBytes(new uint8_t[size_t(slRounded)]);
    if (mslSize)
        std::memcpy(pBytes.get(), mpBytes.get(), size_t(mslSize));
    mpBytes = std::move(pBytes);
    mslCapacity = slRounded;
}

inline void VMArray::Resize(int32_t slSize, bool bKeep)
{
    if (slSize < 1)
    {
        mslSize = 0;
        return;
    }
    if (!bKeep)
        mslSize = 0;
    Reserve(slSize);
    if (slSize > mslSize)
    {
        uint8_t* p = mpBytes.get() + mslSize;
        if (slSize - mslSize <= 16 && mslCapacity - mslSize >= 16)
            std::memset(p, 0, 16);
        else
            std::memset(p, 0, size_t(slSize - mslSize));
    }
    mslSize = slSize;
}

inline void VMArray::Append(const uint8_t* pBytes, int32_t slCount)
{
    if (slCount <= 0)
        return;
    if (mslSize > mslCapacity - slCount)
        Reserve(std::max(mslSize + slCount, 2 * mslCapacity));
    std::memcpy(mpBytes.get() + mslSize, pBytes, size_t(slCount));
    mslSize += slCount;
}

inline bool VMStack::PushParameter(const uint8_t* pBytes, int32_t slCount)
{
    const int32_t slSize = mPending.Size();
    if (slCount < 0 || slCount > kMaxPendingBytes - slSize)
        return false;
    mPending.Append(pBytes, slCount);
    return true;
}

// Inlined even into the interpreter's large loop: a call there is part of
// every script call's cost.
[[gnu::always_inline]] inline bool VMStack::NewActivationRecord(uint32_t ulReturnPosition, int32_t slLocalSize,
                                                                int32_t slTemporarySize)
{
    if (mslDepth >= kMaxRecords)
        return false;
    if (size_t(mslDepth) == mlistRecords.size())
        mlistRecords.push_back(std::make_unique<VMActivationRecord>());
    VMActivationRecord& record = *mlistRecords[size_t(mslDepth)];
    record.mpCaller = mslDepth ? mlistRecords[size_t(mslDepth) - 1].get() : nullptr;
    record.mParameters.Swap(mPending);
    mPending.Resize(0, false);
    record.mulReturnValue = 0;
    record.mulReturnPosition = ulReturnPosition;
    record.SizeAreas(slLocalSize, slTemporarySize);
    ++mslDepth;
    return true;
}

inline uint32_t VMStack::DeleteActivationRecord()
{
    if (mslDepth == 0)
        return 0xFFFFFFFFu;
    --mslDepth;
    return mlistRecords[size_t(mslDepth)]->mulReturnPosition;
}

// One quad as the interpreter runs it: the address of its handler and each
// operand's area and offset, already checked against the area's size, so
// that running it decodes and tests nothing.
struct VMOp
{
    const void* mpHandler = nullptr;
    // The quad's symbols as stored, with their areas apart so that no
    // handler shifts them out; BeginFunction's sizes, a fused call's
    // callee sizes, a fused native call's result symbol.
    uint16_t mauwSymbol[4] = {};
    uint8_t maubArea[3] = {};
    // Quads this op stands for, counted by a run with a quad budget; 0 for
    // the fault ops placed after the code.
    uint8_t mubQuads = 1;
    // A constant, a parameter offset, a native index or a faulting symbol
    // or jump target.
    uint32_t mulWord = 0;
    // Op index of a jump's target; the quad that faults for a fault op.
    uint32_t mulTarget = 0;
};

// The translated form of one class. One op per quad, then the closing Empty
// quad, then the faults of conditional jumps that leave the code. Each quad
// is translated for the locals and temporaries sizes that every path into it
// gives its record; a quad reached with differing sizes keeps its checks.
struct VMProgram
{
    enum : int32_t
    {
        kFast = 0,
        kChecked,  // every operand checked when it runs, for records whose sizes differ
        kFastCounted,
        kCheckedCounted,
        // The fast form without fused ops that run on into the next op's
        // work: under a budget each op must pass the step handler.
        kFastStepped,
        kFormCount
    };
    int32_t mslStaticSize = 0;
    int32_t mslHeapSize = 0;
    std::vector<uint32_t> mvectorShape;  // per quad: the sizes it was translated for
    std::vector<VMOp> mavectorForms[kFormCount];
};

// Every native call and its arguments pass here, so these are inline too.

inline bool VMNativeStack::Push(uint32_t ulWord)
{
    if (mslTop < 0 || mslTop > kSize - 4)
        return false;
    std::memcpy(mubBuffer + mslTop, &ulWord, 4);
    mslTop += 4;
    return true;
}

inline bool VMNativeStack::Pop(int32_t slCount)
{
    if (slCount < 0 || slCount > mslTop / 4)
    {
        mbUnderflow = true;
        return false;
    }
    mslTop -= 4 * slCount;
    return true;
}

inline uint32_t VMNativeStack::GetWord(int32_t slIndex) const
{
    const int32_t slOffset = mslTop + 4 * slIndex;
    if (mbUnderflow || slIndex < 0 || slOffset < 0 || slOffset > kSize - 4)
        return 0;
    uint32_t ulWord;
    std::memcpy(&ulWord, mubBuffer + slOffset, 4);
    return ulWord;
}

inline float VMNativeStack::GetFloat(int32_t slIndex) const
{
    const uint32_t ulWord = GetWord(slIndex);
    float fValue;
    std::memcpy(&fValue, &ulWord, 4);
    return fValue;
}

using VMNativeFunction = int32_t (*)(VMNativeStack*);
// Saves or restores one member of native type; the member's 4 bytes hold the
// object's handle (0 for none).
using VMSerializerFunction = void (*)(KWFile&, uint32_t&);

struct VMTypeSerializer
{
    std::string mstrTypeName;
    VMSerializerFunction mpSerializer = nullptr;
};

class VMCore
{
public:
    enum : uint8_t
    {
        kEmpty = 0,
        kNop,
        kParam,
        kBeginFunction,
        kEndFunction,
        kCall,
        kReturn,
        kReturnVal,
        kGetParam,
        kSetParam,
        kGetReturn,
        kNativeParam,
        kNativeCall,
        kNativeGetReturn,
        kGoto,
        kIfNotZeroGoto,
        kIfZeroGoto,
        kAffect0Integer,
        kAffect0Float,
        kAffect0ConstantInteger,
        kAffect0ConstantFloat,
        kAffect1MinusInteger,
        kAffect1MinusFloat,
        kAffect1CastToInteger,
        kAffect1CastToFloat,
        kAffect2IntegerAdd,
        kAffect2IntegerSub,
        kAffect2IntegerMult,
        kAffect2IntegerDiv,
        kAffect2IntegerArithmeticOr,
        kAffect2IntegerArithmeticAnd,
        kAffect2IntegerArithmeticXor,
        kAffect2FloatAdd,
        kAffect2FloatSub,
        kAffect2FloatMult,
        kAffect2FloatDiv,
        kAffect2IntegerInfEq,
        kAffect2IntegerInf,
        kAffect2IntegerSupEq,
        kAffect2IntegerSup,
        kAffect2IntegerNEq,
        kAffect2IntegerEq,
        kAffect2FloatInfEq,
        kAffect2FloatInf,
        kAffect2FloatSupEq,
        kAffect2FloatSup,
        kAffect2FloatNEq,
        kAffect2FloatEq,
        kOpcodeCount
    };
    // Top two bits of a symbol reference.
    enum : uint16_t
    {
        kAreaStatic = 0x0000,
        kAreaMember = 0x4000,
        kAreaLocal = 0x8000,
        kAreaTemporary = 0xC000,
    };

    VMCore(VMCodeManager& codeManager, VMStaticArea& staticArea);
    VMCore(const VMCore&) = delete;
    VMCore& operator=(const VMCore&) = delete;
    virtual bool InitializeStaticExtensions();
    virtual ~VMCore();
    bool InitializeDynamicExtensions() { return false; }

    // Runs from the current position until the record that the call by name
    // opened returns. False when the script faulted: the fault is reported,
    // the run's records are closed and the machine is ready for the next call.
    // False too when a quad budget ran out: the run is then suspended, and
    // Run continues it.
    bool Run();
    // Bounds the outermost run to about ullQuads quads (an op that stands for
    // several quads runs whole), for fuzzing and for stepping in tests.
    void SetQuadBudget(uint64_t ullQuads)
    {
        mbBudget = true;
        mullQuadBudget = ullQuads;
    }
    void ClearQuadBudget() { mbBudget = false; }
    bool IsSuspended() const { return mbSuspended; }
    // Quads run under a budget so far.
    uint64_t GetQuadsCounted() const { return mullQuadsCounted; }
    // Closes what a suspended run left open, as a fault would, parameters
    // pushed since included; a call by name does it first.
    void AbandonSuspendedRun();
    // Null when the reference points outside its area.
    uint8_t* GetSymbolValuePtr(uint16_t& uwReference);

    bool NewClass(const std::string& strName);
    bool DeleteClass();
    bool PushParameter(const uint8_t* pBytes, int32_t slCount);
    bool Call(const std::string& strFunction);
    bool HasFunction(const std::string& strFunction) const;
    bool GetReturnValue(int32_t& slValue) const;
    bool InitializeExtensions();
    static bool RegisterSerializerForType(const std::string& strTypeName, VMSerializerFunction pSerializer);
    bool SerializeMemberVariable(KWFile& file);

    ClassInformations* GetClass() const { return mpClass; }
    FunctionInformations* GetFunction() const { return mpFunction; }
    int32_t GetState() const { return mslState; }
    uint32_t GetPosition() const { return mulPosition; }
    VMHeap& GetMemberArea() { return mHeap; }
    VMStack& GetStack() { return mStack; }
    VMNativeStack& GetNativeStack() { return mNativeStack; }

    static VMNativeFunction* mparrayNativeFunctions;
    static int32_t mslNativeFunctionsCount;
    static int32_t mslVMCount;
    static std::vector<VMTypeSerializer> mlTypeSerializer;
    // Every engine object that scripts may name, by 32-bit handle.
    static VMHandleRegistry mHandleRegistry;

protected:
    VMCodeManager& mCodeManager;
    VMStaticArea& mStaticArea;
    VMStack mStack;
    VMHeap mHeap;
    uint32_t mulPosition = 0;
    const VMQuad* mpCurrentQuad = nullptr;
    uint32_t mulReturnValue = 0;
    VMNativeStack mNativeStack;
    uint32_t mulNativeResult = 0;
    int32_t mslState = 1;
    ClassInformations* mpClass = nullptr;
    FunctionInformations* mpFunction = nullptr;

private:
    void DropPendingParameters() { mStack.GetPendingParameters().Resize(0, false); }
    const VMProgram& ProgramOf(ClassInformations& info, const void* const* ppHandlers);
    void CloseRun(int32_t slEntryDepth, int32_t slEntryNativeTop, int32_t slEntryPending);

    bool mbBudget = false;
    bool mbSuspended = false;
    // Counts runs and native calls: what a record noted when it called
    // holds while the count stays.
    uint64_t mullGeneration = 0;
    uint64_t mullQuadBudget = 0;
    uint64_t mullQuadsCounted = 0;
    int32_t mslRunNesting = 0;
    // What the suspended run must give back when it ends.
    int32_t mslSuspendedDepth = 0;
    int32_t mslSuspendedNativeTop = 0;
    int32_t mslSuspendedPending = 0;
    // True once this machine counted itself in mslVMCount, so that only
    // counted machines take themselves off again.
    bool mbCounted = false;
};
