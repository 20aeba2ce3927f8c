/*
 * Pins down the transform conventions with hand-computed numbers: the order and direction of
 * rotations, how local values become world values through parents, how anchors and pivots place a
 * rectangle, and how a canvas scales with the screen. Objects are built in a scene and queried
 * straight after the setters, without running a frame. Later checks in a test often build on
 * values set earlier in it, so moving a block can change its expected numbers.
 */
#include "platform/transform.h"

#include <gtest/gtest.h>

namespace bramble::platform {
namespace {

// Compares plain components, so 270 and -90 degrees count as different although they are the same
// turn.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Quaternion, EulerAnglesRoundTripAndRotateVectors) {
    const Vector3 cases[] = {{0, 0, 0}, {0, 0, 90}, {30, 0, 0}, {0, 270, 0}, {10, 20, 30}, {80, 200, 350}};
    for (Vector3 e : cases) {
        SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
        ExpectNear(Quaternion::Euler(e).eulerAngles(), e);
    }
    // Straight up: the two remaining turns share an axis, the rotation itself still matches.
    const Quaternion up = Quaternion::Euler(90, 30, 40);
    // With x at 90 only y minus z counts: (90, 30, 40) is the same turn as (90, 350, 0). The check
    // therefore compares a rotated vector, not the angles.
    const Quaternion back = Quaternion::Euler(up.eulerAngles());
    ExpectNear(back * Vector3(1, 2, 3), up * Vector3(1, 2, 3));

    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3(1, 0, 0), {0, 1, 0});
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3(0, 1, 0), {0, 0, 1});
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3(0, 0, 1), {1, 0, 0});
    // z is applied first, then x, then y.
    const Quaternion zxy = Quaternion::Euler(0, 90, 0) * Quaternion::Euler(90, 0, 0) * Quaternion::Euler(0, 0, 90);
    // (1, 2, 3) goes to (-2, 1, 3) by z, to (-2, -3, 1) by x and to (1, -3, 2) by y.
    ExpectNear(Quaternion::Euler(90, 90, 90) * Vector3(1, 2, 3), zxy * Vector3(1, 2, 3));
}

TEST(Transform, WorldMatrixGoesThroughEveryParent) {
    Scene scene;
    GameObject& a = scene.CreateObject("a");
    a.transform().SetLocalPosition({10, 0, 0});
    a.transform().SetLocalEulerAngles({0, 0, 90});
    a.transform().SetLocalScale({2, 2, 2});
    GameObject& b = scene.CreateObject("b", &a);
    b.transform().SetLocalPosition({1, 0, 0});
    GameObject& c = scene.CreateObject("c", &b);
    c.transform().SetLocalPosition({0, 3, 5});

    // Scale, then rotate, then move: (1, 0, 0) doubles to (2, 0, 0), turns to (0, 2, 0) and lands
    // at (10, 2, 0).
    ExpectNear(b.transform().position(), {10, 2, 0});
    // In a's space c sits at (1, 3, 5); doubled and turned that is (-6, 2, 10), then 10 is added
    // on x.
    ExpectNear(c.transform().position(), {4, 2, 10});
    ExpectNear(c.transform().lossyScale(), {2, 2, 2});
    ExpectNear(c.transform().InverseTransformPoint(c.transform().TransformPoint({7, -1, 2})), {7, -1, 2});
    const Matrix4x4 m = c.transform().localToWorldMatrix() * c.transform().worldToLocalMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[static_cast<std::size_t>(i)], Matrix4x4::identity().m[static_cast<std::size_t>(i)], 1e-4f);

    c.transform().SetPosition({0, 0, 0});
    ExpectNear(c.transform().position(), {0, 0, 0});
    c.transform().SetRotation(Quaternion::identity());
    ExpectNear(c.transform().rotation() * Vector3(1, 0, 0), {1, 0, 0});
    // No world rotation under a parent turned by 90 means -90 locally, which is reported as 270.
    ExpectNear(c.transform().localEulerAngles(), {0, 0, 270});
}

