// Video decoding and encoding with the FFmpeg libraries.
//
// Sections:
//   Helpers
//   VideoReader
//   Output checks and encoder choice
//   Audio copy
//   VideoWriter

#include "vantrel/media/video_io.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "vantrel/common/cli_error.h"
#include "vantrel/media/input_limits.h"
#include "vantrel/media/media_path.h"

namespace vantrel::cli {

// ---------------------------------------------------------------- Helpers

namespace {

// The result of av_strerror can be ignored: for a code it does not know it still writes a generic
// text into the buffer.
std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The FFmpeg free functions take the address of a pointer and set it to null. Here that is the
// deleter's own copy, which is enough because unique_ptr has already let go of the pointer.
struct FormatInputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecContextFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFreer {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

using InputHandle = std::unique_ptr<AVFormatContext, FormatInputCloser>;
using CodecHandle = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using FrameHandle = std::unique_ptr<AVFrame, FrameFreer>;
using PacketHandle = std::unique_ptr<AVPacket, PacketFreer>;
using SwsHandle = std::unique_ptr<SwsContext, SwsFreer>;

FrameHandle NewFrame() {
    FrameHandle f(av_frame_alloc());
    if (!f) throw std::bad_alloc();
    return f;
}

PacketHandle NewPacket() {
    PacketHandle p(av_packet_alloc());
    if (!p) throw std::bad_alloc();
    return p;
}

// swscale coefficient set for a stream's colour space; untagged streams are
// taken as BT.709 from 720 lines up and BT.601 below.
int SwsColorspace(AVColorSpace space, int height) {
    switch (space) {
        case AVCOL_SPC_BT709:
            return SWS_CS_ITU709;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
            return SWS_CS_ITU601;
        case AVCOL_SPC_SMPTE240M:
            return SWS_CS_SMPTE240M;
        case AVCOL_SPC_FCC:
            return SWS_CS_FCC;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return SWS_CS_BT2020;
        default:
            return height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

// The YUVJ formats mean full range by their format alone, so a picture in one of them counts as
// full range even when its colour range tag is unset.
bool IsFullRangeFormat(int format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
           format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P ||
           format == AV_PIX_FMT_YUVJ411P;
}

constexpr int kSwsFlags = SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;

// Threads a picture's colour conversion is shared out among: one per 128
// rows (waking threads for a small picture costs more than converting it),
// at most eight (beyond, a 1080p picture's slices are too thin to gain more).
int ConversionThreads(int height) {
    // 1080 rows give 8 threads, 720 give 5, and anything under 256 gives 1. hardware_concurrency
    // may return 0 when the count is unknown, and the clamp turns that into 1.
    const unsigned byRows = static_cast<unsigned>(std::max(height / 128, 1));
    return static_cast<int>(std::clamp(std::min(std::thread::hardware_concurrency(), byRows), 1u, 8u));
}

// One colour conversion, its output rows shared out among threads. Each
// output row is computed exactly as a one-thread conversion computes it (the
// filters read whole input rows; the dither depends on the output row), so
// the bytes do not depend on the number of threads.
class Conversion {
public:
    // The context converting these pictures, made anew when any of them changes.
    SwsContext* For(int width, int height, int from, int to) {
        // Colour space and range are not part of this key. Callers therefore set them on the
        // returned context before each conversion, or a reused context would keep those of the
        // picture before.
        if (sws_ && width == width_ && height == height_ && from == from_ && to == to_) {
            return sws_.get();
        }
        // Dropped before the new one is built, so a failure below leaves no context behind and the
        // next call tries again, even if it asks for the sizes and formats still stored here.
        sws_.reset();
        SwsHandle sws(sws_alloc_context());
        if (!sws) throw std::bad_alloc();
        SwsContext* c = sws.get();
        // Source and destination have the same size, so only the pixel format changes. The
        // options, the thread count among them, have to be set before sws_init_context, which
        // builds the filters and the thread contexts from them.
        if (av_opt_set_int(c, "srcw", width, 0) < 0 || av_opt_set_int(c, "srch", height, 0) < 0 ||
            av_opt_set_int(c, "dstw", width, 0) < 0 || av_opt_set_int(c, "dsth", height, 0) < 0 ||
            av_opt_set_pixel_fmt(c, "src_format", static_cast<AVPixelFormat>(from), 0) < 0 ||
            av_opt_set_pixel_fmt(c, "dst_format", static_cast<AVPixelFormat>(to), 0) < 0 ||
            av_opt_set_int(c, "sws_flags", kSwsFlags, 0) < 0 ||
            av_opt_set_int(c, "threads", ConversionThreads(height), 0) < 0 ||
            sws_init_context(c, nullptr, nullptr) < 0) {
            return nullptr;
        }
        sws_ = std::move(sws);
        width_ = width;
        height_ = height;
        from_ = from;
        to_ = to;
        return sws_.get();
    }

private:
    SwsHandle sws_;
    int width_ = 0;
    int height_ = 0;
    // -1 is no valid pixel format, so the first call cannot match the stored key.
    int from_ = -1;
    int to_ = -1;
};

// A picture over memory the caller owns, for a conversion to read or write
// in place (the buffer reference frees nothing).
FrameHandle WrapPixels(std::uint8_t* data, std::size_t size, int width, int height,
                       AVPixelFormat format, std::size_t stride) {
    FrameHandle f = NewFrame();
    // swscale works on reference-counted frames and would allocate pixels of its own for a
    // destination without a buffer. The empty free function gives it a reference while the memory
    // stays the caller's, which has to outlive this frame.
    f->buf[0] = av_buffer_create(
        data, size, [](void*, std::uint8_t*) {}, nullptr, 0);
    if (!f->buf[0]) throw std::bad_alloc();
    f->data[0] = data;
    f->linesize[0] = static_cast<int>(stride);
    f->width = width;
    f->height = height;
    f->format = format;
    return f;
}

}  // namespace

void QuietVideoLibraries() {
    av_log_set_level(AV_LOG_QUIET);
}

// ---------------------------------------------------------------- VideoReader

struct VideoReader::Impl {
    std::string path;
    InputHandle format;
    CodecHandle decoder;
    // Index into format->streams, set by the constructor. Packets of other streams are skipped by
    // comparing with it.
    int streamIndex = -1;
    VideoInfo info;
    // Receives pictures from the decoder. Its content is moved into `last` before conversion,
    // which leaves it blank for the next one.
    FrameHandle decoded = NewFrame();
    PacketHandle packet = NewPacket();
    Conversion conversion;
    bool inputEnded = false;        // every packet has been sent
    bool decoderEnded = false;      // the decoder is drained
    // Also the slot the next picture is expected in. Convert raises it for repeated frames too, so
    // it stays comparable with what Slot returns.
    std::int64_t decodedCount = 0;  // frames handed out so far
    std::vector<std::uint8_t> rgba;

    // Damaged data: packets the decoder refused lose their frames. Each
    // lost frame is replaced by the frame before it (its slot found from the
    // next frame's time stamp), so the video keeps its length and stays in
    // step with its audio.
    bool strict = false;            // a lost frame is an error instead
    // Kept as decoded, not as converted, so a repeat is simply converted once more into the
    // caller's frame.
    FrameHandle last = NewFrame();  // the last picture handed out
    bool haveLast = false;
    bool damagedSinceLast = false;  // a packet was refused since the last picture
    // Unlike damagedSinceLast this stays set, because frames lost at the very end are only noticed
    // once the decoder is drained.
    bool damageSeen = false;
    bool waiting = false;  // `decoded` holds a picture due after the repeats
    std::int64_t repeatsDue = 0;
    std::int64_t repeated = 0;  // lost frames replaced so far
    std::int64_t firstStamp = AV_NOPTS_VALUE;

    void Convert(AVFrame* f, Frame& frame);
    // The frame slot of a decoded picture, from its time stamp.
    std::int64_t Slot(const AVFrame* f) {
        const std::int64_t stamp = f->best_effort_timestamp;
        // Without a time stamp the picture takes the expected slot, so no gap is seen before it.
        if (stamp == AV_NOPTS_VALUE) return decodedCount;
        // Slots are counted from the first stamped picture, so a stream whose stamps do not begin
        // at zero still starts at slot 0.
        if (firstStamp == AV_NOPTS_VALUE) firstStamp = stamp;
        const AVRational base = format->streams[streamIndex]->time_base;
        // With a time base of 1/12800 at 25 frames a second, a stamp 1536 ticks after the first is
        // 0.12 seconds, which gives slot 3. Rounding to the nearest slot absorbs stamps that the
        // container's time base cannot hold exactly.
        return std::llround(static_cast<double>(stamp - firstStamp) * av_q2d(base) *
                            static_cast<double>(info.rate.num) / info.rate.den);
    }
    void Lost(std::int64_t frames) {
        // The message numbers frames from 0 with both ends included: 3 frames lost when 7 were
        // handed out reads "frames 7 to 9".
        if (strict) {
            throw InputError(Quoted(path) + ": " +
                             (frames == 1 ? "frame " + std::to_string(decodedCount)
                                          : "frames " + std::to_string(decodedCount) + " to " +
                                                std::to_string(decodedCount + frames - 1)) +
                             " cannot be decoded (damaged data; without --strict each is "
                             "replaced by the frame before it)");
        }
        // Only records the debt. The caller goes back into ReadFrame, which pays it off one frame
        // a call.
        repeatsDue = frames;
    }

    [[noreturn]] void Fail(const std::string& what, int code) const {
        throw InputError(Quoted(path) + ": " + what + ": " + AvError(code));
    }

    // At the end of the stream: fewer frames than the container records,
    // with its index pointing past the end of the file, means the file was
    // cut short (the demuxer just reports the end). Fewer frames for other
    // reasons (an edit list that drops some) are not an error.
    void CheckNotTruncated() {
        // An estimated count proves nothing about missing frames, so only a count taken from the
        // container is held against the number handed out.
        if (!info.countExact || decodedCount >= info.frameCount) return;
        const std::int64_t fileSize = avio_size(format->pb);
        // The size is negative when the input cannot tell it, and then there is nothing to compare
        // the index with.
        if (fileSize <= 0) return;
        AVStream* stream = format->streams[streamIndex];
        const int entries = avformat_index_get_entries_count(stream);
        for (int i = 0; i < entries; ++i) {
            const AVIndexEntry* e = avformat_index_get_entry(stream, i);
            // An entry at byte 9000000 with 5000 bytes ends at 9005000. In a file of 9001000 bytes
            // its data cannot be complete, so the file was cut.
            if (e && e->pos + e->size > fileSize) {
                throw InputError(Quoted(path) + ": is truncated: it ends after " +
                                 std::to_string(decodedCount) + " of the " +
                                 std::to_string(info.frameCount) + " frames it records");
            }
        }
    }
};

// Opens the container, picks the stream, opens its decoder and fills in VideoInfo, without handing
// out a frame. Whatever was opened before a throw is released by the handles in Impl.
VideoReader::VideoReader(const std::string& path) : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    // Set before anything can fail, because Fail quotes it.
    d.path = path;
    CheckInputFile(path);

    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (rc < 0) d.Fail("cannot open video", rc);
    // The handle takes over only now: on failure avformat_open_input has already freed the context
    // itself.
    d.format.reset(raw);
    // Sizes the container declares are checked before any frame is decoded
    // (finding the stream information decodes a few).
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        const AVCodecParameters* par = raw->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && par->width > 0 && par->height > 0) {
            CheckDeclaredSize(path, par->width, par->height);
        }
    }
    rc = avformat_find_stream_info(raw, nullptr);
    if (rc < 0) d.Fail("cannot read stream information", rc);

