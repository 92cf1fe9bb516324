// The kept-algorithm overlap tests against Bullet's own one-off contactPairTest: the
// same answer (and the same compound children) at every pose of a sweep, including
// after a shape is replaced under the same pair.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/physics/ground_shape.h"
#include "engine/physics/overlap_tests.h"

#include <array>
#include <cmath>

using engine::GroundShape;
using engine::OverlapTests;

namespace {

struct OneOff final : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* first = nullptr;
    bool any = false;
    std::vector<int> children;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper*, int, int i1) override {
        if (cp.getDistance() >= 0) return 0;
        any = true;
        int other = w0->getCollisionObject() == first ? i1 : i0;
        if (std::find(children.begin(), children.end(), other) == children.end()) children.push_back(other);
        return 0;
    }
};

struct Bench {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;

    template <class S, class... A>
    S* shape(A&&... a) {
        auto s = std::make_unique<S>(std::forward<A>(a)...);
        S* p = s.get();
        shapes.push_back(std::move(s));
        return p;
    }
    std::vector<float> heights;
    std::vector<btVector3> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;

    // Bumpy ground: 9 x 9 samples 2 m apart, heights within 0.5 m of zero.
    GroundShape* ground() {
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c) heights.push_back(0.3f * std::sin(1.3f * c) + 0.2f * std::cos(0.9f * r));
        auto* g = shape<GroundShape>(9, 9, heights.data(), -0.5f, 0.5f);
        g->setLocalScaling(btVector3(2, 1, 2));
        return g;
    }
    // A road's deck with a kerb along each side, as a triangle tree.
    btBvhTriangleMeshShape* road() {
        const float xs[] = {-3, -2.5f, -2.5f, 2.5f, 2.5f, 3};
        const float ys[] = {0.15f, 0.15f, 0, 0, 0.15f, 0.15f};
        for (float z : {-8.0f, 8.0f})
            for (int i = 0; i < 6; ++i) vertices.emplace_back(xs[i], ys[i] + 0.02f * z, z);
        for (int i = 0; i < 5; ++i) indices.insert(indices.end(), {i, i + 6, i + 1, i + 1, i + 6, i + 7});
        btIndexedMesh m;
        m.m_numTriangles = int(indices.size() / 3);
        m.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
        m.m_triangleIndexStride = 3 * sizeof(int);
        m.m_numVertices = int(vertices.size());
        m.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
        m.m_vertexStride = sizeof(btVector3);
        m.m_indexType = PHY_INTEGER;
        m.m_vertexType = PHY_FLOAT;
        mesh = std::make_unique<btTriangleIndexVertexArray>();
        mesh->addIndexedMesh(m, PHY_INTEGER);
        return shape<btBvhTriangleMeshShape>(mesh.get(), true);
    }
    btCompoundShape* cart(bool with_sphere) {
        auto* c = shape<btCompoundShape>(false);
        c->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(-1, 0, 0)), shape<btBoxShape>(btVector3(0.4f, 0.4f, 0.4f)));
        c->addChildShape(btTransform(btQuaternion(btVector3(0, 1, 0), 0.5f), btVector3(1, 0, 0)), shape<btBoxShape>(btVector3(0.3f, 0.6f, 0.3f)));
        if (with_sphere) c->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.8f, 0)), shape<btSphereShape>(0.35f));
        return c;
    }
};

struct PairCase {
    const char* what;
    int trigger;  // 0 box, 1 sphere, 2 capsule, 3 flat marker
    int other;    // 0 box, 1 sphere, 2 compound, 3 ground box, 4 height field, 5 road mesh, 6 height field not turned
    btVector3 start, step;  // the trigger's path, 160 steps
};

