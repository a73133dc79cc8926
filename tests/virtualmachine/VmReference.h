// The interpreter as the quads read, kept as the reference that the
// machine's translated form must match: every quad decodes its operands and
// tests them against the areas' sizes as it runs. One quad per Step.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "VMCore.h"

namespace vmtest
{
// Start opens the first record and sets kRunning; the caller then repeats Step for as long as
// mState says kRunning, since Step itself does not look at the state. Calls and returns push and
// pop records, the last one being the running function. A run ends in kFinished when the record
// made by Start returns, or in kFaulted through Fault, and both leave mulPosition at 0xFFFFFFFF.
class ReferenceMachine
{
public:
    // One active call. ulReturnValue is not this call's own result but what its latest callee
    // returned: kReturnVal writes it into the caller's record, where kGetReturn picks it up.
    struct Record
    {
        std::vector<uint8_t> vectorParameters, vectorLocals, vectorTemporaries;
        uint32_t ulReturnValue = 0;
        // This value marks the record the host started; kCall overwrites it with the quad to
        // resume at.
        uint32_t ulReturnPosition = 0xFFFFFFFFu;
    };
    enum State
    {
        kRunning,
        kFinished,
        kFaulted
    };

    // The class information is held by reference and must outlive the machine, while the two areas
    // are taken over, so the run changes the machine's own bytes.
    ReferenceMachine(const ClassInformations& info, std::vector<uint8_t> vectorStatic, std::vector<uint8_t> vectorHeap)
        : mInfo(info), mvectorStatic(std::move(vectorStatic)), mvectorHeap(std::move(vectorHeap))
    {
    }

    // A call by name: the host's parameters, the function's local-area size.
    void Start(const FunctionInformations& function, const std::vector<uint8_t>& vectorParameters)
    {
        Record record;
        record.vectorParameters = vectorParameters;
        // A negative size counts as zero. These locals last until a kBeginFunction replaces them;
        // a record made by kCall has none before that quad.
        record.vectorLocals.assign(size_t(std::max<int32_t>(int32_t(function.mulLocalAreaSize), 0)), 0);
        mvectorRecords.push_back(std::move(record));
        mulPosition = function.mulFirstQuad;
        mState = kRunning;
    }

