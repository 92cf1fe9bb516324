// Each objective kind with real physics: the example truck, on a ground, drives into a
// zone or an obstacle under the level controller of a small gameplay scene.

#include <gtest/gtest.h>

#include <functional>

#include "../level/level_scene.h"
#include "game/objectives/FirstPoint.h"
#include "game/objectives/ForFail.h"
#include "game/objectives/Ground.h"
#include "game/objectives/MyParking.h"
#include "game/objectives/ParkingPointer.h"
#include "game/objectives/PlayerScript.h"
#include "game/objectives/Player_controller.h"
#include "game/objectives/Player_controllerFinal.h"
#include "game/objectives/Pointers.h"
#include "game/shell/Keys.h"
#include "vehicle/truck.h"

using engine::SceneObject;
using engine::Vec3;

namespace {

/// The gameplay scene with the truck as the level's `Player`, standing at level 0's
/// start (0, 1, 5) facing +Z, and whatever `place` adds along the road.
struct Road {
    // The hook keeps its own copy of `place`, so it does not refer to a parameter that is gone
    // once the constructor returns.
    explicit Road(std::function<void(engine::World&)> place, int level_no = 0, bool press_ok = true,
                  bool tutorial = false)
        : s(level_scene::Options::with_extra([place](engine::World& w) {
                SceneObject& g = w.create_object("Ground");
                // The box is 1 m thick and centred at -0.5, which puts the driving surface at y =
                // 0.
                g.transform().set_position({0, -0.5f, 0});
                g.add_component<engine::BoxCollider>().size = Vec3(600, 1, 600);
                SceneObject& truck = vehicle::build_truck(w);
                auto* gc = w.find_first<game::Game_Controller>(true);
                // Makes the physical truck the vehicle that the controller places and freezes, in
                // place of the scene's own one.
                gc->Player = truck.get_component<vehicle::VehicleController>();
                // Every level starts on the same stretch of road.
                for (auto& start : gc->StartPosition) {
                    start->transform().set_position({0, 1, 5});
                    start->transform().set_rotation(engine::quat_identity());
                }
                // Runs last, so callers can look up "Truck" and "Ground" and add components to
                // them. It may be empty, as when a test passes nullptr.
                if (place) place(w);
            }),
            physics()) {
        // The level choice and saved values are set before load(), so the scene comes up with them
        // already in place.
        s.levelNo() = level_no;
        s.store().set_int(game::keys::Current_L, level_no);
        s.store().set_int(game::keys::T_Once, tutorial ? 0 : 1);
        s.load();
        truck = &s.obj("Truck");
        vc = truck->get_component<vehicle::VehicleController>();
        s.h.run_for(1.5f);  // settle on the springs
        // Pressing OK starts the level; without it the truck stays held at the briefing.
        if (press_ok) s.gc().okbtn();
    }
    /// Stays at the briefing (or the tutorial before it): the level has not started.
    struct AtBriefing {};
    Road(AtBriefing, std::function<void(engine::World&)> place, bool tutorial = false)
        : Road(std::move(place), 0, false, tutorial) {}
    // Static because it is called while `s` is still being constructed, before the Road is
    // complete.
    static engine::testing::HarnessOptions physics() {
        engine::testing::HarnessOptions o;
        o.physics = true;
        return o;
    }

    level_scene::LevelScene s;
    SceneObject* truck = nullptr;
    vehicle::VehicleController* vc = nullptr;

    bool frozen() { return truck->get_component<engine::RigidBody>()->is_kinematic; }
    float z() { return truck->transform().position().z; }
    /// Drives at `throttle` until `done` holds or `seconds` pass; true when it held.
    bool drive_until(const std::function<bool()>& done, float seconds = 20, float throttle = 0.5f) {
        // The throttle stays set after returning, and later steps rely on that: a released truck
        // drives on without being told again.
        vc->throttle_input = throttle;
        // Counts frames at 60 a second, so the default 20 s is 1200 frames. The condition is
        // tested after each frame, so at least one runs even if it held beforehand.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            s.h.step();
            if (done()) return true;
        }
        return false;
    }
};

