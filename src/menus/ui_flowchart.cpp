/*
 * Turns the story graph into a scrollable chart of node widgets, joined by arrows and split by
 * chapter lines, and lets the player page between routes or see a row per route. Enabling the
 * screen or choosing a route leads to BuildFlowchart, which clears the old layout, places nodes
 * from a pending list, then sets up pad links and enabled states. The layout lives in three shared
 * records: widgets by node, widgets in placing order, and the widgets leading to each one.
 * ClearFlowchart has to empty them together before a new build. Anchored y is 0 at the top and
 * falls downwards, so "lowest" means most negative throughout.
 */
#include "menus/ui_flowchart.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <stdexcept>

#include "core/log.h"
#include "platform/render.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "ui/pad_map.h"
#include "ui/scroll_helpers.h"
#include "ui/ui_flow.h"

namespace bramble {

using platform::GameObject;
using platform::RectTransform;
using platform::Vector2;
using Widget = FlowchartScreen::Widget;

namespace {

Vector2 PositionOf(const Widget& w) { return w.gameObject().rectTransform()->anchoredPosition(); }
float HeightOf(const RectTransform& rt) { return rt.sizeDelta().y; }

// Gives the index of the node's entry, or pending.size() when it has none, so callers must compare
// with the size before indexing.
std::size_t FindEntry(const std::vector<FlowchartScreen::PrecedessorNodeList>& pending, const UIFlowchart::NodePtr& node) {
    for (std::size_t i = 0; i < pending.size(); ++i)
        if (pending[i].Node == node) return i;
    return pending.size();
}

// Needs a list that isn't empty, since index 0 is returned unchecked. On a tie the strict
// comparison keeps the earlier entry, so equal nodes are placed in the order they were found.
std::size_t Smallest(const std::vector<FlowchartScreen::PrecedessorNodeList>& pending) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < pending.size(); ++i)
        if (pending[i].CompareTo(pending[best]) < 0) best = i;
    return best;
}

bool Contains(const std::vector<UIFlowchart::NodePtr>& list, const UIFlowchart::NodePtr& node) {
    return std::find(list.begin(), list.end(), node) != list.end();
}

}  // namespace

// --- Pending entries ---

std::int32_t FlowchartScreen::PrecedessorNodeList::LowestPrecedessor() const {
    // The flag marks the first live widget, so the starting 0 isn't taken for a measured position.
    // The result is cut towards zero to a whole number, for example -350.5 gives -350, and it is 0
    // when no live widget leads here.
    bool any = false;
    float lowest = 0.0f;
    for (const auto& h : Precedessors) {
        const Widget* w = h.get();
        if (!w) continue;
        const float y = PositionOf(*w).y;
        if (!any || y < lowest) lowest = y;
        any = true;
    }
    return any ? static_cast<std::int32_t>(lowest) : 0;
}

// Orders the pending nodes: earlier chapter first, then fewer known leading widgets, then
// decisions before other types, then the one whose leading widget lies further down. With all else
// equal, a lowest y of -600 comes before -400. A node where several ways meet therefore tends to
// wait until the single ways beside it are placed. Both layout and pad navigation use this order
// through Smallest.
int FlowchartScreen::PrecedessorNodeList::CompareTo(const PrecedessorNodeList& other) const {
    if (Node->Chapter != other.Node->Chapter) return Node->Chapter < other.Node->Chapter ? -1 : 1;
    if (Precedessors.size() != other.Precedessors.size()) return Precedessors.size() < other.Precedessors.size() ? -1 : 1;
    const bool decision = Node->NodeType == Node::Type::Decision;
    const bool otherDecision = other.Node->NodeType == Node::Type::Decision;
    if (decision != otherDecision) return decision ? -1 : 1;
    const auto a = LowestPrecedessor(), b = other.LowestPrecedessor();
    if (a != b) return a < b ? -1 : 1;
    return 0;
}

std::vector<platform::Handle<ScrollViewAutoHide>> FlowchartScreen::NodeNeighbors::GetAutoHideComponents() const {
    std::vector<platform::Handle<ScrollViewAutoHide>> out;
    for (Widget* w : {Down, Left, Right, Up})
        if (w && w->AutoHide) out.push_back(w->AutoHide);
    return out;
}

// --- Component ---

FlowchartScreen::FlowchartScreen() {
    // Both listeners capture this, so their ids are kept for the destructor to remove them before
    // the object is gone.
    addedId_ = shownPath.ItemAdded.Add([this](const NodePtr& n) { OnNodeReached(n); });
    removedId_ = shownPath.ItemRemoved.Add([this](const NodePtr& n) { OnNodeLeft(n); });
}

FlowchartScreen::~FlowchartScreen() {
    shownPath.ItemAdded.Remove(addedId_);
    shownPath.ItemRemoved.Remove(removedId_);
}

void FlowchartScreen::Awake() {}

void FlowchartScreen::Ensure() {
    if (initialised_) return;
    // Set before InitUI runs so that the set-up happens once. Start and both build methods call
    // Ensure, whichever comes first.
    initialised_ = true;
    // The area's first child is the layer that holds the arrows. ClearFlowchart relies on this
    // position when it spares index 0.
    if (RectTransform* area = FlowchartArea.get(); area && area->gameObject().childCount() > 0)
        arrowArea_ = area->gameObject().children().front()->rectTransform();
    fullFlowchart = UIFlowchart::root;
    InitUI();
}

void FlowchartScreen::Start() {
    Ensure();
    // The start-up ends with the screen closed, unless the stack opened it meanwhile.
    if (flow && flow->top() == &gameObject()) {
        // OnEnable returns at once while the screen isn't initialised, so an enable before this
        // point built nothing. It is run by hand now that Ensure is done.
        OnEnable();
        return;
    }
    gameObject().SetActive(false);
}

