/*
 * Holds the GLSL for three programs: lit meshes, depth only, and the sky background. The mesh and
 * depth vertex shaders read the model matrix from the same attribute locations, so one instance
 * layout can feed both. The mesh fragment shader is compiled in variants chosen by defines, while
 * the other sources are complete as they stand.
 */
#include "app/render_shaders.h"

namespace app::shaders {

// The normal matrix comes with each instance, so normals stay right under uneven scaling without a
// matrix inverse per vertex. u_uv scales by xy and then shifts by zw. v_shadow is used directly as
// texture coordinates and depth, with no divide by w, so u_shadow_vp must be an affine
// (orthographic) transform that already maps its box to 0..1.
const char* const mesh_vs = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 i_m0;
layout(location = 4) in vec4 i_m1;
layout(location = 5) in vec4 i_m2;
layout(location = 6) in vec4 i_m3;
layout(location = 7) in vec3 i_n0;
layout(location = 8) in vec3 i_n1;
layout(location = 9) in vec3 i_n2;
uniform mat4 u_viewproj;
uniform mat4 u_shadow_vp;
uniform float u_shadow_offset;
uniform vec4 u_uv;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec3 v_shadow;
void main() {
    vec4 w = mat4(i_m0, i_m1, i_m2, i_m3) * vec4(a_pos, 1.0);
    v_world = w.xyz;
    v_normal = mat3(i_n0, i_n1, i_n2) * a_normal;
    v_uv = a_uv * u_uv.xy + u_uv.zw;
    // Looked up a little off the surface, so a face does not shade itself.
    vec3 n = normalize(v_normal);
    v_shadow = (u_shadow_vp * vec4(w.xyz + n * u_shadow_offset, 1.0)).xyz;
    gl_Position = u_viewproj * w;
}
)";

// Has no #version line of its own: the text put in front must begin with one, followed by the
// defines. The light arrays have one spare element because GLSL forbids arrays of size zero. Full
// shadow still leaves 0.3 of the first light. The highlight is 1 at x = 1 and about 0.22 at x =
// 0.9 with power 32; fog_keep(1) gives 0.375 where exp(-1) is 0.368. A point light at half its
// range keeps a quarter of its strength, and a cone value of -1.5 or less, below any cosine, turns
// the cone off.
const char* const mesh_fs = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec3 v_shadow;
out vec4 frag;
uniform vec4 u_color;
uniform sampler2D u_tex;
uniform sampler2DShadow u_shadow;
// From the map's texture coordinates to the live box's, which the shadows fade out in.
uniform vec4 u_shadow_live;
uniform vec3 u_emission;
uniform vec3 u_ambient;
uniform vec3 u_eye;
uniform float u_spec_power;
uniform float u_spec_strength;
// DIR_COUNT and PT_COUNT are defined per program: loops of a constant length unroll,
// which software GL needs to stay fast.
uniform vec3 u_dir_dir[DIR_COUNT + 1];
uniform vec3 u_dir_col[DIR_COUNT + 1];
uniform vec3 u_pt_pos[PT_COUNT + 1];
uniform vec3 u_pt_col[PT_COUNT + 1];
uniform float u_pt_range[PT_COUNT + 1];
uniform vec3 u_pt_dir[PT_COUNT + 1];
uniform float u_pt_cone[PT_COUNT + 1];
uniform int u_fog;
uniform vec3 u_fog_color;
uniform float u_fog_density;
// How much of the first directional light reaches this point: one filtered lookup, a
// 2 x 2 comparison, gives soft edges a few centimetres wide. Shade keeps part of the
// sun (the sky's light on a clear day), so a bay line in a truck's shadow still reads.
float sunlit() {
#if SHADOW
    if (v_shadow.z >= 1.0) return 1.0;
    float s = texture(u_shadow, v_shadow);
    // Fade out toward the box's rim, so shadows do not pop in as the box moves on.
    vec2 c = abs((v_shadow.xy * u_shadow_live.xy + u_shadow_live.zw) * 2.0 - 1.0);
    float rim = smoothstep(0.8, 1.0, max(c.x, c.y));
    return 0.3 + 0.7 * mix(s, 1.0, rim);
#else
    return 1.0;
#endif
}
// Software GL spends more on pow and exp than on the rest of the lighting: cheap
// curves of the same shape instead (Schlick's for the highlight, a series for the fog).
float highlight(float x, float p) { return x / (p - p * x + x + 1e-4); }
float fog_keep(float y) { return 1.0 / (1.0 + y + 0.5 * y * y + 0.1667 * y * y * y); }
void main() {
    // Plain materials have a program without the lookup: software GL would run it
    // under a branch too.
    vec4 base = u_color;
#if TEXTURED
    base *= texture(u_tex, v_uv);
#endif
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(u_eye - v_world);
    // Sky above, ground bounce below.
    vec3 light = u_ambient * (0.8 + 0.2 * n.y);
    vec3 specular = vec3(0.0);
    // Looked up once, outside the loop: inside it the lookup ran under a branch for
    // every light.
    float sun = sunlit();
    for (int i = 0; i < DIR_COUNT; ++i) {
        vec3 l = -u_dir_dir[i];
        float d = max(dot(n, l), 0.0);
        float lit = i == 0 ? sun : 1.0;
        light += u_dir_col[i] * d * lit;
        vec3 h = normalize(l + v);
        specular += u_dir_col[i] * highlight(max(dot(n, h), 0.0), u_spec_power) * step(0.0001, d) * lit;
    }
    for (int i = 0; i < PT_COUNT; ++i) {
        vec3 to = u_pt_pos[i] - v_world;
        float dist = length(to);
        vec3 l = to / max(dist, 0.0001);
        float att = clamp(1.0 - dist / u_pt_range[i], 0.0, 1.0);
        att *= att;
        if (u_pt_cone[i] > -1.5) att *= smoothstep(u_pt_cone[i], u_pt_cone[i] + 0.08, dot(-l, u_pt_dir[i]));
        float d = max(dot(n, l), 0.0);
        light += u_pt_col[i] * d * att;
        vec3 h = normalize(l + v);
        specular += u_pt_col[i] * highlight(max(dot(n, h), 0.0), u_spec_power) * att * step(0.0001, d);
    }
    vec3 c = base.rgb * light + specular * u_spec_strength + u_emission;
    if (u_fog == 1) {
        float f = u_fog_density * length(u_eye - v_world);
        c = mix(u_fog_color, c, fog_keep(f * f));
    }
    frag = vec4(c, base.a);
}
)";

