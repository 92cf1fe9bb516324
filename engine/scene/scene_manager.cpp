#include "engine/scene/scene_manager.h"

#include "engine/core/world.h"

namespace engine {

int SceneManager::build_index(const std::string& name) const {
    for (size_t i = 0; i < list_.size(); ++i)
        if (list_[i] == name) return static_cast<int>(i);
    return -1;
}

void SceneManager::set_builder(const std::string& name, Builder b) {
    for (auto& [n, f] : builders_)
        if (n == name) {
            f = std::move(b);
            return;
        }
    builders_.emplace_back(name, std::move(b));
}

bool SceneManager::load_scene(const std::string& name) {
    int i = build_index(name);
    if (i < 0) {
        world_.log().error("load_scene: \"" + name + "\" is not on the scene list");
        return false;
    }
    pending_ = i;
    return true;
}

bool SceneManager::load_scene(int index) {
    if (index < 0 || index >= static_cast<int>(list_.size())) {
        world_.log().error("load_scene: build index " + std::to_string(index) + " is not on the scene list");
        return false;
    }
    pending_ = index;
    return true;
}

std::shared_ptr<AsyncLoad> SceneManager::load_scene_async(const std::string& name) {
    int i = build_index(name);
    if (i < 0) {
        world_.log().error("load_scene_async: \"" + name + "\" is not on the scene list");
        return nullptr;
    }
    auto op = std::make_shared<AsyncLoad>();
    op->name = name;
    op->index = i;
    op->ready = true;
    op->progress_ = 0.9f;
    async_.push_back(op);
    return op;
}

void SceneManager::switch_now(int index) {
    world_.remove_scene_objects_now();
    world_.set_active_scene_index(index);
    const std::string& name = list_[index];
    world_.begin_batch();
    for (auto& [n, f] : builders_)
        if (n == name) f(world_);
    world_.end_batch();
}

void SceneManager::apply_pending() {
    for (auto it = async_.begin(); it != async_.end();) {
        auto& op = *it;
        if (op->ready && op->allow_scene_activation) {
            op->progress_ = 1.0f;
            op->done_ = true;
            pending_ = op->index;
            it = async_.erase(it);
        } else {
            ++it;
        }
    }
    if (!pending_) return;
    int index = *pending_;
    pending_.reset();
    switch_now(index);
}

}  // namespace engine
