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
#include "media/assets/asset_cache.h"
#include "media/assets/asset_io.h"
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
#include "platform/sys_pause.h"
#include "platform/widgets.h"
#include "screens/ui_adv.h"
#include "screens/ui_adv_mode.h"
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

constexpr double kAspect16x9 = 1.7777777910232544;  // 16/9 in single precision
constexpr std::string_view kScrambleSettings = "scramble.txt";
constexpr std::string_view kAssetPackName = "bundledAssets";

// Runs one step of the frame; an error is logged with its message and the frame goes on.
template <class F>
void Guarded(std::string_view what, F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        log::Error(std::string(what) + ": " + e.what());
    }
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// UTF-16 code units of a UTF-8 text.
std::size_t Utf16Length(std::string_view text) {
    std::size_t n = 0;
    for (char32_t cp : utf8::ToUtf32(text)) n += cp > 0xFFFF ? 2 : 1;
    return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Statics and small types

const std::array<std::string_view, 6> EngineMain::playAssetDeliveryArchives = {
    "bg.dat", "bgm.dat", "evcg.dat", "sprites.dat", "voice.dat", "ep0.dat"};

const std::map<EngineMain::ScreenScaleMode, std::int32_t>& EngineMain::scaleModes() {
    static const std::map<ScreenScaleMode, std::int32_t> modes = {
        {ScreenScaleMode::Fit,
         static_cast<std::int32_t>(platform::CanvasScaler::ScreenMatchMode::Expand)},
        {ScreenScaleMode::Crop,
         static_cast<std::int32_t>(platform::CanvasScaler::ScreenMatchMode::Shrink)},
    };
    return modes;
}

void EngineMain::ResetStatics() {
    engine = nullptr;
    lang = Language::jp;
}

AudioChannel*& EngineMain::SAchannels::operator[](std::int32_t index) {
    switch (index) {
        case 0:
            return bgm;
        case 1:
            return movie;
        case 2:
            return voice0;
        case 3:
            return voice1;
        case 4:
            return voice2;
        case 5:
            return voice3;
        case 6:
            return voice4;
        case 7:
            return voice5;
        case 8:
            return voice6;
        case 9:
            return voice7;
        case 10:
            return bgv;
        case 11:
            return sys;
        case 12:
            return sfx0;
        case 13:
            return sfx1;
        case 14:
            return sfx2;
        case 15:
            return sfx3;
        default:
            throw std::out_of_range(
                "Specified argument was out of the range of valid values. (index " +
                std::to_string(index) + ")");
    }
}

AudioChannel* EngineMain::SAchannels::operator[](std::int32_t index) const {
    return const_cast<SAchannels&>(*this)[index];
}

std::shared_ptr<platform::Material>& EngineMain::ZZInst::operator[](std::size_t index) {
    std::shared_ptr<platform::Material>* all[] = {
        &xfade, &static_,    &mask,       &mask_show, &mosaic,     &noise,
        &blur,  &wobble,     &ripple,     &clip,      &whiteout,   &invert,
        &desat, &static_add, &static_mul, &msaa,      &glitchfade, &glitchtrans};
    if (index >= std::size(all))
        throw std::out_of_range("effect material index " + std::to_string(index));
    return *all[index];
}

// ---------------------------------------------------------------------------------------------
// Creation

EngineMain::EngineMain(EngineEnvironment environment) : env_(std::move(environment)) {
    if (engine != nullptr)
        throw OperationCanceled("A second engine component does not start.");
    if (env_.app == nullptr)
        throw std::invalid_argument("The engine needs the app services.");
    try {
        Create();
    } catch (...) {
        Teardown();
        throw;
    }
}

EngineMain::~EngineMain() {
    Teardown();
}

platform::GameObject& EngineMain::Need(std::string_view name) const {
    platform::GameObject* o = scene().Find(name);
    if (o == nullptr)
        throw MissingMember("The scene has no active object \"" + std::string(name) + "\".");
    return *o;
}

template <class T>
T& EngineMain::NeedComponent(std::string_view name) const {
    T* c = Need(name).GetComponent<T>();
    if (c == nullptr)
        throw MissingMember("The scene object \"" + std::string(name) + "\" lacks its component.");
    return *c;
}

float EngineMain::Now() const {
    return scene().clock().time();
}
float EngineMain::DeltaTime() const {
    return scene().clock().deltaTime();
}

void EngineMain::Create() {
    // 1-2: one engine, published.
    engine = this;
    published_ = true;
    bridge_ = std::make_unique<EngineBridge>(*this);
    UtilText::SetLanguageSource([] { return static_cast<std::int32_t>(EngineMain::lang); });

    // 3: the start-up boost lasts until the first frame.
    initBoost.emplace(true);

    // 4: quit requests.
    app().SetQuitHandler([this] { return QuitHandler(); });

    // 5: pad buttons.
    PadMap::Init();

    // 6-8: packages, run options, version.
    OpenPackages();
    ReadRunOptions();
    ReadVersion();

    // 9: the environment.
    BuildEnvironment();

    // 10: image clean-up every second and the cursor check every 0.1 s, both after 5 s.
    timers_.emplace_back(
        scene().tasks(), 5.0f, 1.0f, [this] { ImagingGC(); }, platform::TimeKind::Game, handleId());
    timers_.emplace_back(
        scene().tasks(), 5.0f, 0.1f, [this] { CursorAutohide(); }, platform::TimeKind::Game,
        handleId());
}

void EngineMain::OpenPackages() {
    packaged_ = env_.packagedAssets
                    ? env_.packagedAssets
                    : std::make_shared<platform::PackagedAssets>(app().packagedAssetsPath());
    packs_ = env_.assetPacks ? env_.assetPacks
                             : std::make_shared<platform::AssetPacks>(packaged_->root());
    ScrambleParams scramble;
    if (env_.scramble) {
        scramble = *env_.scramble;
    } else {
        auto text = packaged_->Open(kScrambleSettings);
        scramble = ScrambleParams::Parse(
            std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
    }
    PkMain::Settings settings;
    settings.scramble = scramble;
    settings.packagedAssets = packaged_;
    settings.systemMemoryMB = app().systemMemorySizeMB() > 0 ? app().systemMemorySizeMB() : 4096;
    pkmain = std::make_unique<PkMain>(std::move(settings));
    AssetIO::SetPackageGroup(pkmain.get());

    pkmain->Open("system.dat", PkMain::PackageType::Bundled, 0);
    // The package list is read from the group itself (so from inside "system.dat"); each listed
    // package takes precedence over the earlier ones.
    if (auto arcs = UtilText::TxtToList("arcs.txt", AssetIO::SubDir::ext)) {
        for (const std::string& line : *arcs) {
            if (!line.empty())
                pkmain->Open(line, PkMain::PackageType::Bundled, 0);
        }
    }
}

void EngineMain::ReadRunOptions() {
    runopts = RunOpt{};
    allAges = true;
    if (auto lines = UtilText::TxtToList("extoption.txt", AssetIO::SubDir::ext)) {
        for (const std::string& line : *lines) {
            if (line == "ShowErrorText")
                runopts.ShowErrorText = true;
            if (line == "UnlockGallery")
                runopts.UnlockGallery = true;
        }
    }
    if (!runopts.ShowErrorText) {
        if (platform::GameObject* dataText = scene().Find("DataText"))
            dataText->SetActive(false);
    }
}

void EngineMain::ReadVersion() {
    verstr.clear();
    if (auto lines = UtilText::TxtToList("version.txt", AssetIO::SubDir::ext)) {
        if (!lines->empty())
            verstr = (*lines)[0];
        useSteam = false;
        for (std::size_t i = 1; i < lines->size(); ++i) {
            if ((*lines)[i] == "steam")
                useSteam = true;
        }
    }
    if (verstr.find("R18") != std::string::npos) {
        allAges = false;
    } else {
        AssetIO::SetLookupPriorityAA("evcg_censor", "evcg");
        AssetIO::SetLookupPriorityAA("evcg_censor_hi", "evcg_hi");
        AssetIO::SetLookupPriorityAA("thumbnails_censor", "thumbnails");
        AssetIO::SetLookupPriorityAA("thumbnails_censor_hi", "thumbnails_hi");
    }
}

void EngineMain::BuildEnvironment() {
    platform::Scene& sc = scene();
    platform::GameObject& self = gameObject();

    // 1-2: bindings.
    allowQuit = false;
    viewimg = &NeedComponent<platform::RawImage>("ViewImg");
    viewcanvas = &NeedComponent<platform::Canvas>("GameView");
    viewscaler = Need("GameView").GetComponent<platform::CanvasScaler>();
    topcam = &NeedComponent<platform::Camera>("TopCamera");
    scenecam = &NeedComponent<platform::Camera>("Camera");
    platform::GameObject* uiAreaObject = self.Find("UIArea");
    if (uiAreaObject == nullptr || uiAreaObject->rectTransform() == nullptr) {
        throw MissingMember("The engine's object has no child \"UIArea\".");
    }
    uiarea = uiAreaObject->rectTransform();
    syspause = self.GetComponent<platform::SysPause>();
    if (syspause == nullptr)
        throw MissingMember("The engine's object has no pause component.");
    video = self.GetComponent<Video>();
    if (video == nullptr)
        video = sc.FindFirstOfType<Video>(true);
    downloader = self.GetComponent<AssetDownloader>();
    if (downloader == nullptr)
        downloader = sc.FindFirstOfType<AssetDownloader>(true);
    screenExpose = viewimg->gameObject().GetComponent<ScreenExpose>();

    // 3: the device language.
    lang = static_cast<Language>(platform::PlatformApi::DefaultUILang());

    // 4: the text window, the side menu and the mode panel.
    advmain = &NeedComponent<UIAdv>("AdvWndGrp");
    advHandle_ = advmain;
    sysmenu = &NeedComponent<UISysMenu>("SysMenuGrp");
    advmode = &NeedComponent<UIAdvMode>("AdvModeGrp");

    // 5: images and the asset cache.
    imaging = std::make_unique<Imaging>(app().systemMemorySizeMB() > 0 ? app().systemMemorySizeMB()
                                                                       : 4096);
    assetCache = std::make_unique<AssetCache>();

    // 6: the settings file.
    defaultprefs =
        env_.defaultprefs.empty() ? std::string(Preferences::kDefaultText) : env_.defaultprefs;
    Preferences::Load(app().persistentDataPath(), defaultprefs);

    // 7: the screen stack.
    uiflow = self.GetComponent<UIFlow>();
    if (uiflow == nullptr)
        throw MissingMember("The engine's object has no screen stack.");
    uiflowHandle_ = uiflow;
    uiflow->SetHost(bridge_.get());
    advmain->SetHost(bridge_.get());
    advmain->SetUIFlow(uiflow);

    // 8-9: the configuration screen, then the text window; button captions.
    NeedComponent<UIConfig>("Config").InitUI();
    advmain->InitUI();
    ButtonLabelController::Init();

    // 10: the sixteen audio channels.
    platform::GameObject& audio = Need("AUDIO");
    static constexpr std::array<std::string_view, 16> kChannels = {
        "BGM",    "Movie",  "Voice0", "Voice1", "Voice2", "Voice3", "Voice4", "Voice5",
        "Voice6", "Voice7", "BGV",    "SYS",    "SFX0",   "SFX1",   "SFX2",   "SFX3"};
    for (std::size_t i = 0; i < kChannels.size(); ++i) {
        platform::GameObject* o = audio.Find(kChannels[i]);
        AudioChannel* channel = o ? o->GetComponent<AudioChannel>() : nullptr;
        if (channel == nullptr) {
            throw MissingMember("\"AUDIO\" has no channel \"" + std::string(kChannels[i]) + "\".");
        }
        achannels[static_cast<std::int32_t>(i)] = channel;
    }
    for (std::int32_t i = 0; i < 16; ++i) achannels[i]->ch = static_cast<AudioChannel::ChName>(i);

    // 11: effect materials, the effect template, the cross-fade snapshot.
    static constexpr std::array<std::string_view, 18> kHolders = {
        "zzBlend", "zzStatic",    "zzMask",      "zzMaskShow", "zzMosaic",     "zzNoise",
        "zzBlur",  "zzWobble",    "zzRipple",    "zzClip",     "zzWhiteout",   "zzInvert",
        "zzDesat", "zzStaticAdd", "zzStaticMul", "zzMsaa",     "zzGlitchFade", "zzGlitchTrans"};
    for (std::size_t i = 0; i < kHolders.size(); ++i) {
        auto& renderer = NeedComponent<platform::Renderer>(kHolders[i]);
        matinst[i] = renderer.sharedMaterial();
    }
    priminst.quad = &Need("Quad");
    Need("proto").SetActive(false);
    bgo_xbg = &Need("XBG");
    bgo_xbg->SetActive(false);

    // 12-14: the image layers.
    bgIObj = std::make_unique<ImageObj>(Need("BG"), false);
    compositor = std::make_unique<ImageComposite>(*imaging, sc);
    imaging->SetCompositor(compositor.get());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        chars[i] = std::make_unique<ImageObj>(Need("ch" + std::to_string(i)), i < 10);
        chars[i]->SetActive(false);
    }
    speakerThumb = std::make_unique<ImageObj>(Need("SpeakerThumb"), true);
    clickanim = std::make_unique<ImageObj>(Need("clickanim"), false);
    auto glyph = std::make_shared<ImageData>();
    if (glyph->ImageFromFile2("sys/clickglyph", nullptr) == ImageData::LoadResult::Loaded) {
        clickanim->SetImageData(glyph);
        clickanim->TextureWrap(true);
    }
    clickanim->body.SetActive(false);

    // 15: the plain parts of the story.
    anim = std::make_unique<AnimatorList>();
    AnimatorList::SetCurrent(anim.get());
    imgtrack = std::make_unique<ImgTracker>();
    ops = std::make_unique<ScriptOps>(*bridge_);
    if (auto* commands = dynamic_cast<ScriptCommandsPort*>(ops.get()))
        bridge_->SetCommands(commands);
    runstack = std::make_unique<RunStack>();
    readtrack = std::make_unique<ReadTracker>();
    skipscripts = env_.skipscripts;
    ScriptPorts ports;
    ports.engine = bridge_.get();
    ports.ops = ops.get();
    ports.commands = bridge_.get();
    ports.speakerThumb = bridge_.get();
    ports.imaging = bridge_.get();
    ports.ui = bridge_.get();
    actscr = std::make_unique<ScriptBramble>(ports, *readtrack, *runstack);
    backlog = std::make_unique<Backlog>(500);
    perfmon = std::make_unique<PerfToggle>(*bridge_);
    perfToggling = false;
    skipping = false;
    skipMode_ = 0;
    autoMode = false;
    clickedInWait = false;

    // 16: saves and preferences (the options bind to the configuration screen now).
    savedata = std::make_unique<SaveDataFile>(app().persistentDataPath());
    voicebookmark = std::make_unique<VoiceBookmarkFile>();
    PrefUi ui;
    ui.scene = &sc;
    for (platform::GameObject* root : sc.roots()) {
        if (root->name() != "Resources")
            continue;
        ui.labelTemplate = root->Find("ui/settings/label");
        break;
    }
    ui.playUiSound = [this](std::string_view name) {
        if (uiflow)
            uiflow->Sfx(name);
    };
    prefs = std::make_unique<EnginePrefs>(ui, platform::PlatformApi::DefaultUILang());
    if (auto* window = sc.FindFirstOfType<SettingsWindow>(true))
        window->CloseWithoutSaving();

    // 17-19: frame rate, vertical sync, the game view, no screen sleep.
    app().SetTargetFrameRate(240);
    vsyncInterval = 1;
    ToggleVsync();
    ResizeGameWindow();
    app().SetSleepTimeout(platform::kSleepNever);

    // 20-21: low memory, pause, the full-screen key.
    connections_.push_back(app().ConnectLowMemory([this] {
        CompositeTexturePool::Clear();
        savedata->Autosave();
    }));
    connections_.push_back(app().ConnectPause([this](bool paused) {
        if (paused)
            savedata->Autosave();
    }));
    if (InputManager* input = sc.FindFirstOfType<InputManager>(true)) {
        connections_.push_back(
            input->Fullscreen.Connect([this] { app().SetFullScreen(!app().fullScreen()); }));
    }

    // 22: the shade starts hidden.
    if (uiflow->shade)
        uiflow->shade->SetActive(false);
}

void EngineMain::Teardown() noexcept {
    timers_.clear();
    connections_.clear();
    pendingSave.Cancel();
    if (env_.app)
        env_.app->SetQuitHandler({});
    if (UIFlow* flow = uiflowHandle_.get())
        flow->SetHost(nullptr);
    if (UIAdv* adv = advHandle_.get())
        adv->SetHost(nullptr);
    if (anim && AnimatorList::Current() == anim.get())
        AnimatorList::SetCurrent(nullptr);
    if (pkmain && AssetIO::PackageGroup() == pkmain.get())
        AssetIO::SetPackageGroup(nullptr);
    if (published_) {
        UtilText::SetLanguageSource({});
        if (engine == this)
            engine = nullptr;
        published_ = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Once all components exist, and the first frame

void EngineMain::Start() {
    PrefContainer::ApplyDefault(PrefGroup::All);
    savedata->LoadGlobalData();
    InputManager::LoadKeyBindings();
    imaging->neverHi = false;
    lang = static_cast<Language>(prefs->sysLang.value);
    if (prefs->sysLang.value != platform::PlatformApi::DefaultUILang())
        UIDefContainer::ReloadAll();
    if (env_.language) {
        // The reader's choice for this run wins over the stored language.
        lang = static_cast<Language>(*env_.language);
        prefs->sysLang.Set(*env_.language);
    }
    const auto wnd = static_cast<std::uint32_t>(prefs->colorNormalWnd.value);
    advmain->SetOpacity(static_cast<float>(wnd & 0xFFu) / 255.0f);
    advmain->ChangeFont(prefs->GetFont());
}

void EngineMain::FrameStart() {
    uiflow->OpenGame();
    scriptRunSingle = true;
    runstack->CallScript("logo");
    ScriptContinue();
    initBoost.reset();
}

// ---------------------------------------------------------------------------------------------
// Services

void EngineMain::NotifyUIAreaSizeChange(platform::Vector2 size) {
    if (uiflow && uiflow->uixf) {
        auto rt = std::dynamic_pointer_cast<platform::RenderTexture>(uiflow->uixf->texture);
        const auto w = std::max(1, static_cast<std::int32_t>(size.x));
        const auto h = std::max(1, static_cast<std::int32_t>(size.y));
        if (rt) {
            rt->Resize(w, h);
        } else {
            uiflow->uixf->texture = std::make_shared<platform::RenderTexture>(w, h);
        }
    }
    uisize = size;
    // A listener that throws is logged; the others, and the caller (the late start-up), go on.
    if (!UIAreaSizeChanged.empty())
        UIAreaSizeChanged.InvokeGuarded(size);
    if (!CheckForCutoutPositions.empty())
        CheckForCutoutPositions.InvokeGuarded();
}

void EngineMain::ResizeGameWindow() {
    const auto mode =
        prefs->screenScaleMode.value == 1 ? ScreenScaleMode::Crop : ScreenScaleMode::Fit;
    if (viewscaler) {
        viewscaler->SetScreenMatchMode(
            static_cast<platform::CanvasScaler::ScreenMatchMode>(scaleModes().at(mode)));
    }
    const std::int32_t w = app().screenWidth();
    const std::int32_t h = app().screenHeight();
    const double aspect = static_cast<double>(w) / static_cast<double>(h);
    double baseW, baseH, factor;
    if (aspect >= kAspect16x9) {
        baseH = h - h % 9;
        baseW = static_cast<double>((h / 9) * 16);
        factor = mode == ScreenScaleMode::Crop ? aspect / kAspect16x9 : 1.0;
    } else {
        baseW = w - w % 16;
        baseH = static_cast<double>((w / 16) * 9);
        factor = mode == ScreenScaleMode::Crop ? kAspect16x9 / aspect : 1.0;
    }
    std::int32_t texW = std::max(1, number::RoundHalfEven(factor * baseW));
    std::int32_t texH = std::max(1, number::RoundHalfEven(factor * baseH));
    // The renderer cannot make a texture beyond its largest side: scale both sides down alike.
    const std::int32_t maxSide = std::max(1, env_.maxTextureSize);
    if (texW > maxSide || texH > maxSide) {
        const double shrink = static_cast<double>(maxSide) / std::max(texW, texH);
        texW = std::clamp(number::RoundHalfEven(texW * shrink), 1, maxSide);
        texH = std::clamp(number::RoundHalfEven(texH * shrink), 1, maxSide);
    }

    auto rt = std::dynamic_pointer_cast<platform::RenderTexture>(viewimg->texture);
    if (rt) {
        rt->Resize(texW, texH);
    } else {
        rt = std::make_shared<platform::RenderTexture>(texW, texH);
        viewimg->texture = rt;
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
    imaging->DestroyablesCleanup();
    imaging->ShaderIdle();
}

void EngineMain::CursorAutohide() {
    const platform::Vector2 pos =
        env_.pointerPosition ? env_.pointerPosition() : platform::Vector2(0.0f, 0.0f);
    const float dx = pos.x - cursorposprev.x;
    const float dy = pos.y - cursorposprev.y;
    const bool still = dx * dx + dy * dy < 1e-10f;
    if (uiflow->mode == UIFlow::RunState::game && uiflow->advOnTop() && prefs->hideCursor.value &&
        still) {
        app().SetCursorVisible(Now() - cursorchecktime < 5.0f);
        return;
    }
    app().SetCursorVisible(true);
    cursorposprev = pos;
    cursorchecktime = Now();
}

bool EngineMain::QuitHandler() {
    const bool allowed = allowQuit;
    if (!allowed)
        uiflow->PromptQuit();
    return allowed;
}

void EngineMain::QuitGame() {
    savedata->SaveGlobalData();
    if (uiflow->mode == UIFlow::RunState::game)
        savedata->Autosave();
    advmain->AdvGrp_Hide(true, false);
    // Asked from inside the quit handler, this request is put to the handler again once it returns.
    app().RequestQuit();
}

void EngineMain::DebouncedSaveGlobalData() {
    pendingSave.Cancel();
    auto task = [](EngineMain* self) -> platform::Task {
        co_await platform::WaitRealSeconds(10.0f);
        self->savedata->SaveGlobalData();
        self->pendingSave = {};
    };
    pendingSave = StartTask(task(this));
}

void EngineMain::StartGame(const std::string& script, const std::optional<std::string>& label,
                           std::int32_t episodeNumber) {
    ReInit();
    uiflow->OpenGame();
    // Until the flowchart graph is read, the path of a new game starts empty.
    UIFlowchart::CurrentPath.Clear();
    runstack->Clear();
    runstack->CallScript(script);
    if (label) {
        const std::string wanted = *label + ":";
        for (std::size_t i = 0; i < actscr->lines.size(); ++i) {
            if (actscr->lines[i] == wanted) {
                actscr->scrCurLine = static_cast<std::int32_t>(i);
                break;
            }
        }
    }
    actscr->episodeNumber = episodeNumber;
    ScriptContinue();
}

void EngineMain::NewGame() {
    StartGame("main", std::nullopt, 0);
}

void EngineMain::Prestory() {
    StartGame("replay", std::string("prestory"), 0);
}

void EngineMain::AfterStory() {
    if (uiflow->RequireDownload(3))
        StartGame("replay", std::string("after_story"), 3);
}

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
    StartTask(CoResetAudioEffects());
    ops->FlushInactiveSprites(true);
    ops->Op_scene(std::nullopt, std::nullopt, 0, true);
    if (video)
        video->Hide();
}

platform::Task EngineMain::CoResetAudioEffects() {
    co_await platform::WaitWhile(
        [this] { return achannels.voice0->active() || achannels.sfx0->active(); });
    MixerGroups::SetEffect(*achannels.voice0, AudioEffect::None);
    MixerGroups::SetEffect(*achannels.sfx0, AudioEffect::None);
}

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
        achannels[ch]->FadeVol(static_cast<float>(fadeTime) / 1000.0f, -1.0f, 0.0f, true);
    }
}

void EngineMain::JumpToNext(std::int32_t target) {
    if (uiflow->choice && uiflow->choice->activeInHierarchy())
        return;
    while (true) {
        if (actscr->TryJumpTo(ScriptBramble::JumpDirection::Forward, target))
            return;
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
        actscr->scrCurLine = std::max(0, static_cast<std::int32_t>(actscr->lines.size()) - 1);
    }
}

std::string EngineMain::ExportFlowchartPath() {
    // Joined by single spaces, an empty label included.
    std::string out;
    bool first = true;
    for (const auto& node : UIFlowchart::CurrentPath) {
        if (!first)
            out += ' ';
        first = false;
        out += node->Label;
    }
    return out;
}

std::string EngineMain::ExportFlowchartData() {
    // Every node ever reached, the current path, then one character per route: "1" when seen.
    std::string out;
    bool first = true;
    for (const auto& node : UIFlowchart::AllSeenNodes) {
        if (!first)
            out += ' ';
        first = false;
        out += node->Label;
    }
    out += '\n';
    out += ExportFlowchartPath();
    out += '\n';
    for (std::uint32_t bit = 0; bit < 32; ++bit)
        out += (UIFlowchart::seenRoutes >> bit) & 1u ? '1' : '0';
    return out;
}

void EngineMain::ImportFlowchartPath(std::string_view text) {
    (void)text;
    log::InfoOnce("The flowchart path is not read back yet (the flowchart graph comes later).");
}

void EngineMain::LoadLate() {
    if (lateLoadStarted_) {
        log::Debug("The late start-up has run already.");
        return;
    }
    lateLoadStarted_ = true;
    actscr->lateinitboost = CpuBoost::Domain(true);
    StartTask(CoLoadAssetPackages());
}

std::string EngineMain::OpenLatePackages(const platform::AssetPackRequest& request) {
    if (request.status() == platform::AssetPackStatus::Failed) {
        return "The asset pack \"" + std::string(kAssetPackName) +
               "\" could not be retrieved: " + request.error();
    }
    try {
        for (std::string_view name : playAssetDeliveryArchives) {
            if (std::find(lateOpened_.begin(), lateOpened_.end(), name) != lateOpened_.end())
                continue;
            const std::optional<platform::AssetLocation> location = request.GetAssetLocation(name);
            if (!location) {
                throw FormatError("The asset pack \"" + std::string(kAssetPackName) + "\" lacks " +
                                  std::string(name) + ".");
            }
            try {
                pkmain->Open(location->path.string(), PkMain::PackageType::AbsolutePath,
                             location->offset);
            } catch (const std::exception& e) {
                return std::string(name) + " of the asset pack \"" + std::string(kAssetPackName) +
                       "\" cannot be opened: " + e.what();
            }
            lateOpened_.emplace_back(name);
        }
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

platform::Task EngineMain::CoLoadAssetPackages() {
    std::shared_ptr<platform::AssetPackRequest> request;
    std::string error;
    do {
        if (!error.empty()) {
            // Shown to the reader, and tried again: the player never stays on the logo silently.
            log::Error(error);
            UITip::ShowTip(error, "", 0, env_.lateLoadRetrySeconds, 0.0f);
            LateLoadFailed.Invoke(error);
            co_await platform::WaitRealSeconds(env_.lateLoadRetrySeconds);
        }
        request = packs_->Retrieve(std::string(kAssetPackName));
        // A named awaiter with a plain pointer: g++ 12 mishandles temporaries with non-trivial
        // captures inside a co_await expression.
        const platform::AssetPackRequest* pending = request.get();
        platform::WaitUntil arrived([pending] { return pending->done(); });
        co_await arrived;
        error = OpenLatePackages(*request);
    } while (!error.empty());
    request.reset();

    imaging->ReadMultiplyLayers();
    uiflow->WakeInitObjects(true);
    if (uiflow->titleMenu)
        uiflow->titleMenu->SetActive(false);
    if (uiflow->sysConfig)
        uiflow->sysConfig->SetActive(false);
    advmain->AdvGrp_Hide(true, true);
    const platform::Rect area = uiarea->rect();
    NotifyUIAreaSizeChange(platform::Vector2(area.width, area.height));
    UIDefine::AllowSfx = true;
    if (downloader)
        downloader->Init();
    app().ReportFullyDrawn();
    lateLoadDone_ = true;
}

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

void EngineMain::LoadScript(const std::string& name) {
    actscr->ParseScript(name);
    ScriptContinue();
}

// ---------------------------------------------------------------------------------------------
// The frame loop

void EngineMain::Update() {
    PadMap::Update();
    if (!syspause->isRunning())
        return;
    Guarded("Screen check", [this] { CheckScreen(); });
    switch (uiflow->mode) {
        case UIFlow::RunState::unknown:
            try {
                FrameStart();
            } catch (const std::exception& e) {
                startupError = std::string("the start-up script cannot run: ") + e.what();
                log::Error(startupError);
            }
            break;
        case UIFlow::RunState::title:
            Guarded("Input", [this] { InputHandlingTitle(); });
            Guarded("Animators", [this] { AnimatorProcessing(DeltaTime()); });
            Guarded("Idle throttle", [this] { perfmon->FrameCheck(perfToggling); });
            break;
        case UIFlow::RunState::game:
            Guarded("Input", [this] { InputHandling(); });
            Guarded("Frame", [this] { FrameActions(); });
            Guarded("Script", [this] { ScriptCheck(); });
            break;
    }
}

void EngineMain::LateUpdate() {
    anim->LateProcess();
}

void EngineMain::CheckScreen() {
    const auto orientation = static_cast<std::int32_t>(app().orientation());
    if (orientation != curOrientation) {
        CheckForCutoutPositions.InvokeGuarded();
        curOrientation = orientation;
    }
    const bool full = app().fullScreen();
    if (app().screenWidth() != curScreenW || app().screenHeight() != curScreenH ||
        full != curFullscreen) {
        if (!full && full != curFullscreen) {
            const std::int32_t res = prefs->screenRes.value;
            if (res == 0) {
                app().SetResolution(2560, 1440, false);
            } else if (res == 1) {
                app().SetResolution(1920, 1080, false);
            } else {
                app().SetResolution(1280, 720, false);
            }
        }
        prefs->fullscreen.Set(app().fullScreen());
        ResizeGameWindow();
    }
}

void EngineMain::InputHandling() {
    const bool controlHeld = env_.controlHeld && env_.controlHeld();
    if (controlHeld || PadMap::GetButtonByAction(PadMap::Action::Skip, false)) {
        skipping = true;
        advmode->SetActive(false);
        timerAutoWait.reset();
        autoMode = false;
        return;
    }
    if (advmode->visible && PadMap::GetButtonByAction(PadMap::Action::Enter, false)) {
        if (selectedObject && selectedObject->name() == "skip" &&
            (actscr->lineHasRead || prefs->holdSkipAll.value)) {
            timerAutoWait.reset();
            skipping = true;
            autoMode = false;
        }
        return;
    }
    if (PadMap::GetButtonByAction(PadMap::Action::Enter, true)) {
        if (!advmode->visible)
            UserInputClick();
        return;
    }
    const bool skipOn = skipMode_ > 0;
    if (PadMap::GetButtonByAction(PadMap::Action::Cancel, !skipOn)) {
        if (skipOn) {
            StopSkipping();
            PadMap::CapturePressedButtons();
        } else if (autoMode) {
            autoMode = false;
        } else if (sysmenu->visible && uiflow->advOnTop()) {
            sysmenu->SetActive(false);
        } else if (advmode->visible) {
            advmode->SetActive(false);
        } else {
            uiflow->ReturnScreen(true);
        }
        return;
    }
    if (PadMap::GetButtonByAction(PadMap::Action::SkipTog, !skipOn)) {
        if (uiflow->advOnTop()) {
            ToggleSkipMode();
            if (skipOn && skipMode_ <= 0)
                PadMap::CapturePressedButtons();
        }
        return;
    }
    if (PadMap::GetButtonByAction(PadMap::Action::Auto, true)) {
        if (uiflow->advOnTop())
            SetAutoMode(!autoMode);
    }
}

void EngineMain::InputHandlingTitle() {
    if (PadMap::GetButtonByAction(PadMap::Action::Cancel, true))
        uiflow->ReturnScreen(true);
}

void EngineMain::FrameActions() {
    const float dt = DeltaTime();
    advmode->FrameProcesses();

    if (skipMode_ == 2 && !actscr->lineHasRead) {
        StopSkipping();
    } else if (skipMode_ == 1 || skipMode_ == 2 || skipping) {
        dt_skiptime += dt;
        const float threshold = (1.0f - static_cast<float>(prefs->skipSpeed.value) / 100.0f) * 0.1f;
        if (dt_skiptime >= threshold) {
            dt_skiptime = 0.0f;
            skipping = true;
            ClickADV(true);
        }
    }

    Timers(dt);

    advmain->FrameProcesses();
    perfmon->FrameCheck(perfToggling);

    if (IdleContinueAllowed())
        ClickADV(true);

    if (skipping) {
        imaging->DestroyablesCleanup();
        // Held skip lasts one frame; input handling renews it while the key is held.
        if (skipMode_ <= 0)
            StopSkipping();
    }
}

bool EngineMain::IdleContinueAllowed() const {
    return advmain->advtext().empty() && ownScrWait_ == nullptr && scrWaitAnimator_ == nullptr &&
           timerTxWait == nullptr && !skipping && !uiflow->blocksScriptContinue() &&
           !CharacterAnimation::WaitForLoad() && !anim->AnyActiveNonUI();
}

void EngineMain::Timers(float dt) {
    // The script wait.
    if (ObjTiming* wait = timerScrWait()) {
        if (!wait->active) {
            DropScriptWait();
            if (!skipping) {
                ScriptContinue();
                ScriptCheck();
            }
        } else if (wait->id == "scrw") {
            wait->Advance(dt);
        }
    }

    // The end of the text wait starts the auto wait.
    if (timerTxWait && !timerTxWait->active) {
        timerTxWait.reset();
        if (autoMode) {
            float span;
            if (prefs->textWaitVoice.value && achannels.voice0->targetActive) {
                span = achannels.voice0->length() - achannels.voice0->pos();
            } else {
                span = GetAutoWaitTime(advmain->advtext());
                advmain->AutoWaitStarted();
            }
            timerAutoWait = std::make_unique<ObjTiming>(span, false, "auto");
        }
    }

    // The auto wait runs only while the text window is on top and shown.
    if (timerAutoWait && uiflow->advOnTop() && advmain->advcanvas() &&
        advmain->advcanvas()->activeInHierarchy()) {
        if (timerAutoWait->active && autoMode) {
            timerAutoWait->Advance(dt);
        } else {
            timerAutoWait.reset();
            if (autoMode)
                ClickADV(true);
        }
    }

    AnimatorProcessing(dt);

    if (anim->AllLoopOrDelayed()) {
        actscr->prefetcher().Gather(200, 2);
    } else if (skipping) {
        actscr->prefetcher().Gather(10, 2);
    } else {
        actscr->prefetcher().Gather(50, 50);
    }
}

void EngineMain::AnimatorProcessing(float dt) {
    if (!perfmon->PreAnimProc())
        return;
    anim->Process(dt);
}

// ---------------------------------------------------------------------------------------------
// The script wait

ObjTiming* EngineMain::timerScrWait() {
    if (ownScrWait_)
        return ownScrWait_.get();
    if (scrWaitAnimator_ == nullptr)
        return nullptr;
    // The animation's own timer while its animator is live; once it has left the list the wait is
    // over.
    for (Animator* a : anim->Live()) {
        if (a == scrWaitAnimator_ && a->timer.get() == scrWaitAnimatorTimer_)
            return scrWaitAnimatorTimer_;
    }
    endedWait_ = ObjTiming();
    return &endedWait_;
}

void EngineMain::SetScriptWait(std::unique_ptr<ObjTiming> timer) {
    DropScriptWait();
    ownScrWait_ = std::move(timer);
}

void EngineMain::SetScriptWaitOnAnimator(Animator& animator) {
    DropScriptWait();
    scrWaitAnimator_ = &animator;
    scrWaitAnimatorTimer_ = animator.timer.get();
}

void EngineMain::DropScriptWait() {
    ownScrWait_.reset();
    scrWaitAnimator_ = nullptr;
    scrWaitAnimatorTimer_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Continue, check, click

void EngineMain::ScriptContinue() {
    if (uiflow->mode != UIFlow::RunState::game || !actscr->isReady)
        return;
    advmain->NameGrp_Hide(2);
    actscr->NextCmd();
    // A fast-forward runs line after line until its target; it stops when the script ends or a
    // line makes no progress (a command that must run again later).
    while (actscr->needContinue() && !actscr->isEnded) {
        const std::string name = actscr->scrName;
        const std::int32_t line = actscr->scrCurLine;
        actscr->NextCmd();
        if (actscr->scrName == name && actscr->scrCurLine == line)
            break;
    }
}

void EngineMain::ScriptCheck() {
    if (uiflow->mode != UIFlow::RunState::game)
        return;
    if (!actscr->isReady || !actscr->isEnded)
        return;
    if (!scriptRunSingle) {
        LoadScriptNext();
        return;
    }
    AnimatorFinishAll(true);
    uiflow->OpenTitleMenu(false);
    if (uiflow->shade)
        uiflow->shade->SetActive(false);
    UITitle::ReturnToTitleMenu(true);
    uiflow->OpenGalleryReplay(false, UIFlow::TransitionType::none);
}

void EngineMain::LoadScriptNext() {
    if (runstack->Return())
        return;
    if (Lower(actscr->scrName) != "main") {
        uiflow->OpenTitleMenu();
        return;
    }
    FadeAll(1000);
    runstack->JumpScript("logo");
}

bool EngineMain::ClickADV(bool checkAdvVis) {
    if (timerScrWait() != nullptr || timerTxWait != nullptr) {
        clickedInWait = true;
        if (video && video->active()) {
            if (skipping)
                return false;
            video->Hide();
        }
        AnimatorFinishAll(false);
        if (ObjTiming* wait = timerScrWait())
            wait->Done();
        DropScriptWait();
        if (timerTxWait)
            timerTxWait->Done();
        if (timerAutoWait)
            timerAutoWait->Done();
        if (prefs->interruptTextClick.value)
            return false;
    }
    if (uiflow->mode != UIFlow::RunState::game)
        return false;
    const bool moviePlaying = video && video->active();
    if (!uiflow->advOnTop() && !moviePlaying)
        return false;
    if (advmain->hasChoice() && advmain->choice().active())
        return false;
    if (!advmain->shown() && checkAdvVis && !advmain->advtext().empty() &&
        advmain->AdvGrp_Show(true, true)) {
        return true;
    }

    advmain->ClearText();
    AudioChannel& voice = *achannels.voice0;
    if (voice.active() &&
        (prefs->cutVoiceOnClick.value || (voice.fn && voice.fn->rfind("system", 0) == 0))) {
        voice.Stop();
    }
    AnimatorFinishAll(false);
    ImagingGC();
    ops->InvalidateSprites();
    ops->InvalidateSounds();
    ops->SpeakerThumbSuppressed = false;
    ScriptContinue();
    clickedInWait = false;
    if (skipMode_ > 0 && !actscr->lineHasRead && !prefs->skipAll.value_)
        StopSkipping();
    ScriptCheck();
    return false;
}

void EngineMain::ClickADV(const PointerClick& click) {
    if (click.button != 0 || !click.eligibleForClick || click.dragging)
        return;
    if (advmain->advcanvas() && advmain->advcanvas()->activeInHierarchy())
        return;
    UserInputClick();
}

void EngineMain::UserInputClick() {
    const bool wasSkipping = skipMode_ > 0;
    if (wasSkipping)
        StopSkipping();
    if (autoMode && prefs->interruptTextAuto.value) {
        SetAutoMode(false);
        return;
    }
    if (!wasSkipping)
        ClickADV(true);
}

void EngineMain::StopSkipping() {
    skipMode_ = 0;
    skipping = false;
    if (advmain)
        advmain->ShowClickAnim();
}

void EngineMain::StopAuto() {
    timerAutoWait.reset();
    autoMode = false;
}

void EngineMain::ToggleSkipMode() {
    if (skipMode_ <= 0) {
        skipMode_ = 1;
        SetAutoMode(false);
    } else {
        skipMode_ = 0;
    }
    ClearSelection();
}

void EngineMain::SetAutoMode(bool on) {
    autoMode = on;
    if (on) {
        timerAutoWait = std::make_unique<ObjTiming>(1.0f, false, "auto");
        StopSkipping();
    }
    ClearSelection();
}

void EngineMain::ToggleAutoMode() {
    SetAutoMode(!autoMode);
}

void EngineMain::QuickSave() {
    savedata->SaveQsave();
    ClearSelection();
}

void EngineMain::QuickLoad() {
    ClearSelection();
    uiflow->PromptQuickload();
}

void EngineMain::QuickVBookmark() {
    ClearSelection();
}

void EngineMain::AnimatorFinishAll(bool force) {
    anim->FinishAll(force);
}

void EngineMain::AnimatorCancelName(std::string_view id) {
    anim->CancelName(id);
}

void EngineMain::AnimatorCancelSuffix(std::string_view suffix) {
    anim->CancelSuffix(suffix);
}

void EngineMain::AnimatorCancelLoops() {
    anim->CancelLoops();
}

bool EngineMain::AnimatorExists(std::string_view id) const {
    return anim->Exists(id);
}

float EngineMain::GetAutoWaitTime(std::string_view text) const {
    const float line = static_cast<float>(prefs->autoWaitLine.value);
    const float chr = static_cast<float>(prefs->autoWaitChar.value);
    const float c = lang == Language::en ? 0.04f : 0.1f;
    const auto n = static_cast<float>(Utf16Length(text));
    return 2.0f * (1.0f - line / 100.0f) + c * (1.0f - chr / 100.0f) * n + 0.05f;
}

}  // namespace bramble
