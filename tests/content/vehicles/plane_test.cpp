// The cargo plane on the ground: turbines that spool, and an engine sound that follows
// them and the effects volume, with real physics.

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/media/audio.h"
#include "engine/ui/ui.h"
#include "vehicle/DrivingControls.h"
#include "vehicle/EngineSound.h"
#include "vehicle_rig.h"

using namespace vehicle_rig;
using vehicle::VehicleController;

namespace {

/// Power setting and sound after holding `throttle` for `seconds` from where it is.
struct Reading {
    float power, speed, volume, pitch;
};

Reading hold(Rig& r, float throttle, float seconds) {
    VehicleController& vc = r.vc();
    vc.throttle_input = throttle;
    r.h.run_for(seconds);
    auto* src = r.root().get_component<engine::AudioSource>();
    return {vc.engine_power(), vc.forward_speed(), src->volume(), src->pitch};
}

}  // namespace

TEST(Plane, TurbinesLagTheThrottleByAboutASecondAndTheSoundFollowsThem) {
    Rig r({{"cargo_plane"}});
    const Reading idle = hold(r, 0, 0.5f);
    EXPECT_EQ(idle.power, 0);
    const Reading early = hold(r, 1, 0.3f);
    EXPECT_GT(early.power, 0.15f);
    EXPECT_LT(early.power, 0.45f) << "answers the throttle at once";
    const Reading full = hold(r, 1, 0.9f);
    EXPECT_EQ(full.power, 1) << "still spooling after 1.2 s";
    EXPECT_GT(full.speed, 2);
    EXPECT_GT(full.pitch, early.pitch);
    EXPECT_GT(early.pitch, idle.pitch);
    EXPECT_GT(full.volume, early.volume);
    EXPECT_GT(early.volume, idle.volume);
    const Reading released = hold(r, 0, 0.3f);
    EXPECT_GT(released.power, 0.55f) << "winds down at once";
    EXPECT_LT(released.power, 0.85f);
    const Reading down = hold(r, 0, 1);
    EXPECT_EQ(down.power, 0);
    EXPECT_NEAR(down.pitch, idle.pitch, 1e-4f);
    EXPECT_NEAR(down.volume, idle.volume, 1e-4f);
}

TEST(Plane, EngineSoundFollowsTheEffectsVolume) {
    struct Case {
        int step;  // stored effects volume, 0..10
        float scale;
    };
    for (const Case& c : {Case{10, 1}, Case{5, 0.5f}, Case{0, 0}}) {
        SCOPED_TRACE(c.step);
        Rig r({{"cargo_plane"}});
        auto* sound = r.root().get_component<vehicle::EngineSound>();
        r.h->store().set_int(sound->volume_key, c.step);
        const Reading full = hold(r, 1, 2);
        EXPECT_NEAR(full.volume, sound->full_volume * c.scale, 1e-4f);
    }
}

// The plane's thrust lever: a press a step, held after the press; the turbines wind
// toward the setting rather than jump to it, and braking idles them.
TEST(Plane, TurbinesWindTowardTheThrustLeversStep) {
    Rig r({{"cargo_plane"}});
    engine::SceneObject& panel = r.h.object("Plane Buttons");
    auto& dc = panel.add_component<vehicle::DrivingControls>();
    auto& up = r.h.object("Thrust Up", &panel).add_component<engine::Button>();
    auto& brake = r.h.object("Brake", &panel).add_component<engine::Button>();
    up.on_press = {engine::Binding{&dc, "ThrottleUp", {}}};
    brake.on_press = {engine::Binding{&dc, "ThrottleIdle", {}}};
    dc.brake_button = &brake;
    dc.vehicle = &r.vc();
    dc.throttle_steps = 4;
    r.h.run_for(0.5f);
    for (int i = 0; i < 2; ++i) {
        up.press();
        r.h.run_for(0.1f);
        up.release();
        r.h.run_for(0.1f);
    }
    EXPECT_FLOAT_EQ(dc.throttle_setting(), 0.5f);
    EXPECT_LT(r.vc().engine_power(), 0.5f) << "jumped to the setting";
    r.h.run_for(1.5f);
    EXPECT_NEAR(r.vc().engine_power(), 0.5f, 1e-4f) << "not wound to the lever's step";
    EXPECT_GT(r.vc().forward_speed(), 1) << "half thrust does not move it";
    brake.press();
    r.h.run_for(0.2f);
    brake.release();
    EXPECT_EQ(dc.throttle_setting(), 0);
    r.h.run_for(1.5f);
    EXPECT_EQ(r.vc().engine_power(), 0) << "the brake left the turbines running";
}
