#pragma once
// The shipped vehicle prefabs on a flat, dry test ground with real physics, and the
// measurements the handling tests take of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/scene/scene_file.h"
#include "engine/testing/harness.h"
#include "game/register.h"
#include "vehicle/ForkliftMast.h"
#include "vehicle/VehicleController.h"
#include "vehicle/register.h"

namespace vehicle_rig {

using engine::SceneObject;
using engine::Vec3;

constexpr float kDt = 1 / 60.0f;
constexpr float kG = 9.81f;

inline std::string content_root() { return std::string(FIELDHAUL_SOURCE_DIR) + "/content"; }

struct Placed {
    std::string prefab;
    /// Dropped from a metre up, as the game places its vehicles, to settle on the springs;
    /// far back on the ground, so a minute at 70 km/h stays on it.
    Vec3 position{0, 1, -1400};
    float heading = 0;
};

/// A world with a 3 km ground and the given prefab instances, active.
struct Rig {
    engine::testing::Harness h{{.physics = true}};
    engine::SceneIds ids;
    std::vector<SceneObject*> roots;

    explicit Rig(const std::vector<Placed>& things) {
        game::register_types();
        vehicle::register_vehicle_types();
        h.log().to_stderr = false;  // the prefabs refer to HUD and level objects absent here
        SceneObject& g = h.object("Ground");
        g.transform().set_position({0, -0.5f, 0});
        g.add_component<engine::BoxCollider>().size = Vec3(3000, 1, 3000);
        nlohmann::json objects = nlohmann::json::array();
        for (size_t i = 0; i < things.size(); ++i) {
            const Placed& p = things[i];
            objects.push_back({{"id", "thing" + std::to_string(i)},
                               {"prefab", p.prefab},
                               {"active", true},
                               {"transform",
                                {{"position", {p.position.x, p.position.y, p.position.z}},
                                 {"rotation", {{"euler", {0, p.heading, 0}}}}}}});
        }
        nlohmann::json doc = {{"asset_files", {"common"}}, {"objects", objects}};
        engine::ContentPaths paths;
        paths.root = content_root();
        engine::SceneData data = engine::parse_scene_text(doc.dump(), "handling rig", paths);
        std::vector<engine::SceneFault> faults = data.faults;
        engine::create_scene_objects(h.world(), data, ids, faults);
        for (auto& f : faults) ADD_FAILURE() << f.text();
        for (size_t i = 0; i < things.size(); ++i) roots.push_back(ids.find("thing" + std::to_string(i)));
        h.run_for(2);  // settle on the springs
    }
    SceneObject& root(size_t i = 0) { return *roots.at(i); }
    vehicle::VehicleController& vc(size_t i = 0) { return *root(i).get_component<vehicle::VehicleController>(); }
    vehicle::ForkliftMast* mast(size_t i = 0) { return root(i).get_component<vehicle::ForkliftMast>(); }
    float t() { return h->clock().time(); }
};

/// Holds a speed with the throttle (and brake), for steady manoeuvres.
inline void hold_speed(vehicle::VehicleController& vc, float kmh) {
    const float err = kmh - vc.forward_speed();
    vc.throttle_input = std::clamp(err / 3.0f, 0.0f, 1.0f);
    vc.brake_input = err < -2 ? std::clamp(-err / 6.0f, 0.0f, 1.0f) : 0.0f;
}

/// Upright enough to drive on (less than 30 degrees of lean).
inline bool upright(const SceneObject& o) { return o.transform().up().y > std::cos(glm::radians(30.0f)); }

/// Sideways acceleration of the body now, from its velocity and yaw rate (m/s^2).
inline float lateral_acceleration(Rig& r, size_t i = 0) {
    auto* rb = r.root(i).get_component<engine::RigidBody>();
    return glm::length(rb->velocity) * std::fabs(rb->angular_velocity.y);
}

/// The largest distance between any two of the points.
inline float spread(const std::vector<Vec3>& pts) {
    float best = 0;
    for (size_t a = 0; a < pts.size(); ++a)
        for (size_t b = a + 1; b < pts.size(); ++b) {
            Vec3 d = pts[a] - pts[b];
            best = std::max(best, std::sqrt(d.x * d.x + d.z * d.z));
        }
    return best;
}

}  // namespace vehicle_rig
