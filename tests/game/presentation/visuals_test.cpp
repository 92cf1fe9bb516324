// Small visual behaviours: firework volleys, fading sprites, rotation per frame,
// wheels of walker-driven vehicles, the scrolling speed-limit volume, filling images
// and the texture-coordinate rotation.

#include <gtest/gtest.h>

#include <set>

#include "engine/media/media.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/harness.h"
#include "game/presentation/Cooldown.h"
#include "game/presentation/Example.h"
#include "game/presentation/Rotate.h"
#include "game/presentation/RotateUVs.h"
#include "game/presentation/Wheel.h"
#include "game/presentation/particle_controller.h"
#include "game/presentation/sprite_fading.h"
#include "vehicle/VehicleController.h"
#include "walker_support.h"

using engine::Vec3;
using engine::testing::Harness;
using game::particle_controller;

namespace {

// The default harness advances by this much per step(), so sixty steps make one second in the
// expected values below.
constexpr float kDt = 1.0f / 60.0f;

// Builds a launcher, its templates and its targets but runs no frame, so a test can still change
// fields of pc before the first step. The raw pointers refer to objects that live in h.
struct Fireworks {
    Harness h;
    particle_controller* pc = nullptr;
    engine::SceneObject* launch = nullptr;
    std::vector<engine::SceneObject*> templates;

    // Tracer and bursts are inactive templates which the controller copies. Targets keep the order
    // of the list, so index i in Burst(i) or Tracer(i) is targets[i].
    Fireworks(const std::vector<Vec3>& targets, int burst_templates = 2, uint64_t seed = 1) : h({.seed = seed}) {
        launch = &h.object("Launch");
        auto& tracer = h.inactive_object("Tracer");
        tracer.add_component<engine::ParticleSystem>();
        for (int i = 0; i < burst_templates; ++i) templates.push_back(&h.inactive_object("Burst" + std::to_string(i)));
        auto& o = h.object("Fireworks");
        pc = &o.add_component<particle_controller>();
        pc->startpos = launch;
        pc->preftracer = &tracer;
        // The templates go in by number, so a copy's name, such as "Burst1", tells which entry it
        // came from.
        for (auto* t : templates) pc->PrefOfExpl.emplace_back(t);
        for (size_t i = 0; i < targets.size(); ++i) {
            auto& t = h.object("Target" + std::to_string(i));
            t.transform().set_position(targets[i]);
            pc->targets.emplace_back(&t);
        }
    }
};

TEST(Fireworks, RandomOffsetsAreWholeNumbersFromMinusRangeToRangeMinusOne) {
    // Forty targets with three axes give 120 draws from four possible values. With the fixed seed
    // the outcome is repeatable, and all four values turn up.
    std::vector<Vec3> targets(40, Vec3(10, 20, 30));
    Fireworks f(targets);
    f.pc->rangeOfRandom = 2;
    f.h.step();
    std::set<int> seen;
    for (const Vec3& b : f.pc->BurstPoints()) {
        Vec3 off = b - Vec3(10, 20, 30);
        for (int k = 0; k < 3; ++k) {
            // This check has to come before the cast, which truncates: an offset of 1.5 would
            // otherwise be stored as a harmless-looking 1.
            EXPECT_EQ(off[k], std::round(off[k]));
            seen.insert(static_cast<int>(off[k]));
        }
    }
    // A range of 2 gives -2, -1, 0 and 1; the upper end is excluded.
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1}));

    // With rangeOfRandom left at its default, the bursts sit exactly on their targets.
    Fireworks none(targets);
    none.h.step();
    for (const Vec3& b : none.pc->BurstPoints()) EXPECT_EQ(b, Vec3(10, 20, 30));
}

