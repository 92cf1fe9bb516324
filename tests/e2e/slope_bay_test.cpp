// The loading bay halfway up the ramp of level index 12, with real physics on the
// shipped content: let go after loading, a truck off the handbrake rolls back down the
// ramp and across the road into the man standing there, and the level is lost; on the
// handbrake it stands where the loading left it. The HUD asks for the handbrake there.

#include <gtest/gtest.h>

#include <cmath>

#include "app/autopilot.h"
#include "app/runner.h"
#include "engine/core/world.h"
#include "engine/physics/rigid_body.h"
#include "game/level/Game_Controller.h"
#include "shipped_game.h"

namespace {

// The autopilot drives into the first bay; once a bay holds the truck on a grade, the
// pedals and wheel are let go and the handbrake is held or not.
class IntoTheRampBay : public app::Autopilot {
public:
    explicit IntoTheRampBay(bool handbrake) : handbrake_(handbrake) {}
    void update(engine::World& w, double dt) override {
        auto v = app::default_vehicle_finder()(w);
        if (!v || !v->object) return;
        const auto* rb = v->object->get_component<engine::RigidBody>();
        if (!held_ && rb && rb->is_kinematic && std::abs(v->object->transform().forward().y) > 0.05f) {
            held_ = true;
            at_ = v->object->transform().position();
        }
        if (!held_) {
            drive_.update(w, dt);
            return;
        }
        *v->throttle = 0;
        *v->brake = 0;
        *v->steer = 0;
        *v->handbrake = handbrake_ ? 1.0f : 0.0f;
    }
    std::string status() const override { return "into the ramp bay"; }
    bool held() const { return held_; }
    engine::Vec3 at() const { return at_; }

private:
    app::ZoneAutopilot drive_;
    bool handbrake_;
    bool held_ = false;
    engine::Vec3 at_{0};
};

TEST(SlopeBay, OffTheHandbrakeTheTruckRollsBackAndTheLevelIsLostOnItItStands) {
    if (!app::vehicle_package_linked()) GTEST_FAIL() << "the vehicle package is not linked in";
    for (bool handbrake : {false, true}) {
        SCOPED_TRACE(handbrake ? "on the handbrake" : "off the handbrake");
        app::RunnerSettings s = e2e::level_settings(12, 0);
        s.options.autopilot = true;
        auto driver = std::make_unique<IntoTheRampBay>(handbrake);
        IntoTheRampBay* d = driver.get();
        s.autopilot = std::move(driver);
        app::Runner r(std::move(s));
        ASSERT_TRUE(r.start());
        r.frame();
        game::Game_Controller* gc = game::Game_Controller::Instance(r.world());
        ASSERT_NE(gc, nullptr);
        for (int f = 0; f < 60 * 60 && !d->held(); ++f) r.frame();
        ASSERT_TRUE(d->held()) << "the autopilot never reached the bay on the ramp";
        // While the bay holds it, the HUD asks for the handbrake unless it is on.
        for (int f = 0; f < 10; ++f) r.frame();
        engine::SceneObject* hint = r.world().find_object("Handbrake Hint", true);
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->active_self(), !handbrake);
        for (int f = 0; f < 60 * 15 && !gc->level_failed(); ++f) r.frame();
        auto v = app::default_vehicle_finder()(r.world());
        ASSERT_TRUE(v && v->object);
        const float moved = glm::length(v->object->transform().position() - d->at());
        if (handbrake) {
            EXPECT_FALSE(gc->level_failed());
            EXPECT_LT(moved, 0.15f);
        } else {
            EXPECT_TRUE(gc->level_failed());
            EXPECT_GT(moved, 10.0f);
        }
    }
}

}  // namespace
