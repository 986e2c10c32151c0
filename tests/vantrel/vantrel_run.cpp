/*
 * Runs the vantrel program as a child process for the tests and reads and writes the files the two
 * exchange. A blocking run builds its options, hands them to the shared runner and turns the
 * outcome into a RunResult. A background run is split in two: the started child is kept in a
 * mutex-guarded map under its process id until the matching wait takes it out. The picture helpers
 * always hold four samples per pixel in memory, whatever number of channels the file has.
 */
#include "tests/vantrel/vantrel_run.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "tests/support/child_process.h"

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

namespace vantrel::test {

namespace fs = std::filesystem;

std::string VantrelProgram() {
    return VANTREL_PROGRAM;
}

namespace {

// Every run goes through the shared child-process runner
// (tests/support/child_process.h): its own process group, a time limit
// (the caller's budget, or the runner's default hang guard), a controlled
// environment, and its output captured through pipes.
ChildOptions Options(const std::vector<std::string>& args, const std::string& folder,
                     const std::string& program, double seconds = 0.0, int userId = -1) {
    ChildOptions options;
    options.argv.push_back(program);
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.workDir = folder;
    // A budget of zero must not be copied over, so that the default limit in ChildOptions stays in
    // force.
    if (seconds > 0.0) options.timeLimitSeconds = seconds;
    options.userId = userId;
    return options;
}

RunResult ToRunResult(const ChildResult& child) {
    RunResult result;
    // 127 is what a shell reports for a command it cannot run, so a failed start can be told from
    // the program's own exit codes such as 2.
    result.code = child.started ? child.code : 127;
    result.out = child.out;
    result.err = child.err;
    result.timedOut = child.timedOut;
    result.signalled = child.signalled;
    // Tests print err when a run fails: a hang or a failed start says so
    // there, with the command and the tail of its output.
    if (!child.started || child.timedOut) result.err += "\n[" + child.Describe() + "]\n";
    return result;
}

// Children started by SpawnVantrel, until WaitVantrel collects them.
std::mutex gRunningMutex;
// The map owns the children. A child that is never waited for stays here until the test program
// ends.
std::map<int, std::unique_ptr<ChildProcess>> gRunning;

}  // namespace

RunResult RunVantrel(const std::vector<std::string>& args, const std::string& folder,
                     const std::string& program) {
    return ToRunResult(RunChild(Options(args, folder, program)));
}

RunResult RunVantrelLimited(const std::vector<std::string>& args, const std::string& folder,
                            const RunLimits& limits) {
    ChildOptions options =
        Options(args, folder, limits.program.empty() ? VantrelProgram() : limits.program,
                limits.seconds, limits.userId);
    // Set after Options, which has no parameter for the environment.
    options.env = limits.env;
    return ToRunResult(RunChild(options));
}

RunningVantrel SpawnVantrel(const std::vector<std::string>& args, const std::string& folder) {
    auto child = std::make_unique<ChildProcess>();
    // A failed start gives pid -1 and never enters the map, so WaitVantrel can report it later
    // without a special case.
    if (!child->Start(Options(args, folder, VantrelProgram()))) return RunningVantrel{-1, folder};
    // Read before the move below, which leaves child empty.
    const int pid = child->Pid();
    std::lock_guard<std::mutex> lock(gRunningMutex);
    gRunning[pid] = std::move(child);
    return RunningVantrel{pid, folder};
}

// Can collect a child once only: a second call with the same pid finds nothing and gets the result
// of a program that was not started, code 127.
RunResult WaitVantrel(const RunningVantrel& running) {
    std::unique_ptr<ChildProcess> child;
    {
        // The lock covers only the lookup and the removal. Waiting while holding it would block
        // every other thread that spawns or collects a child until this one ends.
        std::lock_guard<std::mutex> lock(gRunningMutex);
        const auto it = gRunning.find(running.pid);
        if (it != gRunning.end()) {
            child = std::move(it->second);
            gRunning.erase(it);
        }
    }
    if (!child) {
        RunResult none;
        none.code = 127;
        none.err = "[the program was not started]\n";
        return none;
    }
    return ToRunResult(child->Wait());
}

std::string FreshFolder(const std::string& name) {
    const fs::path folder = fs::path(VANTREL_TEST_WORK_DIR) / name;
    // Deletes whatever an earlier run left, so old outputs cannot satisfy a FileExists check. Both
    // filesystem calls throw when they fail.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

bool FileExists(const std::string& path) {
    return fs::exists(path);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Directory iteration has no defined order; sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened reads as an empty string, not as an error. Binary mode keeps line
// endings as stored.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Gives an opaque black picture. Only one sample vector is filled, floats for 32 bits and ints
// otherwise, so Float and Int must be used according to the depth.
Picture MakePicture(int width, int height, int bits) {
    Picture p;
    p.width = width;
    p.height = height;
    p.bits = bits;
    const std::size_t n = static_cast<std::size_t>(width) * height * 4;
    if (bits == 32) {
        p.floats.assign(n, 0.0f);
        for (std::size_t i = 3; i < n; i += 4) p.floats[i] = 1.0f;
    } else {
        p.ints.assign(n, 0);
        for (std::size_t i = 3; i < n; i += 4) p.ints[i] = bits == 8 ? 255 : 65535;
    }
    p.fileChannels = 4;
    return p;
}

// Writes the first `channels` of the four samples, so 3 drops alpha; more than 4 would read into
// the next pixel.
void WritePicture(const std::string& path, const Picture& p, int channels) {
    const OIIO::TypeDesc type = p.bits == 8    ? OIIO::TypeDesc::UINT8
                                : p.bits == 16 ? OIIO::TypeDesc::UINT16
                                               : OIIO::TypeDesc::FLOAT;
    OIIO::ImageSpec spec(p.width, p.height, channels, type);
    if (channels == 4) {
        spec.alpha_channel = 3;
        // Declares the colours as not multiplied by alpha, so the library does not convert them on
        // writing.
        spec.attribute("oiio:UnassociatedAlpha", 1);
    }
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(p.width) * p.height * channels *
                                     type.size());
    for (std::size_t i = 0, n = static_cast<std::size_t>(p.width) * p.height; i < n; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Both are sample indices, not byte offsets, which is why the wider types are written
            // through a cast pointer. With 3 channels, green of pixel 5 goes from sample 21 to
            // sample 16.
            const std::size_t src = i * 4 + c, dst = i * channels + c;
            if (p.bits == 8) {
                buffer[dst] = static_cast<std::uint8_t>(p.ints[src]);
            } else if (p.bits == 16) {
                reinterpret_cast<std::uint16_t*>(buffer.data())[dst] =
                    static_cast<std::uint16_t>(p.ints[src]);
            } else {
                reinterpret_cast<float*>(buffer.data())[dst] = p.floats[src];
            }
        }
    }
    auto out = OIIO::ImageOutput::create(path);
    // The checks run in order and stop at the first failure. Closing is checked too, since a
    // format may finish its file only then.
    if (!out || !out->open(path, spec) || !out->write_image(type, buffer.data()) || !out->close()) {
        throw std::runtime_error("cannot write test image " + path);
    }
}

Picture ReadPicture(const std::string& path) {
    OIIO::ImageSpec config;
    // Without this the library would multiply colours by alpha on reading, and the samples would
    // no longer be those in the file.
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto in = OIIO::ImageInput::open(path, &config);
    if (!in) throw std::runtime_error("cannot read test image " + path + ": " + OIIO::geterror());
    const OIIO::ImageSpec& spec = in->spec();
    Picture p;
    p.width = spec.width;
    p.height = spec.height;
    p.fileChannels = spec.nchannels;
    const auto base = spec.format.basetype;
    // Sample types other than 8-bit and 16-bit unsigned integers are all read as floats.
    p.bits = base == OIIO::TypeDesc::UINT8 ? 8 : base == OIIO::TypeDesc::UINT16 ? 16 : 32;
    const int n = spec.nchannels;
    const std::size_t count = static_cast<std::size_t>(p.width) * p.height;
    if (p.bits == 32) {
        std::vector<float> data(count * n);
        in->read_image(0, 0, 0, n, OIIO::TypeDesc::FLOAT, data.data());
        // Filled with full value first, so channels the file lacks keep it: a three-channel file
        // gets alpha 1.0. The integer branch does the same with 255 or 65535.
        p.floats.assign(count * 4, 1.0f);
        for (std::size_t i = 0; i < count; ++i) {
            for (int c = 0; c < std::min(n, 4); ++c) p.floats[i * 4 + c] = data[i * n + c];
        }
    } else {
        const OIIO::TypeDesc type = p.bits == 8 ? OIIO::TypeDesc::UINT8 : OIIO::TypeDesc::UINT16;
        std::vector<std::uint16_t> data(count * n);
        std::vector<std::uint8_t> bytes(count * n);
        if (p.bits == 8) {
            in->read_image(0, 0, 0, n, type, bytes.data());
        } else {
            in->read_image(0, 0, 0, n, type, data.data());
        }
        p.ints.assign(count * 4, p.bits == 8 ? 255u : 65535u);
        for (std::size_t i = 0; i < count; ++i) {
            // The source advances by the file's channel count and the target by 4; channels beyond
            // the fourth are read but not kept.
            for (int c = 0; c < std::min(n, 4); ++c) {
                p.ints[i * 4 + c] = p.bits == 8 ? bytes[i * n + c] : data[i * n + c];
            }
        }
    }
    in->close();
    return p;
}

}  // namespace vantrel::test
