// The WGL context. The ARB entry points that choose a multisampled pixel format and make
// a versioned context exist only once some context is current, so a hidden dummy window
// with a plain context fetches them first. An OpenGL ES 3 profile is asked for where the
// driver offers one, otherwise a 3.3 compatibility context, which compiles the renderer's
// "#version 100" shaders through ARB_ES2_compatibility.
#include "gl_api.h"
#include "native.h"
#include "shell/context.h"

#include <GL/wglext.h>

#include <cstring>

namespace qlm::shell {

namespace {

struct WglEntryPoints {
    PFNWGLCHOOSEPIXELFORMATARBPROC choose_pixel_format = nullptr;
    PFNWGLCREATECONTEXTATTRIBSARBPROC create_context_attribs = nullptr;
    PFNWGLSWAPINTERVALEXTPROC swap_interval = nullptr;
    std::string extensions;
    std::string renderer;  // of the plain context
    std::string version;
};

template <typename Function>
Function wgl_function(const char* name) {
    auto address = reinterpret_cast<std::intptr_t>(wglGetProcAddress(name));
    if (address == 0 || address == 1 || address == 2 || address == 3 || address == -1) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

bool has_extension(const std::string& list, std::string_view name) {
    for (std::size_t at = list.find(name); at != std::string::npos; at = list.find(name, at + 1)) {
        bool starts = at == 0 || list[at - 1] == ' ';
        bool ends = at + name.size() == list.size() || list[at + name.size()] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

std::string gl_string(GLenum name) {
    auto get_string = reinterpret_cast<PFNGLGETSTRINGPROC>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"opengl32.dll"), "glGetString")));
    if (!get_string) return {};
    auto text = reinterpret_cast<const char*>(get_string(name));
    return text ? text : "";
}

// A plain context on a throwaway window: what the driver is, and its ARB entry points.
std::expected<WglEntryPoints, Message> fetch_entry_points() {
    HWND dummy = CreateWindowExW(0, window_class_name(), L"", WS_OVERLAPPEDWINDOW, 0, 0, 16, 16, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (!dummy) return std::unexpected(Message("Could not create the window."));
    HDC dc = GetDC(dummy);
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.cDepthBits = 24;
    format.iLayerType = PFD_MAIN_PLANE;
    WglEntryPoints entry;
    HGLRC context = nullptr;
    int chosen = ChoosePixelFormat(dc, &format);
    if (chosen != 0 && SetPixelFormat(dc, chosen, &format)) context = wglCreateContext(dc);
    if (context && wglMakeCurrent(dc, context)) {
        entry.renderer = gl_string(GL_RENDERER);
        entry.version = gl_string(GL_VERSION);
        entry.choose_pixel_format = wgl_function<PFNWGLCHOOSEPIXELFORMATARBPROC>("wglChoosePixelFormatARB");
        entry.create_context_attribs = wgl_function<PFNWGLCREATECONTEXTATTRIBSARBPROC>("wglCreateContextAttribsARB");
        entry.swap_interval = wgl_function<PFNWGLSWAPINTERVALEXTPROC>("wglSwapIntervalEXT");
        if (auto get_extensions = wgl_function<PFNWGLGETEXTENSIONSSTRINGARBPROC>("wglGetExtensionsStringARB"))
            if (const char* list = get_extensions(dc)) entry.extensions = list;
        wglMakeCurrent(nullptr, nullptr);
    }
    if (context) wglDeleteContext(context);
    ReleaseDC(dummy, dc);
    DestroyWindow(dummy);
    if (!context) return std::unexpected(Message("Could not create the drawing context."));
    return entry;
}

// Windows' own software GL ("GDI Generic", GL 1.1) is all there is without a graphics
// driver (some virtual machines, remote sessions); it has none of what the renderer needs.
const Message NO_GRAPHICS_DRIVER =
    "This computer offers no OpenGL 3 drawing (only Windows' basic GL 1.1), so the launcher "
    "cannot show its window. Install or update the graphics driver, then start it again.";

int choose_format(const WglEntryPoints& entry, HDC dc, int samples) {
    const int attributes[] = {WGL_DRAW_TO_WINDOW_ARB, GL_TRUE,
                              WGL_SUPPORT_OPENGL_ARB, GL_TRUE,
                              WGL_DOUBLE_BUFFER_ARB, GL_TRUE,
                              WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB,
                              WGL_COLOR_BITS_ARB, 24,
                              WGL_DEPTH_BITS_ARB, 24,
                              WGL_SAMPLE_BUFFERS_ARB, samples > 1 ? 1 : 0,
                              WGL_SAMPLES_ARB, samples > 1 ? samples : 0,
                              0};
    int format = 0;
    UINT count = 0;
    if (!entry.choose_pixel_format(dc, attributes, nullptr, 1, &format, &count) || count == 0) return 0;
    return format;
}

HGLRC create_versioned(const WglEntryPoints& entry, HDC dc) {
    if (has_extension(entry.extensions, "WGL_EXT_create_context_es2_profile")) {
        const int es[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 3, WGL_CONTEXT_MINOR_VERSION_ARB, 0,
                          WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_ES2_PROFILE_BIT_EXT, 0};
        if (HGLRC context = entry.create_context_attribs(dc, nullptr, es)) return context;
    }
    const int desktop[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 3, WGL_CONTEXT_MINOR_VERSION_ARB, 3,
                           WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB, 0};
    return entry.create_context_attribs(dc, nullptr, desktop);
}

std::unexpected<Message> cannot_draw(const WindowConfig& config) {
    MessageBoxW(nullptr, widen(NO_GRAPHICS_DRIVER).c_str(), widen(config.title).c_str(), MB_OK | MB_ICONERROR);
    return std::unexpected(NO_GRAPHICS_DRIVER);
}

}  // namespace

std::expected<GlContext, Message> create_gl_context(HDC dc, const WindowConfig& config) {
    auto entry = fetch_entry_points();
    if (!entry) return std::unexpected(entry.error());
    if (entry->renderer == "GDI Generic" || !entry->choose_pixel_format || !entry->create_context_attribs)
        return cannot_draw(config);
    // The plain context already names the renderer: a software one gets the window's
    // software multisampling without a second window.
    int samples = window_samples_for(config.samples, config.software_samples, renderer_kind_of(entry->renderer));

    GlContext made;
    int format = samples > 1 ? choose_format(*entry, dc, samples) : 0;
    made.samples = format ? samples : 0;
    if (!format) format = choose_format(*entry, dc, 0);  // no multisampled format here
    PIXELFORMATDESCRIPTOR described{};
    if (!format || !DescribePixelFormat(dc, format, sizeof described, &described) ||
        !SetPixelFormat(dc, format, &described))
        return std::unexpected(Message("Could not find a pixel format for drawing."));

    made.context = create_versioned(*entry, dc);
    if (!made.context || !wglMakeCurrent(dc, made.context)) {
        if (made.context) wglDeleteContext(made.context);
        return cannot_draw(config);
    }
    std::string missing;
    if (!load_gl_functions(missing)) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(made.context);
        return std::unexpected(Message("The graphics driver lacks the GL function " + missing + "."));
    }
    const GLubyte* version = glGetString(GL_VERSION);
    made.version = version ? reinterpret_cast<const char*>(version) : "";
    if (entry->swap_interval) entry->swap_interval(config.vsync ? 1 : 0);  // not relied on: frames are paced by us
    return made;
}

}  // namespace qlm::shell
