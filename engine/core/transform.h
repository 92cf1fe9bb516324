#pragma once
#include <atomic>
#include <cstdint>

#include "engine/core/math.h"

namespace engine {

class SceneObject;

/// Local pose relative to the parent; world pose derived on demand.
class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}

    Vec3 local_position() const { return local_position_; }
    Quat local_rotation() const { return local_rotation_; }
    Vec3 local_scale() const { return local_scale_; }
    void set_local_position(Vec3 p);
    void set_local_rotation(Quat q);
    void set_local_scale(Vec3 s);
    Vec3 local_euler_angles() const { return quat_to_euler(local_rotation_); }
    void set_local_euler_angles(Vec3 degrees) { set_local_rotation(euler_to_quat(degrees)); }

    Vec3 position() const;
    Quat rotation() const;
    void set_position(Vec3 p);
    void set_rotation(Quat q);
    Vec3 euler_angles() const { return quat_to_euler(rotation()); }
    void set_euler_angles(Vec3 degrees) { set_rotation(euler_to_quat(degrees)); }
    /// Scale including the parents' (componentwise; ignores skew).
    Vec3 lossy_scale() const;

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }

    /// Rotates about an axis given in local space (degrees).
    void rotate(Vec3 local_axis, float degrees);
    /// Rotates by Euler angles (degrees) in local space.
    void rotate(Vec3 euler_degrees);
    void rotate_world(Vec3 world_axis, float degrees);
    void translate(Vec3 world_delta) { set_position(position() + world_delta); }
    /// Faces a world point, keeping `up` up.
    void look_at(Vec3 point, Vec3 up = kUp);

    Mat4 local_matrix() const;
    Mat4 world_matrix() const;
    Vec3 transform_point(Vec3 local) const;
    Vec3 inverse_transform_point(Vec3 world) const;
    Vec3 transform_direction(Vec3 local) const { return rotation() * local; }
    Vec3 inverse_transform_direction(Vec3 world) const { return glm::inverse(rotation()) * world; }

    /// Bumped on every pose change of this transform (not of its parents) and when it is
    /// moved to another parent; physics and renderers use it to notice moves made by
    /// behaviours.
    uint64_t version() const { return version_; }
    /// The physics watches the transforms its static colliders hang from (a watch is
    /// never taken back: a needless notice costs only a look). While this count stands
    /// still, no watched transform has moved.
    void watch() { watched_ = true; }
    static uint64_t watched_changes() { return watched_changes_.load(std::memory_order_relaxed); }
    /// The UI layout reads the turn of the objects it places: it marks them, and a turn of
    /// a marked transform counts here (a mark is never taken back either).
    void watch_turn() { turn_watched_ = true; }
    static uint64_t watched_turns() { return watched_turns_.load(std::memory_order_relaxed); }
    /// A change of parent is a change of world pose for this transform and those below,
    /// and may change which body a collider below belongs to: counted as a watched move
    /// even where nothing watches yet.
    void parent_changed() {
        ++version_;
        watched_changes_.fetch_add(1, std::memory_order_relaxed);
    }
    SceneObject& scene_object() const { return *owner_; }

private:
    SceneObject* owner_;
    Vec3 local_position_{0};
    Quat local_rotation_{1, 0, 0, 0};
    Vec3 local_scale_{1};
    uint64_t version_ = 0;
    bool watched_ = false;
    bool turn_watched_ = false;
    static inline std::atomic<uint64_t> watched_changes_{0};
    static inline std::atomic<uint64_t> watched_turns_{0};

    void changed() {
        ++version_;
        if (watched_) watched_changes_.fetch_add(1, std::memory_order_relaxed);
    }
};

}  // namespace engine
