#pragma once

// The engine component: it sits on the scene object "Game", builds and owns every run-time part
// of the player at creation, binds the scene objects the other parts draw on, runs the start-up
// script "logo" on the first frame, and then drives the story once a frame (input, skip and auto,
// the click that advances the story, the script waits, the live animators).
//
// Every other part reaches it through the static `engine`. Everything here runs on the main
// thread.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/cpu_boost.h"
#include "core/obj_timing.h"
#include "media/assets/scrambler.h"
#include "platform/event.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/task.h"
#include "platform/transform.h"
#include "engine/text_wait.h"
#include "screens/ui_adv.h"
#include "script/script_bramble.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace platform {
class HttpClient;
class AppServices;
class AssetPacks;
class AssetPackRequest;
class Camera;
class Canvas;
class CanvasScaler;
class GameObject;
class Material;
class PackagedAssets;
class RawImage;
class SysPause;
}  // namespace platform

class Animator;
class AnimatorList;
class AssetCache;
class AssetDownloader;
class EngineDownloads;
class EngineConfig;
class AudioChannel;
class Backlog;
class EngineBridge;
class EngineCommandHost;
class EngineSaves;
class EngineVideoHost;
class EnginePrefs;
class ImageComposite;
class ImageObj;
class ImgTracker;
class Imaging;
class PerfToggle;
class PkMain;
class ReadTracker;
class RunStack;
class SaveDataFile;
class EngineTitleHost;
class EngineOverlayHost;
class EngineMusicHost;
class EngineEpisodeHost;
class EngineSaveLoadHost;
class ScreenExpose;
class ScriptOps;
class UIAdvMode;
class UISysMenu;
class Video;
class VoiceBookmarkFile;

// A second engine component refuses to start.
class OperationCanceled : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A marker component of the scene, with no fields or behaviour.
class DebugText : public platform::Component {};

// What the engine is given besides its scene: the device services and the game's settings.
struct EngineEnvironment {
    // The app's services (folders, language, screen, quit, notices). Required; not owned.
    platform::AppServices* app = nullptr;
    // The app's packaged assets (the game folder); by default the app services' packaged-assets
    // folder.
    std::shared_ptr<const platform::PackagedAssets> packagedAssets;
    // The scrambler settings of the game's packages; by default read from the packaged asset
    // "scramble.txt".
    std::optional<ScrambleParams> scramble;
    // Where the store's asset packs come from; by default the packaged-assets folder.
    std::shared_ptr<const platform::AssetPacks> assetPacks;
    // The built-in default text of "preferences.hjson"; empty for the preferences' own default.
    std::string defaultprefs;
    // Script file names (lower case, with ".bs5") that count as already ended.
    std::vector<std::string> skipscripts;
    // A language chosen by the reader for this run (en 0 .. tc 3), over the stored preference.
    std::optional<std::int32_t> language;
    // The network client the downloader fetches with; not owned. None: an offline run.
    platform::HttpClient* http = nullptr;
    // Lines for the reader beside the story (the app prints them); none: they are logged.
    std::function<void(const std::string&)> notice;
    // The largest texture side the renderer can make.
    std::int32_t maxTextureSize = 4096;
    // Seconds between two tries of a failed asset-pack load.
    float lateLoadRetrySeconds = 5.0f;
    // Keyboard and pointer state (the input devices come later): the Control key held, the
    // pointer position. Either may be empty.
    std::function<bool()> controlHeld;
    std::function<platform::Vector2()> pointerPosition;
};

// A pointer click on the game view.
struct PointerClick {
    std::int32_t button = 0;  // 0 left, 1 right, 2 middle
    bool eligibleForClick = true;
    bool dragging = false;
};

class EngineMain : public platform::Component {
  public:
    enum class Language : std::int32_t { en = 0, jp = 1, cn = 2, tc = 3, none = 4 };
    // Scale modes of the game view: Fit shows all of it, Crop fills the screen.
    enum class ScreenScaleMode : std::int32_t { Fit = 0, Crop = 1 };

    struct RunOpt {
        bool ShowErrorText = false;
        bool UnlockGallery = false;
    };

