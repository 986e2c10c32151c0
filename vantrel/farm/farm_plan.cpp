/*
 * Stores the plan of a farm render as JSON, reads it back, and names the files of its work folder.
 * WriteFarmPlan and ReadFarmPlan have to agree on keys, value types and the format marker.
 * WriteLine and FirstLine handle one-line text files, while the path helpers only build strings
 * and create nothing. PlanChunks and EncoderThreadsHere work out values of the kind the plan
 * carries.
 */
#include "vantrel/farm/farm_plan.h"

#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "vantrel/common/cli_error.h"
#include "vantrel/common/input_file.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

// Steps through the range by size and cuts the final run at last: 0..9 with size 4 gives 0-3, 4-7
// and 8-9. A range with last below first gives no chunks.
std::vector<FarmChunk> PlanChunks(std::int64_t first, std::int64_t last, std::int64_t size) {
    std::vector<FarmChunk> chunks;
    // With a size of 0 the loop below would not advance.
    size = std::max<std::int64_t>(1, size);
    for (std::int64_t a = first; a <= last; a += size) {
        chunks.push_back(FarmChunk{a, std::min(last, a + size - 1)});
    }
    return chunks;
}

// For example, /r/shot_%04d.png gives /r/.shot__04d.png.farm. The extension stays in, so a.mov and
// a.mp4 in one folder get separate work folders.
std::string FarmWorkFolder(const std::string& absoluteOutput) {
    const fs::path out(absoluteOutput);
    std::string name = out.filename().string();
    // A sequence pattern's number field makes no folder name.
    std::string clean;
    for (char c : name) clean += (c == '%' || c == '#') ? '_' : c;
    return (out.parent_path() / ("." + clean + ".farm")).string();
}

namespace {

// Each chunk becomes a two-number array, first then last, which ReadFarmPlan takes apart by
// position. A field added here needs its read there, with a default if plans lacking it must still
// load.
nlohmann::json ToJson(const FarmPlan& p) {
    nlohmann::json chunks = nlohmann::json::array();
    for (const FarmChunk& c : p.chunks) chunks.push_back({c.first, c.last});
    return {{"format", "vantrel-farm-plan"},
            {"version", 1},
            {"program", p.program},
            {"work", p.work},
            {"input", p.input},
            {"output", p.output},
            {"video", p.video},
            {"presets", p.presets},
            {"sets", p.sets},
            {"plugin", p.plugin},
            {"plate", p.plate},
            {"fps", p.fps},
            {"maxPixels", p.maxPixels},
            {"memory", p.memory},
            {"depth", p.depth},
            {"strict", p.strict},
            {"force", p.force},
            {"encoderThreads", p.encoderThreads},
            {"intermediate", p.intermediate},
            {"tracksFile", p.tracksFile},
            {"rangeFirst", p.rangeFirst},
            {"rangeLast", p.rangeLast},
            {"attempts", p.attempts},
            {"chunks", chunks}};
}

}  // namespace

// The work folder must exist already, since opening a stream creates no directories.
void WriteFarmPlan(const FarmPlan& plan) {
    std::ofstream out(plan.work + "/plan.json", std::ios::binary | std::ios::trunc);
    out << ToJson(plan).dump(2) << "\n";
    // Closing flushes the buffer, so a write error that only appears then, such as a full disk, is
    // still caught by the test below.
    out.close();
    if (!out) throw RenderError(Quoted(plan.work + "/plan.json") + ": cannot be written");
}

