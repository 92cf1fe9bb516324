#pragma once
// While progress cannot be saved (the disk full, the folder read-only, the file locked or
// a folder at its path) a line says so on every screen; the game plays on, the store
// keeps the values and tries again each frame, and the line goes with the first save
// that lands. It sits along the top or bottom edge where it covers no control and no
// banner, and over as few words and gauges as it can; where a crowded small screen leaves no room
// for the whole sentence, the short form goes in a gap between the controls.

#include <optional>
#include <string>
#include <vector>

#include "app/ui_layout.h"

namespace engine {
class World;
}

namespace app {

struct Guidance;

inline constexpr const char* kCannotSaveText = "CANNOT SAVE - your progress is kept and saved once it can be";
inline constexpr const char* kCannotSaveShort = "CANNOT SAVE";

struct SaveNotice {
    Rect box;
    /// Text size, pixels.
    float px = 0;
    std::string text;
};

/// The notice on a w x h screen laid out as `nodes` (layout_ui), or nullopt while the
/// store saves.
std::optional<SaveNotice> save_notice(engine::World& world, float w, float h, const std::vector<UiNode>& nodes);
/// The same, kept clear of the wheel dots of the frame's level guidance (null: none),
/// worked out once by the caller.
std::optional<SaveNotice> save_notice(engine::World& world, float w, float h, const std::vector<UiNode>& nodes,
                                      const Guidance* level);

}  // namespace app
