#pragma once
// A GL 3.3 core context over SDL2: a window on a display, or, headless, a hidden
// window of SDL's "offscreen" video driver (EGL underneath, no X server needed).
// Headless asks for the offscreen driver unless SDL_VIDEODRIVER names another.

#include <memory>
#include <string>

struct SDL_Window;

namespace app {

struct SurfaceOptions {
    /// A visible, resizable window (needs a display).
    bool window = false;
    int width = 1280, height = 720;
    std::string title = "Fieldhaul";
};

class GlSurface {
public:
    /// Null (and `error`) when no context can be made.
    static std::unique_ptr<GlSurface> open(const SurfaceOptions& options, std::string* error);
    ~GlSurface();
    GlSurface(const GlSurface&) = delete;
    GlSurface& operator=(const GlSurface&) = delete;

    SDL_Window* window() const { return window_; }
    bool visible() const { return visible_; }
    /// Pixels of the drawable (differs from the window size on high-density screens).
    void drawable_size(int& w, int& h) const;
    void window_size(int& w, int& h) const;
    void swap() const;
    /// The SDL video driver in use ("x11", "wayland", "offscreen", ...).
    std::string driver() const;

private:
    GlSurface() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool visible_ = false;
    int w_ = 0, h_ = 0;
};

/// True when SDL finds a display to open a window on (not the offscreen or dummy
/// driver). Initialises SDL's video for the question and leaves it as it found it.
bool display_available();

}  // namespace app
