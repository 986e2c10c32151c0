/*
 * Writes one Cryptomatte file per frame from the plug-in's tracked blobs. RunMattes checks paths,
 * memory and output names first, then runs the detection pass, whose visitor turns each detection
 * into a MatteFrame, writes it and commits it before the next frame is decoded for detection. The
 * running count of committed files tells the user, on an error or an interrupt, how many frames
 * were kept. AddMattesCommand only declares the options and returns a callback that starts the run
 * after parsing.
 */
#include "vantrel/analysis/mattes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include "core/render_settings.h"
#include "vantrel/analysis/detection_pass.h"
#include "vantrel/analysis/track_names.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/common/install_paths.h"
#include "vantrel/common/memory_limit.h"
#include "vantrel/common/interrupt.h"
#include "vantrel/common/output_file.h"
#include "vantrel/common/progress.h"
#include "vantrel/effect/effect_settings.h"
#include "vantrel/effect/plugin_host.h"
#include "vantrel/media/frame_world.h"
#include "vantrel/media/media_path.h"
#include "vantrel/media/open_clip.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

// The matte id is a hash of this name, so one track id gives the same matte id in every frame and
// file.
std::string TrackMatteName(std::int32_t trackId) {
    return TrackObjectName(trackId);
}

// Gives each pixel the object whose label its map cell holds. The map may be coarser than the
// frame: at mapScale 2, pixel (5, 3) reads cell (2, 1).
MatteFrame MatteFrameOf(const DetectionResult& detection, int width, int height) {
    MatteFrame frame;
    frame.width = width;
    frame.height = height;
    // The shown blobs by track id, and the object each label stands for.
    std::vector<const Blob*> shown;
    for (const Blob& b : detection.blobs) {
        // Lost blobs and blobs without a positive label get no object, so they appear in neither
        // the manifest nor the pixels.
        if (b.lost == 0 && LabelOf(b) > 0) shown.push_back(&b);
    }
    // Sorting by track id makes the order of the objects, and so of the manifest, independent of
    // the order in which the blobs were detected.
    std::sort(shown.begin(), shown.end(),
              [](const Blob* a, const Blob* b) { return a->id < b->id; });
    std::int64_t largestLabel = 0;
    for (const Blob* b : shown) largestLabel = std::max(largestLabel, LabelOf(*b));
    // Direct lookup by label, with -1 where no shown blob has the label. If track 9 has label 2
    // and track 4 has label 5, track 4 sorts first and the table reads -1, -1, 1, -1, -1, 0. With
    // no shown blob it has one entry, and the label test below lets no pixel reach it.
    std::vector<std::int32_t> objectOfLabel(static_cast<std::size_t>(largestLabel) + 1, -1);
    for (const Blob* b : shown) {
        const std::string name = TrackMatteName(b->id);
        // The index is taken before the push, so it is the position the new object is about to
        // get. Should two blobs share a label, the one with the higher track id owns its pixels.
        objectOfLabel[static_cast<std::size_t>(LabelOf(*b))] =
            static_cast<std::int32_t>(frame.objects.size());
        frame.objects.push_back(MatteObject{name, MatteIdOfName(name)});
    }

    frame.owner.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), -1);
    // A scale below 1 counts as 1, which keeps the divisions below from dividing by zero.
    const std::int32_t s = std::max(detection.mapScale, 1);
    // The row pointers below rely on the map holding exactly mapWidth * mapHeight cells, so a map
    // of another size is not read. The objects stay listed even then.
    if (detection.labelMap.size() !=
        static_cast<std::size_t>(detection.mapWidth) *
            static_cast<std::size_t>(std::max(detection.mapHeight, 0))) {
        return frame;  // no map: no pixel is covered
    }
    for (int y = 0; y < height; ++y) {
        const std::int32_t cellY = y / s;
        // Pixels past the map's last row or column keep the -1 set above.
        if (cellY >= detection.mapHeight) break;
        const std::int32_t* cells =
            detection.labelMap.data() + static_cast<std::size_t>(cellY) * detection.mapWidth;
        std::int32_t* owners = frame.owner.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const std::int32_t cellX = x / s;
            if (cellX >= detection.mapWidth) break;
            const std::int32_t label = cells[cellX];
            // A label above largestLabel belongs to no shown blob and would index past the table;
            // a smaller one without a blob maps to -1.
            if (label > 0 && label <= largestLabel)
                owners[x] = objectOfLabel[static_cast<std::size_t>(label)];
        }
    }
    return frame;
}

