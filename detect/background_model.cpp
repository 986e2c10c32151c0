#include "detect/background_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "core/hashing.h"
#include "core/numeric.h"
#include "core/parallel_bands.h"
#include "detect/detection_maps.h"

namespace vantrel {

float BackgroundLearnRate(const RenderSettings& settings) {
    const std::int32_t frames = std::clamp<std::int32_t>(settings.backgroundLearn, 1, 1000);
    return 1.0f / static_cast<float>(frames);
}

namespace {

// The cell grid of a frame of width x height under the settings.
BackgroundModel EmptyModelFor(std::int32_t width, std::int32_t height,
                              const RenderSettings& settings) {
    BackgroundModel model;
    model.mapScale = MapScaleForQuality(settings.detectionQuality);
    const std::int64_t s = model.mapScale;
    model.mapWidth = static_cast<std::int32_t>((std::max<std::int64_t>(width, 0) + s - 1) / s);
    model.mapHeight = static_cast<std::int32_t>((std::max<std::int64_t>(height, 0) + s - 1) / s);
    return model;
}

// Gain Compensation's cells (model luma at least this) and its range.
constexpr float kGainMinLuma = 16.0f;
constexpr float kGainMin = 0.5f;
constexpr float kGainMax = 2.0f;
// Colour Statistics: the standard deviation below which a channel's
// distance counts in plain grey levels.
constexpr float kSigmaFloor = 10.0f;
constexpr float kFloorVariance = kSigmaFloor * kSigmaFloor;
// Colour Statistics: a value learns the spread when its squared distance
// to the mean is at most this many variances (at least kFloorVariance):
// within 3.5 standard deviations.
constexpr float kSpreadGate2 = 12.25f;
// Gain Compensation reads at most this many cells, evenly strided.
constexpr std::size_t kGainCells = 65536;
// Ghost Removal: the most a channel of a still cell may move between frames.
constexpr int kStillTolerance = 6;
// The fewest cells a thread takes of a per-cell loop: below it a band costs
// less than handing it over.
constexpr std::size_t kCellsPerBand = 4096;

bool ColourModel(const RenderSettings& settings) {
    return settings.backgroundModel == kModelColourStatistics;
}

bool MatchesSample(const BackgroundModel& model, const BackgroundSample& sample) {
    const std::size_t cells = sample.luma.size();
    const bool sized = model.mean.empty()
                           ? model.luma.size() == cells
                           : model.mean.size() == cells * 3 && model.variance.size() == cells * 3;
    return cells > 0 && sized && model.mapScale == sample.mapScale &&
           model.mapWidth == sample.mapWidth && model.mapHeight == sample.mapHeight;
}

// A cell's model luma: the luma estimate, or the luma of the mean colour
// (the weights and order of LumaByte).
float ModelLuma(const BackgroundModel& model, std::size_t i) {
    if (model.mean.empty()) return model.luma[i];
    const float* c = model.mean.data() + 3 * i;
    return 0.7152f * c[1] + 0.2126f * c[0] + 0.0722f * c[2];
}

// A distance in grey levels as a detection value: plus 0.5, at most 255.
std::uint8_t ValueByte(float d) {
    const float v = d + 0.5f;
    return static_cast<std::uint8_t>(v < 255.0f ? v : 255.0f);
}

// The k-th smallest (from 0) of non-negative finite floats, whose bit
// patterns order them as their values do: three counting passes over
// 11, 11 and 10 bits of the patterns, from the top (the value the middle
// element of a full sort holds, in a few passes instead of a partition).
float KthSmallest(const std::vector<float>& values, std::size_t k) {
    std::uint32_t prefix = 0;  // the bits found so far, at their places
    std::uint32_t prefixMask = 0;
    std::size_t before = 0;  // values below the prefix's range
    std::vector<std::uint32_t> count(2048);
    for (const int shift : {21, 10, 0}) {
        const std::uint32_t digits = shift == 0 ? 1024u : 2048u;
        std::fill(count.begin(), count.end(), 0u);
        for (const float v : values) {
            const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
            if ((bits & prefixMask) == prefix) ++count[(bits >> shift) & (digits - 1)];
        }
        std::uint32_t digit = 0;
        while (before + count[digit] <= k) before += count[digit++];
        prefix |= digit << shift;
        prefixMask |= (digits - 1) << shift;
    }
    return std::bit_cast<float>(prefix);
}

std::int32_t NextLearned(std::int32_t learned) {
    return learned < 0x7fffffff ? learned + 1 : learned;
}

// The red, green and blue of each cell of a sample, 3 bytes a cell.
std::vector<std::uint8_t> CellRgb(const BackgroundSample& sample) {
    const std::size_t cells = sample.luma.size();
    std::vector<std::uint8_t> rgb(cells * 3);
    for (std::size_t i = 0; i < cells; ++i) {
        for (std::size_t c = 0; c < 3; ++c) rgb[3 * i + c] = sample.colours[4 * i + 1 + c];
    }
    return rgb;
}

// Per cell of the model's grid the longest streak (frames matched without
// a break) of the tracks confirmed in the frame whose box (frame pixels,
// edges inclusive) reaches the cell, -1 where none does.
std::vector<std::int32_t> CoveringTrackAges(const TrackFrame& tracks, const BackgroundModel& grid) {
    std::vector<std::int32_t> cover(
        static_cast<std::size_t>(grid.mapWidth) * static_cast<std::size_t>(grid.mapHeight), -1);
    const float s = static_cast<float>(grid.mapScale);
    const auto cellOf = [s](float v, std::int32_t count) {
        const float c = std::floor(v / s);
        if (!(c >= 0.0f)) return std::int32_t{0};
        return c >= static_cast<float>(count - 1) ? count - 1 : FloatToInt32(c);
    };
    for (const Track& track : tracks.tracks) {
        if (track.status != TrackStatus::kConfirmed || track.id < 0) continue;
        if (!(track.left <= track.right) || !(track.top <= track.bottom)) continue;
        if (track.right < 0.0f || track.bottom < 0.0f ||
            !(track.left < static_cast<float>(grid.mapWidth) * s) ||
            !(track.top < static_cast<float>(grid.mapHeight) * s)) {
            continue;
        }
        const std::int32_t c0 = cellOf(track.left, grid.mapWidth);
        const std::int32_t c1 = cellOf(track.right, grid.mapWidth);
        const std::int32_t r0 = cellOf(track.top, grid.mapHeight);
        const std::int32_t r1 = cellOf(track.bottom, grid.mapHeight);
        for (std::int32_t r = r0; r <= r1; ++r) {
            std::int32_t* row = cover.data() + static_cast<std::size_t>(r) *
                                                   static_cast<std::size_t>(grid.mapWidth);
            for (std::int32_t c = c0; c <= c1; ++c) row[c] = std::max(row[c], track.streak);
        }
    }
    return cover;
}

}  // namespace

bool ModelReadsTracks(const RenderSettings& settings) {
    return settings.selectiveUpdate || settings.ghostRemoval;
}

bool PlainLumaBackground(const RenderSettings& settings) {
    return !ColourModel(settings) && !settings.gainCompensation;
}

BackgroundSample SampleBackground(const FrameBuffer& frame, const RenderSettings& settings) {
    BackgroundSample sample;
    const BackgroundModel grid = EmptyModelFor(frame.width, frame.height, settings);
    sample.mapScale = grid.mapScale;
    sample.mapWidth = grid.mapWidth;
    sample.mapHeight = grid.mapHeight;
    if (!HasPixels(frame)) return sample;
    if (!ColourModel(settings) && !settings.ghostRemoval) {
        sample.luma = CellLuma(frame, sample.mapScale, sample.mapWidth, sample.mapHeight);
        return sample;
    }
    // One pass over the pixels: the luma from the cell colours.
    sample.colours = DownsampleToCells(frame, sample.mapScale, sample.mapWidth, sample.mapHeight);
    const std::size_t cells = sample.colours.size() / 4;
    sample.luma.resize(cells);
    for (std::size_t i = 0; i < cells; ++i) {
        const std::uint8_t* c = sample.colours.data() + 4 * i;
        sample.luma[i] = LumaByte(c[1], c[2], c[3]);
    }
    return sample;
}

float BackgroundGain(const BackgroundSample& sample, const BackgroundModel& model,
                     const RenderSettings& settings) {
    if (!settings.gainCompensation || !MatchesSample(model, sample)) return 1.0f;
    const std::size_t cells = sample.luma.size();
    const std::size_t stride = (cells + kGainCells - 1) / kGainCells;
    std::vector<float> ratios;
    ratios.reserve(cells / stride + 1);
    for (std::size_t i = 0; i < cells; i += stride) {
        const float m = ModelLuma(model, i);
        if (m >= kGainMinLuma) ratios.push_back(static_cast<float>(sample.luma[i]) / m);
    }
    if (ratios.empty()) return 1.0f;
    return std::clamp(KthSmallest(ratios, (ratios.size() - 1) / 2), kGainMin, kGainMax);
}

void BackgroundDistances(const BackgroundSample& sample, const BackgroundModel& model,
                         const RenderSettings& settings, std::uint8_t* values) {
    const std::size_t cells = sample.luma.size();
    std::fill(values, values + cells, std::uint8_t{0});
    if (!MatchesSample(model, sample)) return;
    const float gain = BackgroundGain(sample, model, settings);
    if (model.mean.empty()) {
        ForEachBand(cells, kCellsPerBand, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const float d =
                    std::fabs(static_cast<float>(sample.luma[i]) - model.luma[i] * gain);
                values[i] = ValueByte(d);
            }
        });
        return;
    }
    if (sample.colours.size() != cells * 4) return;
    ForEachBand(cells, kCellsPerBand, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            float largest = 0.0f;
            for (std::size_t c = 0; c < 3; ++c) {
                const float x = static_cast<float>(sample.colours[4 * i + 1 + c]);
                const float m = model.mean[3 * i + c] * gain;
                const float variance = model.variance[3 * i + c];
                // Below the floor's variance the square root cannot matter.
                const float sigma = variance > kFloorVariance ? std::sqrt(variance) * gain : 0.0f;
                const float d = std::fabs(x - m) * kSigmaFloor / std::max(sigma, kSigmaFloor);
                largest = std::max(largest, d);
            }
            values[i] = ValueByte(largest);
        }
    });
}

