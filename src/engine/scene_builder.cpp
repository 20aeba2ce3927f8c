#include "engine/scene_builder.h"
#include "engine/scene_builder_overlays.h"
#include "engine/scene_builder_musicep.h"

#include "platform/ui/event_system.h"

#include <string>
#include <tuple>
#include <utility>

#include "media/assets/downloader.h"
#include "menus/ui_download.h"
#include "media/audio/audio_channel.h"
#include "media/image/screen_effects.h"
#include "media/video/video.h"
#include "menus/help_text.h"
#include "menus/sprite_gallery.h"
#include "menus/ui_config.h"
#include "menus/ui_flowchart.h"
#include "menus/ui_saveload.h"
#include "menus/ui_title.h"
#include "platform/async.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/sys_pause.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "screens/ui_adv.h"
#include "screens/ui_adv_mode.h"
#include "screens/ui_tip.h"
#include "screens/ui_chapter.h"
#include "ui/input_manager.h"
#include "ui/ui_confirm.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

using platform::GameObject;
using platform::Scene;
using platform::Vector2;
using platform::Vector3;

constexpr float kRefWidth = 1920.0f;
constexpr float kRefHeight = 1080.0f;

void SetLayerTree(GameObject& o, int layer) {
    o.SetLayer(layer);
    for (GameObject* c : o.children()) SetLayerTree(*c, layer);
}

// An interface object stretched over its parent.
GameObject& StretchedUI(Scene& scene, std::string name, GameObject* parent) {
    GameObject& o = scene.CreateUIObject(std::move(name), parent);
    if (platform::RectTransform* rt = o.rectTransform()) {
        rt->SetAnchorMin(Vector2(0.0f, 0.0f));
        rt->SetAnchorMax(Vector2(1.0f, 1.0f));
        rt->SetSizeDelta(Vector2(0.0f, 0.0f));
    }
    o.SetLayer(kUILayer);
    return o;
}

// An interface object across the bottom of its parent, `height` tall.
GameObject& BottomBandUI(Scene& scene, std::string name, GameObject* parent, float height) {
    GameObject& o = scene.CreateUIObject(std::move(name), parent);
    if (platform::RectTransform* rt = o.rectTransform()) {
        rt->SetAnchorMin(Vector2(0.0f, 0.0f));
        rt->SetAnchorMax(Vector2(1.0f, 0.0f));
        rt->SetPivot(Vector2(0.5f, 0.0f));
        rt->SetSizeDelta(Vector2(0.0f, height));
    }
    o.SetLayer(kUILayer);
    return o;
}

// An interface object of a fixed size, centred in its parent.
GameObject& SizedUI(Scene& scene, std::string name, GameObject* parent, Vector2 size) {
    GameObject& o = scene.CreateUIObject(std::move(name), parent);
    if (platform::RectTransform* rt = o.rectTransform()) rt->SetSizeDelta(size);
    o.SetLayer(kUILayer);
    return o;
}

platform::Text& AddText(GameObject& o, platform::Color color = platform::Color::white()) {
    platform::Text& text = o.AddComponent<platform::Text>();
    text.SetColor(color);
    return text;
}

// An image layer: the group, its rotation base "rbase" and the body "body" with the renderer.
GameObject& BuildLayer(Scene& scene, std::string name, GameObject* parent, float depth) {
    GameObject& group = scene.CreateObject(std::move(name), parent);
    group.transform().SetLocalPosition(Vector3(0.0f, 0.0f, depth));
    GameObject& rbase = scene.CreateObject("rbase", &group);
    GameObject& body = scene.CreateObject("body", &rbase);
    body.AddComponent<platform::SpriteRenderer>();
    SetLayerTree(group, kSceneLayer);
    return group;
}

std::shared_ptr<platform::Material> EffectMaterial(std::string_view holderName) {
    // Shaders of the effects are named after their holders without the "zz".
    auto shader = platform::Shader::Find(std::string("Effect/") + std::string(holderName.substr(2)));
    return std::make_shared<platform::Material>(std::move(shader), std::string(holderName));
}

// A screen object of the stack: an interface object stretched over the UI area.
GameObject& Screen(Scene& scene, std::string name, GameObject& uiArea) { return StretchedUI(scene, std::move(name), &uiArea); }

