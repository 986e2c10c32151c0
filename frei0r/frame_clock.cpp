// Sections:
//   Rates ............ ParseFrameRate, RateFromFrameSeconds
//   Clock ............ IsOneFrame, ParseFrameRateSetting, AdvanceFrameClock

#include "frei0r/frame_clock.h"

#include "core/numeric.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace vantrel::frei0r {

namespace {

// A difference within this share of a step counts as that many steps.
constexpr double kStepTolerance = 0.25;

constexpr std::int64_t kMaxRatePart = 1000000000;  // numerator and denominator at most

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits from *p on as a number (at most 18 digits); false when there are
// none or too many. Moves p past them and counts them in *digits.
bool ReadDigits(const char*& p, std::int64_t& value, int& digits) {
    value = 0;
    digits = 0;
    while (IsDigit(*p)) {
        if (digits == 18) return false;
        value = value * 10 + (*p - '0');
        ++digits;
        ++p;
    }
    return digits > 0;
}

// num / den reduced, when both are positive and the rate is in range.
bool MakeRate(std::int64_t num, std::int64_t den, FrameRate& rate) {
    if (num <= 0 || den <= 0) return false;
    const std::int64_t g = std::gcd(num, den);
    num /= g;
    den /= g;
    if (num > kMaxRatePart || den > kMaxRatePart) return false;
    if (static_cast<double>(num) / static_cast<double>(den) > kMaxFrameRate) return false;
    rate.num = static_cast<std::int32_t>(num);
    rate.den = static_cast<std::int32_t>(den);
    return true;
}

// The nearest whole number of a finite value, limited to +-2^62.
std::int64_t RoundClamped(double value) {
    constexpr double kLimit = 4611686018427387904.0;  // 2^62
    if (!(value > -kLimit)) return -static_cast<std::int64_t>(kLimit);
    if (!(value < kLimit)) return static_cast<std::int64_t>(kLimit);
    return std::llround(value);
}

double FrameSeconds(const FrameRate& rate) {
    return static_cast<double>(rate.den) / static_cast<double>(rate.num);
}

// frame * den in 32 bits, clamped (frame is at most 2^62, den at most 1e9).
std::int32_t TicksOf(std::int64_t frame, std::int32_t den) {
    const std::int64_t limit =
        static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) / den + 1;
    if (frame > limit) return std::numeric_limits<std::int32_t>::max();
    if (frame < -limit) return std::numeric_limits<std::int32_t>::min();
    return ClampToInt32(frame * den);
}

}  // namespace

// ---------------------------------------------------------------- rates

bool ParseFrameRate(const char* text, FrameRate& rate) {
    if (text == nullptr) return false;
    const char* p = text;
    while (IsSpace(*p)) ++p;
    std::int64_t whole = 0;
    int wholeDigits = 0;
    if (!ReadDigits(p, whole, wholeDigits)) return false;
    FrameRate parsed;
    if (*p == '/') {
        ++p;
        std::int64_t den = 0;
        int denDigits = 0;
        if (!ReadDigits(p, den, denDigits)) return false;
        while (IsSpace(*p)) ++p;
        if (*p != 0 || !MakeRate(whole, den, parsed)) return false;
        rate = parsed;
        return true;
    }
    // A decimal number, read as the exact fraction of its digits.
    std::int64_t fraction = 0;
    int fractionDigits = 0;
    if (*p == '.') {
        ++p;
        if (!ReadDigits(p, fraction, fractionDigits) || wholeDigits + fractionDigits > 18) {
            return false;
        }
    }
    while (IsSpace(*p)) ++p;
    if (*p != 0) return false;
    std::int64_t scale = 1;
    for (int i = 0; i < fractionDigits; ++i) scale *= 10;
    const double value =
        (static_cast<double>(whole) * static_cast<double>(scale) + static_cast<double>(fraction)) /
        static_cast<double>(scale);
    if (!(value > 0.0 && value <= kMaxFrameRate)) return false;
    if (fractionDigits == 0) {
        if (!MakeRate(whole, 1, parsed)) return false;
        rate = parsed;
        return true;
    }
    // The NTSC rates written as decimals (23.976, 29.97, 59.94, ...).
    const double ntsc = std::round(value * 1.001);
    if (std::fabs(value - ntsc * 1000.0 / 1001.0) < 0.006 && std::fabs(value - ntsc) > 0.01) {
        if (!MakeRate(static_cast<std::int64_t>(ntsc) * 1000, 1001, parsed)) return false;
    } else if (!MakeRate(std::llround(value * 1000.0), 1000, parsed)) {
        return false;
    }
    rate = parsed;
    return true;
}

FrameRate RateFromFrameSeconds(double seconds) {
    double fps = 1.0 / seconds;
    if (!(fps >= 0.001)) fps = 0.001;  // also NaN and negative
    if (fps > kMaxFrameRate) fps = kMaxFrameRate;
    FrameRate rate;
    const double whole = std::round(fps);
    if (whole >= 1.0 && std::fabs(fps - whole) <= 1e-4 * fps) {
        rate.num = static_cast<std::int32_t>(whole);
        rate.den = 1;
        return rate;
    }
    const double ntsc = std::round(fps * 1.001) * 1000.0;
    if (ntsc >= 1000.0 && std::fabs(fps - ntsc / 1001.0) <= 1e-6 * fps) {
        MakeRate(static_cast<std::int64_t>(ntsc), 1001, rate);
        return rate;
    }
    const std::int64_t thousandths = std::llround(fps * 1000.0);
    MakeRate(thousandths < 1 ? 1 : thousandths, 1000, rate);
    return rate;
}

