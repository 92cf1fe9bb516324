#pragma once

namespace game {
/// Registers every game behaviour (and the engine's components) under its scene-file
/// name. Safe to call more than once.
void register_types();

void register_shell_types();
void register_menu_types();
void register_showcase_types();
void register_level_types();
void register_objectives_types();
void register_checkpoint_types();
void register_presentation_types();
}  // namespace game
