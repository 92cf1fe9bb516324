// The advertising facade over the two simulated networks: the "RemoveAds" switch on
// every path, one start per application, show-before-loaded, the fallback chains, the
// video results, the rewarded events and the start-up banner layout.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ads/networks.h"
#include "engine/scene/scene_manager.h"
#include "engine/testing/harness.h"
#include "game/shell/AdsManager.h"
#include "game/shell/InitializeAdsManager.h"

namespace {

using ads::AdPosition;
using game::AdsManager;
using Kind = ads::Overlay::Kind;

// The tests run the advertising facade against two simulated networks: a primary one with banners,
// interstitials and rewarded videos, and a video one. The start-up behaviour hands its identifiers
// to the facade and starts it once the world steps, and the networks answer over the next frames,
// so a test places, steps and then looks. Outcomes are read from what the networks show and count,
// from the store and from the log. Tests that compare several starts build a local harness per
// row, because the store, the facade and the networks belong to a world.
struct AdsTest : ::testing::Test {
    engine::testing::Harness h;
    ads::Networks& net = ads::networks(h.world());

    /// Places the start-up behaviour with a full set of identifiers.
    game::InitializeAdsManager& place_startup(engine::World& w) {
        // The identifiers are filled in after the component is added, so this relies on the
        // behaviour reading them when the world steps and not on creation. The returned reference
        // lets a test overwrite one of them in that gap.
        auto& i = w.create_object("Ads").add_component<game::InitializeAdsManager>();
        i.AdmobAppID = "app-id";
        i.TopBannerLeftID = "b-tl";
        i.TopBannerRightID = "b-tr";
        i.BottomBannerLeftID = "b-bl";
        i.BottomBannerRightID = "b-br";
        i.AdmobIntersID = "inter";
        i.AdmobRewardedID = "rewarded";
        i.VideoNetID = "game-1";
        return i;
    }
    /// Starts the facade as the game does and lets the networks answer.
    void start_ads(std::optional<int> remove_ads = {}) {
        // The switch must be stored before the start-up behaviour runs. An empty optional leaves
        // the key absent, which is a different case from a stored 0.
        if (remove_ads) h->store().set_int("RemoveAds", *remove_ads);
        place_startup(h.world());
        h.step(3);
    }
    // Reads the static slot directly, because AdsManager::Instance would create the facade and
    // hide the case where none exists. Gives null until then.
    AdsManager* facade() { return h->statics<AdsManager::Statics>().instance.get(); }
    // Collects the corners into a set, so the order in which the network lists its banners does
    // not matter.
    std::set<AdPosition> visible() {
        std::set<AdPosition> out;
        for (auto& b : net.primary.shown_banners()) out.insert(b.position);
        return out;
    }
    // Turns "nothing on screen" into an empty optional, so a test can compare the overlay with an
    // expected kind or with none in a single check.
    std::optional<Kind> overlay_of(const ads::SimulatedNetwork& n) {
        return n.overlay() ? std::optional<Kind>(n.overlay()->kind) : std::nullopt;
    }
    void close_all() {
        net.primary.close_overlay();
        net.video.close_overlay();
        h.step(2);
    }
};

TEST_F(AdsTest, InstanceCreatesOneKeptFacadeOnFirstUse) {
    EXPECT_EQ(facade(), nullptr);
    EXPECT_FALSE(AdsManager::isInitialized(h.world()));
    AdsManager& a = AdsManager::Instance(h.world());
    AdsManager& b = AdsManager::Instance(h.world());
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.scene_object().name, "AdsManager");
    EXPECT_TRUE(a.scene_object().kept_across_scenes());
    EXPECT_EQ(a.placementId, "video");
    EXPECT_EQ(h->find_all<AdsManager>(true).size(), 1u);
    EXPECT_FALSE(AdsManager::isInitialized(h.world())) << "creating is not starting";
}

