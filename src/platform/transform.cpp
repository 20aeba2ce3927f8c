/*
 * Computes poses on demand by walking up the parents, so no world matrix is cached and a change to
 * a parent shows in its descendants at the next read. A rectangle derives its local x and y from
 * its parent's rectangle, its anchors and its pivot, and stores only the depth. The canvas scaler
 * feeds this chain from the top by writing a size and a scale to its own object whenever one of
 * its inputs changes.
 */
#include "platform/transform.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace bramble::platform {

// ---- Transform ----

Transform::Transform() = default;

Vector3 Transform::localPosition() const {
    // The flag is set in RectTransform's constructor, which makes this cast valid.
    return rect_ ? static_cast<const RectTransform*>(this)->layoutLocalPosition() : localPosition_;
}

void Transform::SetLocalPosition(Vector3 p) {
    if (rect_) {
        static_cast<RectTransform*>(this)->SetLayoutLocalPosition(p);
    } else {
        localPosition_ = p;
    }
}

Transform* Transform::parent() const {
    GameObject* p = gameObject().parent();
    return p ? &p->transform() : nullptr;
}

Matrix4x4 Transform::localMatrix() const { return Matrix4x4::TRS(localPosition(), localRotation_, localScale_); }

Matrix4x4 Transform::localToWorldMatrix() const {
    const Transform* p = parent();
    // The local matrix stands on the right, so it is applied to a point first and the parents'
    // matrices after it.
    return p ? p->localToWorldMatrix() * localMatrix() : localMatrix();
}

Vector3 Transform::position() const { return localToWorldMatrix().translation(); }

void Transform::SetPosition(Vector3 world) {
    const Transform* p = parent();
    // Goes through SetLocalPosition, so that a rectangle moves its anchored position.
    SetLocalPosition(p ? p->worldToLocalMatrix().MultiplyPoint(world) : world);
}

Quaternion Transform::rotation() const {
    const Transform* p = parent();
    return p ? p->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion world) {
    const Transform* p = parent();
    // Takes the parent's turn off first: for a world turn of 90 degrees about z under a parent
    // turned by 30, the local turn is 60.
    SetLocalRotation(p ? p->rotation().inverse() * world : world);
}

Vector3 Transform::lossyScale() const {
    const Transform* p = parent();
    return p ? Vector3::Scale(p->lossyScale(), localScale_) : localScale_;
}

// Copies the stored fields, not localPosition(), whose x and y for a rectangle depend on its
// parent.
void Transform::CopyPose(const Transform& other) {
    localPosition_ = other.localPosition_;
    localRotation_ = other.localRotation_;
    localScale_ = other.localScale_;
}

// ---- RectTransform ----

RectTransform::RectTransform() { rect_ = true; }

Rect RectTransform::parentRect() const {
    const Transform* p = parent();
    // Calls rect() on the parent, which asks for its own parent's rectangle in turn; the recursion
    // ends at the first parent that is not a rectangle.
    if (p && p->isRect()) return static_cast<const RectTransform*>(p)->rect();
    return Rect{};
}

Rect RectTransform::rect() const {
    const Rect pr = parentRect();
    // Anchors 0 to 1 in a parent 400 wide with a sizeDelta of -20 give a width of 380; with a
    // pivot of 0.5 the rectangle starts at x = -190.
    const Vector2 size = Vector2::Scale(anchorMax_ - anchorMin_, pr.size()) + sizeDelta_;
    return Rect(-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y);
}

std::array<Vector3, 4> RectTransform::WorldCorners() const {
    const Rect r = rect();
    const Matrix4x4 m = localToWorldMatrix();
    return {m.MultiplyPoint({r.xMin(), r.yMin(), 0}), m.MultiplyPoint({r.xMin(), r.yMax(), 0}),
            m.MultiplyPoint({r.xMax(), r.yMax(), 0}), m.MultiplyPoint({r.xMax(), r.yMin(), 0})};
}

Vector3 RectTransform::layoutLocalPosition() const {
    const Rect pr = parentRect();
    // The anchors interpolated by the pivot, as a point of the parent rectangle.
    const Vector2 anchorFraction = anchorMin_ + Vector2::Scale(anchorMax_ - anchorMin_, pivot_);
    const Vector2 anchor = pr.position() + Vector2::Scale(anchorFraction, pr.size());
    const Vector2 xy = anchor + anchoredPosition_;
    return {xy.x, xy.y, localPosition_.z};
}

void RectTransform::SetLayoutLocalPosition(Vector3 p) {
    const Vector3 current = layoutLocalPosition();
    // Moves by the difference to the current position, so the anchors, pivot and size stay as they
    // are.
    anchoredPosition_ += Vector2(p.x - current.x, p.y - current.y);
    localPosition_.z = p.z;
}

void RectTransform::CopyPose(const Transform& other) {
    Transform::CopyPose(other);
    // The other transform must be a RectTransform too, as the cast does not check it.
    const auto& o = static_cast<const RectTransform&>(other);
    anchorMin_ = o.anchorMin_;
    anchorMax_ = o.anchorMax_;
    pivot_ = o.pivot_;
    anchoredPosition_ = o.anchoredPosition_;
    sizeDelta_ = o.sizeDelta_;
}

// ---- CanvasScaler ----

void CanvasScaler::SetReferenceResolution(Vector2 r) {
    // Written as negated comparisons so that NaN is refused as well as zero and negative sizes.
    if (!(r.x > 0) || !(r.y > 0)) throw std::invalid_argument("A reference resolution needs a positive size.");
    reference_ = r;
    Apply();
}

void CanvasScaler::SetScreenMatchMode(ScreenMatchMode m) {
    mode_ = m;
    Apply();
}

void CanvasScaler::SetMatchWidthOrHeight(float m) {
    match_ = std::isfinite(m) ? std::clamp(m, 0.0f, 1.0f) : 0.0f;
    Apply();
}

void CanvasScaler::SetScreenSize(Vector2 pixels) {
    screen_ = pixels;
    Apply();
}

float CanvasScaler::scaleFactor() const {
    if (!(screen_.x > 0) || !(screen_.y > 0)) return 1;
    const float wr = screen_.x / reference_.x;
    const float hr = screen_.y / reference_.y;
    switch (mode_) {
        case ScreenMatchMode::Expand: return std::min(wr, hr);
        case ScreenMatchMode::Shrink: return std::max(wr, hr);
        case ScreenMatchMode::MatchWidthOrHeight: break;
    }
    // Blending logarithms treats doubling and halving as equal steps. Ratios of 2 and 0.5 at a
    // match of 0.5 give 2^0 = 1, where a plain average would give 1.25.
    const float lw = std::log2(wr);
    const float lh = std::log2(hr);
    return std::exp2(lw + (lh - lw) * match_);
}

void CanvasScaler::Apply() {
    RectTransform* rt = gameObject().rectTransform();
    if (!rt) return;
    const float s = scaleFactor();
    // A 3840 x 2160 screen against 1920 x 1080 gives s = 2, a layout size of 1920 x 1080, and a
    // scale that fills the screen again. With an empty screen the old size stays and the scale is
    // 1.
    if (screen_.x > 0 && screen_.y > 0) rt->SetSizeDelta(screen_ / s);
    rt->SetLocalScale({s, s, s});
}

}  // namespace bramble::platform
