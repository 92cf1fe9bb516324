// Runtime core costs: update dispatch, delayed calls, sequence resumes.

#include <benchmark/benchmark.h>

#include <queue>

#include "engine/core/schema.h"
#include "engine/core/world.h"

namespace {

// Each entry point does no more than raise n, so the benchmarks time the way a call arrives and
// not the work it does.
struct Counter : engine::Behaviour {
    int n = 0;
    void update() override { ++n; }
    void Tick() { ++n; }
    engine::Sequence Loop() {
        for (;;) {
            ++n;
            // Hands control back after one count; without this wait the endless loop would never
            // return to its caller.
            co_await engine::wait_frame();
        }
    }
    // invoke and start_sequence below find these by string, so the names here and there must
    // match.
    static void describe(engine::Schema<Counter>& s) { s.method("Tick", &Counter::Tick).sequence("Loop", &Counter::Loop); }
};

engine::WorldConfig no_physics() {
    engine::WorldConfig c;
    c.physics = false;
    return c;
}

std::vector<Counter*> populate(engine::World& w, int count) {
    std::vector<Counter*> out;
    out.reserve(count);
    // The vector holds plain pointers to components made in w, so it must not be used after w is
    // gone.
    for (int i = 0; i < count; ++i) out.push_back(&w.create_object("o").add_component<Counter>());
    return out;
}

// The world's full update dispatch (start check, enabled, active-in-hierarchy, order).
void BM_UpdateDispatch(benchmark::State& st) {
    engine::World w(no_physics());
    w.log().to_stderr = false;
    populate(w, static_cast<int>(st.range(0)));
    // One step outside the timed loop, so first-step work such as starting the behaviours is not
    // measured.
    w.step();
    for (auto _ : st) w.step();
    st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_UpdateDispatch)->Arg(1000)->Arg(10000)->Arg(100000);

// Baseline: a plain loop of virtual update() calls over the same objects.
void BM_PlainVirtualLoop(benchmark::State& st) {
    engine::World w(no_physics());
    auto bs = populate(w, static_cast<int>(st.range(0)));
    std::vector<engine::Behaviour*> list(bs.begin(), bs.end());
    for (auto _ : st) {
        for (engine::Behaviour* b : list) b->update();
        // Makes the compiler treat the counters as read, so it cannot drop or merge the increments
        // across iterations.
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_PlainVirtualLoop)->Arg(1000)->Arg(10000)->Arg(100000);

// 100k delayed calls requested at spread-out delays, then run to completion.
void BM_DelayedCalls100k(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        engine::World w(no_physics());
        auto bs = populate(w, 1000);
        st.ResumeTiming();
        // Each counter gets 100 calls, and delays run from 0 to 599/60 s, about 9.98 s. For
        // example, i = 690 asks counter 690 for a call after 90/60 = 1.5 s.
        for (int i = 0; i < 100000; ++i) bs[i % 1000]->invoke("Tick", static_cast<float>(i % 600) / 60.0f);
        w.scheduler().run_due_calls();
        // 601 frames of 1/60 s reach about 10.02 s, just past the longest delay.
        for (int f = 0; f < 601; ++f) {
            w.clock().advance(1.0 / 60.0);
            w.scheduler().run_due_calls();
        }
        benchmark::DoNotOptimize(bs[0]->n);
    }
    st.SetItemsProcessed(st.iterations() * 100000);
}
BENCHMARK(BM_DelayedCalls100k)->Unit(benchmark::kMillisecond);

// Baseline: the same due times through a bare priority queue of (time, order, target).
void BM_PriorityQueueBaseline100k(benchmark::State& st) {
    struct E {
        double due;
        uint64_t order;
        Counter* target;
        // With std::greater the queue keeps the earliest due time on top; equal times go by lower
        // order, so they run as they were pushed.
        bool operator>(const E& o) const { return due != o.due ? due > o.due : order > o.order; }
    };
    for (auto _ : st) {
        st.PauseTiming();
        engine::World w(no_physics());
        auto bs = populate(w, 1000);
        st.ResumeTiming();
        std::priority_queue<E, std::vector<E>, std::greater<E>> q;
        for (int i = 0; i < 100000; ++i) q.push({static_cast<double>(i % 600) / 60.0, static_cast<uint64_t>(i), bs[i % 1000]});
        double now = 0;
        for (int f = 0; f < 602; ++f) {
            // now is a running sum of 1/60 and picks up rounding error, while due is a single
            // division. The small margin keeps a call from slipping to the next frame when now
            // falls a hair short.
            while (!q.empty() && q.top().due <= now + 1e-6) {
                q.top().target->Tick();
                q.pop();
            }
            now += 1.0 / 60.0;
        }
        benchmark::DoNotOptimize(bs[0]->n);
    }
    st.SetItemsProcessed(st.iterations() * 100000);
}
BENCHMARK(BM_PriorityQueueBaseline100k)->Unit(benchmark::kMillisecond);

// 10k sequences each resumed once a frame.
void BM_SequenceResumes10k(benchmark::State& st) {
    engine::World w(no_physics());
    auto bs = populate(w, 10000);
    for (auto* b : bs) b->start_sequence("Loop");
    for (auto _ : st) {
        // Only the clock and the sequence scheduler run here, not a full step, so update dispatch
        // stays out of the figure.
        w.clock().advance(1.0 / 60.0);
        w.scheduler().resume_due_sequences();
    }
    st.SetItemsProcessed(st.iterations() * 10000);
}
BENCHMARK(BM_SequenceResumes10k);

}  // namespace

BENCHMARK_MAIN();
