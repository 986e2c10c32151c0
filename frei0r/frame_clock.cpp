// Index
//   Rates ............ ParseFrameRate, RateFromFrameSeconds
//   Clock ............ AdvanceFrameClock

#include "frei0r/frame_clock.h"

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

std::int32_t ClampToInt32(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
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

FrameTime AdvanceFrameClock(FrameClock& clock, double time, FrameRate fallback) {
    FrameTime out;
    if (!std::isfinite(time)) {
        clock.started = false;
        const FrameRate rate = clock.learnt ? clock.rate : fallback;
        out.link = FrameLink::kJump;
        out.frame = 0;
        out.currentTime = 0;
        out.timeStep = rate.den;
        out.timeScale = static_cast<std::uint32_t>(rate.num);
        return out;
    }

    FrameLink link = FrameLink::kFirst;
    bool learntNow = false;
    if (clock.started) {
        const double d = time - clock.lastTime;
        if (clock.learnt) {
            if (std::fabs(d) < kStepTolerance * clock.step) {
                link = FrameLink::kRepeat;
            } else if (std::fabs(d - clock.step) <= kStepTolerance * clock.step) {
                link = FrameLink::kNext;
            } else {
                link = FrameLink::kJump;
            }
        } else if (d == 0.0) {
            link = FrameLink::kRepeat;
        } else {
            // One frame at the Frame Rate parameter's rate, in seconds or in
            // milliseconds: the first such difference is the step.
            const double seconds = FrameSeconds(fallback);
            const double millis = seconds * 1000.0;
            if (std::fabs(d - seconds) <= kStepTolerance * seconds) {
                clock.milliseconds = false;
                learntNow = true;
            } else if (std::fabs(d - millis) <= kStepTolerance * millis) {
                clock.milliseconds = true;
                learntNow = true;
            }
            if (learntNow) {
                clock.learnt = true;
                clock.step = d;
                clock.rate = RateFromFrameSeconds(clock.milliseconds ? d / 1000.0 : d);
                link = FrameLink::kNext;
            } else {
                link = FrameLink::kJump;
            }
        }
    }

    std::int64_t frame = 0;
    if (link == FrameLink::kRepeat) {
        frame = clock.lastFrame;
    } else if (link == FrameLink::kNext && !learntNow) {
        frame = clock.lastFrame < (std::int64_t{1} << 62) ? clock.lastFrame + 1 : clock.lastFrame;
    } else if (clock.learnt) {
        frame = RoundClamped(time / clock.step);
    } else {
        frame = RoundClamped(time * static_cast<double>(fallback.num) /
                             static_cast<double>(fallback.den));
    }

    clock.started = true;
    clock.lastTime = time;
    clock.lastFrame = frame;

    const FrameRate rate = clock.learnt ? clock.rate : fallback;
    out.link = link;
    out.frame = frame;
    out.timeStep = rate.den;
    out.timeScale = static_cast<std::uint32_t>(rate.num);
    out.currentTime = TicksOf(frame, rate.den);
    return out;
}

}  // namespace vantrel::frei0r
