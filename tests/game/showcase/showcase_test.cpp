// The menu showcase loop with trigger events injected: the stop at waypoint 10, the
// soldiers' walk and boarding, camera switches and the "Cube (5)" restart.

#include <gtest/gtest.h>

#include "engine/media/media.h"
#include "game/menu/MenuLiveScene.h"
#include "showcase_scene.h"

using engine::Vec3;
using engine::testing::Harness;
using showcase::Scene;

namespace {

/// Steps until the driving copy's walker heads for `index` (at most `limit` frames).
bool run_until_heading_for(Harness& h, Scene& s, int index, int limit = 600) {
    // The index is tested before each step, so the function returns with no extra frame run. A
    // missing walker counts as not there yet, and false means that the limit ran out; 600 frames
    // are 10 s at 60 frames per second.
    for (int i = 0; i < limit; ++i) {
        if (s.truck_walker() && s.truck_walker()->currentWaypoint == index) return true;
        h.step();
    }
    return false;
}

TEST(ShowcaseTruck, StopsOnceItHeadsForWaypointTen) {
    Harness h;
    Scene s(h);
    h.step();
    ASSERT_NE(s.clone(), nullptr);
    EXPECT_TRUE(s.clone()->active_self());
    EXPECT_EQ(s.trucks(), 2u);
    ASSERT_TRUE(run_until_heading_for(h, s, 10));
    // One more frame gives the park time to notice the new index and set the speed to 0.
    h.step();
    EXPECT_FALSE(s.park->Once());
    EXPECT_EQ(s.truck_walker()->movementSpeed, 0.0f);
    Vec3 parked = s.clone()->transform().position();
    // At speed 30 the truck covers 0.5 units per frame, so the tolerance of 1 allows for a stop
    // that takes effect a frame or so late.
    EXPECT_NEAR(parked.x, 18.0f, 1.0f);  // at waypoint 9 (x 18)
    auto* wheel = s.clone()->find_child("WheelFL");
    engine::Quat wheel_pose = wheel->transform().local_rotation();
    h.run_for(3);
    EXPECT_EQ(s.clone()->transform().position(), parked);
    EXPECT_EQ(wheel->transform().local_rotation(), wheel_pose);  // still wheels while held
}

TEST(ShowcaseTruck, NeverStopsWithoutAnEleventhWaypoint) {
    Harness h;
    // Eight waypoints have the indices 0 to 7, so the walker never heads for index 10, which
    // triggers the stop. Once() stays true, and the walker's index is -1 when the route has ended.
    Scene s(h, 8);
    h.step();
    float speed = s.truck_walker()->movementSpeed;
    h.run_for(3);
    EXPECT_TRUE(s.park->Once());
    EXPECT_EQ(s.truck_walker()->movementSpeed, speed);
    EXPECT_EQ(s.truck_walker()->currentWaypoint, -1);
}

TEST(ShowcaseSoldiers, WalkOneSecondAfterTheTruckArrivesAndTheFirstBoardingDrivesOn) {
    Harness h;
    Scene s(h);
    h.step();
    ASSERT_TRUE(run_until_heading_for(h, s, 10));
    h.step();
    h.trigger_enter(s.clone_collider(), *s.park_volume);
    float entered = h->clock().time();
    // Walking needs both parts: the mover enabled on the soldier and "Walk" set on the animator of
    // its "Body" child.
    auto walking = [&](size_t i) {
        return s.soldiers[i]->get_component<game::WaypointMover>()->enabled() &&
               s.soldiers[i]->find_child("Body")->get_component<engine::Animator>()->get_bool("Walk");
    };
    // The two runs add up to 1.05 s and so bracket the 1 s delay: nothing at 0.95 s, both soldiers
    // walking soon after 1 s.
    h.run_for(0.95f);
    EXPECT_FALSE(walking(0));
    h.run_for(0.1f);
    EXPECT_TRUE(walking(0));
    EXPECT_TRUE(walking(1));
    EXPECT_NEAR(h->clock().time() - entered, 1.0f, 0.06f);

    auto& first = *s.soldiers[0]->get_component<engine::BoxCollider>();
    // Boarding takes effect inside the trigger call itself, so the checks follow without a step.
    // The truck drives on at 10, not at the template's 30.
    h.trigger_enter(first, *s.park_volume);
    EXPECT_FALSE(s.soldiers[0]->active_self());
    EXPECT_EQ(s.truck_walker()->movementSpeed, 10.0f);
    EXPECT_TRUE(s.truck_walker()->soldier->active_self());
    float x = s.clone()->transform().position().x;
    h.step(10);
    // Ten frames at speed 10 and 60 frames per second cover 10 * 10 / 60, about 1.67 units.
    EXPECT_NEAR(s.clone()->transform().position().x - x, 10 * 10 / 60.0f, 0.05f);

    auto& second = *s.soldiers[1]->get_component<engine::BoxCollider>();
    h.trigger_enter(second, *s.park_volume);  // later soldiers repeat the same steps
    EXPECT_FALSE(s.soldiers[1]->active_self());
    EXPECT_EQ(s.truck_walker()->movementSpeed, 10.0f);
}

TEST(ShowcaseSoldiers, EarlyBoardingWhileDrivingInStillStopsAtTheSpot) {
    Harness h;
    Scene s(h);
    h.step();
    // Boarding before the stop slows the truck to 10 but does not use up the one-time stop, so it
    // still halts when it heads for waypoint 10.
    h.trigger_enter(*s.soldiers[0]->get_component<engine::BoxCollider>(), *s.park_volume);
    EXPECT_EQ(s.truck_walker()->movementSpeed, 10.0f);
    EXPECT_TRUE(s.truck_walker()->soldier->active_self());
    ASSERT_TRUE(run_until_heading_for(h, s, 10, 2000));
    h.step();
    EXPECT_EQ(s.truck_walker()->movementSpeed, 0.0f);
}

TEST(ShowcaseTriggers, OtherTagsAreIgnored) {
    Harness h;
    Scene s(h);
    h.step();
    auto& bird = h.object("Bird", nullptr, "Untagged").add_component<engine::BoxCollider>();
    h.trigger_enter(bird, *s.park_volume);
    h.trigger_enter(bird, *s.cam5_volume);
    // Two seconds is longer than the soldiers' 1 s delay, so a walk started by the wrong tag would
    // show up here.
    h.run_for(2);
    EXPECT_TRUE(bird.scene_object().active_self());
    EXPECT_FALSE(s.soldiers[0]->get_component<game::WaypointMover>()->enabled());
    EXPECT_EQ(s.shown_cams(), "100");
    EXPECT_EQ(s.trucks(), 2u);
}

TEST(ShowcaseCameras, SwitchInTheSameFrameAndCubeFiveRestarts) {
    Harness h;
    Scene s(h);
    h.step();
    engine::Ref<engine::SceneObject> first(s.clone());
    h.trigger_enter(s.clone_collider(), *s.cam2_volume);
    EXPECT_EQ(s.shown_cams(), "100");  // the switch is a delayed call of 0 s
    h.step();
    EXPECT_EQ(s.shown_cams(), "010");
    EXPECT_EQ(s.clone(), first.get());

    // Drive the first copy a little and board a soldier, so the restart has work to do.
    h.trigger_enter(*s.soldiers[0]->get_component<engine::BoxCollider>(), *s.park_volume);
    // One soldier is now hidden by boarding and the other is off its post with its mover on, so
    // the restart has to undo both kinds of change.
    s.soldiers[1]->get_component<game::WaypointMover>()->set_enabled(true);
    s.soldiers[1]->transform().set_position({0, 0, 0});
    h.step(5);

    h.trigger_enter(s.clone_collider(), *s.cam5_volume);
    // restarted at once: a new copy heads for waypoint 0, the soldiers are back at their posts
    ASSERT_NE(s.clone(), first.get());
    // The old copy remains reachable through `pre` until the frame ends, which is why three trucks
    // are counted before the step and two after it.
    EXPECT_EQ(s.park->pre.get(), first.get());
    EXPECT_EQ(s.truck_walker()->currentWaypoint, 0);
    EXPECT_TRUE(s.park->Once());
    EXPECT_EQ(first->transform().position(), Vec3(-50, 0, 0));  // the retiring copy at truckPos
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(s.soldiers[i]->active_self());
        EXPECT_EQ(s.soldiers[i]->transform().position(), s.markers[i]->transform().position());
        EXPECT_FALSE(s.soldiers[i]->get_component<game::WaypointMover>()->enabled());
    }
    // The new copy starts where the template stands, not where the old copy had got to.
    EXPECT_EQ(s.clone()->transform().position(), s.truck->transform().position());
    EXPECT_EQ(s.trucks(), 3u);
    h.step();
    EXPECT_FALSE(first);
    EXPECT_EQ(s.park->pre.get(), nullptr);
    EXPECT_EQ(s.trucks(), 2u);  // the template and exactly one copy
    EXPECT_EQ(s.shown_cams(), "001");
}

