#pragma once
// Small GL helpers shared by the renderer and the UI drawing.

#include <string>

namespace app {

/// Compiles and links a program; 0 (and `error`) on failure.
unsigned build_program(const char* vertex_src, const char* fragment_src, std::string* error);
/// A texture from RGBA rows (top first), mipmapped and repeating when `repeat`.
unsigned make_texture(int w, int h, const unsigned char* rgba, bool repeat, bool mipmaps);

}  // namespace app
