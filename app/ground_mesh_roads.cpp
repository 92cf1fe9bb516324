// The roads' drawn pieces: each part cut in stretches along the road, each culled on its
// own, and the straight runs of each stretch drawn as one quad.

#include <algorithm>
#include <cmath>
#include <map>

#include "app/ground_mesh.h"
#include "app/ground_mesh_build.h"

namespace app {

using engine::Vec2;
using engine::Vec3;

namespace {

struct RoadCorner {
    Vec3 p, n;
    Vec2 uv;
};
using RoadQuad = std::array<RoadCorner, 4>;

// The part's quads, or none when its triangles are not laid as quads.
std::vector<RoadQuad> quads_of(const engine::RoadPart& part) {
    std::vector<RoadQuad> out;
    const size_t n = part.positions.size() / 4;
    if (part.positions.size() % 4 || part.indices.size() != n * 6) return {};
    for (size_t q = 0; q < n; ++q) {
        static constexpr uint32_t kWinding[6] = {0, 1, 2, 0, 2, 3};
        const uint32_t base = uint32_t(q * 4);
        for (size_t i = 0; i < 6; ++i)
            if (part.indices[q * 6 + i] != base + kWinding[i]) return {};
        RoadQuad quad;
        for (size_t i = 0; i < 4; ++i) quad[i] = {part.positions[base + i], part.normals[base + i], part.uvs[base + i]};
        out.push_back(quad);
    }
    return out;
}

void push_quad(engine::RoadPart& out, const std::array<const RoadCorner*, 4>& q, Vec3 n) {
    const uint32_t base = uint32_t(out.positions.size());
    for (const RoadCorner* c : q) {
        out.positions.push_back(c->p);
        out.normals.push_back(n);
        out.uvs.push_back(c->uv);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) out.indices.push_back(base + i);
}

// Within these the merged quad draws what the quads did: a millimetre, a ten-thousandth
// of a texture repeat, and normals a hundredth of a degree apart.
constexpr float kRunPosition = 1e-3f, kRunUv = 1e-4f, kRunNormal = 2e-4f;

// Whether the corners of a run, side a from a[0] to a.back() and side b the same, lie
// on the quad a[0], b[0], b.back(), a.back(): on its plane and its sides, with texture
// coordinates linear over it.
bool one_quad(const std::vector<const RoadCorner*>& a, const std::vector<const RoadCorner*>& b) {
    const RoadCorner &p = *a.front(), &q = *b.front(), &r = *b.back(), &s = *a.back();
    const Vec3 e1 = q.p - p.p, e2 = r.p - p.p;
    Vec3 n = glm::cross(e1, e2);
    const float area2 = glm::length(n);
    if (area2 < 1e-6f) return false;
    n /= area2;
    // Barycentric coordinates in the triangle p q r (which spans the quad's plane).
    const float d11 = glm::dot(e1, e1), d12 = glm::dot(e1, e2), d22 = glm::dot(e2, e2);
    const float den = d11 * d22 - d12 * d12;
    auto fits = [&](const RoadCorner& c) {
        const Vec3 w = c.p - p.p;
        if (std::abs(glm::dot(w, n)) > kRunPosition) return false;
        const float w1 = glm::dot(w, e1), w2 = glm::dot(w, e2);
        const float v = (d22 * w1 - d12 * w2) / den, u = (d11 * w2 - d12 * w1) / den;
        const Vec2 uv = p.uv + (q.uv - p.uv) * v + (r.uv - p.uv) * u;
        return glm::length(uv - c.uv) <= kRunUv;
    };
    auto on_side = [](const RoadCorner& c, Vec3 from, Vec3 to) {
        const Vec3 d = to - from;
        const float len2 = glm::dot(d, d);
        const float t = len2 > 0 ? glm::dot(c.p - from, d) / len2 : 0;
        return t >= -1e-4f && t <= 1 + 1e-4f && glm::length(from + d * t - c.p) <= kRunPosition;
    };
    for (const RoadCorner* c : a)
        if (!fits(*c) || !on_side(*c, p.p, s.p)) return false;
    for (const RoadCorner* c : b)
        if (!fits(*c) || !on_side(*c, q.p, r.p)) return false;
    return true;
}

// Corners, each with how many quads have it. A part's corners are copied from the
// vertices road_geometry laid, never worked out again, so where two parts meet they are
// the same numbers.
class Corners {
public:
    void add(Vec3 p) { ++count_[{p.x, p.y, p.z}]; }
    int count(Vec3 p) const {
        auto it = count_.find({p.x, p.y, p.z});
        return it == count_.end() ? 0 : it->second;
    }
    bool has(Vec3 p) const { return count(p) != 0; }

private:
    std::map<std::array<float, 3>, int> count_;
};

// merge_runs, with a run also ending where a corner in `keep` would be left out
// (another part's, meeting this one there).
engine::RoadPart merge_runs(const engine::RoadPart& part, const Corners& keep) {
    const std::vector<RoadQuad> quads = quads_of(part);
    if (quads.empty()) return part;
    // Quads meet along an edge when one has it one way and the other the other way
    // (both wind the same), with the same normal and the same texture coordinates.
    using Key = std::array<float, 6>;
    auto key = [](Vec3 a, Vec3 b) { return Key{a.x, a.y, a.z, b.x, b.y, b.z}; };
    std::map<Key, std::pair<int, int>> edges;  // (quad, edge); -1 when more than one has it
    for (size_t q = 0; q < quads.size(); ++q)
        for (int e = 0; e < 4; ++e) {
            auto [it, fresh] = edges.try_emplace(key(quads[q][size_t(e)].p, quads[q][size_t((e + 1) % 4)].p), int(q), e);
            if (!fresh) it->second = {-1, -1};
        }
    auto next = [&](int q, int e) -> std::pair<int, int> {
        const RoadCorner &a = quads[size_t(q)][size_t(e)], &b = quads[size_t(q)][size_t((e + 1) % 4)];
        auto it = edges.find(key(b.p, a.p));
        if (it == edges.end() || it->second.first < 0 || it->second.first == q) return {-1, -1};
        const auto [o, f] = it->second;
        const RoadCorner &ob = quads[size_t(o)][size_t(f)], &oa = quads[size_t(o)][size_t((f + 1) % 4)];
        if (glm::length(a.n - oa.n) > kRunNormal || glm::length(a.uv - oa.uv) > kRunUv || glm::length(b.uv - ob.uv) > kRunUv)
            return {-1, -1};
        return it->second;
    };
    engine::RoadPart out;
    std::vector<char> done(quads.size(), 0);
    // One chain from quad q entered across edge e, through the edge opposite it, as far
    // as it goes; each run of it that one_quad passes drawn as one.
    auto walk = [&](int q, int e) {
        std::vector<std::pair<int, int>> chain;
        for (auto at = std::pair{q, e}; at.first >= 0 && !done[size_t(at.first)]; at = next(at.first, (at.second + 2) % 4)) {
            done[size_t(at.first)] = 1;
            chain.push_back(at);
        }
        auto corner = [&](size_t k, int i) { return &quads[size_t(chain[k].first)][size_t((chain[k].second + i) % 4)]; };
        for (size_t s = 0; s < chain.size();) {
            // Side a runs from each quad's entry corner 0 to its exit corner 3, side b
            // from 1 to 2.
            std::vector<const RoadCorner*> a{corner(s, 0), corner(s, 3)}, b{corner(s, 1), corner(s, 2)};
            size_t t = s + 1;
            for (; t < chain.size(); ++t) {
                // The edge between this quad and the last would go; not where another
                // part has a corner on it.
                if (keep.has(corner(t - 1, 3)->p) || keep.has(corner(t - 1, 2)->p)) break;
                a.push_back(corner(t, 3));
                b.push_back(corner(t, 2));
                if (!one_quad(a, b)) {
                    a.pop_back();
                    b.pop_back();
                    break;
                }
            }
            if (t == s + 1) {
                // Alone it stays as it was, its own diagonal and all (it need not be flat).
                const RoadQuad& one = quads[size_t(chain[s].first)];
                push_quad(out, {&one[0], &one[1], &one[2], &one[3]}, one[0].n);
            } else {
                push_quad(out, {a.front(), b.front(), b.back(), a.back()}, a.front()->n);
            }
            s = t;
        }
    };
    auto linked = [&](int q, int e) { return next(q, e).first >= 0; };
    // Chains from their ends first, then what is left (rings, or quads on their own).
    for (int pass = 0; pass < 2; ++pass)
        for (int q = 0; q < int(quads.size()); ++q) {
            if (done[size_t(q)]) continue;
            int entry = -1;
            for (int axis = 0; axis < 2 && entry < 0; ++axis) {
                const bool back = linked(q, axis), ahead = linked(q, axis + 2);
                if (back != ahead) entry = back ? axis + 2 : axis;
                else if (back && pass == 1) entry = axis;
            }
            if (entry < 0 && pass == 1) entry = 0;
            if (entry >= 0) walk(q, entry);
        }
    return out;
}

}  // namespace

engine::RoadPart merge_runs(const engine::RoadPart& part) { return merge_runs(part, Corners{}); }

std::vector<GroundPiece> road_pieces(const engine::RoadSpline& r) {
    std::vector<GroundPiece> out;
    engine::RoadGeometry g = engine::road_geometry(r);
    if (g.centre.size() < 2) return out;
    const struct {
        const engine::RoadPart* part;
        engine::MaterialRef material;
        GroundKind kind;
    } parts[] = {{&g.deck, r.material, GroundKind::Deck},
                 {&g.kerbs, r.kerb_material ? r.kerb_material : r.material, GroundKind::Kerbs},
                 {&g.barriers, r.barrier_material ? r.barrier_material : r.material, GroundKind::Barriers}};
    // Stretches of about even length, each holding the quads whose middle lies nearest
    // its part of the centre line.
    // No more stretches than pieces of road (a point far off makes a very long one).
    const int stretches = int(std::clamp(std::round(double(g.length()) / kRoadStretchMetres), 1.0, double(g.centre.size() - 1)));
    const float stretch_len = std::max(g.length() / float(stretches), 1e-3f);
    auto stretch_of = [&, last = size_t(0)](Vec3 m) mutable {
        auto dist2 = [&](size_t i) {
            const Vec3 a = g.centre[i], ab = g.centre[i + 1] - a;
            const float len2 = glm::dot(ab, ab);
            const float t = len2 > 0 ? std::clamp(glm::dot(m - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
            const Vec3 d = a + ab * t - m;
            return glm::dot(d, d);
        };
        auto nearest = [&](size_t from, size_t to) {
            size_t best = from;
            float best_d = dist2(from);
            for (size_t i = from + 1; i < to; ++i)
                if (float d = dist2(i); d < best_d) best = i, best_d = d;
            return std::pair{best, best_d};
        };
        // Quads come along the road, so the last one's neighbourhood is looked at first.
        const size_t segments = g.centre.size() - 1;
        const auto near_last = nearest(last > 16 ? last - 16 : 0, std::min(segments, last + 17));
        const float reach = r.width + 2;
        const size_t i = near_last.second <= reach * reach ? near_last.first : nearest(0, segments).first;
        last = i;
        const float along = 0.5f * (g.distance[i] + g.distance[i + 1]);
        return std::min(stretches - 1, int(along / stretch_len));
    };
    // Each part's quads by stretch, merged.
    std::array<std::vector<engine::RoadPart>, 3> split, merged;
    for (size_t i = 0; i < 3; ++i) {
        const std::vector<RoadQuad> quads = quads_of(*parts[i].part);
        split[i].resize(quads.empty() ? 0 : size_t(stretches));
        for (const RoadQuad& q : quads) {
            engine::RoadPart& into = split[i][size_t(stretch_of((q[0].p + q[1].p + q[2].p + q[3].p) * 0.25f))];
            push_quad(into, {&q[0], &q[1], &q[2], &q[3]}, q[0].n);
        }
        for (const engine::RoadPart& s : split[i]) merged[i].push_back(s.empty() ? s : merge_runs(s, {}));
    }
    // Where a kerb ends on the deck, or the deck's run ends beside a kerb that goes on,
    // the part without a corner there would leave a T-junction between them; so would a
    // kerb's face cut short beside its top running on. So the deck and the kerbs are
    // merged again, each keeping every corner either kept, until no corner is added
    // (keeping corners only adds corners, up to the fine parts'). A barrier stands on its
    // kerb, and is merged on its own. A stretch is merged again only where fewer of its
    // quads have a corner to keep than the fine ones did: a merged quad runs past it.
    std::array<std::vector<Corners>, 2> fine, now;
    for (size_t i : {0u, 1u})
        for (size_t s = 0; s < split[i].size(); ++s) {
            fine[i].emplace_back();
            now[i].emplace_back();
            for (Vec3 p : split[i][s].positions) fine[i].back().add(p);
            for (Vec3 p : merged[i][s].positions) now[i].back().add(p);
        }
    for (bool cut = true; cut;) {
        cut = false;
        Corners keep;
        for (size_t i : {0u, 1u})
            for (const engine::RoadPart& m : merged[i])
                for (Vec3 p : m.positions) keep.add(p);
        for (size_t i : {0u, 1u})
            for (size_t s = 0; s < split[i].size(); ++s) {
                const auto& at = split[i][s].positions;
                if (std::none_of(at.begin(), at.end(), [&](Vec3 p) { return keep.has(p) && now[i][s].count(p) < fine[i][s].count(p); }))
                    continue;
                const size_t before = merged[i][s].positions.size();
                merged[i][s] = merge_runs(split[i][s], keep);
                now[i][s] = {};
                for (Vec3 p : merged[i][s].positions) now[i][s].add(p);
                cut = cut || merged[i][s].positions.size() != before;
            }
    }
    for (size_t i = 0; i < 3; ++i) {
        const auto& entry = parts[i];
        // Plain names: clang 14 lets no lambda take a structured binding.
        const engine::RoadPart* part = entry.part;
        const engine::MaterialRef& material = entry.material;
        const GroundKind kind = entry.kind;
        if (part->empty()) continue;
        GroundPiece whole;
        for (size_t i = 0; i < part->positions.size(); ++i)
            ground_build::push_vertex(whole.data, part->positions[i], part->normals[i], part->uvs[i]);
        whole.data.indices = part->indices;
        ground_build::bound(whole);
        // Whether it throws a shadow and is drawn with the floors is the whole part's
        // choice, as before it was cut in stretches.
        // A deck lying on the ground throws no shadow worth its cost.
        const bool casts = whole.casts && !(kind == GroundKind::Deck && r.thickness <= 0);
        const bool floor = whole.floor;
        auto add = [&](GroundPiece p) {
            ground_build::bound(p);
            p.material = material;
            p.kind = kind;
            p.casts = casts;
            p.floor = floor;
            out.push_back(std::move(p));
        };
        if (split[i].empty()) {
            add(std::move(whole));
            continue;
        }
        std::vector<GroundPiece> stretched;
        for (const engine::RoadPart& m : merged[i]) {
            if (m.empty()) continue;
            GroundPiece p;
            for (size_t v = 0; v < m.positions.size(); ++v)
                ground_build::push_vertex(p.data, m.positions[v], m.normals[v], m.uvs[v]);
            p.data.indices = m.indices;
            stretched.push_back(std::move(p));
        }
        if (!stretched.empty()) add(join_blocks(std::move(stretched)));
    }
    return out;
}

}  // namespace app