void FlowchartScreen::OnEnable() {
    if (!initialised_ || !UIFlowchart::graphLoaded) return;
    // The root is read again on each enable, so a graph that took the place of the one seen by
    // Ensure is the one shown.
    fullFlowchart = UIFlowchart::root;
    if (uid) uid->ReloadIfUnloaded();
    ShowCurrentPosition();
    ActivateRightBackButton();
    // Bit i of seenRoutes tells whether route i has been seen: a value of 5 (binary 101) enables
    // routes 0 and 2 and disables route 1. The overview's button sits after the last route in
    // routeButtons and isn't touched by this loop.
    for (std::size_t i = 0; i < RouteNames.size() && i < routeButtons.size(); ++i) {
        UIDefine::UIElement* e = routeButtons[i];
        GameObject* o = e ? e->obj.get() : nullptr;
        if (auto* b = o ? o->GetComponent<platform::Button>() : nullptr) b->SetInteractable((seenRoutes >> (i % 32)) & 1u);
    }
}

// Drops the selection so that no widget of the hidden screen keeps the pad focus.
void FlowchartScreen::OnDisable() {
    if (platform::EventSystem* es = platform::EventSystem::current()) es->SetSelectedGameObject(nullptr);
}

// Without a flow there is no stack to ask, so the screen counts as the top one and takes its
// paging keys.
bool FlowchartScreen::IsTopScreen() const { return !flow || flow->top() == &gameObject(); }

void FlowchartScreen::Update() {
    // While a prompt is open above the screen, the layout (and the widget waiting for the
    // answer) stays as it is.
    if (IsTopScreen()) {
        if (PadMap::GetButton(PadMap::PadButton::LB, true))
            PrevRoute();
        else if (PadMap::GetButton(PadMap::PadButton::RB, true))
            NextRoute();
        if (keyPressed && keyPressed("PageUp"))
            PrevRoute();
        else if (keyPressed && keyPressed("PageDown"))
            NextRoute();
    }
    // Served outside the check above, so a waiting selection is applied even while another screen
    // is on top. The target is cleared first, which makes each request count once.
    if (GameObject* target = SelectResetTarget.get()) {
        SelectResetTarget = nullptr;
        Select(target);
    }
}

// A hidden screen needs no rebuild here, because OnEnable lays the chart out afresh when it is
// shown.
void FlowchartScreen::RefreshShown() {
    if (isActiveAndEnabled()) ShowCurrentPosition();
}

// --- Definition ---

void FlowchartScreen::InitUI() {
    RectTransform* top = gameObject().rectTransform();
    if (!top) return;
    uid = std::make_unique<UIDefine>(*top, [this] { ReinitUI(); });
    // Neither failure leaves this method. The code below then works with whatever elements were
    // read, and button slots without an element stay null, which is why their users test for null.
    try {
        uid->ReadDef(definitionFile);
    } catch (const InvalidOperation& e) {
        // A game without the screen's definition: the screen shows the chart without its buttons.
        log::Warning(std::string("The flowchart screen has no definition: ") + e.what());
    } catch (const std::exception& e) {
        log::Error(std::string("The flowchart screen's definition cannot be read: ") + e.what());
    }
    // The definition's widgets are drawn by the camera of the screen they are built on.
    const std::function<void(GameObject&)> toLayer = [&](GameObject& o) {
        o.SetLayer(gameObject().layer());
        for (GameObject* c : o.children()) toLayer(*c);
    };
    for (RectTransform* t : uid->topobj)
        if (t) toLayer(t->gameObject());
    if (platform::ScrollRect* view = scrollRect.get()) ScrollbarBind::Bind(*uid, *view);
    // One slot per route plus a last one for the overview. The overview's route number is
    // therefore RouteNames.size(), and the slots are cleared first so that none keeps an element
    // of an earlier definition.
    routeButtons.assign(RouteNames.size() + 1, nullptr);
    UIDefine::UIElement* bg = nullptr;
    UIDefine::UIElement* contBg = nullptr;
    for (const auto& element : uid->subobj) {
        UIDefine::UIElement* e = element.get();
        const std::string& name = e->Name();
        const bool button = e->type == UIDefine::UIElement::elemtype::button;
        // Names starting with "bt" are candidates for route buttons; "back", "backlog" and "bg"
        // don't share that prefix and are sorted out here. All three back buttons do the same
        // thing, and ActivateRightBackButton decides which of them is visible.
        if (!name.starts_with("bt")) {
            if (name == "back" || name == "title" || name == "backlog") {
                (name == "back" ? backButton : name == "title" ? titleScreenButton : backlogButton) = e;
                if (button) e->AssignBtnAction([this] { Back(); });
            } else if (name == "bg") {
                bg = e;
            } else if (name == "cont_bg") {
                contBg = e;
            }
            continue;
        }
        const std::string rest = name.substr(2);
        const auto hit = std::find(RouteNames.begin(), RouteNames.end(), rest);
        if (hit != RouteNames.end()) {
            // The position in RouteNames is the route number used everywhere else: the bit in
            // seenRoutes, the slot in routeButtons and the argument of OpenRoute. Reordering
            // RouteNames would change all of these at once.
            const auto route = static_cast<std::int32_t>(hit - RouteNames.begin());
            routeButtons[static_cast<std::size_t>(route)] = e;
            if (button) e->AssignBtnAction([this, route] { OpenRoute(route); });
        } else if (name == "btovr") {
            routeButtons.back() = e;
            if (button) e->AssignBtnAction([this] { OpenRoute(static_cast<std::int32_t>(RouteNames.size())); });
        }
    }
    // An image whose label the definition lacks keeps the sprite it already has.
    for (const auto& [image, label] : templateSprites)
        if (platform::Image* im = image.get(); im && uid->HasLabel(label)) im->sprite = uid->LabelSprite(label);
    // The order matters: "bg" is moved last and so ends up in front of "cont_bg" in the child
    // list, which puts it behind everything else when both share a parent.
    if (contBg && contBg->obj) contBg->obj->SetAsFirstSibling();
    if (bg && bg->obj) bg->obj->SetAsFirstSibling();
}

void FlowchartScreen::ReinitUI() {
    for (const auto& h : placed_)
        if (Widget* w = h.get()) w->SetText();
}

std::shared_ptr<platform::Sprite> FlowchartScreen::GetRouteButtonSprite(std::string_view imageId) const {
    if (!uid || !uid->HasLabel(imageId)) return nullptr;
    return uid->LabelSprite(imageId);
}

