/*
 * Builds shader programs and RGBA textures through the loaded GL functions, handing back plain GL
 * names that the caller owns and must delete. Program building compiles the two stages, links them
 * and, on failure, deletes what it made and returns 0 with the driver's log in the error text.
 * Both helpers need a current context and a successful gl::load() first.
 */
#include "app/gl_util.h"

#include <vector>

#include "app/gl.h"

namespace app {

namespace {

unsigned compile(GLenum kind, const char* src, std::string* error) {
    unsigned s = gl::CreateShader(kind);
    // The null length array tells GL that the source is null-terminated.
    gl::ShaderSource(s, 1, &src, nullptr);
    gl::CompileShader(s);
    int ok = 0;
    gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        // GL cuts a longer log to fit and ends it with a null, so at most 2047 characters reach
        // the message.
        gl::GetShaderInfoLog(s, sizeof buf, nullptr, buf);
        if (error) *error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + buf;
        gl::DeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

// The stages are compiled in turn, so when the vertex shader fails the fragment shader is never
// tried and the error holds the vertex log alone. The error text is not touched on success.
unsigned build_program(const char* vs, const char* fs, std::string* error) {
    unsigned v = compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    unsigned f = compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        gl::DeleteShader(v);
        return 0;
    }
    unsigned p = gl::CreateProgram();
    gl::AttachShader(p, v);
    gl::AttachShader(p, f);
    gl::LinkProgram(p);
    // Deleting an attached shader only marks it; GL frees it when the program goes. Doing so
    // before the link check means neither outcome has shaders left to clean up.
    gl::DeleteShader(v);
    gl::DeleteShader(f);
    int ok = 0;
    gl::GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        gl::GetProgramInfoLog(p, sizeof buf, nullptr, buf);
        if (error) *error = std::string("link: ") + buf;
        gl::DeleteProgram(p);
        return 0;
    }
    return p;
}

// The repeat and mipmaps arguments are independent: one picks the wrap mode, the other the
// minifying filter and the mip chain. On return the texture is still bound to the active unit,
// replacing what was bound there, and the unpack alignment stays at 1.
unsigned make_texture(int w, int h, const unsigned char* rgba, bool repeat, bool mipmaps) {
    unsigned t = 0;
    gl::GenTextures(1, &t);
    gl::BindTexture(GL_TEXTURE_2D, t);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // One mip level per lookup: blending two levels doubles a lookup's cost in software
    // GL, and the ground's noise hides the seams between levels.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    // This has to follow the upload, since the smaller levels are computed from level 0: a 256 by
    // 64 image gets 128 by 32 and so on down to 1 by 1, nine levels in all. A mipmap filter
    // without the full chain leaves the texture incomplete, and pixels uploaded later do not
    // update the smaller levels by themselves.
    if (mipmaps) gl::GenerateMipmap(GL_TEXTURE_2D);
    return t;
}

}  // namespace app
