/*
 * Runs the engine's window sizing, the start of a story, jumps between script lines, saving on
 * quit and the late start-up. NewGame, Prestory and AfterStory go through StartGame, which clears
 * the play state with ReInit, opens the game, places the script with CallScriptAt and then lets it
 * continue. LoadLate starts one coroutine that fetches the asset pack, opens its archives, trying
 * again until that works, and only then wakes the UI objects. ResizeGameWindow derives the view
 * texture and the canvas scaling from the app's current screen size.
 */
#include "engine/engine_main.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "core/error.h"
#include "core/log.h"
#include "core/number.h"
#include "core/perf_toggle.h"
#include "prefs/engine_prefs.h"
#include "prefs/pref_container.h"
#include "prefs/preferences.h"
#include "core/utf8.h"
#include "engine/engine_bridge.h"
#include "engine/game_view_size.h"
#include "media/assets/asset_cache.h"
#include "media/assets/asset_io.h"
#include "engine/engine_downloads.h"
#include "media/assets/downloader.h"
#include "media/assets/pk_main.h"
#include "media/assets/util_text.h"
#include "media/audio/audio_channel.h"
#include "media/image/animator.h"
#include "media/image/character_animation.h"
#include "media/image/image_composite.h"
#include "media/image/image_data.h"
#include "media/image/image_obj.h"
#include "media/image/imaging.h"
#include "media/image/screen_effects.h"
#include "media/video/video.h"
#include "menus/ui_config.h"
#include "menus/ui_title.h"
#include "platform/app_services.h"
#include "platform/asset_pack.h"
#include "platform/packaged_assets.h"
#include "platform/platform_api.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/sys_pause.h"
#include "platform/transform.h"
#include "platform/widgets.h"
#include "screens/ui_adv.h"
#include "screens/ui_adv_mode.h"
#include "screens/ui_tip.h"
#include "script/flowchart_state.h"
#include "ops/script_ops.h"
#include "script/read_tracker.h"
#include "script/run_stack.h"
#include "script/script_flags.h"
#include "state/backlog.h"
#include "state/save_data_file.h"
#include "ui/input_manager.h"
#include "ui/pad_map.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

constexpr std::string_view kAssetPackName = "bundledAssets";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Services

void EngineMain::NotifyUIAreaSizeChange(platform::Vector2 size) {
    if (uiflow && uiflow->uixf) {
        // A render texture that is already there is resized in place, so its holders keep the same
        // object. Another kind of texture, or none, is replaced by a new one.
        auto rt = std::dynamic_pointer_cast<platform::RenderTexture>(uiflow->uixf->texture);
        // The size is cut to whole pixels and held at 1 or more: 640.7 becomes 640, and a
        // collapsed area of 0 x 0 still gives a 1 x 1 texture.
        const auto w = std::max(1, static_cast<std::int32_t>(size.x));
        const auto h = std::max(1, static_cast<std::int32_t>(size.y));
        if (rt) {
            rt->Resize(w, h);
        } else {
            uiflow->uixf->texture = std::make_shared<platform::RenderTexture>(w, h);
        }
    }
    // The size and the screen size are stored before the notifications go out, so a listener that
    // reads them sees the new values.
    uisize = size;
    UIEnvironment::screenSize = platform::Vector2(static_cast<float>(app().screenWidth()), static_cast<float>(app().screenHeight()));
    UIEnvironment::NotifyUIAreaSizeChange(size);
    // A listener that throws is logged; the others, and the caller (the late start-up), go on.
    if (!UIAreaSizeChanged.empty())
        UIAreaSizeChanged.InvokeGuarded(size);
    if (!CheckForCutoutPositions.empty())
        CheckForCutoutPositions.InvokeGuarded();
}

