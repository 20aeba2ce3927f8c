// Services of the engine around the story: the fade at the end of a story, the notices of the
// app, the flowchart texts the save files take, and what the late start-up reads.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/engine_main.h"
#include "engine_harness.h"
#include "media/audio/audio_channel.h"
#include "media/image/image_composite.h"
#include "media/image/imaging.h"
#include "script/flowchart_state.h"
#include "ops/script_ops.h"
#include "script/script_bramble.h"

namespace bramble {
namespace {

using testing::EngineHarness;
using testing::GameWithMain;

TEST(EngineServices, FadeAllEndsEverySoundEffectSlotAndTheMusic) {
    EngineHarness h(GameWithMain("【A】one\n"));
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    // A looping effect on the fourth slot (as the looping stream command leaves it) must end with
    // the story like the other three.
    const std::int32_t ended[] = {0, 12, 13, 14, 15};
    for (std::int32_t ch : ended) e.achannels[ch]->SetMeta("sound");
    e.achannels[11]->SetMeta("system sound");
    e.FadeAll(0);
    for (std::int32_t ch : ended) {
        SCOPED_TRACE(ch);
        EXPECT_FALSE(e.achannels[ch]->targetActive);
    }
    // The system channel is not part of the story's sound.
    EXPECT_TRUE(e.achannels[11]->targetActive);

    // Slot -2 addresses the system channel; ":v" without a fade time stops the sound too.
    e.ops->Op_sfx(std::string(":v"), -2, 0.5f, 0.0f, 0, false, 0, 0, 1.0f);
    EXPECT_FALSE(e.achannels[11]->targetActive);
}

TEST(EngineServices, LowMemoryFreesTheCompositePool) {
    EngineHarness h(GameWithMain("【A】one\n"));
    h.Create();
    ASSERT_TRUE(h.StartNewGame());
    const std::int32_t before = CompositeTexturePool::clearCount();
    h.appServices->NotifyPause(true);  // an autosave attempt that writes nothing yet
    h.appServices->NotifyPause(false);
    EXPECT_EQ(CompositeTexturePool::clearCount(), before);
    h.appServices->NotifyLowMemory();
    EXPECT_EQ(CompositeTexturePool::clearCount(), before + 1);
}

TEST(EngineServices, FlowchartTextsForTheSaveFiles) {
    EngineHarness h(GameWithMain("【A】one\n"));
    EngineMain& e = h.Create();
    auto node = [](std::string label) {
        auto n = std::make_shared<UIFlowchart::Node>();
        n->Label = std::move(label);
        return n;
    };
    const auto root = node("");  // the root may have no label of its own
    const auto a = node("a1");
    const auto b = node("b2");
    UIFlowchart::AllSeenNodes.Add(root);
    UIFlowchart::AllSeenNodes.Add(b);
    UIFlowchart::AllSeenNodes.Add(a);
    UIFlowchart::CurrentPath.Add(root);
    UIFlowchart::CurrentPath.Add(a);
    UIFlowchart::MarkRouteSeen(0);
    UIFlowchart::MarkRouteSeen(3);
    UIFlowchart::MarkRouteSeen(31);
    EXPECT_EQ(e.ExportFlowchartPath(), " a1");
    EXPECT_EQ(e.ExportFlowchartData(), " b2 a1\n a1\n1001000000000000000000000000000" "1");
}

TEST(EngineServices, ANewStoryStartsItsPathAtTheRoot) {
    EngineHarness h(GameWithMain("start:\n【A】one\n"));
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.ReachTitle());
    auto node = [](std::string label) {
        auto n = std::make_shared<UIFlowchart::Node>();
        n->Label = std::move(label);
        return n;
    };
    const auto first = node("start:");  // a node names its label line
    UIFlowchart::root = node("");
    UIFlowchart::root->Successors.push_back(first);
    UIFlowchart::CurrentPath.Add(node("left over from the last story"));
    e.NewGame();
    // The root, then the node of the label the story has reached.
    ASSERT_EQ(UIFlowchart::CurrentPath.Count(), 2u);
    EXPECT_EQ(UIFlowchart::CurrentPath[0], UIFlowchart::root);
    EXPECT_EQ(UIFlowchart::CurrentPath[1], first);
    EXPECT_EQ(e.ExportFlowchartPath(), " start:");
    // Read back, the path text gives the same path.
    e.ImportFlowchartPath(" start:");
    EXPECT_EQ(e.ExportFlowchartPath(), " start:");
    EXPECT_EQ(UIFlowchart::CurrentPath.Count(), 2u);
}

TEST(EngineServices, LateStartupReadsTheMultiplyLayers) {
    auto game = GameWithMain("【A】one\n");
    game.Bundled("sprites.dat", "fgimage/multiplylayers.txt", "shadow1\n\nshadow2\n");
    EngineHarness h(game);
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    EXPECT_EQ(e.imaging->multiplylayers, (std::set<std::string, std::less<>>{"shadow1", "shadow2"}));
    EXPECT_EQ(e.imaging->GetLayerMode("shadow2"), ImageData::Mode::Multiply);
    EXPECT_EQ(e.imaging->GetLayerMode("face"), ImageData::Mode::Normal);
}


TEST(EngineServices, LoadLateTakesNoArgument) {
    {
        EngineHarness h(GameWithMain("【A】one\n"));
        EngineMain& e = h.Create();
        h.Frames(1);
        // The late start-up holds a boost of its own until the next plain command.
        EXPECT_TRUE(e.lateLoadStarted());
        EXPECT_TRUE(e.actscr->lateinitboost.activated());
    }
    {
        auto game = GameWithMain("【A】one\n");
        game.System("scripts/logo.bs5", "@LoadLate now\n");
        EngineHarness h(game);
        EngineMain& e = h.Create();
        h.Frames(30);
        EXPECT_FALSE(e.lateLoadStarted());
        EXPECT_FALSE(e.actscr->lateinitboost.activated());
    }
}

}  // namespace
}  // namespace bramble