namespace {

// The general learning pass: Selective Update and Ghost Removal read each
// cell's covering track and stillness; model has the sample's grid and no
// arrays yet, and gets every one of them.
void LearnCellByCell(const BackgroundModel& before, const BackgroundSample& sample,
                     const RenderSettings& settings, const TrackFrame* tracks, float rate,
                     BackgroundModel& model) {
    const std::size_t cells = sample.luma.size();
    const bool colour = ColourModel(settings);
    const bool ghosts = settings.ghostRemoval;
    // The longest streak of a confirmed track over each cell, -1 for none.
    const std::vector<std::int32_t> cover =
        tracks != nullptr ? CoveringTrackAges(*tracks, model) : std::vector<std::int32_t>{};
    const bool holds = settings.selectiveUpdate && !cover.empty();
    std::vector<std::uint8_t> values;
    const std::int64_t ghostFrames = std::clamp<std::int32_t>(settings.ghostFrames, 1, 1000);
    if (ghosts && sample.distancesAgainst == &before && sample.distances.size() == cells) {
        values = sample.distances;
    } else if (ghosts) {
        values.resize(cells);
        BackgroundDistances(sample, before, settings, values.data());
    }
    if (ghosts) {
        model.lastColour = CellRgb(sample);
        model.still.resize(cells);
    }
    const std::uint8_t cut = ThresholdCut(settings.threshold, kModeBackground);
    // Each cell starts from its model before (copied band by band, so the
    // copy is shared out too) and is then absorbed, held or learnt.
    // (A model that resumes holds the arrays of its kind at the sample's
    // size and none of the other kind.)
    const bool lumaKept = before.luma.size() == cells;
    const bool colourKept = before.mean.size() == cells * 3 && before.variance.size() == cells * 3;
    model.luma.resize(lumaKept ? cells : 0);
    model.mean.resize(colourKept ? cells * 3 : 0);
    model.variance.resize(colourKept ? cells * 3 : 0);
    ForEachBand(cells, kCellsPerBand, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (lumaKept) model.luma[i] = before.luma[i];
            if (colourKept) {
                std::copy_n(before.mean.data() + 3 * i, 3, model.mean.data() + 3 * i);
                std::copy_n(before.variance.data() + 3 * i, 3, model.variance.data() + 3 * i);
            }
            bool absorb = false;
            if (ghosts) {
                bool moved = false;
                for (std::size_t c = 0; c < 3; ++c) {
                    const int now = sample.colours[4 * i + 1 + c];
                    const int last = before.lastColour[3 * i + c];
                    moved = moved || std::abs(now - last) > kStillTolerance;
                }
                const bool still = values[i] >= cut && !moved;
                const std::uint16_t frames =
                    still ? static_cast<std::uint16_t>(std::min<int>(before.still[i] + 1, 0xffff))
                          : 0;
                const bool kept = !cover.empty() && cover[i] >= 0 &&
                                  static_cast<std::int64_t>(cover[i]) > frames + ghostFrames;
                absorb = frames >= ghostFrames && !kept;
                model.still[i] = absorb ? 0 : frames;
            }
            if (absorb) {
                if (colour) {
                    for (std::size_t c = 0; c < 3; ++c) {
                        model.mean[3 * i + c] = static_cast<float>(sample.colours[4 * i + 1 + c]);
                        model.variance[3 * i + c] = 0.0f;
                    }
                } else {
                    model.luma[i] = static_cast<float>(sample.luma[i]);
                }
                continue;
            }
            if (holds && cover[i] >= 0) continue;  // under a confirmed track: kept as it was
            if (colour) {
                for (std::size_t c = 0; c < 3; ++c) {
                    const float x = static_cast<float>(sample.colours[4 * i + 1 + c]);
                    float& mean = model.mean[3 * i + c];
                    float& variance = model.variance[3 * i + c];
                    const float d = x - mean;
                    // The spread learns only from values that fit the model, so
                    // an object passing does not widen it while a flicker does.
                    const bool fits = d * d <= kSpreadGate2 * std::max(variance, kFloorVariance);
                    mean = mean + d * rate;
                    if (fits) variance = variance + (d * d - variance) * rate;
                }
            } else {
                const float d = static_cast<float>(sample.luma[i]) - model.luma[i];
                model.luma[i] = model.luma[i] + d * rate;
            }
        }
    });
}

}  // namespace

