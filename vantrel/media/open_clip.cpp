// What every command checks before it reads a clip (open_clip.h).

#include "vantrel/media/open_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <optional>
#include <set>

#include "vantrel/common/cli_error.h"
#include "vantrel/common/output_file.h"
#include "vantrel/media/input_limits.h"

namespace vantrel::cli {

void ApplyMaxPixels(const std::string& text) {
    if (!text.empty()) SetMaxPixels(ParseMaxPixels(text));
}

// Builds an exact fraction from either notation, checks its range, then reduces it. The result has
// positive terms of at most 1000000000, so both fit in 32 bits.
Rate ParseRate(const std::string& text) {
    if (text.empty()) return Rate{30, 1};
    const std::string origin = "--fps " + Quoted(text);
    const std::size_t slash = text.find('/');
    long long num = 0, den = 1;
    if (slash != std::string::npos) {
        char* end = nullptr;
        num = std::strtoll(text.c_str(), &end, 10);
        // The numerator must stop exactly at the slash, which refuses "30x/1". An empty numerator
        // passes here as 0 and is caught by the range check below.
        const bool numOk = end == text.c_str() + slash;
        den = std::strtoll(text.c_str() + slash + 1, &end, 10);
        // The length test catches "30/", where strtoll reads nothing and still ends on the
        // terminating zero.
        if (!numOk || *end != 0 || slash + 1 == text.size()) {
            throw InputError(origin + ": write a rate as 30, 29.97 or 30000/1001");
        }
    } else {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != 0 || !std::isfinite(value)) {
            throw InputError(origin + ": write a rate as 30, 29.97 or 30000/1001");
        }
        if (!(value > 0.0 && value <= 1000.0)) {
            throw InputError(origin + ": the rate must be above 0 and at most 1000");
        }
        // The NTSC rates written as decimals (23.976, 29.97, 59.94, ...).
        const double ntsc = std::round(value * 1.001);
        // 29.97 * 1.001 rounds to 30, and 30000/1001 is within 0.006 of 29.97, so the rate becomes
        // 30000/1001. The second test protects low whole rates: 5 is only about 0.005 from
        // 5000/1001, but it equals 5 and so stays 5.
        if (std::fabs(value - ntsc * 1000.0 / 1001.0) < 0.006 && std::fabs(value - ntsc) > 0.01) {
            num = static_cast<long long>(ntsc) * 1000;
            den = 1001;
        } else {
            // Other decimals are kept to thousandths: 12.5 becomes 12500/1000 and reduces to 25/2.
            // A value below 0.0005 rounds to 0 and is refused by the check below.
            num = std::llround(value * 1000.0);
            den = 1000;
        }
    }
    // This check covers both notations. It comes before the division and the narrowing to 32 bits,
    // both of which rely on it.
    if (num <= 0 || den <= 0 || num > 1000000000 || den > 1000000000 ||
        static_cast<double>(num) / static_cast<double>(den) > 1000.0) {
        throw InputError(origin + ": the rate must be above 0 and at most 1000 frames per second");
    }
    // Slower rates leave the plug-in's 32-bit time after a handful of
    // frames, and video files cannot record them.
    if (static_cast<double>(num) / static_cast<double>(den) < 0.001) {
        throw InputError(origin + ": the rate must be at least 0.001 frames per second");
    }
    const long long g = std::gcd(num, den);
    return Rate{static_cast<std::int32_t>(num / g), static_cast<std::int32_t>(den / g)};
}

std::string RateText(Rate rate) {
    // A whole rate prints as "30", a fraction with its decimal value, as in "30000/1001 (29.970)".
    if (rate.den == 1) return std::to_string(rate.num);
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d (%.3f)", rate.num, rate.den,
                  static_cast<double>(rate.num) / rate.den);
    return text;
}

// Turns the text into inclusive 0-based indexes. Bounds are compared with the clip's length only
// when that length is exact; with an estimate, a given last frame is accepted as it stands.
FrameRange ParseFrames(const std::string& text, const ClipInfo& info, const std::string& clipName) {
    FrameRange range;
    const std::int64_t count = info.frameCount;
    if (text.empty()) {
        range.first = 0;
        // When the length is an estimate, the end is a number far beyond any clip, marked by
        // lastIsExact = false. A quarter of the maximum leaves room to add to it without overflow.
        // An exact length of 0 gives a last index of -1.
        range.last = info.countExact ? count - 1 : std::numeric_limits<std::int64_t>::max() / 4;
        range.lastIsExact = info.countExact;
        return range;
    }
    const std::string origin = "--frames " + Quoted(text);
    auto parse = [&](const std::string& part, std::int64_t& value) {
        // Digits alone are accepted, so a sign, a space or a second colon is refused: "1:2:3"
        // leaves "2:3" for the last frame. Fifteen digits keep stoll in range.
        if (part.empty() || part.size() > 15 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            throw InputError(origin + ": write FIRST:LAST with 0-based frame numbers, e.g. 0:99");
        }
        value = std::stoll(part);
    };
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        parse(text, range.first);
        // A single number N selects one frame, with N as both first and last.
        range.last = range.first;
    } else {
        const std::string a = text.substr(0, colon), b = text.substr(colon + 1);
        if (a.empty())
            range.first = 0;
        else
            parse(a, range.first);
        if (b.empty()) {
            range.last = info.countExact ? count - 1 : std::numeric_limits<std::int64_t>::max() / 4;
            range.lastIsExact = info.countExact;
        } else {
            parse(b, range.last);
        }
    }
    range.given = true;
    if (range.first > range.last) {
        throw InputError(origin + ": the first frame comes after the last");
    }
    if (info.countExact && range.first >= count) {
        throw InputError(
            origin + ": " + Quoted(clipName) + " has " + std::to_string(count) +
            (count == 1 ? " frame (0)" : " frames (0 to " + std::to_string(count - 1) + ")"));
    }
    if (info.countExact && range.last >= count) {
        throw InputError(
            origin + ": " + Quoted(clipName) + " has " + std::to_string(count) +
            (count == 1 ? " frame (0)" : " frames (0 to " + std::to_string(count - 1) + ")"));
    }
    return range;
}

