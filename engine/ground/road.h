#pragma once
// A road laid along a spline: a Catmull-Rom curve through `points` (the object's frame),
// cut into pieces about `step` metres long. The deck is `width` wide and level across
// (no camber): both edges sit at the curve's height, so a ramp is a rise in the points
// and a bridge is a deck held over a dip with `thickness` and rails.
//   kerbs     raised strips just outside the deck edges, over the given stretches
//   barriers  rails outside the kerb line, over the given stretches
// A stretch is a side (-1 left, +1 right, looking along the road) and a distance range
// along the road in metres, so junctions and bay mouths are gaps between stretches.
// Kerbs and barriers are always solid; the deck is solid when `solid` (a flat road on a
// flat ground needs no collider of its own). Geometry is the same triangles for the
// collider and for the drawn mesh (road_geometry).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/media/media.h"
#include "engine/physics/collider.h"

namespace engine {

struct RoadStretch {
    int side = 1;
    float from = 0;
    float to = 1e9f;
    static void describe_fields(RecordFields<RoadStretch>& f) {
        f("side", &RoadStretch::side);
        f("from", &RoadStretch::from);
        f("to", &RoadStretch::to);
    }
};

class RoadSpline final : public Collider {
public:
    std::vector<Vec3> points;
    float width = 8.0f;
    float step = 2.0f;
    bool solid = true;
    /// Depth of the deck slab under its surface (0: a surface only).
    float thickness = 0.0f;
    std::vector<RoadStretch> kerbs;
    float kerb_width = 0.35f;
    float kerb_height = 0.18f;
    std::vector<RoadStretch> barriers;
    float barrier_height = 0.9f;
    /// Metres of road one repeat of the deck texture covers.
    float texture_length = 8.0f;
    MaterialRef material;
    MaterialRef kerb_material;
    MaterialRef barrier_material;

    static void describe(Schema<RoadSpline>& s);

    /// Why the road cannot be built ("" when it can).
    std::string fault() const;

    uint32_t revision() const { return revision_; }
    void changed() {
        ++revision_;
        fields_written();
    }

private:
    uint32_t revision_ = 0;
};

/// Triangles of one part of a road, in the road object's frame; each vertex has its
/// normal and texture coordinate. Counter-clockwise seen from outside.
struct RoadPart {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;
    bool empty() const { return indices.empty(); }
};

struct RoadGeometry {
    RoadPart deck, kerbs, barriers;
    /// Along-road samples of the centre line (object frame) and the distance to each.
    std::vector<Vec3> centre;
    std::vector<float> distance;
    float length() const { return distance.empty() ? 0.0f : distance.back(); }
};

/// The road's centre line and its parts; empty when `fault()` is not "".
RoadGeometry road_geometry(const RoadSpline& road);

/// The point on a Catmull-Rom curve through `points` at parameter t in [0, n-1].
Vec3 catmull_rom(const std::vector<Vec3>& points, float t);

}  // namespace engine
