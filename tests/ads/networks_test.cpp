// The simulated ad networks: loads answer later, at a latency and a fill rate; what is
// on screen is state; every result arrives on a later pump, never inside the call.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/networks.h"
#include "engine/testing/harness.h"

namespace {

using ads::AdPosition;
using ads::AdSize;
using ads::NetworkSettings;

/// Drives a network by hand: frame n is at time n * dt.
struct Pumper {
    // Held by reference, so the network has to be declared before the pumper and outlive it.
    ads::SimulatedNetwork& net;
    double dt = 0.1;
    uint64_t frame = 0;
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // Counted up before the pump, so the first pump is frame 1 at time dt. Time is a
            // product of the frame number, not a running sum, so rounding errors do not build up
            // over long runs.
            ++frame;
            net.pump(static_cast<double>(frame) * dt, frame);
        }
    }
    double now() const { return static_cast<double>(frame) * dt; }
};

// Runs on the default settings, so it also relies on them filling a load by the first pump.
TEST(PrimaryNetwork, BannerLoadAnswersOnALaterPumpAndShowsAtItsCornerAndSize) {
    ads::PrimaryAdNetwork net;
    Pumper p{net};
    net.initialize("app");
    auto top = net.create_banner("unit-tl", AdSize::Banner(), AdPosition::TopLeft);
    auto bottom = net.create_banner("unit-br", AdSize::MediumRectangle(), AdPosition::BottomRight);
    int loaded_events = 0;
    top->OnAdLoaded.subscribe([&](ads::BannerView&, const ads::EventArgs&) { ++loaded_events; });
    top->load({});
    bottom->load({});
    top->show();  // shown before its ad arrives: appears with it

    EXPECT_FALSE(top->is_loaded()) << "a result never arrives inside the call";
    EXPECT_EQ(loaded_events, 0);
    EXPECT_TRUE(net.shown_banners().empty());

    p.step();
    EXPECT_TRUE(top->is_loaded());
    EXPECT_EQ(loaded_events, 1);
    auto shown = net.shown_banners();
    // Both loads have been answered by now, but bottom has not been asked to show, so one banner
    // is listed.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].position, AdPosition::TopLeft);
    EXPECT_EQ(shown[0].size, (AdSize{320, 50}));
    EXPECT_EQ(shown[0].unit_id, "unit-tl");

    // Its ad is already there, so show() takes effect inside the call; no pump is needed before
    // the list is read again.
    bottom->show();
    shown = net.shown_banners();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].size, (AdSize{300, 250}));

    top->destroy();
    top->show();  // a destroyed view stays gone
    ASSERT_EQ(net.shown_banners().size(), 1u);
    EXPECT_EQ(net.shown_banners()[0].position, AdPosition::BottomRight);
}

TEST(PrimaryNetwork, LoadsAnswerAfterTheLatency) {
    ads::PrimaryAdNetwork net;
    NetworkSettings s;
    s.load_latency = 1.5;
    net.configure(s);
    Pumper p{net};
    net.initialize("app");
    auto ad = net.create_interstitial("inter");
    ad->load({});
    // The load was made before the first pump, so its latency counts from time 0. Frame 14 is at
    // 1.4 s, too early; frame 15 is at 1.5 s, and reaching the latency exactly is enough for an
    // answer.
    p.step(14);  // 1.4 s
    EXPECT_FALSE(ad->is_loaded());
    p.step(1);  // 1.5 s
    EXPECT_TRUE(ad->is_loaded());
}

