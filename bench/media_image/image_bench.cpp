// Picture decoding: a 1920 x 1080 WebP (lossy and lossless), JPEG and PNG through the media
// decoder library (FFmpegStream, its stream table and callbacks) beside libwebp, libjpeg-turbo and
// libpng called directly on the same bytes, and beside FFmpeg called directly; and a background
// swap (decode, texture, sprite, layer counts) beside decode and texture alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/stream_utils.h"
#include "fixtures/media_builder.h"
#include "media/image/image_data.h"
#include "platform/render.h"

#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

using namespace bramble;

// A busy picture (gradients and a fine pattern) so the codecs have work to do.
const std::vector<std::uint8_t>& Picture(fixtures::PictureFile kind) {
    // Function-local statics, so the first call pays for drawing and encoding all four files and
    // later calls only return a reference. The benchmarks call Picture before their timed loop,
    // which keeps that cost out of the figures.
    static const fixtures::Pixels pixels = [] {
        fixtures::Pixels p = fixtures::Pixels::Solid(1920, 1080, 0, 0, 0);
        for (std::int32_t y = 0; y < 1080; ++y) {
            for (std::int32_t x = 0; x < 1920; ++x) {
                // The pixel values all fit a byte: x / 8 reaches 1919 / 8 = 239 and y / 5 reaches
                // 1079 / 5 = 215. The third channel wraps through the mask and changes at every
                // pixel; at x = 10, y = 3 it is 70 ^ 39 = 97.
                p.SetTop(x, y, static_cast<std::uint8_t>(x / 8), static_cast<std::uint8_t>(y / 5),
                         static_cast<std::uint8_t>(((x * 7) ^ (y * 13)) & 0xFF));
            }
        }
        return p;
    }();
    static const std::vector<std::uint8_t> webp = *fixtures::EncodePicture(pixels, fixtures::PictureFile::Webp);
    static const std::vector<std::uint8_t> lossless =
        *fixtures::EncodePicture(pixels, fixtures::PictureFile::WebpLossless);
    static const std::vector<std::uint8_t> jpeg = *fixtures::EncodePicture(pixels, fixtures::PictureFile::Jpeg);
    static const std::vector<std::uint8_t> png = *fixtures::EncodePicture(pixels, fixtures::PictureFile::Png);
    switch (kind) {
        case fixtures::PictureFile::Webp: return webp;
        case fixtures::PictureFile::WebpLossless: return lossless;
        case fixtures::PictureFile::Jpeg: return jpeg;
        // PNG leaves the switch and is returned below it, so the function ends in a return
        // whatever the value of kind.
        case fixtures::PictureFile::Png: break;
    }
    return png;
}

void BM_DecodeThroughLibrary(benchmark::State& state, fixtures::PictureFile kind) {
    const auto& file = Picture(kind);
    for (auto _ : state) {
        auto buffer = ImageData::DecodeToBuffer(std::make_unique<MemoryStream>(file));
        if (!buffer) state.SkipWithError("did not decode");
        benchmark::DoNotOptimize(buffer->Data.data());
    }
}
// The second argument becomes part of the benchmark's name (BM_DecodeThroughLibrary/webp) and the
// third is passed as kind. The three decoder groups use the same four labels, so their rows can be
// compared pair by pair.
BENCHMARK_CAPTURE(BM_DecodeThroughLibrary, webp, fixtures::PictureFile::Webp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeThroughLibrary, webp_lossless, fixtures::PictureFile::WebpLossless)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeThroughLibrary, jpeg, fixtures::PictureFile::Jpeg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeThroughLibrary, png, fixtures::PictureFile::Png)->Unit(benchmark::kMillisecond);

