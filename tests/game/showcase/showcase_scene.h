/*
 * Builds a whole menu scene inside a test harness and hands out pointers into it, so tests can
 * inject trigger events or let physics run. The constructor wires things in order of dependence:
 * the route, an inactive truck template, the cameras, the park object that refers to both, the
 * soldiers, and last the camera triggers that refer back to the park. At run time the park drives
 * a copy of the template and replaces it on each restart. The accessors therefore ask the park for
 * the current copy, while the stored pointers stay fixed. Tests step one frame before they use the
 * copy.
 */
#pragma once
// A small menu showcase built in code: a truck path of 15 waypoints along x, the parking
// volume around waypoint 9, two soldiers that walk into it, camera triggers "Cube (2)"
// and "Cube (5)" further on, and three cameras.
//
//   x:  0 .. 18 (waypoint 9, parking volume 15..21) .. 22 "Cube (2)" .. 26 "Cube (5)" .. 28

#include <string>
#include <vector>

#include "engine/media/media.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/harness.h"
#include "game/menu/MenuCam.h"
#include "game/menu/MenuPark.h"
#include "game/menu/MenuTruck.h"
#include "game/presentation/Waypoint.h"
#include "game/presentation/WaypointMover.h"
#include "game/presentation/WaypointsHolder.h"
#include "game/presentation/Wheel.h"

namespace showcase {

using engine::Vec3;

// The root stays inactive until the waypoints are its children and the holder is attached, so the
// holder does not become active on an incomplete path. Waypoints are visited by index, in the
// order of `points`.
inline game::WaypointsHolder& path(engine::testing::Harness& h, const std::string& name, const std::vector<Vec3>& points) {
    auto& root = h.inactive_object(name);
    for (size_t i = 0; i < points.size(); ++i) {
        auto& wp = h.object("wp" + std::to_string(i), &root);
        wp.transform().set_position(points[i]);
        wp.add_component<game::Waypoint>();
    }
    auto& holder = root.add_component<game::WaypointsHolder>();
    root.set_active(true);
    return holder;
}

// The box is centred on `at`, so x 18 with size 6 covers 15 to 21.
inline engine::BoxCollider& volume(engine::SceneObject& o, Vec3 at, Vec3 size) {
    o.transform().set_position(at);
    auto& box = o.add_component<engine::BoxCollider>();
    box.is_trigger = true;
    box.size = size;
    return box;
}

struct Scene {
    engine::testing::Harness& h;
    engine::SceneObject* truck = nullptr;  // the template, kept inactive
    game::MenuPark* park = nullptr;
    engine::BoxCollider* park_volume = nullptr;
    game::MenuCam* cam2 = nullptr;
    game::MenuCam* cam5 = nullptr;
    engine::BoxCollider* cam2_volume = nullptr;
    engine::BoxCollider* cam5_volume = nullptr;
    std::vector<engine::SceneObject*> cams;
    std::vector<engine::SceneObject*> soldiers;
    std::vector<engine::SceneObject*> markers;

