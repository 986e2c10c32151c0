#include "vantrel/image_io.h"

#include <OpenImageIO/imageio.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "vantrel/cli_error.h"
#include "vantrel/media_path.h"

namespace vantrel::cli {

namespace {

// OpenImageIO's last error as one line.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text.empty() ? "unknown error" : text;
}

Depth DepthOf(OIIO::TypeDesc type) {
    switch (type.basetype) {
        case OIIO::TypeDesc::UINT8:
        case OIIO::TypeDesc::INT8: return Depth::k8;
        case OIIO::TypeDesc::HALF:
        case OIIO::TypeDesc::FLOAT:
        case OIIO::TypeDesc::DOUBLE: return Depth::k32;
        default: return Depth::k16;
    }
}

std::unique_ptr<OIIO::ImageInput> OpenInput(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        throw InputError(Quoted(path) + ": no such file");
    }
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto in = OIIO::ImageInput::open(path, &config);
    if (!in) {
        throw InputError(Quoted(path) + ": cannot read image: " + OneLine(OIIO::geterror()));
    }
    return in;
}

}  // namespace

ImageInfo ProbeImage(const std::string& path) {
    auto in = OpenInput(path);
    const OIIO::ImageSpec& spec = in->spec();
    ImageInfo info;
    info.width = spec.width;
    info.height = spec.height;
    info.depth = DepthOf(spec.format);
    info.hasAlpha = spec.alpha_channel >= 0;
    in->close();
    return info;
}

Frame ReadImage(const std::string& path) {
    auto in = OpenInput(path);
    const OIIO::ImageSpec& spec = in->spec();
    if (spec.width <= 0 || spec.height <= 0 || spec.nchannels <= 0) {
        throw InputError(Quoted(path) + ": image has no pixels");
    }
    const Depth depth = DepthOf(spec.format);
    const int channels = spec.nchannels < 16 ? spec.nchannels : 16;
    InterleavedLayout layout;
    layout.type = depth == Depth::k8 ? SampleType::kU8
                  : depth == Depth::k16 ? SampleType::kU16
                                        : SampleType::kF32;
    layout.channels = channels;
    layout.alphaChannel = spec.alpha_channel < channels ? spec.alpha_channel : -1;
    const OIIO::TypeDesc type = depth == Depth::k8    ? OIIO::TypeDesc::UINT8
                                : depth == Depth::k16 ? OIIO::TypeDesc::UINT16
                                                      : OIIO::TypeDesc::FLOAT;
    layout.rowStride = static_cast<std::size_t>(spec.width) * channels * type.size();
    // The whole image fits one buffer; check the size against the frame limit first.
    (void)MakeFrame(spec.width, spec.height, Depth::k8);
    std::vector<std::uint8_t> buffer(layout.rowStride * static_cast<std::size_t>(spec.height));
    if (!in->read_image(0, 0, 0, channels, type, buffer.data())) {
        throw InputError(Quoted(path) + ": cannot read image: " + OneLine(in->geterror()));
    }
    in->close();
    return ImportPixels(buffer.data(), spec.width, spec.height, layout);
}

void CheckImageOutputName(const std::string& path) {
    auto out = OIIO::ImageOutput::create(path);
    if (!out) {
        (void)OIIO::geterror();
        throw InputError(Quoted(path) + ": no image format is known for this extension");
    }
}

void WriteImage(const std::string& writePath, const std::string& formatName, const Frame& frame) {
    auto out = OIIO::ImageOutput::create(formatName);
    if (!out) {
        throw RenderError(Quoted(formatName) + ": no image format is known for this extension");
    }
    const std::string format = out->format_name();
    const int channels = out->supports("alpha") ? 4 : 3;

    OIIO::TypeDesc fileType;
    if (format == "jpeg") {
        fileType = OIIO::TypeDesc::UINT8;
    } else if (format == "openexr") {
        fileType = frame.depth == Depth::k32 ? OIIO::TypeDesc::FLOAT : OIIO::TypeDesc::HALF;
    } else if (format == "png") {
        fileType = frame.depth == Depth::k8 ? OIIO::TypeDesc::UINT8 : OIIO::TypeDesc::UINT16;
    } else {
        fileType = frame.depth == Depth::k8    ? OIIO::TypeDesc::UINT8
                   : frame.depth == Depth::k16 ? OIIO::TypeDesc::UINT16
                                               : OIIO::TypeDesc::FLOAT;
    }
    OIIO::ImageSpec spec(frame.width, frame.height, channels, fileType);
    if (channels == 4) {
        spec.alpha_channel = 3;
        spec.attribute("oiio:UnassociatedAlpha", 1);
    }
    if (format == "jpeg") spec.attribute("Compression", "jpeg:95");

    std::vector<std::uint8_t> buffer;
    ExportPixels(frame, channels, buffer);
    const OIIO::TypeDesc bufferType = frame.depth == Depth::k8    ? OIIO::TypeDesc::UINT8
                                      : frame.depth == Depth::k16 ? OIIO::TypeDesc::UINT16
                                                                  : OIIO::TypeDesc::FLOAT;
    if (!out->open(writePath, spec) || !out->write_image(bufferType, buffer.data()) ||
        !out->close()) {
        throw RenderError(Quoted(formatName) + ": cannot write image: " + OneLine(out->geterror()));
    }
}

}  // namespace vantrel::cli