BackgroundModel LearnBackground(const BackgroundModel& before, const BackgroundSample& sample,
                                const RenderSettings& settings, const TrackFrame* tracks) {
    BackgroundModel model;
    model.mapScale = sample.mapScale;
    model.mapWidth = sample.mapWidth;
    model.mapHeight = sample.mapHeight;
    if (sample.Empty()) return model;
    const std::size_t cells = sample.luma.size();
    const bool colour = ColourModel(settings);
    const bool ghosts = settings.ghostRemoval;
    if ((colour || ghosts) && sample.colours.size() != cells * 4) return model;
    const bool sameKind =
        colour ? before.mean.size() == cells * 3 && before.variance.size() == cells * 3
               : before.mean.empty() && before.luma.size() == cells;
    const bool sameGhosts =
        !ghosts || (before.lastColour.size() == cells * 3 && before.still.size() == cells);
    const bool resumes = !before.Empty() && MatchesSample(before, sample) && sameKind && sameGhosts;
    if (!resumes) {
        if (colour) {
            model.mean.resize(cells * 3);
            model.variance.assign(cells * 3, 0.0f);
            for (std::size_t i = 0; i < cells; ++i) {
                for (std::size_t c = 0; c < 3; ++c) {
                    model.mean[3 * i + c] = static_cast<float>(sample.colours[4 * i + 1 + c]);
                }
            }
        } else {
            model.luma.assign(sample.luma.begin(), sample.luma.end());
        }
        if (ghosts) {
            model.lastColour = CellRgb(sample);
            model.still.assign(cells, 0);
        }
        model.learned = 1;
        return model;
    }
    const float rate = BackgroundLearnRate(settings);
    if (!colour && !ghosts && (!settings.selectiveUpdate || tracks == nullptr)) {
        // Luma Average learning every cell: the plain loop.
        model.luma.resize(cells);
        const float* m = before.luma.data();
        float* out = model.luma.data();
        for (std::size_t i = 0; i < cells; ++i) {
            const float d = static_cast<float>(sample.luma[i]) - m[i];
            out[i] = m[i] + d * rate;
        }
        model.learned = NextLearned(before.learned);
        return model;
    }
    if (colour && !ghosts && (!settings.selectiveUpdate || tracks == nullptr)) {
        // Colour Statistics learning every cell: one flat pass over the
        // channels (the same operations as the general loop below).
        const std::vector<std::uint8_t> rgb = CellRgb(sample);
        const std::size_t n = cells * 3;
        model.mean.resize(n);
        model.variance.resize(n);
        const float* m = before.mean.data();
        const float* v = before.variance.data();
        float* outMean = model.mean.data();
        float* outVariance = model.variance.data();
        ForEachBand(n, 3 * kCellsPerBand, [&](std::size_t begin, std::size_t end) {
            for (std::size_t j = begin; j < end; ++j) {
                const float d = static_cast<float>(rgb[j]) - m[j];
                const float dd = d * d;
                const bool fits = dd <= kSpreadGate2 * std::max(v[j], kFloorVariance);
                outMean[j] = m[j] + d * rate;
                outVariance[j] = fits ? v[j] + (dd - v[j]) * rate : v[j];
            }
        });
        model.learned = NextLearned(before.learned);
        return model;
    }

    LearnCellByCell(before, sample, settings, tracks, rate, model);
    model.learned = NextLearned(before.learned);
    return model;
}

