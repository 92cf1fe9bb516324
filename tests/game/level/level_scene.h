/*
 * Gives the level tests a running world with a gameplay scene built by hand, and access to its
 * parts by object name. Constructing LevelScene only registers the types, the scene list and a
 * builder; the objects appear when load() switches to the scene and steps one frame. Tests
 * therefore set the store and the level number first, then load, then drive the controller and the
 * clock. A restart or next runs the same builder again with the kept options, so references taken
 * before it must be fetched anew. Audio is created separately, ahead of load(), and stays alive
 * through the scene changes.
 */
#pragma once
// A small gameplay scene built in code: the level controller with every reference it
// uses, two vehicles, panels, the tutorial pages and a five-child cut scene. It is on a
// scene list ("splash", "mainmenu", "gameplay") so restart, next and home really load.

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/media/audio.h"
#include "engine/media/media.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_manager.h"
#include "engine/testing/harness.h"
#include "engine/ui/ui.h"
#include "game/level/Game_Controller.h"
#include "game/menu/Main_Menu_Controller.h"
#include "game/register.h"
#include "game/shell/Sound_Player.h"
#include "vehicle/ChaseCamera.h"
#include "vehicle/DrivingControls.h"
#include "vehicle/VehicleController.h"

namespace level_scene {

using engine::SceneObject;

// Choices read on every build of the scene, so they also hold after a restart. The with_ makers
// let a test change one of them inside the constructor call.
struct Options {
    /// Entries of the per-level arrays.
    int levels = 25;
    /// Level indexes whose start plays the cut scene.
    std::vector<int> cut_scene_levels;
    /// Runs at the end of every build of the gameplay scene (changes to the scene).
    std::function<void(engine::World&)> extra;

    static Options with_levels(int n) {
        Options o;
        o.levels = n;
        return o;
    }
    static Options with_cut_scene(std::vector<int> levels) {
        Options o;
        o.cut_scene_levels = std::move(levels);
        return o;
    }
    static Options with_extra(std::function<void(engine::World&)> f) {
        Options o;
        o.extra = std::move(f);
        return o;
    }
};

// The position of "gameplay" in the build list set by LevelScene's constructor; the two must
// change together.
inline constexpr int kGameplay = 2;

// The scene builder holds a pointer to this object, so it must stay where it was constructed for
// as long as its world can load scenes.
class LevelScene {
public:
    // The options are moved into opt before the builder is set, because the builder reads them at
    // each load and not now.
    explicit LevelScene(Options o = {}, engine::testing::HarnessOptions ho = {}) : h(ho), opt(std::move(o)) {
        game::register_types();  // log lines name behaviours by their scene-file names
        engine::World& w = h.world();
        w.scenes().set_build_list({"splash", "mainmenu", "gameplay"});
        w.scenes().set_builder("gameplay", [this](engine::World& wr) { build(wr); });
    }

    engine::testing::Harness h;
    Options opt;

    engine::World& w() { return h.world(); }
    engine::Store& store() { return w().store(); }
    // A reference into the world's state, so a test can assign to it; the value survives scene
    // loads.
    int& levelNo() { return game::Main_Menu_Controller::levelNo(w()); }

    /// Loads the gameplay scene now and runs its first frame (the level start).
    void load() {
        w().scenes().switch_now(kGameplay);
        h.step();
    }