TEST_F(AdsTest, RemoveAdsSwitch) {
    struct Row {
        std::optional<int> stored;
        int after;
        bool facade_made;
        bool started;
        std::set<AdPosition> banners;
    };
    // The start-up layout shows the two top corners; the bottom banners are created as well but
    // stay hidden.
    const std::set<AdPosition> top = {AdPosition::TopLeft, AdPosition::TopRight};
    // An absent key ends up stored as 0. A stored 1 prevents the start altogether, so not even the
    // facade is made, while a 2 lets both networks start and merely keeps the banners off the
    // screen.
    const std::vector<Row> rows = {
        {std::nullopt, 0, true, true, top},
        {0, 0, true, true, top},
        {1, 1, false, false, {}},
        {2, 2, true, true, {}},
    };
    for (const Row& r : rows) {
        engine::testing::Harness local;
        ads::Networks& n = ads::networks(local.world());
        if (r.stored) local->store().set_int("RemoveAds", *r.stored);
        place_startup(local.world());
        local.step(3);
        const std::string name = r.stored ? std::to_string(*r.stored) : "absent";
        // The fallback of -1 differs from the expected values, so the absent row passes only if
        // the start really wrote a 0.
        EXPECT_EQ(local->store().get_int("RemoveAds", -1), r.after) << name;
        EXPECT_EQ(local->statics<AdsManager::Statics>().instance.get() != nullptr, r.facade_made) << name;
        EXPECT_EQ(AdsManager::isInitialized(local.world()), r.started) << name;
        EXPECT_EQ(n.primary.is_initialized(), r.started) << name;
        EXPECT_EQ(n.video.is_initialized(), r.started) << name;
        std::set<AdPosition> shown;
        for (auto& b : n.primary.shown_banners()) shown.insert(b.position);
        EXPECT_EQ(shown, r.banners) << name;
    }
}

TEST_F(AdsTest, AdsSwitchedOffShowNoBannerOrInterstitialOnAnyPath) {
    // Everything loaded and ready, then the switch goes off: every show operation, and
    // the three chains, leave the screen empty.
    for (int flag : {1, 2, -1}) {
        // The three flags show that 1 is not special here: any of these nonzero values, the
        // negative one included, blocks the show calls.
        engine::testing::Harness local;
        ads::Networks& n = ads::networks(local.world());
        place_startup(local.world());
        local.step(3);
        AdsManager& a = AdsManager::Instance(local.world());
        // The start has already put the top banners on screen. They are hidden first, so a banner
        // found at the end can only come from the show calls below.
        a.HideAdmobBanner_TopLeft();
        a.HideAdmobBanner_TopRight();
        // Both networks must have something ready, or the empty screen at the end would prove
        // nothing about the switch.
        ASSERT_TRUE(a.interstitial && a.interstitial->is_loaded());
        ASSERT_TRUE(n.video.is_ready("video"));
        // The flag changes after the start, so the show calls have to read the store when they are
        // called; a value remembered from the start would let the ads through.
        local->store().set_int("RemoveAds", flag);

        a.ShowBanner_TopLeft();
        a.ShowBanner_TopRight();
        a.ShowBanner_BottomLeft();
        a.ShowBanner_BottomRight();
        a.ShowAdmobInterstitial();
        a.ShowVideoNetInterstitial();
        a.Show_Admob_VideoNet();
        a.Show_VideoNet_Admob();
        local.step(3);
        EXPECT_TRUE(n.primary.shown_banners().empty()) << "RemoveAds " << flag;
        EXPECT_FALSE(n.primary.overlay()) << "RemoveAds " << flag;
        EXPECT_FALSE(n.video.overlay()) << "RemoveAds " << flag;
        // The counters also catch an ad that was opened and had gone again by the time the screen
        // is checked.
        EXPECT_EQ(n.primary.interstitials_shown(), 0) << "RemoveAds " << flag;
        EXPECT_EQ(n.video.videos_shown(), 0) << "RemoveAds " << flag;
    }
}

