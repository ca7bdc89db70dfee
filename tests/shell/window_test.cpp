// The window itself: input snapshots from the window system's own events, batching
// counters, pacing, capture to a file, multisampling by renderer and the stepped clock.
#include "native_events.h"
#include "shell_fixture.h"
#include "platform/files.h"
#include "support/environment.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace qlm::shell::testing {
namespace {

class InputTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        end_frame();
        begin_synthetic_input();
    }
    void TearDown() override {
        end_synthetic_input();
        ShellTest::TearDown();
    }
};

TEST_F(InputTest, KeysOfOneFrameShowInItsSnapshotOnly) {
    struct KeyCase {
        TestKey key;
        bool FrameInput::*flag;
    };
    const KeyCase keys[] = {{TestKey::Escape, &FrameInput::escape}, {TestKey::Tab, &FrameInput::tab},
                            {TestKey::Enter, &FrameInput::enter},   {TestKey::KeypadEnter, &FrameInput::enter},
                            {TestKey::Space, &FrameInput::space},   {TestKey::Left, &FrameInput::left},
                            {TestKey::Right, &FrameInput::right},   {TestKey::N, &FrameInput::n}};
    for (const auto& k : keys) {
        SCOPED_TRACE(static_cast<int>(k.key));
        send_key(k.key);
        begin_frame();
        FrameInput in = frame_input();
        EXPECT_TRUE(in.*k.flag);
        EXPECT_TRUE(in.any_key);
        int flags = in.escape + in.tab + in.enter + in.space + in.left + in.right + in.n;
        EXPECT_EQ(flags, 1);
        end_frame();
        begin_frame();
        EXPECT_FALSE(frame_input().*k.flag);  // a press belongs to one frame
        EXPECT_FALSE(frame_input().any_key);
        end_frame();
    }
    send_key(TestKey::A);
    send_key(TestKey::Escape, Repeat::Yes);  // auto-repeat is not a new press
    begin_frame();
    EXPECT_TRUE(frame_input().any_key);
    EXPECT_FALSE(frame_input().escape);
    EXPECT_TRUE(frame_input().pressed(Key::Escape) == frame_input().escape);
}

TEST_F(InputTest, PointerAndPrimaryButtonAcrossFrames) {
    send_button(Press::Down, 40, 50);
    begin_frame();
    EXPECT_TRUE(frame_input().primary_pressed);
    EXPECT_TRUE(frame_input().primary_held);
    EXPECT_FLOAT_EQ(frame_input().pointer_x, 40);
    EXPECT_FLOAT_EQ(frame_input().pointer_y, 50);
    end_frame();

    send_motion(70, 80);
    begin_frame();
    EXPECT_FALSE(frame_input().primary_pressed);
    EXPECT_TRUE(frame_input().primary_held);  // still down: a drag
    EXPECT_FLOAT_EQ(frame_input().pointer_x, 70);
    end_frame();

    send_button(Press::Up, 71, 81);
    send_button(Press::Down, 90, 90, Button::Secondary);  // not the primary button
    begin_frame();
    EXPECT_FALSE(frame_input().primary_pressed);
    EXPECT_FALSE(frame_input().primary_held);
    end_frame();

    // A click shorter than a frame still counts as a press.
    send_button(Press::Down, 5, 6);
    send_button(Press::Up, 5, 6);
    begin_frame();
    EXPECT_TRUE(frame_input().primary_pressed);
    EXPECT_FALSE(frame_input().primary_held);
    end_frame();

    // The release of a button held while the window loses focus goes to another window.
    send_button(Press::Down, 20, 30);
    begin_frame();
    ASSERT_TRUE(frame_input().primary_held);
    end_frame();
    send_focus_loss();
    begin_frame();
    EXPECT_FALSE(frame_input().primary_held);
    EXPECT_FLOAT_EQ(frame_input().pointer_x, 20);
}