TEST(OverlapTests, SameAnswerAsAOneOffContactTestAlongASweep) {
    const btVector3 across(-4, 0.1f, 0.05f), along_x(0.05f, 0, 0);
    const PairCase cases[] = {
        {"box / box", 0, 0, across, along_x},
        {"box / sphere", 0, 1, across, along_x},
        {"box / compound", 0, 2, across, along_x},
        {"sphere / box", 1, 0, across, along_x},
        {"sphere / compound", 1, 2, across, along_x},
        {"capsule / compound", 2, 2, across, along_x},
        {"capsule / sphere", 2, 1, across, along_x},
        // A wheel marker sinking through the ground's top face, and sliding off its edge.
        {"marker down into the ground", 3, 3, btVector3(3, 0.6f, -2), btVector3(0, -0.005f, 0.01f)},
        {"marker off the ground's edge", 3, 3, btVector3(9.2f, -0.02f, 1), btVector3(0.02f, 0, 0)},
        // Ground and roads are triangles with no inside: a box wholly under them is apart.
        {"marker over bumpy ground", 3, 4, btVector3(-6, 0.05f, -5), btVector3(0.08f, 0, 0.06f)},
        {"box down through bumpy ground", 0, 4, btVector3(1, 1.2f, 1), btVector3(0.003f, -0.016f, 0.002f)},
        {"sphere down through bumpy ground", 1, 4, btVector3(-1, 1.2f, 2), btVector3(0.003f, -0.016f, 0.002f)},
        {"marker over bumpy ground laid square", 3, 6, btVector3(-6, 0.05f, -5), btVector3(0.08f, 0, 0.06f)},
        {"box down through bumpy ground laid square", 0, 6, btVector3(1, 1.2f, 1), btVector3(0.003f, -0.016f, 0.002f)},
        {"marker across a road and its kerbs", 3, 5, btVector3(-4, 0.1f, -1), btVector3(0.05f, 0, 0.01f)},
        {"box down through a road", 0, 5, btVector3(0.5f, 1.2f, 0), btVector3(0.001f, -0.016f, 0)},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        btCollisionShape* ts = c.trigger == 0   ? static_cast<btCollisionShape*>(b.shape<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)))
                               : c.trigger == 1 ? static_cast<btCollisionShape*>(b.shape<btSphereShape>(0.5f))
                               : c.trigger == 2 ? static_cast<btCollisionShape*>(b.shape<btCapsuleShape>(0.3f, 1.0f))
                                                : static_cast<btCollisionShape*>(b.shape<btBoxShape>(btVector3(0.25f, 0.1f, 0.25f)));
        btCollisionShape* os = c.other == 0   ? static_cast<btCollisionShape*>(b.shape<btBoxShape>(btVector3(0.7f, 0.2f, 0.7f)))
                               : c.other == 1 ? static_cast<btCollisionShape*>(b.shape<btSphereShape>(0.6f))
                               : c.other == 2 ? static_cast<btCollisionShape*>(b.cart(false))
                               : c.other == 3 ? static_cast<btCollisionShape*>(b.shape<btBoxShape>(btVector3(10, 0.5f, 10)))
                               : c.other == 4 || c.other == 6 ? static_cast<btCollisionShape*>(b.ground())
                                              : static_cast<btCollisionShape*>(b.road());
        btCollisionObject trigger, other;
        trigger.setCollisionShape(ts);
        trigger.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        other.setCollisionShape(os);
        b.world.addCollisionObject(&trigger);
        b.world.addCollisionObject(&other);
        OverlapTests tests(b.config);
        OverlapTests::Side ta{&trigger, 1, 0}, ob{&other, 2, 0};
        int overlapping = 0, apart = 0;
        std::vector<int> children;
        if (c.other == 3) other.setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(0, -0.5f, 0)));
        if (c.other == 4 || c.other == 5) other.setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(0.4f, 0, 0.3f)));
        if (c.other == 6) other.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(2.6f, 0.1f, -1.8f)));
        for (int i = 0; i <= 160; ++i) {
            btVector3 at = c.start + c.step * btScalar(i);
            float x = at.x();
            trigger.setWorldTransform(btTransform(btQuaternion(btVector3(0.2f, 1, 1).normalized(), 0.01f * i), at));
            if (i == 80 && c.other == 2) {
                // The body's parts change: a new compound with a third child, same object.
                other.setCollisionShape(b.cart(true));
                ob.build += 1;
            }
            OneOff expect;
            expect.first = &trigger;
            b.world.contactPairTest(&trigger, &other, expect);
            std::sort(expect.children.begin(), expect.children.end());
            OverlapTests::Result got;
            got.b_children = &children;
            tests.test(ta, ob, b.world.getDispatchInfo(), got);
            tests.end_step();
            ASSERT_EQ(got.any, expect.any) << "x " << x;
            if (c.other == 2) {
                EXPECT_EQ(children, expect.children) << "x " << x;
            }
            (expect.any ? overlapping : apart) += 1;
        }
        // The sweep crosses the shapes: both answers occur.
        EXPECT_GT(overlapping, 5);
        EXPECT_GT(apart, 5);
        // A box against ground or a road is mostly answered from the triangles' faces.
        if (c.trigger != 1 && c.other >= 4) {
            EXPECT_GT(tests.quick_answers(), 80u);
        }
        // At most the one pair's algorithm is kept (two boxes plainly apart need none),
        // and it is let go once the pair is no longer tested.
        EXPECT_LE(tests.cached(), 1u);
        tests.end_step();
        EXPECT_EQ(tests.cached(), 0u);
        b.world.removeCollisionObject(&trigger);
        b.world.removeCollisionObject(&other);
    }
}

