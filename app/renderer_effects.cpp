/*
 * Draws the blended effects: sprites and particle puffs that face the camera in the world, and
 * additive glows laid over the screen for lens flares. step_particles feeds each live particle
 * system to the simulation and refills puffs_, which draw_billboards then filters, sorts and draws
 * in the same call; advance_effects runs the same steps without drawing. Dust asks on_road, which
 * reads the road data left by the latest collect. All quads go through the batch of ui_, and each
 * drawing method must flush it before putting the GL state back.
 */
#include <algorithm>
#include <cmath>

#include "app/gl.h"
#include "app/particles.h"
#include "app/renderer.h"
#include "app/ui_draw.h"
#include "app/vehicle_link.h"
#include "engine/core/world.h"

namespace app {

namespace {

using engine::Color;
using engine::Mat4;
using engine::Vec3;
using engine::Vec4;

uint64_t key_of(const engine::Object& o) {
    // Widened before the shift, which would otherwise push a 32-bit index out. Index 2, generation
    // 3 gives 0x200000003.
    return (static_cast<uint64_t>(o.handle_index()) << 32) | o.handle_generation();
}

}  // namespace

bool Renderer::on_road(Vec3 p) const {
    for (const Mat4& inv : roads_) {
        // In the mesh's own space the surface spans -0.5 to 0.5 whatever its size: on a road
        // scaled 10 wide, a point 4 off the middle is at 0.4 and counts, one 6 off is at 0.6 and
        // does not.
        Vec3 l = Vec3(inv * Vec4(p, 1));
        // The surface's footprint, from a little under it to a wheel's height over it.
        if (std::abs(l.x) <= 0.5f && std::abs(l.z) <= 0.5f && l.y > -2.0f) return true;
    }
    return on_spline_road(p);
}

void Renderer::step_particles(engine::World& world, float dt) {
    particles_.begin_frame();
    puffs_.clear();
    for (engine::ParticleSystem* ps : world.live<engine::ParticleSystem>()) {
        auto style = particle_style(ps->style);
        if (!style) {
            // Keyed by the style's name, so each unknown style is reported once and not every
            // frame.
            if (!warned_["style " + ps->style])
                log_.warning("renderer: \"" + ps->scene_object().name + "\": unknown particle style \"" + ps->style +
                             "\"; drawing it as rising puffs");
            warned_["style " + ps->style] = true;
            style = ParticleStyle::Rising;
        }
        const engine::Transform& t = ps->transform();
        EmitterInput in;
        in.style = *style;
        in.origin = t.position();
        in.up = t.up();
        // The scale vector's length over the square root of 3, so an even scale gives itself: (2,
        // 2, 2) has length 3.46 and gives 2. The floor keeps a zero scale from giving 0.
        in.scale = std::max(0.05f, glm::length(t.lossy_scale()) / 1.732f);
        // A system that has stopped emitting is still stepped, at a rate of 0.
        in.rate = ps->emitting ? std::max(0.0f, ps->rate) : 0.0f;
        in.size = ps->size;
        in.lifetime = ps->lifetime;
        in.color = ps->color;
        if (*style == ParticleStyle::Exhaust || *style == ParticleStyle::Dust)
            in = follow_source(in, vehicle_readout_of(ps->scene_object()), *style == ParticleStyle::Dust && on_road(in.origin));
        particles_.step(key_of(*ps), in, dt, puffs_);
    }
    particles_.end_frame();
}

void Renderer::advance_effects(engine::World& world, float seconds) {
    const float step = 1.0f / 60.0f;
    // Whole steps only, so the last may overshoot: 0.04 seconds takes three steps, 0.05 in all.
    // Zero or less takes none.
    for (float t = 0; t < seconds; t += step) step_particles(world, step);
}

void Renderer::draw_billboards(engine::World& world, const Mat4& vp, Vec3 eye, Vec3 right, Vec3 up, float dt, float px_per_m) {
    QuadBatch& b = ui_->batch();
    gl::Enable(GL_BLEND);
    // Alpha has its own factors so an opaque target stays opaque: half-clear over 1 gives 0.5 +
    // 0.5 = 1, where the colour factors would give 0.75.
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Without depth writes a billboard cannot cut holes in those drawn after it.
    gl::DepthMask(GL_FALSE);
    b.begin(vp);

    // Sprites.
    for (engine::SpriteRenderer* s : world.live<engine::SpriteRenderer>()) {
        if (!s->enabled || s->color.a <= 0) continue;
        const engine::Transform& t = s->transform();
        Vec3 p = t.position(), sc = t.lossy_scale();
        Vec3 rx = right * (0.5f * sc.x), uy = up * (0.5f * sc.y);
        unsigned tex = texture_for(world, s->sprite);
        b.use(tex ? tex : ui_->white_texture(), BatchMode::Textured);
        b.quad(p - rx - uy, p + rx - uy, p + rx + uy, p - rx + uy, {0, 1}, {1, 0}, s->color);
        ++stats_.billboards;
    }

    // Particles: simulated in game time, so a pause freezes them. Only the puffs in view
    // and at least a pixel and a half wide are drawn: a snowfall is thousands of
    // flakes, most of them behind the camera or too far to see.
    step_particles(world, dt);
    struct P {
        Vec3 pos;
        float size;
        Color c;
        float dist;
    };
    std::vector<P> draw;
    draw.reserve(puffs_.size());
    Frustum view(vp);
    for (const Puff& p : puffs_) {
        float dist = glm::length(p.pos - eye);
        // The size is half the puff's width, hence 0.75 for a pixel and a half. With px_per_m at
        // 1000, a size of 0.02 is dropped beyond about 27 units. Multiplying by dist avoids
        // dividing by zero at the eye.
        if (p.color.a < 0.01f || p.size * px_per_m < 0.75f * dist || !view.sees(p.pos, p.size)) continue;
        draw.push_back({p.pos, p.size, p.color, dist});
    }
    std::sort(draw.begin(), draw.end(), [](const P& a, const P& b) { return a.dist > b.dist; });
    b.use(ui_->white_texture(), BatchMode::SoftDisc);
    for (auto& p : draw) {
        Vec3 rx = right * p.size, uy = up * p.size;
        b.quad(p.pos - rx - uy, p.pos + rx - uy, p.pos + rx + uy, p.pos - rx + uy, {0, 0}, {1, 1}, p.c);
        ++stats_.billboards;
    }
    // Quads still waiting are drawn here, so it comes before the state is restored.
    b.flush();
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
}

void Renderer::draw_flares(engine::World& world, const Mat4& vp, Vec3 eye, int w, int h) {
    QuadBatch& b = ui_->batch();
    bool any = false;
    for (engine::LensFlare* f : world.live<engine::LensFlare>()) {
        if (!f->enabled || f->brightness <= 0) continue;
        auto* l = f->scene_object().get_component<engine::Light>();
        if (l && !l->enabled) continue;
        // A light of kind 0 has a direction but no place: its flare is set 500 units from the eye,
        // against the light's forward, and so moves with the camera.
        Vec3 p = (l && l->kind == 0) ? eye - f->transform().forward() * 500.0f : f->transform().position();
        Vec4 clip = vp * Vec4(p, 1);
        // Behind the eye, the division by w would mirror the point onto the screen.
        if (clip.w <= 0) continue;
        engine::Vec2 ndc(clip.x / clip.w, clip.y / clip.w);
        // The margin beyond 1 lets a glow centred just off the screen still reach into it.
        if (std::abs(ndc.x) > 1.2f || std::abs(ndc.y) > 1.2f) continue;
        // State is changed at the first flare that shows, so a frame without one leaves it alone.
        if (!any) {
            gl::Disable(GL_DEPTH_TEST);
            gl::Enable(GL_BLEND);
            gl::BlendFunc(GL_SRC_ALPHA, GL_ONE);
            b.begin(glm::ortho(0.0f, static_cast<float>(w), 0.0f, static_cast<float>(h)));
            b.use(ui_->white_texture(), BatchMode::SoftDisc);
            any = true;
        }
        engine::Vec2 s((ndc.x * 0.5f + 0.5f) * static_cast<float>(w), (ndc.y * 0.5f + 0.5f) * static_cast<float>(h));
        // Scales with the window's height: brightness 1 gives a radius of 90 pixels at 720 and 135
        // at 1080. It stops growing at brightness 3.
        float r = 90 * std::min(f->brightness, 3.0f) * static_cast<float>(h) / 720.0f;
        Color c = f->color;
        c.a = std::min(1.0f, 0.6f * f->brightness);
        b.rect(Rect{s - engine::Vec2(r), s + engine::Vec2(r)}, {0, 0}, {1, 1}, c);
    }
    if (any) {
        b.flush();
        gl::Disable(GL_BLEND);
        gl::Enable(GL_DEPTH_TEST);
    }
}

}  // namespace app
