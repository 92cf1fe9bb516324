#pragma once
// What both simulated networks share: their settings, their clock (the application's
// unscaled time, so a pause does not stop ads loading), fill decisions, the outbox of
// results and the one full-screen overlay a network can show at a time.

#include <cstdint>
#include <optional>
#include <random>

#include "ads/ad_types.h"
#include "ads/result_queue.h"

namespace engine {
class Clock;
}

namespace ads {

class SimulatedNetwork {
public:
    virtual ~SimulatedNetwork() = default;

    void configure(const NetworkSettings& s);
    const NetworkSettings& settings() const { return settings_; }
    /// Reads time and frame from the application's clock from now on.
    void bind(const engine::Clock* clock) { clock_ = clock; }

    /// Delivers due results and closes overlays whose auto-close time has come. The
    /// owner calls it once a frame; calling it again in the same frame is harmless.
    void pump(double now, uint64_t frame);
    /// pump() at the bound clock's time.
    void pump();

    /// The full-screen ad on show, if any.
    const std::optional<Overlay>& overlay() const { return overlay_; }
    /// The viewer presses the close control; false when there is none (yet).
    bool close_overlay();
    /// The viewer taps the ad and leaves for the advertiser.
    void click_through();
    /// Results not delivered yet.
    size_t pending_results() const { return queue_.size(); }

    double now() const;
    uint64_t frame() const;

protected:
    /// A load result decided now, delivered after the latency.
    bool decide_fill();
    void queue_after(double delay, std::function<void()> run);
    void open_overlay(Overlay o);
    /// The overlay has been closed (by the viewer or by itself).
    virtual void on_overlay_closed(const Overlay& o, bool finished) = 0;
    virtual void on_click_through(const Overlay&) {}

    NetworkSettings settings_;
    ResultQueue queue_;
    std::optional<Overlay> overlay_;

private:
    const engine::Clock* clock_ = nullptr;
    double now_ = 0;
    uint64_t frame_ = 0;
    std::mt19937_64 rng_{1};
};

}  // namespace ads