BackgroundModel LearnBackground(const BackgroundModel& before, const FrameBuffer& frame,
                                const RenderSettings& settings, const TrackFrame* tracks) {
    return LearnBackground(before, SampleBackground(frame, settings), settings, tracks);
}

BackgroundModel PlateBackground(const FrameBuffer& plate, std::int32_t frameWidth,
                                std::int32_t frameHeight, const RenderSettings& settings) {
    BackgroundModel model = EmptyModelFor(frameWidth, frameHeight, settings);
    if (!HasPixels(plate) || frameWidth <= 0 || frameHeight <= 0) return model;
    std::vector<std::uint8_t> stretched;
    FrameBuffer source = plate;
    if (plate.width != frameWidth || plate.height != frameHeight) {
        const std::size_t rowBytes = static_cast<std::size_t>(frameWidth) * 4;
        stretched.resize(rowBytes * static_cast<std::size_t>(frameHeight));
        for (std::int32_t y = 0; y < frameHeight; ++y) {
            const std::int64_t sy = static_cast<std::int64_t>(y) * plate.height / frameHeight;
            const std::uint8_t* in = plate.data + static_cast<std::size_t>(sy) *
                                                      static_cast<std::size_t>(plate.rowBytes);
            std::uint8_t* out = stretched.data() + static_cast<std::size_t>(y) * rowBytes;
            for (std::int32_t x = 0; x < frameWidth; ++x) {
                const std::int64_t sx = static_cast<std::int64_t>(x) * plate.width / frameWidth;
                std::copy_n(in + static_cast<std::size_t>(sx) * 4, 4, out + 4 * x);
            }
        }
        source = FrameBuffer{stretched.data(), frameWidth, frameHeight,
                             static_cast<std::int32_t>(rowBytes)};
    }
    if (ColourModel(settings)) {
        const BackgroundSample sample = SampleBackground(source, settings);
        if (sample.colours.empty()) return model;
        model.mean.resize(sample.luma.size() * 3);
        model.variance.assign(sample.luma.size() * 3, 0.0f);
        const std::vector<std::uint8_t> rgb = CellRgb(sample);
        std::copy(rgb.begin(), rgb.end(), model.mean.begin());
        return model;
    }
    const std::vector<std::uint8_t> luma =
        CellLuma(source, model.mapScale, model.mapWidth, model.mapHeight);
    model.luma.assign(luma.begin(), luma.end());
    return model;
}

