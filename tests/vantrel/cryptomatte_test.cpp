// The Cryptomatte pieces of the mattes command: the hash, the float ids,
// the metadata key and manifest, and the mattes made from a label map.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "vantrel/analysis/cryptomatte.h"
#include "vantrel/analysis/mattes.h"
#include "vantrel/analysis/murmur_hash3.h"

namespace vantrel::cli {
namespace {

struct HashCase {
    std::string data;
    std::uint32_t seed;
    std::uint32_t hash;
};

// Published MurmurHash3_x86_32 values: every tail length, byte order,
// unsigned arithmetic and the seed's part in it.
TEST(MurmurHash3, PublishedValues) {
    const HashCase cases[] = {
        {"", 0, 0u},
        {"", 1, 0x514E28B7u},
        {"", 0xffffffffu, 0x81F16F39u},
        {std::string("\xff\xff\xff\xff", 4), 0, 0x76293B50u},
        {"\x21\x43\x65\x87", 0, 0xF55B516Bu},
        {"\x21\x43\x65\x87", 0x5082EDEEu, 0x2362F9DEu},
        {"\x21\x43\x65", 0, 0x7E4A8634u},
        {"\x21\x43", 0, 0xA0F7B07Au},
        {"\x21", 0, 0x72661CF4u},
        {std::string(4, '\0'), 0, 0x2362F9DEu},
        {std::string(3, '\0'), 0, 0x85F0B427u},
        {std::string(2, '\0'), 0, 0x30F4C306u},
        {std::string(1, '\0'), 0, 0x514E28B7u},
        {"Hello, world!", 0x9747b28cu, 0x24884CBAu},
        {"The quick brown fox jumps over the lazy dog", 0x9747b28cu, 0x2FA826CDu},
    };
    for (const HashCase& c : cases) {
        EXPECT_EQ(MurmurHash3_32(c.data, c.seed), c.hash) << c.data.size() << " bytes";
    }
}

std::uint32_t Bits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Ids keep the hash's bits but for an exponent clamped to 1..254: never
// zero, denormal, infinite or NaN, and the sign is kept.
TEST(Cryptomatte, IdsAreAlwaysNormalFloats) {
    const struct {
        std::uint32_t hash, bits;
    } cases[] = {
        {0x00000000u, 0x00800000u},  // exponent 0 (zero) becomes 1
        {0x007fffffu, 0x00ffffffu},  // a denormal becomes normal, mantissa kept
        {0x80000001u, 0x80800001u},  // negative: sign kept
        {0x7f800000u, 0x7f000000u},  // infinity: exponent 255 becomes 254
        {0xffc00001u, 0xff400001u},  // a NaN
        {0x3f800000u, 0x3f800000u},  // an ordinary exponent stays
    };
    for (const auto& c : cases) {
        const float id = MatteIdOfHash(c.hash);
        EXPECT_EQ(Bits(id), c.bits) << std::hex << c.hash;
        EXPECT_TRUE(std::isnormal(id));
    }
}

// The Cryptomatte format's own example manifest values, the key of our
// layer, and the manifest's JSON.
TEST(Cryptomatte, ManifestKeyAndNames) {
    EXPECT_EQ(MatteIdHex(MatteIdOfName("bunny")), "13851a76");
    EXPECT_EQ(MatteIdHex(MatteIdOfName("default")), "42c9679f");
    EXPECT_EQ(MatteIdHex(MatteIdOfName("bunny_porcelain_mat")), "b24b26d4");
    EXPECT_EQ(MatteLayerKey("CryptoObject"), "3ae39a5");  // MurmurHash3_32 3ae39a58
    EXPECT_EQ(MatteManifest({}), "{}");
    EXPECT_EQ(MatteManifest(
                  {{"track00", MatteIdOfName("track00")}, {"track01", MatteIdOfName("track01")}}),
              "{\"track00\":\"4519fb2e\",\"track01\":\"ddb4161a\"}");
    // The name every export gives the track: two digits or more, from the
    // id alone.
    const std::pair<int, const char*> names[] = {
        {0, "track00"}, {5, "track05"}, {99, "track99"}, {100, "track100"}, {1000, "track1000"}};
    for (const auto& [id, name] : names) EXPECT_EQ(TrackMatteName(id), name);
}

// Coarse cells cover their pixels, the last narrower column and row
// included; labels of blobs not shown (tentative tracks) and lost blobs'
// boxes cover nothing; objects are listed by track id.
TEST(Cryptomatte, MattesFollowTheCellsAtFrameResolution) {
    DetectionResult d;
    d.mapScale = 3;
    d.mapWidth = 3;  // a 7 x 5 frame: the last column holds 1 pixel, the last row 2
    d.mapHeight = 2;
    d.labelMap = {2, 0, 5,   //
                  0, 9, 5};  //
    Blob shownLater;
    shownLater.id = 4;
    shownLater.label = 5;
    Blob shownFirst;
    shownFirst.id = 1;
    shownFirst.label = 2;
    Blob lost;
    lost.id = 0;
    lost.label = -1;
    lost.lost = 1;
    d.blobs = {shownLater, shownFirst, lost};  // label 9: no shown blob

    const MatteFrame frame = MatteFrameOf(d, 7, 5);
    ASSERT_EQ(frame.objects.size(), 2u);
    EXPECT_EQ(frame.objects[0].name, "track01");
    EXPECT_EQ(frame.objects[1].name, "track04");
    EXPECT_EQ(Bits(frame.objects[1].id), Bits(MatteIdOfName("track04")));
    const std::vector<std::int32_t> want = {0,  0,  0,  -1, -1, -1, 1,   //
                                            0,  0,  0,  -1, -1, -1, 1,   //
                                            0,  0,  0,  -1, -1, -1, 1,   //
                                            -1, -1, -1, -1, -1, -1, 1,   //
                                            -1, -1, -1, -1, -1, -1, 1};  //
    EXPECT_EQ(frame.owner, want);
}

}  // namespace
}  // namespace vantrel::cli
