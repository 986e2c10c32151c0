// Per-blob text labels.
//
// Sections:
//   Helpers           - glyph count
//   Label text        - the four pieces, the join rule, Matrix digits
//   Flicker           - the per-blob, per-three-frames hash fraction
//   Placement         - sides, flips and clamps
//   Avoid Overlaps    - measuring labels for the layout, drawing its spots
//   Drawing           - the stage entry
#include "annotate/labels.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "annotate/hud_extras.h"
#include "core/hashing.h"
#include "core/numeric.h"
#include "raster/font.h"
#include "raster/primitives.h"
#include "raster/track_colors.h"

namespace vantrel {

namespace {

constexpr std::size_t kPieceCapacity =
    64;                                  // bytes of the scratch buffer each piece is formatted into
constexpr float kLabelGap = 4.0f;        // pixels between the box and an outside label
constexpr float kInsideInset = 3.0f;     // pixels from the box corner to an inside label
constexpr float kBackingMargin = 2.0f;   // pixels the backing box extends past the label box
constexpr float kBackingOpacity = 0.7f;  // backing box opacity, times the label opacity
constexpr float kLeaderThickness = 1.0f;  // pixels
constexpr float kLeaderMinOffset = 8.0f;  // pixels of offset length a leader line needs to exceed
constexpr int kMatrixDigits = 8;          // digits per Matrix row
constexpr std::int32_t kFlickerStep = 3;  // frames per flicker choice
constexpr std::uint32_t kFlickerResolution = 100000;

// ---------------------------------------------------------------- Helpers

// Number of characters of text that have a glyph (the others are not drawn).
std::int32_t GlyphCount(const char* text) {
    std::int32_t n = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (GlyphIndex(*c) >= 0) ++n;
    }
    return n;
}

// ---------------------------------------------------------------- Label text

// Appends piece to text (length characters so far, capacity >= 1): one blank
// first when the text is not empty and there is room for it, then as much of
// the piece as fits in capacity - 1 characters.
void AppendPiece(char* text, std::size_t capacity, std::size_t& length, const char* piece) {
    if (length > 0 && length + 1 < capacity) {
        text[length++] = ' ';
        text[length] = '\0';
    }
    if (length < capacity - 1) {
        std::size_t n = std::strlen(piece);
        const std::size_t room = capacity - 1 - length;
        if (n > room) n = room;
        std::memcpy(text + length, piece, n);
        length += n;
        text[length] = '\0';
    }
}

// Formats the coordinate piece of the blob's centre for the label format.
void FormatCoordinates(char* piece, const Blob& blob, std::int32_t format, std::int32_t frameWidth,
                       std::int32_t frameHeight) {
    const std::int32_t x = RoundToInt32(blob.cx);
    const std::int32_t y = RoundToInt32(blob.cy);
    switch (format) {
        case kLabelFormatComma:
            std::snprintf(piece, kPieceCapacity, "X%d, Y%d", static_cast<int>(x),
                          static_cast<int>(y));
            break;
        case kLabelFormatParens:
            std::snprintf(piece, kPieceCapacity, "(X%d, Y%d)", static_cast<int>(x),
                          static_cast<int>(y));
            break;
        case kLabelFormatHex:
            std::snprintf(piece, kPieceCapacity, "0x%X 0x%X", static_cast<unsigned>(x < 0 ? 0 : x),
                          static_cast<unsigned>(y < 0 ? 0 : y));
            break;
        case kLabelFormatPercent: {
            const float px =
                frameWidth > 0 ? blob.cx / static_cast<float>(frameWidth) * 100.0f : 0.0f;
            const float py =
                frameHeight > 0 ? blob.cy / static_cast<float>(frameHeight) * 100.0f : 0.0f;
            std::snprintf(piece, kPieceCapacity, "X%.1f%% Y%.1f%%", static_cast<double>(px),
                          static_cast<double>(py));
            break;
        }
        default:
            std::snprintf(piece, kPieceCapacity, "X%d Y%d", static_cast<int>(x),
                          static_cast<int>(y));
            break;
    }
}

}  // namespace

