// The walker's companions: clips that follow the walker, the clip-swapping volume and
// ignored collision pairs.

#include <gtest/gtest.h>

#include <set>

#include "engine/media/media.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/presentation/ChangeAnimation_Trigger.h"
#include "game/presentation/CharacterActions.h"
#include "game/presentation/IgnoreCollisions.h"
#include "walker_support.h"

using engine::Vec3;
using engine::testing::Harness;
using game::CharacterActions;

namespace {

// Character builds a soldier that walks a one-point path and carries a clip player, a body and
// CharacterActions. The walker's state decides which clip CharacterActions plays, until a jump
// takes over for the length of its clip. The clip names it plays can be redrawn from lists of
// variations, either by a direct call or when the soldier enters a ChangeAnimation_Trigger volume.
// The last test uses a bare harness with a fake physics world that records which collider pairs
// IgnoreCollisions asks to ignore.
struct Character {
    Harness h;
    engine::SceneObject* o = nullptr;
    engine::ClipPlayer* clips = nullptr;
    game::WaypointMover* walker = nullptr;
    CharacterActions* actions = nullptr;
    engine::RigidBody* body = nullptr;

    Character() {
        auto path = walker_support::make_path(h, {{0, 0, 4}});
        o = &h.object("Soldier");
        clips = &o->add_component<engine::ClipPlayer>();
        clips->clips = {"idle", "idle2", "walk", "run", "jump", "hop"};
        // Lengths pair with the clip names by index, so jump and hop last half a second and the
        // others a full one. The timings in the jump test depend on this.
        clips->clip_lengths = {1, 1, 1, 1, 0.5f, 0.5f};
        walker = &o->add_component<game::WaypointMover>();
        walker->waypointsHolder = path.holder;
        walker->movementSpeed = 2;
        body = &o->add_component<engine::RigidBody>();
        actions = &o->add_component<CharacterActions>();
        actions->idleVariations = {"idle", "idle2"};
        actions->moveVariations = {"walk", "run"};
        actions->jumpVariations = {"jump", "hop"};
        actions->jumpForce = {0, 4, 1};
    }
};

TEST(CharacterActions, DefaultsFromTheFirstVariation) {
    Character c;
    // This has to be set before the first step, which is when empty clip names are filled from the
    // first entry of their list.
    c.actions->moveAnimation = "run";  // set in the scene: kept
    c.h.step();
    EXPECT_EQ(c.actions->idleAnimation, "idle");
    EXPECT_EQ(c.actions->moveAnimation, "run");
    EXPECT_EQ(c.actions->jumpAnimation, "jump");
}

TEST(CharacterActions, ClipsFollowTheWalker) {
    Character c;
    c.h.step();  // idle starts with the scene; the walker moves at once, so walk takes over
    EXPECT_EQ(c.clips->current(), "walk");
    // The walk takes about 1.5 s, so 3 s leaves ample time to arrive. A current waypoint of -1
    // marks the finished path.
    c.h.run_for(3);  // 3 units at 2/s to be within 1 of the end: done
    ASSERT_EQ(c.walker->currentWaypoint, -1);
    c.h.step();
    EXPECT_EQ(c.clips->current(), "idle");
    c.walker->set_enabled(false);
    // Idle is 1 s long, so after 3 s it can still be playing only if it has been started again.
    c.h.run_for(3);  // idle keeps playing, restarted as it ends
    EXPECT_EQ(c.clips->current(), "idle");
    EXPECT_TRUE(c.clips->is_playing(c.h->clock().time()));
}

TEST(CharacterActions, JumpPlaysUntilItsClipEndsAndPushesTheBody) {
    Character c;
    c.h.step(2);
    c.h->send_message(*c.o, "Jump");  // as a waypoint's arrival message would
    EXPECT_TRUE(c.actions->InSpecialAction());
    EXPECT_EQ(c.clips->current(), "jump");
    // The push is queued on the body as one relative impulse equal to jumpForce. A second entry
    // would mean that the jump had been applied twice.
    ASSERT_EQ(c.body->pending_relative_impulses.size(), 1u);
    EXPECT_EQ(c.body->pending_relative_impulses[0], Vec3(0, 4, 1));
    // The two waits straddle the end of the 0.5 s clip: at 0.45 s the jump still holds, at 0.55 s
    // it is over.
    c.h.run_for(0.45f);
    EXPECT_EQ(c.clips->current(), "jump");
    EXPECT_TRUE(c.actions->InSpecialAction());
    c.h.run_for(0.1f);
    EXPECT_FALSE(c.actions->InSpecialAction());
    EXPECT_EQ(c.clips->current(), "walk");  // still walking: the walk resumes
    // About 1.1 s have passed by the end of this wait, less than the 1.5 s the walk takes, so the
    // soldier is still under way and walk is the right clip.
    c.h.run_for(0.5f);
    EXPECT_TRUE(c.clips->is_playing("walk", c.h->clock().time()));
}

TEST(CharacterActions, RandomizeDrawsFromTheVariations) {
    Character c;
    c.h.step();
    std::set<std::string> seen;
    // Fifty draws from two names make it practically certain that both turn up. Comparing whole
    // sets also catches a name from outside the list.
    for (int i = 0; i < 50; ++i) {
        c.actions->RandomizeMove();
        seen.insert(c.actions->moveAnimation);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"walk", "run"}));
    c.actions->idleVariations.clear();
    c.actions->RandomizeIdle();  // nothing to draw from: unchanged
    EXPECT_EQ(c.actions->idleAnimation, "idle");
    EXPECT_EQ(c.actions->RandomizeAnimation({}), "");
}

