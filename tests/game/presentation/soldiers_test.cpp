// Soldiers: contact and trigger boarding with the name and tag tests, the walk start,
// the stop volume with and without a boarding soldier, and the reveal volume.

#include <gtest/gtest.h>

#include "engine/media/media.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/harness.h"
#include "game/level/Game_Controller.h"
#include "game/presentation/armymen.h"
#include "game/presentation/plsnetrigger.h"
#include "game/presentation/soldier_stoper.h"
#include "vehicle/VehicleController.h"
#include "walker_support.h"

using engine::testing::Harness;
using game::armymen;

namespace {

// Scene sets up a frozen truck, a level controller and a soldier whose armymen component reacts to
// contacts, trigger volumes and messages. Boarding hides the soldier and, for matching trigger
// volumes, has the level controller let the vehicle go, which the tests read from the body no
// longer being kinematic. The walk starts disabled and is switched on by walkk, which also fires
// the animator. The remaining tests cover two volumes, one that halts walkers by tag and one that
// reveals a hidden object when the truck enters.
struct Scene {
    Harness h;
    game::Game_Controller* gc = nullptr;
    engine::RigidBody* vehicle_body = nullptr;
    engine::SceneObject* soldier = nullptr;
    armymen* man = nullptr;
    engine::BoxCollider* soldier_box = nullptr;
    engine::Animator* anim = nullptr;
    game::WaypointMover* walker = nullptr;

