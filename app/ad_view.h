#pragma once
// What the two ad networks show, on screen: banners as placeholder cards in their
// corners (their size in density-independent units, 1 unit = screen height / 360
// pixels, at least 1), and a full-screen ad as a card over everything with a countdown
// and, once the network allows it, a close control in its top-right corner. While a
// full-screen ad is up it takes every click: the close control closes it, anywhere
// else on the card clicks through to the advertiser.

#include <optional>
#include <string>
#include <vector>

#include "app/ui_layout.h"
#include "engine/core/math.h"

namespace engine {
class World;
}

namespace app {

struct AdBannerView {
    Rect rect;
    std::string unit;
};

struct AdOverlayView {
    Rect card;
    /// Set once the close control is available.
    std::optional<Rect> close;
    std::string title;
    /// "Reward in 12 s", "Skip in 3 s", "" ...
    std::string caption;
    /// The network that shows it: true primary, false video.
    bool primary = true;
};

struct AdView {
    std::vector<AdBannerView> banners;
    std::optional<AdOverlayView> overlay;
};

/// Pixels per density-independent unit on a screen this tall.
float ad_unit_scale(float screen_h);
/// The ads on a w x h screen now.
AdView ad_view(engine::World& world, float w, float h);

/// A pointer going down (`down`) or up at `p`: true when a full-screen ad took it.
/// The close control or a click-through happens on the up.
bool ad_pointer(engine::World& world, engine::Vec2 p, bool down, float w, float h);

}  // namespace app
