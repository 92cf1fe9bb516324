/*
 * Checks scene files, prefabs and scene lists, and prints one line for each fault.
 * validate_command reads the arguments into a queue of files and sends each one to
 * scene_list_faults or validate_file, as is_scene_list decides. A list puts the scenes it names
 * into the same queue, right behind itself. validate_file reads the data, lints it, creates its
 * objects in a world of its own without waking them, and runs the level checks on that world.
 * Nothing is kept in this code between files, so one file's objects are not there when the next is
 * checked.
 */
#include "tools/validate.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/world.h"
#include "engine/platform/install_paths.h"
#include "engine/scene/json_read.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/scene_manager.h"
#include "game/register.h"
#include "tools/level_checks.h"
#include "tools/lint.h"

namespace tools {

namespace fs = std::filesystem;

// Takes the folder above "scenes" or "prefabs": "content/scenes/a.json" gives "content", and
// "scenes/a.json" gives "." because nothing is left above it. Only the file's direct parent folder
// is looked at, so a file in a deeper subfolder gets the default root.
std::string content_root_for(const std::string& file) {
    fs::path dir = fs::path(file).parent_path();
    if (dir.filename() == "scenes" || dir.filename() == "prefabs") {
        fs::path root = dir.parent_path();
        return root.empty() ? std::string(".") : root.string();
    }
    return engine::default_content_root();
}

// Returns the faults as text, reading faults first, then lint, object creation and the level
// checks. An empty result means that none was found.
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
    // A copy that the later steps append to; data itself is still needed for linting and creating
    // the objects.
    std::vector<engine::SceneFault> faults = data.faults;
    const bool is_prefab = fs::path(file).parent_path().filename() == "prefabs";
    if (data.usable && is_prefab && data.objects.empty())
        faults.push_back({file, "", "", "objects", "a prefab needs at least one object; every copy of it would be empty"});
    // Data that could not be used stops here, and only the faults found so far are returned.
    if (data.usable) {
        for (auto& f : lint_scene(data)) faults.push_back(std::move(f));
        engine::SceneIds ids;
        // A prefab is placed in scenes that bring the shared asset files; checked on its
        // own it sees all of them, so only names no scene could supply are reported.
        if (is_prefab) {
            engine::SceneData pool;
            // With an error code, an assets folder that cannot be opened gives an empty loop
            // instead of an exception.
            std::error_code ec;
            std::vector<fs::path> asset_files;
            for (auto& e : fs::directory_iterator(paths.root + "/assets", ec))
                if (e.path().extension() == ".json") asset_files.push_back(e.path());
            // Directory order is unspecified, so sorting keeps the creation order the same on
            // every machine.
            std::sort(asset_files.begin(), asset_files.end());
            nlohmann::json names = nlohmann::json::array();
            for (auto& p : asset_files) names.push_back(p.stem().string());
            // Builds a scene in memory that only lists the asset files: assets/crops.json becomes
            // {"asset_files": ["crops"]}.
            pool = engine::parse_scene_text(nlohmann::json{{"asset_files", names}}.dump(), file, paths);
            // Faults from creating the shared assets are dropped, as they do not belong to the
            // prefab being checked.
            std::vector<engine::SceneFault> ignored;
            // Must run before the prefab's own objects are created, with the same world and ids,
            // so that the names are there when the prefab refers to them.
            engine::create_scene_objects(world, pool, ids, ignored, {.wake = false});
        }
        // Created but never woken: nothing of the game runs.
        engine::create_scene_objects(world, data, ids, faults, {.wake = false});
        for (auto& f : bay_faults(world, ids, file)) faults.push_back(f);
        for (auto& f : ground_faults(world, ids, file)) faults.push_back(f);
        for (auto& f : reach_faults(world, ids, file)) faults.push_back(f);
    }
    std::vector<std::string> lines;
    lines.reserve(faults.size());
    for (auto& f : faults) lines.push_back(f.text());
    return lines;
}

// The name build.json is enough by itself, so a missing or broken one still goes to the list
// check. Any other file must parse as an object with "scenes" and without "objects"; one that
// cannot be read or parsed is treated as a scene or prefab.
bool is_scene_list(const std::string& file) {
    if (fs::path(file).filename() == "build.json") return true;
    std::string text, why;
    nlohmann::json doc;
    engine::JsonError e;
    if (!engine::read_content_file(file, text, why) || !engine::parse_json_text(text, doc, e)) return false;
    return doc.is_object() && doc.contains("scenes") && !doc.contains("objects");
}

