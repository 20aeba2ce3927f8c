#include "backends/ffmpeg/media_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/codecs/picture_codec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace bramble::ffmpeg {

namespace {

constexpr int kIoBufferSize = 64 * 1024;
// Pictures larger than the player's picture limit are refused before any pixel buffer is
// allocated (by FFmpeg's decoder itself too, which checks its max_pixels before it allocates a
// frame).
constexpr std::int64_t kMaxPixels = platform::kMaxPicturePixels;
// A picture file read whole for the picture codecs is at most this long: no picture within the
// pixel limit needs more.
constexpr std::int64_t kMaxPictureFileBytes = 2 * kMaxPixels * 4;
// Picture files that the picture codecs decode, being faster than FFmpeg on the same file
// (libwebp, libjpeg-turbo, and libpng, which is about as fast as FFmpeg's PNG decoder called
// directly and well ahead of it through this library's stream); FFmpeg takes every other kind,
// and these when the codec refuses a file it may still read.
constexpr platform::PictureFileKind kNativeKinds[] = {platform::PictureFileKind::Webp,
                                                      platform::PictureFileKind::Jpeg,
                                                      platform::PictureFileKind::Png};

void QuietLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

// Everything one open stream holds. Owned through StreamData::context.
struct Decoder {
    ReadCallback read = nullptr;
    SeekCallback seek = nullptr;
    std::intptr_t opaque = 0;
    bool audio = false;
    bool failed = false;

    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwrContext* resampler = nullptr;
    int streamIndex = -1;
    AVRational timeBase{1, 1};
    std::int64_t startTime = 0;  // in timeBase units
    std::int32_t freq = 0;
    std::int64_t length = 0;     // sample frames

    // Audio position: the sample frame of the next delivered sample, and the first one wanted
    // after a seek (earlier decoded samples are dropped).
    std::int64_t nextSample = 0;
    std::int64_t wantFrom = 0;
    bool positionFromPts = false;
    bool retriedFromStart = false;
    bool demuxEnded = false;
    bool decoderDrained = false;
    bool resamplerDrained = false;
    bool ended = false;

    std::vector<std::uint8_t> scratch;
    // The picture's bytes (left uninitialised before the conversion writes every one of them).
    std::unique_ptr<std::uint8_t[]> pixels;
    std::size_t pixelBytes = 0;
    std::vector<float> samples;
    // A picture decoded by the picture codecs at opening: GetNextFrame hands it over once.
    bool nativePicture = false;
    std::int32_t pictureWidth = 0;
    std::int32_t pictureHeight = 0;

