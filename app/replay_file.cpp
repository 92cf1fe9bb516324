/*
 * Converts a Replay to line-based text and back. Writing builds the whole text in memory, each
 * frame as its differences from the one before, and stores it through a temporary file. Reading
 * splits the text into lines, takes the header in a fixed order and applies each frame's
 * differences to a running frame. Both directions start that running frame from the same header
 * values and InputFrame defaults, so a change on one side has to be made on the other. Loading
 * gives either a full replay or an error, because the replay is handed over only once the end line
 * has been checked.
 */
#include "app/replay_file.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace app {

namespace {

constexpr const char* kMagic = "fieldhaul-replay";
// Vehicle poses for the ghost: ten a second is smooth enough once interpolated.
constexpr int kPoseEvery = 6;

// std::to_chars without a precision writes the shortest text that reads back to the same value,
// whatever the locale, so floats survive the trip. That text is far shorter than 64 characters for
// the number types used here.
template <class T>
void put(std::string& out, T v) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, p);
}

// The whole of s has to be used up: "12" gives 12, while "12x", "+12" and " 12" fail. With
// trailing text, out has already been changed when false comes back.
template <class T>
bool get(std::string_view s, T& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Takes bare digits: "1f" gives 31, but "0x1f" stops at the x and fails.
bool get_hex(std::string_view s, uint64_t& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, 16);
    return ec == std::errc() && p == s.data() + s.size();
}

// width is a minimum, filled with leading zeros: hex(10, 1) gives "a", hex(10, 4) gives "000a".
std::string hex(uint64_t v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llx", width, static_cast<unsigned long long>(v));
    return buf;
}

// Empty pieces are kept: "a,,b" gives three, and an empty string gives one empty piece. The result
// is therefore never empty, which lets parse_replay read tokens[0] without a check. The pieces are
// views, so the characters behind s must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == sep) {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// Store keys are free text: spaces, '%' and control characters are escaped.
std::string escape_key(const std::string& k) {
    std::string out;
    for (unsigned char c : k) {
        // A space becomes %20 and '%' itself %25, so a store line still splits into three parts at
        // its spaces. c is unsigned, so bytes from 0x80 up are caught by the last test and not
        // taken for negative numbers.
        if (c <= ' ' || c == '%' || c >= 0x7f) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool unescape_key(std::string_view s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        uint64_t v = 0;
        // Both digits must be present: in "a%2" the '%' is at index 1, and 1 + 2 reaches the size
        // of 3, so the key is refused.
        if (i + 2 >= s.size()) return false;
        if (!get_hex(s.substr(i + 1, 2), v)) return false;
        out += static_cast<char>(v);
        i += 2;
    }
    return true;
}

void put_vec(std::string& out, engine::Vec2 v) {
    put(out, v.x);
    out += ',';
    put(out, v.y);
}

// These letters are part of the file format and must match phase_of. A value outside the enum is
// written as 's'.
char phase_char(engine::TouchPhase p) {
    switch (p) {
        case engine::TouchPhase::Began: return 'b';
        case engine::TouchPhase::Moved: return 'm';
        case engine::TouchPhase::Stationary: return 's';
        case engine::TouchPhase::Ended: return 'e';
        case engine::TouchPhase::Canceled: return 'c';
    }
    return 's';
}

std::optional<engine::TouchPhase> phase_of(std::string_view c) {
    if (c == "b") return engine::TouchPhase::Began;
    if (c == "m") return engine::TouchPhase::Moved;
    if (c == "s") return engine::TouchPhase::Stationary;
    if (c == "e") return engine::TouchPhase::Ended;
    if (c == "c") return engine::TouchPhase::Canceled;
    return std::nullopt;
}

// Compares by place in the list, so the same fingers in another order count as a change.
bool same_touches(const std::vector<engine::Touch>& a, const std::vector<engine::Touch>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].finger_id != b[i].finger_id || a[i].position != b[i].position || a[i].delta_position != b[i].delta_position ||
            a[i].phase != b[i].phase)
            return false;
    return true;
}

// The pad is written as one group, so each field of that group has to be compared here; a field
// left out would keep its old value on playback when it alone changed.
bool same_pad(const InputFrame& a, const InputFrame& b) {
    return a.pad_connected == b.pad_connected && a.left_stick == b.left_stick && a.right_stick == b.right_stick &&
           a.left_trigger == b.left_trigger && a.right_trigger == b.right_trigger && a.pad_buttons == b.pad_buttons;
}

