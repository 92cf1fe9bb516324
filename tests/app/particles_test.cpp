// Particle styles: what each follows and how its puffs move.

#include <gtest/gtest.h>

#include "app/particles.h"
#include "app/textures.h"

namespace {

using app::EmitterInput;
using app::ParticleStyle;
using engine::Vec3;

// The origin sits at y = 2, so the height limits in the tests below are read against 2, not
// against 0. Fields not set here keep their defaults.
EmitterInput emitter(ParticleStyle style, float rate) {
    EmitterInput in;
    in.style = style;
    in.rate = rate;
    in.origin = Vec3(0, 2, 0);
    return in;
}

// Puffs alive after `seconds` of emitting at 60 frames a second.
std::vector<app::Puff> run(const EmitterInput& in, float seconds) {
    app::ParticleField f;
    std::vector<app::Puff> out;
    // The count is cut to whole frames: 0.5 seconds gives 30 steps. The emitter keeps the id 1
    // throughout, so its puffs carry over from one step to the next.
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
        // Cleared each frame, so the caller gets only the puffs of the last frame, not a sum over
        // the run.
        out.clear();
        f.begin_frame();
        f.step(1, in, 1.0f / 60, out);
        f.end_frame();
    }
    return out;
}

TEST(ParticleStyle, NamesAndUnknownOnes) {
    EXPECT_EQ(app::particle_style(""), ParticleStyle::Rising);
    EXPECT_EQ(app::particle_style("exhaust"), ParticleStyle::Exhaust);
    EXPECT_EQ(app::particle_style("dust"), ParticleStyle::Dust);
    EXPECT_EQ(app::particle_style("burst"), ParticleStyle::Burst);
    EXPECT_EQ(app::particle_style("snow"), ParticleStyle::Snow);
    EXPECT_EQ(app::particle_style("rain"), ParticleStyle::Rain);
    // Names are matched by exact case, and an unknown one gives an empty result rather than a
    // default style.
    EXPECT_FALSE(app::particle_style("Exhaust"));
}

TEST(FollowSource, ExhaustFollowsTheThrottleAndDustTheWheelsOnBareGround) {
    auto vehicle = [](float load, float kmh, int on_ground) { return app::VehicleReadout{load, kmh, on_ground}; };
    struct Case {
        const char* what;
        ParticleStyle style;
        std::optional<app::VehicleReadout> v;
        bool road;
        float rate;  // of 20
    } cases[] = {
        {"exhaust, idle", ParticleStyle::Exhaust, vehicle(0, 0, 4), false, 5},
        {"exhaust, full throttle", ParticleStyle::Exhaust, vehicle(1, 40, 4), false, 20},
        {"exhaust, off a vehicle", ParticleStyle::Exhaust, std::nullopt, false, 20},
        {"dust, standing", ParticleStyle::Dust, vehicle(1, 0, 4), false, 0},
        {"dust, fast on dirt", ParticleStyle::Dust, vehicle(0, 50, 4), false, 20},
        {"dust, fast on a road", ParticleStyle::Dust, vehicle(0, 50, 4), true, 0},
        {"dust, in the air", ParticleStyle::Dust, vehicle(0, 50, 0), false, 0},
        {"smoke ignores vehicles", ParticleStyle::Rising, vehicle(0, 0, 4), true, 20},
    };
    // Every case starts from a rate of 20. Idle exhaust keeps a quarter of it, 5, and full load
    // all 20. Dust needs speed, wheels on the ground and no road: at 50 km/h on dirt it gets 20,
    // and losing one of the three gives 0.
    for (const Case& c : cases) {
        EmitterInput out = app::follow_source(emitter(c.style, 20), c.v, c.road);
        EXPECT_NEAR(out.rate, c.rate, 1e-4f) << c.what;
    }
    // Idle exhaust is also fainter and slower than under load.
    EmitterInput idle = app::follow_source(emitter(ParticleStyle::Exhaust, 20), vehicle(0, 0, 4), false);
    // Speed is 0 here as well, so load is the only thing that differs from the idle case.
    EmitterInput full = app::follow_source(emitter(ParticleStyle::Exhaust, 20), vehicle(1, 0, 4), false);
    EXPECT_LT(idle.color.a, full.color.a);
    EXPECT_LT(idle.work, full.work);
}