    ~Decoder() {
        swr_free(&resampler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format != nullptr) avformat_close_input(&format);
        if (io != nullptr) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

int ReadShim(void* state, std::uint8_t* buffer, int size) {
    auto* d = static_cast<Decoder*>(state);
    // The source writes its whole buffer (zeros after the bytes read), and FFmpeg may hand over a
    // part of its buffer that still holds data it will seek back to: read into our own buffer.
    if (size <= 0) return AVERROR_EOF;
    if (d->scratch.size() < static_cast<std::size_t>(size)) d->scratch.resize(static_cast<std::size_t>(size));
    const std::int32_t got = d->read(d->opaque, d->scratch.data(), size);
    if (got == kEndOfData || got <= 0) return AVERROR_EOF;
    const int count = std::min(got, size);
    std::memcpy(buffer, d->scratch.data(), static_cast<std::size_t>(count));
    return count;
}

std::int64_t SeekShim(void* state, std::int64_t offset, int whence) {
    auto* d = static_cast<Decoder*>(state);
    const std::int64_t result = d->seek(d->opaque, offset, whence);
    if (result < 0) return AVERROR(EIO);
    return result;
}

bool OpenContainer(Decoder& d) {
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    if (buffer == nullptr) return false;
    d.io = avio_alloc_context(buffer, kIoBufferSize, 0, &d, &ReadShim, nullptr, &SeekShim);
    if (d.io == nullptr) {
        av_free(buffer);
        return false;
    }
    d.format = avformat_alloc_context();
    if (d.format == nullptr) return false;
    d.format->pb = d.io;
    d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&d.format, nullptr, nullptr, nullptr) < 0) {
        // avformat_open_input frees the context on failure.
        d.format = nullptr;
        return false;
    }
    return true;
}

bool OpenCodec(Decoder& d, AVMediaType type) {
    if (type == AVMEDIA_TYPE_AUDIO && avformat_find_stream_info(d.format, nullptr) < 0) return false;
    const AVCodec* decoder = nullptr;
    d.streamIndex = av_find_best_stream(d.format, type, -1, -1, &decoder, 0);
    if (d.streamIndex < 0 || decoder == nullptr) return false;
    AVStream* stream = d.format->streams[d.streamIndex];
    d.codec = avcodec_alloc_context3(decoder);
    if (d.codec == nullptr) return false;
    if (avcodec_parameters_to_context(d.codec, stream->codecpar) < 0) return false;
    d.codec->thread_count = 1;
    d.codec->max_pixels = kMaxPixels;
    if (avcodec_open2(d.codec, decoder, nullptr) < 0) return false;
    d.timeBase = stream->time_base;
    d.startTime = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    return d.packet != nullptr && d.frame != nullptr;
}

bool OpenResampler(Decoder& d) {
    AVChannelLayout in{};
    if (d.codec->ch_layout.nb_channels <= 0) return false;
    const AVChannelLayout& given = d.codec->ch_layout;
    const int channels = given.nb_channels;
    // Files without a channel map (a WAV with no mask) get the usual layout for their count.
    const bool mapped = given.order == AV_CHANNEL_ORDER_NATIVE && given.u.mask != 0 &&
                        av_popcount64(given.u.mask) == channels;
    if (!mapped) {
        av_channel_layout_default(&in, channels);
    } else if (av_channel_layout_copy(&in, &given) < 0) {
        return false;
    }
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    const int rc = swr_alloc_set_opts2(&d.resampler, &out, AV_SAMPLE_FMT_FLT, d.freq, &in, d.codec->sample_fmt,
                                       d.freq, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (rc < 0 || d.resampler == nullptr) return false;
    if (channels == 1) {
        // A mono sound plays the same samples on both sides, at full level.
        const double matrix[2] = {1.0, 1.0};
        if (swr_set_matrix(d.resampler, matrix, 1) < 0) return false;
    }
    return swr_init(d.resampler) >= 0;
}

bool OpenAudio(Decoder& d) {
    if (!OpenCodec(d, AVMEDIA_TYPE_AUDIO)) return false;
    d.freq = d.codec->sample_rate;
    if (d.freq <= 0) return false;
    AVStream* stream = d.format->streams[d.streamIndex];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        d.length = av_rescale_q(stream->duration, stream->time_base, AVRational{1, d.freq});
    } else if (d.format->duration != AV_NOPTS_VALUE && d.format->duration > 0) {
        d.length = av_rescale_q(d.format->duration, AV_TIME_BASE_Q, AVRational{1, d.freq});
    }
    // Samples the encoder put before the sound (Opus pre-skip) are not part of it.
    if (stream->codecpar->initial_padding > 0) d.length -= stream->codecpar->initial_padding;
    d.length = std::clamp<std::int64_t>(d.length, 0, INT32_MAX);
    return OpenResampler(d);
}

// The next decoded frame of the chosen stream into d.frame; false at the end or on an error.
bool DecodeNext(Decoder& d) {
    for (;;) {
        const int rc = avcodec_receive_frame(d.codec, d.frame);
        if (rc >= 0) return true;
        if (rc != AVERROR(EAGAIN)) {
            d.decoderDrained = true;
            return false;
        }
        if (d.demuxEnded) {
            // The flush packet was sent and the decoder asks for more: nothing is left.
            d.decoderDrained = true;
            return false;
        }
        const int read = av_read_frame(d.format, d.packet);
        if (read < 0) {
            d.demuxEnded = true;
            if (avcodec_send_packet(d.codec, nullptr) < 0) {
                d.decoderDrained = true;
                return false;
            }
            continue;
        }
        if (d.packet->stream_index == d.streamIndex) {
            const int sent = avcodec_send_packet(d.codec, d.packet);
            av_packet_unref(d.packet);
            // Damaged packets are skipped; the decoder goes on with the next one.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                d.decoderDrained = true;
                return false;
            }
        } else {
            av_packet_unref(d.packet);
        }
    }
}

