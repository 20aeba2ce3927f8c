/*
 * Builds the object trees of two menu screens, the music gallery and the episode select, inside
 * screen objects that the caller already made. Both builders place their objects through one
 * helper that takes a set of anchors, pivot, position and size, and share another that nests a
 * viewport, its content and a scroll bar. Objects are made parent first, since a child needs its
 * parent at creation. The components that drive a screen go on the screen object itself, after its
 * parts exist.
 */
#include "engine/scene_builder_musicep.h"

#include <string>

#include "engine/scene_builder.h"
#include "menus/ui_episode_select.h"
#include "menus/ui_music_gallery.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/widgets.h"
#include "ui/scroll_helpers.h"

namespace bramble {

namespace {

using platform::Color;
using platform::GameObject;
using platform::Vector2;

// The defaults give a zero-sized object at its parent's centre. Brace lists in this code fill the
// fields by position, so the declared order (both anchors, pivot, position, size) must not change.
struct Place {
    Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f}, position{0.0f, 0.0f}, size{0.0f, 0.0f};
};

// Writes all five rect values, so a field left out of the Place gets the Place default and not
// whatever the new object started with.
GameObject& Part(platform::Scene& scene, std::string name, GameObject& parent, const Place& p) {
    GameObject& o = scene.CreateUIObject(std::move(name), &parent);
    o.SetLayer(kUILayer);
    platform::RectTransform& rt = *o.rectTransform();
    rt.SetAnchorMin(p.anchorMin);
    rt.SetAnchorMax(p.anchorMax);
    rt.SetPivot(p.pivot);
    rt.SetAnchoredPosition(p.position);
    rt.SetSizeDelta(p.size);
    return o;
}

// With the anchors on opposite corners and a size delta of zero, the rect equals the parent's and
// follows its changes of size.
Place Stretched() { return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}; }
Place Centred(Vector2 position, Vector2 size) { return {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size}; }

// A scroll area of `size` at `position`: "Viewport" (the scroll area) over its content `content`,
// anchored to the viewport's top, and a vertical bar down its right edge.
GameObject& ScrollingArea(platform::Scene& scene, std::string name, GameObject& parent, Vector2 position, Vector2 size,
                          std::string content, Place contentPlace) {
    GameObject& area = Part(scene, std::move(name), parent, Centred(position, size));
    // Stretched over the area, so the visible window has exactly the size the caller asked for.
    GameObject& viewport = Part(scene, "Viewport", area, Stretched());
    Part(scene, std::move(content), viewport, contentPlace);
    ScrollArea& scroll = viewport.AddComponent<ScrollArea>();
    // Anchored along the area's right edge with the pivot on the bar's own left side, so the bar
    // stands outside the area. For an area 1400 wide the edge is 700 from the centre, and the bar
    // covers 724 to 740. Its height follows the area.
    GameObject& bar = Part(scene, "Scrollbar", area, {{1, 0}, {1, 1}, {0, 0.5f}, {24, 0}, {16, 0}});
    bar.AddComponent<platform::Image>().color = Color(1.0f, 1.0f, 1.0f, 0.25f);
    auto& slider = bar.AddComponent<platform::Slider>();
    // From top to bottom, value 0 puts the handle at the top and 1 at the bottom.
    slider.SetDirection(platform::Slider::Direction::TopToBottom);
    slider.SetMinValue(0.0f);
    slider.SetMaxValue(1.0f);
    GameObject& slideArea = Part(scene, "slidearea", bar, Stretched());
    GameObject& handle = Part(scene, "sliderimg", slideArea, Centred({0, 0}, {16, 80}));
    handle.AddComponent<platform::Image>().color = Color(0.95f, 0.92f, 0.8f, 0.9f);
    slider.SetHandleRect(handle.rectTransform());
    scroll.SetScrollbar(&slider);
    return area;
}

