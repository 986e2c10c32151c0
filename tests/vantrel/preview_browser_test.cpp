// vantrel preview in headless Chromium (preview_browser.py): the page's
// pixels against vantrel render after a popup, a slider and a colour
// change, a saved preset, a scrub, and a short latency run. Skipped when
// Chromium, its driver or Selenium is missing (Debian: chromium,
// chromium-driver, python3-selenium; scripts/packages.d/preview.txt).
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/vantrel/vantrel_run.h"

namespace {

using vantrel::test::ChildOptions;
using vantrel::test::RunChild;

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

TEST(PreviewBrowser, PageShowsTheRenderedPixelsAndSavesPresets) {
    if (!OnPath("chromium") || !OnPath("chromedriver")) {
        GTEST_SKIP() << "chromium or chromedriver is not installed (Debian packages chromium, "
                        "chromium-driver); the browser test of vantrel preview is skipped";
    }
    ChildOptions probe;
    probe.argv = {VANTREL_PYTHON, "-c", "import selenium"};
    probe.timeLimitSeconds = 30;
    if (!RunChild(probe).Ok()) {
        GTEST_SKIP() << "python3-selenium is not installed for " << VANTREL_PYTHON
                     << "; the browser test of vantrel preview is skipped";
    }
    ChildOptions run;
    run.argv = {VANTREL_PYTHON, VANTREL_PREVIEW_BROWSER_SCRIPT,
                "--vantrel",    vantrel::test::VantrelProgram(),
                "--work",       vantrel::test::FreshFolder("preview_browser"),
                "--latency",    "1280x720",
                "--changes",    "10"};
    run.timeLimitSeconds = 150;
    run.mergeStderr = true;
    const auto result = RunChild(run);
    ASSERT_TRUE(result.Ok()) << result.Describe();
    std::printf("%s", result.out.c_str());
}

}  // namespace