// Appends the scenes that exist to scene_files, in list order, and returns faults for the rest.
// The scenes themselves are not opened here.
std::vector<std::string> scene_list_faults(const std::string& list_file, const std::string& content_root,
                                           std::vector<std::string>& scene_files) {
    engine::WorldConfig cfg;
    cfg.physics = false;
    engine::World world(cfg);
    // Capture is not switched off as it is in validate_file, because the log entries are read
    // below when loading fails.
    world.log().to_stderr = false;
    engine::SceneManager& sm = world.scenes();
    std::vector<std::string> faults;
    if (!sm.load_build_list(content_root, list_file)) {
        // The log holds the reasons for the failure, so its entries become the faults, and no
        // scene is passed on.
        for (auto& e : world.log().entries()) faults.push_back(e.text);
        return faults;
    }
    for (size_t i = 0; i < sm.build_list().size(); ++i) {
        std::string scene = sm.paths().scene(sm.scene_file(static_cast<int>(i)));
        std::error_code ec;
        if (fs::is_regular_file(scene, ec)) {
            scene_files.push_back(scene);
        } else {
            // The entry number counts from 0.
            faults.push_back(list_file + ": entry " + std::to_string(i) + ", scene \"" + sm.build_list()[i] +
                             "\": no such file \"" + scene + "\"");
        }
    }
    return faults;
}

namespace {

const char* kUsage =
    "usage: fieldhaul-validate [--content DIR] [FILE...]\n"
    "  Reports every fault in scene and prefab files, one line each; exits 1 when any.\n"
    "  A scene list (scenes/build.json) is checked too: every scene it names must exist,\n"
    "  and each is validated.\n"
    "  Without FILE: the scene list, every scene on it and every prefab of the content.\n"
    "\n"
    "  --content DIR  the content folder (default: $FIELDHAUL_CONTENT, then the installed\n"
    "                 content, then the source tree)\n"
    "  --version      print the version and exit\n"
    "  --help, -h     print this help and exit\n";

// Sorted so that reports come out in the same order on each run. A missing prefabs folder gives an
// empty list.
std::vector<std::string> sorted_prefabs(const std::string& root) {
    std::vector<std::string> prefabs;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(root + "/prefabs", ec))
        if (e.path().extension() == ".json") prefabs.push_back(e.path().string());
    std::sort(prefabs.begin(), prefabs.end());
    return prefabs;
}

}  // namespace

// Returns 0 when no fault was found or after help or version, 1 when there were faults, and 2 for
// bad arguments or when no content is found. Options are handled in order, so an unknown option
// before --help still ends with 2.
int validate_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string root;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        }
        if (a == "--version") {
            out << "fieldhaul-validate " << engine::version() << "\n";
            return 0;
        }
        if (a == "--content") {
            // An empty folder name is refused too, because an empty root means further down that
            // the option was not given.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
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
    // Only a run without files searches for content. With files, a --content folder is used as it
    // stands.
    if (files.empty()) {
        // The same search as the game's, so both read the same content.
        engine::ContentSearch found = engine::find_content(root);
        if (!found.found()) {
            err << "fieldhaul-validate: " << found.error() << "\n";
            return 2;
        }
        root = found.root;
        // Only the list and the prefabs are queued; the scenes follow once the list has been read.
        files.push_back(engine::ContentPaths{root}.scene("build.json"));
        for (auto& p : sorted_prefabs(root)) files.push_back(p);
    }
    size_t fault_count = 0;
    size_t checked = 0;
    auto report = [&](const std::vector<std::string>& lines) {
        for (const std::string& line : lines) out << line << "\n";
        fault_count += lines.size();
        ++checked;
    };
    // The queue grows inside the loop, so the size is read again each turn. [build.json, p]
    // becomes [build.json, a, b, p] when the list names a and b. Duplicates are not removed: a
    // scene both given as an argument and named by a list is checked twice.
    for (size_t i = 0; i < files.size(); ++i) {
        // The insert below can move the strings and leave this reference dangling, so f must not
        // be used after it.
        const std::string& f = files[i];
        const std::string file_root = root.empty() ? content_root_for(f) : root;
        if (is_scene_list(f)) {
            std::vector<std::string> scenes;
            report(scene_list_faults(f, file_root, scenes));
            // Its scenes are checked next, in list order.
            files.insert(files.begin() + static_cast<std::ptrdiff_t>(i) + 1, scenes.begin(), scenes.end());
        } else {
            report(validate_file(f, file_root));
        }
    }
    // The summary goes to err, which leaves only fault lines in out. A scene list counts as a file
    // of its own.
    err << "fieldhaul-validate: " << checked << (checked == 1 ? " file, " : " files, ") << fault_count
        << (fault_count == 1 ? " fault\n" : " faults\n");
    return fault_count ? 1 : 0;
}

}  // namespace tools
