/*
 * Checks how engine::find_content picks the content root, using a throwaway folder tree on disk. A
 * test puts scenes/build.json into chosen folders, fills a ContentInputs with paths inside the
 * tree, and compares the chosen root and the list of places tried. A place named by option or
 * environment ends the search even when it holds no list; otherwise the install prefix comes
 * before the source tree. The last test looks at the inputs the running process builds for itself.
 */
#include "engine/platform/install_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A scratch tree: prefix/bin/fieldhaul, prefix/share/fieldhaul, src/content, mine/, bad/.
struct Tree {
    fs::path top;
    Tree() {
        // mkdtemp writes the folder name over the X's, so it needs this writable string rather
        // than the path's own temporary.
        std::string tmpl = (fs::temp_directory_path() / "fieldhaul-paths-XXXXXX").string();
        top = ::mkdtemp(tmpl.data());
        fs::create_directories(top / "prefix/bin");
        for (const char* d : {"prefix/share/fieldhaul", "src/content", "mine", "bad"}) fs::create_directories(top / d);
    }
    ~Tree() { fs::remove_all(top); }
    // Makes a folder count as content. The folder bad exists in the tree but never gets a list, so
    // it stands for a wrong choice.
    void give_list(const char* dir) const {
        fs::create_directories(top / dir / "scenes");
        std::ofstream(top / dir / "scenes/build.json") << R"({"scenes": ["splash"]})";
    }
    std::string at(const char* rel) const { return (top / rel).string(); }
};

TEST(ContentSearch, TakesTheFirstPlaceInOrderAndNamesEveryPlaceTried) {
    struct Case {
        const char* what;
        std::vector<const char*> with_list;  // folders that hold scenes/build.json
        const char* option;                  // relative to the tree; "" when not given
        const char* env;
        const char* found;                   // "" when nothing is found
        std::vector<const char*> tried;      // origins, in order
    };
    const std::vector<Case> cases = {
        {"option first", {"mine", "prefix/share/fieldhaul", "src/content"}, "mine", "", "mine", {"--content"}},
        {"environment before the install", {"mine", "prefix/share/fieldhaul"}, "", "mine", "mine", {"$FIELDHAUL_CONTENT"}},
        {"installed beside the program", {"prefix/share/fieldhaul", "src/content"}, "", "", "prefix/share/fieldhaul",
         {"install prefix"}},
        {"developer build", {"src/content"}, "", "", "src/content", {"install prefix", "source tree"}},
        // A folder the user named is never swapped for another one silently.
        {"named folder without a list", {"prefix/share/fieldhaul"}, "bad", "", "", {"--content"}},
        {"named by the environment without a list", {"src/content"}, "", "bad", "", {"$FIELDHAUL_CONTENT"}},
        {"nothing anywhere", {}, "", "", "", {"install prefix", "source tree"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        for (const char* d : c.with_list) t.give_list(d);
        engine::ContentInputs in;
        // An empty string in the table leaves the input at its default, which is how a case says
        // the option or variable was not given.
        if (*c.option) in.option = t.at(c.option);
        if (*c.env) in.env = t.at(c.env);
        // Only the path of the program is used here: no such file is made. From prefix/bin,
        // ../share/fieldhaul leads to prefix/share/fieldhaul.
        in.executable = t.at("prefix/bin/fieldhaul");
        in.installed_relative = "../share/fieldhaul";
        in.source_content = t.at("src/content");
        engine::ContentSearch s = engine::find_content(in);
        EXPECT_EQ(s.root, *c.found ? t.at(c.found) : std::string());
        std::vector<std::string> origins;
        for (auto& p : s.tried) origins.push_back(p.origin);
        EXPECT_EQ(origins, std::vector<std::string>(c.tried.begin(), c.tried.end()));
        if (!s.found()) {
            // The error names every folder it looked in, so the player knows where to put it.
            for (auto& p : s.tried) EXPECT_NE(s.error().find("\"" + p.dir + "\""), std::string::npos) << s.error();
            EXPECT_NE(s.error().find("--content"), std::string::npos);
        }
    }
}

TEST(ContentSearch, InstalledPlaceIsNormalisedBesideTheProgram) {
    Tree t;
    t.give_list("prefix/share/fieldhaul");
    engine::ContentInputs in;
    in.executable = t.at("prefix/bin/fieldhaul");
    in.installed_relative = "../share/fieldhaul";
    // A file named build.json is not enough when it is a folder.
    fs::create_directories(t.top / "src/content/scenes/build.json");
    in.source_content = t.at("src/content");
    engine::ContentSearch s = engine::find_content(in);
    EXPECT_EQ(s.root, t.at("prefix/share/fieldhaul"));
    // With the installed folder gone, the source tree is tried next, but its build.json is a
    // folder, so the search fails with two places tried. The first is still reported without the
    // .. in it.
    fs::remove_all(t.top / "prefix/share");
    s = engine::find_content(in);
    EXPECT_FALSE(s.found());
    ASSERT_EQ(s.tried.size(), 2u);
    EXPECT_EQ(s.tried[0].dir, t.at("prefix/share/fieldhaul"));
}

TEST(ContentSearch, TheProcessInputsPointAtThisBuild) {
    engine::ContentInputs in = engine::content_inputs("");
    EXPECT_EQ(fs::path(in.executable).filename(), "test_engine_platform");
    EXPECT_EQ(in.source_content, std::string(FIELDHAUL_SOURCE_DIR) + "/content");
    EXPECT_FALSE(in.installed_relative.empty());
    EXPECT_FALSE(fs::path(in.installed_relative).is_absolute());
    EXPECT_NE(std::string(engine::version()), "");
}

}  // namespace
