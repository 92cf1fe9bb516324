#include <gtest/gtest.h>

#include "app/options.h"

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

}  // namespace