TEST(PrimaryNetwork, FailuresCarryTheNetworksMessage) {
    struct Row {
        const char* name;
        std::string app_id;
        std::string unit;
        double fill;
        std::string message_part;
    };
    // Each row breaks one condition and keeps the other two good, so the message can be tied to
    // that cause.
    const std::vector<Row> rows = {
        {"no fill", "app", "unit", 0.0, "No fill"},
        {"not initialized", "", "unit", 1.0, "not initialized"},
        {"empty unit id", "app", "", 1.0, "ad unit id is empty"},
    };
    for (const Row& r : rows) {
        ads::PrimaryAdNetwork net;
        NetworkSettings s;
        s.fill_rate = r.fill;
        net.configure(s);
        Pumper p{net};
        // An empty app id is accepted by the call but leaves the network uninitialized, which the
        // second row relies on.
        net.initialize(r.app_id);
        std::vector<std::string> failures;
        auto& rv = net.rewarded_video();
        rv.OnAdFailedToLoad.subscribe(
            [&](ads::RewardBasedVideoAd&, const ads::AdFailedToLoadEventArgs& e) { failures.push_back(e.Message); });
        rv.load({}, r.unit);
        p.step();
        EXPECT_FALSE(rv.is_loaded()) << r.name;
        // Asserted rather than expected, because failures[0] is read next. The message is matched
        // by a part of it, so the words around that part may change.
        ASSERT_EQ(failures.size(), 1u) << r.name;
        EXPECT_NE(failures[0].find(r.message_part), std::string::npos) << r.name << ": " << failures[0];
    }
}

TEST(PrimaryNetwork, FillRateIsHonouredOverManyLoads) {
    ads::PrimaryAdNetwork net;
    NetworkSettings s;
    s.fill_rate = 0.25;
    // A fixed seed makes the draws the same on each run, so the result cannot flicker.
    s.seed = 7;
    net.configure(s);
    Pumper p{net};
    net.initialize("app");
    int filled = 0;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        // A fresh interstitial per round makes each load one separate draw, with no loaded state
        // left from the round before.
        auto ad = net.create_interstitial("inter");
        ad->load({});
        p.step();
        filled += ad->is_loaded() ? 1 : 0;
    }
    // A rate of 0.25 over 2000 loads should fill about 500. The bounds are 400 and 600, roughly
    // five standard deviations (about 19 each) to either side.
    EXPECT_GT(filled, n * 20 / 100);
    EXPECT_LT(filled, n * 30 / 100);
}

TEST(PrimaryNetwork, InterstitialShowsOnlyWhenLoadedOnceWithEventsOnLaterPumps) {
    ads::PrimaryAdNetwork net;
    Pumper p{net};
    net.initialize("app");
    auto ad = net.create_interstitial("inter");
    std::vector<std::string> events;
    ad->OnAdOpening.subscribe([&](ads::InterstitialAd&, const ads::EventArgs&) { events.push_back("opening"); });
    ad->OnAdClosed.subscribe([&](ads::InterstitialAd&, const ads::EventArgs&) { events.push_back("closed"); });

    // An early show() is dropped, not remembered; a banner, by contrast, appears once its ad
    // arrives.
    ad->show();  // not loaded: nothing
    EXPECT_FALSE(net.overlay());
    ad->load({});
    p.step();
    ad->show();
    // The overlay is state and changes inside show(), while the matching event waits for the next
    // pump.
    ASSERT_TRUE(net.overlay());
    EXPECT_EQ(net.overlay()->kind, ads::Overlay::Kind::Interstitial);
    EXPECT_TRUE(events.empty()) << "events never arrive inside the call";
    EXPECT_FALSE(ad->is_loaded()) << "an interstitial carries one showing";
    p.step();
    EXPECT_EQ(events, (std::vector<std::string>{"opening"}));

    EXPECT_TRUE(net.close_overlay());
    EXPECT_FALSE(net.overlay());
    p.step();
    EXPECT_EQ(events, (std::vector<std::string>{"opening", "closed"}));

    ad->load({});  // a shown interstitial is spent
    p.step();
    // Loading again does not revive the object, so another showing needs a new interstitial from
    // the network.
    EXPECT_FALSE(ad->is_loaded());
    // The refused show() at the start is not counted.
    EXPECT_EQ(net.interstitials_shown(), 1);
}