// The picture library called directly on the same bytes: A R G B, bottom row first, into a new
// buffer, then the copy the caller's buffer takes (as the entry point's frame is copied).
std::vector<std::uint8_t> DecodeCodecDirect(const std::vector<std::uint8_t>& file, fixtures::PictureFile kind) {
    // Stays empty unless a decoder reports success, and the benchmark takes an empty result as
    // failure.
    std::vector<std::uint8_t> out;
    if (kind == fixtures::PictureFile::Webp || kind == fixtures::PictureFile::WebpLossless) {
        WebPDecoderConfig config;
        WebPInitDecoderConfig(&config);
        // Reads only the header, which gives the width and height needed to size the buffer before
        // decoding.
        if (WebPGetFeatures(file.data(), file.size(), &config.input) != VP8_STATUS_OK) return out;
        const int w = config.input.width, h = config.input.height;
        // Left uninitialised because the decoder overwrites the pixels; zeroing about 8 MB first
        // (1920 x 1080 x 4 = 8,294,400 bytes) would add time that is not decoding.
        auto pixels = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(w) * h * 4u);
        // Makes libwebp write the rows upside down, giving the bottom-first order without a
        // separate pass.
        config.options.flip = 1;
        config.output.colorspace = MODE_ARGB;
        // libwebp writes into the caller's memory and does not own it. The unique_ptr must
        // therefore outlive WebPDecode, and WebPFreeDecBuffer below leaves these pixels alone.
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = pixels.get();
        config.output.u.RGBA.stride = w * 4;
        config.output.u.RGBA.size = static_cast<std::size_t>(w) * h * 4u;
        if (WebPDecode(file.data(), file.size(), &config) == VP8_STATUS_OK) {
            out.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(w) * h * 4u);
        }
        WebPFreeDecBuffer(&config.output);
    } else if (kind == fixtures::PictureFile::Jpeg) {
        tjhandle tj = tjInitDecompress();
        int w = 0, h = 0, sub = 0, colours = 0;
        tjDecompressHeader3(tj, file.data(), static_cast<unsigned long>(file.size()), &w, &h, &sub, &colours);
        auto pixels = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(w) * h * 4u);
        // The pitch is w * 4 with no padding, 7,680 bytes for a width of 1920, so the buffer can
        // be copied out as one block. TJFLAG_BOTTOMUP gives the same row order as the other two
        // branches.
        if (tjDecompress2(tj, file.data(), static_cast<unsigned long>(file.size()), pixels.get(), w, w * 4, h,
                          TJPF_ARGB, TJFLAG_BOTTOMUP | TJFLAG_FASTUPSAMPLE) == 0) {
            out.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(w) * h * 4u);
        }
        tjDestroy(tj);
    } else {
        // The simplified libpng API needs the structure zeroed and its version set before the
        // first call.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) return out;
        // Must be set between the two read calls: the first fills in the file's own format, and
        // the second converts to whatever is asked for here. PNG_IMAGE_SIZE and
        // PNG_IMAGE_ROW_STRIDE depend on it too, so they are evaluated afterwards.
        image.format = PNG_FORMAT_ARGB;
        const std::size_t bytes = PNG_IMAGE_SIZE(image);
        auto pixels = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
        // A negative stride asks libpng for the bottom row first. The pointer passed is still the
        // start of the buffer, unlike swscale in DecodeDirect, which needs a pointer to the last
        // row.
        if (png_image_finish_read(&image, nullptr, pixels.get(), -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image)),
                                  nullptr) != 0) {
            out.assign(pixels.get(), pixels.get() + bytes);
        }
        png_image_free(&image);
    }
    return out;
}

void BM_DecodeCodecDirect(benchmark::State& state, fixtures::PictureFile kind) {
    const auto& file = Picture(kind);
    for (auto _ : state) {
        auto pixels = DecodeCodecDirect(file, kind);
        if (pixels.empty()) state.SkipWithError("did not decode");
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK_CAPTURE(BM_DecodeCodecDirect, webp, fixtures::PictureFile::Webp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeCodecDirect, webp_lossless, fixtures::PictureFile::WebpLossless)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeCodecDirect, jpeg, fixtures::PictureFile::Jpeg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeCodecDirect, png, fixtures::PictureFile::Png)->Unit(benchmark::kMillisecond);

// The same work with FFmpeg called directly: memory I/O, probe, decode, convert to A R G B bottom
// row first, copy out.
struct MemoryIn {
    // Borrowed: the vector must outlive the AVIOContext that reads through this struct.
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
};
// Read callback for the AVIOContext. It hands over what is left, up to size, and advances the
// cursor: with a 64 KiB request, a file of 100,000 bytes gives 65,536, then 34,464, then end of
// file.
int ReadIn(void* opaque, std::uint8_t* buffer, int size) {
    auto* in = static_cast<MemoryIn*>(opaque);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), in->bytes->size() - in->at);
    // FFmpeg expects AVERROR_EOF at the end of the data; a plain 0 does not count as end of file.
    if (n == 0) return AVERROR_EOF;
    std::memcpy(buffer, in->bytes->data() + in->at, n);
    in->at += n;
    return static_cast<int>(n);
}
// Seek callback, sharing the cursor with ReadIn. It returns the new position, or the total size
// when FFmpeg asks for that.
std::int64_t SeekIn(void* opaque, std::int64_t offset, int whence) {
    auto* in = static_cast<MemoryIn*>(opaque);
    // FFmpeg may combine this flag with the real mode, so it is masked off before the comparisons.
    whence &= ~AVSEEK_FORCE;
    // A size query must not move the cursor.
    if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(in->bytes->size());
    // Negative offsets work in the two relative modes although the cast is to an unsigned type,
    // since the addition wraps round: from position 100, an offset of -40 gives 60.
    if (whence == SEEK_SET) in->at = static_cast<std::size_t>(offset);
    else if (whence == SEEK_CUR) in->at += static_cast<std::size_t>(offset);
    else if (whence == SEEK_END) in->at = in->bytes->size() + static_cast<std::size_t>(offset);
    return static_cast<std::int64_t>(in->at);
}