    const AVCodec* codec = nullptr;
    // Returns the stream index, and through codec the decoder for it. It also fails when there is
    // a video stream but no decoder for it, hence the wording of the message.
    rc = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (rc < 0) {
        throw InputError(Quoted(path) + ": no video stream that can be decoded");
    }
    d.streamIndex = rc;
    AVStream* stream = raw->streams[rc];

    d.decoder.reset(avcodec_alloc_context3(codec));
    if (!d.decoder) throw std::bad_alloc();
    rc = avcodec_parameters_to_context(d.decoder.get(), stream->codecpar);
    if (rc < 0) d.Fail("cannot set up the decoder", rc);
    // 0 lets libavcodec choose the number of threads. A threaded decoder may take several packets
    // before its first picture, which the loop in ReadFrame allows for.
    d.decoder->thread_count = 0;
    d.decoder->max_pixels = MaxPixels();  // a stream whose size changes stays within the limit too
    rc = avcodec_open2(d.decoder.get(), codec, nullptr);
    if (rc < 0) d.Fail("cannot open the decoder", rc);

    VideoInfo& info = d.info;
    info.width = d.decoder->width;
    info.height = d.decoder->height;
    if (info.width <= 0 || info.height <= 0) {
        throw InputError(Quoted(path) + ": video stream has no picture size");
    }
    // Checked again with the decoder's own size, which may differ from the one the container
    // declared or may not have been known before.
    CheckDeclaredSize(path, info.width, info.height);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(d.decoder->pix_fmt);
    // The first component decides: 10-bit video has depth 10 and is handed out as 16-bit frames.
    // An unknown pixel format counts as 8-bit without alpha.
    info.depth = desc && desc->comp[0].depth > 8 ? Depth::k16 : Depth::k8;
    info.hasAlpha = desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    AVRational rate = av_guess_frame_rate(raw, stream, nullptr);
    if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) {
        throw InputError(Quoted(path) + ": the video stream has no frame rate");
    }
    // Brings the rate to lowest terms within 32 bits: 50/2 becomes 25/1, while 30000/1001 stays as
    // it is.
    av_reduce(&rate.num, &rate.den, rate.num, rate.den, std::numeric_limits<std::int32_t>::max());
    info.rate = Rate{rate.num, rate.den};
    double seconds = 0.0;
    // The stream's own duration comes first, since the container's covers its other streams too
    // and may be longer.
    if (stream->duration > 0) {
        seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    } else if (raw->duration > 0) {
        seconds = static_cast<double>(raw->duration) / AV_TIME_BASE;
    }
    const double frames = seconds * av_q2d(rate);
    const std::int64_t estimate =  // clamped first: NaN and huge values give 0 and 10^12
        frames > 0.0 ? static_cast<std::int64_t>(std::llround(std::min(frames, 1e12))) : 0;
    // The container's count, unless its duration says otherwise: a damaged
    // header may claim millions of frames for a clip of a few, and a count
    // taken as exact sizes the work planned before the first frame.
    const bool plausible = seconds <= 0.0 || (stream->nb_frames <= 2 * estimate + 16 &&
                                              stream->nb_frames >= (estimate - 16) / 2);
    if (stream->nb_frames > 0 && plausible) {
        info.frameCount = stream->nb_frames;
        info.countExact = true;
    } else {
        // With neither a count nor a duration this is 0, so a frameCount of 0 with countExact
        // false means unknown, not empty.
        info.frameCount = estimate;
        info.countExact = false;
    }
    info.startSeconds = stream->start_time != AV_NOPTS_VALUE
                            ? static_cast<double>(stream->start_time) * av_q2d(stream->time_base)
                            : 0.0;
    info.codec = codec->name;
    // The picture's rotation and pixel shape: carried to video outputs, and
    // refused for image outputs, which cannot record them.
    std::size_t matrixSize = 0;
    const std::uint8_t* matrix =
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &matrixSize);
    // The matrix is nine 32-bit integers, 36 bytes; shorter side data is ignored rather than read
    // past its end.
    if (matrix && matrixSize >= 9 * sizeof(std::int32_t)) {
        const double degrees =
            av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
        // av_display_rotation_get gives NaN for a matrix it cannot invert. The bytes are copied
        // because the side data belongs to the stream and goes away with it.
        if (std::isfinite(degrees) && std::fabs(degrees) > 0.01) {
            info.displayMatrix.assign(matrix, matrix + 9 * sizeof(std::int32_t));
            info.rotationDegrees = degrees;
        }
    }
    // The container's pixel shape wins over the one in the codec parameters. If neither is set,
    // sampleAspect keeps its default.
    AVRational sar = stream->sample_aspect_ratio.num > 0 ? stream->sample_aspect_ratio
                                                         : stream->codecpar->sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0) {
        av_reduce(&sar.num, &sar.den, sar.num, sar.den, 1 << 20);
        info.sampleAspect = Rate{sar.num, sar.den};
    }
}

