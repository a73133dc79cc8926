/*
 * Runs compiled script classes: the stored quads are translated into arrays of ops that carry
 * handler addresses, and the interpreter jumps from op to op through them. A machine is first
 * bound to a class, which sizes its member area; a call then takes the pending parameters, opens
 * an activation record and runs until that record returns. The translation is kept on the class
 * and shared, so it assumes particular area sizes, and a run whose sizes differ uses a checked
 * form of the same code. Natives may re-enter or rebind the machine, so cached state is renewed
 * after each one. Under a quad budget the outermost run can stop between ops and be resumed later,
 * while a fault reports, unwinds to the run's entry and answers false.
 */
#include "VMCore.h"

#include <algorithm>
#include <climits>

#include "KWError.h"
#include "KWFile.h"

// Freed with delete[] by the last counted machine, so the table must have been allocated with
// new[].
VMNativeFunction* VMCore::mparrayNativeFunctions = nullptr;
int32_t VMCore::mslNativeFunctionsCount = 0;
// Counts the machines that went through InitializeExtensions, not those merely constructed.
int32_t VMCore::mslVMCount = 0;
std::vector<VMTypeSerializer> VMCore::mlTypeSerializer;
VMHandleRegistry VMCore::mHandleRegistry;

namespace
{
// Return position of a record opened by Call rather than by a Call quad. It also parks mulPosition
// when nothing is left to run, where the range check at the start of Run refuses it.
constexpr uint32_t kReturnToHost = 0xFFFFFFFFu;

// Script values are copied bytewise because a symbol's offset need not be a multiple of 4 and the
// same four bytes may hold an integer or a float.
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
// Float comparisons leave a float as their result, integer comparisons the integer 1 or 0. The
// conditional jumps test the raw word, so both kinds of flag work there.
inline uint32_t FloatFlag(bool b) { return b ? 0x3F800000u : 0u; }  // 1.0f or 0.0f
}  // namespace

// --- Byte areas -----------------------------------------------------------

void VMArray::Release()
{
    mpBytes.reset();
    mslSize = 0;
    mslCapacity = 0;
}

// A range that does not fit is dropped whole, not clipped: with 8 bytes, offset 6 and count 4
// reach 10, and nothing is written. The sum is taken in 64 bits so that a large offset cannot wrap
// round to a small one.
void VMArray::Set(int32_t slOffset, const uint8_t* pBytes, int32_t slCount)
{
    if (slOffset >= 0 && slCount >= 0 && int64_t(slOffset) + slCount <= Size())
        std::memcpy(GetPtr(slOffset), pBytes, size_t(slCount));
}

// Outside the area the answer is 0, which a caller cannot tell from a stored 0.
uint8_t VMArray::Get(int32_t slOffset) const
{
    return slOffset >= 0 && slOffset < Size() ? mpBytes[size_t(slOffset)] : 0;
}

void VMArray::Set(int32_t slOffset, uint8_t ubValue)
{
    if (slOffset >= 0 && slOffset < Size())
        mpBytes[size_t(slOffset)] = ubValue;
}

// The size word goes first in both directions. On loading it is overwritten by the stored size, so
// the area must already have the size it had when it was saved.
bool VMArray::Serialize(KWFile& file)
{
    uint32_t ulSize = uint32_t(Size());
    if (file.Serialize(&ulSize, 4) != 0)
        return false;
    // The bytes go into the buffer as it is; a stored size that differs
    // cannot be taken in without reading past it.
    if (ulSize != uint32_t(Size()))
        return false;
    // An empty area consists of its size word alone.
    return ulSize == 0 || file.Serialize(Data(), int32_t(ulSize)) == 0;
}

// --- Machine --------------------------------------------------------------

VMCore::VMCore(VMCodeManager& codeManager, VMStaticArea& staticArea)
    : mCodeManager(codeManager), mStaticArea(staticArea)
{
}

VMCore::~VMCore()
{
    // A machine that was never counted must not lower the count, or the table would go while
    // counted machines still use it.
    if (mbCounted && --mslVMCount == 0)
    {
        // With the pointer cleared, NativeCall finds no table and reports a fault. The count is
        // back at 0, so the next machine to initialize runs the static part again.
        delete[] mparrayNativeFunctions;
        mparrayNativeFunctions = nullptr;
        mslNativeFunctionsCount = 0;
    }
}

// Registers nothing and answers false, which InitializeExtensions reports as unsuccessful when it
// is the first machine's turn.
bool VMCore::InitializeStaticExtensions()
{
    return false;
}

// The static part runs only while no machine is counted. The machine is counted even when that
// part failed, so a later machine does not try it again, and the answer speaks for this call
// alone.
bool VMCore::InitializeExtensions()
{
    bool bResult = true;
    if (mslVMCount == 0 && !InitializeStaticExtensions())
    {
        KWError(false, "VMCore", __LINE__, "VMCore::VMCore: InitializeStaticExtensions() unsuccessful.\n");
        bResult = false;
    }
    // A repeated call on one machine must count once, since the destructor takes back only one.
    if (!mbCounted)
    {
        ++mslVMCount;
        mbCounted = true;
    }
    return bResult;
}

// A symbol's top two bits choose the area and its low 14 bits are a byte offset. 0x8008 is offset
// 8 in the locals, which needs at least 12 bytes of them. Sizes are signed, so an empty area gives
// a limit of -4 and refuses every offset. Without an activation record, locals and temporaries
// answer null.
uint8_t* VMCore::GetSymbolValuePtr(uint16_t& uwReference)
{
    const int32_t slOffset = uwReference & 0x3FFF;
    VMActivationRecord* pRecord = mStack.GetCurrentActivationRecord();
    uint8_t* pBase = nullptr;
    int32_t slSize = 0;
    switch (uwReference & 0xC000)
    {
    case kAreaStatic: pBase = mStaticArea.Data(), slSize = mStaticArea.Size(); break;
    case kAreaMember: pBase = mHeap.Data(), slSize = mHeap.Size(); break;
    case kAreaLocal:
        if (pRecord)
            pBase = pRecord->Locals(), slSize = pRecord->mslLocalSize;
        break;
    default:
        if (pRecord)
            pBase = pRecord->Temporaries(), slSize = pRecord->mslTemporarySize;
        break;
    }
    return pBase && slOffset <= slSize - 4 ? pBase + slOffset : nullptr;
}

// An unknown name leaves the machine without a class, so the next Call is refused; the member area
// and the state keep what they had.
bool VMCore::NewClass(const std::string& strName)
{
    mpClass = mCodeManager.SearchClass(strName);
    if (!mpClass)
        return false;
    // This has to come before the class's first run, because ProgramOf translates against the
    // member area's size at that moment.
    mHeap.Resize(int32_t(mpClass->GetMemberAreaExtent()), true);
    mslState = 2;
    return true;
}

// A native may do this during a run. Run then finds no class when the native returns and ends with
// a fault instead of going on.
bool VMCore::DeleteClass()
{
    mpClass = nullptr;
    mHeap.Resize(0, false);
    mslState = 1;
    return true;
}

// The bytes gather in the same pending area that Param quads append to, and the next record opened
// takes them as its parameters.
bool VMCore::PushParameter(const uint8_t* pBytes, int32_t slCount)
{
    return mStack.PushParameter(pBytes, slCount);
}

bool VMCore::HasFunction(const std::string& strFunction) const
{
    return VMCodeManager::SearchFunction(mpClass, strFunction) != nullptr;
}

// Opens a record for the named function and runs it. False covers a call that could not start, a
// fault and a run suspended by its budget; after a suspension the records stay open and
// mbSuspended is set.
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
    // The records and native arguments of a suspended run have to go before a new record is opened
    // on top of them.
    AbandonSuspendedRun();
    FunctionInformations* pFunction = VMCodeManager::SearchFunction(mpClass, strFunction);
    // A function that starts outside the code counts as missing. In a class with no quads that is
    // every function, since even position 0 is not below 0.
    if (!pFunction || pFunction->mulFirstQuad >= mpClass->GetQuadCount())
    {
        KWError(false, "VMCore", __LINE__, "VMCore::Call: No runnable function %s in class %s.\n", strFunction.c_str(),
                mpClass->mstrClassName.c_str());
        DropPendingParameters();
        return false;
    }
    // kReturnToHost makes the function's own return end Run. The record starts with the function's
    // local size and no temporaries, which is the shape ComputeShapes assumes for an entry by
    // name.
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

// Gives the raw 32 bits of the last ReturnVal, so a float result arrives as its bit pattern. A
// plain Return does not touch the value, and an earlier one then stays readable.
bool VMCore::GetReturnValue(int32_t& slValue) const
{
    slValue = int32_t(mulReturnValue);
    return true;
}

// Names are not checked for duplicates. The search takes the first match, so a second serializer
// under the same name is not reached.
bool VMCore::RegisterSerializerForType(const std::string& strTypeName, VMSerializerFunction pSerializer)
{
    mlTypeSerializer.push_back(VMTypeSerializer{strTypeName, pSerializer});
    return true;
}

// Moves the members in class order with no names or count between them, so a load needs the same
// member list as the save. A failure part way leaves the members before it already moved.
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
        // Ordinary values are four plain bytes. A native type's value is a handle, and the
        // serializer registered for the type's name decides what the file holds for it.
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
        // On loading, the old word is not passed on and the serializer starts from 0. The
        // resulting handle is written back to the member in both directions.
        uint32_t ulHandle = file.IsReading() ? 0 : LoadWord(pValue);
        it->mpSerializer(file, ulHandle);
        StoreWord(pValue, ulHandle);
    }
    return true;
}

// --- Translation ----------------------------------------------------------

