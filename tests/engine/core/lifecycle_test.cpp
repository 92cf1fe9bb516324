// The lifecycle order, pinned against tables of expected events.

#include <gtest/gtest.h>

#include <functional>

#include "engine/testing/harness.h"
#include "probe.h"

using engine::testing::Harness;
using probe::Events;
using probe::Probe;

namespace {

// Events land in `ev` through the `probe::sink` pointer, so a test reads back what its probes
// logged in exactly the order the hooks ran. An event is the probe's label, a dot and the hook's
// name; the label is the object's name unless the test sets `id`.
struct LifecycleTest : ::testing::Test {
    Events ev;
    Harness h;
    LifecycleTest() { probe::sink = &ev; }
    // This body runs before the members are destroyed, so the sink is already null while `h` tears
    // its world down and no hook can log into `ev` from there.
    ~LifecycleTest() override { probe::sink = nullptr; }
    // Hands over the events logged so far and leaves `ev` empty, so each expectation covers only
    // what happened since the previous `take()`.
    Events take() { return std::exchange(ev, {}); }
};

TEST_F(LifecycleTest, SceneStartWakesEverythingBeforeAnyStart) {
    // Inside the batch no hook runs yet. That leaves time to set the ids and to deactivate `off`,
    // which therefore never wakes.
    h->begin_batch();
    auto& a = h.object("a");
    // Two probes on one object would both log as "a", so each gets its own id to make component
    // order visible.
    a.add_component<Probe>().id = "a1";
    a.add_component<Probe>().id = "a2";
    auto& b = h.object("b");
    b.add_component<Probe>();
    auto& off = h.object("off");
    off.add_component<Probe>();
    off.set_active(false);
    h->end_batch();
    EXPECT_EQ(take(), (Events{"a1.awake", "a1.on_enable", "a2.awake", "a2.on_enable", "b.awake", "b.on_enable"}));
    h.step();
    // Each hook goes round all the behaviours before the next hook begins: every start, then every
    // update, then every late_update.
    EXPECT_EQ(take(), (Events{"a1.start", "a2.start", "b.start", "a1.update", "a2.update", "b.update", "a1.late_update",
                              "a2.late_update", "b.late_update"}));
    h.step();
    EXPECT_EQ(take(), (Events{"a1.update", "a2.update", "b.update", "a1.late_update", "a2.late_update", "b.late_update"}));
}

TEST_F(LifecycleTest, DisabledBehaviourAwakesButNeverStarts) {
    h->begin_batch();
    auto& a = h.object("a");
    // Disabled while the batch still holds back the hooks; outside a batch the probe would have
    // been enabled as soon as it was added.
    a.add_component<Probe>().set_enabled(false);
    h->end_batch();
    // Waking depends on the object being active, while on_enable and start also need the
    // behaviour's own switch to be on.
    EXPECT_EQ(take(), (Events{"a.awake"}));
    h.step(2);
    EXPECT_TRUE(take().empty());
    a.get_component<Probe>()->set_enabled(true);
    // on_enable runs inside `set_enabled` itself, whereas start waits for the next frame's update
    // phase.
    EXPECT_EQ(take(), (Events{"a.on_enable"}));
    h.step();
    EXPECT_EQ(take(), (Events{"a.start", "a.update", "a.late_update"}));
}

TEST_F(LifecycleTest, ActivationDuringUpdateStartsNextFrame) {
    auto& trigger = h.object("t");
    auto& later = h.inactive_object("later");
    later.add_component<Probe>();
    auto& tp = trigger.add_component<Probe>();
    tp.on = [&](Probe&, const std::string& hook) {
        // The `active_self` check lets the activation happen once. The probe logs its event before
        // calling `on`, which is why "t.update" comes ahead of "later.awake".
        if (hook == "update" && !later.active_self()) later.set_active(true);
    };
    take();
    h.step();
    // `later` wakes in the middle of the update loop but gets neither update nor late_update this
    // frame, because it has not started yet.
    EXPECT_EQ(take(), (Events{"t.start", "t.update", "later.awake", "later.on_enable", "t.late_update"}));
    h.step();
    // `later`'s probe was created first, so it runs first.
    EXPECT_EQ(take(), (Events{"later.start", "later.update", "t.update", "later.late_update", "t.late_update"}));
}

TEST_F(LifecycleTest, ActivationBeforeUpdatePhaseStartsSameFrame) {
    // Objects activated outside the update phase (e.g. by physics events or between
    // frames) start in the next update phase, which may be the same frame's.
    auto& later = h.inactive_object("later");
    // Adding a component to an inactive object runs no hooks; both awake and on_enable come from
    // the `set_active` call below.
    later.add_component<Probe>();
    later.set_active(true);
    EXPECT_EQ(take(), (Events{"later.awake", "later.on_enable"}));
    h.step();
    EXPECT_EQ(take(), (Events{"later.start", "later.update", "later.late_update"}));
}

TEST_F(LifecycleTest, DeactivationDisablesChildrenAndReactivationDoesNotWakeAgain) {
    auto& parent = h.object("parent");
    auto& child = h.object("child", &parent);
    parent.add_component<Probe>();
    child.add_component<Probe>();
    // One frame gets awake, on_enable, start and a first update out of the way, so that the events
    // checked below come only from the switching.
    h.step();
    take();
    parent.set_active(false);
    EXPECT_EQ(take(), (Events{"parent.on_disable", "child.on_disable"}));
    EXPECT_FALSE(child.active_in_hierarchy());
    // The child keeps its own active flag while its parent is off, and this is what brings it back
    // when the parent is reactivated.
    EXPECT_TRUE(child.active_self());
    h.step();
    EXPECT_TRUE(take().empty());
    parent.set_active(true);
    // Neither awake nor start is repeated: both happen once in a behaviour's life, while on_enable
    // follows every switch.
    EXPECT_EQ(take(), (Events{"parent.on_enable", "child.on_enable"}));
    h.step();
    EXPECT_EQ(take(), (Events{"parent.update", "child.update", "parent.late_update", "child.late_update"}));
}

TEST_F(LifecycleTest, ChildOfInactiveParentWakesOnlyWhenTheParentActivates) {
    auto& parent = h.inactive_object("parent");
    auto& child = h.object("child", &parent);
    child.add_component<Probe>();
    // Even a whole frame does not wake the child, although its own flag is on, because the parent
    // above it is inactive.
    h.step();
    EXPECT_TRUE(take().empty());
    parent.set_active(true);
    EXPECT_EQ(take(), (Events{"child.awake", "child.on_enable"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtEndOfFrame) {
    auto& a = h.object("a");
    auto& child = h.object("c", &a);
    a.add_component<Probe>();
    child.add_component<Probe>();
    auto& killer = h.object("k");
    auto& kp = killer.add_component<Probe>();
    h.step();
    take();
    kp.on = [&](Probe&, const std::string& hook) {
        if (hook == "update") h->destroy(a);
    };
    // These references turn null once their targets are removed. The child's is checked too, since
    // destroying `a` takes its subtree along.
    engine::Ref<engine::SceneObject> ra(a), rc(child);
    h.step();
    // a and c still update in the frame of the request; removal comes after late_update.
    EXPECT_EQ(take(), (Events{"a.update", "c.update", "k.update", "a.late_update", "c.late_update", "k.late_update",
                              "a.on_disable", "c.on_disable", "a.on_destroy", "c.on_destroy"}));
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rc);
    // The hook captured `a` by reference and that object is gone, so it must be cleared before
    // another update calls it.
    kp.on = nullptr;
    h.step();
    EXPECT_EQ(take(), (Events{"k.update", "k.late_update"}));
}

TEST_F(LifecycleTest, DestroyInactiveObjectSkipsDisable) {
    auto& a = h.object("a");
    a.add_component<Probe>();
    a.set_active(false);
    // Drops the awake, on_enable and on_disable already logged. With the probe disabled before the
    // destroy, only on_destroy is left to run.
    take();
    h->destroy(a);
    h.step();
    EXPECT_EQ(take(), (Events{"a.on_destroy"}));
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesTheObject) {
    auto& a = h.object("a");
    auto& p = a.add_component<Probe>();
    engine::Ref<Probe> rp(p);
    h.step();
    take();
    h->destroy(p);
    h.step();
    EXPECT_EQ(take(), (Events{"a.update", "a.late_update", "a.on_disable", "a.on_destroy"}));
    EXPECT_FALSE(rp);
    EXPECT_EQ(a.get_component<Probe>(), nullptr);
    // Only the component was removed; the object itself is still part of the world.
    EXPECT_TRUE(a.registered());
}

TEST_F(LifecycleTest, CreatingObjectsInsideUpdateIsSafe) {
    auto& spawner = h.object("s");
    auto& sp = spawner.add_component<Probe>();
    int made = 0;
    sp.on = [&](Probe&, const std::string& hook) {
        // `made` limits the spawning to the first update, so the second step adds no more probes.
        if (hook != "update" || made >= 50) return;
        // Enough to force the behaviour list to reallocate mid-iteration.
        for (int i = 0; i < 50; ++i) h.object("n").add_component<Probe>().id = "n";
        made = 50;
    };
    take();
    h.step();
    Events e = take();
    // All 50 wake at once, inside `add_component`, but none is updated in the frame that made it.
    EXPECT_EQ(std::count(e.begin(), e.end(), "n.awake"), 50);
    EXPECT_EQ(std::count(e.begin(), e.end(), "n.update"), 0);
    h.step();
    e = take();
    EXPECT_EQ(std::count(e.begin(), e.end(), "n.start"), 50);
    EXPECT_EQ(std::count(e.begin(), e.end(), "n.update"), 50);
}

TEST_F(LifecycleTest, TimeScaleZeroStillRunsFramesButNotGameTime) {
    auto& a = h.object("a");
    a.add_component<Probe>();
    h.step();
    take();
    h->clock().time_scale = 0;
    // Read after the scale is set to zero. Game time must then stay exactly equal, so the floats
    // can be compared without a tolerance.
    float t = h->clock().time();
    h.step(3);
    EXPECT_EQ(h->clock().time(), t);
    EXPECT_EQ(h->clock().delta_time(), 0.0f);
    EXPECT_GT(h->clock().unscaled_delta_time(), 0.0f);
    Events e = take();
    // Three frames give three updates: a zero time scale freezes the game clock, not the hooks.
    EXPECT_EQ(std::count(e.begin(), e.end(), "a.update"), 3);
}

TEST_F(LifecycleTest, FindingComponents) {
    auto& root = h.object("root");
    auto& c1 = h.object("c1", &root);
    auto& c2 = h.object("c2", &root);
    auto& g = h.object("g", &c2);
    auto& p2 = c2.add_component<Probe>();
    auto& pg = g.add_component<Probe>();
    EXPECT_EQ(root.get_component<Probe>(), nullptr);
    EXPECT_EQ(root.get_component_in_children<Probe>(), &p2);
    // The search goes depth first with a parent ahead of its children, so c2's probe comes before
    // g's.
    EXPECT_EQ(root.get_components_in_children<Probe>(), (std::vector<Probe*>{&p2, &pg}));
    // The upward search begins at the object itself: g finds its own probe rather than the one on
    // c2.
    EXPECT_EQ(g.get_component_in_parent<Probe>(), &pg);
    // From c1 the search goes up to root and finds nothing; a sibling's probe does not count.
    EXPECT_EQ(c1.get_component_in_parent<Probe>(), nullptr);
    EXPECT_EQ(root.child(1), &c2);
    EXPECT_EQ(root.child(2), nullptr);
    c2.set_active(false);
    // Switching c2 off hides g's probe as well, so nothing is found unless inactive objects are
    // asked for.
    EXPECT_EQ(root.get_component_in_children<Probe>(), nullptr);
    EXPECT_EQ(root.get_component_in_children<Probe>(true), &p2);
    EXPECT_EQ(h->find_first<Probe>(), nullptr);
    EXPECT_EQ(h->find_first<Probe>(true), &p2);
}

// Behaviours switched on, off, destroyed or added by another's hook in the middle of the
// frame's loop: one whose turn comes later follows the change this frame, one whose turn
// has gone by runs (or stops) from the next frame. Objects a..d in creation order; the
// change is made by c's update (or late_update), after a and b have had theirs.
struct HookChange {
    const char* name;
    const char* hook;  // c's hook that makes the change
    // Gets the case's own harness and the objects a to d as indices 0 to 3.
    std::function<void(Harness&, std::vector<engine::SceneObject*>&)> change;
    // `frame` holds the events of the step in which the change is made, `next` those of the step
    // after it.
    Events frame, next;
};

TEST_F(LifecycleTest, ChangesMadeDuringAHookLoopKeepTheOrder) {
    using Objects = std::vector<engine::SceneObject*>;
    auto probe_of = [](engine::SceneObject* o) { return o->get_component<Probe>(); };
    const std::vector<HookChange> cases = {
        {"a later one disabled", "update", [&](Harness&, Objects& o) { probe_of(o[3])->set_enabled(false); },
         {"a.update", "b.update", "c.update", "d.on_disable", "a.late_update", "b.late_update", "c.late_update"},
         {"a.update", "b.update", "c.update", "a.late_update", "b.late_update", "c.late_update"}},
        {"an earlier one disabled", "update", [&](Harness&, Objects& o) { probe_of(o[0])->set_enabled(false); },
         {"a.update", "b.update", "c.update", "a.on_disable", "d.update", "b.late_update", "c.late_update",
          "d.late_update"},
         {"b.update", "c.update", "d.update", "b.late_update", "c.late_update", "d.late_update"}},
        {"an earlier one off and on again: its turn has gone by", "update",
         [&](Harness&, Objects& o) {
             // The off and on again both run inside c's update. a is not updated a second time,
             // but it still gets its late_update, since that loop has yet to begin.
             probe_of(o[0])->set_enabled(false);
             probe_of(o[0])->set_enabled(true);
         },
         {"a.update", "b.update", "c.update", "a.on_disable", "a.on_enable", "d.update", "a.late_update", "b.late_update",
          "c.late_update", "d.late_update"},
         {"a.update", "b.update", "c.update", "d.update", "a.late_update", "b.late_update", "c.late_update",
          "d.late_update"}},
        {"itself deactivated", "update", [&](Harness&, Objects& o) { o[2]->set_active(false); },
         {"a.update", "b.update", "c.update", "c.on_disable", "d.update", "a.late_update", "b.late_update",
          "d.late_update"},
         {"a.update", "b.update", "d.update", "a.late_update", "b.late_update", "d.late_update"}},
        {"a later one destroyed: runs until the frame ends", "update", [&](Harness& h, Objects& o) { h->destroy(*o[3]); },
         {"a.update", "b.update", "c.update", "d.update", "a.late_update", "b.late_update", "c.late_update",
          "d.late_update", "d.on_disable", "d.on_destroy"},
         {"a.update", "b.update", "c.update", "a.late_update", "b.late_update", "c.late_update"}},
        {"a new one added: starts next frame", "update",
         [&](Harness& h, Objects&) { h.object("e").add_component<Probe>(); },
         {"a.update", "b.update", "c.update", "e.awake", "e.on_enable", "d.update", "a.late_update", "b.late_update",
          "c.late_update", "d.late_update"},
         {"e.start", "a.update", "b.update", "c.update", "d.update", "e.update", "a.late_update", "b.late_update",
          "c.late_update", "d.late_update", "e.late_update"}},
        {"a later one disabled in late_update", "late_update",
         [&](Harness&, Objects& o) { probe_of(o[3])->set_enabled(false); },
         {"a.update", "b.update", "c.update", "d.update", "a.late_update", "b.late_update", "c.late_update",
          "d.on_disable"},
         {"a.update", "b.update", "c.update", "a.late_update", "b.late_update", "c.late_update"}},
    };
    for (const HookChange& k : cases) {
        SCOPED_TRACE(k.name);
        // A new world for each case, because the changes destroy, disable or add objects. Its
        // probes log to the same sink, so `take()` works as usual.
        Harness hk;
        Objects o;
        for (const char* n : {"a", "b", "c", "d"}) o.push_back(&hk.object(n));
        for (auto* x : o) x->add_component<Probe>();
        hk.step();
        bool done = false;
        probe_of(o[2])->on = [&](Probe&, const std::string& hook) {
            // `done` keeps the change to the first of the two steps. Without it, the destroy case
            // would use o[3] again after its removal, and the adding case would make a second e.
            if (hook == k.hook && !done) done = true, k.change(hk, o);
        };
        take();
        hk.step();
        EXPECT_EQ(take(), k.frame);
        hk.step();
        EXPECT_EQ(take(), k.next);
    }
}

// Switched off and on again within one loop, before its turn: it runs once, in its place.
TEST_F(LifecycleTest, OffAndOnAgainBeforeItsTurnRunsOnceInPlace) {
    auto& a = h.object("a");
    auto& b = h.object("b");
    auto& c = h.object("c");
    auto& pa = a.add_component<Probe>();
    b.add_component<Probe>();
    auto& pc = c.add_component<Probe>();
    // Disabled before the run: it starts, then waits switched off.
    auto& d = h.object("d");
    // d comes last in creation order, so its turn is still ahead when a's update switches it on.
    auto& pd = d.add_component<Probe>();
    // All four start here, which is why no start appears in the events below, not even for d.
    h.step();
    pd.set_enabled(false);
    pa.on = [&](Probe&, const std::string& hook) {
        if (hook != "update") return;
        pc.set_enabled(false);
        pc.set_enabled(true);
        pd.set_enabled(true);
    };
    take();
    h.step();
    // The switching hooks run at once, between a's update and b's. c then updates once, in its
    // usual place after b, and d joins the same frame because its turn had not come.
    EXPECT_EQ(take(), (Events{"a.update", "c.on_disable", "c.on_enable", "d.on_enable", "b.update", "c.update", "d.update",
                              "a.late_update", "b.late_update", "c.late_update", "d.late_update"}));
}

}  // namespace