// The sample frame of a frame's first sample, or -1 when it has no time. The first frame after a
// start or a seek may have had samples cut from its front (Opus pre-skip) without its time
// moving: the cut is what its packet lasted beyond the samples left.
std::int64_t FramePosition(const Decoder& d, const AVFrame& frame) {
    std::int64_t pts = frame.best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) pts = frame.pts;
    if (pts == AV_NOPTS_VALUE) return -1;
    std::int64_t position = av_rescale_q(pts - d.startTime, d.timeBase, AVRational{1, d.freq});
    if (frame.pkt_duration > 0) {
        const std::int64_t lasted = av_rescale_q(frame.pkt_duration, d.timeBase, AVRational{1, d.freq});
        if (lasted > frame.nb_samples) position += lasted - frame.nb_samples;
    }
    return position;
}

void RestartAt(Decoder& d, std::int64_t from, bool fromStart) {
    // Decoders that need to run in before they are exact (Opus) are started that much earlier;
    // what they give before `from` is dropped.
    const std::int64_t preroll = std::max(0, d.format->streams[d.streamIndex]->codecpar->seek_preroll);
    const std::int64_t target = fromStart ? 0 : std::max<std::int64_t>(0, from - preroll);
    const std::int64_t ts = av_rescale_q(target, AVRational{1, d.freq}, d.timeBase) + d.startTime;
    if (av_seek_frame(d.format, d.streamIndex, ts, AVSEEK_FLAG_BACKWARD) < 0) {
        av_seek_frame(d.format, -1, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE);
    }
    avcodec_flush_buffers(d.codec);
    swr_close(d.resampler);
    swr_init(d.resampler);
    d.demuxEnded = d.decoderDrained = d.resamplerDrained = false;
    d.wantFrom = from;
    d.nextSample = fromStart ? 0 : from;
    d.positionFromPts = true;
}

// `got` converted sample frames starting at `position` are in d.samples: drops those before
// wantFrom. False when none is left.
bool KeepFrom(Decoder& d, std::int64_t position, int got) {
    if (got <= 0) return false;
    const std::int64_t drop = std::clamp<std::int64_t>(d.wantFrom - position, 0, got);
    d.nextSample = position + got;
    const std::int64_t kept = got - drop;
    if (kept <= 0) return false;
    if (drop > 0) {
        std::memmove(d.samples.data(), d.samples.data() + drop * 2, static_cast<std::size_t>(kept) * 2u * sizeof(float));
    }
    d.samples.resize(static_cast<std::size_t>(kept) * 2u);
    return true;
}

// Converts d.frame into d.samples, dropping what lies before wantFrom. False when nothing is left
// of it.
bool ConvertFrame(Decoder& d) {
    std::int64_t position = d.nextSample;
    if (d.positionFromPts) {
        const std::int64_t fromPts = FramePosition(d, *d.frame);
        if (fromPts >= 0) position = fromPts;
        if (position > d.wantFrom && !d.retriedFromStart) {
            // The container landed after the wanted frame: decode from the start instead.
            d.retriedFromStart = true;
            RestartAt(d, d.wantFrom, true);
            av_frame_unref(d.frame);
            return false;
        }
        d.positionFromPts = false;
    }
    const int outMax = swr_get_out_samples(d.resampler, d.frame->nb_samples);
    if (outMax <= 0) return false;
    d.samples.resize(static_cast<std::size_t>(outMax) * 2u);
    auto* out = reinterpret_cast<std::uint8_t*>(d.samples.data());
    const int got = swr_convert(d.resampler, &out, outMax, const_cast<const std::uint8_t**>(d.frame->extended_data),
                                d.frame->nb_samples);
    av_frame_unref(d.frame);
    return KeepFrom(d, position, got);
}

bool DrainResampler(Decoder& d) {
    if (d.resamplerDrained) return false;
    d.resamplerDrained = true;
    const int outMax = swr_get_out_samples(d.resampler, 0);
    if (outMax <= 0) return false;
    d.samples.resize(static_cast<std::size_t>(outMax) * 2u);
    auto* out = reinterpret_cast<std::uint8_t*>(d.samples.data());
    const int got = swr_convert(d.resampler, &out, outMax, nullptr, 0);
    return KeepFrom(d, d.nextSample, got);
}

Decoder* Of(StreamData* stream) {
    return stream == nullptr ? nullptr : static_cast<Decoder*>(stream->context);
}

bool IsNativeKind(platform::PictureFileKind kind) {
    return std::find(std::begin(kNativeKinds), std::end(kNativeKinds), kind) != std::end(kNativeKinds);
}

