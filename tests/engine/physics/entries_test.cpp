// The mirror's entries as bodies and colliders come and go: whatever leaves or joins,
// between frames, from a behaviour's update or from a contact handler inside the step,
// every other body goes on exactly as in a run without the change (pose, velocity,
// sleep, contacts), and an entry's room reused by a newcomer never carries the old
// entry's state.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "engine/physics/bullet_backend.h"
#include "engine/testing/harness.h"
#include "recorder.h"

using namespace engine;
using engine::testing::Harness;
using physics_test::Recorder;

namespace {

constexpr float kDt = 1.0f / 64;

// Runs `act` once, from its object's update, on the frame it is armed for.
class Actor : public Behaviour {
public:
    std::function<void()> act;
    int frame = -1;
    void update() override {
        if (frame-- == 0 && act) act();
    }
};

// Runs `act` from the first contact its object is told of.
class ContactActor : public Recorder {
public:
    std::function<void()> act;
    void on_collision_enter(const Collision& c) override {
        Recorder::on_collision_enter(c);
        if (act) std::exchange(act, nullptr)();
    }
};

// A row of bodies 10 m apart on a wide floor, each in an island of its own: one that
// comes to rest and sleeps, one drifting, one dropped late (its landing is a contact after
// the change), a crate on a kinematic plinth, and the one the cases change in the middle
// of them all.
struct Row {
    Harness h{{.physics = true, .frame_time = kDt}};
    std::vector<std::string> events;
    std::vector<SceneObject*> watched;  // every body but the one changed
    SceneObject* victim = nullptr;
    SceneObject* dropper = nullptr;
    Actor* actor = nullptr;

    Row() {
        h->physics_step = kDt;
        SceneObject& floor = h.object("Floor");
        floor.transform().set_position({0, -0.5f, 0});
        floor.add_component<BoxCollider>().size = Vec3(400, 1, 400);
        watched.push_back(&body("Rest", {-20, 0.5f, 0}));
        SceneObject& drift = body("Drift", {-10, 5, 0}, Vec3(0, 0, 1));
        drift.get_component<RigidBody>()->use_gravity = false;
        watched.push_back(&drift);
        victim = &body("Victim", {0, 0.5f, 0});
        SceneObject& plinth = body("Plinth", {10, 0.5f, 0});
        plinth.get_component<RigidBody>()->is_kinematic = true;
        watched.push_back(&plinth);
        watched.push_back(&body("Crate", {10, 1.5f, 0}));
        dropper = &body("Drop", {20, 80, 0});  // lands at about frame 258
        watched.push_back(dropper);
        actor = &h.object("Actor").add_component<Actor>();
    }

    SceneObject& body(const std::string& name, Vec3 at, Vec3 velocity = Vec3(0)) {
        SceneObject& o = h.object(name);
        o.transform().set_position(at);
        o.add_component<BoxCollider>();
        auto& rb = o.add_component<RigidBody>();
        rb.velocity = velocity;
        o.add_component<Recorder>().out = &events;
        return o;
    }

    btRigidBody* bullet_body(SceneObject& o) {
        return bullet_physics(h.world())->find_body(*o.get_component<RigidBody>());
    }

    struct State {
        Vec3 position, velocity, angular;
        Quat rotation;
        bool awake = false;
    };
    std::map<std::string, State> watched_states() {
        std::map<std::string, State> out;
        for (SceneObject* o : watched) {
            RigidBody& rb = *o->get_component<RigidBody>();
            btRigidBody* b = bullet_body(*o);
            out[o->name] = {o->transform().position(), rb.velocity, rb.angular_velocity, o->transform().rotation(),
                            b && b->isActive()};
        }
        return out;
    }
    /// Events that do not name the changed body or a newcomer.
    std::vector<std::string> watched_events() const {
        std::vector<std::string> out;
        for (const std::string& e : events)
            if (e.find("Victim") == std::string::npos && e.find("New") == std::string::npos) out.push_back(e);
        return out;
    }
};

void expect_same(const std::map<std::string, Row::State>& want, const std::map<std::string, Row::State>& got,
                 const std::string& label) {
    ASSERT_EQ(want.size(), got.size()) << label;
    for (auto& [name, w] : want) {
        const Row::State& g = got.at(name);
        SCOPED_TRACE(label + ": " + name);
        EXPECT_LT(glm::length(w.position - g.position), 1e-4f);
        EXPECT_LT(glm::length(w.velocity - g.velocity), 1e-4f);
        EXPECT_LT(glm::length(w.angular - g.angular), 1e-4f);
        EXPECT_GT(std::fabs(glm::dot(w.rotation, g.rotation)), 1 - 1e-6f);
        EXPECT_EQ(w.awake, g.awake);
    }
}

struct Change {
    const char* name;
    // Acts on the row when the change is due (frame 200, before the drop lands).
    std::function<void(Row&)> now;
    bool from_update = false;   // from the actor's update, inside the frame
    bool from_contact = false;  // from the dropped body's first contact, inside the step
};

SceneObject& newcomer(Row& r, const char* name, Vec3 at) {
    SceneObject& o = r.h.object(name);
    o.transform().set_position(at);
    o.add_component<SphereCollider>();
    o.add_component<RigidBody>().velocity = Vec3(1, 0, 0);
    return o;
}

}  // namespace