/// A trigger volume across the road at `z`, 8 m long: the whole truck fits.
SceneObject& zone_at(engine::World& w, const std::string& name, float z, const std::string& tag = {},
                     Vec3 size = Vec3(6, 3, 8)) {
    SceneObject& o = w.create_object(name);
    o.tag = tag;
    // With the default size the volume covers x -3 to 3, y -0.5 to 2.5 and 4 m either side of z;
    // at z = 30 that is 26 to 34.
    o.transform().set_position({0, 1, z});
    auto& box = o.add_component<engine::BoxCollider>();
    box.is_trigger = true;
    box.size = size;
    return o;
}

// Nobody drives off while the briefing is up and the clock stands; a pedal already held
// when OK is pressed drives at once.
TEST(DriveIn, TruckStandsUntilTheBriefingsOk) {
    Road r(Road::AtBriefing{}, nullptr);
    ASSERT_TRUE(r.s.active("LevelInfopanel"));
    // Read after the truck has settled on its springs, so settling does not count as driving.
    const float start = r.z();
    r.vc->steer_input = 1;
    // Full throttle for 3 s must not move the truck 5 cm; the tolerance covers small movement in
    // the springs.
    EXPECT_FALSE(r.drive_until([&] { return r.z() > start + 0.05f; }, 3, 1.0f)) << "drove before the start";
    EXPECT_FALSE(r.s.gc().Timerbool);
    r.s.gc().okbtn();
    EXPECT_TRUE(r.drive_until([&] { return r.z() > start + 1; }, 5, 1.0f)) << "the held pedal drives once started";
}

// The tutorial's pages before the briefing ask the player to try the pedals: they work.
TEST(DriveIn, TutorialBeforeTheBriefingLetsThePlayerTryThePedals) {
    Road r(Road::AtBriefing{}, nullptr, /*tutorial=*/true);
    ASSERT_FALSE(r.s.active("LevelInfopanel")) << "the tutorial comes first";
    const float start = r.z();
    // The same pedal that does nothing at the briefing works here, so the hold belongs to the
    // briefing and not simply to a level that has not started.
    EXPECT_TRUE(r.drive_until([&] { return r.z() > start + 0.5f; }, 2, 1.0f)) << "held during the tutorial";
}

TEST(DriveIn, LoadingZoneStopsTheTruckAndLetsItGo) {
    Road r([](engine::World& w) {
        SceneObject& next = w.create_object("Next");
        next.set_active(false);
        zone_at(w, "Load", 30).add_component<game::MyParking>().goNext = &next;
    });
    auto& zone = *r.s.obj("Load").get_component<game::MyParking>();
    ASSERT_TRUE(r.drive_until([&] { return !zone.armed(); }));
    EXPECT_TRUE(r.frozen());
    EXPECT_TRUE(r.s.active("blackpanel"));
    // The position is taken one frame after firing and then compared exactly, which works because
    // a kinematic body is not moved by forces.
    r.s.h.step();
    const float held = r.z();
    // 4 m is half the length of the volume, so the truck must have stopped inside it.
    EXPECT_NEAR(held, 30, 4);
    r.s.h.run_for(2.0f);
    EXPECT_EQ(r.z(), held) << "held while the cargo loads";
    // About 2.2 s since firing, counting the single step above, so the release has just come due.
    r.s.h.run_for(0.2f);
    EXPECT_FALSE(r.frozen());
    EXPECT_TRUE(r.s.active("Next"));
    // No new throttle is given; the pedal held by drive_until moves the truck off. The 2 s also
    // outlast the 0.5 s closing that hides the zone.
    r.s.h.run_for(2.0f);
    EXPECT_GT(r.z(), held + 1) << "driving on";
    EXPECT_FALSE(r.s.active("Load"));
}