// Reads the whole source from its start into `file`; false when it is empty, too long or fails.
bool ReadWholeSource(Decoder& d, std::vector<std::uint8_t>& file) {
    if (d.seek(d.opaque, 0, 0) != 0) return false;
    const std::int64_t length = d.seek(d.opaque, 0, 65536);
    if (length > kMaxPictureFileBytes) return false;
    constexpr std::int32_t kChunk = 1 << 20;
    std::size_t at = 0;
    if (length > 0) {
        // A known length: read just that (the source writes its whole buffer, so no read asks
        // for more than is left).
        file.resize(static_cast<std::size_t>(length));
        while (at < file.size()) {
            const auto want = static_cast<std::int32_t>(std::min<std::size_t>(file.size() - at, kChunk));
            const std::int32_t got = d.read(d.opaque, file.data() + at, want);
            if (got == kEndOfData || got <= 0) break;
            at += static_cast<std::size_t>(std::min(got, want));
        }
    } else {
        for (;;) {
            if (static_cast<std::int64_t>(at) + kChunk > kMaxPictureFileBytes) return false;
            file.resize(at + kChunk);
            const std::int32_t got = d.read(d.opaque, file.data() + at, kChunk);
            if (got == kEndOfData || got <= 0) break;
            at += static_cast<std::size_t>(std::min(got, kChunk));
        }
    }
    file.resize(at);
    return at > 0;
}

// A still picture of a kind the picture codecs take, decoded at once into d.pixels (A R G B,
// bottom row first). False when the source is not one or the codec refused it (damaged, or over
// the size limit, which FFmpeg keeps too): the source is then back at its start for FFmpeg.
bool OpenNativePicture(Decoder& d) {
    std::uint8_t head[16];
    const std::int32_t got = d.read(d.opaque, head, static_cast<std::int32_t>(sizeof head));
    const std::size_t count = got == kEndOfData || got <= 0 ? 0 : static_cast<std::size_t>(std::min<std::int32_t>(got, 16));
    const platform::PictureFileKind kind = platform::SniffPicture(std::span<const std::uint8_t>(head, count));
    std::vector<std::uint8_t> file;
    if (IsNativeKind(kind) && ReadWholeSource(d, file)) {
        const bool ok = platform::DecodePictureInto(
            file, platform::PixelLayout::Argb,
            [&d](std::int32_t width, std::int32_t height) {
                const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
                if (bytes != d.pixelBytes) {
                    d.pixels = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
                    d.pixelBytes = bytes;
                }
                d.pictureWidth = width;
                d.pictureHeight = height;
                return d.pixels.get();
            },
            nullptr);
        if (ok) {
            d.nativePicture = true;
            return true;
        }
        d.pixels.reset();
        d.pixelBytes = 0;
        d.pictureWidth = d.pictureHeight = 0;
    }
    d.seek(d.opaque, 0, 0);
    return false;
}

extern "C" StreamData OpenStreamImpl(ReadCallback read, SeekCallback seek, std::intptr_t opaque, std::int32_t streamType) {
    StreamData result{};
    result.videoStreamIndex = -1;
    try {
        QuietLibraryOnce();
        auto d = std::make_unique<Decoder>();
        d->read = read;
        d->seek = seek;
        d->opaque = opaque;
        d->audio = streamType == kAudio;
        if (read == nullptr || seek == nullptr) {
            d->failed = true;
        } else if (d->audio) {
            d->failed = !OpenContainer(*d) || !OpenAudio(*d);
        } else if (!OpenNativePicture(*d)) {
            d->failed = !OpenContainer(*d) || !OpenCodec(*d, AVMEDIA_TYPE_VIDEO);
        }
        if (!d->failed) {
            if (d->nativePicture) {
                result.videoStreamIndex = 0;
                result.width = d->pictureWidth;
                result.height = d->pictureHeight;
            } else if (d->audio) {
                result.length = static_cast<std::int32_t>(d->length);
                result.freq = d->freq;
            } else {
                result.videoStreamIndex = d->streamIndex;
                result.width = d->codec->width;
                result.height = d->codec->height;
                const AVStream* stream = d->format->streams[d->streamIndex];
                const AVRational rate = stream->avg_frame_rate;
                // Whole frames a second, to the nearest (29.97 is 30).
                result.framerate = rate.den > 0 && rate.num > 0
                                       ? static_cast<std::int32_t>(std::clamp<long>(std::lround(av_q2d(rate)), 0, 1000))
                                       : 0;
                // A movie's length in milliseconds: the stream's own, else the container's.
                std::int64_t ms = 0;
                if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
                    ms = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000});
                else if (d->format->duration != AV_NOPTS_VALUE && d->format->duration > 0)
                    ms = av_rescale_q(d->format->duration, AV_TIME_BASE_Q, AVRational{1, 1000});
                result.length = static_cast<std::int32_t>(std::clamp<std::int64_t>(ms, 0, INT32_MAX));
                result.freq = result.length > 0 ? 1000 : 0;
            }
        }
        result.context = d.release();
    } catch (...) {
        result.context = nullptr;
    }
    return result;
}

