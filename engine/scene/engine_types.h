#pragma once

namespace engine {
/// Registers the engine's component types under their scene-file names.
void register_engine_types();
}
