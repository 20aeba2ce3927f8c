/*
 * Turns an image id into a texture with a sprite over it, and ends the picture's life by reference
 * count. ImageFromFile reads the id and picks a colour fill, a stack of layers joined by the
 * compositor, or a single file. A single file comes ready from an open archive, or passes through
 * FindImageFile, DecodeToBuffer and ImageFromBuffer. Users bracket their use with RefUp and
 * RefDown; when the last one leaves, a picture outside the cache is disposed or its texture goes
 * to the composite pool. Imaging::Current() may be null, and the code checks for that before using
 * it.
 */
#include "media/image/image_data.h"

#include <cctype>
#include <stdexcept>

#include "core/error.h"
#include "core/log.h"
#include "core/number.h"
#include "core/utf8.h"
#include "media/assets/asset_io.h"
#include "media/assets/ffmpeg_stream.h"
#include "media/assets/util_text.h"
#include "media/image/composite_texture_pool.h"
#include "media/image/image_composite.h"
#include "media/image/imaging.h"
#include "platform/codecs/picture_codec.h"
#include "platform/render.h"

namespace bramble {

namespace {

// The warning in ImageFromFile spells this number out as text, so the two change together.
constexpr std::size_t kMaxCompositeLayers = 6;

float Now() {
    Imaging* imaging = Imaging::Current();
    return imaging != nullptr ? imaging->now() : 0.0f;
}

// Each digit shifts the value up four bits and adds its own: "1F" gives 1, then 1 * 16 + 15 = 31.
// One character that is not a hex digit refuses the whole text. The length is not checked here;
// the caller cuts exactly two characters, as the cast keeps only the low byte.
std::optional<std::uint8_t> Hex2(std::string_view s) {
    std::uint32_t v = 0;
    for (char c : s) {
        v <<= 4;
        if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
        else return std::nullopt;
    }
    return static_cast<std::uint8_t>(v);
}

// One layer entry: a name, optionally ">" and an offset "x,y".
struct LayerSpec {
    std::string name;
    platform::Vector2 offset;
};

// "a>10,-5" gives the name "a" and the offset (10, -5). Without a ">" the search gives npos, so
// the first substr takes the whole text as the name.
LayerSpec ParseLayerSpec(std::string_view text) {
    LayerSpec out;
    const std::size_t gt = text.find('>');
    out.name = std::string(text.substr(0, gt));
    if (gt == std::string_view::npos) return out;
    const std::string_view coords = text.substr(gt + 1);
    const std::size_t comma = coords.find(',');
    const auto x = number::TryParseFloat(coords.substr(0, comma));
    const auto y = comma == std::string_view::npos ? std::nullopt : number::TryParseFloat(coords.substr(comma + 1));
    // Half an offset is not used: "a>10" has no comma, so y is missing and the 10 is dropped too.
    if (!x || !y) {
        log::Warning("Layer offset \"" + std::string(coords) + "\" is malformed; the layer is placed at 0,0");
        return out;
    }
    out.offset = platform::Vector2(*x, *y);
    return out;
}

// Keeps empty parts and returns at least one: "a++b" gives "a", "" and "b". So two or more parts
// mean that the separator is present, which ImageFromFile relies on.
std::vector<std::string> SplitOn(std::string_view text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(sep, start);
        // After the last separator `at` is npos; the count is then larger than what is left, and
        // substr clips it to the end.
        parts.emplace_back(text.substr(start, at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// Unlike SplitOn, a run of blanks is one separator and no empty part comes out: "  a  b " gives
// "a" and "b". Text of blanks alone gives an empty list, which ImageFromFile takes as no
// composite.
std::vector<std::string> SplitBlanks(std::string_view text) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        // isspace is undefined for negative values, which bytes above 127 become where char is
        // signed; hence the cast.
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            if (!current.empty()) parts.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before it collects
            // the next word.
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) parts.push_back(std::move(current));
    return parts;
}

}  // namespace

ImageData::ImageData() : usedRecent(Now()) {}

ImageData::~ImageData() {
    if (disposed || (!sprite && !tx && !comprt)) return;
    // This may run on any thread: the GPU objects go to the main thread's destroy lists, each on
    // its own so a failure with one does not keep the others.
    Imaging* imaging = Imaging::Current();
    if (imaging == nullptr) return;
    // An exception leaving a destructor ends the program, so each hand-over swallows its own.
    try {
        if (sprite) imaging->DestroyablesAdd(std::move(sprite));
    } catch (...) {
    }
    try {
        if (tx) imaging->DestroyablesAdd(std::move(tx));
    } catch (...) {
    }
    try {
        if (comprt) imaging->DestroyablesAddRT(std::move(comprt));
    } catch (...) {
    }
}

void ImageData::DropTexture() {
    sprite.reset();
    tx.reset();
    placeholder = false;
}

// Needs tx, scalever and fn to be set first: the sprite is laid over tx, its density comes from
// scalever and the layer mode is looked up by fn. Without a texture the sprite becomes null.
void ImageData::FinishSprite() {
    sprite = tx ? platform::Sprite::Whole(tx) : nullptr;
    // A hi-res picture is drawn at its logical size: scalever texture pixels to a unit.
    if (sprite && scalever > 1) sprite->pixelsPerUnit = static_cast<float>(scalever);
    Imaging* imaging = Imaging::Current();
    layermode = imaging != nullptr ? imaging->GetLayerMode(fn) : Mode::Normal;
}

std::unique_ptr<Stream> ImageData::FindImagePath(std::string_view fname, std::int32_t& scalever) {
    return FindImageFile(fname, scalever, nullptr);
}

// The first candidate that opens wins: the current language's folder, if it has one, then "jp/",
// then the bare name. For "a" the last two are "jp/a.webp" and "a.webp".
std::unique_ptr<Stream> ImageData::FindImageFile(std::string_view fname, std::int32_t& scalever,
                                                 std::string* foundPath) {
    scalever = 1;
    std::vector<std::string> candidates;
    if (const char* folder = Imaging::LanguageFolder(UtilText::CurrentLanguage())) {
        candidates.push_back(std::string(folder) + "/" + std::string(fname) + ".webp");
    }
    candidates.push_back("jp/" + std::string(fname) + ".webp");
    candidates.push_back(std::string(fname) + ".webp");
    Imaging* imaging = Imaging::Current();
    const bool noHi = imaging == nullptr || imaging->neverHi;
    const AssetIO::SubDir kind = noHi ? AssetIO::SubDir::img : AssetIO::SubDir::imghi;
    for (const std::string& candidate : candidates) {
        std::optional<std::string> found;
        if (auto stream = AssetIO::FileRead(candidate, kind, found)) {
            // The scale follows the path reported back, not the kind asked for: only a path
            // containing "_hi/" counts as double size.
            if (found && found->find("_hi/") != std::string::npos) scalever = 2;
            if (foundPath != nullptr) *foundPath = found.value_or(candidate);
            return stream;
        }
    }
    return nullptr;
}

std::optional<ImageData::ImageBuffer> ImageData::DecodeToBuffer(std::unique_ptr<Stream> stream, std::int32_t scalever,
                                                                std::string_view file) {
    if (!stream) return std::nullopt;
    FFmpegStream decode(std::move(stream), FFmpegStream::StreamType::Video);
    const FFmpegStream::Frame frame = decode.GetNextFrame();
    // The frame must be tightly packed at 4 bytes a pixel: 100 x 50 needs exactly 20000 bytes. The
    // product is taken in 64 bits because two large 32-bit sides could overflow it.
    if (frame.y.buffer == nullptr || frame.width <= 0 || frame.height <= 0 ||
        static_cast<std::int64_t>(frame.y.size) != static_cast<std::int64_t>(frame.width) * frame.height * 4) {
        throw DecoderError("The picture file " + (file.empty() ? std::string("given") : "\"" + std::string(file) + "\"") +
                           " does not decode (damaged, cut short, or larger than " +
                           std::to_string(platform::kMaxPicturePixels) + " pixels or " +
                           std::to_string(platform::MaxPictureSide()) + " a side)");
    }
    ImageBuffer buffer;
    buffer.Data = FFmpegStream::Plane::CopyToManagedArray(frame.y);
    buffer.width = frame.width;
    buffer.height = frame.height;
    buffer.scalever = scalever;
    return buffer;
}

ImageData::LoadResult ImageData::ImageFromFile2(std::string_view fname, Stream* rawstream) {
    // Refused before anything is touched, so the picture held so far stays as it was.
    if (rawstream != nullptr) throw std::invalid_argument("Opening images from pre-opened streams not supported");
    DropTexture();
    fn = std::string(fname);
    // Only an archive entry sets offsets, so those of an earlier load must not carry over to a
    // plain file.
    offsetX = offsetY = 0;
    Imaging* imaging = Imaging::Current();
    if (imaging != nullptr) {
        if (auto delta = imaging->TryLoadFromArchive(fname)) {
            tx = std::move(delta->Texture);
            offsetX = delta->OffsetX;
            offsetY = delta->OffsetY;
            scalever = 1;
            FinishSprite();
            return LoadResult::Loaded;
        }
    }
    std::int32_t found = 1;
    std::string path;
    std::unique_ptr<Stream> file = FindImageFile(fname, found, &path);
    // A file that is found but does not decode raises its error to the caller (the script's
    // error report names the line); only a missing one is reported as not found.
    std::optional<ImageBuffer> buffer;
    try {
        buffer = DecodeToBuffer(std::move(file), found, path);
    } catch (...) {
        // The old texture is already gone, so the name is cleared too; otherwise the picture would
        // claim an id it does not hold.
        fn.clear();
        throw;
    }
    if (!buffer) {
        fn.clear();
        return LoadResult::NotFound;
    }
    ImageFromBuffer(fname, std::move(*buffer));
    return tx ? LoadResult::Loaded : LoadResult::NotFound;
}

void ImageData::ImageFromBuffer(std::string_view name, const ImageBuffer& buffer) {
    ImageBuffer copy = buffer;
    // The move selects the overload that takes the bytes over; passing `copy` as it is would call
    // this same overload again without end.
    ImageFromBuffer(name, std::move(copy));
}

void ImageData::ImageFromBuffer(std::string_view name, ImageBuffer&& buffer) {
    DropTexture();
    fn = std::string(name);
    // Negative sides are raised to 0 before the cast, which would otherwise turn them into huge
    // sizes.
    const std::size_t expected = static_cast<std::size_t>(std::max(buffer.width, 0)) *
                                 static_cast<std::size_t>(std::max(buffer.height, 0)) * 4u;
    if (buffer.width > 0 && buffer.height > 0 && buffer.Data.size() == expected) {
        tx = std::make_shared<platform::Texture>(buffer.width, buffer.height, platform::TextureFormat::ARGB32, false);
        tx->pixels = std::move(buffer.Data);
        tx->name = fn;
        tx->Apply(true);  // on the device, without a CPU copy
    }
    // Set before FinishSprite, which reads it. A scale of 0 or less is stored as 1.
    scalever = buffer.scalever > 0 ? buffer.scalever : 1;
    FinishSprite();
}

void ImageData::ImageFromColor(std::string_view imgid, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    DropTexture();
    fn = std::string(imgid);
    tx = std::make_shared<platform::Texture>(Imaging::kFillWidth, Imaging::kFillHeight, platform::TextureFormat::ARGB32,
                                             false);
    tx->pixels.resize(static_cast<std::size_t>(Imaging::kFillWidth) * Imaging::kFillHeight * 4u);
    for (std::size_t i = 0; i < tx->pixels.size(); i += 4) {
        // Bytes lie in A, R, G, B order, so alpha comes first.
        tx->pixels[i] = 255;
        tx->pixels[i + 1] = r;
        tx->pixels[i + 2] = g;
        tx->pixels[i + 3] = b;
    }
    tx->name = fn;
    tx->Apply(true);
    scalever = 1;
    FinishSprite();
}

void ImageData::ImageFromFile(std::string_view fname) {
    // Only the lookup id is rewritten; the fill below is still given fname, so the picture's fn
    // stays "black".
    const std::string id = fname == "black" ? std::string("#000000") : std::string(fname);
    std::vector<std::string> specs = SplitOn(id, '+');
    bool composite = specs.size() >= 2;
    Imaging* imaging = Imaging::Current();
    // The hook is asked only for ids without a "+". Its answer is a list separated by blanks, and
    // even a single entry is then built as a composite.
    if (!composite && (id.starts_with("EV") || id.starts_with("V")) && imaging != nullptr && imaging->hooks.virtualCg) {
        if (auto layers = imaging->hooks.virtualCg(id)) {
            specs = SplitBlanks(*layers);
            composite = !specs.empty();
        }
    }
    if (!composite && id.starts_with('#')) {
        // The id must be "#" and six digits: "#FF8000" gives 255, 128 and 0. Any other id starting
        // with "#" falls through and is looked up as a file name.
        const auto r = id.size() == 7 ? Hex2(std::string_view(id).substr(1, 2)) : std::nullopt;
        const auto g = id.size() == 7 ? Hex2(std::string_view(id).substr(3, 2)) : std::nullopt;
        const auto b = id.size() == 7 ? Hex2(std::string_view(id).substr(5, 2)) : std::nullopt;
        if (r && g && b) {
            ImageFromColor(fname, *r, *g, *b);
            return;
        }
    }
    if (composite) {
        ImageComposite* compositor = imaging != nullptr ? imaging->compositor() : nullptr;
        if (compositor == nullptr) {
            log::Warning("No compositor for image \"" + id + "\"");
        } else if (compositor->building()) {
            // A layer that is itself a composite (a virtual CG naming another) would overwrite the
            // layers of the one being made: it is refused and looked up as a single file.
            log::Warning("Image \"" + id + "\" is a composite inside a composite; it is read as a single file");
        } else {
            if (specs.size() > kMaxCompositeLayers) {
                log::Warning("Image \"" + id + "\" has more than 6 layers; the rest are left out");
                specs.resize(kMaxCompositeLayers);
            }
            try {
                for (std::size_t i = 0; i < specs.size(); ++i) {
                    const LayerSpec layer = ParseLayerSpec(specs[i]);
                    compositor->AddLayer(layer.name, static_cast<std::int32_t>(i), layer.offset);
                }
            } catch (...) {
                compositor->Reset();  // the layers give their images back; the next composite starts clean
                throw;
            }
            // Every way out from here, the throwing one included, must be matched by Using(false).
            compositor->Using(true);
            try {
                DropTexture();
                tx = compositor->CreateTex(false, pad, scalever, comprt);
            } catch (...) {
                compositor->Using(false);
                throw;
            }
            if (tx) ImageFromTex(std::string(fname));
            compositor->Using(false);
            return;
        }
    }
    if (ImageFromFile2(id, nullptr) == LoadResult::Loaded) return;
    if (imaging != nullptr) imaging->WarnMissingOnce(id);
    ImageFromColor(fname, 100, 100, 100);
    // Set after the fill, because ImageFromColor calls DropTexture, which clears this flag.
    placeholder = true;
}

void ImageData::ImageFromBlank(std::string_view imgid, std::int32_t width, std::int32_t height) {
    DropTexture();
    fn = std::string(imgid);
    tx = std::make_shared<platform::Texture>(width, height, platform::TextureFormat::ARGB32, false);
    tx->pixels.assign(static_cast<std::size_t>(tx->width()) * static_cast<std::size_t>(tx->height()) * 4u, 0);
    sprite = platform::Sprite::Whole(tx);
    scalever = 1;
}

// Expects tx and scalever to be set already. The isComposite flag makes RefDown send the texture
// to the pool instead of dropping it.
void ImageData::ImageFromTex(std::string_view imgid) {
    fn = std::string(imgid);
    sprite = platform::Sprite::Whole(tx);
    if (sprite && scalever > 1) sprite->pixelsPerUnit = static_cast<float>(scalever);
    isComposite = true;
}

void ImageData::RefUp(float now) {
    ++refCount;
    usedRecent = now != 0.0f ? now : Now();
}

// The check comes before the decrement, so a surplus call throws and leaves the count alone. A
// picture in the cache may sit at 0 and stay usable; outside it, going from 1 to 0 ends the
// picture even if other shared pointers still hold the object.
void ImageData::RefDown() {
    if (refCount <= 0) throw std::out_of_range("Image reference count is already 0: " + fn);
    --refCount;
    if (refCount != 0 || inCache) return;
    if (isComposite) {
        SendToCompositePool();
    } else {
        Dispose();
    }
}

void ImageData::Release(std::shared_ptr<ImageData>& image) {
    if (image) image->RefDown();
    image.reset();
}

// The render texture goes to the store's destroy list, while sprite and texture are let go on the
// calling thread. Setting disposed makes the destructor skip its own hand-over, and a second call
// finds the members already empty.
void ImageData::Dispose() {
    sprite.reset();
    tx.reset();
    if (comprt) {
        if (Imaging* imaging = Imaging::Current()) imaging->DestroyablesAddRT(std::move(comprt));
        comprt.reset();
    }
    disposed = true;
}

void ImageData::SendToCompositePool() {
    // The sprite goes first, as it lies over the texture being given away.
    sprite.reset();
    CompositeTexturePool::Put(std::move(tx));
    tx.reset();
    if (comprt) {
        if (Imaging* imaging = Imaging::Current()) imaging->DestroyablesAddRT(std::move(comprt));
        comprt.reset();
    }
    disposed = true;
}

std::int32_t ImageData::width() const { return tx ? tx->width() : 0; }
std::int32_t ImageData::height() const { return tx ? tx->height() : 0; }
platform::Vector2 ImageData::size() const {
    return platform::Vector2(static_cast<float>(width()), static_cast<float>(height()));
}
std::int32_t ImageData::memorysize() const {
    // Multiplied in 64 bits and rounded down: 1920 x 1080 gives 8294400 / 1024 = 8100, and a
    // picture under 1 KiB counts as 0.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(width()) * height() * 4 / 1024);
}

namespace {
// Converts texture pixels to units: 3840 at scale 2 gives 1920. A scale of 0 gives 0 instead of
// dividing by it.
std::int32_t Logical(std::int32_t size, std::int32_t scalever) {
    if (scalever == 0) return 0;
    if (scalever == -1) return -size;
    return size / scalever;
}
}  // namespace

std::int32_t ImageData::logicalwidth() const { return Logical(width(), scalever); }
std::int32_t ImageData::logicalheight() const { return Logical(height(), scalever); }

}  // namespace bramble
