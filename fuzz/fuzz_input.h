// Turns a fuzzer's byte string into values: a cursor that never reads past
// the end (missing bytes read as 0), with helpers that produce both wild
// values (raw float bits: NaN, infinities, huge numbers) and ordinary ones.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace vantrel::fuzz {

struct FuzzInput {
    const std::uint8_t* data = nullptr;  // bytes left
    std::size_t size = 0;                // number of bytes left

    std::uint8_t Byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
    std::uint32_t U32() {
        return static_cast<std::uint32_t>(U16()) | (static_cast<std::uint32_t>(U16()) << 16);
    }
    bool Bool() { return (Byte() & 1) != 0; }

    // One selector byte: 1 in 8 raw bits (any float at all), otherwise a
    // value of about -512..512 in 1/64 steps.
    float Float() {
        const std::uint8_t selector = Byte();
        if ((selector & 7) == 0) {
            const std::uint32_t bits = U32();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        return static_cast<float>(static_cast<std::int16_t>(U16())) / 64.0f;
    }
    // 1 in 8 any 32-bit value, otherwise -16..239 (covers every popup choice
    // and the ones just outside).
    std::int32_t Int() {
        const std::uint8_t selector = Byte();
        if ((selector & 7) == 0) return static_cast<std::int32_t>(U32());
        return static_cast<std::int32_t>(Byte()) - 16;
    }
};

// Text inputs with long runs: the byte 0x01 followed by two bytes n and a
// byte c writes c 16 * n times, so a short corpus entry can stand for a
// deep or long document. Stops before the text would pass limit bytes.
inline constexpr char kRepeat = '\x01';

inline std::string ExpandRepeats(const std::uint8_t* data, std::size_t size, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == kRepeat && i + 3 < size) {
            const std::size_t count = ((std::size_t{data[i + 1]} << 8) | data[i + 2]) * 16;
            if (out.size() + count > limit) break;
            out.append(count, static_cast<char>(data[i + 3]));
            i += 3;
        } else {
            out += static_cast<char>(data[i]);
        }
    }
    return out;
}

}  // namespace vantrel::fuzz
