// Script interpreter speed against Lua 5.4 running the same loops in the
// same process: a tight integer loop, a loop with one script call and one
// native call per turn, a counting loop as the compiler lays it out, and a
// zone event raised by the host that compares two values, calls a native
// and writes a member. Rates are in each machine's own instructions
// (quads, Lua VM instructions counted with a count hook) and in loop turns.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "KWSimpleVirtualMachine.h"
#include "ScbWriter.h"

namespace
{
using scb::Local;
using scb::Temp;

constexpr int32_t kTurns = 1000000;
// Host calls per iteration of the zone-event case.
constexpr int32_t kEvents = 100000;
// Quads executed per turn of each loop, as written below.
constexpr double kTightQuads = 5;
constexpr double kCallQuads = 15;
constexpr double kCountQuads = 4;
constexpr double kEventQuads = 10;

int32_t NativeIncrement(VMNativeStack* pStack)
{
    pStack->Pop(1);
    return pStack->GetInteger(0) + 1;
}

class BenchMachine : public KWSimpleVirtualMachine
{
public:
    BenchMachine() { InitializeExtensions(); }
    bool InitializeStaticExtensions() override
    {
        mslNativeFunctionsCount = 1;
        mparrayNativeFunctions = new VMNativeFunction[1]{NativeIncrement};
        return true;
    }
};

void LoadScript()
{
    scb::FileWriter writer;
    writer.AddClass("Bench")
        .MemberArea(4)
        // s = 0; i = 0; while (i < n) { s = s + i; i = i + 1; } return s
        .Function("Tight", 16)
        .Begin(16, 4)
        .GetPar(Local(0), 0)
        .Const(Local(4), 0)
        .Const(Local(8), 0)
        .Const(Local(12), 1)
        .Label("tight")
        .Quad(scb::Affect2IntegerInf, Temp(0), Local(4), Local(0))
        .IfZeroL(Temp(0), "tight_end")
        .Quad(scb::Affect2IntegerAdd, Local(8), Local(8), Local(4))
        .Quad(scb::Affect2IntegerAdd, Local(4), Local(4), Local(12))
        .GotoL("tight")
        .Label("tight_end")
        .RetVal(Local(8))
        // while (i < n) { t = Step(i); t = Increment(t); s = s + t; i = i + 1; }
        .Function("Calls", 16)
        .Begin(16, 8)
        .GetPar(Local(0), 0)
        .Const(Local(4), 0)
        .Const(Local(8), 0)
        .Const(Local(12), 1)
        .Label("calls")
        .Quad(scb::Affect2IntegerInf, Temp(0), Local(4), Local(0))
        .IfZeroL(Temp(0), "calls_end")
        .Quad(scb::Param, Local(4))
        .CallL("Step")
        .Quad(scb::GetReturn, Temp(4))
        .Quad(scb::NativeParam, Temp(4))
        .Native(0)
        .Quad(scb::NativeGetReturn, Temp(4))
        .Quad(scb::Affect2IntegerAdd, Local(8), Local(8), Temp(4))
        .Quad(scb::Affect2IntegerAdd, Local(4), Local(4), Local(12))
        .GotoL("calls")
        .Label("calls_end")
        .RetVal(Local(8))
        // Step(x) = x + x
        .Function("Step")
        .Begin(0, 4)
        .GetPar(Temp(0), 0)
        .Quad(scb::Affect2IntegerAdd, Temp(0), Temp(0), Temp(0))
        .RetVal(Temp(0))
        // for (i = 0; i < n; i++) s = s + i; the test sits after the body,
        // so a turn is add, increment, compare and the branch back.
        .Function("Count", 16)
        .Begin(16, 4)
        .GetPar(Local(0), 0)
        .Const(Local(4), 0)
        .Const(Local(8), 0)
        .Const(Local(12), 1)
        .GotoL("count_test")
        .Label("count")
        .Quad(scb::Affect2IntegerAdd, Local(8), Local(8), Local(4))
        .Quad(scb::Affect2IntegerAdd, Local(4), Local(4), Local(12))
        .Label("count_test")
        .Quad(scb::Affect2IntegerInf, Temp(0), Local(4), Local(0))
        .IfNotZeroL(Temp(0), "count")
        .RetVal(Local(8))
        // EnterZone(actor, zone): if (actor < zone) count = Increment(actor);
        .Function("EnterZone", 8)
        .Begin(8, 8)
        .GetPar(Local(0), 0)
        .GetPar(Local(4), 4)
        .Quad(scb::Affect2IntegerInf, Temp(0), Local(0), Local(4))
        .IfZeroL(Temp(0), "zone_end")
        .Quad(scb::NativeParam, Local(0))
        .Native(0)
        .Quad(scb::NativeGetReturn, Temp(4))
        .Quad(scb::Affect0Integer, scb::Member(0), Temp(4))
        .Label("zone_end")
        .Ret();

    char szFolder[] = "/tmp/tw_bench_vm_XXXXXX";
    if (!::mkdtemp(szFolder))
        std::abort();
    const std::string strBase = std::string(szFolder) + "/bench";
    const std::string strBytes = writer.Bytes();
    std::FILE* pFile = std::fopen((strBase + ".scb").c_str(), "wb");
    if (!pFile || std::fwrite(strBytes.data(), 1, strBytes.size(), pFile) != strBytes.size())
        std::abort();
    std::fclose(pFile);
    if (!KWSimpleVirtualMachine::Initialize(strBase))
        std::abort();
    std::remove((strBase + ".scb").c_str());
    ::rmdir(szFolder);
}

const char* const kLuaSource = R"(
function tight(n)
  local s, i = 0, 0
  while i < n do s = s + i; i = i + 1 end
  return s
end
local function step(x) return x + x end
function calls(n)
  local inc = increment
  local s, i = 0, 0
  while i < n do local t = step(i); t = inc(t); s = s + t; i = i + 1 end
  return s
end
function count(n)
  local s = 0
  for i = 0, n - 1 do s = s + i end
  return s
end
local zone = {count = 0}
function enterzone(actor, z)
  if actor < z then zone.count = increment(actor) end
end
)";