TEST(Fireworks, LowTargetBurstsAtOnceAndTheOthersShareTheFlightParameter) {
    // Only the middle target lies below zero height. The outer two both need a flight, so two
    // tracers advance the shared parameter.
    Fireworks f({{0, 10, 0}, {5, -1, 0}, {0, 10, 5}});
    f.h.step();
    EXPECT_NE(f.pc->Burst(1), nullptr);
    // Played is false for the tracer that has burst and true for one still flying, as index 0
    // shows below.
    EXPECT_FALSE(f.pc->Played(1));
    EXPECT_FALSE(f.pc->Tracer(1)->get_component<engine::ParticleSystem>()->emitting);
    EXPECT_EQ(f.pc->Burst(1)->name, "Burst0");
    EXPECT_EQ(f.pc->Burst(1)->transform().position(), Vec3(5, -1, 0));
    // Two flying tracers each add 1/60 * 0.1, so one frame gives about 0.00333 and the next brings
    // it to 0.00667.
    EXPECT_NEAR(f.pc->TimeLerped(), 2 * kDt * 0.1f, 1e-7f);  // grew once for each tracer in flight
    EXPECT_TRUE(f.pc->Played(0));
    f.h.step();
    EXPECT_NEAR(f.pc->TimeLerped(), 4 * kDt * 0.1f, 1e-7f);
    // the second tracer moves with the fraction after both increments
    Vec3 p2 = f.pc->Tracer(2)->transform().position();
    // The parameter runs from 0 to 2, hence the halving: at 0.00667 a target 10 high puts the
    // tracer at about 0.033.
    EXPECT_NEAR(p2.y, 10.0f * f.pc->TimeLerped() / 2.0f, 1e-4f);
    EXPECT_EQ(f.pc->Burst(1), f.h->find_object("Burst0"));  // one burst only, not one per frame
}

TEST(Fireworks, VolleysRepeatWithTheNextTemplateAndLeaveNoCopiesBehind) {
    Fireworks f({{0, 10, 0}});
    f.h.step();
    // Counted with one tracer in the air and no burst yet, which is the baseline for the leak
    // check at the end.
    size_t flying = f.h->object_count();
    std::vector<std::string> bursts;
    std::vector<float> burst_times;
    // The fourth burst is due at 20 + 3 * 24 = 92 s, so the limit of 100 s ends the loop if a
    // volley fails to come.
    for (int frame = 0; frame < 60 * 100 && bursts.size() < 4; ++frame) {
        engine::SceneObject* before = f.pc->Burst(0);
        f.h.step();
        engine::SceneObject* b = f.pc->Burst(0);
        // A burst stays for many frames, so only a pointer that differs from the one before the
        // step counts as new.
        if (b && b != before) {
            bursts.push_back(b->name);
            burst_times.push_back(f.h->clock().time());
        }
    }
    EXPECT_EQ(bursts, (std::vector<std::string>{"Burst0", "Burst1", "Burst0", "Burst1"}));
    // 20 s of flight (speed 0.1 to 2), then 4 s to the next launch
    ASSERT_EQ(burst_times.size(), 4u);
    EXPECT_NEAR(burst_times[0], 20.0f, 0.05f);
    // One full period is the 4 s wait plus the next 20 s flight.
    EXPECT_NEAR(burst_times[1] - burst_times[0], 24.0f, 0.05f);
    EXPECT_EQ(f.h->object_count(), flying + 1);  // the tracer and this volley's burst
}

TEST(Fireworks, WithoutBurstTemplatesTracersStillFlyAndOneWarningSaysSo) {
    Fireworks f({{0, 1, 0}}, 0);
    // At speed 1 the parameter reaches 2 after 2 s and the next launch follows 4 s later. The 7 s
    // run below therefore ends during the second flight.
    f.pc->speed = 1;
    f.h.step();
    EXPECT_EQ(f.h.log().count(engine::LogLevel::Warning, "PrefOfExpl is empty"), 1u);
    // A Ref turns false once its object is destroyed, which a raw pointer could not show.
    engine::Ref<engine::SceneObject> first(f.pc->Tracer(0));
    ASSERT_TRUE(first);
    f.h.run_for(7);
    EXPECT_EQ(f.pc->Burst(0), nullptr);
    EXPECT_NE(f.pc->Tracer(0), nullptr);
    EXPECT_FALSE(first);  // cleared, and the next volley flew
    // Two volleys have started by now, so the warning is not repeated per launch.
    EXPECT_EQ(f.h.log().count(engine::LogLevel::Warning), 1u);
}

