// Fixed scenes rendered through the OpenFX bundle by the raw host: the
// Linux build writes them to a file, the Windows build renders them under
// Wine and compares (the Linux renders themselves are checked against
// `vantrel render` by the bundle tests).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::test::ofxhost {

// Renders every scene with the binary at `binaryPath`; "" on success, else
// what failed. renders[i] holds scene i's output images one after another.
std::string RenderOfxScenes(const std::string& binaryPath,
                            std::vector<std::vector<std::uint8_t>>& renders);

// The renders as a file: a count, then each render's size and bytes.
bool WriteRenders(const std::string& path, const std::vector<std::vector<std::uint8_t>>& renders);
bool ReadRenders(const std::string& path, std::vector<std::vector<std::uint8_t>>& renders);

}  // namespace vantrel::test::ofxhost
