// handle_hub_input on a real hub: keys come from the frame's input snapshot, results land
// in the news, and opening the overlay ends a drag of the figure.
#include "hub/hub.h"
#include "screen/hub_input.h"

#include <gtest/gtest.h>

namespace qlm::screen {
namespace {

constexpr DesignPoint kNowhere{-500, -500};
const ServiceProfile kLocalTest{.game_server_url = {}, .account_url = {}, .ca_pem = {},
                                .kind = ServiceKind::local_sign_in_test};

shell::FrameInput click() {
    shell::FrameInput input;
    input.primary_pressed = input.primary_held = true;
    return input;
}

shell::FrameInput keys_pressed(bool left, bool right, bool escape, bool n) {
    shell::FrameInput input;
    input.left = left;
    input.right = right;
    input.escape = escape;
    input.n = n;
    input.any_key = left || right || escape || n;
    return input;
}

TEST(HandleHubInput, TakesItsKeysFromTheFrameInput) {
    hub::HubState hub = hub::start_hub(kLocalTest);
    PreviewState preview = initial_preview_state({}, {});
    ASSERT_EQ(hub.stories.size(), 3u);
    EXPECT_FALSE(handle_hub_input(hub, preview, kNowhere, kNowhere, kNowhere, keys_pressed(true, false, false, false)));
    EXPECT_EQ(hub.index, 2u);
    EXPECT_FALSE(handle_hub_input(hub, preview, kNowhere, kNowhere, kNowhere, keys_pressed(false, true, false, false)));
    EXPECT_EQ(hub.index, 0u);

    preview.dragging = true;
    EXPECT_TRUE(handle_hub_input(hub, preview, kNowhere, kNowhere, kNowhere, keys_pressed(false, false, false, true)));
    EXPECT_TRUE(hub.notes_open);
    EXPECT_FALSE(preview.dragging);

    // Open: N does nothing, Right turns the page, Escape closes and is consumed.
    EXPECT_TRUE(handle_hub_input(hub, preview, kNowhere, {500, 300}, kNowhere, keys_pressed(false, false, false, true)));
    EXPECT_TRUE(hub.notes_open);
    EXPECT_TRUE(handle_hub_input(hub, preview, kNowhere, {500, 300}, kNowhere, keys_pressed(false, true, false, false)));
    EXPECT_EQ(hub.index, 1u);
    EXPECT_TRUE(handle_hub_input(hub, preview, kNowhere, {500, 300}, kNowhere, keys_pressed(false, false, true, false)));
    EXPECT_FALSE(hub.notes_open);
    EXPECT_EQ(hub.index, 1u);
}

TEST(HandleHubInput, DiscardedPressesDoNothing) {
    hub::HubState hub = hub::start_hub(kLocalTest);
    PreviewState preview = initial_preview_state({}, {});
    shell::FrameInput input = keys_pressed(true, true, true, true);
    input.discard_presses();
    EXPECT_FALSE(handle_hub_input(hub, preview, {100, 300}, kNowhere, kNowhere, input));
    EXPECT_EQ(hub.index, 0u);
    EXPECT_FALSE(hub.notes_open);
}

TEST(HandleHubInput, ClickOnTheCardOpensTheOverlayButPlayDoesNot) {
    hub::HubState hub = hub::start_hub(kLocalTest);
    PreviewState preview = initial_preview_state({}, {});
    EXPECT_FALSE(handle_hub_input(hub, preview, {200, 430}, kNowhere, kNowhere, click()));
    EXPECT_FALSE(hub.notes_open);
    EXPECT_FALSE(handle_hub_input(hub, preview, {329, 216}, kNowhere, kNowhere, click()));
    EXPECT_EQ(hub.index, 1u);
    EXPECT_FALSE(hub.notes_open);
    EXPECT_TRUE(handle_hub_input(hub, preview, {100, 380}, kNowhere, kNowhere, click()));
    EXPECT_TRUE(hub.notes_open);
    // Inside the dialog between its buttons: consumed, stays open.
    EXPECT_TRUE(handle_hub_input(hub, preview, kNowhere, {400, 470}, kNowhere, click()));
    EXPECT_TRUE(hub.notes_open);
    EXPECT_TRUE(handle_hub_input(hub, preview, kNowhere, {100, 470}, kNowhere, click()));
    EXPECT_FALSE(hub.notes_open);
}

}  // namespace
}  // namespace qlm::screen