namespace
{
// The locals and temporaries sizes of a record, as one word. Sizes from
// 0x4003 up hold every offset a symbol can give, so they count as one.
constexpr int32_t kAreaCap = 0x4003;
// Neither marker can be mistaken for sizes: Shape puts at most 0x4003 in each half, so its largest
// value is 0x40034003.
constexpr uint32_t kShapeUnknown = 0xFFFFFFFFu;  // no path reaches the quad
constexpr uint32_t kShapeMixed = 0xFFFFFFFEu;    // paths bring differing sizes
// The cap follows from the 14-bit offset: the last one, 0x3FFF, needs 0x3FFF + 4 = 0x4003 bytes.
// Negative sizes count as empty.
inline int32_t CapArea(int32_t slSize) { return std::clamp(slSize, 0, kAreaCap); }
// A translated operand's area when it lies in the record: its offset is
// then from the start of the locals, which the temporaries follow.
constexpr uint8_t kAreaFrame = 4;
// Locals go in the upper half and temporaries in the lower: 16 and 8 bytes give 0x00100008.
inline uint32_t Shape(int32_t slLocals, int32_t slTemporaries)
{
    return uint32_t(CapArea(slLocals)) << 16 | uint32_t(CapArea(slTemporaries));
}

// Handlers of the interpreter loop, in the order of its address table.
enum Handler : uint16_t
{
    // A plain op's kind equals its opcode, which lets Translate compare kinds with opcodes
    // directly. The 48s in this list are the opcode count, which Run asserts.
    kHOpcode = 0,  // + opcode: operands resolved at translation
    kHUnexpected = 48,
    kHSymbolFault,
    kHJumpFault,
    kHChecked,  // + opcode: operands checked when the quad runs
    kHAddGoto = kHChecked + 48,
    // The comparisons count in the order InfEq, Inf, SupEq, Sup, NEq, Eq, which makes 12 kinds.
    // Sup followed by IfNotZeroGoto is kHCompareBranch + 2 * 3 + 1.
    kHCompareBranch,  // + 2 * integer comparison + (1 when the jump is taken on non-zero)
    kHAddThenCompareBranch = kHCompareBranch + 12,
    kHAddThenAddGoto = kHAddThenCompareBranch + 12,
    kHCompareBranchThenAddAddGoto,  // + as kHCompareBranch: falls through into that op
    kHAddAddThenCompareBranch = kHCompareBranchThenAddAddGoto + 12,
    kHStep = kHAddAddThenCompareBranch + 12,
    // A call with the callee's BeginFunction; a parameter pushed straight
    // before either call.
    kHCallBegin,
    kHParamThenCall,
    // A native call with the NativeGetReturn after it; an argument pushed
    // straight before either.
    kHNativeCallGet,
    kHNativeParamThenCall,
    kHNativeParamThenCallGet,
    // Twins of the plain ops and of the fused ones from kHAddGoto up to
    // kHStep, for ops whose every operand lies in the record: they take
    // each from the record's one base.
    kHRecord,
    // A fused op's twin is found by distance, kHRecordFused + (kind - kHAddGoto), so both groups
    // must keep the same order and have no gaps.
    kHRecordFused = kHRecord + 48,
    kHCount = kHRecordFused + (kHStep - kHAddGoto)
};

// Symbols A, B and C start at operand bytes 0, 2 and 4, low byte first: the bytes 08 80 read as
// 0x8008.
inline uint16_t U16(const VMQuad& quad, int i)
{
    return uint16_t(quad.mubOperand[i] | quad.mubOperand[i + 1] << 8);
}
// Quads are 9 bytes long and their operands follow a one-byte opcode, so the word is usually
// unaligned and has to be copied out.
inline uint32_t U32(const VMQuad& quad, int i)
{
    uint32_t ul;
    std::memcpy(&ul, quad.mubOperand + i, 4);
    return ul;
}

// How many symbol operands (A, B, C) an opcode reads; -1 for none.
int SymbolCount(uint8_t ubOpcode)
{
    // Opcodes whose operands are sizes, targets or a native's index give -1, and Translate then
    // uses one op for both forms. An opcode added with symbols has to be counted here, or its
    // operands are neither resolved nor tested.
    switch (ubOpcode)
    {
    case VMCore::kParam:
    case VMCore::kReturnVal:
    case VMCore::kGetParam:
    case VMCore::kSetParam:
    case VMCore::kGetReturn:
    case VMCore::kNativeParam:
    case VMCore::kNativeGetReturn:
    case VMCore::kIfNotZeroGoto:
    case VMCore::kIfZeroGoto:
    case VMCore::kAffect0ConstantInteger:
    case VMCore::kAffect0ConstantFloat: return 1;
    case VMCore::kAffect0Integer:
    case VMCore::kAffect0Float:
    case VMCore::kAffect1MinusInteger:
    case VMCore::kAffect1MinusFloat:
    case VMCore::kAffect1CastToInteger:
    case VMCore::kAffect1CastToFloat: return 2;
    // The Affect2 opcodes end the range: A takes the result, B and C are the sources.
    default: return ubOpcode >= VMCore::kAffect2IntegerAdd && ubOpcode < VMCore::kOpcodeCount ? 3 : -1;
    }
}

// Sizes each quad runs with, from every way in: a call by name (the
// function's local-area size), a script call (empty areas), the quad after
// a call (the caller's sizes), jumps and falling through; BeginFunction
// sets them anew.
void ComputeShapes(const ClassInformations& info, std::vector<uint32_t>& vectorShape)
{
    // Works to a fixed point: the entries are seeded, and each quad whose shape changes is queued
    // so that its successors hear of it. A shape can only go from unknown to one size pair and
    // from there to mixed, at most two changes a quad, so loops in the code cannot keep this going
    // for ever.
    const uint32_t ulCount = info.GetQuadCount();
    const VMQuad* pQuads = info.GetQuads();
    // One entry more than the code, for the closing Empty quad that falling through can reach.
    vectorShape.assign(size_t(ulCount) + 1, kShapeUnknown);
    std::vector<uint32_t> vectorWork;
    auto join = [&](uint32_t ulAt, uint32_t ulShape) {
        uint32_t& ulHere = vectorShape[ulAt];
        const uint32_t ulJoined = ulHere == kShapeUnknown ? ulShape : ulHere == ulShape ? ulHere : kShapeMixed;
        if (ulJoined != ulHere)
        {
            ulHere = ulJoined;
            vectorWork.push_back(ulAt);
        }
    };
    for (const auto& pFunction : info.mlistFunctions)
        if (pFunction->mulFirstQuad < ulCount)
            join(pFunction->mulFirstQuad, Shape(int32_t(pFunction->mulLocalAreaSize), 0));
    // Call targets are seeded from every Call quad, reached or not. That can only add a shape, and
    // an extra shape costs speed, not correctness.
    for (uint32_t ul = 0; ul < ulCount; ++ul)
        if (pQuads[ul].mubOpcode == VMCore::kCall && U32(pQuads[ul], 0) < ulCount)
            join(U32(pQuads[ul], 0), Shape(0, 0));
    while (!vectorWork.empty())
    {
        const uint32_t ul = vectorWork.back();
        vectorWork.pop_back();
        if (ul == ulCount)
            continue;  // the closing Empty quad
        const VMQuad& quad = pQuads[ul];
        // The quad's own entry keeps the sizes it is entered with; BeginFunction changes only what
        // its successor gets. VM_ENTER compares a record with the entry sizes.
        const uint32_t ulShape = quad.mubOpcode == VMCore::kBeginFunction ? Shape(U16(quad, 0), U16(quad, 2))
                                                                           : vectorShape[ul];
        switch (quad.mubOpcode)
        {
        case VMCore::kEmpty:
        case VMCore::kReturn:
        case VMCore::kReturnVal: break;
        case VMCore::kGoto:
            if (U32(quad, 0) < ulCount)
                join(U32(quad, 0), ulShape);
            break;
        case VMCore::kCall:
            // The callee sizes its own record, so the caller's sizes hold again afterwards. A call
            // to a target outside the code faults and never comes back, so nothing follows it.
            if (U32(quad, 0) < ulCount)
                join(ul + 1, ulShape);
            break;
        case VMCore::kIfNotZeroGoto:
        case VMCore::kIfZeroGoto:
            // A target outside the code adds no path, but the fall-through still does, since the
            // jump faults only when taken.
            if (U32(quad, 4) < ulCount)
                join(U32(quad, 4), ulShape);
            join(ul + 1, ulShape);
            break;
        default:
            // A native call is taken to leave the sizes alone; if it did not, Run compares them
            // again on its return. An opcode out of range faults, so its path ends here.
            if (quad.mubOpcode < VMCore::kOpcodeCount)
                join(ul + 1, ulShape);
            break;
        }
    }
}

// Builds one op per quad at the quad's own index, so that jumps, reports, resume positions and
// return positions can use one number for both. The first pass resolves and tests operands, the
// second fuses neighbours from the end backwards, and the last steps derive the forms for runs
// under a budget. The handlers are label addresses, known only inside Run, and so are handed in.
void Translate(VMProgram& program, const ClassInformations& info, const void* const* ppHandlers)
{
    const uint32_t ulCount = info.GetQuadCount();
    const VMQuad* pQuads = info.GetQuads();
    ComputeShapes(info, program.mvectorShape);
    std::vector<VMOp>& vectorFast = program.mavectorForms[VMProgram::kFast];
    std::vector<VMOp>& vectorChecked = program.mavectorForms[VMProgram::kChecked];
    vectorFast.assign(size_t(ulCount) + 1, VMOp{});
    vectorChecked.assign(size_t(ulCount) + 1, VMOp{});
    std::vector<VMOp> vectorFaults;  // after the code: jumps out of it
    // The handler of each fast op, by kind: identical handlers may share an
    // address, kinds never do.
    std::vector<uint16_t> vectorKind(size_t(ulCount) + 1, kHUnexpected);
    // Fast ops whose every operand lies in the record.
    std::vector<bool> vectorRecord(size_t(ulCount) + 4, false);

    // The closing Empty quad gets an op as well, so that falling off the code lands on a handler.
    for (uint32_t ul = 0; ul <= ulCount; ++ul)
    {
        const VMQuad& quad = pQuads[ul];
        const uint8_t ubOpcode = quad.mubOpcode;
        VMOp op;
        // Bytes 4 to 7 hold the constant of a constant assignment, the offset for GetParam and
        // SetParam, and the target of a conditional jump.
        op.mulWord = U32(quad, 4);
        // An unknown opcode is harmless until it is reached. Its kind stays kHUnexpected, so no
        // neighbour fuses with it.
        if (ubOpcode >= VMCore::kOpcodeCount)
        {
            op.mpHandler = ppHandlers[kHUnexpected];
            vectorFast[ul] = vectorChecked[ul] = op;
            continue;
        }
        op.mpHandler = ppHandlers[kHOpcode + ubOpcode];
        vectorKind[ul] = uint16_t(kHOpcode + ubOpcode);
        switch (ubOpcode)
        {
        case VMCore::kBeginFunction:
            op.mauwSymbol[0] = U16(quad, 0);
            op.mauwSymbol[1] = U16(quad, 2);
            break;
        case VMCore::kNativeCall: op.mulWord = U32(quad, 0); break;
        case VMCore::kGoto:
        case VMCore::kCall:
            op.mulTarget = U32(quad, 0);
            // The whole op becomes a fault here, because this jump is taken whenever it is
            // reached. The bad target moves to mulWord and mulTarget names the quad to report.
            if (op.mulTarget >= ulCount)
            {
                op.mpHandler = ppHandlers[kHJumpFault];
                vectorKind[ul] = kHJumpFault;
                op.mulWord = op.mulTarget;
                op.mulTarget = ul;
            }
            break;
        case VMCore::kIfNotZeroGoto:
        case VMCore::kIfZeroGoto:
            op.mulTarget = op.mulWord;
            // The conditional jump itself must survive, as the path that does not take it is still
            // good. Only its target is sent to a fault op placed after the code: with 10 quads the
            // Empty op is 10 and the first fault op is 11.
            if (op.mulTarget >= ulCount)
            {
                VMOp fault;
                fault.mpHandler = ppHandlers[kHJumpFault];
                fault.mulWord = op.mulTarget;
                fault.mulTarget = ul;
                // The fault op stands for no quad, so it takes nothing from a budget and runs even
                // when the budget is used up.
                fault.mubQuads = 0;
                op.mulTarget = ulCount + 1 + uint32_t(vectorFaults.size());
                vectorFaults.push_back(fault);
            }
            break;
        default: break;
        }
        const int slSymbols = SymbolCount(ubOpcode);
        if (slSymbols < 0)
        {
            vectorFast[ul] = vectorChecked[ul] = op;
            continue;
        }
        // The checked op carries no symbols: its handler reads them from the stored quad and tests
        // them against the areas of the moment.
        VMOp checked = op;
        checked.mpHandler = ppHandlers[kHChecked + ubOpcode];
        vectorChecked[ul] = checked;
        const uint32_t ulShape = program.mvectorShape[ul];
        // Without one known size pair the offsets cannot be settled now, so even the fast form
        // checks this quad when it runs.
        if (ulShape == kShapeUnknown || ulShape == kShapeMixed)
        {
            vectorFast[ul] = checked;
            vectorKind[ul] = uint16_t(kHChecked + ubOpcode);
            continue;
        }
        // Indexed by a symbol's top two bits: static, member, locals, temporaries.
        const int32_t aslSize[4] = {program.mslStaticSize, program.mslHeapSize, int32_t(ulShape >> 16),
                                    int32_t(ulShape & 0xFFFFu)};
        for (int i = 0; i < slSymbols; ++i)
        {
            const uint16_t uwSymbol = U16(quad, 2 * i);
            op.mauwSymbol[i] = uwSymbol;
            op.maubArea[i] = uint8_t(uwSymbol >> 14);
            // This test replaces the one at run time, since the fast handlers make none. An empty
            // area has the limit -4, which no offset meets.
            if (int32_t(uwSymbol & 0x3FFFu) > aslSize[uwSymbol >> 14] - 4)
            {
                // Reported when it runs, as the quad would be.
                op = VMOp{};
                op.mpHandler = ppHandlers[kHSymbolFault];
                vectorKind[ul] = kHSymbolFault;
                op.mulWord = uwSymbol;
                break;
            }
            // A temporary's place in the record is known where the locals'
            // size is exact.
            const uint32_t ulArea = uwSymbol >> 14;
            // With 16 bytes of locals, temporary 0xC004 becomes record offset 16 + 4 = 20. At the
            // cap the true local size may be larger than the shape tells, so a temporary keeps its
            // own area there. The sum is at most 0x4002 + 0x3FFF and fits 16 bits.
            if (ulArea == 2 || (ulArea == 3 && aslSize[2] < kAreaCap))
            {
                op.mauwSymbol[i] = uint16_t((ulArea == 3 ? aslSize[2] : 0) + (uwSymbol & 0x3FFFu));
                op.maubArea[i] = kAreaFrame;
            }
        }
        // The list has room past the code because the twin test below looks as far as three quads
        // ahead.
        if (vectorKind[ul] != kHSymbolFault)
            vectorRecord[ul] = std::all_of(op.maubArea, op.maubArea + slSymbols,
                                           [](uint8_t ubArea) { return ubArea == kAreaFrame; });
        vectorFast[ul] = op;
    }

    // Pairs that loops run every turn become one op. The second quad keeps
    // its own op, so a jump to it still finds it.
    auto is = [&](uint32_t ul, uint16_t uwKind) { return vectorKind[ul] == uwKind; };
    // Only the handler, the quad count and the kind change. The operands stay, and the later quads
    // of a group are read from their own ops.
    auto fuse = [&](uint32_t ul, uint16_t uwKind, uint8_t ubQuads) {
        vectorFast[ul].mpHandler = ppHandlers[uwKind];
        vectorFast[ul].mubQuads = ubQuads;
        vectorKind[ul] = uwKind;
    };
    // Going backwards means the op after this one is already fused, so groups grow out of pairs.
    // The last quad is followed by Empty, which fuses with nothing, so a comparison fused with its
    // branch always has a quad at ul + 2 to look at.
    for (uint32_t ul = ulCount; ul-- > 0;)
    {
        const VMQuad& quad = pQuads[ul];
        const VMQuad& next = pQuads[ul + 1];
        VMOp& op = vectorFast[ul];
        const VMOp& nextOp = vectorFast[ul + 1];
        if (quad.mubOpcode >= VMCore::kAffect2IntegerInfEq && quad.mubOpcode <= VMCore::kAffect2IntegerEq &&
            is(ul, quad.mubOpcode) && (is(ul + 1, VMCore::kIfZeroGoto) || is(ul + 1, VMCore::kIfNotZeroGoto)) &&
            U16(next, 0) == U16(quad, 0) && nextOp.mulTarget < ulCount)
        {
            // The branch must test the very symbol that the comparison writes, and jump inside the
            // code. A comparison at quad 4 with IfZeroGoto 9 at quad 5 becomes op 4 with target 9,
            // going on at 6 otherwise. The handler still stores the result, which later code may
            // read.
            const bool bNonZero = next.mubOpcode == VMCore::kIfNotZeroGoto;
            op.mulTarget = nextOp.mulTarget;
            fuse(ul, uint16_t(kHCompareBranch + 2 * (quad.mubOpcode - VMCore::kAffect2IntegerInfEq) + bNonZero), 2);
        }
        else if (is(ul, VMCore::kAffect2IntegerAdd) && is(ul + 1, VMCore::kGoto))
        {
            // A Goto out of range has the kind kHJumpFault, so the target copied here lies in the
            // code.
            op.mulTarget = nextOp.mulTarget;
            fuse(ul, kHAddGoto, 2);
        }
        else if (is(ul, VMCore::kAffect2IntegerAdd))
        {
            // The op after it does the rest, from its own fields.
            for (uint16_t uw = 0; uw < 12; ++uw)
            {
                // When the test after the addition also runs on into a loop body, the group uses
                // its plain test: the handler goes to the comparison and branch alone. Both kinds
                // count 2 quads, which makes 3 with the addition.
                if (is(ul + 1, uint16_t(kHCompareBranch + uw)) || is(ul + 1, uint16_t(kHCompareBranchThenAddAddGoto + uw)))
                    fuse(ul, uint16_t(kHAddThenCompareBranch + uw), uint8_t(1 + nextOp.mubQuads));
                else if (is(ul + 1, uint16_t(kHAddThenCompareBranch + uw)))
                    fuse(ul, uint16_t(kHAddAddThenCompareBranch + uw), uint8_t(1 + nextOp.mubQuads));
            }
            // Addition, addition, Goto: 1 + 2 quads.
            if (is(ul + 1, kHAddGoto))
                fuse(ul, kHAddThenAddGoto, uint8_t(1 + nextOp.mubQuads));
        }
        // A loop whose test leads into its body's last two quads: the test
        // goes on there without a dispatch.
        for (uint16_t uw = 0; uw < 12; ++uw)
            if (is(ul, uint16_t(kHCompareBranch + uw)) && is(ul + 2, kHAddThenAddGoto))
                fuse(ul, uint16_t(kHCompareBranchThenAddAddGoto + uw), 2);

        // Calls: the callee's sizes ride on the Call op, which then enters
        // the quad after its BeginFunction. That quad keeps its own op for
        // every other way in. A plain Call's sizes are 0.
        if (is(ul, VMCore::kCall) && is(op.mulTarget, VMCore::kBeginFunction))
        {
            // A Call to quad 20 holding BeginFunction with sizes 16 and 8 becomes an op that opens
            // the record with 16 and 8 and enters at 21. It counts as 2 quads, one of them the
            // callee's.
            op.mauwSymbol[0] = vectorFast[op.mulTarget].mauwSymbol[0];
            op.mauwSymbol[1] = vectorFast[op.mulTarget].mauwSymbol[1];
            op.mulTarget += 1;
            fuse(ul, kHCallBegin, 2);
        }
        else if (is(ul, VMCore::kParam) && (is(ul + 1, VMCore::kCall) || is(ul + 1, kHCallBegin)))
            fuse(ul, kHParamThenCall, uint8_t(1 + nextOp.mubQuads));
        // The result's symbol rides on the NativeCall op.
        else if (is(ul, VMCore::kNativeCall) && is(ul + 1, VMCore::kNativeGetReturn))
        {
            // The symbol was resolved with the NativeGetReturn quad's own shape, and the handler
            // turns it into an address only after the native has returned.
            op.mauwSymbol[0] = nextOp.mauwSymbol[0];
            op.maubArea[0] = nextOp.maubArea[0];
            fuse(ul, kHNativeCallGet, 2);
        }
        else if (is(ul, VMCore::kNativeParam) && is(ul + 1, VMCore::kNativeCall))
            fuse(ul, kHNativeParamThenCall, uint8_t(1 + nextOp.mubQuads));
        else if (is(ul, VMCore::kNativeParam) && is(ul + 1, kHNativeCallGet))
            fuse(ul, kHNativeParamThenCallGet, uint8_t(1 + nextOp.mubQuads));

        // The record twin, where every op this one does the work of has
        // all its operands in the record.
        const uint16_t uwKind = vectorKind[ul];
        // A twin reads its operands as record offsets without looking at the area, so each
        // addition it goes through must qualify as well. A test that runs into two additions looks
        // at ul + 2 and ul + 3, past the branch at ul + 1; the branch needs no look, as it reads
        // the comparison's own A.
        bool bTwin = vectorRecord[ul];
        if (uwKind < VMCore::kOpcodeCount)
            bTwin = bTwin && SymbolCount(uint8_t(uwKind)) > 0;
        else if (uwKind >= kHAddGoto && uwKind < kHStep)
        {
            if (uwKind >= kHCompareBranchThenAddAddGoto && uwKind < kHCompareBranchThenAddAddGoto + 12)
                bTwin = bTwin && vectorRecord[ul + 2] && vectorRecord[ul + 3];
            else if (uwKind >= kHAddAddThenCompareBranch && uwKind < kHAddAddThenCompareBranch + 12)
                bTwin = bTwin && vectorRecord[ul + 1] && vectorRecord[ul + 2];
            else if (uwKind == kHAddThenAddGoto ||
                     (uwKind >= kHAddThenCompareBranch && uwKind < kHAddThenCompareBranch + 12))
                bTwin = bTwin && vectorRecord[ul + 1];
        }
        else
            bTwin = false;
        // The kind stays that of the ordinary op, so the fusion of earlier quads does not need to
        // know about twins.
        if (bTwin)
            op.mpHandler = ppHandlers[uwKind < VMCore::kOpcodeCount ? kHRecord + uwKind
                                                                   : kHRecordFused + (uwKind - kHAddGoto)];
    }

    // Both forms get the fault ops at the same indexes, because the jump targets in them are the
    // same numbers. This has to come before the stepped form is copied.
    vectorFast.insert(vectorFast.end(), vectorFaults.begin(), vectorFaults.end());
    vectorChecked.insert(vectorChecked.end(), vectorFaults.begin(), vectorFaults.end());
    std::vector<VMOp>& vectorStepped = program.mavectorForms[VMProgram::kFastStepped];
    vectorStepped = vectorFast;
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        const uint16_t uwKind = vectorKind[ul];
        if (uwKind >= kHCompareBranchThenAddAddGoto && uwKind < kHCompareBranchThenAddAddGoto + 12)
        {
            // The joined test counts only its own 2 quads and would go into the body without
            // passing Step. Under a budget the plain test runs instead, and the body is counted as
            // an op of its own.
            const uint16_t uwAlone = uint16_t(kHCompareBranch + (uwKind - kHCompareBranchThenAddAddGoto));
            const bool bTwin = vectorFast[ul].mpHandler == ppHandlers[kHRecordFused + (uwKind - kHAddGoto)];
            vectorStepped[ul].mpHandler = ppHandlers[bTwin ? kHRecordFused + (uwAlone - kHAddGoto) : uwAlone];
        }
        // A native may leave the run to go on elsewhere, past quads these
        // ops would have counted.
        if (uwKind == kHNativeCallGet || uwKind == kHNativeParamThenCall || uwKind == kHNativeParamThenCallGet)
        {
            // The stored opcode gives back the plain NativeCall or NativeParam, and the quads
            // after it run from their own ops.
            vectorStepped[ul].mpHandler = ppHandlers[kHOpcode + pQuads[ul].mubOpcode];
            vectorStepped[ul].mubQuads = 1;
        }
    }
    // Counted forms: every op goes through the step handler first, which
    // counts the quads of the op that does the work.
    for (int32_t sl : {VMProgram::kFast, VMProgram::kChecked})
    {
        // A counted form sits two places after its uncounted one, an order the form indexes must
        // keep. Targets and quad counts are copied, so only the handler differs.
        std::vector<VMOp>& vectorCounted = program.mavectorForms[sl + 2];
        vectorCounted = program.mavectorForms[sl == VMProgram::kFast ? VMProgram::kFastStepped : sl];
        for (VMOp& op : vectorCounted)
            op.mpHandler = ppHandlers[kHStep];
    }
}
}  // namespace

