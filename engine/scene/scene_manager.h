#pragma once
// The scene list and scene switching. The list (content/scenes/build.json) gives each
// scene a build index and a file under content/scenes/; index 0 is the splash:
//
//   {"scenes": ["splash", "mainmenu", {"name": "gameplay", "file": "gameplay.json"}]}
//
// A plain entry "x" reads scenes/x.json. File names are plain names inside that folder,
// so a path never comes from a scene name. A scene may instead be made in code by a
// builder (tests, the headless demo); a builder wins over a file.
//
// load_scene() switches at the end of the frame: every object not kept across scenes
// is removed, the new scene's objects are created and woken, and they start in the
// next frame. Names not on the list are logged as errors and change nothing. A file
// that cannot be read or is not JSON is logged and the running scene stays; faults
// inside a readable file are logged one line each (the same lines as the validator)
// and everything else loads.
//
// load_scene_async() reads and parses the file on a background thread; progress()
// rises to exactly 0.9f and holds there until allow_scene_activation is true; then the
// objects are created on the main thread at the end of that frame and is_done() turns
// true (progress 1). Several asynchronous loads activate in the order they were asked;
// one held back that nothing holds any more is dropped, since nothing could let it through.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/scene_file.h"

namespace engine {

class World;
class Asset;

/// Background loading priority: how eagerly the loading thread competes with the game.
enum class LoadPriority { Low = 0, BelowNormal = 1, Normal = 2, High = 4 };

/// An asynchronous load. progress() holds at exactly 0.9f while activation is held back.
class AsyncLoad {
public:
    AsyncLoad() = default;
    ~AsyncLoad();
    AsyncLoad(const AsyncLoad&) = delete;
    AsyncLoad& operator=(const AsyncLoad&) = delete;

    /// False holds the switch back once the scene is read (progress stays at 0.9f).
    bool allow_scene_activation = true;
    /// 0 to 1: reading and parsing rise toward 0.9f, which means "ready"; 1 once switched.
    float progress() const;
    /// True once the switch happened (or was refused because the file was unusable).
    bool is_done() const { return done_; }
    /// False when the scene could not be switched to (see the log).
    bool succeeded() const { return succeeded_; }
    const std::string& scene_name() const { return name_; }
    int build_index() const { return index_; }
    LoadPriority priority = LoadPriority::Normal;

private:
    friend class SceneManager;
    void join();
    std::atomic<float> read_progress_{0.0f};
    std::atomic<bool> ready_{false};
    std::atomic<bool> cancel_{false};
    bool done_ = false;
    bool succeeded_ = false;
    std::string name_;
    int index_ = -1;
    std::unique_ptr<SceneData> data_;  // written by the loading thread before ready_
    std::thread worker_;
};

class SceneManager {
public:
    using Builder = std::function<void(World&)>;
    explicit SceneManager(World& w);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // ---- the list ----
    /// The folder holding scenes/, prefabs/ and assets/.
    void set_content_root(std::string root) { paths_.root = std::move(root); }
    const std::string& content_root() const { return paths_.root; }
    const ContentPaths& paths() const { return paths_; }
    /// Reads <root>/scenes/build.json, or `list_file` when given (setting the root).
    /// False (and logged) when the list cannot be used; the previous list then stays.
    bool load_build_list(const std::string& content_root, const std::string& list_file = {});
    /// Names in build order, each read from <name>.json unless it has a builder.
    void set_build_list(std::vector<std::string> names);
    const std::vector<std::string>& build_list() const { return list_; }
    /// Scene file (in content/scenes/) of a build index; empty when none.
    const std::string& scene_file(int index) const;
    int build_index(const std::string& name) const;
    /// A scene made in code under a name on the list.
    void set_builder(const std::string& name, Builder b);

    // ---- switching ----
    bool load_scene(const std::string& name);
    bool load_scene(int index);
    /// Null (and an error) when the name is not on the list.
    std::shared_ptr<AsyncLoad> load_scene_async(const std::string& name);
    std::shared_ptr<AsyncLoad> load_scene_async(int index);
    /// Priority of loads started from now on (the loaders set it to High).
    LoadPriority background_priority = LoadPriority::Normal;
    /// Asynchronous loads read the file at once, on this thread: a recorded run and its
    /// replay then switch scenes on the same frame, however fast the disk is.
    bool read_async_loads_at_once = false;

    /// Frees clips, textures and materials that no live object refers to (by holding
    /// them, or by naming a texture) and that the running scene did not define. Returns
    /// how many were freed.
    size_t unload_unused_assets();

    /// Build index of the running scene (-1 before any).
    int active_scene_index() const;
    /// Name of the running scene ("" before any).
    std::string active_scene_name() const;

    /// Called by the world at the end of each frame.
    void apply_pending();
    /// Switches to scene `index` now (start-up). False when it could not be read.
    bool switch_now(int index);

    /// Ids of the running scene's objects (as in its file).
    const SceneIds& ids() const { return ids_; }
    /// Faults of the last scene read (also logged).
    const std::vector<SceneFault>& last_faults() const { return faults_; }
    /// The running scene as a scene document.
    nlohmann::json save_active_scene() const;

private:
    bool index_ok(int index, const char* what) const;
    std::shared_ptr<AsyncLoad> start_async(int index);
    /// Removes the old scene and creates the new one from `data` (or its builder).
    bool activate(int index, SceneData* data);

    World& world_;
    ContentPaths paths_;
    std::vector<std::string> list_;
    std::vector<std::string> files_;
    std::vector<std::pair<std::string, Builder>> builders_;
    std::optional<int> pending_;
    std::vector<std::shared_ptr<AsyncLoad>> async_;
    SceneIds ids_;
    std::vector<SceneFault> faults_;
    std::vector<std::shared_ptr<Asset>> scene_assets_;
};

/// Where the game's content is (engine/platform/install_paths.h); "content" when the
/// search finds nothing, so the loader's own error names the missing scene list.
std::string default_content_root();

}  // namespace engine
