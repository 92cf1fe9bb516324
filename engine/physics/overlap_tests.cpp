#include "engine/physics/overlap_tests.h"

#include <algorithm>
#include <cmath>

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

}  // namespace

void OverlapTests::test(const Side& a, const Side& b, const btDispatcherInfo& info, Result& out) {
    if (a.object->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE &&
        b.object->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        if (out.b_children) out.b_children->clear();
        BoxVerdict v = box_verdict(*a.object, *b.object);
        if (v != BoxVerdict::Unsure) {
            out.any = v == BoxVerdict::Overlap;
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
