// What `vantrel preview` serves: one clip, the plug-in, and the page's
// requests on them.
//
// Every frame the page shows is rendered by the plug-in through
// PluginHost::Render, as `vantrel render` renders it, from frames decoded
// by the renderer's ClipSource, with the parameter values the page sends
// (a preset object, "Group/Name": value, read by ParamTable as --preset
// files are; the Clean Plate layer as an image's path, relative to the
// clip's folder, read as --plate reads it). Persistent tracking and
// Detection Mode Background depend on the frames before: the plug-in's own
// caches step them, checking out the earlier frames from this session's
// frame store, so the frame shown is the
// one a full render gives. To keep the frames a render holds bounded, a
// frame far past the last one stepped under the same detection settings is
// reached through renders kHistoryStep frames apart.
//
// Requests carry the page's request number; a frame request older than the
// newest one seen is answered 204 without rendering (or without its
// pixels, when it was rendering as the newer one came), so the page never
// waits for a frame it would not show. Decoded and rendered frames are kept
// in least-recently-used caches within the memory budget.
//
// Routes (every one behind the server's checks):
//   GET  /                the page
//   GET  /api/info        the clip, the controls by group, values, defaults
//   POST /api/frame       {frame, request, values, ahead, exact, source} -> RGBA bytes
//   POST /api/preset      {name, description, values, all, replace} -> saved into the presets folder
//   GET  /api/presets     the presets --preset NAME finds, and those of the presets folder
//   POST /api/preset/load {name, saved} -> the values of the defaults with that preset applied
//   POST /api/command     {values, output} -> the equivalent render command line
//   GET  /api/plates      the images of the clip's folder the Clean Plate may pick
//   POST /api/plate       {path} -> the image checked: its path as resolved, its size
//   POST /api/render      {values, output, first, last} -> starts a background render
//   GET  /api/render      its progress; POST /api/render/cancel stops it
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vantrel/common/command_line.h"
#include "vantrel/common/command_options.h"
#include "vantrel/preview/http_request.h"
#include "vantrel/preview/preview_server.h"
#include "vantrel/preview/request_body.h"

namespace vantrel::cli {

struct PreviewOptions {
    std::string input;          // image, sequence or video
    CommandOptions command;     // --preset, --set, --plate, --plugin, --fps, --depth, --strict
    std::string presetsFolder;  // where Save preset writes; "" disables it
    bool makePresetsFolder = false;  // made on the first save (the user's own presets folder)
    std::string rendersFolder;  // where Render writes
    std::int64_t memory = 0;    // bytes for the frame caches; 0: a share of the default limit
    std::string program;        // the vantrel program background renders run
};

// A frame as the page shows it: 8-bit red, green, blue, alpha rows.
struct PreviewFrame {
    std::int64_t index = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    int blobs = -1;         // blobs detected in it; -1 where not counted (Background mode)
    double renderMs = 0.0;  // plug-in render time
};

class PreviewSession {
public:
    static constexpr std::int64_t kHistoryStep = 8;

    // Opens the clip and the plug-in; throws InputError / RenderError.
    explicit PreviewSession(const PreviewOptions& options);
    ~PreviewSession();
    PreviewSession(const PreviewSession&) = delete;
    PreviewSession& operator=(const PreviewSession&) = delete;

    HttpResponse Handle(const HttpRequest& request);

    nlohmann::ordered_json Info() const;
    // Renders frame `index` with the values (a preset object); throws
    // InputError for values the table refuses.
    std::shared_ptr<const PreviewFrame> Render(std::int64_t index, const nlohmann::json& values);
    // The same, asking `stop` between the steps through a long history: null
    // once it says true (the steps made are kept for the next render).
    std::shared_ptr<const PreviewFrame> Render(std::int64_t index, const nlohmann::json& values,
                                               const std::function<bool()>& stop);
    // The preset text Save preset writes for these values.
    std::string PresetText(const nlohmann::json& values, bool all) const;
    // Stops a background render (the preview is closing).
    void StopRenders();
    // The render command line for these values.
    std::string CommandLine(const nlohmann::json& values, const std::string& output) const;

private:
    // The routes of Handle that take a JSON body.
    HttpResponse FrameRoute(const RequestBody& body);
    HttpResponse PresetRoute(const RequestBody& body);
    HttpResponse RenderRoute(const RequestBody& body);
    HttpResponse PresetListRoute() const;
    HttpResponse SourceResponse(std::int64_t index, std::uint64_t id);
    HttpResponse PresetLoadRoute(const RequestBody& body) const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The preview command with its options.
Command AddPreviewCommand(CLI::App& app);

// Runs `vantrel preview`: prints the URL and serves until interrupted.
int RunPreview(const PreviewOptions& options, int port);

}  // namespace vantrel::cli
