// The files the frei0r filter reads by name (the Track File, the Clean
// Plate): opened only when they are regular files, with O_NONBLOCK so
// that a FIFO never blocks the host in open(), checked through the opened
// descriptor (fstat), and read only up to a size limit, so that /dev/zero
// or a file that keeps growing cannot grow the host. A name that fails is
// taken as no file, as any unreadable Track File or Clean Plate is.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vantrel::frei0r {

// Size limits, by kind of file.
inline constexpr std::int64_t kTrackFileBytes = std::int64_t{1} << 30;    // 1 GiB
inline constexpr std::int64_t kPlateFileBytes = std::int64_t{256} << 20;  // 256 MiB

// The regular file at path opened for reading, or null (not a regular
// file, cannot be opened, longer than limit bytes).
std::FILE* OpenRegularFile(const std::string& path, std::int64_t limit);

// The whole regular file at path; false when OpenRegularFile refuses it,
// a read fails or it grows past limit while it is read.
bool ReadRegularFile(const std::string& path, std::int64_t limit, std::string& text);

}  // namespace vantrel::frei0r
