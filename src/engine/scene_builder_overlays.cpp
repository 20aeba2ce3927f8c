/*
 * Creates the mode panel and the side menu under the UI area and stores their objects and
 * components in SceneObjects for later users. Each bar is a full frame placed by its top-left
 * corner and starts at its hidden position. The uiflow entry of SceneObjects is read here, so it
 * must be filled in before the call.
 */
#include "engine/scene_builder_overlays.h"

#include "engine/scene_builder.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "screens/ui_adv_mode.h"

namespace bramble {

namespace {

using platform::GameObject;
using platform::Vector2;

// A UI object of `size` whose top-left corner is its local position.
GameObject& CornerPlaced(platform::Scene& scene, const char* name, GameObject* parent, Vector2 size) {
    GameObject& o = scene.CreateUIObject(name, parent);
    platform::RectTransform& rt = *o.rectTransform();
    // With the pivot at the top left, a 1920 x 1080 frame at (x, y) covers x to x + 1920 and y -
    // 1080 to y.
    rt.SetPivot(Vector2(0.0f, 1.0f));
    rt.SetSizeDelta(size);
    o.SetLayer(kUILayer);
    return o;
}

}  // namespace

void BuildOverlays(platform::Scene& scene, SceneObjects& s, GameObject& uiArea) {
    s.advModeHolder = &scene.CreateUIObject("AdvMode", &uiArea);
    platform::RectTransform& holder = *s.advModeHolder->rectTransform();
    holder.SetAnchorMin(Vector2(0.0f, 0.0f));
    holder.SetAnchorMax(Vector2(1.0f, 1.0f));
    holder.SetSizeDelta(Vector2(0.0f, 0.0f));
    s.advModeHolder->SetLayer(kUILayer);
    s.advModeHolder->AddComponent<platform::CanvasGroup>();
    // The bar's definition lays its buttons out in the 1920 x 1080 frame, along the frame's top.
    s.advModeGrp = &CornerPlaced(scene, "AdvModeGrp", s.advModeHolder, Vector2(1920.0f, 1080.0f));
    s.advModeGrp->rectTransform()->SetLayoutLocalPosition(
        platform::Vector3(UIAdvMode::kHiddenPos.x, UIAdvMode::kHiddenPos.y, 1.0f));
    s.advmode = &s.advModeGrp->AddComponent<UIAdvMode>();
    s.advmode->SetUIFlow(s.uiflow);

    // Placed directly under the UI area, so the canvas group of "AdvMode" has no effect on it.
    s.sysMenuGrp = &CornerPlaced(scene, "SysMenuGrp", &uiArea, Vector2(1920.0f, 1080.0f));
    s.sysMenuGrp->rectTransform()->SetLayoutLocalPosition(
        platform::Vector3(UISysMenu::kHiddenPos.x, UISysMenu::kHiddenPos.y, 1.0f));
    s.sysmenu = &s.sysMenuGrp->AddComponent<UISysMenu>();
    s.sysmenu->SetUIFlow(s.uiflow);
}

}  // namespace bramble
