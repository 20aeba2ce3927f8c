/*
 * The fakes append call arguments to public vectors or bump counters, and answer from public
 * fields that a test sets beforehand. ScriptEnv wires them as ports into one interpreter, next to
 * a real read tracker, run stack and flag store. A wait raises the engine's timer flag, and
 * Continue lowers it again before each NextCmd, so no real time passes. The asset lookup and the
 * flowchart are static state, so two environments alive at once would disturb each other.
 */
#pragma once

// Recording fakes of the interpreter's ports, and an environment that serves scripts and data
// files from a package built in a temporary folder.

#include "support/temp_dir.h"
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/package_builder.h"
#include "media/assets/asset_io.h"
#include "media/assets/pk_main.h"
#include "media/assets/util_text.h"
#include "platform/packaged_assets.h"
#include "script/flowchart_state.h"
#include "script/ports.h"
#include "script/read_tracker.h"
#include "script/run_stack.h"
#include "script/script_bramble.h"
#include "script/script_flags.h"

namespace bramble::test {

class FakeEngine : public ScriptEnginePort {
public:
    bool allAgesMode = false;
    bool charPortraits = true;
    std::vector<std::string> skip;
    bool ignoreWaits = false;
    // Raised by WaitOnAnimator and by FakeOps::Op_wait. Nothing here counts down; it stays up
    // until a test or ScriptEnv::Continue lowers it.
    bool waitTimerSet = false;
    bool skipping = false;
    std::vector<AnimatorInfo> anims;
    std::optional<std::size_t> waitedOn;
    bool perfActive = false;
    // Holds the last value passed in; empty means the setter was never called, which a plain 0
    // could not show.
    std::optional<std::int32_t> warmupExt;
    int saves = 0, debouncedSaves = 0, backlogClears = 0, cameraResets = 0, exposureResets = 0, audioStops = 0,
        stopSkips = 0;
    std::vector<std::int32_t> fades;

    bool allAges() const override { return allAgesMode; }
    bool CharPortraits() const override { return charPortraits; }
    const std::vector<std::string>& skipscripts() const override { return skip; }
    void FadeAll(std::int32_t ms) override { fades.push_back(ms); }
    // Counted even when no skipping was on, so a test can also see redundant stops.
    void StopSkipping() override {
        skipping = false;
        ++stopSkips;
    }
    void StartSkipping() override { skipping = true; }
    bool ignoreWait() const override { return ignoreWaits; }
    bool ScriptWaitTimerSet() const override { return waitTimerSet; }
    std::size_t AnimatorCount() const override { return anims.size(); }
    // The bounds-checked at() throws for an index not below AnimatorCount, so a wrong index fails
    // the test instead of reading stray memory.
    AnimatorInfo Animator(std::size_t i) const override { return anims.at(i); }
    void WaitOnAnimator(std::size_t i) override {
        waitedOn = i;
        waitTimerSet = true;
    }
    bool PerfToggleActive() const override { return perfActive; }
    void SetPerfToggleWarmupExt(std::int32_t f) override { warmupExt = f; }
    void SaveGlobalData() override { ++saves; }
    void DebouncedSaveGlobalData() override { ++debouncedSaves; }
    void ClearBacklog() override { ++backlogClears; }
    void ResetSceneCamera() override { ++cameraResets; }
    void ResetScreenExposure() override { ++exposureResets; }
    void StopAllAudioChannels() override { ++audioStops; }
};

class FakeOps : public ScriptOpsPort {
public:
    // The call records own copies of their strings, because the references passed to the port need
    // not outlive the call.
    struct TextCall {
        std::string tx, name;
        bool logAdd;
    };
    struct BgmCall {
        // An absent name stays distinct from an empty one in the record.
        std::optional<std::string> fname;
        std::int32_t fadeTime;
        float volStart, volEnd;
        std::int32_t delay;
    };
    struct SceneCall {
        std::optional<std::string> fname, mask;
        std::int32_t fadeTime;
        bool scenechange;
    };
    struct ZoomCall {
        float x, y, scale;
        bool blur;
        std::optional<std::string> wobble;
        std::int32_t fadeTime;
    };

    // Keeps a reference, so the engine must outlive this object; Op_wait writes to it.
    explicit FakeOps(FakeEngine& e) : engine(e) {}

    // A real flag store rather than a recording, so registers written by a script can be read back
    // and used in its conditions.
    ScriptFlags store;
    FakeEngine& engine;
    std::vector<TextCall> texts;
    std::vector<std::int32_t> waits;
    int soundInvalidations = 0;
    std::vector<BgmCall> bgm;
    std::vector<SceneCall> scenes;
    std::vector<ZoomCall> zooms;
    std::vector<bool> flushes;
    std::vector<std::int32_t> thumbHeights;

