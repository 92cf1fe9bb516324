#pragma once
// Drawable pieces of the height-field ground and the spline roads, built from the same
// samples and triangles their colliders use (engine/ground). Coordinates are in the
// component's object frame. The ground is cut into square tiles so that tiles out of
// view are culled; each tile gives one piece per material (gentle and steep ground) with
// its blocks of cells culled apart. A road gives a piece per part, with its stretches
// along the road culled apart.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/meshes.h"
#include "engine/ground/road.h"
#include "engine/ground/terrain.h"

namespace app {

/// What a piece is part of: the ground, or a road's deck, kerbs or barriers.
enum class GroundKind : uint8_t { Ground, Deck, Kerbs, Barriers };

/// A part of a piece culled on its own: the piece's triangles from index `first`, `count`
/// indices, bounded by a sphere (object frame).
struct PieceBlock {
    uint32_t first = 0, count = 0;
    engine::Vec3 centre{0};
    float radius = 0;
};

struct GroundPiece {
    MeshData data;
    engine::MaterialRef material;
    engine::Vec3 centre{0};
    float radius = 0;
    /// False for pieces that throw no shadow worth drawing (flat decks, the hills).
    bool casts = true;
    /// Flat and wide (a road on the ground, a level tile): drawn after what stands on it.
    bool floor = false;
    float top = 0;  // highest point, object frame
    /// The ground tile it belongs to (an index into TerrainDetail::tiles), or -1, and
    /// the tile's cut it is part of (0: the fine one).
    int tile = -1;
    int cut = 0;
    GroundKind kind = GroundKind::Ground;
    /// Its blocks of cells (a ground tile's) or stretches (a road part's) in order,
    /// covering its indices; empty when it is drawn whole.
    std::vector<PieceBlock> blocks;
};

/// The pieces joined into one, each a block of it (their materials and flags are the
/// first's; the bounds are all of them).
GroundPiece join_blocks(std::vector<GroundPiece>&& parts);

/// Cells along each side of a ground tile.
inline constexpr int kTerrainTileCells = 32;
/// Cells along each side of a block of a tile, culled on its own bounds (the cut drawn
/// stays the tile's, so neighbours still meet edge to edge).
inline constexpr int kTerrainBlockCells = 8;
/// About how many metres of road each drawn stretch covers.
inline constexpr float kRoadStretchMetres = 24.0f;

std::vector<GroundPiece> terrain_pieces(const engine::Terrain& t);
/// A piece's bounding radius once `model` places it (grown by its largest scale).
float world_radius(float radius, const engine::Mat4& model);
std::vector<GroundPiece> road_pieces(const engine::RoadSpline& r);

/// A road part's quads (four vertices each, wound 0 1 2 and 0 2 3, as road_geometry lays
/// them) with every run of them along which the picture cannot change, one plane and
/// one normal, straight sides and texture coordinates linear over it, drawn as one
/// quad. A run ends where its neighbour turns, tilts or its texture breaks; the quads at
/// its ends keep their vertices, so the joins stay watertight.
engine::RoadPart merge_runs(const engine::RoadPart& part);

/// Triangles of `d` (of one block of it when `only`), and how many of them lie wholly
/// beyond one plane of the clip space `clip` takes them to (never drawn, though their
/// vertices are still shaded).
struct ClipCount {
    long triangles = 0, outside = 0;
};
ClipCount count_outside(const MeshData& d, const engine::Mat4& clip, const PieceBlock* only = nullptr);

/// The ground tiles again from every second sample where that moves no sample more than
/// a tolerance, for when they are far: the rim keeps every sample (the cells along it
/// fanned from their middle sample, as are those beside cells kept fine), so a coarse
/// tile meets a fine neighbour, or a coarser one, edge to edge.
inline constexpr float kGroundCutTolerances[] = {0.3f, 0.6f, 1.2f, 2.4f};  // metres
struct TileCut {
    /// Most it stands off the height field at any sample, metres.
    float error = 0;
};
struct TerrainTile {
    engine::Vec3 lo{0}, hi{0};  // the tile's box, object frame
    /// From finer to coarser, only those that save a good share on the one before
    /// (none on a level tile, whose blocks already draw it in few triangles).
    std::vector<TileCut> cuts;
};
struct TerrainDetail {
    std::vector<GroundPiece> fine;    // as terrain_pieces gives them, tile set
    std::vector<GroundPiece> coarse;  // every tile's cuts, `cut` set
    std::vector<TerrainTile> tiles;
};
TerrainDetail terrain_detail(const engine::Terrain& t);

/// Most a coarse tile may stand off the ground on screen, pixels.
inline constexpr float kGroundCoarseErrorPixels = 2.0f;
/// Whether what stands `error` metres off may be drawn from `dist` metres (to its
/// nearest point) when a metre one metre away spans px_per_m.
bool ground_coarse(float error, float dist, float px_per_m);
/// The cut to draw a tile with: 0 for its fine pieces, k for its cuts[k - 1]; the
/// coarsest whose error (times error_scale) passes ground_coarse.
int ground_cut(const TerrainTile& tile, float dist, float px_per_m, float error_scale = 1);
/// Each tile's cut seen from `eye` (world) with the ground at `model`: measured in the
/// ground's frame to the nearest point of the tile's box; under a scale the error grows
/// by the largest and the distance by the smallest.
std::vector<int> tile_cuts(const std::vector<TerrainTile>& tiles, const engine::Mat4& model, engine::Vec3 eye, float px_per_m);

/// A rectangle of cols x rows cells from sample (c, r) where the ground is level: one
/// height, no slope at any of its samples, one material. Drawn as one quad a cell in from
/// its rim with the rim's every sample fanned to it, so the cells beside it meet it edge
/// to edge (no sample of theirs in the middle of one of its edges).
struct FlatBlock {
    int c = 0, r = 0, cols = 0, rows = 0;
};
/// Fewest cells along each side of a level block drawn apart from its cells.
inline constexpr int kLevelBlockMin = 4;
/// Level blocks covering what they can of the cells [c0, c1) x [r0, r1), none
/// overlapping; `level_at(c, r, c_ref, r_ref)` tells whether sample (c, r) is level with
/// (c_ref, r_ref).
std::vector<FlatBlock> flat_blocks(int c0, int r0, int c1, int r1, const std::function<bool(int, int, int, int)>& level_at);
/// A level block's triangles as three samples (c, r) each, wound like the cells.
std::vector<std::array<int, 6>> level_block_triangles(const FlatBlock& b);

}  // namespace app
