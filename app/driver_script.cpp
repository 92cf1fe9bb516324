/*
 * Turns a text script into timed steps and plays them into the engine's input frame by frame.
 * Parsing stops at the first bad line, so a script is returned whole or not at all. The driver
 * keeps a time-sorted queue: steps with absolute times enter at construction, steps tied to a
 * level result enter through level_result. before_frame takes the due steps off the queue, runs
 * them and then writes key, pointer and gamepad state, so it has to come before the game reads
 * that frame's input.
 */
#include "app/driver_script.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/ui_layout.h"
#include "engine/core/world.h"

namespace app {

namespace {

constexpr int kDriverPointer = -1;  // presses as the mouse

std::optional<engine::Key> key_named(const std::string& n) {
    static const std::pair<const char*, engine::Key> names[] = {
        {"Left", engine::Key::Left},   {"Right", engine::Key::Right},         {"Up", engine::Key::Up},
        {"Down", engine::Key::Down},   {"W", engine::Key::W},                 {"A", engine::Key::A},
        {"S", engine::Key::S},         {"D", engine::Key::D},                 {"Space", engine::Key::Space},
        {"Escape", engine::Key::Escape}, {"Enter", engine::Key::Enter},       {"Backspace", engine::Key::Backspace},
        {"P", engine::Key::P},         {"R", engine::Key::R},                 {"C", engine::Key::C},
        {"F", engine::Key::F},         {"H", engine::Key::H},                 {"M", engine::Key::M},
        {"N", engine::Key::N},         {"Tab", engine::Key::Tab}};
    for (auto& [name, k] : names)
        if (n == name) return k;
    return std::nullopt;
}

// Accepts a word only if from_chars uses all of it: "12x" stops at the x and is refused, as are an
// empty word and a value too large for T. With an unsigned T, as for the seed, a minus sign is
// refused too.
template <class T>
bool number(const std::string& s, T& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

DriveScriptLoad parse_drive_script(const std::string& text, const std::string& file_name) {
    DriveScriptLoad out;
    DriveScript sc;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    // Returns a copy of out with only the error set; script is still empty because sc is moved in
    // after the last line has parsed.
    auto fail = [&](const std::string& why) {
        out.error = "driver script \"" + file_name + "\": line " + std::to_string(n) + ": " + why;
        return out;
    };
    while (std::getline(in, line)) {
        // Counted before comments and blank lines are dropped, so messages give the line as an
        // editor shows it.
        ++n;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream ls(line);
        std::vector<std::string> w;
        for (std::string t; ls >> t;) w.push_back(t);
        if (w.empty()) continue;
        // A repeated level, mission, seed or scene line replaces the earlier value, while store
        // lines add up in file order.
        if (w[0] == "level" || w[0] == "mission") {
            int v = 0;
            int hi = w[0] == "level" ? 14 : 5;
            if (w.size() != 2 || !number(w[1], v) || v < 0 || v > hi)
                return fail(w[0] + " needs a number 0 to " + std::to_string(hi));
            (w[0] == "level" ? sc.level : sc.mission) = v;
            continue;
        }
        if (w[0] == "seed") {
            uint64_t v = 0;
            if (w.size() != 2 || !number(w[1], v)) return fail("seed needs a whole number");
            sc.seed = v;
            continue;
        }
        if (w[0] == "store") {
            int32_t v = 0;
            if (w.size() != 3 || !number(w[2], v)) return fail("store needs a key and a whole number");
            sc.store.emplace_back(w[1], v);
            continue;
        }
        if (w[0] == "scene") {
            if (w.size() != 2) return fail("scene needs a name");
            sc.scene = w[1];
            continue;
        }
        DriveStep s;
        s.line = n;
        // Becomes 1 for "on" steps, which have one more leading word. "at 1.0 hold Up" has its
        // time in w[1], action in w[2] and arguments from w[3]; "on complete 2.0 click btn" has
        // them in w[2], w[3] and from w[4].
        size_t i = 0;
        if (w[0] == "at") {
            s.when = DriveStep::At;
        } else if (w[0] == "on" && w.size() > 1 && (w[1] == "complete" || w[1] == "failed")) {
            s.when = w[1] == "complete" ? DriveStep::OnComplete : DriveStep::OnFailed;
            ++i;
        } else {
            return fail("a step starts with \"at SECONDS\" or \"on complete|failed SECONDS\"");
        }
        // The range test is negated as a whole because from_chars also reads "nan": both
        // comparisons are then false and the step is refused, which keeps NaN out of the sorted
        // queue.
        if (w.size() < i + 3 || !number(w[i + 1], s.seconds) || !(s.seconds >= 0 && s.seconds < 1e6))
            return fail("needs a time in seconds and an action");
        const std::string& act = w[i + 2];
        std::vector<std::string> args(w.begin() + static_cast<long>(i) + 3, w.end());
        if (act == "hold" || act == "release" || act == "tap") {
            // "all" counts only as the sole argument; "release all Up" goes on to the key lookup
            // and fails there.
            if (act == "release" && args.size() == 1 && args[0] == "all") {
                s.kind = DriveStep::ReleaseAll;
            } else {
                s.kind = act == "hold" ? DriveStep::Hold : act == "tap" ? DriveStep::Tap : DriveStep::Release;
                if (args.empty()) return fail(act + " needs keys");
                for (auto& a : args) {
                    auto k = key_named(a);
                    if (!k) return fail("unknown key \"" + a + "\"");
                    s.keys.push_back(*k);
                }
            }
        } else if (act == "click") {
            if (args.size() != 1) return fail("click needs the object name of a button");
            s.kind = DriveStep::Click;
            s.target = args[0];
        } else if (act == "autopilot") {
            if (args.size() != 1 || (args[0] != "on" && args[0] != "off")) return fail("autopilot needs on or off");
            s.kind = args[0] == "on" ? DriveStep::AutopilotOn : DriveStep::AutopilotOff;
        } else if (act == "end") {
            if (!args.empty()) return fail("end takes nothing");
            s.kind = DriveStep::End;
        } else {
            return fail("unknown action \"" + act + "\"");
        }
        sc.steps.push_back(std::move(s));
    }
    out.script = std::move(sc);
    return out;
}

DriveScriptLoad load_drive_script(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        DriveScriptLoad out;
        out.error = "driver script \"" + path + "\": cannot be opened";
        return out;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return parse_drive_script(ss.str(), path);
}

// Queue entries point into script_.steps, so that vector must not change while the driver lives.
// The sort is stable, which keeps steps with equal times in file order.
ScriptDriver::ScriptDriver(DriveScript script)
    : script_(std::move(script)), held_(static_cast<size_t>(engine::Key::Count), false) {
    for (const DriveStep& s : script_.steps)
        if (s.when == DriveStep::At) due_.push_back({s.seconds, &s});
    std::stable_sort(due_.begin(), due_.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
}

// Adds each matching step's delay to the time of the result: "on complete 2.0" with a result at 40
// s is due at 42 s. Steps are not used up, so a later result of the same kind arms them again.
void ScriptDriver::level_result(bool complete, double seconds) {
    auto want = complete ? DriveStep::OnComplete : DriveStep::OnFailed;
    for (const DriveStep& s : script_.steps)
        if (s.when == want) due_.push_back({seconds + s.seconds, &s});
    std::stable_sort(due_.begin(), due_.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
}

// Holds, releases and taps only change held_ and tapped_; before_frame turns those into key state
// once the due steps have run. A click presses at once, at the button's place in the current
// layout.
void ScriptDriver::run(engine::World& world, const DriveStep& s, double seconds, PointerRouter& pointers) {
    float sw = static_cast<float>(world.platform().screen_width), sh = static_cast<float>(world.platform().screen_height);
    switch (s.kind) {
        case DriveStep::Hold:
            for (auto k : s.keys) held_[static_cast<size_t>(k)] = true;
            break;
        case DriveStep::Release:
            for (auto k : s.keys) held_[static_cast<size_t>(k)] = false;
            break;
        case DriveStep::ReleaseAll: std::fill(held_.begin(), held_.end(), false); break;
        case DriveStep::Tap: tapped_.insert(tapped_.end(), s.keys.begin(), s.keys.end()); break;
        case DriveStep::Click: {
            for (const UiNode& n : layout_ui(world, sw, sh)) {
                if (n.object->name != s.target) continue;
                engine::Vec2 c = n.rect.centre();
                world.input().pointer = c;
                pointers.down(world, kDriverPointer, c, sw, sh);
                release_at_ = c;
                return;
            }
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.2f", seconds);
            world.log().warning("driver script: line " + std::to_string(s.line) + ": no button \"" + s.target +
                                "\" on screen at " + buf + " s");
            break;
        }
        case DriveStep::AutopilotOn:
            if (!autopilot_) autopilot_ = std::make_unique<PadAutopilot>();
            break;
        case DriveStep::AutopilotOff: {
            // Stick, triggers and button A go back to rest, since nothing in this class writes
            // them once the autopilot is gone.
            autopilot_.reset();
            engine::Input& in = world.input();
            in.left_stick = engine::Vec2(0);
            in.left_trigger = in.right_trigger = 0;
            in.set_pad(engine::PadButton::A, false);
            break;
        }
        case DriveStep::End: ended_ = true; break;
    }
}

void ScriptDriver::before_frame(engine::World& world, int64_t, double seconds, PointerRouter& pointers) {
    float sw = static_cast<float>(world.platform().screen_width), sh = static_cast<float>(world.platform().screen_height);
    engine::Input& in = world.input();
    // The lift comes before any new step, so a click due in this frame starts with the earlier
    // press finished.
    if (release_at_) {
        pointers.up(world, kDriverPointer, *release_at_, sw, sh);
        release_at_.reset();
    }
    in.pointer_down = false;
    tapped_.clear();
    // Steps due by the middle of this frame run now; a step run may arm others.
    const double eps = 1e-9;
    // The tolerance absorbs rounding in the frame time: a step at 0.5 still runs when seconds is
    // 0.4999999999. An end step leaves the rest of the queue unrun.
    while (!due_.empty() && due_.front().at <= seconds + eps && !ended_) {
        const DriveStep* s = due_.front().step;
        // Removed before it runs, because due_ may gain entries and be sorted again while the step
        // is running.
        due_.erase(due_.begin());
        run(world, *s, seconds, pointers);
    }
    // Each key is written every frame, so one tapped in the last frame goes up here unless it is
    // held. Taps are written second, or the false in held_ would cancel them.
    for (size_t k = 0; k < held_.size(); ++k) in.set_key(static_cast<engine::Key>(k), held_[k]);
    for (auto k : tapped_) in.set_key(k, true);
    if (release_at_) in.pointer_down = true;
    if (autopilot_) autopilot_->update(world, world.clock().fixed_frame_time);
}

}  // namespace app
