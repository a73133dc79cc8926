#include "VMCore.h"

#include <algorithm>
#include <climits>

#include "KWError.h"
#include "KWFile.h"

VMNativeFunction* VMCore::mparrayNativeFunctions = nullptr;
int32_t VMCore::mslNativeFunctionsCount = 0;
int32_t VMCore::mslVMCount = 0;
std::vector<VMTypeSerializer> VMCore::mlTypeSerializer;
VMHandleRegistry VMCore::mHandleRegistry;

namespace
{
constexpr uint32_t kReturnToHost = 0xFFFFFFFFu;

inline uint32_t LoadWord(const uint8_t* p)
{
    uint32_t ulValue;
    std::memcpy(&ulValue, p, 4);
    return ulValue;
}
inline void StoreWord(uint8_t* p, uint32_t ulValue) { std::memcpy(p, &ulValue, 4); }
inline float LoadFloat(const uint8_t* p)
{
    float fValue;
    std::memcpy(&fValue, p, 4);
    return fValue;
}
inline void StoreFloat(uint8_t* p, float fValue) { std::memcpy(p, &fValue, 4); }
inline uint32_t FloatFlag(bool b) { return b ? 0x3F800000u : 0u; }  // 1.0f or 0.0f
}  // namespace

// --- Byte areas -----------------------------------------------------------

void VMArray::Release()
{
    std::vector<uint8_t>().swap(mvectorBytes);
}

void VMArray::Set(int32_t slOffset, const uint8_t* pBytes, int32_t slCount)
{
    if (slOffset >= 0 && slCount >= 0 && int64_t(slOffset) + slCount <= Size())
        std::memcpy(GetPtr(slOffset), pBytes, size_t(slCount));
}

uint8_t VMArray::Get(int32_t slOffset) const
{
    return slOffset >= 0 && slOffset < Size() ? mvectorBytes[size_t(slOffset)] : 0;
}

void VMArray::Set(int32_t slOffset, uint8_t ubValue)
{
    if (slOffset >= 0 && slOffset < Size())
        mvectorBytes[size_t(slOffset)] = ubValue;
}

bool VMArray::Serialize(KWFile& file)
{
    uint32_t ulSize = uint32_t(Size());
    if (file.Serialize(&ulSize, 4) != 0)
        return false;
    // The bytes go into the buffer as it is; a stored size that differs
    // cannot be taken in without reading past it.
    if (ulSize != uint32_t(Size()))
        return false;
    return ulSize == 0 || file.Serialize(Data(), int32_t(ulSize)) == 0;
}

// --- Stacks ---------------------------------------------------------------




bool VMNativeStack::Push(uint32_t ulWord)
{
    if (mslTop < 0 || mslTop > kSize - 4)
        return false;
    std::memcpy(mubBuffer + mslTop, &ulWord, 4);
    mslTop += 4;
    return true;
}

bool VMNativeStack::Pop(int32_t slCount)
{
    if (slCount < 0 || slCount > mslTop / 4)
    {
        mbUnderflow = true;
        return false;
    }
    mslTop -= 4 * slCount;
    return true;
}

uint32_t VMNativeStack::GetWord(int32_t slIndex) const
{
    const int32_t slOffset = mslTop + 4 * slIndex;
    if (mbUnderflow || slIndex < 0 || slOffset < 0 || slOffset > kSize - 4)
        return 0;
    uint32_t ulWord;
    std::memcpy(&ulWord, mubBuffer + slOffset, 4);
    return ulWord;
}

float VMNativeStack::GetFloat(int32_t slIndex) const
{
    const uint32_t ulWord = GetWord(slIndex);
    float fValue;
    std::memcpy(&fValue, &ulWord, 4);
    return fValue;
}

// --- Machine --------------------------------------------------------------

VMCore::VMCore(VMCodeManager& codeManager, VMStaticArea& staticArea)
    : mCodeManager(codeManager), mStaticArea(staticArea)
{
}