TEST_F(InputTest, DiscardedPressesAreGoneForTheRestOfTheFrame) {
    send_key(TestKey::Escape);
    send_button(Press::Down, 12, 13);
    begin_frame();
    ASSERT_TRUE(frame_input().escape);
    discard_presses();
    const FrameInput& in = frame_input();
    EXPECT_FALSE(in.escape);
    EXPECT_FALSE(in.any_key);
    EXPECT_FALSE(in.primary_pressed);
    EXPECT_TRUE(in.primary_held);
    EXPECT_FLOAT_EQ(in.pointer_x, 12);
}

TEST_F(InputTest, QuitEventAsksToClose) {
    send_close_request();
    begin_frame();
    EXPECT_TRUE(frame_input().close_requested);
    end_frame();
    begin_frame();
    EXPECT_FALSE(frame_input().close_requested);
    EXPECT_TRUE(window_is_open());  // the frame decides whether to close
}

TEST_F(ShellTest, ShapesAndTextOfOneCameraGoOutInOneDrawCall) {
    for (int i = 0; i < 200; ++i) {
        draw_circle({float(i), 20}, 5, rgb(0xFF0000));
        draw_rect({float(i), 40, 3, 3}, rgb(0x00FF00));
        draw_line({0, 60}, {float(i), 70}, 2, rgb(0x0000FF));
        draw_polygon({float(i), 90}, 4, 3, 0, rgb(0xFFFFFF));
    }
    draw_text(builtin_font(), "Checking world status...", {10, 150}, 14, 1, rgb(0xFFFFFF));
    draw_triangle({0, 0}, {5, 0}, {0, 5}, rgb(0xFFFFFF));
    EXPECT_EQ(frame_stats().draw_calls, 0);  // nothing sent yet
    (void)frame();
    EXPECT_EQ(frame_stats().draw_calls, 1);

    // Each change of camera, texture or material starts a new batch.
    Image pixel;
    pixel.width = pixel.height = 1;
    pixel.rgba = {255, 255, 255, 255};
    auto texture = load_texture(pixel);
    ASSERT_TRUE(texture);
    draw_rect({0, 0, 5, 5}, rgb(0xFF0000));
    set_camera({{0, 0}, {0.01f, 0.01f}, {0, 0}});
    draw_rect({0, 0, 5, 5}, rgb(0xFF0000));
    draw_texture(*texture, {0, 0, 5, 5}, Flip::None, rgb(0xFFFFFF));
    draw_rect({0, 0, 5, 5}, rgb(0xFF0000));
    set_camera({{0, 0}, {0.01f, 0.01f}, {0, 0}});  // the same camera again still flushes
    end_frame();
    EXPECT_EQ(last_frame_stats().draw_calls, 1 + 4);
    EXPECT_GT(last_frame_stats().vertices, 200 * 4 * 6);
    begin_frame();
    EXPECT_EQ(frame_stats().draw_calls, 0);
}

TEST_F(ShellTest, SizesClocksAndScale) {
    EXPECT_FLOAT_EQ(window_size().x, WIDTH);
    EXPECT_FLOAT_EQ(window_size().y, HEIGHT);
    EXPECT_FLOAT_EQ(display_scale(), drawable_size().x / window_size().x);
    EXPECT_FLOAT_EQ(display_scale(), 1.0f);  // Xvfb has no high-DPI scaling
    EXPECT_TRUE(window_visible());
    double t0 = time_since_start();
    end_frame();
    begin_frame();
    EXPECT_GT(frame_time(), 0.0f);
    EXPECT_GT(time_since_start(), t0);
    EXPECT_GE(frame_rate(), 24);
}

// Frames must not come faster than the display shows them, or an idle window spins a core.
TEST_F(ShellTest, FramesArePacedEvenWithoutVerticalSync) {
    end_frame();
    const int frames = 12;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        begin_frame();
        clear(BACKGROUND);
        end_frame();
    }
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(elapsed, (frames - 2) / double(frame_rate()));

    hide_test_window();
    begin_frame();
    EXPECT_FALSE(window_visible());
    end_frame();
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i) {
        begin_frame();
        end_frame();
    }
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(elapsed, 0.3);  // about 10 frames a second while hidden
    show_test_window();
    begin_frame();
}

