/*
 * Builds the player, wires its parts together, starts it and unwinds it again. Creation goes in a
 * fixed order, because later steps read what earlier ones set: text lists come out of the opened
 * packages, and the story parts take references to images, materials and scene objects already
 * bound. Start then applies preferences and language to the finished parts, and FrameStart puts
 * the first script on the run stack and sets it going. Many parts are reached through static slots
 * and callbacks that hold bare pointers to the engine or its members, so Teardown empties them
 * while the members still exist.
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
#include "engine/engine_title.h"
#include "engine/engine_overlays.h"
#include "engine/engine_musicep.h"
#include "engine/engine_saveload.h"
#include "engine/engine_command_host.h"
#include "media/assets/asset_cache.h"
#include "engine/engine_prefetch.h"
#include "media/assets/asset_io.h"
#include "engine/engine_config.h"
#include "engine/engine_downloads.h"
#include "menus/ui_flowchart.h"
#include "media/assets/downloader.h"
#include "media/assets/pk_main.h"
#include "media/assets/util_text.h"
#include "media/audio/audio_channel.h"
#include "media/image/animator.h"
#include "media/image/layer_context.h"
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
#include "screens/ui_chapter.h"
#include "screens/ui_tip.h"
#include "screens/ui_adv_mode.h"
#include "script/flowchart_state.h"
#include "ops/script_ops.h"
#include "script/read_tracker.h"
#include "script/run_stack.h"
#include "script/script_flags.h"
#include "state/backlog.h"
#include "engine/engine_saves.h"
#include "state/save_data_file.h"
#include "ui/input_manager.h"
#include "ui/pad_map.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

constexpr std::string_view kScrambleSettings = "scramble.txt";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Statics and small types

const std::array<std::string_view, 6> EngineMain::playAssetDeliveryArchives = {
    "bg.dat", "bgm.dat", "evcg.dat", "sprites.dat", "voice.dat", "ep0.dat"};

// The map is built at the first call and shared afterwards, so it does not depend on the order in
// which static objects of different source files are initialised.
const std::map<EngineMain::ScreenScaleMode, std::int32_t>& EngineMain::scaleModes() {
    static const std::map<ScreenScaleMode, std::int32_t> modes = {
        {ScreenScaleMode::Fit,
         static_cast<std::int32_t>(platform::CanvasScaler::ScreenMatchMode::Expand)},
        {ScreenScaleMode::Crop,
         static_cast<std::int32_t>(platform::CanvasScaler::ScreenMatchMode::Shrink)},
    };
    return modes;
}

// Resets the two static values without touching a living engine. Such an engine still has
// published_ set, and its Teardown compares `engine` with itself before clearing, so it cannot
// wipe a newer one.
void EngineMain::ResetStatics() {
    engine = nullptr;
    lang = Language::jp;
}

// Returns a reference to the pointer field itself, which lets BuildEnvironment fill the channels
// by number: index 9 is voice7, index 10 is bgv. Negative numbers end in the default case too.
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

// Reuses the switch of the other overload. Dropping const does no harm here, since the field is
// just read and its pointer returned by value.
AudioChannel* EngineMain::SAchannels::operator[](std::int32_t index) const {
    return const_cast<SAchannels&>(*this)[index];
}

// The table holds the addresses of the fields, so assigning through the result changes the struct.
// Its order must stay the same as the holder names in BuildEnvironment: index 13 is static_add
// here and "zzStaticAdd" there.
std::shared_ptr<platform::Material>& EngineMain::ZZInst::operator[](std::size_t index) {
    std::shared_ptr<platform::Material>* all[] = {
        &xfade, &static_,    &mask,       &mask_show, &mosaic,     &noise,
        &blur,  &wobble,     &ripple,     &clip,      &whiteout,   &invert,
        &desat, &static_add, &static_mul, &msaa,      &glitchfade, &glitchtrans};
    // The index is unsigned, so a negative number converted to it becomes very large and is
    // refused here as well.
    if (index >= std::size(all))
        throw std::out_of_range("effect material index " + std::to_string(index));
    return *all[index];
}

// ---------------------------------------------------------------------------------------------
// Creation

EngineMain::EngineMain(EngineEnvironment environment) : env_(std::move(environment)) {
    // This test stands before the try block on purpose: a refused second engine must not reach
    // Teardown, which would clear static registrations belonging to the first.
    if (engine != nullptr)
        throw OperationCanceled("A second engine component does not start.");
    if (env_.app == nullptr)
        throw std::invalid_argument("The engine needs the app services.");
    try {
        Create();
    } catch (...) {
        // C++ does not run the destructor of an object whose constructor throws, so the
        // registrations made so far are undone here. The members already built are destroyed by
        // the language afterwards.
        Teardown();
        throw;
    }
}

EngineMain::~EngineMain() {
    Teardown();
}

// Turns a failed lookup into an exception, so callers can use the reference without a test. During
// creation that exception ends in the constructor's Teardown.
platform::GameObject& EngineMain::Need(std::string_view name) const {
    platform::GameObject* o = scene().Find(name);
    if (o == nullptr)
        throw MissingMember("The scene has no active object \"" + std::string(name) + "\".");
    return *o;
}

// Fails with a different message for a missing object than for an object without the component,
// which tells the two scene mistakes apart.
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

// Packages come before the run options and the version, since both are text lists read through the
// package group. BuildEnvironment comes after them because it hands runopts.UnlockGallery to the
// image tracker.
void EngineMain::Create() {
    // 1-2: one engine, published.
    engine = this;
    // Remembers that this object took the static slot, so that Teardown gives it back once and
    // leaves it alone if creation never got this far.
    published_ = true;
    bridge_ = std::make_unique<EngineBridge>(*this);
    // The function captures nothing and reads the static language at each call, so the change of
    // language in Start takes effect without registering again.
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
    // The callbacks hold a bare `this`. Keeping the timers in timers_ lets Teardown end them
    // before the engine's members go.
    timers_.emplace_back(
        scene().tasks(), 5.0f, 0.1f, [this] { CursorAutohide(); }, platform::TimeKind::Game,
        handleId());
}

void EngineMain::OpenPackages() {
    packaged_ = env_.packagedAssets
                    ? env_.packagedAssets
                    : std::make_shared<platform::PackagedAssets>(app().packagedAssetsPath());
    // The default uses packaged_->root(), so packaged_ has to be set first.
    packs_ = env_.assetPacks ? env_.assetPacks
                             : std::make_shared<platform::AssetPacks>(packaged_->root());
    ScrambleParams scramble;
    if (env_.scramble) {
        scramble = *env_.scramble;
    } else {
        auto text = packaged_->Open(kScrambleSettings);
        // The view carries its length, so the file needs no terminating zero. It borrows the bytes
        // of `text`, which stays alive until parsing is done.
        scramble = ScrambleParams::Parse(
            std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
    }
    PkMain::Settings settings;
    settings.scramble = scramble;
    settings.packagedAssets = packaged_;
    // A memory size of zero or below counts as unknown and becomes 4096 MB. Imaging gets the same
    // fallback in BuildEnvironment, so change both together.
    settings.systemMemoryMB = app().systemMemorySizeMB() > 0 ? app().systemMemorySizeMB() : 4096;
    pkmain = std::make_unique<PkMain>(std::move(settings));
    // Registers a bare pointer, and has to happen before the first TxtToList call, which looks for
    // its file through this group.
    AssetIO::SetPackageGroup(pkmain.get());

    pkmain->Open("system.dat", PkMain::PackageType::Bundled, 0);
    // The package list is read from the group itself (so from inside "system.dat"); each listed
    // package takes precedence over the earlier ones.
    if (auto arcs = UtilText::TxtToList("arcs.txt", AssetIO::SubDir::ext)) {
        // The list is complete in memory before the loop opens anything, so a package that brings
        // its own "arcs.txt" does not alter the running loop.
        for (const std::string& line : *arcs) {
            if (!line.empty())
                pkmain->Open(line, PkMain::PackageType::Bundled, 0);
        }
    }
}

// Starts from the defaults, so without the file both options stay off. Lines must match exactly,
// including case; other lines are ignored.
void EngineMain::ReadRunOptions() {
    runopts = RunOpt{};
    // A starting value: ReadVersion runs next and lowers it when the version string carries the
    // marker.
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
        // This object is optional, so it is looked up with Find and not with Need, which would
        // throw.
        if (platform::GameObject* dataText = scene().Find("DataText"))
            dataText->SetActive(false);
    }
}

// The first line of the file is the version string and the later lines are flags. With the lines
// "1.0 R18" and "steam", verstr becomes "1.0 R18", useSteam true and allAges false.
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
    // A case-sensitive search anywhere in the string. A missing or empty version file leaves
    // verstr empty, so the search fails and the censored folders are used.
    if (verstr.find("R18") != std::string::npos) {
        allAges = false;
    } else {
        AssetIO::UseCensoredFolders();
    }
}

// Binds the scene first and creates the parts afterwards, in an order where each constructor finds
// its arguments ready. A missing required object throws halfway through, so anything registered
// outside the engine here needs its counterpart in Teardown. Pointers to scene components are
// borrowed; the parts held by unique_ptr are owned.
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
    // Searches below the engine's own object, unlike Need, which asks the whole scene.
    platform::GameObject* uiAreaObject = self.Find("UIArea");
    if (uiAreaObject == nullptr || uiAreaObject->rectTransform() == nullptr) {
        throw MissingMember("The engine's object has no child \"UIArea\".");
    }
    uiarea = uiAreaObject->rectTransform();
    syspause = self.GetComponent<platform::SysPause>();
    if (syspause == nullptr)
        throw MissingMember("The engine's object has no pause component.");
    // Looks on the engine's own object first and then through the scene. The result may still be
    // null, so later uses test it; the downloader is handled in the same way.
    video = self.GetComponent<Video>();
    if (video == nullptr)
        video = sc.FindFirstOfType<Video>(true);
    downloader = self.GetComponent<AssetDownloader>();
    if (downloader == nullptr)
        downloader = sc.FindFirstOfType<AssetDownloader>(true);
    downloads_ = std::make_unique<EngineDownloads>(*this);
    config_ = std::make_unique<EngineConfig>(*this);
    screenExpose = viewimg->gameObject().GetComponent<ScreenExpose>();

    // 3: the device language.
    lang = static_cast<Language>(platform::PlatformApi::DefaultUILang());

    // 4: the text window, the side menu and the mode panel.
    advmain = &NeedComponent<UIAdv>("AdvWndGrp");
    // Teardown reaches the text window through this handle and tests the result, because the scene
    // owns the component and may have removed it before the engine goes.
    advHandle_ = advmain;
    sysmenu = &NeedComponent<UISysMenu>("SysMenuGrp");
    advmode = &NeedComponent<UIAdvMode>("AdvModeGrp");

    // 5: images and the asset cache.
    imaging = std::make_unique<Imaging>(app().systemMemorySizeMB() > 0 ? app().systemMemorySizeMB()
                                                                       : 4096);

    // 6: the settings file.
    defaultprefs =
        env_.defaultprefs.empty() ? std::string(Preferences::kDefaultText) : env_.defaultprefs;
    // This loads the settings text and no more. EnginePrefs is built further down, and Start is
    // where the values reach the sound, the language and the text window.
    Preferences::Load(app().persistentDataPath(), defaultprefs);

    // 7: the screen stack.
    uiflow = self.GetComponent<UIFlow>();
    if (uiflow == nullptr)
        throw MissingMember("The engine's object has no screen stack.");
    uiflowHandle_ = uiflow;
    // The bridge is attached before the InitUI calls below, so the screens have their host while
    // they are being built.
    uiflow->SetHost(bridge_.get());
    advmain->SetHost(bridge_.get());
    advmain->SetUIFlow(uiflow);

    // 8-9: the configuration screen, then the text window; button captions.
    // The help rectangles register while the configuration's layout is read.
    config_->InitHelp(env_.pointerPosition);
    NeedComponent<UIConfig>("Config").InitUI();
    advmain->InitUI();
    // The title screen reads its definition when it first shows.
    titleHost_ = std::make_unique<EngineTitleHost>(*this);
    // The slot is static and holds a bare pointer to an object the engine owns. The same goes for
    // the hosts registered below, and each has a matching clear in Teardown.
    UITitle::SetHost(titleHost_.get());
    overlayHost_ = std::make_unique<EngineOverlayHost>(*this);
    UIAdvMode::SetHost(overlayHost_.get());
    // The music gallery and the episode select read theirs when they first open.
    musicHost_ = std::make_unique<EngineMusicHost>(*this);
    TrackChanger::SetHost(musicHost_.get());
    episodeHost_ = std::make_unique<EngineEpisodeHost>(*this);
    UIEpisodeList::SetHost(episodeHost_.get());
    saveLoadHost_ = std::make_unique<EngineSaveLoadHost>(*this);
    UILoadSave::SetHost(saveLoadHost_.get());
    // The chapter card's and the tips' pictures, from the game's files (none when missing).
    const auto loadPicture = [](const std::string& name) -> std::shared_ptr<platform::Sprite> {
        // The picture data is local, but its sprite is returned as a shared pointer and so
        // outlives it. The function captures nothing, so a receiver may keep it for later.
        ImageData picture;
        if (picture.ImageFromFile2(name, nullptr) != ImageData::LoadResult::Loaded) return nullptr;
        return picture.sprite;
    };
    if (UIChapter* card = sc.FindFirstOfType<UIChapter>(true))
        card->LoadPictures(loadPicture);
    UITip* tips = sc.FindFirstOfType<UITip>(true);
    if (platform::GameObject* tipIcon = tips ? tips->gameObject().Find("tipobj/icon") : nullptr) {
        if (auto* image = tipIcon->GetComponent<platform::Image>()) {
            image->sprite = loadPicture("ui/tip/tip");
            // Without a picture the icon is switched off, so no empty image shows.
            tipIcon->SetActive(image->sprite != nullptr);
        }
    }
    ButtonLabelController::Init();
    UIEnvironment::frameCount = [&scene = self.scene()] { return scene.clock().frameCount(); };
    UIEnvironment::cutouts = [this] { return app().cutouts(); };

    // 10: the sixteen audio channels.
    platform::GameObject& audio = Need("AUDIO");
    static constexpr std::array<std::string_view, 16> kChannels = {
        "BGM",    "Movie",  "Voice0", "Voice1", "Voice2", "Voice3", "Voice4", "Voice5",
        "Voice6", "Voice7", "BGV",    "SYS",    "SFX0",   "SFX1",   "SFX2",   "SFX3"};
    // The position in the name list is the channel number, so the list must follow the order of
    // SAchannels: "BGV" at position 10 fills bgv. One missing channel stops the creation.
    for (std::size_t i = 0; i < kChannels.size(); ++i) {
        platform::GameObject* o = audio.Find(kChannels[i]);
        AudioChannel* channel = o ? o->GetComponent<AudioChannel>() : nullptr;
        if (channel == nullptr) {
            throw MissingMember("\"AUDIO\" has no channel \"" + std::string(kChannels[i]) + "\".");
        }
        achannels[static_cast<std::int32_t>(i)] = channel;
    }
    // Tells each component its own number, so that the channel's `ch` and its slot in achannels
    // agree.
    for (std::int32_t i = 0; i < 16; ++i) achannels[i]->ch = static_cast<AudioChannel::ChName>(i);

    // 11: effect materials, the effect template, the cross-fade snapshot.
    static constexpr std::array<std::string_view, 18> kHolders = {
        "zzBlend", "zzStatic",    "zzMask",      "zzMaskShow", "zzMosaic",     "zzNoise",
        "zzBlur",  "zzWobble",    "zzRipple",    "zzClip",     "zzWhiteout",   "zzInvert",
        "zzDesat", "zzStaticAdd", "zzStaticMul", "zzMsaa",     "zzGlitchFade", "zzGlitchTrans"};
    // Fills matinst by position, so "zzStaticMul" at 14 lands in static_mul. This must precede the
    // compositor below, which is given two of these materials.
    for (std::size_t i = 0; i < kHolders.size(); ++i) {
        auto& renderer = NeedComponent<platform::Renderer>(kHolders[i]);
        matinst[i] = renderer.sharedMaterial();
    }
    priminst.quad = &Need("Quad");
    Need("proto").SetActive(false);
    // The object is looked up before it is switched off, and the pointer is kept for later use.
    bgo_xbg = &Need("XBG");
    bgo_xbg->SetActive(false);

    // 12-14: the image layers.
    bgIObj = std::make_unique<ImageObj>(Need("BG"), false);
    compositor = std::make_unique<ImageComposite>(*imaging, sc);
    compositor->SetMaterials(matinst.static_, matinst.static_mul);
    imaging->SetCompositor(compositor.get());
    imaging->hooks.now = [this] { return Now(); };
    CompositeTexturePool::SetFrameSource([this] { return scene().clock().frameCount(); });
    for (std::size_t i = 0; i < chars.size(); ++i) {
        // The second argument is true for "ch0" to "ch9" and false for "ch10" to "ch17". Each
        // layer starts switched off.
        chars[i] = std::make_unique<ImageObj>(Need("ch" + std::to_string(i)), i < 10);
        chars[i]->SetActive(false);
    }
    speakerThumb = std::make_unique<ImageObj>(Need("SpeakerThumb"), true);
    clickanim = std::make_unique<ImageObj>(Need("clickanim"), false);
    auto glyph = std::make_shared<ImageData>();
    // A missing glyph is tolerated: the object then has no image, but it is still created,
    // switched off and handed to the text window.
    if (glyph->ImageFromFile2("sys/clickglyph", nullptr) == ImageData::LoadResult::Loaded) {
        clickanim->SetImageData(glyph);
        clickanim->TextureWrap(true);
    }
    clickanim->body.SetActive(false);
    advmain->SetClickAnim(clickanim.get());
    advmain->SetSpeakerThumb(speakerThumb.get());
    // The speaker thumbnail and the click glyph keep their places when the UI area changes size.
    connections_.push_back(UIAreaSizeChanged.Connect([this](platform::Vector2 size) {
        if (advmain) advmain->UIAreaSizeChanged(size.x, size.y);
    }));

    // 15: the plain parts of the story.
    anim = std::make_unique<AnimatorList>();
    AnimatorList::SetCurrent(anim.get());
    imgtrack = std::make_unique<ImgTracker>();
    imgtrack->SetUnlockGallery(runopts.UnlockGallery);
    // The hook uses imgtrack at each call, so the tracker has to exist before the hook is set.
    imaging->hooks.unlock = [this](std::string_view fname) { imgtrack->ItemUnlock(fname); };
    ops = std::make_unique<ScriptOps>(*bridge_);
    commandHost_ = std::make_unique<EngineCommandHost>(*this);
    ops->commands().SetHost(commandHost_.get());
    videoHost_ = std::make_unique<EngineVideoHost>(*this);
    if (video) {
        video->SetHost(videoHost_.get());
        videoHandle_ = video;
    }
    // The bridge receives the commands port only if ScriptOps implements that interface; otherwise
    // the port is left as it was.
    if (auto* commands = dynamic_cast<ScriptCommandsPort*>(ops.get()))
        bridge_->SetCommands(commands);
    // The run stack and the read tracker are created before the interpreter, which takes both by
    // reference.
    runstack = std::make_unique<RunStack>();
    readtrack = std::make_unique<ReadTracker>();
    skipscripts = env_.skipscripts;
    ScriptPorts ports;
    // The bridge stands in for five of the six ports, so the interpreter calls the engine through
    // it; just the scene operations go straight to ScriptOps.
    ports.engine = bridge_.get();
    ports.ops = ops.get();
    ports.commands = bridge_.get();
    ports.speakerThumb = bridge_.get();
    ports.imaging = bridge_.get();
    ports.ui = bridge_.get();
    actscr = std::make_unique<ScriptBramble>(ports, *readtrack, *runstack);
    WireAssetCache(*this);
    AttachScene();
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
    saves = std::make_unique<EngineSaves>(*this);
    // Paired with Detach in Teardown.
    saves->Attach();
    PrefUi ui;
    ui.scene = &sc;
    // Stops at the first root called "Resources". If there is none, labelTemplate keeps its
    // default.
    for (platform::GameObject* root : sc.roots()) {
        if (root->name() != "Resources")
            continue;
        ui.labelTemplate = root->Find("ui/settings/label");
        break;
    }
    // The settings controls may call this long after creation, so uiflow is tested at each call.
    ui.playUiSound = [this](std::string_view name) {
        if (uiflow)
            uiflow->Sfx(name);
    };
    prefs = std::make_unique<EnginePrefs>(ui, platform::PlatformApi::DefaultUILang());
    MixerGroups::SetPreferences(prefs.get());
    AudioChannel::SetPauseComponent(syspause);
    // Closing without saving keeps the start-up from writing settings nobody has changed.
    if (auto* window = sc.FindFirstOfType<SettingsWindow>(true))
        window->CloseWithoutSaving();

    // 17-19: frame rate, vertical sync, the game view, no screen sleep.
    app().SetTargetFrameRate(240);
    // Set just before the call so that the toggle starts from a known value and not from the
    // field's default of 0.
    vsyncInterval = 1;
    ToggleVsync();
    ResizeGameWindow();
    app().SetSleepTimeout(platform::kSleepNever);

    // 20-21: low memory, pause, the full-screen key.
    connections_.push_back(app().ConnectLowMemory([this] {
        // Frees the pooled textures first, then saves, since a system short of memory may end the
        // app soon.
        CompositeTexturePool::Clear();
        savedata->Autosave();
    }));
    // A paused app may be ended by the system without further notice, so progress is saved on the
    // way out. On return, an interrupted download is tried again.
    connections_.push_back(app().ConnectPause([this](bool paused) {
        if (paused)
            savedata->Autosave();
        else if (downloader)
            downloader->RetryDownloadIfPaused();
    }));
    // The key works only when the scene has an input manager. The current state is read at each
    // press, so a change made elsewhere is respected.
    if (InputManager* input = sc.FindFirstOfType<InputManager>(true)) {
        connections_.push_back(
            input->Fullscreen.Connect([this] { app().SetFullScreen(!app().fullScreen()); }));
    }

    // 22: the shade starts hidden.
    if (uiflow->shade)
        uiflow->shade->SetActive(false);
}

// Runs after a failed creation as well as from the destructor, so any part may still be null and
// is tested before use. It cuts the ways by which outside code could call back into the engine;
// the members themselves are destroyed later.
void EngineMain::Teardown() noexcept {
    UnwireAssetCache(*this);
    if (saves)
        saves->Detach();
    // These callbacks are static and would otherwise outlive the engine.
    FlowchartScreen::openConfirm = nullptr;
    FlowchartScreen::confirmRetVal = nullptr;
    timers_.clear();
    // The source set at creation captures `this`, so it is replaced by an empty function.
    CompositeTexturePool::SetFrameSource({});
    connections_.clear();
    // A delayed save still waiting must not fire once the save objects are gone.
    pendingSave.Cancel();
    if (env_.app)
        env_.app->SetQuitHandler({});
    if (UIFlow* flow = uiflowHandle_.get())
        flow->SetHost(nullptr);
    // Clears the slot only while it still holds this engine's host, so a host registered later by
    // someone else stays in place. The slots below follow the same rule.
    if (titleHost_ && UITitle::host() == titleHost_.get())
        UITitle::SetHost(nullptr);
    if (overlayHost_ && UIAdvMode::host() == overlayHost_.get())
        UIAdvMode::SetHost(nullptr);
    if (musicHost_ && TrackChanger::host() == musicHost_.get())
        TrackChanger::SetHost(nullptr);
    if (episodeHost_ && UIEpisodeList::host() == episodeHost_.get())
        UIEpisodeList::SetHost(nullptr);
    if (saveLoadHost_ && UILoadSave::host() == saveLoadHost_.get())
        UILoadSave::SetHost(nullptr);
    UIEnvironment::frameCount = nullptr;
    UIEnvironment::cutouts = nullptr;
    if (UIAdv* adv = advHandle_.get())
        adv->SetHost(nullptr);
    // The handle is typed as a plain component, so it is cast back. A null pointer passes through
    // dynamic_cast as null, which covers a scene without a movie player.
    if (auto* v = dynamic_cast<Video*>(videoHandle_.get()))
        v->SetHost(nullptr);
    if (anim && AnimatorList::Current() == anim.get())
        AnimatorList::SetCurrent(nullptr);
    MixerGroups::SetPreferences(nullptr);
    AudioChannel::SetPauseComponent(nullptr);
    LayerContext::Reset();
    // Has to run while pkmain is alive; afterwards the registered pointer would refer to a
    // destroyed group.
    if (pkmain && AssetIO::PackageGroup() == pkmain.get())
        AssetIO::SetPackageGroup(nullptr);
    if (published_) {
        UtilText::SetLanguageSource({});
        // After ResetStatics the slot may be empty or hold another engine, so it is compared
        // before it is cleared.
        if (engine == this)
            engine = nullptr;
        published_ = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Once all components exist, and the first frame

void EngineMain::Start() {
    // Defaults come first, so they cannot overwrite anything that the later steps of Start load or
    // apply.
    PrefContainer::ApplyDefault(PrefGroup::All);
    savedata->LoadGlobalData();
    StartFlowchart();
    MixerGroups::ApplyPreferences(*prefs);
    InputManager::LoadKeyBindings();
    imaging->neverHi = false;
    // The reader's choice for this run wins over the stored language; it is not stored.
    lang = static_cast<Language>(env_.language ? *env_.language : prefs->sysLang.value);
    // The screens built at creation read their definitions in the device language. They are read
    // again only if the final language differs: device 0 with a stored 1 reloads, 1 with 1 does
    // not.
    if (static_cast<std::int32_t>(lang) != platform::PlatformApi::DefaultUILang())
        UIDefContainer::ReloadAll();
    // The window's opacity is the lowest byte of the colour value: 0x336699CC gives 0xCC, which is
    // 204, and 204 / 255 = 0.8. The unsigned cast keeps the mask well defined for a negative
    // stored number.
    const auto wnd = static_cast<std::uint32_t>(prefs->colorNormalWnd.value);
    advmain->SetOpacity(static_cast<float>(wnd & 0xFFu) / 255.0f);
    advmain->ChangeFont(prefs->GetFont());
}

void EngineMain::FrameStart() {
    // The start-up boost ends with the first frame, also when "logo" cannot run.
    struct EndBoost {
        // A reference to initBoost itself, so the destructor ends the engine's boost on a normal
        // return and on an exception alike. Resetting an empty optional does nothing.
        std::optional<CpuBoost::Domain>& boost;
        ~EndBoost() { boost.reset(); }
    } endBoost{initBoost};
    uiflow->OpenGame();
    // Set before the script runs, as ScriptContinue at the end of this method already starts it.
    // For the same reason "logo" must be on the run stack by then.
    scriptRunSingle = true;
    runstack->CallScript("logo");
    ScriptContinue();
}

}  // namespace bramble
