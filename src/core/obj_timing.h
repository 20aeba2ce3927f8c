#pragma once

#include <string>
#include <utility>

namespace bramble {

// The frame timer every animator and every script, text and auto wait runs on. Advanced once per
// frame with the frame's game time: `r` shows the progress at the start of each frame, reaches 1
// in the frame in which the span is used up, and the timer reports inactive one frame later.
class ObjTiming {
public:
    std::string id;             // name of the timer ("scrw", "auto", an animator's kind and target)
    float r = 0;                // progress 0 to 1
    float t = 0;                // elapsed seconds of game time
    float te = 0;               // span in seconds
    bool active = false;        // still running
    bool allowLooping = false;  // restart at the end instead of stopping

    ObjTiming() = default;
    // A running timer at 0.
    ObjTiming(float timespan, bool loop, std::string timerId)
        : id(std::move(timerId)), te(timespan), active(true), allowLooping(loop) {}

    // One frame of `deltaTime` seconds of game time.
    void Advance(float deltaTime);
    // Running again from 0.
    void Reset();
    // Ended at once, with progress 1.
    void Done();
};

}  // namespace bramble
