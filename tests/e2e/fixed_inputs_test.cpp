// No level is won without driving: full throttle straight ahead, or full throttle with
// any fixed steering, reaches no bay in any level, with real physics on the shipped
// content. (The bays stand in walled pockets, yards and kerbs off the road.)

#include <gtest/gtest.h>

#include "app/autopilot.h"
#include "app/runner.h"
#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/level/Game_Controller.h"
#include "engine/physics/rigid_body.h"
#include "shipped_game.h"

namespace {

// Holds the inputs where they are: throttle full, the wheel at one angle.
class HeldInputs : public app::Autopilot {
public:
    explicit HeldInputs(float steer) : steer_(steer) {}
    void update(engine::World& w, double) override {
        auto v = app::default_vehicle_finder()(w);
        if (!v || !v->throttle) return;
        *v->throttle = 1;
        *v->brake = 0;
        *v->steer = steer_;
        *v->handbrake = 0;
    }
    std::string status() const override { return "fixed inputs"; }

private:
    float steer_;
};

// A parking goal that fires freezes the vehicle (its body turns kinematic) and the
// loading display or the result follows.
bool bay_reached(engine::World& w, game::Game_Controller& gc) {
    auto v = app::default_vehicle_finder()(w);
    if (v && v->object)
        if (auto* rb = v->object->get_component<engine::RigidBody>(); rb && rb->is_kinematic) return true;
    return gc.level_completed() || (gc.blackpanel && gc.blackpanel->active_self());
}

// One case a level index (both missions' 25), so CTest can spread them over its jobs.
class FixedInputs : public ::testing::TestWithParam<int> {};

TEST_P(FixedInputs, NoBayIsReachedByThrottleAndAFixedWheel) {
    if (!app::vehicle_package_linked()) GTEST_FAIL() << "the vehicle package is not linked in";
    const float steers[] = {-1.0f, -0.5f, -0.15f, 0.0f, 0.15f, 0.5f, 1.0f};
    const int index = GetParam();
    const int mission = index <= 14 ? 0 : 1;
    const int level = index <= 14 ? index : index - 10;
    for (float steer : steers) {
        SCOPED_TRACE("level index " + std::to_string(index) + ", steer " + std::to_string(steer));
        app::RunnerSettings s = e2e::level_settings(level, mission);
        s.options.autopilot = true;
        s.autopilot = std::make_unique<HeldInputs>(steer);
        app::Runner r(std::move(s));
        ASSERT_TRUE(r.start());
        // 40 s at full throttle is over 600 m at top speed: more than any level is long.
        bool reached = false;
        r.frame();
        game::Game_Controller* gc = game::Game_Controller::Instance(r.world());
        ASSERT_NE(gc, nullptr);
        for (int f = 0; f < 60 * 40 && !reached; ++f) {
            r.frame();
            reached = bay_reached(r.world(), *gc);
        }
        EXPECT_FALSE(reached) << "a bay was reached without driving";
    }
}

INSTANTIATE_TEST_SUITE_P(LevelIndex, FixedInputs, ::testing::Range(0, 25));

}  // namespace
