// Build-time generator: writes the PiPL resource bytes to the file named on
// the command line, for the Windows resource compiler to embed. Built with
// the build machine's own compiler from the same builder the plug-in and
// its tests use.
#include <cstdio>

#include "plugin/pipl.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    const std::vector<std::uint8_t> bytes = vantrel::BuildPiplResource();
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return (std::fclose(f) == 0 && ok) ? 0 : 1;
}
