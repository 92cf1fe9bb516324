/*
 * Drives two ad networks behind one component. InitializeAds() starts them, creates the banners,
 * the interstitial and the rewarded video, and subscribes the log handlers; the Show methods then
 * work on what those requests left in the members. The "RemoveAds" flag is checked when something
 * is to be shown, so InitializeAds() itself requests ads whatever the flag says. update() pumps
 * network results, and on_destroy() undoes the subscriptions. The slot in Statics decides which
 * facade is the live one: awake() claims it or backs out, and on_destroy() frees it.
 */
#include "game/shell/AdsManager.h"

#include <sstream>

#include "ads/networks.h"
#include "engine/core/scene_object.h"
#include "game/shell/Keys.h"

namespace game {

// A facade placed in a scene is found through the slot its awake() filled, so an object is created
// only while the slot is empty. One created here has default field values: the caller must fill in
// the identifiers before InitializeAds(), as InitializeAdsManager does.
AdsManager& AdsManager::Instance(engine::World& world) {
    auto& st = world.statics<Statics>();
    if (AdsManager* m = st.instance.get()) return *m;
    engine::SceneObject& o = world.create_object("AdsManager");
    AdsManager& m = o.add_component<AdsManager>();  // awake() takes the slot and keeps the object
    // This agrees with awake() in either order, since awake() accepts a slot that already holds
    // its own component.
    st.instance = &m;
    world.keep_across_scenes(o);
    return m;
}

bool& AdsManager::isInitialized(engine::World& world) { return world.statics<Statics>().isInitialized; }

// The strings are the names by which fields and methods are reached from outside C++, so they must
// keep their spelling, including "DestroydmobBanner_TopLeft". The banner views, the interstitial
// and the rewarded pointer are not listed: they are filled at run time.
void AdsManager::describe(engine::Schema<AdsManager>& s) {
    s.field("AdmobAppID", &AdsManager::AdmobAppID)
        .field("AdmobBannerID1", &AdsManager::AdmobBannerID1)
        .field("AdmobBannerID2", &AdsManager::AdmobBannerID2)
        .field("AdmobBannerID3", &AdsManager::AdmobBannerID3)
        .field("AdmobBannerID4", &AdsManager::AdmobBannerID4)
        .field("AdmobIntersID", &AdsManager::AdmobIntersID)
        .field("myAdmobRewardedID", &AdsManager::myAdmobRewardedID)
        .field("VideoNetID", &AdsManager::VideoNetID)
        .field("placementId", &AdsManager::placementId)
        .method("InitializeAds", &AdsManager::InitializeAds)
        .method("InitializeVideoNetAds", &AdsManager::InitializeVideoNetAds)
        .method("RequestBanner", &AdsManager::RequestBanner)
        .method("ShowBanner_TopLeft", &AdsManager::ShowBanner_TopLeft)
        .method("ShowBanner_TopRight", &AdsManager::ShowBanner_TopRight)
        .method("ShowBanner_BottomLeft", &AdsManager::ShowBanner_BottomLeft)
        .method("ShowBanner_BottomRight", &AdsManager::ShowBanner_BottomRight)
        .method("HideAdmobBanner_TopLeft", &AdsManager::HideAdmobBanner_TopLeft)
        .method("HideAdmobBanner_TopRight", &AdsManager::HideAdmobBanner_TopRight)
        .method("HideAdmobBanner_BottomLeft", &AdsManager::HideAdmobBanner_BottomLeft)
        .method("HideAdmobBanner_BottomRight", &AdsManager::HideAdmobBanner_BottomRight)
        .method("DestroydmobBanner_TopLeft", &AdsManager::DestroydmobBanner_TopLeft)
        .method("DestroyAdmobBanner_TopRight", &AdsManager::DestroyAdmobBanner_TopRight)
        .method("DestroyAdmobBanner_BottomLeft", &AdsManager::DestroyAdmobBanner_BottomLeft)
        .method("DestroyAdmobBanner_BottomRight", &AdsManager::DestroyAdmobBanner_BottomRight)
        .method("RequestInterstitial", &AdsManager::RequestInterstitial)
        .method("ShowAdmobInterstitial", &AdsManager::ShowAdmobInterstitial)
        .method("RequestRewardBasedVideo", &AdsManager::RequestRewardBasedVideo)
        .method("ShowAdmobRewardVideo", &AdsManager::ShowAdmobRewardVideo)
        .method("ShowVideoNetInterstitial", &AdsManager::ShowVideoNetInterstitial)
        .method("ShowVideoNetRewardedVideo", &AdsManager::ShowVideoNetRewardedVideo)
        .method("Show_Admob_VideoNet", &AdsManager::Show_Admob_VideoNet)
        .method("Show_VideoNet_Admob", &AdsManager::Show_VideoNet_Admob)
        .method("ShowRewardVideo_VideoNet_Admob", &AdsManager::ShowRewardVideo_VideoNet_Admob)
        .method("HandleShowResult", &AdsManager::HandleShowResult);
}

void AdsManager::awake() {
    auto& st = world()->statics<Statics>();
    if (st.instance && st.instance.get() != this) {
        // A facade placed in a scene while one already runs: the first one stays.
        world()->log().warning("AdsManager on \"" + scene_object().name +
                               "\": a facade already exists; this copy removes itself");
        // Returning straight after this keeps the duplicate from taking the slot or marking its
        // object to survive scene changes.
        world()->destroy(*this);
        return;
    }
    st.instance = this;
    world()->keep_across_scenes(scene_object());
}

// InitializeAds() relies on results waiting for this pump: it requests the rewarded video before
// its handlers are subscribed.
void AdsManager::update() { ads::pump(*world()); }

void AdsManager::on_destroy() {
    auto& st = world()->statics<Statics>();
    // Only the holder frees the slot. A duplicate turned away by awake() must not clear the entry
    // of the facade that stays.
    if (st.instance.get() == this) st.instance.reset();
    // The rewarded singleton outlives this facade: drop the handlers that point here.
    if (rewardBasedVideo && !subscriptions_.empty()) {
        auto& rv = *rewardBasedVideo;
        // The indexes follow the subscription order in InitializeAds(): 0 is loaded, 4 is
        // rewarded, 6 is leaving the application. Change both lists together, or an id is handed
        // to the wrong event.
        rv.OnAdLoaded.unsubscribe(subscriptions_[0]);
        rv.OnAdFailedToLoad.unsubscribe(subscriptions_[1]);
        rv.OnAdOpening.unsubscribe(subscriptions_[2]);
        rv.OnAdStarted.unsubscribe(subscriptions_[3]);
        rv.OnAdRewarded.unsubscribe(subscriptions_[4]);
        rv.OnAdClosed.unsubscribe(subscriptions_[5]);
        rv.OnAdLeavingApplication.unsubscribe(subscriptions_[6]);
        subscriptions_.clear();
    }
}

// A missing key reads as 0 and allows ads; a stored 1 gives false. The store is read on each call,
// so a changed flag counts from the next show attempt, but nothing here hides a banner that is
// already visible.
bool AdsManager::ads_allowed() const { return world()->store().get_int(keys::RemoveAds, 0) == 0; }

// ---- start-up ----

void AdsManager::InitializeAds() {
    bool& done = isInitialized(*world());
    if (done) return;
    // The flag lives in Statics, not in the component, so a repeated call from a later scene
    // returns above and creates no second set of banners or subscriptions.
    done = true;
    world()->log().info("Initializing ads");
    // If this returns early, for example on an empty VideoNetID, the primary network is still
    // started below.
    InitializeVideoNetAds();
    ads::Networks& net = ads::networks(*world());
    net.primary.initialize(AdmobAppID);
    RequestBanner();
    RequestInterstitial();
    // This must come before RequestRewardBasedVideo(), which does nothing while the pointer is
    // null.
    rewardBasedVideo = &net.primary.rewarded_video();
    // Loading before subscribing loses no event, because results are delivered by a later pump and
    // not inside this call.
    RequestRewardBasedVideo();

    auto& rv = *rewardBasedVideo;
    engine::Ref<AdsManager> self(this);
    // Wraps a member function as an event handler. The wrapper holds a Ref and checks it on each
    // event, so it does not call into a facade that is gone. `const auto&` lets one wrapper serve
    // the plain, the failed-to-load and the reward arguments.
    auto bind = [self](auto handler) {
        return [self, handler](ads::RewardBasedVideoAd& sender, const auto& args) {
            if (AdsManager* m = self.get()) (m->*handler)(sender, args);
        };
    };
    // A braced list is evaluated from left to right, so the ids are stored in the order written,
    // which on_destroy() depends on.
    subscriptions_ = {
        rv.OnAdLoaded.subscribe(bind(&AdsManager::HandleRewardBasedVideoLoaded)),
        rv.OnAdFailedToLoad.subscribe(bind(&AdsManager::HandleRewardBasedVideoFailedToLoad)),
        rv.OnAdOpening.subscribe(bind(&AdsManager::HandleRewardBasedVideoOpened)),
        rv.OnAdStarted.subscribe(bind(&AdsManager::HandleRewardBasedVideoStarted)),
        rv.OnAdRewarded.subscribe(bind(&AdsManager::HandleRewardBasedVideoRewarded)),
        rv.OnAdClosed.subscribe(bind(&AdsManager::HandleRewardBasedVideoClosed)),
        rv.OnAdLeavingApplication.subscribe(bind(&AdsManager::HandleRewardBasedVideoLeftApplication)),
    };
}

// The three checks run before anything is started and differ in log level: an empty identifier is
// an error, an unsupported platform a warning, and a network already running just information.
void AdsManager::InitializeVideoNetAds() {
    engine::Log& log = world()->log();
    ads::VideoAdNetwork& video = ads::networks(*world()).video;
    if (VideoNetID.empty()) {
        log.error("The video network cannot start: its game identifier (VideoNetID) is empty");
        return;
    }
    if (!video.is_supported()) {
        log.warning("The video network is not supported on this platform");
        return;
    }
    if (video.is_initialized()) {
        log.info("The video network is already initialized");
        return;
    }
    log.info("Initializing the video network with game id " + VideoNetID + " and test mode disabled");
    // The second argument is the test mode, matching the "test mode disabled" in the log line.
    video.initialize(VideoNetID, false);
}

// The banner identifiers are read here and nowhere else in this class, so they must be set
// beforehand; a later change to them does not affect existing views. The top corners get the flat
// Banner() size, the bottom corners MediumRectangle().
void AdsManager::RequestBanner() {
    ads::PrimaryAdNetwork& net = ads::networks(*world()).primary;
    bannerView1 = net.create_banner(AdmobBannerID1, ads::AdSize::Banner(), ads::AdPosition::TopLeft);
    bannerView2 = net.create_banner(AdmobBannerID2, ads::AdSize::Banner(), ads::AdPosition::TopRight);
    bannerView3 = net.create_banner(AdmobBannerID3, ads::AdSize::MediumRectangle(), ads::AdPosition::BottomLeft);
    bannerView4 = net.create_banner(AdmobBannerID4, ads::AdSize::MediumRectangle(), ads::AdPosition::BottomRight);
    ads::AdRequest request;
    bannerView1->load(request);
    bannerView2->load(request);
    bannerView3->load(request);
    bannerView4->load(request);
}

// ---- banners ----

void AdsManager::show_banner(const std::shared_ptr<ads::BannerView>& view) {
    // Before RequestBanner() the views are null and the call does nothing. Hiding and destroying
    // skip the flag, so a banner can be taken down with ads switched off.
    if (ads_allowed() && view) view->show();
}

void AdsManager::hide_banner(const std::shared_ptr<ads::BannerView>& view) {
    if (view) view->hide();
}

void AdsManager::destroy_banner(std::shared_ptr<ads::BannerView>& view) {
    if (view) view->destroy();
}

void AdsManager::ShowBanner_TopLeft() { show_banner(bannerView1); }
void AdsManager::ShowBanner_TopRight() { show_banner(bannerView2); }
void AdsManager::ShowBanner_BottomLeft() { show_banner(bannerView3); }
void AdsManager::ShowBanner_BottomRight() { show_banner(bannerView4); }
void AdsManager::HideAdmobBanner_TopLeft() { hide_banner(bannerView1); }
void AdsManager::HideAdmobBanner_TopRight() { hide_banner(bannerView2); }
void AdsManager::HideAdmobBanner_BottomLeft() { hide_banner(bannerView3); }
void AdsManager::HideAdmobBanner_BottomRight() { hide_banner(bannerView4); }
void AdsManager::DestroydmobBanner_TopLeft() { destroy_banner(bannerView1); }
void AdsManager::DestroyAdmobBanner_TopRight() { destroy_banner(bannerView2); }
void AdsManager::DestroyAdmobBanner_BottomLeft() { destroy_banner(bannerView3); }
void AdsManager::DestroyAdmobBanner_BottomRight() { destroy_banner(bannerView4); }

// ---- interstitial and rewarded video ----

void AdsManager::RequestInterstitial() {
    // The previous interstitial is simply dropped.
    interstitial = ads::networks(*world()).primary.create_interstitial(AdmobIntersID);
    interstitial->load(ads::AdRequest{});
}

void AdsManager::ShowAdmobInterstitial() {
    if (!ads_allowed()) return;
    if (interstitial && interstitial->is_loaded()) interstitial->show();
    // Requested even when nothing was shown, which also gives a new attempt after a failed load.
    // With ads switched off the method has returned before this point.
    RequestInterstitial();
}

void AdsManager::RequestRewardBasedVideo() {
    if (rewardBasedVideo) rewardBasedVideo->load(ads::AdRequest{}, myAdmobRewardedID);
}

// Rewarded videos do not consult "RemoveAds"; the flag covers banners and interstitials. Before
// InitializeAds() the pointer is null and nothing is shown or requested.
void AdsManager::ShowAdmobRewardVideo() {
    if (!rewardBasedVideo) return;
    if (rewardBasedVideo->is_loaded()) rewardBasedVideo->show();
    RequestRewardBasedVideo();
}

void AdsManager::ShowVideoNetInterstitial() {
    if (!ads_allowed()) return;
    auto content = ads::networks(*world()).video.get_placement_content(placementId);
    // Content can be absent or hold something other than an ad to show; in both cases the call
    // ends silently.
    if (content && content->is_show_ad()) content->show();
}

void AdsManager::ShowVideoNetRewardedVideo() {
    auto content = ads::networks(*world()).video.get_placement_content("rewardedVideo");
    if (!content || !content->is_show_ad()) return;
    // The result comes back after this method has returned, so the callback holds a Ref and drops
    // the result if the facade has been destroyed meanwhile.
    engine::Ref<AdsManager> self(this);
    content->show([self](ads::ShowResult r) {
        if (AdsManager* m = self.get()) m->HandleShowResult(static_cast<int>(r));
    });
}

// ---- fallback chains ----

void AdsManager::Show_Admob_VideoNet() {
    // With ads switched off the primary interstitial is not shown either.
    if (ads_allowed() && interstitial && interstitial->is_loaded()) {
        interstitial->show();
        RequestInterstitial();
    } else {
        // This branch also runs with ads switched off. The interstitial is then still requested,
        // but ShowVideoNetInterstitial() checks the flag itself and shows nothing.
        RequestInterstitial();
        ShowVideoNetInterstitial();
    }
}

void AdsManager::Show_VideoNet_Admob() {
    ads::VideoAdNetwork& video = ads::networks(*world()).video;
    auto content = video.get_placement_content(placementId);
    // The video placement is an interstitial too: ads switched off skip it.
    if (ads_allowed() && content && content->is_show_ad() && video.is_ready("video")) {
        content->show();
        return;
    }
    // Reached with ads switched off too, where ShowAdmobInterstitial() returns at once. Unlike
    // Show_Admob_VideoNet(), this path then requests no new interstitial.
    ShowAdmobInterstitial();
}

// Readiness of the "rewardedVideo" placement picks the path. The primary video is shown and
// reloaded only when that placement is not ready; without a rewarded pointer, both of those steps
// are skipped.
void AdsManager::ShowRewardVideo_VideoNet_Admob() {
    if (ads::networks(*world()).video.is_ready("rewardedVideo")) {
        ShowVideoNetRewardedVideo();
        return;
    }
    if (rewardBasedVideo && rewardBasedVideo->is_loaded()) rewardBasedVideo->show();
    RequestRewardBasedVideo();
}

// Takes an int, so the callback casts its ShowResult first. Other values are ignored without a log
// line.
void AdsManager::HandleShowResult(int result) {
    engine::Log& log = world()->log();
    switch (result) {
        case 0: log.error("Video failed to show"); break;
        case 1: log.warning("Video was skipped - Do NOT reward the player"); break;
        case 2: log.info("Video completed - Offer a reward to the player"); break;
        default: break;
    }
}

// ---- rewarded-video events: log only ----

void AdsManager::HandleRewardBasedVideoLoaded(ads::RewardBasedVideoAd&, const ads::EventArgs&) {
    world()->log().info("HandleRewardBasedVideoLoaded event received");
}

void AdsManager::HandleRewardBasedVideoFailedToLoad(ads::RewardBasedVideoAd&, const ads::AdFailedToLoadEventArgs& args) {
    world()->log().info("HandleRewardBasedVideoFailedToLoad event received with message: " + args.Message);
}

void AdsManager::HandleRewardBasedVideoOpened(ads::RewardBasedVideoAd&, const ads::EventArgs&) {
    world()->log().info("HandleRewardBasedVideoOpened event received");
}

void AdsManager::HandleRewardBasedVideoStarted(ads::RewardBasedVideoAd&, const ads::EventArgs&) {
    world()->log().info("HandleRewardBasedVideoStarted event received");
}

void AdsManager::HandleRewardBasedVideoClosed(ads::RewardBasedVideoAd&, const ads::EventArgs&) {
    world()->log().info("HandleRewardBasedVideoClosed event received");
}

// Grants nothing to the player. An amount of 10 with type "coins" is logged as "received for 10
// coins".
void AdsManager::HandleRewardBasedVideoRewarded(ads::RewardBasedVideoAd&, const ads::Reward& args) {
    std::ostringstream amount;
    amount << args.Amount;
    world()->log().info("HandleRewardBasedVideoRewarded event received for " + amount.str() + " " + args.Type);
}

void AdsManager::HandleRewardBasedVideoLeftApplication(ads::RewardBasedVideoAd&, const ads::EventArgs&) {
    world()->log().info("HandleRewardBasedVideoLeftApplication event received");
}

}  // namespace game
