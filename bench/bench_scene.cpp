// Scene loading against raw JSON parsing of the same file, and the store's cost for the
// writes of a level completion committed in one frame.
//
//   bench_scene --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/world.h"
#include "engine/scene/engine_types.h"
#include "engine/scene/json_read.h"
#include "engine/scene/scene_file.h"
#include "engine/store/sqlite_store.h"
#include "figures.h"
#include "game/register.h"
#include "vehicle/register.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Compares loading a scene into a World with merely parsing its JSON, and times a batch of store
// writes with its commit. A generated scene of 5000 objects is written once to a temporary
// directory and shared through fixture(), while the gameplay benchmarks read the shipped content.
// Those go through bench::timed, which records CPU time under a name; main can print the ratios
// only after the benchmarks have filled in these figures. Temporary directories are deleted with
// everything in them when their owner is destroyed.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "fieldhaul-bench-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in tmpl itself, so it needs a writable
        // buffer.
        path = ::mkdtemp(tmpl.data());
        fs::create_directories(path / "scenes");
    }
    ~TempDir() { fs::remove_all(path); }
};

// Props in groups of ten under a parent, each with a collider and a renderer; every
// 25th a trigger with a light; every 100th a label and an image.
std::string generate_scene(int count) {
    json objects = json::array();
    for (int i = 0; i < count; ++i) {
        json o;
        o["id"] = "o" + std::to_string(i);
        o["name"] = "Prop " + std::to_string(i);
        o["tag"] = i % 7 == 0 ? "obstacles" : "";
        // The first of each ten is a root and precedes its children: object 37 gets parent o30,
        // object 30 gets none.
        if (i % 10 != 0) o["parent"] = "o" + std::to_string(i - i % 10);
        o["transform"] = {{"position", {i * 0.5, 0.0, (i % 10) * 2.0}}, {"rotation", {{"euler", {0, (i * 37) % 360, 0}}}},
                          {"scale", {1, 1 + (i % 3), 1}}};
        json comps = json::array();
        comps.push_back({{"type", "BoxCollider"}, {"size", {1.0, 2.0, 1.5}}, {"is_trigger", i % 25 == 0}});
        comps.push_back({{"type", "MeshRenderer"}, {"mesh", i % 2 ? "Box" : "Cylinder"}, {"material", "Crate"}});
        if (i % 25 == 0) comps.push_back({{"type", "Light"}, {"color", "#ffcc88"}, {"intensity", 1.5}, {"range", 8}});
        // A multiple of 100 is also one of 25, so these objects carry five components. 5000
        // objects make 10,300 components in all.
        if (i % 100 == 0) {
            comps.push_back({{"type", "Text"}, {"text", "Level " + std::to_string(i)}, {"alignment", "MiddleCenter"}});
            comps.push_back({{"type", "Image"}, {"color", {1, 1, 1, 0.5}}, {"fill_amount", 0.25}});
        }
        o["components"] = std::move(comps);
        objects.push_back(std::move(o));
    }
    json doc = {{"assets", {{"materials", json::array({{{"name", "Crate"}, {"color", "#996633"}}})}}}, {"objects", objects}};
    return doc.dump(1);
}

struct SceneFixture {
    TempDir dir;
    std::string file;
    size_t bytes = 0;
    SceneFixture() {
        // The loader can make components only of registered types, so this comes before any load
        // of the file.
        engine::register_engine_types();
        file = (dir.path / "scenes" / "big.json").string();
        std::string text = generate_scene(5000);
        bytes = text.size();
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before a benchmark opens it.
        std::ofstream(file, std::ios::binary) << text;
    }
};
SceneFixture& fixture() {
    // Built on the first call, so a run that filters out both users never generates the scene.
    static SceneFixture f;
    return f;
}

// A file that cannot be opened gives an empty string, which json::parse then rejects by throwing.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void BM_RawJsonParse(benchmark::State& state) {
    SceneFixture& f = fixture();
    for (auto _ : state) {
        // Reading the file and freeing the document both fall inside the timing, as they do for
        // the load.
        json doc = json::parse(read_all(f.file));
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes));
}
BENCHMARK(BM_RawJsonParse)->Unit(benchmark::kMillisecond);

