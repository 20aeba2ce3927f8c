// Loads a script from bytes and runs it under a step budget with recording ports, then sends the
// state texts it produced (flags, read lines, run stack) through their importers.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

#include "core/log.h"
#include "media/assets/util_text.h"
#include "script/script_fakes.h"

namespace {

using namespace bramble;

// A fresh interpreter with fresh recording ports for every input: nothing one input records
// (texts, commands, read lines, reported faults) grows across inputs.
struct FuzzEnv {
    FuzzEnv() {
        static const bool quiet = [] {
            log::SetMinLevel(log::Level::Error);
            log::SetSink([](log::Level, std::string_view) {});
            return true;
        }();
        (void)quiet;
        // The served files are read only: one package serves every input. The lookup lists are
        // made first, so that they outlive the package at exit (it resets them when it goes).
        static const bool listsFirst = !AssetIO::Lookup(AssetIO::SubDir::ext).empty();
        (void)listsFirst;
        static const test::PackageFiles files({{"scripts/prevscript.csv", "s,p\np,\n"}, {"scripts/p.bs5", "back\n"}});
        env = std::make_unique<test::ScriptEnv>(test::ScriptEnv::ServedFiles(files));
        root = test::MakeNode("start:");
        auto a = test::MakeNode("a:", UIFlowchart::Node::Type::Option);
        a->RegisterWrites = std::vector<UIFlowchart::Node::RegisterWrite>{{12, 1}};
        auto dec = test::MakeNode("d:", UIFlowchart::Node::Type::Decision);
        auto route = test::MakeNode("r", UIFlowchart::Node::Type::RouteEntry);
        route->Successors = {test::MakeNode("b:")};
        a->Successors = {dec, route};
        dec->Successors = {test::MakeNode("b:")};
        root->Successors = {a, test::MakeNode("a:")};
    }
    std::unique_ptr<test::ScriptEnv> env;
    UIFlowchart::NodePtr root;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzEnv fuzz;
    auto& env = *fuzz.env;
    auto& scr = *env.scr;
    UIFlowchart::CurrentPath.Add(fuzz.root);
    env.engine.anims = {{false, true, false, true, 0.5f}};
    scr.runLimit = 2000;

    auto lines = UtilText::SplitLines(std::span<const std::uint8_t>(data, size));
    const auto count = static_cast<std::int32_t>(lines.size());
    try {
        scr.ParseScriptLines("s", std::move(lines));
    } catch (const std::exception&) {
        return 0;
    }
    const auto run = [&scr, &env] {
        for (int step = 0; step < 16 && scr.isReady && !scr.isEnded; ++step) {
            env.engine.waitTimerSet = false;
            scr.NextCmd();
        }
        scr.scrJumpTarget.reset();
    };
    run();
    try {
        if (count > 0 && scr.isReady) {
            scr.isEnded = false;
            scr.scrCurLine = count / 2;
            scr.JumpToLine(count - 1);
            run();
            scr.TryJumpTo(ScriptBramble::JumpDirection::Backward, ScriptBramble::Choice | ScriptBramble::Scene);
            run();
            scr.OpenNextScript();
        }
    } catch (const std::exception&) {
    }
    try {
        ScriptFlags f;
        f.Import(env.ops.store.Export(false));
        env.tracker.Import(env.tracker.Export());
        env.stack.Import(env.stack.Export());
    } catch (const std::exception&) {
    }
    return 0;
}
