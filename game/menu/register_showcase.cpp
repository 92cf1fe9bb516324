/*
 * Registers the four showcase behaviours, each under a string equal to its class name, in one call
 * with no other effect here.
 */
#include "engine/core/schema.h"
#include "game/menu/MenuCam.h"
#include "game/menu/MenuLiveScene.h"
#include "game/menu/MenuPark.h"
#include "game/menu/MenuTruck.h"
#include "game/register.h"

namespace game {

void register_showcase_types() {
    engine::register_type<MenuPark>("MenuPark");
    engine::register_type<MenuCam>("MenuCam");
    engine::register_type<MenuLiveScene>("MenuLiveScene");
    engine::register_type<MenuTruck>("MenuTruck");
}

}  // namespace game