// Level 2 is passed because the bar fills only in a fuel level. goNext is left unset, so the
// release must not depend on it.
TEST(DriveIn, FuelStopFillsAndReleasesInAFuelLevel) {
    Road r(
        [](engine::World& w) {
            SceneObject& bar = w.create_object("Bar");
            auto& img = bar.add_component<engine::Image>();
            img.set_fill_amount(0);
            SceneObject& base = w.create_object("Base");
            auto& fp = zone_at(w, "Fuel", 30).add_component<game::FirstPoint>();
            fp.fuelBar = &img;
            fp.F_base = &base;
        },
        2);
    auto& fuel = *r.s.obj("Fuel").get_component<game::FirstPoint>();
    auto& bar = *r.s.obj("Bar").get_component<engine::Image>();
    ASSERT_TRUE(r.drive_until([&] { return !fuel.armed(); }));
    EXPECT_TRUE(r.frozen());
    r.s.h.run_for(1.5f);
    EXPECT_TRUE(r.frozen());
    // 1.5 s of the 2 s fill is about 0.75. Another 0.6 s passes the full mark, where the truck is
    // let go.
    EXPECT_GT(bar.fill_amount(), 0.7f);
    r.s.h.run_for(0.6f);
    EXPECT_EQ(bar.fill_amount(), 1.0f);
    EXPECT_FALSE(r.frozen());
}

