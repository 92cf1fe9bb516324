/*
 * Turns a live world into replay data and back. Before each step the recorder snapshots the
 * world's input together with the UI presses queued since the last snapshot; after the step it
 * adds the vehicle's pose to that same frame, so the two calls have to come in that order.
 * Playback goes the other way and writes a stored frame into the world's input. Two running
 * hashes, over object poses and over a content folder, give values by which runs and folders can
 * be compared.
 */
#include "app/replay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/autopilot.h"
#include "app/limb_motion.h"
#include "engine/core/world.h"
#include "engine/platform/install_paths.h"

namespace app {

namespace {

// Hashes the bytes of v, not its value, so 0.0f and -0.0f give different results.
template <class T>
uint64_t hash_bits(uint64_t h, T v) {
    unsigned char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    return fnv1a(b, sizeof b, h);
}

// People's limbs swing only when the game is drawn: a headless run and a window
// must hash alike.
bool posed_when_drawn(const engine::SceneObject& o) {
    // Starts at the object itself and climbs to the root, so whatever hangs below a limb is left
    // out too.
    for (const engine::SceneObject* p = &o; p; p = p->parent())
        if (is_posed_limb(*p)) return true;
    return false;
}

}  // namespace

uint64_t pose_hash(engine::World& world) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (engine::SceneObject* o : world.objects()) {
        if (o->tag == "Ghost" || posed_when_drawn(*o)) continue;
        engine::Vec3 p = o->transform().position();
        engine::Quat q = o->transform().rotation();
        for (float c : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) h = hash_bits(h, c);
    }
    return h;
}

std::string content_hash(const std::string& content_dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(content_dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    if (ec || files.empty()) return {};
    // Directory iteration order is unspecified; unsorted, the same files could hash differently on
    // two machines.
    std::sort(files.begin(), files.end());
    uint64_t h = 0xcbf29ce484222325ull;
    std::vector<char> buf;
    for (const fs::path& f : files) {
        std::string rel = fs::relative(f, content_dir, ec).generic_string();
        // The extra byte is the terminating zero, which keeps name and content apart: file "ab"
        // holding "c" must not hash like file "a" holding "bc".
        h = fnv1a(rel.data(), rel.size() + 1, h);
        std::ifstream in(f, std::ios::binary);
        buf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        h = fnv1a(buf.data(), buf.size(), h);
    }
    char out[20];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

std::string program_version() { return engine::version(); }

InputFrame capture_input(engine::World& world, double dt) {
    const engine::Input& in = world.input();
    InputFrame f;
    f.dt = dt;
    f.screen_w = world.platform().screen_width;
    f.screen_h = world.platform().screen_height;
    // One bit per key: the mask is 32 bits wide, so a larger enum would not fit.
    for (int k = 0; k < static_cast<int>(engine::Key::Count); ++k)
        if (in.key(static_cast<engine::Key>(k))) f.keys |= 1u << k;
    f.pointer = in.pointer;
    f.pointer_down = in.pointer_down;
    f.scroll = in.axis("Mouse ScrollWheel");
    f.touch_supported = in.touch_supported;
    f.touches = in.touches;
    f.pad_connected = in.gamepad_connected;
    f.left_stick = in.left_stick;
    f.right_stick = in.right_stick;
    f.left_trigger = in.left_trigger;
    f.right_trigger = in.right_trigger;
    for (int b = 0; b < static_cast<int>(engine::PadButton::Count); ++b)
        if (in.pad(static_cast<engine::PadButton>(b))) f.pad_buttons |= 1u << b;
    return f;
}

// f.dt is not used here; the caller has to step the world with it. Released keys and buttons are
// written as well, so nothing stays held from an earlier frame.
void apply_input(engine::World& world, const InputFrame& f) {
    engine::Input& in = world.input();
    world.platform().screen_width = f.screen_w;
    world.platform().screen_height = f.screen_h;
    for (int k = 0; k < static_cast<int>(engine::Key::Count); ++k) in.set_key(static_cast<engine::Key>(k), (f.keys >> k) & 1u);
    in.pointer = f.pointer;
    in.pointer_down = f.pointer_down;
    in.set_axis("Mouse ScrollWheel", f.scroll);
    in.touch_supported = f.touch_supported;
    in.touches = f.touches;
    in.gamepad_connected = f.pad_connected;
    in.left_stick = f.left_stick;
    in.right_stick = f.right_stick;
    in.left_trigger = f.left_trigger;
    in.right_trigger = f.right_trigger;
    for (int b = 0; b < static_cast<int>(engine::PadButton::Count); ++b)
        in.set_pad(static_cast<engine::PadButton>(b), (f.pad_buttons >> b) & 1u);
}

void ReplayRecorder::before_frame(engine::World& world, double dt) {
    InputFrame f = capture_input(world, dt);
    f.pointer_events = std::move(pending_);
    // A moved-from vector is only promised to be valid, not empty; without the clear, old presses
    // could show up again.
    pending_.clear();
    replay_.frames.push_back(std::move(f));
}

void ReplayRecorder::after_frame(engine::World& world) {
    if (replay_.frames.empty()) return;
    static const VehicleFinder finder = default_vehicle_finder();
    // With no vehicle the position stays unset, and the file's writer then leaves the pose out.
    if (auto v = finder(world); v && v->object) {
        replay_.frames.back().vehicle_position = v->object->transform().position();
        replay_.frames.back().vehicle_rotation = v->object->transform().rotation();
    }
}

Replay ReplayRecorder::finish(engine::World& world) {
    // Works on a copy, so recording can go on afterwards.
    Replay r = replay_;
    r.pose_hash = pose_hash(world);
    return r;
}

}  // namespace app