TEST(PrimaryNetwork, RewardedCountdownPaysOnlyWhenWatchedToTheEnd) {
    struct Row {
        double watch_seconds;
        std::vector<std::string> events;
    };
    const std::vector<Row> rows = {
        {2.0, {"opening", "started", "closed"}},
        {15.0, {"opening", "started", "rewarded 10 coins", "closed"}},
    };
    for (const Row& r : rows) {
        ads::PrimaryAdNetwork net;
        NetworkSettings s;
        s.video_seconds = 15.0;
        net.configure(s);
        // Steps of 0.5 s are exact in binary, so the frame times match the 2 s and 15 s marks
        // without rounding.
        Pumper p{net, 0.5};
        net.initialize("app");
        // Bound by reference: the handlers and the load must act on the network's own rewarded ad,
        // not on a copy.
        auto& rv = net.rewarded_video();
        std::vector<std::string> events;
        rv.OnAdOpening.subscribe([&](auto&, const auto&) { events.push_back("opening"); });
        rv.OnAdStarted.subscribe([&](auto&, const auto&) { events.push_back("started"); });
        rv.OnAdRewarded.subscribe([&](auto&, const ads::Reward& w) {
            events.push_back("rewarded " + std::to_string(static_cast<int>(w.Amount)) + " " + w.Type);
        });
        rv.OnAdClosed.subscribe([&](auto&, const auto&) { events.push_back("closed"); });
        rv.load({}, "rewarded");
        p.step();
        ASSERT_TRUE(rv.is_loaded());
        rv.show();
        ASSERT_TRUE(net.overlay());
        const double opened = p.now();
        EXPECT_DOUBLE_EQ(net.overlay()->countdown_left(opened), 15.0);
        // 2.0 / 0.5 is 4 steps, leaving 13 s on the countdown; 15.0 / 0.5 is 30 steps, leaving 0.
        p.step(static_cast<int>(r.watch_seconds / p.dt));
        EXPECT_NEAR(net.overlay()->countdown_left(p.now()), 15.0 - r.watch_seconds, 1e-9);
        ASSERT_TRUE(net.close_overlay()) << "closing early is always possible";
        p.step();
        // Order counts here: the reward comes before the close, so a handler for the close can
        // already know whether it was earned.
        EXPECT_EQ(events, r.events) << "watched " << r.watch_seconds << " s";
    }
}

TEST(PrimaryNetwork, RewardedLoadWhileLoadingIsAnsweredOnce) {
    ads::PrimaryAdNetwork net;
    NetworkSettings s;
    s.load_latency = 1.0;
    net.configure(s);
    Pumper p{net};
    net.initialize("app");
    auto& rv = net.rewarded_video();
    int loaded = 0;
    rv.OnAdLoaded.subscribe([&](auto&, const auto&) { ++loaded; });
    rv.load({}, "rewarded");
    rv.load({}, "rewarded");
    // 20 steps are 2 s, twice the latency, so a second answer would have had time to arrive.
    p.step(20);
    EXPECT_EQ(loaded, 1);
    // Both calls are counted as requests even though they share one answer.
    EXPECT_EQ(rv.load_requests(), 2);
}

// The pumper binds to the network, so net has to stay declared above p.
struct VideoTest : ::testing::Test {
    ads::VideoAdNetwork net;
    Pumper p{net, 0.5};
    std::vector<ads::ShowResult> results;

    void start(NetworkSettings s) {
        // The settings go in first because the load latency also decides when the network itself
        // is up.
        net.configure(s);
        net.initialize("game-1", false);
    }
    std::function<void(ads::ShowResult)> record() {
        return [this](ads::ShowResult r) { results.push_back(r); };
    }
};