VideoReader::~VideoReader() = default;

const VideoInfo& VideoReader::Info() const {
    return impl_->info;
}

// Hands out one frame a call, from three sources in this order: repeats still owed for lost
// frames, the picture held back behind those repeats, then the decoder. The order matters, because
// a held-back picture still sits in `decoded` and receiving another would overwrite it.
bool VideoReader::ReadFrame(Frame& frame) {
    Impl& d = *impl_;
    if (d.repeatsDue > 0) {
        --d.repeatsDue;
        ++d.repeated;
        d.Convert(d.last.get(), frame);
        return true;
    }
    if (d.waiting) {
        d.waiting = false;
        // av_frame_move_ref overwrites its target without releasing it, so the old picture has to
        // be unreferenced first or its buffers would leak.
        av_frame_unref(d.last.get());
        av_frame_move_ref(d.last.get(), d.decoded.get());
        d.Convert(d.last.get(), frame);
        return true;
    }
    AVCodecContext* dec = d.decoder.get();
    for (;;) {
        // Reached again on calls made after the end, which then return false without touching the
        // decoder.
        if (d.decoderEnded) {
            d.CheckNotTruncated();
            // Frames lost at the end: the count the container records says how many.
            if (d.damageSeen && d.haveLast && d.info.countExact &&
                d.decodedCount < d.info.frameCount) {
                // If 100 frames are recorded and 97 were handed out, the last picture is repeated
                // 3 times. After that the counts agree, and the next call falls through to return
                // false.
                d.Lost(d.info.frameCount - d.decodedCount);
                return ReadFrame(frame);
            }
            return false;
        }
        int rc = avcodec_receive_frame(dec, d.decoded.get());
        if (rc == 0) break;
        // Once the input has ended, a decoder that still asks for more has nothing left to give,
        // so this counts as the end too. Without it the loop would go on reading past the end of
        // the file.
        if (rc == AVERROR_EOF || (rc == AVERROR(EAGAIN) && d.inputEnded)) {
            d.decoderEnded = true;
            continue;
        }
        if (rc != AVERROR(EAGAIN)) d.Fail("cannot decode a frame", rc);
        // Feed the decoder the next packet of our stream (or the flush signal).
        for (;;) {
            rc = av_read_frame(d.format.get(), d.packet.get());
            if (rc == AVERROR_EOF) {
                d.inputEnded = true;
                // A null packet starts draining: the decoder then gives out the pictures it was
                // holding back and reports AVERROR_EOF after the last.
                avcodec_send_packet(dec, nullptr);
                break;
            }
            if (rc < 0) d.Fail("cannot read from the file", rc);
            if (d.packet->stream_index != d.streamIndex) {
                av_packet_unref(d.packet.get());
                continue;
            }
            rc = avcodec_send_packet(dec, d.packet.get());
            // The decoder keeps its own reference to what it accepted, so the packet is released
            // here whether or not it was taken, and can be filled again by the next read.
            av_packet_unref(d.packet.get());
            if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) {
                d.Fail("cannot decode a packet", rc);
            }
            // A refused packet does not stop the reading. How many frames it cost is not known
            // yet; the time stamp of the next picture tells.
            if (rc == AVERROR_INVALIDDATA) d.damagedSinceLast = d.damageSeen = true;
            break;
        }
    }

    // Called for undamaged pictures as well, so that firstStamp comes from the first picture and
    // not from one after a gap.
    const std::int64_t slot = d.Slot(d.decoded.get());
    // A gap counts as loss only after a refused packet, so a stream with uneven time stamps is not
    // padded. With 10 frames handed out and a picture for slot 13, slots 10, 11 and 12 are repeats
    // and the picture itself follows as 13. Damage before the first picture has nothing to repeat.
    if (d.damagedSinceLast && d.haveLast && slot > d.decodedCount) {
        d.damagedSinceLast = false;
        d.Lost(slot - d.decodedCount);
        d.waiting = true;
        // Goes one level deep: the slot lies beyond the count, so at least one repeat is due and
        // the inner call returns it.
        return ReadFrame(frame);
    }
    // Cleared even without a gap: the refused packet then cost no frame, and must not be blamed
    // for a later jump in the stamps.
    d.damagedSinceLast = false;
    av_frame_unref(d.last.get());
    av_frame_move_ref(d.last.get(), d.decoded.get());
    d.haveLast = true;
    d.Convert(d.last.get(), frame);
    return true;
}

