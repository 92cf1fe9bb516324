// Wheel-marker parking: the rule shared by every zone and goal, the loading zone, the
// fuel stop, the stage goals with their marker zones, and the final goal.

#include <gtest/gtest.h>

#include <functional>

#include "objective_rig.h"
#include "game/objectives/FirstPoint.h"
#include "game/objectives/MyParking.h"
#include "game/objectives/ParkingPointer.h"
#include "game/objectives/Player_controller.h"
#include "game/objectives/Player_controllerFinal.h"
#include "game/objectives/Pointers.h"
#include "game/register.h"

using objective_rig::Rig;
using engine::SceneObject;

namespace {

/// Every judging zone kind, seen through its armed flag.
struct Kind {
    const char* name;
    // Returns the new zone as its base class, so one table can hold unrelated behaviour types.
    // Rig::zone has already run a frame by then, so the behaviour has started.
    std::function<engine::Behaviour&(Rig&)> make;
    // Casts back down without a check, so it may only be given a behaviour that the same entry's
    // make built.
    std::function<bool(engine::Behaviour&)> armed;
};

// The first lambda keeps the bare pointer, not a copy of the text, so name must outlive the table;
// the string literals passed in kinds() do.
template <class T>
Kind kind(const char* name) {
    return {name, [name](Rig& r) -> engine::Behaviour& { return r.zone<T>(std::string("Zone") + name); },
            [](engine::Behaviour& b) { return static_cast<T&>(b).armed(); }};
}

const std::vector<Kind>& kinds() {
    // Built on the first call and kept, so the returned reference stays valid. A kind added here
    // is covered by both WheelMarkerRule tests without further changes.
    static const std::vector<Kind> k = {kind<game::MyParking>("MyParking"), kind<game::FirstPoint>("FirstPoint"),
                                        kind<game::Player_controller>("Player_controller"),
                                        kind<game::Pointers>("Pointers"),
                                        kind<game::Player_controllerFinal>("Player_controllerFinal")};
    return k;
}

// Runs each kind against each case by sending trigger events directly, so no physics decides who
// is inside. Events only record a marker's presence; the verdict is read after the next frame.
TEST(WheelMarkerRule, FiresOnTheFirstFrameWithAllFourInside) {
    struct Step {
        // Indices into Rig::markers: 0 WFL, 1 WFR, 2 WRL, 3 WRR. The entries in `in` are sent
        // first, then those in `out`, then one frame runs.
        std::vector<int> in, out;  // before the frame
        bool fired;                // after the frame
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The third case shows that only the state at the frame counts: four enter but marker 1 leaves
    // before the frame, so three are judged and nothing fires. An empty step changes nothing, and
    // marker 1 coming back completes the set.
    const std::vector<Case> cases = {
        {"three in", {{{0, 1, 2}, {}, false}, {{}, {}, false}}},
        {"fourth in later", {{{0, 1, 3}, {}, false}, {{2}, {}, true}}},
        {"a marker leaves in the same frame", {{{0, 1, 2, 3}, {1}, false}, {{}, {}, false}, {{1}, {}, true}}},
        {"in, out, in before the frame", {{{0, 1, 2, 3, 2}, {}, true}}},
        {"not a marker", {{{0, 1, 2}, {}, false}}},
    };
    for (const Kind& k : kinds())
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.name) + ": " + c.name);
            // A fresh scene for each case, because a firing disarms the zone and freezes the
            // vehicle, which would spoil the next case.
            Rig r;
            engine::Behaviour& z = k.make(r);
            engine::Collider& vol = Rig::collider(z);
            ASSERT_TRUE(k.armed(z));
            // Puts a fourth collider of the same vehicle in the volume beside three markers. A
            // zone that counted colliders instead of checking for the four marker tags would fire
            // here.
            if (std::string(c.name) == "not a marker") {
                auto& stranger = r.solid("Cab", "Player", r.car);
                stranger.is_trigger = true;
                r.h().trigger_enter(stranger, vol);
            }
            for (const Step& st : c.steps) {
                // Goes by index because the check below looks back at the entries already sent in
                // this step. For {0, 1, 2, 3, 2}, i = 4 finds an earlier 2, so marker 2 exits and
                // enters again, leaving four inside.
                for (size_t i = 0; i < st.in.size(); ++i) {
                    const int w = st.in[i];
                    // "in, out, in": a repeated wheel leaves before it enters again.
                    if (std::count(st.in.begin(), st.in.begin() + static_cast<long>(i), w)) r.exit(vol, {w});
                    r.enter(vol, {w});
                }
                for (int w : st.out) r.exit(vol, {w});
                r.h().step();
                // Disarming and freezing must show up after the same frame, so both are compared
                // with the one expected value.
                EXPECT_EQ(!k.armed(z), st.fired);
                EXPECT_EQ(r.frozen(), st.fired);
            }
        }
}

