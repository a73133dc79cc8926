// The translated interpreter against the reference that decodes every quad
// as it runs: seeded random programs, stepped op by op under a quad budget,
// with every area compared after each step.
#include <random>

#include "VmReference.h"
#include "VmTestMachine.h"

using namespace vmtest;
using scb::Local;
using scb::Member;
using scb::Static;
using scb::Temp;

namespace
{
constexpr int kPrograms = 300;
constexpr uint64_t kMaxQuads = 400;
constexpr int32_t kStaticSize = 12;
constexpr uint32_t kMemberSize = 16;

// Programs shaped like compiled code, with now and then a quad that a
// damaged file would hold: operands off their area, jumps out of the code,
// unknown opcodes and natives. Comparisons before branches and additions
// before jumps come often, as the compiler lays out loops.
class ProgramMaker
{
public:
    explicit ProgramMaker(uint32_t ulSeed) : mRandom(ulSeed) {}

    void Make(scb::ClassWriter& c)
    {
        c.MemberArea(kMemberSize);
        const uint16_t uwLocals = Pick({0, 8, 12, 16});
        const uint16_t uwTemps = Pick({0, 4, 8, 16});
        const uint32_t ulBody = 12 + Below(24);
        const uint32_t ulCalleeBody = 4 + Below(8);
        mulCount = 1 + ulBody + 1 + 1 + ulCalleeBody + 1;
        mulCallee = 1 + ulBody + 1;
        // The host's local-area size may differ from what BeginFunction sets,
        // or BeginFunction may be missing: both leave quads whose record
        // sizes depend on the way in.
        c.Function("F", Pick({0, 8, 16, uwLocals}));
        Frame(c, uwLocals, uwTemps);
        for (uint32_t ul = 0; ul < ulBody;)
            ul += Quad(c, ul + 1, ulBody - ul);
        c.RetVal(Symbol());
        c.Function("G");
        Frame(c, Pick({0, 4, 8}), Pick({4, 8}));
        for (uint32_t ul = 0; ul < ulCalleeBody;)
            ul += Quad(c, mulCallee + 1 + ul, ulCalleeBody - ul);
        if (Below(2))
            c.RetVal(Symbol());
        else
            c.Ret();
    }

private:
    void Frame(scb::ClassWriter& c, uint16_t uwLocals, uint16_t uwTemps)
    {
        mauwSize[2] = uwLocals;
        mauwSize[3] = uwTemps;
        if (Below(8))
            c.Begin(uwLocals, uwTemps);
        else
            c.Quad(scb::Nop);
    }
    uint32_t Below(uint32_t ul) { return std::uniform_int_distribution<uint32_t>(0, ul - 1)(mRandom); }
    uint16_t Pick(std::initializer_list<uint16_t> list) { return list.begin()[Below(uint32_t(list.size()))]; }
    uint32_t Word()
    {
        switch (Below(6))
        {
        case 0: return Pick({0, 1, 2, 3});
        case 1: return uint32_t(INT32_MIN);
        case 2: return 0xFFFFFFFFu;
        case 3: return scb::FloatBits(float(Below(7)) - 3.0f);
        case 4: return 0x7FC00000u;  // NaN
        default: return uint32_t(mRandom());
        }
    }
    // A symbol in one of the areas, mostly where a 4-byte value fits.
    uint16_t Symbol()
    {
        // Now and then one outside the record, where a record loop's ops
        // meet ops that must take their operands the general way.
        uint32_t ulArea = mbRecordOnly && Below(12) ? Pick({2, 3}) : Pick({0, 1, 1, 2, 2, 2, 3, 3, 3});
        if (ulArea == 0 && Below(2))
            ulArea = 2;
        const uint32_t aulSize[4] = {uint32_t(kStaticSize), kMemberSize, mauwSize[2], mauwSize[3]};
        uint32_t ulOffset;
        if (Below(30) == 0)
            ulOffset = Pick({uint16_t(aulSize[ulArea] - 2), uint16_t(aulSize[ulArea]), 0x3FFF, 0x3FFC});
        else if (aulSize[ulArea] < 4)
            return Symbol();
        else
            ulOffset = 4 * Below(aulSize[ulArea] / 4) + (Below(20) == 0 ? 1 : 0);
        if (ulOffset > aulSize[ulArea] - 4 && aulSize[ulArea] >= 4 && Below(3))
            ulOffset = 0;
        return uint16_t(ulArea << 14 | (ulOffset & 0x3FFF));
    }
    uint32_t Target()
    {
        if (Below(40) == 0)
            return Pick({0, 1}) ? mulCount + Below(3) : 0xFFFFFFFFu;
        return Below(mulCount);
    }
    // One quad or a compiler-like pair or triple; answers the quads written.
    uint32_t Quad(scb::ClassWriter& c, uint32_t ulHere, uint32_t ulRoom)
    {
        const uint32_t ulKind = Below(28);
        // Loops over the record's own values, as most of a script's are.
        mbRecordOnly = ulKind < 6 && (mauwSize[2] >= 4 || mauwSize[3] >= 4) && Below(2);
        if (ulKind < 3 && ulRoom >= 2)
        {
            const uint16_t uwResult = Symbol();
            if (ulKind == 2 && ulRoom >= 3)
            {
                c.Quad(scb::Affect2IntegerAdd, Symbol(), Symbol(), Symbol());
                ulHere += 1;
            }
            c.Quad(uint8_t(scb::Affect2IntegerInfEq + Below(6)), uwResult, Symbol(), Symbol());
            c.QuadW2(Below(2) ? scb::IfZeroGoto : scb::IfNotZeroGoto, Below(10) ? uwResult : Symbol(), Target());
            return ulKind == 2 && ulRoom >= 3 ? 3 : 2;
        }
        if (ulKind == 3 && ulRoom >= 2)
        {
            c.Quad(scb::Affect2IntegerAdd, Symbol(), Symbol(), Symbol());
            c.QuadW1(scb::Goto, Target());
            return 2;
        }
        // Loops as compiled: the test first, or the body first with the
        // test after it.
        if (ulKind == 4 && ulRoom >= 5)
        {
            const uint16_t uwResult = Symbol();
            c.Quad(uint8_t(scb::Affect2IntegerInfEq + Below(6)), uwResult, Symbol(), Symbol());
            c.QuadW2(Below(2) ? scb::IfZeroGoto : scb::IfNotZeroGoto, uwResult, Below(4) ? ulHere + 5 : Target());
            c.Quad(scb::Affect2IntegerAdd, Symbol(), Symbol(), Symbol());
            c.Quad(scb::Affect2IntegerAdd, Symbol(), Symbol(), Symbol());
            c.QuadW1(scb::Goto, Below(4) ? ulHere : Target());
            return 5;
        }
        if (ulKind == 5 && ulRoom >= 4)
        {
            const uint16_t uwResult = Symbol();
            c.Quad(scb::Affect2IntegerAdd, Symbol(), Symbol(), Symbol());
            c.Quad(scb::Affect2IntegerAdd, Symbol(), Symbol(), Symbol());
            c.Quad(uint8_t(scb::Affect2IntegerInfEq + Below(6)), uwResult, Symbol(), Symbol());
            c.QuadW2(Below(2) ? scb::IfZeroGoto : scb::IfNotZeroGoto, uwResult, Below(4) ? ulHere : Target());
            return 4;
        }
        // Calls as compiled: the arguments pushed, the call, its result read.
        if (ulKind == 6 && ulRoom >= 4)
        {
            const uint32_t ulArguments = Below(3);
            for (uint32_t ul = 0; ul < ulArguments; ++ul)
                c.Quad(scb::Param, Symbol());
            c.QuadW1(scb::Call, Below(8) ? mulCallee : Target());
            c.Quad(scb::GetReturn, Symbol());
            return ulArguments + 2;
        }
        if (ulKind == 7 && ulRoom >= 5)
        {
            const uint32_t ulArguments = Below(4);
            for (uint32_t ul = 0; ul < ulArguments; ++ul)
                c.Quad(scb::NativeParam, Symbol());
            c.QuadW1(scb::NativeCall, Below(15) ? Pick({kSub, kTakeThree}) : kNativeCount + Below(3));
            c.Quad(scb::NativeGetReturn, Symbol());
            return ulArguments + 2;
        }
        uint8_t ubOp = uint8_t(Below(48));
        if (Below(60) == 0)
            ubOp = uint8_t(Pick({48, 200}));
        if (ubOp == scb::Empty && Below(4))
            ubOp = scb::Nop;
        switch (ubOp)
        {
        case scb::BeginFunction:
            c.Begin(uint16_t(4 * Below(5)), uint16_t(4 * Below(5)));
            break;
        case scb::Call: c.QuadW1(ubOp, Below(8) ? mulCallee : Target()); break;
        case scb::Goto: c.QuadW1(ubOp, Target()); break;
        case scb::IfZeroGoto:
        case scb::IfNotZeroGoto: c.QuadW2(ubOp, Symbol(), Target()); break;
        case scb::GetParam:
        case scb::SetParam: c.QuadW2(ubOp, Symbol(), Below(20) ? 4 * Below(3) : Word()); break;
        case scb::NativeCall: c.QuadW1(ubOp, Below(15) ? Pick({kSub, kTakeThree}) : kNativeCount + Below(3)); break;
        case scb::Affect0ConstantInteger:
        case scb::Affect0ConstantFloat: c.QuadW2(ubOp, Symbol(), Word()); break;
        default: c.Quad(ubOp, Symbol(), Symbol(), Symbol()); break;
        }
        return 1;
    }

