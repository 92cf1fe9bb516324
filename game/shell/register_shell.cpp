/*
 * Registers the shell's behaviour types with the engine, each under a string equal to its class
 * name, so a new behaviour needs both its header include and a line here, and the function must
 * have run before a type is looked up by name.
 */
#include "engine/core/schema.h"
#include "game/register.h"
#include "game/shell/AdsManager.h"
#include "game/shell/InitializeAdsManager.h"
#include "game/shell/LoadExample.h"
#include "game/shell/Loading.h"
#include "game/shell/Loadingstart.h"
#include "game/shell/Loadingstart2.h"
#include "game/shell/Sound_Player.h"
#include "game/shell/startdelay.h"

namespace game {

void register_shell_types() {
    engine::register_type<Sound_Player>("Sound_Player");
    engine::register_type<startdelay>("startdelay");
    engine::register_type<Loading>("Loading");
    engine::register_type<Loadingstart>("Loadingstart");
    engine::register_type<Loadingstart2>("Loadingstart2");
    engine::register_type<LoadExample>("LoadExample");
    engine::register_type<AdsManager>("AdsManager");
    engine::register_type<InitializeAdsManager>("InitializeAdsManager");
}

}  // namespace game
