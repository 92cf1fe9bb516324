/*
 * Writes its words to the objective line on being enabled.
 */
#include "game/level/ObjectiveLine.h"

#include "game/level/LevelSupport.h"

namespace game {

void ObjectiveLine::describe(engine::Schema<ObjectiveLine>& s) {
    s.field("line", &ObjectiveLine::line).field("words", &ObjectiveLine::words).field("vehicle", &ObjectiveLine::vehicle);
}

void ObjectiveLine::on_enable() {
    if (!line) {
        report_missing(*this, "line");
        return;
    }
    // A vehicle under an inactive parent counts as not out; the line then keeps its text.
    if (vehicle && !vehicle->scene_object().active_in_hierarchy()) return;
    line->text = words;
}

}  // namespace game
