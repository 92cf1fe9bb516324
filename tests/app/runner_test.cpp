/*
 * Starts the app runner with different options and reads the outcome back from its world: the
 * clock, log, store and scene objects. A test fills app::Options, turns them into RunnerSettings
 * with settings_for(), adjusts further fields where needed and moves the result into a Runner.
 * start() comes first, and its result is checked before frames are run. Printed lines land in a
 * vector owned by the test, while content and store files go under a temporary folder private to
 * this process.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/runner.h"
#include "engine/store/store.h"
#include "game/menu/Main_Menu_Controller.h"
#include "game/shell/Keys.h"

namespace {

struct RunResult {
    std::vector<std::string> lines;
};

// The print callback keeps the raw `lines` pointer, so the vector must outlive the runner. The
// tests declare it before the Runner, which makes it the later of the two to be destroyed.
app::RunnerSettings settings_for(app::Options o, std::vector<std::string>* lines) {
    app::RunnerSettings s;
    s.options = std::move(o);
    // A path with no scene list behind it: a test that leaves it alone and names no scene starts
    // the built-in demo.
    s.content_dir = "/nonexistent-content";
    // The tests query world().log() for messages, so the log has to be kept in memory.
    s.capture_log = true;
    s.log_to_stderr = false;
    s.print = [lines](const std::string& l) { lines->push_back(l); };
    // Never the user's own settings file.
    s.store = std::make_unique<engine::MemoryStore>();
    return s;
}

TEST(Runner, RunsTheRequestedFramesAtTheFixedStep) {
    std::vector<std::string> lines;
    app::Options o;
    o.headless = true;
    o.frames = 90;
    app::RunnerSettings s = settings_for(o, &lines);
    // 90 frames at one line per 30 give three progress lines; with the start line that makes the
    // four expected below.
    s.progress_every = 30;
    app::Runner r(std::move(s));
    ASSERT_TRUE(r.start());
    EXPECT_EQ(r.run_headless(), 90);
    EXPECT_TRUE(r.finished());
    // The fixed step is 1/60 s, so 90 frames come to 90 / 60 = 1.5 s.
    EXPECT_NEAR(r.world().clock().time_precise(), 1.5, 1e-9);
    EXPECT_EQ(r.world().clock().frame_count(), 90u);
    // A start line, then a progress line every 30 frames.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "scene demo (0)");
    // rfind() with position 0 can match only at the start, so this checks the prefix and leaves
    // the rest of the line free.
    EXPECT_EQ(lines[3].rfind("frame 90 t=1.50s scene=demo", 0), 0u) << lines[3];
    EXPECT_NE(r.summary().find("90 frames"), std::string::npos);
}

TEST(Runner, HeadlessWithoutFramesStopsAtTheLimitOrOnQuit) {
    std::vector<std::string> lines;
    app::Options o;
    o.headless = true;
    app::RunnerSettings s = settings_for(o, &lines);
    // Options.frames is not set here, so this limit is what ends the run.
    s.default_frame_limit = 40;
    app::Runner r(std::move(s));
    ASSERT_TRUE(r.start());
    EXPECT_EQ(r.run_headless(), 40);
    EXPECT_TRUE(r.world().log().contains("frame limit"));

    app::Options o2;
    o2.headless = true;
    app::Runner q(settings_for(o2, &lines));
    ASSERT_TRUE(q.start());
    q.frame();
    q.world().platform().quit();
    EXPECT_TRUE(q.finished());
    // The count covers this call alone: one frame already ran through frame(), but after the quit
    // no more are run.
    EXPECT_EQ(q.run_headless(), 0);
}

// A folder of this test program's own (suites running side by side never share a
// file), removed when it ends.
const std::string& own_temp() {
    // Never destroyed, so the exit handler can still name it.
    static const std::string* dir = [] {
        // mkdtemp() overwrites the XXXXXX in place, so the template must be a writable string and
        // not a literal.
        std::string tmpl = (std::filesystem::temp_directory_path() / "fieldhaul-runner-XXXXXX").string();
        // Going on without the folder would leave the tests with no path of their own to write to.
        if (!::mkdtemp(tmpl.data())) std::abort();
        // The handler calls own_temp() again at exit, by which time the static is set, so it gets
        // the same path and does not make a second folder.
        std::atexit([] { std::filesystem::remove_all(own_temp()); });
        // The closing slash lets callers append a file name directly.
        return new std::string(tmpl + "/");
    }();
    return *dir;
}

// A content folder with a scene list and the given scene files.
std::string make_content(const std::string& name, const std::string& list,
                         const std::vector<std::pair<std::string, std::string>>& files) {
    std::string root = own_temp() + "app_" + name;
    std::filesystem::remove_all(root);
    // An ofstream does not create missing folders, so this must come before the writes.
    std::filesystem::create_directories(root + "/scenes");
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // runner reads it.
    std::ofstream(root + "/scenes/build.json") << list;
    for (auto& [f, text] : files) std::ofstream(root + "/scenes/" + f) << text;
    return root;
}

TEST(Runner, StartsAtTheFirstSceneOfTheContentList) {
    std::string root = make_content("list", R"({"scenes": ["tiny", "other"]})",
                                    {{"tiny.json", R"({"objects": [{"id": "cam", "name": "Cam", "components": [{"type": "Camera"}]}]})"},
                                     {"other.json", R"({"objects": [{"id": "x", "name": "Other"}]})"}});
    std::vector<std::string> lines;
    app::Options o;
    o.headless = true;
    o.frames = 1;
    app::RunnerSettings s = settings_for(o, &lines);
    s.content_dir = root;
    app::Runner r(std::move(s));
    ASSERT_TRUE(r.start());
    EXPECT_EQ(r.scene_name(), "tiny");
    EXPECT_NE(r.world().find_object("Cam"), nullptr);
    EXPECT_EQ(r.scene_names(), (std::vector<std::string>{"tiny", "other"}));

    app::Options o2 = o;
    o2.scene = "other";
    app::RunnerSettings s2 = settings_for(o2, &lines);
    s2.content_dir = root;
    app::Runner r2(std::move(s2));
    ASSERT_TRUE(r2.start());
    EXPECT_EQ(r2.scene_name(), "other");
    // The index is the scene's place in the list counted from 0, so "other" after "tiny" is 1.
    EXPECT_EQ(r2.world().active_scene_index(), 1);
}

TEST(Runner, AStartSceneThatCannotBeReadFailsHeadlessAndFallsBackInTheWindow) {
    // The list names a scene whose file is not written. It is also a bare JSON array, a form
    // accepted alongside the object with a "scenes" key.
    std::string root = make_content("missing", R"(["gone"])", {});
    // Headless without the fallback, start() must return false; in the window with it, true. The
    // error is logged once either way.
    for (bool fallback : {false, true}) {
        std::vector<std::string> lines;
        app::Options o;
        o.headless = !fallback;
        app::RunnerSettings s = settings_for(o, &lines);
        s.content_dir = root;
        s.fallback_to_demo = fallback;
        app::Runner r(std::move(s));
        EXPECT_EQ(r.start(), fallback);
        EXPECT_EQ(r.world().log().count(engine::LogLevel::Error, "\"gone\" cannot be read"), 1u);
        if (fallback) {
            EXPECT_EQ(r.scene_name(), "demo");
            EXPECT_NE(r.world().find_object("Demo Director"), nullptr);
        }
    }
}

TEST(Runner, TheDemoRunsByNameOrWithoutAList) {
    std::string root = make_content("demo", R"(["tiny"])", {{"tiny.json", R"({"objects": []})"}});
    std::vector<std::string> lines;
    app::Options o;
    o.headless = true;
    // "demo" is not on this content list, so the name alone must be enough to select it.
    o.scene = "demo";
    app::RunnerSettings s = settings_for(o, &lines);
    s.content_dir = root;
    app::Runner r(std::move(s));
    ASSERT_TRUE(r.start());
    EXPECT_EQ(r.scene_name(), "demo");

    app::Options o2;
    o2.headless = true;
    app::Runner r2(settings_for(o2, &lines));  // no content folder at all
    ASSERT_TRUE(r2.start());
    EXPECT_EQ(r2.scene_name(), "demo");
    EXPECT_GE(r2.world().log().count(engine::LogLevel::Error, "scene list"), 1u);
}

TEST(Runner, UnknownSceneFailsToStartAndNamesIt) {
    std::vector<std::string> lines;
    app::Options o;
    o.headless = true;
    o.scene = "nowhere";
    app::Runner r(settings_for(o, &lines));
    EXPECT_FALSE(r.start());
    EXPECT_EQ(r.world().log().count(engine::LogLevel::Error, "\"nowhere\" is not on the scene list"), 1u);
}

TEST(Runner, LevelAndMissionArePresetInTheStore) {
    std::vector<std::string> lines;
    app::Options o;
    o.headless = true;
    o.level = 7;
    o.mission = 1;
    app::Runner r(settings_for(o, &lines));
    ASSERT_TRUE(r.start());
    engine::Store& st = r.world().store();
    // The default of -1 differs from both preset values, so a key that was not written cannot pass
    // for one that was.
    EXPECT_EQ(st.get_int(game::keys::Current_L, -1), 7);
    EXPECT_EQ(st.get_int(game::keys::Levels, -1), 7);
    EXPECT_EQ(st.get_int(game::keys::Current_M, -1), 1);
    EXPECT_EQ(game::Main_Menu_Controller::levelNo(r.world()), 7);
    EXPECT_EQ(r.world().log().count(engine::LogLevel::Warning, "--level"), 0u);
}

TEST(Runner, TheStoreFileKeepsThePresetForTheNextRun) {
    std::string path = own_temp() + "runner_store.db";
    std::remove(path.c_str());
    std::vector<std::string> lines;
    {
        // This first runner is destroyed at the end of the block, before the second one opens the
        // same store file.
        app::Options o;
        o.headless = true;
        o.frames = 1;
        o.level = 5;
        o.store = path;
        app::RunnerSettings s = settings_for(o, &lines);
        // With no store handed in, the runner opens the file named by Options.store.
        s.store.reset();
        app::Runner r(std::move(s));
        ASSERT_TRUE(r.start());
        r.run_headless();
    }
    // No level is given this time, so the 5 read below can only come from the file.
    app::Options o;
    o.headless = true;
    o.store = path;
    app::RunnerSettings s = settings_for(o, &lines);
    s.store.reset();
    app::Runner r(std::move(s));
    ASSERT_TRUE(r.start());
    EXPECT_EQ(r.world().store().get_int(game::keys::Current_L, -1), 5);
    EXPECT_EQ(r.world().log().count(engine::LogLevel::Error, "store"), 0u);
    // SQLite uses the -wal and -shm suffixes for the files it keeps beside a database in
    // write-ahead mode.
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
}

TEST(Runner, WithoutLevelOptionsTheStoreIsLeftAlone) {
    std::vector<std::string> lines;
    app::Options o;
    o.headless = true;
    app::RunnerSettings s = settings_for(o, &lines);
    auto store = std::make_unique<engine::MemoryStore>();
    store->set_int(game::keys::Current_L, 4);
    s.store = std::move(store);
    app::Runner r(std::move(s));
    ASSERT_TRUE(r.start());
    EXPECT_EQ(r.world().store().get_int(game::keys::Current_L, -1), 4);
    // Checks that the key is absent, which reading a default value would not show.
    EXPECT_FALSE(r.world().store().has_key(game::keys::Current_M));
}

TEST(Runner, AnUnreadableLogFileIsReportedAndTheRunGoesOn) {
    std::vector<std::string> lines;
    app::Options o;
    o.headless = true;
    o.frames = 2;
    o.log = "/nonexistent-dir/fieldhaul.log";
    app::Runner r(settings_for(o, &lines));
    ASSERT_TRUE(r.start());
    EXPECT_EQ(r.world().log().count(engine::LogLevel::Error, "--log"), 1u);
    EXPECT_EQ(r.run_headless(), 2);
}

// The autopilot is fed every frame, before the world steps.
class CountingPilot : public app::Autopilot {
public:
    // The runner takes ownership of the pilot, so the results are written through pointers to the
    // test's own variables, which outlive it.
    int* calls;
    uint64_t* frame_seen;
    CountingPilot(int* c, uint64_t* f) : calls(c), frame_seen(f) {}
    void update(engine::World& w, double dt) override {
        ++*calls;
        *frame_seen = w.clock().frame_count();
        EXPECT_NEAR(dt, 1.0 / 60, 1e-12);
    }
    std::string status() const override { return "counting"; }
};

TEST(Runner, AutopilotRunsBeforeEachFrame) {
    std::vector<std::string> lines;
    app::Options o;
    o.headless = true;
    o.autopilot = true;
    o.frames = 5;
    int calls = 0;
    // A start value that five frames cannot produce, so the check below shows that update() wrote
    // it.
    uint64_t seen = 99;
    app::RunnerSettings s = settings_for(o, &lines);
    s.autopilot = std::make_unique<CountingPilot>(&calls, &seen);
    // Puts a progress line on the fifth and last frame, which is where the pilot's status() text
    // is looked for.
    s.progress_every = 5;
    app::Runner r(std::move(s));
    ASSERT_TRUE(r.start());
    r.run_headless();
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(seen, 4u);  // the last call came before frame 5 began
    EXPECT_NE(lines.back().find("counting"), std::string::npos);
}

}  // namespace
