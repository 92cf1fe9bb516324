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
    /// Every collider field counts its changes here (a write of the same value does
    /// not), and so do writes through the scene file and copy paths; the physics passes
    /// over all colliders while it stands still.
    using Changes = ChangeCount<Collider>;
    template <class V>
    using Field = Noticed<V, Changes>;

    Field<bool> enabled{true};
    Field<bool> is_trigger{false};
    /// Offset from the object's origin, local space.
    Field<Vec3> center{Vec3(0)};

    /// The body this collider belongs to, or null when static.
    RigidBody* attached_rigidbody() const;
    /// Enabled and on an active object.
    bool live() const;
    /// For fields a subtype keeps plain (the ground's samples): written by the scene
    /// file or copy paths, or by hand with `changed()`.
    void fields_written() { Changes::bump(); }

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
    Field<Vec3> size{Vec3(1)};
    static void describe(Schema<BoxCollider>& s) {
        describe_base(s);
        s.field("size", &BoxCollider::size);
    }
};

class SphereCollider final : public Collider {
public:
    Field<float> radius{0.5f};
    static void describe(Schema<SphereCollider>& s) {
        describe_base(s);
        s.field("radius", &SphereCollider::radius);
    }
};

class CapsuleCollider final : public Collider {
public:
    Field<float> radius{0.5f};
    Field<float> height{2.0f};
    /// Axis: 0 = X, 1 = Y, 2 = Z.
    Field<int> direction{1};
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
