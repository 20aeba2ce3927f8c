#pragma once

// Effects on one image layer or on the whole game view: the wobble shader's parameters, a float
// (slow vertical bobbing of a sprite slot), a shake (of a slot or the view) and the page turn.
// The float and a looping shake keep one-line state texts in their animators' meta and restart
// from them with Again; numbers in them use the invariant format.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "media/image/image_data.h"
#include "platform/math.h"

namespace bramble {

namespace platform {
class GameObject;
}

class Animator;
class ImageObj;

struct Wobble {
    std::int32_t Amplitude = 0;  // pixels
    std::int32_t Period = 1;     // waves over the image height (0 reads as 1)
    float Speed = 0.0f;          // pixels per second

    static Wobble None() { return Wobble{0, 1, 0.0f}; }
    bool Inactive() const { return Amplitude == 0; }

    // Writes "_Wobble", "_WobbleSpeed" and "_WobblePeriod" into the layer's own material when its
    // shader has them (a period of 0 becomes 1 here too). A layer without a picture is left alone.
    void Apply(ImageObj& img);
    // Reads them back (rounded to the nearest integer); all zeros without the property.
    static Wobble ImportFromMaterial(ImageObj& img);
    // U+000F, amplitude, U+000E, speed, U+000E, period.
    std::string Export() const;
    // The exported text (with or without its leading U+000F); FormatError when malformed.
    static Wobble Import(std::string_view data);
    // Amplitude (integer), speed (decimal), period (integer); FormatError when malformed.
    static Wobble Parse(const std::vector<std::string>& p);
};

class FloatAnim {
public:
    explicit FloatAnim(std::int32_t layer);
    // A looping bob of the slot with period 10 pi / Yfreq seconds and amplitude Yamp + 2 pixels.
    // A frequency of 0 or below starts nothing (logged).
    void Run(float Yfreq, float Yamp);
    // Restarts from "float,slot,frequency,amplitude"; FormatError when malformed.
    static void Again(std::string_view meta);

    ImageObj* c = nullptr;
    float yamp = 0.0f;
};

class ShakeAnim {
public:
    // A sprite slot, or kWholeView for the game view.
    explicit ShakeAnim(std::int32_t layer);
    static constexpr std::int32_t kWholeView = -222;

    // t seconds (below 0: looping, kept in the state text), direction 0 horizontal, 2 vertical,
    // other both; level + 2 pixels on a layer, half that on the view.
    void Run(float t, std::int32_t dir, std::int32_t level, float delay);
    // Restarts from "shake,target,time,direction,level"; FormatError when malformed.
    static void Again(std::string_view meta);
    // The triangle wave between -1 and 1 of x f.
    static float sawtooth(float x, float f);

    Animator* a = nullptr;
    ImageObj* c = nullptr;
    platform::GameObject* obj = nullptr;
    float xfreq = 0.0f, yfreq = 0.0f;
    float xamp = 0.0f, yamp = 0.0f;
    bool loop = false;
};

// The page turn: the screen flips in 64-pixel tiles, diagonal by diagonal, to a new picture.
class TurnEffect {
public:
    static constexpr std::int32_t kRows = 17;
    static constexpr std::int32_t kColumns = 30;
    static constexpr std::int32_t kDiagonals = kRows + kColumns - 1;

    // Runs the turn on the layer to `imgdata` (none: to black, then the layer is hidden) over
    // `time` seconds.
    void Show(ImageObj& objs, std::shared_ptr<ImageData> imgdata, float time);
    // The angle in degrees of diagonal k at progress 0..1.
    static float DiagonalAngle(float progress, std::int32_t k);
};

}  // namespace bramble