// ---------------------------------------------------------------- clock

namespace {

// Frame periods auto accepts: the common video rates, frames per second.
constexpr double kCommonRates[] = {
    24000.0 / 1001.0,
    24.0,
    25.0,
    30000.0 / 1001.0,
    30.0,
    48000.0 / 1001.0,
    48.0,
    50.0,
    60000.0 / 1001.0,
    60.0,
    72.0,
    90.0,
    96.0,
    100.0,
    120000.0 / 1001.0,
    120.0,
    144.0,
    240.0,
};
constexpr double kCommonRateTolerance = 0.01;

// True when `seconds` is one frame under the setting.
bool IsOneFrame(double seconds, const FrameRateSetting& setting) {
    if (!(seconds > 0.0)) return false;
    if (!setting.automatic) {
        const double period = FrameSeconds(setting.rate);
        return std::fabs(seconds - period) <= kStepTolerance * period;
    }
    for (const double rate : kCommonRates) {
        const double period = 1.0 / rate;
        if (std::fabs(seconds - period) <= kCommonRateTolerance * period) return true;
    }
    return false;
}

// True, with the unit, when the host difference d is one frame in seconds
// or in milliseconds.
bool IsOneFrameInSomeUnit(double d, const FrameRateSetting& setting, bool& milliseconds) {
    if (IsOneFrame(d, setting)) {
        milliseconds = false;
        return true;
    }
    if (IsOneFrame(d / 1000.0, setting)) {
        milliseconds = true;
        return true;
    }
    return false;
}

void Learn(FrameClock& clock, double step, bool milliseconds) {
    clock.learnt = true;
    clock.step = step;
    clock.milliseconds = milliseconds;
    clock.rate = RateFromFrameSeconds(milliseconds ? step / 1000.0 : step);
}

}  // namespace

bool ParseFrameRateSetting(const char* text, FrameRateSetting& setting) {
    if (text == nullptr) return false;
    const char* p = text;
    while (IsSpace(*p)) ++p;
    const char* word = "auto";
    while (*word != 0 && (*p | 0x20) == *word) {
        ++p;
        ++word;
    }
    while (IsSpace(*p)) ++p;
    if (*word == 0 && *p == 0) {
        setting = FrameRateSetting{};
        return true;
    }
    FrameRate rate;
    if (!ParseFrameRate(text, rate)) return false;
    setting.automatic = false;
    setting.rate = rate;
    return true;
}

FrameTime AdvanceFrameClock(FrameClock& clock, double time, const FrameRateSetting& setting) {
    FrameTime out;
    if (!std::isfinite(time)) {
        clock.started = false;
        const FrameRate rate = clock.learnt ? clock.rate : setting.rate;
        out.link = FrameLink::kJump;
        out.frame = 0;
        out.currentTime = 0;
        out.timeStep = rate.den;
        out.timeScale = static_cast<std::uint32_t>(rate.num);
        return out;
    }

    FrameLink link = FrameLink::kFirst;
    bool numberFromTime = true;  // frame = time / step rather than counting on
    if (clock.started) {
        const double d = time - clock.lastTime;
        bool milliseconds = false;
        if (clock.learnt) {
            if (std::fabs(d) < kStepTolerance * clock.step) {
                link = FrameLink::kRepeat;
            } else if (std::fabs(d - clock.step) <= kStepTolerance * clock.step) {
                link = FrameLink::kNext;
                numberFromTime = false;
            } else {
                link = FrameLink::kJump;
                // A shorter step proves the learnt one too long (the first
                // frames skipped evenly); the frame stays a jump.
                if (setting.automatic && d > 0.0 && d < clock.step &&
                    IsOneFrameInSomeUnit(d, setting, milliseconds) &&
                    milliseconds == clock.milliseconds) {
                    Learn(clock, d, milliseconds);
                }
            }
        } else if (d == 0.0) {
            link = FrameLink::kRepeat;
        } else if (IsOneFrameInSomeUnit(d, setting, milliseconds)) {
            Learn(clock, d, milliseconds);
            link = FrameLink::kNext;
        } else {
            link = FrameLink::kJump;
        }
    }

    std::int64_t frame = 0;
    if (link == FrameLink::kRepeat) {
        frame = clock.lastFrame;
    } else if (!numberFromTime) {
        frame = clock.lastFrame < (std::int64_t{1} << 62) ? clock.lastFrame + 1 : clock.lastFrame;
    } else if (clock.learnt) {
        frame = RoundClamped(time / clock.step);
    } else {
        frame = RoundClamped(time * static_cast<double>(setting.rate.num) /
                             static_cast<double>(setting.rate.den));
    }

    clock.started = true;
    clock.lastTime = time;
    clock.lastFrame = frame;

    const FrameRate rate = clock.learnt ? clock.rate : setting.rate;
    out.link = link;
    out.frame = frame;
    out.timeStep = rate.den;
    out.timeScale = static_cast<std::uint32_t>(rate.num);
    out.currentTime = TicksOf(frame, rate.den);
    return out;
}

}  // namespace vantrel::frei0r
