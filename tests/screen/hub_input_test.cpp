// handle_hub_input on a real hub: keys come from the frame's input snapshot, results land
// in the hub, and opening the overlay ends a drag of the figure.
#include "hub/hub.h"
#include "screen/screen.h"

#include <gtest/gtest.h>

namespace qlm::screen {
namespace {

constexpr DesignPoint kNowhere{-500, -500};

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
    hub::HubState hub = hub::start_hub(true);
    ASSERT_EQ(hub.stories.size(), 3u);
    EXPECT_FALSE(handle_hub_input(hub, kNowhere, kNowhere, kNowhere, false, keys_pressed(true, false, false, false)));
    EXPECT_EQ(hub.index, 2u);
    EXPECT_FALSE(handle_hub_input(hub, kNowhere, kNowhere, kNowhere, false, keys_pressed(false, true, false, false)));
    EXPECT_EQ(hub.index, 0u);

    hub.preview.dragging = true;
    EXPECT_TRUE(handle_hub_input(hub, kNowhere, kNowhere, kNowhere, false, keys_pressed(false, false, false, true)));
    EXPECT_TRUE(hub.notes_open);
    EXPECT_FALSE(hub.preview.dragging);

    // Open: N does nothing, Right turns the page, Escape closes and is consumed.
    EXPECT_TRUE(handle_hub_input(hub, kNowhere, {500, 300}, kNowhere, false, keys_pressed(false, false, false, true)));
    EXPECT_TRUE(hub.notes_open);
    EXPECT_TRUE(handle_hub_input(hub, kNowhere, {500, 300}, kNowhere, false, keys_pressed(false, true, false, false)));
    EXPECT_EQ(hub.index, 1u);
    EXPECT_TRUE(handle_hub_input(hub, kNowhere, {500, 300}, kNowhere, false, keys_pressed(false, false, true, false)));
    EXPECT_FALSE(hub.notes_open);
    EXPECT_EQ(hub.index, 1u);
}

TEST(HandleHubInput, DiscardedPressesDoNothing) {
    hub::HubState hub = hub::start_hub(true);
    shell::FrameInput input = keys_pressed(true, true, true, true);
    input.discard_presses();
    EXPECT_FALSE(handle_hub_input(hub, {100, 300}, kNowhere, kNowhere, false, input));
    EXPECT_EQ(hub.index, 0u);
    EXPECT_FALSE(hub.notes_open);
}

TEST(HandleHubInput, ClickOnTheCardOpensTheOverlayButPlayDoesNot) {
    hub::HubState hub = hub::start_hub(true);
    EXPECT_FALSE(handle_hub_input(hub, {200, 430}, kNowhere, kNowhere, true, {}));
    EXPECT_FALSE(hub.notes_open);
    EXPECT_FALSE(handle_hub_input(hub, {329, 216}, kNowhere, kNowhere, true, {}));
    EXPECT_EQ(hub.index, 1u);
    EXPECT_FALSE(hub.notes_open);
    EXPECT_TRUE(handle_hub_input(hub, {100, 380}, kNowhere, kNowhere, true, {}));
    EXPECT_TRUE(hub.notes_open);
    // Inside the dialog between its buttons: consumed, stays open.
    EXPECT_TRUE(handle_hub_input(hub, kNowhere, {400, 470}, kNowhere, true, {}));
    EXPECT_TRUE(hub.notes_open);
    EXPECT_TRUE(handle_hub_input(hub, kNowhere, {100, 470}, kNowhere, true, {}));
    EXPECT_FALSE(hub.notes_open);
}

}  // namespace
}  // namespace qlm::screen
