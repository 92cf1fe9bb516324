// References, copies and transforms.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/testing/harness.h"
#include "engine/scene/scene_manager.h"
#include "probe.h"

using engine::Ref;
using engine::SceneObject;
using engine::Vec3;
using engine::testing::Harness;

namespace {

struct Holder : engine::Behaviour {
    Ref<SceneObject> target;
    Ref<Holder> peer;
    std::vector<Ref<SceneObject>> list;
    int count = 3;
    std::string label = "x";
    static void describe(engine::Schema<Holder>& s) {
        s.field("target", &Holder::target).field("peer", &Holder::peer).field("list", &Holder::list)
            .field("count", &Holder::count).field("label", &Holder::label);
    }
};

// A handle must read as null once its target is gone, both while the slot is empty and after
// something else has moved into it.
TEST(Refs, StaleAfterRemovalAndAfterSlotReuse) {
    Harness h;
    auto& a = h.object("a");
    Ref<SceneObject> ra(a);
    auto& hold = a.add_component<Holder>();
    Ref<Holder> rh(hold);
    EXPECT_TRUE(ra);
    EXPECT_EQ(rh.get(), &hold);
    h->destroy(a);
    EXPECT_TRUE(ra) << "removal waits for the end of the frame";
    h.step();
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rh);
    EXPECT_EQ(ra.get(), nullptr);
    // New objects reuse the freed slots; the old handles must not see them.
    for (int i = 0; i < 8; ++i) h.object("n" + std::to_string(i)).add_component<Holder>();
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rh);
    // Copying a stale handle must not revive it.
    Ref<SceneObject> copy = ra;
    EXPECT_FALSE(copy);
    EXPECT_TRUE(Ref<SceneObject>() == nullptr);
}

// References that point into the copied tree must follow the copy, while those that point out of
// it must keep their target. The two holders carry both kinds, as single fields and in a list.
TEST(Refs, InstantiateRemapsInsideAndKeepsOutside) {
    Harness h;
    auto& outside = h.object("outside");
    auto& tmpl = h.object("truck");
    tmpl.tag = "Player";
    auto& wheel = h.object("wheel", &tmpl);
    wheel.set_active(false);
    auto& root_holder = tmpl.add_component<Holder>();
    auto& wheel_holder = wheel.add_component<Holder>();
    root_holder.target = Ref<SceneObject>(wheel);
    root_holder.peer = Ref<Holder>(wheel_holder);
    // One entry of each kind: the copy should hold {outside, copy}, which shows that list elements
    // are remapped one by one and that the root itself counts as inside.
    root_holder.list = {Ref<SceneObject>(outside), Ref<SceneObject>(tmpl)};
    root_holder.count = 7;
    root_holder.label = "copied";
    wheel_holder.target = Ref<SceneObject>(outside);
    // The disabled component and the inactive wheel check that both flags are carried over, not
    // reset to their defaults.
    root_holder.set_enabled(false);

    SceneObject* copy = h->instantiate(tmpl, Vec3(10, 0, 5));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, &tmpl);
    EXPECT_EQ(copy->name, "truck");
    EXPECT_EQ(copy->tag, "Player");
    EXPECT_EQ(copy->transform().position(), Vec3(10, 0, 5));
    ASSERT_EQ(copy->child_count(), 1u);
    SceneObject* cw = copy->child(0);
    EXPECT_FALSE(cw->active_self());
    auto* ch = copy->get_component<Holder>();
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->target.get(), cw);
    EXPECT_EQ(ch->peer.get(), cw->get_component<Holder>());
    EXPECT_EQ(ch->list[0].get(), &outside);
    EXPECT_EQ(ch->list[1].get(), copy);
    EXPECT_EQ(ch->count, 7);
    EXPECT_EQ(ch->label, "copied");
    EXPECT_FALSE(ch->enabled());
    EXPECT_EQ(cw->get_component<Holder>()->target.get(), &outside);
    // The template is untouched.
    EXPECT_EQ(root_holder.target.get(), &wheel);
}

// The world is not stepped after instantiate, so seen_in_awake is filled only if awake ran inside
// that call. It must equal the copy's own child: the template's child or null would mean awake ran
// before the references were remapped.
TEST(Refs, InstantiatedCopyWakesAtOnceWithRefsAlreadyRemapped) {
    struct Checker : engine::Behaviour {
        Ref<SceneObject> child;
        SceneObject* seen_in_awake = nullptr;
        void awake() override { seen_in_awake = child.get(); }
        static void describe(engine::Schema<Checker>& s) { s.field("child", &Checker::child); }
    };
    Harness h;
    auto& tmpl = h.object("t");
    auto& c = h.object("c", &tmpl);
    // The reference is set after the component is added, so what the template's own awake saw does
    // not matter here; only the copy's is checked.
    tmpl.add_component<Checker>().child = Ref<SceneObject>(c);
    SceneObject* copy = h->instantiate(tmpl);
    auto* k = copy->get_component<Checker>();
    EXPECT_EQ(k->seen_in_awake, copy->child(0));
}