VMCore::~VMCore()
{
    if (mbCounted && --mslVMCount == 0)
    {
        delete[] mparrayNativeFunctions;
        mparrayNativeFunctions = nullptr;
        mslNativeFunctionsCount = 0;
    }
}

bool VMCore::InitializeStaticExtensions()
{
    return false;
}

bool VMCore::InitializeExtensions()
{
    bool bResult = true;
    if (mslVMCount == 0 && !InitializeStaticExtensions())
    {
        KWError(false, "VMCore", __LINE__, "VMCore::VMCore: InitializeStaticExtensions() unsuccessful.\n");
        bResult = false;
    }
    if (!mbCounted)
    {
        ++mslVMCount;
        mbCounted = true;
    }
    return bResult;
}

uint8_t* VMCore::GetSymbolValuePtr(uint16_t& uwReference)
{
    const int32_t slOffset = uwReference & 0x3FFF;
    VMActivationRecord* pRecord = mStack.GetCurrentActivationRecord();
    VMArray* pArea = nullptr;
    switch (uwReference & 0xC000)
    {
    case kAreaStatic: pArea = &mStaticArea; break;
    case kAreaMember: pArea = &mHeap; break;
    case kAreaLocal: pArea = pRecord ? &pRecord->mLocals : nullptr; break;
    default: pArea = pRecord ? &pRecord->mTemporaries : nullptr; break;
    }
    return pArea && slOffset <= pArea->Size() - 4 ? pArea->GetPtr(slOffset) : nullptr;
}

bool VMCore::NewClass(const std::string& strName)
{
    mpClass = mCodeManager.SearchClass(strName);
    if (!mpClass)
        return false;
    mHeap.Resize(int32_t(mpClass->GetMemberAreaExtent()), true);
    mslState = 2;
    return true;
}

bool VMCore::DeleteClass()
{
    mpClass = nullptr;
    mHeap.Resize(0, false);
    mslState = 1;
    return true;
}

bool VMCore::PushParameter(const uint8_t* pBytes, int32_t slCount)
{
    return mStack.PushParameter(pBytes, slCount);
}

bool VMCore::HasFunction(const std::string& strFunction) const
{
    return VMCodeManager::SearchFunction(mpClass, strFunction) != nullptr;
}

bool VMCore::Call(const std::string& strFunction)
{
    // Parameters pushed for a call that cannot happen would otherwise be
    // taken as the first parameters of the next one.
    if (!mpClass)
    {
        KWError(false, "VMCore", __LINE__, "VMCore::Call: No class bound to call %s.\n", strFunction.c_str());
        DropPendingParameters();
        return false;
    }
    FunctionInformations* pFunction = VMCodeManager::SearchFunction(mpClass, strFunction);
    if (!pFunction || pFunction->mulFirstQuad >= mpClass->GetQuadCount())
    {
        KWError(false, "VMCore", __LINE__, "VMCore::Call: No runnable function %s in class %s.\n", strFunction.c_str(),
                mpClass->mstrClassName.c_str());
        DropPendingParameters();
        return false;
    }
    if (!mStack.NewActivationRecord(kReturnToHost, int32_t(pFunction->mulLocalAreaSize)))
    {
        KWError(false, "VMCore", __LINE__, "VMCore::Call: Too many nested calls to call %s.\n", strFunction.c_str());
        DropPendingParameters();
        return false;
    }
    mpFunction = pFunction;
    mulPosition = pFunction->mulFirstQuad;
    return Run();
}

bool VMCore::GetReturnValue(int32_t& slValue) const
{
    slValue = int32_t(mulReturnValue);
    return true;
}

bool VMCore::RegisterSerializerForType(const std::string& strTypeName, VMSerializerFunction pSerializer)
{
    mlTypeSerializer.push_back(VMTypeSerializer{strTypeName, pSerializer});
    return true;
}

