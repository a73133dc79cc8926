/*
 * Runs small hand-built scripts through the virtual machine and checks their results, side effects
 * and error reports. Each test describes classes and functions quad by quad in a FileWriter, loads
 * the resulting image into the shared code manager, and only then binds a TestMachine to a class
 * and calls functions by name. Results come back as 32-bit words, and reports are read from
 * captured stderr. Tests whose scripts use the re-entering or unbinding native must first point
 * gpReentered at their machine, and they clear it at the end.
 */
#include <climits>
#include <functional>
#include <cmath>
#include <limits>

#include "VmTestMachine.h"

using namespace vmtest;
using scb::FloatBits;
using scb::Local;
using scb::Member;
using scb::Static;
using scb::Temp;

class InterpreterTest : public VmTest
{
protected:
    // The captured text is the return value, so the call's own result goes out through bResult.
    // The capture has to be closed before another begins, since gtest allows one stderr capture at
    // a time.
    std::string RunCapturingErrors(TestMachine& machine, const std::string& strFunction, bool& bResult)
    {
        ::testing::internal::CaptureStderr();
        bResult = machine.Call(strFunction);
        return ::testing::internal::GetCapturedStderr();
    }
};

// Every row becomes a class of its own whose F loads the two operands into locals, applies the
// opcode and returns the third local. Operations with one source are given the second operand too
// and ignore it.
TEST_F(InterpreterTest, OperationsOnWords)
{
    const uint32_t ulNaN = FloatBits(std::numeric_limits<float>::quiet_NaN());
    const uint32_t ulOne = FloatBits(1.0f);
    // Operands and results are held as raw bits, so the comparison can tell 0.0 from -0.0 and is
    // not upset by NaN.
    struct Case
    {
        uint8_t ubOp;
        uint32_t ulB, ulC, ulExpected;
    };
    // Integer results keep the low 32 bits: 0x10001 squared is 0x100020001, expected as 0x20001.
    // Division cuts toward zero, so -7 / 2 is -3. A cast to integer that is out of range, or is
    // given NaN, yields 0x80000000.
    const Case cases[] = {
        {scb::Affect0Integer, 0xDEADBEEF, 0, 0xDEADBEEF},
        {scb::Affect1MinusInteger, 5, 0, uint32_t(-5)},
        {scb::Affect1MinusInteger, 0x80000000u, 0, 0x80000000u},
        {scb::Affect1MinusFloat, FloatBits(0.0f), 0, 0x80000000u},
        {scb::Affect1CastToInteger, FloatBits(2.9f), 0, 2},
        {scb::Affect1CastToInteger, FloatBits(-2.9f), 0, uint32_t(-2)},
        {scb::Affect1CastToInteger, ulNaN, 0, 0x80000000u},
        {scb::Affect1CastToInteger, FloatBits(3e9f), 0, 0x80000000u},
        {scb::Affect1CastToFloat, uint32_t(-3), 0, FloatBits(-3.0f)},
        {scb::Affect2IntegerAdd, 0x7FFFFFFF, 1, 0x80000000u},
        {scb::Affect2IntegerSub, 3, 5, uint32_t(-2)},
        {scb::Affect2IntegerMult, 0x10001, 0x10001, 0x20001},
        {scb::Affect2IntegerDiv, uint32_t(-7), 2, uint32_t(-3)},
        {scb::Affect2IntegerArithmeticOr, 0xF0, 0x0F, 0xFF},
        {scb::Affect2IntegerArithmeticAnd, 0xF3, 0x3F, 0x33},
        {scb::Affect2IntegerArithmeticXor, 0xFF, 0x0F, 0xF0},
        {scb::Affect2FloatAdd, FloatBits(1.5f), FloatBits(2.25f), FloatBits(3.75f)},
        {scb::Affect2FloatSub, FloatBits(1.5f), FloatBits(2.25f), FloatBits(-0.75f)},
        {scb::Affect2FloatMult, FloatBits(1.5f), FloatBits(-2.0f), FloatBits(-3.0f)},
        {scb::Affect2FloatDiv, FloatBits(1.0f), FloatBits(0.0f), FloatBits(INFINITY)},
        // Integer comparisons are signed and give the integer 1.
        {scb::Affect2IntegerInfEq, uint32_t(-1), 1, 1},
        {scb::Affect2IntegerInfEq, 1, 1, 1},
        {scb::Affect2IntegerInf, 1, 1, 0},
        {scb::Affect2IntegerSupEq, uint32_t(-1), 1, 0},
        {scb::Affect2IntegerSup, 2, uint32_t(-2), 1},
        {scb::Affect2IntegerNEq, 2, 2, 0},
        {scb::Affect2IntegerEq, 2, 2, 1},
        // Float comparisons give the float 1.0; NaN is false except for NEq.
        {scb::Affect2FloatInfEq, FloatBits(1.0f), FloatBits(1.0f), ulOne},
        {scb::Affect2FloatInf, FloatBits(-1.0f), FloatBits(1.0f), ulOne},
        {scb::Affect2FloatSupEq, FloatBits(-1.0f), FloatBits(1.0f), 0},
        {scb::Affect2FloatSup, FloatBits(2.0f), FloatBits(1.0f), ulOne},
        {scb::Affect2FloatEq, FloatBits(0.0f), FloatBits(-0.0f), ulOne},
        {scb::Affect2FloatNEq, FloatBits(0.5f), FloatBits(0.5f), 0},
        {scb::Affect2FloatInfEq, ulNaN, ulOne, 0},
        {scb::Affect2FloatSup, ulNaN, ulOne, 0},
        {scb::Affect2FloatEq, ulNaN, ulNaN, 0},
        {scb::Affect2FloatNEq, ulNaN, ulNaN, ulOne},
    };
    scb::FileWriter writer;
    // The row index forms the class name, and the loop that runs the cases must build the same
    // name. Twelve bytes of locals hold three words: two sources and the result.
    for (size_t i = 0; i < std::size(cases); ++i)
        writer.AddClass("C" + std::to_string(i))
            .Function("F")
            .Begin(12, 0)
            .Const(Local(0), int32_t(cases[i].ulB))
            .Const(Local(4), int32_t(cases[i].ulC))
            .Quad(cases[i].ubOp, Local(8), Local(0), Local(4))
            .RetVal(Local(8));
    Load(writer);
    TestMachine machine;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // A class that cannot be bound ends the test, whereas a wrong result only marks its row
        // and lets the remaining rows run.
        ASSERT_TRUE(machine.Bind("C" + std::to_string(i)));
        EXPECT_TRUE(machine.Call("F")) << i;
        EXPECT_EQ(machine.ResultBits(), cases[i].ulExpected) << "case " << i << " op " << int(cases[i].ubOp);
    }
}

