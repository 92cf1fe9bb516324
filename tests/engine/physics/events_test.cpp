// Trigger and contact events from real physics: who receives them, when pairs end
// silently, compound parts reported one by one, and a stable order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/physics/bullet_backend.h"
#include "engine/physics/physics_world.h"
#include "engine/testing/harness.h"
#include "tests/engine/physics/recorder.h"

using namespace engine;
using engine::testing::Harness;
using physics_test::Recorder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

struct Scene {
    Harness h{{.physics = true, .frame_time = 1.0 / 64}};
    std::vector<std::string> log;
    Scene() { h->physics_step = 1.0f / 64; }

    Recorder& record(SceneObject& o) {
        auto& r = o.add_component<Recorder>();
        r.out = &log;
        return r;
    }
    SceneObject& zone(const std::string& name, Vec3 pos, Vec3 size) {
        SceneObject& z = h.object(name);
        z.transform().set_position(pos);
        auto& c = z.add_component<BoxCollider>();
        c.size = size;
        c.is_trigger = true;
        return z;
    }
    SceneObject& ground() {
        SceneObject& g = h.object("Ground");
        g.transform().set_position({0, -0.5f, 0});
        g.add_component<BoxCollider>().size = Vec3(100, 1, 100);
        return g;
    }
    /// A body that slides along +X at `speed` without gravity.
    SceneObject& slider(const std::string& name, Vec3 pos, float speed) {
        SceneObject& o = h.object(name);
        o.transform().set_position(pos);
        o.add_component<BoxCollider>().size = Vec3(0.5f);
        auto& rb = o.add_component<RigidBody>();
        rb.use_gravity = false;
        rb.velocity = Vec3(speed, 0, 0);
        return o;
    }
};

TEST(PhysicsEvents, BodyThroughZoneEntersStaysAndExitsOnBothSides) {
    Scene s;
    SceneObject& zone = s.zone("Zone", {0, 0, 0}, Vec3(2));
    SceneObject& ball = s.slider("Ball", {-3, 0, 0}, 8);
    s.record(zone);
    s.record(ball);
    s.h.run_for(0.2f);  // 1.6 m: the front face (x + 0.25) is still short of x = -1
    EXPECT_THAT(s.log, IsEmpty());
    s.h.run_for(0.1f);
    EXPECT_THAT(s.log, ElementsAre("Zone:enter:Ball", "Ball:enter:Zone"));
    s.log.clear();
    s.h.run_for(0.5f);
    EXPECT_THAT(s.log, ElementsAre("Zone:exit:Ball", "Ball:exit:Zone"));
}

TEST(PhysicsEvents, EnterLandsOnTheStepTheShapesFirstOverlap) {
    // 0.5 m box from x = -3 at 4 m/s, zone face at x = -1: overlap once the box's front
    // (x + 0.25) passes -1, i.e. after 1.75 m = 28 steps of 1/64 s.
    Scene s;
    SceneObject& zone = s.zone("Zone", {0, 0, 0}, Vec3(2));
    s.record(zone);
    s.slider("Ball", {-3, 0, 0}, 4);
    s.h.step(28);
    EXPECT_THAT(s.log, IsEmpty());
    s.h.step(1);
    EXPECT_THAT(s.log, ElementsAre("Zone:enter:Ball"));
}

TEST(PhysicsEvents, StayArrivesEveryStepWhileInside) {
    Scene s;
    SceneObject& zone = s.zone("Zone", {0, 0, 0}, Vec3(4));
    s.record(zone).record_stay = true;
    SceneObject& b = s.slider("Box", {0, 0, 0}, 0);
    (void)b;
    s.h.step(4);
    EXPECT_THAT(s.log, ElementsAre("Zone:enter:Box", "Zone:stay:Box", "Zone:stay:Box", "Zone:stay:Box"));
}