    // The sixteen audio channels, numbered bgm 0, movie 1, voice0..voice7 2..9, bgv 10, sys 11,
    // sfx0..sfx3 12..15.
    struct SAchannels {
        AudioChannel* bgm = nullptr;
        AudioChannel* movie = nullptr;
        AudioChannel* voice0 = nullptr;
        AudioChannel* voice1 = nullptr;
        AudioChannel* voice2 = nullptr;
        AudioChannel* voice3 = nullptr;
        AudioChannel* voice4 = nullptr;
        AudioChannel* voice5 = nullptr;
        AudioChannel* voice6 = nullptr;
        AudioChannel* voice7 = nullptr;
        AudioChannel* bgv = nullptr;
        AudioChannel* sys = nullptr;
        AudioChannel* sfx0 = nullptr;
        AudioChannel* sfx1 = nullptr;
        AudioChannel* sfx2 = nullptr;
        AudioChannel* sfx3 = nullptr;

        // std::out_of_range for a number outside 0..15.
        AudioChannel*& operator[](std::int32_t index);
        AudioChannel* operator[](std::int32_t index) const;
    };

    // The eighteen effect materials, taken from the renderers of their holder objects.
    struct ZZInst {
        std::shared_ptr<platform::Material> xfade, static_, mask, mask_show, mosaic, noise, blur,
            wobble, ripple, clip, whiteout, invert, desat, static_add, static_mul, msaa, glitchfade,
            glitchtrans;
        // In the order above (0 xfade .. 17 glitchtrans); std::out_of_range otherwise.
        std::shared_ptr<platform::Material>& operator[](std::size_t index);
    };

    struct PrimInst {
        platform::GameObject* quad = nullptr;
    };

    // --- Statics ---
    static inline EngineMain* engine = nullptr;
    static const std::map<ScreenScaleMode, std::int32_t>&
    scaleModes();  // to CanvasScaler match modes
    static const std::array<std::string_view, 6> playAssetDeliveryArchives;
    static inline Language lang = Language::jp;
    // Back to the start (tests): no engine, language jp.
    static void ResetStatics();

    // Creation: every step of the start-up up to the first frame. Throws OperationCanceled when an
    // engine exists already, MissingMember when a scene object of the contract is missing, and the
    // package group's errors when "system.dat" or a listed package cannot be opened.
    explicit EngineMain(EngineEnvironment environment);
    ~EngineMain() override;
    EngineMain(const EngineMain&) = delete;

    // Once all components exist: preferences, global file, key bindings, language.
    void Start() override;
    // The per-frame step.
    void Update() override;
    // The late per-frame step: the late callbacks of the animators whose timers are active.
    void LateUpdate() override;

    // --- Start-up and services ---
    void NotifyUIAreaSizeChange(platform::Vector2 size);
    void ResizeGameWindow();
    void ImagingGC();
    void CursorAutohide();
    bool QuitHandler();
    void QuitGame();
    void DebouncedSaveGlobalData();
    void StartGame(const std::string& script, const std::optional<std::string>& label,
                   std::int32_t episodeNumber);
    // A fresh run stack calls `script`; its current line becomes the label's line when the script
    // has it (whether it did is returned). The script's episode number is set. Nothing runs yet.
    bool CallScriptAt(const std::string& script, const std::optional<std::string>& label,
                      std::int32_t episodeNumber);
    void NewGame();
    void Prestory();
    void AfterStory();
    void ReInit();
    // The flowchart: its graph read and the stored state imported (before the first script line),
    // and the screen's model wired to the flags and to the jump below.
    void StartFlowchart();
    // The story continues from a flowchart node: game mode, a fresh run stack holding the node's
    // script, started at the node's label line.
    void JumpToFlowchartNode(const std::string& script, const std::string& label);
    void FadeAll(std::int32_t fadeTime);
    void JumpToNext(std::int32_t target);
    void JumpToPrev(std::int32_t target);
    std::string ExportFlowchartData();
    std::string ExportFlowchartPath();
    void ImportFlowchartPath(std::string_view text);
    platform::Task CoLoadAssetPackages();
    platform::Task CoResetAudioEffects();
    // The late start-up of the script command "LoadLate": the CPU boost scope (kept by the
    // interpreter until the next plain command) and the asset-package task. Runs once; a later call
    // does nothing.
    void LoadLate();

    // Operations no part of the player calls (debug keys of the original tooling).
    void ToggleVsync();
    void TogglePerf();
    void ResetCurLine();
    void JumpCurLineForw();
    void JumpCurLineBack();
    void LoadScript(const std::string& name);

