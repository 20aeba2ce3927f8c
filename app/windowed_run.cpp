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
#include "backends/sdl/sdl_window.h"
#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "platform/device_performance.h"
#include "platform/input_state.h"
#include "platform/platform_services.h"
#include "platform/render_device.h"
#include "screens/ui_adv.h"
#include "ui/input_manager.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

using Clock = std::chrono::steady_clock;

bool IsAdvanceKey(const std::string& key) { return key == "Return" || key == "Space" || key == "Keypad Enter"; }

// The choice number of a key "1".."9" or "Keypad 1".."Keypad 9", else 0.
int ChoiceKey(const std::string& key) {
    const std::string digit = key.rfind("Keypad ", 0) == 0 ? key.substr(7) : key;
    if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') return digit[0] - '0';
    return 0;
}

// What the reader's input of this frame does to the story.
void ReaderInput(HeadlessSession& session, const platform::InputState& input) {
    const SceneObjects& objects = session.objects();
    UIAdv& adv = *objects.advmain;
    const bool inGame = objects.uiflow->mode == UIFlow::RunState::game;
    const bool choosing = adv.hasChoice() && adv.choice().active();
    for (const platform::InputEvent& e : input.events()) {
        if (e.kind == platform::InputEvent::Kind::KeyReleased) {
            if (const int n = ChoiceKey(e.key); choosing && n > 0) {
                if (static_cast<std::size_t>(n) <= adv.choice().shownTexts().size()) adv.choice().MakeChoice(n - 1);
                return;
            }
            if (IsAdvanceKey(e.key) && !choosing && InputManager::I) InputManager::I->Raise(InputManager::EventAction::advanceText);
        } else if (e.kind == platform::InputEvent::Kind::ButtonReleased && inGame && !choosing) {
            // A click on the text window advances as the window's own click does; elsewhere it is
            // the game view's click.
            EngineMain& engine = session.engine();
            if (adv.advcanvas() && adv.advcanvas()->activeInHierarchy()) {
                if (e.button == 0) engine.UserInputClick();
            } else {
                PointerClick click;
                click.button = e.button;
                engine.ClickADV(click);
            }
        }
    }
}

}  // namespace

int RunWindowed(const RunOptions& options, std::ostream& out, std::ostream& err) {
    std::unique_ptr<sdl::SdlWindow> window;
    try {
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
        devices.controlHeld = [&input] { return input.GetKey("Left Ctrl") || input.GetKey("Right Ctrl"); };
        devices.pointerPosition = [&input] { return input.mousePosition(); };
        devices.maxTextureSize = window->device().maxTextureSize();
        devices.interactive = true;
        HeadlessSession session(options, [&out](const std::string& line) { out << line << '\n' << std::flush; },
                                std::move(devices));

        auto last = Clock::now();
        while (true) {
            const auto frameStart = Clock::now();
            window->PollEvents();
            ReaderInput(session, input);
            // Game time follows real time, a long stall (a dragged window) counting as a quarter second.
            const double dt = std::clamp(std::chrono::duration<double>(frameStart - last).count(), 0.0, 0.25);
            last = frameStart;
            if (auto done = session.Step(dt)) {
                code = *done;
                break;
            }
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