std::int64_t VideoReader::LostFrames() const {
    // Counts repeats as they are handed out, so the figure is complete only after ReadFrame has
    // returned false.
    return impl_->repeated;
}

void VideoReader::SetStrict(bool strict) {
    impl_->strict = strict;
}

void VideoReader::Impl::Convert(AVFrame* f, Frame& frame) {
    Impl& d = *this;
    // The frame is allocated from the size in info while the scaler writes rows of the picture's
    // own size, so the two have to agree.
    if (f->width != d.info.width || f->height != d.info.height) {
        throw InputError(Quoted(d.path) + ": the picture size changes within the video (" +
                         std::to_string(d.info.width) + "x" + std::to_string(d.info.height) +
                         " to " + std::to_string(f->width) + "x" + std::to_string(f->height) + ")");
    }
    const bool deep = d.info.depth == Depth::k16;
    // 8-bit pictures are converted straight into the frame's alpha, red,
    // green, blue order: the same values as converting to red, green, blue,
    // alpha and reordering, where the picture's alpha is the stream's (an
    // opaque stream's pictures give 255). Deep pictures are rescaled to the
    // host's range on import.
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    const bool pictureAlpha = desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    // If this picture's format and the stream disagree about alpha, the picture takes the longer
    // way through RGBA and ImportPixels, where the stream's hasAlpha decides whether channel 3 is
    // used.
    const bool direct = !deep && pictureAlpha == d.info.hasAlpha;
    const AVPixelFormat target = deep ? AV_PIX_FMT_RGBA64 : direct ? AV_PIX_FMT_ARGB : AV_PIX_FMT_RGBA;
    SwsContext* sws = d.conversion.For(f->width, f->height, f->format, target);
    if (!sws) {
        throw InputError(Quoted(d.path) + ": cannot convert pixel format " +
                         (av_get_pix_fmt_name(static_cast<AVPixelFormat>(f->format))
                              ? av_get_pix_fmt_name(static_cast<AVPixelFormat>(f->format))
                              : "?"));
    }
    const int* coefficients = sws_getCoefficients(SwsColorspace(f->colorspace, f->height));
    const int fullRange = f->color_range == AVCOL_RANGE_JPEG || IsFullRangeFormat(f->format);
    // Set for every picture, since the tags may change while the size and format that select the
    // context do not. The source uses the picture's matrix and range and the RGB side is full
    // range; 1 << 16 is 1.0 in 16.16 fixed point, leaving contrast and saturation unchanged.
    sws_setColorspaceDetails(sws, coefficients, fullRange, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             0, 1 << 16, 1 << 16);

    const auto convert = [&](std::uint8_t* data, std::size_t size, std::size_t stride) {
        FrameHandle out = WrapPixels(data, size, f->width, f->height, target, stride);
        const int rc = sws_scale_frame(sws, out.get(), f);
        // Running out of memory is kept apart from InputError, which would put the blame on the
        // file.
        if (rc == AVERROR(ENOMEM)) throw std::bad_alloc();
        if (rc < 0) d.Fail("cannot convert a frame", rc);
    };
    // The size was checked when the file was opened; a frame too large for
    // the memory still fails here, naming the file.
    const auto named = [&](auto make) {
        try {
            return make();
        } catch (const InputError& e) {
            throw InputError(Quoted(d.path) + ": " + e.what());
        }
    };
    if (direct) {
        frame = named([&] { return MakeFrame(d.info.width, d.info.height, Depth::k8); });
        convert(frame.pixels.data(), frame.pixels.size(), static_cast<std::size_t>(frame.RowBytes()));
    } else {
        // Four channels of two bytes or of one: a row 1920 pixels wide takes 15360 bytes when deep
        // and 7680 otherwise, without padding.
        const std::size_t stride = static_cast<std::size_t>(f->width) * (deep ? 8 : 4);
        d.rgba.resize(stride * static_cast<std::size_t>(f->height));
        convert(d.rgba.data(), d.rgba.size(), stride);
        InterleavedLayout layout;
        layout.type = deep ? SampleType::kU16 : SampleType::kU8;
        layout.channels = 4;
        layout.alphaChannel = d.info.hasAlpha ? 3 : -1;
        layout.rowStride = stride;
        frame = named([&] { return ImportPixels(d.rgba.data(), d.info.width, d.info.height, layout); });
    }
    // Raised only after the conversion succeeded. Slot comparisons, the truncation check and the
    // messages about lost frames all depend on it.
    ++d.decodedCount;
}