void FlowchartScreen::ActivateRightBackButton() {
    // All three elements are needed, so a definition that lacks one leaves their visibility as it
    // is.
    if (!backButton || !titleScreenButton || !backlogButton) return;
    for (auto* e : {backButton, titleScreenButton, backlogButton})
        if (e->obj) e->obj->SetActive(false);
    const auto inStack = [this](GameObject* o) {
        if (!flow || !o) return false;
        const auto& s = flow->stack();
        return std::find(s.begin(), s.end(), o) != s.end();
    };
    // The whole stack is searched, not just its top. The title menu wins over the backlog when
    // both are open, and the plain back button is used when neither is there or there is no flow.
    UIDefine::UIElement* shown = backButton;
    if (flow && inStack(flow->titleMenu))
        shown = titleScreenButton;
    else if (flow && inStack(flow->backlog))
        shown = backlogButton;
    if (shown->obj) shown->obj->SetActive(true);
}

void FlowchartScreen::Open(UIFlow& flow) {
    if (flow.flowchart) flow.CallScreen(*flow.flowchart, true, UIFlow::TransitionType::txf);
}

void FlowchartScreen::Back() {
    if (flow) flow->ReturnScreen(true);
}

// --- Routes ---

void FlowchartScreen::SetShownRouteNumber(std::int32_t route) {
    // Numbers outside the slots give null, so a shown number without a button is harmless.
    const auto cell = [this](std::int32_t r) -> UIDefine::UIElement* {
        return r >= 0 && static_cast<std::size_t>(r) < routeButtons.size() ? routeButtons[static_cast<std::size_t>(r)] : nullptr;
    };
    // The old button is reset before the new one is pressed. When both are the same button it must
    // end up pressed, which the other order would undo.
    if (auto* previous = cell(shownRouteNumber)) previous->ShowNormalSprite();
    if (auto* next = cell(route)) next->ShowPressedSprite();
    shownRouteNumber = route;
}

// RouteNames.size() stands for the overview and 0 for the graph's own root. Any other route starts
// at the first successor of its route entry, not at the entry itself. If that entry or successor
// is missing, the method returns before changing anything, so the present chart and pressed button
// stay.
void FlowchartScreen::OpenRoute(std::int32_t route) {
    const auto overview = static_cast<std::int32_t>(RouteNames.size());
    if (route == overview) {
        BuildOverview();
        return;
    }
    NodePtr start = fullFlowchart;
    if (route != 0) {
        const NodePtr entry = FindRouteEntry(fullFlowchart, route);
        if (!entry || entry->Successors.empty()) {
            log::Warning("The flowchart has no entry for route " + std::to_string(route) + ".");
            return;
        }
        start = entry->Successors.front();
    }
    SetShownRouteNumber(route);
    BuildFlowchart(start);
}

void FlowchartScreen::PrevRoute() {
    const auto count = static_cast<std::int32_t>(RouteNames.size());
    // Looks downwards for the nearest seen route. With routes 0, 1 and 3 seen and 3 shown, route 2
    // is skipped and 1 opens. From the overview, whose number equals count, the search starts at
    // the last route. When nothing lower is seen it wraps to the last route.
    for (std::int32_t r = std::min(shownRouteNumber, count) - 1; r >= 0; --r) {
        if ((seenRoutes >> (r % 32)) & 1u) {
            OpenRoute(r);
            return;
        }
    }
    OpenRoute(count - 1);
}

void FlowchartScreen::NextRoute() {
    const auto count = static_cast<std::int32_t>(RouteNames.size());
    if (count == 0) return;
    // Walks a ring of count + 1 positions in which position count is the overview and is passed
    // over. With four routes, 0, 1 and 3 seen and 3 shown, step 1 lands on 4 and is skipped, and
    // step 2 lands on 5 % 5 = 0, which opens. The steps end before coming back to the shown
    // position, and route 0 is the fallback.
    for (std::int32_t step = 1; step <= count; ++step) {
        const std::int32_t r = (shownRouteNumber + step) % (count + 1) == count ? -1 : (shownRouteNumber + step) % (count + 1);
        if (r < 0) continue;
        if ((seenRoutes >> (r % 32)) & 1u) {
            OpenRoute(r);
            return;
        }
    }
    OpenRoute(0);
}

void FlowchartScreen::ShowCurrentPosition() {
    // Emptied before the path is copied: WidgetOf then finds nothing, so OnNodeReached and
    // OnNodeLeft leave the old widgets alone if the copying adds or removes nodes.
    flowchart_.clear();
    CopyCurrentPathToShown();
    NodePtr start = fullFlowchart;
    std::int32_t route = 0;
    // The first route entry on the path decides which route is shown, and the search stops there.
    // If that entry has no successor, the chart starts at the root as route 0.
    for (const auto& n : CurrentPath) {
        if (n && n->NodeType == Node::Type::RouteEntry) {
            if (!n->Successors.empty()) {
                route = n->RouteNumber;
                start = n->Successors.front();
            }
            break;
        }
    }
    SetShownRouteNumber(route);
    BuildFlowchart(start);
    if (shownPath.empty()) return;
    Widget* w = WidgetOf(shownPath.Last());
    // A path that ends on a route entry (or a node this layout does not hold) shows the start.
    if (!w) w = WidgetOf(start);
    if (!w) return;
    // BuildFlowchart has just scrolled to the top and selected the root, so this has to come after
    // it to win. The slider gets the same value as the view to keep the two in step.
    const float p = GetPosition(*w);
    ScrollTo(p);
    Select(&w->gameObject());
    if (uid)
        if (UIDefine::UIElement* slider = uid->Find("slider"); slider && slider->obj)
            if (auto* s = slider->obj->GetComponent<platform::Slider>()) s->SetValue(p);
}

// --- Scrolling ---