TEST(Fireworks, NoTargetsDoNothingAndMissingTemplatesAreReported) {
    Fireworks f({});
    size_t n = f.h->object_count();
    f.h.run_for(1);
    EXPECT_EQ(f.h->object_count(), n);
    EXPECT_TRUE(f.h.log().entries().empty());

    Fireworks g({{0, 5, 0}});
    // Cleared before the first step, so the controller never sees a valid tracer template. Sixty
    // frames must still log the error just once.
    g.pc->preftracer = nullptr;
    g.h.run_for(1);
    EXPECT_EQ(g.h.log().count(engine::LogLevel::Error, "particle_controller on 'Fireworks': preftracer is not set"), 1u);
}

// Alpha falls by 1/30 a second, and the object is destroyed when it runs out.
TEST(SpriteFading, HalfAlphaAtFifteenSecondsGoneAtThirty) {
    Harness h;
    auto& o = h.object("Smoke");
    auto& sprite = o.add_component<engine::SpriteRenderer>();
    sprite.color = {0.2f, 0.3f, 0.4f, 1};
    auto& fade = o.add_component<game::sprite_fading>();
    engine::Ref<engine::SceneObject> ref(&o);
    h.step(15 * 60);
    EXPECT_NEAR(fade.alpha, 0.5f, 1e-4f);
    EXPECT_NEAR(sprite.color.a, 0.5f, 1e-4f);
    // The fade may touch alpha only; the tint has to survive.
    EXPECT_FLOAT_EQ(sprite.color.r, 0.2f);
    // This stops at frame 1799 of 1800, where alpha is still about 1/1800. The single step after
    // it must remove the object.
    h.step(15 * 60 - 1);
    ASSERT_TRUE(ref);
    EXPECT_GT(sprite.color.a, 0.0f);
    h.step();
    EXPECT_FALSE(ref);
}

TEST(Rotate, OneDegreePerFrame) {
    struct Row {
        double frame;
        float per_second;
    };
    // The turn is not scaled by frame time: half a second is 30 frames and 30 degrees at 1/60, but
    // 15 frames and 15 degrees at 1/30.
    for (Row r : {Row{1.0 / 60, 60}, Row{1.0 / 30, 30}}) {
        SCOPED_TRACE(r.per_second);
        Harness h({.frame_time = r.frame});
        auto& o = h.object("Fan");
        o.add_component<game::Rotate>();
        h.run_for(0.5f);
        EXPECT_NEAR(engine::angle_between(o.transform().forward(), Vec3(0, 0, 1)), r.per_second / 2, 0.01f);
        EXPECT_NEAR(o.transform().right().x, 1.0f, 1e-5f);  // about its own x axis
    }
}

TEST(Wheel, SpinsOnlyWhileTheWalkerAboveHasSpeed) {
    struct Row {
        float speed;
        bool with_walker;
        float degrees_in_half_a_second;
    };
    // At 90 degrees a second, half a second gives 45. Both a walker with speed 0 and a missing
    // walker leave the wheel still.
    for (Row r : {Row{0, true, 0}, Row{5, true, 45}, Row{5, false, 0}}) {
        SCOPED_TRACE(testing::Message() << r.speed << (r.with_walker ? " walker" : " no walker"));
        Harness h;
        auto& truck = h.object("MenuTruck");
        if (r.with_walker) {
            auto& m = truck.add_component<game::WaypointMover>();
            m.movementSpeed = r.speed;
            m.set_enabled(false);  // held in place; only its speed counts
        }
        // The axle puts a level between wheel and truck, so the wheel has to look further up than
        // its direct parent.
        auto& axle = h.object("Axle", &truck);
        auto& wheel = h.object("Wheel", &axle);
        wheel.add_component<game::Wheel>().speed = 90;
        h.run_for(0.5f);
        EXPECT_NEAR(engine::angle_between(wheel.transform().forward(), Vec3(0, 0, 1)), r.degrees_in_half_a_second, 0.05f);
    }
}

