#pragma once
// The sun's shadow: one depth texture seen from the first directional light, an
// orthographic box round the part of the world the camera looks at. The box moves in
// whole texels, so shadow edges do not crawl while the camera follows a vehicle.

#include "engine/core/math.h"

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

class ShadowMap {
public:
    ShadowMap() = default;
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    /// (Re)makes the depth texture at size x size; false when GL refuses.
    bool resize(int size);
    int size() const { return size_; }
    /// Binds it as the target with depth cleared (the caller restores its own).
    void begin() const;
    unsigned texture() const { return tex_; }

private:
    void release();
    unsigned fbo_ = 0, tex_ = 0;
    int size_ = 0;
};

}  // namespace app
