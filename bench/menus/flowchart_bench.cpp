// The route flowchart: reading and laying out a graph of 2,000 nodes, and one pad step between
// two node widgets (the move, the selection handler and its scroll check).

#include <benchmark/benchmark.h>

#include "fixtures/flowchart_builder.h"
#include "menus/ui_flowchart.h"
#include "platform/scene.h"
#include "platform/ui/event_system.h"
#include "script/flowchart_state.h"

namespace {

using namespace bramble;

struct Chart {
    Chart() {
        events = &scene.CreateObject("EventSystem").AddComponent<platform::EventSystem>();
        platform::GameObject& area = scene.CreateUIObject("UIArea");
        area.rectTransform()->SetSizeDelta(platform::Vector2(1920, 1080));
        platform::GameObject& screenObject = scene.CreateUIObject("Flowchart", &area);
        screen = &BuildFlowchartScreen(scene, screenObject);
        screen->definitionFile = "none.csv";
        bytes = fixtures::WriteFlowchart(fixtures::LargeFlowchart(2000));
    }
    void ReadAndLayOut() {
        UIFlowchart::ResetStatics();
        screen->ClearFlowchart();
        UIFlowchart::root = UIFlowchart::ReadGraph(bytes.data(), bytes.size());
        screen->fullFlowchart = UIFlowchart::root;
        UIFlowchart::ForEachDistinctNode(UIFlowchart::root, [](const UIFlowchart::NodePtr& n) { UIFlowchart::AllSeenNodes.Add(n); });
        screen->BuildFlowchart(UIFlowchart::root);
    }
    platform::Scene scene;
    platform::EventSystem* events = nullptr;
    FlowchartScreen* screen = nullptr;
    std::vector<std::uint8_t> bytes;
};

void BM_FlowchartReadAndLayout2000(benchmark::State& state) {
    Chart c;
    for (auto _ : state) {
        // The last layout's widgets go at the end of the frame; that is not timed here.
        state.PauseTiming();
        c.screen->ClearFlowchart();
        c.scene.DestroyPending();
        state.ResumeTiming();
        c.ReadAndLayOut();
        benchmark::DoNotOptimize(c.screen->PlacedWidgets().size());
    }
    UIFlowchart::ResetStatics();
}
BENCHMARK(BM_FlowchartReadAndLayout2000)->Unit(benchmark::kMillisecond);

void BM_FlowchartRead2000(benchmark::State& state) {
    const auto bytes = fixtures::WriteFlowchart(fixtures::LargeFlowchart(2000));
    for (auto _ : state) benchmark::DoNotOptimize(UIFlowchart::ReadGraph(bytes.data(), bytes.size()));
}
BENCHMARK(BM_FlowchartRead2000)->Unit(benchmark::kMillisecond);

void BM_FlowchartNavigationStep(benchmark::State& state) {
    Chart c;
    c.ReadAndLayOut();
    // Down from the root and back up, one step per iteration, deep in the chart.
    auto* from = c.screen->WidgetOf(UIFlowchart::FindNode(UIFlowchart::root, "n1000:"));
    c.events->SetSelectedGameObject(&from->gameObject());
    bool down = true;
    for (auto _ : state) {
        c.events->Navigate(down ? platform::MoveDirection::Down : platform::MoveDirection::Up);
        down = !down;
        benchmark::DoNotOptimize(c.events->currentSelectedGameObject());
    }
    UIFlowchart::ResetStatics();
}
BENCHMARK(BM_FlowchartNavigationStep)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
