#pragma once
// Overlap tests of trigger pairs with the collision algorithm of each pair kept from one
// step to the next. A test gives what btCollisionWorld::contactPairTest gives (the
// closest-point algorithms report points without keeping any), without building and
// freeing the algorithm, its manifolds and a compound's child algorithms each time.
// Two boxes plainly apart or plainly inside each other (a zone far off), and a box
// plainly clear of the ground's or a road's triangles or plainly cut by one (a wheel
// marker in the ground), are answered by their faces alone; near touching, the
// algorithm decides.
//
// The algorithms live in a dispatcher of their own, so their manifolds never join the
// dynamics world's list (whose order the solver follows).

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

class OverlapTests {
public:
    /// Who a collision object is, for the cache: a never-reused id, and a build count
    /// bumped whenever its object or shape is replaced.
    struct Side {
        btCollisionObject* object = nullptr;
        uint32_t id = 0;
        uint32_t build = 0;
    };
    struct Result {
        bool any = false;
        /// Compound children of `b` that `a` overlaps, ascending (when asked for).
        std::vector<int>* b_children = nullptr;
    };

    explicit OverlapTests(btCollisionConfiguration& config) : dispatcher_(&config) {}
    ~OverlapTests() { clear(); }
    OverlapTests(const OverlapTests&) = delete;
    OverlapTests& operator=(const OverlapTests&) = delete;

    /// Whether `a` and `b` interpenetrate at their current poses.
    void test(const Side& a, const Side& b, const btDispatcherInfo& info, Result& out);
    /// Frees the algorithms of pairs not tested since the last call.
    void end_step();
    void clear();
    size_t cached() const { return pairs_.size(); }
    /// Tests answered from the shapes' faces alone, without the algorithm.
    uint64_t quick_answers() const { return quick_; }

private:
    struct Cached {
        btCollisionAlgorithm* algorithm = nullptr;
        uint32_t build_a = 0, build_b = 0;
        bool used = false;
    };
    void free(Cached& c);

    btCollisionDispatcher dispatcher_;
    std::unordered_map<uint64_t, Cached> pairs_;
    uint64_t quick_ = 0;
};

}  // namespace engine
