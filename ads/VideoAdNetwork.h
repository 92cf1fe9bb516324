#pragma once
// The video ad network client (simulated): started with a game id, it keeps its
// placements filled in the background; a ready placement's content is a showable ad,
// shown with a finish callback that reports how the viewing ended.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ads/simulated_network.h"

namespace ads {

/// How a video viewing ended; the codes are the network's own.
enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };

class VideoAdNetwork;

/// What a placement holds at the moment it was asked for.
class PlacementContent {
public:
    const std::string& placement_id() const { return placement_; }
    /// A filled ad that can be shown (otherwise the placement had nothing).
    bool is_show_ad() const { return show_ad_; }
    /// Shows the ad; `on_finish` gets the result after the viewer closes it (or Failed,
    /// on the next pump, when this content can no longer be shown).
    void show(std::function<void(ShowResult)> on_finish = {});

private:
    friend class VideoAdNetwork;
    PlacementContent(VideoAdNetwork& net, std::string placement, bool show_ad, uint64_t fill);
    VideoAdNetwork* net_;
    std::weak_ptr<bool> net_alive_;
    std::string placement_;
    bool show_ad_;
    uint64_t fill_;
};

class VideoAdNetwork : public SimulatedNetwork {
public:
    struct Placement {
        std::string id;
        /// The viewer may skip after the settings' skip_after; otherwise only at the end.
        bool skippable = true;
    };

    VideoAdNetwork();
    ~VideoAdNetwork() override;
    VideoAdNetwork(const VideoAdNetwork&) = delete;
    VideoAdNetwork& operator=(const VideoAdNetwork&) = delete;

    /// The placements the game's id has on the network ("video" skippable,
    /// "rewardedVideo" not). Set before initialize().
    std::vector<Placement> placements{{"video", true}, {"rewardedVideo", false}};

    bool is_supported() const { return settings_.video_supported; }
    /// True once the start-up answered (a pump after initialize()).
    bool is_initialized() const { return initialized_; }
    /// Starts the network; placements begin to fill once it is up.
    void initialize(const std::string& game_id, bool test_mode);
    const std::string& game_id() const { return game_id_; }
    bool test_mode() const { return test_mode_; }
    int initialize_calls() const { return initialize_calls_; }

    bool is_ready(const std::string& placement) const;
    /// The placement's content; null when the network is not up or the placement unknown.
    std::shared_ptr<PlacementContent> get_placement_content(const std::string& placement);

    int videos_shown() const { return videos_shown_; }

private:
    friend class PlacementContent;
    struct State {
        bool skippable = true;
        bool ready = false;
        bool loading = false;
        uint64_t fill = 0;  // which fill the ready ad is
    };
    void fill(const std::string& placement);
    void show(PlacementContent& content, std::function<void(ShowResult)> on_finish);
    void on_overlay_closed(const Overlay& o, bool finished) override;

    std::string game_id_;
    bool test_mode_ = false;
    bool initialized_ = false;
    bool starting_ = false;
    int initialize_calls_ = 0;
    int videos_shown_ = 0;
    uint64_t fills_ = 0;
    std::map<std::string, State> state_;
    std::function<void(ShowResult)> on_finish_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ads
