#include "app/options.h"

#include <charconv>

namespace app {

namespace {

template <class T>
bool parse_number(const std::string& s, T& out) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

}  // namespace

const char* usage() {
    return "usage: fieldhaul [--headless] [--scene NAME] [--level N] [--mission M] [--autopilot]\n"
           "                 [--frames N] [--screenshot out.png] [--store PATH] [--log PATH] [--seed N]\n"
           "                 [--width W] [--height H]\n";
}

ParseResult parse_options(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    auto fail = [&](std::string msg) {
        r.error = std::move(msg);
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Every option but the flags takes one value.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autopilot") {
            o.autopilot = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--scene") {
            if (!value(v) || v.empty()) return fail("--scene needs a scene name");
            o.scene = v;
        } else if (a == "--level") {
            int n = 0;
            if (!value(v) || !parse_number(v, n)) return fail("--level needs a whole number, got \"" + v + "\"");
            if (n < 0 || n > 14) return fail("--level must be 0 to 14, got " + v);
            o.level = n;
        } else if (a == "--mission") {
            int n = 0;
            if (!value(v) || !parse_number(v, n)) return fail("--mission needs a whole number, got \"" + v + "\"");
            if (n < 0 || n > 5) return fail("--mission must be 0 to 5, got " + v);
            o.mission = n;
        } else if (a == "--frames") {
            int64_t n = 0;
            if (!value(v) || !parse_number(v, n)) return fail("--frames needs a whole number, got \"" + v + "\"");
            if (n < 0) return fail("--frames must not be negative, got " + v);
            o.frames = n;
        } else if (a == "--screenshot") {
            if (!value(v) || v.empty()) return fail("--screenshot needs a file name");
            o.screenshot = v;
        } else if (a == "--store") {
            if (!value(v) || v.empty()) return fail("--store needs a file name");
            o.store = v;
        } else if (a == "--log") {
            if (!value(v) || v.empty()) return fail("--log needs a file name");
            o.log = v;
        } else if (a == "--seed") {
            uint64_t n = 0;
            if (!value(v) || !parse_number(v, n)) return fail("--seed needs a non-negative whole number, got \"" + v + "\"");
            o.seed = n;
        } else if (a == "--width" || a == "--height") {
            int n = 0;
            if (!value(v) || !parse_number(v, n) || n < 16 || n > 16384)
                return fail(a + " needs a size in pixels (16 to 16384), got \"" + v + "\"");
            (a == "--width" ? o.width : o.height) = n;
        } else {
            return fail("unknown option \"" + a + "\"");
        }
    }
    return r;
}

ParseResult parse_options(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parse_options(args);
}

}  // namespace app
