// The load and save screens' parts in the scene: "Background" (the definition's pictures and
// buttons go there), the list "SlotView" with its scroll area "Viewport", the rows' container
// "DataSlots" and its new-slot button, the scroll bar, and the row template (kept inactive).

#include "menus/ui_saveload.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "ui/scroll_helpers.h"

namespace bramble {

namespace {

using platform::GameObject;
using platform::Vector2;

// The list's place in the 1920 x 1080 frame: 1600 wide, 860 high, under the tabs.
constexpr Vector2 kListSize{1600.0f, 860.0f};
constexpr float kListY = -80.0f;

GameObject& Child(platform::Scene& scene, std::string name, GameObject& parent) {
    GameObject& o = scene.CreateUIObject(std::move(name), &parent);
    o.SetLayer(parent.layer());
    return o;
}

void Stretch(platform::RectTransform& rt) {
    rt.SetAnchorMin(Vector2(0.0f, 0.0f));
    rt.SetAnchorMax(Vector2(1.0f, 1.0f));
    rt.SetSizeDelta(Vector2(0.0f, 0.0f));
    rt.SetAnchoredPosition(Vector2(0.0f, 0.0f));
}

// Anchored at the middle of the parent's left edge (x from the left edge, y from the middle).
GameObject& LeftPlaced(platform::Scene& scene, std::string name, GameObject& parent, float x, float y, Vector2 size) {
    GameObject& o = Child(scene, std::move(name), parent);
    platform::RectTransform& rt = *o.rectTransform();
    rt.SetAnchorMin(Vector2(0.0f, 0.5f));
    rt.SetAnchorMax(Vector2(0.0f, 0.5f));
    rt.SetPivot(Vector2(0.0f, 0.5f));
    rt.SetAnchoredPosition(Vector2(x, y));
    rt.SetSizeDelta(size);
    return o;
}

platform::Text& Label(GameObject& o, int size, platform::TextAlignment alignment) {
    auto& t = o.AddComponent<platform::Text>();
    t.SetFontSize(size);
    t.SetColor(platform::Color(0.95f, 0.95f, 0.92f, 1.0f));
    t.SetAlignment(alignment);
    return t;
}

GameObject& RowTemplate(platform::Scene& scene, GameObject& screen) {
    GameObject& row = Child(scene, "SlotTemplate", screen);
    row.rectTransform()->SetSizeDelta(Vector2(kListSize.x, UILoadSave::kRowHeight));
    row.AddComponent<platform::CanvasGroup>();
    row.AddComponent<SaveDataSlot>();
    // The delete button at the right, under the frame until the frame slides aside.
    GameObject& del = Child(scene, "delete", row);
    platform::RectTransform& drt = *del.rectTransform();
    drt.SetAnchorMin(Vector2(1.0f, 0.5f));
    drt.SetAnchorMax(Vector2(1.0f, 0.5f));
    drt.SetPivot(Vector2(1.0f, 0.5f));
    drt.SetAnchoredPosition(Vector2(-8.0f, 0.0f));
    drt.SetSizeDelta(Vector2(300.0f, UILoadSave::kRowHeight - 16.0f));
    auto& delImage = del.AddComponent<platform::Image>();
    delImage.color = platform::Color::white();
    del.AddComponent<platform::Button>().SetTargetGraphic(&delImage);
    // The frame: the row's plate and its button, with the thumbnail and the texts on it.
    GameObject& frame = Child(scene, "frame", row);
    Stretch(*frame.rectTransform());
    auto& plate = frame.AddComponent<platform::Image>();
    plate.color = platform::Color::white();
    frame.AddComponent<platform::Button>().SetTargetGraphic(&plate);
    GameObject& thumb = LeftPlaced(scene, "thumb", frame, 40.0f, 0.0f, Vector2(322.0f, 181.0f));
    thumb.AddComponent<platform::Image>().raycastTarget = false;
    GameObject& empty = Child(scene, "empty", thumb);
    Stretch(*empty.rectTransform());
    empty.AddComponent<platform::Image>().raycastTarget = false;
    Label(LeftPlaced(scene, "date", frame, 400.0f, 82.0f, Vector2(700.0f, 60.0f)), 40,
          platform::TextAlignment::MiddleLeft);
    Label(LeftPlaced(scene, "kind", frame, 1240.0f, 82.0f, Vector2(320.0f, 60.0f)), 34,
          platform::TextAlignment::MiddleRight);
    Label(LeftPlaced(scene, "text", frame, 400.0f, -36.0f, Vector2(1160.0f, 150.0f)), 34,
          platform::TextAlignment::UpperLeft);
    row.SetActive(false);
    return row;
}

}  // namespace

void BuildSlotScreen(platform::Scene& scene, GameObject& screen, UIFlow& flow) {
    screen.SetActive(false);
    screen.AddComponent<platform::CanvasGroup>();
    Stretch(*Child(scene, "Background", screen).rectTransform());

    GameObject& view = Child(scene, "SlotView", screen);
    view.rectTransform()->SetSizeDelta(kListSize);
    view.rectTransform()->SetAnchoredPosition(Vector2(0.0f, kListY));
    GameObject& viewport = Child(scene, "Viewport", view);
    Stretch(*viewport.rectTransform());
    // A clear plate that takes the drags and the wheel between the rows.
    viewport.AddComponent<platform::Image>().color = platform::Color(0.0f, 0.0f, 0.0f, 0.0f);
    viewport.AddComponent<platform::RectMask2D>();
    auto& area = viewport.AddComponent<ScrollArea>();
    viewport.AddComponent<SlotListWheel>();
    GameObject& slots = Child(scene, "DataSlots", viewport);
    platform::RectTransform& srt = *slots.rectTransform();
    srt.SetAnchorMin(Vector2(0.0f, 1.0f));
    srt.SetAnchorMax(Vector2(1.0f, 1.0f));
    srt.SetPivot(Vector2(0.5f, 1.0f));
    srt.SetSizeDelta(Vector2(0.0f, 0.0f));
    GameObject& newSlot = Child(scene, "NewSlot", slots);
    auto& newImage = newSlot.AddComponent<platform::Image>();
    newImage.color = platform::Color::white();
    newSlot.AddComponent<platform::Button>().SetTargetGraphic(&newImage);
    newSlot.SetActive(false);

    // The scroll bar at the list's right: 0 shows the first rows.
    GameObject& bar = Child(scene, "Scrollbar", view);
    platform::RectTransform& brt = *bar.rectTransform();
    brt.SetAnchorMin(Vector2(1.0f, 0.0f));
    brt.SetAnchorMax(Vector2(1.0f, 1.0f));
    brt.SetPivot(Vector2(0.0f, 0.5f));
    brt.SetAnchoredPosition(Vector2(24.0f, 0.0f));
    brt.SetSizeDelta(Vector2(20.0f, 0.0f));
    bar.AddComponent<platform::Image>().color = platform::Color(1.0f, 1.0f, 1.0f, 0.15f);
    auto& slider = bar.AddComponent<platform::Slider>();
    slider.SetDirection(platform::Slider::Direction::TopToBottom);
    slider.SetMinValue(0.0f);
    slider.SetMaxValue(1.0f);
    GameObject& handle = Child(scene, "Handle", bar);
    platform::RectTransform& hrt = *handle.rectTransform();
    hrt.SetSizeDelta(Vector2(0.0f, 120.0f));
    handle.AddComponent<platform::Image>().color = platform::Color(0.85f, 0.88f, 0.9f, 0.8f);
    slider.SetHandleRect(&hrt);
    area.SetScrollbar(&slider);

    GameObject& row = RowTemplate(scene, screen);
    auto& load = screen.AddComponent<UILoad>();
    auto& save = screen.AddComponent<UISave>();
    for (UILoadSave* c : {static_cast<UILoadSave*>(&load), static_cast<UILoadSave*>(&save)}) {
        c->rowTemplate = &row;
        c->flow = &flow;
    }
    save.SetEnabled(false);
}

}  // namespace bramble
