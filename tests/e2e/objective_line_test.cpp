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

// A truck level's line follows its steps: the loading bay's words while it is out, then
// the final bay's once the cargo is on and that step comes out.
TEST(ObjectiveLine, ATruckLevelsLineFollowsItsSteps) {
    app::Runner r(e2e::level_settings(0, 0));
    ASSERT_TRUE(r.start());
    r.frame();
    game::Game_Controller* gc = game::Game_Controller::Instance(r.world());
    ASSERT_NE(gc, nullptr);
    gc->okbtn();
    r.frame();
    ASSERT_EQ(objective_line(r.world()), "Park in the loading bay and wait for the cargo");
    engine::SceneObject* load = in_level(*gc, "Loading Zone");
    engine::SceneObject* final_bay = in_level(*gc, "Final Goal");
    ASSERT_NE(load, nullptr);
    ASSERT_NE(final_bay, nullptr);
    ASSERT_FALSE(final_bay->active_in_hierarchy()) << "the final bay is out before its step";
    load->set_active(false);
    final_bay->set_active(true);
    for (int i = 0; i < 3; ++i) r.frame();
    EXPECT_EQ(objective_line(r.world()), "Park in the bay and wait for the squad to board");
}

// A forklift level's charging point counts the forklift's own wheels: the line turns
// to them when that step comes out, and stays with them.
TEST(ObjectiveLine, TheChargingPointStepAsksForTheForkliftsWheels) {
    app::Runner r(e2e::level_settings(6, 0));
    ASSERT_TRUE(r.start());
    r.frame();
    game::Game_Controller* gc = game::Game_Controller::Instance(r.world());
    ASSERT_NE(gc, nullptr);
    gc->okbtn();
    r.frame();
    ASSERT_EQ(objective_line(r.world()), app::objective_words(app::Counted::Pallet));
    engine::SceneObject* square = in_level(*gc, "Pallet Bay");
    engine::SceneObject* charger = in_level(*gc, "Charging Point");
    ASSERT_NE(square, nullptr);
    ASSERT_NE(charger, nullptr);
    ASSERT_FALSE(charger->active_in_hierarchy()) << "the charging point is out before its step";
    // The pallet set down: the square's step ends and the next comes out, as its reveal does it.
    square->set_active(false);
    charger->set_active(true);
    for (int i = 0; i < 3; ++i) r.frame();
    EXPECT_EQ(dots_count(r.world()), app::Counted::Wheels);
    EXPECT_EQ(objective_line(r.world()), app::objective_words(app::Counted::Wheels));
}

}  // namespace
