// What the window system would deliver to the test's window, and its own show and hide,
// written once for each window backend (x11/, win32/), so that the input tests read the
// same everywhere.
#pragma once

namespace qlm::shell::testing {

enum class TestKey { Escape, Tab, Enter, KeypadEnter, Space, Left, Right, N, A };
enum class Repeat { No, Yes };
enum class Button { Primary, Secondary };
enum class Press { Down, Up };

// From here on until end_synthetic_input only what the functions below send reaches the
// window's input; the display is shared, and other tests' windows take focus.
void begin_synthetic_input();
void end_synthetic_input();

void send_key(TestKey key, Repeat repeat = Repeat::No);
void send_button(Press press, int x, int y, Button button = Button::Primary);
void send_motion(int x, int y);
void send_close_request();
void send_focus_loss();

// Hides and shows the test's window as its desktop would.
void hide_test_window();
void show_test_window();

}  // namespace qlm::shell::testing
