#pragma once
// Delayed calls by method name and running sequences. Both hold Refs to their
// behaviour, so a removed behaviour's entries never run.
//
// Delayed call: due at game time now + delay; runs in the delayed-call phase of the
// first frame whose game time has reached it (within 1 µs, so a whole number of frames
// lands on that frame). A request made inside the delayed-call phase runs no earlier
// than the next frame. Due calls run by due time, then request order. No merging.

#include <coroutine>
#include <cstdint>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/time/sequence.h"

namespace engine {

class Scheduler {
public:
    explicit Scheduler(const class Clock& clock) : clock_(clock) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// `m` is the method to run (null: start the sequence of that name).
    void request_call(Behaviour& b, const std::string& method, const struct MethodInfo* m, float delay);
    void cancel_calls(const Behaviour& b, std::string_view method);  // empty name: all
    bool has_call(const Behaviour& b, std::string_view method) const;
    size_t pending_calls() const { return payloads_.size() - free_.size(); }

    /// Runs the sequence's body up to its first suspension and keeps it if it waits.
    void start(Behaviour& b, Sequence s, std::string name);
    void stop(const Behaviour& b, std::string_view name);  // empty name: all
    /// Drops every entry of a behaviour (removal).
    void drop(const Behaviour& b);
    size_t running_sequences() const;

    void run_due_calls();
    void resume_due_sequences();

    // Called by the awaitables of the sequence being run.
    void on_wait_seconds(Sequence::Handle h, float seconds);
    void on_wait_frame(Sequence::Handle h);

private:
    // The heap holds small keys (as small as a bare priority queue's); what to call sits
    // in a slot beside it, so sifting moves little memory.
    struct Call {
        double due;
        uint64_t order;
        uint32_t slot;
    };
    struct Payload {
        Ref<Behaviour> target;          // null: free
        const std::string* method;      // the name in the type's description (lives forever)
        const struct MethodInfo* info;  // resolved at request time; null: start the sequence
    };
    struct Later {
        bool operator()(const Call& a, const Call& b) const {
            return a.due != b.due ? a.due > b.due : a.order > b.order;
        }
    };
    struct Running {
        uint64_t id;
        Sequence::Handle handle;
        Ref<Behaviour> owner;
        const Behaviour* key;
        std::string name;
        double wake_time;
        uint64_t wake_frame;
        bool stopped;
        bool executing = false;
    };
    void release_slot(uint32_t slot);
    void resume(Running& r);
    void compact();
    static void destroy_frame(Running& r);

    const Clock& clock_;
    std::vector<Call> heap_;  // a binary heap via std::push_heap with Later
    std::vector<Call> held_;  // requested during the call phase
    std::vector<Payload> payloads_;
    std::vector<uint32_t> free_;
    bool in_call_phase_ = false;
    uint64_t next_order_ = 0;
    // Stable addresses: a suspended coroutine's promise points at its entry.
    std::vector<std::unique_ptr<Running>> running_;
    uint64_t next_id_ = 1;
    Running* executing_ = nullptr;  // the sequence being resumed
    bool in_sequence_phase_ = false;
};

}  // namespace engine
