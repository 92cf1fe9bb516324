/*
 * Passes goal results to the live level controller, and leaves the level alone when there is none.
 */
#include "game/objectives/GoalReports.h"

#include "engine/core/world.h"
#include "game/level/Game_Controller.h"
#include "game/objectives/WheelMarkers.h"

namespace game {

void report_failure(const engine::Behaviour& b, const char* why) {
    Game_Controller* gc = live_level_controller(b);
    if (gc && why) gc->Game_Failed_because(why);
    else if (gc) gc->Game_Failed();
}

void report_completion(const engine::Behaviour& b) {
    Game_Controller* gc = live_level_controller(b);
    // A failed level skips only the panel here; `Game_Complete` is still called below.
    if (gc && !gc->level_failed() && gc->Game_Complete_Panel) gc->Game_Complete_Panel->set_active(true);
    b.world()->log().info("levelcomplete called");
    if (gc) gc->Game_Complete();
}

}  // namespace game
