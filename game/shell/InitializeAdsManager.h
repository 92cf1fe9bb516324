#pragma once
// Hands the ad identifiers set in its scene to the facade and starts it, unless the
// stored flag "RemoveAds" is 1. Every start copies the identifiers and sets the start-up
// banner layout again; the networks start once per application.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace game {

class InitializeAdsManager : public engine::Behaviour {
public:
    std::string AdmobAppID;
    std::string TopBannerLeftID;
    std::string TopBannerRightID;
    std::string BottomBannerLeftID;
    std::string BottomBannerRightID;
    std::string AdmobIntersID;
    std::string AdmobRewardedID;
    std::string VideoNetID;

    static void describe(engine::Schema<InitializeAdsManager>& s);
    void start() override;
};

}  // namespace game
