// One frame's input snapshot. A plain struct, so that the frame loop and hit testing can be
// driven in tests without a window; the shell fills one per frame from the window's events.
#pragma once

namespace qlm::shell {

// The keys the launcher reacts to.
enum class Key { Escape, Tab, Enter, Space, Left, Right, N };

struct FrameInput {
    // Pressed during this frame (a key held down does not repeat here).
    bool escape = false;
    bool tab = false;
    bool enter = false;  // main Enter or keypad Enter
    bool space = false;
    bool left = false;
    bool right = false;
    bool n = false;
    bool any_key = false;  // any key at all, including those above

    float pointer_x = 0;  // pointer position in window points
    float pointer_y = 0;
    bool primary_pressed = false;  // primary button went down during this frame
    bool primary_held = false;     // primary button is down now

    bool close_requested = false;  // the window's close button or the session asked to quit

    // True when `key` was pressed this frame.
    bool pressed(Key key) const;

    // Forgets this frame's key and button presses; position and held state stay.
    void discard_presses();
};

}  // namespace qlm::shell
