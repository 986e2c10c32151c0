// cmake --install puts the program, the plug-in and the presets under a
// prefix, and the installed program finds its plug-in and presets there
// without options, and never those of the build it came from.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {
namespace {

TEST(VantrelInstall, InstalledProgramFindsItsPluginAndPresets) {
    const std::string folder = FreshFolder("install");
    const std::string prefix = folder + "/prefix";
    ChildOptions install;
    install.argv = {VANTREL_CMAKE_COMMAND, "--install", VANTREL_BUILD_DIR, "--prefix", prefix};
    install.mergeStderr = true;
    const ChildResult installed = RunChild(install);
    ASSERT_TRUE(installed.Ok()) << installed.Describe();
    const std::string program = prefix + "/bin/vantrel";
    ASSERT_TRUE(FileExists(program));
    EXPECT_TRUE(FileExists(prefix + "/lib/vantrel/Vantrel.so"));
    EXPECT_TRUE(FileExists(prefix + "/share/vantrel/presets/showcase.json"));

    const RunResult about = RunVantrel({"about"}, folder, program);
    ASSERT_EQ(about.code, 0) << about.err;
    const std::string canonicalPrefix = std::filesystem::canonical(prefix).string();
    EXPECT_NE(about.out.find("plug-in " + canonicalPrefix + "/lib/vantrel/Vantrel.so"),
              std::string::npos)
        << about.out;
    EXPECT_NE(about.out.find("presets " + canonicalPrefix + "/share/vantrel/presets"),
              std::string::npos)
        << about.out;

    // A preset by name, from the installed folder.
    const RunResult preset =
        RunVantrel({"params", "--json", "--preset", "showcase"}, folder, program);
    ASSERT_EQ(preset.code, 0) << preset.err;
    EXPECT_NE(preset.out.find("\"Detection/Track IDs\": true"), std::string::npos);
}

TEST(VantrelInstall, InstalledProgramHoldsNoBuildPathAndNeverFallsBackOnTheBuild) {
    const std::string folder = FreshFolder("install_no_build_path");
    const std::string prefix = folder + "/prefix";
    ChildOptions install;
    install.argv = {
        VANTREL_CMAKE_COMMAND, "--install", VANTREL_BUILD_DIR, "--prefix", prefix, "--strip"};
    install.mergeStderr = true;
    const ChildResult installed = RunChild(install);
    ASSERT_TRUE(installed.Ok()) << installed.Describe();
    const std::string program = prefix + "/bin/vantrel";

    // Neither the build folder nor the source folder appears in the program.
    std::ifstream in(program, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string image = bytes.str();
    ASSERT_GT(image.size(), 100000u);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // (A sanitizer build records its source files' names for its reports.)
    EXPECT_EQ(image.find(VANTREL_BUILD_DIR), std::string::npos);
    EXPECT_EQ(image.find(std::filesystem::path(VANTREL_PRESETS_DIR).parent_path().string()),
              std::string::npos);
#endif
    EXPECT_FALSE(FileExists(prefix + "/bin/vantrel-build-tree.txt"));

    // Without its own plug-in it says so, although the build's is still there.
    ASSERT_TRUE(FileExists(VANTREL_BUILD_DIR "/lib/Vantrel.so"));
    std::filesystem::remove(prefix + "/lib/vantrel/Vantrel.so");
    const RunResult about = RunVantrel({"about"}, folder, program);
    EXPECT_EQ(about.code, 2);
    EXPECT_NE(about.err.find("no plug-in found beside the program"), std::string::npos)
        << about.err;
    EXPECT_EQ(about.err.find(VANTREL_BUILD_DIR "/lib/Vantrel.so"), std::string::npos) << about.err;
    // Nor presets of the source tree: only the installed ones (none left).
    std::filesystem::remove_all(prefix + "/share/vantrel/presets");
    const RunResult presets = RunVantrel({"presets"}, folder, program);
    EXPECT_EQ(presets.code, 0) << presets.err;
    EXPECT_NE(presets.out.find("No presets found."), std::string::npos) << presets.out;
}

}  // namespace
}  // namespace vantrel::test
