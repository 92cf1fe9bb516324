/*
 * Builds waypoint paths for a test world and supplies two helpers for observing a walker: a
 * behaviour that logs the messages it gets and a physics world whose sweep result the test
 * dictates. A test makes the path first, hands its holder to a walker, then steps the harness and
 * reads the log or the last sweep. The pointers in a path refer to objects of the harness, so they
 * must not be used after it is gone.
 */
#pragma once
// Small paths and walkers for the presentation tests.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/testing/harness.h"
#include "game/presentation/Waypoint.h"
#include "game/presentation/WaypointMover.h"
#include "game/presentation/WaypointsHolder.h"

namespace walker_support {

using engine::Vec3;

// The points keep the order of the given positions. They are plain pointers and are not updated
// when a waypoint is destroyed or the holder gains one.
struct Path {
    engine::SceneObject* root = nullptr;
    game::WaypointsHolder* holder = nullptr;
    std::vector<game::Waypoint*> points;
    game::Waypoint& operator[](size_t i) const { return *points[i]; }
};

/// A holder named `name` with one child waypoint per position; the holder collects them.
inline Path make_path(engine::testing::Harness& h, const std::vector<Vec3>& positions, const std::string& name = "Path") {
    Path p;
    p.root = &h.object(name);
    for (size_t i = 0; i < positions.size(); ++i) {
        auto& o = h.object("wp" + std::to_string(i), p.root);
        o.transform().set_position(positions[i]);
        p.points.push_back(&o.add_component<game::Waypoint>());
    }
    // Added last because the holder gathers its waypoints when it wakes; children made later would
    // be missed.
    p.holder = &p.root->add_component<game::WaypointsHolder>();
    return p;
}

/// Records the messages a walker's object receives, with the walker's index and time.
class Recorder : public engine::Behaviour {
public:
    struct Hit {
        std::string what;
        int index;
        float time;
    };
    std::vector<Hit> hits;
    engine::Ref<game::WaypointMover> mover;

    void record(const std::string& what) {
        // The index is read at the moment of the message. -99 means no mover is set and cannot be
        // confused with -1, a finished path.
        hits.push_back({what, mover ? mover->currentWaypoint : -99, time()});
    }
    void Arrived() { record("Arrived"); }
    void Left() { record("Left"); }
    std::vector<int> indexes(const std::string& what = "Arrived") const {
        std::vector<int> out;
        for (auto& h : hits)
            if (h.what == what) out.push_back(h.index);
        return out;
    }
    static void describe(engine::Schema<Recorder>& s) {
        // Waypoints name their messages as strings, and these entries tie the names to the
        // methods.
        s.method("Arrived", &Recorder::Arrived).method("Left", &Recorder::Left);
    }
};

/// A sweep that reports whatever the test sets.
class FakeSweep final : public engine::PhysicsWorld {
public:
    // Stays in force for each cast until the test changes or resets it; empty means nothing is
    // ahead.
    std::optional<engine::SphereCastHit> next;
    int casts = 0;
    float last_radius = 0, last_distance = 0;
    Vec3 last_origin{0}, last_direction{0};
    void step(engine::World&, float) override {}
    std::optional<engine::SphereCastHit> sphere_cast(engine::World&, Vec3 origin, float radius, Vec3 direction,
                                                     float max_distance, bool) override {
        ++casts;
        last_origin = origin, last_radius = radius, last_direction = direction, last_distance = max_distance;
        return next;
    }
    std::vector<std::pair<engine::Collider*, engine::Collider*>> ignored;
    void ignore_collision(engine::Collider& a, engine::Collider& b, bool ignore) override {
        // Only requests to start ignoring a pair are kept.
        if (ignore) ignored.emplace_back(&a, &b);
    }
    void forget(const engine::Object&) override {}
};

}  // namespace walker_support