bool VMCore::SerializeMemberVariable(KWFile& file)
{
    if (!mpClass)
        return false;
    for (const auto& pMember : mpClass->mlistMembers)
    {
        const int32_t slOffset = int32_t(pMember->mulOffset);
        if (slOffset > mHeap.Size() - 4)
            return false;
        uint8_t* pValue = mHeap.GetPtr(slOffset);
        if (pMember->mType.mubKind != SCType::kNativeType)
        {
            if (file.Serialize(pValue, 4) != 0)
            {
                KWError(false, "VMCore", __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());
                return false;
            }
            continue;
        }
        std::string strTypeName;
        pMember->mType.GetTypeName(strTypeName);
        const auto it = std::find_if(mlTypeSerializer.begin(), mlTypeSerializer.end(),
                                     [&](const VMTypeSerializer& s) { return s.mstrTypeName == strTypeName; });
        if (it == mlTypeSerializer.end())
        {
            KWError(false, "VMCore", __LINE__, "No serializer found for native type");
            return false;
        }
        uint32_t ulHandle = file.IsReading() ? 0 : LoadWord(pValue);
        it->mpSerializer(file, ulHandle);
        StoreWord(pValue, ulHandle);
    }
    return true;
}

// --- Interpreter ----------------------------------------------------------