    std::mt19937 mRandom;
    uint32_t mulCount = 0;
    uint32_t mulCallee = 0;
    uint16_t mauwSize[4] = {};
    bool mbRecordOnly = false;
};

std::vector<uint8_t> Bytes(VMArray& area)
{
    return std::vector<uint8_t>(area.Data(), area.Data() + area.Size());
}

// Everything a step may change, machine against reference.
void ExpectSameState(TestMachine& machine, VMStaticArea& staticArea, ReferenceMachine& reference,
                     const std::string& strWhere)
{
    EXPECT_EQ(machine.IsSuspended(), reference.mState == ReferenceMachine::kRunning) << strWhere;
    EXPECT_EQ(machine.GetPosition(), reference.mulPosition) << strWhere;
    EXPECT_EQ(Bytes(staticArea), reference.mvectorStatic) << strWhere;
    EXPECT_EQ(Bytes(machine.GetMemberArea()), reference.mvectorHeap) << strWhere;
    EXPECT_EQ(Bytes(machine.GetStack().GetPendingParameters()), reference.mvectorPending) << strWhere;
    EXPECT_EQ(machine.GetNativeStack().mslTop, reference.mNativeStack.mslTop) << strWhere;
    EXPECT_EQ(0, std::memcmp(machine.GetNativeStack().mubBuffer, reference.mNativeStack.mubBuffer, 48)) << strWhere;
    EXPECT_EQ(machine.ResultBits(), reference.mulReturnValue) << strWhere;
    ASSERT_EQ(machine.GetStack().GetDepth(), int32_t(reference.mvectorRecords.size())) << strWhere;
    const size_t ulDepth = reference.mvectorRecords.size();
    for (size_t ulBack = 1; ulBack <= std::min<size_t>(ulDepth, 2); ++ulBack)
    {
        VMActivationRecord* pRecord = ulBack == 1 ? machine.GetStack().GetCurrentActivationRecord()
                                                  : machine.GetStack().GetPreviousActivationRecord();
        const ReferenceMachine::Record& expected = reference.mvectorRecords[ulDepth - ulBack];
        EXPECT_EQ(std::vector<uint8_t>(pRecord->Locals(), pRecord->Locals() + pRecord->mslLocalSize),
                  expected.vectorLocals)
            << strWhere << " record -" << ulBack;
        EXPECT_EQ(std::vector<uint8_t>(pRecord->Temporaries(), pRecord->Temporaries() + pRecord->mslTemporarySize),
                  expected.vectorTemporaries)
            << strWhere << " record -" << ulBack;
        EXPECT_EQ(Bytes(pRecord->mParameters), expected.vectorParameters) << strWhere << " record -" << ulBack;
        EXPECT_EQ(pRecord->mulReturnValue, expected.ulReturnValue) << strWhere << " record -" << ulBack;
        EXPECT_EQ(pRecord->mulReturnPosition, expected.ulReturnPosition) << strWhere << " record -" << ulBack;
    }
}
}  // namespace

