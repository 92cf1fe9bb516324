/*
 * Checks that a recorded run can be written to a file, read back and played again to the same end
 * state. The file tests work on a small replay built in memory: they turn it to text, damage that
 * text and look at the error that comes back. The run tests drive the whole program headless and
 * in-process through run(), then inspect the kept runner: its exit code, log, results, frame count
 * and world. Pose hashes tie the two halves together, since a playback is judged by comparing its
 * final hash with the recorded one. The remaining tests cover what feeds or reuses such runs:
 * driver scripts, an autopilot with seeded errors and the translucent ghost of an earlier drive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/autopilot_feeds.h"
#include "app/driver_script.h"
#include "app/ghost.h"
#include "app/replay.h"
#include "app/replay_file.h"
#include "app/runner.h"
#include "engine/core/world.h"
#include "engine/media/media.h"
#include "engine/physics/collider.h"
#include "engine/store/store.h"
#include "engine/testing/harness.h"
#include "engine/ui/ui.h"
#include "game/objectives/PlayerScript.h"

namespace {

namespace fs = std::filesystem;

// The process id in the folder name keeps test processes that run at the same time apart. Within
// one process the same name gives the same path, so tests use different names. Only the folder is
// created; the file itself may not exist, which the missing-replay check relies on.
std::string temp_path(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("fieldhaul_replay_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return (dir / name).string();
}

// Binary mode keeps the bytes as given, without newline translation, so a cut or altered replay
// reaches the loader exactly as the test built it.
void write_file(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

// What is left of a run for the test to look at. The runner stays alive after the run so that its
// world, log and results can still be read. It is declared after lines and so destroyed before it,
// which matters because its print callback writes into lines. A code of -1 means the run never
// started.
struct Played {
    std::vector<std::string> lines;
    std::unique_ptr<app::Runner> runner;
    int code = -1;
};

// One run of the program in-process; `content` empty runs the demo scene.
void run(Played& out, app::Options o, const std::string& content = "", std::unique_ptr<engine::Store> store = nullptr) {
    o.headless = true;
    app::RunnerSettings s;
    s.options = std::move(o);
    // A folder that does not exist is what selects the demo scene, so those tests do not depend on
    // the real level content.
    s.content_dir = content.empty() ? std::string("/nonexistent-content") : content;
    s.capture_log = true;
    s.log_to_stderr = false;
    s.progress_every = 0;
    // The callback holds a reference to out, so the Played must stay where it is for as long as
    // its runner lives.
    s.print = [&out](const std::string& l) { out.lines.push_back(l); };
    // Without a store from the caller, a run gets a new in-memory one, so nothing saved by one run
    // leaks into the next.
    s.store = store ? std::move(store) : std::make_unique<engine::MemoryStore>();
    out.runner = std::make_unique<app::Runner>(std::move(s));
    // A refused start leaves code at -1, and run_headless and end_run are not reached. The tests
    // for damaged and missing replays look for exactly that.
    if (!out.runner->start()) return;
    out.runner->run_headless();
    // end_run has the last word on the code: it takes the runner's own exit code and may return
    // another, such as 4 when a playback ends in other poses than recorded.
    out.code = out.runner->end_run(out.runner->exit_code());
}

// Searches the lines printed through the callback, not the world's log, which tests query
// separately. A part of a line is enough.
bool has_line(const Played& r, const std::string& part) {
    for (auto& l : r.lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// ---- the file ----------------------------------------------------------------------

app::Replay small_replay() {
    // Eight frames whose inputs switch on at different indexes, so that absent, starting and
    // continuing values all occur. Frame 4, for example, has Up held, the pointer at 104.5 and
    // down, a touch that begins and a Down event. The damage cases search the written text for
    // pieces of this data, such as the Cash value, the 640,80 event and the count of 8, so
    // changing these means changing those cases too.
    app::Replay r;
    r.header.program = "1.2.3";
    r.header.content = "00ff00ff00ff00ff";
    r.header.seed = 77;
    r.header.scene = "gameplay";
    r.header.level = 4;
    r.header.mission = 1;
    r.header.watch = app::ReplayWatch::OneLevel;
    r.header.headless_ads = false;
    // The three entries mix whole numbers with a fraction and put a space and a percent sign in
    // the keys, so both value types and awkward names go through the text format.
    r.header.store["Cash"] = 1500;
    r.header.store["Music Volume"] = 0.25f;  // a key with a space
    r.header.store["100%"] = 1;
    for (int i = 0; i < 8; ++i) {
        app::InputFrame f;
        // One step differs from the rest, so a reader that assumed a fixed step would fail. 1/60
        // has no exact binary or short decimal form, which makes it a good probe for lost digits.
        f.dt = i == 3 ? 0.0213 : 1.0 / 60.0;
        f.keys = i >= 2 ? (1u << static_cast<int>(engine::Key::Up)) : 0;
        f.pointer = engine::Vec2(100.5f + static_cast<float>(i), 40.25f);
        f.pointer_down = i == 4;
        f.scroll = i == 5 ? 0.1f : 0.0f;
        if (i >= 4) {
            engine::Touch t;
            t.finger_id = 1;
            t.position = engine::Vec2(300, 200);
            t.delta_position = engine::Vec2(i == 4 ? 0.0f : 2.5f, 0);
            t.phase = i == 4 ? engine::TouchPhase::Began : engine::TouchPhase::Moved;
            f.touches.push_back(t);
        }
        f.pad_connected = i >= 6;
        f.left_stick = engine::Vec2(i >= 6 ? -0.5f : 0.0f, 0);
        f.right_trigger = i >= 7 ? 0.75f : 0.0f;
        f.pad_buttons = i == 7 ? 1u : 0u;
        if (i == 4) f.pointer_events.push_back({app::PointerEvent::Down, -1, engine::Vec2(640, 80)});
        if (i == 5) f.pointer_events.push_back({app::PointerEvent::Up, -1, engine::Vec2(640, 80)});
        if (i == 6) f.screen_w = 800, f.screen_h = 600;
        // The vehicle pose is optional and set on this frame alone, so the reader has to cope with
        // frames that have one and frames that do not.
        if (i == 6) {
            f.vehicle_position = engine::Vec3(1, 2, 3);
            f.vehicle_rotation = engine::Quat(1, 0, 0, 0);
        }
        r.frames.push_back(f);
    }
    r.results.push_back({6, 4, true});
    r.pose_hash = 0x1234abcd5678ef90ull;
    return r;
}

// Writes and parses in memory, without touching the disk. The ASSERT checks guard what follows
// them: the replay must exist before it is dereferenced, and the list sizes must match before both
// sides are indexed together.
TEST(ReplayFile, ReadsBackEverythingItWrote) {
    app::Replay r = small_replay();
    app::ReplayLoad got = app::parse_replay(app::replay_text(r), "small.replay");
    ASSERT_TRUE(got.replay) << got.error;
    const app::Replay& b = *got.replay;
    EXPECT_EQ(b.header.program, "1.2.3");
    EXPECT_EQ(b.header.content, r.header.content);
    EXPECT_EQ(b.header.seed, 77u);
    EXPECT_EQ(b.header.scene, "gameplay");
    EXPECT_EQ(b.header.level, 4);
    EXPECT_EQ(b.header.mission, 1);
    EXPECT_EQ(b.header.watch, app::ReplayWatch::OneLevel);
    EXPECT_FALSE(b.header.headless_ads);
    EXPECT_EQ(b.header.store, r.header.store);
    EXPECT_EQ(b.results, r.results);
    EXPECT_EQ(b.pose_hash, r.pose_hash);
    ASSERT_EQ(b.frames.size(), r.frames.size());
    for (size_t i = 0; i < r.frames.size(); ++i) {
        const app::InputFrame &x = r.frames[i], &y = b.frames[i];
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(x.dt, y.dt);  // bit for bit: the replay steps the same times
        EXPECT_EQ(x.keys, y.keys);
        EXPECT_EQ(x.pointer, y.pointer);
        EXPECT_EQ(x.pointer_down, y.pointer_down);
        EXPECT_EQ(x.scroll, y.scroll);
        EXPECT_EQ(x.screen_w, y.screen_w);
        ASSERT_EQ(x.touches.size(), y.touches.size());
        for (size_t t = 0; t < x.touches.size(); ++t) {
            EXPECT_EQ(x.touches[t].position, y.touches[t].position);
            EXPECT_EQ(x.touches[t].delta_position, y.touches[t].delta_position);
            EXPECT_EQ(x.touches[t].phase, y.touches[t].phase);
        }
        EXPECT_EQ(x.pad_connected, y.pad_connected);
        EXPECT_EQ(x.left_stick, y.left_stick);
        EXPECT_EQ(x.right_trigger, y.right_trigger);
        EXPECT_EQ(x.pad_buttons, y.pad_buttons);
        ASSERT_EQ(x.pointer_events.size(), y.pointer_events.size());
        for (size_t e = 0; e < x.pointer_events.size(); ++e) {
            EXPECT_EQ(x.pointer_events[e].kind, y.pointer_events[e].kind);
            EXPECT_EQ(x.pointer_events[e].position, y.pointer_events[e].position);
        }
    }
    ASSERT_TRUE(b.frames[6].vehicle_position);
    EXPECT_EQ(*b.frames[6].vehicle_position, engine::Vec3(1, 2, 3));
}

// Changes the first match only. A missing match fails the test, because otherwise a damage case
// would go on with undamaged text. It uses EXPECT since gtest's ASSERT macros cannot be used in a
// function that returns a value.
std::string replace_once(std::string s, const std::string& from, const std::string& to) {
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

TEST(ReplayFile, RefusesDamagedFilesNamingFileAndFrame) {
    const std::string good = app::replay_text(small_replay());
    // Returns the full text line of frame n with its closing newline, so lines can be removed or
    // swapped whole. The second search is for a frame written as a bare number with no entries
    // after it. With the leading newline at 10 and the closing one at 15, it takes the 5
    // characters from 11 to 15.
    auto line_of_frame = [&](int n) {
        size_t at = good.find("\n" + std::to_string(n) + " ");
        if (at == std::string::npos) at = good.find("\n" + std::to_string(n) + "\n");
        size_t end = good.find('\n', at + 1);
        return good.substr(at + 1, end - at);
    };
    std::string swapped = replace_once(good, line_of_frame(3) + line_of_frame(4), line_of_frame(4) + line_of_frame(3));
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // Each case breaks one thing and expects a message about that thing. Cutting just before frame
    // 5 leaves frames 0 to 4, so 5 is the one reported. Turning 640 into 641 leaves a well-formed
    // line, so the checksum has to catch it. The unknown entry and the bad number also upset the
    // checksum, yet the more exact message must win.
    const Case cases[] = {
        {"truncated in the frames", good.substr(0, good.find(line_of_frame(5))), "frame 5: the file ends without its end line (truncated)"},
        {"truncated in the header", good.substr(0, good.find("seed")), "ends before its \"seed\" line (truncated)"},
        {"empty", "", "not a replay (wrong magic"},
        {"wrong magic", replace_once(good, "fieldhaul-replay", "fieldhaul-replai"), "not a replay (wrong magic"},
        {"a picture", "\x89PNG\r\n\x1a\n", "not a replay (wrong magic"},
        {"wrong version", replace_once(good, "fieldhaul-replay 1", "fieldhaul-replay 2"),
         "format version 2; this program reads version 1"},
        {"frames out of order", swapped, "frame 3: frame 4 where frame 3 was due: frames out of order"},
        {"a frame missing", replace_once(good, line_of_frame(2), ""), "frame 2: frame 3 where frame 2 was due"},
        {"a changed input", replace_once(good, "e=d-1,640,80", "e=d-1,641,80"), "the checksum does not match"},
        {"an unknown entry", replace_once(good, line_of_frame(1), "1 zz=3\n"), "frame 1: unknown entry \"zz\""},
        {"a bad number", replace_once(good, line_of_frame(1), "1 dt=fast\n"), "frame 1: bad value in \"dt=fast\""},
        {"a wrong frame count", replace_once(good, "end 8 ", "end 9 "), "counts 9 frames, the file has 8"},
        {"a bad store line", replace_once(good, "i Cash 1500", "i Cash lots"), "store value \"Cash\" is not a whole number"},
    };
    for (const Case& c : cases) {
        // The name passed here is just a label for the messages; the text comes from the case and
        // no such file is needed.
        app::ReplayLoad got = app::parse_replay(c.text, "runs/damaged.replay");
        EXPECT_FALSE(got.replay) << c.what;
        EXPECT_NE(got.error.find("replay \"runs/damaged.replay\""), std::string::npos) << c.what << ": " << got.error;
        EXPECT_NE(got.error.find(c.message), std::string::npos) << c.what << ": " << got.error;
    }
}

TEST(ReplayFile, SaveLeavesNoHalfFileBehind) {
    std::string path = temp_path("saved.replay");
    std::string err;
    ASSERT_TRUE(app::save_replay(path, small_replay(), &err)) << err;
    EXPECT_TRUE(app::load_replay(path).replay);
    // The .part name beside the target must be gone once the save has succeeded.
    EXPECT_FALSE(fs::exists(path + ".part"));
    // A folder that is not there: refused, said, and nothing written.
    EXPECT_FALSE(app::save_replay("/nonexistent-dir/x.replay", small_replay(), &err));
    EXPECT_NE(err.find("/nonexistent-dir/x.replay"), std::string::npos) << err;
}

// ---- recording and playing back ----------------------------------------------------

TEST(Replay, RefusedFileStartsNothing) {
    std::string path = temp_path("cut.replay");
    std::string good = app::replay_text(small_replay());
    // Half the text has to end among the frame lines, not in the header, because the log check
    // below expects the message to go on with a frame. A much longer header in small_replay could
    // break that.
    write_file(path, good.substr(0, good.size() / 2));
    Played r;
    app::Options o;
    o.replay = path;
    run(r, o);
    EXPECT_EQ(r.code, -1) << "a damaged replay must not start";
    EXPECT_TRUE(r.runner->world().log().contains("replay \"" + path + "\": frame"));
    EXPECT_TRUE(r.runner->world().log().contains("nothing was played"));
    // No scene active and no frames run show that the file was refused before anything was loaded,
    // not partway through playing.
    EXPECT_EQ(r.runner->world().active_scene_index(), -1);
    EXPECT_EQ(r.runner->frames_run(), 0);
    Played missing;
    o.replay = temp_path("not-there.replay");
    run(missing, o);
    EXPECT_EQ(missing.code, -1);
    EXPECT_TRUE(missing.runner->world().log().contains("cannot be opened"));
}

TEST(Replay, SameSeedAndInputGiveTheSamePosesAndAnotherSeedDoesNot) {
    std::string path = temp_path("demo.replay");
    Played rec;
    app::Options o;
    o.frames = 240;
    o.seed = 5;
    o.record = path;
    run(rec, o);
    ASSERT_EQ(rec.code, 0);
    ASSERT_TRUE(has_line(rec, "recorded 240 frames"));
    uint64_t recorded = app::pose_hash(rec.runner->world());

    // The playback is given nothing but the path, so the 240 frames it runs must come from the
    // recording and not from the options.
    Played play;
    app::Options p;
    p.replay = path;
    run(play, p);
    EXPECT_EQ(play.code, 0);
    EXPECT_EQ(play.runner->frames_run(), 240);
    EXPECT_EQ(app::pose_hash(play.runner->world()), recorded);
    EXPECT_TRUE(has_line(play, "as recorded, results as recorded"));

    // The check can fail: a replay that claims other poses is told apart (exit 4).
    app::ReplayLoad got = app::load_replay(path);
    ASSERT_TRUE(got.replay);
    // Flipping one bit and saving again gives a file that still loads, with a matching checksum.
    // The run therefore plays to its end and fails only in the final comparison, with code 4
    // instead of -1.
    got.replay->pose_hash ^= 1;
    ASSERT_TRUE(app::save_replay(path, *got.replay, nullptr));
    Played differs;
    run(differs, p);
    EXPECT_EQ(differs.code, 4);
    EXPECT_TRUE(has_line(differs, "(recorded "));
}

// A window swings people's limbs and a headless run does not: the hash must not see them,
// yet every pose the game itself moves counts.
TEST(Replay, PoseHashLeavesOutOnlyWhatDrawingMoves) {
    engine::testing::Harness h;
    auto& person = h.object("Soldier");
    person.add_component<engine::Animator>().controller = "soldier";
    auto& arm = h.object("Arm L", &person);
    h.object("Hand", &arm);  // moves with the arm: left out too
    auto& crate = h.object("Crate");
    // This object has an Animator too, but with another controller. Its child shares the limb's
    // name and must still count, so neither the name nor the presence of an Animator may be enough
    // to leave a part out.
    crate.add_component<engine::Animator>().controller = "door";
    auto& lid = h.object("Arm L", &crate);  // a part of something else that only shares the name
    uint64_t before = app::pose_hash(h.world());
    arm.transform().set_local_euler_angles(engine::Vec3(-30, 0, 0));
    EXPECT_EQ(app::pose_hash(h.world()), before) << "a swung arm changed the hash";
    struct Move {
        const char* what;
        engine::SceneObject* o;
    };
    // The hash is taken afresh for each move because the earlier moves stay in place. A shift of
    // 0.001 must already show. Moving the person counts even though the arm does not, since the
    // game moves the body itself.
    for (Move m : {Move{"the person", &person}, Move{"another object's part", &lid}, Move{"a plain object", &crate}}) {
        uint64_t was = app::pose_hash(h.world());
        m.o->transform().set_position(m.o->transform().position() + engine::Vec3(0.001f, 0, 0));
        EXPECT_NE(app::pose_hash(h.world()), was) << m.what << " moved unseen";
    }
}

TEST(Replay, OtherContentOrVersionIsSaidAndStillPlays) {
    std::string path = temp_path("other.replay");
    Played rec;
    app::Options o;
    o.frames = 30;
    o.record = path;
    run(rec, o);
    ASSERT_EQ(rec.code, 0);
    app::ReplayLoad got = app::load_replay(path);
    ASSERT_TRUE(got.replay) << got.error;
    // Replaces both identity fields and saves again. The mismatch must be reported in the log
    // without stopping the run: all 30 frames play and the code is 0, because the program and
    // content really in use are unchanged and the poses still agree.
    got.replay->header.content = "0123456789abcdef";
    got.replay->header.program = "0.0.1-old";
    ASSERT_TRUE(app::save_replay(path, *got.replay, nullptr));
    Played play;
    app::Options p;
    p.replay = path;
    run(play, p);
    EXPECT_EQ(play.code, 0);
    EXPECT_EQ(play.runner->frames_run(), 30);
    EXPECT_TRUE(play.runner->world().log().contains("recorded with other content (0123456789abcdef"));
    EXPECT_TRUE(play.runner->world().log().contains("recorded by version 0.0.1-old"));
}

TEST(Replay, RecordedLevelPlaysBackToTheSameResultOnTheSameFrame) {
    const std::string content = FIELDHAUL_SOURCE_DIR "/content";
    // The script fixes level, mission and seed so the run can be repeated. The two "on" steps end
    // it after a result, and the last step stops it at 240 seconds if neither result comes.
    std::string script = temp_path("short.drive");
    // A person's start: the briefing's OK by pointer, a moment on the keys, then the
    // autopilot through the gamepad to the end.
    write_file(script,
               "level 0\nmission 0\nseed 3\nstore T_Once 1\n"
               "at 0.5 click btn_ok\n"
               "at 1.0 hold Up\nat 2.0 release Up\n"
               "at 2.0 autopilot on\n"
               "on complete 1.0 end\non failed 1.0 end\n"
               "at 240 end\n");
    std::string path = temp_path("short.replay");
    Played rec;
    app::Options o;
    o.drive = script;
    o.record = path;
    run(rec, o, content);
    ASSERT_EQ(rec.code, 0);
    // Exactly one result is required before element 0 is read; with none, the index would be out
    // of range.
    ASSERT_EQ(rec.runner->results().size(), 1u);
    EXPECT_TRUE(rec.runner->results()[0].complete);
    app::ReplayLoad got = app::load_replay(path);
    ASSERT_TRUE(got.replay) << got.error;
    // The press on the briefing's OK went in as pointer events.
    bool pressed = false;
    for (auto& f : got.replay->frames) pressed |= !f.pointer_events.empty();
    EXPECT_TRUE(pressed);

    // Playback starts on a new store, so the T_Once value set by the script can reach it only
    // through the replay. The content folder has to be passed again, as run() would otherwise fall
    // back to the demo scene.
    Played play;
    app::Options p;
    p.replay = path;
    run(play, p, content);
    EXPECT_EQ(play.code, 0);
    ASSERT_EQ(play.runner->results().size(), 1u);
    // Compares the whole result, including the frame it fell on, so finishing the level a frame
    // earlier or later is a failure.
    EXPECT_EQ(play.runner->results()[0], rec.runner->results()[0]);
    EXPECT_EQ(app::pose_hash(play.runner->world()), got.replay->pose_hash);
}

// ---- the committed replays ----------------------------------------------------------

// Each committed run of a person's driving ends in a level result: a replay that stops
// before one proves nothing about whether the level can still be finished.
TEST(CommittedReplays, EachEndsInALevelResult) {
    int seen = 0;
    for (const auto& e : fs::directory_iterator(FIELDHAUL_SOURCE_DIR "/tests/replays")) {
        if (e.path().extension() != ".replay") continue;
        ++seen;
        app::ReplayLoad got = app::load_replay(e.path().string());
        ASSERT_TRUE(got.replay) << got.error;
        EXPECT_FALSE(got.replay->results.empty()) << e.path() << " never reaches a result";
    }
    // Without this count, a folder with no replay files would pass, as the loop would check
    // nothing.
    EXPECT_GT(seen, 0);
}

// The scrape costs health: the truck really touches the barrier on its way.
TEST(CommittedReplays, BarrierScrapeTakesOneHitAndStillCompletes) {
    Played play;
    app::Options p;
    p.replay = FIELDHAUL_SOURCE_DIR "/tests/replays/barrier_scrape.replay";
    run(play, p, FIELDHAUL_SOURCE_DIR "/content");
    ASSERT_EQ(play.code, 0);
    ASSERT_EQ(play.runner->results().size(), 1u);
    EXPECT_TRUE(play.runner->results()[0].complete);
    // Starts above a full bar's 1.0, so that finding no script with a health image leaves 2 and
    // fails the check below instead of looking like a healthy truck.
    float health = 2;
    for (game::PlayerScript* s : play.runner->world().find_all<game::PlayerScript>())
        if (s->HeathImage) health = std::min(health, s->HeathImage->fill_amount());
    // One hit takes 0.35 off a full bar and leaves 0.65. No hit would leave 1.0 and two hits 0.30,
    // both far outside the tolerance of 0.001.
    EXPECT_NEAR(health, 1.0f - 0.35f, 1e-3f) << "the health bar shows no hit, or more than one";
}

// ---- driver scripts ----------------------------------------------------------------

TEST(DriverScript, RefusesBadLinesNamingFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"level 20\n", "line 1: level needs a number 0 to 14"},
        {"# fine\nat x hold Up\n", "line 2: needs a time in seconds"},
        {"at 1 hold Jump\n", "line 1: unknown key \"Jump\""},
        {"at 1 fly\n", "line 1: unknown action \"fly\""},
        {"at 1 click\n", "line 1: click needs the object name"},
        {"at 1 autopilot maybe\n", "line 1: autopilot needs on or off"},
        {"sometime hold Up\n", "line 1: a step starts with"},
        {"at -1 hold Up\n", "line 1: needs a time"},
    };
    for (const Case& c : cases) {
        app::DriveScriptLoad got = app::parse_drive_script(c.text, "a.drive");
        EXPECT_FALSE(got.script) << c.text;
        EXPECT_NE(got.error.find("driver script \"a.drive\": " + std::string(c.message)), std::string::npos) << got.error;
    }
    // The level line sets a field and adds no step, so three lines give two steps. Two keys after
    // one hold stay together in a single step.
    app::DriveScriptLoad ok = app::parse_drive_script("level 3\nat 0 hold Up Left\non complete 2 click btn_next\n", "b.drive");
    ASSERT_TRUE(ok.script) << ok.error;
    EXPECT_EQ(ok.script->level, 3);
    ASSERT_EQ(ok.script->steps.size(), 2u);
    EXPECT_EQ(ok.script->steps[0].keys.size(), 2u);
    EXPECT_EQ(ok.script->steps[1].when, app::DriveStep::OnComplete);
}

TEST(DriverScript, HoldsTapsAndReleasesKeysOnTime) {
    engine::World w;
    app::PointerRouter pointers;
    auto got = app::parse_drive_script("at 0.1 hold Up\nat 0.2 tap Escape\nat 0.3 release all\nat 0.5 end\n", "k.drive");
    ASSERT_TRUE(got.script) << got.error;
    app::ScriptDriver d(*got.script);
    std::vector<std::pair<bool, bool>> seen;  // Up, Escape per frame
    // Times are turned into frames at 60 per second: 0.1 s falls on frame 6, 0.2 on 12, 0.3 on 18
    // and 0.5 on 30. The ending frame is still noted before the loop stops, so frames 0 to 30 make
    // 31 entries. The limit of 40 stops the loop if the script never ends.
    for (int f = 0; f < 40 && !d.ended(); ++f) {
        d.before_frame(w, f, f / 60.0, pointers);
        seen.emplace_back(w.input().key(engine::Key::Up), w.input().key(engine::Key::Escape));
    }
    ASSERT_EQ(seen.size(), 31u);  // ended at 0.5 s
    EXPECT_FALSE(seen[5].first);
    EXPECT_TRUE(seen[6].first);
    EXPECT_TRUE(seen[12].second);
    EXPECT_FALSE(seen[13].second) << "a tap lasts one frame";
    // Up is still down here, after the Escape tap of frame 12, so a tap must not let go of keys
    // held by an earlier step.
    EXPECT_TRUE(seen[17].first);
    EXPECT_FALSE(seen[18].first);
}

// ---- the autopilot with a person's errors ------------------------------------------

struct FakeCar {
    // Must stay declared before body, whose initializer creates an object in this world.
    engine::World world;
    engine::SceneObject* body = &world.create_object("car");
    float throttle = 0, brake = 0, steer = 0, handbrake = 0;
    float speed = 20;
    // The finder hands out pointers to this car's own fields, which is how the autopilot's output
    // becomes readable in the test. The car must therefore outlive any autopilot that uses the
    // finder and must not be moved.
    app::VehicleFinder finder() {
        return [this](engine::World&) -> std::optional<app::VehicleInputs> {
            return app::VehicleInputs{body, &throttle, &brake, &steer, &handbrake, speed, speed};
        };
    }
};

TEST(NoisyAutopilot, BrakesLateWandersAndRepeatsForItsSeed) {
    // No zone to drive to and rolling: the autopilot brakes at once; the noisy one later.
    auto brake_frames = [](uint64_t seed, std::vector<float>* steers) {
        // A new car and autopilot per call, so a seed is the only thing that differs between runs.
        // The car is declared first and so outlives the autopilot that points into it. Its speed
        // stays at 20 because nothing here slows it down.
        FakeCar car;
        app::NoisyAutopilot ap(seed, {}, car.finder());
        // Stays at -1 if the brake is never pressed in the 120 frames, which then fails the lower
        // bound of 9. Otherwise it keeps the first braking frame, as later ones no longer pass the
        // test for a negative value.
        int late = -1;
        for (int f = 0; f < 120; ++f) {
            ap.update(car.world, 1.0 / 60.0);
            if (late < 0 && car.brake > 0) late = f;
            if (steers) steers->push_back(car.steer);
        }
        return late;
    };
    std::vector<float> a, b, c;
    int late = brake_frames(1, &a);
    // At 60 frames per second 0.15 s is 9 frames and 0.45 s is 27, so the upper bound of 28 leaves
    // one frame of slack.
    EXPECT_GE(late, 9);   // at least 0.15 s
    EXPECT_LE(late, 28);  // at most 0.45 s
    EXPECT_EQ(brake_frames(1, &b), late);
    EXPECT_EQ(a, b) << "the same seed spoils the same way";
    brake_frames(2, &c);
    EXPECT_NE(a, c);
    bool wandered = false;
    for (float s : a) wandered |= s != 0;
    EXPECT_TRUE(wandered) << "the autopilot steers straight here; the noise must not";
}

}  // namespace

// ---- the ghost ---------------------------------------------------------------------

namespace ghost_tests {

// Lays the given stretches end to end, each as a frame count and an x position. The counter n runs
// on across stretches, so z equals the frame's index in the whole replay and tells a test which
// frame a pose came from.
app::Replay run_with_poses(std::vector<std::pair<int, float>> frames_x, double dt) {
    app::Replay r;
    int n = 0;
    for (auto [frames, x] : frames_x)
        for (int i = 0; i < frames; ++i, ++n) {
            app::InputFrame f;
            f.dt = dt;
            f.vehicle_position = engine::Vec3(x, 0, static_cast<float>(n));
            r.frames.push_back(f);
        }
    return r;
}

TEST(Ghost, TrackFollowsTheStoredPosesByTime) {
    app::Replay r = run_with_poses({{60, 2.0f}}, 0.1);
    app::GhostTrack t = app::GhostTrack::from(r);
    ASSERT_FALSE(t.empty());
    // Sixty steps of 0.1 s. Frame k's pose belongs to the end of its step, at (k + 1) * 0.1, so
    // time 2.55 lies halfway between frames 24 and 25 and gives z 24.5. The last pose, z 59, falls
    // exactly on 6.0.
    EXPECT_NEAR(t.duration(), 6.0, 1e-9);
    EXPECT_NEAR(t.at(0.1).first.z, 0.0f, 1e-5f);   // the first frame's pose, after its step
    EXPECT_NEAR(t.at(2.55).first.z, 24.5f, 1e-4f);  // between two frames
    EXPECT_NEAR(t.at(-1).first.z, 0.0f, 1e-5f);     // held at the ends
    EXPECT_NEAR(t.at(100).first.z, 59.0f, 1e-5f);
}

TEST(Ghost, CompletionTimeIsTheRunUpToItsResult) {
    app::Replay r = run_with_poses({{30, 0.0f}}, 0.5);
    EXPECT_FALSE(app::completion_seconds(r)) << "a run that did not complete is no best run";
    // A result that is not complete must be passed over. Were it counted, the answer would be 10
    // seconds.
    r.results.push_back({20, 0, false});
    EXPECT_FALSE(app::completion_seconds(r));
    r.results.push_back({24, 0, true});
    ASSERT_TRUE(app::completion_seconds(r));
    // The completed result is on frame 24, and 24 steps of 0.5 s make 12 seconds. The six frames
    // after it do not count; the whole run would be 15.
    EXPECT_NEAR(*app::completion_seconds(r), 12.0, 1e-9);
}

TEST(Ghost, IsATranslucentCopyOfTheMeshesWithNothingElse) {
    engine::World w;
    engine::SceneObject& car = w.create_object("Truck");
    auto& body = car.add_component<engine::MeshRenderer>();
    body.shared_material = std::make_shared<engine::Material>();
    body.shared_material->color = engine::Color{0.2f, 0.5f, 0.1f, 1};
    engine::SceneObject& wheel = w.create_object("Wheel", &car);
    wheel.transform().set_local_position(engine::Vec3(1, 0, 2));
    wheel.add_component<engine::MeshRenderer>().mesh = engine::MeshKind::Cylinder;
    wheel.add_component<engine::BoxCollider>();
    // An inactive part with a mesh of its own, so that the child count below shows it was skipped
    // for being inactive and not for having nothing to draw.
    engine::SceneObject& hidden = w.create_object("Hidden", &car);
    hidden.add_component<engine::MeshRenderer>();
    hidden.set_active(false);

    uint64_t before = app::pose_hash(w);
    engine::SceneObject& g = app::make_ghost(w, car);
    // Adding an object with meshes must not alter the hash, or a run with a ghost on screen would
    // no longer match its recording.
    EXPECT_EQ(app::pose_hash(w), before) << "the ghost stays out of the pose hash";
    EXPECT_EQ(g.tag, app::kGhostTag);
    ASSERT_EQ(g.children().size(), 1u) << "inactive parts are not copied";
    engine::SceneObject& gw = *g.children()[0];
    EXPECT_EQ(gw.transform().local_position(), engine::Vec3(1, 0, 2));
    EXPECT_EQ(gw.get_component<engine::Collider>(), nullptr) << "nothing in the level may touch the ghost";
    auto* gm = g.get_component<engine::MeshRenderer>();
    ASSERT_NE(gm, nullptr);
    ASSERT_NE(gm->current_material(), nullptr);
    EXPECT_FLOAT_EQ(gm->current_material()->color.a, app::kGhostAlpha);
    // Only the alpha changes; the green of 0.5 carries over from the truck's material.
    EXPECT_FLOAT_EQ(gm->current_material()->color.g, 0.5f);
    EXPECT_FALSE(gm->cast_shadows);
    // The material is held by a shared pointer, so the ghost needs a material of its own. Setting
    // the alpha on the shared one would make the live truck translucent as well.
    EXPECT_EQ(body.shared_material->color.a, 1.0f) << "the live truck keeps its own look";
    ASSERT_NE(gw.get_component<engine::MeshRenderer>(), nullptr);
    EXPECT_EQ(gw.get_component<engine::MeshRenderer>()->mesh, engine::MeshKind::Cylinder);
}

}  // namespace ghost_tests
