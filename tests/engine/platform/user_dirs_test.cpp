/*
 * Checks where the engine puts its state, screenshots and run logs, by changing environment
 * variables and reading the paths that come back. Env restores the variables and Scratch removes
 * its folder when a scope ends, so cases do not leak into one another; where both are used, Env is
 * declared second and is thus undone first, before the folder goes. The variables belong to the
 * whole process, so these tests must not run side by side on threads.
 */
#include "engine/platform/user_dirs.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Sets variables for one test and puts the old values back.
class Env {
public:
    void set(const char* name, const char* value) {
        // Only the first call for a name saves the old value, so setting it twice still restores
        // what was there before the test. The value is copied because a later setenv may
        // invalidate the pointer from getenv.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        // setenv takes no null value, so null means remove the variable; an empty string is kept
        // as a separate case.
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~Env() {
        for (auto& [k, v] : saved_) v ? ::setenv(k.c_str(), v->c_str(), 1) : ::unsetenv(k.c_str());
    }

private:
    // nullopt records that the variable was not set, which is not the same as set to an empty
    // string.
    std::map<std::string, std::optional<std::string>> saved_;
};

struct Scratch {
    fs::path dir;
    Scratch() {
        std::string tmpl = (fs::temp_directory_path() / "fieldhaul-dirs-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
    }
    ~Scratch() { fs::remove_all(dir); }
};

TEST(UserDirs, StateFolderFollowsTheBaseDirectoryRules) {
    struct Case {
        const char* state;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/s", "/h", "/s/fieldhaul"},
        {nullptr, "/h", "/h/.local/state/fieldhaul"},
        {"relative/s", "/h", "/h/.local/state/fieldhaul"},  // relative values are ignored
        {"", "/h", "/h/.local/state/fieldhaul"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        Env env;
        env.set("XDG_STATE_HOME", c.state);
        env.set("HOME", c.home);
        EXPECT_EQ(engine::state_dir(), c.expected) << (c.state ? c.state : "(unset)");
    }
}

TEST(UserDirs, ScreenshotsGoToThePicturesFolder) {
    struct Case {
        const char* user_dirs;  // contents of user-dirs.dirs; null when there is none
        const char* expected;   // "~" is the home
    };
    const Case cases[] = {
        {nullptr, "~/Pictures/fieldhaul"},
        {"# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "~/Bilder/fieldhaul"},
        {"XDG_PICTURES_DIR=\"/data/photos\"\n", "/data/photos/fieldhaul"},
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", "~/Pictures/fieldhaul"},       // disabled: not the home itself
        {"XDG_PICTURES_DIR=\"photos\"\n", "~/Pictures/fieldhaul"},       // relative: invalid
        {"XDG_PICTURES_DIR=\"$HOMEX/p\"\n", "~/Pictures/fieldhaul"},     // not $HOME
        {"XDG_DESKTOP_DIR=\"$HOME/Desk\"\n", "~/Pictures/fieldhaul"},
        {"XDG_PICTURES_DIR=\"$HOME/Pic", "~/Pictures/fieldhaul"},         // unterminated
    };
    for (const Case& c : cases) {
        Scratch home;
        Env env;
        env.set("HOME", home.dir.c_str());
        // Unset, so that the lookup falls back to .config under the scratch home instead of the
        // real user's settings.
        env.set("XDG_CONFIG_HOME", nullptr);
        if (c.user_dirs) {
            fs::create_directories(home.dir / ".config");
            std::ofstream(home.dir / ".config/user-dirs.dirs") << c.user_dirs;
        }
        std::string expected = c.expected;
        if (expected[0] == '~') expected = home.dir.string() + expected.substr(1);
        EXPECT_EQ(engine::screenshot_dir(), expected) << (c.user_dirs ? c.user_dirs : "(no file)");
    }
    Env env;
    env.set("HOME", nullptr);
    EXPECT_EQ(engine::screenshot_dir(), "");
}

TEST(UserDirs, EachRunGetsANewLogAndOnlyTheLastFewAreKept) {
    Scratch state;
    Env env;
    env.set("XDG_STATE_HOME", state.dir.c_str());
    const fs::path dir = state.dir / "fieldhaul";
    // Something else in the folder is never touched.
    fs::create_directories(dir);
    std::ofstream(dir / "notes.txt") << "mine";
    std::vector<std::string> made;
    for (size_t run = 0; run < engine::kKeptRunLogs + 3; ++run) {
        std::string file = engine::new_run_log();
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(fs::path(file).parent_path(), dir);
        EXPECT_FALSE(fs::exists(file)) << "a run must not append to an earlier run's log";
        // The returned path does not exist yet, so the file is made here for the next call to find
        // and count.
        std::ofstream(file) << "run " << run << "\n";
        made.push_back(file);
    }
    size_t logs = 0;
    for (auto& e : fs::directory_iterator(dir)) logs += e.path().extension() == ".log";
    EXPECT_EQ(logs, engine::kKeptRunLogs);
    // The newest stay, the oldest went.
    EXPECT_TRUE(fs::exists(made.back()));
    EXPECT_FALSE(fs::exists(made.front()));
    // With three runs more than are kept, indexes 0 to 2 are gone and index 3 is the oldest log
    // left.
    EXPECT_TRUE(fs::exists(made[made.size() - engine::kKeptRunLogs]));
    EXPECT_TRUE(fs::exists(dir / "notes.txt"));
}

TEST(UserDirs, AnUnusableStateFolderIsReportedNotFatal) {
    Scratch s;
    std::ofstream(s.dir / "file") << "x";
    Env env;
    env.set("XDG_STATE_HOME", (s.dir / "file").c_str());  // a file where the folder should go
    std::string why;
    EXPECT_EQ(engine::new_run_log(&why), "");
    EXPECT_NE(why.find((s.dir / "file" / "fieldhaul").string()), std::string::npos) << why;
}

}  // namespace
