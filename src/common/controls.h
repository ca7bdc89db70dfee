// Every control of the launcher screen, once: which design frame it lives in, where it is
// drawn and where the pointer lights it and a click takes it. The frame loop's hit tests,
// the drawing, the tests and the end-to-end scripts all read this table, so a button can
// never be drawn in one place and hit in another.
#pragma once

#include "common/screen_layout.h"

#include <iterator>
#include <string_view>

namespace qlm {

// The design frames of the screen layout.
enum class Frame { centre, panel, figure, corner };

enum class ControlId {
    log_in,          // "Log in to Quellmoor"
    create_account,  // "Create an account"
    local_log_out,   // "Log out" of a local sign-in test, in the place of "Log in to Quellmoor"
    news_card,       // the news card: a click opens the patch notes
    story_previous,  // the card's arrows
    story_next,
    play,            // "Play"
    log_out,         // "Log out" in the bottom-right corner of the ready screen
    notes_dialog,    // the patch-notes dialog; a click outside it closes it
    notes_close,     // its close cross
    notes_previous,  // "Previous" and "Next" in the dialog
    notes_next,
    preview_drag,    // the area where a drag turns the figure
    turn_left,       // the figure's round turn buttons
    turn_right,
};

struct Control {
    ControlId id;
    std::string_view name;  // upper case, for the scripts' variable names
    Frame frame;
    Rect box;    // where it is drawn
    Rect hover;  // where the pointer lights it and a click takes it, edges included
};

namespace detail {
inline constexpr Rect LOG_IN_BOX{56, 298, 288, 50};
inline constexpr Rect NOTES_PREVIOUS_BOX{216, 449, 136, 39};
inline constexpr Rect NOTES_NEXT_BOX{648, 449, 136, 39};
}  // namespace detail

// The overlay's buttons take the pointer 3 units beyond their drawn faces.
inline constexpr float NOTES_BUTTON_MARGIN = 3;

inline constexpr Control CONTROLS[] = {
    {.id = ControlId::log_in, .name = "LOG_IN", .frame = Frame::panel,
     .box = detail::LOG_IN_BOX, .hover = detail::LOG_IN_BOX},
    {.id = ControlId::create_account, .name = "CREATE", .frame = Frame::panel,
     .box = {56, 366, 288, 44}, .hover = {56, 366, 288, 44}},
    {.id = ControlId::local_log_out, .name = "LOCAL_LOG_OUT", .frame = Frame::panel,
     .box = detail::LOG_IN_BOX, .hover = detail::LOG_IN_BOX},
    {.id = ControlId::news_card, .name = "NEWS_CARD", .frame = Frame::panel,
     .box = {48, 197, 304, 196}, .hover = {48, 197, 304, 196}},
    {.id = ControlId::story_previous, .name = "STORY_PREVIOUS", .frame = Frame::panel,
     .box = {280, 201, 30, 30}, .hover = {280, 201, 30, 30}},
    {.id = ControlId::story_next, .name = "STORY_NEXT", .frame = Frame::panel,
     .box = {314, 201, 30, 30}, .hover = {314, 201, 30, 30}},
    {.id = ControlId::play, .name = "PLAY", .frame = Frame::panel,
     .box = {56, 412, 288, 48}, .hover = {56, 412, 288, 48}},
    {.id = ControlId::log_out, .name = "LOG_OUT", .frame = Frame::corner,
     .box = {845, 546, 120, 34}, .hover = {845, 546, 120, 34}},
    {.id = ControlId::notes_dialog, .name = "NOTES_DIALOG", .frame = Frame::centre,
     .box = {187, 91, 626, 418}, .hover = {187, 91, 626, 418}},
    {.id = ControlId::notes_close, .name = "NOTES_CLOSE", .frame = Frame::centre,
     .box = {771.5f, 119.5f, 12, 12}, .hover = {756, 104, 43, 43}},
    {.id = ControlId::notes_previous, .name = "NOTES_PREVIOUS", .frame = Frame::centre,
     .box = detail::NOTES_PREVIOUS_BOX, .hover = detail::NOTES_PREVIOUS_BOX.grown(NOTES_BUTTON_MARGIN)},
    {.id = ControlId::notes_next, .name = "NOTES_NEXT", .frame = Frame::centre,
     .box = detail::NOTES_NEXT_BOX, .hover = detail::NOTES_NEXT_BOX.grown(NOTES_BUTTON_MARGIN)},
    {.id = ControlId::preview_drag, .name = "PREVIEW_DRAG", .frame = Frame::figure,
     .box = {-168, -357, 336, 380}, .hover = {-168, -357, 336, 380}},
    {.id = ControlId::turn_left, .name = "TURN_LEFT", .frame = Frame::figure,
     .box = {-131, 29, 36, 36}, .hover = {-131, 29, 36, 36}},
    {.id = ControlId::turn_right, .name = "TURN_RIGHT", .frame = Frame::figure,
     .box = {95, 29, 36, 36}, .hover = {95, 29, 36, 36}},
};

// The row of `id`; the table lists every id once, in the enum's order.
constexpr const Control& control(ControlId id) { return CONTROLS[static_cast<int>(id)]; }

constexpr bool table_in_enum_order() {
    for (int i = 0; i < static_cast<int>(std::size(CONTROLS)); ++i)
        if (static_cast<int>(CONTROLS[i].id) != i) return false;
    return true;
}
static_assert(table_in_enum_order(), "CONTROLS must list every ControlId once, in order");
static_assert(std::size(CONTROLS) == static_cast<int>(ControlId::turn_right) + 1);

// The anchor of `frame` in `layout`.
constexpr const Anchor& anchor_of(const ScreenLayout& layout, Frame frame) {
    switch (frame) {
    case Frame::centre: return layout.centre;
    case Frame::panel: return layout.panel;
    case Frame::figure: return layout.figure;
    case Frame::corner: break;
    }
    return layout.corner;
}

// The window point (px, py) in the design units of `id`'s frame.
inline DesignPoint pointer_at(const ScreenLayout& layout, ControlId id, float px, float py) {
    return to_design(anchor_of(layout, control(id).frame), px, py);
}

// True when a pointer at p (in the design units of `id`'s frame) lies on the control.
constexpr bool over(ControlId id, DesignPoint p) { return control(id).hover.contains(p); }

}  // namespace qlm
