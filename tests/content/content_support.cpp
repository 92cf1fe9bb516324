/*
 * Gives the content tests their scenes and the geometry to judge them by. load_scene builds a
 * world from one scene file, and build_list supplies the names a test can loop over, adding
 * ".json" to each. The remaining functions only read the created objects: two climb parent links,
 * and the others reduce colliders to rectangles on the ground plane and measure distances to them,
 * ignoring height.
 */
#include "content_support.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game/register.h"
#include "vehicle/register.h"

namespace content_test {

std::unique_ptr<LoadedScene> load_scene(const std::string& file) {
    // Type registration comes first and runs on every load; the kinds test also relies on it to
    // fill the registry it lists.
    game::register_types();
    vehicle::register_vehicle_types();
    auto out = std::make_unique<LoadedScene>();
    engine::WorldConfig cfg;
    cfg.physics = false;
    out->world = std::make_unique<engine::World>(cfg);
    out->world->log().stderr_level = engine::LogLevel::Error;
    engine::ContentPaths paths;
    paths.root = content_root();
    engine::SceneData data = engine::read_scene_file(paths.scene(file), paths);
    out->usable = data.usable;
    out->faults = data.faults;
    // An unusable file still returns a LoadedScene, with an empty world and the faults from
    // reading, so callers check usable.
    if (data.usable) {
        engine::CreateOptions opt;
        opt.wake = false;
        engine::create_scene_objects(*out->world, data, out->ids, out->faults, opt);
    }
    return out;
}

std::vector<std::string> build_list() {
    std::ifstream in(content_root() + "/scenes/build.json");
    std::stringstream ss;
    ss << in.rdbuf();
    // With exceptions off, bad JSON gives a discarded value; a missing file leaves empty text and
    // ends the same way.
    nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
    std::vector<std::string> names;
    if (j.is_discarded()) return names;
    // An object without "scenes" gets a null entry here, which the array check below turns into an
    // empty list.
    const nlohmann::json& list = j.is_object() ? j["scenes"] : j;
    if (!list.is_array()) return names;
    for (auto& e : list) {
        if (e.is_string()) names.push_back(e.get<std::string>());
        else if (e.is_object() && e.contains("name")) names.push_back(e["name"].get<std::string>());
    }
    return names;
}

bool is_under(const engine::SceneObject& o, const engine::SceneObject& ancestor) {
    for (const engine::SceneObject* p = &o; p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

bool shown_below(const engine::SceneObject& o, const engine::SceneObject* stop) {
    // A null stop, or one that is not an ancestor, makes the walk run to the root.
    for (const engine::SceneObject* p = &o; p && p != stop; p = p->parent())
        if (!p->active_self()) return false;
    return true;
}

Rect footprint(const engine::Collider& c) {
    const engine::Transform& t = c.transform();
    engine::Vec3 half(0.5f);
    if (auto* b = dynamic_cast<const engine::BoxCollider*>(&c)) half = glm::abs(b->size.get()) * 0.5f;
    else if (auto* s = dynamic_cast<const engine::SphereCollider*>(&c)) half = engine::Vec3(s->radius);
    else if (auto* k = dynamic_cast<const engine::CapsuleCollider*>(&c)) half = engine::Vec3(k->radius, k->height / 2, k->radius);
    half *= glm::abs(t.lossy_scale());
    engine::Vec3 centre = t.transform_point(c.center);
    glm::mat3 r = glm::mat3_cast(t.rotation());
    engine::Vec3 ext(0);
    // glm matrices are column-major, so r[j][i] is the share of local axis j along world axis i.
    // Half sizes (1, 1, 3) turned 90 degrees about Y give (3, 1, 1).
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ext[i] += std::abs(r[j][i]) * half[j];
    return {centre.x - ext.x, centre.z - ext.z, centre.x + ext.x, centre.z + ext.z};
}

bool axis_aligned(const engine::Collider& c) {
    engine::Vec3 f = c.transform().forward();
    engine::Vec3 u = c.transform().up();
    // 0.9999 allows a tilt of about 0.8 degrees.
    bool upright = std::abs(u.y) > 0.9999f;
    bool square = std::abs(f.x) > 0.9999f || std::abs(f.z) > 0.9999f;
    return upright && square;
}

float distance_to_rect(engine::Vec3 a, engine::Vec3 b, const Rect& r) {
    // Sample the segment finely: exact enough for layout checks (centimetres).
    float best = 1e30f;
    float len = std::hypot(b.x - a.x, b.z - a.z);
    // At least one step, so a zero-length segment does not divide by zero.
    int n = std::max(1, static_cast<int>(len / 0.05f));
    for (int i = 0; i <= n; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(n);
        float x = a.x + (b.x - a.x) * t, z = a.z + (b.z - a.z) * t;
        // Zero between the edges, else the gap: x = 5 against 1 to 3 gives 2.
        float dx = std::max({r.x0 - x, 0.0f, x - r.x1});
        float dz = std::max({r.z0 - z, 0.0f, z - r.z1});
        best = std::min(best, std::hypot(dx, dz));
    }
    return best;
}

}  // namespace content_test
