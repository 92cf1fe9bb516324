// People's limbs follow their Animator: walk, idle and boarding poses.

#include <gtest/gtest.h>

#include "app/limb_motion.h"
#include "engine/media/media.h"
#include "engine/testing/harness.h"

namespace {

using engine::Vec3;

struct Person {
    engine::SceneObject* root;
    engine::Animator* anim;
    engine::SceneObject *leg_l, *leg_r, *arm_l, *arm_r;
};

// LimbMotion is handed only the world, so it has to find people through what is set up here: the
// animator's controller name and the limb objects under the root.
Person person(engine::testing::Harness& h, Vec3 at) {
    Person p;
    p.root = &h.object("Soldier");
    p.root->transform().set_position(at);
    p.anim = &p.root->add_component<engine::Animator>();
    p.anim->controller = "soldier";
    p.leg_l = &h.object("Leg L", p.root);
    p.leg_r = &h.object("Leg R", p.root);
    p.arm_l = &h.object("Arm L", p.root);
    p.arm_r = &h.object("Arm R", p.root);
    return p;
}

// How far a limb hangs away from straight down (degrees).
float swing(const engine::SceneObject& limb) {
    // Turns "straight down" with the limb and measures the angle back to it. The result has no
    // sign: forward and backward swings look alike.
    Vec3 down = limb.transform().local_rotation() * Vec3(0, -1, 0);
    // Rounding can push the cosine just past 1, where acos would give NaN.
    return glm::degrees(std::acos(std::clamp(-down.y, -1.0f, 1.0f)));
}

// Largest swing of a limb over `frames` frames at 60 a second.
float widest(app::LimbMotion& m, engine::World& w, const engine::SceneObject& limb, int frames, float dt = 1.0f / 60) {
    // A swinging limb passes through vertical, so a single frame could read near 0; the maximum
    // can't miss the stride.
    float most = 0;
    for (int i = 0; i < frames; ++i) {
        m.update(w, dt);
        most = std::max(most, swing(limb));
    }
    return most;
}

TEST(LimbMotion, WalkSwingsLegsAndArmsOppositeAndIdleBarelyMoves) {
    engine::testing::Harness h;
    Person p = person(h, Vec3(0));
    app::LimbMotion m;
    EXPECT_LT(widest(m, h.world(), *p.leg_l, 60), 2.0f) << "idle legs stand still";
    EXPECT_LT(widest(m, h.world(), *p.arm_l, 60), 6.0f);
    p.anim->set_trigger("walk");
    EXPECT_GT(widest(m, h.world(), *p.leg_l, 60), 15.0f) << "the walk trigger starts the stride";
    // The trigger is used up by the walk it starts.
    EXPECT_EQ(p.anim->trigger_count("walk"), 0);
    // Mid-stride the left leg and the left arm swing opposite ways, as do the legs.
    p.anim->set_bool("Walk", true);
    auto down = [](const engine::SceneObject* limb) { return limb->transform().local_rotation() * Vec3(0, -1, 0); };
    // Gives up after 120 frames, so a missing stride fails the check below instead of looping for
    // ever.
    int frames = 0;
    while (std::abs(down(p.leg_l).z) < 0.2f && frames++ < 120) m.update(h.world(), 1.0f / 60);
    ASSERT_GE(std::abs(down(p.leg_l).z), 0.2f) << "no stride";
    // A negative product means the two limbs point to opposite sides along z.
    EXPECT_LT(down(p.leg_l).z * down(p.arm_l).z, 0);
    EXPECT_LT(down(p.leg_l).z * down(p.leg_r).z, 0);
}

TEST(LimbMotion, MovingOnItsOwnWalksAndAPauseFreezesThePose) {
    engine::testing::Harness h;
    Person p = person(h, Vec3(0));
    app::LimbMotion m;
    float most = 0;
    for (int i = 0; i < 90; ++i) {
        // No trigger or bool is set: the change of position alone must start the walk.
        p.root->transform().set_position(Vec3(0, 0, 0.03f * float(i)));  // 1.8 m/s
        m.update(h.world(), 1.0f / 60);
        most = std::max(most, swing(*p.leg_r));
    }
    EXPECT_GT(most, 15.0f);
    engine::Quat held = p.leg_r->transform().local_rotation();
    // With a time step of 0 the pose must stay exactly the same, hence the comparison without
    // tolerance.
    for (int i = 0; i < 30; ++i) m.update(h.world(), 0);
    EXPECT_EQ(p.leg_r->transform().local_rotation(), held);
}

TEST(LimbMotion, WalkingUpToTheVehicleClimbsAboard) {
    engine::testing::Harness h;
    auto& truck = h.object("Truck", nullptr, "Player");
    truck.transform().set_position(Vec3(0, 0, 10));
    // Both people walk; only the distance to the truck differs, 20 against 2.
    Person far = person(h, Vec3(0, 0, -10));
    Person near = person(h, Vec3(0, 0, 8));
    far.anim->set_bool("Walk", true);
    near.anim->set_bool("Walk", true);
    app::LimbMotion m;
    for (int i = 0; i < 60; ++i) m.update(h.world(), 1.0f / 60);
    // More than 90 degrees from straight down means above the horizontal, which an ordinary stride
    // doesn't reach.
    EXPECT_GT(swing(*near.arm_l), 100.0f) << "arms reach up to climb";
    EXPECT_LT(swing(*far.arm_l), 40.0f);
    // Another animator's people are left alone.
    near.anim->controller = "roll";
    // Starts from no rotation, so anything update() wrote to this arm would show as a swing.
    near.arm_l->transform().set_local_rotation(engine::Quat(1, 0, 0, 0));
    m.update(h.world(), 1.0f / 60);
    EXPECT_EQ(swing(*near.arm_l), 0.0f);
}

}  // namespace