TEST(PhysicsEvents, ZoneMovedOntoASleepingBodyEntersIt) {
    // The sleeping crate and the still zone are not re-tested every step; moving the
    // zone by its transform (noticed here first by a cast between steps) must count.
    for (bool cast_between : {false, true}) {
        SCOPED_TRACE(cast_between);
        Scene s;
        s.ground();
        SceneObject& crate = s.h.object("Crate");
        crate.transform().set_position({0, 0.5f, 0});
        crate.add_component<BoxCollider>();
        crate.add_component<RigidBody>();
        SceneObject& zone = s.zone("Zone", {10, 1, 0}, Vec3(2));
        s.record(zone).record_stay = true;
        s.h.run_for(4);
        ASSERT_EQ(crate.get_component<RigidBody>()->velocity, Vec3(0));  // asleep
        ASSERT_THAT(s.log, IsEmpty());
        zone.transform().set_position({0, 1, 0});
        if (cast_between) s.h->physics()->sphere_cast(s.h.world(), {0, 5, 0}, 0.1f, {0, 1, 0}, 1);
        s.h.step();
        EXPECT_THAT(s.log, ElementsAre("Zone:enter:Crate"));
        s.log.clear();
        s.h.step(2);
        EXPECT_THAT(s.log, ElementsAre("Zone:stay:Crate", "Zone:stay:Crate"));
        s.log.clear();
        zone.transform().set_position({10, 1, 0});
        s.h.step();
        EXPECT_THAT(s.log, ElementsAre("Zone:exit:Crate"));
    }
}

TEST(PhysicsEvents, StaticPairsGiveNoEvents) {
    Scene s;
    SceneObject& zone = s.zone("Zone", {0, 0, 0}, Vec3(2));
    SceneObject& wall = s.h.object("Wall");
    wall.add_component<BoxCollider>();
    SceneObject& zone2 = s.zone("Zone2", {0.5f, 0, 0}, Vec3(2));
    s.record(zone);
    s.record(wall);
    s.record(zone2);
    s.h.step(5);
    EXPECT_THAT(s.log, IsEmpty());
}

TEST(PhysicsEvents, TriggerTriggerPairCountsWithABodyOnOneSide) {
    Scene s;
    SceneObject& zone = s.zone("Zone", {0, 0, 0}, Vec3(2));
    SceneObject& probe = s.h.object("Probe");
    probe.transform().set_position({10, 0, 0});
    auto& pc = probe.add_component<SphereCollider>();
    pc.is_trigger = true;
    pc.radius = 0.5f;
    probe.add_component<RigidBody>().is_kinematic = true;
    s.record(zone);
    s.record(probe);
    s.h.step();
    probe.transform().set_position({1.2f, 0, 0});  // sphere reaches x = 0.7, inside
    s.h.step();
    EXPECT_THAT(s.log, ElementsAre("Zone:enter:Probe", "Probe:enter:Zone"));
    s.log.clear();
    probe.transform().set_position({1.6f, 0, 0});  // sphere from 1.1: apart
    s.h.step();
    EXPECT_THAT(s.log, ElementsAre("Zone:exit:Probe", "Probe:exit:Zone"));
}

TEST(PhysicsEvents, CompoundPartsEnterOneByOneAndReachTheBodyObject) {
    Scene s;
    SceneObject& zone = s.zone("Zone", {0, 0, 0}, Vec3(2, 2, 2));
    SceneObject& cart = s.h.object("Cart");
    cart.transform().set_position({-4, 0, 0});
    auto& rb = cart.add_component<RigidBody>();
    rb.use_gravity = false;
    rb.velocity = Vec3(4, 0, 0);
    SceneObject& front = s.h.object("Front", &cart);
    front.transform().set_local_position({1, 0, 0});
    front.add_component<BoxCollider>().size = Vec3(0.4f);
    SceneObject& back = s.h.object("Back", &cart);
    back.transform().set_local_position({-1, 0, 0});
    back.add_component<BoxCollider>().size = Vec3(0.4f);
    s.record(zone);
    s.record(cart);
    s.h.run_for(3);
    EXPECT_THAT(s.log, ElementsAre("Zone:enter:Front", "Cart:enter:Zone", "Zone:enter:Back", "Cart:enter:Zone",
                                   "Zone:exit:Front", "Cart:exit:Zone", "Zone:exit:Back", "Cart:exit:Zone"));
}