TEST_F(AdsTest, StartsOncePerApplicationAndSetsTheLayoutOnEveryStart) {
    h->scenes().set_build_list({"splash", "mainmenu"});
    // The builder runs on each load of the menu, so a new start-up behaviour meets the facade that
    // survived from the load before.
    h->scenes().set_builder("mainmenu", [this](engine::World& w) { place_startup(w); });
    h->scenes().switch_now(1);
    h.step(3);
    AdsManager& a = AdsManager::Instance(h.world());
    a.InitializeAds();  // a second call changes nothing
    EXPECT_EQ(h.log().count(engine::LogLevel::Info, "Initializing ads"), 1u);
    // Four banners are one per corner, created in a single start. The repeated InitializeAds call
    // must not raise this or the request counts below.
    EXPECT_EQ(net.primary.banners_created(), 4);
    EXPECT_EQ(net.primary.interstitials_created(), 1);
    EXPECT_EQ(net.primary.rewarded_video().load_requests(), 1);
    EXPECT_EQ(net.primary.initialize_calls(), 1);
    EXPECT_EQ(net.video.initialize_calls(), 1);

    // The player changes the layout; the scene with the start-up behaviour loads again.
    a.ShowBanner_BottomRight();
    a.HideAdmobBanner_TopLeft();
    // Going through the splash scene forces the menu to be built again, which brings a second
    // start-up behaviour into the world.
    h->scenes().load_scene(0);
    h.step(2);
    h->scenes().load_scene(1);
    h.step(3);
    EXPECT_EQ(&AdsManager::Instance(h.world()), &a) << "the facade survives the loads";
    // The player's changes are undone: the bottom right banner is hidden and the top left one is
    // back. The unchanged count below shows that the existing views are reused for this.
    EXPECT_EQ(visible(), (std::set<AdPosition>{AdPosition::TopLeft, AdPosition::TopRight}));
    EXPECT_EQ(net.primary.banners_created(), 4);
    EXPECT_EQ(net.primary.initialize_calls(), 1);
    EXPECT_EQ(h.log().count(engine::LogLevel::Info, "Initializing ads"), 1u);
}

TEST_F(AdsTest, StartUpLayoutUsesTheIdentifiersSizesAndCorners) {
    start_ads();
    AdsManager& a = AdsManager::Instance(h.world());
    EXPECT_EQ(a.AdmobAppID, "app-id");
    EXPECT_EQ(a.myAdmobRewardedID, "rewarded");
    EXPECT_EQ(a.VideoNetID, "game-1");
    EXPECT_EQ(net.primary.app_id(), "app-id");
    EXPECT_EQ(net.video.game_id(), "game-1");
    EXPECT_FALSE(net.video.test_mode());
    struct Row {
        std::shared_ptr<ads::BannerView> view;
        const char* unit;
        ads::AdSize size;
        AdPosition pos;
        bool shown;
    };
    const std::vector<Row> rows = {
        {a.bannerView1, "b-tl", {320, 50}, AdPosition::TopLeft, true},
        {a.bannerView2, "b-tr", {320, 50}, AdPosition::TopRight, true},
        {a.bannerView3, "b-bl", {300, 250}, AdPosition::BottomLeft, false},
        {a.bannerView4, "b-br", {300, 250}, AdPosition::BottomRight, false},
    };
    for (const Row& r : rows) {
        // An assertion that stops the test, since the following checks dereference the view.
        ASSERT_TRUE(r.view) << r.unit;
        EXPECT_EQ(r.view->unit_id(), r.unit);
        EXPECT_EQ(r.view->size(), r.size) << r.unit;
        EXPECT_EQ(r.view->position(), r.pos) << r.unit;
        // Hidden banners are expected to be loaded too, so showing one later needs no new request.
        EXPECT_TRUE(r.view->is_loaded()) << r.unit;
        EXPECT_EQ(r.view->is_visible(), r.shown) << r.unit;
    }
    EXPECT_EQ(a.interstitial->unit_id(), "inter");
    EXPECT_TRUE(h.log().contains("Initializing the video network with game id game-1"));
}

