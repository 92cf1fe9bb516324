/*
 * Keeps the scene tree consistent while objects are switched on and off, re-parented and given
 * components. Each node caches whether it is active in the hierarchy. set_active and set_parent
 * both end in refresh_active, which corrects the cached flags of the subtree and then tells the
 * World. An object that is not registered only stores its new state, and no flags are refreshed.
 */
#include "engine/core/scene_object.h"

#include <algorithm>
#include <functional>

#include "engine/core/world.h"

namespace engine {

SceneObject::~SceneObject() = default;

void SceneObject::set_active(bool active) {
    if (active_self_ == active) return;
    active_self_ = active;
    bool parent_active = parent_ ? parent_->active_in_hierarchy_ : true;
    if (registered()) refresh_active(parent_active);
}

// Works in two passes, flags first and World calls second. It returns early when the cached flag
// is already right, because the flags below can then not have changed either.
void SceneObject::refresh_active(bool parent_active) {
    bool now = parent_active && active_self_;
    if (now == active_in_hierarchy_) return;
    ActivityChanges::bump();
    World* w = world();
    Ref<SceneObject> self(this);
    if (now) {
        // Mark the subtree first so a behaviour woken here sees its children active.
        std::vector<SceneObject*> woke;
        std::function<void(SceneObject&, bool)> mark = [&](SceneObject& o, bool pa) {
            bool a = pa && o.active_self_;
            // An unchanged flag ends the descent: a child switched off itself stays inactive when
            // its parent wakes, and so does everything under it.
            if (a == o.active_in_hierarchy_) return;
            o.active_in_hierarchy_ = a;
            if (a) woke.push_back(&o);
            for (SceneObject* c : o.children_) mark(*c, a);
        };
        mark(*this, parent_active);
        // A callback may remove objects or switch them again, so the list is held as Refs and each
        // flag is read once more before its call.
        std::vector<Ref<SceneObject>> refs(woke.begin(), woke.end());
        for (auto& r : refs)
            if (SceneObject* o = r.get())
                if (o->active_in_hierarchy_) w->on_object_activated(*o);
    } else {
        std::vector<SceneObject*> slept;
        std::function<void(SceneObject&)> mark = [&](SceneObject& o) {
            if (!o.active_in_hierarchy_) return;
            o.active_in_hierarchy_ = false;
            slept.push_back(&o);
            for (SceneObject* c : o.children_) mark(*c);
        };
        mark(*this);
        std::vector<Ref<SceneObject>> refs(slept.begin(), slept.end());
        for (auto& r : refs)
            if (SceneObject* o = r.get())
                if (!o->active_in_hierarchy_) w->on_object_deactivated(*o);
    }
}

SceneObject* SceneObject::find_child(const std::string& n) const {
    for (SceneObject* c : children_)
        if (c->name == n) return c;
    return nullptr;
}

SceneObject& SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

void SceneObject::set_parent(SceneObject* p, bool keep_world_pose) {
    if (p == parent_) return;
    for (SceneObject* a = p; a; a = a->parent_)
        if (a == this) return;  // would make a cycle
    // Read before parent_ changes, because these getters walk up through the current parent.
    Vec3 wp = transform_.position();
    Quat wr = transform_.rotation();
    Vec3 ws = transform_.lossy_scale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = p;
    ShapeChanges::bump();
    if (p) {
        p->children_.push_back(this);
        // Taken on from the new parent, but not cleared on leaving one.
        if (p->kept_) kept_ = true;
    }
    transform_.parent_changed();
    if (keep_world_pose) {
        transform_.set_position(wp);
        transform_.set_rotation(wr);
        // World scale 6 under a parent of scale 2 gives local scale 3; the floor of 1e-6 avoids a
        // division by zero.
        Vec3 ps = p ? p->transform_.lossy_scale() : Vec3(1);
        transform_.set_local_scale(ws / glm::max(ps, Vec3(1e-6f)));
    }
    if (registered()) refresh_active(p ? p->active_in_hierarchy_ : true);
}

Component& SceneObject::add_component(std::unique_ptr<Component> c) {
    // Taken before the move empties c. It stays valid when the vector grows, since only the owning
    // pointers move.
    Component& ref = *c;
    components_.push_back(std::move(c));
    if (World* w = world()) w->register_component(*this, ref);
    return ref;
}

}  // namespace engine