TEST(PhysicsEvents, PairsEndSilentlyWhenAColliderStopsTakingPart) {
    enum class How { DeactivateZone, DisableZoneCollider, DestroyZone, DisableBodyCollider, DeactivateBody };
    for (How how : {How::DeactivateZone, How::DisableZoneCollider, How::DestroyZone, How::DisableBodyCollider,
                    How::DeactivateBody}) {
        SCOPED_TRACE(int(how));
        Scene s;
        SceneObject& zone = s.zone("Zone", {0, 0, 0}, Vec3(4));
        SceneObject& box = s.slider("Box", {0, 0, 0}, 0);
        s.record(zone);
        s.record(box);
        s.h.step(2);
        ASSERT_THAT(s.log, ElementsAre("Zone:enter:Box", "Box:enter:Zone"));
        s.log.clear();
        switch (how) {
            case How::DeactivateZone: zone.set_active(false); break;
            case How::DisableZoneCollider: zone.get_component<BoxCollider>()->enabled = false; break;
            case How::DestroyZone: s.h->destroy(zone); break;
            case How::DisableBodyCollider: box.get_component<BoxCollider>()->enabled = false; break;
            case How::DeactivateBody: box.set_active(false); break;
        }
        s.h.step(3);
        EXPECT_THAT(s.log, IsEmpty());
        if (how == How::DeactivateZone) {
            zone.set_active(true);
            s.h.step();
            EXPECT_THAT(s.log, ElementsAre("Zone:enter:Box", "Box:enter:Zone"));
        }
    }
}

TEST(PhysicsEvents, CollidersOfAnInactiveLevelTakePartOnceItWakes) {
    // A level's root switched off for a while (its colliders are left unvisited) and its
    // zone moved onto a box meanwhile; once the level is on again its zone and its solid
    // work at once, however they were changed while it was off.
    enum class Meanwhile { Nothing, ZoneSwitchedOffAndOn, ZoneReparentedUnderAnotherLevel };
    for (Meanwhile m : {Meanwhile::Nothing, Meanwhile::ZoneSwitchedOffAndOn, Meanwhile::ZoneReparentedUnderAnotherLevel}) {
        SCOPED_TRACE(int(m));
        Scene s;
        SceneObject& level = s.h.object("Level");
        SceneObject& other_level = s.h.object("OtherLevel");
        other_level.set_active(false);
        SceneObject& zone = s.zone("Zone", {20, 0, 0}, Vec3(4));
        zone.set_parent(&level);
        SceneObject& wall = s.h.object("Wall", &level);
        wall.transform().set_position({0, -5, 0});
        wall.add_component<BoxCollider>().size = Vec3(4, 1, 4);
        s.record(zone);
        SceneObject& box = s.slider("Box", {0, 0, 0}, 0);
        s.h.step(2);
        level.set_active(false);
        s.h.step(3);
        if (m == Meanwhile::ZoneSwitchedOffAndOn) {
            auto* c = zone.get_component<BoxCollider>();
            c->enabled = false;
            s.h.step();
            c->enabled = true;
        } else if (m == Meanwhile::ZoneReparentedUnderAnotherLevel) {
            zone.set_parent(&other_level);
            s.h.step();
        }
        zone.transform().set_position({0, 0, 0});
        s.h.step(2);
        EXPECT_THAT(s.log, IsEmpty());
        level.set_active(true);
        other_level.set_active(true);
        s.h.step();
        EXPECT_THAT(s.log, ElementsAre("Zone:enter:Box"));
        // The wall is solid again: the box falls onto its top (y = -4.5) and rests there.
        box.get_component<RigidBody>()->use_gravity = true;
        s.h.run_for(3);
        EXPECT_NEAR(box.transform().position().y, -4.25f, 0.05f);
    }
}