void EngineMain::ResizeGameWindow() {
    // Only the stored value 1 selects Crop; every other number means Fit.
    const auto mode =
        prefs->screenScaleMode.value == 1 ? ScreenScaleMode::Crop : ScreenScaleMode::Fit;
    if (viewscaler) {
        viewscaler->SetScreenMatchMode(
            static_cast<platform::CanvasScaler::ScreenMatchMode>(scaleModes().at(mode)));
    }
    const std::int32_t w = app().screenWidth();
    const std::int32_t h = app().screenHeight();
    // Every canvas is laid out in the reference frame and scaled to the screen by its scaler, so
    // what is drawn and what the pointer hits are the same at any window size.
    const platform::Vector2 screen(static_cast<float>(std::max(w, 1)), static_cast<float>(std::max(h, 1)));
    for (platform::CanvasScaler* scaler : scene().FindAllOfType<platform::CanvasScaler>(true))
        scaler->SetScreenSize(screen);
    const GameViewSize view =
        ComputeGameViewSize(w, h, mode == ScreenScaleMode::Crop, env_.maxTextureSize);
    const std::int32_t texW = view.width;
    const std::int32_t texH = view.height;

    auto rt = std::dynamic_pointer_cast<platform::RenderTexture>(viewimg->texture);
    if (rt) {
        rt->Resize(texW, texH);
    } else {
        rt = std::make_shared<platform::RenderTexture>(texW, texH);
        viewimg->texture = rt;
        // The camera has to be pointed at a newly made texture. A resized one is still the same
        // object, so the branch above leaves the camera alone.
        if (scenecam)
            scenecam->targetTexture = rt;
    }

    if (auto* sr = bgo_xbg->GetComponent<platform::SpriteRenderer>()) {
        std::shared_ptr<platform::Texture> tex;
        if (!sr->sprite || !sr->sprite->texture) {
            tex = std::make_shared<platform::Texture>(texW, texH, platform::TextureFormat::ARGB32,
                                                      false);
        } else {
            tex = sr->sprite->texture;
            tex->Reinitialize(texW, texH, platform::TextureFormat::ARGB32, false);
        }
        // A new sprite is made even when the texture was kept, since the texture's size has just
        // been set again and the sprite has to span all of it.
        sr->sprite = platform::Sprite::Whole(tex);
    }

    if (platform::GameObject* winSize = scene().Find("WinSizeTx")) {
        if (auto* text = winSize->GetComponent<platform::Text>()) {
            text->SetText(std::string(app().fullScreen() ? "Fullscr" : "Window") + " (subtex res " +
                          std::to_string(texW) + "x" + std::to_string(texH) + " | scr res " +
                          std::to_string(w) + "x" + std::to_string(h) + ")");
        }
    }

    curScreenW = w;
    curScreenH = h;
    curFullscreen = app().fullScreen();
    curOrientation = static_cast<std::int32_t>(app().orientation());
    uiflow->SetScaleMode(static_cast<std::int32_t>(mode));
}

void EngineMain::ImagingGC() {
    // Layers whose cross-fade has ended go back to the plain shader and let the old picture go.
    for (auto& c : chars) {
        if (c)
            c->IdleCheck();
    }
    imaging->DestroyablesCleanup();
    imaging->ShaderIdle();
}

// Hides the pointer once it has rested for 5 seconds, provided that the game is running,
// advOnTop() holds and the hideCursor preference is set. A movement, or the end of one of these
// conditions, shows it again and restarts the time.
void EngineMain::CursorAutohide() {
    const platform::Vector2 pos =
        env_.pointerPosition ? env_.pointerPosition() : platform::Vector2(0.0f, 0.0f);
    const float dx = pos.x - cursorposprev.x;
    const float dy = pos.y - cursorposprev.y;
    // Compares the squared distance, so no root is needed. The same position read twice gives 0,
    // while a move of one unit gives 1, far above the limit.
    const bool still = dx * dx + dy * dy < 1e-10f;
    if (uiflow->mode == UIFlow::RunState::game && uiflow->advOnTop() && prefs->hideCursor.value &&
        still) {
        app().SetCursorVisible(Now() - cursorchecktime < 5.0f);
        // Leaves cursorposprev as it was, so the distance is measured from the last reset and not
        // from the last call: a very slow drift adds up and in the end counts as movement.
        return;
    }
    app().SetCursorVisible(true);
    cursorposprev = pos;
    cursorchecktime = Now();
}

bool EngineMain::QuitHandler() {
    // Read before the prompt opens, so this request gets the answer that held when it came in,
    // whatever PromptQuit does to allowQuit.
    const bool allowed = allowQuit;
    if (!allowed)
        uiflow->PromptQuit();
    return allowed;
}

