#pragma once
// The primary ad network client (simulated): banner views in four corners,
// interstitials and the rewarded-video singleton, each loaded with an ad request.
// Loads answer after the settings' latency and fill at their rate; every result and
// event is delivered by pump(), between frames.

#include <memory>
#include <string>
#include <vector>

#include "ads/simulated_network.h"

namespace ads {

class PrimaryAdNetwork;

/// A banner slot at a screen corner. It is drawn while loaded, shown and not destroyed.
/// A new view is hidden until show(): nothing appears that the game did not ask for, and
/// showing it before its ad arrives makes it appear as soon as the ad is there.
class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    const std::string& unit_id() const { return unit_id_; }
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }

    void load(const AdRequest& request);
    void show();
    void hide();
    /// Removes the view for good; later calls do nothing.
    void destroy();

    bool is_loaded() const { return loaded_; }
    bool is_shown() const { return shown_; }
    bool is_destroyed() const { return destroyed_; }
    /// On screen now.
    bool is_visible() const { return loaded_ && shown_ && !destroyed_; }
    int load_requests() const { return load_requests_; }

    Event<BannerView, EventArgs> OnAdLoaded;
    Event<BannerView, AdFailedToLoadEventArgs> OnAdFailedToLoad;

private:
    friend class PrimaryAdNetwork;
    BannerView(PrimaryAdNetwork& net, std::string unit, AdSize size, AdPosition pos);
    PrimaryAdNetwork* network() const { return net_alive_.expired() ? nullptr : net_; }
    PrimaryAdNetwork* net_;
    std::weak_ptr<bool> net_alive_;
    std::string unit_id_;
    AdSize size_;
    AdPosition position_;
    bool loaded_ = false;
    bool shown_ = false;
    bool destroyed_ = false;
    bool loading_ = false;
    int load_requests_ = 0;
};

/// A full-screen ad for one showing.
class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
public:
    const std::string& unit_id() const { return unit_id_; }
    void load(const AdRequest& request);
    bool is_loaded() const { return loaded_; }
    /// Opens the ad if loaded (and no other full-screen ad is up); otherwise nothing.
    void show();
    /// Dropped by the game: its pending result is discarded.
    void destroy() { destroyed_ = true; }
    bool is_loading() const { return loading_; }
    bool was_shown() const { return shown_; }

    Event<InterstitialAd, EventArgs> OnAdLoaded;
    Event<InterstitialAd, AdFailedToLoadEventArgs> OnAdFailedToLoad;
    Event<InterstitialAd, EventArgs> OnAdOpening;
    Event<InterstitialAd, EventArgs> OnAdClosed;
    Event<InterstitialAd, EventArgs> OnAdLeavingApplication;

private:
    friend class PrimaryAdNetwork;
    InterstitialAd(PrimaryAdNetwork& net, std::string unit);
    PrimaryAdNetwork* network() const { return net_alive_.expired() ? nullptr : net_; }
    PrimaryAdNetwork* net_;
    std::weak_ptr<bool> net_alive_;
    std::string unit_id_;
    bool loaded_ = false;
    bool loading_ = false;
    bool shown_ = false;
    bool destroyed_ = false;
};

/// The network's one rewarded video. Watching the countdown to its end pays the reward
/// (the Rewarded event) when the viewer closes the ad.
class RewardBasedVideoAd {
public:
    /// Loads an ad for `unit_id`; ignored while a load is under way.
    void load(const AdRequest& request, const std::string& unit_id);
    bool is_loaded() const { return loaded_; }
    void show();
    bool is_loading() const { return loading_; }
    const std::string& unit_id() const { return unit_id_; }
    int load_requests() const { return load_requests_; }

    Event<RewardBasedVideoAd, EventArgs> OnAdLoaded;
    Event<RewardBasedVideoAd, AdFailedToLoadEventArgs> OnAdFailedToLoad;
    Event<RewardBasedVideoAd, EventArgs> OnAdOpening;
    Event<RewardBasedVideoAd, EventArgs> OnAdStarted;
    Event<RewardBasedVideoAd, Reward> OnAdRewarded;
    Event<RewardBasedVideoAd, EventArgs> OnAdClosed;
    Event<RewardBasedVideoAd, EventArgs> OnAdLeavingApplication;

private:
    friend class PrimaryAdNetwork;
    explicit RewardBasedVideoAd(PrimaryAdNetwork& net) : net_(&net) {}
    PrimaryAdNetwork* net_;
    std::string unit_id_;
    bool loaded_ = false;
    bool loading_ = false;
    int load_requests_ = 0;
};

class PrimaryAdNetwork : public SimulatedNetwork {
public:
    PrimaryAdNetwork();
    ~PrimaryAdNetwork() override;
    PrimaryAdNetwork(const PrimaryAdNetwork&) = delete;
    PrimaryAdNetwork& operator=(const PrimaryAdNetwork&) = delete;

    /// Starts the network; loads fail until it has an application id.
    void initialize(const std::string& app_id);
    bool is_initialized() const { return !app_id_.empty(); }
    const std::string& app_id() const { return app_id_; }
    int initialize_calls() const { return initialize_calls_; }

    std::shared_ptr<BannerView> create_banner(const std::string& unit_id, AdSize size, AdPosition position);
    std::shared_ptr<InterstitialAd> create_interstitial(const std::string& unit_id);
    RewardBasedVideoAd& rewarded_video() { return *rewarded_; }

    /// Banners on screen now, in creation order.
    std::vector<ShownBanner> shown_banners() const;
    /// Every banner view ever created (live ones), in creation order.
    std::vector<std::shared_ptr<BannerView>> banners() const;
    int banners_created() const { return banners_created_; }
    int interstitials_created() const { return interstitials_created_; }
    /// Interstitial load requests ever made.
    int interstitial_requests() const { return interstitial_requests_; }
    /// Full-screen ads opened so far.
    int interstitials_shown() const { return interstitials_shown_; }
    int rewarded_shown() const { return rewarded_shown_; }

private:
    friend class BannerView;
    friend class InterstitialAd;
    friend class RewardBasedVideoAd;

    /// Why a load cannot succeed before it starts, or empty.
    std::string load_refusal(const std::string& unit_id) const;
    /// Answers a load of `unit_id` after the load latency. `find_ad` gives the ad then, or
    /// null when it is gone; a fill marks it loaded, a refusal or no fill reports the
    /// failure (and unloads it first when `failure_unloads`).
    template <class FindAd>
    void answer_load(const std::string& unit_id, FindAd find_ad, bool failure_unloads);
    /// Finds a banner or interstitial when its load is answered: null once released or destroyed.
    template <class Ad>
    static auto live_ad(std::weak_ptr<Ad> w);
    void on_overlay_closed(const Overlay& o, bool finished) override;
    void on_click_through(const Overlay& o) override;

    std::string app_id_;
    int initialize_calls_ = 0;
    std::vector<std::weak_ptr<BannerView>> banners_;
    std::weak_ptr<InterstitialAd> showing_interstitial_;
    std::unique_ptr<RewardBasedVideoAd> rewarded_;
    int banners_created_ = 0;
    int interstitials_created_ = 0;
    int interstitial_requests_ = 0;
    int interstitials_shown_ = 0;
    int rewarded_shown_ = 0;
    // A view or ad kept past its network's end must never follow a stale pointer: they
    // hold this token weakly.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ads
