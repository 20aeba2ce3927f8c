#pragma once

// The flowchart screen: one route of the story graph laid out as a vertical tree of node widgets
// in a scroll view (arrows between reached nodes, a line where a chapter begins), or the overview
// of the entered routes; route buttons, pad shoulders and Page Up / Page Down switch routes; pad
// and keys move between nodes along an explicit navigation; a reached node can be jumped to.
// The graph and the reader's state are the model of UIFlowchart, which this screen extends.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "menus/flowchart_node.h"
#include "platform/handle.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/scroll_rect.h"
#include "script/flowchart_state.h"
#include "core/error.h"
#include "ui/scroll_helpers.h"
#include "ui/ui_define.h"

namespace bramble {

class UIFlow;

class FlowchartScreen : public platform::Component, public UIFlowchart {
public:
    using Node = UIFlowchart::Node;
    using NodePtr = UIFlowchart::NodePtr;
    using Widget = Flowchart::FlowchartNode;

    // A node waiting to be placed and the placed widgets that lead to it.
    struct PrecedessorNodeList {
        NodePtr Node;
        std::vector<platform::Handle<Widget>> Precedessors;
        NodePtr PrecedessorNode;
        bool ForceCenter = false;
        bool ChangesChapter = false;
        // The lowest (smallest) y of the predecessors, truncated; 0 without any.
        std::int32_t LowestPrecedessor() const;
        // Smaller comes first: chapter, then fewer predecessors, then decisions, then the lowest
        // predecessor.
        int CompareTo(const PrecedessorNodeList& other) const;
    };
    enum class DecisionType : std::int32_t { Continuation = 0, ExtraScene = 1, RouteEntry = 2, Branch = 3 };

    struct NodeNeighbors {
        Widget* Down = nullptr;
        Widget* Left = nullptr;
        Widget* Right = nullptr;
        Widget* Up = nullptr;
        std::vector<platform::Handle<ScrollViewAutoHide>> GetAutoHideComponents() const;
    };

    // Layout constants (reference pixels, y up).
    static constexpr float kStep = 175.0f;
    static constexpr float kChapterStep = 350.0f;
    static constexpr float kSibling = 450.0f;
    static constexpr float kOverviewEntryX = -600.0f;
    static constexpr float kOverviewNodeX = -300.0f;
    static constexpr float kOverviewRow = 100.0f;
    static constexpr float kSeparatorRise = 20.0f;

    FlowchartScreen();
    ~FlowchartScreen() override;
    FlowchartScreen(const FlowchartScreen&) = delete;

    // --- Scene-set parts ---
    std::vector<std::pair<Node::Type, platform::Handle<platform::GameObject>>> NodeTemplates;
    platform::Handle<platform::RectTransform> FlowchartArea;
    platform::Handle<platform::GameObject> arrowTemplate;
    platform::Handle<platform::GameObject> chapterLineTemplate;
    platform::Handle<platform::GameObject> routeSeparatorTemplate;
    platform::Handle<platform::ScrollRect> scrollRect;
    platform::Handle<ScrollViewOptimizer> optimizer;
    platform::Handle<platform::GameObject> commonRouteButton;
    UIFlow* flow = nullptr;
    // Template pictures taken from the definition's image labels when it is read.
    std::vector<std::pair<platform::Handle<platform::Image>, std::string>> templateSprites;
    // The definition file read by InitUI.
    std::string definitionFile = "flowchart.csv";

    // --- Screen state ---
    platform::Handle<Flowchart::OptionNode> SelectedNode;
    platform::Handle<platform::GameObject> SelectResetTarget;
    std::unique_ptr<UIDefine> uid;
    std::vector<UIDefine::UIElement*> routeButtons;
    UIDefine::UIElement* backButton = nullptr;
    UIDefine::UIElement* titleScreenButton = nullptr;
    UIDefine::UIElement* backlogButton = nullptr;

    // What opens the scene-jump prompt and reads its answer (1 yes) once it closed; until the
    // screen stack has confirm prompts, a jump is not asked about.
    static inline std::function<bool(std::string_view prompt)> openConfirm;
    static inline std::function<std::int32_t()> confirmRetVal;
    // Keys pressed this frame, by name ("PageUp", "PageDown"); unset reads none.
    static inline std::function<bool(std::string_view key)> keyPressed;