// The confirm dialog: "SysConfirm" (its canvas) > "confirmgrp" with its plate, the caption "text",
// the buttons "yes" and "no" and the checkbox "skipcheckbox" ("check", "label"). A definition file
// gives the plate and buttons their pictures when the game has one.
void BuildConfirmDialog(Scene& scene, GameObject& sysConfirm, UIFlow& flow) {
    sysConfirm.AddComponent<platform::CanvasGroup>();
    GameObject& grp = SizedUI(scene, "confirmgrp", &sysConfirm, Vector2(960.0f, 440.0f));
    grp.AddComponent<platform::Image>().color = platform::Color(0.08f, 0.1f, 0.14f, 0.92f);
    GameObject& text = SizedUI(scene, "text", &grp, Vector2(860.0f, 160.0f));
    text.rectTransform()->SetAnchoredPosition(Vector2(0.0f, 100.0f));
    AddText(text).SetFontSize(44);
    for (const auto& [name, x, colour] : {std::tuple{"yes", -170.0f, platform::Color(0.3f, 0.62f, 0.36f, 1.0f)},
                                          std::tuple{"no", 170.0f, platform::Color(0.66f, 0.3f, 0.28f, 1.0f)}}) {
        GameObject& b = SizedUI(scene, name, &grp, Vector2(240.0f, 90.0f));
        b.rectTransform()->SetAnchoredPosition(Vector2(x, -40.0f));
        auto& image = b.AddComponent<platform::Image>();
        image.color = colour;
        b.AddComponent<platform::Button>().SetTargetGraphic(&image);
    }
    GameObject& box = SizedUI(scene, "skipcheckbox", &grp, Vector2(600.0f, 60.0f));
    box.rectTransform()->SetAnchoredPosition(Vector2(0.0f, -160.0f));
    auto& boxImage = box.AddComponent<platform::Image>();
    boxImage.color = platform::Color(1.0f, 1.0f, 1.0f, 0.0f);  // takes the pointer, draws nothing
    auto& toggle = box.AddComponent<platform::Toggle>();
    toggle.SetTargetGraphic(&boxImage);
    GameObject& check = SizedUI(scene, "check", &box, Vector2(44.0f, 44.0f));
    check.rectTransform()->SetAnchoredPosition(Vector2(-270.0f, 0.0f));
    auto& mark = check.AddComponent<platform::Image>();
    mark.color = platform::Color(0.92f, 0.86f, 0.6f, 1.0f);
    toggle.SetGraphic(&mark);
    GameObject& label = SizedUI(scene, "label", &box, Vector2(500.0f, 60.0f));
    label.rectTransform()->SetAnchoredPosition(Vector2(30.0f, 0.0f));
    AddText(label).SetFontSize(32);
    grp.AddComponent<UIConfirm>().SetUIFlow(&flow);
    sysConfirm.SetActive(false);  // until a prompt opens
}

}  // namespace

