/*
 * Turns load and show calls on banners, interstitials and the rewarded video into state flags and
 * queued events. A load goes through answer_load(), which checks for a refusal at once and draws
 * the fill when the queued answer runs. A full-screen show() needs a loaded ad and a free overlay;
 * on_click_through() and on_overlay_closed() later report back to the ad on show. Callers own
 * banners and interstitials, so the network keeps only weak pointers to them, while it owns the
 * rewarded video.
 */
#include "ads/PrimaryAdNetwork.h"

namespace ads {

// The refusal is fixed when the load is asked for, so calling initialize() before the answer comes
// does not rescue it. When find_ad gives null, the answer ends before decide_fill() and uses no
// random draw.
template <class FindAd>
void PrimaryAdNetwork::answer_load(const std::string& unit_id, FindAd find_ad, bool failure_unloads) {
    std::string refusal = load_refusal(unit_id);
    queue_after(settings().load_latency, [this, find_ad, refusal, failure_unloads] {
        auto ad = find_ad();
        if (!ad) return;
        // Cleared before the events go out, so a failure handler can ask for another load straight
        // away.
        ad->loading_ = false;
        if (refusal.empty() && decide_fill()) {
            ad->loaded_ = true;
            ad->OnAdLoaded.emit(*ad, {});
        } else {
            // The rewarded video asks for this, as it can be loaded again while it still holds an
            // ad. A banner whose reload fails stays loaded with what it had.
            if (failure_unloads) ad->loaded_ = false;
            ad->OnAdFailedToLoad.emit(*ad, {refusal.empty() ? "No fill" : refusal});
        }
    });
}

// The shared pointer it returns also keeps the ad alive while its handlers run, even if one of
// them drops the last outside reference.
template <class Ad>
auto PrimaryAdNetwork::live_ad(std::weak_ptr<Ad> w) {
    return [w]() -> std::shared_ptr<Ad> {
        auto ad = w.lock();
        if (!ad || ad->destroyed_) return nullptr;
        return ad;
    };
}

// ---- banner views ----

BannerView::BannerView(PrimaryAdNetwork& net, std::string unit, AdSize size, AdPosition pos)
    : net_(&net), net_alive_(net.alive_), unit_id_(std::move(unit)), size_(size), position_(pos) {}

void BannerView::load(const AdRequest&) {
    PrimaryAdNetwork* net = network();
    if (!net || destroyed_) return;
    ++load_requests_;
    if (loading_) return;  // the answer under way serves this request too
    loading_ = true;
    net->answer_load(unit_id_, PrimaryAdNetwork::live_ad(weak_from_this()), false);
}

void BannerView::show() {
    if (!destroyed_) shown_ = true;
}

void BannerView::hide() {
    if (!destroyed_) shown_ = false;
}

// An answer still queued finds no ad through live_ad(), so it cannot set loaded_ again.
void BannerView::destroy() {
    destroyed_ = true;
    shown_ = false;
    loaded_ = false;
}

// ---- interstitials ----

InterstitialAd::InterstitialAd(PrimaryAdNetwork& net, std::string unit)
    : net_(&net), net_alive_(net.alive_), unit_id_(std::move(unit)) {}

void InterstitialAd::load(const AdRequest&) {
    PrimaryAdNetwork* net = network();
    if (!net || destroyed_) return;
    // Counts ignored requests too, but not those made after destroy().
    ++net->interstitial_requests_;
    // One interstitial object carries one ad: a second load is ignored.
    if (loading_ || loaded_ || shown_) return;
    loading_ = true;
    net->answer_load(unit_id_, PrimaryAdNetwork::live_ad(weak_from_this()), false);
}

void InterstitialAd::show() {
    PrimaryAdNetwork* net = network();
    if (!net || destroyed_ || !loaded_ || net->overlay()) return;
    loaded_ = false;
    shown_ = true;
    ++net->interstitials_shown_;
    Overlay o;
    o.kind = Overlay::Kind::Interstitial;
    o.unit = unit_id_;
    o.close_after = net->settings().interstitial_close_after;
    net->open_overlay(o);
    // Closing and click-through events reach the ad through this pointer; if the caller releases
    // the ad while its overlay is up, they are not sent.
    net->showing_interstitial_ = weak_from_this();
    net->queue_after(0, [w = weak_from_this()] {
        if (auto self = w.lock()) self->OnAdOpening.emit(*self, {});
    });
}

// ---- the rewarded video ----

void RewardBasedVideoAd::load(const AdRequest&, const std::string& unit_id) {
    ++load_requests_;
    if (loading_) return;
    loading_ = true;
    unit_id_ = unit_id;
    // The network owns its one rewarded video: it is there whenever the answer comes.
    net_->answer_load(unit_id, [this] { return this; }, true);
}

void RewardBasedVideoAd::show() {
    PrimaryAdNetwork* net = net_;
    if (!loaded_ || net->overlay()) return;
    loaded_ = false;
    ++net->rewarded_shown_;
    Overlay o;
    o.kind = Overlay::Kind::RewardedVideo;
    o.unit = unit_id_;
    o.length = net->settings().video_seconds;
    o.close_after = 0;  // closing early forfeits the reward
    net->open_overlay(o);
    net->queue_after(0, [this] {
        OnAdOpening.emit(*this, {});
        OnAdStarted.emit(*this, {});
    });
}

// ---- the network ----

PrimaryAdNetwork::PrimaryAdNetwork() : rewarded_(new RewardBasedVideoAd(*this)) {}
// Results still queued go unrun with the network's own queue, so the lambdas can hold the network
// and its rewarded video as raw pointers.
PrimaryAdNetwork::~PrimaryAdNetwork() = default;

// An empty id is counted as a call but leaves an earlier id in place.
void PrimaryAdNetwork::initialize(const std::string& app_id) {
    ++initialize_calls_;
    if (!app_id.empty()) app_id_ = app_id;
}

std::string PrimaryAdNetwork::load_refusal(const std::string& unit_id) const {
    if (!is_initialized()) return "The network is not initialized (no application id)";
    if (unit_id.empty()) return "Invalid request: the ad unit id is empty";
    return {};
}

// The caller gets the only strong reference: releasing it removes the banner from banners() and
// shown_banners() even without destroy().
std::shared_ptr<BannerView> PrimaryAdNetwork::create_banner(const std::string& unit_id, AdSize size, AdPosition position) {
    std::shared_ptr<BannerView> v(new BannerView(*this, unit_id, size, position));
    banners_.push_back(v);
    ++banners_created_;
    return v;
}

std::shared_ptr<InterstitialAd> PrimaryAdNetwork::create_interstitial(const std::string& unit_id) {
    ++interstitials_created_;
    return std::shared_ptr<InterstitialAd>(new InterstitialAd(*this, unit_id));
}

// A view that was destroyed but is still held by its caller is included.
std::vector<std::shared_ptr<BannerView>> PrimaryAdNetwork::banners() const {
    std::vector<std::shared_ptr<BannerView>> out;
    for (auto& w : banners_)
        if (auto v = w.lock()) out.push_back(v);
    return out;
}

std::vector<ShownBanner> PrimaryAdNetwork::shown_banners() const {
    std::vector<ShownBanner> out;
    for (auto& v : banners())
        if (v->is_visible()) out.push_back({v->position(), v->size(), v->unit_id()});
    return out;
}

void PrimaryAdNetwork::on_overlay_closed(const Overlay& o, bool finished) {
    if (o.kind == Overlay::Kind::Interstitial) {
        auto shown = showing_interstitial_;
        showing_interstitial_.reset();
        queue_after(0, [shown] {
            if (auto ad = shown.lock()) ad->OnAdClosed.emit(*ad, {});
        });
        return;
    }
    // Copied at closing, so a later configure() does not change what is paid. With a 15 second
    // video, closing at 6 seconds sends only OnAdClosed; closing at 15 sends OnAdRewarded first,
    // then OnAdClosed.
    Reward reward{settings_.reward_type, settings_.reward_amount};
    RewardBasedVideoAd* rv = rewarded_.get();
    queue_after(0, [rv, reward, finished] {
        if (finished) rv->OnAdRewarded.emit(*rv, reward);
        rv->OnAdClosed.emit(*rv, {});
    });
}

void PrimaryAdNetwork::on_click_through(const Overlay& o) {
    if (o.kind == Overlay::Kind::Interstitial) {
        // A tap leaves the overlay open, so the member is copied, not reset: closing still needs
        // it.
        auto shown = showing_interstitial_;
        queue_after(0, [shown] {
            if (auto ad = shown.lock()) ad->OnAdLeavingApplication.emit(*ad, {});
        });
        return;
    }
    RewardBasedVideoAd* rv = rewarded_.get();
    queue_after(0, [rv] { rv->OnAdLeavingApplication.emit(*rv, {}); });
}

}  // namespace ads