void BuildMusicGallery(platform::Scene& scene, GameObject& screen) {
    // Behind everything, the definition's backdrop and controls.
    Part(scene, "MusicDef", screen, Stretched());
    // Four rows of two tracks in view.
    const Place tracks{{0.5f, 1.0f}, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, 0}, {1640, UIMusic::kRowStep}};
    // The viewport is kVisibleRows row steps high, while the content starts with the height of
    // one. Anchors and pivot at the top middle make added height extend the content downwards.
    ScrollingArea(scene, "TrackArea", screen, {0, -20}, {1640, UIMusic::kRowStep * UIMusic::kVisibleRows}, "Tracks",
                  tracks);
    // One track: its plate (the image the current track tints) and its title.
    GameObject& item = Part(scene, "TrackTemplate", screen, Centred({0, 0}, {760, 120}));
    auto& plate = item.AddComponent<platform::Image>();
    plate.color = Color::white();
    auto& toggle = item.AddComponent<platform::Toggle>();
    toggle.SetTargetGraphic(&plate);
    GameObject& label = Part(scene, "label", item, Centred({0, 0}, {700, 100}));
    auto& text = label.AddComponent<platform::Text>();
    text.SetColor(Color(0.1f, 0.12f, 0.2f, 1.0f));
    text.SetFontSize(44);
    text.SetAlignment(platform::TextAlignment::MiddleCenter);
    // Hidden so that the template itself does not show as a track; it hangs under the screen,
    // outside the scrolling content.
    item.SetActive(false);

    auto& changer = screen.AddComponent<TrackChanger>();
    auto& music = screen.AddComponent<UIMusic>();
    // Both pointers are set only after AddComponent has returned, so the constructor of UIMusic
    // cannot rely on them.
    music.trackChanger = &changer;
    music.trackTemplate = &item;
}

void BuildEpisodeSelect(platform::Scene& scene, GameObject& screen) {
    Part(scene, "EpisodeDef", screen, Stretched());
    GameObject& heading = Part(scene, "Heading", screen, Centred({0, 430}, {900, 120}));
    Part(scene, "Text_Episodeselect", heading, Centred({0, 0}, {900, 120})).AddComponent<platform::Image>().raycastTarget =
        false;
    // Two buttons in view; the content follows the viewport's width.
    const Place items{{0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}, {0, 0}, {0, 0}};
    // The content starts with zero height: its anchors span the viewport's width but both lie on
    // its top edge, and its size delta is zero.
    GameObject& area = ScrollingArea(scene, "ItemArea", screen, {0, -70}, {1400, 820}, "Items", items);
    // The path must match the name ScrollingArea gives its viewport and the content name passed
    // above, because the result is dereferenced directly.
    GameObject& list = *area.Find("Viewport/Items");
    // The same n makes the object's name and its EpisodeNumber, so "episode3" carries number 3.
    // The buttons start with zero size at the list's centre, as Place{} gives them no layout.
    for (int n = 0; n <= 5; ++n) {
        GameObject& b = Part(scene, "episode" + std::to_string(n), list, Place{});
        auto& plate = b.AddComponent<platform::Image>();
        plate.color = Color(0.16f, 0.24f, 0.36f, 0.92f);
        b.AddComponent<platform::Button>().SetTargetGraphic(&plate);
        // The name picture, left of the middle; the overlay dims a disabled button.
        GameObject& name = Part(scene, "Name", b, {{0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {UIEpisodeList::kNameX, 0}, {0, 0}});
        auto& nameImage = name.AddComponent<platform::Image>();
        // Pointer hits pass through the picture to the plate behind it, which is the button's
        // graphic.
        nameImage.raycastTarget = false;
        GameObject& disable = Part(scene, "Disable", b, Stretched());
        auto& overlay = disable.AddComponent<platform::Image>();
        overlay.color = Color(0.0f, 0.0f, 0.0f, 0.6f);
        overlay.type = platform::Image::Type::Filled;
        // A filled image with amount 0 draws nothing, so the button starts without dimming
        // although the overlay object is active.
        overlay.fillAmount = 0.0f;
        overlay.raycastTarget = false;
        b.AddComponent<EpisodeButton>().EpisodeNumber = n;
    }
    screen.AddComponent<platform::CanvasGroup>();
    screen.AddComponent<UIEpisodeSelect>();
}

}  // namespace

// Neither screen uses anything the other makes. Nothing looks for parts built earlier, so a second
// call with the same screens would add a second set.
void BuildExtrasScreens(platform::Scene& scene, GameObject& galleryMusic, GameObject& episodeList) {
    BuildMusicGallery(scene, galleryMusic);
    BuildEpisodeSelect(scene, episodeList);
}

}  // namespace bramble