// A depth other than 8, 16 or 32 in the options selects the clip's own.
Depth ChosenDepth(const CommandOptions& options, Depth own) {
    switch (options.depth) {
        case 8:
            return Depth::k8;
        case 16:
            return Depth::k16;
        case 32:
            return Depth::k32;
        default:
            return own;
    }
}

void CheckTimeRange(const ClipInfo& info, const FrameRange& range, const std::string& clipName) {
    // The plug-in's times are 32-bit: frame index times the frame duration.
    const std::int64_t last = range.lastIsExact ? range.last : info.frameCount - 1;
    const std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    // The product is formed in double because a 15-digit frame number times a large denominator
    // can exceed 64 bits. An open end is judged by the estimated frame count, not by its huge
    // placeholder. A negative last index, from an empty clip, passes.
    if (last >= 0 && static_cast<double>(last) * info.rate.den > static_cast<double>(limit)) {
        // Frame n starts at n * den, and frame 0 counts too. At 30000/1001 this gives 2147483647 /
        // 1001 + 1 = 2145339 frames.
        const std::int64_t frames = limit / info.rate.den + 1;
        throw InputError(Quoted(clipName) + ": frame " + std::to_string(last) +
                         " lies beyond the plug-in's time range at " + RateText(info.rate) +
                         " fps, which holds " + std::to_string(frames) +
                         (frames == 1 ? " frame" : " frames") +
                         (info.kind == MediaKind::kVideo ? " (choose frames with --frames)"
                                                         : " (use --frames, or another --fps)"));
    }
}

void CheckNotInput(const ClipSource& source, const std::vector<std::string>& outputNames) {
    const ClipInfo& info = source.Info();
    if (info.isDemo) return;
    // Files are compared by identity (device and inode), so that no other
    // name of an input file (a link, a second mount of its folder) passes.
    std::set<FileIdentity> inputs;
    if (info.kind == MediaKind::kSequence) {
        // Every number in info.numbers is covered, not just those chosen with --frames, so an
        // output cannot replace a frame outside the range either.
        for (std::int64_t n : info.numbers) {
            if (auto id = IdentityOf(SequenceFileName(source.Path(), n))) inputs.insert(*id);
        }
    } else if (auto id = IdentityOf(source.Path().text)) {
        inputs.insert(*id);
    }
    for (const std::string& name : outputNames) {
        const std::optional<FileIdentity> id = IdentityOf(name);
        // The second test compares the names as well, for a single image or a video. It is left
        // out for sequences, whose text is a pattern and not the name of a file.
        if ((id && inputs.count(*id)) ||
            (info.kind != MediaKind::kSequence && SameFile(name, source.Path().text))) {
            throw InputError(Quoted(name) + ": the output would overwrite the input");
        }
    }
}

void NoteClipFiles(const ClipSource& source) {
    const ClipInfo& info = source.Info();
    if (info.isDemo) return;
    if (info.kind == MediaKind::kSequence) {
        for (std::int64_t n : info.numbers) {
            NoteInputFile(SequenceFileName(source.Path(), n), "a frame of the clip");
        }
    } else {
        NoteInputFile(source.Path().text, "the clip");
    }
}

// The source must exist before anything else is filled in, since Info() reads through it. The
// range and depth depend on what it reports, and the time check needs the finished range.
OpenedClip OpenClip(const std::string& input, const CommandOptions& options,
                    const std::string& name) {
    const std::string& clipName = name.empty() ? input : name;
    const MediaPath in = ParseInputPath(input);
    // Refused before the source is built, so a wrong option costs no opening of the video.
    if (in.kind == MediaKind::kVideo && !options.fps.empty()) {
        throw InputError("--fps " + Quoted(options.fps) + ": " + Quoted(clipName) +
                         " is a video and keeps its own frame rate");
    }
    OpenedClip clip;
    clip.source = std::make_unique<ClipSource>(in, ParseRate(options.fps), options.strict);
    NoteClipFiles(*clip.source);
    clip.range = ParseFrames(options.frames, clip.Info(), clipName);
    clip.depth = ChosenDepth(options, clip.Info().depth);
    CheckTimeRange(clip.Info(), clip.range, clipName);
    return clip;
}

// Follows the order of OpenClip without parsing a name or a rate and without noting input files.
// Messages use the text of the source's own path as the clip name.
OpenedClip OpenDemoClip(std::int64_t frameCount, const CommandOptions& options) {
    OpenedClip clip;
    clip.source = ClipSource::Demo(frameCount);
    const std::string& name = clip.source->Path().text;
    clip.range = ParseFrames(options.frames, clip.Info(), name);
    clip.depth = ChosenDepth(options, clip.Info().depth);
    CheckTimeRange(clip.Info(), clip.range, name);
    return clip;
}

}  // namespace vantrel::cli
