#include <algorithm>
#include <cmath>

#include "app/gl.h"
#include "app/renderer.h"
#include "app/ui_draw.h"
#include "engine/core/world.h"

namespace app {

namespace {

using engine::Color;
using engine::Mat4;
using engine::Vec3;
using engine::Vec4;

uint64_t key_of(const engine::Object& o) {
    return (static_cast<uint64_t>(o.handle_index()) << 32) | o.handle_generation();
}

}  // namespace

void Renderer::draw_billboards(engine::World& world, const Mat4& vp, Vec3 eye, Vec3 right, Vec3 up, float dt) {
    QuadBatch& b = ui_->batch();
    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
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

    // Particles: simulated here, in game time, so a pause freezes them.
    auto rnd = [this] {
        rng_ = rng_ * 1664525u + 1013904223u;
        return static_cast<float>(rng_ >> 8) / 16777216.0f;
    };
    for (auto& [k, e] : emitters_) e.seen = false;
    struct P {
        Vec3 pos;
        float size;
        Color c;
        float dist;
    };
    std::vector<P> draw;
    for (engine::ParticleSystem* ps : world.live<engine::ParticleSystem>()) {
        Emitter& e = emitters_[key_of(*ps)];
        e.seen = true;
        const engine::Transform& t = ps->transform();
        Vec3 origin = t.position();
        float scale = std::max(0.05f, glm::length(t.lossy_scale()) / 1.732f);
        if (ps->emitting && ps->rate > 0 && dt > 0) {
            e.carry += ps->rate * dt;
            int n = std::min(static_cast<int>(e.carry), 200);
            e.carry -= static_cast<float>(static_cast<int>(e.carry));
            for (int i = 0; i < n; ++i) {
                Particle p;
                p.pos = origin + Vec3(rnd() - 0.5f, 0, rnd() - 0.5f) * 0.3f * scale;
                p.vel = (t.up() * 1.2f + Vec3(rnd() - 0.5f, rnd() * 0.3f, rnd() - 0.5f) * 0.6f) * scale;
                p.age = 0;
                p.life = 1.5f + rnd();
                p.size = (0.25f + 0.15f * rnd()) * scale;
                e.particles.push_back(p);
            }
        }
        for (auto& p : e.particles) {
            p.age += dt;
            p.pos += p.vel * dt;
        }
        std::erase_if(e.particles, [](const Particle& p) { return p.age >= p.life; });
        for (auto& p : e.particles) {
            float f = p.age / p.life;
            Color c = ps->color;
            c.a *= (1 - f) * std::min(1.0f, f * 8);
            draw.push_back({p.pos, p.size * (1 + 1.5f * f), c, glm::length(p.pos - eye)});
        }
    }
    std::erase_if(emitters_, [](const auto& kv) { return !kv.second.seen; });
    std::sort(draw.begin(), draw.end(), [](const P& a, const P& b) { return a.dist > b.dist; });
    b.use(ui_->white_texture(), BatchMode::SoftDisc);
    for (auto& p : draw) {
        Vec3 rx = right * p.size, uy = up * p.size;
        b.quad(p.pos - rx - uy, p.pos + rx - uy, p.pos + rx + uy, p.pos - rx + uy, {0, 0}, {1, 1}, p.c);
        ++stats_.billboards;
    }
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
        Vec3 p = (l && l->kind == 0) ? eye - f->transform().forward() * 500.0f : f->transform().position();
        Vec4 clip = vp * Vec4(p, 1);
        if (clip.w <= 0) continue;
        engine::Vec2 ndc(clip.x / clip.w, clip.y / clip.w);
        if (std::abs(ndc.x) > 1.2f || std::abs(ndc.y) > 1.2f) continue;
        if (!any) {
            gl::Disable(GL_DEPTH_TEST);
            gl::Enable(GL_BLEND);
            gl::BlendFunc(GL_SRC_ALPHA, GL_ONE);
            b.begin(glm::ortho(0.0f, static_cast<float>(w), 0.0f, static_cast<float>(h)));
            b.use(ui_->white_texture(), BatchMode::SoftDisc);
            any = true;
        }
        engine::Vec2 s((ndc.x * 0.5f + 0.5f) * static_cast<float>(w), (ndc.y * 0.5f + 0.5f) * static_cast<float>(h));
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
