// The blobs command: the blob list of every frame, as the effect computes it.
//
// For each frame the settings record is filled exactly as the plug-in's
// pre-render fills it (InitRenderSettings, then ReadRenderSettings from the
// parameter records at the frame's time), the frame is brought to the 8-bit
// working frame the effect draws on (8-bit frames as they are, deeper ones
// through the same deep-colour conversion), and the one detection-and-
// tracking operation the frame pipeline calls runs on it, with the previous
// frame whenever the plug-in would have asked for it. The list printed is
// therefore the one the render draws.
//
// Output: JSON ({"frames":[{"frame":N,"time":..,"width":..,"height":..,
// "mapWidth":..,"mapHeight":..,"mapScale":..,"blobs":[{...}]}]}) or CSV
// (a header, then one row per blob), written frame by frame so memory stays
// at two frames whatever the clip's length.
//
// Sections:
//   Blob list
//   The pass
//   Options

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/detection_result.h"
#include "core/render_settings.h"
#include "detect/background_model.h"
#include "detect/detect_and_track.h"
#include "detect/track_file.h"
#include "params/settings_key.h"
#include "clip/frame_needs.h"
#include "vantrel/analysis/blob_export.h"
#include "vantrel/analysis/detection_pass.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/common/install_paths.h"
#include "vantrel/common/memory_limit.h"
#include "vantrel/common/interrupt.h"
#include "vantrel/common/output_file.h"
#include "vantrel/common/progress.h"
#include "vantrel/common/text_output.h"
#include "vantrel/effect/effect_settings.h"
#include "vantrel/effect/plugin_host.h"
#include "vantrel/media/frame_world.h"
#include "vantrel/media/open_clip.h"

namespace vantrel::cli {

namespace {

// ---------------------------------------------------------------- Blob list

nlohmann::ordered_json FloatJson(float value) {
    return std::strtod(FloatText(value).c_str(), nullptr);
}

// Writes the output frame by frame.
class BlobWriter {
public:
    // persistent: the blobs carry their tracks' age and state, and every
    // frame lists the lost tracks (coasting on their prediction, not drawn).
    BlobWriter(std::ostream& out, bool csv, bool persistent)
        : out_(out), csv_(csv), persistent_(persistent) {
        if (csv_) {
            out_ << "frame,time,width,height,id,x0,y0,x1,y1,cx,cy,area,newborn,vx,vy"
                 << (persistent_ ? ",age,state\n" : "\n");
        } else {
            out_ << "{\"frames\":[";
        }
    }

    void AddFrame(std::int64_t index, const RenderSettings& settings, int width, int height,
                  const DetectionResult& result, const TrackFrame& tracks) {
        // The track of a shown blob: the one matched to the detection its
        // cells are labelled by.
        const auto trackOf = [&tracks](const Blob& b) -> const Track* {
            for (const Track& t : tracks.tracks) {
                if (t.blob >= 0 && LabelOf(b) == static_cast<std::int64_t>(t.blob) + 1) return &t;
            }
            return nullptr;
        };
        if (csv_) {
            for (const Blob& b : result.blobs) {
                out_ << index << ',' << FloatText(settings.timeSeconds) << ',' << width << ','
                     << height << ',' << b.id << ',' << b.x0 << ',' << b.y0 << ',' << b.x1 << ','
                     << b.y1 << ',' << FloatText(b.cx) << ',' << FloatText(b.cy) << ',' << b.area
                     << ',' << (b.newborn ? 1 : 0) << ',' << FloatText(b.vx) << ','
                     << FloatText(b.vy);
                if (persistent_) {
                    const Track* t = trackOf(b);
                    out_ << ',' << (t != nullptr ? t->age : 0) << ",confirmed";
                }
                out_ << '\n';
            }
            if (persistent_) {
                for (const Track& t : tracks.tracks) {
                    if (t.status != TrackStatus::kLost) continue;
                    out_ << index << ',' << FloatText(settings.timeSeconds) << ',' << width << ','
                         << height << ',' << t.id << ',' << FloatText(t.left) << ','
                         << FloatText(t.top) << ',' << FloatText(t.right) << ','
                         << FloatText(t.bottom) << ',' << FloatText(t.cx) << ',' << FloatText(t.cy)
                         << ',' << t.area << ",0," << FloatText(t.vx) << ',' << FloatText(t.vy)
                         << ',' << t.age << ",lost\n";
                }
            }
            return;
        }
        nlohmann::ordered_json frame;
        frame["frame"] = index;
        frame["time"] = FloatJson(settings.timeSeconds);
        frame["width"] = width;
        frame["height"] = height;
        frame["mapWidth"] = result.mapWidth;
        frame["mapHeight"] = result.mapHeight;
        frame["mapScale"] = result.mapScale;
        nlohmann::ordered_json blobs = nlohmann::ordered_json::array();
        for (const Blob& b : result.blobs) {
            nlohmann::ordered_json blob;
            blob["id"] = b.id;
            blob["x0"] = b.x0;
            blob["y0"] = b.y0;
            blob["x1"] = b.x1;
            blob["y1"] = b.y1;
            blob["cx"] = FloatJson(b.cx);
            blob["cy"] = FloatJson(b.cy);
            blob["area"] = b.area;
            blob["newborn"] = b.newborn != 0;
            blob["vx"] = FloatJson(b.vx);
            blob["vy"] = FloatJson(b.vy);
            if (persistent_) {
                const Track* t = trackOf(b);
                blob["age"] = t != nullptr ? t->age : 0;
                blob["state"] = "confirmed";
            }
            blobs.push_back(std::move(blob));
        }
        frame["blobs"] = std::move(blobs);
        if (persistent_) {
            nlohmann::ordered_json lost = nlohmann::ordered_json::array();
            for (const Track& t : tracks.tracks) {
                if (t.status != TrackStatus::kLost) continue;
                nlohmann::ordered_json track;
                track["id"] = t.id;
                track["cx"] = FloatJson(t.cx);
                track["cy"] = FloatJson(t.cy);
                track["vx"] = FloatJson(t.vx);
                track["vy"] = FloatJson(t.vy);
                track["age"] = t.age;
                track["misses"] = t.misses;
                track["state"] = "lost";
                lost.push_back(std::move(track));
            }
            frame["lost"] = std::move(lost);
        }
        out_ << (first_ ? "\n" : ",\n") << frame.dump();
        first_ = false;
    }

