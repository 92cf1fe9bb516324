#pragma once
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/schema.h"
#include "engine/core/scene_object.h"

namespace engine {

class RigidBody;

/// A collision shape. With a RigidBody on its object or an ancestor (the nearest one)
/// it is a part of that body; otherwise it is static. Triggers report overlaps only.
class Collider : public Component {
public:
    bool enabled = true;
    bool is_trigger = false;
    /// Offset from the object's origin, local space.
    Vec3 center{0};

    /// The body this collider belongs to, or null when static.
    RigidBody* attached_rigidbody() const;
    /// Enabled and on an active object.
    bool live() const;

    template <class T>
    static void describe_base(Schema<T>& s) {
        s.field("enabled", &Collider::enabled).field("is_trigger", &Collider::is_trigger).field("center", &Collider::center);
    }

protected:
    Collider() = default;
    Collider(const Collider& o) = default;
};

class BoxCollider final : public Collider {
public:
    Vec3 size{1};
    static void describe(Schema<BoxCollider>& s) {
        describe_base(s);
        s.field("size", &BoxCollider::size);
    }
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;
    static void describe(Schema<SphereCollider>& s) {
        describe_base(s);
        s.field("radius", &SphereCollider::radius);
    }
};

class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    /// Axis: 0 = X, 1 = Y, 2 = Z.
    int direction = 1;
    static void describe(Schema<CapsuleCollider>& s) {
        describe_base(s);
        s.field("radius", &CapsuleCollider::radius).field("height", &CapsuleCollider::height).field("direction", &CapsuleCollider::direction);
    }
};

/// A solid contact as the receiving side sees it.
struct Collision {
    /// The other side's body object, or its collider's object when it has no body.
    Ref<SceneObject> object;
    Ref<Collider> collider;
    Vec3 point{0};
    Vec3 normal{0};
    Vec3 relative_velocity{0};
    SceneObject* game_object() const { return object.get(); }
};

}  // namespace engine
