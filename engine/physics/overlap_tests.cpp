#include "engine/physics/overlap_tests.h"

#include <algorithm>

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

}  // namespace

void OverlapTests::test(const Side& a, const Side& b, const btDispatcherInfo& info, Result& out) {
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