// Global data is saved in every mode, the autosave only while a game runs. Both come before the
// quit request, which must stay last.
void EngineMain::QuitGame() {
    savedata->SaveGlobalData();
    if (uiflow->mode == UIFlow::RunState::game)
        savedata->Autosave();
    advmain->AdvGrp_Hide(true, false);
    // Asked from inside the quit handler, this request is put to the handler again once it returns.
    app().RequestQuit();
}

// Each call cancels the waiting save and starts the 10 seconds anew, so a burst of calls ends in
// one save: calls at 0, 4 and 8 seconds save once, at about 18.
void EngineMain::DebouncedSaveGlobalData() {
    pendingSave.Cancel();
    // The engine is passed as a parameter and not captured. A coroutine keeps its parameters in
    // its own frame, but a lambda's captures live in the closure object, which is gone when this
    // function returns.
    auto task = [](EngineMain* self) -> platform::Task {
        co_await platform::WaitRealSeconds(10.0f);
        self->savedata->SaveGlobalData();
        // Empties the handle after the save, so the next call finds no finished task to cancel.
        self->pendingSave = {};
    };
    pendingSave = StartTask(task(this));
}

// The order matters: ReInit clears the flags, backlog and scene before the script is placed, and
// ScriptContinue may run only when the script and its line are set.
void EngineMain::StartGame(const std::string& script, const std::optional<std::string>& label,
                           std::int32_t episodeNumber) {
    ReInit();
    uiflow->OpenGame();
    CallScriptAt(script, label, episodeNumber);
    ScriptContinue();
}

// Makes the script the only one on the run stack and moves it to the label, if one is given.
// Returns false for a label that is not found; the current line then stays where CallScript left
// it. Without a label the result is true.
bool EngineMain::CallScriptAt(const std::string& script, const std::optional<std::string>& label,
                              std::int32_t episodeNumber) {
    // A new story's path holds the root alone (nothing while no graph is read).
    UIFlowchart::ResetPath();
    runstack->Clear();
    runstack->CallScript(script);
    bool found = !label;
    if (label) {
        // A label matches only a line that is exactly its name and a colon: "prestory" finds
        // "prestory:", but not the same text with a space before or after it. The first match
        // wins.
        const std::string wanted = *label + ":";
        for (std::size_t i = 0; i < actscr->lines.size(); ++i) {
            if (actscr->lines[i] == wanted) {
                actscr->scrCurLine = static_cast<std::int32_t>(i);
                found = true;
                break;
            }
        }
    }
    actscr->episodeNumber = episodeNumber;
    return found;
}

void EngineMain::NewGame() {
    StartGame("main", std::nullopt, 0);
}

void EngineMain::Prestory() {
    StartGame("replay", std::string("prestory"), 0);
}

// Starts the story only if RequireDownload returns true for the same episode number that the game
// is then started with. Otherwise no game is started here, and EngineTitleHost::AfterStory tells
// the two cases apart by the mode.
void EngineMain::AfterStory() {
    if (uiflow->RequireDownload(3))
        StartGame("replay", std::string("after_story"), 3);
}

// Brings the play state back to its start without choosing a script; StartGame does that
// afterwards. Running animators are finished and the script wait dropped first, so neither carries
// over into the cleared scene.
void EngineMain::ReInit() {
    AnimatorFinishAll(true);
    DropScriptWait();
    timerAutoWait.reset();
    skipMode_ = 0;
    skipping = false;
    autoMode = false;
    ops->flags().ResetLocals();
    backlog->Clear();
    advmain->ClearText();
    advmain->SetBgType(UIAdv::Type::Default);
    // Started but not awaited: the effects may come off after this function has returned.
    StartTask(CoResetAudioEffects());
    ops->FlushInactiveSprites(true);
    ops->Op_scene(std::nullopt, std::nullopt, 0, true);
    if (video)
        video->Hide();
}

platform::Task EngineMain::CoResetAudioEffects() {
    // Both channels must be silent before either effect is removed, so a sound that is still
    // playing keeps its effect to the end.
    co_await platform::WaitWhile(
        [this] { return achannels.voice0->active() || achannels.sfx0->active(); });
    MixerGroups::SetEffect(*achannels.voice0, AudioEffect::None);
    MixerGroups::SetEffect(*achannels.sfx0, AudioEffect::None);
}