    // --- Frame loop, click, skip and auto ---
    void ScriptContinue();
    void ScriptCheck();
    void LoadScriptNext();
    bool ClickADV(bool checkAdvVis);
    void ClickADV(const PointerClick& click);
    void UserInputClick();
    void StopSkipping();
    void StopAuto();
    void ToggleSkipMode();
    void SetAutoMode(bool on);
    void ToggleAutoMode();
    void QuickSave();
    void QuickLoad();
    void QuickVBookmark();
    void AnimatorFinishAll(bool force);
    void AnimatorCancelName(std::string_view id);
    void AnimatorCancelSuffix(std::string_view suffix);
    void AnimatorCancelLoops();
    bool AnimatorExists(std::string_view id) const;
    float GetAutoWaitTime(std::string_view text) const;

    // A click or skipping cuts waits short.
    bool ignoreWait() const { return clickedInWait || skipping; }
    std::int32_t skipMode() const { return skipMode_; }
    void SetSkipMode(std::int32_t mode) { skipMode_ = mode; }

    // The script wait: a pause of its own, or the timer of a live animator (an animation wait).
    // Null when there is none; an animator that has left the live list reads as an ended wait.
    ObjTiming* timerScrWait();
    void SetScriptWait(std::unique_ptr<ObjTiming> timer);
    void SetScriptWaitOnAnimator(Animator& animator);
    void DropScriptWait();
    // The text wait, set by the text window while a line is still appearing.
    void SetTextWait(std::unique_ptr<ObjTiming> timer) { timerTxWait.Set(std::move(timer)); }

    // --- State of the late start-up ---
    // The asset-pack packages are open and the UI is built.
    bool lateLoadDone() const { return lateLoadDone_; }
    // Blocks until the late start-up's asset-pack request (when one is pending) is answered. A
    // run stepped faster than real time calls it after each frame, so that the answer is seen in
    // the same frame on every run.
    void WaitForAssetPackRequest() const;
    bool lateLoadStarted() const { return lateLoadStarted_; }
    // Why the first frame could not start the script "logo" ("" when it did).
    std::string startupError;
    // Raised with a one-line message each time the asset-pack load fails (it is tried again).
    platform::Event<const std::string&> LateLoadFailed;

    // The UI's selected object (the event system comes with the input devices).
    platform::GameObject* selectedObject = nullptr;
    void ClearSelection() { selectedObject = nullptr; }

    const EngineEnvironment& environment() const { return env_; }
    platform::AppServices& app() const { return *env_.app; }

