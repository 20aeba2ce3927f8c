#pragma once

// The backlog screen: five message frames show five consecutive backlog entries (speaker and
// message in the reader's language), the newest at the bottom. The reader scrolls by the
// scrollbar, the keys, the wheel, the pad (the triggers repeat while held) or by dragging the
// text with inertia; a tap on a message goes back to that line; a frame's voice button (or the
// pad's Enter) replays its voices and its bookmark button (or the pad's Right) keeps its voice.
// Scrolling past the newest entry closes the screen.
//
// The screen's parts come from the scene (see BuildBacklogScreen): the component sits on
// "LogWndGrp", the template frame "logt0" with its "msgtxt" and "nametxt" texts, and the
// definition "backlog.csv" with the backdrop, the frame's plate and buttons ("plate", "voice",
// "bookmark"), the "close" and "flowchart" buttons and the "Scrollbar" slider.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/scene.h"
#include "platform/ui/pointer_events.h"

namespace bramble {

class Backlog;
class BacklogEntry;
class UIDefine;
class UIFlow;

namespace platform {
class Font;
class Scene;
class Slider;
class Text;
}  // namespace platform

class UIBacklog : public platform::Component {
public:
    static constexpr std::int32_t kFrames = 5;
    // Voice channels 0..7 are audio channels 2..9.
    static constexpr std::int32_t kVoiceChannels = 8;
    // The triggers' repeat: the first step at once, the next after the delay, then every interval.
    static constexpr float kRepeatDelay = 0.4f;
    static constexpr float kRepeatInterval = 0.08f;
    // The inertial scroll slows by this much per second, in reference pixels per second.
    static constexpr float kDeceleration = 10000.0f;

    // What the screen asks of the engine. Every member has a harmless default.
    class Host {
    public:
        virtual ~Host() = default;
        virtual const Backlog* backlog() const { return nullptr; }
        // The system voice on system voice slot 0.
        virtual void PlaySysVoice(std::string_view /*name*/) {}
        // Voice channel k: its current file name; play a voice on it (no volume override); set
        // its current name back without touching what plays.
        virtual std::optional<std::string> VoiceName(std::int32_t /*k*/) const { return std::nullopt; }
        virtual void PlayVoice(const std::string& /*file*/, std::int32_t /*k*/) {}
        virtual void SetVoiceName(std::int32_t /*k*/, std::optional<std::string> /*name*/) {}
        // The voice bookmark holder takes a copy of the entry (null: holds none).
        virtual void SetBookmark(const BacklogEntry* /*entry*/) {}
        // The text window shows again.
        virtual void ShowTextWindow() {}
        // The text window's current font (null: the default) and the font preference's index
        // (0 Chinese, 1 English, 2 Japanese).
        virtual std::shared_ptr<platform::Font> TextFont() const { return nullptr; }
        virtual std::int32_t FontIndex() const { return 1; }
    };

    struct MsgFrame {
        platform::GameObject* root = nullptr;
        platform::GameObject* glow = nullptr;
        platform::Text* msgtxt = nullptr;
        platform::Text* nametxt = nullptr;
        platform::GameObject* voice = nullptr;     // the replay button (null: none)
        platform::GameObject* bookmark = nullptr;  // the bookmark button (null: none)
    };

    // The engine sets the host once it has built its parts (null on teardown).
    static void SetHost(Host* host);
    static Host* host();

    UIBacklog();
    ~UIBacklog() override;
    UIBacklog(const UIBacklog&) = delete;  // one per scene: not clonable

    void SetFlow(UIFlow* flow) { flow_ = flow; }
    // Set-up, once: the definition, the five frames, the handlers. The screen stack wakes the
    // screen once the late packages (where the definition lives) are open; its start sets it up
    // and closes the screen again. A screen shown before that sets itself up then.
    void Init();
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