// Fades the scene to black and the music, the sound effects and channels 2 to 9 to silence, all
// over the same time. fadeTime is in milliseconds.
void EngineMain::FadeAll(std::int32_t fadeTime) {
    AnimatorCancelLoops();
    AnimatorFinishAll(true);
    ops->FlushInactiveSprites(true);
    ops->Op_scene(std::string("#000000"), std::nullopt, fadeTime, true);
    if (screenExpose)
        screenExpose->SetExpose(0.0f);
    ops->Op_bgm(std::nullopt, fadeTime, -1.0f, 0.0f, 0);
    // Every sound-effect slot fades, the fourth too: a loop left there would outlive the story.
    for (std::int32_t slot = 0; slot < 4; ++slot) {
        ops->Op_sfx(std::nullopt, slot, 0.0f, 0.0f, fadeTime, false, 0, 0, 1.0f);
    }
    for (std::int32_t ch = 2; ch <= 9; ++ch) {
        // The channel takes seconds where the operations above take milliseconds: a fadeTime of
        // 1500 is passed as 1.5.
        achannels[ch]->FadeVol(static_cast<float>(fadeTime) / 1000.0f, -1.0f, 0.0f, true);
    }
}

void EngineMain::JumpToNext(std::int32_t target) {
    // A jump forward is refused while the choice is on screen, whereas JumpToPrev closes the
    // choice and goes on.
    if (uiflow->choice && uiflow->choice->activeInHierarchy())
        return;
    while (true) {
        if (actscr->TryJumpTo(ScriptBramble::JumpDirection::Forward, target))
            return;
        // Each turn searches one script and then opens the next. When none can be opened, the
        // target was not found, and LoadScriptNext with a click takes over.
        if (!actscr->OpenNextScript()) {
            LoadScriptNext();
            ClickADV(true);
            return;
        }
    }
}

void EngineMain::JumpToPrev(std::int32_t target) {
    if (advmain->hasChoice())
        advmain->choice().HideMenu();
    while (true) {
        if (actscr->TryJumpTo(ScriptBramble::JumpDirection::Backward, target))
            return;
        if (!actscr->OpenPrevScript()) {
            LoadScriptNext();
            ClickADV(true);
            return;
        }
        // The script just opened has to be searched from its end, so the current line is set to
        // its last one. A script without lines gives max(0, -1), which is 0.
        actscr->scrCurLine = std::max(0, static_cast<std::int32_t>(actscr->lines.size()) - 1);
    }
}

std::string EngineMain::ExportFlowchartPath() {
    return UIFlowchart::ExportPath();
}

std::string EngineMain::ExportFlowchartData() {
    return UIFlowchart::ExportData();
}

void EngineMain::ImportFlowchartPath(std::string_view text) {
    UIFlowchart::ImportPath(text);
}

void EngineMain::LoadLate() {
    if (lateLoadStarted_) {
        log::Debug("The late start-up has run already.");
        return;
    }
    // Set before the coroutine starts, so a second call is turned away even while the pack is
    // still on its way. The end of the work is marked by lateLoadDone_ instead.
    lateLoadStarted_ = true;
    actscr->lateinitboost = CpuBoost::Domain(true);
    StartTask(CoLoadAssetPackages());
}