// Scroll, presses and the vehicle's pose are not compared with prev: they belong to one frame, and
// the reader resets them on each line. The comma operators keep several appends under one if
// without braces.
void frame_line(std::string& out, int64_t n, const InputFrame& f, const InputFrame& prev) {
    put(out, n);
    if (f.dt != prev.dt) out += " dt=", put(out, f.dt);
    if (f.screen_w != prev.screen_w || f.screen_h != prev.screen_h)
        out += " w=", put(out, f.screen_w), out += 'x', put(out, f.screen_h);
    if (f.keys != prev.keys) out += " k=" + hex(f.keys, 1);
    // Position and button share an entry, so a press without movement repeats the position.
    if (f.pointer != prev.pointer || f.pointer_down != prev.pointer_down) {
        out += " p=";
        put_vec(out, f.pointer);
        out += f.pointer_down ? ",1" : ",0";
    }
    if (f.scroll != 0) out += " s=", put(out, f.scroll);
    if (f.touch_supported != prev.touch_supported) out += f.touch_supported ? " ts=1" : " ts=0";
    if (!same_touches(f.touches, prev.touches)) {
        out += " t=";
        // Going from some touches to none needs a mark of its own, or the reader would carry the
        // old list over.
        if (f.touches.empty()) out += '-';
        for (size_t i = 0; i < f.touches.size(); ++i) {
            const engine::Touch& t = f.touches[i];
            if (i) out += ';';
            put(out, t.finger_id);
            out += ',';
            put_vec(out, t.position);
            out += ',';
            put_vec(out, t.delta_position);
            out += ',';
            out += phase_char(t.phase);
        }
    }
    if (!same_pad(f, prev)) {
        out += f.pad_connected ? " g=1," : " g=0,";
        put_vec(out, f.left_stick);
        out += ',';
        put_vec(out, f.right_stick);
        out += ',';
        put(out, f.left_trigger);
        out += ',';
        put(out, f.right_trigger);
        out += ',' + hex(f.pad_buttons, 1);
    }
    // The id follows the kind letter directly: kind 'd', id -1 at 640,80 becomes e=d-1,640,80.
    for (const PointerEvent& e : f.pointer_events) {
        out += " e=";
        out += static_cast<char>(e.kind);
        put(out, e.id);
        out += ',';
        put_vec(out, e.position);
    }
    // Picks frames 0, 6, 12 and so on, and of these only the ones where a vehicle was found.
    if (f.vehicle_position && n % kPoseEvery == 0) {
        const engine::Vec3& p = *f.vehicle_position;
        const engine::Quat& q = f.vehicle_rotation;
        out += " v=";
        // The quaternion goes out as x, y, z, w, with w last. Each number adds a comma, and the
        // pop_back below removes the final one.
        for (float c : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) put(out, c), out += ',';
        out.pop_back();
    }
    out += '\n';
}

struct Reader {
    std::string file;
    std::string error;
    // Returns false so that a check can fail and report in one statement; callers that return a
    // ReplayLoad copy the message out of error.
    bool fail(const std::string& where, const std::string& what) {
        error = "replay \"" + file + "\": " + where + ": " + what;
        return false;
    }
};

// out needs room for n floats. The count must match exactly: for n = 3, both "1,2" and "1,2,3,4"
// fail.
bool parse_floats(std::string_view s, float* out, size_t n) {
    auto parts = split(s, ',');
    if (parts.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!get(parts[i], out[i])) return false;
    return true;
}

