/*
 * Decodes pictures on a worker thread and turns the pixels into textures in a second step,
 * charging both against one running total in KiB. StartLoad charges a decode and queues it;
 * PollDecodes takes in ended decodes and lists their pictures as ready;
 * CreateTexturesForLoadedImages then makes the textures. GetImage takes the same path at once for
 * a single picture, waiting if its decode still runs. The total and the two lists are statics
 * without a lock, so a worker touches nothing but the shared DecodeState.
 */
#include "media/image/asset_cache_image.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/cpu_boost.h"
#include "core/error.h"
#include "core/log.h"
#include "media/image/imaging.h"
#include "platform/async.h"

namespace bramble {

namespace {

// Runs of blanks count as one separator and no empty part comes out: " a  b " gives "a" and "b".
std::vector<std::string> SplitBlanks(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
        if (j > i) out.emplace_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

// Unlike SplitBlanks this keeps empty parts, so "a++b" gives "a", "" and "b"; Make skips the empty
// ones.
std::vector<std::string> SplitPlus(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = text.find('+', start);
        out.emplace_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
        if (plus == std::string_view::npos) return out;
        start = plus + 1;
    }
}

}  // namespace

// --- decode state ---

void AssetCache::Image::DecodeState::Finish(std::optional<ImageData::ImageBuffer> result, std::string failure) {
    {
        std::lock_guard lock(mutex);
        // The first result wins; a later call changes nothing and wakes nobody.
        if (done) return;
        buffer = std::move(result);
        error = std::move(failure);
        done = true;
    }
    cv.notify_all();
}

void AssetCache::Image::DecodeState::Wait() {
    std::unique_lock lock(mutex);
    // The predicate covers a decode that ended before the wait began, as well as spurious
    // wake-ups.
    cv.wait(lock, [&] { return done; });
}

bool AssetCache::Image::DecodeState::Done() {
    std::lock_guard lock(mutex);
    return done;
}

namespace {
// Owned by the queued job alone: when the pool drops the job unrun, the decode still ends (as
// failed), so nothing waits for it for ever.
template <class State>
struct DecodeCompleter {
    std::shared_ptr<State> state;
    ~DecodeCompleter() {
        if (state) state->Finish(std::nullopt, "the decode was dropped before it ran");
    }
};
}  // namespace

// --- Image ---

AssetCache::Image::Image(std::string id, Imaging* imaging) : Asset(std::move(id)), m_imaging(imaging) {}

// Only a texture's charge can be left to return here: while a decode holds its charge, the
// in-flight list owns the picture and keeps it from being destroyed.
AssetCache::Image::~Image() {
    if (m_image) {
        m_cacheMem -= m_charge;
        m_image->inCache = false;
    }
}

std::vector<std::shared_ptr<AssetCache::Image>>& AssetCache::Image::readyImages() {
    static std::vector<std::shared_ptr<Image>> list;
    return list;
}

std::vector<std::shared_ptr<AssetCache::Image>>& AssetCache::Image::inFlight() {
    static std::vector<std::shared_ptr<Image>> list;
    return list;
}

AssetCache::Image::Decoder& AssetCache::Image::decoder() {
    static Decoder decode = [](const std::string& id) -> std::optional<ImageData::ImageBuffer> {
        std::int32_t scalever = 1;
        std::unique_ptr<Stream> stream = ImageData::FindImagePath(id, scalever);
        if (!stream) return std::nullopt;
        auto buffer = ImageData::DecodeToBuffer(std::move(stream), scalever);
        if (!buffer) throw FormatError("The picture \"" + id + "\" does not decode");
        return buffer;
    };
    return decode;
}

void AssetCache::Image::ResetStatics() {
    // The lists go first because clearing them can destroy pictures, whose destructors subtract
    // from the total; zeroing it afterwards leaves it at 0.
    readyImages().clear();
    inFlight().clear();
    m_cacheMem = 0;
    pool = nullptr;
}

std::int32_t AssetCache::Image::Budget() {
    Imaging* imaging = Imaging::Current();
    return imaging != nullptr ? imaging->cachesize() : 200 * 1024;
}

std::shared_ptr<AssetCache::Asset> AssetCache::Image::Make(AssetCache& cache, const std::string& rawId) {
    Imaging* imaging = Imaging::Current();
    const std::string id = rawId == "black" ? std::string("#000000") : rawId;
    // The asset keeps the raw id as its name, so "black" stays "black"; the mapped id only decides
    // how it is loaded.
    auto image = std::make_shared<Image>(rawId, imaging);
    std::vector<std::string> parts;
    if (id.find('+') != std::string::npos) {
        parts = SplitPlus(id);
    } else if ((id.starts_with("EV") || id.starts_with("V")) && imaging != nullptr && imaging->hooks.virtualCg) {
        // A listed virtual CG is a composite of its layers, never a file of its own.
        if (auto layers = imaging->hooks.virtualCg(id)) parts = SplitBlanks(*layers);
    }
    if (id.starts_with('#')) {
        image->m_shouldCache = false;
    } else if (!parts.empty()) {
        image->m_shouldCache = false;
        for (const std::string& partName : parts) {
            // Anything from '>' on is not part of the asset id: "a>b" loads "a".
            const std::string partId = partName.substr(0, partName.find('>'));
            if (partId.empty()) continue;
            auto part = cache.AddChildAsset(partId, &Image::Make);
            // A part named twice, as in "a+a", is linked once, so parent and child lists hold no
            // duplicates.
            if (std::find(image->m_children.begin(), image->m_children.end(), part) != image->m_children.end()) continue;
            part->m_parents.push_back(image);
            image->m_children.push_back(std::move(part));
        }
    } else if (imaging != nullptr && imaging->IsInArchive(id)) {
        image->m_shouldCache = false;
    }
    return image;
}

// Whole decodes that still fit: with a budget of 204800 and nothing charged, 204800 / 16384 gives
// 12. Textures can push the total past the budget, hence the floor of 0.
std::int32_t AssetCache::Image::NumLoadable() { return std::max(0, (Budget() - m_cacheMem) / kDecodeChargeKB); }

void AssetCache::Image::StartLoad() {
    if (m_hasStartedLoad || m_disposed) return;
    // Set even for a picture that is not preloaded, so it counts as started and later calls return
    // at once.
    m_hasStartedLoad = true;
    if (!m_shouldCache) return;
    // Charged before the job is queued, so NumLoadable already counts this decode when the next
    // load is considered.
    m_cacheMem += kDecodeChargeKB;
    m_chargeHeld = true;
    auto state = std::make_shared<DecodeState>();
    m_bufferEvent = state;
    inFlight().push_back(std::static_pointer_cast<Image>(shared_from_this()));
    // The job gets copies of the decoder and the name and never this object, so the worker does
    // not depend on the picture or the static decoder.
    const Decoder decode = decoder();
    auto job = [completer = std::make_unique<DecodeCompleter<DecodeState>>(state),
                decode, id = Name]() mutable {
        // Taking the state out disarms the completer; from here each path has to call Finish
        // itself, or TakeDecode would wait for ever.
        std::shared_ptr<DecodeState> target = std::move(completer->state);
        try {
            auto buffer = decode(id);
            if (buffer) {
                target->Finish(std::move(buffer), {});
            } else {
                target->Finish(std::nullopt, "the picture \"" + id + "\" was not found");
            }
        } catch (const std::exception& e) {
            target->Finish(std::nullopt, e.what());
        } catch (...) {
            target->Finish(std::nullopt, "the picture \"" + id + "\" does not decode");
        }
    };
    platform::WorkerPool* workers = pool;
    try {
        if (workers != nullptr) {
            (void)workers->Run(std::move(job));
            return;
        }
        if (platform::Async* async = platform::Async::instance; async != nullptr && async->started()) {
            (void)async->Run(std::move(job));
            return;
        }
    } catch (const std::exception& e) {
        // The pool is stopping: the dropped job has ended the decode as failed.
        log::Warning(std::string("A picture decode could not be queued: ") + e.what());
        return;
    }
    // Without a pool the decode has ended on return, but its result still waits in the state for
    // TakeDecode.
    job();
}

bool AssetCache::Image::decodeFinished() const { return m_bufferEvent && m_bufferEvent->Done(); }

void AssetCache::Image::TakeDecode() {
    if (!m_bufferEvent) return;
    m_bufferEvent->Wait();
    {
        std::lock_guard lock(m_bufferEvent->mutex);
        if (m_bufferEvent->buffer) {
            m_buffer = std::move(m_bufferEvent->buffer);
            // A moved-from optional still counts as holding a value, so it is emptied explicitly.
            m_bufferEvent->buffer.reset();
        } else {
            m_failed = true;
            if (!m_bufferEvent->error.empty() && !m_disposed)
                log::Warning("Preloading failed: " + m_bufferEvent->error);
        }
    }
    // Done after the lock's scope, since this may destroy the state together with its mutex.
    m_bufferEvent.reset();
    if (m_chargeHeld) {
        m_cacheMem -= kDecodeChargeKB;
        m_chargeHeld = false;
    }
    // The list may give up its reference here, so the caller must hold another one, as PollDecodes
    // does with its snapshot.
    std::erase_if(inFlight(), [this](const std::shared_ptr<Image>& i) { return i.get() == this; });
}

void AssetCache::Image::PollDecodes() {
    // A copy, because TakeDecode erases from the list being walked.
    const auto snapshot = inFlight();
    for (const std::shared_ptr<Image>& image : snapshot) {
        if (!image->decodeFinished()) continue;
        image->TakeDecode();
        if (image->m_buffer && !image->m_disposed) {
            readyImages().push_back(image);
        } else {
            image->m_buffer.reset();
        }
    }
}

void AssetCache::Image::MakeTexture() {
    // Comes before the early returns: the loop in CreateTexturesForLoadedImages ends only because
    // each call takes its picture off the list.
    std::erase_if(readyImages(), [this](const std::shared_ptr<Image>& i) { return i.get() == this; });
    if (m_image || m_disposed || !m_buffer) return;
    auto image = std::make_shared<ImageData>();
    image->ImageFromBuffer(Name, std::move(*m_buffer));
    m_buffer.reset();
    if (!image->tx) {
        m_failed = true;
        return;
    }
    image->inCache = true;
    // Four bytes a pixel in KiB: 1920 x 1080 gives 8294400 / 1024 = 8100. The 64-bit product keeps
    // large pictures from overflowing.
    m_charge = static_cast<std::int32_t>(static_cast<std::int64_t>(image->width()) * image->height() * 4 / 1024);
    m_cacheMem += m_charge;
    m_image = std::move(image);
}

void AssetCache::Image::CreateTexturesForLoadedImages() {
    PollDecodes();
    while (!readyImages().empty()) {
        // A copy of the pointer, not a reference, as MakeTexture erases this very entry.
        const std::shared_ptr<Image> image = readyImages().front();
        CpuBoost::Domain boost(true);
        image->MakeTexture();
    }
}

std::shared_ptr<ImageData> AssetCache::Image::Fallback() {
    auto image = std::make_shared<ImageData>();
    image->ImageFromFile(Name);
    return image;
}

std::shared_ptr<ImageData> AssetCache::Image::GetImage() {
    if (m_image) return m_image;
    if (!m_shouldCache || m_disposed) return Fallback();
    if (!m_failed && !m_buffer) {
        if (m_hasStartedLoad) {
            TakeDecode();
        } else {
            m_hasStartedLoad = true;
            try {
                m_buffer = decoder()(Name);
            } catch (const std::exception& e) {
                log::Warning("Loading failed: " + std::string(e.what()));
            }
            // Remembered so that later calls go straight to the fallback instead of decoding
            // again.
            if (!m_buffer) m_failed = true;
        }
    }
    if (m_buffer) MakeTexture();
    if (m_image) return m_image;
    // A missing or damaged picture: the image store's own load gives its placeholder and
    // reports the error, as without the cache.
    return Fallback();
}

void AssetCache::Image::Dispose() {
    if (m_image) {
        m_cacheMem -= m_charge;
        m_charge = 0;
        m_image->inCache = false;
        // A picture still in use is only marked as outside the cache; its data is left to its
        // users.
        if (m_image->refCount < 1) m_image->Dispose();
        m_image.reset();
    }
    m_buffer.reset();
    std::erase_if(readyImages(), [this](const std::shared_ptr<Image>& i) { return i.get() == this; });
    m_disposed = true;
    // A decode still in flight returns its charge when it ends (PollDecodes).
}

}  // namespace bramble