// Once fired, a zone neither rearms nor lets go because of its markers. The second check comes one
// frame after firing, long before the 2.2 s at which some kinds release the vehicle on their own.
TEST(WheelMarkerRule, MarkersLeavingAFiredZoneChangeNothing) {
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        Rig r;
        engine::Behaviour& z = k.make(r);
        r.enter_all(Rig::collider(z));
        r.h().step();
        r.exit(Rig::collider(z), {0, 1, 2, 3});
        r.enter_all(Rig::collider(z));
        r.h().step();
        EXPECT_FALSE(k.armed(z));
        EXPECT_TRUE(r.frozen());
    }
}

// ---- loading zone -------------------------------------------------------------------

TEST(LoadingZone, Timeline) {
    Rig r;
    // Starts hidden, so seeing it active later proves that the zone showed it.
    SceneObject& next = r.h().inactive_object("Next");
    auto& z = r.zone<game::MyParking>("Zone");
    z.goNext = &next;
    // The test never assigns gc; the zone found the level controller by itself during the frame
    // run inside zone().
    EXPECT_EQ(z.gc.get(), &r.gc());
    r.enter_all(Rig::collider(z));
    r.h().step();  // frame 0 of the timeline (60 frames a second)
    EXPECT_TRUE(r.frozen());
    EXPECT_TRUE(r.s.active("blackpanel"));
    EXPECT_TRUE(r.s.active("Woods"));
    // 119 frames after firing is 119/60 = 1.983 s, the last frame with the panel up; the next one
    // is 120/60 = 2.0 s.
    r.h().step(119);
    EXPECT_TRUE(r.s.active("blackpanel"));
    r.h().step();  // 2.0 s
    EXPECT_FALSE(r.s.active("blackpanel"));
    // Brings the count to 131 frames, or 2.183 s. Frame 132 is 2.2 s, where the release and the
    // showing of goNext fall together.
    r.h().step(11);
    EXPECT_TRUE(r.frozen());
    EXPECT_FALSE(next.active_self());
    r.h().step();  // 2.2 s
    EXPECT_FALSE(r.frozen());
    EXPECT_TRUE(next.active_self());
    // The closing sequence lasts 30 frames from the release: frame 161 still has the zone active,
    // and frame 162 (2.7 s) hides it together with goNext.
    r.h().step(29);
    EXPECT_TRUE(z.scene_object().active_self());
    r.h().step();  // 2.7 s
    EXPECT_FALSE(next.active_self());
    EXPECT_FALSE(z.scene_object().active_self());
}

// A collider tagged "soldiers" starts the closing sequence straight from the trigger event, before
// another frame runs. The marker rule is not involved, so the zone stays armed and the vehicle is
// never frozen.
TEST(LoadingZone, ASoldierEndsItWithoutTouchingTheVehicle) {
    Rig r;
    SceneObject& next = r.h().inactive_object("Next");
    auto& z = r.zone<game::MyParking>("Zone");
    z.goNext = &next;
    auto& soldier = r.solid("Soldier", "soldiers");
    r.h().trigger_enter(soldier, Rig::collider(z));
    EXPECT_TRUE(next.active_self());
    EXPECT_FALSE(r.frozen());
    r.h().run_for(0.5f);
    EXPECT_FALSE(next.active_self());
    EXPECT_FALSE(z.scene_object().active_self());
    EXPECT_TRUE(z.armed()) << "it never fired";
}