TEST(Transforms, ParentChildPosesAndAxes) {
    Harness h;
    auto& parent = h.object("p");
    auto& child = h.object("c", &parent);
    parent.transform().set_position(Vec3(1, 2, 3));
    parent.transform().set_euler_angles(Vec3(0, 90, 0));
    // A yaw of 90 degrees turns local +Z into world +X, so the offset (0, 0, 2) becomes (2, 0, 0),
    // and adding the parent's (1, 2, 3) gives (3, 2, 3).
    child.transform().set_local_position(Vec3(0, 0, 2));
    Vec3 wp = child.transform().position();
    EXPECT_NEAR(wp.x, 3, 1e-5);
    EXPECT_NEAR(wp.y, 2, 1e-5);
    EXPECT_NEAR(wp.z, 3, 1e-5);
    Vec3 f = parent.transform().forward();
    EXPECT_NEAR(f.x, 1, 1e-5);
    EXPECT_NEAR(f.z, 0, 1e-5);
    // set_position takes a world position even on a child, so it has to be undone through the
    // parent's rotation and offset to read back as the origin.
    child.transform().set_position(Vec3(0, 0, 0));
    Vec3 back = child.transform().position();
    EXPECT_NEAR(glm::length(back), 0, 1e-5);
    Vec3 e = parent.transform().euler_angles();
    EXPECT_NEAR(e.y, 90, 1e-3);
    // Facing a point keeps world up up.
    auto& looker = h.object("l");
    // The target is straight behind, a half turn away. Checking up as well rules out a turn that
    // gets there by pitching over and ends upside down.
    looker.transform().look_at(Vec3(0, 0, -5));
    EXPECT_NEAR(looker.transform().forward().z, -1, 1e-5);
    EXPECT_NEAR(looker.transform().up().y, 1, 1e-5);
    // Rotating about an own axis.
    looker.transform().set_rotation(engine::quat_identity());
    // A quarter turn about up takes forward from +Z to +X, the same sense as the parent's yaw
    // above.
    looker.transform().rotate(engine::kUp, 90);
    EXPECT_NEAR(looker.transform().forward().x, 1, 1e-5);
}

TEST(Transforms, EulerRoundTrip) {
    for (Vec3 e : {Vec3(10, 20, 30), Vec3(0, 270, 0), Vec3(45, 0, 0), Vec3(350, 10, 5), Vec3(0, 0, 90)}) {
        // Different angle triples can describe one rotation, so the angles that come back need not
        // equal e; both triples are turned into quaternions and those are compared.
        Vec3 back = engine::quat_to_euler(engine::euler_to_quat(e));
        auto q1 = engine::euler_to_quat(e), q2 = engine::euler_to_quat(back);
        // q and -q are the same rotation, hence the absolute value: unit quaternions match when
        // their dot product is 1 or -1.
        EXPECT_NEAR(std::abs(glm::dot(q1, q2)), 1.0f, 1e-5) << e.x << "," << e.y << "," << e.z;
    }
}

TEST(Transforms, UnrotatedEulerAnglesAreTheGeneralAnswerToTheBit) {
    // The shortcut for an unrotated object must give what the general path gives for
    // the same rotation (reached here through a quaternion that is not yet normalised).
    Vec3 shortcut = engine::quat_to_euler(engine::quat_identity());
    // The 2 is the w part; scaled to unit length this is the identity.
    Vec3 general = engine::quat_to_euler(engine::Quat(2, 0, 0, 0));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shortcut[i], 0.0f);
        // 0.0f and -0.0f compare equal, so the sign bit needs its own check to prove the two
        // results are identical.
        EXPECT_EQ(std::signbit(shortcut[i]), std::signbit(general[i])) << i;
    }
}

// Statics belong to a world, not to the process. The first world is destroyed at the end of the
// inner block, and a value that outlived it would show up in the second as level 7 or a set
// instance.
TEST(Statics, EachWorldStartsAfresh) {
    struct GameStatics {
        int levelNo = 0;
        Ref<SceneObject> instance;
    };
    {
        Harness a;
        a->statics<GameStatics>().levelNo = 7;
        a->statics<GameStatics>().instance = Ref<SceneObject>(a.object("x"));
        EXPECT_EQ(a->statics<GameStatics>().levelNo, 7);
    }
    Harness b;
    EXPECT_EQ(b->statics<GameStatics>().levelNo, 0);
    EXPECT_FALSE(b->statics<GameStatics>().instance);
}

TEST(KeepAcrossScenes, KeptObjectsSurviveWithTheirPendingCalls) {
    Harness h;
    probe::Events ev;
    probe::sink = &ev;
    // A scene's place in this list is its index: "one" is 0 and "two" is 1, which is what
    // active_scene_index reports after the switch.
    h->scenes().set_build_list({"one", "two"});
    h->scenes().set_builder("one", [](engine::World& w) { w.create_object("scene-one-thing"); });
    // Runs the builder at once, unlike load_scene below, so the director is created while scene
    // one is active and would go with it if it were not kept.
    h->scenes().switch_now(0);
    auto& kept = h.object("director");
    h->keep_across_scenes(kept);
    auto& p = kept.add_component<probe::Probe>();
    // Half a second is longer than the single step that carries out the switch, so the call is
    // still pending when the scene changes. It must then fire exactly once, neither dropped nor
    // repeated.
    p.invoke("Ping", 0.5f);
    h->scenes().load_scene("two");
    EXPECT_NE(h->find_object("scene-one-thing"), nullptr) << "switch waits for the end of the frame";
    h.step();
    EXPECT_EQ(h->find_object("scene-one-thing"), nullptr);
    EXPECT_EQ(h->active_scene_index(), 1);
    EXPECT_EQ(h->find_object("director"), &kept);
    h.run_for(0.5f);
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "director.Ping"), 1);
    // An unknown name is refused right away with false and one logged error that names the scene.
    EXPECT_FALSE(h->scenes().load_scene("nowhere"));
    EXPECT_EQ(h.log().count(engine::LogLevel::Error, "nowhere"), 1u);
    // ev is local to this test, so the shared pointer must not outlive it.
    probe::sink = nullptr;
}

}  // namespace
