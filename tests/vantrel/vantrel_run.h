// Running the vantrel program from tests, and the image files they trade.
//
// RunVantrel starts the built program in a working folder with the given
// arguments and collects its exit code, standard output and standard error;
// RunVantrelLimited does so under a time budget, optionally as another user.
// The image helpers write and read files through OpenImageIO as plain
// interleaved red, green, blue, alpha samples (floats 0..1 scaled from the
// file's own type, or the raw 8/16-bit integers), independent of the
// renderer's own conversions.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::test {

struct RunResult {
    int code = -1;           // exit code (128 + signal when killed)
    std::string out;         // standard output
    std::string err;         // standard error
    bool timedOut = false;   // killed for running past its time budget
    bool signalled = false;  // ended by a signal (a crash, or killed)
};

// The program's path (set by the build).
std::string VantrelProgram();

// Runs `program` (the vantrel program by default) with args in folder.
RunResult RunVantrel(const std::vector<std::string>& args, const std::string& folder,
                     const std::string& program = VantrelProgram());

// How a guarded run is limited. The time budget catches hangs: a program
// still running after `seconds` is stopped (its process group gets SIGTERM,
// then SIGKILL) and its result marked
// timedOut, so a stuck decoder fails the test instead of stalling the suite.
struct RunLimits {
    double seconds = 0.0;  // wall-clock budget; 0 for none
    int userId = -1;       // run as this user and group id (needs root); -1 for ours
    std::vector<std::pair<std::string, std::string>> env;  // variables set on top
    std::string program;  // the program to run; "" for the vantrel program
};
RunResult RunVantrelLimited(const std::vector<std::string>& args, const std::string& folder,
                            const RunLimits& limits);

// Starts the program without waiting; WaitVantrel collects the result.
struct RunningVantrel {
    int pid = -1;        // process id of the program
    std::string folder;  // where it runs
};
RunningVantrel SpawnVantrel(const std::vector<std::string>& args, const std::string& folder);
RunResult WaitVantrel(const RunningVantrel& running);

// A fresh empty folder for one test, under the build tree.
std::string FreshFolder(const std::string& name);

bool FileExists(const std::string& path);
std::vector<std::string> FolderEntries(const std::string& folder);  // names, sorted
std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

// An image as interleaved samples: 8-bit and 16-bit files as their raw
// integer values, float files as floats. Always 4 channels (RGBA; missing
// alpha reads as full).
struct Picture {
    int width = 0;
    int height = 0;
    int bits = 8;                     // 8, 16 or 32 (float)
    int fileChannels = 0;             // channels stored in the file
    std::vector<std::uint32_t> ints;  // 8/16-bit samples
    std::vector<float> floats;        // float samples
    std::uint32_t Int(int x, int y, int c) const {
        return ints[(static_cast<std::size_t>(y) * width + x) * 4 + c];
    }
    float Float(int x, int y, int c) const {
        return floats[(static_cast<std::size_t>(y) * width + x) * 4 + c];
    }
    std::uint32_t& Int(int x, int y, int c) {
        return ints[(static_cast<std::size_t>(y) * width + x) * 4 + c];
    }
    float& Float(int x, int y, int c) {
        return floats[(static_cast<std::size_t>(y) * width + x) * 4 + c];
    }
};

Picture MakePicture(int width, int height, int bits);
void WritePicture(const std::string& path, const Picture& picture, int channels = 4);
Picture ReadPicture(const std::string& path);

}  // namespace vantrel::test
