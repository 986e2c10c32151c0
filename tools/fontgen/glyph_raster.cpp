// Path programs, stroking and analytic coverage of the font generator.
//
// Sections:
//   Deterministic trigonometry
//   Stroking
//   Path programs
//   Coverage
#include "tools/fontgen/glyph_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "core/numeric.h"

namespace vantrel::fontgen {

// ---------------------------------------------------------------- Deterministic trigonometry

namespace {

// Sine of x in -pi..pi by its Taylor series up to x^27 (error below 1e-15).
double SinSeries(double x) {
    const double x2 = x * x;
    double term = x;
    double sum = x;
    for (int k = 1; k <= 13; ++k) {
        term = -term * x2 / static_cast<double>((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

// Angle brought into -180..180 degrees.
double WrapDegrees(double degrees) {
    double d = degrees - 360.0 * std::floor(degrees / 360.0);  // 0..360
    if (d > 180.0) d -= 360.0;
    return d;
}

}  // namespace

double SinDegrees(double degrees) {
    return SinSeries(WrapDegrees(degrees) * kPiDouble / 180.0);
}

double CosDegrees(double degrees) {
    return SinSeries(WrapDegrees(degrees + 90.0) * kPiDouble / 180.0);
}

// ---------------------------------------------------------------- Stroking

namespace {

enum class Cap { kButt, kRound, kSquare };

// One subpath of a program, already in face pixels.
struct Subpath {
    std::vector<Vec2> points;  // vertices, consecutive duplicates removed
    bool closed = false;       // last vertex joins the first
    double width = 2.0;        // full stroke width, face pixels
    Cap cap = Cap::kButt;      // end style of open subpaths
    bool roundJoins = false;   // discs instead of mitres at corners
};

constexpr double kMiterLimit = 4.0;  // mitre length / half width beyond which a corner is bevelled

Vec2 Sub(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
Vec2 Add(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
Vec2 Mul(Vec2 a, double s) {
    return {a.x * s, a.y * s};
}
double Length(Vec2 a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}

// Unit left normal of a non-zero direction.
Vec2 Normal(Vec2 d) {
    const double len = Length(d);
    return {-d.y / len, d.x / len};
}

// The outer wedge of the corner at v between incoming direction a and
// outgoing direction b: a mitre kite, or a bevel triangle when the mitre
// would be too long.
void AddJoin(Shape& shape, Vec2 v, Vec2 a, Vec2 b, double h, bool round) {
    if (round) {
        shape.discs.push_back({v, h});
        return;
    }
    const double cross = a.x * b.y - a.y * b.x;
    const Vec2 na = Normal(a);
    const Vec2 nb = Normal(b);
    const double dot = na.x * nb.x + na.y * nb.y;
    if (std::fabs(cross) < 1e-12 * Length(a) * Length(b) && dot > 0.0) return;  // straight on
    const double side = cross > 0.0 ? -1.0 : 1.0;
    const Vec2 p1 = Add(v, Mul(na, side * h));
    const Vec2 p2 = Add(v, Mul(nb, side * h));
    if (1.0 + dot > 1e-12) {
        const Vec2 sum = Add(na, nb);
        const double ratio = Length(sum) / (1.0 + dot);
        if (ratio <= kMiterLimit) {
            const Vec2 tip = Add(v, Mul(sum, side * h / (1.0 + dot)));
            shape.pieces.push_back({{v, p1, tip, p2}});
            return;
        }
    }
    shape.pieces.push_back({{v, p1, p2}});
}

void StrokeSubpath(const Subpath& path, Shape& shape) {
    const std::vector<Vec2>& p = path.points;
    const double h = path.width * 0.5;
    if (p.empty() || h <= 0.0) return;
    if (p.size() == 1) {
        if (path.cap == Cap::kRound) shape.discs.push_back({p[0], h});
        return;
    }
    const std::size_t n = p.size();
    const std::size_t segments = path.closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        Vec2 a = p[i];
        Vec2 b = p[(i + 1) % n];
        const Vec2 d = Sub(b, a);
        const Vec2 nrm = Normal(d);
        if (!path.closed && path.cap == Cap::kSquare) {
            const Vec2 ext = Mul(d, h / Length(d));
            if (i == 0) a = Sub(a, ext);
            if (i + 1 == segments) b = Add(b, ext);
        }
        const Vec2 off = Mul(nrm, h);
        shape.pieces.push_back({{Add(a, off), Add(b, off), Sub(b, off), Sub(a, off)}});
    }
    // Corners: every interior vertex, and every vertex of a closed path.
    for (std::size_t i = 0; i < n; ++i) {
        if (!path.closed && (i == 0 || i + 1 == n)) continue;
        const Vec2 prev = p[(i + n - 1) % n];
        const Vec2 next = p[(i + 1) % n];
        AddJoin(shape, p[i], Sub(p[i], prev), Sub(next, p[i]), h, path.roundJoins);
    }
    if (!path.closed && path.cap == Cap::kRound) {
        shape.discs.push_back({p.front(), h});
        shape.discs.push_back({p.back(), h});
    }
}

// ---------------------------------------------------------------- Path programs

// Program state while parsing.
struct Builder {
    const FaceMap& map;
    Shape& shape;
    Subpath current;
    bool open = false;
    double weight = 1.0;
    Cap cap = Cap::kButt;
    bool roundJoins = false;

    Vec2 Map(double x, double y) const {
        return {x * map.scaleX + map.offsetX, y * map.scaleY + map.offsetY};
    }
    void Finish() {
        if (open) StrokeSubpath(current, shape);
        open = false;
        current = Subpath{};
    }
    void Start(Vec2 p) {
        Finish();
        current.width = weight * map.strokeWidth;
        current.cap = cap;
        current.roundJoins = roundJoins;
        current.points.push_back(p);
        open = true;
    }
    void LineTo(Vec2 p) {
        if (!open) {
            Start(p);
            return;
        }
        const Vec2 last = current.points.back();
        if (std::fabs(last.x - p.x) > 1e-9 || std::fabs(last.y - p.y) > 1e-9)
            current.points.push_back(p);
    }
};

}  // namespace

bool ParseGlyphProgram(const std::string& program, const FaceMap& map, Shape& shape,
                       std::string& error) {
    std::istringstream in(program);
    Builder b{map, shape, {}, false, 1.0, Cap::kButt, false};
    std::string op;
    auto numbers = [&](double* out, int count) {
        for (int i = 0; i < count; ++i) {
            std::string tok;
            if (!(in >> tok)) return false;
            char* end = nullptr;
            out[i] = std::strtod(tok.c_str(), &end);
            if (end == tok.c_str() || *end != '\0') return false;
        }
        return true;
    };
    while (in >> op) {
        double v[6];
        if (op == "M") {
            if (!numbers(v, 2)) break;
            b.Start(b.Map(v[0], v[1]));
        } else if (op == "L") {
            if (!numbers(v, 2)) break;
            b.LineTo(b.Map(v[0], v[1]));
        } else if (op == "A") {
            if (!numbers(v, 6)) break;
            const double sweep = v[5] - v[4];
            const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / 3.0)));
            for (int i = 0; i <= steps; ++i) {
                const double t = v[4] + sweep * static_cast<double>(i) / static_cast<double>(steps);
                b.LineTo(b.Map(v[0] + v[2] * CosDegrees(t), v[1] + v[3] * SinDegrees(t)));
            }
        } else if (op == "Z") {
            if (!b.open) break;
            if (b.current.points.size() > 1) {
                const Vec2 first = b.current.points.front();
                const Vec2 last = b.current.points.back();
                if (std::fabs(first.x - last.x) < 1e-9 && std::fabs(first.y - last.y) < 1e-9) {
                    b.current.points.pop_back();
                }
            }
            b.current.closed = true;
            b.Finish();
        } else if (op == "|") {
            b.Finish();
        } else if (op == "D") {
            if (!numbers(v, 3)) break;
            b.Finish();
            const double scale = (map.scaleX + map.scaleY) * 0.5;
            shape.discs.push_back({b.Map(v[0], v[1]), v[2] * scale});
        } else if (op == "W") {
            if (!numbers(v, 1)) break;
            b.weight = v[0];
        } else if (op == "BUTT") {
            b.cap = Cap::kButt;
        } else if (op == "ROUND") {
            b.cap = Cap::kRound;
        } else if (op == "SQUARE") {
            b.cap = Cap::kSquare;
        } else if (op == "RJ") {
            b.roundJoins = true;
        } else if (op == "MJ") {
            b.roundJoins = false;
        } else {
            error = "unknown operation '" + op + "'";
            return false;
        }
        op.clear();
    }
    if (!op.empty()) {
        error = "missing or malformed numbers after '" + op + "'";
        return false;
    }
    b.Finish();
    return true;
}

// ---------------------------------------------------------------- Coverage

namespace {

struct Interval {
    double a;  // left end, pixels
    double b;  // right end, pixels
};

// Interval of the horizontal line at y inside a convex polygon; false when
// the line misses it.
bool CutPiece(const ConvexPiece& piece, double y, Interval& out) {
    const std::vector<Vec2>& p = piece.points;
    double lo = 0.0;
    double hi = 0.0;
    bool any = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vec2 a = p[i];
        const Vec2 b = p[(i + 1) % p.size()];
        if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) {
            const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (!any) {
                lo = hi = x;
                any = true;
            } else {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
    }
    if (!any || hi <= lo) return false;
    out = {lo, hi};
    return true;
}

}  // namespace

std::vector<double> RasterizeShape(const Shape& shape, int width, int height, int firstRow,
                                   int lastRow) {
    std::vector<double> coverage(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                 0.0);
    std::vector<Interval> cuts;
    for (int row = std::max(0, firstRow); row <= std::min(height - 1, lastRow); ++row) {
        double* out =
            coverage.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
        for (int s = 0; s < kSubRows; ++s) {
            const double y = row + (s + 0.5) / kSubRows;
            cuts.clear();
            Interval iv{};
            for (const ConvexPiece& piece : shape.pieces) {
                if (CutPiece(piece, y, iv)) cuts.push_back(iv);
            }
            for (const Disc& d : shape.discs) {
                const double dy = y - d.center.y;
                const double q = d.radius * d.radius - dy * dy;
                if (q > 0.0) {
                    const double half = std::sqrt(q);
                    cuts.push_back({d.center.x - half, d.center.x + half});
                }
            }
            std::sort(cuts.begin(), cuts.end(), [](const Interval& l, const Interval& r) {
                return l.a < r.a || (l.a == r.a && l.b < r.b);
            });
            // Merge overlapping intervals, then add each run's length to the
            // columns it crosses.
            std::size_t i = 0;
            while (i < cuts.size()) {
                double a = cuts[i].a;
                double b = cuts[i].b;
                for (++i; i < cuts.size() && cuts[i].a <= b; ++i) b = std::max(b, cuts[i].b);
                a = std::max(a, 0.0);
                b = std::min(b, static_cast<double>(width));
                if (b <= a) continue;
                for (int c = static_cast<int>(std::floor(a)); c < width && c < b; ++c) {
                    const double overlap =
                        std::min(b, c + 1.0) - std::max(a, static_cast<double>(c));
                    if (overlap > 0.0) out[c] += overlap / kSubRows;
                }
            }
        }
    }
    return coverage;
}

}  // namespace vantrel::fontgen