using Triangle = std::array<float, 9>;

struct Collect final : btTriangleCallback {
    std::vector<Triangle> seen;
    void processTriangle(btVector3* t, int, int) override { add(t); }
    void add(const btVector3* t) {
        Triangle out;
        for (int v = 0; v < 3; ++v)
            for (int i = 0; i < 3; ++i) out[size_t(3 * v + i)] = t[v][i];
        seen.push_back(out);
    }
    // Those whose bounds meet the box, sorted.
    std::vector<Triangle> meeting(const btVector3& lo, const btVector3& hi) const {
        std::vector<Triangle> out;
        for (const Triangle& t : seen) {
            bool meets = true;
            for (int i = 0; i < 3; ++i) {
                const float a = std::min({t[size_t(i)], t[size_t(3 + i)], t[size_t(6 + i)]});
                const float b = std::max({t[size_t(i)], t[size_t(3 + i)], t[size_t(6 + i)]});
                meets = meets && !(a > hi[i] || b < lo[i]);
            }
            if (meets) out.push_back(t);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The ground's own walk gives Bullet's triangles, vertex for vertex and bit for bit, for
// every box that meets them: inside the field, over its edges and corners, above and
// below it, thin and wide; and none that Bullet's walk would not give.
TEST(GroundShape, WalkGivesBulletsTrianglesUnderABox) {
    Bench b;
    GroundShape& g = *b.ground();
    int compared = 0;
    for (float x = -10.5f; x <= 10.5f; x += 0.7f)
        for (float z = -10.5f; z <= 10.5f; z += 1.1f)
            for (const btVector3 half : {btVector3(0.1f, 0.05f, 0.1f), btVector3(1.3f, 0.3f, 0.4f), btVector3(3, 2, 3)})
                for (float y : {-0.9f, -0.2f, 0.0f, 0.3f, 0.9f}) {
                    const btVector3 lo = btVector3(x, y, z) - half, hi = btVector3(x, y, z) + half;
                    Collect bullet, ours;
                    g.processAllTriangles(&bullet, lo, hi);
                    ASSERT_TRUE(g.for_each_triangle(lo, hi, [&](const btVector3* t) {
                        ours.add(t);
                        return true;
                    }));
                    const auto expect = bullet.meeting(lo, hi);
                    ASSERT_EQ(ours.meeting(lo, hi), expect) << "box at " << x << ", " << y << ", " << z;
                    for (const Triangle& t : ours.seen)
                        ASSERT_NE(std::find(bullet.seen.begin(), bullet.seen.end(), t), bullet.seen.end());
                    compared += !expect.empty();
                }
    EXPECT_GT(compared, 500);
    // A walk asked to stop stops; a box that is not a number is not walked.
    int visits = 0;
    g.for_each_triangle(btVector3(-8, -1, -8), btVector3(8, 1, 8), [&](const btVector3*) { return ++visits < 3; });
    EXPECT_EQ(visits, 3);
    const float nan = std::nanf("");
    EXPECT_FALSE(g.for_each_triangle(btVector3(nan, 0, 0), btVector3(1, 1, 1), [](const btVector3*) { return true; }));
}

}  // namespace
