// The shipped game on a settings file that cannot be written (a folder stands at its
// path): every screen says it cannot save, clear of every control and banner, at a
// size that reads; once the path can be written the next save lands and the line goes.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/ad_view.h"
#include "app/guidance.h"
#include "app/renderer.h"
#include "app/save_notice.h"
#include "app/ui_layout.h"
#include "engine/store/sqlite_store.h"
#include "game/level/Game_Controller.h"
#include "tests/e2e/shipped_game.h"

namespace {

namespace fs = std::filesystem;
using e2e::Game;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "fieldhaul-notice-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

struct Size {
    float w, h;
};
const Size kSizes[] = {{1280, 720}, {2340, 1080}, {800, 600}, {480, 320}};

// On every screen size: the notice is up, inside the screen, readable, and on no
// control or banner.
void expect_clear_notice(engine::World& world, const std::string& where) {
    for (const Size& s : kSizes) {
        SCOPED_TRACE(where + " at " + std::to_string(static_cast<int>(s.w)) + "x" + std::to_string(static_cast<int>(s.h)));
        std::vector<app::UiNode> nodes = app::layout_ui(world, s.w, s.h);
        std::optional<app::SaveNotice> n = app::save_notice(world, s.w, s.h, nodes);
        ASSERT_TRUE(n) << "no notice while saving fails";
        EXPECT_GE(n->px, 14.0f);
        EXPECT_GE(n->box.min.x, 0);
        EXPECT_GE(n->box.min.y, 0);
        EXPECT_LE(n->box.max.x, s.w);
        EXPECT_LE(n->box.max.y, s.h);
        for (const app::UiNode& node : nodes) {
            // A tap-anywhere button (the splash's) lies under everything.
            const bool whole_screen = node.rect.size().x * node.rect.size().y >= 0.5f * s.w * s.h;
            if ((node.button || node.slider) && !whole_screen) {
                EXPECT_FALSE(app::overlaps(n->box, node.rect)) << "the notice covers " << node.object->name;
            }
        }
        for (const app::Rect& b : app::ad_rects(world, s.w, s.h)) EXPECT_FALSE(app::overlaps(n->box, b)) << "the notice covers a banner";
        // The guidance is drawn over the HUD, not laid out with it: the arrow and its
        // distance keep clear of the notice, the notice of the wheel dots.
        if (std::optional<app::GuidanceMarks> m = app::guidance_marks(world, s.w, s.h, nodes)) {
            EXPECT_FALSE(app::overlaps(n->box, m->arrow)) << "the notice covers the arrow or its distance";
            if (m->dots) {
                EXPECT_FALSE(app::overlaps(n->box, m->dots_plate)) << "the notice covers the wheel dots";
            }
        }
    }
}

// Driving: with the view turned every way, so the arrow is pinned to each edge.
void expect_clear_notice_while_driving(engine::World& world) {
    engine::Camera* cam = app::Renderer::pick_camera(world);
    ASSERT_NE(cam, nullptr);
    engine::Transform& t = cam->transform();
    const engine::Vec3 was = t.euler_angles();
    for (float turn : {0.0f, 60.0f, 120.0f, 180.0f, 240.0f, 300.0f}) {
        t.set_euler_angles({12, was.y + turn, 0});
        for (const Size& s : kSizes)
            ASSERT_TRUE(app::guidance_marks(world, s.w, s.h, app::layout_ui(world, s.w, s.h))) << "no guidance while driving";
        expect_clear_notice(world, "driving, view turned " + std::to_string(static_cast<int>(turn)));
    }
    t.set_euler_angles(was);
}

TEST(SaveNotice, EveryScreenSaysSoClearOfControlsUntilASaveLands) {
    TempDir d;
    const fs::path file = d.path / "settings.db";
    fs::create_directory(file);
    engine::Log open_log;
    open_log.to_stderr = false;
    Game g(false, engine::SqliteStore::open(file.string(), open_log));
    ASSERT_TRUE(g.runner->start());
    ASSERT_FALSE(g.store().can_save());
    g.world().platform().screen_width = 1280;
    g.world().platform().screen_height = 720;

    g.runner->frame();
    ASSERT_EQ(g.runner->scene_name(), "splash");
    expect_clear_notice(g.world(), "splash");
    ASSERT_TRUE(g.run_until([&] { return g.runner->scene_name() == "mainmenu"; }, 8.0)) << g.errors();
    g.run_seconds(0.5);
    expect_clear_notice(g.world(), "home");
    ASSERT_TRUE(g.press("SETTINGS"));
    expect_clear_notice(g.world(), "settings");
    // Back out by the back key, as a player would.
    g.world().input().set_key(engine::Key::Escape, true);
    g.runner->frame();
    g.world().input().set_key(engine::Key::Escape, false);
    g.runner->frame();
    ASSERT_TRUE(g.shown("Home"));
    ASSERT_TRUE(g.press("PLAY"));
    expect_clear_notice(g.world(), "mode selection");
    ASSERT_TRUE(g.press("SUPPLY RUNS"));
    expect_clear_notice(g.world(), "missions");
    ASSERT_TRUE(g.press("MISSION A: LEVELS 1-15"));
    expect_clear_notice(g.world(), "level selection");
    ASSERT_TRUE(g.press("1"));
    ASSERT_TRUE(g.run_until_loaded([&] { return g.runner->scene_name() == "gameplay"; }, 15.0)) << g.trace();
    g.runner->frame();
    game::Game_Controller* gc = game::Game_Controller::Instance(g.world());
    ASSERT_NE(gc, nullptr);
    expect_clear_notice(g.world(), "tutorial");
    ASSERT_TRUE(g.press("NEXT"));
    ASSERT_TRUE(g.run_until([&] { return g.shown("Level Info"); }, 12.0));
    expect_clear_notice(g.world(), "briefing");
    ASSERT_TRUE(g.press("OK"));
    g.run_seconds(0.5);
    expect_clear_notice_while_driving(g.world());
    g.store().set_int("T_Once", 1);
    gc->Game_Complete();
    ASSERT_TRUE(g.run_until([&] { return g.shown("Level Complete"); }, 6.0));
    expect_clear_notice(g.world(), "level complete");
    EXPECT_EQ(g.store().get_int("lv0", -1), 1) << "the session keeps its progress while it cannot save";

    // The folder goes: the next frame's save lands and the notice with it.
    fs::remove(file);
    g.store().set_int("T_Once", 1);
    g.runner->frame();
    EXPECT_TRUE(g.store().can_save());
    for (const Size& s : kSizes)
        EXPECT_FALSE(app::save_notice(g.world(), s.w, s.h, app::layout_ui(g.world(), s.w, s.h)));
    engine::Log check_log;
    check_log.to_stderr = false;
    auto reread = engine::SqliteStore::open(file.string(), check_log);
    EXPECT_EQ(reread->get_int("lv0", -1), 1) << "the level's result reached the file";
}

}  // namespace
