#pragma once
// Shared assets (clips, textures, materials, meshes) by name. Components hold
// shared_ptrs; unload_unused() frees what no live component refers to.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Asset {
public:
    virtual ~Asset() = default;
    std::string name;
};

class Assets {
public:
    template <class T>
    std::shared_ptr<T> get(const std::string& name) const {
        auto it = items_.find(name);
        return it == items_.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
    }
    void add(std::shared_ptr<Asset> a) {
        if (a) items_[a->name] = std::move(a);
    }
    template <class T>
    std::shared_ptr<T> get_or_create(const std::string& name) {
        if (auto a = get<T>(name)) return a;
        auto a = std::make_shared<T>();
        a->name = name;
        items_[name] = a;
        return a;
    }
    /// Frees assets nothing else holds; returns how many.
    size_t unload_unused() {
        size_t n = 0;
        for (auto it = items_.begin(); it != items_.end();) {
            if (it->second.use_count() == 1) {
                it = items_.erase(it);
                ++n;
            } else {
                ++it;
            }
        }
        return n;
    }
    size_t size() const { return items_.size(); }
    /// Visits every asset without taking a hold on it.
    template <class F>
    void for_each(F&& f) const {
        for (auto& [n, a] : items_) f(a);
    }
    /// Every asset, by name (saving a scene, tests).
    std::vector<std::shared_ptr<Asset>> all() const {
        std::vector<std::shared_ptr<Asset>> out;
        out.reserve(items_.size());
        for (auto& [n, a] : items_) out.push_back(a);
        return out;
    }

private:
    std::map<std::string, std::shared_ptr<Asset>> items_;
};

}  // namespace engine
