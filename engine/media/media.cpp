/*
 * Implements the state changes behind sound sources, named clips and per-renderer materials;
 * nothing here plays or draws. Sound requests end up as a flag, counters and a queue that the
 * mixer reads later.
 */
#include "engine/media/media.h"

#include <algorithm>
#include <cmath>

#include "engine/media/audio.h"

namespace engine {

// NaN is tested first because std::clamp would let it through.
void AudioSource::set_volume(float v) { volume_ = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
void AudioSource::play() {
    playing_ = true;
    ++play_count_;
}
void AudioSource::stop() { playing_ = false; }
void AudioSource::play_one_shot(const ClipRef& c) { play_one_shot(c, 1.0f); }
// The volume is fixed at the time of the call, so a later set_volume leaves queued shots alone. A
// source at 0.5 with scale 3 gives 1.5, clamped to 1. A null clip is neither counted nor queued.
void AudioSource::play_one_shot(const ClipRef& c, float volume_scale) {
    if (!c) return;
    ++one_shot_count_;
    float v = volume_ * volume_scale;
    one_shots_.push_back({c, std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f)});
}

// The first match wins when names repeat, and an unknown name leaves the current clip running. The
// end is stored on the caller's clock: now = 10 with a length of 2.5 ends at 12.5.
bool ClipPlayer::play(const std::string& name, float now) {
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i] == name) {
            current_ = name;
            ends_at_ = now + (i < clip_lengths.size() ? clip_lengths[i] : 1.0f);
            return true;
        }
    return false;
}

// The argument's value is ignored; its type selects the overload.
std::vector<std::pair<MeshKind, const char*>> enum_names(MeshKind) {
    return {{MeshKind::None, "None"}, {MeshKind::Box, "Box"}, {MeshKind::Cylinder, "Cylinder"}, {MeshKind::Sphere, "Sphere"},
            {MeshKind::Wedge, "Wedge"}, {MeshKind::Plane, "Plane"}, {MeshKind::Capsule, "Capsule"}, {MeshKind::Cone, "Cone"},
            {MeshKind::Tyre, "Tyre"}, {MeshKind::Fuselage, "Fuselage"}, {MeshKind::FuselageGlass, "FuselageGlass"},
            {MeshKind::Wing, "Wing"}, {MeshKind::Fin, "Fin"}, {MeshKind::Nacelle, "Nacelle"}, {MeshKind::Propeller, "Propeller"},
            {MeshKind::Star, "Star"}, {MeshKind::Ring, "Ring"}, {MeshKind::Counterweight, "Counterweight"}};
}

// Once own_ is set, by the first call or by set_material, it is returned as is, so later changes
// to shared_material no longer show.
Material& MeshRenderer::material() {
    if (!own_) {
        own_ = shared_material ? std::make_shared<Material>(*shared_material) : std::make_shared<Material>();
        own_->name = (shared_material ? shared_material->name : std::string("Default")) + " (Instance)";
    }
    return *own_;
}

}  // namespace engine

namespace engine {

void AudioSource::describe(Schema<AudioSource>& s) {
    s.field("clip", &AudioSource::clip).field("volume", &AudioSource::volume_).field("loop", &AudioSource::loop)
        .field("pitch", &AudioSource::pitch).field("play_on_awake", &AudioSource::play_on_awake).field("enabled", &AudioSource::enabled);
}

void MeshRenderer::describe(Schema<MeshRenderer>& s) {
    s.field("enabled", &MeshRenderer::enabled).field("mesh", &MeshRenderer::mesh)
        .field("material", &MeshRenderer::shared_material).field("cast_shadows", &MeshRenderer::cast_shadows);
}

void RenderSettings::describe(Schema<RenderSettings>& s) {
    s.field("skybox", &RenderSettings::skybox).field("ambient", &RenderSettings::ambient).field("fog", &RenderSettings::fog)
        .field("fog_color", &RenderSettings::fog_color).field("fog_density", &RenderSettings::fog_density);
}

}  // namespace engine
