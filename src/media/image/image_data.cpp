#include "media/image/image_data.h"

#include <stdexcept>

#include "core/log.h"
#include "platform/render.h"

namespace bramble {

namespace {
void SayDecodingNotBuilt() {
    log::InfoOnce("Picture loading is not built yet; images load as missing.");
}
}  // namespace

bool ImageData::ImageFromFile(std::string_view fname) {
    fn = std::string(fname);
    SayDecodingNotBuilt();
    return true;
}

bool ImageData::ImageFromFile2(std::string_view fname, Stream* rawstream) {
    if (rawstream != nullptr) throw std::invalid_argument("Opening images from pre-opened streams not supported");
    fn = std::string(fname);
    SayDecodingNotBuilt();
    return true;
}

void ImageData::ImageFromBlank(std::string_view imgid, std::int32_t width, std::int32_t height) {
    fn = std::string(imgid);
    tx = std::make_shared<platform::Texture>(width, height, platform::TextureFormat::ARGB32, false);
    tx->pixels.assign(static_cast<std::size_t>(tx->width()) * static_cast<std::size_t>(tx->height()) * 4u, 0);
    sprite = platform::Sprite::Whole(tx);
    scalever = 1;
}

void ImageData::ImageFromTex(std::string_view imgid) {
    fn = std::string(imgid);
    sprite = platform::Sprite::Whole(tx);
    isComposite = true;
}

void ImageData::RefUp(float now) {
    ++refCount;
    usedRecent = now;
}

void ImageData::RefDown() {
    if (refCount <= 0) throw std::out_of_range("Image reference count is already 0: " + fn);
    --refCount;
    if (refCount == 0 && !inCache) Dispose();
}

void ImageData::Release(std::shared_ptr<ImageData>& image) {
    if (image) image->RefDown();
    image.reset();
}

void ImageData::Dispose() {
    sprite.reset();
    tx.reset();
    comprt.reset();
    disposed = true;
}

std::int32_t ImageData::width() const {
    if (!tx || scalever <= 0) return 0;
    return tx->width() / scalever;
}

std::int32_t ImageData::height() const {
    if (!tx || scalever <= 0) return 0;
    return tx->height() / scalever;
}

}  // namespace bramble