std::vector<std::uint8_t> DecodeDirect(const std::vector<std::uint8_t>& file) {
    MemoryIn in{&file};
    // Has to come from av_malloc, because FFmpeg may free or replace this buffer while it probes
    // the input.
    auto* ioBuffer = static_cast<std::uint8_t*>(av_malloc(64 * 1024));
    AVIOContext* io = avio_alloc_context(ioBuffer, 64 * 1024, 0, &in, &ReadIn, nullptr, &SeekIn);
    AVFormatContext* format = avformat_alloc_context();
    format->pb = io;
    // Marks the I/O context as the caller's, so closing the format context leaves io to be
    // released at the end of this function.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    std::vector<std::uint8_t> out;
    // No file name is given, since the data arrives through pb. The format is found by probing the
    // bytes.
    if (avformat_open_input(&format, nullptr, nullptr, nullptr) == 0) {
        const AVCodec* codec = nullptr;
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, format->streams[index]->codecpar);
        // Keeps decoding on one thread; it has to be set before avcodec_open2 to take effect.
        context->thread_count = 1;
        avcodec_open2(context, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        bool got = false;
        // Stops at the first picture. Packets of other streams are skipped, and each packet is
        // unreferenced before the next read reuses it.
        while (!got && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0) {
                got = avcodec_receive_frame(context, frame) >= 0;
            }
            av_packet_unref(packet);
        }
        if (!got) {
            // A null packet starts draining, which makes a decoder that is still holding its
            // picture give it up.
            avcodec_send_packet(context, nullptr);
            got = avcodec_receive_frame(context, frame) >= 0;
        }
        if (got) {
            // Source and destination sizes are equal, so only the pixel format is converted and
            // nothing is scaled.
            SwsContext* sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                             frame->width, frame->height, AV_PIX_FMT_ARGB, SWS_POINT, nullptr, nullptr, nullptr);
            const int stride = frame->width * 4;
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(frame->height));
            // To write bottom row first, the destination starts at the last row and steps
            // backwards. For 1920 x 1080 that is offset 7,680 x 1,079 = 8,286,720 with a stride of
            // -7,680.
            std::uint8_t* dst[4] = {pixels.data() + static_cast<std::size_t>(stride) * static_cast<std::size_t>(frame->height - 1)};
            int dstStride[4] = {-stride};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
            sws_freeContext(sws);
            out.assign(pixels.begin(), pixels.end());
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
        // Closed before io is freed below, because the format context still points to it through
        // pb.
        avformat_close_input(&format);
    } else {
        // avformat_open_input has already freed the context on failure and set the pointer to
        // null, so this call has nothing left to free.
        avformat_free_context(format);
    }
    // Freed through io->buffer rather than ioBuffer, as FFmpeg may have swapped the buffer;
    // avio_context_free does not release it.
    av_freep(&io->buffer);
    avio_context_free(&io);
    return out;
}

void BM_DecodeFFmpegDirect(benchmark::State& state, fixtures::PictureFile kind) {
    const auto& file = Picture(kind);
    for (auto _ : state) {
        auto pixels = DecodeDirect(file);
        if (pixels.empty()) state.SkipWithError("did not decode");
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK_CAPTURE(BM_DecodeFFmpegDirect, webp, fixtures::PictureFile::Webp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeFFmpegDirect, webp_lossless, fixtures::PictureFile::WebpLossless)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeFFmpegDirect, jpeg, fixtures::PictureFile::Jpeg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeFFmpegDirect, png, fixtures::PictureFile::Png)->Unit(benchmark::kMillisecond);

// Decode and make the texture: the least a new background costs.
void BM_DecodeUpload(benchmark::State& state) {
    const auto& file = Picture(fixtures::PictureFile::Webp);
    for (auto _ : state) {
        auto buffer = ImageData::DecodeToBuffer(std::make_unique<MemoryStream>(file));
        auto texture = std::make_shared<platform::Texture>(buffer->width, buffer->height);
        // The buffer is used for nothing else, so its pixels are moved into the texture.
        texture->pixels = std::move(buffer->Data);
        benchmark::DoNotOptimize(texture.get());
    }
}
BENCHMARK(BM_DecodeUpload)->Unit(benchmark::kMillisecond);

// A background swap: decode, the picture with its texture and sprite, shown on a renderer in place
// of the previous one (counts up and down, the old one disposed).
void BM_BackgroundSwap(benchmark::State& state) {
    const auto& file = Picture(fixtures::PictureFile::Webp);
    platform::SpriteRenderer renderer;
    std::shared_ptr<ImageData> shown;
    for (auto _ : state) {
        auto buffer = ImageData::DecodeToBuffer(std::make_unique<MemoryStream>(file));
        auto next = std::make_shared<ImageData>();
        next->ImageFromBuffer("bg", std::move(*buffer));
        // The new picture takes its count before the old one is released, in the order of a real
        // swap. On the first pass shown is still null.
        next->RefUp();
        ImageData::Release(shown);
        shown = std::move(next);
        renderer.sprite = shown->sprite;
        benchmark::DoNotOptimize(renderer.sprite.get());
    }
    // Balances the last RefUp. After three iterations there were three RefUps, while the loop
    // released null, the first and the second picture; the third goes here.
    ImageData::Release(shown);
}
BENCHMARK(BM_BackgroundSwap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
