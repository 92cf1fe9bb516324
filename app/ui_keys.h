#pragma once
// Menus by keyboard and gamepad, as in other games:
//   Esc, Backspace, pad B     the front panel's way back (its Button marked `back`); a
//                             full-screen ad closes once its close control is up
//   arrows, pad D-pad         move the focus to the nearest control that way; on a
//                             slider left and right change its value
//   Tab                       the next control in reading order (round to the first)
//   Enter, pad A              press the focused control
// Arrows, the D-pad and A steer and brake while driving, so they act on the UI only
// while a panel with a backdrop is up (a menu, the pause, a result); Tab, Enter and the
// back keys always do. A panel coming up focuses its own first control (or the one marked
// `default_focus`, as a dialog's safe answer). Only controls a
// click at their centre would reach take focus.

#include <vector>

#include "app/ui_layout.h"

namespace engine {
class World;
}

namespace app {

/// Called by the runner before each frame, after the front end wrote the input, on the
/// screen size the platform reports. Returns whether a back key was used up here (a
/// back button or an ad), so the pause keys leave it alone.
bool handle_ui_keys(engine::World& world);

/// The controls keys can reach on this layout, in reading order (rows top-down, each
/// left to right): interactable Buttons with click bindings and Sliders, each reached
/// by a click at its centre.
std::vector<const UiNode*> focusable(const std::vector<UiNode>& nodes);

}  // namespace app
