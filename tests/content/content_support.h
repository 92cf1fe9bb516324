#pragma once
// Loading the game's content for inspection: a scene file is read, expanded and created
// in a world without physics and without waking anything, so the tests see the objects
// exactly as the file sets them up.

#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/scene/scene_file.h"

namespace content_test {

inline std::string content_root() { return std::string(FIELDHAUL_SOURCE_DIR) + "/content"; }

struct LoadedScene {
    std::unique_ptr<engine::World> world;
    engine::SceneIds ids;
    std::vector<engine::SceneFault> faults;
    bool usable = false;

    engine::SceneObject* by_id(const std::string& id) const { return ids.find(id); }
    template <class T>
    std::vector<T*> all() const {
        return world->find_all<T>(true);
    }
    template <class T>
    T* first() const {
        auto v = all<T>();
        return v.empty() ? nullptr : v.front();
    }
};

/// Reads and creates content/scenes/<file> (nothing wakes).
std::unique_ptr<LoadedScene> load_scene(const std::string& file);

/// The scene names of content/scenes/build.json, in build order (empty when unreadable).
std::vector<std::string> build_list();

/// True when `o` is `ancestor` or lies below it.
bool is_under(const engine::SceneObject& o, const engine::SceneObject& ancestor);
/// Own active flags of `o` and its parents up to (not including) `stop`, all set.
bool shown_below(const engine::SceneObject& o, const engine::SceneObject* stop);

/// A box on the ground plane (x, z), world space.
struct Rect {
    float x0, z0, x1, z1;
    float width() const { return x1 - x0; }
    float depth() const { return z1 - z0; }
    engine::Vec3 centre() const { return {(x0 + x1) / 2, 0, (z0 + z1) / 2}; }
    bool contains(engine::Vec3 p) const { return p.x >= x0 && p.x <= x1 && p.z >= z0 && p.z <= z1; }
};
/// World footprint of a collider's volume (boxes exactly, round colliders by radius).
Rect footprint(const engine::Collider& c);
/// Whether the collider's volume is turned by a multiple of 90 degrees about +Y only.
bool axis_aligned(const engine::Collider& c);
/// Ground distance from segment a-b to a rectangle (0 when they touch).
float distance_to_rect(engine::Vec3 a, engine::Vec3 b, const Rect& r);

}  // namespace content_test
