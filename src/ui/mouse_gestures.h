#pragma once

// Swipe gestures of the primary pointer: a drag that goes far enough in a registered direction
// from a registered start area runs that gesture's action once; a press released without a
// gesture is a click. Positions are screen pixels with y growing upward.

#include <functional>
#include <optional>
#include <vector>

#include "platform/event.h"
#include "platform/math.h"

namespace bramble {

class MouseGesture {
public:
    static constexpr float maxDirectionDifference = 0.2617994f;  // 15 degrees

    // direction in radians (any value; kept in [0, 2 pi)), minDistance in reference pixels (of
    // a 1080 high screen), startArea in normalised screen coordinates.
    MouseGesture(float direction, float minDistance, platform::Rect startArea, std::function<void()> action);

    // v: the drag divided by the screen height.
    bool MatchesVector(platform::Vector2 v) const;
    float StartAreaSize() const { return StartArea.width * StartArea.height; }

    float Direction;
    float MinDistance;
    platform::Rect StartArea;
    std::function<void()> Action;
};

class MouseGestures {
public:
    struct Pointer {
        bool held = false;
        platform::Vector2 position;
        platform::Vector2 screen{1920.0f, 1080.0f};  // the screen's size in pixels
    };
    struct PotentialGesture {
        platform::Vector2 StartPoint;
        bool Dispatched = false;
    };

    explicit MouseGestures(std::vector<MouseGesture> gestures = {});

    // One frame of the primary pointer.
    void Update(const Pointer& pointer);
    // Marks the current press as used (a button took it): its release raises no click.
    void GestureDispatched();
    // Forgets a press in progress (the window hid while it was held).
    void Cancel() { potentialGesture.reset(); }

    platform::Event<> OnClick;
    std::vector<MouseGesture> registeredGestures;
    std::optional<PotentialGesture> potentialGesture;
};

}  // namespace bramble
