/*
 * Finds where a vehicle can go on a CellGrid in two ways, each a breadth-first search over a
 * first-in, first-out queue. search_turning expands poses by short drives and turns, testing the
 * body against the grid along each move, and hands each pose it takes from the queue to the
 * caller's goal. search_cells ignores the body and heading and floods from one free cell to its
 * four neighbours. Both mark a place as seen when it is queued, not when it is taken out, so
 * nothing is queued twice.
 */
#include "tools/turning_search.h"

#include <cmath>
#include <deque>
#include <unordered_set>

namespace tools {

namespace {

constexpr int kHeadings = 16;
constexpr float kStraight = 1.0f;
constexpr float kPi = 3.14159265f;

float heading_radians(float h) { return h * (2 * kPi / kHeadings); }

}  // namespace

int CellGrid::index(engine::Vec2 p) const {
    int x = int(std::floor((p.x - lo.x) / cell)), z = int(std::floor((p.y - lo.y) / cell));
    // The floor above matters here: a plain cast would turn -0.2 into 0 and count a point just off
    // the low edge as inside.
    if (x < 0 || z < 0 || x >= w || z >= h) return -1;
    return z * w + x;
}

// With cell 0.5 and w 10, index 23 is column 3, row 2, so its centre is lo + (1.75, 1.25).
engine::Vec2 CellGrid::centre(int i) const { return lo + engine::Vec2(float(i % w) + 0.5f, float(i / w) + 0.5f) * cell; }

engine::Vec2 DrivePose::forward() const {
    float a = heading_radians(float(heading));
    return {std::sin(a), std::cos(a)};
}

std::optional<DrivePose> search_turning(const CellGrid& grid, const std::vector<DrivePose>& from, const DriveShape& shape,
                                        const std::function<bool(const DrivePose&)>& goal, int max_poses) {
    auto pose_free = [&](engine::Vec2 at, float heading) {
        engine::Vec2 f(std::sin(heading_radians(heading)), std::cos(heading_radians(heading))), r(f.y, -f.x);
        if (!grid.free_at(at) || !grid.free_at(at + f * shape.reach) || !grid.free_at(at - f * shape.reach)) return false;
        for (float a : {-1.0f, 1.0f})
            for (float b : {-1.0f, 1.0f})
                if (!grid.clear_at(at + f * (a * shape.half_length) + r * (b * shape.half_width))) return false;
        return true;
    };
    // Closed set on one-metre cells and the 16 headings.
    auto key = [&](const DrivePose& p) {
        // Only poses that passed pose_free are keyed, so both numbers are zero or more. The factor
        // 100000 keeps rows apart while the grid is under 100000 metres wide.
        long x = long(std::floor((p.at.x - grid.lo.x) / 1.0f)), z = long(std::floor((p.at.y - grid.lo.y) / 1.0f));
        return (z * 100000 + x) * kHeadings + p.heading;
    };
    std::unordered_set<long> seen;
    std::deque<DrivePose> open;
    for (const DrivePose& p : from)
        if (pose_free(p.at, float(p.heading)) && seen.insert(key(p)).second) open.push_back(p);
    const float arc = shape.turn_radius * (2 * kPi / kHeadings);
    // The limit counts poses queued, not poses tried, so an empty result can also mean that the
    // search stopped early.
    while (!open.empty() && int(seen.size()) < max_poses) {
        DrivePose p = open.front();
        open.pop_front();
        if (goal(p)) return p;
        for (int dir : {1, -1})
            for (int turn : {0, -1, 1}) {
                // Three sub-steps along the move, each checked.
                engine::Vec2 at = p.at;
                float heading = float(p.heading);
                const float length = turn == 0 ? kStraight : arc;
                bool free = true;
                for (int k = 0; k < 3 && free; ++k) {
                    // Each sub-step moves along the heading at its middle. From heading 4 with
                    // turn 1 these are about 4.17, 4.5 and 4.83, while the poses tested face 4.33,
                    // 4.67 and 5.
                    float mid = heading + float(turn) / 6.0f;
                    at += engine::Vec2(std::sin(heading_radians(mid)), std::cos(heading_radians(mid))) * (float(dir) * length / 3);
                    heading += float(turn) / 3.0f;
                    free = pose_free(at, heading);
                }
                if (!free) continue;
                // Adding kHeadings first keeps the remainder from going negative: 0 - 1 becomes
                // 15.
                DrivePose n{at, (p.heading + turn + kHeadings) % kHeadings};
                if (seen.insert(key(n)).second) open.push_back(n);
            }
    }
    return std::nullopt;
}

bool search_cells(const CellGrid& grid, engine::Vec2 from, engine::Vec2 to, float near) {
    std::vector<uint8_t> seen(grid.blocked.size(), 0);
    std::deque<int> open;
    // From the nearest free cell round the start.
    const int r = 4;
    // At most one cell is queued here. When none in the 9 by 9 block is free, the queue stays
    // empty and the answer is false.
    for (int dz = -r; dz <= r && open.empty(); ++dz)
        for (int dx = -r; dx <= r; ++dx) {
            int k = grid.index(from + engine::Vec2(float(dx), float(dz)) * grid.cell);
            if (k >= 0 && !grid.blocked[size_t(k)]) {
                seen[size_t(k)] = 1;
                open.push_back(k);
                break;
            }
        }
    while (!open.empty()) {
        int k = open.front();
        open.pop_front();
        if (glm::length(grid.centre(k) - to) <= near) return true;
        int x = k % grid.w, z = k / grid.w;
        const int nx[4] = {x - 1, x + 1, x, x}, nz[4] = {z, z, z - 1, z + 1};
        for (int n = 0; n < 4; ++n) {
            // Checked by column and row before the flat index is made, since column -1 would
            // otherwise land on the end of the row before.
            if (nx[n] < 0 || nz[n] < 0 || nx[n] >= grid.w || nz[n] >= grid.h) continue;
            int m = nz[n] * grid.w + nx[n];
            if (seen[size_t(m)] || grid.blocked[size_t(m)]) continue;
            seen[size_t(m)] = 1;
            open.push_back(m);
        }
    }
    return false;
}

}  // namespace tools
