// Input rules of the news card and the overlay, in the order the player relies on: the
// overlay swallows everything while open; the story arrows let the frame's input through.
#include "screen/hub_input.h"

#include "common/controls.h"
#include "screen/preview_panel.h"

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
            if (over(ControlId::notes_close, centre) || !over(ControlId::notes_dialog, centre)) {
                c.notes_open = false;
                return out;
            }
            if (keys.left || over(ControlId::notes_previous, centre))
                c.index = previous_of(c);
            else if (keys.right || over(ControlId::notes_next, centre))
                c.index = next_of(c);
            return out;
        }
        if (keys.left)
            c.index = previous_of(c);
        else if (keys.right)
            c.index = next_of(c);
        return out;
    }

    if (keys.left || (clicked && over(ControlId::story_previous, panel))) {
        c.index = previous_of(c);
    } else if (keys.right || (clicked && over(ControlId::story_next, panel))) {
        c.index = next_of(c);
    } else if ((clicked && over(ControlId::news_card, panel)) || keys.n) {
        c.notes_open = true;
        out.consumed = true;
        out.end_drag = true;
        return out;
    }
    out.preview_drag = true;
    return out;
}

bool handle_hub_input(hub::HubState& news, PreviewState& preview, DesignPoint panel, DesignPoint centre,
                      DesignPoint figure, const shell::FrameInput& input) {
    const HubKeys keys{.left = input.left, .right = input.right, .escape = input.escape, .n = input.n};
    const StoryCursor cursor{news.index, news.stories.size(), news.notes_open};
    const HubInputOutcome out = apply_hub_input(cursor, panel, centre, input.primary_pressed, keys);
    news.index = out.cursor.index;
    news.notes_open = out.cursor.notes_open;
    if (out.end_drag) preview.dragging = false;
    if (out.preview_drag) handle_preview_drag(preview, figure.x, figure.y, input.primary_pressed, input.primary_held);
    return out.consumed;
}

}  // namespace qlm::screen
