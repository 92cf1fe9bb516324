// What the heaviest view sends to llvmpipe, counted as the renderer picks it: the
// ground's and roads' triangles by kind (and how many lie wholly outside the view), and
// the things standing in it by mesh kind, cut and owner. Each prints its table once.
//
//     LEVEL=10 ./build/bench/bench_draw_census

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/ground_mesh.h"
#include "app/meshes.h"
#include "app/render_queue.h"
#include "bench/heaviest_view.h"
#include "engine/core/world.h"

namespace {

using bench::gl;
using bench::Heaviest;
using bench::heaviest_or_skip;

// The ground and road triangles of the heaviest view by kind, as the renderer picks its
// pieces (each tile's cut, each piece's bounds against the view), and how many of the
// drawn ones lie wholly outside the view: they cost the calling thread their vertex
// work and clipping for nothing. The table goes to stderr once; the figures are the
// counters.
void BM_GroundInView(benchmark::State& state) {
    Heaviest* found = heaviest_or_skip(state);
    if (!found) return;
    engine::World& world = found->runner->world();
    const engine::Camera* cam = app::Renderer::pick_camera(world);
    if (!cam) {
        state.SkipWithError("no camera");
        return;
    }
    const engine::Mat4 proj = app::Renderer::projection_matrix(*cam, float(bench::kW) / float(bench::kH));
    const engine::Mat4 vp = proj * app::Renderer::view_matrix(*cam);
    const engine::Vec3 eye = cam->transform().position();
    const float px_per_m = proj[1][1] * 0.5f * float(bench::kH);
    const app::Frustum view(vp);
    struct Drawn {
        engine::Mat4 model;
        std::vector<app::GroundPiece> pieces;
        std::vector<int> cuts;  // by tile
    };
    std::vector<Drawn> all;
    for (engine::Terrain* t : world.live<engine::Terrain>()) {
        app::TerrainDetail d = app::terrain_detail(*t);
        Drawn one{t->transform().world_matrix(), std::move(d.fine), {}};
        one.cuts = app::tile_cuts(d.tiles, one.model, eye, px_per_m);
        for (app::GroundPiece& p : d.coarse) one.pieces.push_back(std::move(p));
        all.push_back(std::move(one));
    }
    for (engine::RoadSpline* r : world.live<engine::RoadSpline>())
        all.push_back({r->transform().world_matrix(), app::road_pieces(*r), {}});
    const char* kinds[] = {"ground_fine", "ground_coarse", "deck", "kerbs", "barriers"};
    struct Row {
        long pieces = 0, drawn = 0, outside = 0, culled = 0;
    };
    Row rows[std::size(kinds)];
    for (auto _ : state) {
        for (Row& r : rows) r = {};
        for (const Drawn& d : all)
            for (const app::GroundPiece& p : d.pieces) {
                if (p.tile >= 0 && d.cuts[size_t(p.tile)] != p.cut) continue;
                Row& row = rows[p.kind == app::GroundKind::Ground ? (p.cut > 0) : size_t(p.kind) + 1];
                auto sees = [&](engine::Vec3 centre, float radius) {
                    return view.sees(engine::Vec3(d.model * engine::Vec4(centre, 1)), app::world_radius(radius, d.model));
                };
                const bool whole = sees(p.centre, p.radius);
                const app::PieceBlock all_of{0, static_cast<uint32_t>(p.data.indices.size()), p.centre, p.radius};
                const std::vector<app::PieceBlock> blocks = p.blocks.empty() || p.casts ? std::vector{all_of} : p.blocks;
                for (const app::PieceBlock& b : blocks) {
                    const app::ClipCount c = app::count_outside(p.data, vp * d.model, &b);
                    if (!whole || !sees(b.centre, b.radius)) {
                        row.culled += c.triangles;
                        continue;
                    }
                    ++row.pieces;
                    row.drawn += c.triangles;
                    row.outside += c.outside;
                }
            }
        benchmark::DoNotOptimize(rows);
    }
    static bool told = false;
    if (!told) std::fprintf(stderr, "level %d: pieces or blocks drawn, their triangles, of them wholly outside the view, culled\n", found->level);
    for (size_t i = 0; i < std::size(kinds); ++i) {
        if (!told) std::fprintf(stderr, "  %-14s %5ld %7ld %7ld %7ld\n", kinds[i], rows[i].pieces, rows[i].drawn, rows[i].outside, rows[i].culled);
        state.counters[std::string(kinds[i])] = static_cast<double>(rows[i].drawn);
        state.counters[std::string(kinds[i]) + "_out"] = static_cast<double>(rows[i].outside);
    }
    told = true;
}


// The things standing in the heaviest view (every mesh renderer, not the ground or the
// roads) counted as the renderer picks them: culled by the view, each cut chosen by its
// size on screen. The table by mesh kind and cut, and by the object each hangs under
// one below the scene's roots, goes to stderr once; the timed part is the count itself.
struct ThingsCount {
    std::map<std::pair<int, int>, std::pair<int, long>> by_kind;  // (kind, detail) -> things, triangles
    std::map<std::string, std::pair<int, long>> by_owner;
    long triangles = 0;
    int things = 0;
};

ThingsCount count_things(engine::World& world) {
    ThingsCount out;
    engine::Camera* cam = app::Renderer::pick_camera(world);
    if (!cam) return out;
    const engine::Mat4 proj = app::Renderer::projection_matrix(*cam, static_cast<float>(bench::kW) / bench::kH);
    const engine::Mat4 vp = proj * app::Renderer::view_matrix(*cam);
    const app::Frustum view(vp);
    const engine::Vec3 eye = cam->transform().position();
    const float px_per_m = proj[1][1] * 0.5f * static_cast<float>(bench::kH);
    static std::map<std::pair<int, int>, long> tris_of;
    for (engine::MeshRenderer* r : world.live<engine::MeshRenderer>()) {
        if (!r->enabled || r->mesh == engine::MeshKind::None) continue;
        const engine::Material* m = r->current_material();
        if (m && m->color.a <= 0.001f) continue;
        app::DrawItem item = app::make_item(r->mesh, m, r->transform().world_matrix(), eye);
        if (!view.sees(item.centre, item.radius)) continue;
        item.detail = app::detail_for(r->mesh, item.model, item.dist, px_per_m);
        const std::pair<int, int> key{static_cast<int>(r->mesh), static_cast<int>(item.detail)};
        auto [it, fresh] = tris_of.try_emplace(key, 0);
        if (fresh) it->second = static_cast<long>(app::make_mesh(r->mesh, item.detail).indices.size() / 3);
        const engine::SceneObject* top = &r->scene_object();
        while (top->parent() && top->parent()->parent()) top = top->parent();
        std::string owner = top->name;
        while (!owner.empty() && (std::isdigit(static_cast<unsigned char>(owner.back())) || owner.back() == '_')) owner.pop_back();
        auto& k = out.by_kind[key];
        ++k.first;
        k.second += it->second;
        auto& o = out.by_owner[owner];
        ++o.first;
        o.second += it->second;
        out.triangles += it->second;
        ++out.things;
    }
    return out;
}

void BM_ThingsInView(benchmark::State& state) {
    Heaviest* found = heaviest_or_skip(state);
    if (!found) return;
    engine::World& w = found->runner->world();
    ThingsCount c = count_things(w);
    static bool told = false;
    if (!told) {
        told = true;
        std::fprintf(stderr, "things in view: %d, %ld triangles\n  kind        cut  each  things  triangles\n", c.things, c.triangles);
        for (const auto& [key, v] : c.by_kind) {
            const char* name = "?";
            for (const auto& [kind, n] : engine::enum_names(engine::MeshKind{}))
                if (static_cast<int>(kind) == key.first) name = n;
            std::fprintf(stderr, "  %-11s %3d %5ld %7d %10ld\n", name, key.second, v.second / v.first, v.first, v.second);
        }
        std::vector<std::pair<std::string, std::pair<int, long>>> owners(c.by_owner.begin(), c.by_owner.end());
        std::sort(owners.begin(), owners.end(), [](const auto& a, const auto& b) { return a.second.second > b.second.second; });
        std::fprintf(stderr, "  under             things  triangles\n");
        for (const auto& [name, v] : owners) std::fprintf(stderr, "  %-17s %6d %10ld\n", name.c_str(), v.first, v.second);
    }
    for (auto _ : state) benchmark::DoNotOptimize(count_things(w).triangles);
    state.counters["things"] = c.things;
    state.counters["tris"] = static_cast<double>(c.triangles);
}

}  // namespace

BENCHMARK(BM_GroundInView)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ThingsInView)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