// Parameters in, values out, records nested: Main calls Add(30, 12) and a
// recursive factorial whose temporaries must survive its own calls.
TEST_F(InterpreterTest, CallsParametersAndReturnValues)
{
    // Add receives 30 at parameter offset 0 and 12 at offset 4, in the order they were pushed. In
    // Fact, n waits in Temp(0) while the nested call runs and is multiplied in afterwards, so
    // temporaries shared between records would spoil the product. Recursion ends at n <= 1, which
    // returns 1.
    scb::FileWriter writer;
    writer.AddClass("Calls")
        .MemberArea(4)
        .Function("Main")
        .Begin(12, 0)
        .Const(Local(0), 30)
        .Const(Local(4), 12)
        .Quad(scb::Param, Local(0))
        .Quad(scb::Param, Local(4))
        .CallL("Add")
        .Quad(scb::GetReturn, Local(8))
        .Quad(scb::Affect0Integer, Member(0), Local(8))
        .Const(Local(0), 10)
        .Quad(scb::Param, Local(0))
        .CallL("Fact")
        .Quad(scb::GetReturn, Local(0))
        .RetVal(Local(0))
        // Add(a, b) overwrites its first parameter and reads it back.
        .Function("Add")
        .Begin(0, 8)
        .GetPar(Temp(0), 0)
        .GetPar(Temp(4), 4)
        .Quad(scb::Affect2IntegerAdd, Temp(0), Temp(0), Temp(4))
        .SetPar(Temp(0), 0)
        .GetPar(Temp(4), 0)
        .RetVal(Temp(4))
        .Function("Fact")
        .Begin(0, 12)
        .GetPar(Temp(0), 0)
        .Const(Temp(4), 1)
        .Quad(scb::Affect2IntegerInfEq, Temp(8), Temp(0), Temp(4))
        .IfZeroL(Temp(8), "recurse")
        .RetVal(Temp(4))
        .Label("recurse")
        .Quad(scb::Affect2IntegerSub, Temp(8), Temp(0), Temp(4))
        .Quad(scb::Param, Temp(8))
        .CallL("Fact")
        .Quad(scb::GetReturn, Temp(8))
        .Quad(scb::Affect2IntegerMult, Temp(8), Temp(8), Temp(0))
        .RetVal(Temp(8))
        .Function("Plain")
        .Ret();
    Load(writer);
    TestMachine machine;
    ASSERT_TRUE(machine.Bind("Calls"));
    ASSERT_TRUE(machine.Call("Main"));
    // This is 10 factorial, the value of Main's second call.
    EXPECT_EQ(machine.Result(), 3628800);
    int32_t slAdded = 0;
    // Main stored Add's result in the member area before reusing its locals, so 30 + 12 must still
    // be there after the run.
    std::memcpy(&slAdded, machine.GetMemberArea().Data(), 4);
    EXPECT_EQ(slAdded, 42);
    // Each nested call must have given its record back, or the depth would stay above zero.
    EXPECT_EQ(machine.GetStack().GetDepth(), 0);

    // Called from the host this time: the two pushed integers land at the same offsets, 0 and 4,
    // as those a script passes.
    ASSERT_TRUE(machine.CallWith("Add", {5, 6}));
    EXPECT_EQ(machine.Result(), 11);
    // Return hands back nothing: the last ReturnVal's value stays.
    ASSERT_TRUE(machine.Call("Plain"));
    EXPECT_EQ(machine.Result(), 11);
}

