#pragma once
#include <cstddef>
#include <string>

#include "engine/core/object.h"

namespace engine {

class SceneObject;
class Transform;
struct TypeInfo;

/// State attached to a scene object. Components die with their object.
class Component : public Object {
public:
    SceneObject& scene_object() const { return *owner_; }
    Transform& transform() const;
    /// The registered type description (fields, methods), or null for unregistered types.
    const TypeInfo* type_info() const;
    const std::string& type_name() const;

    // Components come from pools of equal-sized blocks, so behaviours made one after
    // another sit next to each other and the per-frame update walks memory in order.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

protected:
    Component() = default;
    Component(const Component& other) : Object(other) {}
    Component& operator=(const Component&) { return *this; }

private:
    friend class SceneObject;
    friend class World;
    SceneObject* owner_ = nullptr;
    mutable const TypeInfo* type_info_ = nullptr;  // cached on first lookup
};

}  // namespace engine