    // Without with_gc the controller still exists, but the soldier has no reference to it, so
    // boarding cannot reach the vehicle.
    explicit Scene(bool with_gc = true) {
        auto& truck = h.object("Truck", nullptr, "Player");
        vehicle_body = &truck.add_component<engine::RigidBody>();
        vehicle_body->is_kinematic = true;  // frozen by a goal
        auto& vc = truck.add_component<vehicle::VehicleController>();
        auto& gco = h.object("GameController");
        gc = &gco.add_component<game::Game_Controller>();
        gc->set_enabled(false);  // only its operations, not its level start-up
        gc->Player = &vc;

        soldier = &h.object("Soldier", nullptr, "soldiers");
        soldier_box = &soldier->add_component<engine::BoxCollider>();
        anim = &soldier->add_component<engine::Animator>();
        walker = &soldier->add_component<game::WaypointMover>();
        // Off from the start, so that a test can tell that walkk is what turns it on.
        walker->set_enabled(false);
        man = &soldier->add_component<armymen>();
        man->anim = anim;
        man->wm = walker;
        if (with_gc) man->gc = gc;
    }
    // Name, tag and trigger flag are all that tell one of these objects from another, and they are
    // what the boarding rules go by.
    engine::BoxCollider& other(const std::string& name, const std::string& tag, bool trigger) {
        auto& box = h.object(name, nullptr, tag).add_component<engine::BoxCollider>();
        box.is_trigger = trigger;
        return box;
    }
    bool released() const { return !vehicle_body->is_kinematic; }
};

TEST(SoldierBoarding, ContactAndTriggerByNameAndTag) {
    struct Row {
        bool trigger;
        const char* name;
        const char* tag;
        bool vanishes, releases;
    };
    // A solid contact needs the tag Player or a name containing Army Loader or ParkingPoint, and
    // never frees the truck. A trigger volume makes the soldier vanish whatever it is, but frees
    // the truck only on the same match. Both tests respect case, and the name may sit anywhere:
    // xParkingPoint (2) matches, parkingpoint7 does not.
    const Row rows[] = {
        {false, "Truck body", "Player", true, false},
        {false, "Rock", "", false, false},
        {false, "Army Loader", "", true, false},
        {false, "xParkingPoint (2)", "", true, false},
        {false, "army loader", "", false, false},
        {false, "Lorry", "player", false, false},
        {true, "Truck volume", "Player", true, true},
        {true, "ParkingPoint7", "", true, true},
        {true, "The Army Loader 2", "", true, true},
        {true, "parkingpoint7", "", true, false},
        {true, "Zone", "obstacles", true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << (r.trigger ? "trigger " : "contact ") << r.name);
        Scene s;
        auto& box = s.other(r.name, r.tag, r.trigger);
        if (r.trigger) s.h.trigger_enter(*s.soldier_box, box);
        else s.h.collide(*s.soldier_box, box);
        EXPECT_EQ(!s.soldier->active_self(), r.vanishes);
        EXPECT_EQ(s.released(), r.releases);
    }
}

TEST(SoldierBoarding, WithoutLevelControllerStillVanishes) {
    Scene s(false);
    s.h.trigger_enter(*s.soldier_box, s.other("ParkingPoint", "", true));
    EXPECT_FALSE(s.soldier->active_self());
    EXPECT_FALSE(s.released());
    // A soldier without a level controller is a valid setup, so the unfreezing is skipped without
    // an error.
    EXPECT_EQ(s.h.log().count(engine::LogLevel::Error), 0u);
}

TEST(SoldierWalk, WalkkEnablesTheWalkerAndFiresWalk) {
    Scene s;
    s.h.step();
    s.man->walkk();
    EXPECT_TRUE(s.walker->enabled());
    EXPECT_EQ(s.anim->trigger_count("walk"), 1);
    // Several frames pass so that a warning repeated on each of them would push the count above 1.
    s.h.step(3);
    // no path: the walker says so once and stands still
    EXPECT_EQ(s.h.log().count(engine::LogLevel::Warning, "No WaypointsHolder attached to Soldier"), 1u);
    EXPECT_FALSE(s.walker->isMoving());
    // The message finds the method by its name. A second call fires the trigger again even though
    // the walker is already enabled.
    s.h->send_message(*s.soldier, "walkk");  // again, as a scene event would
    EXPECT_EQ(s.anim->trigger_count("walk"), 2);
}

TEST(SoldierWalk, WalkkWithMissingReferencesReportsAndDoesTheRest) {
    Scene s;
    s.man->wm = nullptr;
    s.man->walkk();
    EXPECT_EQ(s.h.log().count(engine::LogLevel::Error, "armymen on 'Soldier': wm is not set"), 1u);
    // The missing walker is reported, but it must not keep the animation from starting.
    EXPECT_EQ(s.anim->trigger_count("walk"), 1);
}

TEST(SoldierStop, HaltsTaggedWalkersAndBoardersVanish) {
    struct Row {
        const char* name;
        bool boarder, with_animator;
        const char* tag;
        bool vanishes, animator_on, walker_on;
    };
    // The tag alone decides who is halted: soldiers lose walker and animator, civilians keep both.
    // The boarding soldier gets both reactions from one entry, being halted by the volume and
    // hidden by armymen.
    const Row rows[] = {
        {"a boarding soldier vanishes by its own reaction", true, true, "soldiers", true, false, false},
        {"a walker without armymen is halted", false, true, "soldiers", false, false, false},
        {"without an animator only the walker stops", false, false, "soldiers", false, true, false},
        {"other tags walk on", false, true, "civilians", false, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Harness h;
        // The single waypoint lies 50 units away, so a walker that is not halted is still on its
        // way when its position is compared.
        auto& path = walker_support::make_path(h, {{0, 0, 50}}).holder->scene_object();
        auto& o = h.object("Walker", nullptr, r.tag);
        auto& box = o.add_component<engine::BoxCollider>();
        auto* anim = r.with_animator ? &o.add_component<engine::Animator>() : nullptr;
        auto& walker = o.add_component<game::WaypointMover>();
        walker.waypointsHolder = path.get_component<game::WaypointsHolder>();
        // This armymen is left without animator, walker or controller, and boarding must still
        // work without logging anything.
        if (r.boarder) o.add_component<armymen>();
        auto& stop = h.object("Stop");
        auto& volume = stop.add_component<engine::BoxCollider>();
        volume.is_trigger = true;
        stop.add_component<game::soldier_stoper>();
        // The walkers get under way first, so the entry has a real movement to stop.
        h.step(5);
        h.trigger_enter(box, volume);
        EXPECT_EQ(!o.active_self(), r.vanishes);
        if (anim) {
            EXPECT_EQ(anim->enabled, r.animator_on);
        }
        EXPECT_EQ(walker.enabled(), r.walker_on);
        if (!r.vanishes) {
            // A halted walker must stand at exactly the same spot ten frames later, and one with
            // another tag must have moved.
            engine::Vec3 at = o.transform().position();
            h.step(10);
            EXPECT_EQ(o.transform().position() == at, !r.walker_on);
        }
        // An empty log covers warnings too, so a walker without an animator has to be accepted
        // silently.
        EXPECT_TRUE(h.log().entries().empty());
    }
}

TEST(SoldierReveal, OnlyTheVehicleRevealsAndNeverHides) {
    Scene s;
    auto& hidden = s.h.inactive_object("Soldiers at the gate");
    auto& gate = s.h.object("Gate");
    auto& volume = gate.add_component<engine::BoxCollider>();
    volume.is_trigger = true;
    auto& reveal = gate.add_component<game::plsnetrigger>();
    reveal.myobj = &hidden;

    // The soldier entering the volume does not reveal anything, but the volume is still a trigger
    // to his own armymen, which hides him.
    s.h.trigger_enter(*s.soldier_box, volume);
    EXPECT_FALSE(hidden.active_self());
    EXPECT_FALSE(s.soldier->active_self());  // its own trigger boarding

    // Scene gives the truck no collider, so one is added to the existing truck object to let it
    // enter the volume.
    auto& truck_box = s.h->find_object("Truck")->add_component<engine::BoxCollider>();
    s.h.trigger_enter(truck_box, volume);
    EXPECT_TRUE(hidden.active_self());
    // Leaving must not hide the object again, and coming back must not toggle it.
    s.h.trigger_exit(truck_box, volume);
    s.h.trigger_enter(truck_box, volume);
    EXPECT_TRUE(hidden.active_self());

    reveal.myobj = nullptr;
    s.h.trigger_enter(truck_box, volume);  // nothing to show: nothing happens
    EXPECT_EQ(s.h.log().count(engine::LogLevel::Error), 0u);
}

}  // namespace
