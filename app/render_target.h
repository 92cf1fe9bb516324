#pragma once
// An offscreen colour + depth target the renderer draws into; the window blits it to
// the screen, screenshots and the frame benchmark read it back.

#include <cstdint>
#include <string>
#include <vector>

namespace app {

class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    /// (Re)creates the target at w x h when the size changed; false if GL refuses.
    bool resize(int w, int h);
    void bind() const;
    int width() const { return w_; }
    int height() const { return h_; }
    /// RGBA rows from the top (image order).
    std::vector<uint8_t> read_rgba() const;
    /// Copies the colour to the window's framebuffer (size dw x dh).
    void blit_to_screen(int dw, int dh) const { blit_to(0, dw, dh); }
    /// Copies the colour, filtered, to another framebuffer (size dw x dh).
    void blit_to(unsigned fbo, int dw, int dh) const;
    unsigned framebuffer() const { return fbo_; }

private:
    void release();
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    int w_ = 0, h_ = 0;
};

/// Writes RGBA rows (top first) as a PNG; false (and `error`) when it cannot.
bool write_png(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba, std::string* error = nullptr);

}  // namespace app