// Two sequences overlap here. Firing starts the 2.2 s delay, and the soldier at 0.5 s starts the
// 0.5 s closing, so the zone is inactive at about 1.0 s while the vehicle is still held. The delay
// must survive that deactivation, or the vehicle would stay frozen.
TEST(LoadingZone, ASoldierAfterFiringEndsItAndThePendingDelayStillReleases) {
    Rig r;
    SceneObject& next = r.h().inactive_object("Next");
    auto& z = r.zone<game::MyParking>("Zone");
    z.goNext = &next;
    r.enter_all(Rig::collider(z));
    r.h().step();
    r.h().run_for(0.5f);
    r.h().trigger_enter(r.solid("Soldier", "soldiers"), Rig::collider(z));
    r.h().run_for(0.5f);
    EXPECT_FALSE(z.scene_object().active_self());
    EXPECT_TRUE(r.frozen());
    // 0.5 + 0.5 + 1.2 = 2.2 s since firing, so the release is due. It shows goNext again, and this
    // time nothing hides it, because the closing sequence cannot start on an inactive object.
    r.h().run_for(1.2f);
    EXPECT_FALSE(r.frozen());
    EXPECT_TRUE(next.active_self()) << "the ended zone's closing sequence cannot start again";
}

// Uses a bare harness in place of the level scene, so the test registers the game types and builds
// the vehicle itself. The missing controller and the unset goNext must end up in the log without
// stopping the freeze or the timed release.
TEST(LoadingZone, WithoutALevelControllerItStillFreezesAndReleases) {
    game::register_types();
    engine::testing::Harness h;
    SceneObject& car = h.object("Car", nullptr, "Player");
    car.add_component<engine::RigidBody>();
    car.add_component<vehicle::VehicleController>();
    SceneObject& zone = h.object("Zone");
    auto& vol = zone.add_component<engine::BoxCollider>();
    vol.is_trigger = true;
    zone.add_component<game::MyParking>();
    // Lets the zone start before the markers arrive, as Rig::zone does in the other tests.
    h.step();
    for (const char* tag : objective_rig::kMarkerTags) {
        auto& m = h.object(tag, &car, tag).add_component<engine::BoxCollider>();
        m.is_trigger = true;
        h.trigger_enter(m, vol);
    }
    h.step();
    EXPECT_TRUE(car.get_component<engine::RigidBody>()->is_kinematic);
    EXPECT_TRUE(h.log().contains("MyParking on 'Zone': no active Game_Controller"));
    EXPECT_TRUE(h.log().contains("'goNext' is not set"));
    h.run_for(2.2f);
    EXPECT_FALSE(car.get_component<engine::RigidBody>()->is_kinematic);
}

// ---- fuel stop ----------------------------------------------------------------------

struct FuelRig {
    explicit FuelRig(int level_no, float fill = 0.0f, int mission = 0) : r(level_no, mission) {
        next = &r.h().inactive_object("Next");
        base = &r.h().object("F_base");
        bar = &r.h().object("Bar").add_component<engine::Image>();
        bar->set_fill_amount(fill);
        // The host stays inactive until its fields are filled in, because the zone reads them when
        // it starts: it hides F_base and looks at the bar. Activated earlier, it could start with
        // null references.
        SceneObject& host = r.h().inactive_object("Fuel");
        host.add_component<engine::BoxCollider>().is_trigger = true;
        z = &host.add_component<game::FirstPoint>();
        z->goNext = next;
        z->F_base = base;
        z->fuelBar = bar;
        // Only activates the host; the zone starts in the next frame, so tests step once before
        // sending markers.
        host.set_active(true);
    }
    Rig r;
    SceneObject* next = nullptr;
    SceneObject* base = nullptr;
    engine::Image* bar = nullptr;
    game::FirstPoint* z = nullptr;
};