float FlowchartScreen::GetPosition(const Widget& widget) const {
    const platform::ScrollRect* view = scrollRect.get();
    const RectTransform* area = FlowchartArea.get();
    if (!view || !area) return 1.0f;
    const float v = view->gameObject().rectTransform()->rect().height;
    const float a = area->rect().height;
    // Content no taller than the view does not scroll.
    if (a <= v) return 1.0f;
    // Turns the widget's y into the scroll value that puts it in the middle of the view, where 1
    // is the top and 0 the bottom. With a view of 1000, content of 3000 and y = -1500 this gives
    // (500 - 1500) / 2000 + 1 = 0.5. A widget near the top, such as y = -200, gives 1.15 and is
    // clamped to 1.
    const float p = (v * 0.5f + PositionOf(widget).y) / (a - v) + 1.0f;
    return std::clamp(p, 0.0f, 1.0f);
}

void FlowchartScreen::ScrollTo(float position) {
    if (platform::ScrollRect* view = scrollRect.get()) view->SetVerticalNormalizedPosition(position);
}

void FlowchartScreen::ScrollSmoothlyTo(const Widget& widget) {
    if (platform::ScrollRect* view = scrollRect.get()) ScrollbarBind::SmoothScroll(*view, GetPosition(widget));
}

bool FlowchartScreen::IsFullyVisible(const Widget& widget) const {
    const platform::ScrollRect* view = scrollRect.get();
    const RectTransform* area = FlowchartArea.get();
    // With no view or area there is nothing to scroll, so the widget counts as visible.
    if (!view || !area) return true;
    const float a = area->rect().height;
    const float v = view->gameObject().rectTransform()->rect().height;
    const float s = std::clamp(view->verticalNormalizedPosition(), 0.0f, 1.0f);
    // This value is the y of the view's lower edge within the content; adding v gives the upper
    // edge. With a = 3000, v = 1000 and s = 0.5 it is 1000 - 3000 = -2000, so the view spans -2000
    // to -1000.
    const float top = (a - v) * s - a;
    const float y = PositionOf(widget).y;
    const float h = HeightOf(*widget.gameObject().rectTransform());
    return y > top && y + h < v + top;
}

void FlowchartScreen::Select(GameObject* object) {
    if (platform::EventSystem* es = platform::EventSystem::current()) es->SetSelectedGameObject(object);
}

// --- Enabling ---

bool FlowchartScreen::OptionCanBeSelected(const Widget& option) const {
    // The option follows the state of the first live widget leading to it. One that nothing leads
    // to, such as the root, can't be selected this way.
    const Widget* leading = FindPrecedessorOf(option);
    return leading && !leading->Disabled();
}

void FlowchartScreen::EnableReachableNodes(const NodePtr& root) {
    if (!shownPath.empty()) {
        for (const auto& n : shownPath)
            if (Widget* w = WidgetOf(n)) w->SetDisabled(false);
    }
    // Starts from the end of the shown path. When this layout doesn't hold that node, for instance
    // because another route is shown, the chain starts at the root instead.
    Widget* from = shownPath.empty() ? nullptr : WidgetOf(shownPath.Last());
    if (!from) from = WidgetOf(root);
    EnableFutureReachableNodes(from);
}

// Enables the widget and those after it for as long as GetOnlySuccessor names a next node. For A
// to B to C, with C splitting in two, it enables A, B and C but neither of the two after C, since
// those depend on a choice still to be made.
void FlowchartScreen::EnableFutureReachableNodes(Widget* widget) {
    // Bounded by the number of widgets: the graph is acyclic.
    std::size_t steps = 0;
    while (widget && widget->Node() && steps++ <= placed_.size()) {
        const NodePtr next = GetOnlySuccessor(*widget->Node());
        if (!next) break;
        widget->SetDisabled(false);
        widget = WidgetOf(next);
    }
    // The widget on which the chain stopped is enabled here, because the loop breaks before
    // reaching it. It is null when the next node has no widget in this layout.
    if (widget) widget->SetDisabled(false);
}

void FlowchartScreen::OnNodeReached(const NodePtr& node) {
    if (Widget* w = WidgetOf(node)) EnableFutureReachableNodes(w);
}

void FlowchartScreen::OnNodeLeft(const NodePtr& node) {
    // Disabling is needed only where the path now ends on a node with several ways on. After a
    // node with a single successor, the left node can still be reached without a choice, so it
    // stays enabled, in line with EnableFutureReachableNodes.
    if (shownPath.empty() || !shownPath.Last() || shownPath.Last()->Successors.size() <= 1) return;
    Widget* w = WidgetOf(node);
    if (!w) return;
    w->SetDisabled(true);
    // The chain after it, along the first successors not yet disabled.
    for (std::size_t steps = 0; w && steps <= placed_.size(); ++steps) {
        Widget* next = nullptr;
        for (const auto& h : w->Successors)
            if (Widget* s = h.get(); s && !s->Disabled()) {
                next = s;
                break;
            }
        if (!next) break;
        next->SetDisabled(true);
        w = next;
    }
}

// --- Layout ---

Widget* FlowchartScreen::WidgetOf(const NodePtr& node) const {
    if (!node) return nullptr;
    const auto it = flowchart_.find(node.get());
    return it == flowchart_.end() ? nullptr : it->second.get();
}

GameObject* FlowchartScreen::TemplateOf(Node::Type type) const {
    // A type without a live template of its own falls back to the first template. The result can
    // still be null, which MakeWidget turns into an exception.
    for (const auto& [t, h] : NodeTemplates)
        if (t == type && h) return h.get();
    return NodeTemplates.empty() ? nullptr : NodeTemplates.front().second.get();
}

Widget& FlowchartScreen::MakeWidget(const NodePtr& node, Vector2 position) {
    GameObject* tmpl = TemplateOf(node->NodeType);
    RectTransform* area = FlowchartArea.get();
    // BuildFlowchart and BuildOverview check for templates and an area before they get here, so
    // this throw guards against a template or area that is listed but gone.
    if (!tmpl || !area) throw InvalidOperation("The flowchart screen has no node template");
    GameObject& o = scene().Clone(*tmpl, &area->gameObject());
    o.rectTransform()->SetAnchoredPosition(position);
    Widget* w = o.GetComponent<Widget>();
    if (!w) w = &o.AddComponent<Widget>();
    w->Flowchart = this;
    if (platform::Button* b = w->Button.get()) {
        // The listener holds a handle instead of the raw pointer, so a click that comes after
        // ClearFlowchart has destroyed the widget finds null and does nothing.
        platform::Handle<Widget> handle(w);
        b->onClick.Connect([handle] {
            if (Widget* x = handle.get()) x->OnEnter();
        }).Release();
    }
    return *w;
}

