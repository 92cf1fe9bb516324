/*
 * Opens an SDL window, visible or hidden, with a GL 3.3 core context, and ties SDL's video
 * subsystem, the window, the context and the loaded GL functions to one owning object. The open
 * function builds these in that order, and a failure at one step undoes the steps before it and
 * reports a message. On success the destructor takes over the same teardown. The size and swap
 * methods ask SDL only for a visible surface; a hidden one answers from the size it was requested
 * with.
 */
#include "app/gl_context.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#include "app/gl.h"

namespace app {

namespace {

// No driver at all (null) counts as headless too, and being tested first it never reaches the
// string comparisons.
bool is_headless_driver(const char* d) { return !d || SDL_strcmp(d, "offscreen") == 0 || SDL_strcmp(d, "dummy") == 0; }

void* get_proc(const char* name) { return SDL_GL_GetProcAddress(name); }

}  // namespace

bool display_available() {
    // SDL counts subsystem initialisations, so the matching quit below gives back only this one
    // and leaves video running for a surface that is already open. A failed initialisation has
    // nothing to give back.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    bool ok = !is_headless_driver(SDL_GetCurrentVideoDriver());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

// Each successful video initialisation is matched by one quit: the failure exits after it quit
// here, and on success the destructor does. The half-built object is destroyed on those exits too,
// so its handles must be null by then or the destructor would release them a second time.
std::unique_ptr<GlSurface> GlSurface::open(const SurfaceOptions& o, std::string* error) {
    auto fail = [&](std::string e) -> std::unique_ptr<GlSurface> {
        if (error) *error = std::move(e);
        return nullptr;
    };
    // Respect a driver the user named; otherwise headless renders offscreen.
    if (!o.window) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("SDL video: ") + SDL_GetError());
    std::unique_ptr<GlSurface> s(new GlSurface());
    if (o.window && is_headless_driver(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail("no display (SDL video driver \"" + std::string(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none") +
                    "\")");
    }
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | (o.window ? SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI : SDL_WINDOW_HIDDEN);
    s->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!s->window_) {
        // The message is copied before the cleanup, because later SDL calls may replace the text
        // SDL_GetError returns.
        std::string e = std::string("window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(e);
    }
    s->context_ = SDL_GL_CreateContext(s->window_);
    if (!s->context_) {
        std::string e = std::string("GL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(s->window_);
        s->window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(e);
    }
    const char* missing = nullptr;
    // The lookup comes after context creation, which makes the new context current; on some
    // platforms the addresses belong to that context.
    if (!gl::load(get_proc, &missing)) {
        std::string e = std::string("GL function ") + (missing ? missing : "?") + " is missing";
        SDL_GL_DeleteContext(s->context_);
        SDL_DestroyWindow(s->window_);
        // With both handles null the destructor skips its deletes and its quit, all of which have
        // already been done here.
        s->context_ = nullptr;
        s->window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(e);
    }
    // Vsync where it is offered; refusals (Xvfb) are harmless.
    if (o.window) SDL_GL_SetSwapInterval(1);
    s->visible_ = o.window;
    // Kept for hidden surfaces only: these are not updated when a visible window is resized, which
    // is why the size methods ask SDL in that case.
    s->w_ = o.width;
    s->h_ = o.height;
    return s;
}

GlSurface::~GlSurface() {
    // The loaded flag drops before the context is deleted, so code that checks gl::loaded() from
    // here on leaves its GL objects alone. The context goes before the window it was made for, and
    // video is quit last.
    gl::unload();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (window_ || context_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GlSurface::drawable_size(int& w, int& h) const {
    if (!visible_) {
        // A hidden offscreen window reports its requested size.
        w = w_, h = h_;
        return;
    }
    SDL_GL_GetDrawableSize(window_, &w, &h);
}

void GlSurface::window_size(int& w, int& h) const {
    if (!visible_) {
        w = w_, h = h_;
        return;
    }
    SDL_GetWindowSize(window_, &w, &h);
}

void GlSurface::swap() const {
    // A hidden surface has nothing to present, so the call does nothing there.
    if (visible_) SDL_GL_SwapWindow(window_);
}

std::string GlSurface::driver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

}  // namespace app