// Parking freezes the vehicle in any of these levels, but only 2, 7 and 14 fill the bar, and the
// release depends on the bar getting full. In the others the vehicle is still held after 10 s,
// with the bar at 0.
TEST(FuelStop, FillsInTwoSecondsOnlyInTheFuelLevels) {
    struct Case {
        int level_no;
        bool fuels;
    };
    for (const Case c : {Case{2, true}, Case{7, true}, Case{14, true}, Case{0, false}, Case{3, false}, Case{12, false}}) {
        SCOPED_TRACE("level " + std::to_string(c.level_no));
        FuelRig f(c.level_no);
        f.r.h().step();  // the zone starts
        EXPECT_FALSE(f.base->active_self());
        f.r.enter_all(Rig::collider(*f.z));
        f.r.h().step();
        EXPECT_TRUE(f.r.frozen());
        EXPECT_EQ(f.base->active_self(), c.fuels);
        if (!c.fuels) {
            f.r.h().run_for(10.0f);
            EXPECT_EQ(f.bar->fill_amount(), 0.0f);
            EXPECT_TRUE(f.r.frozen());
            EXPECT_TRUE(f.z->scene_object().active_self());
            continue;
        }
        // Stops just short of the 2 s fill: 1.95 / 2 is about 0.975, so the bar is not full and
        // goNext must still be hidden.
        f.r.h().run_for(1.95f);
        EXPECT_LT(f.bar->fill_amount(), 1.0f);
        EXPECT_FALSE(f.next->active_self());
        // Full within one frame of 2 s, and exactly 1.
        int frames = 0;
        // Compares with exactly 1, so the fill has to end on that value and not merely near it.
        // The limit of 10 frames turns a bar that never gets there into a failed check instead of
        // an endless loop.
        while (f.bar->fill_amount() != 1.0f && frames < 10) {
            f.r.h().step();
            ++frames;
        }
        // The remaining 0.05 s is 3 frames at 60 a second; the fourth allows for rounding in the
        // accumulated time.
        EXPECT_LE(frames, 4);
        EXPECT_EQ(f.bar->fill_amount(), 1.0f);
        EXPECT_TRUE(f.next->active_self());
        EXPECT_FALSE(f.base->active_self());
        EXPECT_FALSE(f.r.frozen());
        f.r.h().step(29);
        EXPECT_TRUE(f.next->active_self());
        f.r.h().step();  // 0.5 s after the first full frame
        EXPECT_FALSE(f.next->active_self());
        EXPECT_FALSE(f.z->scene_object().active_self());
    }
}

// Level 2 selected in mission 1 gives the controller Level 12. Selecting 12 directly does not
// fuel, as the test above shows, so filling here proves that the zone goes by the selected number
// and not by gc.Level.
TEST(FuelStop, FuelLevelsUseTheSelectedLevelInEveryMission) {
    FuelRig f(2, 0.0f, 1);
    ASSERT_EQ(f.r.gc().Level, 12);
    f.r.h().step();
    f.r.enter_all(Rig::collider(*f.z));
    f.r.h().step();
    f.r.h().run_for(0.5f);
    // 0.5 s of a 2 s fill is about 0.25; the lower bound leaves room for a frame or two.
    EXPECT_GT(f.bar->fill_amount(), 0.2f);
}

// The bar is checked when the zone starts, ahead of the level and the markers: level 0 is no fuel
// level and nothing has entered, yet the closing sequence runs.
TEST(FuelStop, AFullBarAtTheStartEndsTheZoneWithoutParking) {
    FuelRig f(0, 1.0f);
    f.r.h().step();
    EXPECT_FALSE(f.base->active_self());
    EXPECT_TRUE(f.next->active_self());
    EXPECT_TRUE(f.z->armed());
    f.r.h().run_for(0.5f);
    EXPECT_FALSE(f.next->active_self());
    EXPECT_FALSE(f.z->scene_object().active_self());
}

// ---- stage goals --------------------------------------------------------------------