// A record reused for a later call starts from zeroes, whatever the one
// before left in it.
TEST_F(InterpreterTest, EachCallStartsWithZeroedAreas)
{
    // Dirty leaves 99 in the second word of its locals and of its temporaries. Fresh has areas of
    // the same size and adds those same two words without setting them, so anything left over
    // would show as 99 or 198 instead of 0.
    scb::FileWriter writer;
    writer.AddClass("Areas")
        .Function("Dirty", 8)
        .Begin(8, 8)
        .Const(Local(4), 99)
        .Const(Temp(4), 99)
        .RetVal(Local(4))
        .Function("Fresh", 8)
        .Begin(8, 8)
        .Quad(scb::Affect2IntegerAdd, Local(0), Local(4), Temp(4))
        .RetVal(Local(0));
    Load(writer);
    TestMachine machine;
    ASSERT_TRUE(machine.Bind("Areas"));
    ASSERT_TRUE(machine.Call("Dirty"));
    ASSERT_TRUE(machine.Call("Fresh"));
    EXPECT_EQ(machine.Result(), 0);
}

TEST_F(InterpreterTest, BranchesOnComparisonResults)
{
    // Below feeds a float comparison straight into a branch. The comparison gives the bits of 1.0
    // or zero, and the branch asks only whether the word is zero, so no conversion is needed
    // between them.
    scb::FileWriter writer;
    auto& cls = writer.AddClass("Branch");
    // Returns 1 when the first parameter, as a float, is below 2.0.
    cls.Function("Below")
        .Begin(0, 12)
        .GetPar(Temp(0), 0)
        .ConstF(Temp(4), 2.0f)
        .Quad(scb::Affect2FloatInf, Temp(8), Temp(0), Temp(4))
        .IfNotZeroL(Temp(8), "yes")
        .Const(Temp(8), 0)
        .RetVal(Temp(8))
        .Label("yes")
        .Const(Temp(8), 1)
        .RetVal(Temp(8));
    // EndFunction is reported and passed over.
    cls.Function("Sloppy").Begin(4, 0).Const(Local(0), 7).Quad(scb::EndFunction).Quad(scb::Nop).RetVal(Local(0));
    Load(writer);
    TestMachine machine;
    ASSERT_TRUE(machine.Bind("Branch"));
    // 2.0 sits on the boundary and must give 0 because the comparison is strict; NaN compares
    // false and takes the same path.
    const std::pair<float, int32_t> cases[] = {{1.0f, 1}, {2.0f, 0}, {std::nanf(""), 0}};
    for (const auto& [f, slExpected] : cases)
    {
        // CallWith takes integers, so the float's bits are copied over unchanged. Converting 1.0f
        // by value would pass the integer 1, which the script would read as a tiny float, not as
        // 1.0.
        int32_t slBits;
        std::memcpy(&slBits, &f, 4);
        ASSERT_TRUE(machine.CallWith("Below", {slBits}));
        EXPECT_EQ(machine.Result(), slExpected) << f;
    }
    // Starts false, so the true expected below has to come from the call. Sloppy must go on past
    // its EndFunction and still return 7.
    bool bResult = false;
    const std::string strErrors = RunCapturingErrors(machine, "Sloppy", bResult);
    EXPECT_TRUE(bResult);
    EXPECT_EQ(machine.Result(), 7);
    EXPECT_NE(strErrors.find("VMCore::EndFunction: Operation not allowed (add a Return !!!)."), std::string::npos);
}