TEST(RectTransform, RectsFollowAnchorsPivotAndTheParentRect) {
    Scene scene;
    GameObject& canvas = scene.CreateUIObject("canvas");
    RectTransform& root = *canvas.rectTransform();
    root.SetSizeDelta({1920, 1080});
    EXPECT_EQ(root.rect(), Rect(-960, -540, 1920, 1080));
    EXPECT_EQ(scene.CreateObject("plain").rectTransform(), nullptr);

    // Stretched over the parent, inset by 10 on every side.
    RectTransform& fill = *scene.CreateUIObject("fill", &canvas).rectTransform();
    fill.SetAnchorMin({0, 0});
    fill.SetAnchorMax({1, 1});
    fill.SetSizeDelta({-20, -20});
    // With spread anchors the size delta is added to the anchored span: 1920 - 20 by 1080 - 20.
    EXPECT_EQ(fill.rect(), Rect(-950, -530, 1900, 1060));
    ExpectNear(fill.localPosition(), {0, 0, 0});

    // Anchored to the bottom-left corner by its own bottom-left corner.
    GameObject& cornerObj = scene.CreateUIObject("corner", &canvas);
    RectTransform& corner = *cornerObj.rectTransform();
    corner.SetAnchorMin({0, 0});
    corner.SetAnchorMax({0, 0});
    corner.SetPivot({0, 0});
    corner.SetAnchoredPosition({10, 20});
    corner.SetSizeDelta({100, 50});
    // The anchor is the parent's corner (-960, -540), and the pivot lands (10, 20) from it.
    ExpectNear(corner.localPosition(), {-950, -520, 0});
    const auto corners = corner.WorldCorners();
    ExpectNear(corners[0], {-950, -520, 0});
    ExpectNear(corners[2], {-850, -470, 0});

    // Moving by local position moves the anchored position; depth is kept apart.
    corner.SetLocalPosition({0, 0, -5});
    EXPECT_EQ(corner.anchoredPosition(), Vector2(960, 540));
    EXPECT_EQ(corner.localPosition().z, -5);

    // A child of the corner sees the corner's rect.
    RectTransform& inner = *scene.CreateUIObject("inner", &cornerObj).rectTransform();
    inner.SetAnchorMin({1, 1});
    inner.SetAnchorMax({1, 1});
    // The corner's pivot is its own bottom-left, so its rect runs from (0, 0) to (100, 50) and the
    // inner anchor is at the far end.
    ExpectNear(inner.localPosition(), {100, 50, 0});

    GameObject& copy = scene.Clone(cornerObj);
    EXPECT_EQ(copy.rectTransform()->anchoredPosition(), Vector2(960, 540));
    EXPECT_EQ(copy.rectTransform()->sizeDelta(), Vector2(100, 50));
    EXPECT_EQ(copy.rectTransform()->pivot(), Vector2(0, 0));
}

TEST(CanvasScaler, ScalesAgainstTheReferenceResolution) {
    using Mode = CanvasScaler::ScreenMatchMode;
    // The expected scales follow from the ratios of width and height to 1920 x 1080. Expand takes
    // the smaller and Shrink the larger, so 2560 x 1080 gives 1 or 4/3. A match of 0 uses the
    // width and 1 the height; 0.5 blends them geometrically, so ratios of 1 and 0.5 give about
    // 0.707, not 0.75.
    struct Case {
        float w, h;
        Mode mode;
        float match;
        float scale;
    } cases[] = {
        {1920, 1080, Mode::MatchWidthOrHeight, 0, 1},     {3840, 2160, Mode::Expand, 0, 2},
        {2560, 1080, Mode::Expand, 0, 1},                 {2560, 1080, Mode::Shrink, 0, 4.0f / 3},
        {1280, 1024, Mode::MatchWidthOrHeight, 0, 2.0f / 3}, {1920, 540, Mode::MatchWidthOrHeight, 1, 0.5f},
        {1920, 540, Mode::MatchWidthOrHeight, 0.5f, 0.70710677f},
    };
    Scene scene;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " mode " << static_cast<int>(c.mode));
        GameObject& canvas = scene.CreateUIObject("canvas");
        CanvasScaler& scaler = canvas.AddComponent<CanvasScaler>();
        scaler.SetScreenMatchMode(c.mode);
        scaler.SetMatchWidthOrHeight(c.match);
        scaler.SetScreenSize({c.w, c.h});
        EXPECT_NEAR(scaler.scaleFactor(), c.scale, 1e-5f);
        const Vector2 size = canvas.rectTransform()->sizeDelta();
        // Canvas size times scale equals the screen: at 4/3, 2560 x 1080 becomes 1920 x 810 units.
        EXPECT_NEAR(size.x, c.w / c.scale, 1e-2f);
        EXPECT_NEAR(size.y, c.h / c.scale, 1e-2f);
        EXPECT_NEAR(canvas.transform().localScale().x, c.scale, 1e-5f);
    }
}

}  // namespace
}  // namespace bramble::platform
