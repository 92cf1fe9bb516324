/*
 * Asks fontconfig for fonts close to the wanted family and returns the file of the first one in
 * TrueType format. If fontconfig cannot start or offers no such font, the default path is returned
 * without checking that it exists.
 */
#include "app/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <cstring>

#include "app/font.h"

namespace app {

std::string find_ui_font(const std::string& family) {
    std::string found;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return kDefaultFontPath;
    const std::string ask = (family.empty() ? std::string("DejaVu Sans") : family) + ":style=Book";
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(ask.c_str()));
    if (pattern) {
        // The scalable request and both substitutions must be in the pattern before the sort,
        // which ranks fonts against the finished pattern.
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // Sorted best first; the text baker reads TrueType outlines only.
        if (FcFontSet* fonts = FcFontSort(config, pattern, FcFalse, nullptr, &result)) {
            for (int i = 0; i < fonts->nfont && found.empty(); ++i) {
                FcChar8* file = nullptr;
                FcChar8* format = nullptr;
                if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
                if (FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch) continue;
                // The file string belongs to the font set, so it is copied into found before the
                // set is destroyed below.
                if (std::strcmp(reinterpret_cast<const char*>(format), "TrueType") == 0)
                    found = reinterpret_cast<const char*>(file);
            }
            FcFontSetDestroy(fonts);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return found.empty() ? std::string(kDefaultFontPath) : found;
}

}  // namespace app
