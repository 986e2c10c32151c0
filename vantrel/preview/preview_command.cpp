// vantrel preview: the session behind the loopback server, until interrupted.

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "vantrel/common/cli_error.h"
#include "vantrel/common/install_paths.h"
#include "vantrel/common/interrupt.h"
#include "vantrel/preview/preview_server.h"
#include "vantrel/preview/preview_session.h"
#include "vantrel/render/memory_budget.h"

namespace vantrel::cli {

namespace {

// Gives the absolute path of the running executable through Linux's /proc/self/exe, whatever
// argv[0] or the current folder was. BackgroundRender needs such an absolute path as the first
// argument of its child.
std::string OwnProgram() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) throw RenderError("cannot find the program's own file for background renders");
    // readlink writes no terminating NUL, so the string is built from the returned length.
    return std::string(path, static_cast<std::size_t>(n));
}

// Refuses a folder option before the server is started, with a message that names the option,
// instead of letting the first save or render fail. It tells how things stand at this moment; a
// later write can still fail.
void CheckFolder(const std::string& option, const std::string& folder) {
    // With an error_code is_directory does not throw: a missing path or a plain file both come
    // back false and get the same message. Links are followed, so a link to a folder is accepted.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        throw InputError(option + " " + Quoted(folder) + ": no such folder");
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        throw InputError(option + " " + Quoted(folder) + ": cannot be written");
    }
}

}  // namespace

// Fills in the options left empty, then builds the session, the server and the interrupt report in
// that order. The session must be declared before the server, because the server's handler holds a
// reference to it and locals are destroyed in reverse order.
int RunPreview(const PreviewOptions& given, int port) {
    PreviewOptions options = given;
    if (!options.presetsFolder.empty()) {
        CheckFolder("--presets-dir", options.presetsFolder);
    } else {
        // Saved into one's own presets folder, where --preset NAME finds them.
        options.presetsFolder = LocalPresetFolder();
        // The default folder is not put through CheckFolder, as it may not exist yet; the flag
        // goes to the session instead. A folder named by the user must already exist.
        options.makePresetsFolder = true;
    }
    // The empty string becomes ".", the current folder, and is checked like a given one. The
    // options have to be complete before the session is built from them below.
    if (options.rendersFolder.empty()) options.rendersFolder.push_back('.');
    CheckFolder("--renders-dir", options.rendersFolder);
    if (options.program.empty()) options.program = OwnProgram();
    PreviewSession session(options);
    ServerOptions serverOptions;
    serverOptions.port = port;
    // A fresh token is drawn for each run. The page reads it from the t parameter of its address
    // and sends it back with every request, so an address from an earlier run does not fit this
    // one.
    serverOptions.token = RandomToken();
    PreviewServer server(
        serverOptions, [&session](const HttpRequest& request) { return session.Handle(request); });
    // Ctrl-C ends the program at once; a background render goes with it.
    SetInterruptReport([&session](std::int64_t) {
        // The child is a process of its own and would not end just because the preview does, so it
        // is stopped before the closing message is returned. The count handed to the report is not
        // used.
        session.StopRenders();
        return std::string("the preview stopped");
    });
    std::printf("vantrel preview: open %s\n", server.Url().c_str());
    if (server.HasIpv6()) {
        // Uses server.Port() rather than the port given, since with 0 the number is known only
        // once the server has a socket.
        std::printf("vantrel preview: also at http://[::1]:%d/?t=%s\n", server.Port(),
                    serverOptions.token.c_str());
    }
    std::printf("vantrel preview: Ctrl-C stops it\n");
    // Into a pipe or a file stdout is fully buffered, and without the flush a reader would not see
    // the address while Run() is serving.
    std::fflush(stdout);
    server.Run();
    return kExitOk;
}

// Registers the options and returns the subcommand with the action that runs it. Nothing is
// started or checked against the disk by the code here until that action is called.
Command AddPreviewCommand(CLI::App& app) {
    struct Args {
        PreviewOptions preview;
        int port = 0;
        std::string memory;
    };
    // CLI11 keeps references to the bound variables and writes them while parsing, after this
    // function has returned. The shared Args gives them a lasting home, and the returned action's
    // copy of the pointer keeps it alive; a plain local would leave those references dangling.
    auto args = std::make_shared<Args>();
    PreviewOptions& p = args->preview;
    CLI::App* preview = app.add_subcommand(
        "preview", "Show the effect live in a web browser on this computer, with every control");
    preview->add_option("INPUT", p.input, "Image, sequence or video")->required();
    AddParameterOptions(preview, p.command);
    // 0 is inside the range and is also the default, and means any free port.
    preview->add_option("--port", args->port, "Port on 127.0.0.1 (and ::1) (default: any free one)")
        ->check(Quiet(CLI::Range(0, 65535)))
        ->type_name("N");
    preview
        ->add_option("--presets-dir", p.presetsFolder,
                     "Folder \"Save preset\" writes into (default: one's own presets folder, "
                     "~/.config/vantrel/presets)")
        ->type_name("DIR");
    preview
        ->add_option("--renders-dir", p.rendersFolder,
                     "Folder \"Render\" writes into (default: the current folder)")
        ->type_name("DIR");
    AddPlateOption(preview, p.command.plate);
    AddFpsOption(preview, p.command.fps);
    AddDepthOption(preview, p.command.depth);
    AddStrictOption(preview, p.command.strict);
    // Bound as text and turned into a size in the action below, so an option not given can be told
    // by its empty string.
    AddMemoryOption(preview, args->memory,
                    "Memory for cached frames and the frame at work, e.g. 1G");
    preview->footer(Footer("vantrel preview plate.mp4 --preset showcase --presets-dir looks"));
    return {preview, [args] {
                // Works on a copy, so the parsed arguments stay as they were given.
                PreviewOptions options = args->preview;
                if (!args->memory.empty()) options.memory = ParseMemory(args->memory);
                // Set after the parse, so that the session's options and the render command's
                // options hold the same amount, whether it was given or is the default.
                options.command.memory = options.memory;
                return RunPreview(options, args->port);
            }};
}

}  // namespace vantrel::cli