    void ShowBacklog();
    void HideBacklog();
    void JumpLine(std::int32_t frame);
    void VoiceReplay(std::int32_t frame);
    void BookmarkVoice(std::int32_t frame);
    void OpenFlowchart();

    // Positive distance: toward newer entries. With `exit`, a scroll past the newest closes.
    void Scroll(std::int32_t distance, bool exit);
    void MoveSel(std::int32_t distance, bool exit);
    void UpdateScroll(float value);
    void RefreshUI();
    void EnsureTextFit();

    // The drag of a message (pointer positions in screen pixels, y up; the screen's height from
    // the UI environment, the frame time from the scene's clock).
    void BeginDrag();
    void Drag(float pointerY, float pressY, float lastDeltaY);
    void EndDrag();
    // One frame of the inertial scroll (run by Update while it goes on).
    void InertialStep(float frameTime);
    bool inertialScrollOngoing() const { return inertialScrollOngoing_; }
    float inertialScrollSpeed() const { return inertialScrollSpeed_; }

    // The frame of a frame object's name ("logt" and the number), or none.
    static std::optional<std::int32_t> FrameNumber(std::string_view name);
    // The entries shown: the backlog's count (0 without one).
    std::int32_t count() const;
    const BacklogEntry* EntryOfFrame(std::int32_t frame) const;

    const std::array<MsgFrame, kFrames>& frames() const { return msgframe_; }
    std::int32_t idxBegin() const { return idxBegin_; }
    std::int32_t cursorIdx() const { return cursorIdx_; }
    platform::Slider* scrollbar() const { return scrollbar_; }
    UIDefine* definition() const { return uid_.get(); }

    // Scene-set: the frame template and the height of one frame step in reference pixels.
    platform::GameObject* firstframe = nullptr;
    float framedistance = 0.0f;

private:
    void PadInput(float frameTime);
    void RawInput();
    // Whether the screen is on top of the stack.
    bool OnTop() const;
    // A held trigger's repeat: whether it steps this frame.
    bool TriggerStep(std::size_t trigger, float frameTime);

    UIFlow* flow_ = nullptr;
    const Backlog* b_ = nullptr;
    platform::GameObject* uicanvas_ = nullptr;
    std::unique_ptr<UIDefine> uid_;
    std::array<MsgFrame, kFrames> msgframe_{};
    platform::Slider* scrollbar_ = nullptr;
    std::int32_t idxBegin_ = 0;
    std::int32_t dragStartIdx_ = 0;
    float inertialScrollSpeed_ = 0.0f;
    bool inertialScrollOngoing_ = false;
    float inertialTravel_ = 0.0f;
    std::int32_t cursorIdx_ = 0;
    // Held triggers (LT, RT): seconds held, seconds to the next step.
    std::array<float, 2> triggerHeld_{};
    std::array<float, 2> triggerNext_{};
    bool initialised_ = false;
    bool settingUp_ = false;  // the set-up closes the screen
    std::vector<platform::Connection> connections_;
};

// The pointer handlers of a frame's message: a click goes back to the frame's line, a drag
// scrolls.
class BacklogMessage : public platform::Component,
                       public platform::IPointerClickHandler,
                       public platform::IBeginDragHandler,
                       public platform::IDragHandler,
                       public platform::IEndDragHandler {
public:
    UIBacklog* owner = nullptr;
    std::int32_t frame = 0;
    void OnPointerClick(platform::PointerEventData& e) override;
    void OnBeginDrag(platform::PointerEventData& e) override;
    void OnDrag(platform::PointerEventData& e) override;
    void OnEndDrag(platform::PointerEventData& e) override;

private:
    bool dragged_ = false;
};

// Builds the backlog screen's parts under the screen object "Backlog": "LogWndGrp" with the
// component, the frame area and the template frame "logt0".
UIBacklog& BuildBacklogScreen(platform::Scene& scene, platform::GameObject& screen, UIFlow& flow);

}  // namespace bramble