// ---------------------------------------------------------------- Output checks and encoder choice

namespace {

struct EncoderChoice {
    const char* muxer;          // libavformat format name
    const char* encoder;        // libavcodec encoder name
    AVPixelFormat pixelFormat;  // encoded pixel format
    bool subsampled;            // 4:2:0 chroma
};

// Whatever is neither mp4 nor mov ends up as WebM, so the extension has to be checked before;
// CheckVideoOutput does that ahead of its own call.
EncoderChoice ChooseEncoder(const std::string& extension) {
    if (extension == "mp4") return {"mp4", "libx264", AV_PIX_FMT_YUV420P, true};
    if (extension == "mov") return {"mov", "prores_ks", AV_PIX_FMT_YUVA444P10LE, false};
    return {"webm", "libvpx-vp9", AV_PIX_FMT_YUV420P, true};
}

}  // namespace

// Refuses what the encoders could not write, using only the path and the size, so it can run
// before there is a VideoWriter or a frame.
void CheckVideoOutput(const std::string& path, int width, int height) {
    const std::string extension = ParseMediaPath(path).extension;
    if (!IsVideoOutputExtension(extension)) {
        throw InputError(Quoted(path) + ": video is written as .mp4, .mov or .webm");
    }
    const EncoderChoice choice = ChooseEncoder(extension);
    if (!avcodec_find_encoder_by_name(choice.encoder)) {
        throw InputError(Quoted(path) + ": this FFmpeg has no " + choice.encoder + " encoder");
    }
    // libx264 and libvpx refuse larger pictures only once encoding starts,
    // with texts that do not say why.
    constexpr int kLargestEncodedSide = 16384;
    // A side of exactly 16384 passes. ProRes in .mov is exempt from this limit, which is why the
    // message offers it.
    if (extension != "mov" && (width > kLargestEncodedSide || height > kLargestEncodedSide)) {
        throw InputError(Quoted(path) + ": " + (extension == "mp4" ? "H.264" : "VP9") +
                         " video is encoded at most " + std::to_string(kLargestEncodedSide) +
                         " pixels a side, not " + std::to_string(width) + "x" +
                         std::to_string(height) + " (write .mov, or an image sequence)");
    }
    // 4:2:0 stores one chroma sample for each 2x2 block, so 1921x1080 is refused for .mp4. VP9
    // accepts odd sizes, so WebM is not held to this.
    if (extension == "mp4" && (width % 2 != 0 || height % 2 != 0)) {
        throw InputError(Quoted(path) + ": H.264 in 4:2:0 needs an even width and height, not " +
                         std::to_string(width) + "x" + std::to_string(height) +
                         " (write .mov or .webm instead)");
    }
}

// ---------------------------------------------------------------- Audio copy

namespace {

// Copies the audio packets of a source file into the output, in step with
// the video written so far.
struct AudioCopy {
    InputHandle source;
    std::vector<int> outputIndex;  // per source stream: output stream, or -1
    PacketHandle pending = NewPacket();
    // `pending` holds a packet that was read but lies too far ahead of the video. It stays here
    // until a later call reaches its time.
    bool havePending = false;
    bool ended = false;
    // Source time that becomes zero in the output; it is subtracted from the packets' time stamps.
    double startSeconds = 0.0;
    bool trimStart = false;
    // Negative means that the audio has no end limit.
    double endSeconds = -1.0;
};

}  // namespace

// ---------------------------------------------------------------- VideoWriter

struct VideoWriter::Impl {
    VideoWriterOptions options;
    // A plain pointer because an output context is taken down differently from an input: its file
    // is closed separately, and only if it was opened. The destructor does both.
    AVFormatContext* output = nullptr;
    bool fileOpen = false;
    bool headerWritten = false;
    bool finished = false;
    CodecHandle encoder;
    AVStream* stream = nullptr;
    Conversion conversion;
    FrameHandle picture = NewFrame();
    PacketHandle packet = NewPacket();
    // Counts frames, which works as a time stamp because the encoder's time base is the length of
    // one frame.
    std::int64_t nextPts = 0;
    std::vector<std::uint8_t> rgba;
    std::unique_ptr<AudioCopy> audio;
    std::vector<std::string> notes;

