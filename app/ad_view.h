#pragma once
// What the two ad networks show, on screen: banners as placeholder cards in their
// corners, as big as on a phone of the same logical size: their size in the network's
// units times the UI scale (ui_fit_scale), never more; and a full-screen ad as a card over everything with a countdown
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

/// Pixels per UI unit on a w x h screen for ads, the save notice and the guidance marks:
/// the scale at which the game's 1280 x 720 reference layout just fits, but never so
/// small that their 20-unit words fall under kReadablePx while the window has room.
float ui_fit_scale(float w, float h);
/// The rectangles of the banners up on a w x h screen.
std::vector<Rect> ad_rects(engine::World& world, float w, float h);
/// The ads on a w x h screen now.
AdView ad_view(engine::World& world, float w, float h);

/// A pointer going down (`down`) or up at `p`: true when a full-screen ad took it.
/// The close control or a click-through happens on the up.
bool ad_pointer(engine::World& world, engine::Vec2 p, bool down, float w, float h);

}  // namespace app
