/*
 * Copies the scene's ad identifiers into the AdsManager facade, starts it and sets which banners
 * are visible. The copy must come before InitializeAds(), which reads the identifiers while
 * creating its requests.
 */
#include "game/shell/InitializeAdsManager.h"

#include "engine/core/world.h"
#include "game/shell/AdsManager.h"
#include "game/shell/Keys.h"

namespace game {

void InitializeAdsManager::describe(engine::Schema<InitializeAdsManager>& s) {
    using I = InitializeAdsManager;
    s.field("AdmobAppID", &I::AdmobAppID)
        .field("TopBannerLeftID", &I::TopBannerLeftID)
        .field("TopBannerRightID", &I::TopBannerRightID)
        .field("BottomBannerLeftID", &I::BottomBannerLeftID)
        .field("BottomBannerRightID", &I::BottomBannerRightID)
        .field("AdmobIntersID", &I::AdmobIntersID)
        .field("AdmobRewardedID", &I::AdmobRewardedID)
        .field("VideoNetID", &I::VideoNetID);
}

void InitializeAdsManager::start() {
    engine::Store& store = world()->store();
    if (!store.has_key(keys::RemoveAds)) store.set_int(keys::RemoveAds, 0);
    // Only 1 stops here. A value such as 2 goes on to start the networks, but AdsManager then
    // refuses to show banners.
    if (store.get_int(keys::RemoveAds, 0) == 1) return;

    AdsManager& ads = AdsManager::Instance(*world());
    ads.AdmobAppID = AdmobAppID;
    ads.AdmobBannerID1 = TopBannerLeftID;
    ads.AdmobBannerID2 = TopBannerRightID;
    ads.AdmobBannerID3 = BottomBannerLeftID;
    ads.AdmobBannerID4 = BottomBannerRightID;
    ads.AdmobIntersID = AdmobIntersID;
    ads.myAdmobRewardedID = AdmobRewardedID;
    ads.VideoNetID = VideoNetID;
    // Does nothing on later starts, yet the banner calls below still run and bring back the
    // layout: top corners shown, bottom corners hidden.
    ads.InitializeAds();
    ads.HideAdmobBanner_TopRight();
    ads.HideAdmobBanner_BottomLeft();
    ads.HideAdmobBanner_BottomRight();
    ads.ShowBanner_TopLeft();
    ads.ShowBanner_TopRight();
}

}  // namespace game
