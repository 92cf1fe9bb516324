#pragma once
// One to three stars on the level complete panel, by the share of the time limit left
// when the level was completed: half or more three, a quarter or more two, else one; a
// level without a time limit gives three. The best result of each level is kept under
// our own key ("fh_stars_m<mission>_l<level>"). Stars change no reward and no unlock.
//
// It sits on the complete panel and judges each time the panel comes up; a panel that
// comes up in the frame before the level is marked complete judges once it is.

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/ui/ui.h"

namespace game {

/// Stars for `left` seconds of a `limit` second time limit (no limit when limit <= 0).
int stars_for_time(float left, float limit);
/// The store key of a level's best stars.
std::string stars_key(int mission, int level);

class ResultStars : public engine::Behaviour {
public:
    /// The three stars, left to right; earned ones take `earned`, the rest `unearned`.
    std::vector<engine::Ref<engine::Text>> stars;
    engine::Color earned{1.0f, 0.82f, 0.2f, 1};
    engine::Color unearned{0.25f, 0.27f, 0.25f, 1};

    /// The stars of the last completion shown (0 before any).
    int shown() const { return shown_; }

    void on_enable() override;
    void update() override;
    static void describe(engine::Schema<ResultStars>& s);

private:
    void judge();
    int shown_ = 0;
    bool judged_ = false;
};

}  // namespace game