// Translates a class the first time a machine runs it. The handler addresses come from a static
// table in Run, so other machines can use the same program; the sizes stored with it tell them
// whether the fast form fits.
const VMProgram& VMCore::ProgramOf(ClassInformations& info, const void* const* ppHandlers)
{
    if (!info.mpProgram)
    {
        // Translated for this machine's static and member areas; a machine
        // whose areas differ runs the checked form.
        auto pProgram = std::make_shared<VMProgram>();
        pProgram->mslStaticSize = CapArea(mStaticArea.Size());
        pProgram->mslHeapSize = CapArea(mHeap.Size());
        Translate(*pProgram, info, ppHandlers);
        info.mpProgram = std::move(pProgram);
    }
    return *info.mpProgram;
}

// Takes the stacks back to what they were when the run began. The entry depth includes the run's
// own record, which goes too: with an entry depth of 3 and a fault at depth 5, records 5, 4 and 3
// are closed and 2 remain. Pending parameters are cut back but never extended.
void VMCore::CloseRun(int32_t slEntryDepth, int32_t slEntryNativeTop, int32_t slEntryPending)
{
    while (mStack.GetDepth() >= slEntryDepth && mStack.GetDepth() > 0)
        mStack.DeleteActivationRecord();
    mNativeStack.mslTop = slEntryNativeTop;
    mNativeStack.mbUnderflow = false;
    if (mStack.GetPendingParameters().Size() > slEntryPending)
        mStack.GetPendingParameters().Resize(slEntryPending, true);
    mulPosition = kReturnToHost;
}

