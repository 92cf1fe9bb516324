// The vehicle parts: the cargo plane's body, glazing, wings, fin, nacelles and
// propellers, a marking star, and the forklift's steering wheel and counterweight.
// Each fits the unit cube about its origin, like the simple shapes, so the prefab's
// scale sizes it. Dimensions are worked out in metres of the part as the prefab uses
// it and divided down, so the shapes read as designed.

#include <algorithm>
#include <cmath>

#include "app/mesh_builder.h"

namespace app::mesh {

namespace {

using engine::MeshKind;
using engine::Vec2;
using engine::Vec3;

// ---- the fuselage ---------------------------------------------------------------------

// The body as the prefab sizes it: 24 m long (nose at +12), 4 m wide, 3.4 m tall round a
// middle 3.2 m up; the unit shape is this divided down.
constexpr float kBodyLength = 24, kBodyWidth = 4, kBodyHeight = 3.4f, kBodyMid = 3.2f;

struct Station {
    float z, top, bottom, half_width, squareness;
};

// A rounded nose over the last 4 m with the flight deck above it; from 4 m behind the
// middle the belly sweeps up to a tail cone under the fin (the loading ramp's line).
Station station_at(float z) {
    const float top = kBodyMid + kBodyHeight / 2, bottom = kBodyMid - kBodyHeight / 2;
    if (z > 8) {
        float s = (12 - z) / 4;  // 0 at the tip
        float f = std::max(0.07f, std::sqrt(std::max(0.0f, 1 - (1 - s) * (1 - s))));
        // The nose's middle sits low: the cockpit glazing slopes down to it.
        float mid = 2.95f + 0.25f * s;
        float half_h = f * kBodyHeight / 2;
        return {z, std::min(top, mid + half_h), std::max(bottom, mid - half_h), f * kBodyWidth / 2, 2.2f + 0.4f * s};
    }
    if (z < -4) {
        float s = (-4 - z) / 8;  // 1 at the tail
        float t = top - 0.1f * s;
        float b = bottom + 3.1f * std::pow(s, 1.3f);
        return {z, t, b, kBodyWidth / 2 * (1 - 0.88f * std::pow(s, 1.2f)), 2.6f - 0.4f * s};
    }
    return {z, top, bottom, kBodyWidth / 2, 2.6f};
}

constexpr float kBodyStations[] = {12, 11.9f, 11.7f, 11.4f, 11, 10.4f, 9.6f, 8.6f, 7.5f, 0,
                                   -4, -5.5f, -7, -8.5f, -10, -11, -11.6f, -12};

Vec3 to_unit_body(Vec3 p) { return {p.x / kBodyWidth, (p.y - kBodyMid) / kBodyHeight, p.z / kBodyLength}; }

// A point of the body's skin at z, t radians round from the right side (pi/2 on top).
Vec3 body_point(float z, float t) {
    Station s = station_at(z);
    float a = s.half_width, b = (s.top - s.bottom) / 2, cy = (s.top + s.bottom) / 2;
    float e = 2 / s.squareness, c = std::cos(t), sn = std::sin(t);
    return to_unit_body({a * std::copysign(std::pow(std::abs(c), e), c), cy + b * std::copysign(std::pow(std::abs(sn), e), sn), z});
}

void fuselage(Builder& b, int seg) {
    std::vector<Loop> loops;
    for (float z : kBodyStations) {
        Loop l;
        for (int i = 0; i < seg; ++i) l.push_back(body_point(z, 2 * kPi * static_cast<float>(i) / static_cast<float>(seg)));
        loops.push_back(l);
    }
    loft(b, loops);
}

// A pane on the skin between two stations and two angles (degrees), standing just off
// it so it never fights the body for depth.
void pane(Builder& b, float z0, float z1, float t0_deg, float t1_deg) {
    const int n = 3;
    const float lift = 0.012f;
    auto skin = [&](float z, float t) { return body_point(z, t * kPi / 180); };
    Vec3 grid[n + 1][n + 1];
    Vec3 normals[n + 1][n + 1];
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            float z = z0 + (z1 - z0) * static_cast<float>(i) / n, t = t0_deg + (t1_deg - t0_deg) * static_cast<float>(j) / n;
            Vec3 p = skin(z, t);
            Vec3 nrm = glm::normalize(glm::cross(skin(z, t + 1) - skin(z, t - 1), skin(z + 0.05f, t) - skin(z - 0.05f, t)));
            Vec3 out = p - to_unit_body({0, (station_at(z).top + station_at(z).bottom) / 2, z});
            if (glm::dot(nrm, out) < 0) nrm = -nrm;
            grid[i][j] = p + nrm * lift;
            normals[i][j] = nrm;
        }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            auto v = [&](int a, int c) { return b.vertex(grid[a][c], normals[a][c], {static_cast<float>(c) / n, static_cast<float>(a) / n}); };
            uint32_t p = v(i, j), q = v(i, j + 1), r = v(i + 1, j + 1), s = v(i + 1, j);
            Vec3 f = glm::cross(grid[i][j + 1] - grid[i][j], grid[i + 1][j + 1] - grid[i][j]);
            if (glm::dot(f, normals[i][j]) < 0) {
                b.tri(p, r, q);
                b.tri(p, s, r);
            } else {
                b.tri(p, q, r);
                b.tri(p, r, s);
            }
        }
}

