#pragma once

// Builds, in code, the scene the engine component binds at start-up: the engine's object "Game"
// with its services and the UI area, the screens, the cameras and the game view, the sixteen
// audio channel objects, the effect-material holders, the image layers, the composite renderer's
// objects, the configuration screen's preference controls and the label template they clone.
// The engine component itself is added to `game` by the caller, after building.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

namespace platform {
class EventSystem;
class Scene;
class GameObject;
class Camera;
class Canvas;
class CanvasScaler;
class CanvasGroup;
class RawImage;
class SpriteRenderer;
class MeshRenderer;
class Material;
class Text;
class SysPause;
class Async;
}  // namespace platform

class AudioChannel;
class UIFlow;
class InputManager;
class Video;
class AssetDownloader;
class ScreenExpose;
class ScreenCap;
class ScreenBlur;
class UIAdv;
class UIAdvMode;
class UISysMenu;
class UITip;
class UIChapter;
class UITitle;
class UIGallery;
class UIConfig;
class SettingsWindow;

// Engine layer numbers of the built scene: scene sprites and interface objects.
inline constexpr int kSceneLayer = 8;
inline constexpr int kUILayer = 5;

// Names of the sixteen audio channel objects, in channel number order.
inline constexpr std::array<std::string_view, 16> kAudioChannelNames = {
    "BGM", "Movie", "Voice0", "Voice1", "Voice2", "Voice3", "Voice4", "Voice5",
    "Voice6", "Voice7", "BGV", "SYS", "SFX0", "SFX1", "SFX2", "SFX3"};

// Names of the eighteen effect-material holders, in the engine's material order (xfade, static_,
// mask, mask_show, mosaic, noise, blur, wobble, ripple, clip, whiteout, invert, desat,
// static_add, static_mul, msaa, glitchfade, glitchtrans).
inline constexpr std::array<std::string_view, 18> kEffectHolderNames = {
    "zzBlend", "zzStatic", "zzMask", "zzMaskShow", "zzMosaic", "zzNoise",
    "zzBlur", "zzWobble", "zzRipple", "zzClip", "zzWhiteout", "zzInvert",
    "zzDesat", "zzStaticAdd", "zzStaticMul", "zzMsaa", "zzGlitchFade", "zzGlitchTrans"};

// Preference controls of the configuration screen, by kind.
inline constexpr std::array<std::string_view, 12> kSliderOptionIds = {
    "textspeed", "autospeed_line", "autospeed_char", "master", "music", "sfx",
    "video", "voice", "bgv", "system", "sysvoice", "music_voice"};
// Radio groups of two toggles each (the first toggle is the group's value 0).
inline constexpr std::array<std::string_view, 3> kRadioOptionIds = {"SkipAll", "nomufflemusic", "sceneview"};

// What the builder made. Pointers are owned by the scene and live as long as it.
struct SceneObjects {
    // "Game", its child "UIArea" and the components on "Game".
    platform::GameObject* game = nullptr;
    platform::GameObject* uiArea = nullptr;
    platform::Canvas* uiCanvas = nullptr;          // on "Game"
    platform::CanvasScaler* uiScaler = nullptr;    // on "Game": the UI canvas follows the screen
    platform::EventSystem* eventSystem = nullptr;  // "EventSystem": pointer events and the UI focus
    platform::SysPause* sysPause = nullptr;
    platform::Async* async = nullptr;
    UIFlow* uiflow = nullptr;
    InputManager* input = nullptr;
    Video* video = nullptr;
    AssetDownloader* downloader = nullptr;

