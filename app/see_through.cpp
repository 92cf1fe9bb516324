#include "app/see_through.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

using engine::Vec3;

// A truck's roof line above its origin, and how far round the vehicle cover counts.
constexpr float kRoofLine = 1.0f;
constexpr float kCoverReach = 3.0f;
// The point of the vehicle the camera must see: about its middle.
constexpr float kSightHeight = 1.2f;

bool segment_hits(const Aabb& b, Vec3 p, Vec3 q) {
    Vec3 d = q - p;
    float t0 = 0, t1 = 1;
    for (int a = 0; a < 3; ++a) {
        if (std::abs(d[a]) < 1e-6f) {
            if (p[a] < b.min[a] || p[a] > b.max[a]) return false;
            continue;
        }
        float ta = (b.min[a] - p[a]) / d[a], tb = (b.max[a] - p[a]) / d[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace

bool hides_vehicle(const Aabb& b, Vec3 eye, Vec3 vehicle) {
    if (!(b.max.x >= b.min.x) || !std::isfinite(eye.x + eye.y + eye.z + vehicle.x + vehicle.y + vehicle.z)) return false;
    bool overhead = b.min.y > vehicle.y + kRoofLine && eye.y > b.min.y && vehicle.x > b.min.x - kCoverReach &&
                    vehicle.x < b.max.x + kCoverReach && vehicle.z > b.min.z - kCoverReach && vehicle.z < b.max.z + kCoverReach;
    if (overhead) return true;
    // Shrunk a little, so what only grazes the line (the ground under it) stays solid.
    Aabb in{b.min + Vec3(0.05f), b.max - Vec3(0.05f)};
    return in.max.x > in.min.x && in.max.y > in.min.y && in.max.z > in.min.z &&
           segment_hits(in, eye, vehicle + Vec3(0, kSightHeight, 0));
}

}  // namespace app
