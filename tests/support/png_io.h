// PNG reading and writing of 8-bit alpha-red-green-blue frames, for tests
// and tools only (libpng). The effect itself never touches files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/frame_types.h"

namespace vantrel::test {

// Writes frame as an 8-bit RGBA PNG. Returns false on any failure.
bool WritePng(const std::string& path, const FrameBuffer& frame);

// Reads a PNG into packed alpha-red-green-blue pixels (row bytes = width * 4).
bool ReadPng(const std::string& path, std::vector<std::uint8_t>& argb, int& width, int& height);

}  // namespace vantrel::test
