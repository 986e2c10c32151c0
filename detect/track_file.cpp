// Track file writing and reading.
//
// Sections:
//   writing
//   a strict reader of the writer's JSON
//   records
#include "detect/track_file.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vantrel {

namespace {

constexpr const char* kFormat = "vantrel-tracks";
constexpr std::int64_t kVersion = 1;
constexpr std::int64_t kMaxTracksPerFrame = 1 << 20;  // far above any clip; bounds a hostile file

// ---------------------------------------------------------------- writing

void AppendFloat(std::string& out, float v) {
    char text[32];
    // Nine significant digits read back to the same float.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    out += text;
}

void AppendInt(std::string& out, std::int64_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, v);
    out += text;
}

const char* StatusName(TrackStatus s) {
    switch (s) {
        case TrackStatus::kTentative:
            return "tentative";
        case TrackStatus::kConfirmed:
            return "confirmed";
        case TrackStatus::kLost:
            return "lost";
    }
    return "tentative";
}

// ------------------------------------------------------------ a strict reader of the writer's JSON

class Reader {
public:
    explicit Reader(const char* text) : p_(text) {}

    void Space() {
        while (*p_ == ' ' || *p_ == '\t' || *p_ == '\r') ++p_;
    }
    bool Take(char c) {
        Space();
        if (*p_ != c) return false;
        ++p_;
        return true;
    }
    bool Key(const char* name) {
        Space();
        const std::size_t n = std::strlen(name);
        if (*p_ != '"' || std::strncmp(p_ + 1, name, n) != 0 || p_[n + 1] != '"') return false;
        p_ += n + 2;
        return Take(':');
    }
    bool String(std::string& out) {
        Space();
        if (*p_ != '"') return false;
        const char* end = std::strchr(p_ + 1, '"');
        const char* line = std::strchr(p_ + 1, '\n');
        if (end == nullptr || (line != nullptr && line < end)) return false;
        out.assign(p_ + 1, end);
        p_ = end + 1;
        return true;
    }
    bool Int(std::int64_t& out, std::int64_t lo, std::int64_t hi) {
        Space();
        if (*p_ != '-' && (*p_ < '0' || *p_ > '9')) return false;
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(p_, &end, 10);
        if (end == p_ || errno != 0 || v < lo || v > hi) return false;
        p_ = end;
        out = v;
        return true;
    }
    // A JSON number, -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, as the
    // writer's "%.9g" makes them: no hex floats, inf, nan or leading '+'.
    // False for anything else and for a value that is not a finite float.
    bool Float(float& out) {
        Space();
        const char* q = p_;
        if (*q == '-') ++q;
        if (*q == '0') {
            ++q;
        } else if (*q >= '1' && *q <= '9') {
            while (*q >= '0' && *q <= '9') ++q;
        } else {
            return false;
        }
        if (*q == '.') {
            ++q;
            if (*q < '0' || *q > '9') return false;
            while (*q >= '0' && *q <= '9') ++q;
        }
        if (*q == 'e' || *q == 'E') {
            ++q;
            if (*q == '+' || *q == '-') ++q;
            if (*q < '0' || *q > '9') return false;
            while (*q >= '0' && *q <= '9') ++q;
        }
        char* end = nullptr;
        const float v = std::strtof(p_, &end);
        if (end != q || !std::isfinite(v)) return false;
        p_ = q;
        out = v;
        return true;
    }
    bool LineEnd() {
        Space();
        if (*p_ == '\n') {
            ++p_;
            return true;
        }
        return *p_ == 0;
    }
    bool AtEnd() {
        while (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n') ++p_;
        return *p_ == 0;
    }

private:
    const char* p_;
};

bool ReadInt32(Reader& r, const char* key, std::int32_t& out, std::int64_t lo = INT32_MIN,
               std::int64_t hi = INT32_MAX) {
    std::int64_t v = 0;
    if (!r.Key(key) || !r.Int(v, lo, hi)) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

// ---------------------------------------------------------------- records

// What a state's numbers are read within (track_file.h states them).
struct Bounds {
    float coordinate = 0.0f;  // largest |position|, |box edge|, |velocity|, speed
    std::int64_t area = 0;    // largest area
};

Bounds BoundsFor(std::int32_t width, std::int32_t height) {
    const double side = static_cast<double>(std::max(width, height));
    Bounds b;
    b.coordinate = static_cast<float>(kTrackCoordinateSpan * std::max(side, 1.0));
    b.area = (static_cast<std::int64_t>(width) + kTrackAreaMargin) *
             (static_cast<std::int64_t>(height) + kTrackAreaMargin);
    return b;
}

std::string OutOfRange(const char* what, std::int64_t lo, std::int64_t hi) {
    return std::string(what) + " out of range (" + std::to_string(lo) + " to " +
           std::to_string(hi) + ")";
}

// A count field: a whole number in lo..hi, else what is wrong.
std::string ReadCount(Reader& r, const char* key, const char* what, std::int32_t& out,
                      std::int64_t lo, std::int64_t hi) {
    std::int64_t v = 0;
    if (!r.Key(key)) return std::string("a damaged record where ") + what + " belongs";
    if (!r.Int(v, INT64_MIN + 1, INT64_MAX - 1)) return std::string(what) + " not a whole number";
    if (v < lo || v > hi) return OutOfRange(what, lo, hi);
    out = static_cast<std::int32_t>(v);
    return "";
}

// A coordinate: a finite decimal within the bound, else what is wrong.
std::string ReadCoordinate(Reader& r, const char* what, float& out, float bound, float lo) {
    if (!r.Float(out)) return std::string(what) + " not a finite decimal number";
    if (out < lo && lo == 0.0f) return std::string(what) + " negative";
    if (!(out >= lo && out <= bound && out >= -bound)) {
        return std::string(what) + " beyond " + std::to_string(kTrackCoordinateSpan) +
               " times the frame's larger side";
    }
    return "";
}

std::string ReadColour(Reader& r, const char* what, float& out) {
    if (!r.Float(out)) return std::string(what) + " not a finite decimal number";
    if (!(out >= 0.0f && out <= 255.0f)) return std::string(what) + " out of range (0 to 255)";
    return "";
}

// One track record; "" on success, else what is wrong. counts bounds age,
// streak and misses (the frame's number plus one).
std::string ReadTrack(Reader& r, Track& t, const Bounds& bounds, std::int64_t counts) {
    constexpr const char* kDamaged = "a damaged track record";
    const float c = bounds.coordinate;
    std::string state;
    std::int32_t newborn = 0;
    std::string p;
    if (!r.Take('{')) return kDamaged;
    if (!(p = ReadCount(r, "id", "a track's id", t.id, -1, kMaxTrackId)).empty()) return p;
    if (!r.Take(',') || !r.Key("state") || !r.String(state) || !r.Take(',')) return kDamaged;
    if (!(p = ReadCount(r, "age", "a track's age", t.age, 0, counts)).empty()) return p;
    if (!r.Take(',')) return kDamaged;
    if (!(p = ReadCount(r, "streak", "a track's streak", t.streak, 0, counts)).empty()) return p;
    if (!r.Take(',')) return kDamaged;
    if (!(p = ReadCount(r, "misses", "a track's misses", t.misses, 0, counts)).empty()) return p;
    const struct {
        const char* key;
        const char* what;
        float* field;
    } scalars[] = {{"cx", "a track's cx", &t.cx},
                   {"cy", "a track's cy", &t.cy},
                   {"vx", "a track's vx", &t.vx},
                   {"vy", "a track's vy", &t.vy}};
    for (const auto& f : scalars) {
        if (!r.Take(',') || !r.Key(f.key)) return kDamaged;
        if (!(p = ReadCoordinate(r, f.what, *f.field, c, -c)).empty()) return p;
    }
    if (!r.Take(',') || !r.Key("box") || !r.Take('[')) return kDamaged;
    float* const edges[] = {&t.left, &t.top, &t.right, &t.bottom};
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0 && !r.Take(',')) return kDamaged;
        if (!(p = ReadCoordinate(r, "a track's box", *edges[i], c, -c)).empty()) return p;
    }
    if (!r.Take(']') || !r.Take(',')) return kDamaged;
    if (!(p = ReadCount(r, "area", "a track's area", t.area, 0,
                        std::min<std::int64_t>(bounds.area, INT32_MAX)))
             .empty()) {
        return p;
    }
    if (!r.Take(',')) return kDamaged;
    if (!(p = ReadCount(r, "blob", "a track's blob", t.blob, -1, kMaxTracksPerFrame - 1)).empty()) {
        return p;
    }
    if (!r.Take(',')) return kDamaged;
    if (!(p = ReadCount(r, "newborn", "a track's newborn flag", newborn, 0, 1)).empty()) return p;
    // The fields only some tracking rules keep follow when they are not 0.
    if (r.Take(',')) {
        if (!r.Key("look") || !r.Take('[')) return kDamaged;
        if (!(p = ReadCoordinate(r, "a track's speed", t.speed, c, 0.0f)).empty()) return p;
        float* const colours[] = {&t.red, &t.green, &t.blue};
        for (float* colour : colours) {
            if (!r.Take(',')) return kDamaged;
            if (!(p = ReadColour(r, "a track's colour", *colour)).empty()) return p;
        }
        if (!r.Take(']')) return kDamaged;
    }
    if (!r.Take('}')) return kDamaged;
    if (state == "tentative") {
        t.status = TrackStatus::kTentative;
    } else if (state == "confirmed") {
        t.status = TrackStatus::kConfirmed;
    } else if (state == "lost") {
        t.status = TrackStatus::kLost;
    } else {
        return kDamaged;
    }
    t.newborn = static_cast<std::uint8_t>(newborn);
    return "";
}

