/*
 * Runs the flowchart's widgets: what happens when one is selected, entered, enabled or copied.
 * Selecting moves the scroll locks from the last widget's neighbours to the new one's; entering
 * checks permission, plays a sound and calls Jump, which for most widgets asks for confirmation in
 * a task before the screen jumps. Options put a selecting step before the jump, and route entries
 * rebuild the chart instead. The widgets share the static handle to the last selected one and
 * reach the screen through their Flowchart pointer, which has to be set first.
 */
#include "menus/flowchart_node.h"

#include <algorithm>

#include "menus/ui_flowchart.h"
#include "platform/ui/event_system.h"
#include "ui/scroll_helpers.h"
#include "ui/ui_flow.h"

namespace bramble::Flowchart {

const platform::Color FlowchartNode::s_disabledColor{1.0f, 1.0f, 1.0f, 0.5f};
platform::Handle<FlowchartNode> FlowchartNode::s_previousSelectedNode;

// The graph links and the node are left out on purpose of copying a template: the copy starts with
// no Successors, Neighbors, Precedessor or m_node. The part handles still name the source's parts
// until OnCloned runs.
FlowchartNode::FlowchartNode(const FlowchartNode& other)
    : platform::Component(other),
      Flowchart(other.Flowchart),
      Text(other.Text),
      Image(other.Image),
      Button(other.Button),
      AutoHide(other.AutoHide),
      SelectedBorder(other.SelectedBorder),
      m_disabled(other.m_disabled) {}

FlowchartNode::~FlowchartNode() = default;

// Redirects the copied handles to the clone's own parts; otherwise setting the clone's text or
// colour would change the source. A new part handle needs a line here and in the copy constructor.
void FlowchartNode::OnCloned(const platform::CloneMap& map) {
    Text = map.Map(Text);
    Image = map.Map(Image);
    Button = map.Map(Button);
    AutoHide = map.Map(AutoHide);
    SelectedBorder = map.Map(SelectedBorder);
}

void FlowchartNode::SetNode(UIFlowchart::NodePtr node) {
    m_node = std::move(node);
    SetText();
    if (m_node) gameObject().SetName(m_node->NodeText.English);
}

void FlowchartNode::ApplyDisabledLook() {
    // The colour follows m_disabled but the button follows Selectable(), so a disabled option
    // looks faded and can still be selected.
    if (platform::Image* image = Image.get()) image->color = m_disabled ? s_disabledColor : platform::Color::white();
    if (platform::Button* button = Button.get()) button->SetInteractable(Selectable());
}

void FlowchartNode::SetDisabled(bool disabled) {
    m_disabled = disabled;
    ApplyDisabledLook();
    // A Continued node picks its upward neighbour among the enabled predecessors, so a change here
    // can alter that choice. This must come after m_disabled is set, because the search reads it.
    if (Successors.size() == 1) {
        FlowchartNode* next = Successors.front().get();
        if (next && next->m_node && next->m_node->NodeType == UIFlowchart::Node::Type::Continued)
            next->UpdateNavigationPrecedessor();
    }
}

bool FlowchartNode::Selectable() const {
    if (!m_disabled) return true;
    if (m_node && m_node->NodeType == UIFlowchart::Node::Type::Option) return true;
    return Precedessor && Precedessor->NodeType == UIFlowchart::Node::Type::Decision;
}

void FlowchartNode::Start() {
    if (m_disabled) ApplyDisabledLook();
}

void FlowchartNode::SetText() {
    if (platform::Text* text = Text.get(); text && m_node) text->SetText(m_node->NodeText.Get());
}

void FlowchartNode::OnSelect() {
    if (!Selectable()) {
        // A refused selection offers the screen the previous widget to go back to and leaves the
        // locks and s_previousSelectedNode as they were.
        if (Flowchart) {
            FlowchartNode* previous = s_previousSelectedNode.get();
            Flowchart->SelectResetTarget = previous ? &previous->gameObject() : nullptr;
        }
        return;
    }
    if (Flowchart && Flowchart->flow) Flowchart->flow->Sfx("sel1");
    // Release comes before locking: an area that neighbours both the old and the new widget has to
    // end with the lock call.
    if (FlowchartNode* previous = s_previousSelectedNode.get())
        for (const auto& n : previous->Neighbors)
            if (ScrollViewAutoHide* h = n.get()) h->Unlock();
    for (const auto& n : Neighbors)
        if (ScrollViewAutoHide* h = n.get()) h->LockToEnabled();
    s_previousSelectedNode = this;
    if (Flowchart && !Flowchart->IsFullyVisible(*this)) Flowchart->ScrollSmoothlyTo(*this);
}

void FlowchartNode::OnEnter() {
    if (!AllowEnterAction()) return;
    if (Flowchart && Flowchart->flow) Flowchart->flow->Sfx("ok1");
    Jump();
}

void FlowchartNode::Jump() { StartTask(ConfirmJump()); }

platform::Task FlowchartNode::ConfirmJump() {
    // Starts as yes, so the jump goes ahead unasked when no confirm dialog is set or it doesn't
    // open.
    std::int32_t answer = 1;
    // The prompt is asked through the screen stack's confirm dialog where there is one.
    if (FlowchartScreen::openConfirm && FlowchartScreen::openConfirm("dialog_sceanjump")) {
        UIFlow* f = Flowchart ? Flowchart->flow : nullptr;
        // The answer is read only once the dialog has closed. Without a flow or a dialog object
        // the wait ends at once, and without confirmRetVal the answer is -1, which counts as no.
        co_await platform::WaitWhile([f] { return f && f->sysConfirm && f->sysConfirm->activeSelf(); });
        answer = FlowchartScreen::confirmRetVal ? FlowchartScreen::confirmRetVal() : -1;
    }
    if (answer == 1 && Flowchart) {
        Flowchart->JumpTo(m_node);
    } else {
        FlowchartScreen::Select(&gameObject());
    }
}

void FlowchartNode::Deselect() {
    if (platform::GameObject* border = SelectedBorder.get()) border->SetActive(false);
}

void FlowchartNode::UpdateNavigationPrecedessor() {
    if (!Flowchart) return;
    FlowchartNode* lowest = nullptr;
    for (FlowchartNode* p : Flowchart->FindAllPrecedessorsOf(*this)) {
        if (p->Disabled() || !p->gameObject().activeInHierarchy()) continue;
        // Anchored y grows more negative downward, so of predecessors at -200 and -450 the one at
        // -450 is taken; on a tie the first found stays.
        if (!lowest || p->gameObject().rectTransform()->anchoredPosition().y <
                           lowest->gameObject().rectTransform()->anchoredPosition().y)
            lowest = p;
    }
    if (!lowest) return;
    if (platform::Button* button = Button.get()) {
        button->navigation.mode = platform::Selectable::Navigation::Mode::Explicit;
        button->navigation.selectOnUp = lowest->Button ? &lowest->Button->gameObject() : nullptr;
    }
    // This method can run again whenever a predecessor's state changes, so the area is added only
    // if it isn't listed yet. Areas from earlier runs stay in the list.
    if (lowest->AutoHide && std::none_of(Neighbors.begin(), Neighbors.end(),
                                         [&](const auto& h) { return h.get() == lowest->AutoHide.get(); }))
        Neighbors.push_back(lowest->AutoHide);
}

// --- Options ---

bool OptionNode::AllowEnterAction() const { return Flowchart && Flowchart->OptionCanBeSelected(*this); }

void OptionNode::OnEnter() {
    if (!AllowEnterAction()) return;
    if (Flowchart && Flowchart->flow) Flowchart->flow->Sfx("ok1");
    // The first enter selects the option and adjusts the path; entering it again while it is still
    // the selected one jumps.
    if (!Flowchart || Flowchart->SelectedNode.get() != this)
        Select();
    else
        Jump();
}

void OptionNode::Select() {
    if (!Flowchart) return;
    Flowchart->AdjustPath(m_node);
    if (platform::GameObject* border = SelectedBorder.get()) border->SetActive(true);
    // Without the comparison, selecting the same option twice would switch off the border shown
    // just above.
    if (OptionNode* previous = Flowchart->SelectedNode.get(); previous && previous != this) previous->Deselect();
    Flowchart->SelectedNode = this;
}

// --- Route entries ---

void RouteEntry::SetText() {
    if (!Flowchart || !m_node) return;
    // A negative number becomes a huge unsigned one, so the single upper bound check rejects it
    // too.
    const auto route = static_cast<std::size_t>(m_node->RouteNumber);
    if (route >= Flowchart->RouteNames.size()) return;
    const std::string id = "bt" + Flowchart->RouteNames[route];
    if (platform::Image* image = Image.get()) {
        if (auto sprite = Flowchart->GetRouteButtonSprite(id)) image->sprite = std::move(sprite);
    }
    if (platform::Button* button = Button.get()) {
        auto on = Flowchart->GetRouteButtonSprite(id + "_on");
        button->spriteState.highlightedSprite = on;
        button->spriteState.selectedSprite = on;
        button->spriteState.pressedSprite = nullptr;
        button->spriteState.disabledSprite = nullptr;
    }
}

// Goes without a confirmation, since only the chart changes: the shown route is set first, then
// the chart is rebuilt from the entry's first successor.
void RouteEntry::Jump() {
    if (!Flowchart || !m_node || m_node->Successors.empty()) return;
    Flowchart->SetShownRouteNumber(m_node->RouteNumber);
    Flowchart->BuildFlowchart(m_node->Successors.front());
}

// --- Chapter lines ---

void ChapterLine::SetChapter(std::int32_t chapter) {
    const std::string name = "CHAPTER " + std::to_string(chapter);
    if (platform::Text* text = Text.get()) text->SetText(name);
    gameObject().SetName(name);
}

void ChapterLine::OnCloned(const platform::CloneMap& map) { Text = map.Map(Text); }

}  // namespace bramble::Flowchart