    void Finish() {
        if (!csv_) out_ << (first_ ? "]}\n" : "\n]}\n");
        out_.flush();
    }

private:
    std::ostream& out_;
    bool csv_;
    bool persistent_;
    bool first_ = true;
};

// ---------------------------------------------------------------- The pass

// The header's fields the clip gives: its rate, and what exports number and
// shape their frames by: the pixels' aspect ratio (0:1, unknown, is taken
// as square) and a sequence's first file number.
TrackFileHeader TrackHeaderOf(const ClipInfo& info) {
    TrackFileHeader header;
    header.rateNum = info.rate.num;
    header.rateDen = info.rate.den;
    if (info.sampleAspect.num > 0 && info.sampleAspect.den > 0) {
        header.aspectNum = info.sampleAspect.num;
        header.aspectDen = info.sampleAspect.den;
    }
    if (info.kind == MediaKind::kSequence && !info.numbers.empty() && info.numbers.front() >= 0 &&
        info.numbers.front() <= kMaxTrackFrames) {
        header.hasFirstNumber = true;
        header.firstNumber = info.numbers.front();
    }
    return header;
}

// Memory one frame's state takes when kept.
std::int64_t StateBytes(const TrackFrame& state) {
    return static_cast<std::int64_t>(sizeof(TrackFrame) + state.tracks.size() * sizeof(Track));
}

// The blob list of every frame (blobs) or the track file of the clip
// (track): one forward pass over the frames either way. With `collect` the
// track states are kept there instead of written.
int RunBlobPass(const std::string& input, const CommandOptions& options, bool trackFile,
                TrackedClip* collect = nullptr) {
    NoteOptionInputs(options);
    PluginHost plugin(FindPlugin(options.plugin));
    const ParamTable params = BuildParams(plugin, options, nullptr);

    OpenedClip clip = OpenClip(input, options);
    ClipSource& source = *clip.source;
    const ClipInfo& info = source.Info();
    const FrameRange& range = clip.range;
    const Depth depth = clip.depth;

    // "-o -", like no -o, is standard output.
    std::unique_ptr<TextOutput> output;
    if (collect != nullptr) {
        SetInterruptReport([](std::int64_t) -> std::string { return "no output written"; });
    } else if (!options.outputFile.empty() && options.outputFile != "-") {
        CheckOutputPath(options.outputFile, options.force);
        CheckNotInput(source, {options.outputFile});
        const std::string folder = std::filesystem::path(options.outputFile).parent_path().string();
        RemoveStaleTemporaries(folder.empty() ? "." : folder);
        output = std::make_unique<TextOutput>(std::make_unique<PendingFile>(
            options.outputFile, options.force, trackFile ? "track file" : "blob list"));
    } else {
        output = std::make_unique<TextOutput>();
    }
    const bool toStandardOutput =
        collect == nullptr && (options.outputFile.empty() || options.outputFile == "-");
    if (collect == nullptr) {
        SetInterruptReport([toStandardOutput](std::int64_t) -> std::string {
            return toStandardOutput ? "the blob list on standard output is incomplete"
                                    : "no output written";
        });
    }

    // The parameter records as the plug-in's pre-render sees them: entry 0
    // (the layer) absent.
    std::vector<PF_ParamDef> values = params.Values();
    const std::vector<PF_ParamDef*> array = ParamEntries(values);

    // --memory: the frames of the pass, then the states kept of every frame
    // (the track file's lines, or the states an export collects), counted
    // as they grow.
    const std::int64_t limit = MemoryLimit(options.memory);
    const std::int64_t passBytes = DetectionPassBytes(
        info, depth,
        FramesBackNeeded(SettingsOfRequests(params, info.rate, info.width, info.height)));
    CheckMemoryFits(passBytes, limit,
                    Quoted(input) + " (" + std::to_string(info.width) + "x" +
                        std::to_string(info.height) + " " + DepthName(depth) + ")");
    std::int64_t heldBytes = 0;
    const auto hold = [&](std::int64_t bytes, std::int64_t index) {
        heldBytes += bytes;
        if (passBytes + heldBytes > limit) {
            throw RenderError(Quoted(input) + ": the track states of frames 0 to " +
                              std::to_string(index) + " need more than the limit of " +
                              BytesText(limit) + " (--memory); no output written");
        }
    };

    // Persistent tracking steps from the clip's first frame: the blobs of a
    // frame are the same whichever frames are listed.
    // The track file is the persistent states whatever Track Mode says.
    const bool persistent = trackFile || TracksPersistently(SettingsOfRequests(
                                             params, info.rate, info.width, info.height));
    std::vector<std::string> trackLines;
    TrackFileHeader trackHeader = TrackHeaderOf(info);
    std::optional<BlobWriter> writer;  // the blob list; none for a track file
    if (!trackFile) {
        writer.emplace(output->Stream(), options.format == "csv", persistent && !trackFile);
    }
    // A list or track file written to a file shows the progress and the
    // summary a render shows; on standard output they would mix with it.
    // States collected for an export or a render show the progress of the
    // pass; the command that takes them says what it wrote.
    const bool toFile = collect == nullptr && !toStandardOutput;
    const std::int64_t planned = range.lastIsExact
                                     ? range.last - range.first + 1
                                     : std::max<std::int64_t>(1, info.frameCount - range.first);
    Progress progress(planned, options.quiet || (!toFile && collect == nullptr));
    std::int64_t listed = 0;
    DetectionPassPlan plan;
    plan.plate = ReadPlate(options.plate);
    // A learned background is learned from the clip's first frame too.
    const bool learns = !plan.plate && UsesBackground(SettingsOfRequests(
                                           params, info.rate, info.width, info.height));
    plan.start = persistent || learns ? 0 : (range.first > 0 ? range.first - 1 : 0);
    plan.detectBeforeFirst = persistent;
    plan.forcePersistent = trackFile;
    plan.interruptedMessage = "interrupted; no output written";
    const BlobLimitCount cut = RunDetectionPass(plugin, source, input, range, depth, array, plan,
                                                [&](const DetectedFrame& f) {
        if (trackFile) {
            trackHeader.width = f.frame->width;
            trackHeader.height = f.frame->height;
            trackHeader.settingsKey = f.trackFileKey;
        }
        if (collect != nullptr) {
            hold(StateBytes(*f.state), f.index);
            collect->frames.push_back(*f.state);
        } else if (trackFile) {
            trackLines.push_back(WriteTrackFrameLine(static_cast<std::int32_t>(f.index), *f.state));
            hold(static_cast<std::int64_t>(trackLines.back().size()), f.index);
        }
        if (f.index >= range.first && !trackFile) {
            writer->AddFrame(f.index, *f.settings, f.frame->width, f.frame->height, *f.result,
                             *f.state);
        }
        if (f.index >= range.first) {
            ++listed;
            progress.FrameDone();
        }
    });
    if (collect != nullptr) {
        collect->header = trackHeader;
        if (collect->frames.empty()) {
            collect->header.width = info.width;
            collect->header.height = info.height;
        }
        collect->first = range.first;
    } else if (trackFile) {
        std::ostream& out = output->Stream();
        out << WriteTrackHeaderLine(trackHeader, static_cast<std::int32_t>(trackLines.size()))
            << '\n';
        for (const std::string& line : trackLines) out << line << '\n';
    } else {
        writer->Finish();
    }
    if (output) output->Finish();
    progress.Clear();
    for (const std::string& note : source.Notes()) {
        std::fprintf(stderr, "vantrel: note: %s\n", PrintableText(note).c_str());
    }
    if (!cut.Note().empty()) std::fprintf(stderr, "vantrel: note: %s\n", cut.Note().c_str());
    if (toFile && !options.quiet) {
        const double seconds = progress.Seconds();
        std::fprintf(
            stderr, "vantrel: %s %lld frame%s, %dx%d %s at %s fps, in %.1f s (%.1f fps) to %s\n",
            trackFile ? "tracked" : "listed the blobs of", static_cast<long long>(listed),
            listed == 1 ? "" : "s", info.width, info.height, DepthName(depth),
            RateText(info.rate).c_str(), seconds,
            seconds > 0 ? static_cast<double>(listed) / seconds : 0.0,
            PrintableText(options.outputFile).c_str());
    }
    return kExitOk;
}

}  // namespace

int RunBlobs(const std::string& input, const CommandOptions& options) {
    return RunBlobPass(input, options, false);
}

int RunTrack(const std::string& input, const CommandOptions& options) {
    return RunBlobPass(input, options, true);
}

TrackedClip TrackClip(const std::string& input, const CommandOptions& options) {
    TrackedClip clip;
    RunBlobPass(input, options, true, &clip);
    return clip;
}

// ---------------------------------------------------------------- Options

namespace {

// What blobs and track are given: the input, the options record and
// --max-pixels as written.
struct PassArgs {
    std::string input;
    CommandOptions options;
    std::string maxPixels;
    std::string memory;
};

// INPUT and the options blobs and track share, in the order their help lists them.
CLI::App* AddPassCommand(CLI::App& app, const char* name, const char* summary, PassArgs& args) {
    CLI::App* command = app.add_subcommand(name, summary);
    command->add_option("INPUT", args.input, "Image, sequence or video")->required();
    AddParameterOptions(command, args.options);
    AddFrameOptions(command, args.options, args.maxPixels);
    AddFpsOption(command, args.options.fps);
    return command;
}

// -o, --force and --quiet of a pass written to a file or standard output.
void AddTextOutputOptions(CLI::App* command, CommandOptions& o) {
    command->add_option("-o,--output", o.outputFile, "Write to FILE instead of standard output")
        ->type_name("FILE");
    command->add_flag("--force,-y", o.force, "Overwrite an existing output file");
    command->add_flag("--quiet,-q", o.quiet, "With -o: no progress bar and no summary");
}

}  // namespace

Command AddBlobsCommand(CLI::App& app) {
    auto args = std::make_shared<PassArgs>();
    CLI::App* blobs =
        AddPassCommand(app, "blobs", "Print the blobs the effect finds in every frame", *args);
    blobs->add_option("--format", args->options.format, "Output format")
        ->check(Quiet(CLI::IsMember({"json", "csv"})))
        ->type_name("json|csv");
    AddTextOutputOptions(blobs, args->options);
    blobs->footer(Footer("vantrel blobs clip.mp4 --format csv -o blobs.csv --set Threshold=35"));
    return {blobs, [args] {
                ApplyMaxPixels(args->maxPixels);
                return RunBlobs(args->input, args->options);
            }};
}

Command AddTrackCommand(CLI::App& app) {
    auto args = std::make_shared<PassArgs>();
    CLI::App* track = AddPassCommand(
        app, "track",
        "Write the persistent track state of every frame as a track file (JSON Lines)", *args);
    AddTextOutputOptions(track, args->options);
    AddMemoryOption(track, args->memory,
                    "Memory the pass stays under, e.g. 2G (default: half the physical memory); "
                    "the states of every frame are kept until the file is written");
    track->footer(Footer(
        "vantrel track clip.mp4 -o clip.tracks --set \"Track Mode=Persistent\" --set \"Track "
        "IDs=on\""));
    return {track, [args] {
                ApplyMaxPixels(args->maxPixels);
                if (!args->memory.empty()) args->options.memory = ParseMemory(args->memory);
                return RunTrack(args->input, args->options);
            }};
}

}  // namespace vantrel::cli
