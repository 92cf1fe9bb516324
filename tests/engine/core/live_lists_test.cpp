// Live lists against a walk of the world: every kind of structural change keeps them
// exact and in find order, and reading them is safe while callbacks change the world.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/testing/harness.h"
#include "probe.h"

using engine::testing::Harness;
using probe::Probe;

namespace {

class Loud : public Probe {};  // a subclass: found through its base's list too

// What a list must hold: registered components of T on live objects, objects in
// creation order, then component order; a walk with plain dynamic_cast.
template <class T>
std::vector<T*> walked(engine::World& w, bool include_inactive) {
    std::vector<T*> out;
    for (engine::SceneObject* o : w.objects())
        if (include_inactive || o->active_in_hierarchy())
            for (auto& c : o->components())
                if (c->registered())
                    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
std::vector<T*> listed(engine::World& w, bool include_inactive) {
    std::vector<T*> out;
    for (T* t : w.live<T>(include_inactive)) out.push_back(t);
    return out;
}

template <class T>
void expect_exact(engine::World& w, const std::string& after) {
    for (bool all : {false, true}) {
        EXPECT_EQ(listed<T>(w, all), walked<T>(w, all)) << "after " << after << (all ? ", inactive included" : "");
        EXPECT_EQ(w.find_all<T>(all), walked<T>(w, all)) << "after " << after;
    }
}

TEST(LiveLists, StayExactThroughEveryStructuralChange) {
    Harness h;
    // Probe's list exists from the start; the others are first asked for midway, so
    // both a list kept from the beginning and one made from a full world are checked.
    expect_exact<Probe>(h.world(), "nothing");

    struct Step {
        const char* what;
        std::function<void(Harness&)> change;
    };
    engine::SceneObject *a = nullptr, *b = nullptr, *child = nullptr, *kept = nullptr;
    const std::vector<Step> steps = {
        {"objects with components",
         [&](Harness& h) {
             a = &h.object("a");
             a->add_component<Probe>();
             a->add_component<engine::BoxCollider>();
             b = &h.object("b");
             b->add_component<Loud>();
             child = &h.object("child", b);
             child->add_component<Probe>();
             child->add_component<engine::SphereCollider>();
         }},
        {"a component added to an older object", [&](Harness&) { a->add_component<Loud>(); }},
        {"a parent deactivated", [&](Harness&) { b->set_active(false); }},
        {"the parent reactivated", [&](Harness&) { b->set_active(true); }},
        {"an inactive object made", [&](Harness& h) { h.inactive_object("off").add_component<Probe>(); }},
        {"an instantiated copy of a hierarchy", [&](Harness& h) { h->instantiate(*b); }},
        {"one component destroyed, end of frame",
         [&](Harness& h) {
             h->destroy(*a->get_component<Probe>());
             h.step();
         }},
        {"an object with children destroyed, end of frame",
         [&](Harness& h) {
             h->destroy(*b);
             h.step();
         }},
        {"a scene switch keeping one object",
         [&](Harness& h) {
             kept = &h.object("kept");
             kept->add_component<Loud>();
             h->keep_across_scenes(*kept);
             h->remove_scene_objects_now();
         }},
        {"a new scene's objects", [&](Harness& h) {
             h.object("n").add_component<Probe>();
             h.object("m").add_component<engine::CapsuleCollider>();
         }},
    };
    for (const Step& s : steps) {
        s.change(h);
        expect_exact<Probe>(h.world(), s.what);
        expect_exact<Loud>(h.world(), s.what);
        expect_exact<engine::Collider>(h.world(), s.what);
        expect_exact<engine::Behaviour>(h.world(), s.what);
    }
    EXPECT_EQ(listed<Loud>(h.world(), true), (std::vector<Loud*>{kept->get_component<Loud>()}));
}

TEST(LiveLists, ReadingIsSafeWhileCallbacksAddAndRemove) {
    Harness h;
    std::vector<engine::SceneObject*> objs;
    for (int i = 0; i < 4; ++i) {
        objs.push_back(&h.object("o" + std::to_string(i)));
        objs.back()->add_component<Probe>();
    }
    Probe* doomed = objs[2]->get_component<Probe>();
    std::vector<Probe*> seen;
    for (Probe* p : h->live<Probe>()) {
        seen.push_back(p);
        if (seen.size() != 1) continue;
        // Enough newcomers to move any vector's storage, on new and old objects.
        for (int i = 0; i < 64; ++i) h.object("new" + std::to_string(i)).add_component<Probe>();
        objs[3]->add_component<Probe>();
        // A removal that completes inside the loop, with a nested read of the same list.
        h->destroy(*objs[2]);
        h->flush_removals();
        size_t nested = 0;
        for (Probe* q : h->live<Probe>()) {
            EXPECT_NE(q, doomed);
            ++nested;
        }
        EXPECT_EQ(nested, 3u) << "a nested read sees the list as it was, less the removed";
    }
    EXPECT_EQ(seen, (std::vector<Probe*>{objs[0]->get_component<Probe>(), objs[1]->get_component<Probe>(),
                                         objs[3]->get_component<Probe>()}))
        << "newcomers wait for the next read; the removed one is skipped";
    expect_exact<Probe>(h.world(), "the loop");
    EXPECT_EQ(listed<Probe>(h.world(), false).size(), 3u + 1u + 64u);
}

TEST(LiveLists, CallbacksRunningDuringRemovalReadSafely) {
    // on_destroy of one behaviour reads the list while its whole subtree goes.
    Harness h;
    auto& root = h.object("root");
    auto& reader = root.add_component<Probe>();
    for (int i = 0; i < 3; ++i) h.object("c" + std::to_string(i), &root).add_component<Probe>();
    h.object("other").add_component<Probe>();
    std::vector<size_t> counts;
    reader.on = [&](Probe&, const std::string& hook) {
        if (hook != "on_destroy") return;
        size_t n = 0;
        for (Probe* p : h->live<Probe>(true)) {
            EXPECT_TRUE(p->registered());
            ++n;
        }
        counts.push_back(n);
        h.object("made_while_removing").add_component<Probe>();
    };
    h->destroy(root);
    h.step();
    EXPECT_EQ(counts, (std::vector<size_t>{5})) << "the subtree is still there while its callbacks run";
    expect_exact<Probe>(h.world(), "removal with callbacks");
    EXPECT_EQ(listed<Probe>(h.world(), true).size(), 2u);
}

}  // namespace

namespace {

TEST(TypeTests, ByTypeIdAgreeWithTheClassHierarchy) {
    // Two worlds, so the per-world caches are each asked afresh, and the same concrete
    // type met through its base and as itself, in both orders.
    for (int order = 0; order < 2; ++order) {
        Harness h;
        auto& o = h.object("o");
        auto& loud = o.add_component<Loud>();
        auto& box = o.add_component<engine::BoxCollider>();
        if (order == 0) {
            EXPECT_EQ(o.get_component<Probe>(), &loud);
        }
        EXPECT_EQ(o.get_component<Loud>(), &loud);
        EXPECT_EQ(o.get_component<Probe>(), &loud);
        EXPECT_EQ(o.get_component<engine::Behaviour>(), &loud);
        EXPECT_EQ(o.get_component<engine::Collider>(), &box);
        EXPECT_EQ(o.get_component<engine::SphereCollider>(), nullptr);
        auto& plain = h.object("plain").add_component<Probe>();
        EXPECT_EQ(plain.scene_object().get_component<Loud>(), nullptr) << "a base is not its subclass";
        EXPECT_EQ(plain.scene_object().get_component<Probe>(), &plain);
        EXPECT_EQ(o.get_components<engine::Behaviour>().size(), 1u);
    }
    Loud loose;  // never added to a world: answered by the class hierarchy alone
    EXPECT_NE(engine::component_cast<Probe>(&loose), nullptr);
    EXPECT_EQ(engine::component_cast<engine::Collider>(&loose), nullptr);
}

}  // namespace