// Natives take their arguments first pushed first, leave the native stack
// as they found it, and may run script code on the calling machine.
TEST_F(InterpreterTest, NativesByIndex)
{
    // Sub shows the argument order, since 40 - 2 and 2 - 40 differ. Outer hands 5 to the native
    // that calls back into the machine by the name in gstrReenterFunction, then adds 100 to what
    // the native returned.
    scb::FileWriter writer;
    writer.AddClass("Natives")
        .Function("Sub")
        .Begin(12, 0)
        .Const(Local(0), 40)
        .Const(Local(4), 2)
        .Quad(scb::NativeParam, Local(0))
        .Quad(scb::NativeParam, Local(4))
        .Native(kSub)
        .Quad(scb::NativeGetReturn, Local(8))
        .RetVal(Local(8))
        .Function("Outer")
        .Begin(8, 0)
        .Const(Local(0), 5)
        .Quad(scb::NativeParam, Local(0))
        .Native(kReenter)
        .Quad(scb::NativeGetReturn, Local(4))
        .Const(Local(0), 100)
        .Quad(scb::Affect2IntegerAdd, Local(4), Local(4), Local(0))
        .RetVal(Local(4))
        .Function("Inner")
        .Begin(0, 4)
        .GetPar(Temp(0), 0)
        .Quad(scb::Affect2IntegerAdd, Temp(0), Temp(0), Temp(0))
        .RetVal(Temp(0))
        .Function("Broken")
        .Begin(4, 0)
        .Quad(scb::Affect2IntegerDiv, Local(0), Local(0), Local(0))
        .Ret();
    Load(writer);
    TestMachine machine;
    // The re-entering native dereferences this pointer without a test, so it must be set before
    // Outer runs.
    gpReentered = &machine;
    ASSERT_TRUE(machine.Bind("Natives"));
    ASSERT_TRUE(machine.Call("Sub"));
    EXPECT_EQ(machine.Result(), 38);
    // Both arguments must be off the native stack once the call is over.
    EXPECT_EQ(machine.GetNativeStack().mslTop, 0);

    gstrReenterFunction = "Inner";
    ASSERT_TRUE(machine.Call("Outer"));
    // Inner doubles 5 to 10, the native passes that on, and Outer adds 100.
    EXPECT_EQ(machine.Result(), 110);
    EXPECT_EQ(machine.GetStack().GetDepth(), 0);

    // A fault in the nested call ends that call only; the outer one resumes.
    gstrReenterFunction = "Broken";
    bool bResult = false;
    const std::string strErrors = RunCapturingErrors(machine, "Outer", bResult);
    EXPECT_TRUE(bResult);
    EXPECT_EQ(machine.Result(), 99);
    EXPECT_NE(strErrors.find("Division by zero"), std::string::npos);
    EXPECT_EQ(machine.GetStack().GetDepth(), 0);
    // The global would otherwise keep pointing at a machine that ends with this test.
    gpReentered = nullptr;
}