// Closes a suspended run with the figures Run saved when it stopped; without one it does nothing.
void VMCore::AbandonSuspendedRun()
{
    if (!mbSuspended)
        return;
    mbSuspended = false;
    CloseRun(mslSuspendedDepth, mslSuspendedNativeTop, mslSuspendedPending);
}

// --- Interpreter ----------------------------------------------------------

#define VM_OPCODES(X)                                                                                                \
    X(Empty) X(Nop) X(Param) X(BeginFunction) X(EndFunction) X(Call) X(Return) X(ReturnVal) X(GetParam) X(SetParam) \
    X(GetReturn) X(NativeParam) X(NativeCall) X(NativeGetReturn) X(Goto) X(IfNotZeroGoto) X(IfZeroGoto)              \
    X(Affect0Integer) X(Affect0Float) X(Affect0ConstantInteger) X(Affect0ConstantFloat) X(Affect1MinusInteger)       \
    X(Affect1MinusFloat) X(Affect1CastToInteger) X(Affect1CastToFloat) X(Affect2IntegerAdd) X(Affect2IntegerSub)     \
    X(Affect2IntegerMult) X(Affect2IntegerDiv) X(Affect2IntegerArithmeticOr) X(Affect2IntegerArithmeticAnd)          \
    X(Affect2IntegerArithmeticXor) X(Affect2FloatAdd) X(Affect2FloatSub) X(Affect2FloatMult) X(Affect2FloatDiv)      \
    X(Affect2IntegerInfEq) X(Affect2IntegerInf) X(Affect2IntegerSupEq) X(Affect2IntegerSup) X(Affect2IntegerNEq)     \
    X(Affect2IntegerEq) X(Affect2FloatInfEq) X(Affect2FloatInf) X(Affect2FloatSupEq) X(Affect2FloatSup)             \
    X(Affect2FloatNEq) X(Affect2FloatEq)
// The order is that of the integer comparison opcodes, because Translate uses an opcode's distance
// from Affect2IntegerInfEq as an index. Each entry gives the label for a jump on zero first, then
// the one on non-zero.
#define VM_COMPARES(X) X(InfEq, <=) X(Inf, <) X(SupEq, >=) X(Sup, >) X(NEq, !=) X(Eq, ==)

