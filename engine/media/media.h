#pragma once
// Animation, particles, lights, cameras, materials and renderers: plain state that
// behaviours change and the renderer reads.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/schema.h"
#include "engine/media/assets.h"

namespace engine {

/// Parameters by name; which clip plays is the renderer's reading of them.
class Animator final : public Component {
public:
    bool enabled = true;
    float speed = 1.0f;
    /// Name of the controller (the set of clips chosen by the parameters).
    std::string controller;

    void set_bool(const std::string& name, bool v) { bools_[name] = v; }
    bool get_bool(const std::string& name) const {
        auto it = bools_.find(name);
        return it != bools_.end() && it->second;
    }
    void set_trigger(const std::string& name) { triggers_[name] += 1; }
    void reset_trigger(const std::string& name) { triggers_.erase(name); }
    /// Times the trigger was set and not yet consumed.
    int trigger_count(const std::string& name) const {
        auto it = triggers_.find(name);
        return it == triggers_.end() ? 0 : it->second;
    }
    /// Consumes a trigger (the animation system, once it reacted).
    bool consume_trigger(const std::string& name) {
        auto it = triggers_.find(name);
        if (it == triggers_.end()) return false;
        triggers_.erase(it);
        return true;
    }
    const std::map<std::string, bool>& bools() const { return bools_; }
    static void describe(Schema<Animator>& s) {
        s.field("enabled", &Animator::enabled).field("speed", &Animator::speed).field("controller", &Animator::controller);
    }

private:
    std::map<std::string, bool> bools_;
    std::map<std::string, int> triggers_;
};

/// Plays named clips (a legacy animation player).
class ClipPlayer final : public Component {
public:
    bool enabled = true;
    std::vector<std::string> clips;
    std::vector<float> clip_lengths;  // seconds, parallel to clips (1 s when missing)
    std::string default_clip;

    /// Plays a clip by name; false when it has none of that name.
    bool play(const std::string& name, float now);
    bool play(float now) { return play(default_clip.empty() && !clips.empty() ? clips[0] : default_clip, now); }
    bool is_playing(float now) const { return !current_.empty() && now < ends_at_; }
    bool is_playing(const std::string& name, float now) const { return current_ == name && now < ends_at_; }
    const std::string& current() const { return current_; }
    void stop() { current_.clear(); }
    static void describe(Schema<ClipPlayer>& s) {
        s.field("enabled", &ClipPlayer::enabled).field("clips", &ClipPlayer::clips)
            .field("clip_lengths", &ClipPlayer::clip_lengths).field("default_clip", &ClipPlayer::default_clip);
    }

private:
    std::string current_;
    float ends_at_ = 0;
};

/// How the renderer moves a particle system's puffs:
///   ""         soft puffs rising from the object (smoke, sparks, snow)
///   "exhaust"  thin puffs from a vehicle's pipe, more and faster as the engine works
///   "dust"     low clouds behind a wheel rolling on bare ground (none on roads)
///   "burst"    a sphere of sparks flying out from the object and falling
///   "snow"     flakes falling from a wide square at the object's height
///   "rain"     the same, drops falling fast
class ParticleSystem final : public Component {
public:
    bool emitting = true;
    float rate = 20;  // particles a second
    Color color{1, 1, 1, 1};
    std::string style;
    /// Starting size (metres, times the object's scale) and seconds a puff lives.
    float size = 0.3f;
    float lifetime = 2.0f;
    void play() { emitting = true; }
    void stop() { emitting = false; }
    static void describe(Schema<ParticleSystem>& s) {
        s.field("emitting", &ParticleSystem::emitting).field("rate", &ParticleSystem::rate).field("color", &ParticleSystem::color)
            .field("style", &ParticleSystem::style).field("size", &ParticleSystem::size).field("lifetime", &ParticleSystem::lifetime);
    }
};

class Light final : public Component {
public:
    bool enabled = true;
    Color color{1, 1, 1, 1};
    float intensity = 1.0f;
    float range = 10.0f;
    /// 0 directional, 1 point, 2 spot.
    int kind = 1;
    static void describe(Schema<Light>& s) {
        s.field("enabled", &Light::enabled).field("color", &Light::color).field("intensity", &Light::intensity)
            .field("range", &Light::range).field("kind", &Light::kind);
    }
};

class LensFlare final : public Component {
public:
    bool enabled = true;
    float brightness = 1.0f;
    Color color{1, 1, 1, 1};
    static void describe(Schema<LensFlare>& s) {
        s.field("enabled", &LensFlare::enabled).field("brightness", &LensFlare::brightness).field("color", &LensFlare::color);
    }
};

class Camera final : public Component {
public:
    bool enabled = true;
    float field_of_view = 60.0f;  // vertical, degrees
    float near_clip = 0.3f, far_clip = 1000.0f;
    int depth = 0;  // higher draws later
    Color background{0.45f, 0.6f, 0.8f, 1};
    static void describe(Schema<Camera>& s) {
        s.field("enabled", &Camera::enabled).field("field_of_view", &Camera::field_of_view)
            .field("near_clip", &Camera::near_clip).field("far_clip", &Camera::far_clip)
            .field("depth", &Camera::depth).field("background", &Camera::background);
    }
};

class Texture : public Asset {
public:
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    /// Procedural description (the renderer draws it): "checker", "stripes", "grass", ...
    std::string pattern;
    Color tint{1, 1, 1, 1};
};

class Material : public Asset {
public:
    Color color{1, 1, 1, 1};
    std::string main_texture;  // asset name
    std::map<std::string, Vec2> texture_offsets;
    Vec2 texture_scale{1};
    float metallic = 0, smoothness = 0.2f;
    Color emission{0, 0, 0, 1};

