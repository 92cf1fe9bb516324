#include "app/font_lookup.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/font.h"

namespace fs = std::filesystem;

namespace {

TEST(FontLookup, FontconfigFindsDejaVuAndAnyAnswerIsAFontTheBakerReads) {
    // DejaVu is a declared dependency (fonts-dejavu-core), so it is what fontconfig gives.
    std::string path = app::find_ui_font();
    EXPECT_EQ(fs::path(path).filename(), "DejaVuSans.ttf") << path;
    // A family that does not exist still gives a usable face, never a bitmap or CFF file.
    for (const char* family : {"", "Sans", "No Such Family 12345"}) {
        std::string p = app::find_ui_font(family);
        std::string err;
        EXPECT_NE(app::Font::load(p, &err), nullptr) << family << ": " << p << ": " << err;
    }
}

TEST(FontLookup, WithoutFontsInFontconfigTheDejaVuFileIsUsed) {
    std::string tmpl = (fs::temp_directory_path() / "fieldhaul-fc-XXXXXX").string();
    fs::path dir = ::mkdtemp(tmpl.data());
    // A configuration that names no font folders.
    std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << (dir / "cache").string()
                                      << "</cachedir></fontconfig>\n";
    const char* old = std::getenv("FONTCONFIG_FILE");
    std::string saved = old ? old : "";
    ::setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
    std::string path = app::find_ui_font();
    old ? ::setenv("FONTCONFIG_FILE", saved.c_str(), 1) : ::unsetenv("FONTCONFIG_FILE");
    fs::remove_all(dir);
    EXPECT_EQ(path, app::kDefaultFontPath);
}

}  // namespace