// One frame line's tokens over the previous frame's state. Empty on success.
std::string parse_frame_tokens(const std::vector<std::string_view>& tokens, InputFrame& f) {
    // f arrives holding the frame before, so anything the line does not name carries over. These
    // three last for one frame only and would otherwise repeat. The old rotation may stay, as it
    // means something only alongside a position.
    f.scroll = 0;
    f.pointer_events.clear();
    f.vehicle_position.reset();
    // Token 0 is the frame number, which the caller has already checked.
    for (size_t i = 1; i < tokens.size(); ++i) {
        std::string_view tok = tokens[i];
        size_t eq = tok.find('=');
        if (eq == std::string_view::npos) return "\"" + std::string(tok) + "\" is not name=value";
        std::string_view name = tok.substr(0, eq), v = tok.substr(eq + 1);
        bool ok = true;
        if (name == "dt") {
            // NaN fails both comparisons, so it is refused like a negative time or one above a
            // second.
            ok = get(v, f.dt) && f.dt >= 0 && f.dt <= 1;
        } else if (name == "w") {
            auto wh = split(v, 'x');
            ok = wh.size() == 2 && get(wh[0], f.screen_w) && get(wh[1], f.screen_h) && f.screen_w > 0 && f.screen_h > 0 &&
                 f.screen_w <= 65536 && f.screen_h <= 65536;
        } else if (name == "k") {
            uint64_t k = 0;
            // Only bits that stand for a key may be set: with five keys the largest value let
            // through would be 1f.
            ok = get_hex(v, k) && k < (1ull << static_cast<int>(engine::Key::Count));
            f.keys = static_cast<uint32_t>(k);
        } else if (name == "p") {
            float x[3];
            ok = parse_floats(v, x, 3) && (x[2] == 0 || x[2] == 1);
            f.pointer = engine::Vec2(x[0], x[1]);
            f.pointer_down = x[2] == 1;
        } else if (name == "s") {
            ok = get(v, f.scroll);
        } else if (name == "ts") {
            ok = v == "0" || v == "1";
            f.touch_supported = v == "1";
        } else if (name == "t") {
            // The entry replaces the whole list and does not add to it; a lone '-' leaves it
            // empty.
            f.touches.clear();
            if (v != "-") {
                for (std::string_view one : split(v, ';')) {
                    auto parts = split(one, ',');
                    engine::Touch t;
                    float c[4];
                    // phase stays unset unless there are exactly six parts, and the chain below
                    // tests it first, so a shorter list is never indexed out of range. The same
                    // chain caps a frame at 64 touches.
                    auto phase = parts.size() == 6 ? phase_of(parts[5]) : std::nullopt;
                    ok = phase && get(parts[0], t.finger_id) && get(parts[1], c[0]) && get(parts[2], c[1]) &&
                         get(parts[3], c[2]) && get(parts[4], c[3]) && f.touches.size() < 64;
                    if (!ok) break;
                    t.position = engine::Vec2(c[0], c[1]);
                    t.delta_position = engine::Vec2(c[2], c[3]);
                    t.phase = *phase;
                    f.touches.push_back(t);
                }
            }
        } else if (name == "g") {
            auto parts = split(v, ',');
            float c[6];
            uint64_t b = 0;
            // Eight parts: connected flag, four stick values, two triggers and the button mask.
            // The size test comes first and guards the indexing; the frame is changed only once
            // all eight are valid.
            ok = parts.size() == 8 && (parts[0] == "0" || parts[0] == "1") && get_hex(parts[7], b) &&
                 b < (1ull << static_cast<int>(engine::PadButton::Count));
            for (int j = 0; ok && j < 6; ++j) ok = get(parts[static_cast<size_t>(j) + 1], c[j]);
            if (ok) {
                f.pad_connected = parts[0] == "1";
                f.left_stick = engine::Vec2(c[0], c[1]);
                f.right_stick = engine::Vec2(c[2], c[3]);
                f.left_trigger = c[4];
                f.right_trigger = c[5];
                f.pad_buttons = static_cast<uint32_t>(b);
            }
        } else if (name == "e") {
            PointerEvent e;
            // The letter is checked before the cast, so no other character can become a Kind.
            ok = !v.empty() && std::string_view("dmux").find(v[0]) != std::string_view::npos;
            if (ok) {
                e.kind = static_cast<PointerEvent::Kind>(v[0]);
                auto parts = split(v.substr(1), ',');
                float c[2];
                ok = parts.size() == 3 && get(parts[0], e.id) && get(parts[1], c[0]) && get(parts[2], c[1]) &&
                     f.pointer_events.size() < 256;
                e.position = engine::Vec2(c[0], c[1]);
            }
            if (ok) f.pointer_events.push_back(e);
        } else if (name == "v") {
            float c[7];
            ok = parse_floats(v, c, 7);
            if (ok) {
                f.vehicle_position = engine::Vec3(c[0], c[1], c[2]);
                // c[3] to c[6] hold x, y, z, w, while the constructor takes w first. In
                // v=1,0.5,2,0,0,0,1 the last 1 is w, which means no rotation.
                f.vehicle_rotation = engine::Quat(c[6], c[3], c[4], c[5]);
            }
        } else {
            // Unknown names are refused, not skipped, so a new entry makes files that this parser
            // cannot read and calls for a new kReplayFormat.
            return "unknown entry \"" + std::string(name) + "\"";
        }
        if (!ok) return "bad value in \"" + std::string(tok) + "\"";
    }
    return {};
}

}  // namespace

