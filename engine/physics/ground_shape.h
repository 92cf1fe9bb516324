#pragma once
// The ground's height field as Bullet collides with it, and a walk over the triangles of
// the cells under a box that reads the samples in place. Bullet's own walk builds every
// vertex through a virtual call and goes on to the last cell after the answer is known;
// a trigger test asks several times a step for the few cells under a wheel marker.

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

namespace engine {

/// A height field of float samples, y up, quads split as Bullet splits them by default.
class GroundShape final : public btHeightfieldTerrainShape {
public:
    /// `heights`: columns x rows samples, row after row; they must outlive the shape.
    GroundShape(int columns, int rows, const float* heights, btScalar lo, btScalar hi)
        : btHeightfieldTerrainShape(columns, rows, heights, lo, hi, 1, false), heights_(heights) {
        setUserIndex2(kTag);
    }

    /// `s` as a GroundShape, or null (another height field, or another shape).
    static const GroundShape* of(const btCollisionShape& s) {
        return s.getShapeType() == TERRAIN_SHAPE_PROXYTYPE && s.getUserIndex2() == kTag ? static_cast<const GroundShape*>(&s)
                                                                                        : nullptr;
    }

    /// The grid point (column x, row z) in the shape's frame, bit for bit as Bullet's
    /// getVertex gives it.
    btVector3 point(int x, int z) const {
        btVector3 v(-m_width / btScalar(2.0) + btScalar(x), heights_[z * m_heightStickWidth + x] - m_localOrigin.getY(),
                    -m_length / btScalar(2.0) + btScalar(z));
        return v * m_localScaling;
    }

    /// Calls `f(const btVector3* triangle)` for every triangle of the cells that meet the
    /// box [lo, hi] (shape frame) whose height range meets the box's, the triangles as
    /// Bullet's processAllTriangles makes them; stops when `f` returns false. Returns
    /// false, visiting nothing, when the box is not a number.
    template <class F>
    bool for_each_triangle(const btVector3& lo, const btVector3& hi, F&& f) const {
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(lo[i]) || !std::isfinite(hi[i])) return false;
        int x0, x1, z0, z1;
        if (!cells(lo.x(), hi.x(), m_localScaling.x(), m_width, m_heightStickWidth, x0, x1) ||
            !cells(lo.z(), hi.z(), m_localScaling.z(), m_length, m_heightStickLength, z0, z1))
            return true;
        btVector3 t[3];
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                const float* row = heights_ + z * m_heightStickWidth + x;
                const btScalar sy = m_localScaling.y(), oy = m_localOrigin.getY();
                const btScalar h00 = (row[0] - oy) * sy, h10 = (row[1] - oy) * sy;
                const btScalar h01 = (row[m_heightStickWidth] - oy) * sy, h11 = (row[m_heightStickWidth + 1] - oy) * sy;
                // Both triangles of the cell lie within its corners' heights.
                if (std::min({h00, h10, h01, h11}) > hi.y() || std::max({h00, h10, h01, h11}) < lo.y()) continue;
                t[0] = point(x, z), t[1] = point(x, z + 1), t[2] = point(x + 1, z);
                if (meets(t, lo.y(), hi.y()) && !f(t)) return true;
                t[0] = point(x + 1, z), t[1] = point(x, z + 1), t[2] = point(x + 1, z + 1);
                if (meets(t, lo.y(), hi.y()) && !f(t)) return true;
            }
        return true;
    }

private:
    static constexpr int kTag = 0x46480003;  // user index 2 of our height fields
    const float* heights_;

    // The cells [first, last] along one axis that [lo, hi] meets; false when none.
    static bool cells(btScalar lo, btScalar hi, btScalar scale, btScalar extent, int samples, int& first, int& last) {
        if (!(scale > 0) || samples < 2) return false;
        const double a = double(lo) / scale + extent / 2, b = double(hi) / scale + extent / 2;
        if (b < 0 || a > samples - 1) return false;
        first = std::clamp(int(std::floor(a)), 0, samples - 2);
        last = std::clamp(int(std::floor(b)), 0, samples - 2);
        return true;
    }
    static bool meets(const btVector3* t, btScalar lo, btScalar hi) {
        return !(std::min({t[0].y(), t[1].y(), t[2].y()}) > hi || std::max({t[0].y(), t[1].y(), t[2].y()}) < lo);
    }
};

}  // namespace engine
