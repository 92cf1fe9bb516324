/*
 * Runs a repeating scene as a small state machine spread over callbacks. `start` makes the first
 * truck copy, `update` stops it at waypoint 10, trigger entries set the soldiers walking and later
 * send the truck on, and `AssignPositions` swaps in a fresh copy and puts the soldiers back.
 * `clone` is the copy these steps act on, and `once` says whether its stop is still to come.
 */
#include "game/menu/MenuPark.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/media/media.h"
#include "engine/physics/collider.h"
#include "game/presentation/Faults.h"
#include "game/presentation/WaypointMover.h"

namespace game {

engine::SceneObject* MenuPark::make_copy() {
    auto* tmpl = truck.get();
    if (!tmpl) {
        report_fault(*this, "MenuPark", "truck (the template) is not set");
        // `clone` then becomes empty, so `clone_walker` gives null and the steps that need a
        // walker are passed over.
        return nullptr;
    }
    engine::SceneObject* copy = world()->instantiate(*tmpl);
    if (copy) copy->set_active(true);
    return copy;
}

WaypointMover* MenuPark::clone_walker() const {
    auto* c = clone.get();
    return c ? c->get_component_in_children<WaypointMover>(true) : nullptr;
}

void MenuPark::start() {
    once = true;
    clone = make_copy();
}

void MenuPark::update() {
    if (!once) return;
    auto* walker = clone_walker();
    if (walker && walker->currentWaypoint == 10) {
        // The stop must happen once per copy: boarding sets the speed to 10 while
        // `currentWaypoint` may still be 10, and without this flag the next frame would set it to
        // 0 again.
        once = false;
        walker->movementSpeed = 0;
    }
}

void MenuPark::on_trigger_enter(engine::Collider& other) {
    engine::SceneObject& o = other.scene_object();
    if (o.tag == "Truck") {
        invoke("Walks", 1.0f);
    } else if (o.tag == "armyman") {
        o.set_active(false);
        auto* walker = clone_walker();
        if (!walker) return report_fault(*this, "MenuPark", "clone has no WaypointMover");
        walker->movementSpeed = 10;
        if (auto* rider = walker->soldier.get()) rider->set_active(true);
        else report_fault(*this, "MenuPark", "clone's WaypointMover.soldier is not set");
    }
}

void MenuPark::Walks() {
    for (size_t i = 0; i < soldier.size(); ++i) {
        auto* s = soldier[i].get();
        if (!s) {
            report_fault(*this, "MenuPark", "soldier entry " + std::to_string(i) + " is empty");
            continue;
        }
        if (auto* anim = s->get_component_in_children<engine::Animator>()) anim->set_bool("Walk", true);
        if (auto* walker = s->get_component<WaypointMover>()) walker->set_enabled(true);
    }
}

void MenuPark::AssignPositions() {
    // The old copy must be kept here before `clone` is overwritten below, or there would be no
    // reference left to destroy it by.
    pre = clone;
    if (auto* old = pre.get()) {
        if (auto* at = truckPos.get()) old->transform().set_position(at->transform().position());
        world()->destroy(*old);
    }
    once = true;
    clone = make_copy();
    if (auto* walker = clone_walker()) walker->currentWaypoint = 0;
    for (size_t i = 0; i < soldier.size(); ++i) {
        auto* s = soldier[i].get();
        if (!s) {
            report_fault(*this, "MenuPark", "soldier entry " + std::to_string(i) + " is empty");
            continue;
        }
        s->set_active(true);
        // Positions pair with soldiers by index. With 3 soldiers and 2 positions, index 2 gives
        // null: that soldier is reported and stays where it is, but is still shown and has its
        // walker disabled.
        if (auto* at = i < soldierPositions.size() ? soldierPositions[i].get() : nullptr)
            s->transform().set_position(at->transform().position());
        else
            report_fault(*this, "MenuPark", "soldierPositions entry " + std::to_string(i) + " is missing");
        // Stays off until `Walks` enables it after the next truck entry.
        if (auto* walker = s->get_component<WaypointMover>()) walker->set_enabled(false);
    }
}

void MenuPark::DisableAll() {
    if (auto* p = pre.get()) world()->destroy(*p);
    if (auto* c = clone.get()) c->set_active(false);
}

void MenuPark::Cams() {
    for (auto& c : myCam)
        if (auto* o = c.get()) o->set_active(false);
    // An unset entry 0 leaves every camera hidden.
    if (!myCam.empty()) {
        if (auto* first = myCam[0].get()) first->set_active(true);
    }
}

void MenuPark::describe(engine::Schema<MenuPark>& s) {
    s.field("truck", &MenuPark::truck)
        .field("pre", &MenuPark::pre)
        .field("clone", &MenuPark::clone)
        .field("soldier", &MenuPark::soldier)
        .field("soldierPositions", &MenuPark::soldierPositions)
        .field("myCam", &MenuPark::myCam)
        .field("truckPos", &MenuPark::truckPos)
        .method("Walks", &MenuPark::Walks)
        .method("AssignPositions", &MenuPark::AssignPositions)
        .method("DisableAll", &MenuPark::DisableAll)
        .method("Cams", &MenuPark::Cams);
}

}  // namespace game
