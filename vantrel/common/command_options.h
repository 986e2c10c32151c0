// The options of the commands, as parsed from the command line.
//
// Each command takes its parsed options, does its work and returns the exit
// code; failures are thrown as InputError (exit 2) or RenderError (exit 1)
// and reported by main as one line (common/cli_error.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::cli {

// Options shared by the commands that render or read parameters.
struct CommandOptions {
    std::vector<std::string> presets;  // --preset, in order
    std::vector<std::string> sets;     // --set NAME=VALUE, in order, after the presets
    std::string plugin;                // --plugin; "" for the one beside the program
    std::string frames;                // --frames FIRST:LAST; "" for every frame
    std::string fps;                   // --fps for image sequences; "" for 30
    int depth = 0;                     // --depth 8, 16 or 32; 0 for the input's own
    int jobs = 0;                      // --jobs; 0 for the number of cores
    std::int64_t memory = 0;           // --memory in bytes; 0 for the default share
    std::string pngCompression = "fast";  // --png-compression LEVEL (image_io.h)
    bool force = false;                // --force / -y
    bool strict = false;               // --strict: a video frame that cannot be decoded is an error
    std::string tracksFile;            // render --tracks FILE: persistent states from a track file
    std::string plate;                 // --plate IMAGE: the Clean Plate; "" for none
    bool resume = false;               // --resume: keep the complete output frames already there
    bool quiet = false;                // --quiet
    bool json = false;                 // params --json
    bool ffmpeg = false;               // params --ffmpeg: print FFmpeg's -vf chain
    std::string size;                  // params --size WxH for --ffmpeg; "" for none
    std::string format = "json";       // blobs --format json|csv
    std::string outputFile;            // blobs -o FILE; "" for standard output
    std::string exportFormat;          // export --format csv|json|ae-keyframes|ae-script|nuke
    bool exportScale = false;          // export --scale: Scale keyframes from the box size
    std::string firstFrame;            // export --first-frame N; "" for the input's
    std::string minLength;             // export --min-length N; "" for every track
    std::string coasting = "keep";     // export --coasting keep|drop|flag
    bool mattePreview = false;         // mattes --preview: the preview channels too
    std::string dataFile;              // render --data FILE: track data of the rendered frames
    std::string dataFormat;            // render --data-format csv|json; "" from the extension
    std::string renderedFrames;        // render --rendered PATTERN: frames rendered elsewhere
    int encoderThreads = 0;            // render --encoder-threads; 0 for the memory plan's choice
};

}  // namespace vantrel::cli
