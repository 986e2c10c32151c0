// Kdenlive and Shotcut themselves, started under Xvfb with the generated
// descriptions of the frei0r filter in place, each from folders of its own
// (a private home, data folder and, for Shotcut, a private install tree,
// since Shotcut reads filter folders only beside its program). Each runs a
// few seconds and is then ended; its log says what it made of the files:
//
//   Kdenlive  reads every effects folder at startup and names each file it
//             cannot parse ("Failed to parse file ...") before it builds its
//             effect list; a broken copy of the file shows that the check
//             sees a failure. Opening a project with the effect on a clip,
//             it builds the effect's panel model from the description and
//             logs how many parameters it found.
//   Shotcut   logs each filter folder its metadata loader reads and each
//             filter it adds to the Filters panel ("added filter"); a check
//             folder of the test's own compiles the generated panel there.
//
// Skipped where the editor, xvfb-run or dbus-run-session is missing (the
// editors are not part of the test machine's packages), and in sanitizer
// builds, whose vantrel.so needs runtimes the editors lack.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frei0r/param_map.h"
#include "tests/frei0r/work_dir.h"
#include "tests/support/child_process.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

const fs::path kDescriptions = VANTREL_HOST_DESCRIPTIONS_DIR;

// How long an editor runs before it is ended: both have read their
// descriptions well within it (about 2 s and 0.6 s here).
constexpr double kEditorSeconds = 12.0;

std::string MissingTools(const char* editor) {
    if (std::string(VANTREL_EDITORS_UNAVAILABLE).size() > 0) return VANTREL_EDITORS_UNAVAILABLE;
    if (std::string(editor).empty()) return "the editor is not installed";
    if (std::string(VANTREL_XVFB_RUN).empty()) return "xvfb-run is not installed";
    if (std::string(VANTREL_DBUS_RUN_SESSION).empty()) return "dbus-run-session is not installed";
    return "";
}

// A Kdenlive project: one colour clip on one track, with the effect on it
// (one parameter set, the others left to the description's defaults).
constexpr const char* kProject = R"(<?xml version='1.0' encoding='utf-8'?>
<mlt LC_NUMERIC="C" version="7.12.0" producer="main_bin">
 <profile description="test" width="320" height="240" progressive="1" sample_aspect_num="1"
  sample_aspect_den="1" display_aspect_num="4" display_aspect_den="3" frame_rate_num="25"
  frame_rate_den="1" colorspace="709"/>
 <producer id="producer0" in="0" out="49">
  <property name="length">50</property>
  <property name="resource">red</property>
  <property name="mlt_service">color</property>
  <property name="kdenlive:id">2</property>
 </producer>
 <playlist id="main_bin">
  <property name="kdenlive:docproperties.version">1.04</property>
  <property name="xml_retain">1</property>
  <entry producer="producer0" in="0" out="49"/>
 </playlist>
 <playlist id="playlist0">
  <entry producer="producer0" in="0" out="49">
   <filter id="filter0">
    <property name="mlt_service">frei0r.vantrel</property>
    <property name="kdenlive_id">frei0r.vantrel</property>
    <property name="0">2</property>
   </filter>
  </entry>
 </playlist>
 <tractor id="tractor0">
  <track producer="playlist0"/>
 </tractor>
</mlt>
)";