void BM_LoadScene5000(benchmark::State& state) {
    SceneFixture& f = fixture();
    engine::ContentPaths paths{f.dir.path.string()};
    size_t made = 0;
    std::string fault;
    for (auto _ : state) {
        // Building the empty world is left out of the figure, as is its teardown below.
        state.PauseTiming();
        engine::WorldConfig cfg;
        cfg.physics = false;
        auto world = std::make_unique<engine::World>(cfg);
        world->log().to_stderr = false;
        state.ResumeTiming();

        engine::SceneData data = engine::read_scene_file(f.file, paths);
        engine::SceneIds ids;
        std::vector<engine::SceneFault> faults;
        engine::create_scene_objects(*world, data, ids, faults);
        made = world->object_count();
        // Kept for after the loop, where any fault turns the result into an error instead of a
        // time.
        if (!faults.empty()) fault = faults.front().text();

        state.PauseTiming();
        world.reset();
        // data, ids and faults are freed at the end of the iteration, after this point, so their
        // cost still counts.
        state.ResumeTiming();
    }
    if (!fault.empty()) state.SkipWithError(fault.c_str());
    state.counters["objects"] = static_cast<double>(made);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes));
}
BENCHMARK(BM_LoadScene5000)->Unit(benchmark::kMillisecond);

// The shipped gameplay scene: read, parsed, its prefabs and asset files expanded, every
// object made with its components, fields resolved and behaviours woken, into a world
// with physics; against parsing the scene file alone.
const std::string kGameplay = FIELDHAUL_SOURCE_DIR "/content/scenes/gameplay.json";

void BM_RawParseGameplay(benchmark::State& state) {
    bench::timed(state, "raw_gameplay", [] {
        json doc = json::parse(read_all(kGameplay));
        benchmark::DoNotOptimize(doc);
    });
}
BENCHMARK(BM_RawParseGameplay)->Unit(benchmark::kMillisecond);

// The same file through the loader's own parser, read from disk and freed.
void BM_DocParseGameplay(benchmark::State& state) {
    bench::timed(state, "doc_gameplay", [] {
        engine::JsonDoc doc;
        engine::JsonError err;
        bool ok = engine::parse_json_doc(read_all(kGameplay), doc, err);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(doc);
    });
}
BENCHMARK(BM_DocParseGameplay)->Unit(benchmark::kMillisecond);

void BM_LoadGameplay(benchmark::State& state) {
    game::register_types();
    vehicle::register_vehicle_types();
    engine::ContentPaths paths{FIELDHAUL_SOURCE_DIR "/content"};
    // bench::timed cannot pause its clock, so finished worlds are parked here and destroyed when
    // the function returns. All of them are alive at once, which is why the iterations are fixed
    // at 20.
    std::vector<std::unique_ptr<engine::World>> made;
    std::string fault;
    size_t objects = 0;
    bench::timed(state, "load_gameplay", [&] {
        auto world = std::make_unique<engine::World>();
        world->log().to_stderr = false;
        engine::SceneData data = engine::read_scene_file(kGameplay, paths);
        engine::SceneIds ids;
        std::vector<engine::SceneFault> faults;
        engine::create_scene_objects(*world, data, ids, faults);
        if (!faults.empty()) fault = faults.front().text();
        objects = world->object_count();
        made.push_back(std::move(world));  // torn down after the timing
    });
    if (!fault.empty()) state.SkipWithError(fault.c_str());
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_LoadGameplay)->Unit(benchmark::kMillisecond)->Iterations(20);

// The six writes a completed level makes, then the frame's commit.
void BM_CompletionWritesOneFrame(benchmark::State& state) {
    // Declared before the store so that it is destroyed after it: the database closes before its
    // directory is removed.
    TempDir dir;
    engine::Log log;
    log.to_stderr = false;
    auto store = engine::SqliteStore::open((dir.path / "settings.db").string(), log);
    if (!store) {
        state.SkipWithError("no store");
        return;
    }
    int32_t n = 0;
    for (auto _ : state) {
        ++n;
        store->set_int("Levels0", n % 14);
        store->set_int("TotalEarning", 250 * n);
        // The level number cycles through 0 to 13, so the store stops growing at 19 keys: these 14
        // and the five fixed ones.
        store->set_int("lv" + std::to_string(n % 14), 1);
        store->set_int("Current_L", n % 15);
        store->set_int("Missions", 1);
        store->set_int("Levels", n % 14);
        store->commit();
    }
}
// Wall time also counts waiting for the disk during a commit, which CPU time would miss.
BENCHMARK(BM_CompletionWritesOneFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!bench::run_benchmarks(argc, argv)) return 1;
    std::printf("\nmedians of thread CPU time per load\n");
    // The result is ignored: a missed goal is printed but does not change the exit code.
    bench::ratio("gameplay.json: load vs raw parse", "load_gameplay", "raw_gameplay", 2.0);
    // No goal of its own: how much of the load is more than reading the text at all.
    if (double load = bench::median("load_gameplay"), doc = bench::median("doc_gameplay"); load > 0 && doc > 0)
        std::printf("%-58s %10.2f us / %10.2f us = %5.2f x\n", "gameplay.json: load vs the loader's own parse", load * 1e6,
                    doc * 1e6, load / doc);
    return 0;
}
