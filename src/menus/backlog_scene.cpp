// The backlog screen's parts in the scene: "LogWndGrp" stretched over the screen with the
// component, the frame area "LogFrames" and in it the template frame "logt0" with its name and
// message texts (the message takes the pointer). The frames step 190 down from the area's top,
// 20 below the screen's; the lowest ends 120 above the screen's bottom, which leaves room for the
// close button, and the area leaves the screen's right for the scrollbar.

#include "menus/ui_backlog.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/widgets.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

using platform::GameObject;
using platform::Vector2;

constexpr Vector2 kAreaSize{1500.0f, 1130.0f};
constexpr float kFrameHeight = 180.0f;

GameObject& Child(platform::Scene& scene, std::string name, GameObject& parent, Vector2 size, Vector2 at) {
    GameObject& o = scene.CreateUIObject(std::move(name), &parent);
    o.SetLayer(parent.layer());
    platform::RectTransform& rt = *o.rectTransform();
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(at);
    return o;
}

platform::Text& TextOf(GameObject& o, platform::Color colour, platform::TextAlignment alignment) {
    auto& t = o.AddComponent<platform::Text>();
    t.SetColor(colour);
    t.SetFontSize(40);
    t.SetAlignment(alignment);
    return t;
}

}  // namespace

UIBacklog& BuildBacklogScreen(platform::Scene& scene, GameObject& screen, UIFlow& flow) {
    if (!screen.GetComponent<platform::CanvasGroup>()) screen.AddComponent<platform::CanvasGroup>();
    GameObject& grp = scene.CreateUIObject("LogWndGrp", &screen);
    grp.SetLayer(screen.layer());
    platform::RectTransform& grt = *grp.rectTransform();
    grt.SetAnchorMin(Vector2(0, 0));
    grt.SetAnchorMax(Vector2(1, 1));
    grt.SetSizeDelta(Vector2(0, 0));
    // The area's top 20 below the screen's top, its left 150 from the screen's left.
    GameObject& area = Child(scene, "LogFrames", grp, kAreaSize, Vector2(150.0f + kAreaSize.x / 2 - 960.0f,
                                                                         540.0f - 20.0f - kAreaSize.y / 2));
    GameObject& frame = Child(scene, "logt0", area, Vector2(kAreaSize.x, kFrameHeight), Vector2(0, 0));
    // The speaker at the upper left, the message right of it; the frame's buttons come at its right.
    GameObject& name = Child(scene, "nametxt", frame, Vector2(280.0f, 60.0f), Vector2(-580.0f, 50.0f));
    TextOf(name, platform::Color(0.98f, 0.86f, 0.55f, 1.0f), platform::TextAlignment::UpperLeft);
    GameObject& message = Child(scene, "msgtxt", frame, Vector2(930.0f, 170.0f), Vector2(45.0f, 0.0f));
    TextOf(message, platform::Color(0.96f, 0.96f, 0.94f, 1.0f), platform::TextAlignment::UpperLeft);
    // An invisible picture under the text takes the taps and drags.
    message.AddComponent<platform::Image>().color = platform::Color(0, 0, 0, 0);
    auto& backlog = grp.AddComponent<UIBacklog>();
    backlog.firstframe = &frame;
    backlog.framedistance = 0.2f * (kAreaSize.y - kFrameHeight);
    backlog.SetFlow(&flow);
    // Closed until the screen stack shows it.
    screen.SetActive(false);
    return backlog;
}

}  // namespace bramble