TEST_F(ShellTest, CaptureWritesThePictureAtWindowSizeIntoNewFolders) {
    draw_rect({10, 20, 30, 40}, rgb(0xFFAD94));
    auto folder = std::filesystem::temp_directory_path() / ("qlm-shell-capture-" + std::to_string(platform::process_id()));
    std::filesystem::remove_all(folder);
    auto path = folder / "target" / "frame.png";
    auto saved = capture_frame(path);
    ASSERT_TRUE(saved) << saved.error();
    auto image = read_png_file(path);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, WIDTH);
    EXPECT_EQ(image->height, HEIGHT);
    EXPECT_TRUE(near_colour(image->pixel(11, 21), rgb(0xFFAD94)));  // top rows stay on top
    EXPECT_TRUE(near_colour(image->pixel(39, 59), rgb(0xFFAD94)));
    EXPECT_TRUE(near_colour(image->pixel(41, 21), BACKGROUND));
    EXPECT_TRUE(near_colour(image->pixel(5, HEIGHT - 5), BACKGROUND));

    // A path whose parent is a file cannot be written.
    auto blocked = capture_frame(path / "inside.png");
    ASSERT_FALSE(blocked);
    std::filesystem::remove_all(folder);
}

TEST(ShellWindow, RunLoopCallsTheFrameUntilCloseThenDestroysTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
    WindowConfig config;
    config.title = "Shell Run Loop";
    config.width = 200;
    config.height = 150;
    int frames = 0;
    auto ran = run_window(config, [&] {
        EXPECT_TRUE(window_is_open());
        clear(BACKGROUND);
        return ++frames == 3 ? FrameAction::Close : FrameAction::Continue;
    });
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(frames, 3);
    EXPECT_FALSE(window_is_open());

    config.icons = {{16, 16, std::span<const unsigned char>()}};  // bytes missing
    auto refused = run_window(config, [&] { return FrameAction::Close; });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "A window icon does not match its size.");
    config.icons.clear();
    config.width = 0;
    EXPECT_FALSE(run_window(config, [&] { return FrameAction::Close; }));
}

// A software renderer fills every sample of the window on the processor, so its window
// gets the configuration's software multisampling where it has one; a GPU's keeps the usual.
TEST(ShellWindow, MultisamplingFollowsTheRenderer) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
    struct Case {
        const char* forced;  // QLM_RENDERER, or null for the driver's own renderer
        int samples;
        std::optional<int> software_samples;
    };
    const Case cases[] = {
        {.forced = "software", .samples = 4, .software_samples = 1},
        {.forced = "hardware", .samples = 4, .software_samples = 1},
        {.forced = nullptr, .samples = 4, .software_samples = 1},
        {.forced = "software", .samples = 0, .software_samples = 4},
        {.forced = "hardware", .samples = 0, .software_samples = 4},
        {.forced = "software", .samples = 4, .software_samples = std::nullopt},
        {.forced = nullptr, .samples = 4, .software_samples = std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.forced ? c.forced : "detected") + " " + std::to_string(c.samples) + "/" +
                     (c.software_samples ? std::to_string(*c.software_samples) : "unset"));
        if (c.forced) test::set_env("QLM_RENDERER", c.forced);
        else test::unset_env("QLM_RENDERER");
        WindowConfig config;
        config.title = "Shell Samples";
        config.width = 200;
        config.height = 150;
        config.samples = c.samples;
        config.software_samples = c.software_samples;
        auto opened = open_window(config);
        test::unset_env("QLM_RENDERER");
        ASSERT_TRUE(opened) << opened.error();
        const bool software = renderer_kind() == RendererKind::software;
        if (c.forced) { EXPECT_EQ(software, std::string_view(c.forced) == "software"); }
        EXPECT_EQ(framebuffer_samples(), std::max(software ? c.software_samples.value_or(c.samples) : c.samples, 1));
        EXPECT_TRUE(window_visible());
        // The window made again for its renderer draws like any other.
        begin_frame();
        clear(BACKGROUND);
        draw_rect({20, 20, 40, 40}, rgb(0xFFAD94));
        auto image = read_frame();
        ASSERT_TRUE(image) << image.error();
        EXPECT_TRUE(near_colour(image->pixel(30, 30), rgb(0xFFAD94)));
        EXPECT_TRUE(near_colour(image->pixel(100, 100), BACKGROUND));
        end_frame();
        close_window();
    }
}

