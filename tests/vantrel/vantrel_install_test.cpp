// cmake --install puts the program, the plug-in and the presets under a
// prefix, and the installed program finds its plug-in and presets there
// without options.

#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
}  // namespace vantrel::test
