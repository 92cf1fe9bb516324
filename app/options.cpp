/*
 * Turns the command line into an Options value, or into a message saying what was wrong with it.
 * The argc/argv overload copies the arguments into strings and hands them to the vector overload,
 * which walks them left to right, converts numbers through parse_number and writes the settings
 * straight into the result. The first bad option ends the walk with an error text. Options that
 * exclude one another are checked after the walk, so their order on the command line does not
 * matter. The help text repeats the parser's ranges, so the two must change together.
 */
#include "app/options.h"

#include <charconv>

namespace app {

namespace {

// Succeeds only when the whole string is one number of type T. from_chars skips no leading blanks
// and takes no plus sign, and a value too large for T is reported through ec. For "12x" it reads
// 12 and stops at the x, so p != e and the result is false, although out already holds 12: use out
// after a true result.
template <class T>
bool parse_number(const std::string& s, T& out) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

}  // namespace

// Returns a string literal, so the caller must not free it.
const char* usage() {
    return "usage: fieldhaul [--headless] [--scene NAME] [--level N] [--mission M] [--autopilot]\n"
           "                 [--frames N] [--screenshot out.png] [--store PATH] [--log PATH] [--seed N]\n"
           "                 [--width W] [--height H] [--render-scale S] [--no-shadows] [--content DIR]\n"
           "                 [--record FILE] [--replay FILE] [--drive SCRIPT] [--noise SEED]\n"
           "                 [--version] [--help]\n"
           "\n"
           "  --headless         no window: run the frames without drawing\n"
           "  --scene NAME       start in this scene of the scene list (default: the first)\n"
           "  --level N          select level N (0 to 14) before starting\n"
           "  --mission M        select mission M (0 to 5) before starting\n"
           "  --autopilot        the game drives itself and prints each level's result\n"
           "  --frames N         stop after N frames\n"
           "  --screenshot FILE  write a PNG of the last frame\n"
           "  --store PATH       settings and progress file (default: $XDG_DATA_HOME/fieldhaul/settings.db)\n"
           "  --log PATH         write the log here (default: a new file in $XDG_STATE_HOME/fieldhaul/)\n"
           "  --seed N           seed for the game's random numbers\n"
           "  --width W          window or image width in pixels (default 1280)\n"
           "  --height H         window or image height in pixels (default 720)\n"
           "  --render-scale S   draw the 3D view at S (0.25 to 1) of the window's size, the\n"
           "                     buttons and text still at full size (default 1)\n"
           "  --no-shadows       draw without the sun's shadows\n"
           "  --content DIR      read scenes and prefabs from DIR (default: $FIELDHAUL_CONTENT, then\n"
           "                     the installed content, then the source tree)\n"
           "  --record FILE      write every frame's input to FILE when the run ends, to replay it\n"
           "  --replay FILE      play a recorded run back (its own level, seed and settings) and say\n"
           "                     whether it ended as recorded (exit code 4 when not)\n"
           "  --drive SCRIPT     play by a driver script of timed inputs (app/driver_script.h)\n"
           "  --noise SEED       the autopilot drives with a person's errors, from this seed\n"
           "  --version          print the version and exit\n"
           "  --help, -h         print this help and exit\n";
}

ParseResult parse_options(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    // Returns a copy of r, so the options read before the mistake come back along with the error.
    auto fail = [&](std::string msg) {
        r.error = std::move(msg);
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Every option but the flags takes one value.
        auto value = [&](std::string& out) -> bool {
            // Moves i past the value so that the loop does not read it as an option. The next
            // argument is taken whatever it looks like: `--level -1` therefore reaches the range
            // check and is refused there.
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        // Fresh for each option, so a missing value leaves it empty and the messages that quote it
        // end in "".
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autopilot") {
            o.autopilot = true;
        } else if (a == "--help" || a == "-h") {
            // Sets a flag and reads on: a bad option after --help still gives an error.
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--content") {
            if (!value(v) || v.empty()) return fail("--content needs a folder");
            o.content = v;
        } else if (a == "--scene") {
            if (!value(v) || v.empty()) return fail("--scene needs a scene name");
            o.scene = v;
        } else if (a == "--level") {
            int n = 0;
            if (!value(v) || !parse_number(v, n)) return fail("--level needs a whole number, got \"" + v + "\"");
            // Both ends are allowed: 0 and 14 pass, -1 and 15 are refused. o.level stays unset
            // until the number has passed.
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
            // Zero is accepted, and differs from leaving the option out, which keeps frames unset.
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
            // With an unsigned target from_chars refuses a minus sign, so "-5" fails here without
            // a range check.
            if (!value(v) || !parse_number(v, n)) return fail("--seed needs a non-negative whole number, got \"" + v + "\"");
            o.seed = n;
        } else if (a == "--no-shadows") {
            o.shadows = false;
        } else if (a == "--render-scale") {
            float f = 0;
            // The range is tested in negated form so that NaN, which from_chars can read from
            // "nan", is refused too: both comparisons are false for it.
            if (!value(v) || !parse_number(v, f) || !(f >= 0.25f && f <= 1.0f))
                return fail("--render-scale needs a number from 0.25 to 1, got \"" + v + "\"");
            o.render_scale = f;
        } else if (a == "--record" || a == "--replay" || a == "--drive") {
            // The three options share one check; the conditional expression below yields the
            // chosen field itself, which is then assigned.
            if (!value(v) || v.empty()) return fail(a + " needs a file name");
            (a == "--record" ? o.record : a == "--replay" ? o.replay : o.drive) = v;
        } else if (a == "--noise") {
            uint64_t n = 0;
            if (!value(v) || !parse_number(v, n)) return fail("--noise needs a seed (a non-negative whole number), got \"" + v + "\"");
            o.noise = n;
            // A noise seed implies the autopilot, so the checks after the loop also catch --noise
            // beside --replay or --drive.
            o.autopilot = true;
        } else if (a == "--width" || a == "--height") {
            int n = 0;
            if (!value(v) || !parse_number(v, n) || n < 16 || n > 16384)
                return fail(a + " needs a size in pixels (16 to 16384), got \"" + v + "\"");
            (a == "--width" ? o.width : o.height) = n;
        } else {
            return fail("unknown option \"" + a + "\"");
        }
    }
    if (!o.replay.empty() && (!o.record.empty() || !o.drive.empty() || o.autopilot))
        return fail("--replay plays a recorded run: it does not go with --record, --drive, --autopilot or --noise");
    if (!o.drive.empty() && o.autopilot) return fail("--drive and --autopilot both want to drive; choose one");
    return r;
}

ParseResult parse_options(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // Starts at 1 to leave out the program's name. With nothing after it the list is empty and the
    // defaults come back.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parse_options(args);
}

}  // namespace app
