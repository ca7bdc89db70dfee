// Input rules of the news card and the overlay, in the order the player relies on: the
// overlay swallows everything while open; the story arrows let the frame's input through.
#include "screen/hub_input_rules.h"

namespace qlm::screen {

namespace {

std::size_t previous_of(const StoryCursor& c) { return (c.index + c.count - 1) % c.count; }
std::size_t next_of(const StoryCursor& c) { return (c.index + 1) % c.count; }

}  // namespace

HubInputOutcome apply_hub_input(StoryCursor cursor, DesignPoint panel, DesignPoint centre, bool clicked,
                                HubKeys keys) {
    HubInputOutcome out;
    out.cursor = cursor;
    StoryCursor& c = out.cursor;

    if (c.notes_open) {
        out.consumed = true;
        if (keys.escape) {
            c.notes_open = false;
            return out;
        }
        if (clicked) {
            if (contains(756, 104, 43, 43, centre) || !contains(187, 91, 626, 418, centre)) {
                c.notes_open = false;
                return out;
            }
            if (keys.left || contains(213, 446, 142, 45, centre))
                c.index = previous_of(c);
            else if (keys.right || contains(645, 446, 142, 45, centre))
                c.index = next_of(c);
            return out;
        }
        if (keys.left)
            c.index = previous_of(c);
        else if (keys.right)
            c.index = next_of(c);
        return out;
    }

    if (keys.left || (clicked && contains(280, 201, 30, 30, panel))) {
        c.index = previous_of(c);
    } else if (keys.right || (clicked && contains(314, 201, 30, 30, panel))) {
        c.index = next_of(c);
    } else if ((clicked && contains(48, 197, 304, 196, panel)) || keys.n) {
        c.notes_open = true;
        out.consumed = true;
        out.end_drag = true;
        return out;
    }
    out.preview_drag = true;
    return out;
}

}  // namespace qlm::screen
