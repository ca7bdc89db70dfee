// The news card's and the patch-notes overlay's input: the rules on plain values, so the
// order in which keys and clicks are taken can be checked without a window, and the frame's
// share of them applied to the news and the preview.
#pragma once

#include "common/screen_layout.h"
#include "hub/hub.h"
#include "screen/preview_state.h"
#include "shell/input.h"

#include <cstddef>

namespace qlm::screen {

// Keys of this frame that the news card and the overlay listen to.
struct HubKeys {
    bool left = false;
    bool right = false;
    bool escape = false;
    bool n = false;
};

// The part of the news that the input rules read and change.
struct StoryCursor {
    std::size_t index = 0;  // current story, below `count`
    std::size_t count = 1;  // number of stories, never 0
    bool notes_open = false;
};

// What one frame's input does to the news.
struct HubInputOutcome {
    StoryCursor cursor;          // index and overlay flag after the input
    bool consumed = false;       // the frame loop must not act on this frame's click or Escape
    bool end_drag = false;       // the overlay opened: a running drag of the figure ends
    bool preview_drag = false;   // the figure's drag rule runs with this frame's pointer
};

// Applies one frame's input (pointers in panel and centre units) to the cursor.
HubInputOutcome apply_hub_input(StoryCursor cursor, DesignPoint panel, DesignPoint centre, bool clicked,
                                HubKeys keys);

// The news card's and the overlay's share of this frame's input (keys Left, Right, Escape
// and N, the primary button from `input`), applied to the news and, through the drag rule,
// to the preview; true when the frame loop must not act on the click or Escape.
bool handle_hub_input(hub::HubState& news, PreviewState& preview, DesignPoint panel, DesignPoint centre,
                      DesignPoint figure, const shell::FrameInput& input);

}  // namespace qlm::screen
