#pragma once

// Layer animations on sprite slots: a frame sequence (a list of image files shown in turn), a
// sprite strip (the frames of one picture shown by moving the texture window) and a texture
// scroll. Each looping one keeps a one-line state text in its animator's meta and restarts from
// it with Again (FormatError when the text is malformed).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace bramble {

namespace platform {
class GameObject;
class Material;
}  // namespace platform

class ImageObj;

class ImgSeqData {
public:
    // An image-sequence list (".bm" in the picture lookup): line 0 the frame rate, then one image
    // id a non-empty line. False (no list, fps 1) when the file is missing; FormatError when the
    // first line is no integer.
    static bool GetSeqList(std::string_view name, std::vector<std::string>& fnlist, std::int32_t& fps);
};

class Frameseq {
public:
    explicit Frameseq(std::int32_t layer);
    void Run(std::vector<std::string> fnamelist, std::int32_t fps, bool loop);
    // "fseq,slot,fps,id|id|..." (ids may hold commas).
    static void Again(std::string_view meta);

    ImageObj* c = nullptr;
    std::int32_t numframe = 0;
    std::int32_t frame = 0;
    std::vector<std::string> fnlist;
};

class FrameseqSprite {
public:
    FrameseqSprite(ImageObj& c, std::int32_t framecount, std::int32_t interval, platform::Vector2 frameDir,
                   bool uianim);
    void Prep(platform::Vector2 frameDir);
    platform::Vector2 GetScale() const;
    void SetUV(std::int32_t curframe);
    // "fspr,slot,frames,interval,dirx,diry,True|False".
    static void Again(std::string_view meta);

    std::int32_t numframes = 0;
    std::int32_t prevframe = -1;
    platform::GameObject* obj = nullptr;
    std::shared_ptr<platform::Material> mat;
    platform::Vector2 frameDelta{0.0f, 0.0f};
};

class ScrollSprite {
public:
    explicit ScrollSprite(ImageObj& objc);
    // Scrolls one image width per |xspeed| pixels a second, left for a speed of 0 or below. A
    // speed of 0 starts nothing.
    void Run(std::int32_t xspeed);
    // "scrollspr,slot,speed".
    static void Again(std::string_view meta);

    ImageObj* c = nullptr;
    std::shared_ptr<platform::Material> mat;
    float dx = 1.0f;
};

}  // namespace bramble