void FlowchartScreen::ClearFlowchart() {
    flowchart_.clear();
    placed_.clear();
    precedessors_.clear();
    // Selections point at widgets that go now.
    SelectedNode = nullptr;
    Flowchart::FlowchartNode::s_previousSelectedNode = nullptr;
    SelectResetTarget = nullptr;
    if (RectTransform* area = FlowchartArea.get()) {
        // Works on a copy of the child list, as destroying objects may change the original. Index
        // 0 is the arrow layer found by Ensure: it is kept, and its children are destroyed
        // separately below.
        const auto children = area->gameObject().children();
        for (std::size_t i = 1; i < children.size(); ++i) scene().Destroy(children[i]);
    }
    if (RectTransform* arrows = arrowArea_.get())
        for (GameObject* c : std::vector<GameObject*>(arrows->gameObject().children())) scene().Destroy(c);
    if (ScrollViewOptimizer* o = optimizer.get()) o->Items.clear();
}

// Offsets are in units of kSibling, one for each successor that is to be placed at once, in order.
// ExtraScene and RouteEntry give one offset fewer than there are paths: with two paths, ExtraScene
// puts the first successor at 0.5 and leaves the second pending as the main line. Continuation and
// other path counts end in the exception.
std::vector<float> FlowchartScreen::GetPathOffsets(DecisionType type, std::size_t paths) {
    if (paths == 2) {
        switch (type) {
            case DecisionType::Branch: return {-0.5f, 0.5f};
            case DecisionType::ExtraScene: return {0.5f};
            case DecisionType::RouteEntry: return {1.0f};
            case DecisionType::Continuation: break;
        }
    } else if (paths == 3) {
        switch (type) {
            case DecisionType::Branch: return {-1.0f, 0.0f, 1.0f};
            case DecisionType::ExtraScene: return {-0.5f, 0.5f};
            case DecisionType::RouteEntry: return {-1.0f, 1.0f};
            case DecisionType::Continuation: break;
        }
    }
    throw NotImplemented("Flowchart only supports decision nodes with two or three paths");
}

bool FlowchartScreen::CanBeEnteredViaNonSuccessor(const Node& decision, const NodePtr& successor,
                                                  const std::vector<PrecedessorNodeList>& pending) const {
    const std::size_t at = FindEntry(pending, successor);
    // A successor that is already placed has no entry left, which counts as not entered from
    // elsewhere.
    if (at == pending.size()) return false;
    for (const auto& h : pending[at].Precedessors) {
        const Widget* w = h.get();
        if (!w || !w->Node()) continue;
        const NodePtr& n = w->Node();
        // The decision itself and its other successors are expected to lead here, so they don't
        // count. What remains is a placed widget from another part of the chart.
        if (n.get() == &decision || Contains(decision.Successors, n)) continue;
        if (Contains(n->Successors, successor)) return true;
    }
    return false;
}

// The tests run from the most specific case on: a route entry among the successors settles it, and
// successors that don't lead to each other make a Branch. If D leads to E and M, and E leads to M,
// it is an ExtraScene, unless a widget outside this group leads to E or M, which makes it a
// Continuation. The answer depends on the pending list at the time of the call, so the decision's
// successors must already be in it.
FlowchartScreen::DecisionType FlowchartScreen::DetermineDecisionType(const Node& decision,
                                                                     const std::vector<PrecedessorNodeList>& pending) const {
    for (const auto& s : decision.Successors)
        if (s && s->NodeType == Node::Type::RouteEntry) return DecisionType::RouteEntry;
    bool linked = false;
    for (const auto& s : decision.Successors) {
        if (!s) continue;
        for (const auto& next : s->Successors)
            if (next != s && Contains(decision.Successors, next)) linked = true;
    }
    if (!linked) return DecisionType::Branch;
    for (const auto& s : decision.Successors)
        if (s && CanBeEnteredViaNonSuccessor(decision, s, pending)) return DecisionType::Continuation;
    return DecisionType::ExtraScene;
}

float FlowchartScreen::GetTotalFlowchartHeight(float lowestY) const {
    GameObject* first = NodeTemplates.empty() ? nullptr : NodeTemplates.front().second.get();
    const float h = first && first->rectTransform() ? HeightOf(*first->rectTransform()) : 0.0f;
    // lowestY is zero or negative, so subtracting it adds the depth of the chart. A template 200
    // high and a lowest y of -1500 give 1700, which leaves room for the last widget hanging down
    // from its position.
    return h - lowestY;
}

// Centres a node under the widgets that lead to it, then shifts it by the sibling offset. Each
// distinct x counts once: parents at -100, -100 and 200 give 50, so two ways in the same column
// don't pull the node towards them. ForceCenter overrides both parts, and an entry without live
// parents starts from 0.
float FlowchartScreen::DetermineX(const PrecedessorNodeList& entry, float siblingOffset) const {
    if (entry.ForceCenter) return 0.0f;
    std::vector<float> xs;
    for (const auto& h : entry.Precedessors) {
        const Widget* w = h.get();
        if (!w) continue;
        const float x = PositionOf(*w).x;
        if (std::find(xs.begin(), xs.end(), x) == xs.end()) xs.push_back(x);
    }
    float mean = 0.0f;
    if (!xs.empty()) {
        float sum = 0.0f;
        for (float x : xs) sum += x;
        mean = sum / static_cast<float>(xs.size());
    }
    return siblingOffset * kSibling + mean;
}

