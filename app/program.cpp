/*
 * Opens a window surface if one is wanted, starts the Runner, hands it to one of two loops and
 * passes the loop's exit code through end_run(). The headless loop opens no audio device and draws
 * only when a screenshot was asked for. The windowed loop polls input, advances a frame by
 * wall-clock time, draws into an off-screen target and copies that to the screen. Both hang the
 * mixer's update on the runner's after-frame hook, which must be cleared before the mixer goes.
 */
#include "app/program.h"

#include <algorithm>
#include <cstdio>

#include <SDL2/SDL.h>

#include "app/gl_context.h"
#include "app/input_map.h"
#include "app/mixer.h"
#include "app/render_target.h"
#include "app/renderer.h"
#include "engine/platform/user_dirs.h"

namespace app {

namespace {

// The after-frame hook points at locals of the loop: undone when the loop returns.
struct AfterFrameReset {
    Runner& runner;
    ~AfterFrameReset() { runner.set_after_frame({}); }
};

void apply_view_options(Renderer& r, const Options& o) {
    r.set_render_scale(o.render_scale);
    r.set_shadows(o.shadows);
}

void toggle_fullscreen(SDL_Window* window, engine::Log& log) {
    // The desktop mode includes the SDL_WINDOW_FULLSCREEN bit, so this test recognises the mode
    // set below.
    bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        log.warning(std::string("fullscreen: ") + SDL_GetError());
}

// F12: a PNG of the frame in the user's pictures folder. A failure is logged and play
// goes on.
void save_player_screenshot(RenderTarget& target, engine::Log& log) {
    std::string err;
    std::string file = engine::new_timestamped_file(engine::screenshot_dir(), "fieldhaul", ".png", &err);
    // An empty name means no file could be made; the PNG write is then not tried and err goes to
    // the log.
    if (!file.empty() && write_png(file, target.width(), target.height(), target.read_rgba(), &err)) {
        log.info("screenshot: \"" + file + "\"");
        return;
    }
    log.warning("screenshot: " + err);
}

int run_headless(Runner& runner) {
    const Options& o = runner.settings().options;
    engine::Log& log = runner.world().log();
    // No device headless: the mixer keeps time so clips still finish, reproducibly.
    Mixer mixer(log);
    MixerOptions mo;
    mo.open_device = false;
    mixer.open(mo);
    runner.set_after_frame([&](double dt) { mixer.update(runner.world(), dt); });
    // Declared after the mixer, so it is destroyed first: the hook is cleared on every return path
    // while the mixer still exists.
    AfterFrameReset reset{runner};
    if (o.screenshot.empty()) {
        runner.run_headless();
        std::printf("%s\n", runner.summary().c_str());
        return runner.exit_code();
    }
    std::string err;
    SurfaceOptions so;
    so.width = o.width;
    so.height = o.height;
    // The surface is declared before the renderer and the target, so it outlives both and the GL
    // context is still there when they are destroyed.
    auto surface = GlSurface::open(so, &err);
    std::unique_ptr<Renderer> renderer;
    RenderTarget target;
    if (surface) {
        renderer = std::make_unique<Renderer>(log);
        if (renderer->init(&err))
            apply_view_options(*renderer, o);
        else
            renderer.reset();
    }
    // Without drawing the run still goes ahead and prints its summary, but the exit code is 1
    // because the picture asked for is missing. err can be empty when the resize refuses, as that
    // call takes no error string.
    if (!renderer || !target.resize(o.width, o.height)) {
        log.error("--screenshot: no GL context for drawing (" + (err.empty() ? std::string("render target refused") : err) + ")");
        renderer.reset();
        runner.run_headless();
        std::printf("%s\n", runner.summary().c_str());
        return 1;
    }
    int64_t total = o.frames ? *o.frames : runner.settings().default_frame_limit;
    while (!runner.finished()) {
        runner.frame();
        // Drawing starts kScreenshotWarmupFrames before the limit: with a total of 600, once
        // frames_run() passes 480. A run that finishes early still draws its last frame, so the
        // target holds the final state.
        if (runner.frames_run() > total - kScreenshotWarmupFrames || runner.finished()) {
            target.bind();
            renderer->render(runner.world(), target.width(), target.height());
        }
    }
    // A run that was finished before its first frame drew nothing in the loop, so the starting
    // scene is drawn once.
    if (runner.frames_run() == 0) {
        target.bind();
        renderer->render(runner.world(), target.width(), target.height());
    }
    std::vector<uint8_t> px = target.read_rgba();
    if (!write_png(o.screenshot, target.width(), target.height(), px, &err)) {
        log.error("--screenshot: " + err);
        return 1;
    }
    log.info("screenshot: \"" + o.screenshot + "\" (" + std::to_string(target.width()) + "x" + std::to_string(target.height()) + ")");
    std::printf("%s\n", runner.summary().c_str());
    return runner.exit_code();
}

int run_window(Runner& runner, GlSurface& surface) {
    const Options& o = runner.settings().options;
    engine::World& world = runner.world();
    engine::Log& log = world.log();
    std::string err;
    Renderer renderer(log);
    RenderTarget target;
    if (!renderer.init(&err)) {
        log.error("window: the renderer cannot start (" + err + ")");
        return 1;
    }
    apply_view_options(renderer, o);
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) log.warning(std::string("gamepads: ") + SDL_GetError());
    // Fingers arrive as fingers; SDL's mouse copies of them would press buttons twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    InputMapper input;
    runner.attach_pointers(input.pointers());
    Mixer mixer(log);
    mixer.open();
    runner.set_after_frame([&](double dt) { mixer.update(world, dt); });
    AfterFrameReset reset{runner};
    engine::Platform& platform = world.platform();
    platform.open_url_action = [&log](const std::string& url) {
        if (SDL_OpenURL(url.c_str()) != 0) log.warning("open_url: " + std::string(SDL_GetError()));
    };
    platform.vibrate_action = [&input] { input.rumble(); };
    world.input().touch_supported = SDL_GetNumTouchDevices() > 0;