    Vec2 get_texture_offset(const std::string& property) const {
        auto it = texture_offsets.find(property);
        return it == texture_offsets.end() ? Vec2(0) : it->second;
    }
    void set_texture_offset(const std::string& property, Vec2 o) { texture_offsets[property] = o; }
};
using MaterialRef = std::shared_ptr<Material>;

/// Procedural mesh kinds; parameters are the object's scale.
// The vehicle parts after Tyre are described in app/meshes.h.
enum class MeshKind { None, Box, Cylinder, Sphere, Wedge, Plane, Capsule, Cone, Tyre,
                      Fuselage, FuselageGlass, Wing, Fin, Nacelle, Propeller, Star, Ring, Counterweight };
std::vector<std::pair<MeshKind, const char*>> enum_names(MeshKind);

class MeshRenderer final : public Component {
public:
    bool enabled = true;
    MeshKind mesh = MeshKind::Box;
    /// The shared material; `material()` gives this renderer its own copy on first use.
    MaterialRef shared_material;
    Material& material();
    const Material* current_material() const { return own_ ? own_.get() : shared_material.get(); }
    bool has_own_material() const { return static_cast<bool>(own_); }
    void set_material(MaterialRef m) { own_ = std::move(m); }
    bool cast_shadows = true;
    static void describe(Schema<MeshRenderer>& s);

private:
    MaterialRef own_;
};

class SpriteRenderer final : public Component {
public:
    bool enabled = true;
    Color color{1, 1, 1, 1};
    std::string sprite;
    static void describe(Schema<SpriteRenderer>& s) {
        s.field("enabled", &SpriteRenderer::enabled).field("color", &SpriteRenderer::color).field("sprite", &SpriteRenderer::sprite);
    }
};

/// Scene-wide rendering settings (one per scene): the sky material and ambient light.
class RenderSettings final : public Component {
public:
    MaterialRef skybox;
    Color ambient{0.4f, 0.4f, 0.45f, 1};
    bool fog = false;
    Color fog_color{0.7f, 0.75f, 0.8f, 1};
    float fog_density = 0.005f;
    static void describe(Schema<RenderSettings>& s);
};

}  // namespace engine