TEST(PhysicsEvents, SwitchedOffPartOfABodyNoLongerCollides) {
    // A body of two stacked parts rests on the ground on its lower part; with that part
    // off it settles onto the upper one, and with the part back it stands up again.
    for (bool deactivate_object : {false, true}) {
        SCOPED_TRACE(deactivate_object);
        Scene s;
        s.ground();
        SceneObject& stack = s.h.object("Stack");
        stack.transform().set_position({0, 1.5f, 0});
        stack.add_component<RigidBody>().freeze_rotation = true;
        SceneObject& top = s.h.object("Top", &stack);
        top.add_component<BoxCollider>();
        SceneObject& bottom = s.h.object("Bottom", &stack);
        bottom.transform().set_local_position({0, -1, 0});
        bottom.add_component<BoxCollider>();
        s.h.run_for(2);
        ASSERT_NEAR(stack.transform().position().y, 1.5f, 0.03f);
        if (deactivate_object) bottom.set_active(false);
        else bottom.get_component<BoxCollider>()->enabled = false;
        s.h.run_for(2);
        EXPECT_NEAR(stack.transform().position().y, 0.5f, 0.03f);
    }
}

TEST(PhysicsEvents, EveryBehaviourOfACrowdedObjectHearsAndOneSwitchedOffDoesNot) {
    // Twelve receivers on one zone (more than are held without the heap); the third
    // switches the tenth off while the event goes round, so the tenth hears nothing.
    struct Remover : Recorder {
        Ref<Behaviour> victim;
        void on_trigger_enter(Collider& c) override {
            Recorder::on_trigger_enter(c);
            if (Behaviour* v = victim.get()) v->set_enabled(false);
        }
    };
    Scene s;
    SceneObject& zone = s.zone("Zone", {0, 0, 0}, Vec3(4));
    std::vector<Recorder*> rs;
    for (int i = 0; i < 12; ++i) rs.push_back(i == 2 ? &zone.add_component<Remover>() : &zone.add_component<Recorder>());
    std::vector<std::vector<std::string>> heard(rs.size());
    for (size_t i = 0; i < rs.size(); ++i) rs[i]->out = &heard[i];
    static_cast<Remover*>(rs[2])->victim = rs[9];
    s.slider("Box", {0, 0, 0}, 0);
    s.h.step();
    for (size_t i = 0; i < rs.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 9) EXPECT_THAT(heard[i], IsEmpty());
        else EXPECT_THAT(heard[i], ElementsAre("Zone:enter:Box"));
    }
}

TEST(PhysicsEvents, ContactEntersOnceWithTheOtherBodyObject) {
    Scene s;
    SceneObject& ground = s.ground();
    ground.tag = "floor";
    SceneObject& crate = s.h.object("Crate");
    crate.transform().set_position({0, 2, 0});
    crate.add_component<RigidBody>();
    SceneObject& part = s.h.object("CratePart", &crate);
    part.add_component<BoxCollider>();
    auto& rc = s.record(crate);
    auto& rg = s.record(ground);
    s.h.run_for(2);
    // By first sight: the ground was seen first.
    EXPECT_THAT(s.log, ElementsAre("Ground:contact:Crate", "Crate:contact:Ground"));
    ASSERT_EQ(rg.contacts.size(), 1u);
    EXPECT_EQ(rg.contacts[0].collider.get(), part.get_component<BoxCollider>());
    EXPECT_EQ(rc.contacts[0].collider.get(), ground.get_component<BoxCollider>());
    EXPECT_NEAR(rc.contacts[0].point.y, 0, 0.05f);
    EXPECT_NEAR(rc.contacts[0].normal.y, 1, 1e-3);  // pointing at the receiver
    EXPECT_LT(rc.contacts[0].relative_velocity.y, -1);
}

