// Stars on the complete panel: by the time left, shown, the best kept; the reward stays.

#include <gtest/gtest.h>

#include "game/level/ResultStars.h"
#include "game/shell/Keys.h"
#include "tests/game/level/level_scene.h"

namespace {

using level_scene::LevelScene;

TEST(ResultStars, ShareOfTheTimeLimitLeft) {
    struct Case {
        float left, limit;
        int want;
    };
    const Case cases[] = {
        {60, 60, 3}, {30, 60, 3}, {29.9f, 60, 2}, {15, 60, 2}, {14.9f, 60, 1}, {0, 60, 1},
        {-5, 60, 1},  // a clock run past zero is still one star
        {0, 0, 3},    // no time limit
        {10, -1, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(game::stars_for_time(c.left, c.limit), c.want) << c.left << " of " << c.limit;
}

// The level scene's complete panel (level 1: 60 s) with three star texts under ResultStars.
level_scene::Options with_stars() {
    return level_scene::Options::with_extra([](engine::World& w) {
        engine::SceneObject* panel = w.find_object("CompletePanel", true);
        auto& rs = panel->add_component<game::ResultStars>();
        for (int i = 0; i < 3; ++i) {
            engine::SceneObject& star = w.create_object("Star " + std::to_string(i), panel);
            rs.stars.push_back(&star.add_component<engine::Text>());
        }
    });
}

TEST(ResultStars, ShownOnThePanelAndTheBestKeptWithoutTouchingTheReward) {
    struct Run {
        float left;  // seconds left of level 1's 60 s at completion
        int shown, stored;
    };
    // One store across the runs: a worse replay keeps the best.
    const Run runs[] = {{20, 2, 2}, {5, 1, 2}, {45, 3, 3}, {1, 1, 3}};
    const std::string key = game::stars_key(0, 0);
    int best = 0;
    for (const Run& r : runs) {
        SCOPED_TRACE(r.left);
        LevelScene s(with_stars());
        if (best) s.store().set_int(key, best);
        s.levelNo() = 0;
        s.store().set_int(game::keys::Current_M, 0);
        s.load();
        s.gc().targetTime = r.left;
        const int cash = s.store().get_int(game::keys::TotalEarning, 0);
        s.gc().Game_Complete();
        s.h.run_for(2.1f);
        ASSERT_TRUE(s.active("CompletePanel"));
        auto* rs = s.obj("CompletePanel").get_component<game::ResultStars>();
        EXPECT_EQ(rs->shown(), r.shown);
        for (int i = 0; i < 3; ++i) {
            engine::Color c = s.obj("Star " + std::to_string(i)).get_component<engine::Text>()->color;
            EXPECT_EQ(c == rs->earned, i < r.shown) << "star " << i;
        }
        EXPECT_EQ(s.store().get_int(key, 0), r.stored);
        // The reward is the level's, whatever the stars.
        EXPECT_EQ(s.store().get_int(game::keys::TotalEarning, 0) - cash, 290);
        best = s.store().get_int(key, 0);
    }
}

// The shipped level's goal brings the panel up in the frame before the controller marks
// the level complete: the stars are judged once it is, not left all grey.
TEST(ResultStars, APanelUpBeforeTheResultJudgesOnceItComes) {
    LevelScene s(with_stars());
    s.levelNo() = 0;
    s.store().set_int(game::keys::Current_M, 0);
    s.load();
    s.gc().targetTime = 45;
    s.obj("CompletePanel").set_active(true);
    s.h.step();
    auto* rs = s.obj("CompletePanel").get_component<game::ResultStars>();
    EXPECT_EQ(rs->shown(), 0) << "judged before the level was complete";
    s.gc().Game_Complete();
    s.h.step();
    EXPECT_EQ(rs->shown(), 3);
    EXPECT_EQ(s.obj("Star 2").get_component<engine::Text>()->color, rs->earned);
    EXPECT_EQ(s.store().get_int(game::stars_key(0, 0), 0), 3);
}

}  // namespace
