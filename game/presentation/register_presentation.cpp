/*
 * Ties the presentation behaviour classes to string names in the engine's type registry.
 * register_types() in game/register.cpp calls the one function here last, after the engine,
 * vehicle and other game groups. The strings are the names scene files use, so a class renamed in
 * C++ can keep its old string.
 */
#include "engine/core/schema.h"
#include "game/presentation/Blinking.h"
#include "game/presentation/ChangeAnimation_Trigger.h"
#include "game/presentation/HandbrakeHint.h"
#include "game/presentation/CharacterActions.h"
#include "game/presentation/Cooldown.h"
#include "game/presentation/Example.h"
#include "game/presentation/IgnoreCollisions.h"
#include "game/presentation/MyLights.h"
#include "game/presentation/PinchZoom.h"
#include "game/presentation/Rotate.h"
#include "game/presentation/RotateUVs.h"
#include "game/presentation/SecondCam.h"
#include "game/presentation/Waypoint.h"
#include "game/presentation/WaypointMover.h"
#include "game/presentation/WaypointsHolder.h"
#include "game/presentation/Wheel.h"
#include "game/presentation/armymen.h"
#include "game/presentation/parkinganim.h"
#include "game/presentation/particle_controller.h"
#include "game/presentation/plsnetrigger.h"
#include "game/presentation/soldier_stoper.h"
#include "game/presentation/sprite_fading.h"
#include "game/register.h"

namespace game {

// A behaviour added to this group needs its include above as well as a line here, because the
// class itself is the template argument. The class and its name string are written separately, so
// the compiler does not notice when the two differ.
void register_presentation_types() {
    // waypoint walker and companions
    engine::register_type<WaypointsHolder>("WaypointsHolder");
    engine::register_type<Waypoint>("Waypoint");
    engine::register_type<WaypointMover>("WaypointMover");
    engine::register_type<CharacterActions>("CharacterActions");
    engine::register_type<ChangeAnimation_Trigger>("ChangeAnimation_Trigger");
    engine::register_type<IgnoreCollisions>("IgnoreCollisions");
    // soldiers
    engine::register_type<armymen>("armymen");
    // The spelling "soldier_stoper", like the other lower-case names, has to match the scene files
    // letter for letter; correcting it here alone would break that match.
    engine::register_type<soldier_stoper>("soldier_stoper");
    engine::register_type<plsnetrigger>("plsnetrigger");
    // lights and cameras
    engine::register_type<MyLights>("MyLights");
    engine::register_type<Blinking>("Blinking");
    engine::register_type<PinchZoom>("PinchZoom");
    engine::register_type<SecondCam>("SecondCam");
    engine::register_type<HandbrakeHint>("HandbrakeHint");
    // small visuals
    engine::register_type<particle_controller>("particle_controller");
    engine::register_type<sprite_fading>("sprite_fading");
    engine::register_type<Rotate>("Rotate");
    engine::register_type<Wheel>("Wheel");
    engine::register_type<Example>("Example");
    engine::register_type<Cooldown>("Cooldown");
    engine::register_type<parkinganim>("parkinganim");
    engine::register_type<RotateUVs>("RotateUVs");
}

}  // namespace game
