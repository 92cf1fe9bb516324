#include "engine/ground/road.h"

#include <algorithm>
#include <cmath>

namespace engine {

void RoadSpline::describe(Schema<RoadSpline>& s) {
    describe_base(s);
    s.field("points", &RoadSpline::points)
        .field("width", &RoadSpline::width)
        .field("step", &RoadSpline::step)
        .field("solid", &RoadSpline::solid)
        .field("thickness", &RoadSpline::thickness)
        .field("kerbs", &RoadSpline::kerbs)
        .field("kerb_width", &RoadSpline::kerb_width)
        .field("kerb_height", &RoadSpline::kerb_height)
        .field("barriers", &RoadSpline::barriers)
        .field("barrier_height", &RoadSpline::barrier_height)
        .field("texture_length", &RoadSpline::texture_length)
        .field("material", &RoadSpline::material)
        .field("kerb_material", &RoadSpline::kerb_material)
        .field("barrier_material", &RoadSpline::barrier_material);
}

namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Pieces are never shorter than this, whatever `step` says, so a road stays a few
// thousand triangles at most.
constexpr float kMinStep = 0.25f;
constexpr size_t kMaxSamples = 20000;

/// Right of a direction, level: +X for a road running +Z.
Vec3 level_right(Vec3 tangent) {
    Vec3 r(tangent.z, 0, -tangent.x);
    float len = glm::length(r);
    return len > 1e-6f ? r / len : Vec3(1, 0, 0);
}

/// Appends a quad (a, b, c, d counter-clockwise seen from outside) with a flat normal.
void quad(RoadPart& part, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 ua, Vec2 ub, Vec2 uc, Vec2 ud) {
    Vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    if (len < 1e-9f) n = glm::cross(c - a, d - a), len = glm::length(n);
    n = len > 1e-9f ? n / len : Vec3(0, 1, 0);
    auto base = uint32_t(part.positions.size());
    for (auto [p, uv] : {std::pair{a, ua}, {b, ub}, {c, uc}, {d, ud}}) {
        part.positions.push_back(p);
        part.normals.push_back(n);
        part.uvs.push_back(uv);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) part.indices.push_back(base + i);
}

/// A strip along samples [i0, i1] between two offsets across the road (left edge `in`,
/// right edge `out`, measured along `right`), from height `lo` to `hi` above the centre
/// line: a closed prism with its top, two sides and (if `bottom`) its underside.
void prism(RoadPart& part, const RoadGeometry& g, const std::vector<Vec3>& rights, size_t i0, size_t i1, float a, float b,
           float lo, float hi, bool bottom, float tex_len) {
    for (size_t i = i0; i < i1; ++i) {
        Vec3 p0 = g.centre[i], p1 = g.centre[i + 1];
        Vec3 r0 = rights[i], r1 = rights[i + 1];
        float v0 = g.distance[i] / tex_len, v1 = g.distance[i + 1] / tex_len;
        Vec3 up(0, 1, 0);
        Vec3 a0 = p0 + r0 * a, b0 = p0 + r0 * b, a1 = p1 + r1 * a, b1 = p1 + r1 * b;
        // Top, seen from above: a0 -> b0 -> b1 -> a1 winds counter-clockwise for a road
        // running +Z with right = +X (left-handed frame seen from above).
        quad(part, a0 + up * hi, a1 + up * hi, b1 + up * hi, b0 + up * hi, {0, v0}, {0, v1}, {1, v1}, {1, v0});
        float h = (hi - lo) / tex_len;
        // The side at offset a faces -right, the side at b faces +right.
        quad(part, a0 + up * lo, a1 + up * lo, a1 + up * hi, a0 + up * hi, {v0, 0}, {v1, 0}, {v1, h}, {v0, h});
        quad(part, b0 + up * lo, b0 + up * hi, b1 + up * hi, b1 + up * lo, {v0, 0}, {v0, h}, {v1, h}, {v1, 0});
        if (bottom)
            quad(part, a0 + up * lo, b0 + up * lo, b1 + up * lo, a1 + up * lo, {0, v0}, {1, v0}, {1, v1}, {0, v1});
    }
    if (i1 <= i0) return;
    // End caps.
    Vec3 up(0, 1, 0);
    auto cap = [&](size_t i, bool start) {
        Vec3 p = g.centre[i], r = rights[i];
        Vec3 A = p + r * a, B = p + r * b;
        if (start) quad(part, A + up * lo, A + up * hi, B + up * hi, B + up * lo, {0, 0}, {0, 1}, {1, 1}, {1, 0});
        else quad(part, A + up * lo, B + up * lo, B + up * hi, A + up * hi, {0, 0}, {1, 0}, {1, 1}, {0, 1});
    };
    cap(i0, true);
    cap(i1, false);
}

/// The sample range covering [from, to] metres along the road, or false when empty.
bool stretch_range(const RoadGeometry& g, float from, float to, size_t& i0, size_t& i1) {
    from = std::max(from, 0.0f);
    to = std::min(to, g.length());
    if (!(to > from)) return false;
    auto lo = std::lower_bound(g.distance.begin(), g.distance.end(), from);
    auto hi = std::lower_bound(g.distance.begin(), g.distance.end(), to);
    i0 = size_t(lo - g.distance.begin());
    if (i0 > 0 && g.distance[i0] > from + 1e-3f) --i0;
    i1 = std::min(size_t(hi - g.distance.begin()), g.distance.size() - 1);
    return i1 > i0;
}

}  // namespace

