/*
 * Keeps the process-wide pixel limit in one atomic and compares declared picture sizes with it.
 * ParseMaxPixels turns the option text into a number but stores nothing; the caller passes the
 * result to SetMaxPixels. CheckDeclaredSize reads the limit afresh on each call, so a limit set
 * later does not reach pictures already checked.
 */
#include "vantrel/media/input_limits.h"

#include <atomic>
#include <cctype>
#include <cstdlib>

#include "vantrel/common/cli_error.h"

namespace vantrel::cli {

namespace {

std::atomic<std::int64_t> g_maxPixels{kDefaultMaxPixels};

// 268435456 as "268,435,456".
std::string Grouped(std::int64_t value) {
    std::string digits = std::to_string(value), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: for 16384
        // that is at i = 2, giving "16,384".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

bool ParseCount(const std::string& text, std::int64_t& value) {
    // Fifteen digits stay far inside 64 bits, so strtoll cannot overflow. A sign, a space or a
    // zero count is refused as well.
    if (text.empty() || text.size() > 15) return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    value = std::strtoll(text.c_str(), nullptr, 10);
    return value > 0;
}

}  // namespace

void SetMaxPixels(std::int64_t pixels) {
    g_maxPixels.store(pixels);
}

std::int64_t MaxPixels() {
    return g_maxPixels.load();
}

void CheckDeclaredSize(const std::string& file, std::int64_t width, std::int64_t height) {
    const std::int64_t limit = MaxPixels();
    // Each side is below 2^31, so the product cannot overflow.
    if (width > 0 && height > 0 && width < (std::int64_t{1} << 31) &&
        height < (std::int64_t{1} << 31) && width * height <= limit) {
        return;
    }
    throw InputError(Quoted(file) + ": declares a picture of " + std::to_string(width) + "x" +
                     std::to_string(height) + " pixels, above the limit of " + Grouped(limit) +
                     " pixels (--max-pixels)");
}

std::int64_t ParseMaxPixels(const std::string& text) {
    const std::size_t x = text.find_first_of("xX");
    std::int64_t value = 0;
    if (x == std::string::npos) {
        if (ParseCount(text, value)) return value;
    } else {
        std::int64_t w = 0, h = 0;
        // Both sides must parse, so "16384x" fails on its empty half. With each side below 2^31,
        // the product stays below 2^62.
        if (ParseCount(text.substr(0, x), w) && ParseCount(text.substr(x + 1), h) &&
            w < (std::int64_t{1} << 31) && h < (std::int64_t{1} << 31)) {
            return w * h;
        }
    }
    throw InputError("--max-pixels " + Quoted(text) +
                     ": write a pixel count (268435456) or a size (16384x16384)");
}

}  // namespace vantrel::cli