TEST(StageGoal, Timeline) {
    Rig r;
    SceneObject& next = r.h().inactive_object("Next");
    auto& g = r.zone<game::Player_controller>("Goal");
    g.goNext = &next;
    r.enter_all(Rig::collider(g));
    r.h().step();
    // flag1 is up for a single frame: set when the goal fires and cleared by the reaction in the
    // next one. Any check of it must come directly after the firing step.
    EXPECT_TRUE(g.flag1);
    EXPECT_TRUE(r.frozen());
    EXPECT_TRUE(r.s.active("blackpanel"));
    r.h().step();
    EXPECT_FALSE(g.flag1) << "the walkers reaction ran on the next frame";
    // With the step above this makes 131 frames since firing, one short of the 132 that make 2.2
    // s.
    r.h().step(130);
    EXPECT_TRUE(r.frozen());
    r.h().step();  // 2.2 s after firing
    EXPECT_FALSE(r.frozen());
    EXPECT_TRUE(next.active_self());
    r.h().run_for(0.5f);
    EXPECT_FALSE(next.active_self());
    EXPECT_FALSE(g.scene_object().active_self());
}

TEST(StageGoal, PointersDoNotSetFlag1AndClearOneSetInTheScene) {
    Rig r;
    SceneObject& next = r.h().inactive_object("Next");
    // Assembled by hand because Rig::zone runs a frame before returning, which would be too late
    // to set flag1 ahead of the start.
    SceneObject& host = r.h().object("Goal");
    host.add_component<engine::BoxCollider>().is_trigger = true;
    auto& g = host.add_component<game::Pointers>();
    g.goNext = &next;
    g.flag1 = true;  // as set in the scene
    r.h().step();
    EXPECT_FALSE(g.flag1);
    r.enter_all(Rig::collider(g));
    r.h().step();
    EXPECT_FALSE(g.flag1);
    EXPECT_TRUE(r.frozen());
    EXPECT_TRUE(r.s.active("blackpanel"));
    r.h().run_for(2.2f);
    EXPECT_FALSE(r.frozen());
    EXPECT_TRUE(next.active_self());
}

// Only the tag decides: the soldier is deactivated while the "Human" bystander stays. Both ways in
// do the same, but only the trigger path writes the log line.
TEST(StageGoal, SoldiersEnteringOrTouchingAreRemoved) {
    struct Case {
        const char* kind;
        bool trigger;
    };
    for (const Case c : {Case{"Player_controller", true}, Case{"Player_controller", false}, Case{"Pointers", true},
                         Case{"Pointers", false}}) {
        SCOPED_TRACE(std::string(c.kind) + (c.trigger ? " enter" : " contact"));
        Rig r;
        // Both branches are cast to the common base, since the conditional operator cannot pick a
        // shared type for two unrelated references.
        engine::Behaviour& g = std::string(c.kind) == "Pointers"
                                   ? static_cast<engine::Behaviour&>(r.zone<game::Pointers>("Goal"))
                                   : static_cast<engine::Behaviour&>(r.zone<game::Player_controller>("Goal"));
        auto& soldier = r.solid("Soldier", "soldiers");
        auto& other = r.solid("Bystander", "Human");
        if (c.trigger) {
            r.h().trigger_enter(soldier, Rig::collider(g));
            r.h().trigger_enter(other, Rig::collider(g));
        } else {
            // The rig makes trigger volumes; a contact needs a solid one, so the flag is cleared
            // first.
            Rig::collider(g).is_trigger = false;
            r.h().collide(Rig::collider(g), soldier);
            r.h().collide(Rig::collider(g), other);
        }
        EXPECT_FALSE(soldier.scene_object().active_self());
        EXPECT_TRUE(other.scene_object().active_self());
        EXPECT_EQ(r.h().log().count(engine::LogLevel::Info, "tovek soldiers"), c.trigger ? 1u : 0u);
    }
}

TEST(StageGoal, AnEndedGoalLeavesSoldiersAlone) {
    Rig r;
    auto& g = r.zone<game::Player_controller>("Goal");
    g.goNext = &r.h().inactive_object("Next");
    r.enter_all(Rig::collider(g));
    r.h().step();
    // Past the full 2.2 + 0.5 = 2.7 s, so the goal has closed before the contact is sent.
    r.h().run_for(2.8f);
    ASSERT_FALSE(g.scene_object().active_self());
    auto& soldier = r.solid("Soldier", "soldiers");
    r.h().collide(Rig::collider(g), soldier);
    EXPECT_TRUE(soldier.scene_object().active_self());
}

