// Writes the raw host's renders of the OpenFX scenes with the Linux bundle,
// for the Windows bundle's comparison under Wine.
//
// Usage: vantrel_ofx_linux_renders <Vantrel.ofx> <out.bin>

#include <cstdio>

#include "tests/ofx/ofx_scene_renders.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vantrel_ofx_linux_renders <Vantrel.ofx> <out.bin>\n");
        return 2;
    }
    std::vector<std::vector<std::uint8_t>> renders;
    const std::string problem = vantrel::test::ofxhost::RenderOfxScenes(argv[1], renders);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    return vantrel::test::ofxhost::WriteRenders(argv[2], renders) ? 0 : 1;
}
