#pragma once
// A coarse search of where a vehicle can drive on a grid of blocked cells, for the
// validator's reach check: either plain four-way steps between free cells, or poses
// (x, z, one of 16 headings) joined by moves a vehicle makes, a metre straight or an
// arc of 22.5 degrees at its turning circle, forward and in reverse. A pose is free when
// its middle and two points toward its ends lie on free cells (the blocked cells are
// the obstacles widened by about half a vehicle) and the corners of its body stand on
// no solid: a little short of the real body, so that a fault is a way that no vehicle of
// that size and turning circle can drive.

#include <functional>
#include <optional>
#include <vector>

#include "engine/core/math.h"

namespace tools {

struct CellGrid {
    engine::Vec2 lo{0};
    float cell = 0.5f;
    int w = 0, h = 0;
    /// Widened obstacles and ground that cannot be driven on.
    std::vector<uint8_t> blocked;
    /// The obstacles themselves, not widened (empty: none).
    std::vector<uint8_t> solid;
    int index(engine::Vec2 p) const;
    engine::Vec2 centre(int i) const;
    bool free_at(engine::Vec2 p) const {
        int k = index(p);
        return k >= 0 && !blocked[size_t(k)];
    }
    bool clear_at(engine::Vec2 p) const {
        int k = index(p);
        return k >= 0 && (solid.empty() || !solid[size_t(k)]);
    }
};

struct DrivePose {
    engine::Vec2 at{0};
    int heading = 0;  // 0..15, steps of 22.5 degrees; 0 faces +z, 4 faces +x
    engine::Vec2 forward() const;
};

struct DriveShape {
    /// Origin to the sampled end points, metres (half the length less the widening).
    float reach = 2.4f;
    /// Turning radius at full lock, metres.
    float turn_radius = 6.0f;
    /// Half the body's width and length, metres (its corners must stand clear).
    float half_width = 1.05f, half_length = 3.3f;
};

/// The first pose reached from any of `from` that `goal` accepts, or nothing.
std::optional<DrivePose> search_turning(const CellGrid& grid, const std::vector<DrivePose>& from, const DriveShape& shape,
                                        const std::function<bool(const DrivePose&)>& goal, int max_poses = 600000);

/// Whether a free cell within `near` metres of `to` is reached from `from` by four-way
/// steps over free cells.
bool search_cells(const CellGrid& grid, engine::Vec2 from, engine::Vec2 to, float near);

}  // namespace tools
