#include "engine/time/scheduler.h"

#include <algorithm>

#include "engine/core/type_info.h"
#include "engine/time/clock.h"

namespace engine {

namespace {
constexpr double kDueTolerance = 1e-6;  // far below a frame, above float-delay rounding
}

void Sequence::promise_type::unhandled_exception() { std::terminate(); }

void WaitSeconds::await_suspend(Sequence::Handle h) const {
    h.promise().scheduler->on_wait_seconds(h, seconds);
}
void WaitFrame::await_suspend(Sequence::Handle h) const { h.promise().scheduler->on_wait_frame(h); }

Scheduler::~Scheduler() {
    for (auto& r : running_)
        if (r.handle) r.handle.destroy();
}

void Scheduler::request_call(Behaviour& b, std::string method, float delay) {
    Call c{clock_.time_precise() + static_cast<double>(delay), next_order_++, Ref<Behaviour>(b), &b,
           std::move(method)};
    if (in_call_phase_) {
        held_.push_back(std::move(c));
        return;
    }
    heap_.push_back(std::move(c));
    std::push_heap(heap_.begin(), heap_.end(), Later{});
}

void Scheduler::cancel_calls(const Behaviour& b, std::string_view method) {
    auto match = [&](const Call& c) { return c.key == &b && (method.empty() || c.method == method); };
    auto erase_from = [&](std::vector<Call>& v) { v.erase(std::remove_if(v.begin(), v.end(), match), v.end()); };
    size_t before = heap_.size();
    erase_from(heap_);
    if (heap_.size() != before) std::make_heap(heap_.begin(), heap_.end(), Later{});
    erase_from(held_);
}

bool Scheduler::has_call(const Behaviour& b, std::string_view method) const {
    auto match = [&](const Call& c) { return c.key == &b && (method.empty() || c.method == method); };
    return std::any_of(heap_.begin(), heap_.end(), match) || std::any_of(held_.begin(), held_.end(), match);
}

void Scheduler::run_due_calls() {
    in_call_phase_ = true;
    double now = clock_.time_precise();
    while (!heap_.empty() && heap_.front().due <= now + kDueTolerance) {
        std::pop_heap(heap_.begin(), heap_.end(), Later{});
        Call c = std::move(heap_.back());
        heap_.pop_back();
        Behaviour* b = c.target.get();
        if (!b) continue;
        const TypeInfo* info = b->type_info();
        const MethodInfo* m = info ? info->method(c.method, ArgKind::None) : nullptr;
        if (!m) m = info ? info->method(c.method) : nullptr;
        if (m) m->call(*b, MethodArg{});
        else if (info && info->sequence(c.method)) b->start_sequence(c.method);
    }
    in_call_phase_ = false;
    for (auto& c : held_) {
        heap_.push_back(std::move(c));
        std::push_heap(heap_.begin(), heap_.end(), Later{});
    }
    held_.clear();
}

Scheduler::Running* Scheduler::find(uint64_t id) {
    for (auto& r : running_)
        if (r.id == id) return &r;
    return nullptr;
}

void Scheduler::start(Behaviour& b, Sequence s, std::string name) {
    if (!s.valid()) return;
    Sequence::Handle h = s.release();
    uint64_t id = next_id_++;
    h.promise().scheduler = this;
    h.promise().id = id;
    // Far-future wake until the body says what it waits for.
    running_.push_back({id, h, Ref<Behaviour>(b), &b, std::move(name), 1e300, UINT64_MAX, false});
    resume(running_.back());
}

void Scheduler::resume(Running& entry) {
    uint64_t id = entry.id;
    Sequence::Handle h = entry.handle;
    uint64_t outer = executing_;
    executing_ = id;
    entry.wake_time = 1e300;
    entry.wake_frame = UINT64_MAX;
    h.resume();  // may start or stop other sequences: `entry` may move
    executing_ = outer;
    Running* r = find(id);
    if (!r) return;
    if (h.done() || r->stopped) {
        h.destroy();
        r->handle = {};
        r->stopped = true;
    }
}

void Scheduler::on_wait_seconds(Sequence::Handle h, float seconds) {
    if (Running* r = find(h.promise().id)) {
        r->wake_time = clock_.time_precise() + static_cast<double>(seconds);
        r->wake_frame = 0;
    }
}

void Scheduler::on_wait_frame(Sequence::Handle h) {
    if (Running* r = find(h.promise().id)) {
        r->wake_time = -1e300;
        r->wake_frame = clock_.frame_count() + 1;
    }
}

void Scheduler::stop(const Behaviour& b, std::string_view name) {
    for (auto& r : running_) {
        if (r.key != &b || r.stopped || (!name.empty() && r.name != name)) continue;
        r.stopped = true;
        // The sequence being resumed right now is destroyed once it suspends.
        if (r.id != executing_ && r.handle) {
            r.handle.destroy();
            r.handle = {};
        }
    }
}

void Scheduler::drop(const Behaviour& b) {
    stop(b, {});
    cancel_calls(b, {});
}

size_t Scheduler::running_sequences() const {
    return static_cast<size_t>(std::count_if(running_.begin(), running_.end(), [](const Running& r) { return !r.stopped; }));
}

void Scheduler::resume_due_sequences() {
    double now = clock_.time_precise();
    uint64_t frame = clock_.frame_count();
    // Snapshot: sequences started or re-armed during this phase wait for the next one.
    std::vector<uint64_t> due;
    for (auto& r : running_)
        if (!r.stopped && r.wake_frame <= frame && r.wake_time <= now + kDueTolerance) due.push_back(r.id);
    for (uint64_t id : due) {
        Running* r = find(id);
        if (!r || r->stopped) continue;
        if (!r->owner) {  // behaviour removed
            r->stopped = true;
            if (r->handle) r->handle.destroy();
            r->handle = {};
            continue;
        }
        resume(*r);
    }
    compact();
}

void Scheduler::compact() {
    if (executing_ != 0) return;
    running_.erase(std::remove_if(running_.begin(), running_.end(),
                                  [](const Running& r) {
                                      return r.stopped && !r.handle;
                                  }),
                   running_.end());
}

}  // namespace engine
