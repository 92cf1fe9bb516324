#include "vehicle/ChaseCamera.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <vector>

#include "engine/core/world.h"
#include "engine/media/media.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "vehicle/VehicleController.h"

namespace vehicle {

using engine::Vec3;

namespace {

/// Heading of a direction about +Y, degrees (0 along +Z).
float heading_of(Vec3 forward) { return glm::degrees(std::atan2(forward.x, forward.z)); }

float wrap180(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}

Vec3 along(float heading_deg) {
    float r = glm::radians(heading_deg);
    return Vec3(std::sin(r), 0, std::cos(r));
}

bool part_of(const engine::Collider& c, const engine::SceneObject& root) {
    for (const engine::SceneObject* o = &c.scene_object(); o; o = o->parent())
        if (o == &root) return true;
    return false;
}

// The middle of the vehicle's solid boxes in its own frame, at the look height.
Vec3 middle_of(const engine::SceneObject& root, float look_height) {
    engine::Mat4 to_root = glm::inverse(root.transform().world_matrix());
    Vec3 lo(1e9f), hi(-1e9f);
    std::vector<const engine::SceneObject*> parts{&root};
    for (size_t i = 0; i < parts.size(); ++i) {
        for (const engine::SceneObject* c : parts[i]->children()) parts.push_back(c);
        auto* box = parts[i]->get_component<engine::BoxCollider>();
        if (!box || box->is_trigger) continue;
        engine::Mat4 m = to_root * parts[i]->transform().world_matrix();
        for (int k = 0; k < 8; ++k) {
            Vec3 corner = box->center.get() + box->size.get() * 0.5f * Vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
            Vec3 p(m * glm::vec4(corner, 1));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    if (lo.x > hi.x) return Vec3(0, look_height, 0);
    Vec3 mid = (lo + hi) * 0.5f;
    return Vec3(mid.x, look_height, mid.z);
}

// Thin fixed things (a tree trunk, a post, a sentry) hide only a sliver of the view:
// the camera swings up for walls, not for them.
bool wall_like(const engine::Collider& c) {
    if (dynamic_cast<const engine::SphereCollider*>(&c) || dynamic_cast<const engine::CapsuleCollider*>(&c)) return false;
    const auto* box = dynamic_cast<const engine::BoxCollider*>(&c);
    if (!box) return true;  // the ground, a mesh: as wide as it gets
    const engine::Mat4 m = c.transform().world_matrix();
    float span = 0;
    for (int k = 0; k < 3; ++k) {
        Vec3 axis = Vec3(m[k]) * box->size.get()[k];
        span = std::max(span, glm::length(Vec3(axis.x, 0, axis.z)));
    }
    return span >= 1.5f;
}

// How far above max_pitch the camera may swing over the vehicle to stay clear of a wall:
// looking down at max_pitch from there, the vehicle is still well inside the view.
constexpr float kSwingOverPitch = glm::radians(10.0f);
// Closest the camera pulls in to the vehicle's look point, metres.
constexpr float kNearest = 2.5f;

}  // namespace

engine::Camera* ChaseCamera::camera() const { return scene_object().get_component_in_children<engine::Camera>(true); }

engine::ClipPlayer* ChaseCamera::clip_player() const {
    return scene_object().get_component_in_children<engine::ClipPlayer>(true);
}

engine::SceneObject* ChaseCamera::followed() const {
    engine::SceneObject* t = target.get();
    if (!t) return nullptr;
    // A vehicle target stands for "the vehicle": the one being driven, when another is.
    const bool vehicle_target = t->get_component<VehicleController>() != nullptr;
    if (t->active_in_hierarchy() && !vehicle_target) return t;
    auto* driven = driven_vehicle(*world());
    return driven ? &driven->scene_object() : t;
}

void ChaseCamera::reset() {
    engine::SceneObject* t = followed();
    if (!t) return;
    last_followed_ = t;
    yaw_ = heading_of(t->transform().forward());
    Vec3 pos = t->transform().position();
    Vec3 eye = pos - along(yaw_) * distance + Vec3(0, height, 0);
    free_eye_ = eye;
    velocity_ = Vec3(0);
    backing_ = false;
    backing_blend_ = 0;
    lift_ = 0;
    middle_ = middle_of(*t, look_height);
    Vec3 look = pos + Vec3(0, look_height, 0);
    transform().set_position(clear_of_walls(*t, pos, eye, 0));
    look_no_steeper(look, along(yaw_));
    placed_ = true;
}

void ChaseCamera::start() { reset(); }

void ChaseCamera::late_update() {
    engine::SceneObject* t = followed();
    if (!t) return;  // no target: stay where we are
    if (!placed_ || last_followed_.get() != t) {
        reset();
        return;
    }
    float dt = delta_time();
    if (dt <= 0) return;
    Vec3 fwd = t->transform().forward();
    // Sits behind the vehicle's back even when it reverses: backing up, the camera
    // rises and looks past the tail instead of swinging round.
    float want = heading_of(fwd);
    float k = 1 - std::exp(-rotation_damping * dt);
    if (std::fabs(fwd.x) + std::fabs(fwd.z) > 1e-4f) yaw_ += wrap180(want - yaw_) * k;
    // Standing still keeps the view it had: a shunt that stops and goes on stays calm.
    if (auto* vc = t->get_component<VehicleController>()) {
        if (vc->travel_direction() < 0) backing_ = true;
        if (vc->travel_direction() > 0) backing_ = false;
    }
    backing_blend_ += ((backing_ ? 1.0f : 0.0f) - backing_blend_) * k;
    Vec3 pos = t->transform().position();
    Vec3 ahead = along(yaw_);
    float up = glm::mix(height, reverse_height, backing_blend_);
    Vec3 eye = pos - ahead * distance + Vec3(0, up, 0);
    free_eye_ = engine::smooth_damp(free_eye_, eye, velocity_, position_smooth_time, dt);
    Vec3 anchor = pos + Vec3(0, look_height, 0);
    float look_back = reverse_look_back * backing_blend_;
    Line back{anchor, anchor - ahead * (look_back + wall_margin), {}};
    transform().set_position(clear_of_walls(*t, pos, free_eye_, dt, look_back > 0 ? &back : nullptr));
    // Backing, the view looks past the tail, but never past a wall there.
    if (look_back > 0 && back.hit) look_back = std::min(look_back, std::max(*back.hit - wall_margin, 0.0f));
    Vec3 look = anchor - ahead * look_back;
    // Swung up by a wall there is nothing to see past the tail: look at the middle of
    // the vehicle, so all of it stays framed from above.
    float framing = std::min(lift_ / glm::radians(25.0f), 1.0f);
    if (framing > 0) look = glm::mix(look, Vec3(t->transform().world_matrix() * glm::vec4(middle_, 1)), framing);
    look_no_steeper(look, ahead);
}

void ChaseCamera::look_no_steeper(Vec3 look, Vec3 ahead) {
    const Vec3 eye = transform().position();
    const Vec3 d = look - eye;
    const engine::Vec2 flat(d.x, d.z), along_xz(ahead.x, ahead.z);
    const float drop = -d.y, steepest = std::tan(glm::radians(std::clamp(max_pitch, 1.0f, 89.0f)));
    const float need = drop / steepest;  // the level distance at which the drop is just that steep
    if (drop <= 0 || glm::length(flat) >= need || glm::length(along_xz) < 1e-4f) {
        transform().look_at(look);
        return;
    }
    // Slide along the heading until the level distance is `need`: |flat + a t| = need.
    const engine::Vec2 a = glm::normalize(along_xz);
    const float b = glm::dot(flat, a);
    const float t = -b + std::sqrt(std::max(0.0f, b * b - glm::dot(flat, flat) + need * need));
    transform().look_at(look + Vec3(a.x, 0, a.y) * t);
}

void ChaseCamera::walls_along(const engine::SceneObject& followed, std::span<Line> lines) const {
    for (Line& l : lines) l.hit.reset();
    engine::PhysicsWorld* physics = world() ? world()->physics() : nullptr;
    if (!physics) return;
    // Only fixed walls hold the camera back: not what moves of itself (the vehicle,
    // cargo, people), not the vehicle's own parts, not thin things.
    engine::RayFilter filter;
    filter.fixed_only = true;
    filter.accept = [&followed](const engine::Collider& c) { return !part_of(c, followed) && wall_like(c); };
    std::array<engine::Ray, 3> rays;
    std::array<std::optional<engine::SphereCastHit>, 3> hits;
    assert(lines.size() <= rays.size() && "walls_along: at most three lines a call");
    const size_t n = std::min(lines.size(), rays.size());
    for (size_t i = 0; i < n; ++i) {
        float length = glm::distance(lines[i].from, lines[i].to);
        rays[i] = {lines[i].from, lines[i].to - lines[i].from, length > 1e-3f ? length : 0.0f};
    }
    physics->ray_casts(*world(), std::span(rays).first(n), filter, std::span(hits).first(n));
    for (size_t i = 0; i < n; ++i)
        if (hits[i]) lines[i].hit = hits[i]->distance;
}

Vec3 ChaseCamera::clear_of_walls(const engine::SceneObject& followed, Vec3 base, Vec3 eye, float dt, Line* also) {
    // Lines from the vehicle's look point and from low on its body: a camera that only
    // clears the wall's top by a little is on the wall's far side all the same.
    const Vec3 anchor = base + Vec3(0, look_height, 0);
    const Vec3 origins[] = {anchor, base + Vec3(0, std::min(0.3f, look_height), 0)};
    Vec3 d = eye - anchor;
    float reach = glm::length(d);
    float flat = glm::length(Vec3(d.x, 0, d.z));
    const bool upright = reach > 1e-3f && flat > 1e-3f;
    std::array<Line, 3> lines{Line{origins[0], eye, {}}, Line{origins[1], eye, {}}, also ? *also : Line{}};
    // The lines to the eye only when they lead somewhere to swing from.
    const size_t first = upright ? 0 : 2, count = (also ? 3 : 2) - first;
    if (count > 0) walls_along(followed, std::span(lines).subspan(first, count));
    if (also) also->hit = lines[2].hit;
    if (!upright) return eye;
    Vec3 out = Vec3(d.x, 0, d.z) / flat;
    float elevation = std::atan2(d.y, flat);
    // Horizontal room to the nearest wall; the origins share one upright line.
    float room = -1;
    for (size_t i = 0; i < 2; ++i)
        if (lines[i].hit) {
            Vec3 line = eye - lines[i].from;
            float r = *lines[i].hit * glm::length(Vec3(line.x, 0, line.z)) / glm::length(line);
            room = room < 0 ? r : std::min(room, r);
        }
    // How far up the camera must swing, keeping its distance, so it stays short of the
    // wall: a wall stands upright, so the swung line stays on the vehicle's side.
    const float highest = std::min(glm::radians(std::clamp(max_pitch, 1.0f, 80.0f)) + kSwingOverPitch, glm::radians(85.0f));
    float need = 0;
    if (room >= 0) {
        float swung = std::acos(std::clamp((room - wall_margin) / reach, std::cos(highest), 1.0f));
        need = std::max(swung - elevation, 1e-4f);
    }
    // Up at once (never through the wall), back down smoothly once clear.
    if (need >= lift_ || dt <= 0) lift_ = need;
    else lift_ += (need - lift_) * (1 - std::exp(-2.5f * dt));
    if (lift_ <= 0) return eye;
    float e = std::min(elevation + lift_, std::max(highest, elevation));
    // Swung as high as it goes and the wall still nearer: come in along the swung line
    // to stay short of it.
    float arm = reach;
    if (room >= 0 && reach * std::cos(e) > room - wall_margin)
        arm = std::clamp((room - wall_margin) / std::cos(e), std::min(kNearest, reach), reach);
    Vec3 swung = anchor + out * (arm * std::cos(e)) + Vec3(0, arm * std::sin(e), 0);
    // Something over the vehicle as well (a roof): pull in along the swung line.
    std::array<Line, 2> over{Line{origins[0], swung, {}}, Line{origins[1], swung, {}}};
    walls_along(followed, over);
    float keep = 1;
    for (const Line& l : over)
        if (l.hit) keep = std::min(keep, (*l.hit - wall_margin) / glm::distance(l.from, swung));
    if (keep >= 1) return swung;
    return anchor + (swung - anchor) * std::max(keep, 0.3f / arm);
}

void ChaseCamera::describe(engine::Schema<ChaseCamera>& s) {
    s.field("target", &ChaseCamera::target)
        .field("distance", &ChaseCamera::distance)
        .field("height", &ChaseCamera::height)
        .field("look_height", &ChaseCamera::look_height)
        .field("position_smooth_time", &ChaseCamera::position_smooth_time)
        .field("rotation_damping", &ChaseCamera::rotation_damping)
        .field("reverse_height", &ChaseCamera::reverse_height)
        .field("reverse_look_back", &ChaseCamera::reverse_look_back)
        .field("wall_margin", &ChaseCamera::wall_margin)
        .field("max_pitch", &ChaseCamera::max_pitch)
        .method("reset", &ChaseCamera::reset)
        .method("clear_target", &ChaseCamera::clear_target);
}

}  // namespace vehicle
