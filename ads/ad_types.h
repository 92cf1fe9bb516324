#pragma once
// Types shared by the two simulated ad networks: sizes, positions, requests, event
// payloads, the settings that shape how a network behaves, and what an ad on screen is.
//
// Both networks behave as a real one would from the game's side: a load is answered
// after a latency and fills at a rate, and every result arrives later as an event,
// delivered by pump() between frames, never inside the call that asked for it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ads {

/// Banner sizes in the network's density-independent units.
struct AdSize {
    int width = 320;
    int height = 50;
    static constexpr AdSize Banner() { return {320, 50}; }
    static constexpr AdSize MediumRectangle() { return {300, 250}; }
    friend bool operator==(const AdSize&, const AdSize&) = default;
};

enum class AdPosition { TopLeft, TopRight, BottomLeft, BottomRight };
const char* to_string(AdPosition p);

/// An ad request. The game only ever sends empty ones.
struct AdRequest {
    std::vector<std::string> keywords;
};

struct EventArgs {};
struct AdFailedToLoadEventArgs {
    std::string Message;
};
struct Reward {
    std::string Type;
    double Amount = 0;
};

/// A subscribable event: handlers are called in subscription order.
template <class Sender, class Args>
class Event {
public:
    using Handler = std::function<void(Sender&, const Args&)>;
    /// Returns an id for unsubscribe().
    int subscribe(Handler h) {
        handlers_.emplace_back(++last_id_, std::move(h));
        return last_id_;
    }
    void unsubscribe(int id) {
        std::erase_if(handlers_, [id](const auto& p) { return p.first == id; });
    }
    void emit(Sender& sender, const Args& args) {
        auto copy = handlers_;  // a handler may unsubscribe
        for (auto& [id, h] : copy)
            if (h) h(sender, args);
    }
    size_t size() const { return handlers_.size(); }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int last_id_ = 0;
};

/// How the simulated networks behave. The defaults are for tests: loads answer on the
/// next pump and always fill, videos have no length. The game uses for_game().
struct NetworkSettings {
    /// Seconds from a load request to its result.
    double load_latency = 0.0;
    /// Chance (0..1) that a load fills.
    double fill_rate = 1.0;
    /// Seconds a primary interstitial stays up before its close control appears.
    double interstitial_close_after = 0.0;
    /// Length of a video ad and of the rewarded countdown, in seconds.
    double video_seconds = 0.0;
    /// Seconds into a skippable video before its close control (skip) appears.
    double skip_after = 0.0;
    /// Headless runs: an overlay closes by itself this long after it opened (or as soon
    /// after as its close control is available). Unset: only close_overlay() closes it.
    std::optional<double> auto_close_after;
    /// Seconds before the video network tries an unfilled placement again.
    double refill_after = 0.0;
    /// The video network runs on this platform.
    bool video_supported = true;
    /// What a finished rewarded video pays, as the network reports it.
    std::string reward_type = "coins";
    double reward_amount = 10;
    uint64_t seed = 1;

    /// A second or two of latency and a high fill, as a real network on a phone.
    static NetworkSettings for_game();
    /// for_game() with overlays closing by themselves after a few seconds.
    static NetworkSettings for_headless();
};

/// A full-screen ad currently shown; the window draws it, with its close control once
/// close_available().
struct Overlay {
    enum class Kind { Interstitial, Video, RewardedVideo };
    Kind kind = Kind::Interstitial;
    /// Ad unit or placement it was shown for.
    std::string unit;
    double opened_at = 0;
    /// Length of the ad's content (0 for a still interstitial).
    double length = 0;
    /// Seconds after opening when the close control appears.
    double close_after = 0;

    double elapsed(double now) const { return now - opened_at; }
    bool close_available(double now) const { return elapsed(now) >= close_after - 1e-9; }
    /// Content played to its end.
    bool finished(double now) const { return elapsed(now) >= length - 1e-9; }
    /// Seconds left on the rewarded countdown (0 once finished).
    double countdown_left(double now) const {
        double left = length - elapsed(now);
        return left > 0 ? left : 0;
    }
};

/// A banner that is up: loaded, shown and not destroyed.
struct ShownBanner {
    AdPosition position;
    AdSize size;
    std::string unit_id;
};

}  // namespace ads
