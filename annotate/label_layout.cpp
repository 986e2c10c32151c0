// Label layout for Avoid Overlaps.
//
// Sections:
//   Rectangles        - overlap and freedom tests
//   Candidates        - side spots, nudges, ring spots
//   Placement         - priority order and the per-label search
//   Sequence          - the walk over remembered frames
#include "annotate/label_layout.h"

#include <algorithm>
#include <utility>

namespace vantrel {

namespace {

// The sides in the order they are tried after the previous and preferred ones.
constexpr std::int32_t kSideOrder[] = {kLabelAbove, kLabelBelow, kLabelRight, kLabelLeft,
                                       kLabelInside};

// ---------------------------------------------------------------- Rectangles

// Inside the frame less the margin (a non-finite rectangle never is).
bool InsideFrame(const BoxRect& r, const LabelLayoutFrame& frame) {
    const float m = frame.edgeMargin;
    return r.left >= m && r.top >= m && r.right <= frame.width - m && r.bottom <= frame.height - m;
}

bool IsFree(const BoxRect& r, const LabelLayoutFrame& frame, std::span<const BoxRect> placed,
            std::span<const BoxRect> obstacles) {
    if (!InsideFrame(r, frame)) return false;
    for (const BoxRect& o : obstacles) {
        if (LabelRectsOverlap(r, o)) return false;
    }
    for (const BoxRect& p : placed) {
        if (LabelRectsOverlap(r, p)) return false;
    }
    return true;
}

float ClampTo(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// ---------------------------------------------------------------- Candidates

// The text box size of a request (its rectangle less the padding).
struct TextSize {
    float w = 0.0f;
    float h = 0.0f;
};

TextSize TextSizeOf(const LabelRequest& label) {
    return {label.width - 2.0f * label.padding, label.height - 2.0f * label.padding};
}

// A spot from the text box's top-left corner (offsets not yet added).
LabelSpot SpotAt(const LabelRequest& label, const LabelLayoutFrame& frame, float textX, float textY,
                 std::int32_t side, PointF anchor) {
    const TextSize t = TextSizeOf(label);
    LabelSpot s;
    s.text = {textX + frame.offsetX, textY + frame.offsetY};
    s.rect = {s.text.x - label.padding, s.text.y - label.padding, s.text.x + t.w + label.padding,
              s.text.y + t.h + label.padding};
    s.side = side;
    s.leaderStart = {s.text.x, s.text.y + t.h};
    s.anchor = anchor;
    return s;
}

// The spot on one side of the box, moved `along` pixels along that side: the
// text box and anchor the labels stage has always used for that side.
LabelSpot SideSpot(const LabelRequest& label, const LabelLayoutFrame& frame, std::int32_t side,
                   float along) {
    const BoxRect& b = label.anchorBox;
    const TextSize t = TextSizeOf(label);
    const float g = frame.gap;
    const float cy = (b.top + b.bottom) / 2.0f;
    switch (side) {
        case kLabelBelow:
            return SpotAt(label, frame, b.left + along, b.bottom + g, side, {b.left, b.bottom});
        case kLabelLeft:
            return SpotAt(label, frame, b.left - t.w - g, cy - t.h / 2.0f + along, side,
                          {b.left, cy});
        case kLabelRight:
            return SpotAt(label, frame, b.right + g, cy - t.h / 2.0f + along, side, {b.right, cy});
        case kLabelInside:
            return SpotAt(label, frame, b.left + frame.insideInset + along,
                          b.top + frame.insideInset, side, {b.left, b.top});
        case kLabelAbove:
        default:
            return SpotAt(label, frame, b.left + along, b.top - t.h - g, kLabelAbove,
                          {b.left, b.top});
    }
}

// Pixels of one nudge along a side.
float NudgeStep(const LabelRequest& label, std::int32_t side) {
    return side == kLabelLeft || side == kLabelRight ? label.height / 2.0f : label.width / 4.0f;
}

// True when the text box fits inside the box with the inset on every side.
bool FitsInside(const LabelRequest& label, const LabelLayoutFrame& frame) {
    const TextSize t = TextSizeOf(label);
    const BoxRect& b = label.anchorBox;
    return t.w + 2.0f * frame.insideInset <= b.right - b.left &&
           t.h + 2.0f * frame.insideInset <= b.bottom - b.top;
}

// A ring spot: the label rectangle centred at (cx, cy), with a leader line
// between the rectangle and the box.
LabelSpot RingSpot(const LabelRequest& label, const LabelLayoutFrame& frame, float cx, float cy,
                   std::int32_t side) {
    const BoxRect& b = label.anchorBox;
    const float left = cx - label.width / 2.0f + frame.offsetX;
    const float top = cy - label.height / 2.0f + frame.offsetY;
    LabelSpot s;
    s.rect = {left, top, left + label.width, top + label.height};
    s.text = {left + label.padding, top + label.padding};
    s.side = side;
    s.leader = true;
    const float mx = (s.rect.left + s.rect.right) / 2.0f;
    const float my = (s.rect.top + s.rect.bottom) / 2.0f;
    s.anchor = {ClampTo(mx, b.left, b.right), ClampTo(my, b.top, b.bottom)};
    s.leaderStart = {ClampTo(s.anchor.x, s.rect.left, s.rect.right),
                     ClampTo(s.anchor.y, s.rect.top, s.rect.bottom)};
    return s;
}

// ---------------------------------------------------------------- Placement

// The sides to try, in order: previous, preferred, then the fixed order;
// each once, Inside only when it is the previous or preferred side or fits.
std::int32_t SidesToTry(const LabelRequest& label, const LabelLayoutFrame& frame,
                        std::int32_t (&sides)[5]) {
    std::int32_t n = 0;
    const auto add = [&](std::int32_t side) {
        if (side < kLabelAbove || side > kLabelInside) return;
        for (std::int32_t i = 0; i < n; ++i) {
            if (sides[i] == side) return;
        }
        sides[n++] = side;
    };
    add(label.previousSide);
    add(label.preferredSide);
    for (const std::int32_t side : kSideOrder) {
        if (side == kLabelInside && !FitsInside(label, frame)) continue;
        add(side);
    }
    return n;
}

// The first free candidate for one label, or a spot with placed false.
LabelSpot PlaceOne(const LabelRequest& label, const LabelLayoutFrame& frame,
                   std::span<const BoxRect> placed, std::span<const BoxRect> obstacles) {
    LabelSpot none;
    const TextSize t = TextSizeOf(label);
    if (!(t.w > 0.0f) || !(t.h > 0.0f) || !(label.padding >= 0.0f)) return none;

    const auto tryPlace = [&](LabelSpot& s) {
        s.placed = IsFree(s.rect, frame, placed, obstacles);
        return s.placed;
    };

    std::int32_t sides[5];
    const std::int32_t count = SidesToTry(label, frame, sides);
    for (std::int32_t i = 0; i < count; ++i) {
        LabelSpot s = SideSpot(label, frame, sides[i], 0.0f);
        if (tryPlace(s)) return s;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const float step = NudgeStep(label, sides[i]);
        for (std::int32_t k = 1; k <= kLabelNudgeSteps; ++k) {
            const float along = static_cast<float>(k) * step;
            LabelSpot plus = SideSpot(label, frame, sides[i], along);
            if (tryPlace(plus)) return plus;
            LabelSpot minus = SideSpot(label, frame, sides[i], -along);
            if (tryPlace(minus)) return minus;
        }
    }

    // Ring search around the box centre; ring 0 would be the label centred
    // against the box.
    const BoxRect& b = label.anchorBox;
    const float cx = (b.left + b.right) / 2.0f;
    const float cy = (b.top + b.bottom) / 2.0f;
    const float baseX = (b.right - b.left) / 2.0f + frame.gap + label.width / 2.0f;
    const float baseY = (b.bottom - b.top) / 2.0f + frame.gap + label.height / 2.0f;
    for (std::int32_t r = 1; r <= kLabelRingCount; ++r) {
        const float out = static_cast<float>(r) * label.height;
        const float dx = baseX + out;
        const float dy = baseY + out;
        for (std::int32_t i = 0; i < count; ++i) {
            LabelSpot s;
            switch (sides[i]) {
                case kLabelAbove:
                    s = RingSpot(label, frame, cx, cy - dy, kLabelAbove);
                    break;
                case kLabelBelow:
                    s = RingSpot(label, frame, cx, cy + dy, kLabelBelow);
                    break;
                case kLabelLeft:
                    s = RingSpot(label, frame, cx - dx, cy, kLabelLeft);
                    break;
                case kLabelRight:
                    s = RingSpot(label, frame, cx + dx, cy, kLabelRight);
                    break;
                default:
                    continue;  // Inside has no ring spot
            }
            if (tryPlace(s)) return s;
        }
        LabelSpot corners[4] = {
            RingSpot(label, frame, cx - dx, cy - dy, kLabelAbove),
            RingSpot(label, frame, cx + dx, cy - dy, kLabelAbove),
            RingSpot(label, frame, cx + dx, cy + dy, kLabelBelow),
            RingSpot(label, frame, cx - dx, cy + dy, kLabelBelow),
        };
        for (LabelSpot& s : corners) {
            if (tryPlace(s)) return s;
        }
    }
    return none;
}

// ---------------------------------------------------------------- Sequence

// (id, side) of the first placed label of each id, sorted by id.
using SideMemory = std::vector<std::pair<std::int32_t, std::int32_t>>;

SideMemory SidesTaken(std::span<const LabelRequest> labels, std::span<const LabelSpot> spots) {
    SideMemory memory;
    memory.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (spots[i].placed) memory.emplace_back(labels[i].id, spots[i].side);
    }
    // Stable: of equal ids the first in list order stays first, and unique keeps it.
    std::stable_sort(memory.begin(), memory.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    memory.erase(std::unique(memory.begin(), memory.end(),
                             [](const auto& a, const auto& b) { return a.first == b.first; }),
                 memory.end());
    return memory;
}

std::int32_t RememberedSide(const SideMemory& memory, std::int32_t id) {
    const auto it =
        std::lower_bound(memory.begin(), memory.end(), id,
                         [](const auto& entry, std::int32_t v) { return entry.first < v; });
    return it != memory.end() && it->first == id ? it->second : kNoLabelSide;
}

}  // namespace

bool LabelRectsOverlap(const BoxRect& a, const BoxRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::vector<std::size_t> LabelPriorityOrder(std::span<const LabelRequest> labels) {
    std::vector<std::size_t> order(labels.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const LabelRequest& la = labels[a];
        const LabelRequest& lb = labels[b];
        if (la.area != lb.area) return la.area > lb.area;
        if (la.id != lb.id) return la.id < lb.id;
        return a < b;
    });
    return order;
}

namespace {

std::vector<LabelSpot> LayoutLabelList(std::span<const LabelRequest> labels,
                                       const LabelLayoutFrame& frame,
                                       std::span<const BoxRect> obstacles) {
    std::vector<LabelSpot> spots(labels.size());
    std::vector<BoxRect> placed;
    placed.reserve(labels.size());
    for (const std::size_t i : LabelPriorityOrder(labels)) {
        spots[i] = PlaceOne(labels[i], frame, placed, obstacles);
        if (spots[i].placed) placed.push_back(spots[i].rect);
    }
    return spots;
}

}  // namespace

std::vector<LabelSpot> LayoutLabels(const LabelScene& scene) {
    return LayoutLabelList(scene.labels, scene.frame, scene.obstacles);
}

std::vector<LabelSpot> LayoutLabelSequence(std::span<const LabelScene> scenes) {
    std::vector<LabelSpot> spots;
    SideMemory memory;
    for (std::size_t k = 0; k < scenes.size(); ++k) {
        std::vector<LabelRequest> labels = scenes[k].labels;
        for (LabelRequest& label : labels) {
            label.previousSide = k == 0 ? kNoLabelSide : RememberedSide(memory, label.id);
        }
        spots = LayoutLabelList(labels, scenes[k].frame, scenes[k].obstacles);
        if (k + 1 < scenes.size()) memory = SidesTaken(labels, spots);
    }
    return spots;
}

}  // namespace vantrel
