#pragma once

// The scene's mode panel and side menu (called once by BuildScene).

namespace bramble {

namespace platform {
class GameObject;
class Scene;
}  // namespace platform

struct SceneObjects;

// "AdvMode" (the panel's canvas, with a canvas group) > "AdvModeGrp" (the bar: a 1920 x 1080
// frame whose top-left corner is its local position, the bar in its top 70 rows, 1280 wide), and
// "SysMenuGrp" (canvas and bar: the 1920 x 1080 frame, its top-left corner its local position,
// the menu's buttons in its right 584 pixels). Their buttons come from their definition files
// when they first show.
void BuildOverlays(platform::Scene& scene, SceneObjects& s, platform::GameObject& uiArea);

}  // namespace bramble