void BuildLabelText(char* text, std::size_t capacity, const Blob& blob,
                    const RenderSettings& settings, std::int32_t frameWidth,
                    std::int32_t frameHeight) {
    if (text == nullptr || capacity == 0) return;
    text[0] = '\0';
    std::size_t length = 0;
    char piece[kPieceCapacity];

    if (settings.showId) {
        piece[0] = '\0';
        std::snprintf(piece, sizeof piece, "%02d", static_cast<int>(blob.id));
        AppendPiece(text, capacity, length, piece);
    }
    if (settings.showCoordinates) {
        piece[0] = '\0';
        FormatCoordinates(piece, blob, settings.labelFormat, frameWidth, frameHeight);
        AppendPiece(text, capacity, length, piece);
    }
    if (settings.showDimensions) {
        // 64-bit differences: the box edges may lie anywhere in the 32-bit range.
        const long long w = static_cast<long long>(blob.x1) - blob.x0;
        const long long h = static_cast<long long>(blob.y1) - blob.y0;
        piece[0] = '\0';
        std::snprintf(piece, sizeof piece, "W%lld H%lld", w, h);
        AppendPiece(text, capacity, length, piece);
    }
    if (settings.showArea) {
        piece[0] = '\0';
        std::snprintf(piece, sizeof piece, "A%d", static_cast<int>(blob.area));
        AppendPiece(text, capacity, length, piece);
    }
}

void BuildMatrixDigits(char* buffer, std::size_t capacity, const Blob& blob, std::int32_t row,
                       std::int32_t seed) {
    if (buffer == nullptr || capacity == 0) return;
    const std::size_t count =
        capacity - 1 < static_cast<std::size_t>(kMatrixDigits) ? capacity - 1 : kMatrixDigits;
    const std::uint32_t rowPart = static_cast<std::uint32_t>(row) * kXxPrime32_3;
    const std::uint32_t seedPart = static_cast<std::uint32_t>(seed) * kXxPrime32_1;
    const std::uint32_t idPart = static_cast<std::uint32_t>(blob.id) * kXxPrime32_2;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t b =
            rowPart ^ seedPart ^ (static_cast<std::uint32_t>(i) * kXxPrime32_4) ^ idPart;
        b = Murmur3FinalMix(b);
        buffer[i] = static_cast<char>('0' + b % 10u);
    }
    buffer[count] = '\0';
}

// ---------------------------------------------------------------- Flicker

float LabelFlickerFraction(std::int32_t id, std::int32_t frameIndex) {
    const std::uint32_t n = static_cast<std::uint32_t>(frameIndex / kFlickerStep);
    std::uint32_t h = (static_cast<std::uint32_t>(id) * kXxPrime32_1) ^ (n * kXxPrime32_2);
    h = XxHash32Avalanche(h);
    return static_cast<float>(h % kFlickerResolution) / static_cast<float>(kFlickerResolution);
}

bool LabelHiddenByFlicker(float labelFlicker, std::int32_t id, std::int32_t frameIndex) {
    if (!(labelFlicker > 0.0f)) return false;
    return labelFlicker / 100.0f > LabelFlickerFraction(id, frameIndex);
}

// ---------------------------------------------------------------- Placement

namespace {

// Label corner and anchor for one side of the box, before flips and clamps;
// the gap and inset are design pixels times sizeFactor.
LabelPlacement PlaceOnSide(const BoxRect& box, float w, float h, std::int32_t side, float ox,
                           float oy, float sizeFactor) {
    const float cy = (box.top + box.bottom) / 2.0f;
    const float gap = kLabelGap * sizeFactor;
    const float inset = kInsideInset * sizeFactor;
    LabelPlacement p;
    switch (side) {
        case kLabelBelow:
            p = {box.left + ox, box.bottom + gap + oy, box.left, box.bottom};
            break;
        case kLabelLeft:
            p = {box.left - w - gap + ox, cy - h / 2.0f + oy, box.left, cy};
            break;
        case kLabelRight:
            p = {box.right + gap + ox, cy - h / 2.0f + oy, box.right, cy};
            break;
        case kLabelInside:
            p = {box.left + inset + ox, box.top + inset + oy, box.left, box.top};
            break;
        case kLabelAbove:
        default:
            p = {box.left + ox, box.top - h - gap + oy, box.left, box.top};
            break;
    }
    return p;
}

}  // namespace