// Runs from mulPosition in the current record and answers true once the record it started with
// returns to the host. False means a fault, which has been reported and unwound, or a budget that
// ran out. There is no central loop: each handler ends by jumping to the next op's handler through
// GNU label addresses. The run may be nested inside a native called by another Run of this
// machine.
bool VMCore::Run()
{
#define VM_FAST_ADDRESS(name) &&F_##name,
#define VM_CHECKED_ADDRESS(name) &&C_##name,
#define VM_COMPARE_ADDRESS(name, op) &&CB_##name##_Z, &&CB_##name##_NZ,
#define VM_ADD_COMPARE_ADDRESS(name, op) &&ACB_##name##_Z, &&ACB_##name##_NZ,
#define VM_COMPARE_ADD_ADDRESS(name, op) &&CBA_##name##_Z, &&CBA_##name##_NZ,
#define VM_ADD_ADD_COMPARE_ADDRESS(name, op) &&AACB_##name##_Z, &&AACB_##name##_NZ,
#define VM_RECORD_ADDRESS(name) &&R_##name,
#define VM_RECORD_COMPARE_ADDRESS(name, op) &&RCB_##name##_Z, &&RCB_##name##_NZ,
#define VM_RECORD_ADD_COMPARE_ADDRESS(name, op) &&RACB_##name##_Z, &&RACB_##name##_NZ,
#define VM_RECORD_COMPARE_ADD_ADDRESS(name, op) &&RCBA_##name##_Z, &&RCBA_##name##_NZ,
#define VM_RECORD_ADD_ADD_COMPARE_ADDRESS(name, op) &&RAACB_##name##_Z, &&RAACB_##name##_NZ,
    // The order must follow the Handler list entry by entry. A call fused with BeginFunction
    // shares the plain Call's label, since that handler takes the new record's sizes from the op
    // in both cases.
    static const void* const kHandlers[kHCount] = {
        VM_OPCODES(VM_FAST_ADDRESS) &&Unexpected, &&SymbolFaultOp, &&JumpFaultOp,
        VM_OPCODES(VM_CHECKED_ADDRESS) &&AddGoto, VM_COMPARES(VM_COMPARE_ADDRESS)
        VM_COMPARES(VM_ADD_COMPARE_ADDRESS) &&AddThenAddGoto, VM_COMPARES(VM_COMPARE_ADD_ADDRESS)
        VM_COMPARES(VM_ADD_ADD_COMPARE_ADDRESS) &&Step, &&C_Call, &&ParamThenCall,
        &&NativeCallGet, &&NativeParamThenCall, &&NativeParamThenCallGet,
        VM_OPCODES(VM_RECORD_ADDRESS) &&RAddGoto, VM_COMPARES(VM_RECORD_COMPARE_ADDRESS)
        VM_COMPARES(VM_RECORD_ADD_COMPARE_ADDRESS) &&RAddThenAddGoto, VM_COMPARES(VM_RECORD_COMPARE_ADD_ADDRESS)
        VM_COMPARES(VM_RECORD_ADD_ADD_COMPARE_ADDRESS)};
#undef VM_COMPARE_ADD_ADDRESS
#undef VM_ADD_ADD_COMPARE_ADDRESS
#undef VM_RECORD_ADDRESS
#undef VM_RECORD_COMPARE_ADDRESS
#undef VM_RECORD_ADD_COMPARE_ADDRESS
#undef VM_RECORD_COMPARE_ADD_ADDRESS
#undef VM_RECORD_ADD_ADD_COMPARE_ADDRESS
#undef VM_FAST_ADDRESS
#undef VM_CHECKED_ADDRESS
#undef VM_COMPARE_ADDRESS
#undef VM_ADD_COMPARE_ADDRESS
    static_assert(kOpcodeCount == 48);
    // Finds a missing or surplus entry, but not two that are swapped.
    static_assert(sizeof(kHandlers) / sizeof(kHandlers[0]) == kHCount);

    // What a faulted run gives back, so that the host's next call starts clean.
    int32_t slEntryDepth = mStack.GetDepth();
    int32_t slEntryNativeTop = mNativeStack.mslTop;
    int32_t slEntryPending = mStack.GetPendingParameters().Size();
    // The stack may have grown since the suspended run began, so its original figures are used: a
    // fault later on must close all of its records, not just the top one.
    if (mbSuspended)
    {
        mbSuspended = false;
        slEntryDepth = mslSuspendedDepth;
        slEntryNativeTop = mslSuspendedNativeTop;
        slEntryPending = mslSuspendedPending;
    }
    // A position equal to the quad count is let through, as the closing Empty quad stands there
    // and reports itself. The parked position kReturnToHost is refused.
    if (!mpClass || mStack.GetDepth() == 0 || mulPosition > mpClass->GetQuadCount())
    {
        KWError(false, "VMCore", __LINE__, "VMCore::Run: Nothing to run.\n");
        return false;
    }
    // A budget bounds the outermost run only: a native that runs script code
    // runs it whole.
    const bool bCounted = mbBudget && mslRunNesting == 0;
    // Each way out below takes this back; a missed one would make later runs count as nested and
    // ignore their budget.
    ++mslRunNesting;
    // Marks the op pointers saved in caller records by earlier runs as out of date.
    ++mullGeneration;

    // The run's state lives in locals so that stores into script memory,
    // which may alias anything, do not force it back to memory.
    ClassInformations* pClass = mpClass;
    const VMProgram* pProgram = &ProgramOf(*pClass, kHandlers);
    const VMQuad* pCode = pClass->GetQuads();
    uint32_t ulCount = pClass->GetQuadCount();
    bool bAreasMatch = false;
    const VMOp* pOps = nullptr;      // the form being run
    const VMOp* pRealOps = nullptr;  // under a budget, the form that does the work
    const VMOp* pOp = nullptr;
    VMActivationRecord* pRecord = nullptr;
    VMActivationRecord* pNativeCaller = nullptr;  // the record that called a native
    // Each area's base less its symbols' area bits, so that base plus
    // symbol is the value's address.
    uintptr_t auBias[kAreaFrame + 1];
    uint8_t* pFrame = nullptr;  // the record's locals, then its temporaries
    int32_t aslLimit[4];  // last offset at which a 4-byte value fits
    uint64_t ullOps = 0;
    uint32_t ulFault = 0;
    uint32_t ulPos = mulPosition;
    uint8_t *pA, *pB, *pC;
    bool bGetReturn = false;  // the native call stores its result too
    int32_t slStaticLimit = 0, slHeapLimit = 0;  // the areas' limits when a native was called

    // Calls, returns and BeginFunction change the record's areas only; a
    // native may change any.
#define VM_RECORD()                                                           \
    do                                                                        \
    {                                                                         \
        pRecord = mStack.GetCurrentActivationRecord();                        \
        pFrame = pRecord->mFrame.Data();                                      \
        auBias[2] = uintptr_t(pFrame) - kAreaLocal;                           \
        aslLimit[2] = pRecord->mslLocalSize - 4;                              \
        auBias[3] = uintptr_t(pRecord->Temporaries()) - kAreaTemporary;       \
        aslLimit[3] = pRecord->mslTemporarySize - 4;                          \
        auBias[kAreaFrame] = uintptr_t(pFrame);                               \
    } while (0)
// Subtracting the area bits once here saves masking them for each operand: for local symbol
// 0x8008, (locals - 0x8000) + 0x8008 is locals + 8. Static symbols have no area bits, so their
// bias is the base itself.
#define VM_AREAS()                                                            \
    do                                                                        \
    {                                                                         \
        auBias[0] = uintptr_t(mStaticArea.Data());                            \
        aslLimit[0] = mStaticArea.Size() - 4;                                 \
        auBias[1] = uintptr_t(mHeap.Data()) - kAreaMember;                    \
        aslLimit[1] = mHeap.Size() - 4;                                       \
        VM_RECORD();                                                          \
    } while (0)
// Both sides are capped, so areas that differ only beyond the reach of a symbol still count as
// equal.
#define VM_SIZES()                                                                            \
    bAreasMatch = pProgram->mslStaticSize == CapArea(mStaticArea.Size()) &&                  \
                  pProgram->mslHeapSize == CapArea(mHeap.Size())
    // Entering code with a record whose sizes the translation did not
    // assume: that record runs the checked form until it closes.
#define VM_ENTER(ulAt)                                                                                              \
    do                                                                                                              \
    {                                                                                                               \
        const uint32_t ulShape_ = pProgram->mvectorShape[ulAt];                                                     \
        const bool bFast_ = bAreasMatch && (ulShape_ == kShapeMixed ||                                              \
                                            ulShape_ == Shape(pRecord->mslLocalSize, pRecord->mslTemporarySize)); \
        pRealOps = pProgram->mavectorForms[!bFast_ ? VMProgram::kChecked : bCounted ? VMProgram::kFastStepped         \
                                                                                    : VMProgram::kFast].data();      \
        pOps = bCounted ? pProgram->mavectorForms[bFast_ ? VMProgram::kFastCounted : VMProgram::kCheckedCounted].data() \
                        : pRealOps;                                                                                 \
        pOp = pOps + (ulAt);                                                                                        \
        goto* pOp->mpHandler;                                                                                       \
    } while (0)
#define VM_DISPATCH() goto* pOp->mpHandler
#define VM_NEXT()      \
    do                 \
    {                  \
        ++pOp;         \
        VM_DISPATCH(); \
    } while (0)
// The target is an index into the form being run, so a jump never changes form. It may also be the
// index of a fault op after the code.
#define VM_JUMP()                          \
    do                                     \
    {                                      \
        pOp = pOps + pOp->mulTarget;       \
        VM_DISPATCH();                     \
    } while (0)
// No test is made here; the translation tested the offset against the sizes that VM_ENTER
// compared.
#define VM_FAST(pDest, i)                                                        \
    do                                                                           \
    {                                                                            \
        const uint32_t ulSymbol_ = pOp->mauwSymbol[i];                           \
        pDest = reinterpret_cast<uint8_t*>(auBias[pOp->maubArea[i]] + ulSymbol_); \
    } while (0)
    // An operand of a record twin: an offset from the locals' start.
#define VM_FRAME(pDest, i) pDest = pFrame + pOp->mauwSymbol[i]
    // The checked form decodes the quad as stored and tests the offset.
#define VM_CHECK(pDest, ubShift)                                              \
    do                                                                        \
    {                                                                         \
        ulFault = uint32_t(ullOps >> (ubShift)) & 0xFFFFu;                    \
        const int32_t slOffset_ = int32_t(ulFault & 0x3FFFu);                 \
        if (slOffset_ > aslLimit[ulFault >> 14])                              \
            goto SymbolFault;                                                 \
        pDest = reinterpret_cast<uint8_t*>(auBias[ulFault >> 14] + ulFault);  \
    } while (0)
// The op's index is the quad's index. The eight operand bytes load as one little-endian number, so
// shifts of 0, 16 and 32 bring out symbols A, B and C.
#define VM_DECODE() std::memcpy(&ullOps, pCode[pOp - pOps].mubOperand, 8)
    // Each handler with symbols has its checked entry, its record entry
    // and then its fast entry, which falls into the shared work.
#define VM_OP0(name) \
    C_##name:        \
    R_##name:        \
    F_##name:
#define VM_OP1(name)     \
    C_##name:            \
    VM_DECODE();         \
    VM_CHECK(pA, 0);     \
    goto B_##name;       \
    R_##name:            \
    VM_FRAME(pA, 0);     \
    goto B_##name;       \
    F_##name:            \
    VM_FAST(pA, 0);      \
    B_##name:
#define VM_OP2(name)     \
    C_##name:            \
    VM_DECODE();         \
    VM_CHECK(pA, 0);     \
    VM_CHECK(pB, 16);    \
    goto B_##name;       \
    R_##name:            \
    VM_FRAME(pA, 0);     \
    VM_FRAME(pB, 1);     \
    goto B_##name;       \
    F_##name:            \
    VM_FAST(pA, 0);      \
    VM_FAST(pB, 1);      \
    B_##name:
#define VM_OP3(name)     \
    C_##name:            \
    VM_DECODE();         \
    VM_CHECK(pA, 0);     \
    VM_CHECK(pB, 16);    \
    VM_CHECK(pC, 32);    \
    goto B_##name;       \
    R_##name:            \
    VM_FRAME(pA, 0);     \
    VM_FRAME(pB, 1);     \
    VM_FRAME(pC, 2);     \
    goto B_##name;       \
    F_##name:            \
    VM_FAST(pA, 0);      \
    VM_FAST(pB, 1);      \
    VM_FAST(pC, 2);      \
    B_##name:
// Both sources are read before the store, so A may be the same symbol as B or C. Unsigned
// arithmetic makes overflow wrap: 0x7FFFFFFF + 1 gives 0x80000000.
#define VM_INTEGER2(name, expr)          \
    VM_OP3(name)                         \
    {                                    \
        const uint32_t b = LoadWord(pB); \
        const uint32_t c = LoadWord(pC); \
        StoreWord(pA, (expr));           \
        VM_NEXT();                       \
    }
// The words are compared as signed numbers and leave the integer 1 or 0, not a float.
#define VM_SIGNED2(name, expr)                   \
    VM_OP3(name)                                 \
    {                                            \
        const int32_t b = int32_t(LoadWord(pB)); \
        const int32_t c = int32_t(LoadWord(pC)); \
        StoreWord(pA, (expr) ? 1u : 0u);         \
        VM_NEXT();                               \
    }
// Results follow float arithmetic, and a zero divisor does not stop the run as it does for
// integers.
#define VM_FLOAT2(name, expr)          \
    VM_OP3(name)                       \
    {                                  \
        const float b = LoadFloat(pB); \
        const float c = LoadFloat(pC); \
        StoreFloat(pA, (expr));        \
        VM_NEXT();                     \
    }
// With a NaN on either side each of these tests is false except NEq, which is written as the
// negation of equality and gives 1.0f.
#define VM_FLOATTEST2(name, expr)       \
    VM_OP3(name)                        \
    {                                   \
        const float b = LoadFloat(pB);  \
        const float c = LoadFloat(pC);  \
        StoreWord(pA, FloatFlag(expr)); \
        VM_NEXT();                      \
    }

    VM_AREAS();
    VM_SIZES();
    // Comes last because it needs the record and the size comparison set up above. From here
    // control moves only between handlers.
    VM_ENTER(ulPos);

VM_OP0(Empty)
    KWError(false, "VMCore", __LINE__, "VMCore::Empty: Operation not allowed.\n");
    // A run that falls off the end of the code also arrives here, at the index equal to the quad
    // count.
    goto AbortHere;
VM_OP0(Nop)
    VM_NEXT();
// Tests for room before appending, so the pending area never passes its limit. Run closes the
// excess again if the run faults.
#define VM_PARAM()                                                 \
    do                                                             \
    {                                                              \
        VMArray& pending_ = mStack.GetPendingParameters();         \
        if (pending_.Size() > VMStack::kMaxPendingBytes - 4)       \
            goto PendingFault;                                     \
        pending_.Append(pA, 4);                                    \
    } while (0)
VM_OP1(Param)
    VM_PARAM();
    VM_NEXT();
ParamThenCall:
    VM_FAST(pA, 0);
    VM_PARAM();
    // pOp must stand on the Call op before going there, as both the return position and the target
    // are taken from it.
    ++pOp;
    goto F_Call;
#undef VM_PARAM
VM_OP0(BeginFunction)
    pRecord->SizeAreas(int32_t(pOp->mauwSymbol[0]), int32_t(pOp->mauwSymbol[1]));
    // The areas were just given new sizes, so bases and limits are taken again. The form stays
    // right, because the shape of the next quad was computed from these same sizes.
    VM_RECORD();
    VM_NEXT();
VM_OP0(EndFunction)
    KWError(false, "VMCore", __LINE__, "VMCore::EndFunction: Operation not allowed (add a Return !!!).\n");
    // The report does not end the run; the next quad follows.
    VM_NEXT();
VM_OP0(Call)
    // The target was checked at translation; its translation expects the
    // empty areas of a new record, whichever form runs it. A call fused
    // with its callee's BeginFunction sizes the areas as that would, zero-
    // filled, and goes on after it.
    pRecord->mpResumeOps = pOps;
    // Saved together with the generation, these let Return go straight back to the caller's form
    // without comparing sizes again.
    pRecord->mpResumeRealOps = pRealOps;
    pRecord->mullResumeGeneration = mullGeneration;
    // The return position is the quad after the Call even for a fused one, whose second quad is
    // the callee's BeginFunction and not the next quad here.
    if (!mStack.NewActivationRecord(uint32_t(pOp - pOps) + 1, int32_t(pOp->mauwSymbol[0]),
                                    int32_t(pOp->mauwSymbol[1])))
        goto DepthFault;
    VM_RECORD();
    VM_JUMP();
VM_OP1(ReturnVal)
    mulReturnValue = LoadWord(pA);
    // The value goes to the host through the machine and to script code through the calling
    // record, where GetReturn reads it. Both happen before the record that pA may point into is
    // closed.
    if (VMActivationRecord* pCaller = pRecord->mpCaller)
        pCaller->mulReturnValue = mulReturnValue;
    goto B_Return;
VM_OP0(Return)
B_Return:
    ulPos = mStack.DeleteActivationRecord();
    // Ends this run only. When a native started it, the outer run continues once that native
    // returns.
    if (ulPos == kReturnToHost)
        goto Finished;
    // A native that rebound the machine may leave a caller whose return
    // position lies past the new class's code.
    if (ulPos > ulCount)
        goto ReturnFault;
    VM_RECORD();
    // An equal generation means that no native has returned and no other run has begun since the
    // call, so the saved form still fits. Otherwise the form is chosen anew from the record's
    // sizes.
    if (pRecord->mullResumeGeneration == mullGeneration && pRecord->mpResumeOps)
    {
        pOps = pRecord->mpResumeOps;
        pRealOps = pRecord->mpResumeRealOps;
        pOp = pOps + ulPos;
        VM_DISPATCH();
    }
    VM_ENTER(ulPos);
VM_OP1(GetParam)
    ulFault = pOp->mulWord;
    // Compared as signed 64-bit numbers: without parameters the limit is -4 and every offset
    // fails, and an offset such as 0xFFFFFFFF stays large instead of turning negative.
    if (int64_t(ulFault) > int64_t(pRecord->mParameters.Size()) - 4)
        goto ParameterFault;
    StoreWord(pA, LoadWord(pRecord->mParameters.GetPtr(int32_t(ulFault))));
    VM_NEXT();
VM_OP1(SetParam)
    ulFault = pOp->mulWord;
    if (int64_t(ulFault) > int64_t(pRecord->mParameters.Size()) - 4)
        goto ParameterFault;
    StoreWord(pRecord->mParameters.GetPtr(int32_t(ulFault)), LoadWord(pA));
    VM_NEXT();
// Reads what the latest callee's ReturnVal left in this record. A callee that ended with a plain
// Return leaves the earlier value there.
VM_OP1(GetReturn)
    StoreWord(pA, pRecord->mulReturnValue);
    VM_NEXT();
VM_OP1(NativeParam)
    if (!mNativeStack.Push(LoadWord(pA)))
        goto NativeStackFault;
    VM_NEXT();
NativeParamThenCallGet:
    // Pushes its own argument, then steps onto the NativeCall op, which holds both the function's
    // index and the symbol for the result.
    VM_FAST(pA, 0);
    if (!mNativeStack.Push(LoadWord(pA)))
        goto NativeStackFault;
    ++pOp;
NativeCallGet:
    bGetReturn = true;
    goto B_NativeCall;
NativeParamThenCall:
    VM_FAST(pA, 0);
    if (!mNativeStack.Push(LoadWord(pA)))
        goto NativeStackFault;
    ++pOp;
VM_OP0(NativeCall)
    bGetReturn = false;
B_NativeCall:
    ulFault = pOp->mulWord;
    // Tested at each call and not at translation, because the table is shared by the machines and
    // can be set up or freed after the class was translated. A negative count is taken as 0.
    if (!mparrayNativeFunctions || ulFault >= uint32_t(std::max(mslNativeFunctionsCount, 0)) ||
        !mparrayNativeFunctions[ulFault])
        goto NativeIndexFault;
    // A native may run script code on this very machine, or rebind it:
    // everything cached is taken afresh when it returns.
    ulPos = uint32_t(pOp - pOps);
    // Published before the call so that the machine's fields show the calling quad while the
    // native runs.
    mulPosition = ulPos;
    mpCurrentQuad = pCode + ulPos;
    // Cleared first, so that a mark left by an earlier native is not charged to this one.
    mNativeStack.mbUnderflow = false;
    pNativeCaller = pRecord;
    // Kept to tell, after the native returns, whether the static or member area changed size.
    slStaticLimit = aslLimit[0];
    slHeapLimit = aslLimit[1];
    // Stored after the native returns, so natives called by script code that it ran itself do not
    // disturb this result.
    mulNativeResult = uint32_t(mparrayNativeFunctions[ulFault](&mNativeStack));
    // Caller records saved op pointers before the native ran; they must now choose their form
    // again when they are returned to.
    ++mullGeneration;
    if (mNativeStack.mbUnderflow)
    {
        mNativeStack.mbUnderflow = false;
        goto NativeUnderflowFault;
    }
    // The native may have unbound the class, closed this run's record or bound a class with less
    // code. This test comes before the areas are taken, as that needs an open record.
    if (!mpClass || mStack.GetDepth() < slEntryDepth || ulPos >= mpClass->GetQuadCount())
        goto NativeUnboundFault;
    VM_AREAS();
    // The common case: same class and same record, with nothing to look up again unless an area
    // changed size.
    if (mpClass == pClass && pRecord == pNativeCaller)
    {
        // The record is as it was: while the areas still match as they did,
        // the form being run stays right.
        // Only the static and member sizes decide whether they match.
        const bool bMatched = bAreasMatch;
        if (aslLimit[0] != slStaticLimit || aslLimit[1] != slHeapLimit)
            VM_SIZES();
        if (bAreasMatch == bMatched)
        {
            if (!bGetReturn)
                VM_NEXT();
            // The NativeGetReturn after it, through the areas as they are now.
            VM_FAST(pA, 0);
            // The address comes from the bases taken after the call, since the native may have
            // resized the area that holds the symbol.
            StoreWord(pA, mulNativeResult);
            // Passes both the NativeCall and the NativeGetReturn done here.
            pOp += 2;
            VM_DISPATCH();
        }
    }
    else
    {
        // The machine now runs another class or another record, and goes on at the same quad index
        // in whatever code is bound.
        pClass = mpClass;
        pProgram = &ProgramOf(*pClass, kHandlers);
        pCode = pClass->GetQuads();
        ulCount = pClass->GetQuadCount();
        VM_SIZES();
    }
    // Where a fused op has not stored its result yet, the quad entered here is the NativeGetReturn
    // itself, which does so.
    VM_ENTER(ulPos + 1);
VM_OP1(NativeGetReturn)
    StoreWord(pA, mulNativeResult);
    VM_NEXT();
VM_OP0(Goto)
    VM_JUMP();
// Any set bit counts as non-zero, so the integer 1 and 1.0f both take the jump, and so does -0.0f,
// whose word is 0x80000000.
VM_OP1(IfNotZeroGoto)
    if (LoadWord(pA) != 0)
        VM_JUMP();
    VM_NEXT();
VM_OP1(IfZeroGoto)
    if (LoadWord(pA) == 0)
        VM_JUMP();
    VM_NEXT();
VM_OP2(Affect0Integer)
    StoreWord(pA, LoadWord(pB));
    VM_NEXT();
// Moved as a word, which keeps every bit pattern as it is, NaNs included.
VM_OP2(Affect0Float)
    StoreWord(pA, LoadWord(pB));
    VM_NEXT();
VM_OP1(Affect0ConstantInteger)
    StoreWord(pA, pOp->mulWord);
    VM_NEXT();
VM_OP1(Affect0ConstantFloat)
    StoreWord(pA, pOp->mulWord);
    VM_NEXT();
// Negating in unsigned arithmetic has no overflow: 0x80000000 stays 0x80000000.
VM_OP2(Affect1MinusInteger)
    StoreWord(pA, 0u - LoadWord(pB));
    VM_NEXT();
// Flipping the sign bit turns 0.0f into -0.0f, which subtracting from 0 would not.
VM_OP2(Affect1MinusFloat)
    StoreWord(pA, LoadWord(pB) ^ 0x80000000u);
    VM_NEXT();
VM_OP2(Affect1CastToInteger)
{
    // The fraction is cut off towards zero, so -3.7 gives -3, while 3000000000.0 is out of range.
    // The upper test is strict because 2147483648.0f itself does not fit.
    const float f = LoadFloat(pB);
    // NaN fails both tests and, like anything out of range, gives INT_MIN.
    const int32_t sl = f >= -2147483648.0f && f < 2147483648.0f ? int32_t(f) : INT32_MIN;
    StoreWord(pA, uint32_t(sl));
    VM_NEXT();
}
// Integers beyond 24 bits may be rounded: 16777217 becomes 16777216.0f.
VM_OP2(Affect1CastToFloat)
    StoreFloat(pA, float(int32_t(LoadWord(pB))));
    VM_NEXT();
VM_INTEGER2(Affect2IntegerAdd, b + c)
VM_INTEGER2(Affect2IntegerSub, b - c)
VM_INTEGER2(Affect2IntegerMult, b * c)
VM_OP3(Affect2IntegerDiv)
{
    const int32_t b = int32_t(LoadWord(pB));
    const int32_t c = int32_t(LoadWord(pC));
    // Both tests come before the division, which C++ leaves undefined for a zero divisor and for
    // INT32_MIN / -1, whose quotient 2147483648 does not fit. Other quotients are cut towards
    // zero: -7 / 2 is -3.
    if (c == 0)
        goto DivisionByZeroFault;
    if (b == INT32_MIN && c == -1)
        goto DivisionOverflowFault;
    StoreWord(pA, uint32_t(b / c));
    VM_NEXT();
}
VM_INTEGER2(Affect2IntegerArithmeticOr, b | c)
VM_INTEGER2(Affect2IntegerArithmeticAnd, b & c)
VM_INTEGER2(Affect2IntegerArithmeticXor, b ^ c)
VM_FLOAT2(Affect2FloatAdd, b + c)
VM_FLOAT2(Affect2FloatSub, b - c)
VM_FLOAT2(Affect2FloatMult, b * c)
VM_FLOAT2(Affect2FloatDiv, b / c)
VM_SIGNED2(Affect2IntegerInfEq, b <= c)
VM_SIGNED2(Affect2IntegerInf, b < c)
VM_SIGNED2(Affect2IntegerSupEq, b >= c)
VM_SIGNED2(Affect2IntegerSup, b > c)
VM_SIGNED2(Affect2IntegerNEq, b != c)
VM_SIGNED2(Affect2IntegerEq, b == c)
VM_FLOATTEST2(Affect2FloatInfEq, b <= c)
VM_FLOATTEST2(Affect2FloatInf, b < c)
VM_FLOATTEST2(Affect2FloatSupEq, b >= c)
VM_FLOATTEST2(Affect2FloatSup, b > c)
VM_FLOATTEST2(Affect2FloatNEq, !(b == c))
VM_FLOATTEST2(Affect2FloatEq, b == c)

    // Fused pairs: an integer comparison and the branch on its result, an
    // addition and the jump after it, and additions followed by either.
    // They run only where every quad was translated with resolved operands;
    // the R twins where all those operands lie in the record.
#define VM_COMPARE_BRANCH_AS(label, fetch, op, test, fallthrough) \
    label:                                                           \
    {                                                                \
        fetch(pA, 0);                                                \
        fetch(pB, 1);                                                \
        fetch(pC, 2);                                                \
        const bool b_ = int32_t(LoadWord(pB)) op int32_t(LoadWord(pC)); \
        StoreWord(pA, b_ ? 1u : 0u);                                 \
        if (test)                                                    \
            VM_JUMP();                                               \
        pOp += 2;                                                    \
        fallthrough;                                                 \
    }
#define VM_COMPARE_BRANCH(name, op)                                                    \
    VM_COMPARE_BRANCH_AS(CB_##name##_Z, VM_FAST, op, !b_, VM_DISPATCH())               \
    VM_COMPARE_BRANCH_AS(CB_##name##_NZ, VM_FAST, op, b_, VM_DISPATCH())               \
    VM_COMPARE_BRANCH_AS(CBA_##name##_Z, VM_FAST, op, !b_, goto AddThenAddGoto)        \
    VM_COMPARE_BRANCH_AS(CBA_##name##_NZ, VM_FAST, op, b_, goto AddThenAddGoto)        \
    VM_COMPARE_BRANCH_AS(RCB_##name##_Z, VM_FRAME, op, !b_, VM_DISPATCH())             \
    VM_COMPARE_BRANCH_AS(RCB_##name##_NZ, VM_FRAME, op, b_, VM_DISPATCH())             \
    VM_COMPARE_BRANCH_AS(RCBA_##name##_Z, VM_FRAME, op, !b_, goto RAddThenAddGoto)     \
    VM_COMPARE_BRANCH_AS(RCBA_##name##_NZ, VM_FRAME, op, b_, goto RAddThenAddGoto)
    VM_COMPARES(VM_COMPARE_BRANCH)
#undef VM_COMPARE_BRANCH
#undef VM_COMPARE_BRANCH_AS
#define VM_ADD(fetch)                                     \
    fetch(pA, 0);                                         \
    fetch(pB, 1);                                         \
    fetch(pC, 2);                                         \
    StoreWord(pA, LoadWord(pB) + LoadWord(pC))
#define VM_ADD_COMPARE_BRANCH_AS(P, fetch, name) \
    P##ACB_##name##_Z:                          \
    VM_ADD(fetch);                              \
    ++pOp;                                      \
    goto P##CB_##name##_Z;                      \
    P##ACB_##name##_NZ:                         \
    VM_ADD(fetch);                              \
    ++pOp;                                      \
    goto P##CB_##name##_NZ;                     \
    P##AACB_##name##_Z:                         \
    VM_ADD(fetch);                              \
    ++pOp;                                      \
    goto P##ACB_##name##_Z;                     \
    P##AACB_##name##_NZ:                        \
    VM_ADD(fetch);                              \
    ++pOp;                                      \
    goto P##ACB_##name##_NZ;
#define VM_ADD_COMPARE_BRANCH(name, op)                \
    VM_ADD_COMPARE_BRANCH_AS(, VM_FAST, name)          \
    VM_ADD_COMPARE_BRANCH_AS(R, VM_FRAME, name)
    VM_COMPARES(VM_ADD_COMPARE_BRANCH)
#undef VM_ADD_COMPARE_BRANCH
#undef VM_ADD_COMPARE_BRANCH_AS
AddThenAddGoto:
    // Entered by its own op or from a loop test that has already moved pOp onto the first
    // addition. The first sum is stored before the second addition loads, so the second may use
    // it.
    VM_ADD(VM_FAST);
    ++pOp;
AddGoto:
    VM_ADD(VM_FAST);
    // Jumps with the target of the op pOp now stands on, which fusion copied there from the Goto.
    VM_JUMP();
RAddThenAddGoto:
    // The same path for operands that all lie in the record; it must not be entered with a symbol
    // of the static or member area.
    VM_ADD(VM_FRAME);
    ++pOp;
RAddGoto:
    VM_ADD(VM_FRAME);
    VM_JUMP();
#undef VM_ADD

    // Runs under a budget pass here before each op.
Step:
    if (pOp->mubQuads != 0)
    {
        // The run stops before the op, so nothing of it has been done and the resumed run starts
        // with it.
        if (mullQuadBudget == 0)
            goto Suspend;
        // A fused op is not split: with 1 quad left, an op of 3 runs whole, the budget goes to 0
        // and not below, and the count rises by 3.
        mullQuadBudget -= std::min<uint64_t>(mullQuadBudget, pOp->mubQuads);
        mullQuadsCounted += pOp->mubQuads;
    }
    // The same index in the working form holds the handler that does the op. pOp stays in the
    // counted form, so the next dispatch comes back to Step.
    goto* pRealOps[pOp - pOps].mpHandler;

#undef VM_AREAS
#undef VM_RECORD
#undef VM_SIZES
#undef VM_ENTER
#undef VM_DISPATCH
#undef VM_NEXT
#undef VM_JUMP
#undef VM_FAST
#undef VM_FRAME
#undef VM_CHECK
#undef VM_DECODE
#undef VM_OP0
#undef VM_OP1
#undef VM_OP2
#undef VM_OP3
#undef VM_INTEGER2
#undef VM_SIGNED2
#undef VM_FLOAT2
#undef VM_FLOATTEST2

Finished:
    // Parks the position, so that a Run without a new Call is refused.
    mulPosition = kReturnToHost;
    mpCurrentQuad = pCode + (pOp - pOps);
    --mslRunNesting;
    return true;

Suspend:
    // Nothing is closed here: records, native arguments and pending parameters wait for the next
    // Run, which goes on at this op, or for Call, which abandons them.
    ulPos = uint32_t(pOp - pOps);
    mulPosition = ulPos;
    mpCurrentQuad = pCode + ulPos;
    mbSuspended = true;
    // The figures of the run's first entry, not of this moment, so that they still hold after
    // several suspensions.
    mslSuspendedDepth = slEntryDepth;
    mslSuspendedNativeTop = slEntryNativeTop;
    mslSuspendedPending = slEntryPending;
    --mslRunNesting;
    return false;

    // A fault stops this run only: the report names the class and quad, and
    // the game goes on.
SymbolFaultOp:
    // In the fast form the op carries the symbol that failed at translation; the checked form
    // comes in below with ulFault already set.
    ulFault = pOp->mulWord;
SymbolFault:
    ulPos = uint32_t(pOp - pOps);
    KWError(false, "VMCore", __LINE__, "VMCore::Run: Symbol 0x%04X outside its area in class %s at quad %u.\n",
            unsigned(ulFault), mpClass->mstrClassName.c_str(), unsigned(ulPos));
    goto Abort;
Unexpected:
    KWError(false, "VMCore", __LINE__, "VMCore::Run: Unexpected quad.\n");
    goto AbortHere;
JumpFaultOp:
    ulFault = pOp->mulWord;
    // The op may lie after the code, where its index names no quad, so the quad to report is read
    // from the op.
    ulPos = pOp->mulTarget;
    KWError(false, "VMCore", __LINE__, "VMCore::Run: Jump to quad %u outside the code of class %s at quad %u.\n",
            unsigned(ulFault), mpClass->mstrClassName.c_str(), unsigned(ulPos));
    goto Abort;
ReturnFault:
    KWError(false, "VMCore", __LINE__, "VMCore::Return: Return to quad %u outside the code of class %s.\n",
            unsigned(ulPos), mpClass->mstrClassName.c_str());
    goto Abort;
DepthFault:
    ulPos = uint32_t(pOp - pOps);
    KWError(false, "VMCore", __LINE__, "VMCore::Call: Too many nested calls in class %s at quad %u.\n",
            mpClass->mstrClassName.c_str(), unsigned(ulPos));
    goto Abort;
PendingFault:
    ulPos = uint32_t(pOp - pOps);
    KWError(false, "VMCore", __LINE__, "VMCore::Param: Too many parameters pending in class %s at quad %u.\n",
            mpClass->mstrClassName.c_str(), unsigned(ulPos));
    goto Abort;
ParameterFault:
    ulPos = uint32_t(pOp - pOps);
    KWError(false, "VMCore", __LINE__,
            "VMCore::GetParam: Parameter offset %u beyond the parameters passed in class %s at quad %u.\n",
            unsigned(ulFault), mpClass->mstrClassName.c_str(), unsigned(ulPos));
    goto Abort;
NativeStackFault:
    ulPos = uint32_t(pOp - pOps);
    KWError(false, "VMCore", __LINE__, "VMCore::NativeParam: Native stack overflow in class %s at quad %u.\n",
            mpClass->mstrClassName.c_str(), unsigned(ulPos));
    goto Abort;
NativeIndexFault:
    ulPos = uint32_t(pOp - pOps);
    KWError(false, "VMCore", __LINE__, "VMCore::NativeCall: No native function %u in class %s at quad %u.\n",
            unsigned(ulFault), mpClass->mstrClassName.c_str(), unsigned(ulPos));
    goto Abort;
NativeUnderflowFault:
    // The position saved before the call is reported, and the class is tested for null because the
    // native may have unbound it.
    KWError(false, "VMCore", __LINE__,
            "VMCore::NativeCall: Native function %u wants more arguments than were pushed in class %s at quad %u.\n",
            unsigned(ulFault), mpClass ? mpClass->mstrClassName.c_str() : "", unsigned(ulPos));
    goto Abort;
NativeUnboundFault:
    // Names no class, since there may be none bound any more.
    KWError(false, "VMCore", __LINE__, "VMCore::NativeCall: Native function %u left no code to resume at quad %u.\n",
            unsigned(ulFault), unsigned(ulPos));
    goto Abort;
DivisionByZeroFault:
    ulPos = uint32_t(pOp - pOps);
    KWError(false, "VMCore", __LINE__, "VMCore::Affect2IntegerDiv: Division by zero in class %s at quad %u.\n",
            mpClass->mstrClassName.c_str(), unsigned(ulPos));
    goto Abort;
DivisionOverflowFault:
    ulPos = uint32_t(pOp - pOps);
    KWError(false, "VMCore", __LINE__, "VMCore::Affect2IntegerDiv: Division overflow in class %s at quad %u.\n",
            mpClass->mstrClassName.c_str(), unsigned(ulPos));
    goto Abort;

AbortHere:
    // For the reports above that do not work out the position themselves.
    ulPos = uint32_t(pOp - pOps);
Abort:
    // The quad pointer is for reports; a rebinding native may have left a
    // position that the code does not hold.
    mpCurrentQuad = ulPos <= ulCount ? pCode + ulPos : nullptr;
    --mslRunNesting;
    // Only what this run opened is closed. If a native started it, the records of the outer run
    // stay and that run goes on when the native returns.
    CloseRun(slEntryDepth, slEntryNativeTop, slEntryPending);
    return false;
}
#undef VM_OPCODES
#undef VM_COMPARES