    // A smaller truck_waypoints shortens the route and leaves the rest of the scene unchanged.
    // Waypoint i lies at x = 2i, so 15 waypoints end at x 28 and 8 end at x 14.
    explicit Scene(engine::testing::Harness& harness, int truck_waypoints = 15) : h(harness) {
        std::vector<Vec3> route;
        for (int i = 0; i < truck_waypoints; ++i) route.push_back({2.0f * i, 0, 0});
        auto& truck_path = path(h, "TruckPath", route);

        truck = &h.inactive_object("Truck");
        // The triggers react by tag, so the copies need this one and the soldiers need "armyman".
        truck->tag = "Truck";
        truck->add_component<engine::RigidBody>().is_kinematic = true;
        truck->add_component<engine::BoxCollider>().size = {2, 1.5f, 1.5f};
        truck->add_component<game::MenuTruck>();
        auto& walker = truck->add_component<game::WaypointMover>();
        walker.waypointsHolder = &truck_path;
        walker.movementSpeed = 30;
        walker.followingType = game::FollowType::Facing;
        auto& rider = h.object("Rider", truck);
        // The rider starts hidden; a soldier's boarding shows the one that the driving copy's
        // walker points to.
        rider.set_active(false);
        walker.soldier = &rider;
        auto& wheel = h.object("WheelFL", truck);
        wheel.add_component<game::Wheel>().speed = 360;

        for (int i = 0; i < 3; ++i) {
            auto& c = h.object("Camera" + std::to_string(i));
            c.add_component<engine::Camera>();
            // One camera is active at the start, which shown_cams() reports as "100".
            c.set_active(i == 0);
            cams.push_back(&c);
        }

        auto& park_obj = h.object("ParkingVolume");
        park_volume = &volume(park_obj, {18, 0, 0}, {6, 4, 6});
        park = &park_obj.add_component<game::MenuPark>();
        park->truck = truck;
        for (auto* c : cams) park->myCam.emplace_back(c);
        auto& truck_pos = h.object("TruckPos");
        // Far from the route and its triggers, so a retiring copy moved here cannot be confused
        // with one that starts at x 0.
        truck_pos.transform().set_position({-50, 0, 0});
        park->truckPos = &truck_pos;

        for (int i = 0; i < 2; ++i) {
            // The posts are at x 17 and 19 with z 10, outside the parking volume, which spans z -3
            // to 3. The soldiers enter it by walking to their single waypoint at (18, 0, 0).
            Vec3 post{17.0f + 2 * i, 0, 10};
            auto& marker = h.object("SoldierPos" + std::to_string(i));
            marker.transform().set_position(post);
            markers.push_back(&marker);
            auto& s = h.object("Soldier" + std::to_string(i));
            s.tag = "armyman";
            s.transform().set_position(post);
            s.add_component<engine::RigidBody>().is_kinematic = true;
            s.add_component<engine::BoxCollider>().size = {0.5f, 1.8f, 0.5f};
            auto& sw = s.add_component<game::WaypointMover>();
            sw.waypointsHolder = &path(h, "SoldierPath" + std::to_string(i), {{18, 0, 0}});
            // Speeds 10 and 8 over the same distance of about 10.05 units take roughly 1.0 s and
            // 1.26 s, so the first soldier arrives first.
            sw.movementSpeed = 10 - 2 * i;
            sw.set_enabled(false);
            h.object("Body", &s).add_component<engine::Animator>();
            soldiers.push_back(&s);
            // Soldier and marker are added under the same index, because a restart returns soldier
            // i to marker i.
            park->soldier.emplace_back(&s);
            park->soldierPositions.emplace_back(&marker);
        }

        auto& c2 = h.object("Cube (2)");
        cam2_volume = &volume(c2, {22, 0, 0}, {1, 4, 6});
        cam2 = &c2.add_component<game::MenuCam>();
        // The switches form a chain, camera 0 to 1 here and 1 to 2 at "Cube (5)". Both triggers
        // refer to the park, but passing this one does not restart the loop.
        cam2->pre = cams[0], cam2->post = cams[1], cam2->GoAgain = park;
        auto& c5 = h.object("Cube (5)");
        cam5_volume = &volume(c5, {26, 0, 0}, {1, 4, 6});
        cam5 = &c5.add_component<game::MenuCam>();
        cam5->pre = cams[1], cam5->post = cams[2], cam5->GoAgain = park;
    }

    // The result changes at each restart, so fetch it again after one instead of keeping the
    // pointer.
    engine::SceneObject* clone() const { return park->clone.get(); }
    game::WaypointMover* truck_walker() const { return park->clone_walker(); }
    // Requires an existing copy, as the result of clone() is dereferenced unchecked.
    engine::Collider& clone_collider() const { return *clone()->get_component<engine::BoxCollider>(); }
    /// Live objects named "Truck" (the template and its copies).
    size_t trucks() const {
        // Copies keep the template's name, so 2 means the template and one copy. During the frame
        // of a restart the count is 3, as the retiring copy still exists.
        size_t n = 0;
        for (auto* o : h->objects())
            if (o->name == "Truck") ++n;
        return n;
    }
    // One digit per camera in index order: "010" means that just camera 1 is active.
    std::string shown_cams() const {
        std::string s;
        for (auto* c : cams) s += c->active_self() ? '1' : '0';
        return s;
    }
};

}  // namespace showcase
