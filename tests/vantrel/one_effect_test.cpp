// One copy of the effect per process: the vantrel program links no
// detection, tracking or drawing of its own (every command takes its blobs
// from the plug-in it loads), so --plugin decides whose blobs a command
// lists; and the frei0r filter carries no smart-render code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "detect/track_file.h"
#include "tests/support/child_process.h"
#include "tests/vantrel/synthetic_clips.h"
#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {
namespace {

// The demangled symbols of a binary (nm), or "" when nm cannot run.
std::string SymbolsOf(const std::string& binary) {
    ChildOptions options;
    options.argv = {"/usr/bin/nm", "-C", binary};
    options.timeLimitSeconds = 60;
    const ChildResult run = RunChild(options);
    return run.Ok() ? run.out : std::string();
}

bool Defines(const std::string& symbols, const std::string& function) {
    return symbols.find("vantrel::" + function + "(") != std::string::npos;
}

TEST(OneEffect, TheProgramCarriesNoDetectionOrDrawingOfItsOwn) {
    const std::string program = SymbolsOf(VantrelProgram());
    ASSERT_FALSE(program.empty()) << "nm could not read " << VantrelProgram();
    for (const char* function : {"RunFramePipeline", "DetectAndTrackBlobs", "DetectBlobs",
                                 "StepTracks", "DrawTrails", "LearnBackground", "SmartRender"}) {
        EXPECT_FALSE(Defines(program, function)) << "the vantrel program defines " << function;
    }
    const std::string plugin = SymbolsOf(VANTREL_BUILD_DIR "/lib/Vantrel.so");
    ASSERT_FALSE(plugin.empty());
    EXPECT_TRUE(Defines(plugin, "RunFramePipeline"));  // nm sees local symbols: the check can see
}

TEST(OneEffect, TheFrei0rFilterCarriesNoSmartRender) {
    const std::string filter = VANTREL_FREI0R_FILTER;
    if (filter.empty()) GTEST_SKIP() << "no frei0r build (frei0r.h not installed)";
    const std::string symbols = SymbolsOf(filter);
    ASSERT_FALSE(symbols.empty());
    EXPECT_TRUE(Defines(symbols, "RunFramePipeline"));
    for (const char* function : {"SmartRender", "SmartPreRender", "LegacyRender"}) {
        EXPECT_FALSE(Defines(symbols, function)) << "vantrel.so defines " << function;
    }
}

// The x0 of every blob of a blob list, frame by frame.
std::vector<std::vector<int>> BoxLefts(const std::string& json) {
    std::vector<std::vector<int>> lefts;
    const nlohmann::json list = nlohmann::json::parse(json);
    for (const auto& frame : list["frames"]) {
        lefts.emplace_back();
        for (const auto& blob : frame["blobs"]) lefts.back().push_back(blob["x0"].get<int>());
    }
    return lefts;
}

TEST(OneEffect, BlobsAndTrackUseThePluginGiven) {
    const std::string folder = FreshFolder("one_effect_plugin");
    WriteOcclusionFrames(folder, 6);
    const std::vector<std::string> look{"--set", "Detection Quality=Extreme", "--set",
                                        "Min Blob Area=4"};
    const auto run = [&](std::vector<std::string> args, const std::string& plugin) {
        args.insert(args.end(), look.begin(), look.end());
        if (!plugin.empty()) {
            args.push_back("--plugin");
            args.push_back(plugin);
        }
        const RunResult r = RunVantrel(args, folder);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_FALSE(r.out.empty()) << r.err;
        return r.out;
    };
    // The shim forwards to the real plug-in and moves every reported blob
    // 1000 pixels right: the lists follow the plug-in named.
    const auto own = BoxLefts(run({"blobs", "f%d.png"}, ""));
    const auto shimmed = BoxLefts(run({"blobs", "f%d.png"}, VANTREL_REPORT_SHIM_PLUGIN));
    ASSERT_EQ(own.size(), 6u);
    ASSERT_EQ(shimmed.size(), own.size());
    std::size_t blobs = 0;
    for (std::size_t f = 0; f < own.size(); ++f) {
        ASSERT_EQ(shimmed[f].size(), own[f].size()) << f;
        for (std::size_t b = 0; b < own[f].size(); ++b) {
            EXPECT_EQ(shimmed[f][b], own[f][b] + 1000) << f;
            ++blobs;
        }
    }
    EXPECT_GT(blobs, 0u);
    // The track file's states are the plug-in's too (the shim leaves them):
    // the same file through either plug-in.
    EXPECT_EQ(run({"track", "f%d.png"}, VANTREL_REPORT_SHIM_PLUGIN), run({"track", "f%d.png"}, ""));
    // A library that is not the plug-in is refused, naming it.
    const RunResult refused = RunVantrel(
        {"blobs", "f%d.png", "--plugin", VANTREL_BUILD_DIR "/vantrel-nothing.so"}, folder);
    EXPECT_NE(refused.code, 0);
    EXPECT_NE(refused.err.find("vantrel-nothing.so"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace vantrel::test
