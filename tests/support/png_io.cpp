#include "tests/support/png_io.h"

#include <png.h>

#include <cstring>

namespace vantrel::test {

bool WritePng(const std::string& path, const FrameBuffer& frame) {
    if (!HasPixels(frame)) return false;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(frame.width) * frame.height * 4);
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t* src = frame.data + static_cast<std::size_t>(y) * frame.rowBytes;
        std::uint8_t* dst = rgba.data() + static_cast<std::size_t>(y) * frame.width * 4;
        for (int x = 0; x < frame.width; ++x) {
            dst[4 * x + 0] = src[4 * x + kRed];
            dst[4 * x + 1] = src[4 * x + kGreen];
            dst[4 * x + 2] = src[4 * x + kBlue];
            dst[4 * x + 3] = src[4 * x + kAlpha];
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGBA;
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}

bool ReadPng(const std::string& path, std::vector<std::uint8_t>& argb, int& width, int& height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    argb.resize(rgba.size());
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        argb[i + kAlpha] = rgba[i + 3];
        argb[i + kRed] = rgba[i + 0];
        argb[i + kGreen] = rgba[i + 1];
        argb[i + kBlue] = rgba[i + 2];
    }
    png_image_free(&image);
    return true;
}

}  // namespace vantrel::test
