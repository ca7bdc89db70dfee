// Inside the shell only: the frame bookkeeping every window backend shares (the input
// snapshot, frame times, draw counters and the frame cap), so that a backend only turns
// its own events into input and shows its frames.
#pragma once

#include "shell/input.h"

namespace qlm::shell {

// Forgets everything of a previous window: frame times, counters, the pace.
void book_window_opened();
// Starts a frame: `incoming` (what the window's events made of input since the last
// frame) becomes this frame's snapshot and keeps only the pointer and the held button.
void book_frame_started(FrameInput& incoming);
// Ends a frame: its counters become the last frame's, then sleeps until the next frame
// may start at the pace of `refresh_rate` (Hz, 0 when unknown).
void book_frame_ended(int refresh_rate, bool visible);

}  // namespace qlm::shell
