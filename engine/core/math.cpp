/*
 * Converts between rotations and angles, and moves or blends values towards a target. The
 * functions keep no state of their own; the smooth_damp pair carries its speed between calls in
 * the caller's `velocity`. Near-zero lengths are caught before most divisions, and cosines and
 * sines are clamped before the inverse functions, since rounding just past 1 would give NaN.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

Vec3 quat_to_euler(Quat q) {
    // Most objects are not rotated: the same angles as below give (-0, 0, 0) for them,
    // without the matrix and three inverse trigonometric calls.
    if (q.w == 1 && q.x == 0 && q.y == 0 && q.z == 0) return Vec3(-0.0f, 0.0f, 0.0f);
    // Inverse of qy * qx * qz: read pitch from the rotated forward's y component.
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // Columns: m[0] right, m[1] up, m[2] forward.
    float sx = -m[2][1];
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Near a pitch of 90 degrees both arguments of the usual atan2 calls approach zero and the
    // angles turn to noise.
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold roll into yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        // Only yaw and roll combined can be recovered here: (90, 30, 10) comes back as about (90,
        // 20, 0), the same rotation.
        z = 0;
    }
    Vec3 deg = glm::degrees(Vec3(x, y, z));
    for (int i = 0; i < 3; ++i) {
        // Wraps into [0, 360): -90 becomes 270. A tiny negative angle plus 360 can round to 360
        // itself, so the top end snaps to 0.
        deg[i] = std::fmod(deg[i], 360.0f);
        if (deg[i] < 0) deg[i] += 360.0f;
        if (deg[i] >= 359.9999f) deg[i] = 0;
    }
    return deg;
}

Quat look_rotation(Vec3 forward, Vec3 up) {
    float len = glm::length(forward);
    if (len < 1e-6f) return quat_identity();
    Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    // A zero `up` also lands here.
    if (glm::length(r) < 1e-6f) {
        // Looking straight along up: pick any right.
        r = glm::cross(std::abs(f.x) < 0.9f ? kRight : kForward, f);
    }
    // `up` need be neither unit length nor square to `forward`; normalizing here makes the next
    // cross product unit length too.
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Vec3 move_towards(Vec3 current, Vec3 target, float max_delta) {
    Vec3 d = target - current;
    float dist = glm::length(d);
    // The zero test matters for a negative max_delta, where the first test fails and the division
    // would be by zero.
    if (dist <= max_delta || dist == 0.0f) return target;
    return current + d / dist * max_delta;
}

float move_towards(float current, float target, float max_delta) {
    if (std::abs(target - current) <= max_delta) return target;
    return current + (target > current ? max_delta : -max_delta);
}

float smooth_damp(float current, float target, float& velocity, float smooth_time, float dt,
                  float max_speed) {
    smooth_time = std::max(0.0001f, smooth_time);
    float omega = 2.0f / smooth_time;
    float x = omega * dt;
    // A rational approximation of e^-x. From 0 towards 10 at rest, with smooth_time 1 and dt 0.5,
    // x is 1 and this is about 0.368, giving an output of 2.63 and a velocity of 7.37.
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float original_to = target;
    float max_change = max_speed * smooth_time;
    // Caps speed by limiting the distance the spring sees; the target is then moved to match, and
    // the real one is kept for the overshoot test.
    change = std::clamp(change, -max_change, max_change);
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    if ((original_to - current > 0.0f) == (output > original_to)) {
        output = original_to;
        // The output already equals the target, so the velocity becomes zero; the dt test avoids 0
        // / 0.
        velocity = dt > 0 ? (output - original_to) / dt : 0.0f;
    }
    return output;
}

Vec3 smooth_damp(Vec3 current, Vec3 target, Vec3& velocity, float smooth_time, float dt,
                 float max_speed) {
    smooth_time = std::max(0.0001f, smooth_time);
    float omega = 2.0f / smooth_time;
    float x = omega * dt;
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec3 change = current - target;
    Vec3 original_to = target;
    float max_change = max_speed * smooth_time;
    float len = glm::length(change);
    // Shortens the whole vector, as clamping each axis would bend the path.
    if (len > max_change) change = change / len * max_change;
    target = current - change;
    Vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    Vec3 output = target + (change + temp) * exp;
    // Positive once the output lies beyond the target along the line of approach. Starting exactly
    // on the target gives zero, so leftover velocity carries on.
    if (glm::dot(original_to - current, output - original_to) > 0.0f) {
        output = original_to;
        velocity = dt > 0 ? (output - original_to) / dt : Vec3(0);
    }
    return output;
}

float angle_between(Vec3 a, Vec3 b) {
    float d = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (d < 1e-15f) return 0.0f;
    float c = std::clamp(glm::dot(a, b) / d, -1.0f, 1.0f);
    return glm::degrees(std::acos(c));
}

Quat rotate_towards(Quat from, Quat to, float max_degrees) {
    float d = glm::dot(from, to);
    // q and -q are the same rotation, hence the absolute value; the dot is the cosine of half the
    // angle, hence the doubling. For 90 degrees apart and a limit of 30, the slerp below gets 1/3.
    float angle = glm::degrees(2.0f * std::acos(std::min(std::abs(d), 1.0f)));
    if (angle <= 1e-5f) return to;
    return glm::slerp(from, to, std::min(1.0f, max_degrees / angle));
}

float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Direction and length are blended separately: halfway from (2, 0, 0) to (0, 4, 0) is 45 degrees
// round with length 3. A near-zero vector has no direction, so that case falls back to lerp.
Vec3 slerp(Vec3 a, Vec3 b, float t) {
    t = clamp01(t);
    float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-6f || lb < 1e-6f) return lerp(a, b, t);
    Vec3 na = a / la, nb = b / lb;
    float c = std::clamp(glm::dot(na, nb), -1.0f, 1.0f);
    float theta = std::acos(c) * t;
    // The part of nb square to na; normalized, it is the second axis of the plane of the turn.
    Vec3 rel = nb - na * c;
    float rl = glm::length(rel);
    Vec3 dir;
    if (rl < 1e-6f) {
        dir = na;  // parallel (or opposite: no unique arc; stay on a)
    } else {
        rel /= rl;
        dir = na * std::cos(theta) + rel * std::sin(theta);
    }
    return dir * (la + (lb - la) * t);
}

}  // namespace engine