    [[noreturn]] void Fail(const std::string& what, int code) const {
        throw RenderError(Quoted(options.formatName) + ": " + what + ": " + AvError(code));
    }

    ~Impl() {
        if (output) {
            // Only reached with the file open when Finish did not get as far as closing it. No
            // trailer is written here, so such a file stays incomplete.
            if (fileOpen) avio_closep(&output->pb);
            avformat_free_context(output);
        }
    }

    void WritePackets();
    void CopyAudioUntil(double seconds);
};

// Takes every packet the encoder has ready. It runs after each frame sent, which keeps the encoder
// able to accept the next one, and once more after the flush in Finish.
void VideoWriter::Impl::WritePackets() {
    for (;;) {
        const int rc = avcodec_receive_packet(encoder.get(), packet.get());
        // AVERROR(EAGAIN) means it wants another frame first, AVERROR_EOF that it is drained after
        // the flush; either way nothing is left for now.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
        if (rc < 0) Fail("cannot encode a frame", rc);
        // The muxer may have replaced the stream's time base while writing the header, so it is
        // read here and not assumed. Frame 3 at 1/25 becomes 1536 at 1/12800.
        av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // Takes over the packet's reference and leaves the packet blank, so it can be reused for
        // the next one.
        const int wr = av_interleaved_write_frame(output, packet.get());
        if (wr < 0) Fail("cannot write to the file", wr);
    }
}

// Writes audio packets up to the given output time, or all that remain when seconds is negative.
// Calling it after each video frame keeps the two interleaved, so the muxer does not have to hold
// back much of either.
void VideoWriter::Impl::CopyAudioUntil(double seconds) {
    if (!audio) return;
    AudioCopy& a = *audio;
    while (!a.ended) {
        if (!a.havePending) {
            const int rc = av_read_frame(a.source.get(), a.pending.get());
            if (rc < 0) {
                a.ended = true;
                break;
            }
            const int out = a.outputIndex[a.pending->stream_index];
            // Packets of streams that were not mapped are dropped, as are those without a time
            // stamp, which cannot be placed against the video.
            if (out < 0 || a.pending->pts == AV_NOPTS_VALUE) {
                av_packet_unref(a.pending.get());
                continue;
            }
            a.havePending = true;
        }
        AVPacket* p = a.pending.get();
        const AVRational tb = a.source->streams[p->stream_index]->time_base;
        const double at = static_cast<double>(p->pts) * av_q2d(tb);
        const double duration = static_cast<double>(p->duration) * av_q2d(tb);
        if (a.endSeconds >= 0.0 && at >= a.endSeconds) {
            av_packet_unref(p);
            a.havePending = false;
            continue;  // past the rendered range; drain the rest of the file
        }
        // With a start of 10 seconds, a packet at 9.99 lasting 0.02 reaches 10.01 and is kept; one
        // that ends at exactly 10 is dropped. Packets are not cut, so the kept one begins slightly
        // before zero in the output.
        if (a.trimStart && at + duration <= a.startSeconds) {
            av_packet_unref(p);
            a.havePending = false;
            continue;  // ends before the rendered range starts
        }
        // The packet stays pending, and the next call starts with it instead of reading another.
        if (seconds >= 0.0 && at - a.startSeconds > seconds) return;  // later, with more video
        const AVStream* outStream = output->streams[a.outputIndex[p->stream_index]];
        // The start time is expressed in the source stream's own ticks before subtracting: 2
        // seconds at 1/48000 is 96000. Only afterwards is the packet rescaled to the output's time
        // base.
        const std::int64_t shift =
            av_rescale_q(static_cast<std::int64_t>(std::llround(a.startSeconds * AV_TIME_BASE)),
                         AVRational{1, AV_TIME_BASE}, tb);
        p->pts -= shift;
        if (p->dts != AV_NOPTS_VALUE) p->dts -= shift;
        av_packet_rescale_ts(p, tb, outStream->time_base);
        p->stream_index = outStream->index;
        // The byte position refers to the source file and means nothing in the output; -1 marks it
        // as unknown.
        p->pos = -1;
        const int wr = av_interleaved_write_frame(output, p);
        // Cleared before the result is looked at, because the packet's reference is taken over
        // even when writing fails.
        a.havePending = false;
        if (wr < 0) Fail("cannot write audio to the file", wr);
    }
}

