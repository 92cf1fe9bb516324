#pragma once
// The networks' outbox: results waiting for their due time. A result queued in frame F
// is delivered by the first pump of a later frame whose time has reached its due time,
// so no result ever arrives inside the call that caused it.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace ads {

class ResultQueue {
public:
    void push(double due, uint64_t frame, std::function<void()> run) {
        items_.push_back({due, frame, ++seq_, std::move(run)});
    }
    /// Runs every result due by `now` that was queued before `frame`, in due order.
    void deliver(double now, uint64_t frame) {
        std::vector<Item> ready;
        for (auto it = items_.begin(); it != items_.end();) {
            if (it->frame < frame && it->due <= now + 1e-9) {
                ready.push_back(std::move(*it));
                it = items_.erase(it);
            } else {
                ++it;
            }
        }
        std::sort(ready.begin(), ready.end(), [](const Item& a, const Item& b) {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        for (auto& i : ready) i.run();
    }
    size_t size() const { return items_.size(); }

private:
    struct Item {
        double due;
        uint64_t frame;
        uint64_t seq;
        std::function<void()> run;
    };
    std::vector<Item> items_;
    uint64_t seq_ = 0;
};

}  // namespace ads
