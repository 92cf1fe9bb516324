/*
 * Derives world poses from local ones by walking up the parents on each call; no world value is
 * stored. World setters convert into the parent's space and end in the set_local_ functions, which
 * is where the version and watch counters advance. Setting an equal value counts as a change too.
 */
#include "engine/core/transform.h"

#include "engine/core/scene_object.h"

namespace engine {

void Transform::set_local_position(Vec3 p) {
    local_position_ = p;
    changed();
}
void Transform::set_local_rotation(Quat q) {
    // Normalising keeps rounding errors from building up over repeated rotate calls.
    local_rotation_ = glm::normalize(q);
    if (turn_watched_) watched_turns_.fetch_add(1, std::memory_order_relaxed);
    changed();
}
void Transform::set_local_scale(Vec3 s) {
    local_scale_ = s;
    changed();
}

Vec3 Transform::position() const {
    const SceneObject* p = owner_->parent();
    return p ? p->transform().transform_point(local_position_) : local_position_;
}

Quat Transform::rotation() const {
    const SceneObject* p = owner_->parent();
    return p ? p->transform().rotation() * local_rotation_ : local_rotation_;
}

Vec3 Transform::lossy_scale() const {
    const SceneObject* p = owner_->parent();
    return p ? p->transform().lossy_scale() * local_scale_ : local_scale_;
}

void Transform::set_position(Vec3 p) {
    const SceneObject* parent = owner_->parent();
    // Inverts the parent's world matrix, so no scale in the parent chain may be zero.
    set_local_position(parent ? parent->transform().inverse_transform_point(p) : p);
}

void Transform::set_rotation(Quat q) {
    const SceneObject* parent = owner_->parent();
    // World rotation is parent times local, so the parent is undone on the left: with a parent
    // turned 90 degrees about an axis, a goal of 120 about it gives local 30.
    set_local_rotation(parent ? glm::inverse(parent->transform().rotation()) * q : q);
}

void Transform::rotate(Vec3 local_axis, float degrees) {
    // Multiplying on the right turns about the object's own axes; rotate_world multiplies on the
    // left. The axis must not be zero, as it is normalised.
    set_local_rotation(local_rotation_ * glm::angleAxis(glm::radians(degrees), glm::normalize(local_axis)));
}

void Transform::rotate(Vec3 euler_degrees) { set_local_rotation(local_rotation_ * euler_to_quat(euler_degrees)); }

void Transform::rotate_world(Vec3 world_axis, float degrees) {
    set_rotation(glm::angleAxis(glm::radians(degrees), glm::normalize(world_axis)) * rotation());
}

void Transform::look_at(Vec3 point, Vec3 up) {
    Vec3 d = point - position();
    // A point this close gives no usable direction, so the rotation is kept.
    if (glm::length(d) < 1e-6f) return;
    set_rotation(look_rotation(d, up));
}

Mat4 Transform::local_matrix() const {
    // Scale applies first, then rotation, then translation: unrotated, x = 1 with scale 2 and
    // position 5 lands at 7.
    Mat4 m = glm::translate(Mat4(1), local_position_) * glm::mat4_cast(local_rotation_);
    return glm::scale(m, local_scale_);
}

Mat4 Transform::world_matrix() const {
    const SceneObject* p = owner_->parent();
    return p ? p->transform().world_matrix() * local_matrix() : local_matrix();
}

Vec3 Transform::transform_point(Vec3 local) const { return Vec3(world_matrix() * Vec4(local, 1)); }

Vec3 Transform::inverse_transform_point(Vec3 world) const {
    return Vec3(glm::inverse(world_matrix()) * Vec4(world, 1));
}

}  // namespace engine
