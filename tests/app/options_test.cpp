/*
 * Holds the command-line parser, its help text and the manual page to one set of options. A single
 * argument list is parsed whole, then its option names are looked up in the help. The help is
 * scanned in turn, and each name found there must be known to the parser and present in the
 * manual. An option in none of these places goes unnoticed, so a new one belongs in the list too.
 * The last tests cover an empty command line and malformed ones.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/options.h"

namespace {

// Entries starting with "--" are taken as option names by the help test and the rest as values, so
// no value here may start that way.
const std::vector<std::string> kEveryOption = {
    "--headless", "--scene", "gameplay", "--level", "3", "--mission", "1", "--autopilot", "--frames", "600",
    "--screenshot", "out.png", "--store", "/tmp/s.db", "--log", "l.txt", "--seed", "42", "--width", "640",
    "--height", "360", "--render-scale", "0.5", "--no-shadows", "--content", "/opt/fh/content", "--version"};

TEST(Options, ParsesEveryOption) {
    auto r = app::parse_options(kEveryOption);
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
    EXPECT_FLOAT_EQ(o.render_scale, 0.5f);
    EXPECT_FALSE(o.shadows);
    EXPECT_EQ(o.content, "/opt/fh/content");
    EXPECT_TRUE(o.version);
}

TEST(Options, HelpNamesEveryOptionAndOnlyRealOnes) {
    const std::string help = app::usage();
    for (const std::string& a : kEveryOption) {
        if (a.rfind("--", 0) == 0) {
            // The trailing space stops a longer name from standing in for a shorter one; it also
            // means the help must put a space after every name, flags included.
            EXPECT_NE(help.find(a + " "), std::string::npos) << a << " is missing from --help";
        }
    }
    // Every option the help names is one the parser knows.
    for (size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        size_t end = help.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
        std::string name = help.substr(at, end - at);
        // The "1" gives options that need a value something to read. Other errors, such as a value
        // out of range, are tolerated: only the unknown-option message fails the test.
        auto r = app::parse_options({name, "1"});
        EXPECT_EQ(r.error.find("unknown option \"" + name + "\""), std::string::npos) << name << ": " << r.error;
    }
}

TEST(Options, TheManualNamesEveryOptionOfTheHelp) {
    std::ifstream in(std::string(FIELDHAUL_SOURCE_DIR) + "/packaging/fieldhaul.6.in");
    ASSERT_TRUE(in) << "no manual page";
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string manual = ss.str();
    const std::string help = app::usage();
    for (size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        size_t end = help.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
        // For example, --no-shadows is searched for as \-\-no\-shadows.
        std::string roff;  // the manual escapes every hyphen
        for (char c : help.substr(at, end - at)) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(manual.find(roff), std::string::npos) << help.substr(at, end - at) << " is not in fieldhaul(6)";
    }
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
    // Numbers must be consumed whole, so "3x" and "1e3" fail despite their leading digits. 15 and
    // -1 sit just outside the level range at either end. "nan" has its own row because every
    // ordered comparison with NaN is false, which can slip past a plain range check.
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
        {{"--render-scale", "0.1"}, "0.25 to 1"},
        {{"--render-scale", "2"}, "0.25 to 1"},
        {{"--render-scale", "nan"}, "--render-scale"},
        {{"--render-scale"}, "--render-scale"},
        {{"--content"}, "--content"},
        {{"--content", ""}, "--content"},
        {{"--bogus"}, "unknown option"},
    };
    for (const Case& c : cases) {
        auto r = app::parse_options(c.args);
        EXPECT_FALSE(r.ok()) << c.args[0];
        EXPECT_NE(r.error.find(c.error_part), std::string::npos) << r.error;
    }
}

}  // namespace