TEST(PhysicsEvents, IgnoredPairFallsThroughWithoutEvents) {
    Scene s;
    SceneObject& ground = s.ground();
    SceneObject& crate = s.h.object("Crate");
    crate.transform().set_position({0, 2, 0});
    auto& cc = crate.add_component<BoxCollider>();
    crate.add_component<RigidBody>();
    s.record(crate);
    s.h->physics()->ignore_collision(cc, *ground.get_component<BoxCollider>());
    s.h.run_for(1.5f);
    EXPECT_THAT(s.log, IsEmpty());
    EXPECT_LT(crate.transform().position().y, -2);
}

TEST(PhysicsEvents, IgnoringAnExistingContactLetsGo) {
    Scene s;
    SceneObject& ground = s.ground();
    SceneObject& crate = s.h.object("Crate");
    crate.transform().set_position({0, 0.5f, 0});
    auto& cc = crate.add_component<BoxCollider>();
    crate.add_component<RigidBody>();
    s.h.run_for(1);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
    s.h->physics()->ignore_collision(cc, *ground.get_component<BoxCollider>());
    s.h.run_for(1);
    EXPECT_LT(crate.transform().position().y, -1);
}

TEST(PhysicsEvents, StableOrderAcrossPairsOfAStep) {
    // Two zones and two bodies all beginning to overlap in the same step: the order is
    // by first sight (creation order), and the same on every run.
    auto run = [] {
        Scene s;
        SceneObject& z1 = s.zone("Z1", {0, 0, 0}, Vec3(2));
        SceneObject& z2 = s.zone("Z2", {0, 0, 5}, Vec3(2));
        s.record(z2);
        s.record(z1);
        s.slider("A", {-2, 0, 0}, 4);
        s.slider("B", {-2, 0, 5}, 4);
        s.h.run_for(0.5f);
        return s.log;
    };
    auto first = run();
    EXPECT_THAT(first, ElementsAre("Z1:enter:A", "Z2:enter:B"));
    EXPECT_EQ(first, run());
}

TEST(PhysicsEvents, HandlerDisablingALaterColliderSkipsItsEvent) {
    // The zone's handler switches the second body's collider off while the step's events
    // go out: that body's event of this step is not delivered.
    struct Killer : Recorder {
        Ref<Collider> victim;
        void on_trigger_enter(Collider& c) override {
            Recorder::on_trigger_enter(c);
            if (victim) victim->enabled = false;
        }
    };
    Scene s;
    SceneObject& zone = s.zone("Zone", {0, 0, 0}, Vec3(4));
    SceneObject& a = s.slider("A", {0, 0, 0}, 0);
    SceneObject& b = s.slider("B", {0.5f, 0, 0}, 0);
    auto& k = zone.add_component<Killer>();
    k.out = &s.log;
    k.victim = b.get_component<BoxCollider>();
    (void)a;
    s.h.step();
    EXPECT_THAT(s.log, ElementsAre("Zone:enter:A"));
}

TEST(PhysicsEvents, HandlerRemovingALaterColliderAtOnceSkipsItsEvents) {
    // Removed outright inside the dispatch (as a scene switch does), not at the frame's
    // end: its events of this step are not delivered, and the steps after go on.
    struct Remover : Recorder {
        Ref<SceneObject> victim;
        void on_trigger_enter(Collider& c) override {
            Recorder::on_trigger_enter(c);
            if (SceneObject* v = victim.get()) {
                world()->destroy(*v);
                world()->flush_removals();
            }
        }
    };
    Scene s;
    SceneObject& zone = s.zone("Zone", {0, 0, 0}, Vec3(4));
    s.slider("A", {0, 0, 0}, 0);
    SceneObject& b = s.slider("B", {0.5f, 0, 0}, 0);
    auto& r = zone.add_component<Remover>();
    r.out = &s.log;
    r.record_stay = true;
    r.victim = &b;
    s.h.step();
    EXPECT_THAT(s.log, ElementsAre("Zone:enter:A"));
    s.h.step(2);
    EXPECT_THAT(s.log, ElementsAre("Zone:enter:A", "Zone:stay:A", "Zone:stay:A"));
}