    ScriptFlags& flags() override { return store; }
    void Op_text(const std::string& tx, const std::string& name, bool logAdd) override {
        texts.push_back({tx, name, logAdd});
    }
    void Op_wait(std::int32_t t) override {
        waits.push_back(t);
        engine.waitTimerSet = true;
    }
    void InvalidateSounds() override { ++soundInvalidations; }
    void Op_bgm(const std::optional<std::string>& f, std::int32_t ft, float vs, float ve, std::int32_t d) override {
        bgm.push_back({f, ft, vs, ve, d});
    }
    void Op_scene(const std::optional<std::string>& f, const std::optional<std::string>& m, std::int32_t ft,
                  bool sc) override {
        scenes.push_back({f, m, ft, sc});
    }
    void Op_scene_zoom(float x, float y, float s, bool b, const std::optional<std::string>& w, std::int32_t ft) override {
        zooms.push_back({x, y, s, b, w, ft});
    }
    void FlushInactiveSprites(bool force) override { flushes.push_back(force); }
    void SetSpeakerThumbHeight(std::int32_t h) override { thumbHeights.push_back(h); }
};

class FakeCommands : public ScriptCommandsPort {
public:
    std::vector<std::string> plain;  // cleaned lines, in order
    std::vector<std::pair<std::string, std::vector<std::string>>> at;
    // Optional hooks that decide the answer. Without them DoCmd2 returns 1 and DoCmd returns true;
    // a hook may also return an empty optional.
    std::function<std::optional<std::int32_t>(const ScriptCommand&)> onPlain;
    std::function<std::optional<bool>(const std::string&, const std::vector<std::string>&)> onAt;

    std::optional<std::int32_t> DoCmd2(const ScriptCommand& cmd) override {
        // Recorded before the hook runs, so a hook that looks at the list finds its own call as
        // the last entry.
        plain.push_back(cmd.cleaned);
        return onPlain ? onPlain(cmd) : std::optional<std::int32_t>(1);
    }
    std::optional<bool> DoCmd(const std::string& func, const std::vector<std::string>& args) override {
        at.emplace_back(func, args);
        return onAt ? onAt(func, args) : std::optional<bool>(true);
    }
};

class FakeThumb : public SpeakerThumbPort {
public:
    std::vector<bool> groupActive;
    struct ImageCall {
        std::string file;
        bool crossFade;
        float fadeTime;
    };
    std::vector<ImageCall> images;
    // Returned by SetImage whatever the file is; a test can clear it to play an image without a
    // height.
    std::optional<float> height = 300.0f;
    float layerScale = 0.5f;
    std::optional<float> groupY;

