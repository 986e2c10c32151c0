#include "vantrel/analysis/cryptomatte.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include <nlohmann/json.hpp>

#include "vantrel/analysis/murmur_hash3.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/common/output_file.h"

namespace vantrel::cli {

namespace {

std::uint32_t BitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::string Hex(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text.empty() ? "unknown error" : text;
}

// The preview's green and blue: the id's low bits as fractions.
float PreviewGreen(float id) {
    return static_cast<float>(BitsOf(id) << 8) / 4294967295.0f;
}
float PreviewBlue(float id) {
    return static_cast<float>(BitsOf(id) << 16) / 4294967295.0f;
}

constexpr int kPreviewChannels = 3;
constexpr int kRankChannels = kMatteRanks * 2;

}  // namespace

float MatteIdOfHash(std::uint32_t hash) {
    const std::uint32_t exponent = std::clamp<std::uint32_t>((hash >> 23) & 0xffu, 1u, 254u);
    const std::uint32_t bits = (hash & 0x807fffffu) | (exponent << 23);
    float id = 0.0f;
    std::memcpy(&id, &bits, sizeof id);
    return id;
}

float MatteIdOfName(const std::string& name) {
    return MatteIdOfHash(MurmurHash3_32(name, 0));
}

std::string MatteIdHex(float id) {
    return Hex(BitsOf(id));
}

std::string MatteLayerKey(const std::string& layer) {
    return Hex(MurmurHash3_32(layer, 0)).substr(0, 7);
}

std::string MatteManifest(const std::vector<MatteObject>& objects) {
    nlohmann::ordered_json manifest = nlohmann::ordered_json::object();
    for (const MatteObject& object : objects) manifest[object.name] = MatteIdHex(object.id);
    return manifest.dump();
}

void WriteMatteFile(PendingFile& file, const MatteFrame& frame, bool preview) {
    const std::string failed = Quoted(file.FinalPath()) + ": cannot write matte image: ";
    auto out = OIIO::ImageOutput::create("openexr");
    if (!out) throw RenderError(failed + "OpenImageIO has no OpenEXR writer");

    // The ranks first, then the preview: channel k of a pixel is the k-th
    // name of the list.
    const int channels = kRankChannels + (preview ? kPreviewChannels : 0);
    OIIO::ImageSpec spec(frame.width, frame.height, channels, OIIO::TypeDesc::FLOAT);
    const std::string layer = kMatteLayer;
    spec.channelnames.clear();
    for (int group = 0; group < kMatteRanks / 2; ++group) {
        char number[8];
        std::snprintf(number, sizeof number, "%02d", group);
        for (const char* channel : {".R", ".G", ".B", ".A"}) {
            spec.channelnames.push_back(layer + number + channel);
        }
    }
    if (preview) {
        for (const char* channel : {".R", ".G", ".B"}) spec.channelnames.push_back(layer + channel);
    }
    spec.alpha_channel = -1;  // the .A channels are ids and coverages, never alpha
    spec.attribute("compression", "zips");
    // Without it OpenImageIO stamps the time of writing: the same frame
    // gives the same bytes.
    spec.attribute("DateTime", "");
    const std::string key = "cryptomatte/" + MatteLayerKey(layer) + "/";
    spec.attribute(key + "name", layer);
    spec.attribute(key + "hash", "MurmurHash3_32");
    spec.attribute(key + "conversion", "uint32_to_float32");
    spec.attribute(key + "manifest", MatteManifest(frame.objects));

    // The encoded file is made in memory and written through the pending
    // file, whose every write is checked and whose size is counted.
    OIIO::Filesystem::IOVecOutput memory;
    bool ok = out->set_ioproxy(&memory) && out->open(file.FinalPath(), spec);
    // Bands of rows: few enough calls for the encoder to compress rows in
    // parallel, and a band's buffer stays small whatever the frame's height.
    constexpr int kBandRows = 64;
    const std::size_t rowValues = static_cast<std::size_t>(frame.width) * channels;
    std::vector<float> band(rowValues * kBandRows);
    for (int y0 = 0; ok && y0 < frame.height; y0 += kBandRows) {
        const int y1 = std::min(frame.height, y0 + kBandRows);
        std::fill(band.begin(), band.end(), 0.0f);
        for (int y = y0; y < y1; ++y) {
            const std::int32_t* owners =
                frame.owner.data() + static_cast<std::size_t>(y) * frame.width;
            float* row = band.data() + static_cast<std::size_t>(y - y0) * rowValues;
            for (int x = 0; x < frame.width; ++x) {
                if (owners[x] < 0) continue;
                const float id = frame.objects[static_cast<std::size_t>(owners[x])].id;
                float* pixel = row + static_cast<std::size_t>(x) * channels;
                pixel[0] = id;    // rank 0: the id ...
                pixel[1] = 1.0f;  // ... covering the whole pixel
                if (preview) {    // red stays 0: no object's id
                    pixel[kRankChannels + 1] = PreviewGreen(id);
                    pixel[kRankChannels + 2] = PreviewBlue(id);
                }
            }
        }
        ok = out->write_scanlines(y0, y1, 0, OIIO::TypeDesc::FLOAT, band.data());
    }
    ok = ok && out->close();
    const std::string why = ok ? "" : OneLine(out->geterror());
    // The writer closes itself when destroyed, through its proxy: it goes
    // first, while the proxy still exists.
    out.reset();
    if (!ok) throw RenderError(failed + why + "; " + file.LeftBehind());
    file.Append(memory.buffer().data(), memory.buffer().size());
}

}  // namespace vantrel::cli
