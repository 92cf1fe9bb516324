/*
 * Filters trigger entries down to the truck, queues the camera swap by method name and, on one
 * specially named trigger, restarts the loop.
 */
#include "game/menu/MenuCam.h"

#include "engine/physics/collider.h"
#include "game/menu/MenuPark.h"
#include "game/presentation/Faults.h"

namespace game {

void MenuCam::on_trigger_enter(engine::Collider& other) {
    if (other.scene_object().tag != "Truck") return;
    const bool restart = scene_object().name == "Cube (5)";
    // The string must match the name given in `describe`. The swap is only queued here, so a
    // restart below is done before the cameras change.
    invoke("Delay", 0.0f);
    if (!restart) return;
    if (auto* park = GoAgain.get()) park->AssignPositions();
    else report_fault(*this, "MenuCam", "GoAgain is not set");
}

void MenuCam::Delay() {
    if (auto* p = pre.get()) p->set_active(false);
    if (auto* p = post.get()) p->set_active(true);
}

void MenuCam::describe(engine::Schema<MenuCam>& s) {
    s.field("pre", &MenuCam::pre).field("post", &MenuCam::post).field("GoAgain", &MenuCam::GoAgain).method("Delay", &MenuCam::Delay);
}

}  // namespace game
