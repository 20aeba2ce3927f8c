// The scene objects of the two galleries and their two viewers.

#include "menus/ui_gallery.h"

#include <string>

#include "platform/render.h"
#include "platform/transform.h"
#include "platform/widgets.h"

namespace bramble {

namespace {

using platform::GameObject;
using platform::Vector2;

// The slots' grid: three columns and three rows of 400 x 240 cells, centred a little low.
constexpr float kColumnStep = 480.0f;
constexpr float kRowStep = 280.0f;
constexpr float kGridY = -40.0f;
constexpr Vector2 kThumbSize{320.0f, 180.0f};
constexpr Vector2 kFrameSize{340.0f, 200.0f};

GameObject& Stretched(platform::Scene& scene, std::string name, GameObject& parent) {
    GameObject& o = scene.CreateUIObject(std::move(name), &parent);
    if (platform::RectTransform* rt = o.rectTransform()) {
        rt->SetAnchorMin(Vector2(0.0f, 0.0f));
        rt->SetAnchorMax(Vector2(1.0f, 1.0f));
        rt->SetSizeDelta(Vector2(0.0f, 0.0f));
    }
    o.SetLayer(parent.layer());
    return o;
}

GameObject& Sized(platform::Scene& scene, std::string name, GameObject& parent, Vector2 size, Vector2 at = {}) {
    GameObject& o = scene.CreateUIObject(std::move(name), &parent);
    if (platform::RectTransform* rt = o.rectTransform()) {
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(at);
    }
    o.SetLayer(parent.layer());
    return o;
}

UIGallery& BuildGallery(platform::Scene& scene, GameObject& screen, std::string definition) {
    // The definition's area first: its backdrop lies under the slots.
    Stretched(scene, "DefArea", screen);
    GameObject& area = Stretched(scene, "ImgArea", screen);
    GameObject& viewport = Stretched(scene, "Viewport", area);
    GameObject& slots = Stretched(scene, "ImgSlots", viewport);
    for (int i = 0; i < static_cast<int>(UIGallery::kSlots); ++i) {
        const float x = static_cast<float>(i % 3 - 1) * kColumnStep;
        const float y = kGridY - static_cast<float>(i / 3 - 1) * kRowStep;
        GameObject& slot = Sized(scene, "cg" + std::to_string(i), slots, kFrameSize, Vector2(x, y));
        // The picture takes no pointer: the frame over it is the slot's button.
        Sized(scene, "img", slot, kThumbSize).AddComponent<platform::Image>().raycastTarget = false;
        GameObject& frame = Sized(scene, "oframe", slot, kFrameSize);
        auto& frameImage = frame.AddComponent<platform::Image>();
        frameImage.color = platform::Color(1.0f, 1.0f, 1.0f, 1.0f);
        auto& button = frame.AddComponent<platform::Button>();
        button.SetTargetGraphic(&frameImage);
    }
    UIGallery& gallery = screen.AddComponent<UIGallery>();
    gallery.definition = std::move(definition);
    return gallery;
}

}  // namespace

std::pair<UIGallery*, UIGallery*> BuildGalleryScreens(platform::Scene& scene, GameObject& cgScreen,
                                                      GameObject& replayScreen, GameObject& uiArea) {
    UIGallery& cg = BuildGallery(scene, cgScreen, "gallerycg.csv");
    UIGallery& replay = BuildGallery(scene, replayScreen, "galleryreplay.csv");
    replay.gallerymode = UIGallery::GalleryMode::replay;

    // The picture view: black behind the picture, which hangs from the top centre.
    GameObject& view = Stretched(scene, "GalleryImageView", uiArea);
    view.AddComponent<platform::Image>().color = platform::Color::black();
    GameObject& picture = scene.CreateUIObject("image", &view);
    picture.SetLayer(view.layer());
    if (platform::RectTransform* rt = picture.rectTransform()) {
        rt->SetAnchorMin(Vector2(0.5f, 1.0f));
        rt->SetAnchorMax(Vector2(0.5f, 1.0f));
        rt->SetPivot(Vector2(0.5f, 1.0f));
    }
    picture.AddComponent<platform::Image>().raycastTarget = false;
    view.AddComponent<ImageView>();
    // The SD viewer: clear, so the animation on the scene shows; it takes the clicks.
    GameObject& anim = Stretched(scene, "GalleryAnimView", uiArea);
    anim.AddComponent<platform::Image>().color = platform::Color(0.0f, 0.0f, 0.0f, 0.0f);
    anim.AddComponent<ImageView>();
    for (UIGallery* g : {&cg, &replay}) {
        g->imgviewgrp = &view;
        g->animviewgrp = &anim;
    }
    view.SetActive(false);
    anim.SetActive(false);
    return {&cg, &replay};
}

}  // namespace bramble