class TranslationTest : public VmTest
{
protected:
    void TearDown() override
    {
        KWSimpleVirtualMachine::mStaticArea.Release();
        VmTest::TearDown();
    }

    // Calls strFunction of the bound class with two parameters on both
    // interpreters, one budgeted step at a time, comparing after each; or,
    // not stepped, in one run compared at its end. Answers the reports of
    // the run; the reference's must be among them.
    std::string RunBoth(TestMachine& machine, const std::string& strFunction, int32_t slFirst, bool& bFinished,
                        bool bStepped = true)
    {
        VMStaticArea& staticArea = KWSimpleVirtualMachine::mStaticArea;
        ClassInformations* pClass = machine.GetClass();
        const std::string strClass = pClass->mstrClassName;
        // What the last run left pending would be this one's.
        machine.GetStack().GetPendingParameters().Resize(0, false);
        machine.GetNativeStack().mslTop = 0;
        const int32_t aslParameters[2] = {slFirst, -slFirst};
        std::vector<uint8_t> vectorParameters(8);
        std::memcpy(vectorParameters.data(), aslParameters, 8);

        ReferenceMachine reference(*pClass, Bytes(staticArea), Bytes(machine.GetMemberArea()));
        reference.Start(*VMCodeManager::SearchFunction(pClass, strFunction), vectorParameters);
        reference.mulReturnValue = machine.ResultBits();
        reference.mulNativeResult = machine.NativeResult();
        reference.mNativeStack = machine.GetNativeStack();
        if (bStepped)
            machine.SetQuadBudget(1);
        ::testing::internal::CaptureStderr();
        uint64_t ullCounted = machine.GetQuadsCounted();
        machine.PushParameter(vectorParameters.data(), 8);
        bFinished = machine.Call(strFunction);
        uint64_t ullQuads = 0;
        while (!bStepped)
        {
            for (uint64_t ull = 0; ull < 4 * kMaxQuads && reference.mState == ReferenceMachine::kRunning; ++ull)
                reference.Step();
            EXPECT_EQ(bFinished, reference.mState == ReferenceMachine::kFinished) << strClass;
            ExpectSameState(machine, staticArea, reference, strClass + "." + strFunction + " unbudgeted");
            break;
        }
        while (bStepped)
        {
            const uint64_t ullStep = machine.GetQuadsCounted() - ullCounted;
            ullCounted = machine.GetQuadsCounted();
            mullFusedSteps += ullStep > 1;
            for (uint64_t ull = 0; ull < ullStep && reference.mState == ReferenceMachine::kRunning; ++ull)
                reference.Step();
            ullQuads += ullStep;
            const std::string strWhere = strClass + "." + strFunction + " after " + std::to_string(ullQuads) + " quads";
            EXPECT_EQ(bFinished, reference.mState == ReferenceMachine::kFinished) << strWhere;
            ExpectSameState(machine, staticArea, reference, strWhere);
            if (::testing::Test::HasFailure() || !machine.IsSuspended() || ullQuads >= kMaxQuads)
                break;
            machine.SetQuadBudget(1);
            bFinished = machine.Run();
        }
        mbCapped = reference.mState == ReferenceMachine::kRunning;
        machine.AbandonSuspendedRun();
        machine.ClearQuadBudget();
        const std::string strErrors = ::testing::internal::GetCapturedStderr();
        for (const std::string& strReport : reference.mvectorReports)
            EXPECT_NE(strErrors.find(strReport), std::string::npos) << strClass << ": " << strReport << "\n" << strErrors;
        for (int sl = 0; sl < VMCore::kOpcodeCount; ++sl)
            maulExecuted[sl] += reference.maulExecuted[sl];
        return strErrors;
    }

