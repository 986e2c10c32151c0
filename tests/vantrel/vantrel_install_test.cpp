// cmake --install puts the program, the plug-in and the presets under a
// prefix, and the installed program finds its plug-in and presets there
// without options.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {
namespace {

TEST(VantrelInstall, InstalledProgramFindsItsPluginAndPresets) {
    const std::string folder = FreshFolder("install");
    const std::string prefix = folder + "/prefix";
    const std::string install = std::string("'") + VANTREL_CMAKE_COMMAND + "' --install '" +
                                VANTREL_BUILD_DIR + "' --prefix '" + prefix + "' > '" + folder +
                                "/install.log' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << ReadText(folder + "/install.log");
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