LabelPlacement PlaceLabel(const BoxRect& anchorBox, float boxWidth, float boxHeight,
                          std::int32_t position, float offsetX, float offsetY,
                          std::int32_t frameWidth, std::int32_t frameHeight, float sizeFactor) {
    const std::int32_t side =
        position < kLabelAbove ? kLabelAbove : (position > kLabelInside ? kLabelInside : position);
    const float w = boxWidth;
    const float h = boxHeight;
    const float fw = static_cast<float>(frameWidth);
    const float fh = static_cast<float>(frameHeight);

    LabelPlacement p = PlaceOnSide(anchorBox, w, h, side, offsetX, offsetY, sizeFactor);
    switch (side) {
        case kLabelAbove:
            if (p.labelY < 0.0f)
                p = PlaceOnSide(anchorBox, w, h, kLabelBelow, offsetX, offsetY, sizeFactor);
            break;
        case kLabelBelow:
            if (p.labelY + h > fh)
                p = PlaceOnSide(anchorBox, w, h, kLabelAbove, offsetX, offsetY, sizeFactor);
            break;
        case kLabelLeft:
            if (p.labelX < 0.0f)
                p = PlaceOnSide(anchorBox, w, h, kLabelRight, offsetX, offsetY, sizeFactor);
            break;
        case kLabelRight:
            if (p.labelX + w > fw)
                p = PlaceOnSide(anchorBox, w, h, kLabelLeft, offsetX, offsetY, sizeFactor);
            break;
        default:
            break;  // Inside never flips
    }
    if (w < fw) p.labelX = ClampNanToLow(p.labelX, 0.0f, fw - w);
    if (h < fh) p.labelY = ClampNanToLow(p.labelY, 0.0f, fh - h);
    return p;
}

// ---------------------------------------------------------------- Avoid Overlaps

