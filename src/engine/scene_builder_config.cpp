// The configuration window's part of the scene: the window and its page, the scrolling options
// area (its content holds the layout of "config.csv", or the built-in controls of a game without
// one), the sample text on its window swatch and the help line.

#include "engine/scene_builder.h"

#include "menus/config_layout.h"
#include "menus/help_text.h"
#include "menus/ui_config.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/text/text_layout.h"
#include "platform/ui/event_system.h"
#include "platform/ui/scroll_rect.h"
#include "platform/widgets.h"

namespace bramble {

namespace {

using platform::GameObject;
using platform::Vector2;

GameObject& Part(platform::Scene& scene, std::string name, GameObject& parent, Vector2 anchorMin, Vector2 anchorMax,
                 Vector2 pivot, Vector2 size, Vector2 position) {
    GameObject& o = scene.CreateUIObject(std::move(name), &parent);
    o.SetLayer(kUILayer);
    platform::RectTransform& rt = *o.rectTransform();
    rt.SetAnchorMin(anchorMin);
    rt.SetAnchorMax(anchorMax);
    rt.SetPivot(pivot);
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(position);
    return o;
}

GameObject& Stretched(platform::Scene& scene, std::string name, GameObject& parent) {
    return Part(scene, std::move(name), parent, Vector2(0, 0), Vector2(1, 1), Vector2(0.5f, 0.5f), Vector2(0, 0), Vector2(0, 0));
}

}  // namespace

void BuildConfigWindow(platform::Scene& scene, GameObject& uiArea, SceneObjects& s) {
    s.sysConfig = &Stretched(scene, "SysConfig", uiArea);
    s.sysConfig->AddComponent<platform::CanvasGroup>();
    s.settingsWindow = &s.sysConfig->AddComponent<SettingsWindow>();
    s.configPage = &Stretched(scene, "Config", *s.sysConfig);
    s.config = &s.configPage->AddComponent<UIConfig>();
    // The page covers what lies under it.
    Stretched(scene, "Backdrop", *s.configPage).AddComponent<platform::Image>().color =
        platform::Color(0.05f, 0.07f, 0.1f, 1.0f);

    // The options: a band 780 high, 150 below the top, scrolling its content.
    constexpr float kTop = 150.0f, kHeight = 780.0f;
    GameObject& options = Part(scene, "Options", *s.configPage, Vector2(0, 1), Vector2(1, 1), Vector2(0.5f, 1),
                               Vector2(0, kHeight), Vector2(0, -kTop));
    auto& view = options.AddComponent<platform::ScrollRect>();
    GameObject& viewport = Stretched(scene, "Viewport", options);
    viewport.AddComponent<platform::RectMask2D>();
    GameObject& content = Part(scene, "Content", viewport, Vector2(0, 1), Vector2(1, 1), Vector2(0.5f, 1),
                               Vector2(0, kHeight), Vector2(0, 0));
    view.SetViewport(viewport.rectTransform());
    view.SetContent(content.rectTransform());
    Stretched(scene, "Background", content).AddComponent<platform::Image>().color =
        platform::Color(0.09f, 0.12f, 0.17f, 1.0f);
    configlayout::BuildDefault(Stretched(scene, "builtin", content));

    // The sample text on the window swatch, under the options.
    GameObject& swatch = Part(scene, "txt_bg", *s.configPage, Vector2(0.5f, 0), Vector2(0.5f, 0), Vector2(0.5f, 0),
                              Vector2(1600, 76), Vector2(0, 72));
    swatch.AddComponent<platform::CanvasGroup>().blocksRaycasts = false;
    Stretched(scene, "txt_color", swatch).AddComponent<platform::Image>().raycastTarget = false;
    GameObject& sample = Part(scene, "SampleText", *s.configPage, Vector2(0.5f, 0), Vector2(0.5f, 0), Vector2(0.5f, 0),
                              Vector2(1520, 76), Vector2(0, 72));
    platform::Text& text = sample.AddComponent<platform::Text>();
    text.SetFontSize(40);
    text.SetColor(platform::Color::white());
    text.SetAlignment(platform::TextAlignment::MiddleLeft);

    // The help line at the bottom, shown while the pointer rests on a help rectangle.
    GameObject& help = Part(scene, "HelpConf", *s.sysConfig, Vector2(0.5f, 0), Vector2(0.5f, 0), Vector2(0.5f, 0),
                            Vector2(1600, 56), Vector2(0, 10));
    platform::Text& line = Stretched(scene, "tx", help).AddComponent<platform::Text>();
    line.SetFontSize(30);
    line.SetColor(platform::Color(0.85f, 0.88f, 0.95f, 1.0f));
    s.sysConfig->AddComponent<HelpConf>();
}

}  // namespace bramble
