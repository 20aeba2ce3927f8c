#pragma once

// The widgets of the flowchart screen: one per placed graph node (its text, its enabled state, its
// neighbours kept visible while selected, its enter action) and the chapter lines.

#include <memory>
#include <vector>

#include "platform/handle.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/task.h"
#include "platform/ui/pointer_events.h"
#include "platform/widgets.h"
#include "script/flowchart_state.h"
#include "ui/scroll_helpers.h"

namespace bramble {

class FlowchartScreen;

namespace Flowchart {

class FlowchartNode : public platform::Component, public platform::ISelectHandler {
public:
    FlowchartNode() = default;
    FlowchartNode(const FlowchartNode& other);
    ~FlowchartNode() override;

    FlowchartScreen* Flowchart = nullptr;
    std::vector<platform::Handle<FlowchartNode>> Successors;
    platform::Handle<platform::Text> Text;
    platform::Handle<platform::Image> Image;
    platform::Handle<platform::Button> Button;
    platform::Handle<ScrollViewAutoHide> AutoHide;
    platform::Handle<platform::GameObject> SelectedBorder;
    UIFlowchart::NodePtr Precedessor;
    std::vector<platform::Handle<ScrollViewAutoHide>> Neighbors;

    static const platform::Color s_disabledColor;
    // The widget selected last; it reads null once that widget is gone.
    static platform::Handle<FlowchartNode> s_previousSelectedNode;

    const UIFlowchart::NodePtr& Node() const { return m_node; }
    // Stores the node, shows its text and names the object after its English text.
    void SetNode(UIFlowchart::NodePtr node);
    bool Disabled() const { return m_disabled; }
    void SetDisabled(bool disabled);
    // Not disabled, or an option, or reached through a decision.
    bool Selectable() const;

    // The selection handler.
    void OnSelect() override;
    virtual bool AllowEnterAction() const { return !m_disabled; }
    void Start() override;
    virtual void SetText();
    // The widget's button action.
    virtual void OnEnter();
    virtual void Jump();
    void Deselect();
    void UpdateNavigationPrecedessor();

    void OnCloned(const platform::CloneMap& map) override;

protected:
    // Asks the scene-jump prompt and jumps on yes; otherwise selects this widget again. Dropped
    // with the widget.
    platform::Task ConfirmJump();
    void ApplyDisabledLook();

    UIFlowchart::NodePtr m_node;
    bool m_disabled = true;
};

class OptionNode final : public FlowchartNode {
public:
    OptionNode() = default;
    OptionNode(const OptionNode& other) = default;
    bool AllowEnterAction() const override;
    void OnEnter() override;
    void Select();
};

class RouteEntry final : public FlowchartNode {
public:
    RouteEntry() = default;
    RouteEntry(const RouteEntry& other) = default;
    bool AllowEnterAction() const override { return true; }
    void SetText() override;
    void Jump() override;
};

class DecisionNode final : public FlowchartNode {
public:
    DecisionNode() = default;
    DecisionNode(const DecisionNode& other) = default;
    void SetText() override {}
};

class ChapterLine final : public platform::Component {
public:
    ChapterLine() = default;
    ChapterLine(const ChapterLine& other) = default;
    platform::Handle<platform::Text> Text;
    // "CHAPTER " and the number, as the text and the object's name.
    void SetChapter(std::int32_t chapter);
    void OnCloned(const platform::CloneMap& map) override;
};

}  // namespace Flowchart
}  // namespace bramble