namespace {

// The label box DrawLabels draws for a blob: text, size, Matrix rows.
struct MeasuredLabel {
    bool shown = false;  // false: the blob has no label on this frame
    float boxWidth = 0.0f;
    float boxHeight = 0.0f;
};

// Measures blob's label as the drawing loop does; writes its text (and the
// Matrix rows when rows is given).
MeasuredLabel MeasureLabel(const Blob& blob, const RenderSettings& settings,
                           const FontMetrics& metrics, std::int32_t frameWidth,
                           std::int32_t frameHeight, char (&text)[kLabelTextCapacity],
                           char (*rows)[kMatrixRowCapacity]) {
    MeasuredLabel m;
    if (!(blob.x0 < blob.x1 && blob.y0 < blob.y1)) return m;
    if (!(blob.opacity > 0.0f)) return m;
    if (LabelHiddenByFlicker(settings.labelFlicker, blob.id, settings.frameIndex)) return m;
    BuildLabelText(text, sizeof text, blob, settings, frameWidth, frameHeight);
    if (text[0] == '\0') return m;
    const bool matrix = settings.labelFormat == kLabelFormatMatrix && settings.showCoordinates;
    if (matrix && rows != nullptr) {
        for (std::int32_t r = 0; r < 2; ++r) {
            BuildMatrixDigits(rows[r], kMatrixRowCapacity, blob, r, settings.randomSeed);
        }
    }
    const float advance = static_cast<float>(metrics.advance);
    const float lineHeight = static_cast<float>(metrics.lineHeight);
    const float textWidth = advance * static_cast<float>(GlyphCount(text));
    if (!(textWidth > 0.0f)) return m;
    m.shown = true;
    m.boxWidth = textWidth;
    m.boxHeight = lineHeight;
    if (matrix) {
        const float digitsWidth = static_cast<float>(kMatrixDigits) * advance;
        m.boxWidth = digitsWidth > textWidth ? digitsWidth : textWidth;
        m.boxHeight = 3.0f * lineHeight;
    }
    return m;
}

// The layout requests of one frame's labels (blobOf: the blob of each).
LabelScene SceneOfFrame(const DetectionResult& result, const RenderSettings& settings,
                        std::int32_t frameWidth, std::int32_t frameHeight,
                        std::vector<std::size_t>& blobOf) {
    const FontMetrics metrics = ChooseFontMetrics(settings.fontScale);
    // The label's footprint: the backing box, or the outline's rim (one
    // glyph pixel), whichever reaches further past the text box.
    const float sizeFactor = settings.sizeFactor;  // design pixels to frame pixels
    const float backingPad =
        settings.labelBackground == kLabelBackgroundSolid ? kBackingMargin * sizeFactor : 0.0f;
    const float rimPad = settings.labelOutline ? static_cast<float>(metrics.scale) : 0.0f;
    const float padding = backingPad > rimPad ? backingPad : rimPad;
    const std::int32_t side =
        settings.labelPosition < kLabelAbove
            ? kLabelAbove
            : (settings.labelPosition > kLabelInside ? kLabelInside : settings.labelPosition);
    LabelScene scene;
    scene.frame.width = static_cast<float>(frameWidth);
    scene.frame.height = static_cast<float>(frameHeight);
    scene.frame.gap = kLabelGap * sizeFactor;
    scene.frame.insideInset = kInsideInset * sizeFactor;
    scene.frame.edgeMargin = kLabelEdgeMargin * sizeFactor;
    scene.frame.offsetX = settings.labelOffsetX;
    scene.frame.offsetY = settings.labelOffsetY;
    if (settings.dataPanel) {
        const DataPanelLayout panel = LayoutDataPanel(result, settings, frameWidth, frameHeight);
        scene.obstacles.push_back(
            {panel.left, panel.top, panel.left + panel.width, panel.top + panel.height});
    }
    blobOf.clear();
    char text[kLabelTextCapacity];
    for (std::size_t i = 0; i < result.blobs.size(); ++i) {
        const Blob& blob = result.blobs[i];
        const MeasuredLabel m =
            MeasureLabel(blob, settings, metrics, frameWidth, frameHeight, text, nullptr);
        if (!m.shown) continue;
        LabelRequest request;
        request.width = m.boxWidth + 2.0f * padding;
        request.height = m.boxHeight + 2.0f * padding;
        request.padding = padding;
        request.anchorBox = ComputeBoxRect(blob, settings, false);
        request.id = blob.id;
        request.area = blob.area;
        request.preferredSide = side;
        scene.labels.push_back(request);
        blobOf.push_back(i);
    }
    return scene;
}

// The labels stage with Avoid Overlaps: every label where the layout puts it.
void DrawLabelsAvoidingOverlaps(FrameBuffer& frame, const DetectionResult& result,
                                const RenderSettings& settings,
                                std::span<const std::vector<Blob>> earlierFrames, float opacity) {
    const std::vector<BlobLabelSpot> spots =
        LayoutLabelsAvoidingOverlaps(result, settings, frame.width, frame.height, earlierFrames);

    const FontMetrics metrics = ChooseFontMetrics(settings.fontScale);
    const float lineHeight = static_cast<float>(metrics.lineHeight);
    const float offsetLength = std::sqrt(settings.labelOffsetX * settings.labelOffsetX +
                                         settings.labelOffsetY * settings.labelOffsetY);
    const float sizeFactor = settings.sizeFactor;  // design pixels to frame pixels
    const bool offsetLeader = settings.leaderLine && offsetLength > kLeaderMinOffset * sizeFactor;
    const bool drawBacking = settings.labelBackground == kLabelBackgroundSolid;
    const float margin = kBackingMargin * sizeFactor;
    const bool matrix = settings.labelFormat == kLabelFormatMatrix && settings.showCoordinates;
    const ColorRGBA backing{0.0f, 0.0f, 0.0f, 1.0f};
    const float backingOpacity = kBackingOpacity * opacity;
    const auto drawText = settings.labelOutline ? DrawTextOutlined : DrawTextScaled;

    // Leader lines first, so that none crosses a label drawn before it: a
    // ring spot always has its leader; beside the box the Leader Line rule
    // holds as without Avoid Overlaps.
    for (const BlobLabelSpot& entry : spots) {
        const LabelSpot& p = entry.spot;
        if (!p.placed || !(p.leader || offsetLeader)) continue;
        const Blob& blob = result.blobs[entry.blob];
        DrawSegment(frame, p.leaderStart.x, p.leaderStart.y, p.anchor.x, p.anchor.y,
                    kLeaderThickness * sizeFactor, BlobColor(blob, settings.labelColor, settings),
                    opacity * Clamp01(blob.opacity));
    }

    char text[kLabelTextCapacity];
    char rows[2][kMatrixRowCapacity];
    for (const BlobLabelSpot& entry : spots) {
        const LabelSpot& p = entry.spot;
        if (!p.placed) continue;
        const Blob& blob = result.blobs[entry.blob];
        const MeasuredLabel m =
            MeasureLabel(blob, settings, metrics, frame.width, frame.height, text, rows);
        const ColorRGBA color = BlobColor(blob, settings.labelColor, settings);
        const float blobOpacity = Clamp01(blob.opacity);
        const float alpha = opacity * blobOpacity;
        if (drawBacking) {
            FillRect(frame, p.text.x - margin, p.text.y - margin, p.text.x + m.boxWidth + margin,
                     p.text.y + m.boxHeight + margin, backing, backingOpacity * blobOpacity);
        }
        drawText(frame, p.text.x, p.text.y, text, metrics, color, alpha);
        if (matrix) {
            for (std::int32_t r = 0; r < 2; ++r) {
                drawText(frame, p.text.x, p.text.y + static_cast<float>(r + 1) * lineHeight,
                         rows[r], metrics, color, alpha);
            }
        }
    }
}

}  // namespace

