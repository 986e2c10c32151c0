/*
 * Tells how a farm render stands by putting three sources together: the plan in the work folder,
 * the state lines the jobs leave there, and what squeue still lists. The target is first resolved
 * to a work folder; then the plan and job ids are read, the queue is asked, and each chunk is
 * classed from its own line and its queue entry. The first failure met, in the order analysis,
 * chunks, join, becomes the reported reason, but a join that is done outranks it.
 */
#include "vantrel/farm/farm_status.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "vantrel/common/cli_error.h"
#include "vantrel/common/input_file.h"
#include "vantrel/farm/farm_plan.h"
#include "vantrel/farm/farm_slurm.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

namespace {

// The work folder of a job id (its WorkDir), a work folder, or an output name.
std::string WorkFolderOf(const std::string& target) {
    std::error_code ec;
    // A folder holding plan.json wins before the target is read as a number, so a work folder
    // named 2024 is not mistaken for job 2024.
    if (fs::exists(fs::path(target) / "plan.json", ec)) return fs::absolute(target).string();
    // The underscore admits an array task such as 4711_3 as well as a plain job id.
    const bool number =
        !target.empty() && target.find_first_not_of("0123456789_") == std::string::npos;
    if (number) {
        const ProgramRun run = RunProgram({"scontrol", "show", "job", target});
        const std::size_t at = run.out.find("WorkDir=");
        if (run.code == 0 && at != std::string::npos) {
            // 8 is the length of "WorkDir=". The value runs to the next blank or newline; if
            // neither follows, substr takes the rest of the output.
            const std::size_t from = at + 8;
            const std::string work =
                run.out.substr(from, run.out.find_first_of(" \n", from) - from);
            if (fs::exists(fs::path(work) / "plan.json", ec)) return work;
        }
        // A number that leads to no plan stops here and is not tried as an output name.
        throw InputError("job " + target +
                         ": Slurm does not know it (any more) or it is no farm render; name its "
                         "work folder or output instead");
    }
    // Submit derives the folder from the output made absolute and normal in the same way, so
    // a/../b.mov and b.mov lead to one work folder.
    const std::string work = FarmWorkFolder(fs::absolute(target).lexically_normal().string());
    if (fs::exists(fs::path(work) / "plan.json", ec)) return work;
    throw InputError(Quoted(target) + ": no farm render found (no " + Quoted(work) + ")");
}

// Slurm's state of each task of the array still in its queue, by task.
std::map<int, std::string> QueuedTasks(const std::string& arrayJob) {
    std::map<int, std::string> tasks;
    if (arrayJob.empty()) return tasks;
    // -r prints one line per array task; without it pending tasks are folded into one line with a
    // range, which the digit check below would drop. -h leaves out the header, so each line is an
    // index and a state, such as "3 RUNNING".
    const ProgramRun run = RunProgram({"squeue", "-h", "-r", "-j", arrayJob, "-o", "%K %T"});
    if (run.code != 0) return tasks;
    std::istringstream lines(run.out);
    std::string task, state;
    while (lines >> task >> state) {
        if (task.find_first_not_of("0123456789") == std::string::npos)
            tasks[std::stoi(task)] = state;
    }
    return tasks;
}

bool Queued(const std::string& job) {
    if (job.empty()) return false;
    const ProgramRun run = RunProgram({"squeue", "-h", "-j", job, "-o", "%T"});
    // A job that has left the queue gives either an error or no line, and both count as not
    // queued.
    return run.code == 0 && !run.out.empty();
}

bool StartsWith(const std::string& text, const std::string& head) {
    // rfind with position 0 can match only at the very start, so the rest of the text is not
    // searched.
    return text.rfind(head, 0) == 0;
}

// jobs.json: the job ids submit recorded ("analysis", "chunks", "join",
// each a string); an empty list before submit has written it. Anything
// else is refused in one line naming the file.
nlohmann::json ReadJobIds(const std::string& work) {
    const std::string name = work + "/jobs.json";
    std::error_code ec;
    // symlink_status does not follow links, so a dangling jobs.json link counts as present and
    // goes on to the read instead of passing for "not written yet".
    if (!fs::exists(fs::symlink_status(name, ec))) return nlohmann::json::object();
    const std::string text = ReadInputFile(name, Quoted(name), kFarmFileLimit);
    // With exceptions off, a syntax error comes back as a discarded value, which the next line
    // turns into an InputError.
    const nlohmann::json jobs = nlohmann::json::parse(text, nullptr, false);
    if (jobs.is_discarded()) throw InputError(Quoted(name) + ": damaged job list (not JSON)");
    if (!jobs.is_object()) throw InputError(Quoted(name) + ": damaged job list (not an object)");
    // The types are checked here because value() with a string default throws the JSON library's
    // own exception when the key holds, say, a number. A missing key is fine: the caller's default
    // stands in.
    for (const char* key : {"analysis", "chunks", "join"}) {
        const auto it = jobs.find(key);
        if (it != jobs.end() && !it->is_string()) {
            throw InputError(Quoted(name) + ": damaged job list (\"" + key + "\" is not a job id)");
        }
    }
    return jobs;
}

}  // namespace

