// Start-up as a player meets it: the program started until its first frame of the
// splash, and `--scene mainmenu` until its first frame (the menu takes input from
// that frame on). Each run is a fresh process with a fresh store, headless, ending
// after that frame, so the figure also holds the exit (small next to the start).
//
//   bench_startup --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "figures.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Wall seconds from spawning the program to its exit; negative when it failed.
double run_once(const std::vector<std::string>& extra) {
    const fs::path store = fs::temp_directory_path() / ("fieldhaul-startup-" + std::to_string(::getpid()) + ".db");
    std::vector<std::string> args = {FIELDHAUL_BINARY, "--headless", "--frames", "1", "--store", store.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    const bool spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0;
    if (spawned) ::waitpid(pid, &status, 0);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    posix_spawn_file_actions_destroy(&fa);
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(store.string() + suffix);
    return spawned && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

void measure(benchmark::State& state, const std::string& name, const std::vector<std::string>& extra) {
    for (auto _ : state) {
        const double s = run_once(extra);
        if (s < 0) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(s);
        bench::figures()[name].push_back(s);
    }
}

void BM_StartToSplashFirstFrame(benchmark::State& state) { measure(state, "splash", {}); }
void BM_MainMenuFirstFrame(benchmark::State& state) { measure(state, "mainmenu", {"--scene", "mainmenu"}); }

BENCHMARK(BM_StartToSplashFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MainMenuFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void goal(const char* label, const std::string& name, double seconds) {
    const double m = bench::median(name);
    if (m <= 0) return;
    std::printf("%-50s %8.1f ms   goal <= %.0f ms  %s\n", label, m * 1e3, seconds * 1e3, m <= seconds ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::run_benchmarks(argc, argv)) return 1;
    std::printf("\nmedians of wall time, headless\n");
    goal("start to the splash's first frame", "splash", 0.3);
    goal("--scene mainmenu to its first frame", "mainmenu", 1.0);
    return 0;
}
