#pragma once
// GLSL sources of the 3D view. The mesh programs are instanced: each instance brings
// its model matrix (locations 3-6) and normal matrix (7-9).

namespace app::shaders {

constexpr int kInstanceFloats = 25;  // mat4 model + mat3 normal

extern const char* const mesh_vs;
/// Needs DIR_COUNT, PT_COUNT, SHADOW and TEXTURED defined in front of it.
extern const char* const mesh_fs;
extern const char* const depth_vs;
extern const char* const depth_fs;
extern const char* const sky_vs;
extern const char* const sky_fs;

}  // namespace app::shaders