// Passing a result back in as h hashes the pieces as if joined: "ab" then "cd" equals "abcd" in
// one call. With n of 0, h comes back unchanged. The multiplication wraps modulo 2^64 by design of
// the hash.
uint64_t fnv1a(const void* data, size_t n, uint64_t h) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

// The lines must come in the order in which parse_replay asks for them. A '-' holds the place of
// an empty string or unset number, so the count of fields on a line stays fixed.
std::string replay_text(const Replay& r) {
    const ReplayHeader& h = r.header;
    std::string out = std::string(kMagic) + " " + std::to_string(h.format) + "\n";
    out += "program " + (h.program.empty() ? std::string("-") : h.program) + "\n";
    out += "content " + (h.content.empty() ? std::string("-") : h.content) + "\n";
    out += "seed " + std::to_string(h.seed) + "\n";
    // std::to_string would cut 1/60 to 0.016667 and change the physics step; put keeps the exact
    // value.
    out += "step ", put(out, h.step), out += "\n";
    auto opt = [](const std::optional<int>& v) { return v ? std::to_string(*v) : std::string("-"); };
    out += "start " + (h.scene.empty() ? std::string("-") : h.scene) + " " + opt(h.level) + " " + opt(h.mission) +
           " watch=" + std::to_string(static_cast<int>(h.watch)) + (h.headless_ads ? " ads=headless" : " ads=game") + "\n";
    out += "screen ", put(out, h.screen_w), out += 'x', put(out, h.screen_h), out += "\n";
    out += "store " + std::to_string(h.store.size()) + "\n";
    // The letter keeps the type: an integer 1 and a float 1 are both written as "1" and could not
    // be told apart without it.
    for (auto& [k, v] : h.store) {
        if (auto* i = std::get_if<int32_t>(&v))
            out += "i " + escape_key(k) + " ", put(out, *i);
        else
            out += "f " + escape_key(k) + " ", put(out, std::get<float>(v));
        out += "\n";
    }
    // Frame 0 has no predecessor, so it is compared with the header's step and screen size and the
    // InputFrame defaults. An idle first frame that matches them needs no entry for its input.
    InputFrame prev;
    prev.dt = h.step;
    prev.screen_w = h.screen_w;
    prev.screen_h = h.screen_h;
    for (size_t i = 0; i < r.frames.size(); ++i) {
        frame_line(out, static_cast<int64_t>(i), r.frames[i], prev);
        prev = r.frames[i];
    }
    for (const ReplayResult& res : r.results)
        out += "result " + std::to_string(res.frame) + " " + std::to_string(res.level) + (res.complete ? " complete\n" : " failed\n");
    // Has to be taken before the end line is appended, since the parser hashes the bytes up to
    // where that line starts.
    uint64_t sum = fnv1a(out.data(), out.size());
    out += "end " + std::to_string(r.frames.size()) + " " + hex(r.pose_hash, 16) + " " + hex(sum, 16) + "\n";
    return out;
}

