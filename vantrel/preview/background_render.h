// The preview's Render button: a child vantrel render on a pseudo-terminal
// (so that it draws its progress), whose progress lines are read back for
// the page.
//
// The child gets the terminal as its standard error and /dev/null as its
// standard input and output, and nothing else of the preview: every
// descriptor the preview opens for it is closed on exec, so that no
// terminal or server socket outlives the preview in a render left running.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantrel::cli {

class BackgroundRender {
public:
    BackgroundRender() = default;
    ~BackgroundRender();
    BackgroundRender(const BackgroundRender&) = delete;
    BackgroundRender& operator=(const BackgroundRender&) = delete;

    // {state: idle|running|done|failed, done, total, message, output}.
    nlohmann::json State();

    // Stops the child (SIGTERM) if one is running.
    void Cancel();
    // Cancel, and the settings folder removed at once (the preview is ending).
    void Stop();

    // Starts argv (argv[0] an absolute program path) for `total` frames
    // into `output`; false when one is still running. presetFile's folder
    // is removed once the child has ended. Throws RenderError when no
    // terminal or process can be had.
    bool Start(const std::vector<std::string>& argv, const std::string& output, std::int64_t total,
               std::string presetFile);

private:
    void Read(int master, pid_t pid);

    std::mutex mutex_;
    std::thread reader_;
    pid_t pid_ = -1;
    std::string state_ = "idle";
    std::int64_t done_ = 0;
    std::int64_t total_ = 0;
    std::string message_;
    std::string output_;
    std::string settingsFolder_;  // presetFile's folder while a child may need it
};

}  // namespace vantrel::cli