    // --- Fields, in the engine's order ---
    bool allowQuit = false;
    RunOpt runopts;
    platform::Event<> CheckForCutoutPositions;
    platform::Event<platform::Vector2> UIAreaSizeChanged;
    std::unique_ptr<SaveDataFile> savedata;
    std::unique_ptr<VoiceBookmarkFile> voicebookmark;
    // What the save files and the backlog act on (engine_saves.cpp).
    std::unique_ptr<EngineSaves> saves;
    std::unique_ptr<EngineTitleHost> titleHost_;
    std::unique_ptr<EngineOverlayHost> overlayHost_;
    std::unique_ptr<EngineMusicHost> musicHost_;
    std::unique_ptr<EngineEpisodeHost> episodeHost_;
    std::unique_ptr<EngineSaveLoadHost> saveLoadHost_;
    std::string defaultprefs;
    std::unique_ptr<EnginePrefs> prefs;
    platform::SysPause* syspause = nullptr;
    platform::TaskHandle pendingSave;
    std::int32_t vsyncInterval = 0;
    std::int32_t curScreenW = 0, curScreenH = 0;
    bool curFullscreen = false;
    std::int32_t curOrientation = 0;
    UIFlow* uiflow = nullptr;
    UIAdv* advmain = nullptr;
    UIAdvMode* advmode = nullptr;
    UISysMenu* sysmenu = nullptr;
    bool skipping = false;
    bool autoMode = false;
    bool clickedInWait = false;
    float dt_skiptime = 0.0f;
    std::unique_ptr<ScriptOps> ops;
    std::unique_ptr<RunStack> runstack;
    std::unique_ptr<ScriptBramble> actscr;
    // The running line's fade-in timer (or a timer of the engine's own).
    TextWait timerTxWait;
    std::unique_ptr<ObjTiming> timerAutoWait;
    std::unique_ptr<Backlog> backlog;
    std::unique_ptr<ReadTracker> readtrack;
    std::unique_ptr<ImgTracker> imgtrack;
    bool scriptRunSingle = false;
    SAchannels achannels;
    std::unique_ptr<Imaging> imaging;
    std::array<std::unique_ptr<ImageObj>, 18> chars;
    std::unique_ptr<ImageObj> speakerThumb;
    std::unique_ptr<ImageObj> clickanim;
    std::unique_ptr<AnimatorList> anim;
    std::unique_ptr<ImageObj> bgIObj;
    platform::GameObject* bgo_xbg = nullptr;
    std::unique_ptr<ImageComposite> compositor;
    ZZInst matinst;
    PrimInst priminst;
    platform::RawImage* viewimg = nullptr;
    platform::Canvas* viewcanvas = nullptr;
    platform::CanvasScaler* viewscaler = nullptr;
    platform::Camera* topcam = nullptr;
    platform::Camera* scenecam = nullptr;
    platform::RectTransform* uiarea = nullptr;
    platform::Vector2 uisize{0.0f, 0.0f};
    std::unique_ptr<PerfToggle> perfmon;
    bool perfToggling = false;
    bool allAges = true;
    std::string verstr;
    bool useSteam = false;
    std::vector<std::string> skipscripts;
    std::unique_ptr<PkMain> pkmain;
    AssetDownloader* downloader = nullptr;
    std::unique_ptr<AssetCache> assetCache;
    std::optional<CpuBoost::Domain> initBoost;
    platform::Vector2 cursorposprev{0.0f, 0.0f};
    float cursorchecktime = 0.0f;

    // Parts the engine also reaches: the movie player, the screen exposure.
    Video* video = nullptr;
    ScreenExpose* screenExpose = nullptr;

  private:
    // Creation steps.
    void Create();
    void OpenPackages();
    void ReadRunOptions();
    void ReadVersion();
    void BuildEnvironment();
    // Gives the scene operations and the layers what they act on (engine_scene.cpp).
    void AttachScene();
    void Teardown() noexcept;
    // Opens the asset-pack packages not yet open; the error message, or "" when all are open.
    std::string OpenLatePackages(const platform::AssetPackRequest& request);

    // Frame steps.
    void FrameStart();
    void CheckScreen();
    void InputHandling();
    void InputHandlingTitle();
    void FrameActions();
    void Timers(float dt);
    void AnimatorProcessing(float dt);
    bool IdleContinueAllowed() const;

    // Scene lookups of the contract (MissingMember when absent).
    platform::GameObject& Need(std::string_view name) const;
    template <class T>
    T& NeedComponent(std::string_view name) const;

    float Now() const;
    float DeltaTime() const;

    EngineEnvironment env_;
    std::unique_ptr<EngineBridge> bridge_;
    std::unique_ptr<EngineDownloads> downloads_;
    std::unique_ptr<EngineConfig> config_;
    std::unique_ptr<EngineCommandHost> commandHost_;
    std::unique_ptr<EngineVideoHost> videoHost_;
    std::shared_ptr<const platform::PackagedAssets> packaged_;
    std::shared_ptr<const platform::AssetPacks> packs_;
    std::int32_t skipMode_ = 0;
    // The script wait.
    std::unique_ptr<ObjTiming> ownScrWait_;
    Animator* scrWaitAnimator_ = nullptr;
    ObjTiming* scrWaitAnimatorTimer_ = nullptr;
    ObjTiming endedWait_;
    // Late start-up.
    bool lateLoadStarted_ = false;
    bool lateLoadDone_ = false;
    std::vector<std::string> lateOpened_;
    std::shared_ptr<platform::AssetPackRequest> pendingPack_;
    // Registrations undone at teardown.
    std::vector<platform::Connection> connections_;
    std::vector<platform::RepeatingTimer> timers_;
    platform::Handle<UIFlow> uiflowHandle_;
    platform::Handle<UIAdv> advHandle_;
    platform::Handle<platform::Component> videoHandle_;  // the movie component
    bool published_ = false;
};

}  // namespace bramble
