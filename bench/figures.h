#pragma once
// Ratios between benchmarks of one run, printed after all have run: each benchmark
// records its thread CPU time per item (steadier than wall time on a shared machine),
// and the summary compares medians over the repetitions.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace bench {

inline double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline std::map<std::string, std::vector<double>>& figures() {
    static std::map<std::string, std::vector<double>> f;
    return f;
}

/// Times the benchmark loop: `body` runs once per iteration, and the CPU time per item
/// (items = iterations × `items_per_iteration`) is kept under `name`.
template <class F>
void timed(benchmark::State& state, const std::string& name, F&& body, double items_per_iteration = 1) {
    const double t0 = thread_seconds();
    int64_t n = 0;
    for (auto _ : state) {
        body();
        ++n;
    }
    const double per = (thread_seconds() - t0) / (static_cast<double>(n) * items_per_iteration);
    figures()[name].push_back(per);
    state.counters["cpu_us_per_item"] = per * 1e6;
}

/// Runs the benchmarks the command line selects; false on a bad command line.
inline bool run_benchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}

inline double median(const std::string& name) {
    auto v = figures()[name];
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// Prints "label: a / b = ratio (goal ...)" and whether the goal holds; false when not.
inline bool ratio(const char* label, const std::string& a, const std::string& b, double goal) {
    const double x = median(a), y = median(b);
    if (x <= 0 || y <= 0) return true;  // one side not run (filtered out)
    const double r = x / y;
    std::printf("%-58s %10.2f us / %10.2f us = %5.2f x   goal <= %.2f x  %s\n", label, x * 1e6, y * 1e6, r, goal,
                r <= goal ? "met" : "NOT MET");
    return r <= goal;
}

}  // namespace bench
