/*
 * Bridges C++ streams to the decoder library, which knows a stream just as an integer. The
 * constructor puts the stream in a slot and then opens the decode with that slot number. From
 * there the library pulls bytes through the read and seek callbacks, while the caller pulls
 * pictures or sound. Sound passes through a keep buffer that carries the unused tail of a chunk
 * from one call to the next. The slot table is shared by the whole process under one mutex, which
 * is released before stream I/O begins.
 */
#include "media/assets/ffmpeg_stream.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>

#include "core/log.h"

namespace bramble {

namespace {

// The stream table: a slot is free when it holds nothing. Streams are shared so a callback can
// use one outside the lock while its decode is being disposed elsewhere.
struct StreamTable {
    std::mutex lock;
    std::vector<std::shared_ptr<Stream>> slots;
};

StreamTable& Table() {
    static StreamTable table;
    return table;
}

// Returns a shared copy, so the stream outlives the lock even if its slot is cleared meanwhile. A
// free slot and an out-of-range number both give null, which the callbacks turn into the end of
// data.
std::shared_ptr<Stream> Lookup(std::intptr_t opaque) {
    StreamTable& table = Table();
    std::lock_guard guard(table.lock);
    if (opaque < 0 || static_cast<std::size_t>(opaque) >= table.slots.size()) return nullptr;
    return table.slots[static_cast<std::size_t>(opaque)];
}

void Report(const char* what, const std::exception* e) {
    log::Warning(std::string("Media decoder source failed in ") + what + ": " + (e != nullptr ? e->what() : "unknown error"));
}

}  // namespace

std::vector<std::uint8_t> FFmpegStream::Plane::CopyToManagedArray(const ffmpeg::Plane& plane) {
    if (plane.buffer == nullptr || plane.size <= 0) return {};
    return std::vector<std::uint8_t>(plane.buffer, plane.buffer + plane.size);
}

std::int32_t FFmpegStream::ReadCallback(std::intptr_t opaque, std::uint8_t* buffer, std::int32_t size) {
    try {
        if (buffer == nullptr || size <= 0) return kEndOfData;
        std::shared_ptr<Stream> stream = Lookup(opaque);
        if (!stream) return kEndOfData;
        const auto count = static_cast<std::size_t>(size);
        const std::size_t got = stream->Read(std::span<std::uint8_t>(buffer, count));
        // A short read still hands the library a fully defined buffer: with 100 bytes got of 4096,
        // bytes 100 to 4095 become zero and 100 is returned.
        if (got < count) std::memset(buffer + got, 0, count - got);
        if (got == 0) return kEndOfData;
        return static_cast<std::int32_t>(got);
    } catch (const std::exception& e) {
        Report("read", &e);
    } catch (...) {
        Report("read", nullptr);
    }
    return kEndOfData;
}

std::int64_t FFmpegStream::SeekCallback(std::intptr_t opaque, std::int64_t offset, std::int32_t whence) {
    try {
        std::shared_ptr<Stream> stream = Lookup(opaque);
        if (!stream) return kEndOfData;
        // Force may be combined with an origin, so its bit is cleared before the switch; 131072 +
        // 1 becomes 1, which is Cur.
        whence &= ~SeekFlags::Force;
        const std::int64_t length = stream->Length();
        switch (whence) {
            case SeekFlags::Set: stream->Seek(offset, SeekOrigin::Begin); break;
            case SeekFlags::Cur: stream->Seek(offset, SeekOrigin::Current); break;
            case SeekFlags::End: stream->Seek(offset, SeekOrigin::End); break;
            // A size query answers without moving the stream.
            case SeekFlags::Size: return length;
            // An unknown origin moves nothing, and the current position is reported below.
            default: break;
        }
        const std::int64_t position = stream->Position();
        // At or beyond the end the library is told so with the end value.
        if (position >= length || position < 0) return kEndOfData;
        return position;
    } catch (const std::exception& e) {
        Report("seek", &e);
    } catch (...) {
        Report("seek", nullptr);
    }
    return kEndOfData;
}

std::size_t FFmpegStream::TableSlots() {
    StreamTable& table = Table();
    std::lock_guard guard(table.lock);
    return table.slots.size();
}

FFmpegStream::FFmpegStream(std::unique_ptr<Stream> stream, StreamType streamType, const ffmpeg::DecoderLibrary* library)
    : library_(library != nullptr ? library : &ffmpeg::FFmpegLibrary()) {
    std::shared_ptr<Stream> shared(std::move(stream));
    {
        StreamTable& table = Table();
        std::lock_guard guard(table.lock);
        // The first free slot is reused and the table never shrinks, so the numbers held by open
        // decodes stay valid.
        auto free = std::find(table.slots.begin(), table.slots.end(), nullptr);
        if (free == table.slots.end()) {
            table.slots.push_back(shared);
            index_ = static_cast<std::int32_t>(table.slots.size() - 1);
        } else {
            *free = shared;
            index_ = static_cast<std::int32_t>(free - table.slots.begin());
        }
    }
    // The slot must be filled before this call, because the library may already read through the
    // callbacks while it opens.
    stream_ = library_->OpenStream(&FFmpegStream::ReadCallback, &FFmpegStream::SeekCallback,
                                   static_cast<std::intptr_t>(index_), static_cast<std::int32_t>(streamType));
}

FFmpegStream::~FFmpegStream() { Dispose(); }

FFmpegStream::Frame FFmpegStream::GetNextFrame() {
    if (disposed_) return Frame{};
    return library_->GetNextFrame(&stream_);
}

// Works in floats, not sample frames. The library is asked for a chunk just when the kept samples
// do not fill the slice.
void FFmpegStream::ReadAudio(std::span<float> slice) {
    const std::size_t count = slice.size();
    std::size_t delivered = std::min(keptCount_, count);
    if (delivered > 0) {
        std::copy_n(keep_.data() + keptStart_, delivered, slice.data());
        keptStart_ += delivered;
        keptCount_ -= delivered;
    }
    // Reaching this loop with room left means the kept samples are used up, so the keep buffer may
    // be overwritten below.
    while (delivered < count) {
        const SampleSet chunk = disposed_ ? SampleSet{} : library_->GetSamples(&stream_);
        // A null chunk ends the sound; an empty one can only be a fault of the library and is
        // treated the same, so the loop always ends.
        if (chunk.buffer == nullptr || chunk.size <= 0) {
            std::fill(slice.begin() + static_cast<std::ptrdiff_t>(delivered), slice.end(), 0.0f);
            return;
        }
        const auto size = static_cast<std::size_t>(chunk.size);
        if (keep_.empty()) keep_.resize(size);
        // A chunk that leaves room goes straight to the slice. One that fills it exactly takes the
        // path below and leaves zero samples kept.
        if (delivered + size < count) {
            std::copy_n(chunk.buffer, size, slice.data() + delivered);
            delivered += size;
            continue;
        }
        if (keep_.size() < size) keep_.assign(size, 0.0f);
        std::copy_n(chunk.buffer, size, keep_.data());
        // For a slice of 1000 and chunks of 400, the third chunk arrives with 800 delivered: 200
        // are needed, and the other 200 stay kept from offset 200 for the next call.
        const std::size_t need = count - delivered;
        std::copy_n(keep_.data(), need, slice.data() + delivered);
        keptStart_ = need;
        keptCount_ = size - need;
        delivered = count;
    }
}

std::int32_t FFmpegStream::TakeLeftoverSamples(std::span<float> slice, std::int32_t& index) {
    if (index < 0 || static_cast<std::size_t>(index) >= slice.size()) return 0;
    const std::size_t room = slice.size() - static_cast<std::size_t>(index);
    // With a slice of 10, an index of 4 and 20 kept floats, 6 are moved, the index becomes 10 and
    // the result is 3 sample frames.
    const std::size_t n = std::min(room, keptCount_);
    std::copy_n(keep_.data() + keptStart_, n, slice.data() + index);
    keptStart_ += n;
    keptCount_ -= n;
    index += static_cast<std::int32_t>(n);
    return static_cast<std::int32_t>(n / 2);
}

void FFmpegStream::Seek(std::int64_t frame) {
    if (!disposed_) library_->Seek(&stream_, frame);
    // Kept samples belong to the old position and would otherwise be heard before the new one.
    keptStart_ = 0;
    keptCount_ = 0;
}

void FFmpegStream::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    // Released while the slot is still filled, so a callback made during the release finds its own
    // stream and not one that has since reused the number.
    library_->ReleaseStream(&stream_);
    std::shared_ptr<Stream> stream;
    {
        StreamTable& table = Table();
        std::lock_guard guard(table.lock);
        if (index_ >= 0 && static_cast<std::size_t>(index_) < table.slots.size()) {
            // Moved out under the lock but destroyed later; a callback still holding its own copy
            // keeps the stream alive until it returns.
            stream = std::move(table.slots[static_cast<std::size_t>(index_)]);
            table.slots[static_cast<std::size_t>(index_)] = nullptr;
        }
    }
    // The stream is disposed here, outside the lock.
    stream.reset();
}

}  // namespace bramble
