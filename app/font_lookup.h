#pragma once
// Which font file the UI reads, found through fontconfig like any desktop program.

#include <string>

namespace app {

/// The UI font: fontconfig's best scalable TrueType match for DejaVu Sans (the face the
/// layout is sized for; fontconfig offers the closest sans-serif face when it is not
/// installed), else kDefaultFontPath. `family` is asked for instead when not empty.
std::string find_ui_font(const std::string& family = {});

}  // namespace app