void FlowchartScreen::AddToPrecedessors(const NodePtr& node, Widget& widget, std::vector<PrecedessorNodeList>& pending) {
    for (const auto& s : node->Successors) {
        if (!s) continue;
        std::size_t at = FindEntry(pending, s);
        if (at == pending.size()) {
            // The first parent found fixes PrecedessorNode and ChangesChapter; later parents are
            // just added to the list. The index equals the old size, so after the push it points
            // at the new entry.
            PrecedessorNodeList entry;
            entry.Node = s;
            entry.PrecedessorNode = node;
            entry.ChangesChapter = s->Chapter != node->Chapter;
            pending.push_back(std::move(entry));
        }
        pending[at].Precedessors.emplace_back(&widget);
    }
}

void FlowchartScreen::CreateArrow(const RectTransform& from, const RectTransform& to) {
    GameObject* tmpl = arrowTemplate.get();
    RectTransform* arrows = arrowArea_.get();
    if (!tmpl || !arrows) return;
    GameObject& o = scene().Clone(*tmpl, &arrows->gameObject());
    o.SetActive(true);
    RectTransform* rt = o.rectTransform();
    // The arrow runs from the lower edge of the upper widget to the anchored position of the lower
    // one.
    const Vector2 start(from.anchoredPosition().x, from.anchoredPosition().y - HeightOf(from));
    const Vector2 end = to.anchoredPosition();
    const float dx = end.x - start.x, dy = end.y - start.y;
    rt->SetAnchoredPosition(start);
    rt->SetSizeDelta(Vector2(rt->sizeDelta().x, std::sqrt(dx * dx + dy * dy)));
    // The arrow template points straight down when not rotated, hence the added 90. Straight down
    // gives -90 + 90 = 0 degrees, and equal steps right and down give -45 + 90 = 45.
    const float degrees = std::atan2(dy, dx) * 180.0f / std::numbers::pi_v<float> + 90.0f;
    rt->SetLocalEulerAngles(platform::Vector3(0.0f, 0.0f, degrees));
}

void FlowchartScreen::GenerateChapterLine(std::int32_t chapter, float y) {
    GameObject* tmpl = chapterLineTemplate.get();
    RectTransform* area = FlowchartArea.get();
    if (!tmpl || !area) return;
    GameObject& o = scene().Clone(*tmpl, &area->gameObject());
    o.SetActive(true);
    o.rectTransform()->SetAnchoredPosition(Vector2(0.0f, y));
    if (auto* line = o.GetComponent<Flowchart::ChapterLine>()) line->SetChapter(chapter);
}

Widget& FlowchartScreen::GenerateNode(PrecedessorNodeList entry, float siblingOffset, float y,
                                      std::vector<PrecedessorNodeList>& pending) {
    const NodePtr node = entry.Node;
    Widget& w = MakeWidget(node, Vector2(DetermineX(entry, siblingOffset), y));
    w.Precedessor = entry.PrecedessorNode;
    w.SetNode(node);
    // An unseen node still gets a widget and its place, but stays inactive. The positions of seen
    // nodes therefore don't depend on how much has been seen.
    const bool seen = AllSeenNodes.Contains(node);
    w.gameObject().SetActive(seen);
    auto& leading = precedessors_[&w];
    // Links both ways at once: the leading widgets are stored for FindPrecedessorOf, and each of
    // them gains this one as a successor. An arrow needs both ends to be seen, or it would point
    // at an empty spot.
    for (const auto& h : entry.Precedessors) {
        Widget* p = h.get();
        if (!p) continue;
        leading.emplace_back(p);
        p->Successors.emplace_back(&w);
        if (seen && AllSeenNodes.Contains(p->Node()))
            CreateArrow(*p->gameObject().rectTransform(), *w.gameObject().rectTransform());
    }
    // A route entry ends this chart, as the route behind it has its own. Its successors aren't
    // queued, so they get no widgets through it.
    if (node->NodeType != Node::Type::RouteEntry) AddToPrecedessors(node, w, pending);
    flowchart_[node.get()] = &w;
    placed_.emplace_back(&w);
    return w;
}

void FlowchartScreen::GenerateNodeWrapper(std::size_t entryIndex, std::vector<PrecedessorNodeList>& pending,
                                          float siblingOffset, float& lowestY, std::vector<std::int32_t>& chapters) {
    // The entry is moved out and erased before GenerateNode, which appends to the same list and
    // would make a reference into it invalid.
    PrecedessorNodeList entry = std::move(pending[entryIndex]);
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(entryIndex));
    // Read before the entry is moved into GenerateNode below. The node goes one step under the
    // lowest widget leading to it, so it lies below all of its parents.
    const auto lowest = static_cast<float>(entry.LowestPrecedessor());
    float y = lowest - kStep;
    if (entry.ChangesChapter) {
        // Each chapter's line is drawn once, at the height the node would otherwise have had, and
        // the node moves down to kChapterStep. Later nodes that enter the same chapter keep that
        // larger step without a second line.
        if (std::find(chapters.begin(), chapters.end(), entry.Node->Chapter) == chapters.end()) {
            GenerateChapterLine(entry.Node->Chapter, y);
            chapters.push_back(entry.Node->Chapter);
        }
        y = lowest - kChapterStep;
    }
    GenerateNode(std::move(entry), siblingOffset, y, pending);
    lowestY = std::min(lowestY, y);
}

