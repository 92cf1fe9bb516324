/*
 * Exercises scene switching end to end: tests write JSON scene lists, scenes and prefabs to a
 * content folder, load them through an engine harness and check the resulting objects, log lines
 * and load progress. A list has to be loaded before scenes can be asked for by name or index.
 * Immediate switches take effect in the call, while queued and background loads change the running
 * scene in a later harness step, so tests check state on both sides of that step. Background
 * reading advances by itself, which is why tests poll for progress between steps. The last two
 * tests use a deliberately huge prefab tree to give cancellation something to interrupt.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/scene/scene_manager.h"
#include "engine/testing/harness.h"
#include "scene_types.h"

using namespace scenetest;
using engine::LogLevel;
using engine::SceneManager;

namespace {

// splash (0) and gameplay (1), each with one named object.
struct TwoScenes {
    // Declared before the harness, so it is destroyed after it: members go in reverse order, and
    // the content object outlives the engine that reads its files.
    Content c;
    engine::testing::Harness h;
    TwoScenes() {
        // The scenes below name the component type "Kinds", so the types are registered before a
        // scene is loaded. This runs for each fixture, hence repeatedly in one process.
        register_test_types();
        c.write("scenes/build.json", R"({"scenes": ["splash", "gameplay"]})");
        c.write("scenes/splash.json", R"({"objects": [{"id": "s", "name": "SplashThing", "components": [{"type": "Kinds"}]}]})");
        c.write("scenes/gameplay.json", R"({"objects": [{"id": "g", "name": "GameThing", "components": [{"type": "Kinds"}]}]})");
        EXPECT_TRUE(scenes().load_build_list(c.root.string()));
    }
    SceneManager& scenes() { return h->scenes(); }
    bool has(const char* name) { return h->find_object(name, true) != nullptr; }
};

// Polls f about once a millisecond, for at least ms milliseconds before giving up. After a success
// f is called once more for the return value, so it must be repeatable and stay true. It does not
// step the engine: whatever it waits for has to progress on another thread.
template <class F>
bool wait_until(F&& f, int ms = 5000) {
    for (int i = 0; i < ms && !f(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return f();
}

}  // namespace

// A plain string entry gives a file of the same name plus ".json", while an object entry names its
// file itself. Indices follow list order: 1 is "mainmenu" in menu.json, 2 is "gameplay" in
// gameplay.json.
TEST(SceneList, NamesMapToFilesInTheScenesFolder) {
    Content c;
    engine::testing::Harness h;
    c.write("scenes/build.json", R"({"scenes": ["splash", {"name": "mainmenu", "file": "menu.json"}, "gameplay"]})");
    ASSERT_TRUE(h->scenes().load_build_list(c.root.string()));
    EXPECT_EQ(h->scenes().build_list(), (std::vector<std::string>{"splash", "mainmenu", "gameplay"}));
    EXPECT_EQ(h->scenes().scene_file(1), "menu.json");
    EXPECT_EQ(h->scenes().scene_file(2), "gameplay.json");
    EXPECT_EQ(h->scenes().build_index("gameplay"), 2);
}

TEST(SceneList, AListThatCouldReachOtherFilesIsRefusedWhole) {
    // In order: a parent folder, a subfolder, a wrong extension, a duplicate name, an empty list,
    // an entry that is neither string nor object, and JSON that is cut short.
    const char* bad[] = {
        R"({"scenes": [{"name": "x", "file": "../secret.json"}]})",
        R"({"scenes": [{"name": "x", "file": "sub/x.json"}]})",
        R"({"scenes": [{"name": "x", "file": "x.txt"}]})",
        R"({"scenes": ["a", "a"]})",
        R"({"scenes": []})",
        R"({"scenes": [3]})",
        R"(["a", )",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        Content c;
        engine::testing::Harness h;
        // A known list set beforehand shows that a refused file neither empties nor partly
        // replaces the list in use.
        h->scenes().set_build_list({"keep"});
        c.write("scenes/build.json", text);
        // Cleared so that the count below covers load_build_list alone: one error per refused
        // file.
        h.log().clear();
        EXPECT_FALSE(h->scenes().load_build_list(c.root.string()));
        EXPECT_EQ(h->scenes().build_list(), std::vector<std::string>{"keep"});
        EXPECT_EQ(h.log().count(LogLevel::Error, "scene list"), 1u);
    }
}

TEST(SceneLoading, ByNameAndIndexFromFilesAtTheEndOfTheFrame) {
    TwoScenes t;
    // Takes effect at once: the object is checked with no step in between, unlike load_scene
    // below.
    ASSERT_TRUE(t.scenes().switch_now(0));
    EXPECT_TRUE(t.has("SplashThing"));
    EXPECT_EQ(t.scenes().active_scene_index(), 0);
    EXPECT_TRUE(t.scenes().load_scene("gameplay"));
    EXPECT_TRUE(t.has("SplashThing")) << "the switch waits for the end of the frame";
    t.h.step();
    EXPECT_FALSE(t.has("SplashThing"));
    EXPECT_TRUE(t.has("GameThing"));
    EXPECT_EQ(t.scenes().active_scene_index(), 1);
    EXPECT_EQ(t.scenes().active_scene_name(), "gameplay");
    // Looked up by the "id" in the scene file, not by the object's name.
    EXPECT_NE(t.scenes().ids().find("g"), nullptr);
    EXPECT_TRUE(t.scenes().load_scene(0));
    t.h.step();
    EXPECT_TRUE(t.has("SplashThing"));
    EXPECT_FALSE(t.has("GameThing"));
}

TEST(SceneLoading, NamesOffTheListChangeNothing) {
    TwoScenes t;
    t.scenes().switch_now(0);
    // Only an exact list name counts: a file name, a path, a different letter case and an empty
    // string are all refused.
    for (const char* name : {"gameplay.json", "../scenes/gameplay", "/etc/passwd", "Gameplay", ""}) {
        t.h.log().clear();
        EXPECT_FALSE(t.scenes().load_scene(name)) << name;
        EXPECT_FALSE(t.scenes().load_scene_async(name)) << name;
        // One error from each of the two calls above, as the log is cleared on each pass.
        EXPECT_EQ(t.h.log().count(LogLevel::Error, "is not on the scene list"), 2u);
    }
    // Valid indices are 0 and 1, so this is one past the end.
    EXPECT_FALSE(t.scenes().load_scene(2));
    EXPECT_FALSE(t.scenes().load_scene(-1));
    // Gives a wrongly queued switch the chance to happen before the scene is checked.
    t.h.step();
    EXPECT_TRUE(t.has("SplashThing"));
    EXPECT_EQ(t.scenes().active_scene_index(), 0);
}

TEST(SceneLoading, AnUnusableFileIsLoggedAndTheRunningSceneStays) {
    TwoScenes t;
    t.scenes().switch_now(0);
    // The doubled comma makes the file invalid JSON. The text is a single line, hence the ":1:"
    // expected in the logged position.
    t.c.write("scenes/gameplay.json", R"({"objects": [ {"id": "g",, ]})");
    t.scenes().load_scene("gameplay");
    t.h.step();
    EXPECT_TRUE(t.has("SplashThing"));
    EXPECT_EQ(t.scenes().active_scene_index(), 0);
    EXPECT_EQ(t.h.log().count(LogLevel::Error, "gameplay.json:1:"), 1u);
    EXPECT_EQ(t.h.log().count(LogLevel::Error, "scene \"gameplay\" was not loaded"), 1u);
}

TEST(SceneLoading, FaultsAreLoggedOneLineEachAndTheRestLoads) {
    TwoScenes t;
    t.c.write("scenes/gameplay.json", R"({"objects": [
        {"id": "g", "name": "GameThing", "components": [{"type": "NoSuchThing"}, {"type": "Kinds", "count": "many"}]},
        {"id": "h", "name": "Other"}]})");
    t.scenes().switch_now(1);
    EXPECT_TRUE(t.has("GameThing"));
    EXPECT_TRUE(t.has("Other"));
    // One fault for the unknown type "NoSuchThing" and one for "count" holding a string. The
    // second costs only the field: the Kinds component is still on the object at the end.
    ASSERT_EQ(t.scenes().last_faults().size(), 2u);
    for (auto& f : t.scenes().last_faults()) EXPECT_EQ(t.h.log().count(LogLevel::Error, f.text()), 1u) << f.text();
    EXPECT_NE(t.h->find_object("GameThing")->get_component<Kinds>(), nullptr);
}

TEST(AsyncLoading, ProgressHoldsAtExactlyNineTenthsUntilActivationIsAllowed) {
    TwoScenes t;
    t.scenes().switch_now(0);
    // Set before the load starts, because the operation is expected to carry this priority from
    // the outset.
    t.scenes().background_priority = engine::LoadPriority::High;
    auto op = t.scenes().load_scene_async("gameplay");
    ASSERT_TRUE(op);
    EXPECT_EQ(op->priority, engine::LoadPriority::High);
    op->allow_scene_activation = false;
    // Compared for exact equality, so progress must report precisely 0.9f while held back. It gets
    // there with no frame stepped.
    ASSERT_TRUE(wait_until([&] { return op->progress() == 0.9f; }));
    for (int i = 0; i < 30; ++i) {
        t.h.step();
        EXPECT_EQ(op->progress(), 0.9f);
        EXPECT_FALSE(op->is_done());
    }
    EXPECT_TRUE(t.has("SplashThing"));
    EXPECT_FALSE(t.has("GameThing"));
    op->allow_scene_activation = true;
    // One step is enough once activation is allowed, since the reading has already finished.
    t.h.step();
    EXPECT_TRUE(op->is_done());
    EXPECT_TRUE(op->succeeded());
    EXPECT_EQ(op->progress(), 1.0f);
    EXPECT_FALSE(t.has("SplashThing"));
    ASSERT_TRUE(t.has("GameThing"));
    EXPECT_EQ(t.scenes().active_scene_index(), 1);
}

// A load held back whose owner went (its loader was removed mid-load) would keep every
// later load waiting behind it for ever.
TEST(AsyncLoading, AHeldBackLoadNobodyHoldsGivesWayToTheNext) {
    TwoScenes t;
    t.scenes().switch_now(0);
    {
        // The handle lives only inside this block. It is dropped with activation still forbidden,
        // so nobody is left who could allow it.
        auto orphan = t.scenes().load_scene_async("gameplay");
        ASSERT_TRUE(orphan);
        orphan->allow_scene_activation = false;
        ASSERT_TRUE(wait_until([&] { return orphan->progress() == 0.9f; }));
        t.h.step();
        EXPECT_TRUE(t.has("SplashThing")) << "held back while someone holds it";
    }
    auto next = t.scenes().load_scene_async("gameplay");
    ASSERT_TRUE(wait_until([&] { return next->progress() == 0.9f; }));
    // Allows up to three frames, leaving open in which one the abandoned load gives way. Both
    // loads name the same scene, so it is next->is_done() that shows the second one finished.
    for (int i = 0; i < 3 && !next->is_done(); ++i) t.h.step();
    EXPECT_TRUE(next->is_done());
    EXPECT_TRUE(t.has("GameThing"));
}

TEST(AsyncLoading, TheFileIsReadOffTheMainThread) {
    TwoScenes t;
    t.scenes().switch_now(0);
    // A pipe in place of the file: reading it blocks until the test writes the scene.
    const std::string path = t.c.path("scenes/gameplay.json");
    // mkfifo fails if the path already exists, so the ordinary file has to go first.
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    auto op = t.scenes().load_scene_async("gameplay");
    ASSERT_TRUE(op);
    for (int i = 0; i < 10; ++i) t.h.step();  // the main loop keeps running meanwhile
    EXPECT_LT(op->progress(), 0.9f);
    EXPECT_FALSE(op->is_done());
    EXPECT_TRUE(t.has("SplashThing"));
    // Opening a pipe for writing blocks until a reader has it open, so getting past this line also
    // shows that the background read has begun.
    int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string text = R"({"objects": [{"id": "g", "name": "GameThing"}]})";
    // The reader reaches end of file only when this write end is closed, so the load cannot finish
    // before the close that follows.
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
    ASSERT_TRUE(wait_until([&] { return op->progress() == 0.9f; }));
    t.h.step();
    EXPECT_TRUE(op->is_done());
    EXPECT_TRUE(t.has("GameThing"));
}

TEST(AsyncLoading, NewObjectsWakeAtTheSwitchAndStartTheNextFrame) {
    TwoScenes t;
    std::vector<std::string> events;
    Kinds::log = &events;
    t.scenes().switch_now(0);
    t.h.step();
    // Drops what the splash scene logged, leaving only events from the switch onwards.
    events.clear();
    auto op = t.scenes().load_scene_async("gameplay");
    ASSERT_TRUE(wait_until([&] { return op->progress() == 0.9f; }));
    t.h.step();
    EXPECT_EQ(events, std::vector<std::string>{"awake GameThing"});
    t.h.step();
    EXPECT_EQ(events, (std::vector<std::string>{"awake GameThing", "start GameThing"}));
    // The pointer is shared by all Kinds objects, and events is destroyed before t. Left set, it
    // would dangle while the harness is torn down.
    Kinds::log = nullptr;
}

TEST(SceneLoading, KeptObjectsSurviveWithTheirDelayedCallsAndSequences) {
    TwoScenes t;
    t.c.write("scenes/splash.json", R"({"objects": [{"id": "k", "name": "Director", "components": [{"type": "Keeper"}]},
                                                    {"id": "s", "name": "SplashThing"}]})");
    t.scenes().switch_now(0);
    // This pointer is used after the switch, which is valid only because its object is kept across
    // scenes. The test asserts that Director still exists before using it again.
    auto* keeper = t.h->find_object("Director")->get_component<Keeper>();
    t.h->keep_across_scenes(keeper->scene_object());
    t.h.step();
    keeper->invoke("Ring", 1.0f);
    keeper->start_sequence("Tick");
    t.scenes().load_scene("gameplay");
    t.h.step();
    ASSERT_TRUE(t.has("GameThing"));
    ASSERT_FALSE(t.has("SplashThing"));
    ASSERT_TRUE(t.has("Director"));
    // Taken after the switch, so the growth checked below comes only from the new scene's time.
    int ticks_at_switch = keeper->ticks;
    EXPECT_EQ(keeper->rang, 0);
    t.h.run_for(1.0f);
    EXPECT_EQ(keeper->rang, 1) << "the delayed call asked before the switch still runs";
    EXPECT_GE(keeper->ticks, ticks_at_switch + 8) << "the sequence goes on";
}

TEST(SceneLoading, UnloadUnusedAssetsFreesWhatNothingRefersTo) {
    TwoScenes t;
    // Each asset covers one case: old_clip is used only by an object that goes, kept_clip by one
    // that is kept, logo by the next scene's image, and old_tex by nothing.
    t.c.write("scenes/splash.json", R"({
        "assets": {"clips": [{"name": "old_clip"}, {"name": "kept_clip"}],
                   "textures": [{"name": "logo"}, {"name": "old_tex"}]},
        "objects": [{"id": "s", "name": "SplashThing", "components": [{"type": "AudioSource", "clip": "old_clip"}]},
                    {"id": "m", "name": "Music", "components": [{"type": "AudioSource", "clip": "kept_clip"}]}]})");
    t.c.write("scenes/gameplay.json", R"({
        "assets": {"clips": [{"name": "new_clip"}]},
        "objects": [{"id": "g", "name": "GameThing", "components": [{"type": "Image", "texture": "logo"}]}]})");
    t.scenes().switch_now(0);
    t.h->keep_across_scenes(*t.h->find_object("Music"));
    t.scenes().load_scene("gameplay");
    t.h.step();
    engine::Assets& a = t.h->assets();
    EXPECT_TRUE(a.get<engine::AudioClip>("old_clip")) << "nothing is freed until asked";
    // Of the five assets, old_clip and old_tex are freed. new_clip stays although no component
    // names it.
    EXPECT_EQ(t.scenes().unload_unused_assets(), 2u);
    EXPECT_FALSE(a.get<engine::AudioClip>("old_clip"));
    EXPECT_FALSE(a.get<engine::Texture>("old_tex"));
    EXPECT_TRUE(a.get<engine::AudioClip>("kept_clip")) << "held by an object kept across scenes";
    EXPECT_TRUE(a.get<engine::Texture>("logo")) << "named by a live image";
    EXPECT_TRUE(a.get<engine::AudioClip>("new_clip")) << "defined by the running scene";
}

TEST(SceneLoading, SavingTheRunningSceneKeepsItsIds) {
    TwoScenes t;
    t.scenes().switch_now(1);
    nlohmann::json doc = t.scenes().save_active_scene();
    ASSERT_EQ(doc["objects"].size(), 1u);
    EXPECT_EQ(doc["objects"][0]["id"], "g");
}

namespace {

// A scene that takes a while to expand: prefab i holds eight copies of prefab i + 1.
void write_slow_scene(const Content& c, const char* file) {
    // Writes p0 to p4, each a root plus eight children made from the next prefab. p5 is written
    // separately as a single leaf, which ends the nesting.
    for (int i = 0; i < 5; ++i) {
        std::string objs = R"({"id": "root"})";
        for (int k = 0; k < 8; ++k)
            objs += ", {\"id\": \"c" + std::to_string(k) + "\", \"prefab\": \"p" + std::to_string(i + 1) + "\", \"parent\": \"root\"}";
        c.write("prefabs/p" + std::to_string(i) + ".json", "{\"objects\": [" + objs + "]}");
    }
    c.write("prefabs/p5.json", R"({"objects": [{"id": "leaf", "components": [{"type": "Kinds"}]}]})");
    c.write(std::string("scenes/") + file, R"({"objects": [{"id": "a", "prefab": "p0"}, {"id": "b", "prefab": "p0"}]})");
}

}  // namespace

TEST(AsyncLoading, ACancelledReadStopsWithNothingToCreate) {
    register_test_types();
    Content c;
    write_slow_scene(c, "slow.json");
    engine::ContentPaths paths{c.root.string()};
    // Set before the read starts, so the outcome does not depend on timing.
    std::atomic<bool> cancel{true};
    engine::SceneData d = engine::read_scene_file(c.path("scenes/slow.json"), paths, nullptr, &cancel);
    EXPECT_FALSE(d.usable);
    EXPECT_TRUE(d.objects.empty());
    ASSERT_FALSE(d.faults.empty());
    EXPECT_NE(d.faults.back().message.find("cancelled"), std::string::npos);
    // The same files and the same flag, now false, load in full, which shows that the cancel flag
    // alone stopped the first read.
    cancel = false;
    engine::SceneData full = engine::read_scene_file(c.path("scenes/slow.json"), paths, nullptr, &cancel);
    EXPECT_TRUE(full.usable);
    // Each level has eight times the objects of the one above, from 1 root to 8^5 = 32768 leaves.
    // That is 37449 per copy of p0 and 74898 for the two; a prefab entry adds no object beyond
    // those of its prefab.
    EXPECT_EQ(full.objects.size(), 2u * (1 + 8 + 64 + 512 + 4096 + 32768));
}

// Quitting while a scene loads in the background: the reader stops at its next check,
// so closing takes a small part of what the whole read would.
TEST(AsyncLoading, ShuttingDownDuringABackgroundLoadReturnsPromptly) {
    using clock = std::chrono::steady_clock;
    register_test_types();
    Content c;
    write_slow_scene(c, "gameplay.json");
    c.write("scenes/build.json", R"({"scenes": ["gameplay"]})");
    auto t0 = clock::now();
    // Times a complete read on this machine and discards the result. The limit below is relative
    // to it, so it scales with the machine's speed.
    engine::read_scene_file(c.path("scenes/gameplay.json"), engine::ContentPaths{c.root.string()});
    const auto whole = clock::now() - t0;

    // Held by pointer so that the test can destroy the engine at a chosen moment and time just
    // that.
    auto h = std::make_unique<engine::testing::Harness>();
    ASSERT_TRUE((*h)->scenes().load_build_list(c.root.string()));
    auto op = (*h)->scenes().load_scene_async("gameplay");
    ASSERT_TRUE(op);
    // Into the expansion (the file is parsed by then), well before its end.
    ASSERT_TRUE(wait_until([&] { return op->progress() >= 0.5f; }));
    auto t1 = clock::now();
    h.reset();
    const auto closing = clock::now() - t1;
    // With a full read of 2 s, for example, closing must take less than 1 s.
    EXPECT_LT(closing, whole / 2) << "closing took " << std::chrono::duration<double>(closing).count() << " s of a "
                                  << std::chrono::duration<double>(whole).count() << " s read";
}
