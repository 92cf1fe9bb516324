/*
 * Registers under string names the inherited fields and, through describe_common, what SceneLoader
 * invokes by name.
 */
#include "game/shell/Loadingstart.h"

namespace game {

void Loadingstart::describe(engine::Schema<Loadingstart>& s) {
    s.field("loadingImg", &Loadingstart::loadingImg).field("SceneName", &Loadingstart::SceneName).field("precentage_lbl", &Loadingstart::precentage_lbl);
    describe_common(s);
}

}  // namespace game