// error may be null. The file at path is not touched until the rename, when the full text has been
// written.
bool save_replay(const std::string& path, const Replay& r, std::string* error) {
    std::string text = replay_text(r);
    std::string tmp = path + ".part";
    {
        // Binary mode keeps line ends as they are, so the bytes on disk match the checksum. The
        // enclosing block closes the stream before the rename, which Windows can refuse for an
        // open file.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (f) f.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Buffered bytes may fail only when they are passed on, on a full disk for instance, so
        // the flush is checked as well as the write.
        if (!f || !f.flush()) {
            if (error) *error = "cannot write \"" + tmp + "\"";
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        if (error) *error = "cannot rename \"" + tmp + "\" to \"" + path + "\": " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

// The views in lines point into text, while strings kept in the replay are copies. li is the next
// line to read and runs on through header, store values and frames.
ReplayLoad parse_replay(const std::string& text, const std::string& file_name) {
    ReplayLoad out;
    Reader rd{file_name, {}};
    Replay r;
    ReplayHeader& h = r.header;
    std::vector<std::string_view> lines;
    // Byte offset of each line, needed to hash the text up to the end line.
    std::vector<size_t> starts;
    {
        size_t start = 0;
        // A last line without a line break still counts, and a final line break adds no empty line
        // after it.
        while (start < text.size()) {
            size_t nl = text.find('\n', start);
            bool complete = nl != std::string::npos;
            if (!complete) nl = text.size();
            lines.push_back(std::string_view(text).substr(start, nl - start));
            starts.push_back(start);
            start = nl + 1;
        }
    }
    size_t li = 0;
    // On success li moves past the line. On failure it stays, which is why the message here adds 1
    // and the one in bad_header does not.
    auto header_line = [&](const char* key, std::string_view& value) {
        if (li >= lines.size()) return rd.fail("header", std::string("ends before its \"") + key + "\" line (truncated)");
        std::string_view l = lines[li];
        std::string k = std::string(key) + " ";
        if (l.substr(0, k.size()) != k)
            return rd.fail("header line " + std::to_string(li + 1), std::string("expected \"") + key + "\"");
        value = l.substr(k.size());
        ++li;
        return true;
    };
    // Expects li to be past the faulty line already, which makes it that line's 1-based number:
    // the seed line has index 3, and li is 4 once it has been read.
    auto bad_header = [&](const std::string& what) {
        rd.fail("header line " + std::to_string(li), what);
        out.error = rd.error;
        return out;
    };
    std::string_view v;
    if (lines.empty() || lines[0].substr(0, std::string_view(kMagic).size() + 1) != std::string(kMagic) + " ") {
        rd.fail("header", "not a replay (wrong magic; it starts \"" + std::string(lines.empty() ? "" : lines[0].substr(0, 24)) + "\")");
        out.error = rd.error;
        return out;
    }
    if (!header_line(kMagic, v) || !get(v, h.format)) return bad_header("the format is not a number");
    // Checked before the rest of the header, so a file of another version gets this message and
    // not a complaint about its layout.
    if (h.format != kReplayFormat)
        return bad_header("format version " + std::string(v) + "; this program reads version " + std::to_string(kReplayFormat));
    if (!header_line("program", v)) return out.error = rd.error, out;
    h.program = v == "-" ? "" : std::string(v);
    if (!header_line("content", v)) return out.error = rd.error, out;
    h.content = v == "-" ? "" : std::string(v);
    if (!header_line("seed", v)) return out.error = rd.error, out;
    if (!get(v, h.seed)) return bad_header("the seed is not a number");
    if (!header_line("step", v)) return out.error = rd.error, out;
    // The negated range also refuses NaN, for which each comparison is false.
    if (!get(v, h.step) || !(h.step > 0 && h.step <= 1)) return bad_header("the step is not a time in seconds");
    if (!header_line("start", v)) return out.error = rd.error, out;
    {
        auto p = split(v, ' ');
        int watch = 0;
        // The size test comes first and guards the indexing. The range 0 to 2 matches ReplayWatch,
        // so the cast further down gives one of its named values.
        if (p.size() != 5 || p[3].substr(0, 6) != "watch=" || !get(p[3].substr(6), watch) || watch < 0 || watch > 2 ||
            (p[4] != "ads=headless" && p[4] != "ads=game"))
            return bad_header("start needs: scene level mission watch=N ads=headless|game");
        h.scene = p[0] == "-" ? "" : std::string(p[0]);
        // Part 1 is the level and part 2 the mission. A '-' leaves the optional unset, which is
        // not the same as 0.
        for (int j : {1, 2}) {
            auto& dst = j == 1 ? h.level : h.mission;
            int n = 0;
            if (p[static_cast<size_t>(j)] == "-") continue;
            if (!get(p[static_cast<size_t>(j)], n) || n < 0 || n > 99) return bad_header("bad level or mission");
            dst = n;
        }
        h.watch = static_cast<ReplayWatch>(watch);
        h.headless_ads = p[4] == "ads=headless";
    }
    if (!header_line("screen", v)) return out.error = rd.error, out;
    {
        auto wh = split(v, 'x');
        if (wh.size() != 2 || !get(wh[0], h.screen_w) || !get(wh[1], h.screen_h) || h.screen_w <= 0 || h.screen_h <= 0 ||
            h.screen_w > 65536 || h.screen_h > 65536)
            return bad_header("the screen is not WxH");
    }
    if (!header_line("store", v)) return out.error = rd.error, out;
    size_t count = 0;
    if (!get(v, count) || count > 100000) return bad_header("the store count is not a number");
    // li advances together with j, so after the loop it rests on the first line below the store.
    for (size_t j = 0; j < count; ++j, ++li) {
        if (li >= lines.size()) return rd.fail("header", "ends inside the store values (truncated)"), out.error = rd.error, out;
        auto p = split(lines[li], ' ');
        std::string key;
        if (p.size() != 3 || (p[0] != "i" && p[0] != "f") || !unescape_key(p[1], key)) {
            // The loop has not moved li past this line yet, and bad_header needs that to name the
            // right one.
            ++li;
            return bad_header("a store value needs: i|f KEY VALUE");
        }
        if (p[0] == "i") {
            int32_t n = 0;
            if (!get(p[2], n)) return ++li, bad_header("store value \"" + key + "\" is not a whole number");
            // A key that occurs twice keeps its later value.
            h.store[key] = n;
        } else {
            float x = 0;
            if (!get(p[2], x)) return ++li, bad_header("store value \"" + key + "\" is not a number");
            h.store[key] = x;
        }
    }

    // Must start out just as prev does in replay_text, because whatever frame 0 leaves out takes
    // these values.
    InputFrame cur;
    cur.dt = h.step;
    cur.screen_w = h.screen_w;
    cur.screen_h = h.screen_h;
    bool ended = false;
    for (; li < lines.size(); ++li) {
        std::string_view l = lines[li];
        int64_t next = static_cast<int64_t>(r.frames.size());
        std::string where = "frame " + std::to_string(next);
        if (l.substr(0, 7) == "result ") {
            auto p = split(l.substr(7), ' ');
            ReplayResult res;
            // After ten frames a result may name frame 0 to 10, but not 11.
            if (p.size() != 3 || !get(p[0], res.frame) || !get(p[1], res.level) || (p[2] != "complete" && p[2] != "failed") ||
                res.frame < 0 || res.frame > next)
                return rd.fail(where, "bad result line \"" + std::string(l) + "\""), out.error = rd.error, out;
            res.complete = p[2] == "complete";
            r.results.push_back(res);
            continue;
        }
        if (l.substr(0, 4) == "end ") {
            auto p = split(l.substr(4), ' ');
            size_t n = 0;
            uint64_t sum = 0;
            if (p.size() != 3 || !get(p[0], n) || !get_hex(p[1], r.pose_hash) || !get_hex(p[2], sum))
                return rd.fail(where, "bad end line"), out.error = rd.error, out;
            if (n != r.frames.size())
                return rd.fail(where, "the end line counts " + std::to_string(n) + " frames, the file has " +
                                          std::to_string(r.frames.size())),
                       out.error = rd.error, out;
            // Hashes everything before this line. The frame count is compared first, so a file
            // that lost its last frames is told so instead of getting the general message.
            if (fnv1a(text.data(), starts[li]) != sum)
                return rd.fail("end", "the checksum does not match: the file was changed or damaged"), out.error = rd.error, out;
            // A single empty line may follow; other text is refused, as the checksum would not
            // cover it.
            if (li + 1 < lines.size() && !(li + 2 == lines.size() && lines[li + 1].empty()))
                return rd.fail("end", "text after the end line"), out.error = rd.error, out;
            ended = true;
            break;
        }
        if (!r.results.empty()) return rd.fail(where, "a frame after the results"), out.error = rd.error, out;
        auto tokens = split(l, ' ');
        int64_t n = -1;
        // An empty line is refused here too, because its only token is empty.
        if (!get(tokens[0], n)) return rd.fail(where, "the line does not start with a frame number"), out.error = rd.error, out;
        if (n != next)
            return rd.fail(where, "frame " + std::to_string(n) + " where frame " + std::to_string(next) +
                                      " was due: frames out of order or missing"),
                   out.error = rd.error, out;
        // cur is updated in place and then copied, so each stored frame is complete and can be
        // applied without the ones before it.
        std::string why = parse_frame_tokens(tokens, cur);
        if (!why.empty()) return rd.fail(where, why), out.error = rd.error, out;
        r.frames.push_back(cur);
    }
    // Catches a file cut off between two lines, where each line that was read is valid by itself.
    if (!ended) {
        rd.fail("frame " + std::to_string(r.frames.size()), "the file ends without its end line (truncated)");
        out.error = rd.error;
        return out;
    }
    out.replay = std::move(r);
    return out;
}

// An empty file opens without error but gives empty text, which parse_replay refuses for its
// missing first line.
ReplayLoad load_replay(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        ReplayLoad out;
        out.error = "replay \"" + path + "\": cannot be opened";
        return out;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return parse_replay(ss.str(), path);
}

}  // namespace app
