/*
 * Parses, prints and checks amounts of memory. A limit comes from ParseMemory or, when none was
 * given, from DefaultMemoryLimit, and CheckMemoryFits compares a need with it. Units are powers of
 * 1024 throughout, although the text says MB and GB.
 */
#include "vantrel/common/memory_limit.h"

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <CLI/CLI.hpp>

#include "vantrel/common/cli_error.h"

namespace vantrel::cli {

std::string BytesText(std::int64_t bytes) {
    char text[32];
    if (bytes >= (std::int64_t{1} << 30)) {
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / (1 << 30));
    } else {
        // The shift drops the fraction: 1.5 MiB prints as "1 MB".
        std::snprintf(text, sizeof text, "%lld MB", static_cast<long long>(bytes >> 20));
    }
    return text;
}

std::int64_t ParseMemory(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    std::string unit(end ? end : "");
    for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // "1.5GB" leaves the unit "GB", which becomes "G" and gives 1.5 * 2^30 = 1610612736 bytes. A
    // lone "B" is kept.
    if (unit.size() == 2 && unit[1] == 'B') unit.pop_back();
    double scale = 0.0;
    if (unit.empty() || unit == "B") scale = 1.0;
    if (unit == "K") scale = 1024.0;
    if (unit == "M") scale = 1024.0 * 1024.0;
    if (unit == "G") scale = 1024.0 * 1024.0 * 1024.0;
    if (unit == "T") scale = 1024.0 * 1024.0 * 1024.0 * 1024.0;
    const double bytes = value * scale;
    // A scale still at 0 marks an unknown unit. The upper bound lies below the largest int64 value
    // (about 9.22e18), so the cast at the end cannot overflow.
    if (end == text.c_str() || scale == 0.0 || !std::isfinite(bytes) || bytes < (1 << 20) ||
        bytes > 9.0e18) {
        throw InputError("--memory " + Quoted(text) +
                         ": write an amount of memory of at least 1M, such as 4G or 512M");
    }
    return static_cast<std::int64_t>(bytes);
}

std::int64_t DefaultMemoryLimit() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    std::int64_t physical = pages > 0 && pageSize > 0 ? static_cast<std::int64_t>(pages) * pageSize
                                                      : std::int64_t{4} << 30;
    std::ifstream cgroup("/sys/fs/cgroup/memory.max");
    std::string line;
    // The word max means that the group has no limit. With 16 GiB of physical memory and a group
    // limit of 6 GiB, the result is 3 GiB.
    if (cgroup >> line && line != "max") {
        const long long limit = std::atoll(line.c_str());
        if (limit > 0 && limit < physical) physical = limit;
    }
    return physical / 2;
}

std::int64_t MemoryLimit(std::int64_t given) {
    return given > 0 ? given : DefaultMemoryLimit();
}

void CheckMemoryFits(std::int64_t need, std::int64_t limit, const std::string& what) {
    // A need exactly equal to the limit passes.
    if (need > limit) {
        throw InputError(what + " needs about " + BytesText(need) +
                         " of memory, more than the limit of " + BytesText(limit) + " (--memory)");
    }
}

void AddMemoryOption(CLI::App* command, std::string& memory, const std::string& help) {
    command->add_option("--memory", memory, help)->type_name("LIMIT");
}

}  // namespace vantrel::cli
