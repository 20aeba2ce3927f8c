#pragma once

// Time-based animations on frame timers, and the live list the engine advances once a frame.
// Targets are held weakly: an animator whose object or layer has gone is dropped by the next
// pass, never dereferenced.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/obj_timing.h"
#include "platform/handle.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/transform.h"

namespace bramble {

class ImageObj;
class AnimatorList;

class Animator {
public:
    enum class AnimType : std::int32_t { Fade = 0, MultiFade = 1, Deact = 2, Move = 3, Rotate = 4, Generic = 5 };

    // Progress callback of a Generic animator (r from 0 to 1).
    using DelegateFunc = std::function<void(float)>;

    // One step of a multi-step image change, run on the layer at its time: the plain step
    // changes the picture (a cross-fade when the size matches) and the speaker thumbnail.
    struct MultiFadeStep {
        virtual ~MultiFadeStep() = default;
        float Time = 0.0f;
        float FadeTime = 0.0f;
        std::string Name;
        bool ChangeSpeakerThumb = true;
        virtual void Execute(ImageObj& layer);
    };
    // Name is a short-move text run with FadeTime as the step length.
    struct MultiFadeMoveStep : MultiFadeStep {
        void Execute(ImageObj& layer) override;
    };
    // Name is one leading character, the shake level, "," and a time in ms.
    struct MultiFadeVibrateStep : MultiFadeStep {
        void Execute(ImageObj& layer) override;
    };
    struct MultiFadeStopVibrateStep : MultiFadeStep {
        void Execute(ImageObj& layer) override;
    };
    // Cancels the layer's move and fades it out over 0.5 s.
    struct MultiFadeEraseStep : MultiFadeStep {
        void Execute(ImageObj& layer) override;
    };

    // How a short move schedules one of its moves and where it measures from.
    class IScheduleShortAnimationStep {
    public:
        virtual ~IScheduleShortAnimationStep() = default;
        virtual void Schedule(ImageObj& o, float t, float delay, platform::Vector2 start, platform::Vector2 end,
                              float exponent, std::int32_t rampType) = 0;
        virtual platform::Vector2 GetPos(ImageObj& o) = 0;
        // The whole short move is scheduled; the layer ends at `end` (only called when it moves).
        virtual void Ended(ImageObj& o, platform::Vector2 end) { (void)o, (void)end; }
    };
    // Moves the layer itself ("mv_" + layer name).
    class DefaultAnimStep : public IScheduleShortAnimationStep {
    public:
        void Schedule(ImageObj& o, float t, float delay, platform::Vector2 start, platform::Vector2 end,
                      float exponent, std::int32_t rampType) override;
        platform::Vector2 GetPos(ImageObj& o) override;
        // The layer's legacy position becomes the end, so what comes next counts from there.
        void Ended(ImageObj& o, platform::Vector2 end) override;
    };
    // Scrolls the layer's cut-in. Base and targets share one convention: script coordinates
    // (y downwards), the cut-in's end position holding y negated.
    class CutinAnimStep : public IScheduleShortAnimationStep {
    public:
        void Schedule(ImageObj& o, float t, float delay, platform::Vector2 start, platform::Vector2 end,
                      float exponent, std::int32_t rampType) override;
        platform::Vector2 GetPos(ImageObj& o) override;
    };

    Animator(platform::GameObject& o, std::string idName);
    Animator(ImageObj& o, std::string idName);
    Animator(DelegateFunc callback, std::string idName);
    virtual ~Animator() = default;
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    // Set-up; each sets the type and a new timer.
    // A fade in goes from max(initial, 0) to target. A fade out starts at initial (1 when initial
    // is below 0) and drops by target: a fade out from alpha a with target a ends at 0.
    void InitFade(float t, bool fadeIn, float target, float exponent, float initial);
    // A fade in already set up ends at `target` instead (its start and time kept); anything
    // else is left as it is.
    void RetargetFadeIn(float target);
    // Where a fade's alpha ends; nothing for an animator that is no fade or has stopped.
    std::optional<float> FadeEnd() const;
    // The legacy position (x, y, z) that places the layer at `pos` with `scale`: the layer's own
    // z is kept when it gives that scale.
    static platform::Vector3 LegacyPosFor(const ImageObj& layer, platform::Vector2 pos, float scale);
    // An empty list does nothing (the animator stays without a timer and is never run).
    void InitMultiFade(std::vector<std::unique_ptr<MultiFadeStep>> queue);
    void InitDeact(float t);
    void InitMove(float t, platform::Vector2 startPos, float startScale, platform::Vector2 endPos,
                  float endScale, float exponent, std::int32_t rampType);
    void InitRotate(float t, float rbegin, float rend, float exponent, std::int32_t rampType);
    void InitGeneric(float t);

    // One frame (or, with dryrun, only the current state applied without moving the timer).
    // `deltaTime` is the frame's game time in seconds.
    void Advance(bool dryrun, float deltaTime);
    void LateAdvance();
    // Ends the animation at its end state when it may be cancelled (or when forced).
    void Finish(bool force);
    bool IsActive() const { return timer && timer->active; }

    // Time of a set-up: t with animation effects on (the constant preference "AnimEffects"),
    // else 0.
    static float GetTime(float t) { return animEffects ? t : 0.0f; }
    static inline bool animEffects = true;

    // Runs a short-move text on the layer; returns the total time in seconds. Throws FormatError
    // for a step without digits or an option that is no number, "noret" or "sin".
    static float ScheduleShortAnimation(ImageObj& imgobj, std::string_view command, float stepLength,
                                        IScheduleShortAnimationStep& stepFunc);

