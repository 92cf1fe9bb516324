/*
 * Turns the time left at completion into stars, colours the star texts and keeps each level's best
 * count in the store. Enabling clears the judged flag and tries at once; update retries each frame
 * until the level controller reports completion, and the flag then stops further work until the
 * next enabling.
 */
#include "game/level/ResultStars.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/store/store.h"
#include "game/level/Game_Controller.h"
#include "game/shell/Keys.h"

namespace game {

int stars_for_time(float left, float limit) {
    // The negated test also catches a NaN limit, and it keeps zero out of the division below.
    if (!(limit > 0)) return 3;
    float share = std::clamp(left / limit, 0.0f, 1.0f);
    // With 30 of 100 seconds left the share is 0.3, which gives two stars.
    return share >= 0.5f ? 3 : share >= 0.25f ? 2 : 1;
}

std::string stars_key(int mission, int level) {
    return "fh_stars_m" + std::to_string(mission) + "_l" + std::to_string(level);
}

void ResultStars::describe(engine::Schema<ResultStars>& s) {
    s.field("stars", &ResultStars::stars).field("earned", &ResultStars::earned).field("unearned", &ResultStars::unearned);
}

void ResultStars::on_enable() {
    judged_ = false;
    judge();
}

void ResultStars::update() {
    if (!judged_) judge();
}

void ResultStars::judge() {
    engine::World& w = *world();
    Game_Controller* gc = Game_Controller::Instance(w);
    if (!gc || !gc->level_completed()) return;
    judged_ = true;
    const int level = gc->Level;
    const bool has_limit = level >= 0 && static_cast<size_t>(level) < gc->Level_timer.size();
    shown_ = stars_for_time(gc->targetTime, has_limit ? gc->Level_timer[static_cast<size_t>(level)] : 0.0f);
    for (size_t i = 0; i < stars.size(); ++i)
        if (engine::Text* t = stars[i].get()) t->color = static_cast<int>(i) < shown_ ? earned : unearned;
    engine::Store& st = w.store();
    const std::string key = stars_key(st.get_int(keys::Current_M, 0), level);
    // A level never stored reads as 0, so its first result is always written.
    if (shown_ > st.get_int(key, 0)) st.set_int(key, shown_);
}

}  // namespace game
