// host_descriptions OUTPUT_DIR: writes the editors' descriptions of the
// frei0r filter, generated from the parameter table, into OUTPUT_DIR:
//
//   kdenlive/frei0r_vantrel.xml           Kdenlive's effect description
//   shotcut/vantrel/meta.qml, ui.qml      Shotcut's filter folder
//
// The build runs it whenever the table changes; `cmake --install` copies
// the files to share/kdenlive/effects/ and share/shotcut/qml/filters/.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugin/identity.h"
#include "tools/host_descriptions/host_controls.h"
#include "tools/host_descriptions/kdenlive_effect.h"
#include "tools/host_descriptions/shotcut_filter.h"

namespace fs = std::filesystem;
using namespace vantrel::host_descriptions;

namespace {

bool Write(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) std::fprintf(stderr, "host_descriptions: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: host_descriptions OUTPUT_DIR\n");
        return 2;
    }
    const fs::path dir = argv[1];
    const auto controls = HostControls();
    const bool ok = Write(dir / "kdenlive" / "frei0r_vantrel.xml",
                          KdenliveEffectXml(controls, vantrel::kEffectName,
                                            vantrel::kEffectDescription, VANTREL_COMPANY_NAME)) &&
                    Write(dir / "shotcut" / "vantrel" / "meta.qml",
                          ShotcutMetadataQml(vantrel::kEffectName,
                                             "blob detection tracking hud boxes labels vantrel")) &&
                    Write(dir / "shotcut" / "vantrel" / "ui.qml", ShotcutUiQml(controls));
    return ok ? 0 : 1;
}
