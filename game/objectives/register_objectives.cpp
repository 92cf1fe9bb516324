/*
 * Registers the parking goals, the marker zone, the vehicle's contact script and the other
 * objective behaviours with the engine.
 */
#include "engine/core/schema.h"
#include "game/objectives/FirstPoint.h"
#include "game/objectives/ForFail.h"
#include "game/objectives/Ground.h"
#include "game/objectives/MyParking.h"
#include "game/objectives/ParkingPointer.h"
#include "game/objectives/PlayerScript.h"
#include "game/objectives/Player_controller.h"
#include "game/objectives/Player_controllerFinal.h"
#include "game/objectives/Pointers.h"
#include "game/register.h"

namespace game {

// Each string repeats its class name exactly. A type added here also needs its header included
// above; the checkpoint types have their own function, register_checkpoint_types.
void register_objectives_types() {
    engine::register_type<MyParking>("MyParking");
    engine::register_type<FirstPoint>("FirstPoint");
    engine::register_type<Player_controller>("Player_controller");
    engine::register_type<Pointers>("Pointers");
    engine::register_type<Player_controllerFinal>("Player_controllerFinal");
    engine::register_type<ParkingPointer>("ParkingPointer");
    engine::register_type<PlayerScript>("PlayerScript");
    engine::register_type<ForFail>("ForFail");
    engine::register_type<Ground>("Ground");
}

}  // namespace game