    void SetGroupActive(bool a) override { groupActive.push_back(a); }
    std::optional<float> SetImage(const std::string& f, bool x, float t) override {
        images.push_back({f, x, t});
        return height;
    }
    float scale() const override { return layerScale; }
    void SetGroupY(float y) override { groupY = y; }
};

class FakeImaging : public ScriptImagingPort {
public:
    int archiveCloses = 0;
    // Keeps a call without arguments (empty optional) apart from one with an empty argument list.
    std::vector<std::optional<std::vector<std::string>>> lights;
    void CloseAllArchives() override { ++archiveCloses; }
    void ChangeLight(const std::optional<std::vector<std::string>>& args) override { lights.push_back(args); }
};

class FakeUI : public ScriptUIPort {
public:
    std::vector<bool> thumbShown;
    std::vector<std::string> chapters;
    int advTypeResets = 0;
    void SetSpeakerThumbNormallyShown(bool s) override { thumbShown.push_back(s); }
    void ShowChapter(const std::string& c) override { chapters.push_back(c); }
    void ResetAdvType() override { ++advTypeResets; }
};

using test_support::TempDir;

// Serves `files` (package entry name -> text) through the asset lookup while it lives.
class PackageFiles {
public:
    // The order matters: the package must be on disk before the group opens it, and the group must
    // be open before the lookup is pointed at it. Building and reading use the same scramble
    // parameters, since otherwise the entries could not be read back.
    explicit PackageFiles(const std::vector<std::pair<std::string, std::string>>& files) {
        fixtures::PackageBuilder b(fixtures::TestScrambleParams());
        for (const auto& [name, text] : files) b.Add(name, text);
        b.Write(dir_.path() / "system.dat");
        group_ = std::make_unique<PkMain>(PkMain::Settings{
            fixtures::TestScrambleParams(), std::make_shared<platform::PackagedAssets>(dir_.path()), 4096});
        group_->Open("system.dat", PkMain::PackageType::Bundled);
        AssetIO::SetPackageGroup(group_.get());
    }
    // The lookup was given a raw pointer to the group, so it is reset in the body, before the
    // members go. The group is then destroyed ahead of the folder it reads from, being declared
    // after it.
    ~PackageFiles() { AssetIO::Reset(); }
    PackageFiles(const PackageFiles&) = delete;
    PackageFiles& operator=(const PackageFiles&) = delete;

private:
    TempDir dir_;
    std::unique_ptr<PkMain> group_;
};

// Everything an interpreter needs, with its ports recorded. `files` are served as package
// entries; "scripts/prevscript.csv" is added (empty) unless given.
class ScriptEnv {
public:
    explicit ScriptEnv(std::vector<std::pair<std::string, std::string>> files = {}, bool withCommands = true)
        : ScriptEnv(Owned{}, std::make_unique<PackageFiles>(WithPrevScript(std::move(files))), withCommands) {}
    // Files served already by a PackageFiles the caller keeps (it must hold "prevscript.csv").
    struct ServedFiles {
        // Implicit on purpose, so a PackageFiles can be passed straight to ScriptEnv. The
        // reference is not stored and so does not prolong the object's life.
        ServedFiles(const PackageFiles&) {}  // NOLINT: the files themselves stand for the tag
    };
    // Over files served already: nothing is written per environment.
    explicit ScriptEnv(ServedFiles, bool withCommands = true) : ScriptEnv(Owned{}, nullptr, withCommands) {}

private:
    // A private tag that marks the shared constructor, to which both public ones delegate; a null
    // package means the files are served by someone else.
    struct Owned {};
    ScriptEnv(Owned, std::unique_ptr<PackageFiles> package, bool withCommands)
        : package_(std::move(package)), ops(engine) {
        // Clears whatever path an earlier test left behind, before the new interpreter can see it.
        UIFlowchart::ResetStatics();
        ScriptPorts p;
        p.engine = &engine;
        p.ops = &ops;
        // A null port lets a test run the interpreter with no command handler at all.
        p.commands = withCommands ? &commands : nullptr;
        p.speakerThumb = &thumb;
        p.imaging = &imaging;
        p.ui = &ui;
        scr = std::make_unique<ScriptBramble>(p, tracker, stack);
    }

public:
    ~ScriptEnv() {
        // The interpreter goes first, while its ports and package still exist, and only then is
        // the static state cleared for the next test.
        scr.reset();
        UIFlowchart::ResetStatics();
        UtilText::SetLanguageSource({});
    }

    // Loads lines as script `name` (no package lookup).
    ScriptBramble& Load(const std::string& name, std::vector<std::string> lines) {
        scr->ParseScriptLines(name, std::move(lines));
        return *scr;
    }
    // Continues the way the engine does after a click: one NextCmd, more while a fast-forward runs.
    void Continue() {
        engine.waitTimerSet = false;
        scr->NextCmd();
        // The guard stops a script that never ceases to ask for more, so a faulty test ends after
        // at most 100001 NextCmd calls instead of hanging.
        for (int guard = 0; scr->needContinue() && guard < 100000; ++guard) {
            engine.waitTimerSet = false;
            scr->NextCmd();
        }
    }

private:
    static std::vector<std::pair<std::string, std::string>> WithPrevScript(
        std::vector<std::pair<std::string, std::string>> files) {
        bool has = false;
        // Only the end of the name is compared, so an entry in another folder, such as
        // "x/prevscript.csv", also keeps the empty default from being added.
        for (const auto& f : files) has = has || f.first.ends_with("prevscript.csv");
        if (!has) files.emplace_back("scripts/prevscript.csv", "");
        return files;
    }

    // Declared first and therefore destroyed last, so the files outlive the interpreter and the
    // fakes.
    std::unique_ptr<PackageFiles> package_;

public:
    // Must stay ahead of ops, whose constructor binds a reference to it; members are initialised
    // in the order of declaration.
    FakeEngine engine;
    FakeOps ops;
    FakeCommands commands;
    FakeThumb thumb;
    FakeImaging imaging;
    FakeUI ui;
    ReadTracker tracker;
    RunStack stack;
    std::unique_ptr<ScriptBramble> scr;
};

// A flowchart node for path tests.
inline UIFlowchart::NodePtr MakeNode(std::string label, UIFlowchart::Node::Type type = UIFlowchart::Node::Type::Scene,
                                     std::string script = "main") {
    // The node is not attached to anything: a test adds it to UIFlowchart::CurrentPath itself, and
    // sets fields such as RegisterWrites where it needs them.
    auto n = std::make_shared<UIFlowchart::Node>();
    n->Label = std::move(label);
    n->NodeType = type;
    n->ScriptName = std::move(script);
    return n;
}

}  // namespace bramble::test