// Places the root, then keeps taking the smallest pending entry until none is left. Placing a node
// queues its successors. The successors of a Choice or Decision are placed straight away as a row,
// because their sideways offsets are known just at that point. A missing root, area or template
// leaves the chart empty.
void FlowchartScreen::BuildFlowchart(const NodePtr& root) {
    Ensure();
    ClearFlowchart();
    if (!root || !FlowchartArea || NodeTemplates.empty()) return;
    std::vector<PrecedessorNodeList> pending;
    float lowestY = 0.0f;
    // The root's chapter is entered at once, since its line is drawn here at the very top and
    // mustn't appear again further down.
    std::vector<std::int32_t> chapters{root->Chapter};
    GenerateChapterLine(root->Chapter, 0.0f);
    PrecedessorNodeList first;
    first.Node = root;
    GenerateNode(std::move(first), 0.0f, -kStep, pending);
    lowestY = -kStep;
    // Places the pending entry of one successor at a sibling offset; one already placed through
    // another way has no entry and is passed over.
    const auto place = [&](const NodePtr& s, float offset) {
        const std::size_t at = FindEntry(pending, s);
        if (at == pending.size()) return false;
        GenerateNodeWrapper(at, pending, offset, lowestY, chapters);
        return true;
    };
    while (!pending.empty()) {
        const std::size_t at = Smallest(pending);
        const NodePtr node = pending[at].Node;
        GenerateNodeWrapper(at, pending, 0.0f, lowestY, chapters);
        const auto n = node->Successors.size();
        if (node->NodeType == Node::Type::Choice) {
            // Spreads the options evenly around the parent: two get -0.5 and 0.5, three get -1, 0
            // and 1.
            for (std::size_t i = 0; i < n; ++i)
                place(node->Successors[i], static_cast<float>(i) - static_cast<float>(n - 1) / 2.0f);
        } else if (node->NodeType == Node::Type::Decision) {
            const DecisionType t = DetermineDecisionType(*node, pending);
            // The successors stay pending and are placed later by the main loop without an offset,
            // each under the mean of its parents.
            if (t == DecisionType::Continuation) continue;
            std::vector<float> offsets;
            try {
                offsets = GetPathOffsets(t, n);
            } catch (const NotImplemented& e) {
                // The screen still opens: the paths are spread as branches.
                log::Warning(std::string(e.what()) + "; a decision of " + std::to_string(n) + " paths is laid out as branches.");
                // Uses the same even spread as a Choice, so four paths get -1.5, -0.5, 0.5 and
                // 1.5.
                for (std::size_t i = 0; i < n; ++i) offsets.push_back(static_cast<float>(i) - static_cast<float>(n - 1) / 2.0f);
            }
            NodePtr last;
            for (std::size_t i = 0; i < offsets.size() && i < n; ++i)
                if (place(node->Successors[i], offsets[i])) last = node->Successors[i];
            // The node after a side path usually has both the decision and the side scene as
            // parents. With D at 0 and the scene half a sibling step to the right, the mean would
            // pull it off the middle, so it is forced back to x = 0. If it has been placed already
            // there is no entry to mark.
            if (t != DecisionType::Branch && last && !last->Successors.empty()) {
                const std::size_t e = FindEntry(pending, last->Successors.front());
                if (e != pending.size()) pending[e].ForceCenter = true;
            }
        }
    }
    RectTransform* area = FlowchartArea.get();
    // The height must be set before ScrollTo, as the scroll value is relative to it. Navigation
    // and enabling come after the loop because they need the finished layout.
    area->SetSizeDelta(Vector2(area->sizeDelta().x, GetTotalFlowchartHeight(lowestY)));
    SetupNavigation(root);
    EnableReachableNodes(root);
    ScrollTo(1.0f);
    if (Widget* w = WidgetOf(root)) Select(&w->gameObject());
}

// Overview widgets aren't entered in the layout records, so WidgetOf doesn't find them. They are
// shown and enabled directly, and use automatic navigation because there are no links between them
// to follow.
void FlowchartScreen::GenerateOverviewNode(const NodePtr& node, float x, float y, bool select) {
    if (!node) return;
    Widget& w = MakeWidget(node, Vector2(x, y));
    w.SetNode(node);
    w.SetDisabled(false);
    w.gameObject().SetActive(true);
    w.Neighbors.clear();
    if (platform::Button* b = w.Button.get()) b->navigation.mode = platform::Selectable::Navigation::Mode::Automatic;
    if (select) Select(&w.gameObject());
}

void FlowchartScreen::BuildOverview() {
    Ensure();
    ClearFlowchart();
    float y = 0.0f;
    // Route 0 starts at the graph's root and isn't looked up through a route entry, so one is made
    // up for its row. A member holds it beyond this call.
    overviewCommonEntry_ = std::make_shared<Node>();
    overviewCommonEntry_->NodeType = Node::Type::RouteEntry;
    overviewCommonEntry_->RouteNumber = 0;
    if (fullFlowchart) overviewCommonEntry_->Successors = {fullFlowchart};
    // The row moves down in the loop header, so it also does so on continue: route i sits at -i *
    // kOverviewRow, and unseen routes leave a gap.
    for (std::size_t i = 0; i < RouteNames.size(); ++i, y -= kOverviewRow) {
        if (!((seenRoutes >> (i % 32)) & 1u)) continue;
        NodePtr entry;
        if (i == 0) {
            entry = overviewCommonEntry_;
        } else {
            entry = FindRouteEntry(fullFlowchart, static_cast<std::int32_t>(i));
            // A route the graph has no entry for leaves its row empty.
            if (!entry) continue;
            if (GameObject* tmpl = routeSeparatorTemplate.get(); tmpl && FlowchartArea) {
                GameObject& sep = scene().Clone(*tmpl, &FlowchartArea->gameObject());
                sep.SetActive(true);
                sep.rectTransform()->SetAnchoredPosition(Vector2(0.0f, y + kSeparatorRise));
            }
        }
        // MakeWidget would throw without these, so the loop ends and the overview stays without
        // nodes.
        if (NodeTemplates.empty() || !FlowchartArea) break;
        GenerateOverviewNode(entry, kOverviewEntryX, y, i == 0);
        if (!entry->Successors.empty()) GenerateOverviewNode(entry->Successors.front(), kOverviewNodeX, y, false);
    }
    SetShownRouteNumber(static_cast<std::int32_t>(RouteNames.size()));
    ScrollTo(1.0f);
}

// The widgets that lead to a placed one are those its entry held when it was placed, in the
// order they were placed (kept per widget, so a search costs no walk over the whole layout).
Widget* FlowchartScreen::FindPrecedessorOf(const Widget& widget) const {
    const auto it = precedessors_.find(&widget);
    if (it == precedessors_.end()) return nullptr;
    for (const auto& h : it->second)
        if (Widget* w = h.get()) return w;
    return nullptr;
}

std::vector<Widget*> FlowchartScreen::FindAllPrecedessorsOf(const Widget& widget) const {
    std::vector<Widget*> out;
    const auto it = precedessors_.find(&widget);
    if (it == precedessors_.end()) return out;
    for (const auto& h : it->second)
        if (Widget* w = h.get()) out.push_back(w);
    return out;
}