int LuaIncrement(lua_State* L)
{
    lua_pushinteger(L, luaL_checkinteger(L, 1) + 1);
    return 1;
}

lua_State* NewLua()
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "increment", LuaIncrement);
    if (luaL_dostring(L, kLuaSource) != LUA_OK)
        std::abort();
    return L;
}

int64_t CallLua(lua_State* L, const char* pszFunction, int32_t slTurns)
{
    lua_getglobal(L, pszFunction);
    lua_pushinteger(L, slTurns);
    if (lua_pcall(L, 1, 1, 0) != LUA_OK)
        std::abort();
    const int64_t sl = lua_tointeger(L, -1);
    lua_pop(L, 1);
    return sl;
}

// The host raising one event per turn: two arguments in, nothing out.
void RaiseLuaEvents(lua_State* L, int32_t slEvents)
{
    for (int32_t sl = 0; sl < slEvents; ++sl)
    {
        lua_getglobal(L, "enterzone");
        lua_pushinteger(L, sl);
        lua_pushinteger(L, sl + 1);
        if (lua_pcall(L, 2, 0, 0) != LUA_OK)
            std::abort();
    }
}

int64_t gsllHookCount = 0;
void CountHook(lua_State*, lua_Debug*) { ++gsllHookCount; }

// Lua instructions per turn, from the difference of two counted runs so that
// the set-up and return of the call cancel out.
double LuaInstructionsPerTurn(const char* pszFunction)
{
    lua_State* L = NewLua();
    lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    gsllHookCount = 0;
    CallLua(L, pszFunction, 1000);
    const int64_t sllShort = gsllHookCount;
    gsllHookCount = 0;
    CallLua(L, pszFunction, 2000);
    const int64_t sllLong = gsllHookCount;
    lua_close(L);
    return double(sllLong - sllShort) / 1000.0;
}

double LuaInstructionsPerEvent()
{
    lua_State* L = NewLua();
    lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    gsllHookCount = 0;
    RaiseLuaEvents(L, 1000);
    const int64_t sll = gsllHookCount;
    lua_close(L);
    return double(sll) / 1000.0;
}

