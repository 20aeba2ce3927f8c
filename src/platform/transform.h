#pragma once

#include <array>

#include "platform/math.h"
#include "platform/scene.h"

namespace bramble::platform {

// Position, rotation and scale of an object relative to its parent. World units are reference
// pixels, y up. Every object has exactly one (the first component); it is made with the object.
class Transform : public Component {
public:
    Transform();
    Transform(const Transform& other) = default;

    Vector3 localPosition() const;
    void SetLocalPosition(Vector3 p);
    Quaternion localRotation() const noexcept { return localRotation_; }
    void SetLocalRotation(Quaternion q) { localRotation_ = q.normalized(); }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) { localRotation_ = Quaternion::Euler(degrees); }
    Vector3 localScale() const noexcept { return localScale_; }
    void SetLocalScale(Vector3 s) noexcept { localScale_ = s; }

    bool isRect() const noexcept { return rect_; }

    // The parent's transform, or nullptr for a root object.
    Transform* parent() const;

    // Local space to parent space, and to world space through every parent.
    Matrix4x4 localMatrix() const;
    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

    Vector3 position() const;  // world
    void SetPosition(Vector3 world);
    Quaternion rotation() const;  // world
    void SetRotation(Quaternion world);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    // The world scale as the product of the scales up the chain (exact without rotated shear).
    Vector3 lossyScale() const;

    Vector3 TransformPoint(Vector3 local) const { return localToWorldMatrix().MultiplyPoint(local); }
    Vector3 InverseTransformPoint(Vector3 world) const { return worldToLocalMatrix().MultiplyPoint(world); }

protected:
    // Local position as stored; RectTransform keeps only z here and derives x, y from its layout.
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
    bool rect_ = false;

    // Copies the pose of another transform of the same kind (used by Scene::Clone).
    virtual void CopyPose(const Transform& other);

private:
    friend class Scene;
    friend class GameObject;
};

// The transform of an interface object: a rectangle laid out inside the parent's rectangle.
// The anchors are fractions of the parent rectangle; the pivot is a fraction of this one;
// anchoredPosition is the pivot's offset from the anchor point (the anchors interpolated by the
// pivot); sizeDelta is the size beyond the anchors' span. Without a RectTransform parent the
// parent rectangle is empty, so a root's size is its sizeDelta, centred on its position.
class RectTransform final : public Transform {
public:
    RectTransform();
    RectTransform(const RectTransform& other) = default;

    Vector2 anchorMin() const noexcept { return anchorMin_; }
    void SetAnchorMin(Vector2 v) noexcept { anchorMin_ = v; }
    Vector2 anchorMax() const noexcept { return anchorMax_; }
    void SetAnchorMax(Vector2 v) noexcept { anchorMax_ = v; }
    Vector2 pivot() const noexcept { return pivot_; }
    void SetPivot(Vector2 v) noexcept { pivot_ = v; }
    Vector2 anchoredPosition() const noexcept { return anchoredPosition_; }
    void SetAnchoredPosition(Vector2 v) noexcept { anchoredPosition_ = v; }
    Vector2 sizeDelta() const noexcept { return sizeDelta_; }
    void SetSizeDelta(Vector2 v) noexcept { sizeDelta_ = v; }

    // This rectangle in its own local space (the pivot at the origin).
    Rect rect() const;
    // The parent's rect(), or an empty rectangle at the origin without a RectTransform parent.
    Rect parentRect() const;
    // The four corners in world space: bottom left, top left, top right, bottom right.
    std::array<Vector3, 4> WorldCorners() const;

    // Local position from the layout (x, y) and the stored depth (z); setting it moves
    // anchoredPosition so the pivot lands there.
    Vector3 layoutLocalPosition() const;
    void SetLayoutLocalPosition(Vector3 p);

private:
    void CopyPose(const Transform& other) override;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{};
    Vector2 sizeDelta_{100, 100};
};

// Scales a canvas (the root interface object it sits on) to the screen against a reference
// resolution (1920 x 1080 by default): the canvas is laid out at screen size / scaleFactor and
// drawn scaled by scaleFactor.
class CanvasScaler final : public Component {
public:
    enum class ScreenMatchMode {
        MatchWidthOrHeight,  // blend of width and height ratios by matchWidthOrHeight (log scale)
        Expand,              // the whole reference area fits: the smaller ratio
        Shrink,              // the reference area covers the screen: the larger ratio
    };

    Vector2 referenceResolution() const noexcept { return reference_; }
    void SetReferenceResolution(Vector2 r);
    ScreenMatchMode screenMatchMode() const noexcept { return mode_; }
    void SetScreenMatchMode(ScreenMatchMode m);
    float matchWidthOrHeight() const noexcept { return match_; }  // 0 width .. 1 height
    void SetMatchWidthOrHeight(float m);

    // The screen size in pixels; applies the scale to the canvas's RectTransform at once.
    Vector2 screenSize() const noexcept { return screen_; }
    void SetScreenSize(Vector2 pixels);

    float scaleFactor() const;
    void Awake() override { Apply(); }

private:
    void Apply();

    Vector2 reference_{1920, 1080};
    Vector2 screen_{1920, 1080};
    ScreenMatchMode mode_ = ScreenMatchMode::MatchWidthOrHeight;
    float match_ = 0;
};

}  // namespace bramble::platform
