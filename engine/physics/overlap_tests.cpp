#include "engine/physics/overlap_tests.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/ground_shape.h"

namespace engine {

namespace {

// Points as the algorithms find them; nothing is kept in the manifold, so an algorithm
// answers each test afresh.
class OverlapResult final : public btManifoldResult {
public:
    OverlapResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, OverlapTests::Result& out)
        : btManifoldResult(a, b), out_(out) {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
        if (depth >= 0) return;
        out_.any = true;
        // A compound on the second side names its child here.
        if (out_.b_children && std::find(out_.b_children->begin(), out_.b_children->end(), m_index1) == out_.b_children->end())
            out_.b_children->push_back(m_index1);
    }

private:
    OverlapTests::Result& out_;
};

// Two boxes, where the answer is plain without running the general algorithm: well
// apart along one of their face normals, or sharing a point well inside both. Bullet
// rounds a box's edges by its collision margin, so "inside" uses each box shrunk to the
// largest box its rounded shape surely holds, less a few millimetres; anything closer
// to touching is left to the algorithm, so the answer never differs from it.
enum class BoxVerdict { Apart, Overlap, Unsure };

struct Box {
    btVector3 centre;
    btMatrix3x3 axes;  // columns: the box's axes in world space
    btVector3 half;
    btScalar margin;
    static Box of(const btCollisionObject& o) {
        const auto& shape = static_cast<const btBoxShape&>(*o.getCollisionShape());
        const btTransform& t = o.getWorldTransform();
        return {t.getOrigin(), t.getBasis(), shape.getHalfExtentsWithMargin(), shape.getMargin()};
    }
    // Half the box's extent along unit direction `u`.
    double reach(const btVector3& u) const {
        double r = 0;
        for (int i = 0; i < 3; ++i) r += double(half[i]) * std::abs(double(u.dot(axes.getColumn(i))));
        return r;
    }
    // The point of the shrunk box nearest `p`, and whether `p` lies inside it.
    btVector3 clamp(const btVector3& p, const btVector3& shrunk) const {
        btVector3 local = axes.transpose() * (p - centre);
        for (int i = 0; i < 3; ++i) local[i] = std::clamp(local[i], -shrunk[i], shrunk[i]);
        return centre + axes * local;
    }
    bool holds(const btVector3& p, const btVector3& shrunk) const {
        btVector3 local = axes.transpose() * (p - centre);
        for (int i = 0; i < 3; ++i)
            if (!(std::abs(local[i]) < shrunk[i])) return false;
        return true;
    }
};

constexpr double kSureApart = 0.01;         // metres between the boxes along a face normal
constexpr btScalar kSureInside = 0.005f;    // metres inside both rounded shapes
constexpr btScalar kRoundedCore = 0.4227f;  // 1 - 1/sqrt(3): a margin's sphere holds a cube this much smaller

BoxVerdict box_verdict(const btCollisionObject& oa, const btCollisionObject& ob) {
    const Box a = Box::of(oa), b = Box::of(ob);
    const btVector3 d = b.centre - a.centre;
    for (const Box* owner : {&a, &b})
        for (int i = 0; i < 3; ++i) {
            const btVector3 u = owner->axes.getColumn(i);
            if (std::abs(double(u.dot(d))) - a.reach(u) - b.reach(u) > kSureApart) return BoxVerdict::Apart;
        }
    const btVector3 sa = a.half - btVector3(1, 1, 1) * (kRoundedCore * a.margin + kSureInside);
    const btVector3 sb = b.half - btVector3(1, 1, 1) * (kRoundedCore * b.margin + kSureInside);
    if (sa[sa.minAxis()] <= 0 || sb[sb.minAxis()] <= 0) return BoxVerdict::Unsure;
    if (a.holds(b.clamp(a.centre, sb), sa) || b.holds(a.clamp(b.centre, sa), sb)) return BoxVerdict::Overlap;
    return BoxVerdict::Unsure;
}

// The point of triangle (a, b, c) nearest the origin.
btVector3 nearest_to_origin(const btVector3& a, const btVector3& b, const btVector3& c) {
    const btVector3 ab = b - a, ac = c - a, ap = -a;
    const btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const btVector3 bp = -b;
    const btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const btScalar vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const btVector3 cp = -c;
    const btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const btScalar vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const btScalar va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const btScalar denom = 1 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// A box against the ground or a road: triangles without an inside, looked at one by one
// in the box's own frame. A triangle is plainly apart when one of the box's face normals
// or its own normal separates them by more than kSureApart (plus the triangles' margin);
// it plainly overlaps when its point nearest the box's centre lies inside the box's
// rounded core, shrunk as for two boxes. Every triangle apart: apart; one overlapping:
// overlap; anything else goes to the algorithm.
class TriangleVerdicts final : public btTriangleCallback {
public:
    /// `box` and `concave`: the two shapes' world poses; the one into the other is
    /// worked out at the first triangle that needs it.
    TriangleVerdicts(const btTransform& box, const btTransform& concave, const btVector3& half, const btVector3& core,
                     btScalar apart)
        : box_(box), concave_(concave), half_(half), core_(core), apart_(apart) {}

    void processTriangle(btVector3* triangle, int, int) override {
        if (verdict_ != BoxVerdict::Overlap) look(triangle);
    }
    /// One triangle (concave shape's frame); false once the answer is overlap.
    bool look(const btVector3* triangle) {
        if (!posed_) {
            to_box_ = box_.inverseTimes(concave_);
            posed_ = true;
        }
        const btVector3 v[3] = {to_box_ * triangle[0], to_box_ * triangle[1], to_box_ * triangle[2]};
        for (int i = 0; i < 3; ++i) {
            const btScalar lo = std::min({v[0][i], v[1][i], v[2][i]}), hi = std::max({v[0][i], v[1][i], v[2][i]});
            if (lo > half_[i] + apart_ || hi < -half_[i] - apart_) return true;
        }
        btVector3 n = (v[1] - v[0]).cross(v[2] - v[0]);
        const btScalar len = n.length();
        if (len > btScalar(1e-9)) {
            n /= len;
            const btScalar reach = std::abs(n.x()) * half_.x() + std::abs(n.y()) * half_.y() + std::abs(n.z()) * half_.z();
            if (std::abs(n.dot(v[0])) > reach + apart_) return true;
        }
        const btVector3 p = nearest_to_origin(v[0], v[1], v[2]);
        if (std::abs(p.x()) < core_.x() && std::abs(p.y()) < core_.y() && std::abs(p.z()) < core_.z()) {
            verdict_ = BoxVerdict::Overlap;
            return false;
        }
        verdict_ = BoxVerdict::Unsure;
        return true;
    }
    BoxVerdict verdict() const { return verdict_; }

private:
    const btTransform& box_;
    const btTransform& concave_;
    btTransform to_box_;
    bool posed_ = false;
    btVector3 half_, core_;
    btScalar apart_;
    BoxVerdict verdict_ = BoxVerdict::Apart;
};

BoxVerdict box_concave_verdict(const btCollisionObject& box_object, const btCollisionObject& concave_object) {
    const Box box = Box::of(box_object);
    const btVector3 core = box.half - btVector3(1, 1, 1) * (kRoundedCore * box.margin + kSureInside);
    if (core[core.minAxis()] <= 0) return BoxVerdict::Unsure;
    const auto& concave = static_cast<const btConcaveShape&>(*concave_object.getCollisionShape());
    const btScalar apart = btScalar(kSureApart) + concave.getMargin();
    // The box's bounds in the concave shape's frame, widened by the distance that
    // counts as apart: triangles beyond them are apart along one of that frame's axes.
    // Ground is seldom turned: then the bounds are the box's world bounds, moved.
    const btTransform& box_pose = box_object.getWorldTransform();
    const btTransform& concave_pose = concave_object.getWorldTransform();
    btVector3 lo, hi;
    if (concave_pose.getBasis() == btMatrix3x3::getIdentity()) {
        const btMatrix3x3& r = box_pose.getBasis();
        const btVector3 reach(r[0].absolute().dot(box.half), r[1].absolute().dot(box.half), r[2].absolute().dot(box.half));
        lo = box.centre - reach - concave_pose.getOrigin();
        hi = box.centre + reach - concave_pose.getOrigin();
    } else {
        box_object.getCollisionShape()->getAabb(concave_pose.inverseTimes(box_pose), lo, hi);
    }
    lo -= btVector3(apart, apart, apart);
    hi += btVector3(apart, apart, apart);
    TriangleVerdicts verdicts(box_pose, concave_pose, box.half, core, apart);
    if (const GroundShape* ground = GroundShape::of(concave)) {
        if (!ground->for_each_triangle(lo, hi, [&](const btVector3* t) { return verdicts.look(t); })) return BoxVerdict::Unsure;
    } else {
        concave.processAllTriangles(&verdicts, lo, hi);
    }
    return verdicts.verdict();
}

bool is_concave(const btCollisionObject& o) {
    const int type = o.getCollisionShape()->getShapeType();
    return type == TERRAIN_SHAPE_PROXYTYPE || type == TRIANGLE_MESH_SHAPE_PROXYTYPE;
}

}  // namespace

void OverlapTests::test(const Side& a, const Side& b, const btDispatcherInfo& info, Result& out) {
    if (a.object->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE &&
        b.object->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        if (out.b_children) out.b_children->clear();
        BoxVerdict v = box_verdict(*a.object, *b.object);
        if (v != BoxVerdict::Unsure) {
            out.any = v == BoxVerdict::Overlap;
            ++quick_;
            return;
        }
    }
    if (a.object->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE && is_concave(*b.object)) {
        if (out.b_children) out.b_children->clear();
        BoxVerdict v = box_concave_verdict(*a.object, *b.object);
        if (v != BoxVerdict::Unsure) {
            out.any = v == BoxVerdict::Overlap;
            ++quick_;
            return;
        }
    }
    btCollisionObjectWrapper wa(nullptr, a.object->getCollisionShape(), a.object, a.object->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper wb(nullptr, b.object->getCollisionShape(), b.object, b.object->getWorldTransform(), -1, -1);
    Cached& c = pairs_[(uint64_t(a.id) << 32) | b.id];
    if (c.algorithm && (c.build_a != a.build || c.build_b != b.build)) free(c);
    if (!c.algorithm) {
        c.algorithm = dispatcher_.findAlgorithm(&wa, &wb, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
        c.build_a = a.build;
        c.build_b = b.build;
    }
    c.used = true;
    if (out.b_children) out.b_children->clear();
    if (!c.algorithm) return;
    OverlapResult result(&wa, &wb, out);
    c.algorithm->processCollision(&wa, &wb, info, &result);
    if (out.b_children) std::sort(out.b_children->begin(), out.b_children->end());
}

void OverlapTests::end_step() {
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->second.used) {
            it->second.used = false;
            ++it;
        } else {
            free(it->second);
            it = pairs_.erase(it);
        }
    }
}

void OverlapTests::clear() {
    for (auto& [key, c] : pairs_) free(c);
    pairs_.clear();
}

void OverlapTests::free(Cached& c) {
    if (!c.algorithm) return;
    c.algorithm->~btCollisionAlgorithm();
    dispatcher_.freeCollisionAlgorithm(c.algorithm);
    c.algorithm = nullptr;
}

}  // namespace engine