    // Opens the screen over the one in front (a snapshot cross-fade), the way the screen stack's
    // openers do.
    static void Open(UIFlow& flow);

    // --- Layout ---
    void BuildFlowchart(const NodePtr& root);
    void BuildOverview();
    void ClearFlowchart();
    static std::vector<float> GetPathOffsets(DecisionType type, std::size_t paths);
    DecisionType DetermineDecisionType(const Node& decision, const std::vector<PrecedessorNodeList>& pending) const;
    float GetTotalFlowchartHeight(float lowestY) const;
    Widget* FindPrecedessorOf(const Widget& widget) const;
    std::vector<Widget*> FindAllPrecedessorsOf(const Widget& widget) const;
    // The widget placed for a graph node, or nullptr.
    Widget* WidgetOf(const NodePtr& node) const;
    const std::vector<platform::Handle<Widget>>& PlacedWidgets() const { return placed_; }

    // --- Screen ---
    void InitUI();
    void ShowCurrentPosition();
    void ActivateRightBackButton();
    std::int32_t ShownRouteNumber() const { return shownRouteNumber; }
    void SetShownRouteNumber(std::int32_t route);
    void OpenRoute(std::int32_t route);
    void PrevRoute();
    void NextRoute();
    void Back();
    void ReinitUI();
    std::shared_ptr<platform::Sprite> GetRouteButtonSprite(std::string_view imageId) const;
    float GetPosition(const Widget& widget) const;
    void ScrollTo(float position);
    void ScrollSmoothlyTo(const Widget& widget);
    bool IsFullyVisible(const Widget& widget) const;
    bool OptionCanBeSelected(const Widget& option) const;
    void EnableReachableNodes(const NodePtr& root);
    void EnableFutureReachableNodes(Widget* widget);
    void SetupNavigation(const NodePtr& root);
    // Selects an object through the event system.
    static void Select(platform::GameObject* object);
    // The flowchart is the screen in front (route switching waits while a prompt is open).
    bool IsTopScreen() const;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

protected:
    void RefreshShown() override;

private:
    Widget& GenerateNode(PrecedessorNodeList entry, float siblingOffset, float y, std::vector<PrecedessorNodeList>& pending);
    void GenerateNodeWrapper(std::size_t entryIndex, std::vector<PrecedessorNodeList>& pending, float siblingOffset,
                             float& lowestY, std::vector<std::int32_t>& chapters);
    void GenerateChapterLine(std::int32_t chapter, float y);
    void GenerateOverviewNode(const NodePtr& node, float x, float y, bool select);
    void AddToPrecedessors(const NodePtr& node, Widget& widget, std::vector<PrecedessorNodeList>& pending);
    float DetermineX(const PrecedessorNodeList& entry, float siblingOffset) const;
    bool CanBeEnteredViaNonSuccessor(const Node& decision, const NodePtr& successor,
                                     const std::vector<PrecedessorNodeList>& pending) const;
    void CreateArrow(const platform::RectTransform& from, const platform::RectTransform& to);
    platform::GameObject* TemplateOf(Node::Type type) const;
    Widget& MakeWidget(const NodePtr& node, platform::Vector2 position);
    void OnNodeReached(const NodePtr& node);
    void OnNodeLeft(const NodePtr& node);
    void Ensure();

    std::unordered_map<const Node*, platform::Handle<Widget>> flowchart_;
    std::vector<platform::Handle<Widget>> placed_;
    std::unordered_map<const Widget*, std::vector<platform::Handle<Widget>>> precedessors_;
    // The overview's stand-in entry of the common route (its successor is the root).
    NodePtr overviewCommonEntry_;
    platform::Handle<platform::RectTransform> arrowArea_;
    bool initialised_ = false;
    std::size_t addedId_ = 0, removedId_ = 0;
};

// Builds the flowchart screen's parts under its screen object (scroll view, area, arrow area,
// node, arrow, chapter line and separator templates) and adds the screen component.
FlowchartScreen& BuildFlowchartScreen(platform::Scene& scene, platform::GameObject& screen);

}  // namespace bramble
