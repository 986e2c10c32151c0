#include "plugin/pipl.h"

#include <cstring>

#include "plugin/identity.h"

namespace vantrel {

namespace {

constexpr std::uint32_t kVendor = FourCharCode("8BIM");
constexpr std::uint32_t kPropertyCount = 12;

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFFu));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFFu));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutU16(out, v & 0xFFFFu);
    PutU16(out, v >> 16);
}

void PadTo4(std::vector<std::uint8_t>& data) {
    while (data.size() % 4 != 0) data.push_back(0);
}

// One property. The length field counts the data as given; the padding that
// follows it is not counted unless the caller already added it.
void PutProperty(std::vector<std::uint8_t>& out, const char (&key)[5],
                 std::vector<std::uint8_t> data) {
    PutU32(out, kVendor);
    PutU32(out, FourCharCode(key));
    PutU32(out, 0);  // property number
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    PadTo4(data);  // padding of the data itself; the resource header is 10 bytes
    out.insert(out.end(), data.begin(), data.end());
}

std::vector<std::uint8_t> U32Data(std::uint32_t v) {
    std::vector<std::uint8_t> d;
    PutU32(d, v);
    return d;
}

std::vector<std::uint8_t> TwoU16Data(std::uint32_t first, std::uint32_t second) {
    std::vector<std::uint8_t> d;
    PutU16(d, first);
    PutU16(d, second);
    return d;
}

// Length byte and characters; the length field includes the padding.
std::vector<std::uint8_t> PascalStringData(const char* s) {
    const std::size_t n = std::strlen(s);
    std::vector<std::uint8_t> d(1 + n, 0);
    d[0] = static_cast<std::uint8_t>(n);
    if (n != 0) std::memcpy(d.data() + 1, s, n);
    PadTo4(d);
    return d;
}

// Characters and terminating zero; the length field includes the padding.
std::vector<std::uint8_t> CStringData(const char* s) {
    const std::size_t n = std::strlen(s);
    std::vector<std::uint8_t> d(n + 1, 0);
    if (n != 0) std::memcpy(d.data(), s, n);
    PadTo4(d);
    return d;
}

}  // namespace

std::vector<std::uint8_t> BuildPiplResource() {
    std::vector<std::uint8_t> out;
    PutU16(out, 1);
    PutU32(out, 0);
    PutU32(out, kPropertyCount);

    PutProperty(out, "kind", U32Data(kEffectKind));
    PutProperty(out, "name", PascalStringData(kEffectName));
    PutProperty(out, "catg", PascalStringData(kEffectCategory));
    PutProperty(out, "8664", CStringData(kEffectEntryPoint));
    PutProperty(out, "ePVR", TwoU16Data(2, 0));
    PutProperty(out, "eSVR",
                TwoU16Data(static_cast<std::uint32_t>(kApiVersionMajor),
                           static_cast<std::uint32_t>(kApiVersionMinor)));
    PutProperty(out, "eVER", U32Data(kEffectVersion));
    std::vector<std::uint8_t> infoFlags;
    PutU16(infoFlags, 0);
    PutProperty(out, "eINF", infoFlags);  // length 2, two zero bytes of padding after it
    PutProperty(out, "eGLO", U32Data(static_cast<std::uint32_t>(kGlobalOutFlags)));
    PutProperty(out, "eGL2", U32Data(static_cast<std::uint32_t>(kGlobalOutFlags2)));
    PutProperty(out, "eMNA", PascalStringData(kEffectMatchName));
    PutProperty(out, "aeFL", U32Data(0));
    return out;
}

}  // namespace vantrel
