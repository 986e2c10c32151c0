// --memory, once for every command that takes it: the amount as written,
// the default share, and the figures every command's budget starts from.
//
// The limit is --memory (default: half the physical memory, or of the
// cgroup's limit where that is lower). Each command counts what it holds
// against it: render its frames (render/memory_budget.h), the detection
// pass of track, blobs, mattes and export its frames and the track states
// it keeps, and every command a track file it reads (the file's text, its
// states and its lines: kTrackFileCopies times its size).
#pragma once

#include <cstdint>
#include <string>

namespace CLI {
class App;
}

namespace vantrel::cli {

// "4G", "512M", "1.5GB", "300000000": bytes. Throws InputError.
std::int64_t ParseMemory(const std::string& text);

// Half the physical memory, or of the cgroup's memory limit when lower.
std::int64_t DefaultMemoryLimit();

// The limit in force: `given` (--memory in bytes) or, when 0, the default.
std::int64_t MemoryLimit(std::int64_t given);

// 1.5 GB as "1.5 GB".
std::string BytesText(std::int64_t bytes);

// Measured (docs/reliability.md, "Memory"): the program with its libraries
// and the plug-in loaded, before any frame.
inline constexpr std::int64_t kProgramBytes = std::int64_t{256} << 20;

// A track file in memory: its text, the states read from it and the lines
// handed to the plug-in, each about the size of the file.
inline constexpr int kTrackFileCopies = 3;

// Throws InputError when `need` bytes (the program included) are more
// than `limit`: "WHAT needs about N of memory, more than the limit of L
// (--memory)".
void CheckMemoryFits(std::int64_t need, std::int64_t limit, const std::string& what);

// --memory LIMIT, with this command's help text.
void AddMemoryOption(CLI::App* command, std::string& memory, const std::string& help);

}  // namespace vantrel::cli