// Takes only the position and the model matrix, at the locations mesh_vs uses; a change to that
// layout must be made in both.
const char* const depth_vs = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 3) in vec4 i_m0;
layout(location = 4) in vec4 i_m1;
layout(location = 5) in vec4 i_m2;
layout(location = 6) in vec4 i_m3;
uniform mat4 u_viewproj;
void main() { gl_Position = u_viewproj * (mat4(i_m0, i_m1, i_m2, i_m3) * vec4(a_pos, 1.0)); }
)";

// Empty because the rasterizer writes the depth itself; there is no colour output.
const char* const depth_fs = R"(#version 330 core
void main() {}
)";

// Needs no vertex buffer: vertex ids 0, 1 and 2 become (-1, -1), (3, -1) and (-1, 3), one triangle
// that covers the whole screen. Its depth is exactly 1, so with the depth test on it passes
// against a buffer cleared to 1 under GL_LEQUAL but not under GL_LESS.
const char* const sky_vs = R"(#version 330 core
uniform mat4 u_inv_vp;
uniform vec3 u_eye;
out vec3 v_ray;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    // Every point of the far plane has the same w, so the ray to it is linear across the
    // screen: worked out for the three corners, not for every pixel.
    vec4 far = u_inv_vp * vec4(p, 1.0, 1.0);
    v_ray = far.xyz / far.w - u_eye;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The interpolated ray is not of unit length, so its y is divided by the length to get the sine of
// the elevation. Above the horizon the power 0.6 brings the zenith colour in early: at 0.5 the mix
// is already about 0.66. Below it the ground colour is complete from -0.25 down.
const char* const sky_fs = R"(#version 330 core
in vec3 v_ray;
out vec4 frag;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_ground;
void main() {
    float up = v_ray.y * inversesqrt(dot(v_ray, v_ray));
    vec3 c = up > 0.0 ? mix(u_horizon, u_zenith, pow(clamp(up, 0.0, 1.0), 0.6))
                      : mix(u_horizon, u_ground, clamp(-up * 4.0, 0.0, 1.0));
    frag = vec4(c, 1.0);
}
)";

}  // namespace app::shaders