// --- Pad navigation ---

void FlowchartScreen::SetupNavigation(const NodePtr& root) {
    Widget* rootWidget = WidgetOf(root);
    if (!rootWidget) return;
    std::vector<PrecedessorNodeList> pending;
    std::set<const Widget*> visited;
    // Mirrors AddToPrecedessors, but passes over nodes that got no widget and leaves out the
    // chapter change, which navigation doesn't need.
    const auto addSuccessors = [&](Widget& w) {
        for (const auto& s : w.Node()->Successors) {
            Widget* sw = WidgetOf(s);
            if (!sw) continue;
            std::size_t at = FindEntry(pending, s);
            if (at == pending.size()) {
                PrecedessorNodeList e;
                e.Node = s;
                e.PrecedessorNode = w.Node();
                pending.push_back(std::move(e));
            }
            pending[at].Precedessors.emplace_back(&w);
        }
    };
    // GenerateNode leaves unseen nodes inactive, so this test keeps the focus from moving to a
    // hidden widget.
    const auto active = [](Widget* w) { return w && w->gameObject().activeSelf(); };
    const auto buttonObject = [](Widget* w) -> GameObject* { return w && w->Button ? &w->Button->gameObject() : nullptr; };
    std::function<void(Widget&)> visit = [&](Widget& w) {
        if (!visited.insert(&w).second) return;
        const std::size_t at = FindEntry(pending, w.Node());
        PrecedessorNodeList entry;
        if (at != pending.size()) {
            // Copied and erased before addSuccessors appends to the list. The root has no entry,
            // so its own stays empty and it gets no neighbour above.
            entry = pending[at];
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(at));
        }
        if (w.Node()->NodeType == Node::Type::Decision) {
            addSuccessors(w);
            return;
        }
        // Up leads to the lowest active parent, the one nearest above this widget.
        Widget* upCandidate = nullptr;
        for (const auto& h : entry.Precedessors) {
            Widget* p = h.get();
            if (!active(p)) continue;
            if (!upCandidate || PositionOf(*p).y < PositionOf(*upCandidate).y) upCandidate = p;
        }
        NodeNeighbors nb;
        if (upCandidate && upCandidate->Successors.size() > 1) {
            std::vector<Widget*> row;
            for (const auto& h : upCandidate->Successors)
                if (Widget* s = h.get()) row.push_back(s);
            std::sort(row.begin(), row.end(), [](Widget* a, Widget* b) { return PositionOf(*a).x < PositionOf(*b).x; });
            const float x = PositionOf(w).x;
            // Takes the nearest active sibling on each side. For siblings at -300, 0 and 300, the
            // one at 300 gets 0 as its left neighbour and none on the right.
            for (Widget* s : row) {
                if (s == &w || !active(s)) continue;
                const float sx = PositionOf(*s).x;
                if (sx < x && (!nb.Left || sx > PositionOf(*nb.Left).x)) nb.Left = s;
                if (sx > x && (!nb.Right || sx < PositionOf(*nb.Right).x)) nb.Right = s;
            }
        } else if (w.Node()->NodeType == Node::Type::Choice && !w.Successors.empty()) {
            nb.Left = w.Successors.front().get();
            nb.Right = w.Successors.back().get();
        }
        if (!w.Successors.empty()) {
            for (const auto& h : w.Successors)
                if (active(h.get())) {
                    nb.Down = h.get();
                    break;
                }
            Widget* firstNext = w.Successors.front().get();
            if (firstNext && firstNext->Node()->NodeType == Node::Type::Decision) {
                // DetermineDecisionType reads the pending entries, so the decision's successors
                // must be queued before the call.
                addSuccessors(*firstNext);
                const DecisionType t = DetermineDecisionType(*firstNext->Node(), pending);
                Widget* pick = nullptr;
                for (const auto& h : firstNext->Successors) {
                    if (!active(h.get())) continue;
                    // GetPathOffsets leaves the last successor of these decisions on the main
                    // line, so Down takes the last active one. For the other types it takes the
                    // first active one.
                    if (t == DecisionType::ExtraScene || t == DecisionType::RouteEntry)
                        pick = h.get();
                    else if (!pick)
                        pick = h.get();
                }
                nb.Down = pick;
            }
        }
        nb.Up = upCandidate;
        // A parent that can't take the focus, such as one without a button, is replaced by the
        // first widget leading to it. This goes back a single step.
        if (nb.Up && (!nb.Up->Button || !nb.Up->Button->interactable())) {
            if (Widget* lead = FindPrecedessorOf(*nb.Up)) nb.Up = lead;
        }
        if (platform::Button* b = w.Button.get()) {
            auto& nav = b->navigation;
            nav.mode = platform::Selectable::Navigation::Mode::Explicit;
            nav.selectOnUp = buttonObject(nb.Up);
            nav.selectOnDown = buttonObject(nb.Down);
            nav.selectOnLeft = buttonObject(nb.Left);
            // With no sibling to the right, the focus leaves the chart for commonRouteButton.
            nav.selectOnRight = nb.Right ? buttonObject(nb.Right) : commonRouteButton.get();
        }
        if (w.Node()->NodeType != Node::Type::RouteEntry) addSuccessors(w);
        w.Neighbors = nb.GetAutoHideComponents();
    };
    visit(*rootWidget);
    // Bounded: each widget is visited once.
    while (!pending.empty()) {
        const std::size_t at = Smallest(pending);
        Widget* w = WidgetOf(pending[at].Node);
        // A widget may have been visited already as a Choice's option and then queued again by
        // another parent. Its entry is dropped, or the loop would find it again for ever; visit
        // removes the entry in the other case.
        if (!w || visited.contains(w)) {
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(at));
            continue;
        }
        visit(*w);
        // The options are visited right after their Choice, ahead of the pending order, as
        // BuildFlowchart does when it places them.
        if (w->Node()->NodeType == Node::Type::Choice)
            for (const auto& h : std::vector<platform::Handle<Widget>>(w->Successors))
                if (Widget* s = h.get()) visit(*s);
    }
}

}  // namespace bramble
