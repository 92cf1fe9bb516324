#pragma once
// Timed sequences on C++20 coroutines.
//
//   engine::Sequence MyParking::Wait() {
//       co_await engine::wait_seconds(0.5f);
//       goNext->set_active(false);
//   }
//
// A Sequence is inert until a behaviour starts it (`start_sequence`); the body then
// runs at once up to its first co_await. The scheduler owns the coroutine frame from
// then on and destroys it when the body ends or the sequence is stopped.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace engine {

class Scheduler;

class Sequence {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        void* entry = nullptr;  // the scheduler's record of this sequence

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (handle_) handle_.destroy();
    }

    bool valid() const { return static_cast<bool>(handle_); }
    /// Hands the frame over (to the scheduler).
    Handle release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

/// Resumes in the sequence phase of the first frame whose game time is at least
/// `seconds` past now (game time: stands still while the time scale is 0).
inline WaitSeconds wait_seconds(float seconds) { return {seconds}; }
/// Resumes in the next frame's sequence phase.
inline WaitFrame wait_frame() { return {}; }

}  // namespace engine
