// Files the program reads whole (track files, presets, a farm's plan and
// job list): checked to be regular files before a byte is read, and read
// only up to a size limit stated per kind of file.
//
// The file is opened with O_NONBLOCK and checked through that descriptor
// (fstat), so a FIFO or a device under the name never blocks the open and
// a file swapped in after a name check is still caught. A file longer than
// its limit is refused before it is read, and reading stops at the limit
// should it grow meanwhile, so /dev/zero under a regular file's name cannot
// grow the program either.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel::cli {

// Size limits, by kind of file.
inline constexpr std::int64_t kPresetFileLimit = std::int64_t{1} << 20;  // 1 MiB
inline constexpr std::int64_t kFarmFileLimit = std::int64_t{16} << 20;   // plan.json, jobs.json
inline constexpr std::int64_t kTrackFileLimit = std::int64_t{4} << 30;   // 4 GiB; also the budget
inline constexpr std::int64_t kFirstBytesLimit = 64;                     // a file's first bytes

// Opens path for reading after checking that it is a regular file; returns
// the descriptor (close-on-exec, blocking again) and its size. Throws
// InputError naming `what` (e.g. "--tracks \"t.json\"") when the name does
// not exist, is a folder, a FIFO, a socket or a device, cannot be opened,
// or is longer than `limit` bytes.
int OpenInputFile(const std::string& path, const std::string& what, std::int64_t limit,
                  std::int64_t& size);

// The whole file (see OpenInputFile); throws InputError as it does, and
// when reading fails.
std::string ReadInputFile(const std::string& path, const std::string& what, std::int64_t limit);

// Up to `bytes` first bytes of a regular file; "" for anything else or a
// file that cannot be read (never blocks).
std::string FirstBytesOf(const std::string& path, std::size_t bytes);

}  // namespace vantrel::cli
