#include "tests/reliability/program_runs.h"

#include <cstdio>

namespace vantrel::test {

namespace {

struct Square {
    int x, y;               // top-left corner at frame 0, pixels
    int dx, dy;             // movement per frame, pixels
    int size;               // side, pixels
    int from, to;           // first and last frame it is shown
    std::uint32_t r, g, b;  // colour
};

constexpr Square kSquares[] = {
    {4, 6, 3, 1, 9, 0, 99, 250, 250, 250},
    {40, 30, -2, -1, 7, 0, 99, 240, 200, 60},
    {30, 4, 1, 2, 6, 2, 99, 90, 230, 255},
    {50, 8, -1, 0, 5, 0, 4, 255, 80, 200},
};

}  // namespace

std::string NumberedName(const char* pattern, int n) {
    char name[128];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

void WriteMovingScene(const std::string& folder, const char* pattern, int frames) {
    for (int n = 0; n < frames; ++n) {
        Picture p = MakePicture(kSceneWidth, kSceneHeight, 8);
        for (int y = 0; y < kSceneHeight; ++y) {
            for (int x = 0; x < kSceneWidth; ++x) {
                const auto level = static_cast<std::uint32_t>(20 + (x + y + n) % 24);
                for (int c = 0; c < 3; ++c) p.Int(x, y, c) = level;
            }
        }
        for (const Square& s : kSquares) {
            if (n < s.from || n > s.to) continue;
            const int x0 = s.x + s.dx * n, y0 = s.y + s.dy * n;
            for (int y = y0; y < y0 + s.size; ++y) {
                for (int x = x0; x < x0 + s.size; ++x) {
                    if (x < 0 || y < 0 || x >= kSceneWidth || y >= kSceneHeight) continue;
                    p.Int(x, y, 0) = s.r;
                    p.Int(x, y, 1) = s.g;
                    p.Int(x, y, 2) = s.b;
                }
            }
        }
        WritePicture(folder + "/" + NumberedName(pattern, n), p, 3);
    }
}

double FrameBudgetSeconds(int frames) {
    return 30.0 + 5.0 * frames;
}

RunResult RunGuarded(const std::vector<std::string>& args, const std::string& folder, int frames) {
    RunLimits limits;
    limits.seconds = FrameBudgetSeconds(frames);
    return RunVantrelLimited(args, folder, limits);
}

bool EndedNormally(const RunResult& run) {
    return !run.timedOut && !run.signalled;
}

std::string ErrorLineProblem(const RunResult& run, const std::string& file) {
    if (run.err.rfind("vantrel: error: ", 0) != 0) return "no error line: " + run.err;
    if (run.err.find('\n') != run.err.size() - 1) return "more than one line: " + run.err;
    if (run.err.find("\"" + file + "\"") == std::string::npos) return "file not named: " + run.err;
    return "";
}

std::vector<std::string> PartialFiles(const std::string& folder) {
    std::vector<std::string> partial;
    for (const std::string& name : FolderEntries(folder)) {
        if (name.rfind(".vantrel-partial-", 0) == 0) partial.push_back(name);
    }
    return partial;
}

}  // namespace vantrel::test