TEST_F(AdsTest, ShowBeforeLoadedShowsNothingAndRequestsAgain) {
    ads::NetworkSettings slow;
    // One second of latency is far longer than the three frames start_ads runs, so the first
    // interstitial and the first rewarded video are still loading when they are asked for.
    slow.load_latency = 1.0;
    net.configure(slow);
    start_ads();
    AdsManager& a = AdsManager::Instance(h.world());
    // Keeps hold of the first interstitial, so that it can be compared with whatever the facade
    // holds after the early show.
    auto first = a.interstitial;
    ASSERT_FALSE(first->is_loaded());
    a.ShowAdmobInterstitial();
    EXPECT_FALSE(net.primary.overlay());
    EXPECT_NE(a.interstitial, first) << "a fresh interstitial replaces the old one";
    EXPECT_EQ(net.primary.interstitials_created(), 2);

    a.ShowAdmobRewardVideo();  // likewise for the rewarded video
    EXPECT_FALSE(net.primary.overlay());
    // One request came from the start and the second from the show that had nothing to present.
    EXPECT_EQ(net.primary.rewarded_video().load_requests(), 2);

    // The wait counts from the replacement requests made just above, and 1.1 s is enough to
    // outlast their latency of 1 s.
    h.run_for(1.1f);
    a.ShowAdmobInterstitial();
    EXPECT_EQ(overlay_of(net.primary), Kind::Interstitial);
    // The third follows from the start, the early show and this successful show, which again asks
    // for a successor at once.
    EXPECT_EQ(net.primary.interstitials_created(), 3);
    EXPECT_FALSE(a.interstitial->is_loaded()) << "the new request is under way";
}

TEST_F(AdsTest, FallbackChains) {
    enum class Op { AdmobVideo, VideoAdmob, RewardVideoAdmob };
    struct Row {
        const char* name;
        Op op;
        bool primary_fills;
        bool video_fills;
        std::optional<Kind> primary;
        std::optional<Kind> video;
    };
    // The last two columns name the overlay expected on the primary and on the video network. At
    // most one of them is filled, because a chain stops at the first network that can show
    // something.
    const std::vector<Row> rows = {
        {"primary first, loaded", Op::AdmobVideo, true, true, Kind::Interstitial, std::nullopt},
        {"primary first, falls to video", Op::AdmobVideo, false, true, std::nullopt, Kind::Video},
        {"primary first, nothing", Op::AdmobVideo, false, false, std::nullopt, std::nullopt},
        {"video first, ready", Op::VideoAdmob, true, true, std::nullopt, Kind::Video},
        {"video first, falls to primary", Op::VideoAdmob, true, false, Kind::Interstitial, std::nullopt},
        {"video first, nothing", Op::VideoAdmob, false, false, std::nullopt, std::nullopt},
        {"rewarded, video ready", Op::RewardVideoAdmob, true, true, std::nullopt, Kind::RewardedVideo},
        {"rewarded, falls to primary", Op::RewardVideoAdmob, true, false, Kind::RewardedVideo, std::nullopt},
        {"rewarded, nothing", Op::RewardVideoAdmob, false, false, std::nullopt, std::nullopt},
    };
    for (const Row& r : rows) {
        engine::testing::Harness local;
        ads::Networks& n = ads::networks(local.world());
        ads::NetworkSettings p, v;
        // A fill rate of 1 or 0 decides whether a network has an ad at all. It has to be
        // configured before the start, because the first requests go out then.
        p.fill_rate = r.primary_fills ? 1.0 : 0.0;
        v.fill_rate = r.video_fills ? 1.0 : 0.0;
        v.refill_after = 100.0;
        n.primary.configure(p);
        n.video.configure(v);
        place_startup(local.world());
        local.step(3);
        AdsManager& a = AdsManager::Instance(local.world());
        // The start has already made requests of its own, so the counts are taken here and the
        // later checks look at the difference the chain call makes.
        const int inter_before = n.primary.interstitials_created();
        const int rewarded_before = n.primary.rewarded_video().load_requests();
        switch (r.op) {
            case Op::AdmobVideo: a.Show_Admob_VideoNet(); break;
            case Op::VideoAdmob: a.Show_VideoNet_Admob(); break;
            case Op::RewardVideoAdmob: a.ShowRewardVideo_VideoNet_Admob(); break;
        }
        // No step lies between the call and this check: the overlay has to be up when the chain
        // method returns.
        EXPECT_EQ(overlay_of(n.primary), r.primary) << r.name;
        EXPECT_EQ(overlay_of(n.video), r.video) << r.name;
        // The primary paths always ask for a fresh ad after an attempt.
        const bool primary_tried = r.op == Op::AdmobVideo || (r.op == Op::VideoAdmob && !r.video);
        EXPECT_EQ(n.primary.interstitials_created() - inter_before, primary_tried ? 1 : 0) << r.name;
        // The same reasoning for the rewarded chain, which counts load requests because the
        // network has one rewarded video object that is asked to load again.
        const bool rewarded_tried = r.op == Op::RewardVideoAdmob && !r.video;
        EXPECT_EQ(n.primary.rewarded_video().load_requests() - rewarded_before, rewarded_tried ? 1 : 0) << r.name;
    }
}

