// The input pass of one frame in the game: the bound keys, the pad's debounce, the text window's
// pad, keys, wheel and swipe watcher, and the interface's pointer dispatch over the window's
// buttons.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/hjson/hjson.h"
#include "platform/input_state.h"
#include "platform/widgets.h"
#include "prefs/preferences.h"
#include "screens/adv_scene.h"
#include "ui/input_manager.h"
#include "ui/pad_map.h"

namespace {

using bramble::testing::AdvScene;
namespace platform = bramble::platform;

void BM_InputPassOfAFrame(benchmark::State& state) {
    AdvScene s;
    AdvScene::Language(0);
    // The window's buttons: a row of plain buttons and the fold-out menu's column.
    for (int i = 0; i < 22; ++i) {
        platform::GameObject& b = s.scene.CreateUIObject("button" + std::to_string(i), s.canvas);
        b.rectTransform()->SetSizeDelta(platform::Vector2(120, 44));
        b.rectTransform()->SetAnchoredPosition(platform::Vector2(-800.0f + 70.0f * static_cast<float>(i), -500.0f));
        auto& image = b.AddComponent<platform::Image>();
        b.AddComponent<platform::Button>().SetTargetGraphic(&image);
    }
    bramble::InputManager& keys = s.scene.CreateObject("Input").AddComponent<bramble::InputManager>();
    bramble::InputManager::LoadKeyBindings(
        platform::hjson::Parse(std::string(bramble::Preferences::kDefaultText)).at("keyBindings"));
    platform::InputState input;
    bramble::InputManager::SetInput(&input);
    bramble::PadMap::Init();
    bool padDown = false;
    bramble::PadMap::SetJoystickSource([&padDown](std::int32_t n) { return padDown && n == 5; });
    s.flow->Start();
    s.flow->OpenGame();
    s.adv->ShowText("A line on the window.", "Tomas");
    s.adv->FinishReveal();
    s.events->SetScreenSize(platform::Vector2(1920, 1080));
    int frame = 0;
    for (auto _ : state) {
        input.BeginFrame();
        // A slow drag across the window, a key that is not bound, the pad's RB pressed now and then.
        const float x = 400.0f + static_cast<float>(frame % 600);
        input.PointerMoved(platform::Vector2(x, 200.0f));
        if (frame % 120 == 0) input.ButtonDown(0);
        if (frame % 120 == 60) input.ButtonUp(0);
        input.KeyDown("A");
        input.KeyUp("A");
        padDown = frame % 30 < 15;
        s.events->SetPointer(input.mousePosition(), input.GetMouseButton(0));
        s.events->Process();
        keys.Update();
        bramble::PadMap::Update();
        s.adv->FrameProcesses();
        ++frame;
    }
    bramble::InputManager::SetInput(nullptr);
    bramble::PadMap::ResetForTests();
}
BENCHMARK(BM_InputPassOfAFrame);

}  // namespace
