/*
 * Ties component classes to the strings that name them in scene files. Each class is passed as a
 * template argument to register_type, so the binding is made per type at compile time and entered
 * when the function runs.
 */
#include "engine/scene/engine_types.h"

#include "engine/ground/road.h"
#include "engine/ground/terrain.h"
#include "engine/media/audio.h"
#include "engine/media/media.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/ui.h"

namespace engine {

// The strings are data, not labels: a class can be renamed freely if its string stays, while a
// changed string no longer matches scenes already saved with the old one.
void register_engine_types() {
    register_type<BoxCollider>("BoxCollider");
    register_type<SphereCollider>("SphereCollider");
    register_type<CapsuleCollider>("CapsuleCollider");
    register_type<RigidBody>("RigidBody");
    register_type<Terrain>("Terrain");
    register_type<RoadSpline>("RoadSpline");
    register_type<Canvas>("Canvas");
    register_type<CanvasScaler>("CanvasScaler");
    register_type<RectTransform>("RectTransform");
    register_type<Text>("Text");
    register_type<Image>("Image");
    register_type<Button>("Button");
    register_type<Slider>("Slider");
    register_type<AudioSource>("AudioSource");
    register_type<Animator>("Animator");
    register_type<ClipPlayer>("ClipPlayer");
    register_type<ParticleSystem>("ParticleSystem");
    register_type<Light>("Light");
    register_type<LensFlare>("LensFlare");
    register_type<Camera>("Camera");
    register_type<MeshRenderer>("MeshRenderer");
    register_type<SpriteRenderer>("SpriteRenderer");
    register_type<RenderSettings>("RenderSettings");
}

}  // namespace engine
