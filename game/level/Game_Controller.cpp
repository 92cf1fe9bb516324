/*
 * Runs one play of a level, from set-up through briefing, countdown and result to the load of the
 * next scene. start fills the texts, shows the level and its vehicle, and begins the tutorial or
 * the briefing; okbtn then starts the countdown that update carries on. The first of Game_Failed
 * and Game_Complete to arrive fixes result_, and the other is refused from then on. Panels and
 * scene loads follow through delayed calls by method name, which run on game time, so the clock
 * has to be running for them to come due.
 */
#include "game/level/Game_Controller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/media/media.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_manager.h"
#include "game/level/LevelSupport.h"
#include "game/menu/Main_Menu_Controller.h"
#include "game/shell/AdsManager.h"
#include "game/shell/Keys.h"
#include "game/shell/Sound_Player.h"
#include "vehicle/ChaseCamera.h"
#include "vehicle/DrivingControls.h"
#include "vehicle/VehicleController.h"

namespace game {

namespace {

// Seconds of game time between the adLoading overlay and the panel that replaces it; the pause
// panel uses the same delay.
constexpr float kResultPanelDelay = 2.0f;
constexpr float kLoadDelay = 3.0f;
// Level numbers start at 0, so this is the fifteenth level.
constexpr int kLastLevel = 14;
// Multiplied by the level number plus one: level 0 pays 290, level 14 pays 15 * 290 = 4350.
constexpr int kRewardPerLevel = 290;

}  // namespace

// Null while no controller has started and after the registered one is destroyed, so callers must
// test it.
Game_Controller* Game_Controller::Instance(engine::World& world) {
    return world.statics<Statics>().Instance.get();
}

// Returns a reference into the world's statics: controlchange writes the new scheme through it,
// and start reads it back in the next scene.
int& Game_Controller::controller(engine::World& world) { return world.statics<Statics>().controller; }

void Game_Controller::describe(engine::Schema<Game_Controller>& s) {
    s.field("canGroup", &Game_Controller::canGroup)
        .field("help", &Game_Controller::help)
        .field("level_Description", &Game_Controller::level_Description)
        .field("level_text", &Game_Controller::level_text)
        .field("LevelInfopanel", &Game_Controller::LevelInfopanel)
        .field("Levels", &Game_Controller::Levels)
        .field("StartPosition", &Game_Controller::StartPosition)
        .field("chasecamera", &Game_Controller::chasecamera)
        .field("adLoading", &Game_Controller::adLoading)
        .field("Game_Paused_Panel", &Game_Controller::Game_Paused_Panel)
        .field("Game_Failed_Panel", &Game_Controller::Game_Failed_Panel)
        .field("Game_Complete_Panel", &Game_Controller::Game_Complete_Panel)
        .field("Loading_Screen", &Game_Controller::Loading_Screen)
        .field("nextbutton", &Game_Controller::nextbutton)
        .field("TCash", &Game_Controller::TCash)
        .field("Player", &Game_Controller::Player)
        .field("Playersecond", &Game_Controller::Playersecond)
        .field("Level", &Game_Controller::Level)
        .field("levelssssnosss", &Game_Controller::levelssssnosss)
        .field("fxfbuttons", &Game_Controller::fxfbuttons)
        .field("counter", &Game_Controller::counter)
        .field("Timerbool", &Game_Controller::Timerbool)
        .field("targetTime", &Game_Controller::targetTime)
        .field("TimerText", &Game_Controller::TimerText)
        .field("Level_timer", &Game_Controller::Level_timer)
        .field("Woods", &Game_Controller::Woods)
        .field("boxes", &Game_Controller::boxes)
        .field("blackpanel", &Game_Controller::blackpanel)
        .field("_rotate", &Game_Controller::_rotate)
        .field("pinch", &Game_Controller::pinch)
        .field("_tutorial", &Game_Controller::_tutorial)
        .field("StartScene", &Game_Controller::StartScene)
        .field("skipbtn", &Game_Controller::skipbtn)
        .field("StartSceneObj", &Game_Controller::StartSceneObj)
        .field("cutSceneLevels", &Game_Controller::cutSceneLevels)
        .field("FailReason", &Game_Controller::FailReason);
    // The delayed calls and start_sequence below find their targets by these strings. Renaming an
    // entry means changing each invoke or start_sequence that uses the name.
    s.method("Game_Failed", &Game_Controller::Game_Failed)
        .method("Game_Complete", &Game_Controller::Game_Complete)
        .method("WoodActive", &Game_Controller::WoodActive)
        .method("walkers", &Game_Controller::walkers)
        .method("calltoplayer", &Game_Controller::calltoplayer)
        .method("Gameplay_C_Fader", &Game_Controller::Gameplay_C_Fader)
        .method("Woods_Complete", &Game_Controller::Woods_Complete)
        .method("Game_Paused", &Game_Controller::Game_Paused)
        .method("Resume", &Game_Controller::Resume)
        .method("Restart", &Game_Controller::Restart)
        .method("Home", &Game_Controller::Home)
        .method("Next", &Game_Controller::Next)
        .method("okbtn", &Game_Controller::okbtn)
        .method("FOurbyFour", &Game_Controller::FOurbyFour)
        .method("controlchange", &Game_Controller::controlchange)
        .method("ResetCamera", &Game_Controller::ResetCamera)
        .method("Tutorial", &Game_Controller::Tutorial)
        .method("Game_Skip", &Game_Controller::Game_Skip)
        .method("ShowPausePanel", &Game_Controller::ShowPausePanel)
        .method("ShowFailPanel", &Game_Controller::ShowFailPanel)
        .method("ShowCompletePanel", &Game_Controller::ShowCompletePanel)
        .method("DelayForLoad", &Game_Controller::DelayForLoad)
        .method("DelayHome", &Game_Controller::DelayHome)
        .method("timerEnded", &Game_Controller::timerEnded)
        .sequence("CutScene", &Game_Controller::CutScene)
        .sequence("MyTutorial", &Game_Controller::MyTutorial);
}

// ---- level start -----------------------------------------------------------------

void Game_Controller::start() {
    engine::World& w = *world();
    // The tutorial, the cut scene and the delayed calls all wait on game time, which stands still
    // at scale 0.
    w.clock().time_scale = 1.0f;
    set_active(*this, LevelInfopanel, false, "LevelInfopanel");
    counter = 0;
    checkCF = true;

    auto& inst = w.statics<Statics>().Instance;
    // A controller that is already registered keeps its place; on_destroy relies on this and
    // clears the entry only for its owner.
    if (!inst) inst = this;

    const int N = Main_Menu_Controller::levelNo(w);
    // Two level numbers are in use from here on. Level indexes this controller's lists and is
    // shifted by 10 when the stored Current_M is 1, so N = 3 becomes Level 13; N itself picks the
    // vehicle and the reward.
    Level = N + (w.store().get_int(keys::Current_M, 0) == 1 ? 10 : 0);

    // Time limit and description.
    const bool has_limit = Level >= 0 && static_cast<size_t>(Level) < Level_timer.size();
    // Level is tested for being negative before the cast, and both tests must precede the read.
    // The text shows the limit as stored, while update later writes whole seconds.
    if (has_limit) {
        targetTime = Level_timer[static_cast<size_t>(Level)];
        if (TimerText) TimerText->text = shortest_text(targetTime);
        else report_missing(*this, "TimerText");
    } else {
        report_error(*this, "index " + std::to_string(Level) + " is outside 'Level_timer' (" +
                                std::to_string(Level_timer.size()) + " entries)");
        // No limit known for this level: the countdown will not run.
        targetTime = 0;
    }
    if (Level >= 0 && static_cast<size_t>(Level) < level_Description.size()) {
        if (level_text) level_text->text = level_Description[static_cast<size_t>(Level)];
        else report_missing(*this, "level_text");
    } else {
        report_error(*this, "index " + std::to_string(Level) + " is outside 'level_Description' (" +
                                std::to_string(level_Description.size()) + " entries)");
    }

    set_entry_active(*this, Levels, Level, true, "Levels");
    for (int i = 0; i < 3; ++i) set_entry_active(*this, StartSceneObj, i, true, "StartSceneObj");

    // Moves only Player to the level's start pose; start does not place Playersecond. Without a
    // pose entry Player stays where it is.
    if (Player) {
        if (engine::SceneObject* start_pose = entry(*this, StartPosition, Level, "StartPosition")) {
            engine::Transform& t = Player->scene_object().transform();
            t.set_position(start_pose->transform().position());
            t.set_rotation(start_pose->transform().rotation());
        }
    }

    if (Sound_Player* sp = Sound_Player::Instance(w)) {
        sp->Game_Play();
        sp->MainMenustop();
    }

    if (levelssssnosss) levelssssnosss->text = std::to_string(Level + 1);
    else report_missing(*this, "levelssssnosss");

    // Takes N rather than Level, because its ranges are written for the number without the shift
    // of 10.
    activate_level_vehicle(N);

    // With the tutorial done before, the briefing opens at once. Otherwise MyTutorial runs to its
    // first wait here, and the briefing opens when tutorial_step finishes the last step.
    if (w.store().get_int(keys::T_Once, 0) == 1) {
        set_active(*this, _tutorial, false, "_tutorial");
        show_level_info();
    } else {
        start_sequence("MyTutorial");
    }

    AdsManager& ads = AdsManager::Instance(w);
    ads.HideAdmobBanner_BottomLeft();
    ads.HideAdmobBanner_BottomRight();

    // The scheme chosen last stays in use across loads.
    if (vehicle::DrivingControls* dc = driving_controls()) dc->set_control_scheme(controller(w));

    // The list holds Level values, shifted by 10 where that applies. A level outside it turns both
    // objects off without a report, since it can do without them.
    if (std::find(cutSceneLevels.begin(), cutSceneLevels.end(), Level) != cutSceneLevels.end()) {
        set_active(*this, StartScene, true, "StartScene");
        set_active(*this, skipbtn, true, "skipbtn");
        start_sequence("CutScene");
    } else {
        if (StartScene) StartScene->set_active(false);
        if (skipbtn) skipbtn->set_active(false);
    }
}

// Only switches vehicles on; it hides none. Levels 1 and 8 show Playersecond, and levels 0, 2 to
// 5, 7 and 9 to 14 show Player. Level 6 depends on the stored Current_L, which is why Restart
// writes that value back before it reloads.
void Game_Controller::activate_level_vehicle(int N) {
    engine::World& w = *world();
    auto show = [this](const engine::Ref<vehicle::VehicleController>& v, const char* field) {
        if (v) v->scene_object().set_active(true);
        else report_missing(*this, field);
    };
    // Each test stands on its own; level 6 alone is decided on the stored level.
    if (N == 0) show(Player, "Player");
    if (N == 1) show(Playersecond, "Playersecond");
    if (N >= 2 && N <= 5) show(Player, "Player");
    if (w.store().get_int(keys::Current_L, 0) == 6) show(Playersecond, "Playersecond");
    if (N == 7) show(Player, "Player");
    if (N == 8) show(Playersecond, "Playersecond");
    if (N >= 9 && N <= 14) show(Player, "Player");
    // Has to come last, as it looks at which vehicles are active by now.
    cargo_on_driven_truck();
}

void Game_Controller::cargo_on_driven_truck() {
    // The scene points Woods and boxes at the first truck; a level that drives the second
    // shows the cargo on that one instead (its own pieces of the same names).
    auto out = [](const engine::Ref<vehicle::VehicleController>& v) {
        return v && v->scene_object().active_in_hierarchy();
    };
    // With Player out, or with neither vehicle out, the references stay as the scene set them.
    if (out(Player) || !out(Playersecond)) return;
    engine::SceneObject& second = Playersecond->scene_object();
    // Goes over pointers to the two members, so the assignment below changes Woods and boxes
    // themselves and WoodActive later shows the right piece.
    for (engine::Ref<engine::SceneObject>* cargo : {&Woods, &boxes}) {
        engine::SceneObject* piece = cargo->get();
        // A piece directly under the second truck is already the right one. If that truck has no
        // child of the same name, the old reference stays.
        if (!piece || piece->parent() == &second) continue;
        if (engine::SceneObject* own = second.find_child(piece->name)) *cargo = own;
    }
}

void Game_Controller::show_level_info() { set_active(*this, LevelInfopanel, true, "LevelInfopanel"); }

// Returns null when canGroup is unset or has no such component below it, so callers must test the
// result.
vehicle::DrivingControls* Game_Controller::driving_controls() const {
    if (!canGroup) return nullptr;
    return canGroup->scene_object().get_component_in_children<vehicle::DrivingControls>(true);
}

// ---- the countdown ---------------------------------------------------------------

void Game_Controller::update() {
    // Comes before the Timerbool test because vehicles must be held and let go while the countdown
    // is off too.
    hold_vehicles_until_start();
    if (!Timerbool) return;
    // A result ends the countdown, so time cannot run out on a level that is already decided.
    if (result_ != Result::None) {
        Timerbool = false;
        return;
    }
    // Stops at exactly 0, so the text cannot show a negative number.
    targetTime = std::max(0.0f, targetTime - delta_time());
    // Rounds up: 59.3 seconds show as 60 and 0.2 as 1, so 0 appears only in the frame in which
    // time runs out.
    if (TimerText) TimerText->text = std::to_string(static_cast<int>(std::ceil(targetTime)));
    if (targetTime <= 0.0f) timerEnded();
}

// Ends the briefing and hands control to the player. An active skipbtn serves as the sign of a
// running cut scene, since show_level_objects turns it off when the scene ends or is skipped.
void Game_Controller::okbtn() {
    set_active(*this, LevelInfopanel, false, "LevelInfopanel");
    // Driving starts now; a cut scene still running would keep the view off the vehicle.
    if (skipbtn && skipbtn->active_self()) Game_Skip();
    // From now on the vehicles are not held again, even if show_level_info opens the panel a
    // second time. The call that follows releases them at once instead of at the next update.
    started_ = true;
    hold_vehicles_until_start();
    // A level without a time limit has no countdown.
    Timerbool = targetTime > 0.0f;
}

// Held while the briefing is up: the tutorial before it asks the player to try the
// pedals, and without a briefing panel there is no OK to wait for.
void Game_Controller::hold_vehicles_until_start() {
    // All four conditions must hold, so pressing OK, closing the panel or getting a result each
    // lets the vehicles go.
    const bool hold = !started_ && LevelInfopanel && LevelInfopanel->active_in_hierarchy() && result_ == Result::None;
    // update asks this repeatedly, but the vehicles are visited only when the answer changes.
    if (hold == vehicles_held_) return;
    vehicles_held_ = hold;
    for (vehicle::VehicleController* vc : world()->live<vehicle::VehicleController>(true)) vc->held = hold;
}

// Goes through Game_Failed_because so that the reason is in place before the failure is recorded.
void Game_Controller::timerEnded() {
    Timerbool = false;
    Game_Failed_because("Time ran out");
}

// ---- results ---------------------------------------------------------------------

void Game_Controller::Game_Failed() {
    engine::World& w = *world();
    // A finished level cannot be lost afterwards, for instance by a collision or timer that
    // reports late. A repeated failure does pass this test.
    if (result_ == Result::Complete) {
        w.log().info("Game_Failed after completion: the level stays complete");
        return;
    }
    result_ = Result::Failed;
    Timerbool = false;
    // counter starts at 0 and is shared with Game_Complete, so one run plays one result sound
    // however often a result is reported.
    if (counter < 1) {
        if (Sound_Player* sp = Sound_Player::Instance(w)) sp->Level_Fail_Play();
        counter += 1;
    }
    set_active(*this, adLoading, true, "adLoading");
    invoke("ShowFailPanel", kResultPanelDelay);
    AdsManager& ads = AdsManager::Instance(w);
    ads.HideAdmobBanner_TopLeft();
    ads.HideAdmobBanner_TopRight();
}

void Game_Controller::Game_Failed_because(const std::string& why) {
    // The text must be written before Game_Failed sets result_. Later failures then find a result
    // and leave the first reason standing.
    if (result_ == Result::None && FailReason) FailReason->text = why;
    Game_Failed();
}

void Game_Controller::Game_Complete() {
    engine::World& w = *world();
    // The counterpart of the test in Game_Failed: a failed run is not paid or counted as complete,
    // even when Gameplay_C_Fader asked for completion before the failure.
    if (result_ == Result::Failed) {
        w.log().info("Game_Complete after failure: the level stays failed");
        return;
    }
    // Has to be read before the next line overwrites result_; it separates the paying call from
    // repeated ones.
    const bool first = result_ == Result::None;
    result_ = Result::Complete;
    Timerbool = false;

    if (counter < 1) {
        if (Sound_Player* sp = Sound_Player::Instance(w)) sp->Level_Complete_Play();
        counter += 1;
    }

    const int N = Main_Menu_Controller::levelNo(w);
    // Finishing level 4 gives 5 * 290 = 1450.
    const int reward = (N + 1) * kRewardPerLevel;
    if (TCash) TCash->text = std::to_string(reward);
    else report_missing(*this, "TCash");
    if (N == kLastLevel) set_active(*this, nextbutton, false, "nextbutton");

    // One run pays once.
    if (first) {
        engine::Store& st = w.store();
        const int M = st.get_int(keys::Current_M, 0);
        const int current = st.get_int(keys::Current_L, 0);
        // Decided on the stored level, not on N. Up to 12, the mission's own level count may rise;
        // above that, the Missions entry is set to M + 1 while M is 0 or 1.
        if (current <= 12) {
            const std::string key = keys::levels_of_mission(M);
            // Replaying an early level never takes unlocked levels away.
            if (N + 1 > st.get_int(key, 0)) st.set_int(key, N + 1);
        } else if (M <= 1) {
            st.set_int(keys::Missions, M + 1);
        }
        // Added in 64 bits so the sum cannot overflow, then capped: 2147483600 + 290 is stored as
        // 2147483647.
        const int64_t total = static_cast<int64_t>(st.get_int(keys::TotalEarning, 0)) + reward;
        st.set_int(keys::TotalEarning, static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
        if (N >= 0 && N <= 13) st.set_int(keys::lv(N), 1);
        // The stored level moves on here while levelNo stays until Next raises it. After level 5
        // both end up at 6, the stored value that activate_level_vehicle looks for.
        st.set_int(keys::Current_L, N + 1);
    }

    // Once the panel is up nothing would take the overlay away again.
    if (!complete_panel_shown_) set_active(*this, adLoading, true, "adLoading");
    // Lets one run request the panel once. A repeated completion still reaches this point, and
    // each further request would run as a call of its own.
    if (checkCF) {
        checkCF = false;
        invoke("ShowCompletePanel", kResultPanelDelay);
    }
    AdsManager& ads = AdsManager::Instance(w);
    ads.HideAdmobBanner_TopLeft();
    ads.HideAdmobBanner_TopRight();
}

// Shared by the fail, complete and pause panels, which call it after the overlay has been taken
// away.
void Game_Controller::show_result_banners() {
    AdsManager& ads = AdsManager::Instance(*world());
    ads.ShowBanner_TopLeft();
    ads.ShowBanner_TopRight();
    ads.ShowBanner_BottomLeft();
    ads.ShowAdmobInterstitial();
}

void Game_Controller::ShowFailPanel() {
    set_active(*this, adLoading, false, "adLoading");
    set_active(*this, Game_Failed_Panel, true, "Game_Failed_Panel");
    show_result_banners();
}

void Game_Controller::ShowCompletePanel() {
    set_active(*this, adLoading, false, "adLoading");
    set_active(*this, Game_Complete_Panel, true, "Game_Complete_Panel");
    // Read by Game_Complete: a later call must not bring up the overlay, because checkCF lets no
    // second panel call follow to remove it.
    complete_panel_shown_ = true;
    show_result_banners();
}

// ---- pause -----------------------------------------------------------------------

void Game_Controller::click() {
    if (Sound_Player* sp = Sound_Player::Instance(*world())) sp->Play_Sound();
}

// Does not stop the clock itself. The panel call is due in game time, so play goes on for two more
// seconds and ShowPausePanel stops it.
void Game_Controller::Game_Paused() {
    click();
    set_active(*this, adLoading, true, "adLoading");
    invoke("ShowPausePanel", kResultPanelDelay);
    AdsManager& ads = AdsManager::Instance(*world());
    ads.HideAdmobBanner_TopLeft();
    ads.HideAdmobBanner_TopRight();
}

void Game_Controller::ShowPausePanel() {
    set_active(*this, adLoading, false, "adLoading");
    set_active(*this, Game_Paused_Panel, true, "Game_Paused_Panel");
    show_result_banners();
    // Scale 0 also freezes delayed calls and sequence waits, so whatever leaves this panel must
    // set the scale back first.
    world()->clock().time_scale = 0.0f;
}

void Game_Controller::Resume() {
    click();
    // Delayed calls and waits that were pending at the pause go on with the time they had left.
    world()->clock().time_scale = 1.0f;
    set_active(*this, Game_Paused_Panel, false, "Game_Paused_Panel");
    AdsManager::Instance(*world()).HideAdmobBanner_BottomLeft();
}

// ---- leaving ---------------------------------------------------------------------

void Game_Controller::Restart() {
    engine::World& w = *world();
    w.log().info(shortest_text(w.clock().time_scale));
    // Restart can come from the pause panel. At scale 0 the delayed load requested below would not
    // come due.
    w.clock().time_scale = 1.0f;
    w.log().info(shortest_text(w.clock().time_scale));
    // The reloaded level's set-up reads the stored level: make it the one replayed.
    w.store().set_int(keys::Current_L, Main_Menu_Controller::levelNo(w));
    set_active(*this, Loading_Screen, true, "Loading_Screen");
    invoke("DelayForLoad", kLoadDelay);
    click();
    AdsManager::Instance(w).ShowBanner_BottomRight();
}

// Serves both Restart and Next by loading the active scene again. Which level appears depends on
// levelNo, which start reads afresh.
void Game_Controller::DelayForLoad() {
    engine::World& w = *world();
    w.log().info("After Delay" + shortest_text(w.clock().time_scale));
    w.scenes().load_scene(w.active_scene_index());
}

void Game_Controller::Next() {
    engine::World& w = *world();
    w.clock().time_scale = 1.0f;
    set_active(*this, Loading_Screen, true, "Loading_Screen");
    // A reference, so the increment changes the shared level number that start reads after the
    // reload.
    int& level_no = Main_Menu_Controller::levelNo(w);
    if (level_no < kLastLevel) {
        level_no += 1;
        invoke("DelayForLoad", kLoadDelay);
    }
    click();
    AdsManager::Instance(w).ShowBanner_BottomRight();
}

void Game_Controller::Home() {
    engine::World& w = *world();
    // As in Restart, the clock must run again before DelayHome can come due.
    w.clock().time_scale = 1.0f;
    click();
    set_active(*this, Loading_Screen, true, "Loading_Screen");
    // The menu reopens at the mode selection after a level, not at its home panel.
    w.store().set_int(keys::Level_Played, 1);
    invoke("DelayHome", kLoadDelay);
    AdsManager::Instance(w).ShowBanner_BottomRight();
}

void Game_Controller::DelayHome() { world()->scenes().load_scene(0); }

// ---- during play -----------------------------------------------------------------

void Game_Controller::WoodActive() {
    // The panel stays up for two seconds of game time while the cargo appears, until
    // Woods_Complete takes it down.
    set_active(*this, blackpanel, true, "blackpanel");
    // The shift of 10 keeps the parity, so N = 3 shows boxes as Level 3 and as Level 13. On the
    // second truck these references may already point at its own pieces.
    if (Level % 2 != 0) set_active(*this, boxes, true, "boxes");
    else set_active(*this, Woods, true, "Woods");
    invoke("Woods_Complete", 2.0f);
}

void Game_Controller::Woods_Complete() { set_active(*this, blackpanel, false, "blackpanel"); }

void Game_Controller::walkers() {}

// Without Player a null object is passed along with the field name, so set_kinematic is left to
// deal with it.
void Game_Controller::calltoplayer() {
    set_kinematic(*this, Player ? &Player->scene_object() : nullptr, false, "Player");
}

// The result is not fixed during this second: a failure that arrives first wins, and Game_Complete
// then only logs.
void Game_Controller::Gameplay_C_Fader() { invoke("Game_Complete", 1.0f); }

// Flips a stored flag that counts as on when absent. The first press thus reads 1, stores 0, shows
// button 1, hides button 0 and sets Player's top speed to 70; the next press reverses all of it
// with a top speed of 20.
void Game_Controller::FOurbyFour() {
    engine::Store& st = world()->store();
    const bool was_on = st.get_int(keys::fbyf, 1) == 1;
    st.set_int(keys::fbyf, was_on ? 0 : 1);
    set_entry_active(*this, fxfbuttons, 1, was_on, "fxfbuttons");
    set_entry_active(*this, fxfbuttons, 0, !was_on, "fxfbuttons");
    if (Player) Player->top_speed = was_on ? 70.0f : 20.0f;
    else report_missing(*this, "Player");
}

void Game_Controller::controlchange() {
    int& scheme = controller(*world());
    // Only schemes 0 and 2 are swapped; with another value the button does nothing.
    if (scheme != 0 && scheme != 2) return;
    const int next = scheme == 0 ? 2 : 0;
    if (vehicle::DrivingControls* dc = driving_controls()) dc->set_control_scheme(next);
    else report_error(*this, "no DrivingControls under 'canGroup'");
    // Stored even when no DrivingControls was found, so start can apply the choice in the next
    // scene.
    scheme = next;
}

void Game_Controller::set_camera_fov(float degrees) {
    if (!chasecamera) {
        report_missing(*this, "chasecamera");
        return;
    }
    if (auto* cam = chasecamera->scene_object().get_component_in_children<engine::Camera>(true))
        cam->field_of_view = degrees;
    else
        report_error(*this, "no Camera under 'chasecamera'");
}

// Without a chase camera the reset is skipped, and set_camera_fov makes the report.
void Game_Controller::ResetCamera() {
    if (chasecamera) chasecamera->reset();
    set_camera_fov(60.0f);
}

// ---- tutorial --------------------------------------------------------------------

bool Game_Controller::tutorial_step() {
    auto zoom_demo = [this]() -> engine::ClipPlayer* {
        if (!chasecamera) return nullptr;
        return chasecamera->scene_object().get_component_in_children<engine::ClipPlayer>(true);
    };
    // The active panel is the tutorial's only record of its progress, so Tutorial and MyTutorial
    // advance the same state. The first step swaps _rotate for pinch, the second closes pinch and
    // opens the briefing.
    if (_rotate && _rotate->active_in_hierarchy()) {
        _rotate->set_active(false);
        set_active(*this, pinch, true, "pinch");
        if (engine::ClipPlayer* cp = zoom_demo()) cp->enabled = true;
        // True means another step remains, which makes MyTutorial start itself again.
        return true;
    }
    if (pinch && pinch->active_in_hierarchy()) {
        pinch->set_active(false);
        if (engine::ClipPlayer* cp = zoom_demo()) cp->enabled = false;
        set_camera_fov(60.0f);
        // Stored only after the last step, so a tutorial left halfway starts over with the next
        // level start.
        world()->store().set_int(keys::T_Once, 1);
        set_active(*this, _tutorial, false, "_tutorial");
        show_level_info();
    }
    return false;
}

void Game_Controller::Tutorial() { tutorial_step(); }

// Makes one step per run and requests a fresh sequence for the next. If nobody calls Tutorial, the
// steps come 4 and 8 seconds of game time after the start.
engine::Sequence Game_Controller::MyTutorial() {
    co_await engine::wait_seconds(4.0f);
    if (tutorial_step()) start_sequence("MyTutorial");
}

// ---- cut scene -------------------------------------------------------------------

engine::SceneObject* Game_Controller::cut_child(int i) {
    // Reports a missing parent or child here, so callers only need to test for null.
    if (!StartScene) {
        report_missing(*this, "StartScene");
        return nullptr;
    }
    engine::SceneObject* c = StartScene->child(static_cast<size_t>(i));
    if (!c) report_error(*this, "'StartScene' has no child " + std::to_string(i));
    return c;
}

void Game_Controller::enable_cut_animator(int i) {
    if (engine::SceneObject* c = cut_child(i)) {
        if (auto* a = c->get_component_in_children<engine::Animator>(true)) a->enabled = true;
        else report_error(*this, "'StartScene' child " + std::to_string(i) + " has no Animator");
    }
}

void Game_Controller::set_cut_child_active(int i, bool on) {
    if (engine::SceneObject* c = cut_child(i)) c->set_active(on);
}

// Shared ending of a cut scene, whether it ran out or was skipped. After a skip, CutScene still
// gets here and turns on the same objects again.
void Game_Controller::show_level_objects() {
    for (int i = 0; i < 3; ++i) set_entry_active(*this, StartSceneObj, i, true, "StartSceneObj");
    set_active(*this, skipbtn, false, "skipbtn");
    set_entry_active(*this, Levels, Level, true, "Levels");
}

// Child numbers refer to the order under StartScene, so reordering them breaks the shots. The
// steps fall 1, 2, 10, 18 and 23 seconds of game time after the start: children 0, 1 and 2 take
// turns, and the last step brings back the level.
engine::Sequence Game_Controller::CutScene() {
    co_await engine::wait_seconds(1.0f);
    enable_cut_animator(0);
    co_await engine::wait_seconds(1.0f);
    enable_cut_animator(3);
    co_await engine::wait_seconds(8.0f);
    set_cut_child_active(0, false);
    set_cut_child_active(1, true);
    set_cut_child_active(4, false);
    co_await engine::wait_seconds(8.0f);
    set_cut_child_active(1, false);
    set_cut_child_active(2, true);
    co_await engine::wait_seconds(5.0f);
    set_cut_child_active(2, false);
    show_level_objects();
    // Comes after the last use of cut_child and ends what is left of the scene as a whole.
    set_active(*this, StartScene, false, "StartScene");
    set_active(*this, help, true, "help");
}

// Reached through its method name and from okbtn when the player confirms the briefing during a
// cut scene.
void Game_Controller::Game_Skip() {
    show_level_objects();
    set_active(*this, help, true, "help");
    // The timeline still runs to its end, but its shots no longer take the view from the
    // chase camera: a skipped cut scene must not go on showing.
    if (StartScene)
        for (auto* cam : StartScene->get_components_in_children<engine::Camera>(true)) cam->enabled = false;
}

void Game_Controller::on_destroy() {
    auto& inst = world()->statics<Statics>().Instance;
    // Another controller may hold the entry, because start does not replace an existing one;
    // clearing it then would leave that controller unreachable through Instance.
    if (inst.get() == this) inst.reset();
}

}  // namespace game