// A bad script stops its own run with a report; the machine answers the
// next call as if nothing had happened.
TEST_F(InterpreterTest, BadCodeStopsTheRunOnly)
{
    // The build function appends the body of F, and pszReport is a piece of text that the captured
    // report must contain.
    struct Case
    {
        const char* pszName;
        const char* pszReport;
        std::function<void(scb::ClassWriter&)> build;
    };
    // F has 8 bytes of locals and its class 4 bytes of members. A word at Local(6) would need
    // bytes 6 to 9, so it is refused although its first two bytes are inside. Parameter offset
    // 0xFFFFFFFE plus 4 would wrap to 2 in 32 bits and look small, which is what that case probes.
    // Native index 4 is the first past a table of four. The two endless cases stop only because
    // the machine limits nested calls and pending parameters.
    const std::vector<Case> cases = {
        {"empty quad in a nested call", "VMCore::Empty: Operation not allowed.",
         [](scb::ClassWriter& c) { c.CallL("G").Ret().Label("G").Quad(scb::Empty); }},
        {"opcode 48", "VMCore::Run: Unexpected quad.", [](scb::ClassWriter& c) { c.Quad(48); }},
        {"opcode 255", "VMCore::Run: Unexpected quad.", [](scb::ClassWriter& c) { c.Quad(255); }},
        {"falling off the code", "VMCore::Empty: Operation not allowed.", [](scb::ClassWriter& c) { c.Quad(scb::Nop); }},
        {"division by zero", "Division by zero",
         [](scb::ClassWriter& c) { c.Const(Local(0), 1).Quad(scb::Affect2IntegerDiv, Local(0), Local(0), Local(4)); }},
        {"INT_MIN / -1", "Division overflow",
         [](scb::ClassWriter& c) {
             c.Const(Local(0), INT_MIN).Const(Local(4), -1).Quad(scb::Affect2IntegerDiv, Local(0), Local(0), Local(4));
         }},
        {"thirteen native parameters", "Native stack overflow",
         [](scb::ClassWriter& c) {
             for (int i = 0; i < 13; ++i)
                 c.Quad(scb::NativeParam, Local(0));
         }},
        {"native index past the table", "No native function 4", [](scb::ClassWriter& c) { c.Native(kNativeCount); }},
        {"native taking more than pushed", "wants more arguments",
         [](scb::ClassWriter& c) { c.Quad(scb::NativeParam, Local(0)).Native(kTakeThree); }},
        {"native unbinding its caller", "left no code to resume", [](scb::ClassWriter& c) { c.Native(kUnbind); }},
        {"goto past the code", "Jump to quad 1000", [](scb::ClassWriter& c) { c.QuadW1(scb::Goto, 1000); }},
        {"branch past the code", "Jump to quad",
         [](scb::ClassWriter& c) { c.Const(Local(0), 1).QuadW2(scb::IfNotZeroGoto, Local(0), 0xFFFFFFFFu); }},
        {"call past the code", "Jump to quad", [](scb::ClassWriter& c) { c.QuadW1(scb::Call, 77); }},
        {"static area symbol", "outside its area", [](scb::ClassWriter& c) { c.Const(Static(0), 1); }},
        {"local beyond its size", "outside its area", [](scb::ClassWriter& c) { c.Const(Local(6), 1); }},
        {"member beyond the class", "outside its area", [](scb::ClassWriter& c) { c.Const(Member(0x3FFF), 1); }},
        {"parameter never passed", "Parameter offset", [](scb::ClassWriter& c) { c.GetPar(Local(0), 0); }},
        {"parameter offset wrapping", "Parameter offset",
         [](scb::ClassWriter& c) { c.SetPar(Local(0), 0xFFFFFFFEu); }},
        {"endless recursion", "Too many nested calls", [](scb::ClassWriter& c) { c.Label("self").CallL("self"); }},
        {"endless parameters", "Too many parameters pending",
         [](scb::ClassWriter& c) { c.Label("loop").Quad(scb::Param, Local(0)).GotoL("loop"); }},
    };
    scb::FileWriter writer;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        scb::ClassWriter& c = writer.AddClass("Bad" + std::to_string(i)).MemberArea(4);
        // Ok is written before F so that F's body is the last code of the class: a case that runs
        // off its end does not stray into Ok.
        c.Function("Ok").Begin(0, 4).Const(Temp(0), 1).RetVal(Temp(0));
        c.Function("F").Begin(8, 0);
        cases[i].build(c);
    }
    Load(writer);
    TestMachine machine;
    // Needed by the case whose native unbinds the calling machine.
    gpReentered = &machine;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        ASSERT_TRUE(machine.Bind("Bad" + std::to_string(i)));
        // Starts true, so the false expected below has to come from the call.
        bool bResult = true;
        const std::string strErrors = RunCapturingErrors(machine, "F", bResult);
        EXPECT_FALSE(bResult) << cases[i].pszName;
        EXPECT_NE(strErrors.find(cases[i].pszReport), std::string::npos) << cases[i].pszName << ": " << strErrors;
        // A stopped run must leave no records, native arguments or pending parameters behind,
        // whichever quad ended it; otherwise the next call would begin with them.
        EXPECT_EQ(machine.GetStack().GetDepth(), 0) << cases[i].pszName;
        EXPECT_EQ(machine.GetNativeStack().mslTop, 0) << cases[i].pszName;
        EXPECT_EQ(machine.GetStack().GetPendingParameters().Size(), 0) << cases[i].pszName;
        // Bound again because the unbinding case leaves the machine without a class. The same
        // machine then runs Ok, which shows that the fault did not outlast its run.
        ASSERT_TRUE(machine.Bind("Bad" + std::to_string(i)));
        EXPECT_TRUE(machine.Call("Ok")) << cases[i].pszName;
        EXPECT_EQ(machine.Result(), 1) << cases[i].pszName;
    }
    gpReentered = nullptr;
}

