// Writes the bundle's icon: a 128 x 128 RGBA PNG of a HUD box with corner
// brackets around a bright blob, drawn here and stored without compression
// (deflate's stored blocks), so the build needs no image library.
//
// Usage: vantrel_ofx_icon <path.png>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Bitwise CRC-32, low bit first. The result comes back without the final inversion, so it can be
// passed in again as crc to continue over more bytes; Chunk does the inversion.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0xFFFFFFFFu) {
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

// Highest byte first, the order PNG uses: 128 becomes 0, 0, 0, 128.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void Chunk(std::vector<std::uint8_t>& out, const char* type,
           const std::vector<std::uint8_t>& data) {
    // The length counts the data alone, while the checksum covers the four type letters and the
    // data, hence the joined body.
    Put32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, Crc32(body.data(), body.size()) ^ 0xFFFFFFFFu);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantrel_ofx_icon <path.png>\n");
        return 2;
    }
    constexpr int kSize = 128;
    std::vector<std::uint8_t> raw;  // filter byte 0, then RGBA rows
    for (int y = 0; y < kSize; ++y) {
        raw.push_back(0);
        for (int x = 0; x < kSize; ++x) {
            const float dx = static_cast<float>(x) - 64.0f;
            const float dy = static_cast<float>(y) - 64.0f;
            // Falls from 1 at the centre towards 0, so the sums below stay within a byte: red
            // peaks at 20 + 235 = 255.
            const float blob = std::exp(-(dx * dx + dy * dy) / 500.0f);
            std::uint8_t r = static_cast<std::uint8_t>(20 + 235 * blob);
            std::uint8_t g = static_cast<std::uint8_t>(24 + 200 * blob);
            std::uint8_t b = static_cast<std::uint8_t>(32 + 60 * blob);
            const bool edgeX = x >= 16 && x < 112 && (y == 16 || y == 17 || y == 110 || y == 111);
            const bool edgeY = y >= 16 && y < 112 && (x == 16 || x == 17 || x == 110 || x == 111);
            // Keeps the ends of the two-pixel frame, 16 to 39 and 88 to 111 on both axes, which
            // leaves four brackets.
            const bool corner = (x < 40 || x >= 88) && (y < 40 || y >= 88);
            if ((edgeX || edgeY) && corner) r = 0, g = 255, b = 128;
            if ((x == 64 && y > 56 && y < 72) || (y == 64 && x > 56 && x < 72)) r = g = b = 0;
            raw.insert(raw.end(), {r, g, b, 255});
        }
    }
    // zlib stream of stored blocks.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    for (std::size_t at = 0; at < raw.size();) {
        // A stored block's length is 16 bits. The 128 rows of 513 bytes make 65664, so this writes
        // blocks of 65535 and 129 bytes, the second with the final flag set.
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        // Length, then its complement, low byte first: 129 is written as 81 00 7E FF in hex.
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    // Adler-32 over the uncompressed rows, without the block headers; unlike the block lengths it
    // is stored high byte first.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521u;
        b = (b + a) % 65521u;
    }
    Put32(z, (b << 16) | a);
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    Put32(header, kSize);
    Put32(header, kSize);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) return 1;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose runs first, so the file is closed even after a short write, and a failure to flush
    // also gives exit code 1.
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