// ---- sphere casts ----

struct CastCase {
    const char* what;
    Vec3 origin;
    Vec3 direction;
    float max_distance;
    bool triggers;
    const char* expect_object;  // nullptr: no hit
    float expect_distance;
};

TEST(PhysicsQueries, SphereCastFindsTheNearestHit) {
    Scene s;
    SceneObject& wall = s.h.object("Wall");  // faces at x = 4.5 and 5.5
    wall.transform().set_position({5, 0, 0});
    wall.add_component<BoxCollider>().size = Vec3(1, 4, 4);
    SceneObject& ball = s.h.object("Ball");  // sphere of radius 1 at (0, 0, 6)
    ball.transform().set_position({0, 0, 6});
    ball.add_component<SphereCollider>().radius = 1;
    s.zone("Zone", {2, 0, 0}, Vec3(1, 4, 4));  // faces at x = 1.5 and 2.5
    SceneObject& cart = s.h.object("Cart");
    cart.transform().set_position({0, 0, -6});
    cart.add_component<RigidBody>().is_kinematic = true;
    SceneObject& part = s.h.object("CartPart", &cart);
    part.transform().set_local_position({0, 2, 0});
    part.add_component<BoxCollider>();
    s.h.step();

    const CastCase cases[] = {
        {"box face minus radius", {0, 0, 0}, {1, 0, 0}, 20, false, "Wall", 4.0f},
        {"direction need not be unit", {0, 0, 0}, {3, 0, 0}, 20, false, "Wall", 4.0f},
        {"too short", {0, 0, 0}, {1, 0, 0}, 3.9f, false, nullptr, 0},
        {"trigger when asked", {0, 0, 0}, {1, 0, 0}, 20, true, "Zone", 1.0f},
        {"sphere to sphere", {0, 0, 0}, {0, 0, 1}, 20, false, "Ball", 4.5f},
        {"started inside is skipped", {5, 0, 0}, {-1, 0, 0}, 20, false, nullptr, 0},
        {"compound part names its collider", {0, 2, 0}, {0, 0, -1}, 20, false, "CartPart", 5.0f},
        {"miss", {0, 0, 0}, {0, 1, 0}, 20, false, nullptr, 0},
    };
    for (const CastCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto hit = s.h->physics()->sphere_cast(s.h.world(), c.origin, 0.5f, c.direction, c.max_distance, c.triggers);
        if (!c.expect_object) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        ASSERT_NE(hit->collider, nullptr);
        EXPECT_EQ(hit->collider->scene_object().name, c.expect_object);
        EXPECT_NEAR(hit->distance, c.expect_distance, 1e-3);
    }
}

TEST(PhysicsQueries, SphereCastSeesAColliderAddedThisFrame) {
    Scene s;
    s.h.step();
    SceneObject& wall = s.h.object("Wall");
    wall.transform().set_position({0, 0, 3});
    wall.add_component<BoxCollider>();
    auto hit = s.h->physics()->sphere_cast(s.h.world(), {0, 0, 0}, 0.5f, {0, 0, 1}, 10);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 2, 1e-3);
    EXPECT_NEAR(hit->point.z, 2.5f, 1e-3);
}

TEST(PhysicsQueries, BackendToldOfNewComponentsFindsThemWithoutScanning) {
    // What the world does for every component it registers, once it tells physics.
    Scene s;
    SceneObject& first = s.h.object("First");
    first.transform().set_position({0, 0, 3});
    s.h->physics()->on_component_added(first.add_component<BoxCollider>());
    s.h.step();
    SceneObject& later = s.h.object("Later");
    later.transform().set_position({0, 0, -3});
    s.h->physics()->on_component_added(later.add_component<BoxCollider>());
    auto hit = s.h->physics()->sphere_cast(s.h.world(), {0, 0, 0}, 0.5f, {0, 0, -1}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->scene_object().name, "Later");
}

