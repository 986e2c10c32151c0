// The vantrel program as a newcomer meets it: the version, the short usage
// without a command, help texts without the parser's annotations, the
// presets listing, the parameter listing with values and descriptions, and
// the progress and summary of the blob list written to a file.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "params/param_table.h"
#include "plugin/identity.h"
#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {
namespace {

const char* const kCommands[] = {"render", "params", "presets", "blobs", "track",
                                 "export", "mattes", "suggest", "demo",  "about"};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(VantrelCli, VersionAndTheShortUsageWithoutACommand) {
    const std::string folder = FreshFolder("cli_version");
    const RunResult version = RunVantrel({"--version"}, folder);
    EXPECT_EQ(version.code, 0) << version.err;
    EXPECT_EQ(version.out, std::string("vantrel ") + VANTREL_VERSION_STRING + "\n");

    // No command is a usage error, as a mistyped one is: exit 2, the usage
    // on standard error and nothing on standard output.
    const RunResult bare = RunVantrel({}, folder);
    EXPECT_EQ(bare.code, 2);
    EXPECT_TRUE(bare.out.empty()) << bare.out;
    EXPECT_EQ(bare.err.rfind("usage: vantrel COMMAND", 0), 0u) << bare.err;
    for (const char* command : kCommands) {
        EXPECT_TRUE(Has(bare.err, std::string("\n  ") + command + " ")) << command << bare.err;
    }
    EXPECT_TRUE(Has(bare.err, "--version")) << bare.err;
}

TEST(VantrelCli, HelpHasNoParserAnnotationsAndAnExample) {
    const std::string folder = FreshFolder("cli_help");
    for (const char* command : kCommands) {
        const RunResult help = RunVantrel({command, "--help"}, folder);
        ASSERT_EQ(help.code, 0) << command << ": " << help.err;
        for (const char* artefact : {":{", ":INT", ":TEXT", " TEXT", "REQUIRED", "[1 - 256]"}) {
            EXPECT_FALSE(Has(help.out, artefact)) << command << " shows " << artefact << "\n"
                                                  << help.out;
        }
        EXPECT_TRUE(Has(help.out, std::string("Example:\n  vantrel ") + command)) << command << "\n"
                                                                                  << help.out;
        EXPECT_TRUE(Has(help.out, "vantrel params")) << command << "\n" << help.out;
    }
    const RunResult render = RunVantrel({"render", "--help"}, folder);
    EXPECT_TRUE(Has(render.out, "--depth 8|16|32 ")) << render.out;
    EXPECT_TRUE(Has(render.out, "--jobs N ")) << render.out;
    // The validators still check.
    const RunResult jobs = RunVantrel({"render", "a.png", "b.png", "--jobs", "0"}, folder);
    EXPECT_EQ(jobs.code, 2);
    EXPECT_TRUE(Has(jobs.err, "--jobs")) << jobs.err;
}

TEST(VantrelCli, PresetsListsInstalledAndOwnPresetsWithDescriptions) {
    const std::string folder = FreshFolder("cli_presets");
    const std::string own = folder + "/config/vantrel/presets";
    RunLimits limits;
    limits.env = {{"XDG_CONFIG_HOME", folder + "/config"}};
    // One of one's own with a description, and one in the format without.
    std::filesystem::create_directories(own);
    WriteText(own + "/mine.json",
              "{\"description\": \"Thick orange boxes\", \"Blob Boxes/Border Thickness\": 9}");
    WriteText(own + "/plain.json", "{\"Detection/Threshold\": 20}");

    const RunResult list = RunVantrelLimited({"presets"}, folder, limits);
    ASSERT_EQ(list.code, 0) << list.err;
    int installed = 0;
    for (const std::string& name : FolderEntries(VANTREL_PRESETS_DIR)) {
        if (name.size() < 5 || name.substr(name.size() - 5) != ".json") continue;
        ++installed;
        const nlohmann::json preset =
            nlohmann::json::parse(ReadText(std::string(VANTREL_PRESETS_DIR) + "/" + name));
        ASSERT_TRUE(preset.contains("description")) << name;
        const std::string description = preset["description"].get<std::string>();
        EXPECT_GE(description.size(), 20u) << name;
        EXPECT_EQ(description.find('\n'), std::string::npos) << name;
        const std::string stem = name.substr(0, name.size() - 5);
        EXPECT_TRUE(Has(list.out, "  " + stem + " ")) << stem << "\n" << list.out;
        EXPECT_TRUE(Has(list.out, description + "\n")) << stem << "\n" << list.out;
    }
    EXPECT_GE(installed, 7);
    const std::size_t ownHeading = list.out.find("Your presets in " + own + "\n");
    ASSERT_NE(ownHeading, std::string::npos) << list.out;
    const std::string ownPart = list.out.substr(ownHeading);
    EXPECT_TRUE(Has(ownPart, "\n  mine ") && Has(ownPart, " Thick orange boxes\n")) << list.out;
    EXPECT_TRUE(Has(ownPart, "\n  plain ") && Has(ownPart, " (no description)\n")) << list.out;

    // Both load by name; the description sets nothing.
    const RunResult mine = RunVantrelLimited(
        {"params", "--json", "--preset", "mine", "--preset", "plain"}, folder, limits);
    ASSERT_EQ(mine.code, 0) << mine.err;
    const nlohmann::json values = nlohmann::json::parse(mine.out);
    EXPECT_EQ(values["Blob Boxes/Border Thickness"], 9);
    EXPECT_EQ(values["Detection/Threshold"], 20);
    EXPECT_FALSE(values.contains("description"));

    WriteText(folder + "/bad.json", "{\"description\": 5}");
    const RunResult bad = RunVantrel({"params", "--preset", "bad.json"}, folder);
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(Has(bad.err, "one-line description, a string")) << bad.err;
}

TEST(VantrelCli, ParamsShowsDescriptionsAndThePresetsValues) {
    const std::string folder = FreshFolder("cli_params");
    const RunResult plain = RunVantrel({"params"}, folder);
    ASSERT_EQ(plain.code, 0) << plain.err;
    int described = 0;
    for (const ParamRow& row : kParamTable) {
        if (row.kind == ParamKind::kLayer || row.kind == ParamKind::kGroupStart ||
            row.kind == ParamKind::kGroupEnd) {
            continue;
        }
        EXPECT_TRUE(Has(plain.out, std::string(row.description) + "\n")) << row.name;
        ++described;
    }
    EXPECT_GE(described, 96);
    EXPECT_TRUE(Has(plain.out, "default 50, 1 decimal; unit: percent\n")) << plain.out;

    // A preset's values, each beside its default; untouched controls as before.
    const RunResult preset = RunVantrel({"params", "--preset", "showcase"}, folder);
    ASSERT_EQ(preset.code, 0) << preset.err;
    for (const char* text :
         {"Detection Mode      popup     default Luma Bright; choices:",
          "Threshold           float     0 to 100 (slider 0 to 100), 35 (default 50), 1 decimal",
          "Shape Style         popup     Brackets (default Rectangle); choices:",
          "Border Color        colour    #39F5FF (default #FFFFFF)",
          "Enable Markers      checkbox  on (default off)",
          "Hatch Angle         angle     default 45 degrees"}) {
        EXPECT_TRUE(Has(preset.out, text)) << text << "\n" << preset.out;
    }
    const RunResult set = RunVantrel({"params", "--set", "Hatch Angle=-12.5"}, folder);
    EXPECT_TRUE(Has(set.out, "Hatch Angle         angle     -12.5 degrees (default 45 degrees)"))
        << set.out;
}

// `script` runs a command on a terminal of its own (util-linux).
bool HaveScript() {
    return std::system("command -v script >/dev/null 2>&1") == 0;
}

TEST(VantrelCli, BlobListToAFileShowsProgressAndSummaryAsRenderDoes) {
    const std::string folder = FreshFolder("cli_progress");
    Picture p = MakePicture(32, 24, 8);
    for (int y = 6; y < 14; ++y) {
        for (int x = 8; x < 20; ++x) {
            for (int c = 0; c < 3; ++c) p.Int(x, y, c) = 250;
        }
    }
    for (int n = 0; n < 3; ++n) WritePicture(folder + "/s." + std::to_string(n) + ".png", p);

    const RunResult listed = RunVantrel({"blobs", "s.%d.png", "-o", "b.json"}, folder);
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_EQ(
        listed.err.rfind("vantrel: listed the blobs of 3 frames, 32x24 8-bit at 30 fps, in ", 0),
        0u)
        << listed.err;
    EXPECT_TRUE(Has(listed.err, " to b.json\n")) << listed.err;
    const RunResult quiet = RunVantrel({"blobs", "s.%d.png", "-o", "q.json", "-q"}, folder);
    EXPECT_EQ(quiet.code, 0);
    EXPECT_TRUE(quiet.err.empty()) << quiet.err;
    const RunResult out = RunVantrel({"blobs", "s.%d.png"}, folder);
    EXPECT_TRUE(out.err.empty()) << out.err;  // the list itself goes to standard output

    if (!HaveScript())
        GTEST_SKIP() << "script (util-linux) is not installed: no terminal to draw on";
    // On a terminal both draw the same bar: frames done of the total.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"render", "s.%d.png", "o.%d.png"},
          std::vector<std::string>{"blobs", "s.%d.png", "-o", "t.json"}}) {
        std::string command = "'" + VantrelProgram() + "'";
        for (const std::string& a : args) command += " '" + a + "'";
        RunLimits limits;
        limits.program = "script";
        limits.seconds = 60;
        const RunResult terminal =
            RunVantrelLimited({"-qec", command, "/dev/null"}, folder, limits);
        ASSERT_EQ(terminal.code, 0) << terminal.err << terminal.out;
        EXPECT_TRUE(Has(terminal.out, "\r[##############################] 3/3 frames"))
            << args[0] << ": " << terminal.out;
        EXPECT_TRUE(Has(terminal.out, args[0] == "render" ? "vantrel: rendered 3 frames"
                                                          : "vantrel: listed the blobs of 3"))
            << terminal.out;
    }
}