TEST(ParticleField, EachStyleMovesItsOwnWay) {
    // Exhaust and smoke rise; snow falls; a burst flies out on every side.
    auto heights = [](const std::vector<app::Puff>& puffs, float& lo, float& hi) {
        // The limits start inverted so that the first puff replaces both. An empty list would
        // leave them that way, which is why the puff count is asserted before the heights are
        // read.
        lo = 1e9f, hi = -1e9f;
        for (const auto& p : puffs) lo = std::min(lo, p.pos.y), hi = std::max(hi, p.pos.y);
    };
    float lo, hi;
    auto exhaust = run(emitter(ParticleStyle::Exhaust, 20), 1.0f);
    ASSERT_GT(exhaust.size(), 10u);
    heights(exhaust, lo, hi);
    EXPECT_GT(hi, 2.5f);
    // Smoke may start a little under the origin: 1.8 allows 0.2 below it.
    EXPECT_GT(lo, 1.8f);
    auto snow = run(emitter(ParticleStyle::Snow, 50), 2.0f);
    ASSERT_GT(snow.size(), 50u);
    heights(snow, lo, hi);
    EXPECT_LT(lo, 0.0f);
    // The origin is at 2, so flakes may be up to 5 above it and still pass.
    EXPECT_LT(hi, 7.0f);
    auto rain = run(emitter(ParticleStyle::Rain, 50), 0.5f);
    ASSERT_GT(rain.size(), 10u);
    heights(rain, lo, hi);
    EXPECT_LT(lo, -2.0f);  // falls much faster than snow
    auto burst = run(emitter(ParticleStyle::Burst, 200), 0.5f);
    int sides[6] = {};
    for (const auto& p : burst) {
        Vec3 d = p.pos - Vec3(0, 2, 0);
        // Each comparison adds 0 or 1, and one puff can count for several sides: an offset of
        // (1.5, -1.2, 0) adds to +x and to -y. Puffs within 1 of the origin on all three axes
        // count for none.
        sides[0] += d.x > 1, sides[1] += d.x < -1, sides[2] += d.y > 1, sides[3] += d.y < -1, sides[4] += d.z > 1,
            sides[5] += d.z < -1;
    }
    for (int s : sides) EXPECT_GT(s, 0);
}

TEST(ParticleField, StandsStillInAPauseAndForgetsEmittersNoLongerThere) {
    app::ParticleField f;
    std::vector<app::Puff> out;
    EmitterInput in = emitter(ParticleStyle::Rising, 30);
    for (int i = 0; i < 30; ++i) {
        out.clear();
        f.step(7, in, 1.0f / 60, out);
    }
    auto before = out;
    out.clear();
    // A step of zero time must still hand out the living puffs, otherwise the smoke would vanish
    // during a pause. The size is asserted first because the loop indexes both lists.
    f.step(7, in, 0, out);
    ASSERT_EQ(out.size(), before.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].pos, before[i].pos);
    // A whole frame passes without a step for emitter 7, and end_frame drops it.
    f.begin_frame();
    f.end_frame();
    EXPECT_EQ(f.emitters(), 0u);
}

TEST(Textures, BurstIsABrightCoreOnAClearGround) {
    // Starts false, so a true afterwards can only come from make_pattern.
    bool known = false;
    app::Pixels p = app::make_pattern("burst", engine::Color{1, 1, 1, 1}, 64, &known);
    EXPECT_TRUE(known);
    // Four bytes a pixel, row by row, with alpha last: (63, 10) is byte (10 * 64 + 63) * 4 + 3 =
    // 2815. The 64 must match the size asked for above.
    auto alpha = [&](int x, int y) { return p.rgba[(static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 4 + 3]; };
    EXPECT_GT(alpha(32, 32), 240);
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_LT(alpha(63, 10), 20);
}

}  // namespace
