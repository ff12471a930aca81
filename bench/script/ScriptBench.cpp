// Script interpreter against Lua 5.4 on the same programs: loops and arithmetic,
// text building, and routine calls. Each program is compiled once and run many
// times; the ratios (interpreter time / Lua time) are printed at the end.

#include "platform/script/Interpreter.h"
#include "platform/script/RegistryBinding.h"

#include "platform/meta/Registry.h"

#include "platform/rtl/FormatSettings.h"

#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <lua5.4/lua.hpp>

#include <QCoreApplication>
#include <cstdio>
#include <mutex>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Both sources must define an entry routine taking one integer, spelled Run in Script and run in
// Lua, because RunScript and RunLua look it up by that exact name. The two bodies have to compute
// the same value, or the time ratio compares different work.
struct Workload {
    const char* Name;
    const char* Script;
    const char* Lua;
    // Passed as n to both versions, so one benchmark iteration does the same amount of work in
    // each.
    int N;
};

// For n = 3, s goes -1, -2, 4 and x ends near 1.248, giving 4 + 1 = 5. Trunc and math.floor agree
// only because x stays positive. At n = 100000, s reaches 3,333,299,999, which no longer fits 32
// bits.
const Workload kLoop{
    "Loop",
    R"(function Run(n);
var i, s, x;
begin
  s := 0;
  x := 0.5;
  i := 0;
  while i < n do
  begin
    i := i + 1;
    if i mod 3 = 0 then
      s := s + i * 2
    else
      s := s - 1;
    x := x * 0.999 + 0.25;
  end;
  Result := s + Trunc(x);
end;)",
    R"(function run(n)
  local s = 0
  local x = 0.5
  local i = 0
  while i < n do
    i = i + 1
    if i % 3 == 0 then
      s = s + i * 2
    else
      s = s - 1
    end
    x = x * 0.999 + 0.25
  end
  return s + math.floor(x)
end)",
    100000};

// Each outer pass adds 178: the text of 20 items is 131 characters long (9 of 6 and 11 of 7),
// 'item7;' starts at position 37, and the upper-cased copy has 10 characters. With n = 2000 the
// result is 356,000. In Lua, the true argument makes the search plain text rather than a pattern,
// and "or 0" stands in for the nil of a failed search.
const Workload kStrings{
    "Strings",
    R"(function Run(n);
var i, j, s, total;
begin
  total := 0;
  for i := 1 to n do
  begin
    s := '';
    for j := 1 to 20 do
      s := s + 'item' + IntToStr(j) + ';';
    total := total + Length(s) + Pos('item7;', s);
    s := UpperCase(Copy(s, 1, 10));
    total := total + Length(s);
  end;
  Result := total;
end;)",
    R"(function run(n)
  local total = 0
  for i = 1, n do
    local s = ''
    for j = 1, 20 do
      s = s .. 'item' .. tostring(j) .. ';'
    end
    total = total + #s + (string.find(s, 'item7;', 1, true) or 0)
    s = string.upper(string.sub(s, 1, 10))
    total = total + #s
  end
  return total
end)",
    2000};

// Combines n flat calls of Add with a recursive part that does not grow with n: Fib(20) takes
// 21,891 calls to reach 6,765. For n = 20000 the sum is 200,010,000 and the result 200,016,765.
const Workload kCalls{
    "Calls",
    R"(function Add(a, b);
begin
  Result := a + b;
end;

function Fib(n);
begin
  if n < 2 then
    Result := n
  else
    Result := Fib(n - 1) + Fib(n - 2);
end;

function Run(n);
var i, s;
begin
  s := 0;
  for i := 1 to n do
    s := Add(s, i);
  Result := s + Fib(20);
end;)",
    R"(function add(a, b)
  return a + b
end

function fib(n)
  if n < 2 then
    return n
  else
    return fib(n - 1) + fib(n - 2)
  end
end

function run(n)
  local s = 0
  for i = 1, n do
    s = add(s, i)
  end
  return s + fib(20)
end)",
    20000};

// Compiles once outside the timed loop, so that only the calls of Run are measured. Compile and
// run errors both reach the report through the message the handler stores in error.
void RunScript(benchmark::State& state, const Workload& w) {
    script::Interpreter in;
    QString error;
    in.SetErrorHandler([&](const script::ScriptError& e) { error = e.Message; });
    in.SetSource(QString::fromUtf8(w.Script));
    if (!in.Compile()) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    int64_t result = 0;
    for (auto _ : state) {
        bool ok = false;
        const rtl::Variant r = in.Call(QStringLiteral("Run"), {rtl::Variant(w.N)}, &ok);
        if (!ok) {
            state.SkipWithError(error.toStdString().c_str());
            // SkipWithError does not leave the loop by itself, so the return is needed here.
            return;
        }
        result = r.AsInt64();
        benchmark::DoNotOptimize(result);
    }
    // Published so that the script's answer can be compared with the one RunLua reports for the
    // same workload.
    state.counters["result"] = static_cast<double>(result);
}