// The 1 s latency passes twice, once to bring the network up and once to fill the placements, so
// content is ready at 2 s. A null content means the network is down or the placement is unknown; a
// content without an ad means the placement is still filling.
TEST_F(VideoTest, StartsOnALaterPumpAndFillsItsPlacements) {
    NetworkSettings s;
    s.load_latency = 1.0;
    start(s);
    EXPECT_FALSE(net.is_initialized());
    EXPECT_EQ(net.get_placement_content("video"), nullptr) << "no content before the network is up";
    p.step(2);  // 1 s: up
    EXPECT_TRUE(net.is_initialized());
    EXPECT_FALSE(net.is_ready("video"));
    auto empty = net.get_placement_content("video");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->is_show_ad());
    p.step(2);  // 2 s: filled
    EXPECT_TRUE(net.is_ready("video"));
    EXPECT_TRUE(net.is_ready("rewardedVideo"));
    EXPECT_FALSE(net.is_ready("banner"));
    EXPECT_EQ(net.get_placement_content("banner"), nullptr);
    auto c = net.get_placement_content("video");
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->is_show_ad());
}

TEST_F(VideoTest, ResultSaysHowTheViewingEnded) {
    struct Row {
        const char* placement;
        double close_at;  // seconds after opening when the viewer presses close
        bool close_works;
        ads::ShowResult result;
    };
    const std::vector<Row> rows = {
        {"video", 6.0, true, ads::ShowResult::Skipped},          // skip after 5 s
        {"video", 15.0, true, ads::ShowResult::Finished},        // watched to the end
        {"rewardedVideo", 6.0, false, ads::ShowResult::Finished},  // no skip: closes at the end
    };
    for (const Row& r : rows) {
        // These hide the fixture's net and p, so each row starts from a new network at frame 0.
        ads::VideoAdNetwork net;
        Pumper p{net, 0.5};
        NetworkSettings s;
        s.video_seconds = 15.0;
        s.skip_after = 5.0;
        net.configure(s);
        net.initialize("game-1", false);
        // The first pump brings the network up, the second fills its placements.
        p.step();
        p.step();
        std::vector<ads::ShowResult> got;
        auto c = net.get_placement_content(r.placement);
        ASSERT_TRUE(c && c->is_show_ad()) << r.placement;
        c->show([&](ads::ShowResult x) { got.push_back(x); });
        ASSERT_TRUE(net.overlay());
        // At 0 s neither the skip at 5 s nor the end at 15 s has been reached, so the close is
        // refused and the overlay stays.
        EXPECT_FALSE(net.close_overlay()) << "no close control at once";
        p.step(static_cast<int>(r.close_at / p.dt));
        // After 6 s the plain video is past its 5 s skip mark and closes; the rewarded one ignores
        // that mark and refuses.
        EXPECT_EQ(net.close_overlay(), r.close_works) << r.placement << " at " << r.close_at;
        if (!r.close_works) {
            // (15 - 6) / 0.5 is 18 more steps, which brings the rewarded video to its full 15 s.
            p.step(static_cast<int>((15.0 - r.close_at) / p.dt));
            ASSERT_TRUE(net.close_overlay());
        }
        EXPECT_TRUE(got.empty()) << "the result arrives on a later pump";
        p.step();
        EXPECT_EQ(got, (std::vector<ads::ShowResult>{r.result})) << r.placement << " at " << r.close_at;
    }
}

TEST_F(VideoTest, ContentShownOnceThenFailsAndThePlacementRefills) {
    start({});
    p.step(2);
    auto c = net.get_placement_content("video");
    ASSERT_TRUE(c && c->is_show_ad());
    c->show(record());
    EXPECT_FALSE(net.is_ready("video"));
    // The Finished result below relies on the default settings counting an ad as watched as soon
    // as it opens.
    net.close_overlay();
    // Showing spent content still calls back, with Failed, so a caller waiting for a result is not
    // left hanging.
    c->show(record());  // spent
    p.step();
    // One pump delivers both results, in the order of the calls that caused them.
    EXPECT_EQ(results, (std::vector<ads::ShowResult>{ads::ShowResult::Finished, ads::ShowResult::Failed}));
    p.step();
    EXPECT_TRUE(net.is_ready("video")) << "the next ad loads while one plays";
}