TEST(SteppedClock, ReadsStartAndStepInSeconds) {
    struct Case {
        const char* text;
        std::optional<SteppedClock> clock;
    };
    const Case cases[] = {
        {"3", SteppedClock{3, 0}},
        {"2.5+0.1", SteppedClock{2.5, 0.1}},
        {"0+0", SteppedClock{0, 0}},
        {"1000000+10", SteppedClock{1e6, 10}},
        {"", std::nullopt},
        {"soon", std::nullopt},
        {"-1", std::nullopt},
        {"3+", std::nullopt},
        {"+0.1", std::nullopt},
        {"3+-0.1", std::nullopt},
        {"3+10.5", std::nullopt},
        {"1000001", std::nullopt},
        {"1e3", std::nullopt},
        {"nan", std::nullopt},
        {"3 ", std::nullopt},
        {"3+0.1+0.1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto clock = parse_stepped_clock(c.text);
        ASSERT_EQ(clock.has_value(), c.clock.has_value());
        if (!clock) continue;
        EXPECT_DOUBLE_EQ(clock->start, c.clock->start);
        EXPECT_DOUBLE_EQ(clock->step, c.clock->step);
    }
}

// Under the stepped clock each frame is one step later whatever the wall says, and the
// recording keeps the first frame at or after every tenth of a second.
TEST(SteppedClock, FramesRunByStepsAndAreRecordedEveryTenth) {
    if (!QLM_TESTS_HAVE_HOOKS) GTEST_SKIP() << "built without QLM_TEST_HOOKS: no window reads its clock from the environment";
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
    const auto folder = std::filesystem::temp_directory_path() / ("qlm-shell-record-" + std::to_string(platform::process_id()));
    std::filesystem::remove_all(folder);
    test::set_env("QLM_SHELL_CLOCK", "2+0.05");
    test::set_env("QLM_SHELL_RECORD", folder.string().c_str());
    WindowConfig config;
    config.title = "Shell Stepped Clock";
    config.width = 200;
    config.height = 150;
    auto opened = open_window(config);
    test::unset_env("QLM_SHELL_CLOCK");
    test::unset_env("QLM_SHELL_RECORD");
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_DOUBLE_EQ(time_since_start(), 2.0);
    auto shade = [](int frame) { return Color{static_cast<std::uint8_t>(20 + 30 * frame), 40, 60, 255}; };
    for (int frame = 0; frame < 8; ++frame) {
        begin_frame();
        EXPECT_DOUBLE_EQ(time_since_start(), 2.0 + 0.05 * frame) << frame;
        EXPECT_FLOAT_EQ(frame_time(), frame == 0 ? 0.0f : 0.05f) << frame;
        clear(shade(frame));
        end_frame();
    }
    close_window();
    // Frames at 2.0, 2.1, 2.2 and 2.3 s: every second one of the eight.
    for (int tenth = 0; tenth < 4; ++tenth) {
        SCOPED_TRACE(tenth);
        auto image = read_png_file(folder / ("frame-000" + std::to_string(tenth) + ".png"));
        ASSERT_TRUE(image) << image.error();
        EXPECT_EQ(image->width, 200);
        EXPECT_TRUE(near_colour(image->pixel(100, 75), shade(2 * tenth), 0));
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "frame-0004.png"));

    // Without the variables the next window runs on the wall clock again.
    opened = open_window(config);
    ASSERT_TRUE(opened) << opened.error();
    begin_frame();
    const double t0 = time_since_start();
    end_frame();
    begin_frame();
    EXPECT_GT(time_since_start(), t0);
    EXPECT_GT(frame_time(), 0.0f);
    end_frame();
    close_window();
    EXPECT_FALSE(std::filesystem::exists(folder / "frame-0004.png"));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qlm::shell::testing