// Cockpit windows: four windscreen panes across the top of the nose, two side windows
// each side below and behind them.
void fuselage_glass(Builder& b) {
    struct Pane {
        float z0, z1, t0, t1;
    };
    const Pane panes[] = {{10.45f, 11.15f, 50, 69},  {10.45f, 11.15f, 72, 88},  {10.45f, 11.15f, 92, 108},
                          {10.45f, 11.15f, 111, 130}, {9.55f, 10.25f, 24, 44},    {9.55f, 10.25f, 136, 156},
                          {8.7f, 9.35f, 30, 46},      {8.7f, 9.35f, 134, 150}};
    for (const Pane& p : panes) pane(b, p.z0, p.z1, p.t0, p.t1);
}

// ---- flying surfaces ----------------------------------------------------------------

// A symmetric aerofoil's half thickness along the chord (0 leading edge, 1 trailing),
// closed at the trailing edge.
float aerofoil(float x) { return 0.2969f * std::sqrt(x) - 0.126f * x - 0.3516f * x * x + 0.2843f * x * x * x - 0.1036f * x * x * x * x; }

// Chord positions from the trailing edge over the top to the leading edge and back
// underneath, closer together at the nose, with thicknesses scaled to peak at 1.
std::vector<Vec2> aerofoil_loop(int m) {
    std::vector<float> xs;
    for (int k = 0; k <= m; ++k) xs.push_back(0.5f * (1 - std::cos(kPi * static_cast<float>(k) / static_cast<float>(m))));
    float peak = 0;
    for (float x : xs) peak = std::max(peak, aerofoil(x));
    std::vector<Vec2> out;  // (chord 0..1, thickness -1..1)
    for (int k = m; k >= 0; --k) out.push_back({xs[static_cast<size_t>(k)], aerofoil(xs[static_cast<size_t>(k)]) / peak});
    for (int k = 1; k < m; ++k) out.push_back({xs[static_cast<size_t>(k)], -aerofoil(xs[static_cast<size_t>(k)]) / peak});
    return out;
}

struct Section {
    float span;     // along the span
    float lead, trail;  // chord ends along Z (+Z forward)
    float half_thick;
};

// A tapered surface through sections across its span; `vertical` runs the span up Y
// with the thickness across X (the fin), else the span runs along X.
void surface(Builder& b, const std::vector<Section>& sections, bool vertical, int m) {
    std::vector<Vec2> af = aerofoil_loop(m);
    std::vector<Loop> loops;
    for (const Section& s : sections) {
        Loop l;
        for (Vec2 p : af) {
            float z = s.lead + (s.trail - s.lead) * p.x, t = p.y * s.half_thick;
            l.push_back(vertical ? Vec3(t, s.span, z) : Vec3(s.span, t, z));
        }
        loops.push_back(l);
    }
    loft(b, loops);
}

// Both wings as one piece (or the tailplane): root chord the full depth, the tips 55 %
// of it with both edges tapering in, and thinner.
void wing(Builder& b, int m) {
    surface(b, {{-0.5f, 0.4f, -0.15f, 0.3f}, {0, 0.5f, -0.5f, 0.5f}, {0.5f, 0.4f, -0.15f, 0.3f}}, false, m);
}

// The fin, root at the bottom: the leading edge swept back, the trailing edge upright.
void fin(Builder& b, int m) { surface(b, {{-0.5f, 0.5f, -0.5f, 0.5f}, {0.5f, -0.02f, -0.5f, 0.3f}}, true, m); }

// ---- engines --------------------------------------------------------------------------