TEST_F(AdsTest, VideoResultsOnlyLog) {
    struct Row {
        int code;
        engine::LogLevel level;
        const char* line;
    };
    const std::vector<Row> rows = {
        {0, engine::LogLevel::Error, "Video failed to show"},
        {1, engine::LogLevel::Warning, "Video was skipped - Do NOT reward the player"},
        {2, engine::LogLevel::Info, "Video completed - Offer a reward to the player"},
    };
    // The facade is created but not started, so turning a result code into a log line must work
    // without a running network.
    AdsManager& a = AdsManager::Instance(h.world());
    for (const Row& r : rows) {
        // Emptied for each code, so the check for exactly one entry covers this call alone.
        h.log().clear();
        // The stored earnings are compared before and after, because even the "completed" result
        // must leave them as they were.
        const int earning = h->store().get_int("TotalEarning", 0);
        a.HandleShowResult(r.code);
        ASSERT_EQ(h.log().entries().size(), 1u) << r.code;
        EXPECT_EQ(h.log().entries()[0].level, r.level) << r.code;
        EXPECT_EQ(h.log().entries()[0].text, r.line) << r.code;
        EXPECT_EQ(h->store().get_int("TotalEarning", 0), earning) << "no reward is granted";
    }
}

TEST_F(AdsTest, RewardedVideoOfTheVideoNetworkReportsItsResultThroughTheCallback) {
    ads::NetworkSettings s;
    // The length decides when the overlay may be closed: the attempt straight after the show is
    // refused, the one after 4 s succeeds.
    s.video_seconds = 4.0;
    net.configure(s);
    start_ads();
    AdsManager& a = AdsManager::Instance(h.world());
    a.ShowVideoNetRewardedVideo();
    ASSERT_EQ(overlay_of(net.video), Kind::RewardedVideo);
    EXPECT_FALSE(net.video.close_overlay()) << "a rewarded video cannot be skipped";
    h.run_for(4.0f);
    ASSERT_TRUE(net.video.close_overlay());
    EXPECT_FALSE(h.log().contains("Video completed")) << "never inside the call";
    // Closing the overlay does not deliver the result by itself; the callback arrives with the
    // next step, and exactly once.
    h.step();
    EXPECT_EQ(h.log().count(engine::LogLevel::Info, "Video completed - Offer a reward to the player"), 1u);
}

TEST_F(AdsTest, RewardedEventsReachTheirHandlersAndOnlyLog) {
    ads::NetworkSettings s;
    s.video_seconds = 2.0;
    net.configure(s);
    start_ads();
    AdsManager& a = AdsManager::Instance(h.world());
    EXPECT_TRUE(h.log().contains("HandleRewardBasedVideoLoaded event received"));
    // Drops the loaded event of the start, so the list below begins with the show.
    h.log().clear();
    a.ShowAdmobRewardVideo();
    // This step delivers the opened and started events and the load of the next video before the
    // click, which fixes their place in the expected order.
    h.step();
    net.primary.click_through();
    h.run_for(2.0f);
    ASSERT_TRUE(net.primary.close_overlay());
    h.step(2);
    std::vector<std::string> lines;
    // Keeps the lines that begin with the handler prefix, so other log output cannot disturb the
    // exact comparison of the sequence.
    for (auto& e : h.log().entries())
        if (e.text.rfind("HandleRewardBasedVideo", 0) == 0) lines.push_back(e.text);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "HandleRewardBasedVideoOpened event received",
                         "HandleRewardBasedVideoStarted event received",
                         "HandleRewardBasedVideoLoaded event received",  // the next one, asked for at the show
                         "HandleRewardBasedVideoLeftApplication event received",
                         "HandleRewardBasedVideoRewarded event received for 10 coins",
                         "HandleRewardBasedVideoClosed event received",
                     }));

    ads::NetworkSettings none;
    // With nothing to fill the request, the next load has to fail and reach the failure handler
    // with the network's message.
    none.fill_rate = 0.0;
    net.configure(none);
    a.RequestRewardBasedVideo();
    h.step();
    EXPECT_TRUE(h.log().contains("HandleRewardBasedVideoFailedToLoad event received with message: No fill"));
}

