#pragma once

// Reveals a text in a rich-text widget piece by piece: each code point (with any markup tags in
// front of it) fades from transparent to opaque, the next one starting a fixed interval after the
// previous. The reveal runs on a generic animator "textfi_" + the widget's object name; that
// animator's own timer is handed to the host as the engine's text wait, so a click, skip or the
// auto mode follow the reveal.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

class Animator;
class ObjTiming;

namespace platform {
class Text;
}

class TextFader {
public:
    // What a fader reaches outside itself. Every member may be left empty.
    struct Hooks {
        // The engine's text wait becomes this timer; `life` expires when the timer goes away.
        std::function<void(ObjTiming* timer, std::weak_ptr<void> life)> setTextWait;
        // Starts the click glyph's frame animation and shows the glyph.
        std::function<void()> showClickAnim;
    };

    // Timing for a text speed of 0..100 (the "textspeed" preference) and the language (English
    // reveals twice as fast). Shows nothing yet.
    TextFader(platform::Text* tx, std::string text, bool showClickAnimWhenDone, int textSpeed, bool english,
              Hooks hooks = {});
    ~TextFader();
    TextFader(const TextFader&) = delete;
    TextFader& operator=(const TextFader&) = delete;

    // Queues the reveal's animator after `delay` seconds and hands its timer over as the text wait.
    void Begin(float delay);
    // The widget's text at progress r (0..1) of the animator; at r >= 1 the text as given.
    void UpdateFrame(float r);
    // Starts the click glyph (through the hook) and remembers that it runs.
    void ShowClickAnim();

    float totalt() const { return totalt_; }
    float chinterval() const { return chinterval_; }
    float chfadetime() const { return chfadetime_; }
    bool linefinishedanim() const { return linefinishedanim_; }
    // The reveal reached its end (the full text is set).
    bool finished() const { return finished_; }
    const std::vector<std::string>& pieces() const { return txchar_; }
    const std::string& oristr() const { return oristr_; }
    // Still queued or running: its animator is live.
    bool running() const { return !life_.expired() && !finished_; }
    // Removes the reveal's animator (without applying its end state).
    void Cancel();
    // Ends the reveal now: the full text shows (and the glyph starts when asked); the animator
    // leaves the list at its next pass.
    void Finish();

    // Splits a text into pieces: any tags (a "<" up to the first ">" not followed by "<", or to
    // the end) and then one code point.
    static std::vector<std::string> ParseText(std::string_view text);
    // The text at time t of the reveal, into `out` (cleared first).
    static void BuildFrame(const std::vector<std::string>& pieces, float t, float chinterval, float chfadetime,
                           std::string& out);

private:
    platform::Text* tx_;
    std::string oristr_;
    std::vector<std::string> txchar_;
    float chinterval_ = 0.0f;
    float chfadetime_ = 0.0f;
    float totalt_ = 0.0f;
    bool shouldShowClickAnim_ = false;
    bool linefinishedanim_ = false;
    bool finished_ = false;
    Hooks hooks_;
    std::string id_;
    std::string frame_;
    // Shared with the animator's callback: it expires when the animator is gone, and the callback
    // stops touching the fader once the fader is gone.
    std::shared_ptr<TextFader*> self_;
    std::weak_ptr<void> life_;
};

}  // namespace bramble