// ---- marker zones feeding the goal above the markers ---------------------------------

TEST(ParkingPointer, MarkersInDifferentZonesCountTogether) {
    Rig r;
    // The goal sits on the vehicle, above the marker objects, and the zones reach it through the
    // marker that touches them. That is how two separate zones can feed one goal.
    auto& goal = r.car->add_component<game::Player_controller>();
    goal.goNext = &r.h().inactive_object("Next");
    auto& front = r.zone<game::ParkingPointer>("FrontZone");
    auto& rear = r.zone<game::ParkingPointer>("RearZone");
    ASSERT_TRUE(goal.armed());
    r.h().trigger_stay(*r.markers[0], Rig::collider(front));
    r.h().trigger_stay(*r.markers[1], Rig::collider(front));
    r.h().trigger_stay(*r.markers[2], Rig::collider(rear));
    r.h().step();
    EXPECT_TRUE(goal.armed());
    EXPECT_TRUE(goal.WFL && goal.WFR && goal.WRL && !goal.WRR);
    // Only the last marker is reported again. The goal can fire only because the other three flags
    // lasted from the frame before.
    r.h().trigger_stay(*r.markers[3], Rig::collider(rear));
    r.h().step();
    EXPECT_FALSE(goal.armed());
    EXPECT_TRUE(r.frozen());
    EXPECT_TRUE(goal.flag1);
}

TEST(ParkingPointer, LeavingClearsTheFlagAndFlag1ButTheFiringStands) {
    Rig r;
    auto& goal = r.car->add_component<game::Player_controller>();
    goal.goNext = &r.h().inactive_object("Next");
    auto& zone = r.zone<game::ParkingPointer>("Zone");
    for (auto* m : r.markers) r.h().trigger_stay(*m, Rig::collider(zone));
    r.h().step();
    ASSERT_TRUE(goal.flag1);
    // Sent before another frame runs, because the goal's own reaction would clear flag1 then and
    // hide what the exit does. The flags drop at once, but the goal stays disarmed and the vehicle
    // held.
    r.h().trigger_exit(*r.markers[2], Rig::collider(zone));
    EXPECT_FALSE(goal.WRL);
    EXPECT_FALSE(goal.flag1);
    r.h().step();
    EXPECT_FALSE(goal.armed());
    EXPECT_TRUE(r.frozen());
}

// The vehicle carries no goal here, so the zone finds nothing above the marker. Both the stay and
// the exit path must cope with that without logging an error.
TEST(ParkingPointer, AMarkerWithoutAGoalAboveIsIgnored) {
    Rig r;
    auto& zone = r.zone<game::ParkingPointer>("Zone");
    for (auto* m : r.markers) r.h().trigger_stay(*m, Rig::collider(zone));
    r.h().trigger_exit(*r.markers[0], Rig::collider(zone));
    r.h().step();
    EXPECT_FALSE(r.frozen());
    EXPECT_EQ(r.h().log().count(engine::LogLevel::Error, "ParkingPointer"), 0u);
}

// ---- final goal ---------------------------------------------------------------------