std::vector<BlobLabelSpot> LayoutLabelsAvoidingOverlaps(
    const DetectionResult& result, const RenderSettings& settings, std::int32_t frameWidth,
    std::int32_t frameHeight, std::span<const std::vector<Blob>> earlierFrames) {
    // Each earlier frame at its own frame number (flicker, panel text), with
    // its own blob list (panel count).
    std::vector<LabelScene> scenes;
    scenes.reserve(earlierFrames.size() + 1);
    std::vector<std::size_t> blobOf;
    const std::size_t count = earlierFrames.size();
    for (std::size_t i = 0; i < count; ++i) {
        RenderSettings earlier = settings;
        earlier.frameIndex = settings.frameIndex - static_cast<std::int32_t>(count - i);
        DetectionResult shown;
        shown.blobs = earlierFrames[i];
        scenes.push_back(SceneOfFrame(shown, earlier, frameWidth, frameHeight, blobOf));
    }
    scenes.push_back(SceneOfFrame(result, settings, frameWidth, frameHeight, blobOf));

    const std::vector<LabelSpot> spots = LayoutLabelSequence(scenes);
    std::vector<BlobLabelSpot> out(spots.size());
    for (std::size_t k = 0; k < spots.size(); ++k) out[k] = {blobOf[k], spots[k]};
    return out;
}

// ---------------------------------------------------------------- Drawing