// Sets up the file in the order libavformat needs: container, video stream and opened encoder,
// audio streams, then the header, after which no stream can be added. If a step throws, impl_ is
// already complete and its destructor releases what was made.
VideoWriter::VideoWriter(const VideoWriterOptions& options) : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.options = options;
    const EncoderChoice choice = ChooseEncoder(ParseMediaPath(options.formatName).extension);

    int rc =
        avformat_alloc_output_context2(&d.output, nullptr, choice.muxer, options.writePath.c_str());
    if (rc < 0 || !d.output) d.Fail("cannot set up the container", rc);

    const AVCodec* codec = avcodec_find_encoder_by_name(choice.encoder);
    if (!codec)
        throw RenderError(Quoted(options.formatName) + ": no " + choice.encoder + " encoder");
    d.stream = avformat_new_stream(d.output, nullptr);
    if (!d.stream) throw std::bad_alloc();
    d.encoder.reset(avcodec_alloc_context3(codec));
    if (!d.encoder) throw std::bad_alloc();

    AVCodecContext* enc = d.encoder.get();
    enc->width = options.width;
    enc->height = options.height;
    // The inverse of the frame rate, so one tick is one frame: 1/25 at 25 frames a second.
    enc->time_base = AVRational{options.rate.den, options.rate.num};
    enc->framerate = AVRational{options.rate.num, options.rate.den};
    enc->sample_aspect_ratio = AVRational{options.sampleAspect.num, options.sampleAspect.den};
    enc->pix_fmt = choice.pixelFormat;
    // These tags only describe the pixels. They have to agree with the conversion WriteFrame sets
    // up, BT.709 in limited range, or players would show wrong colours.
    enc->color_range = AVCOL_RANGE_MPEG;
    enc->colorspace = AVCOL_SPC_BT709;
    enc->color_primaries = AVCOL_PRI_BT709;
    enc->color_trc = AVCOL_TRC_BT709;
    // Fewer threads only when the memory limit asks for it (each holds pictures).
    enc->thread_count = options.encoderThreads;
    // Containers with this flag keep the codec's headers once for the whole stream instead of in
    // the packets. The encoder has to know before it is opened.
    if (d.output->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* codecOptions = nullptr;
    const std::string name = choice.encoder;
    if (name == "libx264") {
        av_dict_set(&codecOptions, "preset", "medium", 0);
        av_dict_set(&codecOptions, "crf", "16", 0);
        av_dict_set(&codecOptions, "profile", "high", 0);
    } else if (name == "prores_ks") {
        av_dict_set(&codecOptions, "profile", "4444", 0);
        av_dict_set(&codecOptions, "vendor", "apl0", 0);
        av_dict_set(&codecOptions, "alpha_bits", "16", 0);
    } else {
        // For libvpx-vp9 a bit rate of 0 together with crf selects constant quality; with a rate
        // set, crf would only be a bound on the quality.
        enc->bit_rate = 0;
        av_dict_set(&codecOptions, "crf", "20", 0);
        av_dict_set(&codecOptions, "deadline", "good", 0);
        av_dict_set(&codecOptions, "cpu-used", "2", 0);
        av_dict_set(&codecOptions, "row-mt", "1", 0);
    }
    rc = avcodec_open2(enc, codec, &codecOptions);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed on both
    // outcomes, before Fail can throw.
    av_dict_free(&codecOptions);
    if (rc < 0) d.Fail(std::string("cannot open the ") + choice.encoder + " encoder", rc);
    // Copied only after the encoder is open, since opening it fills in the headers the container
    // has to store.
    rc = avcodec_parameters_from_context(d.stream->codecpar, enc);
    if (rc < 0) d.Fail("cannot set up the video stream", rc);
    d.stream->time_base = enc->time_base;
    d.stream->avg_frame_rate = enc->framerate;
    d.stream->r_frame_rate = enc->framerate;
    d.stream->sample_aspect_ratio = enc->sample_aspect_ratio;
    if (!options.displayMatrix.empty()) {
        std::uint8_t* matrix = av_stream_new_side_data(d.stream, AV_PKT_DATA_DISPLAYMATRIX,
                                                       options.displayMatrix.size());
        if (!matrix) throw std::bad_alloc();
        std::copy(options.displayMatrix.begin(), options.displayMatrix.end(), matrix);
    }

    // Audio streams of the source, where this container takes their codec.
    if (!options.audioSource.empty()) {
        AVFormatContext* raw = nullptr;
        if (avformat_open_input(&raw, options.audioSource.c_str(), nullptr, nullptr) >= 0) {
            auto audio = std::make_unique<AudioCopy>();
            audio->source.reset(raw);
            audio->startSeconds = options.audioStartSeconds;
            audio->trimStart = options.audioTrimStart;
            audio->endSeconds = options.audioEndSeconds;
            if (avformat_find_stream_info(raw, nullptr) >= 0) {
                // Each source stream starts out as not copied; only the audio streams accepted
                // below get an output index.
                audio->outputIndex.assign(raw->nb_streams, -1);
                bool any = false;
                for (unsigned i = 0; i < raw->nb_streams; ++i) {
                    const AVCodecParameters* par = raw->streams[i]->codecpar;
                    if (par->codec_type != AVMEDIA_TYPE_AUDIO) continue;
                    // Only a clear yes (1) is accepted. A 0 means no and a negative value means
                    // the muxer cannot tell; both leave the stream out with a note.
                    if (avformat_query_codec(d.output->oformat, par->codec_id,
                                             FF_COMPLIANCE_NORMAL) != 1) {
                        d.notes.push_back("audio stream " + std::to_string(i) + " (" +
                                          avcodec_get_name(par->codec_id) + ") cannot go into ." +
                                          ParseMediaPath(options.formatName).extension +
                                          "; it is left out");
                        continue;
                    }
                    AVStream* out = avformat_new_stream(d.output, nullptr);
                    if (!out) throw std::bad_alloc();
                    rc = avcodec_parameters_copy(out->codecpar, par);
                    if (rc < 0) d.Fail("cannot set up an audio stream", rc);
                    // The tag belongs to the source container and may be wrong in this one; 0 lets
                    // the muxer choose its own.
                    out->codecpar->codec_tag = 0;
                    out->time_base = raw->streams[i]->time_base;
                    audio->outputIndex[i] = out->index;
                    any = true;
                }
                // Without a usable stream the source is closed at the end of this block, and
                // CopyAudioUntil finds no audio and returns at once.
                if (any) d.audio = std::move(audio);
            }
        }
    }

    rc = avio_open(&d.output->pb, options.writePath.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) d.Fail("cannot create the file", rc);
    // Set straight after opening, so a failure in the header below still closes the file.
    d.fileOpen = true;
    AVDictionary* muxOptions = nullptr;
    // Moves the index to the front of the file when the trailer is written, so playback can start
    // before the whole file has arrived.
    if (std::string(choice.muxer) == "mp4") av_dict_set(&muxOptions, "movflags", "+faststart", 0);
    rc = avformat_write_header(d.output, &muxOptions);
    av_dict_free(&muxOptions);
    if (rc < 0) d.Fail("cannot write the file header", rc);
    d.headerWritten = true;

    // av_frame_get_buffer works out the planes from the format and size, so these come first. The
    // one picture is then reused for the frames written.
    d.picture->format = enc->pix_fmt;
    d.picture->width = enc->width;
    d.picture->height = enc->height;
    d.picture->color_range = enc->color_range;
    d.picture->colorspace = enc->colorspace;
    d.picture->color_primaries = enc->color_primaries;
    d.picture->color_trc = enc->color_trc;
    rc = av_frame_get_buffer(d.picture.get(), 0);
    if (rc < 0) d.Fail("cannot allocate a picture", rc);
}

