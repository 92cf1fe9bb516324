// The parking zones counting the plane, the forklift and a pallet by their four markers,
// with real physics.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>

#include "game/objectives/MyParking.h"
#include "game/objectives/WheelMarkers.h"
#include "vehicle_rig.h"

using namespace vehicle_rig;
using vehicle::VehicleController;

namespace {

/// The middle of the tines ahead of the forklift's origin, m (carriage 1.12, tines 1.1 m
/// long from its face).
constexpr float kTineMiddle = 1.7f;

/// A MyParking zone of the given floor size at (x, z); its goNext shows when it counts.
struct Zone {
    // These pointers refer to objects made in the rig's scene, so a Zone must not outlive its Rig;
    // the tests declare the Rig first.
    SceneObject* object;
    SceneObject* next;
    game::MyParking* parking;
    Zone(Rig& r, float x, float z, float width, float depth) {
        object = &r.h.object("Zone");
        object->transform().set_position({x, 0, z});
        auto& box = object->add_component<engine::BoxCollider>();
        box.is_trigger = true;
        // With the centre at 1.25, a height of 2.5 puts the box from the floor at y = 0 up to y =
        // 2.5.
        box.size = Vec3(width, 2.5f, depth);
        box.center = Vec3(0, 1.25f, 0);
        // Starts inactive, so finding it active later means the zone has switched it on.
        next = &r.h.inactive_object("Next");
        parking = &object->add_component<game::MyParking>();
        // Set before the step below, which is when the component starts.
        parking->goNext = next;
        r.h.step();  // armed when it starts
    }
    // Either sign is enough. A zone that had not been armed would also read as counted, so the
    // step in the constructor has to come first.
    bool counted() const { return next->active_self() || !parking->armed(); }
};

}  // namespace

TEST(Zones, APalletCountsOnlyWithAllFourCornersInside) {
    struct Case {
        const char* name;
        float dx;
        bool counted;
    };
    // The zone reaches 0.8 to each side of x = 0. Moved by 0.5, the pallet has only 0.3 left on
    // that side, so its two corners there are out while the other two are in.
    for (const Case& c : {Case{"inside", 0, true}, Case{"one side out", 0.5f, false}, Case{"beside", 2.0f, false}}) {
        SCOPED_TRACE(c.name);
        Rig r({{"pallet", Vec3(c.dx, 0.02f, 0)}});
        Zone zone(r, 0, 0, 1.6f, 1.4f);
        // The pallet does not move in from outside: it is there when the zone appears and must be
        // counted, or not, within one second.
        r.h.run_for(1);
        EXPECT_EQ(zone.counted(), c.counted);
    }
}

TEST(Zones, ThePlaneAndTheForkliftParkWithAllFourMarkersInABayTheirSize) {
    struct Case {
        const char* prefab;
        float width, depth;  // the bay
        float ahead;         // its middle, ahead of the vehicle's start
    };
    for (const Case& c : {Case{"forklift", 2.2f, 3.4f, 15}, Case{"cargo_plane", 33, 27, 50}}) {
        SCOPED_TRACE(c.prefab);
        Rig r({{c.prefab}});
        // The bay is placed relative to where the rig has put the vehicle, so the distance to
        // drive does not depend on that position.
        const float z0 = r.root().transform().position().z;
        Zone zone(r, 0, z0 + c.ahead, c.width, c.depth);
        VehicleController& vc = r.vc();
        // Roll in at walking pace; stop with the markers' middle at the bay's middle.
        std::vector<SceneObject*> markers;
        // The markers are the trigger boxes whose tag maps to a wheel; other boxes on the vehicle
        // are passed over.
        for (auto* b : r.root().get_components_in_children<engine::BoxCollider>())
            if (b->is_trigger && game::wheel_of(b->scene_object().tag) != game::Wheel::None)
                markers.push_back(&b->scene_object());
        // marker_mid divides by a fixed 4, so its average is right only with exactly four markers.
        ASSERT_EQ(markers.size(), 4u);
        auto marker_mid = [&] {
            float z = 0;
            for (SceneObject* m : markers) z += m->transform().position().z / 4;
            return z;
        };
        // Once set it is not cleared, so the vehicle does not drive off again if it comes to rest
        // short of the line or rolls back.
        bool stopping = false;
        // Ends as soon as the zone counts, or after 90 simulated seconds; the check after the loop
        // tells the two apart.
        for (float t = 0; t < 90 && !zone.counted(); t += kDt) {
            // Stopping starts half a metre early to leave room to brake: for the forklift, when
            // the markers' middle is 14.5 m past the start.
            if (marker_mid() >= z0 + c.ahead - 0.5f) stopping = true;
            if (stopping) {
                vc.throttle_input = 0;
                // The brake is released below 0.5, so it is not held on once the vehicle has
                // almost stopped.
                vc.brake_input = vc.forward_speed() > 0.5f ? 1.0f : 0.0f;
            } else {
                hold_speed(vc, 8);
                // Keep to the bay's centre line.
                const Vec3 f = r.root().transform().forward();
                // Steers against both the sideways offset and the heading. At x = 0.4 and pointing
                // straight ahead this gives -0.2; once the nose has turned to f.x = -0.1 it gives
                // +0.1, straightening up before the line is reached.
                vc.steer_input = std::clamp(-r.root().transform().position().x * 0.5f - f.x * 3, -1.0f, 1.0f);
            }
            r.h.step();
        }
        EXPECT_TRUE(zone.counted());
        EXPECT_TRUE(vc.frozen()) << "the zone holds the vehicle it counted";
    }
}

