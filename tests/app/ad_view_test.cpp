/*
 * Checks where ads are drawn in the game's window and how they take pointer input away from the UI
 * beneath. Each test builds its own rig, with the ad networks looked up from the harness world
 * that also holds the scene. Ads are loaded, then the harness is stepped and the networks pumped,
 * before the tests ask for a layout or send clicks. The layout is asked for again after time
 * passes or an ad closes, since it is worked out for one world and one window size per call.
 */
#include <gtest/gtest.h>

#include "ads/networks.h"
#include "app/ad_view.h"
#include "app/input_map.h"
#include "engine/testing/harness.h"

namespace {

using engine::Vec2;

constexpr float kW = 1280, kH = 720;

struct AdRig {
    engine::testing::Harness h;
    // Looked up from the world of `h`, so `h` must stay declared above it: members are initialised
    // in declaration order.
    ads::Networks& n = ads::networks(h.world());
    AdRig() {
        ads::NetworkSettings s;  // instant, certain
        s.interstitial_close_after = 2.0;
        n.configure(s);
        n.primary.initialize("app");
    }
    std::shared_ptr<ads::InterstitialAd> open_interstitial() {
        auto ad = n.primary.create_interstitial("inter");
        ad->load(ads::AdRequest{});
        // The step and the pump sit between load() and show() so that the load can complete before
        // the ad is shown.
        h.step();
        ads::pump(h.world());
        ad->show();
        return ad;
    }
};

TEST(AdView, BannersSitInTheirCornersAtTheirSize) {
    AdRig r;
    auto top = r.n.primary.create_banner("top", ads::AdSize::Banner(), ads::AdPosition::TopLeft);
    auto bottom = r.n.primary.create_banner("bottom", ads::AdSize::MediumRectangle(), ads::AdPosition::BottomRight);
    // Loaded like the others but never shown, so the view must leave it out and hold two banners.
    auto hidden = r.n.primary.create_banner("hidden", ads::AdSize::Banner(), ads::AdPosition::BottomLeft);
    for (auto& b : {top, bottom, hidden}) b->load(ads::AdRequest{});
    top->show();
    bottom->show();
    r.h.step();
    ads::pump(r.h.world());
    // As on a phone of the same logical size: the network's units times the scale the
    // reference layout fits at (`fit`). In a small or narrow window a strip grows to
    // the UI scale that keeps its words readable; the tall rectangle has room for them.
    struct Case {
        float w, h, scale, fit;
    };
    // The fit is the smaller of w/1280 and h/720. For 800x480 that is min(0.625, 0.667) = 0.625,
    // while the strip is held at 0.7; for 2400x1080 the height decides and both are 1.5.
    for (const Case c : {Case{1280, 720, 1, 1}, Case{1920, 1080, 1.5f, 1.5f}, Case{800, 480, 0.7f, 0.625f},
                         Case{2400, 1080, 1.5f, 1.5f}, Case{600, 1000, 0.7f, 0.46875f}, Case{1000, 400, 0.7f, 400 / 720.0f},
                         Case{400, 300, 0.625f, 0.3125f}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_FLOAT_EQ(app::ui_fit_scale(c.w, c.h), c.scale);
        app::AdView v = app::ad_view(r.h.world(), c.w, c.h);
        ASSERT_EQ(v.banners.size(), 2u);
        EXPECT_EQ(v.banners[0].unit, "top");
        // Here y grows upwards, so a top banner ends at c.h. At 1920x1080 the 320x50 strip is
        // scaled by 1.5 and spans (0, 1005) to (480, 1080).
        EXPECT_EQ(v.banners[0].rect.min, Vec2(0, c.h - 50 * c.scale));
        EXPECT_EQ(v.banners[0].rect.max, Vec2(320 * c.scale, c.h));
        EXPECT_NEAR(v.banners[1].rect.min.x, c.w - 300 * c.fit, 1e-3f);
        EXPECT_EQ(v.banners[1].rect.min.y, 0);
        EXPECT_EQ(v.banners[1].rect.max.x, c.w);
        EXPECT_NEAR(v.banners[1].rect.max.y, 250 * c.fit, 1e-3f);
        EXPECT_FALSE(v.overlay);
    }
}

TEST(AdView, AFullScreenAdTakesClicksAndClosesOnlyByItsControl) {
    AdRig r;
    auto ad = r.open_interstitial();
    int closed = 0, left = 0;
    ad->OnAdClosed.subscribe([&](ads::InterstitialAd&, const ads::EventArgs&) { ++closed; });
    ad->OnAdLeavingApplication.subscribe([&](ads::InterstitialAd&, const ads::EventArgs&) { ++left; });
    app::AdView v = app::ad_view(r.h.world(), kW, kH);
    ASSERT_TRUE(v.overlay);
    EXPECT_EQ(v.overlay->title, "Advertisement");
    EXPECT_FALSE(v.overlay->close);  // not for the first two seconds
    EXPECT_NE(v.overlay->caption.find("Close in 2"), std::string::npos);

    // The UI under the ad gets nothing.
    app::InputMapper in;
    in.set_screen(static_cast<int>(kW), static_cast<int>(kH));
    auto& canvas = r.h.object("Canvas");
    canvas.add_component<engine::Canvas>();
    auto& bo = r.h.object("Button", &canvas);
    auto& rt = bo.add_component<engine::RectTransform>();
    rt.size = Vec2(400, 400);
    bo.add_component<engine::Image>();
    auto& button = bo.add_component<engine::Button>();
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    // The centre of the 1280x720 window, which lies on both the ad's card and the button under it.
    e.button.x = 640, e.button.y = 360;
    in.handle(e, r.h.world());
    EXPECT_FALSE(button.held);
    e.type = SDL_MOUSEBUTTONUP;
    in.handle(e, r.h.world());
    r.h.step();
    ads::pump(r.h.world());
    EXPECT_EQ(left, 1);  // a tap on the card leaves for the advertiser

    // Just past the two seconds set in AdRig, so the close control must now exist.
    r.h.run_frames_for(2.1f);
    ads::pump(r.h.world());
    v = app::ad_view(r.h.world(), kW, kH);
    ASSERT_TRUE(v.overlay && v.overlay->close);
    Vec2 c = v.overlay->close->centre();
    // A press and a release on the control; both must report that the ad took them.
    EXPECT_TRUE(app::ad_pointer(r.h.world(), c, true, kW, kH));
    EXPECT_TRUE(app::ad_pointer(r.h.world(), c, false, kW, kH));
    r.h.step();
    ads::pump(r.h.world());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(app::ad_view(r.h.world(), kW, kH).overlay);
    // With the ad gone, clicks reach the UI again.
    EXPECT_FALSE(app::ad_pointer(r.h.world(), c, true, kW, kH));
    // `e` still holds the centre position, so the press that the ad swallowed earlier now has to
    // reach the button.
    e.type = SDL_MOUSEBUTTONDOWN;
    in.handle(e, r.h.world());
    EXPECT_TRUE(button.held);
}

TEST(AdView, AnAdOpeningDuringAPressEndsItWithoutAClick) {
    AdRig r;
    app::InputMapper in;
    in.set_screen(static_cast<int>(kW), static_cast<int>(kH));
    auto& canvas = r.h.object("Canvas");
    canvas.add_component<engine::Canvas>();
    auto& bo = r.h.object("Button", &canvas);
    bo.add_component<engine::RectTransform>().size = Vec2(400, 400);
    bo.add_component<engine::Image>();
    auto& button = bo.add_component<engine::Button>();
    int clicks = 0;
    // The click entry names its method by string, so describe() has to register "Hit" for the
    // count to work.
    struct Counter : engine::Behaviour {
        int* n = nullptr;
        void Hit() { ++*n; }
        static void describe(engine::Schema<Counter>& s) { s.method("Hit", &Counter::Hit); }
    };
    auto& counter = bo.add_component<Counter>();
    counter.n = &clicks;
    button.on_click.push_back({&counter, "Hit", {}});
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 640, e.button.y = 360;
    in.handle(e, r.h.world());
    EXPECT_TRUE(button.held);
    // The ad opens between press and release. The release is still over the button, so it would
    // count as a click if the press were not dropped.
    r.open_interstitial();
    e.type = SDL_MOUSEBUTTONUP;
    in.handle(e, r.h.world());
    EXPECT_FALSE(button.held);
    EXPECT_EQ(clicks, 0);
}

}  // namespace