VideoWriter::~VideoWriter() = default;

const std::vector<std::string>& VideoWriter::Notes() const {
    return impl_->notes;
}

// Converts one frame to the encoder's pixel format, sends it, then writes whatever video packets
// are ready and the audio that belongs beside them.
void VideoWriter::WriteFrame(const Frame& frame) {
    Impl& d = *impl_;
    if (frame.width != d.options.width || frame.height != d.options.height) {
        throw RenderError(Quoted(d.options.formatName) + ": every frame of a video has one size");
    }
    const Frame* source = &frame;
    Frame converted;
    if (frame.depth == Depth::k32) {
        // `converted` lives until the end of the call because `source` points into it.
        converted = ConvertDepth(frame, Depth::k16);
        source = &converted;
    }
    // 8-bit frames are converted from their own alpha, red, green, blue
    // order (the same values as reordering to red, green, blue, alpha
    // first); deep ones are rescaled to 0..65535 first.
    const bool deep = source->depth == Depth::k16;
    const AVPixelFormat sourceFormat = deep ? AV_PIX_FMT_RGBA64 : AV_PIX_FMT_ARGB;
    std::uint8_t* pixels = const_cast<std::uint8_t*>(source->pixels.data());  // only read
    std::size_t size = source->pixels.size();
    std::size_t stride = static_cast<std::size_t>(source->RowBytes());
    if (deep) {
        // Fills the reused buffer with four 16-bit channels a pixel and returns its row length,
        // which replaces the frame's own.
        stride = ExportPixels(*source, 4, d.rgba);
        pixels = d.rgba.data();
        size = d.rgba.size();
    }
    SwsContext* sws = d.conversion.For(frame.width, frame.height, sourceFormat, d.encoder->pix_fmt);
    if (!sws) throw RenderError(Quoted(d.options.formatName) + ": cannot convert pixels");
    // From full-range RGB (1) to limited-range BT.709 (0), matching the tags given to the encoder.
    sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);

    // The encoder may still hold a reference to the picture sent before. In that case this gives
    // the picture a new buffer, so the pixels still being encoded are not overwritten.
    int rc = av_frame_make_writable(d.picture.get());
    if (rc < 0) d.Fail("cannot allocate a picture", rc);
    const FrameHandle in = WrapPixels(pixels, size, frame.width, frame.height, sourceFormat, stride);
    rc = sws_scale_frame(sws, d.picture.get(), in.get());
    if (rc == AVERROR(ENOMEM)) throw std::bad_alloc();
    if (rc < 0) d.Fail("cannot convert a frame", rc);
    d.picture->pts = d.nextPts++;
    rc = avcodec_send_frame(d.encoder.get(), d.picture.get());
    if (rc < 0) d.Fail("cannot encode a frame", rc);
    d.WritePackets();
    // nextPts is already raised, so this is the end of the frame just sent: 0.04 seconds after the
    // first at 25 frames a second.
    d.CopyAudioUntil(static_cast<double>(d.nextPts) * d.options.rate.den / d.options.rate.num);
}

// Flushes the encoder, writes the remaining packets and audio, then the trailer, and closes the
// file. The trailer has to come last because it records what was written before it.
void VideoWriter::Finish() {
    Impl& d = *impl_;
    if (d.finished) return;
    // Set before the work, so a second call does nothing even if this one throws halfway.
    d.finished = true;
    int rc = avcodec_send_frame(d.encoder.get(), nullptr);
    if (rc < 0) d.Fail("cannot finish encoding", rc);
    d.WritePackets();
    d.CopyAudioUntil(-1.0);
    rc = av_write_trailer(d.output);
    if (rc < 0) d.Fail("cannot finish the file", rc);
    rc = avio_closep(&d.output->pb);
    // avio_closep clears the pointer even when it reports an error, so the flag is dropped before
    // the result is checked; the destructor must not close it again. An error here can be a late
    // write failure, such as a full disk.
    d.fileOpen = false;
    if (rc < 0) d.Fail("cannot close the file", rc);
}

}  // namespace vantrel::cli

namespace vantrel::cli {

// Opens the written file again as a reader would and compares its frame count with the number
// expected. Messages name finalName, not the path that was read, and end with leftBehind.
void CheckVideoFile(const std::string& writtenPath, const std::string& finalName,
                    std::int64_t frames, const std::string& leftBehind) {
    const std::string failed = Quoted(finalName) + ": cannot write video: ";
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, writtenPath.c_str(), nullptr, nullptr) < 0) {
        throw RenderError(failed + "the finished file does not read back; " + leftBehind);
    }
    // Owns the context from here on, so the throws below close the file too.
    InputHandle format(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) {
        throw RenderError(failed + "the finished file does not read back; " + leftBehind);
    }
    const int index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        throw RenderError(failed + "the finished file holds no video; " + leftBehind);
    }
    const std::int64_t recorded = raw->streams[index]->nb_frames;
    // 0 means the container records no count, and the check then ends with having found a video
    // stream. Otherwise it must match exactly: 249 recorded for 250 frames is an error.
    if (recorded > 0 && recorded != frames) {
        throw RenderError(failed + "the finished file records " + std::to_string(recorded) +
                          " of the " + std::to_string(frames) + " frames; " + leftBehind);
    }
}

}  // namespace vantrel::cli