TEST_F(InterpreterTest, HostCallsThatCannotRun)
{
    // Three calls fail here for different reasons: no class is bound yet, the name is unknown, and
    // the function's first quad is given as 5 although the class writes only a Begin and a Ret.
    scb::FileWriter writer;
    writer.AddClass("Host").FunctionAt("Nowhere", 5).Function("Count").Begin(0, 0).Ret();
    Load(writer);
    TestMachine machine;
    const int32_t slValue = 1;
    ::testing::internal::CaptureStderr();
    // Count itself can run, so at this point only the absent binding can make the call fail.
    EXPECT_FALSE(machine.Call("Count"));
    ASSERT_TRUE(machine.Bind("Host"));
    // Pushed ahead of the unknown name, so that there is something the failed call has to discard.
    machine.PushParameter(reinterpret_cast<const uint8_t*>(&slValue), 4);
    EXPECT_FALSE(machine.Call("Missing"));
    EXPECT_FALSE(machine.Call("Nowhere"));
    // One capture spans all three calls, so the checks below search their combined reports.
    const std::string strErrors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strErrors.find("No class bound"), std::string::npos);
    EXPECT_NE(strErrors.find("No runnable function Missing in class Host"), std::string::npos);
    // Parameters pushed for a call that failed are not handed to the next.
    EXPECT_EQ(machine.GetStack().GetPendingParameters().Size(), 0);
}
