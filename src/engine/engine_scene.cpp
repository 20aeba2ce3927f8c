// The engine gives the scene operations and the image layers what they act on.

#include "engine/engine_main.h"
#include "media/image/image_composite.h"
#include "media/image/image_obj.h"
#include "media/image/imaging.h"
#include "media/image/layer_context.h"
#include "media/image/light_entry.h"
#include "ops/script_ops.h"
#include "platform/render.h"
#include "screens/ui_adv.h"

namespace bramble {

// Hands ops the layers and callbacks as they stand at this moment. The layer pointers are raw and
// owned by the engine, so chars, bgIObj and speakerThumb must outlive their use by the stage.
void EngineMain::AttachScene() {
    LayerContext& ctx = LayerContext::Get();
    for (std::size_t i = 0; i < ctx.materials.size(); ++i) ctx.materials[i] = matinst[i];

    SceneStage stage;
    for (std::size_t i = 0; i < chars.size(); ++i) stage.chars[i] = chars[i].get();
    stage.bg = bgIObj.get();
    stage.speakerThumb = speakerThumb.get();
    stage.xbg = bgo_xbg;
    stage.viewimg = viewimg;
    stage.scenecam = scenecam;
    Imaging* images = imaging.get();
    // The light is asked for at each call, not stored, so a later change of light is seen.
    ctx.light = [images]() -> std::shared_ptr<const LightEntry> { return images ? images->light() : nullptr; };
    stage.grabImage = [images](std::string_view id) { return images ? images->ImgCacheGrabFile(id) : nullptr; };
    // A handle instead of a pointer: when the text window is gone, get() gives null and the hide
    // is skipped.
    platform::Handle<UIAdv> adv = advHandle_;
    stage.hideTextWindow = [adv] {
        if (UIAdv* a = adv.get()) a->AdvGrp_Hide(true, true);
    };
    stage.clearCompositePool = [] { CompositeTexturePool::Clear(); };
    stage.interpreter = actscr.get();
    ops->AttachScene(std::move(stage));
}

}  // namespace bramble
