// The shipped game under random input: keys, mouse clicks and drags, fingers, the wheel
// and a gamepad, through the same input mapper the window uses, over the menu and the
// levels. Nothing may crash; some control (or a full-screen ad's close) must come up
// within half a minute of any frame, so no screen leaves a player stuck; the object
// count and the memory stay flat.
//
// 20,000 frames a seed (over five minutes of play); FIELDHAUL_MONKEY_FRAMES sets another
// count (tools/soak.sh runs longer).

#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/ad_view.h"
#include "app/input_map.h"
#include "app/runner.h"
#include "app/ui_keys.h"
#include "app/ui_layout.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "engine/store/store.h"
#include "tests/e2e/shipped_game.h"

namespace {

// The wait is compared with > in the test, so the run fails on the first frame past this count,
// not on the frame that reaches it.
constexpr int kStuckFrames = 30 * e2e::kFps;

int frames_per_seed() {
    // An unset variable, a word, zero and a negative number all end up at the default, since atoi
    // gives 0 for text it cannot read.
    const char* v = std::getenv("FIELDHAUL_MONKEY_FRAMES");
    int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 20000;
}

// Decides whether the memory check runs: AddressSanitizer holds freed blocks back for a while and
// adds its own bookkeeping, so resident memory under it says little about the game. GCC announces
// it by a macro, Clang by __has_feature, which sits in an #if of its own because a preprocessor
// without it could not parse the line.
bool under_asan() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// Resident memory in MiB.
double rss_mib() {
    // The kernel gives these counts in pages, total size first and resident second: 25600 resident
    // pages of 4096 bytes make 100 MiB. If the file cannot be read, both stay 0 and so does the
    // result.
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Drawn from evenly, so adding or removing an entry changes how often the others come up and what
// every seed plays from then on.
const SDL_Scancode kKeys[] = {SDL_SCANCODE_LEFT,   SDL_SCANCODE_RIGHT,  SDL_SCANCODE_UP,     SDL_SCANCODE_DOWN,
                              SDL_SCANCODE_W,      SDL_SCANCODE_A,      SDL_SCANCODE_S,      SDL_SCANCODE_D,
                              SDL_SCANCODE_SPACE,  SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN, SDL_SCANCODE_BACKSPACE,
                              SDL_SCANCODE_P,      SDL_SCANCODE_R,      SDL_SCANCODE_C,      SDL_SCANCODE_F,
                              SDL_SCANCODE_H,      SDL_SCANCODE_M,      SDL_SCANCODE_N,      SDL_SCANCODE_TAB,
                              SDL_SCANCODE_PAGEUP, SDL_SCANCODE_PAGEDOWN};
const SDL_GameControllerButton kPadButtons[] = {
    SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,         SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_DPAD_UP,   SDL_CONTROLLER_BUTTON_DPAD_DOWN,  SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER};

// Random input as SDL events, as a player mashing every device would give them.
class Monkey {
public:
    // The size must be the one the test gives the platform and the mapper, since mouse and finger
    // positions are worked out from it.
    Monkey(unsigned seed, int w, int h) : rng_(seed), w_(w), h_(h) {}

    /// The events of one frame; some aim at the controls on screen now, since a click
    /// anywhere rarely finds a button.
    std::vector<SDL_Event> events(engine::World& world) {
        std::vector<SDL_Event> out;
        // Releases go out before new presses, so a key whose hold ends now may go down again in
        // the same frame, as an up and then a down. Erasing waits for a second pass because it
        // would break the loop's iterator.
        for (auto& [sc, left] : held_keys_)
            if (--left == 0) out.push_back(key(sc, false));
        std::erase_if(held_keys_, [](auto& k) { return k.second <= 0; });
        for (auto& [b, left] : held_pad_)
            if (--left == 0) out.push_back(pad(b, false));
        std::erase_if(held_pad_, [](auto& k) { return k.second <= 0; });

        if (chance(0.04)) {
            SDL_Scancode sc = kKeys[pick(std::size(kKeys))];
            // A key already held gets no second down, so its one countdown owes exactly one up.
            if (!held_keys_.count(sc)) {
                // Half the presses are taps of 1 to 4 frames, the rest holds of up to 240. The
                // added 1 matters: a count starting at 0 would drop below zero and be erased
                // without its release.
                held_keys_[sc] = 1 + static_cast<int>(pick(chance(0.5) ? 4 : 240));
                out.push_back(key(sc, true));
            }
        }
        if (chance(0.03)) {
            auto b = kPadButtons[pick(std::size(kPadButtons))];
            if (!held_pad_.count(b)) {
                held_pad_[b] = 1 + static_cast<int>(pick(chance(0.5) ? 4 : 180));
                out.push_back(pad(b, true));
            }
        }
        if (chance(0.02)) {
            SDL_Event e{};
            e.type = SDL_CONTROLLERAXISMOTION;
            e.caxis.axis = static_cast<Uint8>(pick(SDL_CONTROLLER_AXIS_MAX));
            // pick(65535) gives 0 to 65534, so the value runs from -32767 to 32767. No return to
            // centre is timed: an axis goes back to rest only when a later draw sends it 0, three
            // times in ten on purpose.
            e.caxis.value = static_cast<Sint16>(chance(0.3) ? 0 : static_cast<int>(pick(65535)) - 32767);
            out.push_back(e);
        }
        if (chance(0.005)) {
            SDL_Event e{};
            e.type = SDL_MOUSEWHEEL;
            e.wheel.preciseY = chance(0.5) ? 1.0f : -1.0f;
            e.wheel.y = e.wheel.preciseY > 0 ? 1 : -1;
            out.push_back(e);
        }
        if (chance(0.001)) {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            out.push_back(e);
            // The press and the fingers are forgotten with no up event to follow, as when a window
            // loses focus in the middle of a touch. Held keys and pad buttons keep their
            // countdowns, and their releases still come.
            mouse_down_ = 0;
            fingers_.clear();
        }
        mouse(world, out);
        fingers(world, out);
        return out;
    }

private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    // Gives 0 to n - 1. n must be at least 1, since 0 - 1 wraps to the largest size_t; target()
    // therefore checks for an empty list first.
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

    // Type and scancode are filled in and the rest stays zero, so a mapper that starts to read
    // another field, such as the key symbol, needs it set here too.
    static SDL_Event key(SDL_Scancode sc, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = sc;
        return e;
    }
    static SDL_Event pad(SDL_GameControllerButton b, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = static_cast<Uint8>(b);
        return e;
    }

    // A spot to press: mostly a control on screen (or an ad's close), else anywhere.
    engine::Vec2 target(engine::World& world) {
        const float w = static_cast<float>(w_), h = static_cast<float>(h_);
        if (chance(0.7)) {
            // With a closable ad up, about 35% of presses (0.7 times 0.5) go to its close. The
            // others may still aim at controls laid out behind it, as a careless player would.
            app::AdView ads = app::ad_view(world, w, h);
            if (ads.overlay && ads.overlay->close && chance(0.5)) return ads.overlay->close->centre();
            std::vector<app::UiNode> nodes = app::layout_ui(world, w, h);
            // The pointers lead into nodes, which has to outlive them.
            std::vector<const app::UiNode*> controls = app::focusable(nodes);
            if (!controls.empty()) {
                const app::Rect& r = controls[pick(controls.size())]->rect;
                std::uniform_real_distribution<float> fx(r.min.x, r.max.x), fy(r.min.y, r.max.y);
                return {fx(rng_), fy(rng_)};
            }
        }
        return {std::uniform_real_distribution<float>(0, w)(rng_), std::uniform_real_distribution<float>(0, h)(rng_)};
    }
    // Window coordinates from the top-left.
    SDL_Event mouse_event(Uint32 type, engine::Vec2 p) const {
        SDL_Event e{};
        e.type = type;
        // Targets measure y up from the bottom, SDL down from the top: in a window 720 high, y 100
        // becomes 620.
        int x = static_cast<int>(p.x), y = static_cast<int>(static_cast<float>(h_) - p.y);
        // SDL_Event is a union, so just the member that belongs to the type is written.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    void mouse(engine::World& world, std::vector<SDL_Event>& out) {
        // One press at a time, counted down here. The return keeps a new press from starting on
        // the frame of a release.
        if (mouse_down_ > 0) {
            if (drag_) {
                // The move goes out before any release, so a drag's up event lands where its last
                // motion did. A press that is no drag comes up where it went down, which makes it
                // a click.
                mouse_at_ += drag_step_;
                out.push_back(mouse_event(SDL_MOUSEMOTION, mouse_at_));
            }
            if (--mouse_down_ == 0) out.push_back(mouse_event(SDL_MOUSEBUTTONUP, mouse_at_));
            return;
        }
        if (!chance(0.06)) return;
        mouse_at_ = target(world);
        drag_ = chance(0.15);
        drag_step_ = engine::Vec2(static_cast<float>(pick(21)) - 10.0f, static_cast<float>(pick(21)) - 10.0f);
        // A drag lasts 1 to 60 frames at up to 10 pixels a frame on each axis, other presses 1 to
        // 8 frames.
        mouse_down_ = 1 + static_cast<int>(pick(drag_ ? 60 : 8));
        // The pointer moves to the spot first, so anything that follows hover knows of it before
        // the button goes down.
        out.push_back(mouse_event(SDL_MOUSEMOTION, mouse_at_));
        out.push_back(mouse_event(SDL_MOUSEBUTTONDOWN, mouse_at_));
    }
    SDL_Event finger_event(Uint32 type, SDL_FingerID id, engine::Vec2 p) const {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        // SDL gives touches as fractions of the window, y from the top: on 1280x720 the point
        // (320, 180) becomes (0.25, 0.75).
        e.tfinger.x = p.x / static_cast<float>(w_);
        e.tfinger.y = 1.0f - p.y / static_cast<float>(h_);
        return e;
    }
    // Taps, holds, and now and then a second finger for a pinch.
    void fingers(engine::World& world, std::vector<SDL_Event>& out) {
        for (auto& f : fingers_) {
            f.at += f.step;
            // Keeps a sliding finger inside the window, so its fractions stay from 0 to below 1
            // across, and above 0 to 1 down.
            f.at = glm::clamp(f.at, engine::Vec2(0), engine::Vec2(static_cast<float>(w_ - 1), static_cast<float>(h_ - 1)));
            // On its last frame a finger sends its up alone, at the position that already includes
            // the final step.
            if (--f.left == 0) out.push_back(finger_event(SDL_FINGERUP, f.id, f.at));
            else if (f.step != engine::Vec2(0)) out.push_back(finger_event(SDL_FINGERMOTION, f.id, f.at));
        }
        std::erase_if(fingers_, [](const Finger& f) { return f.left <= 0; });
        // At most three fingers are down at once. Unlike the mouse, a new one may land while
        // others are held, which is how pinches come about.
        if (fingers_.size() >= 3 || !chance(0.02)) return;
        Finger f;
        // Ids are not used twice in a run, so a new touch cannot be taken for one that focus loss
        // cut off.
        f.id = next_finger_++;
        f.at = target(world);
        f.left = 1 + static_cast<int>(pick(chance(0.6) ? 6 : 200));
        // Steps are whole pixels from -4 to 4 on each axis. A draw of (0, 0) leaves the finger
        // holding still, and it then sends no motion.
        if (chance(0.3)) f.step = engine::Vec2(static_cast<float>(pick(9)) - 4.0f, static_cast<float>(pick(9)) - 4.0f);
        out.push_back(finger_event(SDL_FINGERDOWN, f.id, f.at));
        fingers_.push_back(f);
    }

    struct Finger {
        SDL_FingerID id = 0;
        engine::Vec2 at{0}, step{0};
        int left = 0;
    };
    // One generator feeds every choice, and how many draws a frame takes depends on what is on
    // screen. An extra draw anywhere shifts all that follows, so a seed known to fail will play
    // differently after such a change.
    std::mt19937 rng_;
    int w_, h_;
    // Frames left until the release, by key; an entry exists just while the key is down.
    std::map<SDL_Scancode, int> held_keys_;
    std::map<SDL_GameControllerButton, int> held_pad_;
    int mouse_down_ = 0;
    bool drag_ = false;
    engine::Vec2 mouse_at_{0}, drag_step_{0};
    std::vector<Finger> fingers_;
    SDL_FingerID next_finger_ = 100;
};

struct Sample {
    int frame;
    size_t objects;
    double mib;
};

// What a player could press now: the close of a full-screen ad, else any control.
bool something_to_press(engine::World& world, float w, float h) {
    app::AdView ads = app::ad_view(world, w, h);
    // Controls behind a full-screen ad do not count, so an ad waiting to show its close runs the
    // stuck clock.
    if (ads.overlay) return ads.overlay->close.has_value();
    std::vector<app::UiNode> nodes = app::layout_ui(world, w, h);
    return !app::focusable(nodes).empty();
}

// What is on screen, for a failure message: each active panel and control.
std::string screen_of(engine::World& world, float w, float h, const std::string& scene) {
    std::string s = "scene " + scene + "; shown:";
    for (const app::UiNode& n : app::layout_ui(world, w, h)) {
        // Deep nodes are left out unless they are buttons, which keeps the message short but still
        // names what could be pressed.
        if (n.depth > 2 && !n.button) continue;
        s += " [" + n.object->name;
        if (n.button) s += n.button->interactable ? " button" : " button, not interactable";
        if (n.text && !n.text->text.empty()) s += " \"" + n.text->text + "\"";
        s += "]";
    }
    app::AdView ads = app::ad_view(world, w, h);
    if (ads.overlay) s += " full-screen ad \"" + ads.overlay->title + "\" " + ads.overlay->caption;
    const auto& log = world.log().entries();
    s += "\nlast log lines:";
    // Testing the size first avoids unsigned wrap: 20 entries start at 12, while 3 start at 0.
    for (size_t i = log.size() > 8 ? log.size() - 8 : 0; i < log.size(); ++i) s += "\n  " + log[i].text;
    return s;
}

// Odd seeds load scenes on the frame they are asked for, so the same seed plays the same
// way every time; even seeds load them on the loading thread, as the game does.
bool threaded_loads(unsigned seed) { return seed % 2 == 0; }

// Builds a headless game on a memory store filled with the given values, and returns null if it
// will not start. The print callback holds lines by reference, so that vector must outlive the
// runner.
std::unique_ptr<app::Runner> start_game(unsigned seed, std::map<std::string, engine::Store::Value> values,
                                        std::vector<std::string>& lines) {
    app::RunnerSettings s;
    s.options.headless = true;
    s.options.scene = "splash";
    s.options.seed = seed;
    s.content_dir = e2e::content_dir();
    s.log_to_stderr = false;
    s.capture_log = true;
    auto store = std::make_unique<engine::MemoryStore>();
    for (auto& [k, v] : values) {
        // Whatever is not an int32 is read as a float; a third kind of value would make std::get
        // throw.
        if (auto* i = std::get_if<int32_t>(&v)) store->set_int(k, *i);
        else store->set_float(k, std::get<float>(v));
    }
    s.store = std::move(store);
    s.progress_every = 0;
    s.print = [&lines](const std::string& l) {
        if (l.rfind("scene ", 0) == 0) lines.push_back(l);
    };
    auto r = std::make_unique<app::Runner>(std::move(s));
    if (!r->start()) return nullptr;
    r->world().scenes().read_async_loads_at_once = !threaded_loads(seed);
    return r;
}

struct Screen {
    int w, h;
};

class MonkeyRun : public ::testing::TestWithParam<unsigned> {};

TEST_P(MonkeyRun, NoCrashNoDeadEndFlatObjectsAndMemory) {
    const unsigned seed = GetParam();
    // Desktop, phone and small-window shapes.
    const Screen screens[] = {{1280, 720}, {2340, 1080}, {800, 600}, {1024, 768}};
    // Seed 1 plays 2340x1080, 2 is 800x600, 3 is 1024x768 and 4 is 1280x720. With four entries a
    // seed's parity also ties shape to loading: the first and third shapes run with threaded
    // loads, the other two without.
    const Screen sc = screens[seed % std::size(screens)];
    const float w = static_cast<float>(sc.w), h = static_cast<float>(sc.h);
    const int frames = frames_per_seed();

    std::vector<std::string> lines;
    std::unique_ptr<app::Runner> game = start_game(seed, {}, lines);
    ASSERT_TRUE(game);
    auto input = std::make_unique<app::InputMapper>();
    game->attach_pointers(input->pointers());
    Monkey monkey(seed, sc.w, sc.h);

    // -1 means the last frame had something to press; otherwise this is the first frame of the
    // current gap.
    int nothing_since = -1, restarts = 0;
    std::map<std::string, int> scene_frames;
    std::vector<Sample> menu_samples;
    std::vector<Sample> all_samples;
    std::set<std::string> errors;
    for (int f = 0; f < frames; ++f) {
        // Fetched anew each frame, because a restart replaces the game and its world. Setting size
        // and gamepad every frame covers the new world too.
        engine::World& world = game->world();
        world.platform().screen_width = sc.w;
        world.platform().screen_height = sc.h;
        input->set_screen(sc.w, sc.h);
        world.input().gamepad_connected = true;
        // The mapper opens the frame before events reach it, and they are all in before frame()
        // plays them. The monkey aims by the layout the previous frame left.
        input->begin_frame(world.input());
        for (const SDL_Event& e : monkey.events(world)) input->handle(e, world);
        game->frame();
        const std::string scene = game->scene_name();
        ++scene_frames[scene];
        // Headless frames outrun the loading thread: with nothing to press it may be at
        // work, so it gets some wall time.
        if (threaded_loads(seed) && nothing_since >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));

        if (something_to_press(world, w, h)) {
            nothing_since = -1;
        } else if (nothing_since < 0) {
            // One frame with a control ends the gap, but a change of scene does not, so a slow
            // load counts against the same limit.
            nothing_since = f;
        } else if (f - nothing_since > kStuckFrames) {
            FAIL() << "seed " << seed << ": nothing to press since frame " << nothing_since << " (" << nothing_since / e2e::kFps
                   << " s); " << screen_of(world, w, h, scene);
        }
        if (f % 120 == 0) {
            // The capture would grow all run: errors are kept, the rest let go.
            for (const auto& e : world.log().entries())
                if (e.level == engine::LogLevel::Error) errors.insert(e.text);
            // Up to 64 entries stay and are read again at the next sample; errors is a set, so
            // repeats add nothing.
            if (world.log().entries().size() > 64) world.log().clear();
            Sample s{f, world.object_count(), rss_mib()};
            all_samples.push_back(s);
            if (scene == "mainmenu") menu_samples.push_back(s);
        }
        // "Yes" on the exit dialog ends the game: start it again where it was.
        if (world.platform().quit_requested()) {
            // Read before the game goes, since the store goes with it. If the store cannot list
            // its values, the next game starts with none.
            auto values = world.store().all_values().value_or(std::map<std::string, engine::Store::Value>{});
            // Presses are cancelled while the world they belong to still exists; then the mapper
            // goes, and the game after it.
            input->ui().cancel_all();
            input.reset();
            game.reset();
            // Adding an even number keeps the seed's parity, so the loading mode stays the same:
            // seed 3 restarts as 1003, still without the thread. The monkey is not rebuilt and
            // carries on with its stream and its held keys.
            game = start_game(seed + 1000u * static_cast<unsigned>(++restarts), std::move(values), lines);
            ASSERT_TRUE(game);
            input = std::make_unique<app::InputMapper>();
            game->attach_pointers(input->pointers());
            nothing_since = -1;
        }
    }

    std::string said;
    for (const std::string& e : errors) said += "\n  " + e;
    EXPECT_TRUE(errors.empty()) << "errors in the log:" << said;
    std::string visited;
    for (auto& [name, n] : scene_frames) visited += " " + name + " " + std::to_string(n);
    RecordProperty("scenes", visited);
    std::printf("seed %u, %dx%d: %d frames, %d restarts; frames per scene:%s\n", seed, sc.w, sc.h, frames, restarts,
                visited.c_str());

    // Flat: the menu holds no more objects late in the run than early (every visit
    // rebuilds it), and memory stops growing once every scene has been through.
    if (menu_samples.size() >= 4) {
        // Peaks of the two halves are compared, as single samples may catch the menu half built.
        // With an odd count the extra sample falls in the later half.
        const size_t half = menu_samples.size() / 2;
        size_t early = 0, late = 0;
        for (size_t i = 0; i < menu_samples.size(); ++i) {
            size_t& m = i < half ? early : late;
            m = std::max(m, menu_samples[i].objects);
        }
        // Allows 5% and five objects more: 200 early permits 215 late.
        EXPECT_LE(late, early + early / 20 + 5) << "the menu grew from " << early << " to " << late << " objects";
    }
    if (!under_asan() && all_samples.size() >= 8) {
        // Twice the quarter, rounded down, marks the split: 167 samples give q 41, so 82 are early
        // and 85 late.
        const size_t q = all_samples.size() / 4;
        double early = 0, late = 0;
        for (size_t i = 0; i < all_samples.size(); ++i) {
            if (i < 2 * q) early = std::max(early, all_samples[i].mib);
            else late = std::max(late, all_samples[i].mib);
        }
        // The fixed 48 MiB gives a small process room that 15% would not: 300 MiB early permits
        // 393 late.
        EXPECT_LE(late, early * 1.15 + 48.0) << "memory rose from " << early << " MiB to " << late << " MiB";
        std::printf("memory: %.0f MiB in the first half, %.0f MiB at most after\n", early, late);
    }
    // Indexing adds a zero entry when no level was reached, which makes the check fail properly;
    // visited was built earlier and does not show it.
    EXPECT_GT(scene_frames["gameplay"], 0) << "the monkey never reached a level;" << visited;
}

// Each seed is a test of its own, numbered from 0 in its name. The first four cover every screen
// shape and both ways of loading.
INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyRun, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

}  // namespace
