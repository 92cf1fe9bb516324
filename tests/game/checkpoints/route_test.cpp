// Checkpoint routes: one checkpoint shown at a time, passed in order, finished after the
// last; blocking, the early stop, simultaneous entries and empty entries.

#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/testing/harness.h"
#include "game/objectives/Checkpoint.h"
#include "game/objectives/CheckpointController.h"

using engine::testing::Harness;
using game::Checkpoint;
using game::CheckpointController;

namespace {

// Builds a route of n trigger boxes, a truck to drive through them and the controller that owns
// the order. points and volumes are filled together, so one index means the same checkpoint in
// both.
struct Route {
    Harness h;
    std::vector<Checkpoint*> points;
    std::vector<engine::BoxCollider*> volumes;
    CheckpointController* controller = nullptr;
    engine::BoxCollider* truck = nullptr;

    // Passing start as false leaves the first frame unrun, so a test can change CheckpointsList
    // before the controller sets up the route from it.
    explicit Route(int n, bool start = true) {
        for (int i = 0; i < n; ++i) {
            auto& o = h.object("Checkpoint" + std::to_string(i));
            auto& box = o.add_component<engine::BoxCollider>();
            box.is_trigger = true;
            volumes.push_back(&box);
            points.push_back(&o.add_component<Checkpoint>());
        }
        auto& body = h.object("Truck", nullptr, "Player");
        truck = &body.add_component<engine::BoxCollider>();
        auto& c = h.object("Route").add_component<CheckpointController>();
        for (auto* p : points) c.CheckpointsList.emplace_back(p);
        controller = &c;
        if (start) h.step();
    }
    /// Which checkpoints are shown, as a string of 0/1.
    std::string shown() const {
        std::string s;
        for (auto* p : points) s += p->scene_object().active_self() ? '1' : '0';
        return s;
    }
    // Reports the entry directly instead of moving the truck into the box, then runs a frame
    // before the caller looks at the result. It works on a hidden checkpoint too, which several
    // tests rely on.
    void pass(int i, engine::Collider* who = nullptr) {
        h.trigger_enter(who ? *who : *truck, *volumes[static_cast<size_t>(i)]);
        h.step();
    }
};

TEST(CheckpointRoute, PassesInOrder) {
    struct Row {
        int size;
        std::vector<std::string> shown_after_each_pass;  // [0] is at the start
    };
    // Each string is the state after one more pass, so a route of n needs n + 1 of them, and the
    // last is all zeros.
    for (Row row : {Row{1, {"1", "0"}}, Row{3, {"100", "010", "001", "000"}}}) {
        SCOPED_TRACE(row.size);
        Route r(row.size);
        EXPECT_EQ(r.shown(), row.shown_after_each_pass[0]);
        EXPECT_EQ(r.controller->Id(), 0);
        for (int i = 0; i < row.size; ++i) {
            r.pass(i);
            EXPECT_EQ(r.shown(), row.shown_after_each_pass[static_cast<size_t>(i) + 1]);
            EXPECT_EQ(r.controller->Id(), i + 1);
        }
        // finished: the last checkpoint is still current, but listened to by nobody
        EXPECT_EQ(r.controller->Current(), r.points.back());
        EXPECT_TRUE(r.points.back()->CheckpointActivated.empty());
    }
}

TEST(CheckpointRoute, OnlyTheCurrentCheckpointIsListenedTo) {
    Route r(3);
    // The controller listens to one checkpoint at a time and moves its listener along with the
    // route, which is why the sizes swap after the pass.
    EXPECT_EQ(r.points[0]->CheckpointActivated.size(), 1u);
    EXPECT_TRUE(r.points[1]->CheckpointActivated.empty());
    r.pass(1);  // inactive and unheard: nothing moves
    EXPECT_EQ(r.shown(), "100");
    r.pass(0);
    EXPECT_TRUE(r.points[0]->CheckpointActivated.empty());
    EXPECT_EQ(r.points[1]->CheckpointActivated.size(), 1u);
}

TEST(CheckpointRoute, TruckAndFourMarkersTogetherAdvanceOnce) {
    Route r(3);
    std::vector<engine::BoxCollider*> markers;
    for (const char* tag : {"WFL", "WFR", "WRL", "WRR"})
        markers.push_back(&r.h.object(tag, nullptr, tag).add_component<engine::BoxCollider>());
    // one physics step's worth of entries, before any frame runs
    r.h.trigger_enter(*r.truck, *r.volumes[0]);
    // Five entries hit checkpoint 0 before a frame runs. If each one counted, the route would run
    // on past checkpoint 1, but the Id ends at 1.
    for (auto* m : markers) r.h.trigger_enter(*m, *r.volumes[0]);
    r.h.step();
    EXPECT_EQ(r.controller->Id(), 1);
    EXPECT_EQ(r.shown(), "010");
}

TEST(CheckpointRoute, AnyColliderCounts) {
    Route r(2);
    // Its tag is not "Player", yet the route advances: the checkpoint does not filter by who
    // enters.
    auto& soldier = r.h.object("Soldier", nullptr, "soldiers").add_component<engine::BoxCollider>();
    r.pass(0, &soldier);
    EXPECT_EQ(r.controller->Id(), 1);
}

TEST(CheckpointRoute, SilentCheckpointBlocksTheRoute) {
    Route r(3);
    // With istrue off, entering the checkpoint announces nothing. The route waits there however
    // often it is passed, with checkpoint 1 still shown and the Id at 1.
    r.points[1]->istrue = false;
    r.pass(0);
    for (int i = 0; i < 5; ++i) r.pass(1);
    EXPECT_EQ(r.shown(), "010");
    EXPECT_EQ(r.controller->Id(), 1);
}

TEST(CheckpointRoute, EarlyStopHidesTheCurrentAndKeepsTheId) {
    Route r(3);
    r.pass(0);
    // Stopping early hides the current checkpoint and drops its listener but leaves the Id at 1,
    // so the progress made can still be read.
    r.h->call_method(*r.controller, "delay");
    EXPECT_EQ(r.h.log().count(engine::LogLevel::Info, "invoke called"), 1u);
    EXPECT_EQ(r.shown(), "000");
    EXPECT_EQ(r.controller->Id(), 1);
    // shown again by someone else, it is no longer heard
    r.points[1]->scene_object().set_active(true);
    r.pass(1);
    EXPECT_EQ(r.controller->Id(), 1);
    EXPECT_EQ(r.shown(), "010");
}

TEST(CheckpointRoute, EmptyListLeavesCheckpointsAsTheyAre) {
    Route r(2, false);
    // Emptied before the first frame, so the controller has nothing to hide and both checkpoints
    // stay as they were created.
    r.controller->CheckpointsList.clear();
    r.h.step();
    EXPECT_EQ(r.shown(), "11");
    r.pass(0);  // belongs to no route: announces nothing, harms nothing
    EXPECT_EQ(r.shown(), "11");
    EXPECT_EQ(r.controller->Current(), nullptr);
}

TEST(CheckpointRoute, EmptyEntryIsReportedAndSteppedOver) {
    Route r(2, false);
    // The list becomes checkpoint 0, an empty entry, checkpoint 1. From here the Id counts list
    // entries, not checkpoints: passing the first jumps from 0 over 1 to 2, and passing the last
    // gives 3.
    r.controller->CheckpointsList.insert(r.controller->CheckpointsList.begin() + 1, nullptr);
    r.h.step();
    EXPECT_EQ(r.shown(), "10");
    r.pass(0);
    EXPECT_EQ(r.h.log().count(engine::LogLevel::Error, "CheckpointsList entry 1 is empty"), 1u);
    EXPECT_EQ(r.shown(), "01");
    EXPECT_EQ(r.controller->Id(), 2);
    r.pass(1);
    EXPECT_EQ(r.controller->Id(), 3);
    EXPECT_EQ(r.shown(), "00");
}

TEST(CheckpointRoute, RemovedControllerLeavesNoDanglingListener) {
    Route r(2);
    r.h->destroy(r.controller->scene_object());
    r.h.step();
    // The controller must take its listener off when it is removed, or the next pass would call
    // into an object that no longer exists.
    EXPECT_TRUE(r.points[0]->CheckpointActivated.empty());
    r.pass(0);
    // With nobody listening, the passed checkpoint stays shown and the next one stays hidden.
    EXPECT_EQ(r.shown(), "10");
}

}  // namespace