// One frame record up to its line end; "" on success, else what is wrong.
std::string ReadFrameRecord(Reader& r, const Bounds& bounds, std::int32_t& index, TrackFrame& f) {
    if (!r.Take('{') || !ReadInt32(r, "frame", index, 0, kMaxTrackFrames - 1)) {
        return "frames out of order or missing";
    }
    // A state steps once a frame from the clip's first: no count of frame
    // n's state exceeds n + 1.
    const std::int64_t counts = static_cast<std::int64_t>(index) + 1;
    std::string p;
    if (!r.Take(',')) return "a damaged frame record";
    if (!(p = ReadCount(r, "steps", "the frame's steps", f.steps, 0, counts)).empty()) return p;
    if (!r.Take(',')) return "a damaged frame record";
    if (!(p = ReadCount(r, "nextId", "the frame's next id", f.nextId, 0, kMaxTrackId)).empty()) {
        return p;
    }
    if (!r.Take(',') || !r.Key("tracks") || !r.Take('[')) return "a damaged frame record";
    if (!r.Take(']')) {
        do {
            if (static_cast<std::int64_t>(f.tracks.size()) >= kMaxTracksPerFrame) {
                return "too many tracks";
            }
            Track t;
            if (!(p = ReadTrack(r, t, bounds, counts)).empty()) return p;
            f.tracks.push_back(t);
        } while (r.Take(','));
        if (!r.Take(']')) return "a damaged track list";
    }
    if (!r.Take('}') || !r.LineEnd()) return "a damaged frame record";
    return "";
}