// An engine nacelle along Z: the intake ring at the front, full behind it, tapering to
// the exhaust at the back.
void nacelle(Builder& b, int seg) {
    const Vec2 stations[] = {{0.5f, 0.55f}, {0.47f, 0.78f}, {0.4f, 0.92f}, {0.3f, 1},
                             {-0.1f, 1},    {-0.3f, 0.85f}, {-0.42f, 0.6f}, {-0.5f, 0.32f}};
    std::vector<Loop> loops;
    for (Vec2 s : stations) loops.push_back(superellipse(0, 0, s.x, 0.5f * s.y, 0.5f * s.y, 2.3f, seg));
    loft(b, loops);
}

// Four blades round a spinner, turning about Z, the spinner's tip forward (+Z). Sized
// for a uniform scale (the prop's diameter): the blades reach radius 0.5.
void propeller(Builder& b, int seg) {
    const Vec2 spinner[] = {{-0.1f, 0.1f}, {-0.04f, 0.11f}, {0.04f, 0.1f}, {0.11f, 0.075f}, {0.17f, 0.04f}, {0.2f, 0.008f}};
    std::vector<Loop> loops;
    for (Vec2 s : spinner) loops.push_back(superellipse(0, 0, s.x, s.y, s.y, 2, seg));
    loft(b, loops);
    struct BladeStation {
        float r, chord, pitch_deg;
    };
    const BladeStation blade[] = {{0.08f, 0.05f, 45}, {0.2f, 0.075f, 32}, {0.35f, 0.07f, 22}, {0.46f, 0.055f, 16}, {0.5f, 0.03f, 14}};
    const float thick = 0.009f;
    for (int k = 0; k < 4; ++k) {
        float phi = kPi / 2 * static_cast<float>(k);
        Vec3 radial(std::cos(phi), std::sin(phi), 0), across(-std::sin(phi), std::cos(phi), 0), axis(0, 0, 1);
        std::vector<Loop> bl;
        for (const BladeStation& s : blade) {
            float p = s.pitch_deg * kPi / 180;
            Vec3 chord_dir = across * std::cos(p) + axis * std::sin(p);
            Vec3 thick_dir = -across * std::sin(p) + axis * std::cos(p);
            Vec3 c = radial * s.r;
            Loop l;
            for (Vec2 q : {Vec2(0.5f, 0), Vec2(0.25f, 0.5f), Vec2(-0.25f, 0.5f), Vec2(-0.5f, 0), Vec2(-0.25f, -0.5f), Vec2(0.25f, -0.5f)})
                l.push_back(c + chord_dir * (q.x * s.chord) + thick_dir * (q.y * thick));
            bl.push_back(l);
        }
        loft(b, bl);
    }
}

// ---- markings and small parts --------------------------------------------------------

// A five-pointed star slab in XZ, a point toward +Z, 1 across its points' circle.
void star(Builder& b) {
    const float outer = 0.5f, inner = 0.2f, h = 0.5f;
    std::vector<Vec3> rim;
    for (int i = 0; i < 10; ++i) {
        float a = kPi / 2 + kPi * static_cast<float>(i) / 5, r = i % 2 == 0 ? outer : inner;
        rim.push_back({r * std::cos(a), 0, r * std::sin(a)});
    }
    for (float y : {h, -h}) {
        Vec3 n(0, y > 0 ? 1.0f : -1.0f, 0);
        uint32_t c = b.vertex({0, y, 0}, n, {0.5f, 0.5f});
        uint32_t first = static_cast<uint32_t>(b.m.vertex_count());
        for (Vec3 p : rim) b.vertex(p + Vec3(0, y, 0), n, {0.5f + p.x, 0.5f + p.z});
        for (uint32_t i = 0; i < 10; ++i) {
            uint32_t v0 = first + i, v1 = first + (i + 1) % 10;
            // The rim runs counter-clockwise seen from above.
            if (y > 0)
                b.tri(c, v1, v0);
            else
                b.tri(c, v0, v1);
        }
    }
    for (size_t i = 0; i < rim.size(); ++i) {
        Vec3 p = rim[i], q = rim[(i + 1) % rim.size()];
        b.quad(p + Vec3(0, -h, 0), p + Vec3(0, h, 0), q + Vec3(0, h, 0), q + Vec3(0, -h, 0));
    }
}

