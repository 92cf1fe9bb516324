#pragma once
// The ad networks of a running application, kept with the world's application-lifetime
// values. The game's facade pumps them once a frame; the window reads what they show.

#include "ads/PrimaryAdNetwork.h"
#include "ads/VideoAdNetwork.h"

namespace engine {
class World;
}

namespace ads {

/// Both networks of one application.
struct Networks {
    PrimaryAdNetwork primary;
    VideoAdNetwork video;
    void configure(const NetworkSettings& s) {
        primary.configure(s);
        video.configure(s);
    }
};

/// The application's two networks, bound to its clock.
Networks& networks(engine::World& world);
/// Delivers this frame's due results of both networks.
void pump(engine::World& world);

}  // namespace ads
