/*
 * Connects the save data and the backlog to the running engine. Attach fills the stage with
 * pointers to the engine's objects, gives its address to the backlog and registers this object as
 * the save data's host; the save data then reaches the engine through the methods below. This
 * object must therefore stay alive and in place until Detach has withdrawn both. Backlog and save
 * data must exist before Attach, while Detach accepts either being gone.
 */
#include "engine/engine_saves.h"

#include <algorithm>
#include <limits>

#include "core/log.h"
#include "engine/engine_main.h"
#include "media/audio/audio_channel.h"
#include "media/image/animator.h"
#include "media/image/image_obj.h"
#include "media/image/imaging.h"
#include "media/image/screen_effects.h"
#include "media/video/video.h"
#include "ops/script_ops.h"
#include "prefs/engine_prefs.h"
#include "prefs/pref_container.h"
#include "screens/ui_chapter.h"
#include "screens/ui_tip.h"
#include "script/flowchart_state.h"
#include "script/read_tracker.h"
#include "script/run_stack.h"
#include "state/backlog.h"

namespace bramble {

EngineSaves::EngineSaves(EngineMain& engine) : e_(engine) {}

void EngineSaves::Attach() {
    // These are copies of the pointers as they stand now. If the engine replaces one of the
    // objects later, the stage keeps the old address until Attach runs again.
    stage.ops = e_.ops.get();
    stage.runstack = e_.runstack.get();
    stage.actscr = e_.actscr.get();
    stage.adv = e_.advmain;
    stage.bg = e_.bgIObj.get();
    // The stage's array sets the count, so the engine needs at least as many layers.
    for (std::size_t i = 0; i < stage.chars.size(); ++i) stage.chars[i] = e_.chars[i].get();
    for (std::int32_t i = 0; i < 16; ++i) stage.channels[static_cast<std::size_t>(i)] = e_.achannels[i];
    stage.imaging = e_.imaging.get();
    stage.camera = e_.scenecam;
    stage.expose = e_.screenExpose;
    stage.blur = ScreenBlur::inst;
    stage.anim = e_.anim.get();
    stage.video = e_.video;
    stage.showChapter = [](const std::string& name) { UIChapter::ShowChapter(name); };
    stage.resetAudioEffects = [this] { e_.StartTask(e_.CoResetAudioEffects()); };
    e_.backlog->SetStage(&stage);
    e_.savedata->SetBacklog(e_.backlog.get());
    e_.savedata->SetHost(this);
}

void EngineSaves::Detach() {
    if (e_.backlog)
        e_.backlog->SetStage(nullptr);
    if (e_.savedata) {
        e_.savedata->SetHost(nullptr);
        e_.savedata->SetBacklog(nullptr);
    }
}

bool EngineSaves::PreviousLine() {
    // Skipping and auto mode stop first, so that neither carries the game onward from the line
    // about to be shown.
    e_.StopSkipping();
    e_.StopAuto();
    try {
        return e_.backlog->ExecEntry(-2);
    } catch (const std::exception& ex) {
        log::Error(std::string("The previous line could not be shown: ") + ex.what());
        return false;
    }
}

std::vector<std::uint8_t> EngineSaves::CaptureThumbnail() {
    if (!ScreenCap::TakePic())
        return {};
    std::vector<std::uint8_t> bytes;
    // The swap takes the picture without copying it and leaves the shared buffer empty. A failed
    // capture has already returned an empty vector.
    bytes.swap(ScreenCap::pngdata);
    return bytes;
}

std::string EngineSaves::CurrentMessage() {
    return e_.advmain ? e_.advmain->histtmp()[1] : std::string();
}

std::string EngineSaves::ExportPath() {
    return e_.ExportFlowchartPath();
}

void EngineSaves::ImportPath(std::string_view text) {
    e_.ImportFlowchartPath(text);
}

std::int32_t EngineSaves::EpisodeNumber() {
    return e_.actscr ? e_.actscr->episodeNumber : 0;
}

bool EngineSaves::AutosaveAllowed() {
    // An autosave needs a screen flow in game mode and no single script running, so a replay
    // cannot write one.
    return !e_.scriptRunSingle && e_.uiflow && e_.uiflow->mode == UIFlow::RunState::game;
}

bool EngineSaves::RequireDownload(std::int32_t episode) {
    return !e_.uiflow || e_.uiflow->RequireDownload(episode);
}

void EngineSaves::ReInit() {
    e_.ReInit();
    if (e_.uiflow)
        e_.uiflow->OpenGame();
    // Cleared last, so the two steps above still run with the old value. From here on, slot loads
    // and saves and the quick ones are no longer refused on its account.
    e_.scriptRunSingle = false;
}

void EngineSaves::NewGame() {
    e_.NewGame();
}

void EngineSaves::ShowTip(const std::string& text) {
    UITip::ShowTip(text, "tip", 0, 2.0f, 0.0f);
}

std::string EngineSaves::ExportGlobalFlags() {
    // The flags, preferences values and read lines are reached without a null test, so ops, prefs
    // and readtrack must exist when these methods are called; only the unlocks allow for a missing
    // tracker.
    return e_.ops->flags().Export(true);
}
void EngineSaves::ImportGlobalFlags(std::string_view text) {
    e_.ops->flags().Import(text);
}
std::string EngineSaves::ExportPrefs() {
    return PrefContainer::Export();
}
void EngineSaves::ImportPrefs(std::string_view text) {
    PrefContainer::Import(text);
}
std::string EngineSaves::ExportReadLines() {
    return e_.readtrack->Export();
}
void EngineSaves::ImportReadLines(std::string_view text) {
    e_.readtrack->Import(text);
}
std::optional<std::string> EngineSaves::ExportFlowchartData() {
    // Before the start-up imported the stored text, writing the model's would lose it.
    if (!UIFlowchart::graphLoaded) return std::nullopt;
    return e_.ExportFlowchartData();
}

std::string EngineSaves::ExportUnlocks() {
    return e_.imgtrack ? e_.imgtrack->Export() : std::string();
}
void EngineSaves::ImportUnlocks(std::string_view text) {
    if (e_.imgtrack)
        e_.imgtrack->Import(text);
}
std::int64_t EngineSaves::PlayTime() {
    return e_.prefs->playTime.value;
}
void EngineSaves::SetPlayTime(std::int64_t seconds) {
    // The stored value has 32 bits, so the range is cut before the cast: -5 becomes 0, and
    // 3000000000 becomes 2147483647 instead of wrapping.
    e_.prefs->playTime.value = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(seconds, 0, std::numeric_limits<std::int32_t>::max()));
}
double EngineSaves::SecondsSinceStart() {
    // The steady clock does not jump when the system time is changed, so the difference cannot run
    // backwards. Fractions of a second are kept.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

}  // namespace bramble
