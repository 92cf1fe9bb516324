#include "app/ad_view.h"

#include <algorithm>
#include <cmath>

#include "ads/networks.h"
#include "engine/core/world.h"

namespace app {

namespace {
// UI units high of a banner's words.
constexpr float kBannerWords = 20;
}  // namespace

float ui_fit_scale(float w, float h) {
    float fit = std::max(0.0f, std::min(w / kUiReference.x, h / kUiReference.y));
    // In a small or narrow window words 20 units high stay readable
    // while the window still has room for a 320-unit banner beside the controls.
    float readable = std::min({kReadablePx / kBannerWords, w / 640, h / 400});
    return std::max(fit, readable);
}

std::vector<Rect> ad_rects(engine::World& world, float w, float h) {
    std::vector<Rect> out;
    for (const AdBannerView& b : ad_view(world, w, h).banners) out.push_back(b.rect);
    return out;
}

AdView ad_view(engine::World& world, float w, float h) {
    AdView v;
    ads::Networks& n = ads::networks(world);
    const float u = ui_fit_scale(w, h), fit = std::min(w / kUiReference.x, h / kUiReference.y);
    for (const ads::ShownBanner& b : n.primary.shown_banners()) {
        // As on a phone of the same size; a strip only as much bigger as its words need
        // (they take 0.4 of its height), so a tall ad takes no room from the controls.
        const float height = std::max(1.0f, static_cast<float>(b.size.height));
        const float s = std::clamp(kBannerWords * u / (0.4f * height), std::min(fit, u), u);
        engine::Vec2 size(static_cast<float>(b.size.width) * s, height * s);
        size = glm::min(size, engine::Vec2(w, h));
        bool left = b.position == ads::AdPosition::TopLeft || b.position == ads::AdPosition::BottomLeft;
        bool top = b.position == ads::AdPosition::TopLeft || b.position == ads::AdPosition::TopRight;
        engine::Vec2 min(left ? 0 : w - size.x, top ? h - size.y : 0);
        v.banners.push_back({Rect{min, min + size}, b.unit_id});
    }
    double now = world.clock().unscaled_time();
    for (bool primary : {true, false}) {
        const std::optional<ads::Overlay>& o = primary ? n.primary.overlay() : n.video.overlay();
        if (!o) continue;
        AdOverlayView ov;
        ov.primary = primary;
        ov.card = Rect{{0, 0}, {w, h}};
        switch (o->kind) {
            case ads::Overlay::Kind::Interstitial: ov.title = "Advertisement"; break;
            case ads::Overlay::Kind::Video: ov.title = "Video advertisement"; break;
            case ads::Overlay::Kind::RewardedVideo: ov.title = "Rewarded video"; break;
        }
        int left = static_cast<int>(std::ceil(o->countdown_left(now)));
        if (o->kind == ads::Overlay::Kind::RewardedVideo && left > 0)
            ov.caption = "Reward in " + std::to_string(left) + " s";
        else if (!o->close_available(now))
            ov.caption = "Close in " + std::to_string(static_cast<int>(std::ceil(o->close_after - o->elapsed(now)))) + " s";
        else if (o->length > 0 && left > 0)
            ov.caption = "Ends in " + std::to_string(left) + " s";
        if (o->close_available(now)) {
            // A finger-sized control, clear of the edge.
            float s = 44 * ui_fit_scale(w, h);
            ov.close = Rect{{w - s * 1.5f, h - s * 1.5f}, {w - s * 0.25f, h - s * 0.25f}};
        }
        v.overlay = ov;
        break;  // one on top is enough; the other waits behind it
    }
    return v;
}

bool ad_pointer(engine::World& world, engine::Vec2 p, bool down, float w, float h) {
    AdView v = ad_view(world, w, h);
    if (!v.overlay) return false;
    if (down) return true;
    ads::Networks& n = ads::networks(world);
    ads::SimulatedNetwork& net = v.overlay->primary ? static_cast<ads::SimulatedNetwork&>(n.primary) : n.video;
    if (v.overlay->close && v.overlay->close->contains(p))
        net.close_overlay();
    else
        net.click_through();
    return true;
}

}  // namespace app