    void Step()
    {
        // The position is used as an index as it stands, so the function given to Start must begin
        // inside the code.
        const VMQuad& quad = mInfo.GetQuads()[mulPosition];
        uint64_t ullOps;
        // The same eight bytes serve as four 16-bit symbols or two 32-bit words. Symbol 0 and
        // symbol 1 share ulW1, and an immediate in ulW2 lies clear of both.
        std::memcpy(&ullOps, quad.mubOperand, 8);
        const uint32_t ulW1 = uint32_t(ullOps), ulW2 = uint32_t(ullOps >> 32);
        const uint8_t ubOp = quad.mubOpcode;
        // Counted before the quad runs, so one that faults is included. The test keeps an
        // unexpected opcode from indexing past the array.
        if (ubOp < VMCore::kOpcodeCount)
            ++maulExecuted[ubOp];
        Record& record = mvectorRecords.back();
        uint8_t *pA = nullptr, *pB = nullptr, *pC = nullptr;
        // How many leading operands are area symbols. The one-symbol opcodes are picked out before
        // the ranges are tried, so their immediates are not decoded as symbols. The ranges depend
        // on the numeric order of the opcodes.
        const int slSymbols = ubOp == VMCore::kParam || ubOp == VMCore::kReturnVal || ubOp == VMCore::kGetParam ||
                                      ubOp == VMCore::kSetParam || ubOp == VMCore::kGetReturn ||
                                      ubOp == VMCore::kNativeParam || ubOp == VMCore::kNativeGetReturn ||
                                      ubOp == VMCore::kIfNotZeroGoto || ubOp == VMCore::kIfZeroGoto ||
                                      ubOp == VMCore::kAffect0ConstantInteger || ubOp == VMCore::kAffect0ConstantFloat
                                  ? 1
                              : ubOp >= VMCore::kAffect0Integer && ubOp <= VMCore::kAffect1CastToFloat ? 2
                              : ubOp >= VMCore::kAffect2IntegerAdd && ubOp < VMCore::kOpcodeCount     ? 3
                                                                                                       : 0;
        uint8_t** appOperand[3] = {&pA, &pB, &pC};
        for (int i = 0; i < slSymbols; ++i)
        {
            // The top two bits choose the area and the low fourteen give a byte offset: 0x8004 is
            // byte 4 of the locals, 0xC008 byte 8 of the temporaries.
            const uint16_t uwSymbol = uint16_t(ullOps >> (16 * i));
            std::vector<uint8_t>* apArea[4] = {&mvectorStatic, &mvectorHeap, &record.vectorLocals,
                                               &record.vectorTemporaries};
            std::vector<uint8_t>& area = *apArea[uwSymbol >> 14];
            const int32_t slOffset = uwSymbol & 0x3FFF;
            // Signed arithmetic matters here: an empty area gives a limit of -4, so even offset 0
            // faults instead of wrapping to a huge size. With 8 bytes, offset 4 is the last one
            // accepted. Every symbol is tested before the operation writes anything.
            if (slOffset > int32_t(area.size()) - 4)
                return Fault(Text("VMCore::Run: Symbol 0x%04X outside its area in class %s at quad %u.", uwSymbol));
            *appOperand[i] = area.data() + slOffset;
        }
        // Both sources are read before the destination is written, so a quad may name the same
        // word as source and destination.
        const uint32_t b = pB ? Load(pB) : 0, c = pC ? Load(pC) : 0;
        const float fb = Float(b), fc = Float(c);
        const int32_t slb = int32_t(b), slc = int32_t(c);
        const uint32_t ulCount = mInfo.GetQuadCount();
        uint32_t ulNext = mulPosition + 1;
        switch (ubOp)
        {
        case VMCore::kEmpty: return Fault("VMCore::Empty: Operation not allowed.");
        case VMCore::kNop: break;
        case VMCore::kParam:
            // Tested before the append, so the pending bytes never grow past the limit.
            if (mvectorPending.size() + 4 > size_t(VMStack::kMaxPendingBytes))
                return Fault(Text("VMCore::Param: Too many parameters pending in class %s at quad %u."));
            mvectorPending.insert(mvectorPending.end(), pA, pA + 4);
            break;
        case VMCore::kBeginFunction:
            // The low 16 bits size the locals and the next 16 the temporaries: 0x0008000C gives 12
            // and 8 bytes. Both are refilled with zeroes, dropping earlier contents.
            record.vectorLocals.assign(ullOps & 0xFFFF, 0);
            record.vectorTemporaries.assign((ullOps >> 16) & 0xFFFF, 0);
            break;
        case VMCore::kEndFunction: break;
        case VMCore::kCall:
        {
            if (ulW1 >= ulCount)
                return Fault(Jump(ulW1));
            if (mvectorRecords.size() >= size_t(VMStack::kMaxRecords))
                return Fault(Text("VMCore::Call: Too many nested calls in class %s at quad %u."));
            Record callee;
            // The swap gives the pending bytes to the callee and leaves the list empty for the
            // next call.
            callee.vectorParameters.swap(mvectorPending);
            callee.ulReturnPosition = mulPosition + 1;
            // Growing the vector may move the records, so the reference to the current one must
            // not be used after this.
            mvectorRecords.push_back(std::move(callee));
            mulPosition = ulW1;
            return;
        }
        case VMCore::kReturnVal:
            // Kept for the host as well as for the calling record; a plain kReturn leaves both as
            // they were.
            mulReturnValue = Load(pA);
            if (mvectorRecords.size() > 1)
                mvectorRecords[mvectorRecords.size() - 2].ulReturnValue = mulReturnValue;
            [[fallthrough]];
        case VMCore::kReturn:
            // Read before the pop, which destroys the record.
            mulPosition = record.ulReturnPosition;
            mvectorRecords.pop_back();
            if (mulPosition == 0xFFFFFFFFu)
                mState = kFinished;
            return;
        case VMCore::kGetParam:
        case VMCore::kSetParam:
            // Widening to 64 bits keeps an offset such as 0xFFFFFFFE large and positive, and lets
            // the limit go to -4 when no parameters were passed.
            if (int64_t(ulW2) > int64_t(record.vectorParameters.size()) - 4)
                return Fault(Text("VMCore::GetParam: Parameter offset %u beyond the parameters passed in class %s at "
                                  "quad %u.",
                                  ulW2));
            if (ubOp == VMCore::kGetParam)
                Store(pA, Load(record.vectorParameters.data() + ulW2));
            else
                Store(record.vectorParameters.data() + ulW2, Load(pA));
            break;
        case VMCore::kGetReturn: Store(pA, record.ulReturnValue); break;
        case VMCore::kNativeParam:
            if (!mNativeStack.Push(Load(pA)))
                return Fault(Text("VMCore::NativeParam: Native stack overflow in class %s at quad %u."));
            break;
        case VMCore::kNativeCall:
            if (!VMCore::mparrayNativeFunctions || ulW1 >= uint32_t(VMCore::mslNativeFunctionsCount) ||
                !VMCore::mparrayNativeFunctions[ulW1])
                return Fault(Text("VMCore::NativeCall: No native function %u in class %s at quad %u.", ulW1));
            // Cleared first, so that the flag read after the call speaks of this native alone.
            mNativeStack.mbUnderflow = false;
            mulNativeResult = uint32_t(VMCore::mparrayNativeFunctions[ulW1](&mNativeStack));
            if (mNativeStack.mbUnderflow)
                return Fault(Text("VMCore::NativeCall: Native function %u wants more arguments than were pushed in "
                                  "class %s at quad %u.",
                                  ulW1));
            break;
        case VMCore::kNativeGetReturn: Store(pA, mulNativeResult); break;
        case VMCore::kGoto: ulNext = ulW1; break;
        case VMCore::kIfNotZeroGoto:
        case VMCore::kIfZeroGoto:
            // The raw word is tested, so the bits of -0.0 count as not zero. For kIfZeroGoto with
            // 0 both sides are false, hence equal, and the jump is taken.
            if ((Load(pA) != 0) == (ubOp == VMCore::kIfNotZeroGoto))
                ulNext = ulW2;
            break;
        case VMCore::kAffect0Integer:
        case VMCore::kAffect0Float: Store(pA, b); break;
        case VMCore::kAffect0ConstantInteger:
        case VMCore::kAffect0ConstantFloat: Store(pA, ulW2); break;
        // Unsigned subtraction wraps, so 0x80000000 negates to itself without signed overflow.
        case VMCore::kAffect1MinusInteger: Store(pA, 0u - b); break;
        case VMCore::kAffect1MinusFloat: Store(pA, b ^ 0x80000000u); break;
        case VMCore::kAffect1CastToInteger:
            // NaN fails both comparisons and, like 3e9, gives INT32_MIN; converting such values
            // directly would be undefined in C++. Others are cut toward zero, -2.9 to -2.
            Store(pA, uint32_t(fb >= -2147483648.0f && fb < 2147483648.0f ? int32_t(fb) : INT32_MIN));
            break;
        case VMCore::kAffect1CastToFloat: StoreFloat(pA, float(slb)); break;
        case VMCore::kAffect2IntegerAdd: Store(pA, b + c); break;
        case VMCore::kAffect2IntegerSub: Store(pA, b - c); break;
        case VMCore::kAffect2IntegerMult: Store(pA, b * c); break;
        case VMCore::kAffect2IntegerDiv:
            if (slc == 0)
                return Fault(Text("VMCore::Affect2IntegerDiv: Division by zero in class %s at quad %u."));
            // The quotient 2147483648 does not fit in an int32_t, so this must stop before the
            // division.
            if (slb == INT32_MIN && slc == -1)
                return Fault(Text("VMCore::Affect2IntegerDiv: Division overflow in class %s at quad %u."));
            Store(pA, uint32_t(slb / slc));
            break;
        case VMCore::kAffect2IntegerArithmeticOr: Store(pA, b | c); break;
        case VMCore::kAffect2IntegerArithmeticAnd: Store(pA, b & c); break;
        case VMCore::kAffect2IntegerArithmeticXor: Store(pA, b ^ c); break;
        case VMCore::kAffect2FloatAdd: StoreFloat(pA, fb + fc); break;
        case VMCore::kAffect2FloatSub: StoreFloat(pA, fb - fc); break;
        case VMCore::kAffect2FloatMult: StoreFloat(pA, fb * fc); break;
        case VMCore::kAffect2FloatDiv: StoreFloat(pA, fb / fc); break;
        case VMCore::kAffect2IntegerInfEq: Store(pA, slb <= slc); break;
        case VMCore::kAffect2IntegerInf: Store(pA, slb < slc); break;
        case VMCore::kAffect2IntegerSupEq: Store(pA, slb >= slc); break;
        case VMCore::kAffect2IntegerSup: Store(pA, slb > slc); break;
        case VMCore::kAffect2IntegerNEq: Store(pA, slb != slc); break;
        case VMCore::kAffect2IntegerEq: Store(pA, slb == slc); break;
        case VMCore::kAffect2FloatInfEq: Store(pA, fb <= fc ? 0x3F800000u : 0); break;
        case VMCore::kAffect2FloatInf: Store(pA, fb < fc ? 0x3F800000u : 0); break;
        case VMCore::kAffect2FloatSupEq: Store(pA, fb >= fc ? 0x3F800000u : 0); break;
        case VMCore::kAffect2FloatSup: Store(pA, fb > fc ? 0x3F800000u : 0); break;
        // Written as a negated equality so that NaN differs from everything, itself included.
        case VMCore::kAffect2FloatNEq: Store(pA, !(fb == fc) ? 0x3F800000u : 0); break;
        case VMCore::kAffect2FloatEq: Store(pA, fb == fc ? 0x3F800000u : 0); break;
        default: return Fault("VMCore::Run: Unexpected quad.");
        }
        if (ulNext != mulPosition + 1 && ulNext >= ulCount)
            return Fault(Jump(ulNext));
        mulPosition = ulNext;
    }

