#include "app/shadow_map.h"

#include <algorithm>
#include <cmath>

#include "app/gl.h"

namespace app {

using engine::Mat4;
using engine::Vec3;
using engine::Vec4;

ShadowView fit_shadow(Vec3 light_dir, Vec3 focus, float radius, float depth, int texels) {
    Vec3 d = glm::length(light_dir) > 1e-6f ? glm::normalize(light_dir) : Vec3(0, -1, 0);
    // Any up that is not along the light.
    Vec3 up = std::abs(d.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    Mat4 view = glm::lookAt(Vec3(0), d, up);
    // Snap the focus to whole texels in the light's plane.
    Vec4 f = view * Vec4(focus, 1);
    float texel = 2 * radius / static_cast<float>(std::max(texels, 1));
    f.x = std::floor(f.x / texel) * texel;
    f.y = std::floor(f.y / texel) * texel;
    Mat4 proj = glm::ortho(f.x - radius, f.x + radius, f.y - radius, f.y + radius, -f.z - depth, -f.z + radius);
    ShadowView v;
    v.view_proj = proj * view;
    v.focus = focus;
    v.radius = radius;
    return v;
}

Vec3 shadow_focus(Vec3 eye, Vec3 forward, float radius) {
    Vec3 fwd = glm::length(forward) > 1e-6f ? glm::normalize(forward) : Vec3(0, 0, 1);
    // Where the view meets the ground, but never past most of the box, so what stands
    // right in front of the camera (the vehicle) is always inside it.
    float reach = radius * 0.6f;
    if (fwd.y < -1e-3f) reach = std::min(reach, std::max(0.0f, eye.y) / -fwd.y);
    Vec3 p = eye + fwd * reach;
    p.y = std::min(p.y, eye.y);
    return p;
}

ShadowMap::~ShadowMap() { release(); }

void ShadowMap::release() {
    if (!gl::loaded()) return;
    if (fbo_) gl::DeleteFramebuffers(1, &fbo_);
    if (tex_) gl::DeleteTextures(1, &tex_);
    fbo_ = tex_ = 0;
    size_ = 0;
}

bool ShadowMap::resize(int size) {
    if (size == size_ && fbo_) return true;
    release();
    if (size <= 0) return false;
    gl::GenTextures(1, &tex_);
    gl::BindTexture(GL_TEXTURE_2D, tex_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Linear compare: each lookup is already a 2 x 2 filtered test.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float far_border[4] = {1, 1, 1, 1};  // outside the box: lit
    gl::TexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, far_border);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl::BindTexture(GL_TEXTURE_2D, 0);
    GLint previous = 0;
    gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    gl::GenFramebuffers(1, &fbo_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex_, 0);
    gl::DrawBuffer(GL_NONE);
    gl::ReadBuffer(GL_NONE);
    bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<unsigned>(previous));
    if (!ok) {
        release();
        return false;
    }
    size_ = size;
    return true;
}

void ShadowMap::begin() const {
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::Viewport(0, 0, size_, size_);
    gl::DepthMask(GL_TRUE);
    gl::Clear(GL_DEPTH_BUFFER_BIT);
}

}  // namespace app
