#include <gtest/gtest.h>

#include "app/options.h"
#include "app/scene_list.h"

namespace {

TEST(Options, ParsesEveryOption) {
    auto r = app::parse_options({"--headless", "--scene", "gameplay", "--level", "3", "--mission", "1", "--autopilot",
                                 "--frames", "600", "--screenshot", "out.png", "--store", "/tmp/s.db", "--log", "l.txt",
                                 "--seed", "42", "--width", "640", "--height", "360"});
    ASSERT_TRUE(r.ok()) << r.error;
    const app::Options& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.autopilot);
    EXPECT_EQ(o.scene, "gameplay");
    EXPECT_EQ(o.level, 3);
    EXPECT_EQ(o.mission, 1);
    EXPECT_EQ(o.frames, 600);
    EXPECT_EQ(o.screenshot, "out.png");
    EXPECT_EQ(o.store, "/tmp/s.db");
    EXPECT_EQ(o.log, "l.txt");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 360);
}

TEST(Options, DefaultsWithoutArguments) {
    auto r = app::parse_options(std::vector<std::string>{});
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.options.headless);
    EXPECT_FALSE(r.options.level);
    EXPECT_FALSE(r.options.frames);
    EXPECT_TRUE(r.options.scene.empty());
}

TEST(Options, RejectsBadCommandLines) {
    struct Case {
        std::vector<std::string> args;
        const char* error_part;
    };
    const Case cases[] = {
        {{"--level"}, "--level"},
        {{"--level", "x"}, "whole number"},
        {{"--level", "15"}, "0 to 14"},
        {{"--level", "-1"}, "0 to 14"},
        {{"--level", "3x"}, "whole number"},
        {{"--mission", "9"}, "--mission"},
        {{"--frames", "-5"}, "negative"},
        {{"--frames", "1e3"}, "whole number"},
        {{"--seed", "-1"}, "--seed"},
        {{"--scene"}, "--scene"},
        {{"--screenshot"}, "--screenshot"},
        {{"--width", "0"}, "--width"},
        {{"--bogus"}, "unknown option"},
    };
    for (const Case& c : cases) {
        auto r = app::parse_options(c.args);
        EXPECT_FALSE(r.ok()) << c.args[0];
        EXPECT_NE(r.error.find(c.error_part), std::string::npos) << r.error;
    }
}

TEST(SceneList, AcceptsTheThreeForms) {
    const char* forms[] = {
        R"(["splash", "mainmenu", "gameplay"])",
        R"({"scenes": ["splash", "mainmenu", "gameplay"]})",
        R"({"scenes": [{"name": "splash"}, {"name": "mainmenu", "file": "menu.json"}, {"name": "gameplay", "file": "/abs/g.json"}]})",
    };
    for (const char* text : forms) {
        app::SceneList l = app::parse_scene_list(text, "/c/scenes/build.json");
        ASSERT_TRUE(l.error.empty()) << l.error;
        ASSERT_EQ(l.scenes.size(), 3u);
        EXPECT_EQ(l.scenes[0].name, "splash");
        EXPECT_EQ(l.scenes[0].file, "/c/scenes/splash.json");
        EXPECT_EQ(l.scenes[2].name, "gameplay");
    }
    app::SceneList l = app::parse_scene_list(forms[2], "/c/scenes/build.json");
    EXPECT_EQ(l.scenes[1].file, "/c/scenes/menu.json");
    EXPECT_EQ(l.scenes[2].file, "/abs/g.json");
}

TEST(SceneList, ReportsFaultsWithTheFile) {
    struct Case {
        const char* text;
        const char* error_part;
    };
    const Case cases[] = {
        {"[\"a\", ", "not valid JSON"},
        {R"({"list": []})", "no \"scenes\""},
        {R"({"scenes": 3})", "must be a list"},
        {R"(["a", 5])", "scene 1"},
        {R"(["a", ""])", "empty name"},
        {R"(["a", "b", "a"])", "listed twice"},
    };
    for (const Case& c : cases) {
        app::SceneList l = app::parse_scene_list(c.text, "x/build.json");
        EXPECT_TRUE(l.scenes.empty()) << c.text;
        EXPECT_NE(l.error.find(c.error_part), std::string::npos) << l.error;
        EXPECT_NE(l.error.find("x/build.json"), std::string::npos) << l.error;
    }
    EXPECT_NE(app::read_scene_list("/nonexistent/build.json").error.find("cannot be read"), std::string::npos);
}

}  // namespace