int32_t RunScript(BenchMachine& machine, const char* pszFunction)
{
    machine.PushParameter(reinterpret_cast<const uint8_t*>(&kTurns), 4);
    if (!machine.Call(pszFunction))
        std::abort();
    int32_t slResult = 0;
    machine.GetReturnValue(slResult);
    return slResult;
}

void RaiseScriptEvents(BenchMachine& machine, int32_t slEvents)
{
    for (int32_t sl = 0; sl < slEvents; ++sl)
    {
        const int32_t aslArgs[2] = {sl, sl + 1};
        machine.PushParameter(reinterpret_cast<const uint8_t*>(aslArgs), 8);
        if (!machine.Call("EnterZone"))
            std::abort();
    }
}

void Rates(benchmark::State& state, double fOpsPerTurn, int32_t slTurns = kTurns)
{
    const double fTurns = double(state.iterations()) * slTurns;
    state.counters["ops/s"] = benchmark::Counter(fTurns * fOpsPerTurn, benchmark::Counter::kIsRate);
    state.counters["turns/s"] = benchmark::Counter(fTurns, benchmark::Counter::kIsRate);
    state.counters["ops/turn"] = fOpsPerTurn;
}

void BM_Script(benchmark::State& state, const char* pszFunction, double fQuadsPerTurn)
{
    BenchMachine machine;
    machine.Bind("Bench");
    for (auto _ : state)
        benchmark::DoNotOptimize(RunScript(machine, pszFunction));
    Rates(state, fQuadsPerTurn);
}

void BM_Lua(benchmark::State& state, const char* pszFunction)
{
    const double fOps = LuaInstructionsPerTurn(pszFunction);
    lua_State* L = NewLua();
    for (auto _ : state)
        benchmark::DoNotOptimize(CallLua(L, pszFunction, kTurns));
    lua_close(L);
    Rates(state, fOps);
}

void BM_ScriptEvent(benchmark::State& state)
{
    BenchMachine machine;
    machine.Bind("Bench");
    for (auto _ : state)
        RaiseScriptEvents(machine, kEvents);
    Rates(state, kEventQuads, kEvents);
}

void BM_LuaEvent(benchmark::State& state)
{
    const double fOps = LuaInstructionsPerEvent();
    lua_State* L = NewLua();
    for (auto _ : state)
        RaiseLuaEvents(L, kEvents);
    lua_close(L);
    Rates(state, fOps, kEvents);
}

// Medians of several runs: a shared machine's load swings single runs a lot.
#define VM_BENCH(name, ...) \
    BENCHMARK_CAPTURE(name, __VA_ARGS__)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true)
VM_BENCH(BM_Script, TightLoop, "Tight", kTightQuads);
VM_BENCH(BM_Lua, TightLoop, "tight");
VM_BENCH(BM_Script, CallLoop, "Calls", kCallQuads);
VM_BENCH(BM_Lua, CallLoop, "calls");
VM_BENCH(BM_Script, CountLoop, "Count", kCountQuads);
VM_BENCH(BM_Lua, CountLoop, "count");
BENCHMARK(BM_ScriptEvent)->Name("BM_Script/ZoneEvent")->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_LuaEvent)->Name("BM_Lua/ZoneEvent")->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// Prints the script-to-Lua ratios of each pair once the runs are done.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.aggregate_name.empty() || run.aggregate_name == "median")
                mRates[run.run_name.function_name] = {run.counters.at("ops/s").value,
                                                      run.counters.at("turns/s").value};
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios()
    {
        for (const char* pszCase : {"TightLoop", "CallLoop", "CountLoop", "ZoneEvent"})
        {
            const auto script = mRates.find(std::string("BM_Script/") + pszCase);
            const auto lua = mRates.find(std::string("BM_Lua/") + pszCase);
            if (script == mRates.end() || lua == mRates.end())
                continue;
            std::printf("%s (median): script/Lua instruction rate %.2f, turn rate %.2f\n", pszCase,
                        script->second.first / lua->second.first, script->second.second / lua->second.second);
        }
    }

private:
    std::map<std::string, std::pair<double, double>> mRates;
};
}  // namespace

int main(int argc, char** argv)
{
    LoadScript();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    KWSimpleVirtualMachine::Destroy();
    return 0;
}