// The Lua counterpart of RunScript: the chunk is loaded once and only the calls of run are timed.
// The unique_ptr closes the state on every way out, including the early returns.
void RunLua(benchmark::State& state, const Workload& w) {
    std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
    // The workloads use math, string and tostring, which a new state does not have until the
    // libraries are opened.
    luaL_openlibs(L.get());
    // Running the chunk only defines its global functions; the work starts with the later call of
    // run.
    if (luaL_dostring(L.get(), w.Lua) != LUA_OK) {
        state.SkipWithError(lua_tostring(L.get(), -1));
        return;
    }
    int64_t result = 0;
    for (auto _ : state) {
        lua_getglobal(L.get(), "run");
        lua_pushinteger(L.get(), w.N);
        // Takes the function and its argument off the stack and leaves one result, or one error
        // message on failure.
        if (lua_pcall(L.get(), 1, 1, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(L.get(), -1));
            return;
        }
        result = static_cast<int64_t>(lua_tonumber(L.get(), -1));
        // Keeps the stack level from one iteration to the next; without it every iteration would
        // leave a value behind.
        lua_pop(L.get(), 1);
        benchmark::DoNotOptimize(result);
    }
    state.counters["result"] = static_cast<double>(result);
}

// A host method called from a script loop, against the same calls made from C++
// through the binding (the baseline for bindings generated from the registry).
class Counter : public rtl::TObject {
public:
    // Runs on across iterations without a reset. One round of 1 to 100000 already adds
    // 5,000,050,000, hence 64 bits.
    int64_t Total = 0;
};

// Hand-written binding that lets a script call Add on a Counter. BM_Direct_HostCall calls the same
// Invoke from C++, so the difference between the two times is the interpreter's share.
class CounterClass final : public script::HostClassBase {
public:
    CounterClass() { m_add = AddMethod(QStringLiteral("Add"), 1, 1); }
    QString ClassName() const override { return QStringLiteral("TCounter"); }
    std::type_index Type() const override { return typeid(Counter); }
    bool IsInstance(const rtl::TObject& o) const override { return dynamic_cast<const Counter*>(&o) != nullptr; }
    // The method index is ignored because Add is the one method registered; a second method would
    // need a switch on it. The cast is unchecked and relies on self being a Counter.
    rtl::Variant Invoke(int, rtl::TObject* self, script::Args args) const override {
        static_cast<Counter*>(self)->Total += args[0].AsInteger();
        return rtl::Variant();
    }
    rtl::Variant GetProperty(int, rtl::TObject&, script::Args) const override { return rtl::Variant(); }
    void SetProperty(int, rtl::TObject&, script::Args, const rtl::Variant&) const override {}
    int AddIndex() const { return m_add; }

private:
    int m_add;
};

// Serves as n in the scripts, as the bound of the C++ loops and as the divisor in main, so all of
// them must keep using it. An iteration of 5 ms, for example, comes out as 50 ns per call.
constexpr int kHostCalls = 100000;

void BM_Script_HostCall(benchmark::State& state) {
    // Declared before the interpreter, which is given its address, so that it is destroyed after
    // it.
    Counter counter;
    script::Interpreter in;
    in.AddObject(QStringLiteral("Counter"), &counter, std::make_shared<CounterClass>());
    in.SetSource(QStringLiteral("function Run(n);\nvar i;\nbegin\n  for i := 1 to n do\n    Counter.Add(i);\nend;"));
    for (auto _ : state) in.Call(QStringLiteral("Run"), {rtl::Variant(kHostCalls)});
    benchmark::DoNotOptimize(counter.Total);
}

void BM_Direct_HostCall(benchmark::State& state) {
    Counter counter;
    const CounterClass binding;
    const script::IHostClass& cls = binding;
    for (auto _ : state) {
        for (int i = 1; i <= kHostCalls; ++i) {
            // Built anew for each call, so the baseline includes the cost of making the argument.
            const rtl::Variant arg(i);
            cls.Invoke(binding.AddIndex(), &counter, script::Args(&arg, 1));
        }
    }
    benchmark::DoNotOptimize(counter.Total);
}

BENCHMARK(BM_Script_HostCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Direct_HostCall)->Unit(benchmark::kMillisecond);

