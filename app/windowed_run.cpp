#include "backends/curl/curl_http_client.h"
#include "windowed_run.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "backends/gl/gl_device.h"
#include "backends/sdl/sdl_app_services.h"
#include "backends/sdl/sdl_audio_device.h"
#include "backends/sdl/sdl_pad.h"
#include "backends/sdl/sdl_window.h"
#include "menus/ui_flowchart.h"
#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "platform/device_performance.h"
#include "platform/input_state.h"
#include "platform/platform_services.h"
#include "platform/render_device.h"
#include "platform/ui/event_system.h"
#include "screens/ui_adv.h"
#include "ui/input_manager.h"
#include "ui/pad_map.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

using Clock = std::chrono::steady_clock;

static_assert(sdl::SdlPad::kFirstExtra == PadMap::kDpadUp, "the pad's d-pad and triggers follow the pad map's numbers");

// The choice number of a key "1".."9" or "Keypad 1".."Keypad 9", else 0.
int ChoiceKey(const std::string& key) {
    const std::string digit = key.rfind("Keypad ", 0) == 0 ? key.substr(7) : key;
    if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') return digit[0] - '0';
    return 0;
}

// The pointer and wheel of this frame, for the interface's event system (its buttons and
// scroll views), before the frame runs.
void FeedEventSystem(const SceneObjects& objects, const platform::InputState& input, platform::Vector2 screen) {
    platform::EventSystem* events = objects.eventSystem;
    if (!events) return;
    events->SetScreenSize(screen);
    events->SetPointer(input.mousePosition(), input.GetMouseButton(0));
    if (input.GetMouseButtonDown(0) && !input.GetMouseButton(0)) events->AddTap();
    if (input.wheelDelta() != 0.0f) events->AddScroll(input.wheelDelta());
}

// The choice keys of this frame (before the frame runs); the bound keys act through the input manager.
void ReaderKeys(HeadlessSession& session, const platform::InputState& input) {
    UIAdv& adv = *session.objects().advmain;
    const bool choosing = adv.hasChoice() && adv.choice().active();
    for (const platform::InputEvent& e : input.events()) {
        if (e.kind != platform::InputEvent::Kind::KeyReleased) continue;
        if (const int n = ChoiceKey(e.key); choosing && n > 0) {
            adv.choice().NumberKey(n);
            return;
        }
    }
}

// A click the interface did not take (after the frame ran its pointer events) while the text window
// is hidden: the game view's click.
void ReaderClicks(HeadlessSession& session, const platform::InputState& input) {
    const SceneObjects& objects = session.objects();
    UIAdv& adv = *objects.advmain;
    if (objects.uiflow->mode != UIFlow::RunState::game || (adv.hasChoice() && adv.choice().active())) return;
    if (objects.eventSystem && objects.eventSystem->pressUsed()) return;
    for (const platform::InputEvent& e : input.events()) {
        if (e.kind != platform::InputEvent::Kind::ButtonReleased) continue;
        EngineMain& engine = session.engine();
        // On the shown text window the window's own swipe watcher turns a press into a click.
        if (!(adv.advcanvas() && adv.advcanvas()->activeInHierarchy())) {
            PointerClick click;
            click.button = e.button;
            engine.ClickADV(click);
        }
    }
}

}  // namespace

int RunWindowed(const RunOptions& options, std::ostream& out, std::ostream& err) {
    std::unique_ptr<sdl::SdlWindow> window;
    try {
        CheckGameFolder(options);  // before a window opens for nothing
        window = std::make_unique<sdl::SdlWindow>(sdl::WindowOptions{});
    } catch (const sdl::NoDisplay& e) {
        err << "bramble: " << e.what() << "; use --headless to play without a window\n";
        return kExitError;
    } catch (const std::exception& e) {
        err << "bramble: " << e.what() << '\n';
        return kExitError;
    }
    platform::RenderDevice::SetCurrent(&window->device());
    // Sound on SDL's output; with the dummy driver or none the run is silent (said once).
    const std::unique_ptr<sdl::SdlAudioDevice> audio = sdl::SdlAudioDevice::Open();
    if (!audio) err << "bramble: " << sdl::SdlAudioDevice::WhySilent() << '\n';

    int code = kExitError;
    std::string message;
    std::int64_t framesAtEnd = 0;
    const auto started = Clock::now();
    try {
        auto app = std::make_unique<sdl::SdlAppServices>(MakeRunAppServices(options), *window);
        sdl::SdlAppServices* appPtr = app.get();
        window->onQuitRequest = [appPtr] { appPtr->RequestQuit(); };
        window->onPause = [appPtr](bool paused) { appPtr->NotifyPause(paused); };
        SessionDevices devices;
        devices.services = std::make_unique<platform::PlatformServices>(std::move(app),
                                                                        std::make_unique<platform::DevicePerformance>());
        platform::InputState& input = window->input();
        InputManager::SetInput(&input);
        struct InputReset {
            ~InputReset() {
                InputManager::SetInput(nullptr);
                PadMap::SetJoystickSource(nullptr);
                PadMap::SetAxisSource(nullptr);
            }
        } inputReset;
        auto pad = std::make_shared<sdl::SdlPad>();
        PadMap::SetJoystickSource([pad](std::int32_t number) { return pad->Down(number); });
        PadMap::SetAxisSource([pad](std::string_view axis) { return pad->Axis(axis); });
        devices.controlHeld = [&input] { return input.GetKey("Left Ctrl") || input.GetKey("Right Ctrl"); };
        devices.pointerPosition = [&input] { return input.mousePosition(); };
        // The flowchart's Page Up / Page Down route switching reads the keys pressed this frame.
        FlowchartScreen::keyPressed = [&input](std::string_view key) { return input.GetKeyDown(std::string(key)); };
        struct KeysGone {
            ~KeysGone() { FlowchartScreen::keyPressed = nullptr; }
        } keysGone;
        devices.maxTextureSize = window->device().maxTextureSize();
        devices.interactive = true;
        devices.http = std::make_unique<CurlHttpClient>();
        devices.notice = [&err](const std::string& line) { err << "bramble: " << line << '\n'; };
        HeadlessSession session(options, [&out](const std::string& line) { out << line << '\n' << std::flush; },
                                std::move(devices));

        auto last = Clock::now();
        while (true) {
            const auto frameStart = Clock::now();
            window->PollEvents();
            FeedEventSystem(session.objects(), input,
                            platform::Vector2(static_cast<float>(window->drawableWidth()),
                                              static_cast<float>(window->drawableHeight())));
            ReaderKeys(session, input);
            // Game time follows real time, a long stall (a dragged window) counting as a quarter second.
            const double dt = std::clamp(std::chrono::duration<double>(frameStart - last).count(), 0.0, 0.25);
            last = frameStart;
            if (auto done = session.Step(dt)) {
                code = *done;
                break;
            }
            ReaderClicks(session, input);
            const auto next = frameStart + std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(appPtr->FramePeriod()));
            std::this_thread::sleep_until(next);
        }
        message = session.message();
        framesAtEnd = window->framesPresented();
    } catch (const std::exception& e) {
        code = kExitError;
        message = e.what();
        framesAtEnd = window->framesPresented();
    }
    if (!message.empty()) err << "bramble: " << message << '\n';
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    err << "bramble: " << framesAtEnd << " frames shown in " << static_cast<int>(seconds * 10.0) / 10.0 << " s\n";
    return code;
}

}  // namespace bramble