// Runs program (with args) under Xvfb with a session bus and a private
// home below dir for kEditorSeconds; its merged output.
std::string RunEditor(const fs::path& dir, const std::string& program,
                      std::vector<std::pair<std::string, std::string>> env,
                      const std::vector<std::string>& args = {}) {
    const fs::path home = dir / "home";
    fs::create_directories(home);
    ChildOptions options;
    options.argv = {VANTREL_DBUS_RUN_SESSION, "--", VANTREL_XVFB_RUN, "-a", program};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.mergeStderr = true;
    options.timeLimitSeconds = kEditorSeconds;
    options.tailBytes = 2000;
    env.push_back({"HOME", home.string()});
    env.push_back({"XDG_CONFIG_HOME", (home / "config").string()});
    env.push_back({"XDG_CACHE_HOME", (home / "cache").string()});
    // The runtime folder holds sockets, whose paths must stay short.
    char runtime[] = "/tmp/vantrel-editor-XXXXXX";
    if (::mkdtemp(runtime) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    env.push_back({"XDG_RUNTIME_DIR", runtime});
    // This build's filter first, then the usual places of the others (the
    // path replaces them: with this folder alone, every other frei0r
    // filter would be missing).
    env.push_back({"FREI0R_PATH",
                   std::string(VANTREL_FREI0R_DIR) + ":/usr/lib/frei0r-1:/usr/local/lib/frei0r-1"});
    options.env = env;
    const ChildResult run = RunChild(options);
    std::error_code ec;
    fs::remove_all(runtime, ec);
    std::ofstream(dir / "editor.log", std::ios::binary) << run.out;
    EXPECT_TRUE(run.started) << run.startError;
    // Still running when ended is the expected end; exiting early is not.
    EXPECT_TRUE(run.timedOut) << run.Describe();
    return run.out;
}

TEST(Editors, KdenliveReadsTheEffectDescription) {
    const std::string missing = MissingTools(VANTREL_KDENLIVE);
    if (!missing.empty()) GTEST_SKIP() << missing;
    struct Case {
        const char* name;
        bool broken;
    };
    const fs::path work = WorkDir();
    for (const Case c : {Case{"generated", false}, Case{"broken copy", true}}) {
        SCOPED_TRACE(c.name);
        const fs::path dir = work / (c.broken ? "broken" : "generated");
        const fs::path effects = dir / "data" / "kdenlive" / "effects";
        fs::create_directories(effects);
        const fs::path xml = effects / "frei0r_vantrel.xml";
        fs::copy_file(kDescriptions / "kdenlive" / "frei0r_vantrel.xml", xml);
        if (c.broken) fs::resize_file(xml, fs::file_size(xml) - 12);  // cuts </effect>
        // The generated case also opens a project with the effect on a
        // clip, so that Kdenlive builds the effect's panel model from the
        // description (and logs how many parameters it found).
        std::vector<std::string> args;
        if (!c.broken) {
            const fs::path project = dir / "project.kdenlive";
            std::ofstream(project) << kProject;
            args.push_back(project.string());
        }
        const std::string log =
            RunEditor(dir, VANTREL_KDENLIVE, {{"XDG_DATA_HOME", (dir / "data").string()}}, args);
        EXPECT_NE(log.find("effect_list"), std::string::npos)
            << "Kdenlive did not get to its effect list:\n"
            << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
        const bool failed = log.find("Failed to parse file \"" + xml.string()) != std::string::npos;
        EXPECT_EQ(failed, c.broken);
        EXPECT_EQ(log.find("plugin not available: \"frei0r.vantrel\""), std::string::npos);
        if (!c.broken) {
            const std::string parsed = "\"frei0r.vantrel\" . Number of found parameters " +
                                       std::to_string(frei0r::kFrei0rParamCount) + "\n";
            EXPECT_NE(log.find(parsed), std::string::npos)
                << "Kdenlive did not read the " << frei0r::kFrei0rParamCount << " parameters";
            EXPECT_EQ(log.find("WARNING: Unknown type"), std::string::npos);
        }
    }
}

TEST(Editors, ShotcutAddsTheFilterToItsFiltersPanel) {
    const std::string missing = MissingTools(VANTREL_SHOTCUT);
    if (!missing.empty()) GTEST_SKIP() << missing;
    // Shotcut reads <its program>/../share/shotcut/qml/filters: a private
    // tree with a copy of the program, its own folders linked, and the
    // generated filter folder among its filters.
    const fs::path dir = WorkDir();
    const fs::path program = fs::canonical(VANTREL_SHOTCUT);
    const fs::path share = program.parent_path().parent_path() / "share" / "shotcut";
    const fs::path tree = dir / "tree";
    fs::create_directories(tree / "bin");
    fs::copy_file(program, tree / "bin" / "shotcut");
    const fs::path filters = tree / "share" / "shotcut" / "qml" / "filters";
    fs::create_directories(filters);
    for (const fs::directory_entry& e : fs::directory_iterator(share)) {
        if (e.path().filename() != "qml") {
            fs::create_symlink(e.path(), tree / "share" / "shotcut" / e.path().filename());
        }
    }
    for (const fs::directory_entry& e : fs::directory_iterator(share / "qml")) {
        if (e.path().filename() != "filters") {
            fs::create_symlink(e.path(), tree / "share" / "shotcut" / "qml" / e.path().filename());
        }
    }
    for (const fs::directory_entry& e : fs::directory_iterator(share / "qml" / "filters")) {
        if (e.path().filename() != "vantrel") {
            fs::create_symlink(e.path(), filters / e.path().filename());
        }
    }
    fs::copy(kDescriptions / "shotcut" / "vantrel", filters / "vantrel",
             fs::copy_options::recursive);
    // A folder of this test's own whose metadata compiles the generated
    // panel with Shotcut's engine and imports, and logs the outcome (1:
    // ready, 3: error and why). Shotcut compiles a filter's panel only when
    // the filter is opened.
    fs::create_directories(filters / "zz_vantrel_ui_check");
    std::ofstream(filters / "zz_vantrel_ui_check" / "meta.qml")
        << "import QtQuick 2.0\nimport org.shotcut.qml 1.0\n"
           "Metadata {\n"
           "    type: Metadata.Filter\n"
           "    name: 'Vantrel panel check'\n"
           "    mlt_service: 'frei0r.vantrel'\n"
           "    qml: '../vantrel/ui.qml'\n"
           "    Component.onCompleted: {\n"
           "        var c = Qt.createComponent(Qt.resolvedUrl('../vantrel/ui.qml'));\n"
           "        console.log('vantrel panel status ' + c.status + ' ' + c.errorString());\n"
           "    }\n"
           "}\n";
    const std::string log = RunEditor(dir, (tree / "bin" / "shotcut").string(),
                                      {{"XDG_DATA_HOME", (dir / "data").string()}});
    const std::size_t reading = log.find("reading filter metadata \"vantrel\" \"meta.qml\"");
    ASSERT_NE(reading, std::string::npos) << "Shotcut did not read the filter folder";
    // The next line is the loader's verdict: added, or the QML error.
    const std::size_t end = log.find('\n', log.find('\n', reading) + 1);
    const std::string verdict = log.substr(reading, end - reading);
    EXPECT_NE(verdict.find("added filter \"Vantrel\""), std::string::npos) << verdict;
    const std::size_t panel = log.find("vantrel panel status ");
    ASSERT_NE(panel, std::string::npos) << "the panel check did not run";
    EXPECT_EQ(log.substr(panel, log.find('\n', panel) - panel), "vantrel panel status 1 ");
}

}  // namespace
}  // namespace vantrel::test