TEST_F(AdsTest, VideoNetworkStartFaultsLeaveThePrimaryNetworkRunning) {
    struct Row {
        const char* name;
        std::string game_id;
        bool supported;
        engine::LogLevel level;
        const char* line;
    };
    const std::vector<Row> rows = {
        {"empty game id", "", true, engine::LogLevel::Error, "game identifier (VideoNetID) is empty"},
        {"unsupported", "game-1", false, engine::LogLevel::Warning, "not supported on this platform"},
    };
    for (const Row& r : rows) {
        engine::testing::Harness local;
        ads::Networks& n = ads::networks(local.world());
        ads::NetworkSettings s;
        s.video_supported = r.supported;
        n.configure(s);
        auto& i = place_startup(local.world());
        // Overwrites the identifier before the first step, while the start-up behaviour has not
        // yet used it.
        i.VideoNetID = r.game_id;
        local.step(3);
        EXPECT_EQ(local.log().count(r.level, r.line), 1u) << r.name;
        EXPECT_FALSE(n.video.is_initialized()) << r.name;
        EXPECT_TRUE(n.primary.is_initialized()) << r.name;
        // Both top banners are up, so the fault in the video network did not cut the start short.
        EXPECT_EQ(n.primary.shown_banners().size(), 2u) << r.name;
        // The video network cannot show anything in either row, so the chain must move on without
        // it having been initialized.
        AdsManager::Instance(local.world()).Show_VideoNet_Admob();  // falls to the primary network
        EXPECT_EQ(n.primary.interstitials_shown(), 1) << r.name;
    }
}

TEST_F(AdsTest, DestroyedBannersStayGoneAndUnstartedFacadeIgnoresEveryCall) {
    start_ads();
    AdsManager& a = AdsManager::Instance(h.world());
    a.DestroydmobBanner_TopLeft();
    a.DestroyAdmobBanner_TopRight();
    a.DestroyAdmobBanner_BottomLeft();
    a.ShowBanner_TopLeft();
    a.ShowBanner_TopRight();
    a.ShowBanner_BottomLeft();
    a.ShowBanner_BottomRight();
    // The bottom right banner is the one not yet destroyed. The show calls for the other three
    // corners must neither fail nor create new views.
    EXPECT_EQ(visible(), (std::set<AdPosition>{AdPosition::BottomRight}));
    a.DestroyAdmobBanner_BottomRight();
    EXPECT_TRUE(visible().empty());

    engine::testing::Harness off;
    // Nothing places a start-up behaviour in this world, so the facade made below has neither
    // banners nor an interstitial when the calls arrive.
    off->store().set_int("RemoveAds", 1);
    AdsManager& never = AdsManager::Instance(off.world());  // made by a caller, never started
    never.ShowBanner_TopLeft();
    never.HideAdmobBanner_BottomLeft();
    never.DestroyAdmobBanner_BottomRight();
    never.ShowAdmobInterstitial();
    never.ShowAdmobRewardVideo();
    never.ShowRewardVideo_VideoNet_Admob();
    never.Show_Admob_VideoNet();
    never.Show_VideoNet_Admob();
    never.ShowVideoNetRewardedVideo();
    off.step(3);
    EXPECT_TRUE(ads::networks(off.world()).primary.shown_banners().empty());
    EXPECT_FALSE(ads::networks(off.world()).primary.overlay());
    // Silence is part of the expectation: calls on a facade that was not started log no error.
    EXPECT_EQ(off.log().count(engine::LogLevel::Error), 0u);
}

}  // namespace
