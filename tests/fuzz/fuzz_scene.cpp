// Scene text of any shape through the whole load: parse, prefab expansion, lint, and
// object creation in a world of its own. The text is also placed as a prefab that a
// small scene instances twice with overrides, so expansion sees it from both sides.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/world.h"
#include "engine/scene/scene_file.h"
#include "game/register.h"
#include "tools/lint.h"

namespace fs = std::filesystem;

namespace {

struct Content {
    engine::ContentPaths paths;
    Content() {
        std::string tmpl = (fs::temp_directory_path() / "fieldhaul-fuzz-scene-XXXXXX").string();
        paths.root = ::mkdtemp(tmpl.data());
        fs::create_directories(paths.root + "/prefabs");
        fs::create_directories(paths.root + "/assets");
        // The shipped prefabs and assets give the input real names to reach for.
        const fs::path shipped = fs::path(FIELDHAUL_SOURCE_DIR) / "content";
        std::error_code ec;
        for (const char* sub : {"prefabs", "assets"})
            for (auto& e : fs::directory_iterator(shipped / sub, ec))
                fs::copy_file(e.path(), fs::path(paths.root) / sub / e.path().filename(), fs::copy_options::overwrite_existing, ec);
        std::atexit([] { fs::remove_all(instance().paths.root); });
    }
    // Never destroyed, so the exit handler can still remove the folder.
    static Content& instance() {
        static Content* c = new Content;
        return *c;
    }
};

void load(engine::SceneData& data) {
    (void)tools::lint_scene(data);
    if (!data.usable) return;
    engine::WorldConfig cfg;
    cfg.physics = false;
    engine::World world(cfg);
    world.log().to_stderr = false;
    engine::SceneIds ids;
    std::vector<engine::SceneFault> faults;
    engine::create_scene_objects(world, data, ids, faults, {.wake = false});
    for (auto& f : faults) (void)f.text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static bool registered = (game::register_types(), true);
    (void)registered;
    Content& c = Content::instance();
    const std::string text(reinterpret_cast<const char*>(bytes), size);

    engine::SceneData direct = engine::parse_scene_text(text, "fuzz.json", c.paths);
    load(direct);

    std::ofstream(c.paths.prefab("fz"), std::ios::binary | std::ios::trunc) << text;
    engine::SceneData placed = engine::parse_scene_text(
        R"({"objects": [{"id": "a", "prefab": "fz"},
                        {"id": "b", "prefab": "fz", "parent": "a", "transform": {"position": [1, 2, 3]},
                         "overrides": {"": {"active": false}, "box": {"components": {"BoxCollider": {"size": [1, 1, 1]}}}}}]})",
        "placed.json", c.paths);
    load(placed);
    return 0;
}
