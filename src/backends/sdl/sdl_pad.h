#pragma once

// The first game pad on SDL's game controller: buttons, d-pad and triggers by the pad map's
// input numbers. Pads plugged in later are opened when SDL reports them.

#include <cstdint>
#include <memory>
#include <string_view>

namespace bramble::sdl {

class SdlPad {
public:
    // Starts SDL's game controller support; without it every input reads released.
    SdlPad();
    ~SdlPad();
    SdlPad(const SdlPad&) = delete;
    SdlPad& operator=(const SdlPad&) = delete;

    static constexpr std::int32_t kFirstExtra = 20;  // d-pad up; down, left, right, LT, RT follow

    // Whether input `number` (the pad map's numbering) of the first pad is down now. Opens the first
    // pad when none is open.
    bool Down(std::int32_t number);
    // The right stick: "RHorz" (right positive) and "RVert" (up positive), -1..1 (the pad map
    // applies the dead zone); any other name reads 0.
    float Axis(std::string_view name);

private:
    struct Handles;
    std::unique_ptr<Handles> sdl_;
};

}  // namespace bramble::sdl