    uint64_t maulExecuted[VMCore::kOpcodeCount] = {};
    uint64_t mullFusedSteps = 0;
    bool mbCapped = false;  // the last run was still going after kMaxQuads
};

TEST_F(TranslationTest, EveryOpcodeMatchesTheDecodingReferenceAfterEachStep)
{
    scb::FileWriter writer;
    for (int i = 0; i < kPrograms; ++i)
        ProgramMaker(uint32_t(1000 + i)).Make(writer.AddClass("R" + std::to_string(i)));
    Load(writer);
    VMStaticArea& staticArea = KWSimpleVirtualMachine::mStaticArea;
    staticArea.Resize(kStaticSize, false);
    TestMachine machine;
    for (int i = 0; i < kPrograms && !::testing::Test::HasFailure(); ++i)
    {
        ASSERT_TRUE(machine.Bind("R" + std::to_string(i)));
        // Members and statics start from words that are not all zero; the
        // second run, without a budget, where fused ops run on into the
        // next, starts from the same.
        for (bool bStepped : {true, false})
        {
            for (int32_t sl = 0; sl < machine.GetMemberArea().Size(); ++sl)
                machine.GetMemberArea().Data()[sl] = uint8_t(i * 7 + sl * 13);
            for (int32_t sl = 0; sl < staticArea.Size(); ++sl)
                staticArea.Data()[sl] = uint8_t(i * 3 + sl);
            bool bFinished = false;
            RunBoth(machine, "F", i, bFinished, bStepped);
            if (mbCapped)
                break;  // it might never end
        }
    }
    if (::testing::Test::HasFailure())
        return;
    for (int sl = 0; sl < VMCore::kOpcodeCount; ++sl)
        EXPECT_GT(maulExecuted[sl], 0u) << "opcode " << sl << " never ran";
    EXPECT_GT(mullFusedSteps, 0u);
}

