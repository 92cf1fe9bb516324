/*
 * Keeps a spin angle for each propeller mesh and applies it to a model matrix on request. Only
 * propellers under the driven vehicle advance, faster with its load; others keep their last angle,
 * or 0 if they never turned.
 */
#include "app/propellers.h"

#include <algorithm>
#include <cmath>

#include "app/vehicle_link.h"
#include "engine/core/world.h"
#include "engine/media/media.h"

namespace app {

namespace {

// The generation is part of the key, so a reused index does not inherit an old angle.
uint64_t key_of(const engine::MeshRenderer& r) { return (static_cast<uint64_t>(r.handle_index()) << 32) | r.handle_generation(); }

bool under(const engine::SceneObject& o, const engine::SceneObject* root) {
    for (const engine::SceneObject* p = &o; p; p = p->parent())
        if (p == root) return true;
    return false;
}

}  // namespace

// Load 0 still gives 1.2 turns a second, 0.5 gives 2.3 and 1 or more gives 3.4.
float propeller_turns_per_second(float load) { return 1.2f + 2.2f * std::clamp(load, 0.0f, 1.0f); }

void Propellers::update(engine::World& world, float dt) {
    const engine::SceneObject* driven = driven_vehicle_object(world);
    for (engine::MeshRenderer* r : world.live<engine::MeshRenderer>()) {
        if (r->mesh != engine::MeshKind::Propeller) continue;
        const engine::SceneObject& o = r->scene_object();
        std::optional<VehicleReadout> v = driven && under(o, driven) ? vehicle_readout_of(o) : std::nullopt;
        if (!v) continue;
        float& a = angles_[key_of(*r)];
        a = std::fmod(a + 2 * 3.14159265f * propeller_turns_per_second(v->load) * dt, 2 * 3.14159265f);
    }
}

float Propellers::angle(const engine::MeshRenderer& r) const {
    auto it = angles_.find(key_of(r));
    return it == angles_.end() ? 0.0f : it->second;
}

engine::Mat4 Propellers::turned(const engine::MeshRenderer& r, const engine::Mat4& model) const {
    float a = angle(r);
    // glm::rotate multiplies on the right, so the spin is about the mesh's own z axis.
    return a == 0 ? model : glm::rotate(model, a, engine::Vec3(0, 0, 1));
}

}  // namespace app
