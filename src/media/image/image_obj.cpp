#include "media/image/image_obj.h"

#include <cmath>

#include "core/number.h"
#include "platform/render.h"

namespace bramble {

namespace {

platform::GameObject& FirstChildOrSelf(platform::GameObject& o) {
    return o.childCount() > 0 ? *o.child(0) : o;
}

std::int32_t SlotOf(const std::string& name) {
    if (name.size() <= 2) return 0;
    return number::TryParseInt(std::string_view(name).substr(2)).value_or(0);
}

}  // namespace

ImageObj::ImageObj(platform::GameObject& group_, bool bust_)
    : group(group_), rbase(FirstChildOrSelf(group_)), body(FirstChildOrSelf(rbase)), bust(bust_) {
    sr = body.GetComponent<platform::SpriteRenderer>();
    if (!sr) sr = &body.AddComponent<platform::SpriteRenderer>();
    defaultpos = group.transform().localPosition();
    defaultscale = group.transform().localScale();
    slot = SlotOf(group.name());
}

void ImageObj::SetImageData(std::shared_ptr<ImageData> idata, bool clearPrevImg, bool resetcolor) {
    if (idata != image) {
        ImageData::Release(image);
        image = std::move(idata);
        if (image) image->RefUp();
    }
    sr->sprite = image ? image->sprite : nullptr;
    if (resetcolor) sr->color = platform::Color::white();
    if (clearPrevImg) ImageData::Release(previmage);
}

void ImageObj::ClearImageData() {
    ImageData::Release(image);
    ImageData::Release(previmage);
    sr->sprite = nullptr;
}

void ImageObj::SetActive(bool active) {
    group.SetActive(active);
    if (active) return;
    ClearImageData();
    curshader = 0;
    SetRotate(0.0f);
    targetrotate = -5400.0f;
    body.transform().SetLocalScale(defaultscale);
}

bool ImageObj::visible() const { return group.activeInHierarchy() && body.layer() == 8; }

const std::string& ImageObj::Name() const { return group.name(); }

void ImageObj::SetPosAndScale(float x, float y, float scale) {
    curpos = platform::Vector2(x, y);
    const float pad = image ? static_cast<float>(image->pad / 2) : 0.0f;
    const platform::Vector3 old = group.transform().localPosition();
    group.transform().SetLocalPosition(platform::Vector3(offsetpos.x + x, -(pad + offsetpos.y + y), old.z));
    group.transform().SetLocalScale(platform::Vector3(scale, scale, scale));
    m_scale = scale;
}

void ImageObj::SetPos(float x, float y, float z) {
    curlegacypos = platform::Vector3(x, y, z);
    const float s = ZtoScale(z);
    SetPosAndScale(s * x, s * y, s);
}

void ImageObj::SetRotate(float rot) {
    rotate = rot;
    rbase.transform().SetLocalEulerAngles(platform::Vector3(0.0f, 0.0f, rot));
}

float ImageObj::ZtoScale(float z) {
    if (z == 0.0f) return 1.0f;
    if (z < 0.0f) return 1.0f - 0.001555f * z;
    const double d = z;
    return static_cast<float>(1.0 - 0.0013048 * d + 0.000001 * d * d - 0.000000000294174 * d * d * d);
}

void ImageObj::TextureWrap(bool wrap) {
    if (image && image->tx) {
        image->tx->wrapMode = wrap ? platform::TextureWrapMode::Repeat : platform::TextureWrapMode::Clamp;
    }
}

}  // namespace bramble
