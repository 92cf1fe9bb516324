#pragma once
// Drawable pieces of the height-field ground and the spline roads, built from the same
// samples and triangles their colliders use (engine/ground). Coordinates are in the
// component's object frame. The ground is cut into square tiles so that tiles out of
// view are culled; each tile gives one piece per material (gentle and steep ground).

#include <array>
#include <functional>
#include <vector>

#include "app/meshes.h"
#include "engine/ground/road.h"
#include "engine/ground/terrain.h"

namespace app {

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
};

/// Cells along each side of a ground tile.
inline constexpr int kTerrainTileCells = 32;

std::vector<GroundPiece> terrain_pieces(const engine::Terrain& t);
std::vector<GroundPiece> road_pieces(const engine::RoadSpline& r);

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
