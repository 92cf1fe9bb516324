/*
 * Fetches the world's networks and binds both to its clock each time, since pump() does nothing
 * without a clock.
 */
#include "ads/networks.h"

#include "engine/core/world.h"

namespace ads {

Networks& networks(engine::World& world) {
    Networks& n = world.statics<Networks>();
    n.primary.bind(&world.clock());
    n.video.bind(&world.clock());
    return n;
}

void pump(engine::World& world) {
    Networks& n = networks(world);
    n.primary.pump();
    n.video.pump();
}

}  // namespace ads
