#pragma once
// The level controller of the gameplay scene: turns the level chosen in the menu into a
// running level and carries it from start to result (pause, fail, complete with reward
// and unlocks, restart, next level, home).
//
// One level run is one load of the gameplay scene. Its first result stands: once the
// level is complete a failure report changes nothing, and once it has failed a
// completion report writes nothing. Completion pays and writes the progress once.

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace vehicle {
class VehicleController;
class ChaseCamera;
class DrivingControls;
}  // namespace vehicle

namespace game {

class Game_Controller : public engine::Behaviour {
public:
    /// Application-lifetime values of the class.
    struct Statics {
        /// Driving-control scheme last chosen with `controlchange`: 0 touch, 2 wheel.
        int controller = 0;
        /// The live level controller of the gameplay scene.
        engine::Ref<Game_Controller> Instance;
    };

    /// The live level controller, or null when no gameplay scene runs.
    static Game_Controller* Instance(engine::World& world);
    /// Driving-control scheme chosen last (survives scene loads).
    static int& controller(engine::World& world);

    engine::Ref<engine::Canvas> canGroup;
    engine::Ref<engine::SceneObject> help;
    std::vector<std::string> level_Description;
    engine::Ref<engine::Text> level_text;
    engine::Ref<engine::SceneObject> LevelInfopanel;
    std::vector<engine::Ref<engine::SceneObject>> Levels;
    std::vector<engine::Ref<engine::SceneObject>> StartPosition;
    engine::Ref<vehicle::ChaseCamera> chasecamera;
    engine::Ref<engine::SceneObject> adLoading;
    engine::Ref<engine::SceneObject> Game_Paused_Panel;
    engine::Ref<engine::SceneObject> Game_Failed_Panel;
    engine::Ref<engine::SceneObject> Game_Complete_Panel;
    engine::Ref<engine::SceneObject> Loading_Screen;
    engine::Ref<engine::SceneObject> nextbutton;
    engine::Ref<engine::Text> TCash;
    engine::Ref<vehicle::VehicleController> Player;
    engine::Ref<vehicle::VehicleController> Playersecond;
    /// Level index: the selected level, plus 10 in mission 1.
    int Level = 0;
    engine::Ref<engine::Text> levelssssnosss;
    std::vector<engine::Ref<engine::SceneObject>> fxfbuttons;
    /// Play-once guard of the result sound.
    int counter = 0;
    /// The countdown runs.
    bool Timerbool = false;
    /// Seconds left on the countdown.
    float targetTime = 60.0f;
    engine::Ref<engine::Text> TimerText;
    std::vector<float> Level_timer;
    engine::Ref<engine::SceneObject> Woods;
    engine::Ref<engine::SceneObject> boxes;
    engine::Ref<engine::SceneObject> blackpanel;
    engine::Ref<engine::SceneObject> _rotate;
    engine::Ref<engine::SceneObject> pinch;
    engine::Ref<engine::SceneObject> _tutorial;
    engine::Ref<engine::SceneObject> StartScene;
    engine::Ref<engine::SceneObject> skipbtn;
    std::vector<engine::Ref<engine::SceneObject>> StartSceneObj;
    /// Level indexes whose start plays the cut scene (with `skipbtn` shown).
    std::vector<int> cutSceneLevels;
    /// Says on the fail panel why the level was lost (optional).
    engine::Ref<engine::Text> FailReason;

    static void describe(engine::Schema<Game_Controller>& s);

    void start() override;
    void update() override;
    void on_destroy() override;

    // Called by the objectives and the soldiers.
    void Game_Failed();
    /// `Game_Failed`, saying why on the fail panel. The first reason of a run stands.
    void Game_Failed_because(const std::string& why);
    void Game_Complete();
    /// Shows the cargo being loaded: a black panel for 2 s and the level's cargo.
    void WoodActive();
    /// Has no effect; the goals call it.
    void walkers();
    /// Releases a frozen `Player` (its body back to dynamic).
    void calltoplayer();
    /// Reports completion 1 s from now.
    void Gameplay_C_Fader();
    /// Run by the delayed call "Woods_Complete": hides the black panel.
    void Woods_Complete();

    // Buttons of the gameplay screen.
    void Game_Paused();
    void Resume();
    void Restart();
    void Home();
    void Next();
    void okbtn();
    void FOurbyFour();
    void controlchange();
    void ResetCamera();
    void Tutorial();
    void Game_Skip();

    engine::Sequence CutScene();
    engine::Sequence MyTutorial();

    /// The level has been completed in this run (its first result).
    bool level_completed() const { return result_ == Result::Complete; }
    /// The level has failed in this run (its first result).
    bool level_failed() const { return result_ == Result::Failed; }

private:
    enum class Result { None, Failed, Complete };

    void ShowPausePanel();
    void ShowFailPanel();
    void ShowCompletePanel();
    void DelayForLoad();
    void DelayHome();
    void timerEnded();

    /// Woods and boxes follow the truck the level drives (the second one when only it is out).
    void cargo_on_driven_truck();
    void activate_level_vehicle(int level_no);
    void show_level_info();
    vehicle::DrivingControls* driving_controls() const;
    void show_result_banners();
    /// The click of the gameplay buttons.
    void click();
    void set_camera_fov(float degrees);
    /// One tutorial page turn; true when it was the first page's.
    bool tutorial_step();
    engine::SceneObject* cut_child(int i);
    void enable_cut_animator(int i);
    void set_cut_child_active(int i, bool on);
    void show_level_objects();
    /// Vehicles stand held while the briefing is up, until its OK starts the clock.
    void hold_vehicles_until_start();

    bool checkCF = true;

    Result result_ = Result::None;
    bool complete_panel_shown_ = false;
    bool started_ = false;  // the briefing's OK was pressed
    bool vehicles_held_ = false;
};

}  // namespace game
