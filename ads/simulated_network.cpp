/*
 * Supplies the timing, fill draws and overlay handling that the concrete networks build on. They
 * queue results with queue_after() and open overlays; pump() then delivers what is due and may
 * close the overlay, which calls back into the network through on_overlay_closed().
 */
#include "ads/simulated_network.h"

#include <algorithm>

#include "engine/time/clock.h"

namespace ads {

const char* to_string(AdPosition p) {
    switch (p) {
        case AdPosition::TopLeft: return "top left";
        case AdPosition::TopRight: return "top right";
        case AdPosition::BottomLeft: return "bottom left";
        case AdPosition::BottomRight: return "bottom right";
    }
    return "?";
}

NetworkSettings NetworkSettings::for_game() {
    NetworkSettings s;
    s.load_latency = 1.5;
    s.fill_rate = 0.9;
    s.interstitial_close_after = 1.0;
    s.video_seconds = 15.0;
    s.skip_after = 5.0;
    s.refill_after = 10.0;
    return s;
}

NetworkSettings NetworkSettings::for_headless() {
    NetworkSettings s = for_game();
    s.auto_close_after = 3.0;
    return s;
}

// Reseeding restarts the fill sequence, so the same seed and rate repeat the same draws.
void SimulatedNetwork::configure(const NetworkSettings& s) {
    settings_ = s;
    rng_.seed(s.seed);
}

double SimulatedNetwork::now() const { return clock_ ? clock_->unscaled_time() : now_; }
uint64_t SimulatedNetwork::frame() const { return clock_ ? clock_->frame_count() : frame_; }

void SimulatedNetwork::pump() {
    if (clock_) pump(clock_->unscaled_time(), clock_->frame_count());
}

void SimulatedNetwork::pump(double now, uint64_t frame) {
    // Time and frame never run backwards here, even if an earlier value is passed in.
    now_ = std::max(now_, now);
    frame_ = std::max(frame_, frame);
    queue_.deliver(now_, frame_);
    if (overlay_ && settings_.auto_close_after) {
        // Waits for the close control: with auto-close at 3 seconds, an overlay whose control
        // appears at 15 closes at 15.
        double at = std::max(*settings_.auto_close_after, overlay_->close_after);
        if (overlay_->elapsed(now_) >= at - 1e-9) close_overlay();
    }
}

bool SimulatedNetwork::close_overlay() {
    if (!overlay_ || !overlay_->close_available(now())) return false;
    Overlay o = *overlay_;
    // Cleared before the callback, which gets a copy, so the network already counts as free for
    // another overlay.
    overlay_.reset();
    on_overlay_closed(o, o.finished(now()));
    return true;
}

void SimulatedNetwork::click_through() {
    if (overlay_) on_click_through(*overlay_);
}

bool SimulatedNetwork::decide_fill() {
    if (settings_.fill_rate >= 1.0) return true;
    if (settings_.fill_rate <= 0.0) return false;
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < settings_.fill_rate;
}

// Even with no delay, the result waits for a pump in a later frame.
void SimulatedNetwork::queue_after(double delay, std::function<void()> run) {
    queue_.push(now() + std::max(0.0, delay), frame(), std::move(run));
}

void SimulatedNetwork::open_overlay(Overlay o) {
    o.opened_at = now();
    overlay_ = std::move(o);
}

}  // namespace ads