// A frame rate as the header writes it ("N" or "N/D") or as a decimal
// ("29.97": 2997/100), reduced; false for anything else, zero or too large.
bool ParseRate(const std::string& text, std::int32_t& num, std::int32_t& den) {
    std::int64_t n = 0;
    std::int64_t d = 1;
    std::size_t i = 0;
    int digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        n = n * 10 + (text[i] - '0');
        if (digits >= 9) return false;
    }
    if (digits == 0) return false;
    if (i < text.size() && text[i] == '.') {
        int decimals = 0;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++decimals) {
            if (++digits > 9) return false;
            n = n * 10 + (text[i] - '0');
            d *= 10;
        }
        if (decimals == 0) return false;
    } else if (i < text.size() && text[i] == '/') {
        d = 0;
        int denominator = 0;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++denominator) {
            if (denominator >= 9) return false;
            d = d * 10 + (text[i] - '0');
        }
        if (denominator == 0) return false;
    }
    if (i != text.size() || n <= 0 || d <= 0) return false;
    std::int64_t a = n;
    std::int64_t b = d;
    while (b != 0) {
        const std::int64_t r = a % b;
        a = b;
        b = r;
    }
    num = static_cast<std::int32_t>(n / a);
    den = static_cast<std::int32_t>(d / a);
    return true;
}