TEST_F(VideoTest, UnsupportedOrNamelessNetworkNeverStarts) {
    // Each pass breaks one condition: first an unsupported platform with a good game id, then a
    // supported one with an empty id.
    for (bool supported : {false, true}) {
        ads::VideoAdNetwork n;
        NetworkSettings s;
        s.video_supported = supported;
        n.configure(s);
        n.initialize(supported ? "" : "game-1", false);
        Pumper pp{n};
        pp.step(3);
        EXPECT_FALSE(n.is_initialized()) << (supported ? "empty game id" : "unsupported");
    }
}

TEST(Overlays, HeadlessRunsCloseThemselvesAfterTheSettingsTime) {
    struct Row {
        const char* placement;
        double auto_close;
        double closes_at;
        ads::ShowResult result;
    };
    // The overlay closes at the later of the automatic time and the moment closing is allowed:
    // max(3, 5) = 5, max(6, 5) = 6, and max(3, 10) = 10 for the rewarded video, which cannot be
    // skipped.
    const std::vector<Row> rows = {
        {"video", 3.0, 5.0, ads::ShowResult::Skipped},           // waits for the skip control
        {"video", 6.0, 6.0, ads::ShowResult::Skipped},
        {"rewardedVideo", 3.0, 10.0, ads::ShowResult::Finished},  // waits for the end
    };
    for (const Row& r : rows) {
        ads::VideoAdNetwork net;
        Pumper p{net, 0.5};
        NetworkSettings s;
        s.video_seconds = 10.0;
        s.skip_after = 5.0;
        s.auto_close_after = r.auto_close;
        net.configure(s);
        net.initialize("g", false);
        p.step(2);
        std::vector<ads::ShowResult> got;
        net.get_placement_content(r.placement)->show([&](ads::ShowResult x) { got.push_back(x); });
        // Taken at the opening, so the two frames spent starting and filling do not count.
        const double opened = p.now();
        while (net.overlay() && p.frame < 1000) p.step();
        // The loop above gives up at frame 1000, so an overlay that stays open fails this check
        // instead of hanging the run.
        EXPECT_NEAR(p.now() - opened, r.closes_at, 1e-9) << r.placement;
        p.step();
        EXPECT_EQ(got, (std::vector<ads::ShowResult>{r.result})) << r.placement;
    }
}

TEST(Networks, ApplicationNetworksRunOnTheWorldsUnscaledClock) {
    engine::testing::Harness h;
    ads::Networks& n = ads::networks(h.world());
    EXPECT_EQ(&n, &ads::networks(h.world())) << "one pair per application";
    NetworkSettings s;
    s.load_latency = 0.5;
    n.configure(s);
    n.primary.initialize("app");
    auto banner = n.primary.create_banner("b", AdSize::Banner(), AdPosition::TopRight);
    banner->load({});
    banner->show();
    // Scaled time now stands still, so a network running on it would not reach its latency.
    h->clock().time_scale = 0.0f;  // the pause does not stop ads loading
    // The 0.5 s latency has to be missed after 29 steps and met on the 30th, which fits frames of
    // 1/60 s: 29 / 60 is 0.483 and 30 / 60 is 0.5.
    for (int i = 0; i < 29; ++i) {
        h.step();
        ads::pump(h.world());
    }
    EXPECT_FALSE(banner->is_loaded());
    h.step();
    ads::pump(h.world());
    ads::pump(h.world());  // a second pump in the same frame changes nothing
    EXPECT_TRUE(banner->is_loaded());
    EXPECT_EQ(n.primary.shown_banners().size(), 1u);
}

}  // namespace
