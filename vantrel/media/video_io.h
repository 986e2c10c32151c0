// Video files through the FFmpeg libraries (libavformat, libavcodec,
// libavutil, libswscale).
//
// VideoReader decodes every frame of the file's main video stream in
// presentation order, into 8-bit frames, or 16-bit frames when the source
// has more than 8 bits per component. The frame rate is the stream's
// (30000/1001 stays 30000/1001); frames are taken as equally spaced at that
// rate. The container's frame count is taken as exact only when its
// duration agrees within a factor of two (a damaged header may claim
// millions of frames); a stream that ends short of an exact count while the
// container's index reaches past the end of the file is reported as
// truncated.
//
// VideoWriter encodes by extension: .mp4 H.264 (libx264, yuv420p, CRF 16,
// high profile), .mov ProRes 4444 (prores_ks, yuva444p10le: alpha kept),
// .webm VP9 (libvpx-vp9, yuv420p, CRF 20). Pictures are converted with
// BT.709 coefficients at limited range and tagged so. Audio streams of a
// source video are copied packet by packet, unchanged, when the output
// container accepts their codec; the others are left out with a note.
//
// Memory: one decoded picture and one conversion buffer per reader or
// writer, plus what the codecs hold (x264 keeps a few dozen frames of
// look-ahead).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vantrel/media/frame.h"

namespace vantrel::cli {

struct Rate {
    std::int32_t num = 30;  // frames ...
    std::int32_t den = 1;   // ... per this many seconds
};

struct VideoInfo {
    int width = 0;                // pixels
    int height = 0;               // pixels
    Depth depth = Depth::k8;      // 8, or 16 for sources above 8 bits
    bool hasAlpha = false;        // the source pixel format has alpha
    Rate rate;                    // frames per second as a fraction
    std::int64_t frameCount = 0;  // frames in the stream (estimated when !countExact)
    bool countExact = false;      // frameCount comes from the container's own count
    double startSeconds = 0.0;    // presentation time of the stream's first frame
    std::string codec;            // decoder name, for messages
    // How the stored picture is shown, carried over to video outputs:
    std::vector<std::uint8_t> displayMatrix;  // rotation (36 bytes), empty when none
    double rotationDegrees = 0.0;             // of that matrix, counter-clockwise
    Rate sampleAspect{1, 1};                  // pixel shape (1:1 square; 0:1 unknown)
};

class VideoReader {
public:
    // Opens the file; throws InputError naming it when it cannot be read.
    explicit VideoReader(const std::string& path);
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    const VideoInfo& Info() const;

    // Decodes the next frame into `frame` at Info().depth; false at the end.
    // Throws InputError when the stream is damaged. A frame whose data the
    // decoder refuses is replaced by the frame before it (counted in
    // LostFrames), so that the video keeps its length and its audio stays
    // in step; with strict it is an InputError instead.
    bool ReadFrame(Frame& frame);
    std::int64_t LostFrames() const;
    void SetStrict(bool strict);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Throws InputError when a video of this size cannot be written under this
// name (unknown extension, or H.264 4:2:0 with an odd width or height).
void CheckVideoOutput(const std::string& path, int width, int height);

struct VideoWriterOptions {
    std::string writePath;                    // file written (a temporary name)
    std::string formatName;                   // final name: its extension chooses the format
    int width = 0;                            // pixels
    int height = 0;                           // pixels
    Rate rate;                                // frame rate
    std::string audioSource;                  // video whose audio streams are copied; "" for none
    double audioStartSeconds = 0.0;           // source time that becomes time 0 of the output
    bool audioTrimStart = false;              // drop audio that ends before audioStartSeconds
    double audioEndSeconds = -1.0;            // source time where copying stops; < 0 for the end
    int encoderThreads = 0;                   // encoder threads; 0 for the encoder's own choice
    std::vector<std::uint8_t> displayMatrix;  // the source's rotation; empty for none
    Rate sampleAspect{1, 1};                  // the source's pixel shape
};

class VideoWriter {
public:
    // Opens the encoder and the file; throws RenderError on failure.
    explicit VideoWriter(const VideoWriterOptions& options);
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Encodes the next frame (any depth; float is clamped to 0..1).
    void WriteFrame(const Frame& frame);

    // Drains the encoder, copies the remaining audio and finishes the file.
    void Finish();

    // Notes about audio streams left out, one line each.
    const std::vector<std::string>& Notes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Checks a finished video file before it is put in place: it opens, holds
// a video stream and, where the container records a frame count, records
// `frames`. Throws RenderError naming finalName, ending with leftBehind
// (what the failure leaves of the output).
void CheckVideoFile(const std::string& writtenPath, const std::string& finalName,
                    std::int64_t frames, const std::string& leftBehind = "nothing was written");

// Silences FFmpeg's own logging (errors are reported through return codes).
void QuietVideoLibraries();

}  // namespace vantrel::cli