// One side stands still while the other comes onto it: the still side's own pose is
// not tested again each step, the pair still is, and the events land on the steps the
// shapes first and last overlap. A 2 m trigger on a kinematic body moves 1/16 m a step
// toward a 0.5 m box; its front face passes the box's at step 45 and its back face at 85.
TEST(PhysicsEvents, AStillSideStillSeesTheOtherComeAndGo) {
    enum class Still { Zone, AwakeBody, SleepingBody, KinematicTrigger };
    for (Still still : {Still::Zone, Still::AwakeBody, Still::SleepingBody, Still::KinematicTrigger}) {
        SCOPED_TRACE(int(still));
        Scene s;
        SceneObject& target = s.h.object("Target");
        auto& box = target.add_component<BoxCollider>();
        box.size = Vec3(0.5f);
        SceneObject& mover = s.h.object("Mover");
        mover.transform().set_position({-4.03f, 0, 0});
        auto& reach = mover.add_component<BoxCollider>();
        reach.size = Vec3(2);
        mover.add_component<RigidBody>().is_kinematic = true;
        switch (still) {
            case Still::Zone:  // a zone standing still, a kinematic body moving through it
                box.is_trigger = true;
                break;
            case Still::AwakeBody:
            case Still::SleepingBody:
                target.add_component<RigidBody>().use_gravity = false;
                reach.is_trigger = true;
                break;
            case Still::KinematicTrigger:
                target.add_component<RigidBody>().is_kinematic = true;
                box.is_trigger = true;
                break;
        }
        s.record(target);
        s.h.step(still == Still::SleepingBody ? 200 : 2);
        if (still == Still::SleepingBody) {
            btRigidBody* b = bullet_physics(s.h.world())->find_body(*target.get_component<RigidBody>());
            ASSERT_TRUE(b && !b->isActive()) << "the box should have fallen asleep";
        }
        ASSERT_THAT(s.log, IsEmpty());
        int entered = 0, left = 0;
        for (int i = 1; i <= 100; ++i) {
            mover.transform().set_position({-4.03f + 0.0625f * float(i), 0, 0});
            s.h.step();
            for (const std::string& line : s.log) {
                if (line == "Target:enter:Mover") entered = i;
                else if (line == "Target:exit:Mover") left = i;
                else ADD_FAILURE() << line << " at step " << i;
            }
            s.log.clear();
        }
        EXPECT_EQ(entered, 45);
        EXPECT_EQ(left, 85);
    }
}

// A pair neither side of which moves keeps its answer only while neither changes: a
// zone shrunk off a still box, or grown back over it, tells on the next step.
TEST(PhysicsEvents, StillPairTellsOfAZoneResizedOffAndBack) {
    Scene s;
    SceneObject& zone = s.zone("Zone", {0, 0, 0}, Vec3(4));
    s.slider("Box", {1.5f, 0, 0}, 0);
    s.record(zone);
    s.h.step(3);
    ASSERT_THAT(s.log, ElementsAre("Zone:enter:Box"));
    s.log.clear();
    zone.get_component<BoxCollider>()->size = Vec3(2);  // 0.25 m short of the box
    s.h.step();
    EXPECT_THAT(s.log, ElementsAre("Zone:exit:Box"));
    s.log.clear();
    s.h.step(3);
    EXPECT_THAT(s.log, IsEmpty());
    zone.get_component<BoxCollider>()->center = Vec3(0.5f, 0, 0);
    s.h.step();
    EXPECT_THAT(s.log, ElementsAre("Zone:enter:Box"));
}

}  // namespace