    const ClassInformations& mInfo;
    std::vector<uint8_t> mvectorStatic, mvectorHeap, mvectorPending;
    std::vector<Record> mvectorRecords;
    VMNativeStack mNativeStack;
    uint32_t mulPosition = 0;
    uint32_t mulReturnValue = 0;
    uint32_t mulNativeResult = 0;
    State mState = kFinished;
    std::vector<std::string> mvectorReports;  // fault texts, in order
    uint64_t maulExecuted[VMCore::kOpcodeCount] = {};

private:
    // Offsets need not be multiples of four, so words are copied rather than read through a cast
    // pointer.
    static uint32_t Load(const uint8_t* p)
    {
        uint32_t ul;
        std::memcpy(&ul, p, 4);
        return ul;
    }
    static void Store(uint8_t* p, uint32_t ul) { std::memcpy(p, &ul, 4); }
    static float Float(uint32_t ul)
    {
        float f;
        std::memcpy(&f, &ul, 4);
        return f;
    }
    static void StoreFloat(uint8_t* p, float f) { std::memcpy(p, &f, 4); }

    // A fault closes the run's records and gives back the native stack and
    // the pending parameters as they were when the host called.
    void Fault(const std::string& strReport)
    {
        // The text was built by the caller while mulPosition still named the faulting quad. Writes
        // already made to the static and heap areas stay, as do the last return and native
        // results.
        mvectorReports.push_back(strReport);
        mvectorRecords.clear();
        mNativeStack.mslTop = 0;
        mNativeStack.mbUnderflow = false;
        mvectorPending.clear();
        mulPosition = 0xFFFFFFFFu;
        mState = kFaulted;
    }
    // Reports name the class and the quad; some a value before them.
    std::string Text(const char* pszFormat) const
    {
        char sz[512];
        std::snprintf(sz, sizeof(sz), pszFormat, mInfo.mstrClassName.c_str(), unsigned(mulPosition));
        return sz;
    }
    // The format must take the value first, then the class name as a string and the quad as
    // unsigned.
    std::string Text(const char* pszFormat, uint32_t ulValue) const
    {
        char sz[512];
        std::snprintf(sz, sizeof(sz), pszFormat, unsigned(ulValue), mInfo.mstrClassName.c_str(), unsigned(mulPosition));
        return sz;
    }
    std::string Jump(uint32_t ulTarget) const
    {
        return Text("VMCore::Run: Jump to quad %u outside the code of class %s at quad %u.", ulTarget);
    }
};
}  // namespace vmtest
