/*
 * Owns a framebuffer with a colour texture and a combined depth and stencil buffer, and copies its
 * picture to memory or to another framebuffer. A successful resize must come before drawing, and
 * bind selects the target and sets the viewport to its size. write_png stands apart and takes the
 * top-first rows that read_rgba returns.
 */
#include "app/render_target.h"

#include <stb_image_write.h>

#include <cstring>

#include "app/gl.h"

namespace app {

RenderTarget::~RenderTarget() { release(); }

void RenderTarget::release() {
    if (!gl::loaded()) return;
    if (fbo_) gl::DeleteFramebuffers(1, &fbo_);
    if (color_) gl::DeleteTextures(1, &color_);
    if (depth_) gl::DeleteRenderbuffers(1, &depth_);
    // Cleared so that a second release does nothing and the next resize cannot take its early
    // return.
    fbo_ = color_ = depth_ = 0;
    w_ = h_ = 0;
}

bool RenderTarget::resize(int w, int h) {
    if (w == w_ && h == h_ && fbo_) return true;
    release();
    if (w <= 0 || h <= 0) return false;
    gl::GenTextures(1, &color_);
    gl::BindTexture(GL_TEXTURE_2D, color_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::GenRenderbuffers(1, &depth_);
    gl::BindRenderbuffer(GL_RENDERBUFFER, depth_);
    // Stencil bits come along with the depth because the fragment census counts in them.
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    gl::GenFramebuffers(1, &fbo_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // A rebuild leaves framebuffer 0 bound, so bind() has to follow before anything is drawn here.
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        release();
        return false;
    }
    w_ = w;
    h_ = h;
    return true;
}

void RenderTarget::bind() const {
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::Viewport(0, 0, w_, h_);
}

std::vector<uint8_t> RenderTarget::read_rgba() const {
    std::vector<uint8_t> px(static_cast<size_t>(w_) * static_cast<size_t>(h_) * 4);
    if (px.empty()) return px;
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL rows run bottom-up; images top-down.
    size_t row = static_cast<size_t>(w_) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from both ends inward; with 5 rows, 0 and 4 then 1 and 3 change places and the
    // middle one stays.
    for (int y = 0; y < h_ / 2; ++y) {
        uint8_t* a = px.data() + static_cast<size_t>(y) * row;
        uint8_t* b = px.data() + static_cast<size_t>(h_ - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return px;
}

void RenderTarget::blit_to(unsigned fbo, int dw, int dh) const {
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    gl::BlitFramebuffer(0, 0, w_, h_, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // Leaves the destination bound for both reading and drawing.
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
}

bool write_png(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba, std::string* error) {
    // A buffer longer than needed is accepted; only the first w * h * 4 bytes are written.
    if (w <= 0 || h <= 0 || rgba.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4) {
        if (error) *error = "no image to write";
        return false;
    }
    if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
        if (error) *error = "cannot write \"" + path + "\"";
        return false;
    }
    return true;
}

}  // namespace app
