/*
 * Works out a collider's body and liveness from the scene on each call, storing neither.
 */
#include "engine/physics/collider.h"

#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"

namespace engine {

RigidBody* Collider::attached_rigidbody() const { return scene_object().get_component_in_parent<RigidBody>(); }

// The tests short-circuit, so an unregistered collider's scene object is not asked for.
bool Collider::live() const { return enabled && registered() && scene_object().active_in_hierarchy(); }

}  // namespace engine