TEST(PhysicsEntries, WhatLeavesOrJoinsLeavesEveryOtherBodyAsItWas) {
    auto destroy = [](Row& r) { r.h->destroy(*r.victim); };
    auto destroy_body = [](Row& r) { r.h->destroy(*r.victim->get_component<RigidBody>()); };
    auto hide = [](Row& r) { r.victim->set_active(false); };
    auto add = [](Row& r) { newcomer(r, "New", {0, 3, 40}); };
    auto add_and_destroy = [](Row& r) {
        r.h->destroy(*r.victim);
        newcomer(r, "New", {0, 3, 40});
        newcomer(r, "New2", {0, 3, 50});
    };
    const Change changes[] = {
        {"destroyed between frames", destroy},
        {"destroyed from an update", destroy, true},
        {"destroyed from a contact handler", destroy, false, true},
        {"its body removed between frames", destroy_body},
        {"its body removed from a contact handler", destroy_body, false, true},
        {"deactivated between frames", hide},
        {"deactivated from a contact handler", hide, false, true},
        {"a body added between frames", add},
        {"a body added from an update", add, true},
        {"a body added from a contact handler", add, false, true},
        {"one gone and two new in the same frame", add_and_destroy, true},
    };
    constexpr int kBefore = 200, kAfter = 100;

    Row ref;
    ref.h.step(kBefore + kAfter);
    auto want = ref.watched_states();
    auto want_events = ref.watched_events();
    ASSERT_FALSE(want.at("Rest").awake) << "the resting box sleeps by the end";
    ASSERT_TRUE(want.at("Drift").awake);
    ASSERT_NE(std::find(want_events.begin(), want_events.end(), "Drop:contact:Floor"), want_events.end());

    for (const Change& c : changes) {
        Row r;
        r.h.step(kBefore);
        ContactActor* handler = nullptr;
        if (c.from_update) {
            r.actor->act = [&] { c.now(r); };
            r.actor->frame = 0;
        } else if (c.from_contact) {
            handler = &r.dropper->add_component<ContactActor>();
            // Flushed at once, as a scene switch does: removed inside the dispatch, not
            // at the frame's end.
            handler->act = [&] {
                c.now(r);
                r.h->flush_removals();
            };
        } else {
            c.now(r);
        }
        r.h.step(kAfter);
        if (handler) {
            EXPECT_FALSE(handler->act) << c.name << ": the landing was told";
        }
        expect_same(want, r.watched_states(), c.name);
        // The dropper's own recorder and, in the contact cases, the handler both log.
        std::vector<std::string> got = r.watched_events();
        std::erase(got, "Drop:contact:Floor");
        std::vector<std::string> expected = want_events;
        std::erase(expected, "Drop:contact:Floor");
        EXPECT_EQ(expected, got) << c.name;
    }
}

TEST(PhysicsEntries, ABodyDeactivatedComesBackWhereItWasAndAsItWas) {
    Row r;
    RigidBody& plinth = *r.watched[2]->get_component<RigidBody>();
    ASSERT_EQ(r.watched[2]->name, "Plinth");
    r.h.step(200);
    Vec3 at = r.victim->transform().position();
    auto& bt = bullet_physics(r.h.world())->dynamics();
    int objects = bt.getNumCollisionObjects();

    r.victim->set_active(false);
    r.watched[2]->set_active(false);  // the plinth: the crate on it falls to the floor
    r.h.step(60);
    EXPECT_EQ(r.bullet_body(*r.victim), nullptr);
    EXPECT_EQ(r.bullet_body(*r.watched[2]), nullptr);
    EXPECT_EQ(bt.getNumCollisionObjects(), objects - 2);
    EXPECT_LT(r.watched[3]->transform().position().y, 0.6f) << "the crate fell off the plinth that left";

    r.victim->set_active(true);
    r.watched[2]->set_active(true);
    r.h.step(1);
    ASSERT_NE(r.bullet_body(*r.victim), nullptr);
    ASSERT_NE(r.bullet_body(*r.watched[2]), nullptr);
    EXPECT_EQ(bt.getNumCollisionObjects(), objects);
    EXPECT_TRUE(r.bullet_body(*r.watched[2])->isKinematicObject()) << "a kinematic body comes back kinematic";
    EXPECT_LT(glm::length(r.victim->transform().position() - at), 1e-3f);
    EXPECT_EQ(plinth.velocity, Vec3(0));
    // Its touch of the floor ended silently when it left and begins again on its return,
    // once, as for any object switched on where it touches something.
    r.h.step(30);
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "Victim:contact:Floor"), 2);
    EXPECT_LT(glm::length(r.victim->transform().position() - at), 1e-3f);
}