// Where the areas a quad runs with depend on the way in, or change after
// the class was translated, the run still checks each operand as it would.
TEST_F(TranslationTest, AreasThatDependOnTheWayInAreStillChecked)
{
    scb::FileWriter writer;
    // Two functions with different locals meet in one quad.
    writer.AddClass("Meet")
        .Function("Small")
        .Begin(8, 0)
        .GotoL("meet")
        .Function("Large")
        .Begin(16, 0)
        .GotoL("meet")
        .Label("meet")
        .Const(Local(12), 5)
        .RetVal(Local(12));
    // A function without BeginFunction, called by name (locals of the
    // function record) and from a script (no locals).
    writer.AddClass("Ways")
        .Function("Direct", 16)
        .Const(Local(8), 3)
        .RetVal(Local(8))
        .Function("Indirect")
        .Begin(0, 4)
        .CallL("Direct")
        .Quad(scb::GetReturn, Temp(0))
        .RetVal(Temp(0));
    // Static and member operands against areas resized after translation.
    writer.AddClass("Resized")
        .MemberArea(16)
        .Function("Touch")
        .Begin(0, 4)
        .Const(Static(8), 7)
        .Quad(scb::Affect2IntegerAdd, Member(20), Static(8), Static(8))
        .RetVal(Member(20));
    Load(writer);
    VMStaticArea& staticArea = KWSimpleVirtualMachine::mStaticArea;
    TestMachine machine;
    struct Case
    {
        const char* pszClass;
        const char* pszFunction;
        int32_t slStaticSize, slMemberSize;
        int32_t slResult;  // 0: the run faults
        const char* pszReport;
    };
    const Case cases[] = {
        {"Meet", "Small", 0, 0, 0, "Symbol 0x800C outside its area in class Meet at quad 4"},
        {"Meet", "Large", 0, 0, 5, nullptr},
        {"Meet", "Small", 0, 0, 0, "Symbol 0x800C outside its area in class Meet at quad 4"},
        {"Ways", "Direct", 0, 0, 3, nullptr},
        {"Ways", "Indirect", 0, 0, 0, "Symbol 0x8008 outside its area in class Ways at quad 0"},
        {"Ways", "Direct", 0, 0, 3, nullptr},
        {"Resized", "Touch", 12, 16, 0, "Symbol 0x4014 outside its area in class Resized at quad 2"},
        {"Resized", "Touch", 12, 24, 14, nullptr},
        {"Resized", "Touch", 8, 24, 0, "Symbol 0x0008 outside its area in class Resized at quad 1"},
        {"Resized", "Touch", 12, 24, 14, nullptr},
    };
    for (const Case& c : cases)
    {
        const std::string strCase = std::string(c.pszClass) + "." + c.pszFunction;
        ASSERT_TRUE(machine.Bind(c.pszClass));
        staticArea.Resize(c.slStaticSize, false);
        if (c.slMemberSize)
            machine.GetMemberArea().Resize(c.slMemberSize, false);
        bool bFinished = false;
        const std::string strErrors = RunBoth(machine, c.pszFunction, 0, bFinished);
        EXPECT_EQ(bFinished, c.slResult != 0) << strCase;
        if (c.slResult)
            EXPECT_EQ(machine.Result(), c.slResult) << strCase;
        else
            EXPECT_NE(strErrors.find(c.pszReport), std::string::npos) << strCase << ": " << strErrors;
        // The same call without a budget runs the same way.
        ::testing::internal::CaptureStderr();
        machine.PushParameter(reinterpret_cast<const uint8_t*>(&c.slResult), 4);
        EXPECT_EQ(machine.Call(c.pszFunction), c.slResult != 0) << strCase;
        const std::string strPlain = ::testing::internal::GetCapturedStderr();
        if (c.slResult)
            EXPECT_EQ(machine.Result(), c.slResult) << strCase;
        else
            EXPECT_NE(strPlain.find(c.pszReport), std::string::npos) << strCase << ": " << strPlain;
    }
}