FarmPlan ReadFarmPlan(const std::string& work) {
    const std::string name = work + "/plan.json";
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link passes this test and is left to
    // ReadInputFile. A status that cannot be obtained counts as not existing.
    if (!fs::exists(fs::symlink_status(name, ec))) {
        throw InputError(Quoted(name) + ": cannot be read (not a farm work folder?)");
    }
    const std::string text = ReadInputFile(name, Quoted(name), kFarmFileLimit);
    try {
        const nlohmann::json j = nlohmann::json::parse(text);
        // at() throws on an absent key, so a file without these keys is reported as damaged, and
        // one with other values as not a plan.
        if (j.at("format") != "vantrel-farm-plan" || j.at("version") != 1) {
            throw InputError(Quoted(name) + ": not a vantrel farm plan");
        }
        FarmPlan p;
        j.at("program").get_to(p.program);
        j.at("work").get_to(p.work);
        j.at("input").get_to(p.input);
        j.at("output").get_to(p.output);
        j.at("video").get_to(p.video);
        j.at("presets").get_to(p.presets);
        j.at("sets").get_to(p.sets);
        j.at("plugin").get_to(p.plugin);
        p.plate = j.value("plate", std::string());  // plans written before the option had none
        j.at("fps").get_to(p.fps);
        j.at("maxPixels").get_to(p.maxPixels);
        j.at("memory").get_to(p.memory);
        j.at("depth").get_to(p.depth);
        j.at("strict").get_to(p.strict);
        j.at("force").get_to(p.force);
        j.at("encoderThreads").get_to(p.encoderThreads);
        j.at("intermediate").get_to(p.intermediate);
        j.at("tracksFile").get_to(p.tracksFile);
        j.at("rangeFirst").get_to(p.rangeFirst);
        j.at("rangeLast").get_to(p.rangeLast);
        j.at("attempts").get_to(p.attempts);
        for (const auto& c : j.at("chunks")) {
            p.chunks.push_back(FarmChunk{c.at(0).get<std::int64_t>(), c.at(1).get<std::int64_t>()});
        }
        return p;
    } catch (const nlohmann::json::parse_error& e) {
        // This handler has to come before the general one: parse_error derives from
        // nlohmann::json::exception, which would otherwise catch it and lose the byte position.
        throw InputError(Quoted(name) + ": damaged farm plan (not JSON at byte " +
                         std::to_string(e.byte) + ")");
    } catch (const nlohmann::json::exception&) {
        throw InputError(Quoted(name) +
                         ": damaged farm plan (a field is missing or of the "
                         "wrong kind)");
    }
}

std::string FarmStateFile(const std::string& work, const std::string& what) {
    return work + "/state/" + what;
}

std::string FarmLogFile(const std::string& work, const std::string& what) {
    return work + "/logs/" + what + ".log";
}

// Pads to at least three digits: 3 gives chunk-003 and 1000 gives chunk-1000. The name serves both
// the chunk's state file and its folder under chunks/.
std::string ChunkName(std::size_t chunk) {
    char name[32];
    std::snprintf(name, sizeof name, "chunk-%03zu", chunk);
    return name;
}

// A file that cannot be opened and one whose first line is empty give the same result.
std::string FirstLine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (in) std::getline(in, line);
    return line;
}

void WriteLine(const std::string& path, const std::string& line) {
    const std::string temporary = path + ".new";
    {
        // The enclosing block ends the stream's life, so the file is flushed and closed before it
        // is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << line << "\n";
        if (!out) return;  // state lines are advisory; the jobs' codes decide
    }
    // A failed rename is ignored as well; the previous line then stays in place.
    std::error_code ec;
    fs::rename(temporary, path, ec);
}

// Extensions other than mp4 (written without the dot) get the plain core count. For mp4 at 1080
// rows the cap is 1095 / 16 / 2 = 34, so 16 cores give 24 threads and 64 cores give 34 rather than
// 96.
int EncoderThreadsHere(const std::string& extension, int height) {
    cpu_set_t set;
    CPU_ZERO(&set);
    int cores = 1;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = std::max(1, CPU_COUNT(&set));
    if (extension != "mp4") return cores;
    // At least 1, because a height of 16 would otherwise give 0 and std::clamp needs an upper
    // bound no lower than its lower one.
    const int rowsCap = std::max(1, (height + 15) / 16 / 2);
    return std::clamp(cores * 3 / 2, 1, std::min(rowsCap, 128));
}

}  // namespace vantrel::cli
