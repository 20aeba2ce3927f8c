#pragma once

// Pop-up tips ("Quicksave completed", the title of a new music track): each a copy of the
// template "tipobj" that fades in, stays, fades out and is destroyed. A tip of the same priority
// (not negative) replaces a live one in its slot; when a tip expires the others slide into a
// stack and leave by sliding right. Animators are named by the tip's serial number and held by id
// only, so a tip never touches an animator that has gone.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/scene.h"
#include "platform/widgets.h"

namespace bramble {

class UITip : public platform::Component {
public:
    struct TipItem {
        float t = 0.0f;  // seconds left before removal
        std::int32_t idx = 0;
        std::int32_t priority = 0;
        platform::Handle<platform::GameObject> obj;
        platform::Handle<platform::Text> text;
        std::string ain;   // the fade-in animator's id
        std::string aout;  // the leaving animator's id
    };
    // A tip asked for (kept for the run: what was shown, in order).
    struct Shown {
        std::string infotext;
        std::string iconpath;
        std::int32_t priority = 0;
        float t = 0.0f;
        float delay = 0.0f;
    };

    ~UITip() override;
    void Start() override;
    void Update() override;

    // Shows a tip on the live instance; nothing when there is none.
    static void ShowTip(std::string infotext, std::string iconpath, std::int32_t priority, float t, float delay);
    void ShowTip2(const std::string& infotext, std::int32_t priority, float t, float delay);
    // Takes one tip down at once: its animators cancelled, its object hidden and destroyed 0.2 s
    // later.
    void Remove(TipItem& tip);
    // One frame of `dt` seconds of game time.
    void Tick(float dt);

    const std::vector<TipItem>& list() const { return list_; }
    const std::vector<Shown>& shown() const { return shown_; }
    std::int32_t serial() const { return idx_; }

    static inline UITip* inst = nullptr;

private:
    void Layout();

    platform::GameObject* tipobj_ = nullptr;
    std::vector<TipItem> list_;
    std::vector<Shown> shown_;
    struct Doomed {
        platform::Handle<platform::GameObject> obj;
        float t = 0.0f;
    };
    std::vector<Doomed> doomed_;
    std::int32_t idx_ = 0;
    bool del_ = false;
};

}  // namespace bramble