namespace {

/// The forklift with a pallet on its lowered tines, lifted to `lift` m.
struct Loaded {
    Rig r;
    explicit Loaded(float lift)
        : r({{"forklift"}, {"pallet", Vec3(10, 0.02f, -1400)}}) {
        // Slid onto the lowered tines once the forklift stands on its wheels.
        pallet().transform().set_position(r.root().transform().transform_point(Vec3(0, 0, kTineMiddle)) * Vec3(1, 0, 1) +
                                          Vec3(0, 0.01f, 0));
        // Lines the pallet up with the tines, whichever way the forklift faces.
        pallet().transform().set_rotation(r.root().transform().rotation());
        r.h.run_for(0.5f);
        vehicle::ForkliftMast& mast = *r.mast();
        mast.lift_input = 1;
        // At half a metre a second, 0.4 m takes about 0.8 s, while 3 m needs nearly the whole 6 s
        // limit. A slower mast would leave the load lower than asked.
        for (float t = 0; t < 6 && mast.height() < lift; t += kDt) r.h.step();
        mast.lift_input = 0;
        // Lets the load settle, so that movement from the lift is not measured as sliding.
        r.h.run_for(1);
    }
    SceneObject& pallet() { return r.root(1); }
    /// Where the pallet sits on the tines: its offset from the carriage, forklift local.
    Vec3 on_tines() {
        // Taking away the carriage's position removes the lift height, so the result changes when
        // the pallet slides and not when the mast moves.
        SceneObject& carriage = *r.mast()->forks.get();
        return r.root().transform().inverse_transform_point(pallet().transform().position()) -
               carriage.transform().local_position();
    }
    /// Drives at full throttle to the forklift's top speed, then holds `brake` (or the
    /// throttle, with none) and `steer` for 3 s.
    void run_and(float brake, float steer) {
        VehicleController& vc = r.vc();
        vc.throttle_input = 1;
        for (float t = 0; t < 10 && vc.forward_speed() < vc.top_speed - 0.5f; t += kDt) r.h.step();
        // With no brake the throttle stays at full, so the curve and turn cases are driven under
        // power.
        vc.throttle_input = brake > 0 ? 0.0f : 1.0f;
        vc.brake_input = brake;
        vc.steer_input = steer;
        r.h.run_for(3);
        vc.clear_inputs();
    }
};

}  // namespace

TEST(Forklift, ALiftedPalletRidesAGentleRunAndSlidesOffUnderAHardStopOrTurn) {
    struct Case {
        const char* name;
        float brake, steer;
        bool stays;
    };
    for (const Case& c : {Case{"straight on", 0, 0, true}, Case{"gentle stop", 0.3f, 0, true},
                          Case{"gentle curve", 0, 0.15f, true}, Case{"hard stop", 1, 0, false},
                          Case{"hard turn", 0, 1, false}}) {
        SCOPED_TRACE(c.name);
        Loaded l(0.4f);
        const Vec3 before = l.on_tines();
        // Makes sure the load is really up; otherwise a pallet left on the floor would be taken
        // for one that slid off.
        ASSERT_GT(l.pallet().transform().position().y, 0.2f) << "the tines lift the pallet";
        l.run_and(c.brake, c.steer);
        const Vec3 moved = l.on_tines() - before;
        std::printf("%s: pallet moved %.2f m across, %.2f m along the tines, now %.2f m up\n", c.name, moved.x, moved.z,
                    l.pallet().transform().position().y);
        // Both conditions are needed: the distance catches a slide along the tines, the height a
        // pallet that has dropped. Shifts of 0.2 across and 0.2 along make 0.28, which still
        // counts as staying.
        const bool stays = std::hypot(moved.x, moved.z) < 0.3f && l.pallet().transform().position().y > 0.2f;
        // Checked both ways: a pallet that survives the hard stop or turn fails the test as well.
        EXPECT_EQ(stays, c.stays);
    }
}