std::uint64_t BackgroundModelKey(const RenderSettings& settings) {
    const std::uint64_t scale =
        static_cast<std::uint64_t>(MapScaleForQuality(settings.detectionQuality));
    const std::uint64_t learn =
        static_cast<std::uint64_t>(std::clamp<std::int32_t>(settings.backgroundLearn, 1, 1000));
    const std::uint64_t key = (scale << 32) | learn;
    if (settings.backgroundModel == kModelLumaAverage && !settings.selectiveUpdate &&
        !settings.gainCompensation && !settings.ghostRemoval) {
        return key;
    }
    // Off the defaults: the group's values folded in, and Threshold, which
    // Ghost Removal's foreground test reads.
    const std::int32_t fields[5] = {
        settings.backgroundModel, settings.selectiveUpdate ? 1 : 0,
        settings.gainCompensation ? 1 : 0, settings.ghostRemoval ? 1 : 0,
        settings.ghostRemoval ? std::clamp<std::int32_t>(settings.ghostFrames, 1, 1000) : 0};
    std::uint64_t h = Fnv1a64Bytes(kFnv64OffsetBasis, &key, sizeof key);
    h = Fnv1a64Bytes(h, fields, sizeof fields);
    if (settings.ghostRemoval) h = Fnv1a64Bytes(h, &settings.threshold, sizeof settings.threshold);
    return h;
}

}  // namespace vantrel