TEST(ShowcaseOperations, DisableAllCamsAndCreateCopies) {
    Harness h;
    Scene s(h);
    h.step();
    // Called directly, this does what a restart does: it puts a new copy in place and leaves the
    // old one in `pre`.
    s.park->AssignPositions();
    engine::Ref<engine::SceneObject> retiring(s.park->pre.get());
    // The new copy is switched off but kept, while the retiring one still goes away with the next
    // step.
    s.park->DisableAll();
    EXPECT_FALSE(s.clone()->active_self());
    h.step();
    EXPECT_FALSE(retiring);

    s.cams[2]->set_active(true);
    // Cameras 0 and 2 are both on at this point; Cams() goes back to the first one alone.
    s.park->Cams();
    EXPECT_EQ(s.shown_cams(), "100");

    auto& env = h.inactive_object("Environment");
    auto& live = h.object("Live").add_component<game::MenuLiveScene>();
    live.env = &env;
    live.truck = s.truck;
    live.CreateCopies();
    size_t envs = 0;
    for (auto* o : h->objects())
        if (o->name == "Environment") ++envs;
    EXPECT_EQ(envs, 2u);
    EXPECT_NE(h->find_object("Environment"), nullptr);  // the copy is active
    // These are the template, the park's switched-off copy and the one that CreateCopies just
    // made; the retired copy is already gone.
    EXPECT_EQ(s.trucks(), 3u);
    // An unset env is reported as an error that names the object holding the component.
    live.env = nullptr;
    live.CreateCopies();
    EXPECT_EQ(h.log().count(engine::LogLevel::Error, "MenuLiveScene on 'Live': env is not set"), 1u);
}

}  // namespace