TEST(FinalGoal, ReportsTwiceAndTheLevelPaysOnce) {
    Rig r(3);
    auto& goal = r.zone<game::Player_controllerFinal>("Final");
    SceneObject& s1 = r.h().inactive_object("Soldier1");
    SceneObject& s2 = r.h().inactive_object("Soldier2");
    goal.soldiers = {&s1, &s2};
    r.enter_all(Rig::collider(goal));
    r.h().step();
    // The two reports run on different clocks: the first is due 1.5 s after the reaction, which
    // comes one frame after firing, the second 3.0 s after the firing itself.
    const double fired = r.s.w().clock().time_precise();
    EXPECT_TRUE(r.frozen());
    EXPECT_FALSE(s1.active_self());
    EXPECT_FALSE(r.h().log().contains("final"));
    r.h().step();
    EXPECT_TRUE(s1.active_self() && s2.active_self());
    EXPECT_TRUE(r.h().log().contains("final"));
    const double reacted = r.s.w().clock().time_precise();
    // Takes an absolute time and works out the remainder from the clock, so rounding in earlier
    // runs does not add up.
    auto run_to = [&](double t) { r.h().run_for(static_cast<float>(t - r.s.w().clock().time_precise())); };
    // 0.02 s early is a little over one frame, which pins the report to the expected frame.
    run_to(reacted + 1.48);
    EXPECT_EQ(r.h().log().count(engine::LogLevel::Info, "levelcomplete called"), 0u);
    run_to(reacted + 1.5);
    EXPECT_EQ(r.h().log().count(engine::LogLevel::Info, "levelcomplete called"), 1u);
    EXPECT_TRUE(r.s.active("CompletePanel"));
    // Finishing level 3 pays (3 + 1) * 290 = 1160 and moves Current_L on to 4.
    EXPECT_EQ(r.s.store().get_int(game::keys::TotalEarning, 0), 4 * 290);
    EXPECT_EQ(r.s.store().get_int(game::keys::Current_L, 0), 4);
    run_to(fired + 2.0);
    EXPECT_FALSE(goal.scene_object().active_self());
    EXPECT_TRUE(r.frozen());
    // Puts the old value back, so that a second write would show; otherwise writing 4 over 4 would
    // go unnoticed.
    r.s.store().set_int(game::keys::Current_L, 3);
    run_to(fired + 2.98);
    EXPECT_EQ(r.h().log().count(engine::LogLevel::Info, "levelcomplete called"), 1u);
    // The goal has been inactive since 2.0 s, yet its second report still arrives, so the pending
    // delay must not depend on the goal being active.
    run_to(fired + 3.0);
    EXPECT_EQ(r.h().log().count(engine::LogLevel::Info, "levelcomplete called"), 2u);
    EXPECT_EQ(r.s.store().get_int(game::keys::TotalEarning, 0), 4 * 290) << "paid once";
    EXPECT_EQ(r.s.store().get_int(game::keys::Current_L, 0), 3) << "the second report writes nothing";
    EXPECT_TRUE(r.frozen());
    EXPECT_TRUE(s1.active_self());
    EXPECT_FALSE(r.gc().level_failed());
}

// Unlike a stage goal, the final goal leaves a soldier in place; the entry and the contact
// together yield one log line. With no soldiers listed, the reaction still has to lead to
// completion.
TEST(FinalGoal, EmptySoldiersStillCompleteAndSoldierContactsOnlyLog) {
    Rig r;
    auto& goal = r.zone<game::Player_controllerFinal>("Final");
    auto& soldier = r.solid("Soldier", "soldiers");
    r.h().trigger_enter(soldier, Rig::collider(goal));
    r.h().collide(Rig::collider(goal), soldier);
    EXPECT_TRUE(soldier.scene_object().active_self());
    EXPECT_EQ(r.h().log().count(engine::LogLevel::Info, "soldiers"), 1u);
    r.enter_all(Rig::collider(goal));
    r.h().step();
    r.h().run_for(3.1f);
    EXPECT_TRUE(r.gc().level_completed());
}

// The failure comes before parking. Both reports still reach the controller, but it keeps the
// failed state: no complete panel, no earnings key written at all, and Current_L unchanged.
TEST(FinalGoal, AFailedLevelKeepsItsFailPanel) {
    Rig r(2);
    auto& goal = r.zone<game::Player_controllerFinal>("Final");
    r.gc().Game_Failed();
    r.enter_all(Rig::collider(goal));
    r.h().step();
    r.h().run_for(3.1f);
    EXPECT_EQ(r.h().log().count(engine::LogLevel::Info, "levelcomplete called"), 2u);
    EXPECT_FALSE(r.s.active("CompletePanel"));
    EXPECT_TRUE(r.s.active("FailPanel"));
    EXPECT_FALSE(r.s.store().has_key(game::keys::TotalEarning));
    EXPECT_EQ(r.s.store().get_int(game::keys::Current_L, 0), 2);
}

}  // namespace