TEST(ChangeAnimationTrigger, SwapsTheChosenClipOfCharactersOnly) {
    struct Row {
        game::AnimationToChange which;
        // A pointer to member lets one loop body read the idle, move or jump name, whichever the
        // row's volume is meant to change.
        std::string CharacterActions::*clip;
        std::set<std::string> pool;
    };
    for (Row r : {Row{game::AnimationToChange::Idle, &CharacterActions::idleAnimation, {"idle", "idle2"}},
                  Row{game::AnimationToChange::Move, &CharacterActions::moveAnimation, {"walk", "run"}},
                  Row{game::AnimationToChange::Jump, &CharacterActions::jumpAnimation, {"jump", "hop"}}}) {
        SCOPED_TRACE(static_cast<int>(r.which));
        Character c;
        auto& zone = c.h.object("Zone");
        auto& volume = zone.add_component<engine::BoxCollider>();
        zone.add_component<game::ChangeAnimation_Trigger>().animationToChange = r.which;
        auto& soldier_box = c.o->add_component<engine::BoxCollider>();
        c.h.step();
        // The test never marks the collider as a trigger. ChangeAnimation_Trigger does so itself
        // by the end of the first frame.
        EXPECT_TRUE(volume.is_trigger);
        std::set<std::string> seen;
        // Each entry draws again, so repeated entries must bring up the whole pool of the chosen
        // kind and nothing from the other two.
        for (int i = 0; i < 40; ++i) {
            c.h.trigger_enter(soldier_box, volume);
            seen.insert(c.actions->*r.clip);
        }
        EXPECT_EQ(seen, r.pool);
        auto& rock = c.h.object("Rock").add_component<engine::BoxCollider>();
        c.h.trigger_enter(rock, volume);  // not a character: ignored
    }
}

TEST(IgnoreCollisions, EachListedColliderIsIgnoredAndEmptyEntriesReported) {
    Harness h;
    auto* physics = new walker_support::FakeSweep;
    // The harness's game takes ownership here. The raw pointer is kept only to read the recorded
    // pairs, so it must not be deleted and is valid only as long as the game keeps this physics
    // world.
    h->set_physics(std::unique_ptr<engine::PhysicsWorld>(physics));
    auto& a = h.object("A").add_component<engine::BoxCollider>();
    auto& b = h.object("B").add_component<engine::BoxCollider>();
    auto& self = h.object("Soldier");
    auto& own = self.add_component<engine::CapsuleCollider>();
    auto& ig = self.add_component<game::IgnoreCollisions>();
    // The empty entry sits in the middle to show that it is reported by its index, 1, without
    // stopping the entries after it.
    ig.ignoreCollisionWith = {&a, nullptr, &b};
    h.step();
    using Pair = std::pair<engine::Collider*, engine::Collider*>;
    // Each pair has the component's own collider first and the listed one second, in list order.
    EXPECT_EQ(physics->ignored, (std::vector<Pair>{{&own, &a}, {&own, &b}}));
    EXPECT_EQ(h.log().count(engine::LogLevel::Error, "ignoreCollisionWith entry 1 is empty"), 1u);

    auto& bare = h.object("NoCollider").add_component<game::IgnoreCollisions>();
    bare.ignoreCollisionWith = {&a};
    h.step();
    // An object without a collider has nothing to pair, so the count stays at 2. It also shows
    // that the first soldier's pairs are not registered again on a later frame.
    EXPECT_EQ(physics->ignored.size(), 2u);
}

}  // namespace
