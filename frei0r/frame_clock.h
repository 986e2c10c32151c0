// Frame time for the frei0r build: from the one time value a frei0r host
// passes with each frame to the frame number, time step and time scale the
// effect's settings are read with, and to how the frame follows the one
// before it.
//
// A frei0r host says nothing but "the time of this frame" (seconds by the
// frei0r rules; FFmpeg passes milliseconds). The clock learns the frame
// step from the first difference between two times that is one frame in
// seconds or in milliseconds, which also settles the host's unit. What
// counts as one frame is the Frame Rate parameter's business:
//
//   - auto (the default): the period of a common video rate (23.976 to 240
//     frames per second, within 1%). Should the first frames of a 50 or 60
//     fps clip come evenly skipping (fast playback right after the effect
//     was applied), the step learnt is too long; the first shorter step that
//     is itself a common period replaces it, as a jump;
//   - a stated rate: a step within a quarter frame of that rate's period,
//     and nothing else, ever. Evenly spaced skips (every other frame of a
//     fast playback) can then never be taken for consecutive frames.
//
// Until the step is learnt, only the very same time again counts as the
// same frame. Once it is, a frame is the next one when its time is one step
// (within a quarter step) after the last, a repeat when it is the same
// frame again (within a quarter step), and otherwise a jump: a seek forward
// or backward, after which nothing may be tracked against earlier frames.
//
// Frame numbers: the first frame of a run and every frame after a jump get
// time / step rounded (until the step is learnt: time in seconds, the frei0r
// unit, times the stated rate, or 25 for auto); the frame on which the step
// is learnt is renumbered the same way; further consecutive frames count up
// by one, so millisecond rounding in a host's times cannot drift the count.
// The time step and time scale are the frame rate as a fraction (frames per
// second = scale / step), whole rates as N/1 and the NTSC rates as
// N000/1001, as the renderer uses them.
//
// Memory: none beyond the small FrameClock record. Cost: a few divisions
// per frame (a scan of 18 common rates while the step is unknown).
#pragma once

#include <cstdint>

namespace vantrel::frei0r {

// A frame rate as a fraction: num frames every den seconds.
struct FrameRate {
    std::int32_t num = 25;  // frames ...
    std::int32_t den = 1;   // ... per this many seconds
};

inline bool operator==(const FrameRate& a, const FrameRate& b) {
    return a.num == b.num && a.den == b.den;
}

// Highest rate accepted, frames per second.
inline constexpr double kMaxFrameRate = 1000.0;

// Reads "25", "29.97" or "30000/1001" (surrounding spaces allowed). Decimal
// NTSC rates (23.976, 29.97, 59.94, ...) become N000/1001, other decimals
// thousandths. False, leaving rate alone, for anything else or for rates
// not above 0 or above kMaxFrameRate.
bool ParseFrameRate(const char* text, FrameRate& rate);

// The rate whose frames last `seconds`: a whole rate when within 1e-4 of
// one, an NTSC rate N000/1001 when within 1e-6, else thousandths. Rates are
// limited to 1/1000 .. kMaxFrameRate frames per second.
FrameRate RateFromFrameSeconds(double seconds);

// The Frame Rate parameter: auto, or a stated rate.
struct FrameRateSetting {
    bool automatic = true;  // any common video rate is learnt
    FrameRate rate;         // the stated rate (25 for auto: numbering before learning)
};

inline bool operator==(const FrameRateSetting& a, const FrameRateSetting& b) {
    return a.automatic == b.automatic && a.rate == b.rate;
}

// Reads "auto" (any case) or a rate as ParseFrameRate does; false, leaving
// setting alone, for anything else.
bool ParseFrameRateSetting(const char* text, FrameRateSetting& setting);

// How a frame follows the frame the clock saw before it.
enum class FrameLink : std::uint8_t {
    kFirst,   // no frame before it since the clock was reset
    kNext,    // one step after the last frame
    kRepeat,  // the last frame again
    kJump     // anything else: a seek forward or backward, or an unusable time
};

// Where a frame lies on the effect's time line.
struct FrameTime {
    FrameLink link = FrameLink::kFirst;
    std::int64_t frame = 0;        // frame number
    std::int32_t currentTime = 0;  // frame * timeStep, ticks (clamped to 32 bits)
    std::int32_t timeStep = 1;     // ticks per frame
    std::uint32_t timeScale = 25;  // ticks per second
};

struct FrameClock {
    bool started = false;        // a frame has been seen since the last reset
    double lastTime = 0.0;       // that frame's time, host units
    std::int64_t lastFrame = 0;  // that frame's number
    bool learnt = false;         // step and unit known from two consecutive times
    double step = 0.0;           // one frame, host units (once learnt)
    bool milliseconds = false;   // the host counts milliseconds (once learnt)
    FrameRate rate;              // the rate of the learnt step (once learnt)
};

// Places a frame at host time `time` under the Frame Rate parameter's
// setting (a valid one, as ParseFrameRateSetting leaves it), and moves the
// clock on. A time that is not finite gives frame 0 as a jump, and the
// frame after it starts a new run (the learnt step is kept).
FrameTime AdvanceFrameClock(FrameClock& clock, double time, const FrameRateSetting& setting);

}  // namespace vantrel::frei0r
