// The window and its input over SDL2; the frame loop and its pace are the shared frame book's.
#include "shell/context.h"
#include "shell/frame_book.h"
#include "shell/window.h"

#include <SDL.h>

namespace qlm::shell {

void apply_event(FrameInput& input, const SDL_Event& event);
void set_x11_icons(SDL_Window* window, const std::vector<IconImage>& icons);

namespace {

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::uint64_t generation = 0;
    FrameInput incoming;  // what events made of input since the last frame started
};

WindowState state;
std::uint64_t generations = 0;

std::string sdl_error(const char* what) {
    return std::string(what) + ": " + SDL_GetError();
}

void set_icons(const std::vector<IconImage>& icons) {
    if (icons.empty()) return;
    // SDL takes one picture; the largest looks best wherever the desktop scales it.
    const IconImage* largest = &icons.front();
    for (const auto& icon : icons)
        if (icon.width * icon.height > largest->width * largest->height) largest = &icon;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<unsigned char*>(largest->rgba.data()), largest->width, largest->height, 32,
        largest->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface) {
        SDL_SetWindowIcon(state.window, surface);
        SDL_FreeSurface(surface);
    }
    // X11 desktops can pick the right size themselves when given all of them.
    set_x11_icons(state.window, icons);
}

// Made hidden: it shows once it has the context it keeps.
SDL_Window* create_window(const WindowConfig& config, int samples) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (config.high_dpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    return SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            config.width, config.height, flags);
}

struct MadeWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

void destroy(MadeWindow& made) {
    if (made.context) SDL_GL_DeleteContext(made.context);
    if (made.window) SDL_DestroyWindow(made.window);
    made = {};
}

// A window with `samples` where the display has such a visual, and its current context.
std::expected<MadeWindow, Message> make_window(const WindowConfig& config, int samples) {
    MadeWindow made;
    made.window = create_window(config, samples);
    if (!made.window && samples > 1) made.window = create_window(config, 0);  // no multisampled visual here
    if (!made.window) return std::unexpected(sdl_error("Could not create the window"));
    made.context = SDL_GL_CreateContext(made.window);
    if (!made.context) {
        auto error = sdl_error("Could not create the drawing context");
        destroy(made);
        return std::unexpected(error);
    }
    SDL_GL_MakeCurrent(made.window, made.context);
    return made;
}

// The window's multisampling depends on the renderer, which only a context can name: a
// hidden window of one pixel without multisampling asks first, unless QLM_RENDERER says.
std::expected<MadeWindow, Message> make_window_for_renderer(const WindowConfig& config) {
    std::optional<RendererKind> kind = forced_renderer_kind();
    if (!kind) {
        WindowConfig probe_config;
        probe_config.width = probe_config.height = 1;
        probe_config.resizable = false;
        probe_config.high_dpi = false;
        auto probe = make_window(probe_config, 0);
        if (!probe) return probe;
        const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        kind = renderer_kind_of(name ? name : "");
        destroy(*probe);
    }
    return make_window(config, window_samples_for(config.samples, config.software_samples, *kind));
}

}  // namespace

std::uint64_t context_generation() { return state.generation; }
bool context_alive(std::uint64_t generation) { return state.window && generation == state.generation; }

std::expected<void, Message> open_window(const WindowConfig& config) {
    if (state.window) return std::unexpected(Message("The window is already open."));
    if (auto problem = window_config_problem(config)) return std::unexpected(*problem);

    // A click that focuses the window should also act on it, like any desktop button.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, config.high_dpi ? "0" : "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return std::unexpected(sdl_error("Could not start the video system"));

    auto made = make_window_for_renderer(config);
    if (!made) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return std::unexpected(made.error());
    }
    SDL_GL_SetSwapInterval(config.vsync ? 1 : 0);  // may be refused; pacing does not rely on it
    SDL_ShowWindow(made->window);

    state = WindowState{};
    state.window = made->window;
    state.context = made->context;
    state.generation = ++generations;
    set_icons(config.icons);

    std::string error;
    text_start();
    if (!renderer_start(error)) {
        close_window();
        return std::unexpected(Message("Could not prepare drawing: " + error));
    }
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    state.incoming.pointer_x = static_cast<float>(x);
    state.incoming.pointer_y = static_cast<float>(y);
    book_window_opened();
    return {};
}

void close_window() {
    if (!state.window) return;
    book_window_closed();
    renderer_stop();
    text_stop();
    SDL_GL_DeleteContext(state.context);
    SDL_DestroyWindow(state.window);
    state.window = nullptr;
    state.context = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool window_is_open() { return state.window != nullptr; }

void begin_frame() {
    if (!state.window) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) apply_event(state.incoming, event);
    book_frame_started(state.incoming);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(state.window, &w, &h);
    renderer_begin_frame(w, h);
}

void present_frame() { SDL_GL_SwapWindow(state.window); }

// The display's refresh rate in Hz, 0 when unknown.
int display_refresh_rate() {
    if (!state.window) return 0;
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(state.window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

Vec2 window_size() {
    if (!state.window) return {};
    int w = 0, h = 0;
    SDL_GetWindowSize(state.window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 drawable_size() {
    if (!state.window) return {};
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(state.window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

bool window_visible() {
    if (!state.window) return false;
    Uint32 flags = SDL_GetWindowFlags(state.window);
    return (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

// Our own window's events become the frame's input; the rest is ignored.
void apply_event(FrameInput& input, const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: input.close_requested = true; break;
    case SDL_KEYDOWN: {
        if (event.key.repeat) break;
        input.any_key = true;
        switch (event.key.keysym.sym) {
        case SDLK_ESCAPE: input.escape = true; break;
        case SDLK_TAB: input.tab = true; break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: input.enter = true; break;
        case SDLK_SPACE: input.space = true; break;
        case SDLK_LEFT: input.left = true; break;
        case SDLK_RIGHT: input.right = true; break;
        case SDLK_n: input.n = true; break;
        default: break;
        }
        break;
    }
    case SDL_MOUSEMOTION:
        input.pointer_x = static_cast<float>(event.motion.x);
        input.pointer_y = static_cast<float>(event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
        input.pointer_x = static_cast<float>(event.button.x);
        input.pointer_y = static_cast<float>(event.button.y);
        if (event.button.button == SDL_BUTTON_LEFT) {
            input.primary_pressed = true;
            input.primary_held = true;
        }
        break;
    case SDL_MOUSEBUTTONUP:
        input.pointer_x = static_cast<float>(event.button.x);
        input.pointer_y = static_cast<float>(event.button.y);
        if (event.button.button == SDL_BUTTON_LEFT) input.primary_held = false;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.primary_held = false;  // its release goes elsewhere
        break;
    default: break;
    }
}

}  // namespace qlm::shell

namespace qlm::shell {
SDL_Window* sdl_window() { return state.window; }
}  // namespace qlm::shell