SceneObjects BuildScene(platform::Scene& scene) {
    SceneObjects s;

    // Cameras: the UI camera draws the interface layer, the scene camera the layers into the game
    // view's render texture.
    s.topCameraObject = &scene.CreateObject("TopCamera");
    s.topCamera = &s.topCameraObject->AddComponent<platform::Camera>();
    s.topCamera->orthographicSize = kRefHeight / 2.0f;
    s.topCamera->depth = 10.0f;
    s.topCamera->cullingMask = 1u << kUILayer;
    s.sceneCameraObject = &scene.CreateObject("Camera");
    s.sceneCamera = &s.sceneCameraObject->AddComponent<platform::Camera>();
    s.sceneCamera->orthographicSize = kRefHeight / 2.0f;
    s.sceneCamera->depth = 0.0f;
    s.sceneCamera->cullingMask = 1u << kSceneLayer;
    s.sceneCameraObject->transform().SetLocalPosition(Vector3(0.0f, 0.0f, -1000.0f));

    // The game view: a canvas showing the scene camera's render texture.
    s.gameViewObject = &scene.CreateUIObject("GameView");
    s.gameViewObject->SetLayer(kUILayer);
    s.gameView = &s.gameViewObject->AddComponent<platform::Canvas>();
    s.gameView->worldCamera = s.topCamera;
    s.gameView->sortingOrder = -10;
    s.gameViewScaler = &s.gameViewObject->AddComponent<platform::CanvasScaler>();
    s.gameViewScaler->SetScreenMatchMode(platform::CanvasScaler::ScreenMatchMode::Shrink);
    // The view keeps the reference frame's 16:9 in the game view's canvas: its scaler fits it
    // inside the screen with bars ("Fit") or covers the screen with it ("Crop").
    const Vector2 referenceFrame(kRefWidth, kRefHeight);
    s.viewImgObject = &SizedUI(scene, "ViewImg", s.gameViewObject, referenceFrame);
    s.viewImg = &s.viewImgObject->AddComponent<platform::RawImage>();
    auto viewTexture = std::make_shared<platform::RenderTexture>(static_cast<int>(kRefWidth), static_cast<int>(kRefHeight));
    s.viewImg->texture = viewTexture;
    s.sceneCamera->targetTexture = viewTexture;
    s.screenExpose = &s.viewImgObject->AddComponent<ScreenExpose>();
    // The blur overlay: the view drawn blurred over itself, as strong as its alpha.
    GameObject& blur = SizedUI(scene, "blurH", s.gameViewObject, referenceFrame);
    auto& blurImage = blur.AddComponent<platform::RawImage>();
    blurImage.texture = viewTexture;
    blurImage.color.a = 0.0f;
    blurImage.material = std::make_shared<platform::Material>(platform::Shader::Find("UI/Blur"), "blurH");
    s.screenBlur = &blur.AddComponent<ScreenBlur>();

    // The engine's object with its services, and the UI area under it.
    s.game = &scene.CreateUIObject("Game");
    s.game->SetLayer(kUILayer);
    if (platform::RectTransform* rt = s.game->rectTransform()) rt->SetSizeDelta(Vector2(kRefWidth, kRefHeight));
    s.uiCanvas = &s.game->AddComponent<platform::Canvas>();
    s.uiCanvas->worldCamera = s.topCamera;
    s.uiScaler = &s.game->AddComponent<platform::CanvasScaler>();
    s.uiScaler->SetScreenMatchMode(platform::CanvasScaler::ScreenMatchMode::Expand);
    s.sysPause = &s.game->AddComponent<platform::SysPause>();
    s.async = &s.game->AddComponent<platform::Async>();
    s.input = &s.game->AddComponent<InputManager>();
    s.uiflow = &s.game->AddComponent<UIFlow>();
    s.downloader = &s.game->AddComponent<AssetDownloader>();
    s.uiArea = &SizedUI(scene, "UIArea", s.game, Vector2(kRefWidth, kRefHeight));

    GameObject& uiArea = *s.uiArea;

    // The text window: "AdvWndGrp" > "AdvCanvas" > "ADVTEXT", "NameGrp" ("NAMETEXT"), "WndColor".
    s.advWndGrp = &Screen(scene, "AdvWndGrp", uiArea);
    s.advCanvas = &StretchedUI(scene, "AdvCanvas", s.advWndGrp);
    s.advCanvas->AddComponent<platform::CanvasGroup>();
    // The window's picture ("window" > "bg"), buttons and indicators come from its definition; the
    // tint sits in a band across the bottom of the screen.
    constexpr float kWindowBand = 300.0f;
    // The message in the band (four lines of Japanese at its size), the name plate on the band's
    // upper edge above its left end.
    GameObject& advText = SizedUI(scene, "ADVTEXT", s.advCanvas, Vector2(1500.0f, 260.0f));
    advText.rectTransform()->SetAnchoredPosition(Vector2(0.0f, -405.0f));
    AddText(advText).SetFontSize(44);
    GameObject& nameGrp = SizedUI(scene, "NameGrp", s.advCanvas, Vector2(400.0f, 60.0f));
    nameGrp.rectTransform()->SetAnchoredPosition(Vector2(-550.0f, -245.0f));
    AddText(SizedUI(scene, "NAMETEXT", &nameGrp, Vector2(400.0f, 60.0f))).SetFontSize(40);
    GameObject& wndColor = BottomBandUI(scene, "WndColor", s.advCanvas, kWindowBand);
    wndColor.AddComponent<platform::RawImage>().color = platform::Color(0.0f, 0.0f, 0.0f, 0.5f);
    wndColor.SetSiblingIndex(1);  // the tint lies over the window's picture, under the text
    // The chapter card: "ChapterCard" > "chapterobj" > "chapter", "digit1", "dash", "digit2".
    GameObject& chapterCard = StretchedUI(scene, "ChapterCard", s.advCanvas);
    GameObject& chapterobj = StretchedUI(scene, "chapterobj", &chapterCard);
    chapterobj.AddComponent<platform::CanvasGroup>();
    // The word above, "digit1 - digit2" under it, in the upper middle of the screen.
    SizedUI(scene, "chapter", &chapterobj, Vector2(360.0f, 120.0f)).AddComponent<platform::Image>();
    chapterobj.Find("chapter")->rectTransform()->SetAnchoredPosition(Vector2(0.0f, 300.0f));
    for (const auto& [part, x] : {std::pair<const char*, float>{"digit1", -70.0f}, {"digit2", 70.0f}}) {
        GameObject& digit = SizedUI(scene, part, &chapterobj, Vector2(80.0f, 120.0f));
        digit.AddComponent<platform::Image>();
        digit.rectTransform()->SetAnchoredPosition(Vector2(x, 170.0f));
    }
    GameObject& dash = SizedUI(scene, "dash", &chapterobj, Vector2(36.0f, 14.0f));
    dash.AddComponent<platform::Image>().color = platform::Color(0.94f, 0.92f, 0.88f, 1.0f);
    dash.rectTransform()->SetAnchoredPosition(Vector2(0.0f, 170.0f));
    s.chapter = &chapterCard.AddComponent<UIChapter>();
    s.advmain = &s.advWndGrp->AddComponent<UIAdv>();
    s.advmain->maxtextheight = advText.rectTransform()->sizeDelta().y;  // English shrinks to the box
    s.advmain->SetUIFlow(s.uiflow);

    // The choice menu: "Choice" > "choice0".."choice2", each with "text" and "selected".
    s.choice = &Screen(scene, "Choice", uiArea);
    for (int n = 0; n < 3; ++n) {
        GameObject& item = SizedUI(scene, "choice" + std::to_string(n), s.choice, Vector2(1000.0f, 90.0f));
        item.rectTransform()->SetAnchoredPosition(Vector2(0.0f, 150.0f - 120.0f * static_cast<float>(n)));
        // The item's plate takes the pointer.
        item.AddComponent<platform::Image>().color = platform::Color(0.1f, 0.15f, 0.2f, 0.8f);
        item.AddComponent<platform::Button>();
        // The option sits in the middle of its plate, inside a small margin.
        AddText(SizedUI(scene, "text", &item, Vector2(960.0f, 82.0f))).SetAlignment(platform::TextAlignment::MiddleCenter);
        SizedUI(scene, "selected", &item, Vector2(90.0f, 90.0f));
    }

    // The mode panel (its holder is the panel canvas) and the side menu.
    BuildOverlays(scene, s, uiArea);

    // Title, galleries and the other screens of the stack.
    s.titleMenu = &Screen(scene, "TitleMenu", uiArea);
    s.title = &s.titleMenu->AddComponent<UITitle>();
    s.galleryReplay = &Screen(scene, "GalleryReplay", uiArea);
    s.gallery = &s.galleryReplay->AddComponent<UIGallery>();

    BuildConfigWindow(scene, uiArea, s);

    UIFlow& flow = *s.uiflow;
    flow.adv = s.advWndGrp;
    flow.choice = s.choice;
    flow.sysMenu = s.sysMenuGrp;
    flow.advmode = s.advModeHolder;
    flow.titleMenu = s.titleMenu;
    flow.sysConfig = s.sysConfig;
    flow.galleryReplay = s.galleryReplay;
    // The load and save screens share one object (one of the two enabled at a time).
    flow.saveui = &Screen(scene, "SaveUI", uiArea);
    flow.loadui = flow.saveui;
    BuildSlotScreen(scene, *flow.saveui, flow);
    flow.qloadui = &Screen(scene, "QLoadUI", uiArea);
    flow.vbookmark = &Screen(scene, "VBookmark", uiArea);
    flow.backlog = &Screen(scene, "Backlog", uiArea);
    flow.sysConfirm = &Screen(scene, "SysConfirm", uiArea);
    BuildConfirmDialog(scene, *flow.sysConfirm, flow);
    flow.galleryCg = &Screen(scene, "GalleryCG", uiArea);
    flow.galleryMusic = &Screen(scene, "GalleryMusic", uiArea);
    flow.galleryChar = &Screen(scene, "GalleryChar", uiArea);
    flow.galleryChar->AddComponent<UIGallerySprite>();
    flow.flowchart = &Screen(scene, "Flowchart", uiArea);
    FlowchartScreen& flowchartScreen = BuildFlowchartScreen(scene, *flow.flowchart);
    flowchartScreen.flow = &flow;
    flowchartScreen.RouteNames = {"common", "sunflower", "bean"};
    // Woken with the other start-up screens once the late packages are open (its definition
    // lives there); it closes itself after its start-up.
    flow.flowchart->SetActive(false);
    flow.episodelist = &Screen(scene, "EpisodeList", uiArea);
    flow.download = &Screen(scene, "Download", uiArea);
    flow.downloadprompt = &Screen(scene, "DownloadPrompt", uiArea);
    // The tips' space is the 1920 x 1080 frame, centred, where the stack positions lie.
    s.infotip = &SizedUI(scene, "InfoTip", &uiArea, Vector2(kRefWidth, kRefHeight));
    // The tip template: "tipobj", a plate with its text "tx" and its "icon" (copied for each tip,
    // kept hidden). It starts at the first stack place, in the upper right; a plate is lower than
    // the stack's step so stacked tips never overlap.
    GameObject& tipobj = SizedUI(scene, "tipobj", s.infotip, Vector2(600.0f, 48.0f));
    tipobj.rectTransform()->SetAnchoredPosition(Vector2(445.0f, 340.0f - 54.0f));
    tipobj.AddComponent<platform::CanvasGroup>();
    tipobj.AddComponent<platform::Image>().color = platform::Color(0.05f, 0.08f, 0.1f, 0.8f);
    GameObject& tipText = SizedUI(scene, "tx", &tipobj, Vector2(530.0f, 44.0f));
    tipText.rectTransform()->SetAnchoredPosition(Vector2(24.0f, 0.0f));
    platform::Text& tipLabel = AddText(tipText);
    tipLabel.SetFontSize(28);
    tipLabel.SetAlignment(platform::TextAlignment::MiddleLeft);
    // Its icon, left of the text; the picture is the game's "ui/tip/tip".
    GameObject& tipIcon = SizedUI(scene, "icon", &tipobj, Vector2(40.0f, 40.0f));
    tipIcon.AddComponent<platform::Image>().preserveAspect = true;
    tipIcon.rectTransform()->SetAnchoredPosition(Vector2(-272.0f, 0.0f));
    s.tips = &s.infotip->AddComponent<UITip>();
    flow.infotip = s.infotip;
    // Screens that start closed (the engine opens and wakes the others).
    for (GameObject* o : {flow.saveui, flow.loadui, flow.qloadui, flow.vbookmark, flow.galleryCg, flow.galleryMusic,
                          flow.galleryChar, flow.episodelist, flow.download, flow.downloadprompt, s.galleryReplay,
                          s.choice}) {
        o->SetActive(false);
    }
    BuildDownloadScreens(scene, *flow.download, *flow.downloadprompt, uiArea);
    BuildExtrasScreens(scene, *flow.galleryMusic, *flow.episodelist);

    // The movie's screen: its picture full screen; "VideoQuad" is the stand-in picture a movie
    // player hides while it plays. The movie hides the object when it starts.
    GameObject& videoObj = Screen(scene, "VideoObj", uiArea);
    s.video = &videoObj.AddComponent<Video>();
    s.video->image = &StretchedUI(scene, "VideoImage", &videoObj).AddComponent<platform::RawImage>();
    s.video->image->color = platform::Color::white();
    s.video->image->SetEnabled(false);
    s.video->vquad = &StretchedUI(scene, "VideoQuad", &videoObj);

    // The shade and, above every screen, the transition snapshot overlay.
    s.shade = &Screen(scene, "Shade", uiArea);
    s.shade->AddComponent<platform::CanvasGroup>();
    s.shade->AddComponent<platform::Image>().color = platform::Color::black();
    flow.shade = s.shade;
    GameObject& uixf = Screen(scene, "UIXF", uiArea);
    s.uixf = &uixf.AddComponent<platform::RawImage>();
    s.uixf->texture = std::make_shared<platform::RenderTexture>(static_cast<int>(kRefWidth), static_cast<int>(kRefHeight));
    uixf.AddComponent<platform::CanvasGroup>();
    uixf.SetActive(false);
    flow.uixf = s.uixf;
    flow.uiarea = s.uiArea;
    flow.topcam = s.topCamera;
    s.eventSystem = &scene.CreateObject("EventSystem").AddComponent<platform::EventSystem>();

    s.dataText = &SizedUI(scene, "DataText", &uiArea, Vector2(800.0f, 40.0f));
    AddText(*s.dataText);

    // The sixteen audio channels.
    s.audio = &scene.CreateObject("AUDIO");
    for (std::size_t i = 0; i < kAudioChannelNames.size(); ++i) {
        GameObject& channel = scene.CreateObject(std::string(kAudioChannelNames[i]), s.audio);
        s.channelObjects[i] = &channel;
        s.channels[i] = &channel.AddComponent<AudioChannel>();
    }

    // The effect materials, each on the renderer of its holder, and the templates.
    GameObject& effects = scene.CreateObject("Effects");
    for (std::size_t i = 0; i < kEffectHolderNames.size(); ++i) {
        GameObject& holder = scene.CreateObject(std::string(kEffectHolderNames[i]), &effects);
        platform::SpriteRenderer& renderer = holder.AddComponent<platform::SpriteRenderer>();
        s.effectMaterials[i] = EffectMaterial(kEffectHolderNames[i]);
        renderer.SetSharedMaterial(s.effectMaterials[i]);
        s.effectHolders[i] = &holder;
        s.effectRenderers[i] = &renderer;
    }
    s.quad = &scene.CreateObject("Quad");
    s.quad->AddComponent<platform::MeshRenderer>().SetSharedMaterial(s.effectMaterials[1]);
    s.quad->SetLayer(kSceneLayer);
    s.proto = &scene.CreateObject("proto");

    // The stage: background, cross-fade snapshot, character slots, speaker thumbnail, click glyph.
    // Later entries draw in front (smaller depth).
    GameObject& stage = scene.CreateObject("Stage");
    s.bg = &BuildLayer(scene, "BG", &stage, 100.0f);
    s.xbg = &scene.CreateObject("XBG", &stage);
    s.xbg->transform().SetLocalPosition(Vector3(0.0f, 0.0f, 90.0f));
    s.xbgRenderer = &s.xbg->AddComponent<platform::SpriteRenderer>();
    s.xbg->SetLayer(kSceneLayer);
    for (int i = 0; i < 18; ++i) {
        s.chars[static_cast<std::size_t>(i)] = &BuildLayer(scene, "ch" + std::to_string(i), &stage, 80.0f - static_cast<float>(i));
    }
    s.speakerThumb = &BuildLayer(scene, "SpeakerThumb", &stage, 10.0f);
    s.clickanim = &BuildLayer(scene, "clickanim", &stage, 5.0f);

    // The composite renderer: "compgrp" with six layer objects, and its camera "CompCam".
    s.compgrp = &scene.CreateObject("compgrp");
    for (int i = 0; i < 6; ++i) {
        GameObject& layer = scene.CreateObject(std::to_string(i), s.compgrp);
        layer.transform().SetLocalPosition(Vector3(0.0f, 0.0f, -static_cast<float>(i)));
        layer.AddComponent<platform::SpriteRenderer>();
    }
    GameObject& compCam = scene.CreateObject("CompCam");
    s.compCam = &compCam.AddComponent<platform::Camera>();
    s.compCam->cullingMask = 0;
    compCam.SetActive(false);

    GameObject& capture = scene.CreateObject("ScreenCap");
    s.screenCap = &capture.AddComponent<ScreenCap>();

    // Built-in resources, kept inactive: the value label of the configuration sliders.
    GameObject& resources = scene.CreateObject("Resources");
    GameObject& uiRes = scene.CreateObject("ui", &resources);
    GameObject& settingsRes = scene.CreateObject("settings", &uiRes);
    s.settingsLabelTemplate = &SizedUI(scene, "label", &settingsRes, Vector2(80.0f, 40.0f));
    AddText(*s.settingsLabelTemplate, platform::Color::white());
    resources.SetActive(false);

    return s;
}

}  // namespace bramble
