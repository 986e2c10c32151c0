// Writes the benchmark scene as a PNG sequence for the renderer's scaling
// measurement (bench/jobs_scaling.sh): vantrel_scene_frames DIR COUNT
// [WIDTH HEIGHT] writes DIR/scene.0000.png ... with consecutive variants, so
// that the shapes move from frame to frame.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/perf_scene.h"
#include "tests/support/png_io.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DIR COUNT [WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const int count = std::atoi(argv[2]);
    const int width = argc > 4 ? std::atoi(argv[3]) : 1920;
    const int height = argc > 4 ? std::atoi(argv[4]) : 1080;
    for (int i = 0; i < count; ++i) {
        const vantrel::test::OwnedFrame frame = vantrel::test::MakePerfScene(width, height, i % 24);
        char name[64];
        std::snprintf(name, sizeof name, "/scene.%04d.png", i);
        if (!vantrel::test::WritePng(dir + name, frame.view)) {
            std::fprintf(stderr, "cannot write %s%s\n", dir.c_str(), name);
            return 1;
        }
    }
    return 0;
}
