#pragma once
// The one place the game shows advertisements through: four corner banners, an
// interstitial, a rewarded video and fallback chains over the two ad networks. It is a
// persistent singleton that creates itself on first use (Instance). The stored flag
// "RemoveAds" switches ads off: any value but 0 keeps every banner and interstitial from
// being shown, on every path. Network results arrive between frames, never inside a call.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/core/world.h"

namespace ads {
class BannerView;
class InterstitialAd;
class RewardBasedVideoAd;
struct EventArgs;
struct AdFailedToLoadEventArgs;
struct Reward;
}  // namespace ads

namespace game {

class AdsManager : public engine::Behaviour {
public:
    /// Application-lifetime values of the class.
    struct Statics {
        engine::Ref<AdsManager> instance;
        /// The networks have been started in this application.
        bool isInitialized = false;
    };

    /// The facade; on first use creates an object "AdsManager" kept across scenes.
    static AdsManager& Instance(engine::World& world);
    static bool& isInitialized(engine::World& world);

    std::string AdmobAppID;
    std::string AdmobBannerID1;  ///< top left
    std::string AdmobBannerID2;  ///< top right
    std::string AdmobBannerID3;  ///< bottom left
    std::string AdmobBannerID4;  ///< bottom right
    std::string AdmobIntersID;
    std::string myAdmobRewardedID;
    std::string VideoNetID;
    /// The video network's interstitial placement.
    std::string placementId = "video";

    std::shared_ptr<ads::BannerView> bannerView1;  ///< top left, 320 x 50
    std::shared_ptr<ads::BannerView> bannerView2;  ///< top right, 320 x 50
    std::shared_ptr<ads::BannerView> bannerView3;  ///< bottom left, 300 x 250
    std::shared_ptr<ads::BannerView> bannerView4;  ///< bottom right, 300 x 250
    /// The latest requested interstitial.
    std::shared_ptr<ads::InterstitialAd> interstitial;
    /// The primary network's rewarded-video singleton (null until InitializeAds).
    ads::RewardBasedVideoAd* rewardBasedVideo = nullptr;

    static void describe(engine::Schema<AdsManager>& s);

    void awake() override;
    /// Delivers the networks' results of the frame (they never arrive inside a call).
    void update() override;
    void on_destroy() override;

    /// Starts both networks and requests every ad, once per application.
    void InitializeAds();
    void InitializeVideoNetAds();
    /// Creates and loads the four banner views.
    void RequestBanner();

    void ShowBanner_TopLeft();
    void ShowBanner_TopRight();
    void ShowBanner_BottomLeft();
    void ShowBanner_BottomRight();
    void HideAdmobBanner_TopLeft();
    void HideAdmobBanner_TopRight();
    void HideAdmobBanner_BottomLeft();
    void HideAdmobBanner_BottomRight();
    void DestroydmobBanner_TopLeft();
    void DestroyAdmobBanner_TopRight();
    void DestroyAdmobBanner_BottomLeft();
    void DestroyAdmobBanner_BottomRight();

    /// A new interstitial for `AdmobIntersID` in `interstitial`, loading.
    void RequestInterstitial();
    /// Shows the interstitial if loaded (and ads are on), then requests a new one.
    void ShowAdmobInterstitial();
    void RequestRewardBasedVideo();
    void ShowAdmobRewardVideo();
    void ShowVideoNetInterstitial();
    void ShowVideoNetRewardedVideo();
    /// Primary interstitial first, else the video network's.
    void Show_Admob_VideoNet();
    /// Video network first, else the primary interstitial.
    void Show_VideoNet_Admob();
    /// Rewarded: video network first, else the primary rewarded video.
    void ShowRewardVideo_VideoNet_Admob();
    /// The video network's finish callback: 0 failed, 1 skipped, 2 finished. Only logs.
    void HandleShowResult(int result);

    void HandleRewardBasedVideoLoaded(ads::RewardBasedVideoAd& sender, const ads::EventArgs& args);
    void HandleRewardBasedVideoFailedToLoad(ads::RewardBasedVideoAd& sender, const ads::AdFailedToLoadEventArgs& args);
    void HandleRewardBasedVideoOpened(ads::RewardBasedVideoAd& sender, const ads::EventArgs& args);
    void HandleRewardBasedVideoStarted(ads::RewardBasedVideoAd& sender, const ads::EventArgs& args);
    void HandleRewardBasedVideoClosed(ads::RewardBasedVideoAd& sender, const ads::EventArgs& args);
    void HandleRewardBasedVideoRewarded(ads::RewardBasedVideoAd& sender, const ads::Reward& args);
    void HandleRewardBasedVideoLeftApplication(ads::RewardBasedVideoAd& sender, const ads::EventArgs& args);

private:
    /// "RemoveAds" (default 0) is 0.
    bool ads_allowed() const;
    void show_banner(const std::shared_ptr<ads::BannerView>& view);
    void hide_banner(const std::shared_ptr<ads::BannerView>& view);
    void destroy_banner(std::shared_ptr<ads::BannerView>& view);

    /// Ids of the seven rewarded-video subscriptions, in subscription order.
    std::vector<int> subscriptions_;
};

}  // namespace game
