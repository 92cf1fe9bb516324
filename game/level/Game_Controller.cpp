#include "game/level/Game_Controller.h"

namespace game {

Game_Controller* Game_Controller::Instance(engine::World& world) {
    return world.statics<Statics>().Instance.get();
}

int& Game_Controller::controller(engine::World& world) { return world.statics<Statics>().controller; }

void Game_Controller::describe(engine::Schema<Game_Controller>& s) {
    s.field("canGroup", &Game_Controller::canGroup)
        .field("help", &Game_Controller::help)
        .field("level_Description", &Game_Controller::level_Description)
        .field("level_text", &Game_Controller::level_text)
        .field("LevelInfopanel", &Game_Controller::LevelInfopanel)
        .field("Levels", &Game_Controller::Levels)
        .field("StartPosition", &Game_Controller::StartPosition)
        .field("adLoading", &Game_Controller::adLoading)
        .field("Game_Paused_Panel", &Game_Controller::Game_Paused_Panel)
        .field("Game_Failed_Panel", &Game_Controller::Game_Failed_Panel)
        .field("Game_Complete_Panel", &Game_Controller::Game_Complete_Panel)
        .field("Loading_Screen", &Game_Controller::Loading_Screen)
        .field("nextbutton", &Game_Controller::nextbutton)
        .field("TCash", &Game_Controller::TCash)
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
        .field("cutSceneLevels", &Game_Controller::cutSceneLevels);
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

void Game_Controller::start() {
    auto& inst = world()->statics<Statics>().Instance;
    if (!inst) inst = this;
}

void Game_Controller::update() {}

void Game_Controller::on_destroy() {
    auto& inst = world()->statics<Statics>().Instance;
    if (inst.get() == this) inst.reset();
}

void Game_Controller::Game_Failed() {}
void Game_Controller::Game_Complete() {}
void Game_Controller::WoodActive() {}
void Game_Controller::walkers() {}
void Game_Controller::calltoplayer() {}
void Game_Controller::Gameplay_C_Fader() { invoke("Game_Complete", 1.0f); }
void Game_Controller::Woods_Complete() {}
void Game_Controller::Game_Paused() {}
void Game_Controller::Resume() {}
void Game_Controller::Restart() {}
void Game_Controller::Home() {}
void Game_Controller::Next() {}
void Game_Controller::okbtn() {}
void Game_Controller::FOurbyFour() {}
void Game_Controller::controlchange() {}
void Game_Controller::ResetCamera() {}
void Game_Controller::Tutorial() {}
void Game_Controller::Game_Skip() {}
engine::Sequence Game_Controller::CutScene() { co_return; }
engine::Sequence Game_Controller::MyTutorial() { co_return; }
void Game_Controller::ShowPausePanel() {}
void Game_Controller::ShowFailPanel() {}
void Game_Controller::ShowCompletePanel() {}
void Game_Controller::DelayForLoad() {}
void Game_Controller::DelayHome() {}
void Game_Controller::timerEnded() {}

}  // namespace game
