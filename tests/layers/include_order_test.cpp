// The layer order of the source tree: a file may include headers of its own
// folder and of the folders below it, never of a folder above it.
//
// The order is written once, here. Every quoted include names its folder
// ("detect/detect_blobs.h"); the test reads every C++ source and header of
// the repository and fails on an include that points upwards or at a folder
// that has no place in the order (a new folder must be given one).
// The renderer's folder has an order of its own for its sub-folders
// ("vantrel/media/clip.h"), checked the same way inside it.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::test {
namespace {

struct Layer {
    std::string_view folder;
    std::string_view reason;
};

// Bottom first.
constexpr std::array<Layer, 21> kLayers = {{
    {"core", "the ground: frame types, settings record, choice values, blob records"},
    {"hostapi", "the host's binary interface: records and callbacks both sides share"},
    {"ofxapi", "the OpenFX binary interface: records, suites, status codes and names"},
    {"params", "the parameter table and reading host values into the settings record"},
    {"raster", "antialiased primitives, hashes and the bitmap font every stage draws with"},
    {"detect", "detection masks, blob extraction and tracking"},
    {"blobgfx", "per-blob boxes, outlines and markers"},
    {"connect", "connection graphs between blobs"},
    {"annotate", "labels and HUD extras, which sit on the blob boxes"},
    {"regionfx", "per-blob region effects"},
    {"pipeline", "the frame pipeline: the one place that calls every stage"},
    {"clip", "clip history: what a frame needs of its clip, the forward step, the state caches"},
    {"plugin", "the plug-in boundary: entry point, registration, smart render, deep colour"},
    {"hostside", "our own host, which loads the plug-in through its interface"},
    {"frei0r", "the frei0r filter, another front end of the same pipeline"},
    {"ofx", "the OpenFX plug-in bundle, another front end of the same pipeline"},
    {"vantrel", "the renderer program, which drives the plug-in through our host"},
    {"tools", "generators and utilities run by developers"},
    {"tests", "the test suite, which may reach every layer"},
    {"bench", "benchmarks, which reuse the tests' scenes"},
    {"fuzz", "fuzz targets, which reach every layer and the renderer"},
}};

// The sub-folders of vantrel/, bottom first: each command lives in the
// folder of what it does, above the pieces it is made of.
constexpr std::array<Layer, 8> kVantrelLayers = {{
    {"common", "errors, the options record, interruption, output files, progress"},
    {"media", "frames, image and video files, clips and opening them"},
    {"effect", "the plug-in through our host, its parameter values and settings"},
    {"analysis", "detection without drawing: blobs, track, export, mattes"},
    {"render", "the render driver and the render and demo commands"},
    {"preview", "the live preview in the browser"},
    {"farm", "renders split across a Slurm cluster"},
    {"cli", "main, the command table, help, and params, presets and about"},
}};

template <std::size_t N>
int RankIn(const std::array<Layer, N>& layers, std::string_view folder) {
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].folder == folder) return static_cast<int>(i);
    }
    return -1;
}

int Rank(std::string_view folder) {
    return RankIn(kLayers, folder);
}

// The sub-folder of vantrel/ a path lies in ("vantrel/media/clip.h" ->
// "media"); "" for a file of vantrel/ itself.
std::string VantrelFolder(const std::string& path) {
    const std::size_t slash = path.find('/', 8);
    return path.rfind("vantrel/", 0) == 0 && slash != std::string::npos ? path.substr(8, slash - 8)
                                                                        : "";
}

// One message per include of `text` (the contents of the file at `path`,
// relative to the repository root) that breaks the order.
std::vector<std::string> LayerViolations(const std::string& path, const std::string& text) {
    std::vector<std::string> problems;
    const std::string own = path.substr(0, path.find('/'));
    const int ownRank = Rank(own);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::size_t hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line.compare(hash, 1, "#") != 0) continue;
        const std::size_t word = line.find_first_not_of(" \t", hash + 1);
        if (word == std::string::npos || line.compare(word, 7, "include") != 0) continue;
        const std::size_t open = line.find('"', word);
        if (open == std::string::npos) continue;
        const std::size_t close = line.find('"', open + 1);
        const std::size_t slash = line.find('/', open + 1);
        if (close == std::string::npos || slash == std::string::npos || slash > close) continue;
        const std::string target = line.substr(open + 1, slash - open - 1);
        const int targetRank = Rank(target);
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (own == "vantrel" && target == "vantrel") {
            const std::string from = VantrelFolder(path);
            const std::string to = VantrelFolder(line.substr(open + 1, close - open - 1));
            const int fromRank = RankIn(kVantrelLayers, from);
            const int toRank = RankIn(kVantrelLayers, to);
            if (fromRank < 0) {
                problems.push_back(where + "folder \"vantrel/" + from +
                                   "\" has no place in the renderer's order");
            } else if (toRank < 0) {
                problems.push_back(where + "includes from \"vantrel/" + to +
                                   "\", which has no place in the renderer's order");
            } else if (toRank > fromRank) {
                problems.push_back(where + "\"vantrel/" + from + "\" includes from \"vantrel/" +
                                   to + "\", a layer above it");
            }
            continue;
        }
        if (ownRank < 0) {
            problems.push_back(where + "folder \"" + own + "\" has no place in the layer order");
        } else if (targetRank < 0) {
            problems.push_back(where + "includes from \"" + target +
                               "\", which has no place in the layer order");
        } else if (targetRank > ownRank) {
            problems.push_back(where + "\"" + own + "\" includes from \"" + target +
                               "\", a layer above it");
        }
    }
    return problems;
}

