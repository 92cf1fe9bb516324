#pragma once
// Drawable pieces of the height-field ground and the spline roads, built from the same
// samples and triangles their colliders use (engine/ground). Coordinates are in the
// component's object frame. The ground is cut into square tiles so that tiles out of
// view are culled; each tile gives one piece per material (gentle and steep ground).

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

}  // namespace app
