#include "tools/validate.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/world.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/scene_manager.h"
#include "game/register.h"

namespace tools {

namespace fs = std::filesystem;

std::string content_root_for(const std::string& file) {
    fs::path dir = fs::path(file).parent_path();
    if (dir.filename() == "scenes" || dir.filename() == "prefabs") {
        fs::path root = dir.parent_path();
        return root.empty() ? std::string(".") : root.string();
    }
    return engine::default_content_root();
}

std::vector<std::string> validate_file(const std::string& file, const std::string& content_root) {
    // Every type the game knows, so only real unknowns are reported.
    game::register_types();
    engine::WorldConfig cfg;
    cfg.physics = false;
    engine::World world(cfg);
    world.log().to_stderr = false;
    world.log().capture = false;
    engine::ContentPaths paths{content_root};
    engine::SceneData data = engine::read_scene_file(file, paths);
    std::vector<engine::SceneFault> faults = data.faults;
    if (data.usable) {
        engine::SceneIds ids;
        // A prefab is placed in scenes that bring the shared asset files; checked on its
        // own it sees all of them, so only names no scene could supply are reported.
        if (fs::path(file).parent_path().filename() == "prefabs") {
            engine::SceneData pool;
            std::error_code ec;
            std::vector<fs::path> asset_files;
            for (auto& e : fs::directory_iterator(paths.root + "/assets", ec))
                if (e.path().extension() == ".json") asset_files.push_back(e.path());
            std::sort(asset_files.begin(), asset_files.end());
            nlohmann::json names = nlohmann::json::array();
            for (auto& p : asset_files) names.push_back(p.stem().string());
            pool = engine::parse_scene_text(nlohmann::json{{"asset_files", names}}.dump(), file, paths);
            std::vector<engine::SceneFault> ignored;
            engine::create_scene_objects(world, pool, ids, ignored, {.wake = false});
        }
        // Created but never woken: nothing of the game runs.
        engine::create_scene_objects(world, data, ids, faults, {.wake = false});
    }
    std::vector<std::string> lines;
    lines.reserve(faults.size());
    for (auto& f : faults) lines.push_back(f.text());
    return lines;
}

namespace {

const char* kUsage =
    "usage: fieldhaul-validate [--content DIR] [FILE...]\n"
    "  Reports every fault in scene and prefab files, one line each; exits 1 when any.\n"
    "  Without FILE: the scene list, every scene on it and every prefab of DIR.\n";

// The scene list, its scenes and the prefabs of a content folder.
bool whole_content(const std::string& root, std::vector<std::string>& files, std::vector<std::string>& list_faults) {
    engine::WorldConfig cfg;
    cfg.physics = false;
    engine::World world(cfg);
    world.log().to_stderr = false;
    engine::SceneManager& sm = world.scenes();
    if (!sm.load_build_list(root)) {
        for (auto& e : world.log().entries()) list_faults.push_back(e.text);
        return false;
    }
    for (size_t i = 0; i < sm.build_list().size(); ++i) files.push_back(sm.paths().scene(sm.scene_file(static_cast<int>(i))));
    std::vector<std::string> prefabs;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(root + "/prefabs", ec))
        if (e.path().extension() == ".json") prefabs.push_back(e.path().string());
    std::sort(prefabs.begin(), prefabs.end());
    files.insert(files.end(), prefabs.begin(), prefabs.end());
    return true;
}

}  // namespace

int validate_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string root;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        }
        if (a == "--content") {
            if (i + 1 >= args.size()) {
                err << "fieldhaul-validate: --content needs a folder\n" << kUsage;
                return 2;
            }
            root = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            err << "fieldhaul-validate: unknown option " << a << "\n" << kUsage;
            return 2;
        } else {
            files.push_back(a);
        }
    }
    size_t fault_count = 0;
    if (files.empty()) {
        if (root.empty()) root = engine::default_content_root();
        std::vector<std::string> list_faults;
        if (!whole_content(root, files, list_faults)) {
            for (auto& l : list_faults) out << l << "\n";
            err << "fieldhaul-validate: the scene list of " << root << " is unusable\n";
            return 1;
        }
    }
    for (const std::string& f : files) {
        for (const std::string& line : validate_file(f, root.empty() ? content_root_for(f) : root)) {
            out << line << "\n";
            ++fault_count;
        }
    }
    err << "fieldhaul-validate: " << files.size() << (files.size() == 1 ? " file, " : " files, ") << fault_count
        << (fault_count == 1 ? " fault\n" : " faults\n");
    return fault_count ? 1 : 0;
}

}  // namespace tools