// A torus round Y (a steering wheel's rim): 0.4 to the tube's middle, tube radius 0.1.
void ring(Builder& b, int seg, int tube) {
    const float major = 0.4f, minor = 0.1f;
    std::vector<Loop> loops;
    for (int i = 0; i <= seg; ++i) {
        float u = 2 * kPi * static_cast<float>(i % seg) / static_cast<float>(seg);
        Vec3 radial(std::cos(u), 0, std::sin(u));
        Loop l;
        for (int j = 0; j < tube; ++j) {
            float v = 2 * kPi * static_cast<float>(j) / static_cast<float>(tube);
            l.push_back(radial * (major + minor * std::cos(v)) + Vec3(0, minor * std::sin(v), 0));
        }
        loops.push_back(l);
    }
    loft(b, loops, false, false);
}

// A plan outline in XZ with its back corners (-Z) well rounded and the front ones
// barely, at height y.
Loop rounded_plan(float y, float half_x, float half_z, float back_r, float front_r, int per_corner) {
    Loop l;
    struct Corner {
        float cx, cz, r, a0;
    };
    const Corner corners[] = {{half_x - front_r, half_z - front_r, front_r, 0},
                              {-half_x + front_r, half_z - front_r, front_r, kPi / 2},
                              {-half_x + back_r, -half_z + back_r, back_r, kPi},
                              {half_x - back_r, -half_z + back_r, back_r, 3 * kPi / 2}};
    for (const Corner& c : corners)
        for (int i = 0; i <= per_corner; ++i) {
            float a = c.a0 + kPi / 2 * static_cast<float>(i) / static_cast<float>(per_corner);
            l.push_back({c.cx + c.r * std::cos(a), y, c.cz + c.r * std::sin(a)});
        }
    return l;
}

// A forklift's counterweight: a block rounded at the back, its top edge bevelled.
void counterweight(Builder& b, int per_corner) {
    std::vector<Loop> loops;
    loops.push_back(rounded_plan(-0.5f, 0.5f, 0.5f, 0.4f, 0.06f, per_corner));
    loops.push_back(rounded_plan(0.28f, 0.5f, 0.5f, 0.4f, 0.06f, per_corner));
    loops.push_back(rounded_plan(0.38f, 0.49f, 0.49f, 0.39f, 0.05f, per_corner));
    loops.push_back(rounded_plan(0.5f, 0.42f, 0.42f, 0.32f, 0.04f, per_corner));
    loft(b, loops);
}

}  // namespace

const RoundPart* round_part(MeshKind kind) {
    // The body's loops reach its full width; the nacelle's are round; the propeller's
    // hub is 0.11 of the blades' reach.
    static const RoundPart body{{24, 16, 12}, 0.5f}, nacelle{{16, 12, 8}, 0.5f}, hub{{12, 8, 6}, 0.11f};
    switch (kind) {
        case MeshKind::Fuselage: return &body;
        case MeshKind::Nacelle: return &nacelle;
        case MeshKind::Propeller: return &hub;
        default: return nullptr;
    }
}

bool vehicle_part(Builder& b, MeshKind kind, int cut) {
    cut = std::clamp(cut, 0, kPartCuts - 1);
    // Segments (or aerofoil points, corner steps) by cut, the full mesh first.
    auto pick = [&](int full, int medium, int coarse) { return cut == 0 ? full : cut == 1 ? medium : coarse; };
    const RoundPart* round = round_part(kind);
    switch (kind) {
        case MeshKind::Fuselage: fuselage(b, round->around[cut]); return true;
        case MeshKind::FuselageGlass: fuselage_glass(b); return true;
        case MeshKind::Wing: wing(b, pick(10, 6, 4)); return true;
        case MeshKind::Fin: fin(b, pick(10, 6, 4)); return true;
        case MeshKind::Nacelle: nacelle(b, round->around[cut]); return true;
        case MeshKind::Propeller: propeller(b, round->around[cut]); return true;
        case MeshKind::Star: star(b); return true;
        case MeshKind::Ring: ring(b, pick(20, 16, 12), pick(8, 8, 4)); return true;
        case MeshKind::Counterweight: counterweight(b, pick(5, 3, 2)); return true;
        default: return false;
    }
}

bool vehicle_part_has_coarse(MeshKind kind) {
    switch (kind) {
        case MeshKind::Fuselage:
        case MeshKind::Wing:
        case MeshKind::Fin:
        case MeshKind::Nacelle:
        case MeshKind::Propeller:
        case MeshKind::Ring:
        case MeshKind::Counterweight: return true;
        default: return false;
    }
}

}  // namespace app::mesh
