// Inside the shell only: the frame bookkeeping every window backend shares (the input
// snapshot, frame times, draw counters and the frame cap), so that a backend only turns
// its own events into input and shows its frames.
#pragma once

#include "common/message.h"
#include "shell/input.h"
#include "shell/window.h"

#include <optional>

namespace qlm::shell {

// What is wrong with `config` before any window is made: its size or an icon.
std::optional<Message> window_config_problem(const WindowConfig& config);

// Forgets everything of a previous window: frame times, counters, the pace; takes the
// clock and recording the environment asks for.
void book_window_opened();
// Gives back what the window held for its pace.
void book_window_closed();
// Starts a frame: `incoming` (what the window's events made of input since the last
// frame) becomes this frame's snapshot and keeps only the pointer and the held button.
void book_frame_started(FrameInput& incoming);

// What each backend provides to the shared end_frame and frame_rate: showing the frame
// drawn, and the display's refresh rate in Hz (0 when unknown).
void present_frame();
int display_refresh_rate();

}  // namespace qlm::shell