TEST(Example, ScrollsTheTextureAndCapsVehiclesInside) {
    Harness h;
    auto mat = std::make_shared<engine::Material>();
    auto& zone = h.object("SlowZone");
    auto& volume = zone.add_component<engine::BoxCollider>();
    volume.is_trigger = true;
    auto& ex = zone.add_component<game::Example>();
    ex.mymat = mat;
    // Two seconds at 0.01 a second scroll the y offset to about -0.02.
    h.step(120);
    EXPECT_NEAR(mat->get_texture_offset("_MainTex").y, -(h->clock().time() * 0.01f), 1e-6f);
    EXPECT_EQ(mat->get_texture_offset("_MainTex").x, 0.0f);

    auto& truck = h.object("Truck", nullptr, "Player");
    truck.add_component<engine::RigidBody>();
    auto& vc = truck.add_component<vehicle::VehicleController>();
    auto& body = truck.add_component<engine::BoxCollider>();
    vc.top_speed = vc.base_top_speed = 70;  // say, four-by-four on
    h.trigger_enter(body, volume);
    EXPECT_EQ(vc.top_speed, 5.0f);
    EXPECT_EQ(vc.base_top_speed, 5.0f);
    h.trigger_exit(body, volume);
    // Leaving sets both speeds to a fixed 30, not back to the 70 the truck arrived with.
    EXPECT_EQ(vc.top_speed, 30.0f);
    EXPECT_EQ(vc.base_top_speed, 30.0f);

    auto& rock = h.object("Rock").add_component<engine::BoxCollider>();
    h.trigger_enter(rock, volume);  // no vehicle: ignored
    EXPECT_EQ(vc.top_speed, 30.0f);
}

TEST(Cooldown, FillsOverTheWaitTime) {
    struct Row {
        bool cooling;
        float wait, seconds, fill;
    };
    // 15 of 30 s fills half, and 40 of 30 s stops at 1. A wait of zero must give a full image
    // rather than a division by zero.
    for (Row r : {Row{true, 30, 15, 0.5f}, Row{true, 30, 40, 1}, Row{false, 30, 15, 0}, Row{true, 0, 0.1f, 1}}) {
        SCOPED_TRACE(testing::Message() << r.cooling << " " << r.wait << " " << r.seconds);
        Harness h;
        auto& img = h.object("Icon").add_component<engine::Image>();
        // Starting empty lets the row that is not cooling show that the image was left alone.
        img.set_fill_amount(0);
        auto& cd = h.object("Cooldown").add_component<game::Cooldown>();
        cd.cooldown = &img;
        cd.coolingDown = r.cooling;
        cd.waitTime = r.wait;
        h.run_for(r.seconds);
        EXPECT_NEAR(img.fill_amount(), r.fill, 1e-3f);
    }
}

TEST(RotateUVs, RotatesAboutThePivotByTimeTimesSpeed) {
    Harness h;
    auto& r = h.object("Sign").add_component<game::RotateUVs>();
    h.run_for(9);  // 90 degrees at 10 a second
    glm::vec4 pivot = r.uv_matrix() * glm::vec4(0.5f, 0.5f, 0, 1);
    // This point lies 0.5 to the right of the pivot. A quarter turn carries it 0.5 above, from (1,
    // 0.5) to (0.5, 1).
    glm::vec4 edge = r.uv_matrix() * glm::vec4(1.0f, 0.5f, 0, 1);
    EXPECT_NEAR(pivot.x, 0.5f, 1e-4f);
    EXPECT_NEAR(pivot.y, 0.5f, 1e-4f);
    EXPECT_NEAR(edge.x, 0.5f, 1e-3f);
    EXPECT_NEAR(edge.y, 1.0f, 1e-3f);
}

}  // namespace
