#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/noticed.h"
#include "engine/core/schema.h"
#include "engine/core/transform.h"
#include "engine/core/type_id.h"

namespace engine {

/// A node of the scene: name, tag, own active flag, parent and ordered children, a
/// transform and components. Created and removed only through its World.
class SceneObject final : public Object {
public:
    std::string name;
    /// Compared exactly (case-sensitive).
    std::string tag;

    ~SceneObject() override;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool active_self() const { return active_self_; }
    /// True when this object and all its parents are active.
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    /// Activation wakes and enables behaviours; deactivation disables them and stops
    /// their sequences (pending delayed calls still run). Safe inside any callback.
    void set_active(bool active);
    /// Counts every change of any object's activity in hierarchy.
    using ActivityChanges = ChangeCount<SceneObject>;
    /// Counts every change of the scene's shape: an object made under a parent, moved to
    /// another or removed, a component added or removed.
    struct Shape;
    using ShapeChanges = ChangeCount<Shape>;
    bool compare_tag(const std::string& t) const { return tag == t; }

    SceneObject* parent() const { return parent_; }
    size_t child_count() const { return children_.size(); }
    /// Child by index, or null when out of range.
    SceneObject* child(size_t index) const {
        return index < children_.size() ? children_[index] : nullptr;
    }
    const std::vector<SceneObject*>& children() const { return children_; }
    SceneObject* find_child(const std::string& name) const;
    /// Re-parents; keeps the world pose when `keep_world_pose`.
    void set_parent(SceneObject* parent, bool keep_world_pose = true);
    SceneObject& root();

    // Components.
    template <class T, class... Args> T& add_component(Args&&... args);
    Component& add_component(std::unique_ptr<Component> c);
    template <class T> T* get_component() const;
    template <class T> std::vector<T*> get_components() const;
    /// This object or its children, depth first; inactive ones only when asked.
    template <class T> T* get_component_in_children(bool include_inactive = false) const;
    template <class T> std::vector<T*> get_components_in_children(bool include_inactive = false) const;
    /// This object or its nearest ancestor.
    template <class T> T* get_component_in_parent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    /// Room for `n` more components, for a loader that knows how many it will add.
    void reserve_components(size_t n) { components_.reserve(components_.size() + n); }

    /// Build index of the scene this object belongs to; -1 once kept across scenes.
    int scene_index() const { return scene_index_; }
    bool kept_across_scenes() const { return kept_; }

private:
    friend class World;
    explicit SceneObject(std::string n) : name(std::move(n)), transform_(*this) {}

    template <class T> void collect_in_children(std::vector<T*>& out, bool include_inactive, bool first_only) const;
    void refresh_active(bool parent_active);

    Transform transform_;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;
    bool destroy_queued_ = false;
    bool in_batch_ = false;
    bool kept_ = false;
    int scene_index_ = -1;
    uint32_t order_ = 0;  // creation order in its world
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T, class... Args>
T& SceneObject::add_component(Args&&... args) {
    type_info_of<T>();  // describe T before its first instance exists
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    add_component(std::move(c));
    return ref;
}

template <class T>
T* SceneObject::get_component() const {
    for (auto& c : components_)
        if (c->registered())
            if (auto* t = component_cast<T>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::get_components() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (c->registered())
            if (auto* t = component_cast<T>(c.get())) out.push_back(t);
    return out;
}

template <class T>
void SceneObject::collect_in_children(std::vector<T*>& out, bool include_inactive, bool first_only) const {
    if (!include_inactive && !active_in_hierarchy_) return;
    for (auto& c : components_)
        if (c->registered())
            if (auto* t = component_cast<T>(c.get())) {
                out.push_back(t);
                if (first_only) return;
            }
    for (SceneObject* ch : children_) {
        if (first_only && !out.empty()) return;
        ch->collect_in_children(out, include_inactive, first_only);
    }
}

template <class T>
T* SceneObject::get_component_in_children(bool include_inactive) const {
    std::vector<T*> out;
    collect_in_children(out, include_inactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> SceneObject::get_components_in_children(bool include_inactive) const {
    std::vector<T*> out;
    collect_in_children(out, include_inactive, false);
    return out;
}

template <class T>
T* SceneObject::get_component_in_parent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (T* t = o->get_component<T>()) return t;
    return nullptr;
}

}  // namespace engine