std::string RoadSpline::fault() const {
    if (points.size() < 2) return "points: a road needs at least 2 points";
    for (size_t i = 0; i < points.size(); ++i)
        if (!finite(points[i])) return "points[" + std::to_string(i) + "] is not a finite point";
    for (size_t i = 1; i < points.size(); ++i)
        if (glm::length(points[i] - points[i - 1]) < 1e-3f) return "points[" + std::to_string(i) + "] repeats the point before it";
    if (!(width > 0.1f) || !std::isfinite(width)) return "width must be a positive number of metres";
    if (!std::isfinite(step) || !std::isfinite(thickness) || !std::isfinite(kerb_width) || !std::isfinite(kerb_height) ||
        !std::isfinite(barrier_height) || !std::isfinite(texture_length))
        return "step, thickness, kerb and barrier sizes must be finite";
    for (const auto* list : {&kerbs, &barriers})
        for (const RoadStretch& s : *list)
            if (s.side != -1 && s.side != 1) return std::string(list == &kerbs ? "kerbs" : "barriers") + ": side must be -1 or 1";
    return {};
}

Vec3 catmull_rom(const std::vector<Vec3>& p, float t) {
    int n = int(p.size());
    if (n == 0) return Vec3(0);
    if (n == 1) return p[0];
    t = std::clamp(t, 0.0f, float(n - 1));
    int i = std::min(int(t), n - 2);
    float u = t - float(i);
    Vec3 p1 = p[size_t(i)], p2 = p[size_t(i + 1)];
    // Ends continue straight on, so the road leaves its first and last point along the
    // line to its neighbour.
    Vec3 p0 = i > 0 ? p[size_t(i - 1)] : p1 * 2.0f - p2;
    Vec3 p3 = i + 2 < n ? p[size_t(i + 2)] : p2 * 2.0f - p1;
    float u2 = u * u, u3 = u2 * u;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * u3);
}

RoadGeometry road_geometry(const RoadSpline& road) {
    RoadGeometry g;
    if (!road.fault().empty()) return g;
    float step = std::max(road.step, kMinStep);
    const auto& pts = road.points;
    g.centre.push_back(pts[0]);
    g.distance.push_back(0);
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        float chord = glm::length(pts[i + 1] - pts[i]);
        // Clamped before the cast: a point a light year off must not overflow the count.
        int pieces = int(std::clamp(std::ceil(chord / step), 1.0f, float(kMaxSamples)));
        for (int k = 1; k <= pieces && g.centre.size() < kMaxSamples; ++k) {
            Vec3 p = catmull_rom(pts, float(i) + float(k) / float(pieces));
            g.distance.push_back(g.distance.back() + glm::length(p - g.centre.back()));
            g.centre.push_back(p);
        }
    }
    size_t n = g.centre.size();
    std::vector<Vec3> rights(n);
    for (size_t i = 0; i < n; ++i) {
        Vec3 d = g.centre[std::min(i + 1, n - 1)] - g.centre[i > 0 ? i - 1 : 0];
        rights[i] = level_right(d);
    }
    float tex = std::max(road.texture_length, 0.1f);
    float half = road.width * 0.5f;
    float deck_lo = road.thickness > 0 ? -road.thickness : 0.0f;
    if (road.thickness > 0) {
        prism(g.deck, g, rights, 0, n - 1, -half, half, deck_lo, 0, true, tex);
    } else {
        for (size_t i = 0; i + 1 < n; ++i) {
            Vec3 p0 = g.centre[i], p1 = g.centre[i + 1];
            float v0 = g.distance[i] / tex, v1 = g.distance[i + 1] / tex;
            quad(g.deck, p0 - rights[i] * half, p1 - rights[i + 1] * half, p1 + rights[i + 1] * half, p0 + rights[i] * half,
                 {0, v0}, {0, v1}, {1, v1}, {1, v0});
        }
    }
    float kw = std::max(road.kerb_width, 0.05f);
    for (const RoadStretch& s : road.kerbs) {
        size_t i0, i1;
        if (!stretch_range(g, s.from, s.to, i0, i1)) continue;
        float a = s.side > 0 ? half : -half - kw, b = s.side > 0 ? half + kw : -half;
        prism(g.kerbs, g, rights, i0, i1, a, b, deck_lo, std::max(road.kerb_height, 0.02f), false, tex);
    }
    const float rail = 0.25f;
    for (const RoadStretch& s : road.barriers) {
        size_t i0, i1;
        if (!stretch_range(g, s.from, s.to, i0, i1)) continue;
        float a = s.side > 0 ? half + kw : -half - kw - rail, b = s.side > 0 ? half + kw + rail : -half - kw;
        prism(g.barriers, g, rights, i0, i1, a, b, deck_lo, std::max(road.barrier_height, 0.1f), false, tex);
    }
    return g;
}

}  // namespace engine