extern "C" Frame GetNextFrameImpl(StreamData* stream) {
    Frame result{};
    try {
        Decoder* d = Of(stream);
        if (d == nullptr || d->failed || d->audio || d->ended) return result;
        if (d->nativePicture) {
            // The one frame of a picture the codecs decoded at opening.
            d->ended = true;
            result.y.buffer = d->pixels.get();
            result.y.size = static_cast<std::int32_t>(d->pixelBytes);
            result.width = d->pictureWidth;
            result.height = d->pictureHeight;
            return result;
        }
        while (DecodeNext(*d)) {
            const AVFrame& f = *d->frame;
            if (platform::PictureSizeRefusal(f.width, f.height)) {
                av_frame_unref(d->frame);
                continue;
            }
            SwsContext* sws = sws_getContext(f.width, f.height, static_cast<AVPixelFormat>(f.format), f.width, f.height,
                                             AV_PIX_FMT_ARGB, SWS_POINT, nullptr, nullptr, nullptr);
            if (sws == nullptr) {
                av_frame_unref(d->frame);
                continue;
            }
            const std::size_t stride = static_cast<std::size_t>(f.width) * 4u;
            const std::size_t bytes = stride * static_cast<std::size_t>(f.height);
            if (bytes != d->pixelBytes) {
                d->pixels = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
                d->pixelBytes = bytes;
            }
            // Written bottom row first: the destination starts at the last row and steps back.
            std::uint8_t* dst[4] = {d->pixels.get() + stride * static_cast<std::size_t>(f.height - 1), nullptr, nullptr,
                                    nullptr};
            int dstStride[4] = {-static_cast<int>(stride), 0, 0, 0};
            const int rows = sws_scale(sws, f.data, f.linesize, 0, f.height, dst, dstStride);
            sws_freeContext(sws);
            const int width = f.width;
            const int height = f.height;
            av_frame_unref(d->frame);
            if (rows != height) continue;
            result.y.buffer = d->pixels.get();
            result.y.size = static_cast<std::int32_t>(d->pixelBytes);
            result.width = width;
            result.height = height;
            return result;
        }
        d->ended = true;
    } catch (...) {
        return Frame{};
    }
    return result;
}

extern "C" SampleSet GetSamplesImpl(StreamData* stream) {
    try {
        Decoder* d = Of(stream);
        if (d == nullptr || d->failed || !d->audio || d->ended) return SampleSet{};
        for (;;) {
            if (!d->decoderDrained) {
                if (DecodeNext(*d)) {
                    if (ConvertFrame(*d)) break;
                    continue;
                }
                continue;
            }
            if (DrainResampler(*d)) break;
            d->ended = true;
            return SampleSet{};
        }
        return SampleSet{d->samples.data(), static_cast<std::int32_t>(d->samples.size())};
    } catch (...) {
        return SampleSet{};
    }
}

extern "C" void SeekImpl(StreamData* stream, std::int64_t samplePos) {
    try {
        Decoder* d = Of(stream);
        if (d == nullptr || d->failed || !d->audio) return;
        samplePos = std::max<std::int64_t>(samplePos, 0);
        d->ended = false;
        d->retriedFromStart = false;
        RestartAt(*d, samplePos, false);
    } catch (...) {
    }
}

extern "C" void ReleaseStreamImpl(StreamData* stream) {
    if (stream == nullptr) return;
    std::unique_ptr<Decoder> owned(Of(stream));
    stream->context = nullptr;
}

}  // namespace

const DecoderLibrary& FFmpegLibrary() {
    static const DecoderLibrary library{&OpenStreamImpl, &GetNextFrameImpl, &GetSamplesImpl, &SeekImpl,
                                        &ReleaseStreamImpl};
    return library;
}

bool CanDecode(const char* codecName) {
    if (codecName == nullptr) return false;
    return avcodec_find_decoder_by_name(codecName) != nullptr;
}

}  // namespace bramble::ffmpeg