TEST(PhysicsEntries, ManyBodiesMadeAndRemovedEachKeepTheirOwnEntry) {
    // Past several blocks of entries and the handle table's growth, with rooms freed in
    // the middle and taken again by newcomers: every body must still be its own in
    // Bullet (its own collider behind its Bullet body, its own pose written back).
    Harness h{{.physics = true, .frame_time = kDt}};
    h->physics_step = kDt;
    BulletPhysics& bp = *bullet_physics(h.world());
    std::vector<SceneObject*> alive;
    auto make = [&](int i) {
        SceneObject& o = h.object("B" + std::to_string(i));
        o.transform().set_position({float(i) * 3, 10, 0});
        o.add_component<BoxCollider>();
        o.add_component<RigidBody>().velocity = Vec3(0, 0, float(i % 7 + 1));
        alive.push_back(&o);
    };
    for (int i = 0; i < 150; ++i) make(i);
    h.step(2);
    std::vector<SceneObject*> kept;
    for (size_t k = 0; k < alive.size(); ++k) {
        if (k % 3 == 0)
            h->destroy(*alive[k]);
        else
            kept.push_back(alive[k]);
    }
    alive = std::move(kept);
    // Two steps: the first takes the destroyed objects out, the next frees their entries,
    // so the newcomers below take their rooms.
    h.step(2);
    for (int i = 150; i < 260; ++i) make(i);
    h.step(32);  // half a second: each has fallen and slid by its own velocity
    for (SceneObject* o : alive) {
        SCOPED_TRACE(o->name);
        int i = std::stoi(o->name.substr(1));
        btRigidBody* b = bp.find_body(*o->get_component<RigidBody>());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(bp.collider_of(b, 0), o->get_component<BoxCollider>());
        Vec3 p = o->transform().position();
        EXPECT_NEAR(p.x, float(i) * 3, 1e-3f);
        EXPECT_LT(p.y, 10 - 0.5f);
        EXPECT_GT(p.z, float(i % 7 + 1) * 0.4f);  // moved by its own velocity, not a neighbour's
        EXPECT_LT(p.z, float(i % 7 + 1) * 0.6f);
        EXPECT_NEAR(b->getWorldTransform().getOrigin().x(), p.x, 1e-3f);
    }
    EXPECT_EQ(bp.dynamics().getNumCollisionObjects(), int(alive.size()));
}

TEST(PhysicsEntries, ABodysNewOrMovedTriggerIsPosedOnceItCanBe) {
    // A part that waits to be posed while its body is switched off must not be forgotten
    // once the body is back.
    Harness h{{.physics = true, .frame_time = kDt}};
    h->physics_step = kDt;
    std::vector<std::string> events;
    SceneObject& zone = h.object("Zone");
    zone.transform().set_position({0, 0, 0});
    zone.add_component<BoxCollider>().size = Vec3(4, 4, 4);
    zone.get_component<BoxCollider>()->is_trigger = true;
    SceneObject& cart = h.object("Cart");
    cart.transform().set_position({0, 0, 0});
    cart.add_component<BoxCollider>();
    auto& rb = cart.add_component<RigidBody>();
    rb.use_gravity = false;
    h.step(2);
    cart.set_active(false);
    h.step(1);
    SceneObject& sensor = h.object("Sensor", &cart);
    sensor.add_component<SphereCollider>().is_trigger = true;
    sensor.add_component<Recorder>().out = &events;
    h.step(3);
    EXPECT_TRUE(events.empty());
    cart.set_active(true);
    h.step(2);
    EXPECT_NE(std::find(events.begin(), events.end(), "Sensor:enter:Zone"), events.end());

    // And one added to a body in the world that stands still, then one given a new offset
    // into the zone: each is posed the next step. Kinematic, so no write-back poses them
    // anyway.
    rb.is_kinematic = true;
    h.step(1);
    SceneObject& probe = h.object("Probe", &cart);
    probe.transform().set_local_position({0, 0, 30});
    probe.add_component<SphereCollider>().is_trigger = true;
    probe.add_component<Recorder>().out = &events;
    SceneObject& far = h.object("FarZone");
    far.transform().set_position({0, 0, 30});
    far.add_component<BoxCollider>().is_trigger = true;
    h.step(1);
    EXPECT_NE(std::find(events.begin(), events.end(), "Probe:enter:FarZone"), events.end());
    probe.transform().set_local_position({0, 0, 0});
    h.step(1);
    EXPECT_NE(std::find(events.begin(), events.end(), "Probe:exit:FarZone"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "Probe:enter:Zone"), events.end());
}