    Uint64 freq = SDL_GetPerformanceFrequency(), last = SDL_GetPerformanceCounter();
    while (!runner.finished()) {
        int dw = 0, dh = 0, ww = 0, wh = 0;
        surface.drawable_size(dw, dh);
        surface.window_size(ww, wh);
        // Drawable pixels per window unit: 2560 over 1280 gives 2. A window width of zero falls
        // back to 1.
        input.set_screen(dw, dh, ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f);
        platform.screen_width = dw;
        platform.screen_height = dh;

        input.begin_frame(world.input());
        SDL_Event e;
        bool shot = false;
        while (SDL_PollEvent(&e)) {
            // Checked before the replay filter, so F12 works during a replay too; key repeats
            // while it is held do not count.
            shot |= e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F12 && !e.key.repeat;
            // A replay plays its own input; the window only lets it be closed.
            if (runner.replaying() && e.type != SDL_QUIT) continue;
            input.handle(e, world);
        }
        input.end_events(world.input());
        if (runner.finished()) break;

        Uint64 now = SDL_GetPerformanceCounter();
        // A stall counts as 0.1 s at most: after 2 s the other 1.9 s are dropped, not caught up,
        // since last moves to now anyway.
        double dt = std::min(0.1, static_cast<double>(now - last) / static_cast<double>(freq));
        last = now;
        runner.frame(dt);

        // The runner has already advanced, so play goes on while nothing is drawn.
        if (!target.resize(dw, dh)) continue;  // minimised
        target.bind();
        renderer.render(world, dw, dh);
        if (shot) save_player_screenshot(target, log);
        if (input.take_window_keys().fullscreen) toggle_fullscreen(surface.window(), log);
        target.blit_to_screen(dw, dh);
        surface.swap();
    }
    input.ui().cancel_all();
    input.close_controllers();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (!o.screenshot.empty()) {
        std::vector<uint8_t> px = target.read_rgba();
        if (!write_png(o.screenshot, target.width(), target.height(), px, &err)) {
            log.error("--screenshot: " + err);
            return 1;
        }
    }
    std::printf("%s\n", runner.summary().c_str());
    return runner.exit_code();
}

}  // namespace

int run_program(RunnerSettings settings) {
    bool want_window = !settings.options.headless;
    std::unique_ptr<GlSurface> surface;
    std::string why;
    if (want_window) {
        SurfaceOptions so;
        so.window = true;
        so.width = settings.options.width;
        so.height = settings.options.height;
        surface = GlSurface::open(so, &why);
        // No display is not an error: the option changes before the runner takes the settings, and
        // the headless loop runs instead.
        if (!surface) settings.options.headless = true;
        // The window shows the demo rather than nothing when the content is broken.
        settings.fallback_to_demo = static_cast<bool>(surface);
    }
    Runner runner(std::move(settings));
    // 2 marks a failed start; neither loop nor end_run() is reached.
    if (!runner.start()) return 2;
    if (want_window && !surface) runner.world().log().info("window: " + why + "; running headless");
    int code = surface ? run_window(runner, *surface) : run_headless(runner);
    return runner.end_run(code);
}

}  // namespace app