// Returns an empty text when all the archives are open, otherwise the message to show. Standard
// exceptions become messages too, because CoLoadAssetPackages decides by this text whether to try
// again.
std::string EngineMain::OpenLatePackages(const platform::AssetPackRequest& request) {
    if (request.status() == platform::AssetPackStatus::Failed) {
        return "The asset pack \"" + std::string(kAssetPackName) +
               "\" could not be retrieved: " + request.error();
    }
    try {
        for (std::string_view name : playAssetDeliveryArchives) {
            // A retry goes on where the last try stopped: if the second of three archives failed,
            // the first is skipped here and not opened twice.
            if (std::find(lateOpened_.begin(), lateOpened_.end(), name) != lateOpened_.end())
                continue;
            const std::optional<platform::AssetLocation> location = request.GetAssetLocation(name);
            if (!location) {
                throw FormatError("The asset pack \"" + std::string(kAssetPackName) + "\" lacks " +
                                  std::string(name) + ".");
            }
            try {
                // The archive may begin inside a larger file, so its offset is passed along with
                // the path.
                pkmain->Open(location->path.string(), PkMain::PackageType::AbsolutePath,
                             location->offset);
            } catch (const std::exception& e) {
                return std::string(name) + " of the asset pack \"" + std::string(kAssetPackName) +
                       "\" cannot be opened: " + e.what();
            }
            // Recorded only after Open has returned, so an archive that failed is tried again.
            lateOpened_.emplace_back(name);
        }
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// Blocks until the pending request is done. Does nothing when no request is out, which is so
// before the first one, during the pause between tries and after the pack has arrived.
void EngineMain::WaitForAssetPackRequest() const {
    if (pendingPack_)
        pendingPack_->Wait();
}

// The first pass has no error and sends the request at once. Each later pass first shows the last
// error and waits lateLoadRetrySeconds; the number of tries has no limit.
platform::Task EngineMain::CoLoadAssetPackages() {
    std::shared_ptr<platform::AssetPackRequest> request;
    std::string error;
    do {
        if (!error.empty()) {
            // Shown to the reader, and tried again: the player never stays on the logo silently.
            // A listener reports the failure itself; it is logged only when nobody listens, so
            // it is never printed twice.
            if (LateLoadFailed.empty())
                log::Error(error);
            UITip::ShowTip(error, "", 0, env_.lateLoadRetrySeconds, 0.0f);
            LateLoadFailed.Invoke(error);
            co_await platform::WaitRealSeconds(env_.lateLoadRetrySeconds);
        }
        request = packs_->Retrieve(std::string(kAssetPackName));
        // Shared with WaitForAssetPackRequest, while the local pointer keeps the request alive for
        // the awaiter's plain pointer and for OpenLatePackages after this member is reset.
        pendingPack_ = request;
        // A named awaiter with a plain pointer: g++ 12 mishandles temporaries with non-trivial
        // captures inside a co_await expression.
        const platform::AssetPackRequest* pending = request.get();
        platform::WaitUntil arrived([pending] { return pending->done(); });
        co_await arrived;
        pendingPack_.reset();
        error = OpenLatePackages(*request);
    } while (!error.empty());
    request.reset();

    imaging->ReadMultiplyLayers();
    // Reached only with every archive open. The objects are woken first, and those that should not
    // show yet, the title menu and the settings, are put away after that.
    uiflow->WakeInitObjects(true);
    if (uiflow->titleMenu)
        uiflow->titleMenu->SetActive(false);
    if (uiflow->sysConfig)
        uiflow->sysConfig->SetActive(false);
    advmain->AdvGrp_Hide(true, true);
    const platform::Rect area = uiarea->rect();
    // Sent after the waking, so a listener added by an object as it wakes gets the size as well.
    NotifyUIAreaSizeChange(platform::Vector2(area.width, area.height));
    UIDefine::AllowSfx = true;
    if (downloader)
        downloader->Init(*downloads_);
    app().ReportFullyDrawn();
    // Set last, so it holds only once every step above has run.
    lateLoadDone_ = true;
}

// Applies the stored interval and then moves it on for the next call, through 0 to 4 and back to
// 0, since (4 + 1) % 5 is 0.
void EngineMain::ToggleVsync() {
    app().SetVSyncCount(vsyncInterval);
    vsyncInterval = (vsyncInterval + 1) % 5;
}

void EngineMain::TogglePerf() {
    perfToggling = !perfToggling;
}

void EngineMain::ResetCurLine() {
    actscr->scrCurLine = 0;
}

void EngineMain::JumpCurLineForw() {
    const auto last = std::max(0, static_cast<std::int32_t>(actscr->lines.size()) - 1);
    actscr->scrCurLine = std::min(actscr->scrCurLine + 500, last);
}

void EngineMain::JumpCurLineBack() {
    actscr->scrCurLine = std::max(actscr->scrCurLine - 500, 0);
}

// Unlike StartGame, this does not call ReInit, so the flags, the backlog and the run stack are not
// reset here.
void EngineMain::LoadScript(const std::string& name) {
    actscr->ParseScript(name);
    ScriptContinue();
}

}  // namespace bramble