    // The search includes inactive objects, which the hidden panels, levels and vehicles need.
    SceneObject& obj(const std::string& name) {
        SceneObject* o = w().find_object(name, true);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    // Takes the parents into account: Cut0 counts as hidden once StartScene is off. Use
    // active_self() on the object to read its own flag.
    bool active(const std::string& name) { return obj(name).active_in_hierarchy(); }
    // Looked up on each call, so after a restart it gives the new scene's controller.
    game::Game_Controller& gc() { return *w().find_first<game::Game_Controller>(true); }
    std::string text(const std::string& name) { return obj(name).get_component<engine::Text>()->text; }
    engine::RigidBody& body(const std::string& vehicle) { return *obj(vehicle).get_component<engine::RigidBody>(); }
    vehicle::VehicleController& car(const std::string& vehicle) {
        return *obj(vehicle).get_component<vehicle::VehicleController>();
    }
    engine::Camera& camera() { return *obj("ChaseCamera").get_component_in_children<engine::Camera>(true); }
    engine::ClipPlayer& zoom_demo() { return *obj("ChaseCamera").get_component_in_children<engine::ClipPlayer>(true); }
    vehicle::DrivingControls& controls() { return *obj("Controls").get_component<vehicle::DrivingControls>(); }
    engine::Animator& cut_animator(int child) { return *obj("Cut" + std::to_string(child)).get_component<engine::Animator>(); }
    int frame() const { return static_cast<int>(const_cast<LevelScene*>(this)->h.world().clock().frame_count()); }

private:
    SceneObject& make(engine::World& wr, const std::string& name, bool active = true, SceneObject* parent = nullptr) {
        SceneObject& o = wr.create_object(name, parent);
        o.set_active(active);
        return o;
    }
    engine::Ref<engine::Text> label(engine::World& wr, const std::string& name) {
        return &make(wr, name).add_component<engine::Text>();
    }
    // Vehicles start hidden, and the level start decides which of them to show. Both carry the
    // same tag, so tests tell them apart by name.
    vehicle::VehicleController& vehicle_object(engine::World& wr, const std::string& name) {
        SceneObject& v = make(wr, name, false);
        v.tag = "Player";
        v.add_component<engine::RigidBody>();
        return v.add_component<vehicle::VehicleController>();
    }

    // The controller is added first and its references are filled one after another, so its level
    // start must not run until this returns; load() brings it with the step that follows.
    void build(engine::World& wr) {
        SceneObject& ctl = make(wr, "Controller");
        auto& gc = ctl.add_component<game::Game_Controller>();

        SceneObject& canvas = make(wr, "Canvas");
        gc.canGroup = &canvas.add_component<engine::Canvas>();
        make(wr, "Controls", true, &canvas).add_component<vehicle::DrivingControls>();

        gc.help = &make(wr, "help", false);
        for (int i = 0; i < opt.levels; ++i) gc.level_Description.push_back("Level text " + std::to_string(i));
        gc.level_text = label(wr, "level_text");
        gc.LevelInfopanel = &make(wr, "LevelInfopanel");
        for (int i = 0; i < opt.levels; ++i) {
            gc.Levels.push_back(&make(wr, "Level" + std::to_string(i), false));
            SceneObject& sp = make(wr, "Start" + std::to_string(i));
            // Each level gets its own pose, so a wrong index is noticed: level 3 starts at x = 30,
            // turned by 30 degrees.
            sp.transform().set_position({float(i) * 10.0f, 1.0f, 5.0f});
            sp.transform().set_euler_angles({0, float(i) * 10.0f, 0});
            gc.StartPosition.push_back(&sp);
            // Level 1 has a fractional limit to show how the countdown rounds. The others get 60
            // plus their index, such as 74 for level 14, so the text tells which entry was used.
            gc.Level_timer.push_back(i == 1 ? 90.5f : 60.0f + float(i));
        }
        SceneObject& chase = make(wr, "ChaseCamera");
        gc.chasecamera = &chase.add_component<vehicle::ChaseCamera>();
        SceneObject& cam = make(wr, "Camera", true, &chase);
        // Differs from the 60 that the controller sets, so a reset can be told from an untouched
        // camera.
        cam.add_component<engine::Camera>().field_of_view = 45.0f;
        // Off from the start, so a test can see the tutorial's pinch page switch it on and off.
        cam.add_component<engine::ClipPlayer>().enabled = false;

        gc.adLoading = &make(wr, "adLoading", false);
        gc.Game_Paused_Panel = &make(wr, "PausePanel", false);
        gc.Game_Failed_Panel = &make(wr, "FailPanel", false);
        gc.Game_Complete_Panel = &make(wr, "CompletePanel", false);
        gc.Loading_Screen = &make(wr, "LoadingScreen", false);
        gc.nextbutton = &make(wr, "nextbutton");
        gc.TCash = label(wr, "TCash");
        gc.Player = &vehicle_object(wr, "Player");
        gc.Playersecond = &vehicle_object(wr, "Playersecond");
        gc.levelssssnosss = label(wr, "levelno");
        // The order matters: index 0 is the button shown at first and index 1 the hidden one.
        gc.fxfbuttons = {&make(wr, "fxf0"), &make(wr, "fxf1", false)};
        gc.TimerText = label(wr, "TimerText");
        gc.Woods = &make(wr, "Woods", false);
        gc.boxes = &make(wr, "boxes", false);
        gc.blackpanel = &make(wr, "blackpanel", false);
        // The pages are children of this root, so hiding the root hides them without changing
        // their own flags.
        SceneObject& tut = make(wr, "_tutorial");
        gc._tutorial = &tut;
        gc._rotate = &make(wr, "_rotate", true, &tut);
        gc.pinch = &make(wr, "pinch", false, &tut);
        SceneObject& cut = make(wr, "StartScene");
        gc.StartScene = &cut;
        // The animators are built disabled, so an enabled one shows that the cut scene's timeline
        // has reached it.
        for (int i = 0; i < 5; ++i) make(wr, "Cut" + std::to_string(i), true, &cut).add_component<engine::Animator>().enabled = false;
        gc.skipbtn = &make(wr, "skipbtn");
        for (int i = 0; i < 3; ++i) gc.StartSceneObj.push_back(&make(wr, "StartSceneObj" + std::to_string(i), false));
        gc.cutSceneLevels = opt.cut_scene_levels;
        gc.FailReason = label(wr, "FailReason");
        // Runs last, so a test can change or clear what was set above, still ahead of the level
        // start.
        if (opt.extra) opt.extra(wr);
    }
};

/// An audio director kept across scenes, with one effects source and a music source;
/// counts what the level controller asked it to play.
struct Audio {
    game::Sound_Player* sp = nullptr;
    engine::AudioSource* effects = nullptr;
    engine::ClipRef click, fail, complete;

    explicit Audio(engine::World& w) {
        // The batch holds the components back until end_batch, so Sound_Player wakes with its
        // clips and both sources in place.
        w.begin_batch();
        SceneObject& o = w.create_object("Audio");
        effects = &o.add_component<engine::AudioSource>();
        SceneObject& m = w.create_object("Music", &o);
        auto& music = m.add_component<engine::AudioSource>();
        sp = &o.add_component<game::Sound_Player>();
        auto clip = [](const char* n) {
            auto c = std::make_shared<engine::AudioClip>();
            c->name = n;
            return c;
        };
        // The clips handed to the director are kept here as well, so tests can ask for them by
        // identity.
        click = sp->Sound = clip("click");
        fail = sp->Levelfail_Sound = clip("fail");
        complete = clip("complete");
        sp->LevelComplete_Sound = {complete};
        sp->G_Sound = clip("music");
        sp->audios2 = &music;
        // Without this the first scene load would remove the director along with the old scene's
        // objects.
        w.keep_across_scenes(o);
        w.end_batch();
    }
    // Compares clip pointers and not names. It counts the source's pending one-shots, so a sound
    // started with play is not included.
    int one_shots(const engine::ClipRef& c) const {
        int n = 0;
        for (auto& s : effects->pending_one_shots()) n += s.clip == c;
        return n;
    }
};

}  // namespace level_scene