int RunFarmStatus(const std::string& target) {
    const std::string work = WorkFolderOf(target);
    const FarmPlan plan = ReadFarmPlan(work);
    const nlohmann::json jobs = ReadJobIds(work);
    const std::string arrayJob = jobs.value("chunks", "");
    // The queue is asked before the state lines are read, so a task that finishes in between is
    // still counted by its done line.
    const std::map<int, std::string> queued = QueuedTasks(arrayJob);
    const std::string join = FirstLine(FarmStateFile(work, "join"));
    std::printf("%s -> %s (work folder %s)\n", PrintableText(plan.input).c_str(),
                PrintableText(plan.output).c_str(), PrintableText(work).c_str());
    std::string failure;
    if (!plan.tracksFile.empty()) {
        const std::string analysis = FirstLine(FarmStateFile(work, "analysis"));
        std::printf("analysis (job %s): %s\n", jobs.value("analysis", "?").c_str(),
                    analysis.empty() ? "waiting" : analysis.c_str());
        if (StartsWith(analysis, "failed")) failure = "the analysis " + analysis;
    }
    int done = 0, running = 0, failed = 0, waiting = 0;
    for (std::size_t k = 0; k < plan.chunks.size(); ++k) {
        const FarmChunk c = plan.chunks[k];
        const std::string line = FirstLine(FarmStateFile(work, ChunkName(k)));
        const auto q = queued.find(static_cast<int>(k));
        const bool inQueue = q != queued.end();
        std::string shown;
        // The state line is tested before the queue, since Slurm can list a task for a moment
        // after its work is finished.
        if (StartsWith(line, "done")) {
            ++done;
            shown = line;
        } else if (inQueue && q->second == "RUNNING") {
            ++running;
            shown = line.empty() ? "running" : line;
        } else if (inQueue) {
            ++waiting;
            // Any queue state but RUNNING lands here, with the line of an earlier try if there is
            // one, as in "waiting (PENDING); last ...".
            shown = "waiting (" + q->second + ")" + (line.empty() ? "" : "; last " + line);
        } else if (line.empty() && join.empty() && Queued(jobs.value("join", ""))) {
            ++waiting;
            shown = "waiting";
        } else {
            // Out of the queue without finishing: every try is spent.
            ++failed;
            const std::string why = line.empty() ? std::string("never started") : line;
            shown = "failed (" + why + ")";
            // Only the first failed chunk supplies the reason and log name; later ones are counted
            // and printed in their own rows.
            if (failure.empty()) {
                failure = ChunkName(k) + " (frames " + std::to_string(c.first) + "-" +
                          std::to_string(c.last) + "): " + why + " (log " +
                          FarmLogFile(work, ChunkName(k)) + ")";
            }
        }
        std::printf("%s frames %lld-%lld: %s\n", ChunkName(k).c_str(),
                    static_cast<long long>(c.first), static_cast<long long>(c.last), shown.c_str());
    }
    std::printf("chunks (job %s): %d done, %d running, %d waiting, %d failed\n", arrayJob.c_str(),
                done, running, waiting, failed);
    std::printf("join (job %s): %s\n", jobs.value("join", "?").c_str(),
                join.empty() ? "waiting" : join.c_str());
    if (StartsWith(join, "done")) {
        std::printf("complete: %s\n", PrintableText(plan.output).c_str());
        return kExitOk;
    }
    // The join's own failure is named only when no analysis or chunk failure was found before it,
    // as those come earlier in the job graph.
    if (StartsWith(join, "failed") && failure.empty()) failure = "the join " + join;
    if (!failure.empty()) {
        std::printf("failed: %s; no output written to %s\n", PrintableText(failure).c_str(),
                    PrintableText(plan.output).c_str());
        return kExitRenderFailed;
    }
    std::printf("under way\n");
    return kExitOk;
}

}  // namespace vantrel::cli
