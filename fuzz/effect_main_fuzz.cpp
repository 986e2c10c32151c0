// Fuzz target: EffectMain through the host side with fuzzed command
// sequences, parameter values, world sizes, row bytes, pixel formats and
// host callbacks that fail. Every render must leave the layer checkouts
// balanced; anything else found (crash, out-of-bounds access, leak) is a
// sanitizer report.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "hostapi/pixel_format.h"
#include "plugin/effect_main.h"
#include "hostside/host.h"
#include "hostside/owned_world.h"

namespace {

using vantrel::fuzz::FuzzInput;
namespace hs = vantrel::hostside;

const hs::Host& StartedHost() {
    // Set up once: registration and parameter setup have their own tests;
    // here they are the fixed ground the fuzzed renders stand on.
    static const hs::Host host = [] {
        hs::Host h = hs::MakeHost(hs::LinkedPlugin(&EffectMain, &PluginDataEntryFunction));
        if (!hs::StartPlugin(h).ok()) std::abort();
        return h;
    }();
    return host;
}

PF_PixelFormat PickFormat(FuzzInput& in) {
    switch (in.Byte() % 5) {
        case 0:
            return PF_PixelFormat_ARGB32;
        case 1:
            return PF_PixelFormat_ARGB64;
        case 2:
            return PF_PixelFormat_ARGB128;
        case 3:
            return PF_PixelFormat_INVALID;
        default:
            return in.U32();
    }
}

// A world whose declared fields may lie: sizes 0..24 or negative, row bytes
// packed, padded, short or negative, data present or absent. The storage
// always covers what honest fields would describe, so any access the
// declared fields allow stays inside it unless the effect trusts a lie.
struct HostileWorld {
    std::vector<std::uint8_t> storage;
    PF_EffectWorld world{};
};

HostileWorld MakeHostileWorld(FuzzInput& in, std::int32_t bpp) {
    HostileWorld w;
    const std::uint8_t shape = in.Byte();
    std::int32_t width = in.Byte() % 25;
    std::int32_t height = in.Byte() % 25;
    if ((shape & 0x30) == 0x30) width = -width;
    if ((shape & 0xC0) == 0xC0) height = -height;
    std::int32_t rowBytes = (width > 0 ? width : 0) * bpp;
    switch (shape & 7) {
        case 1:
            rowBytes += bpp * (in.Byte() % 4);
            break;  // padded rows
        case 2:
            rowBytes = rowBytes / 2;
            break;  // shorter than a row
        case 3:
            rowBytes = -rowBytes;
            break;  // negative
        case 4:
            rowBytes = 0;
            break;
        default:
            break;
    }
    const std::size_t rows = static_cast<std::size_t>(height > 0 ? height : 0);
    const std::size_t rowSpan = static_cast<std::size_t>(
        std::max<std::int64_t>(std::abs(static_cast<std::int64_t>(rowBytes)),
                               static_cast<std::int64_t>(width > 0 ? width : 0) * bpp));
    w.storage.resize(rows * rowSpan + 16);
    for (std::size_t i = 0; i < w.storage.size(); ++i) {
        w.storage[i] = static_cast<std::uint8_t>((i * 131u + shape) >> 1);
    }
    const bool noData = (shape & 8) != 0 && (shape & 0x40) != 0;
    w.world.data = noData ? nullptr : w.storage.data();
    w.world.width = width;
    w.world.height = height;
    w.world.rowbytes = rowBytes;
    w.world.world_flags = bpp == 8 ? PF_WorldFlag_DEEP : 0;
    return w;
}

void FuzzParams(FuzzInput& in, hs::Host& host) {
    const int edits = in.Byte() % 24;
    for (int e = 0; e < edits; ++e) {
        const std::int32_t index = 1 + in.Byte() % 109;
        const PF_ParamType type = host.params[index].def.param_type;
        if (type == PF_Param_COLOR) {
            hs::SetColorValue(host, index, in.Byte(), in.Byte(), in.Byte());
        } else if (type == PF_Param_POPUP) {
            hs::SetParamValue(host, index, static_cast<double>(in.Int()));
        } else {
            hs::SetParamValue(host, index, static_cast<double>(in.Float()));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in{data, size};
    hs::Host host = StartedHost();
    FuzzParams(in, host);

    const std::uint8_t faults = in.Byte();
    hs::HostFaults& f = host.faults;
    if (faults & 1) {
        f.failCheckoutParamIndex = in.Byte() % 111;
        f.failCheckoutParamCode = 7;
    }
    if (faults & 2) {
        f.failCheckoutLayerId = in.Byte() % 3;
        f.failCheckoutLayerCode = 9;
    }
    if (faults & 4) {
        f.failCheckoutPixelsId = in.Byte() % 3;
        f.failCheckoutPixelsCode = 11;
    }
    if (faults & 8) f.failCheckoutOutputCode = 5;
    if (faults & 16) f.noWorldSuite = true;
    if (faults & 32) f.pixelFormatError = 6;
    if (faults & 64) f.reportedFormat = PickFormat(in);
    if (faults & 128) {
        f.failCheckinPixelsId = in.Byte() % 3;
        f.failCheckinPixelsCode = 3;
    }

    const PF_PixelFormat format = PickFormat(in);
    const std::int32_t bpp = vantrel::BytesPerPixel(format);
    std::vector<HostileWorld> frames;
    const int frameCount = 1 + in.Byte() % 4;
    for (int i = 0; i < frameCount; ++i) frames.push_back(MakeHostileWorld(in, bpp));
    HostileWorld output = MakeHostileWorld(in, bpp);
    const bool ownOutput = in.Bool();

    const int commands = 1 + in.Byte() % 4;
    for (int c = 0; c < commands; ++c) {
        const std::uint8_t what = in.Byte();
        hs::RenderJob job;
        job.timeStep = (what & 0x10) ? 0 : 1 + in.Byte() % 4;
        job.timeScale = (what & 0x20) ? 0u : 24u;
        job.currentTime = static_cast<std::int32_t>(in.Byte() % 40) - 4;
        job.format = format;
        const std::int32_t step = job.timeStep;
        job.frames = [&frames, step](std::int32_t time) -> const PF_EffectWorld* {
            if (time < 0 || frames.empty()) return nullptr;
            const std::size_t n = static_cast<std::size_t>(step > 0 ? time / step : 0);
            return &frames[n % frames.size()].world;
        };
        if (ownOutput) job.output = &output.world;
        switch (what % 4) {
            case 0: {
                const hs::RenderOutcome r = hs::RenderFrame(host, job);
                if (r.rendered && !hs::LayersBalanced(r.counts)) std::abort();
                if (r.counts.suiteAcquires != r.counts.suiteReleases) std::abort();
                break;
            }
            case 1: {
                HostileWorld& input = frames[0];
                hs::RenderLegacy(host, job, input.world, output.world);
                break;
            }
            case 2:
                hs::SendCommand(host, static_cast<PF_Cmd>(in.Int()));
                break;
            default:
                hs::SendCommand(host, PF_Cmd_ABOUT);
                break;
        }
    }
    return 0;
}
