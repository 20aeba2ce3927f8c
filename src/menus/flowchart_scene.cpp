// The flowchart screen's parts in the scene: the scroll view with the flowchart area (its first
// child the arrow area), and the templates of the node widgets, arrows, chapter lines and route
// separators (kept inactive under "Templates").

#include "menus/ui_flowchart.h"
#include "platform/render.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "ui/scroll_helpers.h"

namespace bramble {

namespace {

using platform::GameObject;
using platform::Vector2;

// Serves as both anchors and as pivot, so a position is measured from the parent's top centre to
// the object's own top centre, with y negative downward.
constexpr Vector2 kTop{0.5f, 1.0f};
constexpr Vector2 kNodeSize{360.0f, 110.0f};

GameObject& TopAnchored(platform::Scene& scene, std::string name, GameObject& parent, Vector2 size) {
    GameObject& o = scene.CreateUIObject(std::move(name), &parent);
    o.SetLayer(parent.layer());
    platform::RectTransform* rt = o.rectTransform();
    rt->SetAnchorMin(kTop);
    rt->SetAnchorMax(kTop);
    rt->SetPivot(kTop);
    // Both anchors are the same point, so the size delta is the object's full size and doesn't
    // depend on the parent's.
    rt->SetSizeDelta(size);
    return o;
}

// Makes one inactive-by-parent template for a node type. The templates share their layout and
// differ in the widget class W, the type they are listed under and the label, which names both the
// object and its entry in templateSprites.
template <class W>
GameObject& NodeTemplate(platform::Scene& scene, GameObject& holder, FlowchartScreen& screen, const char* label,
                         UIFlowchart::Node::Type type) {
    GameObject& o = TopAnchored(scene, label, holder, kNodeSize);
    auto& image = o.AddComponent<platform::Image>();
    auto& button = o.AddComponent<platform::Button>();
    button.SetTargetGraphic(&image);
    auto& autoHide = o.AddComponent<ScrollViewAutoHide>();
    auto& widget = o.AddComponent<W>();
    // The handles have to be filled on the template: a clone's OnCloned maps them to its own
    // parts, so one left empty here would be empty in the clones.
    widget.Image = &image;
    widget.Button = &button;
    widget.AutoHide = &autoHide;
    GameObject& text = scene.CreateUIObject("Text", &o);
    text.SetLayer(o.layer());
    // Gives a text box of 330 x 90, which is 30 narrower and 20 lower than the node.
    text.rectTransform()->SetSizeDelta(Vector2(kNodeSize.x - 30.0f, kNodeSize.y - 20.0f));
    auto& t = text.AddComponent<platform::Text>();
    t.SetFontSize(30);
    t.SetColor(platform::Color(0.1f, 0.1f, 0.1f, 1.0f));
    t.SetAlignment(platform::TextAlignment::MiddleCenter);
    widget.Text = &t;
    GameObject& border = scene.CreateUIObject("SelectedBorder", &o);
    border.SetLayer(o.layer());
    // At 376 x 126 the border is 16 larger than the node each way, so its edge stays visible
    // around it.
    border.rectTransform()->SetSizeDelta(Vector2(kNodeSize.x + 16.0f, kNodeSize.y + 16.0f));
    // Moves the border ahead of the text among the node's children, so that the later drawn label
    // isn't covered by it.
    border.SetSiblingIndex(0);
    border.AddComponent<platform::Image>().color = platform::Color(1.0f, 0.85f, 0.3f, 1.0f);
    // Hidden until OptionNode::Select shows it; Deselect hides it again.
    border.SetActive(false);
    widget.SelectedBorder = &border;
    screen.NodeTemplates.emplace_back(type, &o);
    screen.templateSprites.emplace_back(&image, label);
    return o;
}

}  // namespace

FlowchartScreen& BuildFlowchartScreen(platform::Scene& scene, GameObject& screenObject) {
    GameObject& scroll = scene.CreateUIObject("Scroll", &screenObject);
    scroll.SetLayer(screenObject.layer());
    scroll.rectTransform()->SetSizeDelta(Vector2(1400.0f, 960.0f));
    scroll.rectTransform()->SetAnchoredPosition(Vector2(100.0f, 0.0f));
    scroll.AddComponent<platform::RectMask2D>();
    auto& view = scroll.AddComponent<platform::ScrollRect>();
    auto& optimizer = scroll.AddComponent<ScrollViewOptimizer>();
    // The area starts at the size of the scroll view, so there is nothing to scroll until it is
    // made taller.
    GameObject& area = TopAnchored(scene, "FlowchartArea", scroll, Vector2(1400.0f, 960.0f));
    // Created before any node, so it is the area's first child and nodes added later are drawn
    // over the arrows. With zero size it serves as an origin at the area's top centre.
    TopAnchored(scene, "Arrows", area, Vector2(0.0f, 0.0f));
    view.SetContent(area.rectTransform());
    // The viewport is the object that also carries the mask, so what counts as visible and what is
    // clipped use the same rectangle.
    view.SetViewport(scroll.rectTransform());

    GameObject& holder = scene.CreateUIObject("Templates", &screenObject);
    holder.SetLayer(screenObject.layer());
    // The screen component has to exist before the templates, because NodeTemplate enters each one
    // in its lists.
    auto& screen = screenObject.AddComponent<FlowchartScreen>();
    using Type = UIFlowchart::Node::Type;
    NodeTemplate<Flowchart::FlowchartNode>(scene, holder, screen, "node_scene", Type::Scene);
    NodeTemplate<Flowchart::FlowchartNode>(scene, holder, screen, "node_choice", Type::Choice);
    NodeTemplate<Flowchart::OptionNode>(scene, holder, screen, "node_option", Type::Option);
    NodeTemplate<Flowchart::FlowchartNode>(scene, holder, screen, "node_continued", Type::Continued);
    // DecisionNode's SetText does nothing, so the label of a decision stays as the template has
    // it.
    NodeTemplate<Flowchart::DecisionNode>(scene, holder, screen, "node_decision", Type::Decision);
    // Route entries show their route's button picture (no label of their own).
    NodeTemplate<Flowchart::RouteEntry>(scene, holder, screen, "node_routeentry", Type::RouteEntry);

    GameObject& arrow = TopAnchored(scene, "arrow", holder, Vector2(8.0f, 100.0f));
    auto& arrowImage = arrow.AddComponent<platform::Image>();
    // Arrows, like the chapter lines and separators below, let the pointer through to what lies
    // under them.
    arrowImage.raycastTarget = false;
    screen.templateSprites.emplace_back(&arrowImage, "arrow");
    GameObject& chapter = TopAnchored(scene, "chapterline", holder, Vector2(1400.0f, 6.0f));
    auto& chapterImage = chapter.AddComponent<platform::Image>();
    chapterImage.raycastTarget = false;
    screen.templateSprites.emplace_back(&chapterImage, "chapterline");
    GameObject& chapterText = scene.CreateUIObject("Text", &chapter);
    chapterText.SetLayer(chapter.layer());
    chapterText.rectTransform()->SetSizeDelta(Vector2(400.0f, 40.0f));
    chapterText.rectTransform()->SetAnchoredPosition(Vector2(-480.0f, -26.0f));
    auto& ct = chapterText.AddComponent<platform::Text>();
    ct.SetFontSize(28);
    ct.SetColor(platform::Color(0.9f, 0.8f, 0.55f, 1.0f));
    // Set on the template for the same reason as the node handles: ChapterLine::OnCloned maps it
    // to the clone's text.
    chapter.AddComponent<Flowchart::ChapterLine>().Text = &ct;
    GameObject& separator = TopAnchored(scene, "separator", holder, Vector2(1400.0f, 4.0f));
    auto& sepImage = separator.AddComponent<platform::Image>();
    sepImage.raycastTarget = false;
    screen.templateSprites.emplace_back(&sepImage, "separator");
    // Only the holder is switched off. The templates keep their own active flag, so a clone placed
    // under an active parent shows without being activated.
    holder.SetActive(false);

    screen.FlowchartArea = area.rectTransform();
    screen.arrowTemplate = &arrow;
    screen.chapterLineTemplate = &chapter;
    screen.routeSeparatorTemplate = &separator;
    screen.scrollRect = &view;
    screen.optimizer = &optimizer;
    return screen;
}

}  // namespace bramble
