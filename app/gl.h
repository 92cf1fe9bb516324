/*
 * Turns one macro list into callable function pointers in namespace app::gl, named without the gl
 * prefix, so callers write gl::BindTexture where plain OpenGL has glBindTexture. The list is
 * expanded here to define the pointers and again in app/gl.cpp to look them up and assign them.
 * They start null and are shared by the whole program, so load() has to succeed before the first
 * GL call. After a false result some pointers may be set and others null. unload() only makes
 * loaded() false: a pointer that is not null does not show that a context still exists.
 */
#pragma once
// The OpenGL 3.3 core functions the renderer uses, loaded at run time through the
// context's GetProcAddress (SDL_GL_GetProcAddress), so nothing links libGL. Types and
// constants come from the Khronos header.

#include <GL/glcorearb.h>

namespace app::gl {

// One list of (name, type). A macro, because the loader needs every name as text too.
#define FIELDHAUL_GL_FUNCTIONS(X)                                           \
    X(ActiveTexture, PFNGLACTIVETEXTUREPROC)                                \
    X(AttachShader, PFNGLATTACHSHADERPROC)                                  \
    X(BeginQuery, PFNGLBEGINQUERYPROC)                                      \
    X(BindBuffer, PFNGLBINDBUFFERPROC)                                      \
    X(BindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                            \
    X(BindRenderbuffer, PFNGLBINDRENDERBUFFERPROC)                          \
    X(BindTexture, PFNGLBINDTEXTUREPROC)                                    \
    X(BindVertexArray, PFNGLBINDVERTEXARRAYPROC)                            \
    X(BlendFunc, PFNGLBLENDFUNCPROC)                                        \
    X(BlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC)                        \
    X(BlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC)                            \
    X(BufferData, PFNGLBUFFERDATAPROC)                                      \
    X(BufferSubData, PFNGLBUFFERSUBDATAPROC)                                \
    X(CheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)              \
    X(Clear, PFNGLCLEARPROC)                                                \
    X(ClearColor, PFNGLCLEARCOLORPROC)                                      \
    X(ClearStencil, PFNGLCLEARSTENCILPROC)                                  \
    X(ColorMask, PFNGLCOLORMASKPROC)                                        \
    X(CompileShader, PFNGLCOMPILESHADERPROC)                                \
    X(CreateProgram, PFNGLCREATEPROGRAMPROC)                                \
    X(CreateShader, PFNGLCREATESHADERPROC)                                  \
    X(CullFace, PFNGLCULLFACEPROC)                                          \
    X(DeleteBuffers, PFNGLDELETEBUFFERSPROC)                                \
    X(DeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)                      \
    X(DeleteProgram, PFNGLDELETEPROGRAMPROC)                                \
    X(DeleteQueries, PFNGLDELETEQUERIESPROC)                                \
    X(DeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC)                    \
    X(DeleteShader, PFNGLDELETESHADERPROC)                                  \
    X(DeleteTextures, PFNGLDELETETEXTURESPROC)                              \
    X(DeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)                      \
    X(DepthFunc, PFNGLDEPTHFUNCPROC)                                        \
    X(DepthMask, PFNGLDEPTHMASKPROC)                                        \
    X(Disable, PFNGLDISABLEPROC)                                            \
    X(DrawArrays, PFNGLDRAWARRAYSPROC)                                      \
    X(DrawBuffer, PFNGLDRAWBUFFERPROC)                                      \
    X(DrawElements, PFNGLDRAWELEMENTSPROC)                                  \
    X(DrawElementsInstanced, PFNGLDRAWELEMENTSINSTANCEDPROC)                \
    X(Enable, PFNGLENABLEPROC)                                              \
    X(EnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)            \
    X(EndQuery, PFNGLENDQUERYPROC)                                          \
    X(Finish, PFNGLFINISHPROC)                                              \
    X(Flush, PFNGLFLUSHPROC)                                                \
    X(FramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC)            \
    X(FramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)                  \
    X(FrontFace, PFNGLFRONTFACEPROC)                                        \
    X(GenBuffers, PFNGLGENBUFFERSPROC)                                      \
    X(GenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                            \
    X(GenQueries, PFNGLGENQUERIESPROC)                                      \
    X(GenRenderbuffers, PFNGLGENRENDERBUFFERSPROC)                          \
    X(GenTextures, PFNGLGENTEXTURESPROC)                                    \
    X(GenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                            \
    X(GenerateMipmap, PFNGLGENERATEMIPMAPPROC)                              \
    X(GetError, PFNGLGETERRORPROC)                                          \
    X(GetIntegerv, PFNGLGETINTEGERVPROC)                                    \
    X(GetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                        \
    X(GetProgramiv, PFNGLGETPROGRAMIVPROC)                                  \
    X(GetQueryObjectui64v, PFNGLGETQUERYOBJECTUI64VPROC)                    \
    X(GetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                          \
    X(GetShaderiv, PFNGLGETSHADERIVPROC)                                    \
    X(GetString, PFNGLGETSTRINGPROC)                                        \
    X(GetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                      \
    X(IsEnabled, PFNGLISENABLEDPROC)                                        \
    X(LinkProgram, PFNGLLINKPROGRAMPROC)                                    \
    X(PixelStorei, PFNGLPIXELSTOREIPROC)                                    \
    X(PolygonOffset, PFNGLPOLYGONOFFSETPROC)                                \
    X(ReadBuffer, PFNGLREADBUFFERPROC)                                      \
    X(ReadPixels, PFNGLREADPIXELSPROC)                                      \
    X(RenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC)                    \
    X(Scissor, PFNGLSCISSORPROC)                                            \
    X(ShaderSource, PFNGLSHADERSOURCEPROC)                                  \
    X(StencilFunc, PFNGLSTENCILFUNCPROC)                                    \
    X(StencilMask, PFNGLSTENCILMASKPROC)                                    \
    X(StencilOp, PFNGLSTENCILOPPROC)                                        \
    X(TexImage2D, PFNGLTEXIMAGE2DPROC)                                      \
    X(TexParameterfv, PFNGLTEXPARAMETERFVPROC)                              \
    X(TexParameteri, PFNGLTEXPARAMETERIPROC)                                \
    X(TexSubImage2D, PFNGLTEXSUBIMAGE2DPROC)                                \
    X(Uniform1f, PFNGLUNIFORM1FPROC)                                        \
    X(Uniform1fv, PFNGLUNIFORM1FVPROC)                                      \
    X(Uniform1i, PFNGLUNIFORM1IPROC)                                        \
    X(Uniform2f, PFNGLUNIFORM2FPROC)                                        \
    X(Uniform3f, PFNGLUNIFORM3FPROC)                                        \
    X(Uniform3fv, PFNGLUNIFORM3FVPROC)                                      \
    X(Uniform4f, PFNGLUNIFORM4FPROC)                                        \
    X(Uniform4fv, PFNGLUNIFORM4FVPROC)                                      \
    X(UniformMatrix3fv, PFNGLUNIFORMMATRIX3FVPROC)                          \
    X(UniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)                          \
    X(UseProgram, PFNGLUSEPROGRAMPROC)                                      \
    X(VertexAttribDivisor, PFNGLVERTEXATTRIBDIVISORPROC)                    \
    X(VertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                    \
    X(Viewport, PFNGLVIEWPORTPROC)

// Being inline, each pointer has a single definition however many source files include this
// header, so one load() serves them all. A static pointer would instead give each source file its
// own copy, and only the one in app/gl.cpp would ever be filled. The null start is what a caller
// meets before load(): calling through it is undefined behaviour, usually a crash.
#define FIELDHAUL_GL_DECLARE(name, type) inline type name = nullptr;
// For example, X(Clear, PFNGLCLEARPROC) becomes a null PFNGLCLEARPROC pointer named Clear here,
// and a lookup of "glClear" in the loader. A new function therefore needs just one new entry, with
// a backslash on each entry but the last. The type must be the one that belongs to the function:
// the loader casts the looked-up address to it, so the compiler cannot notice a mismatch between
// the two. Each entry is also a requirement, since load() returns false when its lookup gives
// null; a function that some contexts may lack cannot simply be added as optional.
FIELDHAUL_GL_FUNCTIONS(FIELDHAUL_GL_DECLARE)
#undef FIELDHAUL_GL_DECLARE

/// Loads every function; false (with the first missing name in `missing`) when the
/// context lacks one.
bool load(void* (*get_proc)(const char*), const char** missing = nullptr);
/// True once load() succeeded (and until unload()).
bool loaded();
/// The context is going away: GL objects must not be touched any more.
void unload();

}  // namespace app::gl
