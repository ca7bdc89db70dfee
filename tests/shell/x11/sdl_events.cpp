// The test events as SDL events marked with a window id of their own: a filter lets
// only those through while a test sends its own.
#include "shell/native_events.h"

#include <SDL.h>

namespace qlm::shell::testing {
namespace {

constexpr Uint32 SYNTHETIC = 0x5eed;

int only_synthetic(void*, SDL_Event* event) {
    switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event->key.windowID == SYNTHETIC;
    case SDL_MOUSEMOTION: return event->motion.windowID == SYNTHETIC;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event->button.windowID == SYNTHETIC;
    case SDL_WINDOWEVENT: return event->window.windowID == SYNTHETIC;
    default: return 1;
    }
}

SDL_Keycode keycode(TestKey key) {
    switch (key) {
    case TestKey::Escape: return SDLK_ESCAPE;
    case TestKey::Tab: return SDLK_TAB;
    case TestKey::Enter: return SDLK_RETURN;
    case TestKey::KeypadEnter: return SDLK_KP_ENTER;
    case TestKey::Space: return SDLK_SPACE;
    case TestKey::Left: return SDLK_LEFT;
    case TestKey::Right: return SDLK_RIGHT;
    case TestKey::N: return SDLK_n;
    case TestKey::A: return SDLK_a;
    }
    return SDLK_UNKNOWN;
}

}  // namespace

void begin_synthetic_input() {
    SDL_SetEventFilter(only_synthetic, nullptr);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void end_synthetic_input() { SDL_SetEventFilter(nullptr, nullptr); }

void send_key(TestKey key, Repeat repeat) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SYNTHETIC;
    event.key.keysym.sym = keycode(key);
    event.key.repeat = repeat == Repeat::Yes ? 1 : 0;
    SDL_PushEvent(&event);
}

void send_button(Press press, int x, int y, Button button) {
    SDL_Event event{};
    event.type = press == Press::Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SYNTHETIC;
    event.button.button = button == Button::Primary ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

void send_motion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SYNTHETIC;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

void send_close_request() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

void send_focus_loss() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SYNTHETIC;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&event);
}

void hide_test_window() { SDL_HideWindow(SDL_GL_GetCurrentWindow()); }
void show_test_window() { SDL_ShowWindow(SDL_GL_GetCurrentWindow()); }

}  // namespace qlm::shell::testing
