// The level-ending operations a checkpoint offers to scene events: their timelines
// against a live level controller, and the errors when the controller is missing.

#include <gtest/gtest.h>

#include "engine/physics/rigid_body.h"
#include "engine/testing/harness.h"
#include "game/level/Game_Controller.h"
#include "game/objectives/Checkpoint.h"
#include "vehicle/ChaseCamera.h"
#include "vehicle/VehicleController.h"

using engine::testing::Harness;
using game::Checkpoint;
using game::Game_Controller;

namespace {

// A small scene holding what the ending operations touch: two vehicles, a chase camera with
// objects three levels deep, a level controller and the checkpoint. The raw pointers refer to
// objects in h's world and are good only until the object in question is destroyed.
struct Level {
    Harness h;
    Game_Controller* gc = nullptr;
    vehicle::VehicleController* player = nullptr;
    vehicle::VehicleController* second = nullptr;
    engine::SceneObject* great_grandchild = nullptr;
    vehicle::ChaseCamera* cam = nullptr;
    Checkpoint* cp = nullptr;

    Level() {
        auto vehicle_on = [&](engine::SceneObject& o) -> vehicle::VehicleController& {
            o.add_component<engine::RigidBody>();
            return o.add_component<vehicle::VehicleController>();
        };
        player = &vehicle_on(h.object("Truck", nullptr, "Player"));
        // The second truck starts inactive and the camera disabled, so a test can see an operation
        // switch them on.
        auto& second_obj = h.inactive_object("SecondTruck");
        second = &vehicle_on(second_obj);
        auto& cam_obj = h.object("ChaseCam");
        cam = &cam_obj.add_component<vehicle::ChaseCamera>();
        cam->set_enabled(false);
        auto& child = h.object("Rig", &cam_obj);
        auto& grandchild = h.object("Arm", &child);
        // The end shot is reached by taking the first child three times: Rig, Arm, EndShot. It
        // must be created before OtherShot to be Arm's first child.
        great_grandchild = &h.inactive_object("EndShot", &grandchild);
        h.object("OtherShot", &grandchild);

        // The level controller without its level start-up: only its result operations run.
        auto& gco = h.object("GameController");
        gc = &gco.add_component<Game_Controller>();
        gc->set_enabled(false);
        gc->Player = player;
        gc->Playersecond = second;
        gc->chasecamera = cam;
        // Set by hand because the controller is disabled. With no instance set, the operations log
        // "no live Game_Controller" and do nothing more.
        h->statics<Game_Controller::Statics>().Instance = gc;

        cp = &h.object("Checkpoint").add_component<Checkpoint>();
    }
};

TEST(CheckpointLevelEnding, GameCompleteSequenceTimeline) {
    Level l;
    l.h.step();
    l.cp->start_sequence("game_complete");
    struct Row {
        float at;
        bool frozen, handbrake, shot, complete;
    };
    // The rows sit on either side of the two moments of change: the freeze, handbrake and end shot
    // at 1 s, and completion at 4 s.
    for (Row r : {Row{0.5f, false, false, false, false}, Row{1.02f, true, true, true, false},
                  Row{3.9f, true, true, true, false}, Row{4.05f, true, true, true, true}}) {
        SCOPED_TRACE(r.at);
        // run_for takes a length, not a point in time. The sequence began after one frame, so
        // subtracting 1/60 s from the clock gives its age: the second row runs 1.02 - 0.5 = 0.52 s
        // more.
        l.h.run_for(r.at - (l.h->clock().time() - 1.0f / 60.0f));
        EXPECT_EQ(l.player->body()->is_kinematic, r.frozen);
        EXPECT_EQ(l.second->body()->is_kinematic, r.frozen);
        EXPECT_EQ(l.player->handbrake_input, r.handbrake ? 1.0f : 0.0f);
        EXPECT_EQ(l.great_grandchild->active_self(), r.shot);
        EXPECT_EQ(l.gc->level_completed(), r.complete);
    }
}

TEST(CheckpointLevelEnding, DelayShowsSecondVehicleAndCompletesAfterTwoSeconds) {
    Level l;
    l.h.step();
    l.h->call_method(*l.cp, "delay");
    // These hold before another frame is stepped, so delay does its showing within the call; just
    // the completion waits.
    EXPECT_TRUE(l.second->scene_object().active_self());
    EXPECT_TRUE(l.cam->enabled());
    EXPECT_TRUE(l.great_grandchild->active_self());
    // 1.95 s and then 0.1 s more put the two checks on either side of the 2 s mark.
    l.h.run_for(1.95f);
    EXPECT_FALSE(l.gc->level_completed());
    l.h.run_for(0.1f);
    EXPECT_TRUE(l.gc->level_completed());
}

TEST(CheckpointLevelEnding, PlayanimDelayOnlyShowsAndEnables) {
    Level l;
    l.h.step();
    l.h->call_method(*l.cp, "playanim_delay");
    EXPECT_TRUE(l.second->scene_object().active_self());
    EXPECT_TRUE(l.cam->enabled());
    // This is where it differs from delay: the end shot stays hidden, and even after 5 s the level
    // is not completed.
    EXPECT_FALSE(l.great_grandchild->active_self());
    l.h.run_for(5);
    EXPECT_FALSE(l.gc->level_completed());
}

TEST(CheckpointLevelEnding, NoLevelControllerIsAnErrorNotACrash) {
    for (const char* op : {"delay", "playanim_delay", "gamecomplete", "game_complete"}) {
        SCOPED_TRACE(op);
        Harness h;
        auto& cp = h.object("Checkpoint").add_component<Checkpoint>();
        h.step();
        h->call_method(cp, op);
        h.run_for(5);
        // One error per operation, even after 5 s: no later step of a sequence or delayed call
        // reports it again.
        EXPECT_EQ(h.log().count(engine::LogLevel::Error, "Checkpoint on 'Checkpoint'"), 1u);
        EXPECT_TRUE(h.log().contains("no live Game_Controller"));
    }
}

TEST(CheckpointLevelEnding, ShallowCameraIsReportedAndTheRestRuns) {
    Level l;
    // Removing Rig takes Arm and EndShot with it, so great_grandchild must not be used in this
    // test. The missing shot is logged, and completion still comes at 2 s.
    l.h->destroy(*l.cam->scene_object().child(0));
    l.h.step();
    l.h->call_method(*l.cp, "delay");
    EXPECT_TRUE(l.h.log().contains("has no first great-grandchild"));
    l.h.run_for(2.05f);
    EXPECT_TRUE(l.gc->level_completed());
}

}  // namespace
