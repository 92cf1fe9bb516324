/*
 * Publishes two fields of Loading, then lets describe_common() add to the schema.
 */
#include "game/shell/Loading.h"

namespace game {

void Loading::describe(engine::Schema<Loading>& s) {
    s.field("loadingImg", &Loading::loadingImg).field("precentage_lbl", &Loading::precentage_lbl);
    describe_common(s);
}

}  // namespace game
