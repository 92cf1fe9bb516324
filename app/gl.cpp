/*
 * Looks up each OpenGL function of the list in app/gl.h by name and keeps one flag telling whether
 * the last load found them all; unload() clears that flag and leaves the pointers as they were.
 */
#include "app/gl.h"

namespace app::gl {

namespace {
bool g_loaded = false;
}

bool load(void* (*get_proc)(const char*), const char** missing) {
    g_loaded = false;
    bool ok = true;
// A missing name does not stop the lookups, so the remaining pointers are still assigned. The test
// of ok keeps the first missing name: if glClear and then glScissor are absent, missing stays at
// "glClear".
#define FIELDHAUL_GL_LOAD(name, type)                                        \
    name = reinterpret_cast<type>(get_proc("gl" #name));                     \
    if (!name && ok) {                                                       \
        ok = false;                                                          \
        if (missing) *missing = "gl" #name;                                  \
    }
    FIELDHAUL_GL_FUNCTIONS(FIELDHAUL_GL_LOAD)
#undef FIELDHAUL_GL_LOAD
    g_loaded = ok;
    return ok;
}

bool loaded() { return g_loaded; }

void unload() { g_loaded = false; }

}  // namespace app::gl
