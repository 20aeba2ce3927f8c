#pragma once

// The live parts of a running game that a backlog snapshot reads and a restore writes. The
// engine fills one in and keeps it for its lifetime; a part left null is skipped by both.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace bramble {

namespace platform {
class Camera;
}

class AnimatorList;
class AudioChannel;
class ImageObj;
class Imaging;
class RunStack;
class ScreenBlur;
class ScreenExpose;
class ScriptBramble;
class ScriptOps;
class UIAdv;
class Video;

struct GameStage {
    ScriptOps* ops = nullptr;
    RunStack* runstack = nullptr;
    ScriptBramble* actscr = nullptr;
    UIAdv* adv = nullptr;
    ImageObj* bg = nullptr;
    std::array<ImageObj*, 18> chars{};
    std::array<AudioChannel*, 16> channels{};
    Imaging* imaging = nullptr;
    platform::Camera* camera = nullptr;
    ScreenExpose* expose = nullptr;
    ScreenBlur* blur = nullptr;
    AnimatorList* anim = nullptr;
    Video* video = nullptr;
    // The chapter card shows a chapter name.
    std::function<void(const std::string&)> showChapter;
    // Starts the engine's routine that drops the audio effects once voice 0 and sfx 0 are silent.
    std::function<void()> resetAudioEffects;
};

}  // namespace bramble