std::string LineProblem(std::int64_t line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

}  // namespace

std::string WriteTrackHeaderLine(const TrackFileHeader& header, std::int32_t frameCount) {
    std::string out = "{\"format\":\"";
    out += kFormat;
    out += "\",\"version\":";
    AppendInt(out, kVersion);
    out += ",\"width\":";
    AppendInt(out, header.width);
    out += ",\"height\":";
    AppendInt(out, header.height);
    out += ",\"frames\":";
    AppendInt(out, frameCount);
    char key[17];
    std::snprintf(key, sizeof key, "%016" PRIx64, header.settingsKey);
    out += ",\"settings\":\"";
    out += key;
    out += '"';
    if (header.HasRate()) {
        out += ",\"rate\":\"";
        AppendInt(out, header.rateNum);
        if (header.rateDen != 1) {
            out += '/';
            AppendInt(out, header.rateDen);
        }
        out += '"';
    }
    if (header.aspectNum != header.aspectDen && header.aspectNum > 0 && header.aspectDen > 0) {
        out += ",\"aspect\":\"";
        AppendInt(out, header.aspectNum);
        out += '/';
        AppendInt(out, header.aspectDen);
        out += '"';
    }
    if (header.hasFirstNumber) {
        out += ",\"first\":";
        AppendInt(out, header.firstNumber);
    }
    out += '}';
    return out;
}

std::string WriteTrackFrameLine(std::int32_t frameIndex, const TrackFrame& frame) {
    std::string out = "{\"frame\":";
    AppendInt(out, frameIndex);
    out += ",\"steps\":";
    AppendInt(out, frame.steps);
    out += ",\"nextId\":";
    AppendInt(out, frame.nextId);
    out += ",\"tracks\":[";
    bool first = true;
    for (const Track& t : frame.tracks) {
        if (!first) out += ',';
        first = false;
        out += "{\"id\":";
        AppendInt(out, t.id);
        out += ",\"state\":\"";
        out += StatusName(t.status);
        out += "\",\"age\":";
        AppendInt(out, t.age);
        out += ",\"streak\":";
        AppendInt(out, t.streak);
        out += ",\"misses\":";
        AppendInt(out, t.misses);
        out += ",\"cx\":";
        AppendFloat(out, t.cx);
        out += ",\"cy\":";
        AppendFloat(out, t.cy);
        out += ",\"vx\":";
        AppendFloat(out, t.vx);
        out += ",\"vy\":";
        AppendFloat(out, t.vy);
        out += ",\"box\":[";
        AppendFloat(out, t.left);
        out += ',';
        AppendFloat(out, t.top);
        out += ',';
        AppendFloat(out, t.right);
        out += ',';
        AppendFloat(out, t.bottom);
        out += "],\"area\":";
        AppendInt(out, t.area);
        out += ",\"blob\":";
        AppendInt(out, t.blob);
        out += ",\"newborn\":";
        AppendInt(out, t.newborn);
        if (t.speed != 0.0f || t.red != 0.0f || t.green != 0.0f || t.blue != 0.0f) {
            out += ",\"look\":[";
            AppendFloat(out, t.speed);
            out += ',';
            AppendFloat(out, t.red);
            out += ',';
            AppendFloat(out, t.green);
            out += ',';
            AppendFloat(out, t.blue);
            out += ']';
        }
        out += '}';
    }
    out += "]}";
    return out;
}

std::string WriteTrackFile(const TrackFileHeader& header, const std::vector<TrackFrame>& frames) {
    std::string out = WriteTrackHeaderLine(header, static_cast<std::int32_t>(frames.size()));
    out += '\n';
    for (std::size_t i = 0; i < frames.size(); ++i) {
        out += WriteTrackFrameLine(static_cast<std::int32_t>(i), frames[i]);
        out += '\n';
    }
    return out;
}

