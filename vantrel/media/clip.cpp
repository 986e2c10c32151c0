// Clip sources and sinks over images, sequences, video and the demo.
//
// Sections:
//   ClipSource
//   ClipSink

#include "vantrel/media/clip.h"

#include "vantrel/common/cli_error.h"
#include "vantrel/common/output_file.h"
#include "vantrel/media/demo_scene.h"
#include "vantrel/media/image_io.h"

namespace vantrel::cli {

// ---------------------------------------------------------------- ClipSource

ClipSource::ClipSource(const MediaPath& path, Rate sequenceRate, bool strict) : path_(path) {
    info_.kind = path.kind;
    switch (path.kind) {
        case MediaKind::kImage: {
            const ImageInfo image = ProbeImage(path.text);
            info_.width = image.width;
            info_.height = image.height;
            info_.depth = image.depth;
            info_.rate = sequenceRate;
            info_.frameCount = 1;
            break;
        }
        case MediaKind::kSequence: {
            info_.numbers = FindSequenceNumbers(path);
            if (info_.numbers.empty()) {
                throw InputError(Quoted(path.text) + ": no files of this sequence exist");
            }
            for (std::size_t i = 1; i < info_.numbers.size(); ++i) {
                if (info_.numbers[i] != info_.numbers[i - 1] + 1) {
                    throw InputError(Quoted(path.text) + ": frame file " +
                                     Quoted(SequenceFileName(path, info_.numbers[i - 1] + 1)) +
                                     " is missing from the sequence");
                }
            }
            const ImageInfo image = ProbeImage(SequenceFileName(path, info_.numbers.front()));
            info_.width = image.width;
            info_.height = image.height;
            info_.depth = image.depth;
            info_.rate = sequenceRate;
            info_.frameCount = static_cast<std::int64_t>(info_.numbers.size());
            break;
        }
        case MediaKind::kVideo: {
            video_ = std::make_unique<VideoReader>(path.text);
            video_->SetStrict(strict);
            const VideoInfo& v = video_->Info();
            info_.width = v.width;
            info_.height = v.height;
            info_.depth = v.depth;
            info_.rate = v.rate;
            info_.frameCount = v.frameCount;
            info_.countExact = v.countExact;
            info_.startSeconds = v.startSeconds;
            info_.displayMatrix = v.displayMatrix;
            info_.rotationDegrees = v.rotationDegrees;
            info_.sampleAspect = v.sampleAspect;
            break;
        }
    }
}

std::unique_ptr<ClipSource> ClipSource::Demo(std::int64_t frameCount) {
    std::unique_ptr<ClipSource> source(new ClipSource());
    source->path_.text = "demo";
    source->info_.width = kDemoWidth;
    source->info_.height = kDemoHeight;
    source->info_.depth = Depth::k8;
    source->info_.rate = Rate{kDemoFrameRate, 1};
    source->info_.frameCount = frameCount;
    source->info_.isDemo = true;
    source->demo_ = std::make_unique<DemoBackground>(MakeDemoBackground(kDemoWidth, kDemoHeight));
    return source;
}

ClipSource::~ClipSource() = default;

std::vector<std::string> ClipSource::Notes() const {
    if (!video_ || video_->LostFrames() == 0) return {};
    const std::int64_t lost = video_->LostFrames();
    return {std::to_string(lost) + (lost == 1 ? " frame" : " frames") + " of " +
            Quoted(path_.text) +
            " could not be decoded (damaged data); each was replaced by the frame before it, so "
            "the video keeps its length and its audio stays in step (--strict refuses such a "
            "file)"};
}

bool ClipSource::Read(std::int64_t index, Frame& frame) {
    if (index < 0) return false;
    if (info_.isDemo) {
        if (index >= info_.frameCount) return false;
        frame = MakeDemoFrame(index, *demo_);
        return true;
    }
    switch (path_.kind) {
        case MediaKind::kImage:
            if (index != 0) return false;
            frame = ReadImage(path_.text);
            return true;
        case MediaKind::kSequence: {
            if (index >= info_.frameCount) return false;
            const std::string name = SequenceFileName(path_, info_.numbers[index]);
            frame = ReadImage(name);
            if (frame.width != info_.width || frame.height != info_.height) {
                throw InputError(Quoted(name) + ": is " + std::to_string(frame.width) + "x" +
                                 std::to_string(frame.height) + "; the sequence's first frame is " +
                                 std::to_string(info_.width) + "x" + std::to_string(info_.height));
            }
            if (frame.depth != info_.depth) frame = ConvertDepth(frame, info_.depth);
            return true;
        }
        case MediaKind::kVideo:
            while (videoNext_ <= index) {
                if (!video_->ReadFrame(frame)) return false;
                ++videoNext_;
            }
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- ClipSink

std::vector<std::string> OutputFileNames(const MediaPath& path,
                                         const std::vector<std::int64_t>& numbers) {
    if (path.kind != MediaKind::kSequence) return {path.text};
    std::vector<std::string> names;
    names.reserve(numbers.size());
    for (std::int64_t n : numbers) names.push_back(SequenceFileName(path, n));
    return names;
}

ClipSink::ClipSink(const SinkOptions& options, const std::vector<std::int64_t>& numbers)
    : options_(options) {
    const MediaPath& path = options.path;
    for (const std::string& name : OutputFileNames(path, numbers))
        CheckOutputPath(name, options.force);
    switch (path.kind) {
        case MediaKind::kImage:
            if (numbers.size() != 1) {
                throw InputError(
                    Quoted(path.text) + ": one image holds one frame, not " +
                    std::to_string(numbers.size()) +
                    " (write a sequence such as out.%04d.png, a video, or use --frames N:N)");
            }
            CheckImageOutputName(path.text);
            break;
        case MediaKind::kSequence:
            CheckImageOutputName(SequenceFileName(path, numbers.empty() ? 0 : numbers.front()));
            break;
        case MediaKind::kVideo: {
            CheckVideoOutput(path.text, options.width, options.height);
            pending_ = std::make_unique<PendingFile>(path.text, options.force, "video");
            pending_->SetSizeUnknown();
            VideoWriterOptions v;
            v.writePath = pending_->TempPath();
            v.formatName = path.text;
            v.width = options.width;
            v.height = options.height;
            v.rate = options.rate;
            v.audioSource = options.audioSource;
            v.audioStartSeconds = options.audioStartSeconds;
            v.audioTrimStart = options.audioTrimStart;
            v.audioEndSeconds = options.audioEndSeconds;
            v.encoderThreads = options.encoderThreads;
            v.displayMatrix = options.displayMatrix;
            v.sampleAspect = options.sampleAspect;
            video_ = std::make_unique<VideoWriter>(v);
            break;
        }
    }
}

ClipSink::~ClipSink() {
    video_.reset();    // closes the temporary file first ...
    pending_.reset();  // ... which is then removed unless committed
}

std::unique_ptr<PendingFile> ClipSink::Encode(std::int64_t number, const Frame& frame) const {
    const MediaPath& path = options_.path;
    const std::string name =
        path.kind == MediaKind::kSequence ? SequenceFileName(path, number) : path.text;
    if (path.kind == MediaKind::kSequence) CheckOutputPath(name, options_.force);
    auto file = std::make_unique<PendingFile>(name, options_.force, "image");
    ImageWriteOptions write;
    write.pngCompression = options_.pngCompression;
    WriteImage(*file, frame, write);
    return file;
}

void ClipSink::Place(std::unique_ptr<PendingFile> file) {
    file->Commit();
    ++written_;
}

void ClipSink::Write(std::int64_t number, const Frame& frame) {
    if (video_) {
        try {
            video_->WriteFrame(frame);
        } catch (const RenderError& e) {
            throw RenderError(std::string(e.what()) + "; " + pending_->LeftBehind());
        }
        ++written_;
    } else {
        Place(Encode(number, frame));
    }
}

void ClipSink::Finish() {
    if (finished_) return;
    finished_ = true;
    if (video_) {
        try {
            video_->Finish();
        } catch (const RenderError& e) {
            throw RenderError(std::string(e.what()) + "; " + pending_->LeftBehind());
        }
        CheckVideoFile(pending_->TempPath(), options_.path.text, written_, pending_->LeftBehind());
        pending_->Commit();
    }
}

std::vector<std::string> ClipSink::Notes() const {
    return video_ ? video_->Notes() : std::vector<std::string>{};
}

}  // namespace vantrel::cli