TEST(DriveIn, StageGoalsFireOnTheirOwnVolumeAndOnMarkerZones) {
    struct Case {
        const char* name;
        std::function<void(engine::World&)> place;
        std::function<bool(Road&)> fired;
    };
    const std::vector<Case> cases = {
        {"Player_controller",
         [](engine::World& w) { zone_at(w, "Goal", 30).add_component<game::Player_controller>(); },
         [](Road& r) { return !r.s.obj("Goal").get_component<game::Player_controller>()->armed(); }},
        {"Pointers", [](engine::World& w) { zone_at(w, "Goal", 30).add_component<game::Pointers>(); },
         [](Road& r) { return !r.s.obj("Goal").get_component<game::Pointers>()->armed(); }},
        {"ParkingPointer zones under front and rear axles",
         [](engine::World& w) {
             // The goal rides on the truck; two short zones 3.6 m apart catch the axles.
             w.find_object("Truck")->add_component<game::Player_controller>();
             // The zones cover z 31.3 to 32.5 and 27.7 to 28.9. All four markers must be inside on
             // the same frame, so the spacing of the centres has to match the distance between the
             // axles; moving one zone alone would break the case.
             zone_at(w, "Front", 31.9f, {}, Vec3(6, 3, 1.2f)).add_component<game::ParkingPointer>();
             zone_at(w, "Rear", 28.3f, {}, Vec3(6, 3, 1.2f)).add_component<game::ParkingPointer>();
         },
         [](Road& r) { return !r.truck->get_component<game::Player_controller>()->armed(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Road r(c.place);
        r.vc->top_speed = 8;  // slow enough to be inside the short zones on some frame
        // Light throttle together with the lowered top speed needs a longer limit than the default
        // 20 s.
        ASSERT_TRUE(r.drive_until([&] { return c.fired(r); }, 30, 0.3f));
        EXPECT_TRUE(r.frozen());
        EXPECT_TRUE(r.s.active("blackpanel"));
        r.s.h.run_for(2.2f);
        EXPECT_FALSE(r.frozen());
    }
}

TEST(DriveIn, FinalGoalCompletesTheLevelOnce) {
    Road r([](engine::World& w) { zone_at(w, "Final", 30).add_component<game::Player_controllerFinal>(); }, 4);
    auto& goal = *r.s.obj("Final").get_component<game::Player_controllerFinal>();
    ASSERT_TRUE(r.drive_until([&] { return !goal.armed(); }));
    // Just past the second report at 3.0 s, so both log lines are there, while level 4 is paid
    // once: 5 * 290 = 1450.
    r.s.h.run_for(3.1f);
    EXPECT_TRUE(r.frozen());
    EXPECT_TRUE(r.s.gc().level_completed());
    EXPECT_EQ(r.s.store().get_int(game::keys::Current_L, 0), 5);
    EXPECT_EQ(r.s.store().get_int(game::keys::TotalEarning, 0), 5 * 290);
    EXPECT_EQ(r.s.h.log().count(engine::LogLevel::Info, "levelcomplete called"), 2u);
}

// Contacts come from real collisions here. The first part checks damage without failure, the
// second checks that a "Human" contact fails the level outright.
TEST(DriveIn, ObstacleCostsHealthAndAPersonFailsTheLevel) {
    Road r([](engine::World& w) {
        SceneObject& bar = w.create_object("Health");
        auto& img = bar.add_component<engine::Image>();
        auto& ps = w.find_object("Truck")->add_component<game::PlayerScript>();
        ps.HeathImage = &img;
        SceneObject& crate = w.create_object("Crate");
        crate.tag = "obstacles";
        // Stands on the ground across the road. It has no rigid body, so the truck cannot push it
        // away.
        crate.transform().set_position({0, 1, 20});
        crate.add_component<engine::BoxCollider>().size = Vec3(3, 2, 1);
    });
    auto& health = *r.s.obj("Health").get_component<engine::Image>();
    // Stops on the first frame with damage, before further contacts can count, so the 0.65 below
    // is a single hit of 0.35.
    ASSERT_TRUE(r.drive_until([&] { return health.fill_amount() < 1.0f; }, 10));
    EXPECT_FLOAT_EQ(health.fill_amount(), 0.65f);
    EXPECT_FALSE(r.s.gc().level_failed());

    Road p([](engine::World& w) {
        w.find_object("Truck")->add_component<game::PlayerScript>();
        SceneObject& man = w.create_object("Walker");
        man.tag = "Human";
        man.transform().set_position({0, 1, 20});
        man.add_component<engine::RigidBody>().mass = 80;
        man.add_component<engine::CapsuleCollider>();
    });
    EXPECT_TRUE(p.drive_until([&] { return p.s.gc().level_failed(); }, 10));
}

// The volumes cover z 16 to 24 and 36 to 44. Finishing beyond z = 30 shows that the nearer
// "Final2" volume did not complete the level by itself.
TEST(DriveIn, BothDestinationVolumesCompleteTheLevel) {
    Road r([](engine::World& w) {
        w.find_object("Truck")->add_component<game::PlayerScript>();
        zone_at(w, "Dest2", 20, "Final2");
        zone_at(w, "Dest", 40, "FinalDestination");
    });
    ASSERT_TRUE(r.drive_until([&] { return r.s.gc().level_completed(); }, 20, 0.7f));
    EXPECT_GT(r.z(), 30);
    EXPECT_TRUE(r.s.active("CompletePanel"));
    EXPECT_TRUE(r.frozen());
}

TEST(DriveIn, FailureVolumeAndCargoOnTheGround) {
    {
        SCOPED_TRACE("truck into a failure volume");
        Road r([](engine::World& w) { zone_at(w, "Cliff", 25).add_component<game::ForFail>(); });
        EXPECT_TRUE(r.drive_until([&] { return r.s.gc().level_failed(); }, 10));
    }
    {
        SCOPED_TRACE("cargo falls off onto the ground");
        Road r([](engine::World& w) {
            w.find_object("Ground")->add_component<game::Ground>();
            SceneObject& crate = w.create_object("Crate");
            crate.tag = "Cargo";
            // 8 m to the side of the truck, clear of its path. Falling under 3 m takes less than
            // 0.8 s at normal gravity, so with the 1.5 s delay the report is due by about 2.3 s,
            // inside the 1.5 + 1.0 = 2.5 s that run.
            crate.transform().set_position({8, 3, 5});
            crate.add_component<engine::RigidBody>().mass = 50;
            crate.add_component<engine::BoxCollider>();
        });
        // The crate lands during the settling time; the report follows 1.5 s after.
        r.s.h.run_for(1.0f);
        EXPECT_TRUE(r.s.gc().level_failed());
    }
}

}  // namespace
