// The flowchart screen over the sample's graph, drawn by the OpenGL device: the common route's
// nodes and arrows are where the layout puts them, in the pictures bramble-flowchart draws, and a
// node the reader has not reached leaves the background showing.

#include <gtest/gtest.h>

#include <cmath>

#include "backends/gl/gl_device.h"
#include "engine/engine_main.h"
#include "engine/scene_builder.h"
#include "menus/ui_flowchart.h"
#include "script/flowchart_state.h"
#include "support/sample_gl_session.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

using test_support::ExpectNear;
using test_support::Of;
using test_support::Rgb;

class FlowchartPixels : public test_support::SampleGlTest {
protected:
    FlowchartPixels() : SampleGlTest(960, 540, "flowchart_pixels") {}
};

TEST_F(FlowchartPixels, TheCommonRouteOfTheSample) {
    // The title once the late packages are open; the reader's state as a stored FLOW text of a
    // reader who chose the sunflowers.
    ASSERT_TRUE(StepUntil([&] { return session_->engine().lateLoadDone(); })) << session_->message();
    UIFlowchart::ImportData(
        "prologue: trays: evening: seeds: sunflowers: sunflower_route:\n"
        "prologue: trays: evening: seeds: sunflowers: sunflower_route:\n011");
    UIFlow& flow = *session_->objects().uiflow;
    FlowchartScreen::Open(flow);
    ASSERT_FALSE(session_->Step().has_value());
    FlowchartScreen& screen = *flow.flowchart->GetComponent<FlowchartScreen>();
    screen.OpenRoute(0);
    // Past the 150 ms cross-fade of the opening.
    for (int i = 0; i < 30; ++i) ASSERT_FALSE(session_->Step().has_value());
    ASSERT_NEAR(screen.scrollRect->verticalNormalizedPosition(), 1.0f, 1e-4);
    device_->RenderFrame(session_->scene());

    // The flowchart area's top centre: the scroll view (1400 x 960) sits 100 right of the
    // frame's centre, its top 60 below the frame's top.
    const float cx = 960.0f + 100.0f, top = 60.0f;
    const Rgb scene = Of(236, 232, 220), option = Of(200, 220, 236), arrow = Of(250, 250, 240), bg = Of(28, 44, 36);
    // Inside a node, left of its text: node (x, y) is its top centre.
    const auto inside = [&](float x, float y) { return At(cx + x - 150.0f, top - y + 15.0f); };
    ExpectNear(inside(0, -175), scene, "prologue");
    ExpectNear(inside(0, -525), scene, "evening");
    ExpectNear(inside(-225, -875), option, "sunflowers");
    ExpectNear(inside(225, -875), bg, "beans, not reached");
    ExpectNear(At(300.0f, 300.0f), bg, "background left of the chart");
    // The arrow from the prologue's bottom (y -285) to the trays' top (y -350).
    ExpectNear(At(cx, top + 318.0f), arrow, "arrow");
    ExpectNear(At(cx + 30.0f, top + 318.0f), bg, "beside the arrow");
}

}  // namespace
}  // namespace bramble
