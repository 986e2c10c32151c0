#include "tests/vantrel/vantrel_run.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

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

pid_t Start(const std::vector<std::string>& args, const std::string& folder,
            const std::string& program, int userId = -1) {
    const std::string outPath = folder + "/.run-stdout";
    const std::string errPath = folder + "/.run-stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) ::_exit(126);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (userId >= 0) {
            const auto id = static_cast<unsigned>(userId);
            if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0)
                ::_exit(126);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

RunResult Collect(pid_t pid, const std::string& folder, double seconds = 0.0) {
    RunResult result;
    int status = 0;
    if (seconds > 0.0) {
        // Poll until the program ends or its budget is spent.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                result.timedOut = true;
                break;
            }
            ::usleep(5000);
        }
    } else {
        ::waitpid(pid, &status, 0);
    }
    result.signalled = WIFSIGNALED(status);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadText(folder + "/.run-stdout");
    result.err = ReadText(folder + "/.run-stderr");
    fs::remove(folder + "/.run-stdout");
    fs::remove(folder + "/.run-stderr");
    return result;
}

}  // namespace

RunResult RunVantrel(const std::vector<std::string>& args, const std::string& folder,
                     const std::string& program) {
    return Collect(Start(args, folder, program), folder);
}

RunResult RunVantrelLimited(const std::vector<std::string>& args, const std::string& folder,
                            const RunLimits& limits) {
    return Collect(Start(args, folder, VantrelProgram(), limits.userId), folder, limits.seconds);
}

RunningVantrel SpawnVantrel(const std::vector<std::string>& args, const std::string& folder) {
    return RunningVantrel{static_cast<int>(Start(args, folder, VantrelProgram())), folder};
}

RunResult WaitVantrel(const RunningVantrel& running) {
    return Collect(running.pid, running.folder);
}

std::string FreshFolder(const std::string& name) {
    const fs::path folder = fs::path(VANTREL_TEST_WORK_DIR) / name;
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
    std::sort(names.begin(), names.end());
    return names;
}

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

void WritePicture(const std::string& path, const Picture& p, int channels) {
    const OIIO::TypeDesc type = p.bits == 8    ? OIIO::TypeDesc::UINT8
                                : p.bits == 16 ? OIIO::TypeDesc::UINT16
                                               : OIIO::TypeDesc::FLOAT;
    OIIO::ImageSpec spec(p.width, p.height, channels, type);
    if (channels == 4) {
        spec.alpha_channel = 3;
        spec.attribute("oiio:UnassociatedAlpha", 1);
    }
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(p.width) * p.height * channels *
                                     type.size());
    for (std::size_t i = 0, n = static_cast<std::size_t>(p.width) * p.height; i < n; ++i) {
        for (int c = 0; c < channels; ++c) {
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
    if (!out || !out->open(path, spec) || !out->write_image(type, buffer.data()) || !out->close()) {
        throw std::runtime_error("cannot write test image " + path);
    }
}

Picture ReadPicture(const std::string& path) {
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto in = OIIO::ImageInput::open(path, &config);
    if (!in) throw std::runtime_error("cannot read test image " + path + ": " + OIIO::geterror());
    const OIIO::ImageSpec& spec = in->spec();
    Picture p;
    p.width = spec.width;
    p.height = spec.height;
    p.fileChannels = spec.nchannels;
    const auto base = spec.format.basetype;
    p.bits = base == OIIO::TypeDesc::UINT8 ? 8 : base == OIIO::TypeDesc::UINT16 ? 16 : 32;
    const int n = spec.nchannels;
    const std::size_t count = static_cast<std::size_t>(p.width) * p.height;
    if (p.bits == 32) {
        std::vector<float> data(count * n);
        in->read_image(0, 0, 0, n, OIIO::TypeDesc::FLOAT, data.data());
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
            for (int c = 0; c < std::min(n, 4); ++c) {
                p.ints[i * 4 + c] = p.bits == 8 ? bytes[i * n + c] : data[i * n + c];
            }
        }
    }
    in->close();
    return p;
}

}  // namespace vantrel::test
