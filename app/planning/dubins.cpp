#include "app/planning/dubins.h"

#include <algorithm>
#include <cmath>

namespace app::planning {

namespace {

constexpr float kTwoPi = 6.28318531f;

float mod2pi(float a) {
    a = std::fmod(a, kTwoPi);
    return a < 0 ? a + kTwoPi : a;
}

// Worked in a frame whose x is the world's z and whose y is the world's x: there a
// heading is the usual angle from the x axis, turning "left" raises it.
struct P {
    float x, y, th;
};

P to_frame(const Pose& p) { return {p.z, p.x, p.heading}; }
Pose from_frame(const P& p) {
    float h = std::remainder(p.th, kTwoPi);
    return {p.y, p.x, h};
}

// One segment: +1 turns left, -1 right, 0 straight; `len` in units of the radius.
struct Segment {
    int turn;
    float len;
};

P along(const P& p, const Segment& s, float t, float r) {
    // t: distance travelled into the segment, in units of the radius.
    P o = p;
    if (s.turn == 0) {
        o.x += t * r * std::cos(p.th);
        o.y += t * r * std::sin(p.th);
    } else if (s.turn > 0) {
        o.x += r * (std::sin(p.th + t) - std::sin(p.th));
        o.y -= r * (std::cos(p.th + t) - std::cos(p.th));
        o.th += t;
    } else {
        o.x -= r * (std::sin(p.th - t) - std::sin(p.th));
        o.y += r * (std::cos(p.th - t) - std::cos(p.th));
        o.th -= t;
    }
    return o;
}

struct Word {
    Segment s[3];
    float total() const { return s[0].len + s[1].len + s[2].len; }
};

// The six kinds, in the normalised form: start at the origin facing `a` relative to the
// line to the goal, the goal `d` radii along it facing `b`. NaN lengths mean no path.
std::vector<Word> words(float a, float b, float d) {
    const float sa = std::sin(a), sb = std::sin(b), ca = std::cos(a), cb = std::cos(b), cab = std::cos(a - b);
    std::vector<Word> out;
    auto add = [&](int t0, int t1, int t2, float l0, float l1, float l2) {
        if (std::isfinite(l0) && std::isfinite(l1) && std::isfinite(l2)) out.push_back({{{t0, l0}, {t1, l1}, {t2, l2}}});
    };
    {  // LSL
        float p2 = 2 + d * d - 2 * cab + 2 * d * (sa - sb);
        if (p2 >= 0) {
            float tmp = std::atan2(cb - ca, d + sa - sb);
            add(1, 0, 1, mod2pi(-a + tmp), std::sqrt(p2), mod2pi(b - tmp));
        }
    }
    {  // RSR
        float p2 = 2 + d * d - 2 * cab + 2 * d * (sb - sa);
        if (p2 >= 0) {
            float tmp = std::atan2(ca - cb, d - sa + sb);
            add(-1, 0, -1, mod2pi(a - tmp), std::sqrt(p2), mod2pi(-b + tmp));
        }
    }
    {  // LSR
        float p2 = -2 + d * d + 2 * cab + 2 * d * (sa + sb);
        if (p2 >= 0) {
            float p = std::sqrt(p2);
            float tmp = std::atan2(-ca - cb, d + sa + sb) - std::atan2(-2.0f, p);
            add(1, 0, -1, mod2pi(-a + tmp), p, mod2pi(-b + tmp));
        }
    }
    {  // RSL
        float p2 = -2 + d * d + 2 * cab - 2 * d * (sa + sb);
        if (p2 >= 0) {
            float p = std::sqrt(p2);
            float tmp = std::atan2(ca + cb, d - sa - sb) - std::atan2(2.0f, p);
            add(-1, 0, 1, mod2pi(a - tmp), p, mod2pi(b - tmp));
        }
    }
    {  // RLR
        float tmp = (6 - d * d + 2 * cab + 2 * d * (sa - sb)) / 8;
        if (std::abs(tmp) <= 1) {
            float p = mod2pi(kTwoPi - std::acos(tmp));
            float t = mod2pi(a - std::atan2(ca - cb, d - sa + sb) + p / 2);
            add(-1, 1, -1, t, p, mod2pi(a - b - t + p));
        }
    }
    {  // LRL
        float tmp = (6 - d * d + 2 * cab + 2 * d * (sb - sa)) / 8;
        if (std::abs(tmp) <= 1) {
            float p = mod2pi(kTwoPi - std::acos(tmp));
            float t = mod2pi(-a - std::atan2(ca - cb, d + sa - sb) + p / 2);
            add(1, -1, 1, t, p, mod2pi(b - a - t + p));
        }
    }
    return out;
}

}  // namespace

std::vector<std::vector<Pose>> dubins_paths(const Pose& from, const Pose& to, float radius, float spacing) {
    std::vector<std::vector<Pose>> paths;
    const P s = to_frame(from), g = to_frame(to);
    const float dx = g.x - s.x, dy = g.y - s.y, r = std::max(0.1f, radius);
    const float d = std::hypot(dx, dy) / r;
    if (d < 1e-4f && std::abs(std::remainder(g.th - s.th, kTwoPi)) < 1e-4f) return paths;
    const float phi = std::atan2(dy, dx);
    std::vector<Word> ws = words(mod2pi(s.th - phi), mod2pi(g.th - phi), d);
    std::sort(ws.begin(), ws.end(), [](const Word& a, const Word& b) { return a.total() < b.total(); });
    const float unit = std::max(0.05f, spacing) / r;
    for (const Word& w : ws) {
        std::vector<Pose> path;
        P p = s;
        for (const Segment& seg : w.s) {
            int n = static_cast<int>(std::ceil(seg.len / unit - 1e-4f));
            for (int i = 1; i <= n; ++i) path.push_back(from_frame(along(p, seg, seg.len * static_cast<float>(i) / n, r)));
            p = along(p, seg, seg.len, r);
        }
        // A kind whose closed form does not close (rounding near its limits) is left out.
        if (std::hypot(p.x - g.x, p.y - g.y) > 0.02f * r + 1e-3f ||
            std::abs(std::remainder(p.th - g.th, kTwoPi)) > 0.01f)
            continue;
        if (path.empty()) continue;
        path.back() = to;
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace app::planning