// The README's renderer examples: each line's --set and --preset arguments
// change the picture of a small scene (an example must show what it says),
// and the other commands run.
std::vector<std::string> ShellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

TEST(VantrelReadme, RendererExamplesChangeWhatTheySay) {
    const std::string readme = ReadText(std::string(VANTREL_TEST_SOURCE_DIR) + "/../../README.md");
    const std::size_t examples = readme.find("Examples:\n\n```sh\n");
    ASSERT_NE(examples, std::string::npos);
    const std::size_t begin = readme.find('\n', readme.find("```sh", examples)) + 1;
    const std::string block = readme.substr(begin, readme.find("```", begin) - begin);

    const std::string folder = FreshFolder("readme_examples");
    Picture p = MakePicture(64, 48, 8);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool lit =
                (x >= 8 && x < 24 && y >= 8 && y < 22) || (x >= 36 && x < 56 && y >= 24 && y < 40);
            for (int c = 0; c < 3; ++c) p.Int(x, y, c) = lit ? 240 : 20;
        }
    }
    WritePicture(folder + "/plate.png", p, 3);
    ASSERT_EQ(RunVantrel({"render", "plate.png", "plain.png", "-q"}, folder).code, 0);
    const std::string plain = ReadText(folder + "/plain.png");

    int renders = 0, others = 0;
    std::size_t at = 0;
    while (at < block.size()) {
        const std::size_t end = block.find('\n', at);
        const std::string line = block.substr(at, end - at);
        at = end == std::string::npos ? block.size() : end + 1;
        if (line.rfind("vantrel ", 0) != 0) continue;
        const std::size_t comment = line.find(" #");
        const std::vector<std::string> words = ShellWords(line.substr(0, comment));
        if (words[1] == "render") {
            std::vector<std::string> args{"render", "plate.png", "out.png", "-q", "-y"};
            for (std::size_t i = 4; i + 1 < words.size(); ++i) {
                if (words[i] == "--set" || words[i] == "--preset") {
                    args.push_back(words[i]);
                    args.push_back(words[++i]);
                }
            }
            if (args.size() == 5) continue;  // no look of its own (--frames)
            const RunResult run = RunVantrel(args, folder);
            ASSERT_EQ(run.code, 0) << line << ": " << run.err;
            EXPECT_NE(ReadText(folder + "/out.png"), plain) << line << " changes nothing";
            ++renders;
        } else if (words[1] == "params" || words[1] == "blobs") {
            std::vector<std::string> args(words.begin() + 1, words.end());
            if (words[1] == "blobs") args[1] = "plate.png";
            args.erase(std::find(args.begin(), args.end(), ">"), args.end());
            const RunResult run = RunVantrel(args, folder);
            EXPECT_EQ(run.code, 0) << line << ": " << run.err;
            ++others;
        }
    }
    EXPECT_GE(renders, 4);
    EXPECT_GE(others, 3);
}

}  // namespace
}  // namespace vantrel::test