TEST(Forklift, TipsWithALoadRaisedHighAtSpeedButNotEmpty) {
    struct Case {
        const char* name;
        bool loaded;
        float lift;
        bool tips;
    };
    for (const Case& c : {Case{"empty, forks low", false, 0, false}, Case{"empty, forks high", false, 3, false},
                          Case{"loaded, forks low", true, 0.3f, false}, Case{"loaded, forks high", true, 3, true}}) {
        SCOPED_TRACE(c.name);
        // Just one of the two is built for each case, in place, and r points into it. Both must be
        // declared out here so that the rig lives to the end of the case.
        std::optional<Loaded> l;
        std::optional<Rig> bare;
        Rig* r = nullptr;
        if (c.loaded) {
            l.emplace(c.lift);
            r = &l->r;
        } else {
            bare.emplace(std::vector<Placed>{{"forklift"}});
            // Sets the height directly, with no lifting time, since there is no load to carry up.
            bare->mast()->set_height(c.lift);
            r = &*bare;
        }
        VehicleController& vc = r->vc();
        vc.throttle_input = 1;
        for (float t = 0; t < 10 && vc.forward_speed() < vc.top_speed - 0.5f; t += kDt) r->h.step();
        // The throttle is still at full, so the turn is made under power.
        vc.steer_input = 1;
        bool tipped = false;
        for (float t = 0; t < 4 && !tipped; t += kDt) {
            r->h.step();
            // The first moment out of upright ends the loop, so a forklift that tips and rights
            // itself still counts as tipped.
            tipped = !upright(r->root());
        }
        std::printf("%s: full lock at top speed: %s\n", c.name, tipped ? "tipped" : "stayed upright");
        EXPECT_EQ(tipped, c.tips);
    }
}

TEST(Forklift, ForkKeysButtonsAndShouldersRaiseAndLowerTheForksAtHalfAMetreASecond) {
    using engine::Key;
    using engine::PadButton;
    struct Case {
        const char* name;
        // up chooses the direction and held is true to press, false to release, so one sequence
        // below can drive all four kinds of control.
        std::function<void(engine::Input&, vehicle::ForkControls&, bool up, bool held)> press;
    };
    const Case cases[] = {
        {"PageUp / PageDown", [](engine::Input& in, vehicle::ForkControls&, bool up, bool held) {
             in.set_key(up ? Key::PageUp : Key::PageDown, held);
         }},
        {"R / F", [](engine::Input& in, vehicle::ForkControls&, bool up, bool held) {
             in.set_key(up ? Key::R : Key::F, held);
         }},
        {"shoulders", [](engine::Input& in, vehicle::ForkControls&, bool up, bool held) {
             in.gamepad_connected = true;
             in.set_pad(up ? PadButton::RightShoulder : PadButton::LeftShoulder, held);
         }},
        {"on-screen UP / DOWN", [](engine::Input&, vehicle::ForkControls& fc, bool up, bool held) {
             if (up) held ? fc.UpPress() : fc.UpRelease();
             else held ? fc.DownPress() : fc.DownRelease();
         }},
    };
    // Each control gets a new rig, so the forks start from the bottom and no key is left held from
    // the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r({{"forklift"}});
        auto& fc = r.h.object("Forklift Buttons").add_component<vehicle::ForkControls>();
        engine::Input& in = r.h->input();
        vehicle::ForkliftMast& mast = *r.mast();
        c.press(in, fc, true, true);
        r.h.run_for(1);
        // One second at 0.5 m/s.
        EXPECT_NEAR(mast.height(), 0.5f, 0.05f);
        c.press(in, fc, true, false);
        r.h.run_for(0.5f);
        EXPECT_NEAR(mast.height(), 0.5f, 0.05f) << "holds when let go";
        c.press(in, fc, true, true);
        // The remaining 2.5 m takes 5 s, so the control is held about 2 s past the top to show
        // that the mast stops there.
        r.h.run_for(7);
        EXPECT_FLOAT_EQ(mast.height(), 3) << "stops at the top";
        // Up is let go before down is pressed, so the two are not held together.
        c.press(in, fc, true, false);
        c.press(in, fc, false, true);
        r.h.run_for(2);
        // Two seconds down from 3 m at 0.5 m/s leaves 2 m.
        EXPECT_NEAR(mast.height(), 2, 0.05f);
        // The last 2 m takes 4 s; the extra second shows that the forks do not go below zero.
        r.h.run_for(5);
        EXPECT_FLOAT_EQ(mast.height(), 0) << "stops at the bottom";
    }
}