    // The move list: six floats a step (x, y, scale, rotation in degrees, transparency 0..256 or
    // below 0 for unchanged, seconds). ExecMoveList (on a carrier made for a layer) turns it into
    // chained animators and empties it; ClearMoveList drops unexecuted steps (scene change,
    // backlog restore).
    static void AddMove(float x, float y, float z, float r, float tp, float t);
    void ExecMoveList();
    static void ClearMoveList() { rqueue.clear(); }
    static const std::vector<float>& MoveList() { return rqueue; }

    // The layer this animator drives, or null (also once it has gone).
    ImageObj* layer() const;
    // The target object, or null (also once it has gone).
    platform::GameObject* object() const { return obj.get(); }

    std::string id;
    bool loop = false;
    bool uianim = false;
    bool chain = false;
    std::optional<std::string> meta;
    AnimType type = AnimType::Generic;

    platform::Handle<platform::GameObject> obj;
    platform::Handle<platform::SpriteRenderer> sr;
    platform::Handle<platform::RawImage> rawImage;
    platform::Handle<platform::Image> im;
    platform::Handle<platform::CanvasGroup> cg;

    DelegateFunc delfunc;
    std::function<void()> lateDel;

    std::unique_ptr<ObjTiming> timer;
    float delay = 0.0f;
    float exponent = 1.0f;
    std::int32_t rampType = 0;
    platform::Vector3 st{0.0f, 0.0f, 0.0f};
    platform::Vector3 dv{0.0f, 0.0f, 0.0f};
    float amplitude = 0.0f;
    float freqX = 0.0f;
    float freqY = 0.0f;
    bool allowCancel = true;
    std::vector<std::unique_ptr<MultiFadeStep>> fqueue;

private:
    float Ramp(float x) const;
    void NewTimer(float span, std::string timerId);
    void FindFadeTargets();
    void RecordSlotFadeEnd();
    void ApplyFade(float r);
    // False when a target it was made for has gone.
    bool TargetsAlive() const;
    std::string TargetName() const;

    ImageObj* imgobj_ = nullptr;
    std::weak_ptr<void> imgLife_;
    bool hadObj_ = false;
    bool hadLayer_ = false;

    static inline std::vector<float> rqueue;
};

// The engine's live animator list. Removal while the list is being walked (an animator's callback
// cancelling another) only marks the entry; dead entries are dropped once the outermost walk
// ends, so no walk skips or revisits an entry and no running animator is destroyed under itself.
class AnimatorList {
public:
    AnimatorList() = default;
    AnimatorList(const AnimatorList&) = delete;
    AnimatorList& operator=(const AnimatorList&) = delete;

    // Appends the animator (replacing a live one of the same id when delayTime is 0), applies a
    // fade's start state at once, and sets loop, allowCancel and delay. Returns the queued one.
    Animator& Queue(std::unique_ptr<Animator> animator, float delayTime, bool skippable, bool looping);

    // Every live non-UI animator that allows cancelling (or all of them with force): Finish(force)
    // and remove.
    void FinishAll(bool force);
    // Every live animator with this id: Finish(true) and remove.
    void CancelName(std::string_view id);
    // Every live animator whose id ends with the suffix: Finish(true) and remove.
    void CancelSuffix(std::string_view suffix);
    // Every looping animator removed without being finished.
    void CancelLoops();
    // Every live animator whose id ends with the suffix: Finish(true); they stay listed.
    void FinishSuffix(std::string_view suffix);
    bool Exists(std::string_view id) const;
    Animator* FindFirst(std::string_view id) const;

    // The frame's pass: an active animator advances one frame; one whose advance throws is
    // finished (forced) and left for a later pass; one whose finish throws too, or an inactive
    // one, is removed. Errors are logged with their message.
    void Process(float deltaTime);
    // Late pass: lateDel of every live animator whose timer is active, in list order.
    void LateProcess();

    // A live animator that is not a UI animator has an active timer.
    bool AnyActiveNonUI() const;
    // Every live animator loops or has a delay above 0 (true for an empty list).
    bool AllLoopOrDelayed() const;

    std::size_t size() const;  // live entries
    bool empty() const { return size() == 0; }
    // Live entries in list order (a copy of the pointers; valid until the next removal pass).
    std::vector<Animator*> Live() const;
    void Clear();

    // The list queued to by code that has no engine at hand (layers, screens). The engine sets
    // its own list here at start-up and clears it when it goes away.
    static AnimatorList* Current() { return current_; }
    static void SetCurrent(AnimatorList* list) { current_ = list; }

private:
    struct Entry {
        std::unique_ptr<Animator> animator;
        bool dead = false;
    };
    class WalkScope;
    void Remove(std::size_t index);
    void Sweep();

    std::vector<Entry> items_;
    std::int32_t walking_ = 0;
    static inline AnimatorList* current_ = nullptr;
};

// Queues on the current list (nothing happens without one). Returns the queued animator or null.
Animator* QueueAnimator(std::unique_ptr<Animator> animator, float delayTime, bool skippable, bool looping);
// Cancel by id or suffix on the current list (nothing without one).
void CancelAnimator(std::string_view id);
void CancelAnimatorSuffix(std::string_view suffix);
bool AnimatorExists(std::string_view id);
// A Generic animator of t seconds (through GetTime) calling `callback` with the progress.
std::unique_ptr<Animator> MakeCallback(std::string id, float t, Animator::DelegateFunc callback);

}  // namespace bramble