void DrawLabels(FrameBuffer& frame, const DetectionResult& result, const RenderSettings& settings,
                std::span<const std::vector<Blob>> earlierFrames) {
    if (!HasPixels(frame) || !settings.enableLabels) return;
    const float opacity = ClampNanToLow(settings.overlayOpacity / 100.0f, 0.0f, 1.0f);
    if (!(opacity > 0.0f)) return;
    if (settings.avoidOverlaps) {
        DrawLabelsAvoidingOverlaps(frame, result, settings, earlierFrames, opacity);
        return;
    }

    const FontMetrics metrics = ChooseFontMetrics(settings.fontScale);
    const float advance = static_cast<float>(metrics.advance);
    const float lineHeight = static_cast<float>(metrics.lineHeight);
    const float offsetLength = std::sqrt(settings.labelOffsetX * settings.labelOffsetX +
                                         settings.labelOffsetY * settings.labelOffsetY);
    const float sizeFactor = settings.sizeFactor;  // design pixels to frame pixels
    const bool drawLeader = settings.leaderLine && offsetLength > kLeaderMinOffset * sizeFactor;
    const bool drawBacking = settings.labelBackground == kLabelBackgroundSolid;
    const bool matrix = settings.labelFormat == kLabelFormatMatrix && settings.showCoordinates;
    const ColorRGBA backing{0.0f, 0.0f, 0.0f, 1.0f};
    const float backingOpacity = kBackingOpacity * opacity;

    // Label Outline: the same text over a dark one-pixel halo.
    const auto drawText = settings.labelOutline ? DrawTextOutlined : DrawTextScaled;

    char text[kLabelTextCapacity];
    char rows[2][kMatrixRowCapacity];
    for (const Blob& blob : result.blobs) {
        if (!(blob.x0 < blob.x1 && blob.y0 < blob.y1)) continue;
        if (LabelHiddenByFlicker(settings.labelFlicker, blob.id, settings.frameIndex)) continue;

        BuildLabelText(text, sizeof text, blob, settings, frame.width, frame.height);
        if (text[0] == '\0') continue;
        if (matrix) {
            for (std::int32_t r = 0; r < 2; ++r) {
                BuildMatrixDigits(rows[r], sizeof rows[r], blob, r, settings.randomSeed);
            }
        }

        const BoxRect anchor = ComputeBoxRect(blob, settings, false);
        const float textWidth = advance * static_cast<float>(GlyphCount(text));
        if (!(textWidth > 0.0f)) continue;
        float boxWidth = textWidth;
        float boxHeight = lineHeight;
        if (matrix) {
            const float digitsWidth = static_cast<float>(kMatrixDigits) * advance;
            boxWidth = digitsWidth > textWidth ? digitsWidth : textWidth;
            boxHeight = 3.0f * lineHeight;
        }

        const LabelPlacement p =
            PlaceLabel(anchor, boxWidth, boxHeight, settings.labelPosition, settings.labelOffsetX,
                       settings.labelOffsetY, frame.width, frame.height, sizeFactor);
        // The blob's own look: its track colour and its fade.
        const ColorRGBA color = BlobColor(blob, settings.labelColor, settings);
        const float blobOpacity = Clamp01(blob.opacity);
        if (drawLeader) {
            DrawSegment(frame, p.labelX, p.labelY + boxHeight, p.anchorX, p.anchorY,
                        kLeaderThickness * sizeFactor, color, opacity * blobOpacity);
        }
        if (drawBacking) {
            const float margin = kBackingMargin * sizeFactor;
            FillRect(frame, p.labelX - margin, p.labelY - margin, p.labelX + boxWidth + margin,
                     p.labelY + boxHeight + margin, backing, backingOpacity * blobOpacity);
        }
        drawText(frame, p.labelX, p.labelY, text, metrics, color, opacity * blobOpacity);
        if (matrix) {
            for (std::int32_t r = 0; r < 2; ++r) {
                drawText(frame, p.labelX, p.labelY + static_cast<float>(r + 1) * lineHeight,
                         rows[r], metrics, color, opacity * blobOpacity);
            }
        }
    }
}

}  // namespace vantrel
