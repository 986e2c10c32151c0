// Inputs and outputs of a render as clips of frames.
//
// A ClipSource is a still image (one frame), an image sequence (its files
// on disk in number order, which must be consecutive), a video file, or the
// built-in demo scene. Frames are read in increasing index order; a source
// may skip indices (sequences and the demo jump straight there, video
// decodes and drops).
//
// A ClipSink is a still image, an image sequence (one file per frame,
// numbered like the input sequence, or by clip index otherwise) or a video
// file. Every file appears under its final name only once complete
// (PendingFile); Abort, or destruction without Finish, leaves no partial
// output.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vantrel/media/demo_scene.h"
#include "vantrel/media/frame.h"
#include "vantrel/media/image_io.h"
#include "vantrel/media/media_path.h"
#include "vantrel/media/video_io.h"

namespace vantrel::cli {

struct ClipInfo {
    int width = 0;                // pixels
    int height = 0;               // pixels
    Depth depth = Depth::k8;      // the source's own depth
    Rate rate;                    // frames per second (video: the stream's; else --fps)
    std::int64_t frameCount = 1;  // frames in the clip
    bool countExact = true;       // false: frameCount is an estimate (some video files)
    MediaKind kind = MediaKind::kImage;
    bool isDemo = false;                      // the built-in demo scene
    std::vector<std::int64_t> numbers;        // sequences: the file number of each clip index
    double startSeconds = 0.0;                // video: time of the first frame in the file
    std::vector<std::uint8_t> displayMatrix;  // video: its rotation; empty for none
    double rotationDegrees = 0.0;             // video: of that matrix
    Rate sampleAspect{1, 1};                  // video: its pixel shape
};

class ClipSource {
public:
    // Opens an image, a sequence or a video; throws InputError. strict: a
    // video frame that cannot be decoded is an error, not a repeat.
    ClipSource(const MediaPath& path, Rate sequenceRate, bool strict = false);
    // The demo scene.
    static std::unique_ptr<ClipSource> Demo(std::int64_t frameCount);
    ~ClipSource();

    const ClipInfo& Info() const { return info_; }
    const MediaPath& Path() const { return path_; }

    // Reads clip frame `index` (increasing from call to call) at its own
    // depth; false when the clip has fewer frames. Throws InputError.
    bool Read(std::int64_t index, Frame& frame);

    // Notes on what was read (video frames that could not be decoded).
    std::vector<std::string> Notes() const;

private:
    ClipSource() = default;
    MediaPath path_;
    ClipInfo info_;
    std::unique_ptr<VideoReader> video_;
    std::unique_ptr<DemoBackground> demo_;  // the demo's background texture
    std::int64_t videoNext_ = 0;            // index of the next frame the video decoder yields
};

class PendingFile;

struct SinkOptions {
    MediaPath path;                  // output name
    bool force = false;              // replace existing files
    Rate rate;                       // video frame rate
    int width = 0;                   // pixels
    int height = 0;                  // pixels
    std::string audioSource;         // video input whose audio is carried over ("" none)
    double audioStartSeconds = 0.0;  // source time of the first rendered frame
    bool audioTrimStart = false;     // drop audio before it (the render starts past frame 0)
    double audioEndSeconds = -1.0;   // source time after the last rendered frame, < 0 to the end
    int encoderThreads = 0;          // video encoder threads; 0: the encoder's own choice
    int pngCompression = kDefaultPngCompression;  // zlib level of PNG files (image_io.h)
    std::vector<std::uint8_t> displayMatrix;  // the source's rotation; empty for none
    Rate sampleAspect{1, 1};                  // the source's pixel shape
};

class ClipSink {
public:
    // Checks names and opens the output; throws InputError / RenderError.
    // `numbers` are the file numbers of the frames to be written (sequences).
    ClipSink(const SinkOptions& options, const std::vector<std::int64_t>& numbers);
    ~ClipSink();

    // Images and sequences: each frame's file is encoded by the thread that
    // rendered it (Encode, any thread, any order) and put in place in order
    // (Place). Video: frames go to Write in order.
    bool EncodesPerFrame() const { return !video_; }
    std::unique_ptr<PendingFile> Encode(std::int64_t number, const Frame& frame) const;
    void Place(std::unique_ptr<PendingFile> file);

    // Writes the next frame (video); `number` names its file for sequences.
    void Write(std::int64_t number, const Frame& frame);
    // Completes the output (video: flushes and renames). Throws RenderError.
    void Finish();
    // Notes worth showing (audio left out).
    std::vector<std::string> Notes() const;

private:
    SinkOptions options_;
    std::unique_ptr<PendingFile> pending_;  // image or video file being written
    std::unique_ptr<VideoWriter> video_;
    bool finished_ = false;
    std::int64_t written_ = 0;
};

// Every file name the output would write for these frame numbers; used to
// check for existing files and for clashes with the input.
std::vector<std::string> OutputFileNames(const MediaPath& path,
                                         const std::vector<std::int64_t>& numbers);

}  // namespace vantrel::cli
