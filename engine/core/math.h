#pragma once
// Vector helpers the behaviours need, over GLM. Axes: +X right, +Y up, +Z forward.
// Euler angles are degrees, applied Z, then X, then Y (roll, pitch, yaw), the order
// level designers know from their editor.

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kRight{1, 0, 0};

inline Quat quat_identity() { return Quat(1, 0, 0, 0); }

/// Rotation from Euler angles in degrees (Z, then X, then Y).
inline Quat euler_to_quat(Vec3 degrees) {
    Vec3 r = glm::radians(degrees);
    Quat qx = glm::angleAxis(r.x, kRight);
    Quat qy = glm::angleAxis(r.y, kUp);
    Quat qz = glm::angleAxis(r.z, kForward);
    return qy * qx * qz;
}

/// Euler angles in degrees, each in [0, 360), inverse of euler_to_quat.
Vec3 quat_to_euler(Quat q);

/// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
Quat look_rotation(Vec3 forward, Vec3 up = kUp);

Vec3 move_towards(Vec3 current, Vec3 target, float max_delta);
float move_towards(float current, float target, float max_delta);
/// Critically damped spring toward target; `velocity` carries state between calls.
Vec3 smooth_damp(Vec3 current, Vec3 target, Vec3& velocity, float smooth_time, float dt,
                 float max_speed = 1e30f);
float smooth_damp(float current, float target, float& velocity, float smooth_time, float dt,
                  float max_speed = 1e30f);
/// Unsigned angle between two vectors, degrees.
float angle_between(Vec3 a, Vec3 b);
Quat rotate_towards(Quat from, Quat to, float max_degrees);
float lerp(float a, float b, float t);
float clamp01(float v);
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * clamp01(t); }
Vec3 slerp(Vec3 a, Vec3 b, float t);
inline Quat slerp(Quat a, Quat b, float t) { return glm::slerp(a, b, clamp01(t)); }

}  // namespace engine
