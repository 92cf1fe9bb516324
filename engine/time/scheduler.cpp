/*
 * Runs two kinds of delayed work against the game clock: method calls, kept in a heap by due time,
 * and coroutine sequences, kept in a list. A call goes from request_call() to run_due_calls(),
 * which invokes the method or starts a sequence by name. A sequence runs at once in start() up to
 * its first wait; the wait records a wake time or frame, and resume_due_sequences() continues it
 * from there. Both passes run code that can call back into the scheduler, so new calls are held
 * back and list cleanup is deferred until it is done.
 */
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
        if (r->handle) r->handle.destroy();
}

// The payload keeps the address of `method`, not a copy, so that string must outlive the pending
// call. A null `m` makes the call start a sequence of that name.
void Scheduler::request_call(Behaviour& b, const std::string& method, const MethodInfo* m, float delay) {
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
        payloads_[slot] = Payload{Ref<Behaviour>(b), &method, m};
    } else {
        slot = static_cast<uint32_t>(payloads_.size());
        payloads_.push_back(Payload{Ref<Behaviour>(b), &method, m});
    }
    Call c{clock_.time_precise() + static_cast<double>(delay), next_order_++, slot};
    // A method that requests itself again with delay 0 would otherwise be due in the same pass and
    // keep it looping; held calls join the heap once the pass ends.
    if (in_call_phase_) {
        held_.push_back(c);
        return;
    }
    heap_.push_back(c);
    std::push_heap(heap_.begin(), heap_.end(), Later{});
}

void Scheduler::release_slot(uint32_t slot) {
    payloads_[slot].target.reset();
    free_.push_back(slot);
}

void Scheduler::cancel_calls(const Behaviour& b, std::string_view method) {
    auto drop_from = [&](std::vector<Call>& v) {
        v.erase(std::remove_if(v.begin(), v.end(),
                               [&](const Call& c) {
                                   Payload& p = payloads_[c.slot];
                                   if (p.target.get() != &b || (!method.empty() && *p.method != method)) return false;
                                   release_slot(c.slot);
                                   return true;
                               }),
                v.end());
    };
    size_t before = heap_.size();
    drop_from(heap_);
    // Erasing from the middle breaks the heap order, so it is rebuilt; held_ is a plain list and
    // needs no such step.
    if (heap_.size() != before) std::make_heap(heap_.begin(), heap_.end(), Later{});
    drop_from(held_);
}

bool Scheduler::has_call(const Behaviour& b, std::string_view method) const {
    auto match = [&](const Call& c) {
        const Payload& p = payloads_[c.slot];
        return p.target.get() == &b && (method.empty() || *p.method == method);
    };
    return std::any_of(heap_.begin(), heap_.end(), match) || std::any_of(held_.begin(), held_.end(), match);
}

void Scheduler::run_due_calls() {
    in_call_phase_ = true;
    double now = clock_.time_precise();
    static const MethodArg no_arg{};
    while (!heap_.empty() && heap_.front().due <= now + kDueTolerance) {
        std::pop_heap(heap_.begin(), heap_.end(), Later{});
        uint32_t slot = heap_.back().slot;
        heap_.pop_back();
        // Copied and released before the call, because the method may request another call that
        // reuses this slot or makes payloads_ reallocate.
        Payload p = payloads_[slot];
        release_slot(slot);
        Behaviour* b = p.target.get();
        if (!b) continue;  // removed since the request
        if (p.info) p.info->call(*b, no_arg);
        else b->start_sequence(*p.method);
    }
    in_call_phase_ = false;
    for (auto& c : held_) {
        heap_.push_back(c);
        std::push_heap(heap_.begin(), heap_.end(), Later{});
    }
    held_.clear();
}

void Scheduler::start(Behaviour& b, Sequence s, std::string name) {
    if (!s.valid()) return;
    Sequence::Handle h = s.release();
    // Each entry has its own allocation, so the promise's pointer to it stays valid when running_
    // grows.
    auto r = std::make_unique<Running>(Running{next_id_++, h, Ref<Behaviour>(b), &b, std::move(name), 1e300, UINT64_MAX, false});
    h.promise().scheduler = this;
    h.promise().entry = r.get();
    Running& ref = *r;
    running_.push_back(std::move(r));
    resume(ref);
}

void Scheduler::destroy_frame(Running& r) {
    if (r.handle) r.handle.destroy();
    r.handle = {};
    r.stopped = true;
}

void Scheduler::resume(Running& r) {
    Running* outer = executing_;
    executing_ = &r;
    r.executing = true;
    // Until the body says what it waits for, it waits for nothing.
    r.wake_time = 1e300;
    r.wake_frame = UINT64_MAX;
    r.handle.resume();  // may start or stop sequences; `r` stays put
    executing_ = outer;
    r.executing = false;
    // A sequence that stops itself is only flagged by stop(), since its frame cannot be destroyed
    // while it runs; it is freed here.
    if (r.handle.done() || r.stopped) destroy_frame(r);
}

void Scheduler::on_wait_seconds(Sequence::Handle h, float seconds) {
    auto* r = static_cast<Running*>(h.promise().entry);
    // Game time, so the wait stretches with the time scale: 0.5 s asked at 2.0 wakes at 2.5. Frame
    // 0 makes the frame test pass.
    r->wake_time = clock_.time_precise() + static_cast<double>(seconds);
    r->wake_frame = 0;
}

void Scheduler::on_wait_frame(Sequence::Handle h) {
    auto* r = static_cast<Running*>(h.promise().entry);
    r->wake_time = -1e300;
    // Asked in frame 10, it wakes in frame 11, even while game time stands still, as the time test
    // passes at -1e300.
    r->wake_frame = clock_.frame_count() + 1;
}

void Scheduler::stop(const Behaviour& b, std::string_view name) {
    for (auto& r : running_) {
        if (r->key != &b || r->stopped || (!name.empty() && r->name != name)) continue;
        r->stopped = true;
        // A sequence being resumed right now is freed once it suspends.
        if (!r->handle) continue;
        if (!r->executing) destroy_frame(*r);
    }
    // The pass indexes running_ and resume() holds a reference into an entry, so entries are
    // erased only when neither is active.
    if (!in_sequence_phase_ && executing_ == nullptr) compact();
}

void Scheduler::drop(const Behaviour& b) {
    stop(b, {});
    cancel_calls(b, {});
}

size_t Scheduler::running_sequences() const {
    return static_cast<size_t>(std::count_if(running_.begin(), running_.end(), [](const auto& r) { return !r->stopped; }));
}

void Scheduler::resume_due_sequences() {
    double now = clock_.time_precise();
    uint64_t frame = clock_.frame_count();
    in_sequence_phase_ = true;
    // Entries appended during the phase (new sequences) wait for the next one: their
    // wake is set by their own first wait, which is always in the future of this pass.
    size_t n = running_.size();
    for (size_t i = 0; i < n; ++i) {
        Running& r = *running_[i];
        if (r.stopped || r.wake_frame > frame || r.wake_time > now + kDueTolerance) continue;
        // Checked only once the wait is due, so a sequence whose owner has gone keeps its frame
        // until then unless stop() frees it.
        if (!r.owner) {  // behaviour removed
            destroy_frame(r);
            continue;
        }
        resume(r);
    }
    in_sequence_phase_ = false;
    compact();
}

void Scheduler::compact() {
    if (executing_ != nullptr) return;
    // A stopped entry that still has its handle is being executed further up the stack and must
    // stay.
    running_.erase(std::remove_if(running_.begin(), running_.end(), [](const auto& r) { return r->stopped && !r->handle; }),
                   running_.end());
}

}  // namespace engine