// The same through the reflection registry: a registered method called from a
// script (bound by RegistryBinding) against MethodInfo::Invoke called from C++.
class Tally : public rtl::TObject {
public:
    void Add(int32_t value) { Total += value; }
    int64_t Total = 0;
};

// Registers the class on first use and returns the same method afterwards. The static matters
// because both registry benchmarks call this, and Google Benchmark may enter a benchmark function
// several times while it settles the iteration count.
const meta::MethodInfo* TallyAdd() {
    static const meta::MethodInfo* method = [] {
        meta::Registry& reg = meta::Registry::Instance();
        // Held until the lambda returns, so it covers the declaration, the method and
        // EndRegistration.
        std::lock_guard lock(reg.RegistrationMutex());
        meta::ClassInfo* c = reg.DeclareClass(
            QStringLiteral("TTally"), QStringLiteral("ScriptBench"), reg.RootClass(), typeid(Tally),
            []() -> rtl::TObject* { return new Tally; }, meta::ClassKind::Plain);
        const meta::MethodInfo* m = reg.AddMethod(
            c, QStringLiteral("Add"), {{QStringLiteral("Value"), reg.Builtin(meta::TypeKind::Int32)}}, nullptr,
            [](rtl::TObject* self, meta::TValue* args) {
                static_cast<Tally*>(self)->Add(args[0].AsInteger());
                return meta::TValue();
            },
            false);
        reg.EndRegistration();
        return m;
    }();
    return method;
}

void BM_Script_RegistryCall(benchmark::State& state) {
    // Called for its effect: the class has to be in the registry before the object is bound by
    // AddRegisteredObject below.
    TallyAdd();
    Tally tally;
    script::Interpreter in;
    script::AddRegisteredObject(in, QStringLiteral("Tally"), &tally);
    in.SetSource(QStringLiteral("function Run(n);\nvar i;\nbegin\n  for i := 1 to n do\n    Tally.Add(i);\nend;"));
    for (auto _ : state) {
        bool ok = false;
        in.Call(QStringLiteral("Run"), {rtl::Variant(kHostCalls)}, &ok);
        if (!ok) {
            state.SkipWithError("the script failed");
            return;
        }
    }
    benchmark::DoNotOptimize(tally.Total);
}

void BM_Registry_DirectCall(benchmark::State& state) {
    const meta::MethodInfo* add = TallyAdd();
    Tally tally;
    for (auto _ : state) {
        // Goes through the registered lambda with a fresh argument list each time, not straight to
        // Tally::Add.
        for (int32_t i = 1; i <= kHostCalls; ++i) add->Invoke(&tally, {meta::TValue(i)});
    }
    benchmark::DoNotOptimize(tally.Total);
}

BENCHMARK(BM_Script_RegistryCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Registry_DirectCall)->Unit(benchmark::kMillisecond);

// main finds these results by joining "BM_Script_" or "BM_Lua_" to the workload's name, so
// renaming a function here means changing the list there.
void BM_Script_Loop(benchmark::State& s) { RunScript(s, kLoop); }
void BM_Lua_Loop(benchmark::State& s) { RunLua(s, kLoop); }
void BM_Script_Strings(benchmark::State& s) { RunScript(s, kStrings); }
void BM_Lua_Strings(benchmark::State& s) { RunLua(s, kStrings); }
void BM_Script_Calls(benchmark::State& s) { RunScript(s, kCalls); }
void BM_Lua_Calls(benchmark::State& s) { RunLua(s, kCalls); }

BENCHMARK(BM_Script_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_Strings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Strings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_Calls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Calls)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Set before any benchmark runs, so that all scripts run under the same format settings.
    rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A pair for which the reporter has no ratio is left out of the printout.
    for (const char* w : {"Loop", "Strings", "Calls"})
        if (const auto r = reporter.Ratio(std::string("BM_Script_") + w, std::string("BM_Lua_") + w))
            std::printf("ratio %-8s script/Lua = %.2f\n", w, *r);
    if (const auto r = reporter.Ratio("BM_Script_HostCall", "BM_Direct_HostCall"))
        std::printf("ratio HostCall script/direct = %.2f (%.1f ns per call from a script)\n", *r,
                    *reporter.Seconds("BM_Script_HostCall") * 1e9 / kHostCalls);
    if (const auto r = reporter.Ratio("BM_Script_RegistryCall", "BM_Registry_DirectCall"))
        std::printf("ratio RegistryCall script/registry = %.2f (%.1f ns per call from a script, %.1f ns direct)\n", *r,
                    *reporter.Seconds("BM_Script_RegistryCall") * 1e9 / kHostCalls,
                    *reporter.Seconds("BM_Registry_DirectCall") * 1e9 / kHostCalls);
    return 0;
}
