#pragma once
// The scene list and scene switching. A scene is built by a builder function (scenes
// made in code: tests, the headless runner) or read from a scene file on the list.
// load_scene() switches at the end of the frame: every object not kept across scenes
// is removed, the new scene's objects are created and woken, and they start in the
// next frame. Names not on the list are logged as errors and change nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class World;

/// An asynchronous load. progress() holds at exactly 0.9f while activation is held back.
class AsyncLoad {
public:
    bool allow_scene_activation = true;
    float progress() const { return progress_; }
    bool is_done() const { return done_; }
    int priority = 0;

private:
    friend class SceneManager;
    float progress_ = 0.0f;
    bool done_ = false;
    std::string name;
    int index = -1;
    bool ready = false;  // content prepared, waiting for activation
};

class SceneManager {
public:
    using Builder = std::function<void(World&)>;
    explicit SceneManager(World& w) : world_(w) {}

    /// Names in build order; index 0 is the splash.
    void set_build_list(std::vector<std::string> names) { list_ = std::move(names); }
    const std::vector<std::string>& build_list() const { return list_; }
    int build_index(const std::string& name) const;
    /// A scene made in code under a name on the list.
    void set_builder(const std::string& name, Builder b);

    bool load_scene(const std::string& name);
    bool load_scene(int index);
    /// Null (and an error) when the name is not on the list.
    std::shared_ptr<AsyncLoad> load_scene_async(const std::string& name);
    /// Background loading priority (kept for the loaders that set it).
    int background_priority = 0;

    /// Called by the world at the end of each frame.
    void apply_pending();
    /// Builds scene `index` now (start-up).
    void switch_now(int index);

private:
    World& world_;
    std::vector<std::string> list_;
    std::vector<std::pair<std::string, Builder>> builders_;
    std::optional<int> pending_;
    std::vector<std::shared_ptr<AsyncLoad>> async_;
};

}  // namespace engine
