/*
 * Lists the inherited fields for the schema, then lets describe_common add the delayed call and
 * sequence.
 */
#include "game/shell/Loadingstart2.h"

namespace game {

void Loadingstart2::describe(engine::Schema<Loadingstart2>& s) {
    s.field("loadingImg", &Loadingstart2::loadingImg).field("SceneName", &Loadingstart2::SceneName).field("precentage_lbl", &Loadingstart2::precentage_lbl);
    describe_common(s);
}

}  // namespace game
