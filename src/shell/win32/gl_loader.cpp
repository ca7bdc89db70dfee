// Our own GL loader for exactly the functions of gl_api.h. wglGetProcAddress knows only
// what came after GL 1.1 (and some drivers answer 1, 2, 3 or -1 for "no"); the GL 1.1
// functions are opengl32's own exports.
#include "gl_api.h"

#include <windows.h>

#define QLM_GL_DEFINE(type, name) type qlm_##name = nullptr;
QLM_GL_FUNCTIONS(QLM_GL_DEFINE)
#undef QLM_GL_DEFINE

namespace qlm::shell {

namespace {

void* find_gl_function(const char* name) {
    auto address = reinterpret_cast<std::intptr_t>(wglGetProcAddress(name));
    if (address != 0 && address != 1 && address != 2 && address != 3 && address != -1)
        return reinterpret_cast<void*>(address);
    HMODULE opengl = GetModuleHandleW(L"opengl32.dll");
    if (!opengl) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(opengl, name));
}

}  // namespace

bool load_gl_functions(std::string& missing) {
    missing.clear();
#define QLM_GL_LOAD(type, name)                                                  \
    qlm_##name = reinterpret_cast<type>(find_gl_function(#name));                \
    if (!qlm_##name && missing.empty()) missing = #name;
    QLM_GL_FUNCTIONS(QLM_GL_LOAD)
#undef QLM_GL_LOAD
    return missing.empty();
}

}  // namespace qlm::shell
