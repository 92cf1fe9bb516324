/*
 * Runs a cycle for each placement: load, become ready, be shown, load again. initialize() queues
 * the start-up, which makes the first fill() calls; a load that does not fill queues its own
 * retry, and show() starts the next load as it uses up an ad. Each filled ad gets a number, which
 * ties a PlacementContent to the one ad it was made for.
 */
#include "ads/VideoAdNetwork.h"


namespace ads {

PlacementContent::PlacementContent(VideoAdNetwork& net, std::string placement, bool show_ad, uint64_t fill)
    : net_(&net), net_alive_(net.alive_), placement_(std::move(placement)), show_ad_(show_ad), fill_(fill) {}

void PlacementContent::show(std::function<void(ShowResult)> on_finish) {
    // When the network is gone, on_finish is dropped without being called.
    if (net_alive_.expired()) return;
    net_->show(*this, std::move(on_finish));
}

VideoAdNetwork::VideoAdNetwork() = default;
VideoAdNetwork::~VideoAdNetwork() = default;

void VideoAdNetwork::initialize(const std::string& game_id, bool test_mode) {
    ++initialize_calls_;
    if (initialized_ || starting_ || !is_supported() || game_id.empty()) return;
    game_id_ = game_id;
    test_mode_ = test_mode;
    starting_ = true;
    // Start-up and filling each wait the latency: at 1.5 seconds, the network is up after 1.5 and
    // its first ads can be ready after 3.
    queue_after(settings_.load_latency, [this] {
        starting_ = false;
        initialized_ = true;
        for (auto& p : placements) {
            state_[p.id].skippable = p.skippable;
            fill(p.id);
        }
    });
}

void VideoAdNetwork::fill(const std::string& placement) {
    State& st = state_[placement];
    if (st.loading || st.ready) return;
    st.loading = true;
    queue_after(settings_.load_latency, [this, placement] {
        State& s = state_[placement];
        s.loading = false;
        if (decide_fill()) {
            s.ready = true;
            // Numbers start at 1 and are shared by all placements, so 0 can stand for content
            // without an ad.
            s.fill = ++fills_;
        } else {
            queue_after(settings_.refill_after, [this, placement] { fill(placement); });
        }
    });
}

bool VideoAdNetwork::is_ready(const std::string& placement) const {
    if (!initialized_) return false;
    auto it = state_.find(placement);
    return it != state_.end() && it->second.ready;
}

std::shared_ptr<PlacementContent> VideoAdNetwork::get_placement_content(const std::string& placement) {
    if (!initialized_) return nullptr;
    auto it = state_.find(placement);
    if (it == state_.end()) return nullptr;
    return std::shared_ptr<PlacementContent>(
        new PlacementContent(*this, placement, it->second.ready, it->second.ready ? it->second.fill : 0));
}

void VideoAdNetwork::show(PlacementContent& content, std::function<void(ShowResult)> on_finish) {
    auto it = state_.find(content.placement_);
    // Content made for fill 3 fails once that ad has been shown, even when fill 4 is ready in the
    // same placement.
    bool showable = content.show_ad_ && it != state_.end() && it->second.ready && it->second.fill == content.fill_ &&
                    !overlay_;
    if (!showable) {
        // Already shown, never filled, or another ad is up: the viewer sees nothing.
        if (on_finish) queue_after(0, [cb = std::move(on_finish)] { cb(ShowResult::Failed); });
        return;
    }
    State& st = it->second;
    // Must come before the fill() below, which does nothing while the placement is ready.
    st.ready = false;
    ++videos_shown_;
    Overlay o;
    o.kind = st.skippable ? Overlay::Kind::Video : Overlay::Kind::RewardedVideo;
    o.unit = content.placement_;
    o.length = settings_.video_seconds;
    // The skip control never comes later than the end: with skip_after 5 and a 3 second video it
    // appears at 3.
    o.close_after = st.skippable ? std::min(settings_.skip_after, settings_.video_seconds) : settings_.video_seconds;
    open_overlay(o);
    on_finish_ = std::move(on_finish);
    fill(content.placement_);  // the next ad loads while this one plays
}

void VideoAdNetwork::on_overlay_closed(const Overlay&, bool finished) {
    auto cb = std::move(on_finish_);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly to keep a
    // later closing from calling it again.
    on_finish_ = nullptr;
    if (!cb) return;
    ShowResult r = finished ? ShowResult::Finished : ShowResult::Skipped;
    queue_after(0, [cb = std::move(cb), r] { cb(r); });
}

}  // namespace ads
