/*
 * Runs the content validator and the game's scene loader over small JSON files and compares what
 * they report. A Content object supplies a throwaway content folder, the table rows write a scene
 * and its prefabs into it, and the fault lines from tools::validate_file or the exit code and
 * streams of tools::validate_command are checked against text in which "@" and "%" stand for
 * paths. Some tests then load the same folder through a headless game harness, to show that the
 * game logs those faults and keeps running. Helpers in the second unnamed namespace build the JSON
 * for ground, bays and walls.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "engine/core/scene_object.h"
#include "engine/platform/install_paths.h"
#include "engine/scene/json_read.h"
#include "engine/scene/scene_manager.h"
#include "engine/testing/harness.h"
#include "game/register.h"
#include "tools/validate.h"

namespace fs = std::filesystem;

namespace {

// A content folder that lives as long as the object. Pass it by reference: a copy would share the
// path, and whichever is destroyed first would delete the folder under the other.
struct Content {
    fs::path root;
    Content() {
        std::string tmpl = (fs::temp_directory_path() / "fieldhaul-validate-XXXXXX").string();
        // mkdtemp replaces the six X characters in place and creates the directory, so it needs
        // the string's own writable buffer. The unique name lets several tests run at once without
        // meeting in one folder.
        root = ::mkdtemp(tmpl.data());
        // Only these two subfolders exist from the start. A file for any other subfolder needs its
        // directory made first, because opening an ofstream does not create directories.
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "prefabs");
    }
    ~Content() { fs::remove_all(root); }
    // Returns the full path, in the same form in which the tests expect it in fault lines. Writing
    // to an existing name replaces its content, which the prefab tests use to break a file between
    // two runs.
    std::string write(const std::string& rel, const std::string& text) const {
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // file is therefore complete on disk before the caller hands its path to the validator.
        std::ofstream(root / rel, std::ios::binary) << text;
        return (root / rel).string();
    }
};

// Each search resumes behind the text just inserted, so a replacement that itself contains `from`
// is not expanded again. `from` must not be empty: an empty string is found at every position and
// the loop would not end.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

}  // namespace

// One row per kind of fault: the smallest file that has it, and the line reported.
// "@" stands for the file's path, "%" for the content folder.
TEST(Validate, EachFaultIsOneLineWithFileObjectAndField) {
    // `lines` is the complete expected output in order, not a selection, so a row also fails when
    // the validator adds a line.
    struct Row {
        const char* what;
        const char* scene;
        std::vector<const char*> lines;
    };
    // Where sizes are compared, the bay row shows the arithmetic: "bay" is 6.0 m long against the
    // truck's 6.8 m, while "turned" is long enough but its x scale of 0.5 turns 4.5 m into 2.25 m,
    // under the truck's 2.5 m and printed as 2.2. The bay "ok" sits between them and must add no
    // line. An object inside a prefab instance is named by the instance id, a slash and its own
    // id, as in "t/inner".
    const std::vector<Row> rows = {
        {"bad JSON", "{\"objects\": [\n  {\"id\": \"a\",, }\n]}",
         {"@:2:14: bad JSON: syntax error while parsing object key - unexpected ','; expected string literal"}},
        {"not a scene", "[1, 2]", {"@: expected an object with \"objects\", got an array"}},
        {"unknown component type", R"({"objects": [{"id": "a", "components": [{"type": "Nope"}]}]})",
         {"@: object \"a\", field \"components[0]\": unknown component type \"Nope\""}},
        {"unknown field", R"({"objects": [{"id": "a", "components": [{"type": "Text", "txt": "x"}]}]})",
         {"@: object \"a\", field \"Text.txt\": unknown field"}},
        {"wrong value type", R"({"objects": [{"id": "a", "components": [{"type": "Text", "font_size": "big"}]}]})",
         {"@: object \"a\", field \"Text.font_size\": expected an integer, got a string"}},
        {"unknown enum name", R"({"objects": [{"id": "a", "components": [{"type": "Text", "alignment": "Middle"}]}]})",
         {"@: object \"a\", field \"Text.alignment\": unknown enum value \"Middle\""}},
        {"dangling reference",
         R"({"objects": [{"id": "a", "components": [{"type": "Button", "on_click": [{"target": {"ref": "ghost"}, "method": "Go"}]}]}]})",
         {"@: object \"a\", field \"Button.on_click\": dangling reference to \"ghost\""}},
        {"reference of the wrong type",
         R"({"objects": [{"id": "a", "components": [{"type": "Text"},
             {"type": "Button", "on_click": [{"target": {"ref": "a", "component": "Text"}, "method": "Go"}]}]}]})",
         {"@: object \"a\", field \"Button.on_click\": reference to a Text where the field holds another type"}},
        {"reference to an object without that component",
         R"({"objects": [{"id": "b"}, {"id": "a", "components": [{"type": "Button", "on_click": [{"target": {"ref": "b"}, "method": "Go"}]}]}]})",
         {"@: object \"a\", field \"Button.on_click\": reference to \"b\" has no component of the field's type"}},
        {"reference naming an unknown type",
         R"({"objects": [{"id": "a", "components": [{"type": "Button", "on_click": [{"target": {"ref": "a", "component": "Nope"}}]}]}]})",
         {"@: object \"a\", field \"Button.on_click\": reference names unknown component type \"Nope\""}},
        {"duplicate id", R"({"objects": [{"id": "a"}, {"id": "a"}]})", {"@: object \"a\", field \"id\": duplicate id (first in @)"}},
        {"missing prefab", R"({"objects": [{"id": "t", "prefab": "ghost"}]})",
         {"@: object \"t\", field \"prefab\": missing prefab \"ghost\" (%/prefabs/ghost.json)"}},
        {"unknown asset", R"({"objects": [{"id": "a", "components": [{"type": "AudioSource", "clip": "nope"}]}]})",
         {"@: object \"a\", field \"AudioSource.clip\": unknown asset \"nope\""}},
        {"unknown object key", R"({"objects": [{"id": "a", "actve": false}]})", {"@: object \"a\", field \"actve\": unknown key"}},
        {"missing parent", R"({"objects": [{"id": "a", "parent": "ghost"}]})", {"@: object \"a\", field \"parent\": no object \"ghost\""}},
        {"bad transform", R"({"objects": [{"id": "a", "transform": {"position": [1, 2], "spin": 3}}]})",
         {"@: object \"a\", field \"transform.position\": expected [x, y, z], got an array",
          "@: object \"a\", field \"transform.spin\": unknown key (position, rotation, scale)"}},
        {"override of an object the prefab lacks", R"({"objects": [{"id": "t", "prefab": "crate", "overrides": {"lid": {"active": false}}}]})",
         {"@: object \"t\", field \"overrides.lid\": prefab \"crate\" has no object \"lid\""}},
        {"fault inside a prefab instance",
         R"({"objects": [{"id": "t", "prefab": "crate", "overrides": {"box": {"components": {"BoxCollider": {"size": "big"}}}}}]})",
         {"@: object \"t\", field \"BoxCollider.size\": expected [x, y, z], got a string"}},
        {"parent cycle", R"({"objects": [{"id": "a", "parent": "b"}, {"id": "b", "parent": "a"}]})",
         {"@: object \"b\", field \"parent\": the parent chain loops back to this object"}},
        {"prefab containing itself", R"({"objects": [{"id": "t", "prefab": "loop"}]})",
         {"%/prefabs/loop.json: object \"t/inner\", field \"prefab\": prefab \"loop\" contains itself"}},
        {"bay shorter than the vehicle",
         R"({"objects": [{"id": "v", "name": "Truck", "components": [{"type": "BoxCollider", "size": [2.5, 1.6, 6.8]},
             {"type": "VehicleController"}]},
             {"id": "bay", "components": [{"type": "MyParking"}, {"type": "BoxCollider", "is_trigger": true, "size": [4.5, 2, 6]}]},
             {"id": "ok", "components": [{"type": "Player_controller"}, {"type": "BoxCollider", "is_trigger": true, "size": [4.5, 2, 11]}]},
             {"id": "turned", "transform": {"scale": [0.5, 1, 1]},
              "components": [{"type": "Player_controllerFinal"}, {"type": "BoxCollider", "is_trigger": true, "size": [4.5, 2, 11]}]}]})",
         {"@: object \"bay\", field \"BoxCollider.size\": bay 4.5 x 6.0 m is smaller than the vehicle \"Truck\" (2.5 x 6.8 m)",
          "@: object \"turned\", field \"BoxCollider.size\": bay 2.2 x 11.0 m is smaller than the vehicle \"Truck\" (2.5 x 6.8 m)"}},
        {"several faults, all reported",
         R"({"objects": [{"id": "a", "components": [{"type": "Nope"}, {"type": "Text", "font_size": 1.5}]}, {"id": "a"}]})",
         {"@: object \"a\", field \"id\": duplicate id (first in @)",
          "@: object \"a\", field \"components[0]\": unknown component type \"Nope\"",
          "@: object \"a\", field \"Text.font_size\": expected an integer, got a number"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Built anew for each row and deleted at the end of the iteration, so no row can see files
        // left by the one before.
        Content c;
        // Both prefabs are present in every row although few rows use them. The exact comparison
        // below thus also shows that validating a scene leaves unused prefabs alone; otherwise the
        // self-reference in loop.json would turn up everywhere.
        c.write("prefabs/crate.json", R"({"objects": [{"id": "box", "components": [{"type": "BoxCollider"}]}]})");
        c.write("prefabs/loop.json", R"({"objects": [{"id": "top"}, {"id": "inner", "prefab": "loop", "parent": "top"}]})");
        std::string file = c.write("scenes/s.json", r.scene);
        std::vector<std::string> expect;
        // "@" is replaced first and "%" second, so the second pass also runs over the file path
        // just inserted. The result is right as long as that path holds no "%".
        for (const char* l : r.lines) expect.push_back(replace_all(replace_all(l, "@", file), "%", c.root.string()));
        EXPECT_EQ(tools::validate_file(file, c.root.string()), expect);
    }
}

// A prefab fault is reported against the prefab's file but with the id of the instance in the
// scene, since the prefab's root object takes that id. Two instances therefore give two lines that
// differ only in "t1" and "t2".
TEST(Validate, FaultsInAPrefabNameThePrefabFile) {
    Content c;
    std::string prefab = c.write("prefabs/truck.json", "{\"objects\": [\n{\"id\": \"body\", \"components\": [{\"type\": \"Nope\"}]}]}");
    std::string scene = c.write("scenes/s.json", R"({"objects": [{"id": "t1", "prefab": "truck"}, {"id": "t2", "prefab": "truck"}]})");
    EXPECT_EQ(tools::validate_file(scene, c.root.string()),
              (std::vector<std::string>{prefab + ": object \"t1\", field \"components[0]\": unknown component type \"Nope\"",
                                        prefab + ": object \"t2\", field \"components[0]\": unknown component type \"Nope\""}));
    // The same prefab is overwritten with text whose object is never closed. The parser notices at
    // the "]" that opens the third line, hence position 3:1.
    c.write("prefabs/truck.json", "{\"objects\": [\n  {\"id\": \"body\"\n]}");
    auto lines = tools::validate_file(scene, c.root.string());
    // One line for the parse error, given once however many instances there are, plus one
    // "unusable" line for each of the two instances.
    ASSERT_EQ(lines.size(), 3u);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
    // parser's own wording after "bad JSON:" is left open.
    EXPECT_EQ(lines[0].rfind(prefab + ":3:1: bad JSON:", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], scene + ": object \"t1\", field \"prefab\": prefab \"truck\" is unusable (" + prefab + ")");
}

// Holds the validator and the game to the same fault text in the same order, and checks that a
// faulty object loses only the part that could not be loaded.
TEST(Validate, TheGameLogsTheSameLinesAndRunsWhatItCouldLoad) {
    Content c;
    c.write("scenes/build.json", R"({"scenes": ["s"]})");
    std::string file = c.write("scenes/s.json", R"({"objects": [
        {"id": "a", "name": "Good", "components": [{"type": "Text", "text": "ok"}]},
        {"id": "b", "name": "Bad", "components": [{"type": "Nope"}, {"type": "Text", "font_size": "x"}]},
        {"id": "c", "prefab": "ghost"}]})");
    auto lines = tools::validate_file(file, c.root.string());
    // Object "b" gives two faults, the unknown component and the bad font size, and "c" gives one
    // for its missing prefab. "a" is sound and gives none.
    ASSERT_EQ(lines.size(), 3u);
    // The game's component types are registered before the harness loads a scene.
    game::register_types();
    engine::testing::Harness h;
    // The errors are expected here and are read back from the harness log below, so they need not
    // appear in the test output.
    h->log().to_stderr = false;
    ASSERT_TRUE(h->scenes().load_build_list(c.root.string()));
    // The switch must succeed despite three faults: faults in single objects and components do not
    // make the game refuse a scene.
    ASSERT_TRUE(h->scenes().switch_now(0));
    std::vector<std::string> logged;
    for (auto& e : h.log().entries())
        if (e.level == engine::LogLevel::Error) logged.push_back(e.text);
    EXPECT_EQ(logged, lines);
    EXPECT_NE(h->find_object("Good"), nullptr);
    ASSERT_NE(h->find_object("Bad"), nullptr);
    // The Text component survives although its font_size was wrong and its neighbour's type was
    // unknown. A bad field costs the field, not the component.
    EXPECT_NE(h->find_object("Bad")->get_component<engine::Text>(), nullptr);
    // A few steps show that the partly loaded scene can also be updated.
    h.step(3);
}

// Fixes the exit codes that scripts rely on: 0 when no fault was found, 1 when there were faults,
// 2 when the command line itself is wrong. Faults go to `out`, the summary to `err`.
TEST(Validate, ExitCodesAndTheWholeContentFolder) {
    Content c;
    c.write("scenes/build.json", R"({"scenes": ["one", "two"]})");
    std::string one = c.write("scenes/one.json", R"({"objects": [{"id": "a"}]})");
    std::string two = c.write("scenes/two.json", R"({"objects": [{"id": "b", "prefab": "p"}]})");
    c.write("prefabs/p.json", R"({"objects": [{"id": "r"}]})");
    std::ostringstream out, err;
    EXPECT_EQ(tools::validate_command({one, two}, out, err), 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(tools::validate_command({"--content", c.root.string()}, out, err), 0) << out.str();
    // The four files are build.json, one.json, two.json and p.json. `err` is searched rather than
    // compared, so text left from earlier calls does no harm.
    EXPECT_NE(err.str().find("4 files, 0 faults"), std::string::npos) << err.str();

    c.write("prefabs/p.json", R"({"objects": [{"id": "r", "tag": 5}]})");
    // `out` is compared as a whole below, so what earlier calls wrote has to be cleared first.
    out.str("");
    EXPECT_EQ(tools::validate_command({"--content", c.root.string()}, out, err), 1);
    // One bad tag gives two lines, because p.json is met twice: through scene "two", where its
    // root carries the instance id "b", and as a file checked on its own, where the root keeps its
    // id "r".
    EXPECT_EQ(out.str(), c.root.string() + "/prefabs/p.json: object \"b\", field \"tag\": expected a string, got an integer\n" +
                             c.root.string() + "/prefabs/p.json: object \"r\", field \"tag\": expected a string, got an integer\n");
    // An unknown option and an option without its value are both usage errors, kept apart from
    // content faults by the code 2.
    EXPECT_EQ(tools::validate_command({"--frobnicate"}, out, err), 2);
    EXPECT_EQ(tools::validate_command({"--content"}, out, err), 2);
    // Nothing is validated after --version or --help, and both name themselves.
    out.str("");
    EXPECT_EQ(tools::validate_command({"--version", "/nonexistent.json"}, out, err), 0);
    EXPECT_EQ(out.str(), std::string("fieldhaul-validate ") + engine::version() + "\n");
    out.str("");
    EXPECT_EQ(tools::validate_command({"--help"}, out, err), 0);
    for (const char* option : {"--content DIR", "--version", "--help"})
        EXPECT_NE(out.str().find(option), std::string::npos) << option;
    // A file that cannot be found counts as a fault in the content, so the code is 1 and not 2.
    EXPECT_EQ(tools::validate_command({c.root.string() + "/scenes/missing.json"}, out, err), 1);
}

// Runs over the real content folder of the source tree, whose path comes from a macro set by the
// build. A faulty scene or prefab added there fails this test, and the fault lines are printed
// with the failure.
TEST(Validate, TheShippedContentIsClean) {
    const std::string root = std::string(FIELDHAUL_SOURCE_DIR) + "/content";
    std::ostringstream out, err;
    EXPECT_EQ(tools::validate_command({"--content", root}, out, err), 0) << out.str();
    EXPECT_EQ(out.str(), "");
}

// Giving the command only a scene list makes it check the scenes in that list too, first with the
// shipped list and then with lists that are broken in different ways.
TEST(Validate, TheSceneListBringsItsScenes) {
    const std::string shipped = std::string(FIELDHAUL_SOURCE_DIR) + "/content/scenes/build.json";
    std::ostringstream out, err;
    EXPECT_EQ(tools::validate_command({shipped}, out, err), 0) << out.str();
    EXPECT_EQ(out.str(), "");
    // The count depends on the shipped content, so it has to be adjusted when the set of files
    // reached from the list changes.
    EXPECT_NE(err.str().find("4 files, 0 faults"), std::string::npos) << err.str();

    // `list_name` varies so that one case can use a list not called build.json; it must be treated
    // as a scene list all the same.
    struct Case {
        const char* what;
        const char* list_name;
        const char* list;
        std::vector<std::string> lines;  // "@" is the list's path, "%" the content folder
    };
    // An entry is either a plain name, where "gone" means gone.json in the list's folder, or an
    // object with a name and a file. Entries are counted from 0, so "gone" after "one" is entry 1.
    // The last two cases refuse the list as a whole, and their lines start with "scene list"
    // instead of the path.
    const std::vector<Case> cases = {
        {"a listed scene is missing", "build.json", R"({"scenes": ["one", "gone"]})",
         {"@: entry 1, scene \"gone\": no such file \"%/scenes/gone.json\""}},
        {"a list under another name", "order.json", R"({"scenes": [{"name": "x", "file": "gone.json"}, "one"]})",
         {"@: entry 0, scene \"x\": no such file \"%/scenes/gone.json\""}},
        {"a listed scene has a fault", "build.json", R"({"scenes": ["one", "bad"]})",
         {"%/scenes/bad.json: object \"b\", field \"tag\": expected a string, got an integer"}},
        {"the list itself is broken", "build.json", R"({"scenes": []})",
         {"scene list \"@\": expected {\"scenes\": [...]} with at least one scene"}},
        {"a list reaching outside its folder", "build.json", R"({"scenes": [{"name": "x", "file": "../x.json"}]})",
         {"scene list \"@\": entry 0: \"../x.json\" is not a scene file name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This destructor runs at the end of each case, while `out` and `err` outlive the loop;
        // that is why `out` is emptied before each command.
        Content content;
        content.write("scenes/one.json", R"({"objects": [{"id": "a"}]})");
        content.write("scenes/bad.json", R"({"objects": [{"id": "b", "tag": 5}]})");
        std::string list = content.write(std::string("scenes/") + c.list_name, c.list);
        out.str("");
        EXPECT_EQ(tools::validate_command({list}, out, err), 1);
        std::string expected;
        for (const std::string& l : c.lines)
            expected += replace_all(replace_all(l, "@", list), "%", content.root.string()) + "\n";
        EXPECT_EQ(out.str(), expected);
    }
}

namespace {

// A depth of 3 gives "[[[]]]": valid JSON whose only peculiarity is how deep it goes.
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Prefab i holds `fan` copies of prefab i + 1: fan^levels objects if nothing stops it.
void write_prefab_fan(const Content& c, int levels, int fan) {
    // Size on disk grows with levels times fan, while the expanded scene grows as a power. With 8
    // and 8 there are nine small files, p0 to p8, but 8^8 = 16,777,216 leaves.
    for (int i = 0; i < levels; ++i) {
        // Every prefab gets one root object, and its copies of the next prefab hang below it.
        std::string objs = R"({"id": "root"})";
        for (int k = 0; k < fan; ++k)
            objs += ", {\"id\": \"c" + std::to_string(k) + "\", \"prefab\": \"p" + std::to_string(i + 1) + "\", \"parent\": \"root\"}";
        c.write("prefabs/p" + std::to_string(i) + ".json", "{\"objects\": [" + objs + "]}");
    }
    // Ends the chain: the last prefab written by the loop refers to this one, which would
    // otherwise be a missing prefab instead of a size problem.
    c.write("prefabs/p" + std::to_string(levels) + ".json", R"({"objects": [{"id": "leaf"}]})");
}

// A 20 x 20 m height field round the origin; `h` gives its nine samples in centimetres.
std::string ground(const std::string& h) {
    // Three samples 10 m apart span 20 m, and the offset of -10 centres them on the origin. The
    // samples go row by row along z, so a string ending in three times 100 raises the edge at z =
    // 10 by one metre.
    return R"({"id": "g", "transform": {"position": [-10, 0, -10]},
               "components": [{"type": "Terrain", "columns": 3, "rows": 3, "spacing": 10, "heights": )" + h + "}]}";
}
// Like the other single-object helpers, this is a bare JSON object without commas around it; the
// rows add the separators when joining pieces.
const std::string kFlat = ground("[0, 0, 0, 0, 0, 0, 0, 0, 0]");
// `pos` is a JSON array given as text. With an empty `parent` the key is left out altogether,
// which makes the bay a top-level object.
std::string bay(const std::string& id, const std::string& pos, const std::string& parent = "") {
    return R"({"id": ")" + id + R"(", )" + (parent.empty() ? "" : R"("parent": ")" + parent + R"(", )") +
           R"("transform": {"position": )" + pos +
           R"(}, "components": [{"type": "MyParking"}, {"type": "BoxCollider", "is_trigger": true, "size": [4.5, 2, 11]}]})";
}
// A collider without is_trigger, and so an obstacle where the bay's own box is not. Its parent is
// fixed to "lvl", so it belongs only in scenes that declare that object.
std::string wall(const std::string& id, const std::string& pos, const std::string& size) {
    return R"({"id": ")" + id + R"(", "parent": "lvl", "transform": {"position": )" + pos +
           R"(}, "components": [{"type": "BoxCollider", "size": )" + size + "}]}";
}
// A level whose bay at z = 20 stands in a walled box; `near` is the wall toward the start.
std::string walled_level(const std::string& near) {
    // The bay covers z = 14.5 to 25.5. The side walls at x = -8 and 8 run from z = 11 to 29 and
    // meet the far wall, so only the side at z = 11 is left for `near` to close. "lvl" is inactive
    // in the file, yet the walls below it count for the level that names it.
    return R"({"id": "gc", "components": [{"type": "Game_Controller", "Levels": [{"ref": "lvl"}], "StartPosition": [{"ref": "st"}]}]},
              {"id": "st", "transform": {"position": [0, 1, 0]}},
              {"id": "lvl", "active": false},)" +
           bay("bay", "[0, 0, 20]", "lvl") + "," + wall("far", "[0, 1, 29]", "[20, 2, 0.6]") + "," +
           wall("left", "[-8, 1, 20]", "[0.6, 2, 18]") + "," + wall("right", "[8, 1, 20]", "[0.6, 2, 18]") + "," + near;
}

// A bay square off a walled corridor (its walls `half` m off the middle, closed at both
// ends) through a gap `gap` m wide in the right wall; the start faces along the corridor.
std::string side_bay(float half, float gap) {
    auto num = [](float v) { return std::to_string(v); };
    // `lo` and `hi` are the ends of the gap along z, centred on the bay at z = 15. A gap of 3.5
    // gives 13.25 and 16.75.
    const float lo = 15 - gap / 2, hi = 15 + gap / 2;
    // The right wall is two pieces, from z = -10 to `lo` and from `hi` to 30, each placed by its
    // midpoint: for `lo` = 13.25 the first has centre 1.625 and length 23.25. The walls are 0.6 m
    // thick, so the clear width is 2 * half - 0.6, and the end walls are 0.6 m wider than 2 * half
    // to cover the corners. The bay is turned by 90 degrees, so its 11 m lie along x.
    return std::string(R"({"id": "gc", "components": [{"type": "Game_Controller", "Levels": [{"ref": "lvl"}], "StartPosition": [{"ref": "st"}]}]},
              {"id": "st", "transform": {"position": [0, 1, 0]}},
              {"id": "lvl", "active": false},
              {"id": "side", "parent": "lvl", "transform": {"position": [9, 0, 15], "rotation": {"euler": [0, 90, 0]}},
               "components": [{"type": "MyParking"}, {"type": "BoxCollider", "is_trigger": true, "size": [4.5, 2, 11]}]},)") +
           wall("left", "[" + num(-half) + ", 1, 10]", "[0.6, 2, 40]") + "," +
           wall("right_a", "[" + num(half) + ", 1, " + num((lo - 10) / 2) + "]", "[0.6, 2, " + num(lo + 10) + "]") + "," +
           wall("right_b", "[" + num(half) + ", 1, " + num((hi + 30) / 2) + "]", "[0.6, 2, " + num(30 - hi) + "]") + "," +
           wall("end", "[0, 1, 30]", "[" + num(2 * half + 0.6f) + ", 2, 0.6]") + "," +
           wall("back", "[0, 1, -10]", "[" + num(2 * half + 0.6f) + ", 2, 0.6]");
}

// Two bays, the second shown by the first's goNext through its reveal volume, with
// walls round it that come out with it when `walled`.
std::string two_steps(bool walled) {
    // "b2" is a child of "s2", which starts inactive. Whatever hangs below "s2" appears together
    // with the second bay and not before.
    std::string s2 = R"({"id": "s2", "parent": "lvl", "active": false},
        {"id": "b2", "parent": "s2", "transform": {"position": [15, 0, 20]},
         "components": [{"type": "MyParking"}, {"type": "BoxCollider", "is_trigger": true, "size": [4.5, 2, 11]}]})";
    std::string ring;
    if (walled) {
        // Each row is id, position and size. The ring closes x = 11 to 19 and z = 13 to 27 round
        // the bay at (15, 20); the side walls are 14.6 m long, 14 plus one wall thickness, so no
        // gap is left at the corners.
        const char* walls[][3] = {{"r_far", "[15, 1, 27]", "[8, 2, 0.6]"}, {"r_near", "[15, 1, 13]", "[8, 2, 0.6]"},
                                  {"r_left", "[11, 1, 20]", "[0.6, 2, 14.6]"}, {"r_right", "[19, 1, 20]", "[0.6, 2, 14.6]"}};
        for (auto& w : walls)
            ring += std::string(R"(, {"id": ")") + w[0] + R"(", "parent": "s2", "transform": {"position": )" + w[1] +
                    R"(}, "components": [{"type": "BoxCollider", "size": )" + w[2] + "}]}";
    }
    // The order of the bays follows from references: goNext of "b1" points to "rv", and myobj of
    // "rv" points to "s2", which holds "b2".
    return R"({"id": "gc", "components": [{"type": "Game_Controller", "Levels": [{"ref": "lvl"}], "StartPosition": [{"ref": "st"}]}]},
              {"id": "st", "transform": {"position": [0, 1, 0]}},
              {"id": "lvl", "active": false},
              {"id": "b1", "parent": "lvl", "transform": {"position": [0, 0, 20]},
               "components": [{"type": "MyParking", "goNext": {"ref": "rv"}}, {"type": "BoxCollider", "is_trigger": true, "size": [4.5, 2, 11]}]},
              {"id": "rv", "parent": "b1", "active": false, "components": [{"type": "plsnetrigger", "myobj": {"ref": "s2"}}]},)" +
           s2 + ring;
}

// The ground, the roads and the way to each bay: each fault names the file, the object
// and the field; sound scenes give none.
TEST(Validate, GroundRoadAndReachFaultsNameTheirObject) {
    // `objects` is the inside of the scene's object array, and a std::string because the helpers
    // assemble it at run time. Empty `lines` means that the scene must give no fault.
    struct Row {
        const char* what;
        std::string objects;
        std::vector<std::string> lines;
    };
    // The measured values follow from the ground. Samples of 100 cm put it at 1 m, 0.99 m over a
    // road at 0.01 m. A bay at x = 9 reaches 9 + 2.25 = 11.25, past the edge at 10. On the slope,
    // which climbs 1 m between z = 0 and z = 10, the bay's end at z = 5.5 stands at 0.55 m while
    // the other end is at 0.
    const Row rows[] = {
        {"sound ground, road and bay", kFlat + R"(, {"id": "r", "components": [{"type": "RoadSpline", "points": [[0, 0.01, -5], [0, 0.01, 5]]}]},)" +
                                           bay("b", "[0, 0, 0]"),
         {}},
        {"samples short", ground("[0, 0, 0, 0, 0, 0, 0, 0]"),
         {"@: object \"g\", field \"Terrain.heights\": heights holds 8 samples, columns x rows is 9"}},
        {"road of one point", kFlat + R"(, {"id": "r", "components": [{"type": "RoadSpline", "points": [[0, 0, 0]]}]})",
         {"@: object \"r\", field \"RoadSpline.points\": points: a road needs at least 2 points"}},
        {"road off the ground", kFlat + R"(, {"id": "r", "components": [{"type": "RoadSpline", "points": [[0, 0.01, 0], [0, 0.01, 30]]}]})",
         {"@: object \"r\", field \"RoadSpline.points\": the road leaves the ground 12 m along it, at (0.0, 12.0)"}},
        {"road under the ground", ground("[100, 100, 100, 100, 100, 100, 100, 100, 100]") +
                                      R"(, {"id": "r", "components": [{"type": "RoadSpline", "points": [[0, 0.01, -5], [0, 0.01, 5]]}]})",
         {"@: object \"r\", field \"RoadSpline.points\": the ground stands 0.99 m over the road 0 m along it, at (0.0, -5.0)"}},
        {"bay over the edge", kFlat + "," + bay("b", "[9, 0, 0]"),
         {"@: object \"b\", field \"transform.position\": the bay leaves the ground"}},
        {"bay on a slope", ground("[0, 0, 0, 0, 0, 0, 100, 100, 100]") + "," + bay("b", "[0, 0, 0]"),
         {"@: object \"b\", field \"transform.position\": the ground under the bay is not level (0.55 m from corner to corner)"}},
        {"bay walled in", walled_level(wall("near", "[0, 1, 11]", "[20, 2, 0.6]")),
         {"@: object \"bay\", field \"transform.position\": level 0: the bay at (0.0, 20.0) cannot be reached from the start at "
          "(0.0, 0.0)"}},
        // A gap of a truck's width and 0.6 m in the near wall lets it in.
        {"bay behind a gate", walled_level(wall("near_l", "[-5.55, 1, 11]", "[8, 2, 0.6]") + "," +
                                           wall("near_r", "[5.55, 1, 11]", "[8, 2, 0.6]")),
         {}},
        // Square off a corridor 5 m wide, through a gap of 3.5 m: a truck 6.8 m long cannot
        // turn into it, though a point could get there.
        {"bay a truck cannot turn into", side_bay(2.8f, 3.5f),
         {"@: object \"side\", field \"transform.position\": level 0: the bay at (9.0, 15.0) cannot be reached from the start "
          "at (0.0, 0.0) with a turning circle of 5.8 m"}},
        // Out of a yard 12 m wide through 6 m it turns in.
        {"bay a truck turns into", side_bay(6.3f, 6.0f), {}},
        // The second bay comes out with walls round it once the first is done: reached
        // from the start before, it cannot be reached from the first bay when it counts.
        {"bay walled in by its own step", two_steps(true),
         {"@: object \"b2\", field \"transform.position\": level 0: the bay at (15.0, 20.0) cannot be reached from the step "
          "before it at (0.0, 20.0)"}},
        {"two bays in order", two_steps(false), {}},
        // A wall left out until a later step does not close the way now.
        {"bay behind a hidden wall", walled_level(R"({"id": "near", "parent": "lvl", "active": false,
             "transform": {"position": [0, 1, 11]}, "components": [{"type": "BoxCollider", "size": [20, 2, 0.6]}]})"),
         {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Content c;
        std::string file = c.write("scenes/s.json", "{\"objects\": [" + r.objects + "]}");
        std::vector<std::string> expect;
        for (const std::string& l : r.lines) expect.push_back(replace_all(l, "@", file));
        EXPECT_EQ(tools::validate_file(file, c.root.string()), expect);
    }
}

}  // namespace

// Inputs that once stopped a program or quietly went wrong. The validator names each
// fault; the game loading the same scene logs it and goes on.
TEST(Validate, BrokenInputsAreRefusedByTheValidatorAndTheGameWithoutACrash) {
    // Here `lines` are fragments to be found somewhere in the output, because parser messages and
    // long explanations are not worth fixing word for word.
    struct Row {
        const char* what;
        std::function<void(const Content&)> extra;  // prefabs and asset files
        std::string scene;
        // Fragments of the expected lines ("@" the scene file, "%" the content folder).
        std::vector<std::string> lines;
        bool game_logs;  // false for values only the validator lints
    };
    // The sizes are chosen to pass one limit at a time. 1e999 and 2e308 exceed the largest double,
    // about 1.8e308, and fail in the parser. 1e300 is a valid double but far beyond a float's
    // 3.4e38, so it fails at the field. 1e30 fits a float and is only reported as absurd, which is
    // the validator's judgement and leaves nothing for the game to log.
    const std::vector<Row> rows = {
        {"number too large for a double", nullptr,
         "{\"objects\": [\n  {\"id\": \"a\", \"transform\": {\"position\": [1e999, 0, 0]}}]}",
         {"@:2:", "bad JSON: number overflow parsing '1e999'"}, true},
        {"number too large in a prefab",
         [](const Content& c) { c.write("prefabs/big.json", R"({"objects": [{"id": "r", "tag": -1e400}]})"); },
         R"({"objects": [{"id": "t", "prefab": "big"}]})", {"%/prefabs/big.json:1:", "number overflow"}, true},
        {"number too large in an asset file",
         [](const Content& c) {
             // Content creates no assets folder, and without it the write would fail silently,
             // leaving a missing file to be reported instead of the overflow.
             fs::create_directories(c.root / "assets");
             c.write("assets/common.json", R"({"clips": [{"name": "x", "duration": 2e308}]})");
         },
         R"({"asset_files": ["common"], "objects": []})", {"%/assets/common.json:1:", "number overflow"}, true},
        {"number too large for a float field", nullptr,
         R"({"objects": [{"id": "a", "transform": {"scale": [1e300, 1, 1]}}]})",
         {"@: object \"a\", field \"transform.scale\": expected numbers in range"}, true},
        {"integer too large for its field", nullptr,
         R"({"objects": [{"id": "a", "components": [{"type": "Text", "font_size": 99999999999}]}]})",
         {"@: object \"a\", field \"Text.font_size\": expected an integer in range"}, true},
        {"deep nesting", nullptr,
         "{\"objects\": [{\"id\": \"a\", \"components\": [{\"type\": \"Text\", \"text\": " + nested_arrays(100000) + "}]}]}",
         {"@:1:", "nested deeper than 256 levels"}, true},
        {"prefabs expanding without end", [](const Content& c) { write_prefab_fan(c, 8, 8); },
         R"({"objects": [{"id": "t", "prefab": "p0"}]})", {"prefab instances after expansion; the scene is not loaded"}, true},
        {"prefab without objects", [](const Content& c) { c.write("prefabs/empty.json", R"({"objects": []})"); },
         R"({"objects": [{"id": "t1", "prefab": "empty"}, {"id": "t2", "prefab": "empty"}]})",
         {"%/prefabs/empty.json: field \"objects\": a prefab needs at least one object"}, true},
        {"negative and zero collider sizes", nullptr,
         R"({"objects": [{"id": "a", "components": [{"type": "BoxCollider", "size": [1, -2, 1]},
                                                     {"type": "SphereCollider", "radius": 0}]}]})",
         {"@: object \"a\", field \"BoxCollider.size\": -2.0 is not positive",
          "@: object \"a\", field \"SphereCollider.radius\": 0.0 is not positive"}, false},
        {"negative and absurd scales", nullptr,
         R"({"objects": [{"id": "a", "transform": {"scale": [-1, 1, 1]}}, {"id": "b", "transform": {"scale": [1e30, 1, 1]}}]})",
         {"@: object \"a\", field \"transform.scale\": -1.0 is not positive",
          "@: object \"b\", field \"transform.scale\": 1e+30 is absurdly large"}, false},
        {"a clip of 1e30 s and a huge texture", nullptr,
         R"({"assets": {"clips": [{"name": "hum", "synth": "tone", "duration": 1e30}],
                        "textures": [{"name": "sky", "width": 100000, "height": 100000}]}, "objects": []})",
         {"@: asset \"hum\", field \"duration\": clip of 1e+30 s", "@: asset \"sky\", field \"width\": 100000.0 pixels",
          "@: asset \"sky\", field \"height\": 100000.0 pixels"}, false},
    };
    game::register_types();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Content c;
        // Rows without additional files hold a null function, and calling an empty std::function
        // throws.
        if (r.extra) r.extra(c);
        c.write("scenes/build.json", R"({"scenes": ["s"]})");
        const std::string file = c.write("scenes/s.json", r.scene);
        auto subst = [&](const std::string& l) { return replace_all(replace_all(l, "@", file), "%", c.root.string()); };
        auto lines = tools::validate_file(file, c.root.string());
        std::string all;
        for (auto& l : lines) all += l + "\n";
        // Searching the joined text checks neither the order nor the absence of other lines; the
        // failure message therefore shows everything that was reported.
        for (auto& want : r.lines) EXPECT_NE(all.find(subst(want)), std::string::npos) << "want: " << subst(want) << "\ngot:\n" << all;

        engine::testing::Harness h;
        h->log().to_stderr = false;
        ASSERT_TRUE(h->scenes().load_build_list(c.root.string()));
        // The result is not checked, because some rows make the game refuse the whole scene and
        // others load with faults. What matters is that both this call and the steps after it
        // return.
        h->scenes().switch_now(0);
        h.step(2);
        std::string logged;
        for (auto& e : h.log().entries())
            if (e.level == engine::LogLevel::Error) logged += e.text + "\n";
        // Stands after the load and the steps on purpose: rows that log nothing must still get
        // through the game without a crash.
        if (!r.game_logs) continue;
        for (auto& want : r.lines) EXPECT_NE(logged.find(subst(want)), std::string::npos) << "want: " << subst(want) << "\nlogged:\n" << logged;
    }
}

// A number no double holds in the scene list: the list is refused with its line, and
// the validator says so instead of stopping.
TEST(Validate, ABrokenSceneListIsReported) {
    Content c;
    // The newline places the number on the second line, which the message has to name.
    c.write("scenes/build.json", "{\"scenes\": [\n\"s\", 1e999]}");
    std::ostringstream out, err;
    EXPECT_EQ(tools::validate_command({"--content", c.root.string()}, out, err), 1);
    EXPECT_NE(out.str().find("line 2"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("number overflow"), std::string::npos) << out.str();
}

// A long chain of parents written after their children, and a file past the size limit.
TEST(Validate, LongParentChainsLoadAndOversizedFilesAreRefused) {
    Content c;
    // Long enough to show up work that recurses once per ancestor. Object o0 names o1 as its
    // parent, and so on to o19999, which has none, so each parent is still unread when its child
    // is.
    constexpr int kChain = 20000;
    std::string objs;
    for (int i = 0; i < kChain; ++i)
        objs += (i ? ", " : "") + std::string("{\"id\": \"o") + std::to_string(i) + "\"" +
                (i + 1 < kChain ? ", \"parent\": \"o" + std::to_string(i + 1) + "\"" : std::string()) + "}";
    // Lists "huge" before that file exists. Loading the list succeeds all the same, since the game
    // opens a scene only when switching to it.
    c.write("scenes/build.json", R"({"scenes": ["chain", "huge"]})");
    const std::string chain = c.write("scenes/chain.json", "{\"objects\": [" + objs + "]}");
    EXPECT_TRUE(tools::validate_file(chain, c.root.string()).empty());
    engine::testing::Harness h;
    h->log().to_stderr = false;
    ASSERT_TRUE(h->scenes().load_build_list(c.root.string()));
    ASSERT_TRUE(h->scenes().switch_now(0));
    // Looked up by id, since these objects have no name. o0 is the far end of the chain.
    engine::SceneObject* leaf = h->scenes().ids().find("o0");
    ASSERT_NE(leaf, nullptr);
    int depth = 0;
    for (engine::SceneObject* o = leaf; o->parent(); o = o->parent()) ++depth;
    // 20000 objects are joined by 19999 links, and counting them from the leaf shows that none was
    // dropped or attached elsewhere.
    EXPECT_EQ(depth, kChain - 1);

    // Valid JSON padded with as many spaces as the limit allows bytes; the 15 other characters
    // push it over. Its size is thus the only reason to refuse it.
    const std::string huge = c.write("scenes/huge.json", "{\"objects\": []" + std::string(engine::kMaxContentFileBytes, ' ') + "}");
    auto lines = tools::validate_file(huge, c.root.string());
    ASSERT_EQ(lines.size(), 1u);
    // The 16 MB in the text mirrors engine::kMaxContentFileBytes, so changing the constant means
    // changing this line too.
    EXPECT_EQ(lines[0], huge + ": cannot read the file (larger than 16 MB)");
    // A refused switch returns false and must leave the scene that was running in place, so the
    // index checked next is still that of "chain".
    EXPECT_FALSE(h->scenes().switch_now(1));
    EXPECT_EQ(h->scenes().active_scene_index(), 0) << "the running scene stays";
}