int RunMattes(const std::string& input, const std::string& output, const CommandOptions& options) {
    const MediaPath in = ParseInputPath(input);
    const MediaPath out = ParseOutputPath(output, in.kind);
    if (out.kind == MediaKind::kVideo || out.extension != "exr") {
        throw InputError(Quoted(output) +
                         ": mattes are written as OpenEXR files (a sequence such as "
                         "mattes.%04d.exr, or one .exr file for one frame)");
    }
    NoteOptionInputs(options);
    PluginHost plugin(FindPlugin(options.plugin));
    const ParamTable params = BuildParams(plugin, options, nullptr);

    OpenedClip clip = OpenClip(input, options);
    ClipSource& source = *clip.source;
    const ClipInfo& info = source.Info();
    // --memory: the pass's frames and one matte frame being written.
    CheckMemoryFits(
        DetectionPassBytes(info, clip.depth,
                           FramesBackNeeded(SettingsOfRequests(params, info.rate, info.width,
                                                               info.height))) +
            static_cast<std::int64_t>(info.width) * info.height * 4 * 4,
        MemoryLimit(options.memory),
        Quoted(input) + " (" + std::to_string(info.width) + "x" + std::to_string(info.height) +
            " " + DepthName(clip.depth) + ")");
    const FrameRange& range = clip.range;
    const Depth depth = clip.depth;
    // Output files of a sequence take the numbers of the input files, so a sequence that starts at
    // 1001 writes its frame 0 as 1001. Other inputs use the frame index.
    const auto fileNumber = [&](std::int64_t index) {
        return info.kind == MediaKind::kSequence ? info.numbers[static_cast<std::size_t>(index)]
                                                 : index;
    };

    // Every output name is checked before any work when the frames are
    // known; a video of estimated length has each checked as it comes.
    if (out.kind == MediaKind::kImage && !(range.lastIsExact && range.first == range.last)) {
        throw InputError(Quoted(output) +
                         ": one file holds the mattes of one frame (write a sequence such as "
                         "mattes.%04d.exr, or use --frames N:N)");
    }
    std::vector<std::int64_t> numbers;
    if (range.lastIsExact) {
        for (std::int64_t i = range.first; i <= range.last; ++i) numbers.push_back(fileNumber(i));
    }
    const std::vector<std::string> names = OutputFileNames(out, numbers);
    for (const std::string& name : names) CheckOutputPath(name, options.force);
    CheckNotInput(source, names);
    const std::string folder =
        fs::path(names.empty() ? out.text : names.front()).parent_path().string();
    const std::string shownFolder = folder.empty() ? "." : folder;
    // Comes after the name checks, so a command refused by them has removed nothing from the
    // folder.
    RemoveStaleTemporaries(shownFolder);

    // CommittedFiles is a running count, so the files of this run are the difference: 3 before and
    // 10 now means 7 matte frames.
    const std::int64_t committedBefore = CommittedFiles();
    // Captures copies, so the report does not depend on this function's locals when the interrupt
    // handling calls it.
    const auto leftBehind = [shownFolder, committedBefore](std::int64_t committed) -> std::string {
        const std::int64_t frames = committed - committedBefore;
        if (frames <= 0) return "no frame written";
        return std::to_string(frames) + " complete matte frame" + (frames == 1 ? "" : "s") +
               " kept in " + Quoted(shownFolder);
    };
    SetInterruptReport(leftBehind);

    // The parameter records as the plug-in's pre-render sees them: entry 0
    // (the layer) absent.
    std::vector<PF_ParamDef> values = params.Values();
    const std::vector<PF_ParamDef*> array = ParamEntries(values);

    // -1 stands for an unknown number of frames.
    const std::int64_t planned = range.lastIsExact ? range.last - range.first + 1 : -1;
    Progress progress(planned, options.quiet);
    std::int64_t written = 0;
    BlobLimitCount cut;
    std::set<std::string> named;  // the tracks named in any frame written
    try {
        // Persistent ids from the clip's first frame, whatever Track Mode
        // says, as the track file has them.
        DetectionPassPlan plan;
        // The plan's start stays 0, so frames before the range are decoded and tracked too: for
        // frames 100 to 110 the pass runs 111 frames and writes 11. Starting at 100 would give the
        // tracks other histories and possibly other ids.
        plan.detectBeforeFirst = true;
        plan.forcePersistent = true;
        plan.plate = ReadPlate(options.plate);
        cut = RunDetectionPass(plugin, source, input, range, depth, array, plan, [&](const DetectedFrame& f) {
            // Frames before the range are visited but not written. The pass has already counted
            // their cut blobs, so the note below covers them as well.
            if (f.index < range.first) return;
            const std::string name = out.kind == MediaKind::kSequence
                                         ? SequenceFileName(out, fileNumber(f.index))
                                         : out.text;
            PendingFile file(name, options.force, "matte image");
            const MatteFrame matte = MatteFrameOf(*f.result, f.frame->width, f.frame->height);
            for (const MatteObject& object : matte.objects) named.insert(object.name);
            WriteMatteFile(file, matte, options.mattePreview);
            // The counters move only after the commit, so a frame that fails on the way is not
            // reported as written.
            file.Commit();
            ++written;
            progress.FrameDone();
        });
        // Thrown inside the try so that it gets the same ending about kept files as the other
        // errors.
        if (written == 0) throw InputError(Quoted(input) + ": has no frames to write");
    } catch (const InputError& e) {
        // Each error is thrown again as its own type with the count of kept frames added; only
        // running out of memory changes type, to RenderError.
        throw InputError(std::string(e.what()) + "; " + leftBehind(CommittedFiles()));
    } catch (const RenderError& e) {
        throw RenderError(std::string(e.what()) + "; " + leftBehind(CommittedFiles()));
    } catch (const std::bad_alloc&) {
        throw RenderError("out of memory (" + std::to_string(info.width) + "x" +
                          std::to_string(info.height) + " frames); " +
                          leftBehind(CommittedFiles()));
    }
    progress.Clear();
    // Said with --quiet too: tracks are missing from every file.
    if (!cut.Note().empty()) std::fprintf(stderr, "vantrel: note: %s\n", cut.Note().c_str());
    if (!options.quiet) {
        for (const std::string& note : source.Notes())
            std::fprintf(stderr, "vantrel: note: %s\n", PrintableText(note).c_str());
        // The track count is of distinct names over the whole run: a track seen in 50 frames
        // counts once.
        std::fprintf(stderr,
                     "vantrel: wrote %lld matte frame%s, %dx%d, %lld track%s, in %.1f s to %s\n",
                     static_cast<long long>(written), written == 1 ? "" : "s", info.width,
                     info.height, static_cast<long long>(named.size()), named.size() == 1 ? "" : "s", progress.Seconds(),
                     PrintableText(out.text).c_str());
    }
    return kExitOk;
}