    // Cameras and the game view.
    platform::GameObject* topCameraObject = nullptr;  // "TopCamera"
    platform::Camera* topCamera = nullptr;
    platform::GameObject* sceneCameraObject = nullptr;  // "Camera"
    platform::Camera* sceneCamera = nullptr;
    platform::GameObject* gameViewObject = nullptr;  // "GameView"
    platform::Canvas* gameView = nullptr;
    platform::CanvasScaler* gameViewScaler = nullptr;
    platform::GameObject* viewImgObject = nullptr;  // "ViewImg"
    platform::RawImage* viewImg = nullptr;
    ScreenExpose* screenExpose = nullptr;
    ScreenBlur* screenBlur = nullptr;  // on "blurH", the blur overlay over the game view
    ScreenCap* screenCap = nullptr;

    // "AUDIO" and its sixteen children, in channel number order.
    platform::GameObject* audio = nullptr;
    std::array<platform::GameObject*, 16> channelObjects{};
    std::array<AudioChannel*, 16> channels{};

    // The effect-material holders (kEffectHolderNames order), their renderers and materials.
    std::array<platform::GameObject*, 18> effectHolders{};
    std::array<platform::SpriteRenderer*, 18> effectRenderers{};
    std::array<std::shared_ptr<platform::Material>, 18> effectMaterials{};
    platform::GameObject* quad = nullptr;   // "Quad": template the layer effects clone
    platform::GameObject* proto = nullptr;  // "proto"

    // Image layers: each group has the child "rbase" with the child "body" (sprite renderer).
    platform::GameObject* xbg = nullptr;  // "XBG"
    platform::SpriteRenderer* xbgRenderer = nullptr;
    platform::GameObject* bg = nullptr;  // "BG"
    std::array<platform::GameObject*, 18> chars{};  // "ch0".."ch17"
    platform::GameObject* speakerThumb = nullptr;  // "SpeakerThumb"
    platform::GameObject* clickanim = nullptr;     // "clickanim"

    // The composite renderer's objects: "compgrp" with six layer children, and "CompCam".
    platform::GameObject* compgrp = nullptr;
    platform::Camera* compCam = nullptr;

    // Screens (children of the UI area).
    platform::GameObject* advWndGrp = nullptr;  // "AdvWndGrp"
    UIAdv* advmain = nullptr;
    platform::GameObject* advCanvas = nullptr;  // "AdvCanvas"
    platform::GameObject* advModeHolder = nullptr;  // "AdvMode", parent of "AdvModeGrp"
    platform::GameObject* advModeGrp = nullptr;
    UIAdvMode* advmode = nullptr;
    platform::GameObject* sysMenuGrp = nullptr;  // "SysMenuGrp"
    UISysMenu* sysmenu = nullptr;
    platform::GameObject* choice = nullptr;  // "Choice" with "choice0".."choice2"
    platform::GameObject* titleMenu = nullptr;  // "TitleMenu"
    UITitle* title = nullptr;
    platform::GameObject* sysConfig = nullptr;  // "SysConfig", the configuration window
    SettingsWindow* settingsWindow = nullptr;
    platform::GameObject* configPage = nullptr;  // "Config"
    UIConfig* config = nullptr;
    platform::GameObject* galleryReplay = nullptr;
    UIGallery* gallery = nullptr;
    platform::GameObject* infotip = nullptr;
    UITip* tips = nullptr;
    UIChapter* chapter = nullptr;  // the chapter card
    platform::GameObject* shade = nullptr;  // "Shade"
    platform::RawImage* uixf = nullptr;     // "UIXF", the transition snapshot overlay
    platform::GameObject* dataText = nullptr;  // "DataText"

    // The label template cloned under every slider ("ui/settings/label" under the inactive root
    // "Resources").
    platform::GameObject* settingsLabelTemplate = nullptr;

    // Script file names treated as already ended (lower case, with ".bs5"); none in this scene.
    std::vector<std::string> skipscripts;
};

// Builds every object above on `scene`. The scene should be empty: names are looked up by the
// engine and must be unique.
SceneObjects BuildScene(platform::Scene& scene);
// The configuration window under the UI area (scene_builder_config.cpp).
void BuildConfigWindow(platform::Scene& scene, platform::GameObject& uiArea, SceneObjects& s);

}  // namespace bramble
