#pragma once
// The sun's shadow: one depth texture seen from the first directional light, an
// orthographic box round the part of the world the camera looks at. The box moves in
// whole texels, so shadow edges do not crawl while the camera follows a vehicle.
//
// The map covers a larger box than the one shadows show in (the live box), and stays
// put while the live box wanders inside it. What stands still is drawn into a map of
// its own only when it or the larger box changes; the map the frame looks up is that
// one with what moves drawn over it, and each frame only the texels last frame's movers
// covered are copied back from it (software GL spends most of a shadow pass on the
// vertices, on one thread).

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/media/media.h"

namespace app {

struct ShadowView {
    engine::Mat4 view_proj{1};
    /// Where the box is centred and its half width (metres).
    engine::Vec3 focus{0};
    float radius = 0;
};

/// The light box: `light_dir` is the direction the light travels; `depth` how far
/// behind the focus casters may stand (tall things outside the box still shade it).
ShadowView fit_shadow(engine::Vec3 light_dir, engine::Vec3 focus, float radius, float depth, int texels);

/// Where to centre the box for a camera: ahead of it, on the ground it looks at.
engine::Vec3 shadow_focus(engine::Vec3 eye, engine::Vec3 forward, float radius);

/// The live box and the larger still box round it, on one grid of texels and with one
/// depth range, so the still map's depths copy into the live map as they are.
struct ShadowBoxes {
    ShadowView live;
    ShadowView still;
    int still_texels = 0;
    /// Corner of the live box in the still map, texels.
    int offset_x = 0, offset_y = 0;
};

/// Keeps the still box where it stands while the live box fits in it: it moves only
/// once the focus has gone `margin` texels (or as many metres along the light) from
/// where the still box was centred, or the light turned, or the box's size changed.
class ShadowPlacer {
public:
    ShadowBoxes place(engine::Vec3 light_dir, engine::Vec3 focus, float radius, float depth, int texels, int margin);

private:
    bool placed_ = false;
    engine::Vec3 light_{0};
    float radius_ = 0, depth_ = 0;
    int texels_ = 0, margin_ = 0;
    int cx_ = 0, cy_ = 0;  // the still box's centre, texels in the light's plane
    float cz_ = 0;         // and along the light, metres
};

/// Texels x0 <= x < x1, y0 <= y < y1 of a map.
struct TexelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    /// The smallest rectangle holding both.
    TexelRect operator|(const TexelRect& o) const;
};

/// The texels of a size x size map seen through the orthographic `view_proj` that a
/// sphere can cover (with a texel to spare; empty when it is outside the map).
TexelRect texels_under(const engine::Mat4& view_proj, int size, engine::Vec3 centre, float radius);

/// One caster of the still map as it was drawn: what, where, and with which mesh.
struct StillCaster {
    uint64_t key = 0;
    engine::MeshKind mesh = engine::MeshKind::None;
    engine::Mat4 model{1};
    bool operator==(const StillCaster&) const = default;
};

/// Tells the casters that stood still for a while from those that move: a thing whose
/// world matrix changed in the last `kStillFrames` frames is moving.
class StillTracker {
public:
    static constexpr int kStillFrames = 10;
    /// Whether `key` stood at `model` through the last kStillFrames frames (a thing
    /// first seen now has not).
    bool still(uint64_t key, const engine::Mat4& model);
    /// Forgets what was not seen since the last call and starts the next frame.
    void end_frame();
    size_t tracked() const { return seen_.size(); }

private:
    struct Seen {
        engine::Mat4 model{1};
        int still_frames = 0;
        uint32_t frame = 0;
    };
    std::unordered_map<uint64_t, Seen> seen_;
    uint32_t frame_ = 1;
};

class ShadowMap {
public:
    ShadowMap() = default;
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    /// (Re)makes the depth texture at size x size; false when GL refuses.
    bool resize(int size);
    int size() const { return size_; }
    /// Binds it as the target, depth cleared unless `keep` (the caller restores its own).
    void begin(bool keep = false) const;
    /// Copies the texels x0 <= x < x1, y0 <= y < y1 of `from` (of the same size) into
    /// the same place here.
    void copy_from(const ShadowMap& from, int x0, int y0, int x1, int y1) const;
    unsigned texture() const { return tex_; }

private:
    void release();
    unsigned fbo_ = 0, tex_ = 0;
    int size_ = 0;
};

}  // namespace app
