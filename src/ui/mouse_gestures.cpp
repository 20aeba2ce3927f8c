/*
 * Follows one press of the pointer from frame to frame in potentialGesture. The first held frame
 * stores the start point, later frames compare the drag since then with the registered gestures,
 * and the first frame without the button ends the press. The Dispatched flag ties these steps
 * together: once a gesture has run, or GestureDispatched was called, the press matches nothing
 * more and raises no click.
 */
#include "ui/mouse_gestures.h"

#include <cmath>
#include <exception>
#include <numbers>
#include <string>

#include "core/log.h"

namespace bramble {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

float Normalised(float angle) {
    float a = std::fmod(angle + kTwoPi, kTwoPi);
    if (a < 0.0f) a += kTwoPi;
    return a;
}

}  // namespace

// A minDistance of 108 is stored as 0.1, the same unit as the drag vector that Update divides by
// the screen height.
MouseGesture::MouseGesture(float direction, float minDistance, platform::Rect startArea, std::function<void()> action)
    : Direction(Normalised(direction)), MinDistance(minDistance / 1080.0f), StartArea(startArea), Action(std::move(action)) {}

bool MouseGesture::MatchesVector(platform::Vector2 v) const {
    const float angle = Normalised(std::atan2(v.y, v.x));
    if (std::fabs(angle - Direction) >= maxDirectionDifference) return false;
    return std::sqrt(v.x * v.x + v.y * v.y) >= MinDistance;
}

MouseGestures::MouseGestures(std::vector<MouseGesture> gestures) : registeredGestures(std::move(gestures)) {}

void MouseGestures::Update(const Pointer& pointer) {
    if (!pointer.held) {
        if (potentialGesture) {
            const bool dispatched = potentialGesture->Dispatched;
            potentialGesture.reset();
            if (!dispatched) OnClick.InvokeGuarded();
        }
        return;
    }
    if (!potentialGesture) {
        potentialGesture = PotentialGesture{pointer.position, false};
        return;
    }
    if (potentialGesture->Dispatched) return;
    const float h = pointer.screen.y > 0.0f ? pointer.screen.y : 1.0f;
    const float w = pointer.screen.x > 0.0f ? pointer.screen.x : 1.0f;
    const platform::Vector2 start = potentialGesture->StartPoint;
    // Both axes are divided by the height, so a wide screen does not distort the angle. The start
    // point is divided per axis, because start areas are normalised that way.
    const platform::Vector2 v((pointer.position.x - start.x) / h, (pointer.position.y - start.y) / h);
    const platform::Vector2 normStart(start.x / w, start.y / h);
    const MouseGesture* best = nullptr;
    for (const MouseGesture& g : registeredGestures) {
        const platform::Rect& a = g.StartArea;
        const bool inArea = normStart.x >= a.x && normStart.x < a.x + a.width && normStart.y >= a.y &&
                            normStart.y < a.y + a.height;
        if (!inArea || !g.MatchesVector(v)) continue;
        // The smallest start area wins; of equal ones, the first registered.
        if (!best || g.StartAreaSize() < best->StartAreaSize()) best = &g;
    }
    if (!best) return;
    // Set before the action runs, so an action that throws is not run again in the next frame.
    potentialGesture->Dispatched = true;
    try {
        if (best->Action) best->Action();
    } catch (const std::exception& e) {
        log::Error(std::string("A swipe's action failed: ") + e.what());
    }
}

void MouseGestures::GestureDispatched() {
    if (potentialGesture) potentialGesture->Dispatched = true;
}

}  // namespace bramble