// Loops as the compiler lays them out, the test first or after the body,
// with the sum, the step or the bound in the record or in a member: ops
// whose operands all lie in the record run on into ops that take theirs
// the general way, and back.
TEST_F(TranslationTest, RecordLoopsMeetMemberOperands)
{
    struct Case
    {
        bool bTestFirst;
        bool bMemberSum, bMemberStep, bMemberBound;
    };
    std::vector<Case> vectorCases;
    for (int sl = 0; sl < 16; ++sl)
        vectorCases.push_back({(sl & 1) != 0, (sl & 2) != 0, (sl & 4) != 0, (sl & 8) != 0});
    scb::FileWriter writer;
    for (size_t ul = 0; ul < vectorCases.size(); ++ul)
    {
        const Case& c = vectorCases[ul];
        const uint16_t uwSum = c.bMemberSum ? Member(0) : Local(8);
        const uint16_t uwStep = c.bMemberStep ? Member(4) : Local(12);
        const uint16_t uwBound = c.bMemberBound ? Member(8) : Local(0);
        scb::ClassWriter& w = writer.AddClass("L" + std::to_string(ul))
                                  .MemberArea(12)
                                  .Function("F", 16)
                                  .Begin(16, 4)
                                  .GetPar(uwBound, 0)
                                  .Const(Local(4), 0)
                                  .Const(uwSum, 0)
                                  .Const(uwStep, 1);
        if (c.bTestFirst)
            w.Label("test")
                .Quad(scb::Affect2IntegerInf, Temp(0), Local(4), uwBound)
                .IfZeroL(Temp(0), "end")
                .Quad(scb::Affect2IntegerAdd, uwSum, uwSum, Local(4))
                .Quad(scb::Affect2IntegerAdd, Local(4), Local(4), uwStep)
                .GotoL("test")
                .Label("end");
        else
            w.GotoL("test")
                .Label("body")
                .Quad(scb::Affect2IntegerAdd, uwSum, uwSum, Local(4))
                .Quad(scb::Affect2IntegerAdd, Local(4), Local(4), uwStep)
                .Label("test")
                .Quad(scb::Affect2IntegerInf, Temp(0), Local(4), uwBound)
                .IfNotZeroL(Temp(0), "body");
        w.RetVal(uwSum);
    }
    Load(writer);
    TestMachine machine;
    for (size_t ul = 0; ul < vectorCases.size(); ++ul)
    {
        const Case& c = vectorCases[ul];
        const std::string strCase = "test first " + std::to_string(c.bTestFirst) + ", member sum " +
                                    std::to_string(c.bMemberSum) + ", step " + std::to_string(c.bMemberStep) +
                                    ", bound " + std::to_string(c.bMemberBound);
        ASSERT_TRUE(machine.Bind("L" + std::to_string(ul)));
        const int32_t slTurns = 10;
        machine.PushParameter(reinterpret_cast<const uint8_t*>(&slTurns), 4);
        ASSERT_TRUE(machine.Call("F")) << strCase;
        EXPECT_EQ(machine.Result(), 45) << strCase;
        // Stepped, against the reference after every op.
        bool bFinished = false;
        RunBoth(machine, "F", slTurns, bFinished);
        EXPECT_TRUE(bFinished) << strCase;
        EXPECT_EQ(machine.Result(), 45) << strCase;
    }
}