std::string ReadTrackFrameLine(const std::string& line, std::int32_t width, std::int32_t height,
                               std::int32_t& frameIndex, TrackFrame& frame) {
    frame = TrackFrame{};
    Reader r(line.c_str());
    std::string problem = ReadFrameRecord(r, BoundsFor(width, height), frameIndex, frame);
    if (problem.empty() && !r.AtEnd()) problem = "more than one frame record";
    return problem;
}

std::string ReadTrackFile(const std::string& text, TrackFileHeader& header,
                          std::vector<TrackFrame>& frames) {
    frames.clear();
    Reader r(text.c_str());
    std::string format;
    std::string key;
    std::int64_t version = 0;
    std::int64_t count = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!r.Take('{') || !r.Key("format") || !r.String(format) || format != kFormat) {
        return LineProblem(1, "not a Vantrel track file");
    }
    if (!r.Take(',') || !r.Key("version") || !r.Int(version, 0, INT32_MAX) || version != kVersion) {
        return LineProblem(1, "a track file version this program does not read");
    }
    if (!r.Take(',') || !ReadInt32(r, "width", width, 1) || !r.Take(',') ||
        !ReadInt32(r, "height", height, 1) || !r.Take(',') || !r.Key("frames") ||
        !r.Int(count, 0, INT64_MAX - 1)) {
        return LineProblem(1, "a damaged header");
    }
    if (count > kMaxTrackFrames) {
        return LineProblem(1, OutOfRange("the frame count", 0, kMaxTrackFrames));
    }
    if (!r.Take(',') || !r.Key("settings") || !r.String(key) || key.size() != 16) {
        return LineProblem(1, "a damaged header");
    }
    // The rate is optional: files from before it was recorded have none.
    // So are the pixel aspect ratio and a sequence's first number, after it.
    std::int32_t rateNum = 0;
    std::int32_t rateDen = 0;
    std::int32_t aspectNum = 1;
    std::int32_t aspectDen = 1;
    bool hasFirst = false;
    std::int64_t first = 0;
    int field = 0;  // the optional fields read so far, in order
    while (r.Take(',')) {
        std::string text;
        if (field < 1 && r.Key("rate")) {
            if (!r.String(text)) return LineProblem(1, "a damaged header");
            if (!ParseRate(text, rateNum, rateDen)) return LineProblem(1, "a damaged frame rate");
            field = 1;
        } else if (field < 2 && r.Key("aspect")) {
            if (!r.String(text) || !ParseRate(text, aspectNum, aspectDen)) {
                return LineProblem(1, "a damaged pixel aspect ratio");
            }
            field = 2;
        } else if (field < 3 && r.Key("first")) {
            if (!r.Int(first, 0, kMaxTrackFrames)) {
                return LineProblem(1, OutOfRange("the first file number", 0, kMaxTrackFrames));
            }
            hasFirst = true;
            field = 3;
        } else {
            return LineProblem(1, "a damaged header");
        }
    }
    if (!r.Take('}') || !r.LineEnd()) return LineProblem(1, "a damaged header");
    char* end = nullptr;
    header.settingsKey = std::strtoull(key.c_str(), &end, 16);
    if (end != key.c_str() + 16) return LineProblem(1, "a damaged settings key");
    header.width = width;
    header.height = height;
    header.rateNum = rateNum;
    header.rateDen = rateDen;
    header.aspectNum = aspectNum;
    header.aspectDen = aspectDen;
    header.hasFirstNumber = hasFirst;
    header.firstNumber = first;

    const Bounds bounds = BoundsFor(width, height);
    for (std::int64_t n = 0; n < count; ++n) {
        TrackFrame f;
        std::int32_t index = -1;
        std::string problem = ReadFrameRecord(r, bounds, index, f);
        if (problem.empty() && index != n) problem = "frames out of order or missing";
        if (!problem.empty()) return LineProblem(n + 2, problem);
        frames.push_back(std::move(f));
    }
    if (!r.AtEnd()) return LineProblem(count + 2, "more lines than the header's frame count");
    return "";
}

}  // namespace vantrel
