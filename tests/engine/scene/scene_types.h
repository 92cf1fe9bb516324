/*
 * Gives scene tests types they can name in a file and watch from outside. register_test_types
 * enters both behaviours by name beside the engine's own types, and their describe functions list
 * the members that can be reached by name. Kinds reports awake and start through one static log
 * shared by its instances, which a test points at its own vector. Content holds the files, and
 * paths() hands its root to the engine.
 */
#pragma once
// Small behaviours with one field of every kind a scene file can set, and a temporary
// content folder to write scenes and prefabs into.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/schema.h"
#include "engine/core/world.h"
#include "engine/media/audio.h"
#include "engine/media/media.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/engine_types.h"
#include "engine/ui/ui.h"

namespace scenetest {

enum class Gear { Reverse, Neutral, Drive };
// The unnamed argument only selects this overload by its type. An enumerator added to Gear needs a
// pair here too, or the table has no name for it.
inline std::vector<std::pair<Gear, const char*>> enum_names(Gear) {
    return {{Gear::Reverse, "Reverse"}, {Gear::Neutral, "Neutral"}, {Gear::Drive, "Drive"}};
}

struct Wheels {
    bool fl = false, fr = false, rl = false;
    static void describe_fields(engine::RecordFields<Wheels>& f) { f("fl", &Wheels::fl)("fr", &Wheels::fr)("rl", &Wheels::rl); }
};

/// Every kind of field.
class Kinds : public engine::Behaviour {
public:
    int count = 0;
    float speed = 0;
    bool flag = false;
    std::string label;
    engine::Vec3 offset{0};
    engine::Quat turn{1, 0, 0, 0};
    engine::Color tint;
    Gear gear = Gear::Neutral;
    Wheels wheels;
    std::vector<int> steps;
    std::vector<engine::Ref<engine::SceneObject>> points;
    engine::Ref<engine::SceneObject> target;
    engine::Ref<engine::Text> caption;
    engine::Ref<engine::AudioSource> second_source;
    engine::ClipRef clip;
    engine::MaterialRef material;
    std::vector<std::string> names;

    /// Awake order, and whether references were already set then.
    static inline std::vector<std::string>* log = nullptr;
    // A target that is already set shows up in the entry: object A pointing at B logs "awake A
    // target=B", and without a target just "awake A". A null log records nothing.
    void awake() override {
        if (log) log->push_back("awake " + scene_object().name + (target ? " target=" + target->name : ""));
    }
    void start() override {
        if (log) log->push_back("start " + scene_object().name);
    }
    void Hit() { ++count; }

    static void describe(engine::Schema<Kinds>& s) {
        s.field("count", &Kinds::count).field("speed", &Kinds::speed).field("flag", &Kinds::flag)
            .field("label", &Kinds::label).field("offset", &Kinds::offset).field("turn", &Kinds::turn)
            .field("tint", &Kinds::tint).field("gear", &Kinds::gear).field("wheels", &Kinds::wheels)
            .field("steps", &Kinds::steps).field("points", &Kinds::points).field("target", &Kinds::target)
            .field("caption", &Kinds::caption).field("second_source", &Kinds::second_source)
            .field("clip", &Kinds::clip).field("material", &Kinds::material).field("names", &Kinds::names)
            .method("Hit", &Kinds::Hit);
    }
};

/// Counts delayed calls, for keep-across-scenes.
class Keeper : public engine::Behaviour {
public:
    int rang = 0;
    int ticks = 0;
    void Ring() { ++rang; }
    // Waits before counting, so ticks stays 0 until the first 0.1 seconds have passed. The loop
    // has no exit, so the sequence never ends by itself.
    engine::Sequence Tick() {
        for (;;) {
            co_await engine::wait_seconds(0.1f);
            ++ticks;
        }
    }
    static void describe(engine::Schema<Keeper>& s) { s.method("Ring", &Keeper::Ring).sequence("Tick", &Keeper::Tick); }
};

inline void register_test_types() {
    engine::register_engine_types();
    engine::register_type<Kinds>("Kinds");
    engine::register_type<Keeper>("Keeper");
}

/// A content folder under /tmp, removed at the end.
struct Content {
    std::filesystem::path root;
    Content() {
        // mkdtemp writes the unique suffix over the X characters in place, so it needs a mutable
        // string.
        std::string tmpl = (std::filesystem::temp_directory_path() / "fieldhaul-content-XXXXXX").string();
        root = ::mkdtemp(tmpl.data());
        for (const char* d : {"scenes", "prefabs", "assets"}) std::filesystem::create_directories(root / d);
    }
    ~Content() { std::filesystem::remove_all(root); }
    // Opening a stream creates no folders, so the parent of rel must exist, as scenes does. The
    // temporary stream closes at the end of its statement, which puts the text in the file before
    // the path is returned.
    std::string write(const std::string& rel, const std::string& text) const {
        std::ofstream(root / rel, std::ios::binary) << text;
        return (root / rel).string();
    }
    std::string path(const std::string& rel) const { return (root / rel).string(); }
    engine::ContentPaths paths() const { return {root.string()}; }
};

}  // namespace scenetest
