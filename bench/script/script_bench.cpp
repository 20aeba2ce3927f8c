// Loading a script and running the interpreter loop.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fixtures/script_builder.h"
#include "script/script_fakes.h"

namespace {

using namespace bramble;
using fixtures::ScriptBuilder;

// A script of `n` lines mixing what stories hold: text lines in two languages, commands, '@'
// commands, register assignments, labels, comments and empty lines.
std::string StoryScript(int n) {
    ScriptBuilder b;
    b.Ends(ScriptBuilder::LineEnd::CRLF).WithBom();
    for (int i = 0; static_cast<int>(b.lineCount()) < n; ++i) {
        switch (i % 8) {
            case 0: b.Label("scene_" + std::to_string(i)); break;
            case 1: b.Cmd("bg room" + std::to_string(i % 40) + " TIME:500 //fade"); break;
            case 2: b.Cmd("voice v" + std::to_string(i)); break;
            case 3:
                b.TextLangs({{"Mia", "A line of the story, number " + std::to_string(i) + "."},
                             {"ミア", "物語の一行、その" + std::to_string(i) + "。"}});
                break;
            case 4: b.Cmd("lwrk[1] = lwrk[1] + 1"); break;
            case 5: b.At("SetChapterName", {"Chapter " + std::to_string(i / 100)}); break;
            case 6: b.Comment(" note"); break;
            default: b.Empty(); break;
        }
    }
    return b.Build();
}

void BM_ParseScript(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    test::ScriptEnv env({{"scripts/bench.bs5", StoryScript(n)}});
    for (auto _ : state) {
        env.scr->ParseScript("bench");
        benchmark::DoNotOptimize(env.scr->lines.data());
    }
    state.SetComplexityN(n);
    state.counters["lines"] = static_cast<double>(env.scr->lines.size());
}
BENCHMARK(BM_ParseScript)->RangeMultiplier(2)->Range(6250, 50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_NextCmdAssignments(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> lines(static_cast<std::size_t>(n), "lwrk[0] = lwrk[0] + 1");
    lines.push_back("\xE3\x81\x82");
    test::ScriptEnv env;
    env.Load("bench", lines);
    for (auto _ : state) {
        env.scr->scrCurLine = 0;
        env.scr->NextCmd();
    }
    if (env.scr->scrCurLine != n + 1) state.SkipWithError("the loop did not reach the text line");
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_NextCmdAssignments)->Arg(10000)->Unit(benchmark::kMillisecond);

// N "if" blocks nested in one another, each condition true, run from the outermost "if" to the
// text line at the centre: every "if" needs its block's extent.
void BM_NestedBlocks(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(2 * n + 1));
    for (int i = 0; i < n; ++i) lines.emplace_back("if 1 == 1 // level " + std::to_string(i));
    lines.emplace_back("\xE3\x81\x82");
    for (int i = 0; i < n; ++i) lines.emplace_back("endif");
    test::ScriptEnv env;
    for (auto _ : state) {
        env.Load("bench", lines);
        env.scr->NextCmd();
    }
    if (env.scr->scrCurLine != n + 1) state.SkipWithError("the loop did not reach the text line");
    state.SetComplexityN(n);
}
// (The loop stops any run of 100,000 lines without a stop, so the nest stays below that.)
BENCHMARK(BM_NestedBlocks)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
