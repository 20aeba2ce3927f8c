#pragma once

// A small stage for layer tests: a scene with the background, eighteen sprite slots and the
// speaker thumbnail built as the engine builds them (group > rotation base > body), effect
// materials with shaders of their own, blank pictures made on demand by id ("WxH" sizes are
// taken from ids like "face@640x900"), and a live animator list the layers queue to.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/number.h"
#include "media/image/animator.h"
#include "media/image/image_data.h"
#include "media/image/image_obj.h"
#include "media/image/layer_context.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace bramble::testing {

class LayerStage {
public:
    LayerStage() {
        LayerContext::Reset();
        AnimatorList::SetCurrent(&anim);
        LayerContext& ctx = LayerContext::Get();
        static const char* kNames[] = {"xfade", "static", "mask", "maskshow", "mosaic", "noise", "blur", "wobble", "ripple",
                                       "clip", "whiteout", "invert", "desat", "staticadd", "staticmul", "msaa", "glitchfade",
                                       "glitchtrans"};
        for (std::size_t i = 0; i < 18; ++i) {
            auto shader = platform::Shader::Register(std::string("Test/") + kNames[i],
                                                     i == 7 ? std::vector<std::string>{"_Wobble"} : std::vector<std::string>{});
            ctx.materials[i] = std::make_shared<platform::Material>(shader, kNames[i]);
        }
        stage = &scene.CreateObject("Stage");
        bgGroup = &Layer("BG");
        bg = std::make_unique<ImageObj>(*bgGroup, false);
        xbg = &scene.CreateObject("XBG", stage);
        xbg->AddComponent<platform::SpriteRenderer>();
        for (int i = 0; i < 18; ++i) {
            slots[static_cast<std::size_t>(i)] = std::make_unique<ImageObj>(Layer("ch" + std::to_string(i)), i < 10);
            slots[static_cast<std::size_t>(i)]->SetActive(false);
            ctx.slots[static_cast<std::size_t>(i)] = slots[static_cast<std::size_t>(i)].get();
        }
        thumb = std::make_unique<ImageObj>(Layer("SpeakerThumb"), true);
        ctx.speakerThumb = thumb.get();
        ctx.speakerThumbHeight = &thumbHeight;
        ctx.speakerThumbSuppressed = &thumbSuppressed;
        ctx.grabImage = [this](std::string_view id) { return Picture(id); };
        ctx.skipping = [this] { return skipping; };
        ctx.xbg = xbg;
    }
    ~LayerStage() {
        anim.Clear();
        AnimatorList::SetCurrent(nullptr);
        LayerContext::Reset();
    }

    platform::GameObject& Layer(const std::string& name) {
        platform::GameObject& group = scene.CreateObject(name, stage);
        platform::GameObject& rbase = scene.CreateObject("rbase", &group);
        platform::GameObject& body = scene.CreateObject("body", &rbase);
        body.AddComponent<platform::SpriteRenderer>();
        body.SetLayer(8);
        return group;
    }

    // The picture of an id: one per id, 100 x 100 unless the id ends in "@WxH".
    std::shared_ptr<ImageData> Picture(std::string_view id) {
        if (id == "missing") return nullptr;
        auto& slot = pictures[std::string(id)];
        if (!slot) {
            std::int32_t w = 100, h = 100;
            if (const auto at = id.find('@'); at != std::string_view::npos) {
                const auto x = id.find('x', at);
                w = number::TryParseInt(id.substr(at + 1, x - at - 1)).value_or(100);
                h = number::TryParseInt(id.substr(x + 1)).value_or(100);
            }
            slot = std::make_shared<ImageData>();
            slot->ImageFromBlank(id, w, h);
        }
        return slot;
    }

    ImageObj& Slot(int i) { return *slots[static_cast<std::size_t>(i)]; }

    // Frames of dt seconds through the live list.
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) anim.Process(dt);
    }
    void RunOut() { Frames(400, 0.05f); }

    platform::Scene scene;
    AnimatorList anim;
    platform::GameObject* stage = nullptr;
    platform::GameObject* bgGroup = nullptr;
    platform::GameObject* xbg = nullptr;
    std::unique_ptr<ImageObj> bg;
    std::array<std::unique_ptr<ImageObj>, 18> slots;
    std::unique_ptr<ImageObj> thumb;
    std::map<std::string, std::shared_ptr<ImageData>> pictures;
    float thumbHeight = 0.0f;
    bool thumbSuppressed = false;
    bool skipping = false;
};

}  // namespace bramble::testing
