// vantrel: applies the Vantrel effect to images, image sequences and video
// from the command line, through the very same plug-in library a host loads.
//
//   vantrel render INPUT OUTPUT [options]
//   vantrel params [--json]
//   vantrel presets
//   vantrel blobs INPUT [options]
//   vantrel track INPUT [-o TRACKFILE] [options]
//   vantrel export TRACKFILE|INPUT --format FORMAT -o OUT [options]
//   vantrel mattes INPUT OUTPUT.%04d.exr [options]
//   vantrel demo [OUTPUT]
//   vantrel preview INPUT [--port N] [--presets-dir DIR]
//   vantrel farm submit|status|join ... (docs/farm.md)
//   vantrel about
//   vantrel --version
//
// Each command is declared with its options in its own folder
// (cli/command_table.cpp lists where); main only parses and dispatches.
//
// Exit codes: 0 success, 2 usage or input error, 1 failed render. Every
// error is one line on standard error, "vantrel: error: ...". Without a
// command the short usage goes to standard error, with exit code 2.

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "plugin/identity.h"
#include "vantrel/cli/command_table.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/common/command_line.h"
#include "vantrel/common/interrupt.h"
#include "vantrel/media/video_io.h"

#if defined(__SANITIZE_THREAD__)
// The FFmpeg and OpenImageIO libraries are not built with ThreadSanitizer:
// the hand-off of pictures between their codec threads and ours, and
// OpenImageIO's lock-free string table, go through atomics it cannot see, so
// races reported inside them are left out.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libavcodec.so\nrace:libavutil.so\nrace:libavformat.so\nrace:libswscale.so\n"
           "race:libx264.so\nrace:libvpx.so\nrace:libOpenImageIO.so\nrace:libOpenImageIO_Util.so\n";
}
#endif

namespace {

// Help without the parser's own annotations: an option shows the value it
// takes as its type name says (no type, default or validator text), and
// arguments only their name.
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_option_opts(const CLI::Option* option) const override {
        if (option->get_positional() || option->get_type_size() == 0) return "";
        std::string text = " " + option->get_type_name();
        if (option->get_required()) text += " (required)";
        return text;
    }
};

using vantrel::cli::Footer;

// The short usage: the commands and their one-line summaries.
std::string ShortUsage(const CLI::App& app) {
    std::string text =
        "usage: vantrel COMMAND [OPTIONS]   (vantrel COMMAND --help for its options)\n"
        "\ncommands:\n";
    for (const CLI::App* command : app.get_subcommands({})) {
        const std::string name = command->get_name();
        text += "  " + name + std::string(name.size() < 10 ? 10 - name.size() : 1, ' ') +
                command->get_description() + "\n";
    }
    text +=
        "\nexample: vantrel render clip.mp4 hud.mp4 --preset showcase\n"
        "vantrel --version prints the version; vantrel --help-all every command's options.\n";
    return text;
}

std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

int Fail(int code, const std::string& message) {
    // One line of bounded length, whatever a message quotes.
    std::fprintf(
        stderr, "vantrel: error: %s\n",
        vantrel::cli::PrintableText(vantrel::cli::Shortened(OneLine(message), 8192)).c_str());
    return code;
}

// The program's own options and the help's layout.
void ConfigureApp(CLI::App& app) {
    app.name("vantrel");
    app.require_subcommand(0, 1);
    app.set_help_all_flag("--help-all", "Help for every command");
    app.set_version_flag("--version", "vantrel " VANTREL_VERSION_STRING,
                         "Print the version and exit");
    auto formatter = std::make_shared<HelpFormatter>();
    formatter->column_width(26);
    formatter->label("SUBCOMMAND", "COMMAND");
    formatter->label("Positionals", "Arguments");
    app.formatter(formatter);
}

// A first word that names no command is refused with the list of commands
// (the parser would take it for an argument of none); 0 when it is one.
int CheckCommandName(const CLI::App& app, int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') return 0;
    const std::string command = argv[1];
    std::string names;
    bool known = false;
    for (const CLI::App* sub : app.get_subcommands({})) {
        known |= sub->get_name() == command;
        names += (names.empty() ? "" : ", ") + sub->get_name();
    }
    if (known) return 0;
    return Fail(vantrel::cli::kExitUsage,
                "unknown command \"" + command + "\" (commands: " + names + ")");
}

// Runs the command given; its failures become the exit code and one line.
int RunChosen(const CLI::App& app, const std::vector<vantrel::cli::Command>& commands) {
    using namespace vantrel::cli;
    try {
        for (const Command& command : commands) {
            if (command.app->parsed()) return command.run();
        }
        // Options alone (vantrel -x): no command to run.
        std::fputs(ShortUsage(app).c_str(), stderr);
        return kExitUsage;
    } catch (const InputError& e) {
        return Fail(kExitUsage, e.what());
    } catch (const RenderError& e) {
        return Fail(kExitRenderFailed, e.what());
    } catch (const std::bad_alloc&) {
        return Fail(kExitRenderFailed, "out of memory");
    } catch (const std::exception& e) {
        return Fail(kExitRenderFailed, e.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vantrel::cli;
    QuietVideoLibraries();

    CLI::App app{
        "vantrel: the Vantrel blob-tracking HUD effect on images, image sequences and video"};
    ConfigureApp(app);
    const std::vector<Command> commands = AddCommands(app, argv[0]);
    for (CLI::App* command : app.get_subcommands({})) command->group("Commands");
    app.footer(Footer("vantrel render clip.mp4 hud.mp4 --preset showcase") +
               "\nvantrel COMMAND --help shows a command's options.");

    if (argc == 1) {
        std::fputs(ShortUsage(app).c_str(), stderr);
        return kExitUsage;
    }
    if (const int refused = CheckCommandName(app, argc, argv)) return refused;
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return Fail(kExitUsage, e.what());
    }

    StartSignalWatcher();
    return RunChosen(app, commands);
}
