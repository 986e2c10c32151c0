// Renders the shared scenes with the Linux plug-in and writes them to the
// file the Windows test compares its own renders with.
//   vantrel_linux_renders PLUGIN OUTPUT
#include <cstdio>

#include "hostside/host.h"
#include "tests/windows/scene_renders.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PLUGIN OUTPUT\n", argv[0]);
        return 2;
    }
    vantrel::hostside::Host host;
    const vantrel::hostside::HostResult started = vantrel::hostside::LoadAndStart(argv[1], host);
    if (!started.ok()) {
        std::fprintf(stderr, "cannot start %s: %d %s\n", argv[1], started.code,
                     started.message.c_str());
        return 1;
    }
    // A scene that fails to render does not stop the run. Its code goes into the file with the
    // others, so the comparison can still see it.
    const std::vector<vantrel::test::SceneRender> renders = vantrel::test::RenderAllScenes(host);
    int failed = 0;
    for (const vantrel::test::SceneRender& r : renders) {
        std::printf("%-16s %5d of %d pixels changed\n", r.name.c_str(), r.changedPixels,
                    r.width * r.height);
        if (r.code != 0) {
            std::fprintf(stderr, "%s: render code %d\n", r.name.c_str(), r.code);
            ++failed;
        }
    }
    // The file is written even when some scenes failed, and the exit code then reports the
    // failure.
    if (!vantrel::test::WriteSceneRenders(argv[2], renders)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%zu scene renders written to %s\n", renders.size(), argv[2]);
    // The exit code is 2 for wrong arguments and 1 for a failed start, write or scene, so 0 means
    // that the file is complete and each scene rendered.
    return failed == 0 ? 0 : 1;
}
