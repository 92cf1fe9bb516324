// The HUD's objective line in the shipped levels is set where the level starts, so a run
// without a window reads the same words as one with, and they name what the wheel dots
// count: the plane's whole footprint, a pallet's corners, or the vehicle's own wheels.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/guidance.h"
#include "app/runner.h"
#include "app/ui_layout.h"
#include "engine/core/world.h"
#include "game/level/Game_Controller.h"
#include "shipped_game.h"

namespace {

constexpr float kW = 1280, kH = 720;

std::string objective_line(engine::World& w) {
    engine::SceneObject* o = w.find_object("Objective Hint", true);
    auto* t = o ? o->get_component<engine::Text>() : nullptr;
    return t ? t->text : "(no objective line)";
}

engine::SceneObject* in_level(game::Game_Controller& gc, const std::string& name) {
    engine::SceneObject* root = gc.Levels.at(static_cast<size_t>(gc.Level)).get();
    std::vector<engine::SceneObject*> todo{root};
    while (!todo.empty()) {
        engine::SceneObject* o = todo.back();
        todo.pop_back();
        if (o->name == name) return o;
        todo.insert(todo.end(), o->children().begin(), o->children().end());
    }
    return nullptr;
}

// What the HUD's dots count for the level as it stands now: the line must agree.
std::optional<app::Counted> dots_count(engine::World& w) {
    std::optional<app::Guidance> g = app::level_guidance(w, kW, kH, app::layout_ui(w, kW, kH));
    return g ? std::optional<app::Counted>(g->counted) : std::nullopt;
}

TEST(ObjectiveLine, EachLevelSaysWhatItsDotsCountWithoutAWindow) {
    struct Case {
        const char* what;
        int level, mission;
        app::Counted counted;
        // What the first step asks for, where it says more than what is counted.
        const char* words = nullptr;
    };
    const Case cases[] = {
        {"truck at a loading bay", 0, 0, app::Counted::Wheels, "Park in the loading bay and wait for the cargo"},
        {"truck at the checkpoints", 4, 0, app::Counted::Wheels, "Drive through every checkpoint in order"},
        {"truck at a fuel stop", 14, 1, app::Counted::Wheels, "Park in the fuel bay and wait while it fills"},
        {"plane on the apron", 3, 0, app::Counted::Footprint},
        {"plane at the three stands", 3, 1, app::Counted::Footprint},
        {"truck on the same apron", 13, 0, app::Counted::Wheels},
        {"forklift at the rack", 6, 0, app::Counted::Pallet},
        {"forklift, two pallets", 6, 1, app::Counted::Pallet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": level " + std::to_string(c.level) + " of mission " + std::to_string(c.mission));
        app::Runner r(e2e::level_settings(c.level, c.mission));
        ASSERT_TRUE(r.start());
        r.frame();
        game::Game_Controller* gc = game::Game_Controller::Instance(r.world());
        ASSERT_NE(gc, nullptr);
        // Set by the time the briefing is up, before anything is drawn or driven.
        const std::string words = c.words ? c.words : app::objective_words(c.counted);
        EXPECT_EQ(objective_line(r.world()), words);
        gc->okbtn();
        for (int i = 0; i < 3; ++i) r.frame();
        EXPECT_EQ(dots_count(r.world()), c.counted) << "the dots count something else";
        EXPECT_EQ(objective_line(r.world()), words);
    }
}

// The line follows a level's steps: when one step ends and the next comes out (as its
// reveal does it), the next one's words show. A truck's loading bay gives way to the
// final bay, where a squad boards; a forklift's pallet square to its charging point,
// which counts the forklift's own wheels.
TEST(ObjectiveLine, TheNextStepsWordsComeOutWithIt) {
    struct Case {
        int level, mission;
        const char* step;
        std::string words;
        const char* next;
        std::string next_words;
    };
    const Case cases[] = {
        {0, 0, "Loading Zone", "Park in the loading bay and wait for the cargo", "Final Goal",
         "Park in the bay and wait for the squad to board"},
        {6, 0, "Pallet Bay", app::objective_words(app::Counted::Pallet), "Charging Point",
         app::objective_words(app::Counted::Wheels)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + " to " + c.next);
        app::Runner r(e2e::level_settings(c.level, c.mission));
        ASSERT_TRUE(r.start());
        r.frame();
        game::Game_Controller* gc = game::Game_Controller::Instance(r.world());
        ASSERT_NE(gc, nullptr);
        gc->okbtn();
        r.frame();
        ASSERT_EQ(objective_line(r.world()), c.words);
        engine::SceneObject* step = in_level(*gc, c.step);
        engine::SceneObject* next = in_level(*gc, c.next);
        ASSERT_NE(step, nullptr);
        ASSERT_NE(next, nullptr);
        ASSERT_FALSE(next->active_in_hierarchy()) << "the next step is out before its turn";
        step->set_active(false);
        next->set_active(true);
        for (int i = 0; i < 3; ++i) r.frame();
        EXPECT_EQ(dots_count(r.world()), app::Counted::Wheels);
        EXPECT_EQ(objective_line(r.world()), c.next_words);
    }
}

}  // namespace
