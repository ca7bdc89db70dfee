// A real window and the launcher's five preview screens staged the way the frame loop
// stages them, so the screen can be checked without the launcher's own executable.
#pragma once

#include "hub/hub.h"
#include "screen/screen.h"
#include "shell/shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace qlm::screen::testing {

enum class Preview { SignIn, News, Ready, Error, Update };

struct PreviewCase {
    Preview preview;
    const char* name;  // file name of the picture
};
inline constexpr PreviewCase PREVIEWS[] = {
    {Preview::SignIn, "launcher"}, {Preview::News, "news"},           {Preview::Ready, "ready"},
    {Preview::Error, "login-error"}, {Preview::Update, "updating"},
};

// A window of the given size with the screen's resources loaded.
class ScreenWindow {
public:
    bool open(int width, int height) {
        shell::WindowConfig config;
        config.title = "Quellmoor Launcher screen test";
        config.width = width;
        config.height = height;
        config.resizable = false;
        auto opened = shell::open_window(config);
        if (!opened) {
            error_ = opened.error();
            return false;
        }
        auto resources = load_screen_resources();
        if (!resources) {
            error_ = resources.error();
            return false;
        }
        resources_.emplace(std::move(*resources));
        return true;
    }
    ~ScreenWindow() {
        resources_.reset();  // GL objects go before their context
        if (shell::window_is_open()) shell::close_window();
    }
    const std::string& error() const { return error_; }
    ScreenResources& resources() { return *resources_; }

private:
    std::optional<ScreenResources> resources_;
    std::string error_;
};

// A hub as a running launcher has it: built-in stories, a world seen online.
inline hub::HubState staged_hub() {
    hub::HubState hub = hub::start_hub({.game_server_url = {}, .account_url = {}, .ca_pem = {},
                                        .kind = ServiceKind::local_sign_in_test});
    hub.status = hub::WorldStatus{hub::WorldStatus::Kind::online, 187, 400, 34};
    return hub;
}

// One frame as the frame loop hands it to the screen: the view, the news, the preview, and
// the resources it draws with.
struct StagedView : LauncherView {
    hub::HubState* news = nullptr;
    PreviewState preview = initial_preview_state({}, {});
    ScreenResources* resources = nullptr;
};

// The frame loop's view for `preview`, with the pointer parked outside every control.
inline StagedView staged_view(Preview preview, hub::HubState& hub, ScreenResources& resources) {
    const shell::Vec2 size = shell::window_size();
    StagedView view;
    view.layout = compute_screen_layout(size.x, size.y);
    view.pointer = {-100, -100};
    view.news = &hub;
    view.resources = &resources;
    switch (preview) {
    case Preview::SignIn: break;
    case Preview::Error: view.message = "Sign-in timed out. Try again."; break;
    case Preview::Update: view.status = StatusView{"Downloading game", 0.64f}; break;
    case Preview::News: hub.notes_open = true; [[fallthrough]];
    case Preview::Ready: view.account = AccountView{"quindle", "0.1.19"}; break;
    }
    return view;
}

// Draws one whole frame of `view` and reads it back.
inline shell::Image draw_frame(const StagedView& view) {
    shell::begin_frame();
    draw_launcher(view, *view.news, view.preview, *view.resources);
    auto image = shell::read_frame();
    EXPECT_TRUE(image) << (image ? "" : image.error());
    shell::end_frame();
    return image ? *image : shell::Image{};
}

// Colours within `tolerance` per channel.
inline ::testing::AssertionResult near_colour(shell::Color actual, shell::Color expected, int tolerance = 6) {
    auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b))
        return ::testing::AssertionFailure() << "got (" << int(actual.r) << ", " << int(actual.g) << ", "
                                             << int(actual.b) << ") wanted (" << int(expected.r) << ", "
                                             << int(expected.g) << ", " << int(expected.b) << ")";
    return ::testing::AssertionSuccess();
}

// The colour of a vertical gradient from `top` to `bottom` at fraction t.
inline shell::Color between(shell::Color top, shell::Color bottom, float t) {
    auto c = [t](int a, int b) { return static_cast<std::uint8_t>(a + (b - a) * t); };
    return {c(top.r, bottom.r), c(top.g, bottom.g), c(top.b, bottom.b), 255};
}

}  // namespace qlm::screen::testing