bool IsSource(const std::filesystem::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".c" ||
           ext == ".in" || ext == ".rc";
}

TEST(IncludeOrder, EveryIncludePointsDownwards) {
    namespace fs = std::filesystem;
    const fs::path root = VANTREL_SOURCE_DIR;
    std::vector<std::string> problems;
    int files = 0;
    for (const Layer& layer : kLayers) {
        const fs::path folder = root / layer.folder;
        if (!fs::is_directory(folder)) continue;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
            if (!e.is_regular_file() || !IsSource(e.path())) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            const std::string relative = fs::relative(e.path(), root).generic_string();
            for (std::string& p : LayerViolations(relative, text.str())) problems.push_back(p);
            ++files;
        }
    }
    EXPECT_GT(files, 100);
    for (const std::string& p : problems) ADD_FAILURE() << p;
}

// Folders at the top of the repository that hold C++ sources all have a place.
TEST(IncludeOrder, EverySourceFolderHasALayer) {
    namespace fs = std::filesystem;
    const fs::path root = VANTREL_SOURCE_DIR;
    for (const fs::directory_entry& e : fs::directory_iterator(root)) {
        const std::string name = e.path().filename().string();
        if (!e.is_directory() || name.starts_with(".") || name.starts_with("build")) continue;
        bool hasSource = false;
        for (const fs::directory_entry& f : fs::recursive_directory_iterator(e.path())) {
            if (f.is_regular_file() && IsSource(f.path())) {
                hasSource = true;
                break;
            }
        }
        if (hasSource) {
            EXPECT_GE(Rank(name), 0) << name << " has no place in the layer order";
        }
    }
}

// Every sub-folder of vantrel/ that holds sources has a place in its order,
// and no source lies in vantrel/ itself (it would have no place).
TEST(IncludeOrder, EveryRendererFolderHasALayer) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(VANTREL_SOURCE_DIR) / "vantrel";
    for (const fs::directory_entry& e : fs::directory_iterator(root)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file()) {
            EXPECT_FALSE(IsSource(e.path()))
                << "vantrel/" << name << " has no place in the renderer's order";
            continue;
        }
        bool hasSource = false;
        for (const fs::directory_entry& f : fs::recursive_directory_iterator(e.path())) {
            hasSource |= f.is_regular_file() && IsSource(f.path());
        }
        if (hasSource) {
            EXPECT_GE(RankIn(kVantrelLayers, name), 0)
                << "vantrel/" << name << " has no place in the renderer's order";
        }
    }
}

TEST(IncludeOrder, FindsIncludesThatPointUpwardsOrNowhere) {
    struct Case {
        const char* path;
        const char* text;
        std::size_t problems;
    };
    const Case cases[] = {
        {"core/a.h", "#include \"core/frame_types.h\"\n#include <vector>\n", 0},
        {"detect/a.cpp", "#include \"raster/hash.h\"\n#include \"core/choices.h\"\n", 0},
        {"core/a.h", "#include \"pipeline/frame_pipeline.h\"\n", 1},
        {"raster/a.cpp", "  #  include \"annotate/labels.h\"  // spaced\n", 1},
        {"plugin/a.cpp", "#include \"vantrel/clip.h\"\n#include \"frei0r/instance.h\"\n", 2},
        {"detect/a.h", "#include \"elsewhere/x.h\"\n", 1},
        {"newfolder/a.h", "#include \"core/frame_types.h\"\n", 1},
        {"core/a.h", "// #include \"pipeline/x.h\" in a comment is no include\n", 0},
        {"tests/a.cpp", "#include \"vantrel/clip.h\"\n#include \"fuzz/x.h\"\n", 1},
        // Inside vantrel/, the sub-folders' own order.
        {"vantrel/render/a.cpp",
         "#include \"vantrel/media/clip.h\"\n#include \"vantrel/render/b.h\"\n#include "
         "\"core/x.h\"\n",
         0},
        {"vantrel/media/a.h", "#include \"vantrel/render/render_clip.h\"\n", 1},
        {"vantrel/common/a.h", "#include \"vantrel/cli/main.h\"\n#include \"vantrel/farm/x.h\"\n",
         2},
        {"vantrel/a.cpp", "#include \"vantrel/media/clip.h\"\n", 1},
        {"vantrel/media/a.cpp", "#include \"vantrel/clip.h\"\n", 1},
        {"vantrel/extra/a.cpp", "#include \"vantrel/media/clip.h\"\n", 1},
        {"vantrel/media/a.cpp", "#include \"frei0r/instance.h\"\n", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LayerViolations(c.path, c.text).size(), c.problems) << c.path << ": " << c.text;
    }
}

}  // namespace
}  // namespace vantrel::test