Command AddMattesCommand(CLI::App& app) {
    struct Args {
        std::string input;
        std::string output;
        CommandOptions options;
        std::string maxPixels;
        std::string memory;
    };
    // The parser fills these fields after this function has returned, through the references given
    // to the options below. The callback's copy of the pointer keeps them alive until the command
    // has run.
    auto args = std::make_shared<Args>();
    CommandOptions& o = args->options;
    CLI::App* mattes = app.add_subcommand(
        "mattes", "Write Cryptomatte ID mattes of the tracked objects, one OpenEXR file a frame");
    mattes->add_option("INPUT", args->input, "Image, sequence or video")->required();
    mattes->add_option("OUTPUT", args->output, "OpenEXR sequence (mattes.%04d.exr)")->required();
    AddParameterOptions(mattes, o);
    AddFrameOptions(mattes, o, args->maxPixels);
    AddFpsOption(mattes, o.fps);
    mattes->add_flag("--preview", o.mattePreview,
                     "Also write the preview channels (CryptoObject.R/G/B, a colour per object)");
    mattes->add_flag("--force,-y", o.force, "Overwrite existing output files");
    mattes->add_flag("--quiet,-q", o.quiet, "No progress bar and no summary");
    AddMemoryOption(mattes, args->memory,
                    "Memory the pass stays under, e.g. 2G (default: half the physical memory); "
                    "frames that do not fit are refused before any is read");
    mattes->footer(Footer(
        "vantrel mattes clip.mp4 mattes.%04d.exr --set \"Track Mode=Persistent\" --set \"Track "
        "IDs=on\""));
    return {mattes, [args] {
                // The pixel limit is applied before RunMattes opens the clip. The size texts are
                // turned into values only here, when the command runs, and an empty memory text
                // leaves the default in options.
                ApplyMaxPixels(args->maxPixels);
                if (!args->memory.empty()) args->options.memory = ParseMemory(args->memory);
                return RunMattes(args->input, args->output, args->options);
            }};
}

}  // namespace vantrel::cli