bool VMCore::Run()
{
    // Eight unexpected opcodes, for the dispatch table's tail.
#define VM_UNEXPECTED8 \
    &&Unexpected, &&Unexpected, &&Unexpected, &&Unexpected, &&Unexpected, &&Unexpected, &&Unexpected, &&Unexpected
    static const void* const kDispatch[256] = {
        &&Empty, &&Nop, &&Param, &&BeginFunction, &&EndFunction, &&Call, &&Return, &&ReturnVal,
        &&GetParam, &&SetParam, &&GetReturn, &&NativeParam, &&NativeCall, &&NativeGetReturn, &&Goto,
        &&IfNotZeroGoto, &&IfZeroGoto, &&Affect0Integer, &&Affect0Float, &&Affect0ConstantInteger,
        &&Affect0ConstantFloat, &&Affect1MinusInteger, &&Affect1MinusFloat, &&Affect1CastToInteger,
        &&Affect1CastToFloat, &&Affect2IntegerAdd, &&Affect2IntegerSub, &&Affect2IntegerMult, &&Affect2IntegerDiv,
        &&Affect2IntegerArithmeticOr, &&Affect2IntegerArithmeticAnd, &&Affect2IntegerArithmeticXor,
        &&Affect2FloatAdd, &&Affect2FloatSub, &&Affect2FloatMult, &&Affect2FloatDiv, &&Affect2IntegerInfEq,
        &&Affect2IntegerInf, &&Affect2IntegerSupEq, &&Affect2IntegerSup, &&Affect2IntegerNEq, &&Affect2IntegerEq,
        &&Affect2FloatInfEq, &&Affect2FloatInf, &&Affect2FloatSupEq, &&Affect2FloatSup, &&Affect2FloatNEq,
        &&Affect2FloatEq,
        VM_UNEXPECTED8, VM_UNEXPECTED8, VM_UNEXPECTED8, VM_UNEXPECTED8, VM_UNEXPECTED8, VM_UNEXPECTED8,
        VM_UNEXPECTED8, VM_UNEXPECTED8, VM_UNEXPECTED8, VM_UNEXPECTED8, VM_UNEXPECTED8, VM_UNEXPECTED8,
        VM_UNEXPECTED8, VM_UNEXPECTED8, VM_UNEXPECTED8, VM_UNEXPECTED8, VM_UNEXPECTED8, VM_UNEXPECTED8,
        VM_UNEXPECTED8, VM_UNEXPECTED8, VM_UNEXPECTED8, VM_UNEXPECTED8, VM_UNEXPECTED8, VM_UNEXPECTED8,
        VM_UNEXPECTED8, VM_UNEXPECTED8};
#undef VM_UNEXPECTED8
    static_assert(kOpcodeCount == 48);

    // What a faulted run gives back, so that the host's next call starts clean.
    const int32_t slEntryDepth = mStack.GetDepth();
    const int32_t slEntryNativeTop = mNativeStack.mslTop;
    const int32_t slEntryPending = mStack.GetPendingParameters().Size();
    if (!mpClass || slEntryDepth == 0 || mulPosition > mpClass->GetQuadCount())
    {
        KWError(false, "VMCore", __LINE__, "VMCore::Run: Nothing to run.\n");
        return false;
    }

    // The run's state lives in locals so that stores into script memory,
    // which may alias anything, do not force it back to memory.
    const VMQuad* pCode = mpClass->GetQuads();
    uint32_t ulCount = mpClass->GetQuadCount();
    uint32_t ulPos = mulPosition;
    const VMQuad* pQuad = pCode + ulPos;
    VMActivationRecord* pRecord = nullptr;
    uint8_t* apBase[4];
    int32_t aslLimit[4];  // last offset at which a 4-byte value fits
    uint64_t ullOps = 0;
    uint32_t ulFault = 0;
    uint8_t *pA, *pB, *pC;

#define VM_AREAS()                                               \
    do                                                           \
    {                                                            \
        pRecord = mStack.GetCurrentActivationRecord();           \
        apBase[0] = mStaticArea.Data();                          \
        aslLimit[0] = mStaticArea.Size() - 4;                    \
        apBase[1] = mHeap.Data();                                \
        aslLimit[1] = mHeap.Size() - 4;                          \
        apBase[2] = pRecord->mLocals.Data();                     \
        aslLimit[2] = pRecord->mLocals.Size() - 4;               \
        apBase[3] = pRecord->mTemporaries.Data();                \
        aslLimit[3] = pRecord->mTemporaries.Size() - 4;          \
    } while (0)
#define VM_DISPATCH()                                      \
    do                                                     \
    {                                                      \
        pQuad = pCode + ulPos;                             \
        std::memcpy(&ullOps, pQuad->mubOperand, 8);        \
        goto* kDispatch[pQuad->mubOpcode];                 \
    } while (0)
#define VM_NEXT()      \
    do                 \
    {                  \
        ++ulPos;       \
        VM_DISPATCH(); \
    } while (0)
    // Two bit tests and an addition, plus the bound test that keeps a bad
    // offset inside the machine.
#define VM_SYMBOL(pDest, ubShift)                                      \
    do                                                                 \
    {                                                                  \
        ulFault = uint32_t(ullOps >> (ubShift)) & 0xFFFFu;             \
        const int32_t slOffset_ = int32_t(ulFault & 0x3FFFu);          \
        if (slOffset_ > aslLimit[ulFault >> 14])                       \
            goto SymbolFault;                                          \
        pDest = apBase[ulFault >> 14] + slOffset_;                     \
    } while (0)
#define VM_ABC()              \
    VM_SYMBOL(pA, 0);         \
    VM_SYMBOL(pB, 16);        \
    VM_SYMBOL(pC, 32)
#define VM_INTEGER2(expr)                   \
    do                                      \
    {                                       \
        VM_ABC();                           \
        const uint32_t b = LoadWord(pB);    \
        const uint32_t c = LoadWord(pC);    \
        StoreWord(pA, (expr));              \
        VM_NEXT();                          \
    } while (0)
#define VM_SIGNED2(expr)                                 \
    do                                                   \
    {                                                    \
        VM_ABC();                                        \
        const int32_t b = int32_t(LoadWord(pB));         \
        const int32_t c = int32_t(LoadWord(pC));         \
        StoreWord(pA, (expr) ? 1u : 0u);                 \
        VM_NEXT();                                       \
    } while (0)
#define VM_FLOAT2(expr)                    \
    do                                     \
    {                                      \
        VM_ABC();                          \
        const float b = LoadFloat(pB);     \
        const float c = LoadFloat(pC);     \
        StoreFloat(pA, (expr));            \
        VM_NEXT();                         \
    } while (0)
#define VM_FLOATTEST2(expr)                \
    do                                     \
    {                                      \
        VM_ABC();                          \
        const float b = LoadFloat(pB);     \
        const float c = LoadFloat(pC);     \
        StoreWord(pA, FloatFlag(expr));    \
        VM_NEXT();                         \
    } while (0)
#define VM_JUMP(ulTarget)             \
    do                                \
    {                                 \
        ulFault = (ulTarget);         \
        if (ulFault >= ulCount)       \
            goto JumpFault;           \
        ulPos = ulFault;              \
        VM_DISPATCH();                \
    } while (0)

    VM_AREAS();
    VM_DISPATCH();

Empty:
    KWError(false, "VMCore", __LINE__, "VMCore::Empty: Operation not allowed.\n");
    goto Abort;
Nop:
    VM_NEXT();
Param:
    VM_SYMBOL(pA, 0);
    if (!mStack.PushParameter(pA, 4))
        goto PendingFault;
    VM_NEXT();
BeginFunction:
    pRecord->mLocals.Resize(int32_t(ullOps & 0xFFFFu), false);
    pRecord->mTemporaries.Resize(int32_t((ullOps >> 16) & 0xFFFFu), false);
    VM_AREAS();
    VM_NEXT();
EndFunction:
    KWError(false, "VMCore", __LINE__, "VMCore::EndFunction: Operation not allowed (add a Return !!!).\n");
    VM_NEXT();
Call:
    ulFault = uint32_t(ullOps);
    if (ulFault >= ulCount)
        goto JumpFault;
    if (!mStack.NewActivationRecord(ulPos + 1, 0))
        goto DepthFault;
    ulPos = ulFault;
    VM_AREAS();
    VM_DISPATCH();
ReturnVal:
    VM_SYMBOL(pA, 0);
    mulReturnValue = LoadWord(pA);
    if (VMActivationRecord* pCaller = mStack.GetPreviousActivationRecord())
        pCaller->mulReturnValue = mulReturnValue;
Return:
    ulPos = mStack.DeleteActivationRecord();
    if (ulPos == kReturnToHost)
        goto Finished;
    VM_AREAS();
    VM_DISPATCH();
GetParam:
    VM_SYMBOL(pA, 0);
    ulFault = uint32_t(ullOps >> 32);
    if (int64_t(ulFault) > int64_t(pRecord->mParameters.Size()) - 4)
        goto ParameterFault;
    StoreWord(pA, LoadWord(pRecord->mParameters.GetPtr(int32_t(ulFault))));
    VM_NEXT();
SetParam:
    VM_SYMBOL(pA, 0);
    ulFault = uint32_t(ullOps >> 32);
    if (int64_t(ulFault) > int64_t(pRecord->mParameters.Size()) - 4)
        goto ParameterFault;
    StoreWord(pRecord->mParameters.GetPtr(int32_t(ulFault)), LoadWord(pA));
    VM_NEXT();
GetReturn:
    VM_SYMBOL(pA, 0);
    StoreWord(pA, pRecord->mulReturnValue);
    VM_NEXT();
NativeParam:
    VM_SYMBOL(pA, 0);
    if (!mNativeStack.Push(LoadWord(pA)))
        goto NativeStackFault;
    VM_NEXT();
NativeCall:
    ulFault = uint32_t(ullOps);
    if (!mparrayNativeFunctions || ulFault >= uint32_t(std::max(mslNativeFunctionsCount, 0)) ||
        !mparrayNativeFunctions[ulFault])
        goto NativeIndexFault;
    // A native may run script code on this very machine, or rebind it:
    // everything cached is taken afresh when it returns.
    mulPosition = ulPos;
    mpCurrentQuad = pQuad;
    mNativeStack.mbUnderflow = false;
    mulNativeResult = uint32_t(mparrayNativeFunctions[ulFault](&mNativeStack));
    if (mNativeStack.mbUnderflow)
    {
        mNativeStack.mbUnderflow = false;
        goto NativeUnderflowFault;
    }
    if (!mpClass || mStack.GetDepth() < slEntryDepth || ulPos >= mpClass->GetQuadCount())
        goto NativeUnboundFault;
    pCode = mpClass->GetQuads();
    ulCount = mpClass->GetQuadCount();
    VM_AREAS();
    VM_NEXT();
NativeGetReturn:
    VM_SYMBOL(pA, 0);
    StoreWord(pA, mulNativeResult);
    VM_NEXT();
Goto:
    VM_JUMP(uint32_t(ullOps));
IfNotZeroGoto:
    VM_SYMBOL(pA, 0);
    if (LoadWord(pA) != 0)
        VM_JUMP(uint32_t(ullOps >> 32));
    VM_NEXT();
IfZeroGoto:
    VM_SYMBOL(pA, 0);
    if (LoadWord(pA) == 0)
        VM_JUMP(uint32_t(ullOps >> 32));
    VM_NEXT();
Affect0Integer:
Affect0Float:
    VM_SYMBOL(pA, 0);
    VM_SYMBOL(pB, 16);
    StoreWord(pA, LoadWord(pB));
    VM_NEXT();
Affect0ConstantInteger:
Affect0ConstantFloat:
    VM_SYMBOL(pA, 0);
    StoreWord(pA, uint32_t(ullOps >> 32));
    VM_NEXT();
Affect1MinusInteger:
    VM_SYMBOL(pA, 0);
    VM_SYMBOL(pB, 16);
    StoreWord(pA, 0u - LoadWord(pB));
    VM_NEXT();
Affect1MinusFloat:
    VM_SYMBOL(pA, 0);
    VM_SYMBOL(pB, 16);
    StoreWord(pA, LoadWord(pB) ^ 0x80000000u);
    VM_NEXT();
Affect1CastToInteger:
{
    VM_SYMBOL(pA, 0);
    VM_SYMBOL(pB, 16);
    const float f = LoadFloat(pB);
    // NaN fails both tests and, like anything out of range, gives INT_MIN.
    const int32_t sl = f >= -2147483648.0f && f < 2147483648.0f ? int32_t(f) : INT32_MIN;
    StoreWord(pA, uint32_t(sl));
    VM_NEXT();
}
Affect1CastToFloat:
    VM_SYMBOL(pA, 0);
    VM_SYMBOL(pB, 16);
    StoreFloat(pA, float(int32_t(LoadWord(pB))));
    VM_NEXT();
Affect2IntegerAdd:
    VM_INTEGER2(b + c);
Affect2IntegerSub:
    VM_INTEGER2(b - c);
Affect2IntegerMult:
    VM_INTEGER2(b * c);
Affect2IntegerDiv:
{
    VM_ABC();
    const int32_t b = int32_t(LoadWord(pB));
    const int32_t c = int32_t(LoadWord(pC));
    if (c == 0)
        goto DivisionByZeroFault;
    if (b == INT32_MIN && c == -1)
        goto DivisionOverflowFault;
    StoreWord(pA, uint32_t(b / c));
    VM_NEXT();
}
Affect2IntegerArithmeticOr:
    VM_INTEGER2(b | c);
Affect2IntegerArithmeticAnd:
    VM_INTEGER2(b & c);
Affect2IntegerArithmeticXor:
    VM_INTEGER2(b ^ c);
Affect2FloatAdd:
    VM_FLOAT2(b + c);
Affect2FloatSub:
    VM_FLOAT2(b - c);
Affect2FloatMult:
    VM_FLOAT2(b * c);
Affect2FloatDiv:
    VM_FLOAT2(b / c);
Affect2IntegerInfEq:
    VM_SIGNED2(b <= c);
Affect2IntegerInf:
    VM_SIGNED2(b < c);
Affect2IntegerSupEq:
    VM_SIGNED2(b >= c);
Affect2IntegerSup:
    VM_SIGNED2(b > c);
Affect2IntegerNEq:
    VM_SIGNED2(b != c);
Affect2IntegerEq:
    VM_SIGNED2(b == c);
Affect2FloatInfEq:
    VM_FLOATTEST2(b <= c);
Affect2FloatInf:
    VM_FLOATTEST2(b < c);
Affect2FloatSupEq:
    VM_FLOATTEST2(b >= c);
Affect2FloatSup:
    VM_FLOATTEST2(b > c);
Affect2FloatNEq:
    VM_FLOATTEST2(!(b == c));
Affect2FloatEq:
    VM_FLOATTEST2(b == c);

#undef VM_AREAS
#undef VM_DISPATCH
#undef VM_NEXT
#undef VM_SYMBOL
#undef VM_ABC
#undef VM_INTEGER2
#undef VM_SIGNED2
#undef VM_FLOAT2
#undef VM_FLOATTEST2
#undef VM_JUMP

Finished:
    mulPosition = kReturnToHost;
    mpCurrentQuad = pQuad;
    return true;

    // A fault stops this run only: the report names the class and quad, and
    // the game goes on.
Unexpected:
    KWError(false, "VMCore", __LINE__, "VMCore::Run: Unexpected quad.\n");
    goto Abort;
SymbolFault:
    KWError(false, "VMCore", __LINE__, "VMCore::Run: Symbol 0x%04X outside its area in class %s at quad %u.\n",
            unsigned(ulFault), mpClass->mstrClassName.c_str(), unsigned(ulPos));
    goto Abort;
JumpFault:
    KWError(false, "VMCore", __LINE__, "VMCore::Run: Jump to quad %u outside the code of class %s at quad %u.\n",
            unsigned(ulFault), mpClass->mstrClassName.c_str(), unsigned(ulPos));
    goto Abort;
DepthFault:
    KWError(false, "VMCore", __LINE__, "VMCore::Call: Too many nested calls in class %s at quad %u.\n",
            mpClass->mstrClassName.c_str(), unsigned(ulPos));
    goto Abort;
PendingFault:
    KWError(false, "VMCore", __LINE__, "VMCore::Param: Too many parameters pending in class %s at quad %u.\n",
            mpClass->mstrClassName.c_str(), unsigned(ulPos));
    goto Abort;
ParameterFault:
    KWError(false, "VMCore", __LINE__,
            "VMCore::GetParam: Parameter offset %u beyond the parameters passed in class %s at quad %u.\n",
            unsigned(ulFault), mpClass->mstrClassName.c_str(), unsigned(ulPos));
    goto Abort;
NativeStackFault:
    KWError(false, "VMCore", __LINE__, "VMCore::NativeParam: Native stack overflow in class %s at quad %u.\n",
            mpClass->mstrClassName.c_str(), unsigned(ulPos));
    goto Abort;
NativeIndexFault:
    KWError(false, "VMCore", __LINE__, "VMCore::NativeCall: No native function %u in class %s at quad %u.\n",
            unsigned(ulFault), mpClass->mstrClassName.c_str(), unsigned(ulPos));
    goto Abort;
NativeUnderflowFault:
    KWError(false, "VMCore", __LINE__,
            "VMCore::NativeCall: Native function %u wants more arguments than were pushed in class %s at quad %u.\n",
            unsigned(ulFault), mpClass ? mpClass->mstrClassName.c_str() : "", unsigned(ulPos));
    goto Abort;
NativeUnboundFault:
    KWError(false, "VMCore", __LINE__, "VMCore::NativeCall: Native function %u left no code to resume at quad %u.\n",
            unsigned(ulFault), unsigned(ulPos));
    goto Abort;
DivisionByZeroFault:
    KWError(false, "VMCore", __LINE__, "VMCore::Affect2IntegerDiv: Division by zero in class %s at quad %u.\n",
            mpClass->mstrClassName.c_str(), unsigned(ulPos));
    goto Abort;
DivisionOverflowFault:
    KWError(false, "VMCore", __LINE__, "VMCore::Affect2IntegerDiv: Division overflow in class %s at quad %u.\n",
            mpClass->mstrClassName.c_str(), unsigned(ulPos));
    goto Abort;

Abort:
    mpCurrentQuad = pQuad;
    while (mStack.GetDepth() >= slEntryDepth && mStack.GetDepth() > 0)
        mStack.DeleteActivationRecord();
    mNativeStack.mslTop = slEntryNativeTop;
    mNativeStack.mbUnderflow = false;
    if (mStack.GetPendingParameters().Size() > slEntryPending)
        mStack.GetPendingParameters().Resize(slEntryPending, true);
    mulPosition = kReturnToHost;
    return false;
}
