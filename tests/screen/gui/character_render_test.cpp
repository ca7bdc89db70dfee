// The preview render in a real window under Xvfb: the target is made once and kept, the
// figure lands where the camera frames it, the corners stay transparent, its colours are
// composited once over any backdrop, and the panel draws the figure above its name plate.
#include "support/environment.h"

#include "appearance/appearance.h"
#include "model/character/motion.h"
#include "platform/files.h"
#include "screen/character_render.h"
#include "screen/preview_panel.h"
#include "screen/resources.h"
#include "screen/screen.h"
#include "shell/draw.h"
#include "shell/image.h"
#include "shell/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <filesystem>

namespace qlm::screen {
namespace {

class PreviewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        shell::WindowConfig config;
        config.title = "character render test";
        config.width = 1000;
        config.height = 600;
        auto opened = shell::open_window(config);
        ASSERT_TRUE(opened) << opened.error();
    }
    void TearDown() override { shell::close_window(); }

    // Saves what was drawn this frame and reads it back.
    shell::Image capture() {
        auto path = std::filesystem::temp_directory_path() / ("qlm-character-" + std::to_string(platform::process_id()) + ".png");
        auto saved = shell::capture_frame(path);
        EXPECT_TRUE(saved) << (saved ? "" : saved.error());
        auto image = shell::read_png_file(path);
        std::filesystem::remove(path);
        EXPECT_TRUE(image);
        return image ? *image : shell::Image{};
    }
};

bool near(shell::Color c, shell::Color d, int tolerance = 3) {
    return std::abs(c.r - d.r) <= tolerance && std::abs(c.g - d.g) <= tolerance && std::abs(c.b - d.b) <= tolerance;
}

TEST_F(PreviewWindow, TargetIsMadeOnceAndFramesTheFigure) {
    PreviewTarget target;
    model::MotionState motion;
    model::update_motion(motion, {.facing = 0}, {0, 0, 0}, 1.0f / 60);
    appearance::Appearance look;

    shell::begin_frame();
    const shell::RenderTarget* first = render_character_preview(target, look, motion, Framing::full_figure, 1.0f);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width(), PREVIEW_TARGET_SIZE);
    EXPECT_EQ(first->height(), PREVIEW_TARGET_SIZE);
    EXPECT_EQ(first->samples(), shell::multisample_resolve_supported() ? 4 : 1);
    look.headwear = 4;
    look.outfit = 2;
    const shell::RenderTarget* second = render_character_preview(target, look, motion, Framing::full_figure, 2.0f);
    EXPECT_EQ(second, first);

    const shell::Color backdrop = shell::rgb(0x20A040);
    shell::set_default_camera();
    shell::clear(backdrop);
    shell::draw_texture(second->texture(), {100, 0, 600, 600}, shell::Flip::Vertical, shell::rgb(0xFFFFFF));
    shell::Image frame = capture();
    shell::end_frame();
    ASSERT_EQ(frame.width, 1000);

    // Transparent where nothing was drawn: the backdrop shows in the corners.
    for (auto [x, y] : {std::pair{105, 5}, {695, 5}, {105, 595}, {695, 595}})
        EXPECT_TRUE(near(frame.pixel(x, y), backdrop)) << x << "," << y;
    // The figure stands in the middle, from the boots near the bottom to the head.
    int covered = 0;
    for (int y = 60; y < 560; y += 20) covered += !near(frame.pixel(400, y), backdrop, 10);
    EXPECT_GT(covered, 18);
    // The ground shadow beside the feet darkens the backdrop rather than replacing it.
    shell::Color shade = frame.pixel(480, 546);
    EXPECT_LT(shade.g, backdrop.g - 8);
    EXPECT_GT(shade.g, backdrop.g / 2);
    EXPECT_TRUE(near(frame.pixel(560, 546), backdrop));
}

// The target drawn 1:1 over flat backdrops, so that every window pixel is one target pixel.
class CompositeWindow : public ::testing::Test {
protected:
    void SetUp() override {
        shell::WindowConfig config;
        config.title = "character composite test";
        config.width = PREVIEW_TARGET_SIZE;
        config.height = PREVIEW_TARGET_SIZE;
        config.resizable = false;
        auto opened = shell::open_window(config);
        ASSERT_TRUE(opened) << opened.error();
        model::update_motion(motion_, {.facing = -0.24f}, {0, 0, 0}, 1.0f / 60);
        shell::begin_frame();
        ASSERT_NE(render_character_preview(target_, look_, motion_, Framing::full_figure, 1.0f), nullptr);
        shell::end_frame();
    }
    void TearDown() override {
        target_.reset();
        shell::close_window();
    }

    shell::Image over(shell::Color backdrop) {
        shell::begin_frame();
        shell::set_default_camera();
        shell::clear(backdrop);
        const float side = static_cast<float>(PREVIEW_TARGET_SIZE);
        shell::draw_texture(target_->texture(), {0, 0, side, side}, shell::Flip::Vertical, shell::rgb(0xFFFFFF));
        auto image = shell::read_frame();
        shell::end_frame();
        EXPECT_TRUE(image) << (image ? "" : image.error());
        return image ? *image : shell::Image{};
    }

    appearance::Appearance look_;  // glow colour 0: #85EFFF
    model::MotionState motion_;
    PreviewTarget target_;
};

// Over black a pixel shows the target's colour C; over white C + (1 - a), so a = 1 - (white - black).
float coverage(shell::Color white, shell::Color black) {
    return 1 - ((white.r - black.r) + (white.g - black.g) + (white.b - black.b)) / (3 * 255.0f);
}

TEST_F(CompositeWindow, GlowKeepsItsColourOverAnyBackdrop) {
    const shell::Image white = over(shell::rgb(0xFFFFFF));
    const shell::Image black = over(shell::rgb(0x000000));
    ASSERT_EQ(black.width, PREVIEW_TARGET_SIZE);
    const shell::Color glow = shell::rgb(appearance::GLOW_COLOURS[0]);
    int checked = 0;
    for (int y = 0; y < black.height; ++y)
        for (int x = 0; x < black.width; ++x) {
            const shell::Color k = black.pixel(x, y), w = white.pixel(x, y);
            const float a = coverage(w, k);
            if (a < 0.1f || a > 0.9f || k.b < 20) continue;
            // Only the glow's own hue: its haze over nothing but the empty target.
            if (std::abs(k.r / float(k.b) - glow.r / float(glow.b)) > 0.03f ||
                std::abs(k.g / float(k.b) - glow.g / float(glow.b)) > 0.03f)
                continue;
            SCOPED_TRACE(::testing::Message() << "pixel " << x << ", " << y << " coverage " << a);
            // Over white the glow's full blue stays full; over black it is the glow at its coverage.
            ASSERT_GE(w.b, 253);
            ASSERT_NEAR(k.r, glow.r * a, 4);
            ASSERT_NEAR(k.g, glow.g * a, 4);
            ASSERT_NEAR(k.b, glow.b * a, 4);
            ++checked;
        }
    EXPECT_GT(checked, 500);
}

TEST_F(CompositeWindow, EdgesLieBetweenTheFigureAndTheBackdrop) {
    const shell::Image white = over(shell::rgb(0xFFFFFF));
    const shell::Image black = over(shell::rgb(0x000000));
    auto brightness = [](shell::Color c) { return c.r + c.g + c.b; };
    auto covered = [&](int x, int y) { return coverage(white.pixel(x, y), black.pixel(x, y)); };
    // Above the ground shadow, whose own soft rim is meant to be dark.
    const int shadow_top = PREVIEW_TARGET_SIZE * 330 / 388;
    int edges = 0, darker = 0;
    for (int y = 2; y < shadow_top; ++y)
        for (int x = 2; x < black.width - 2; ++x) {
            const float a = covered(x, y);
            if (a < 0.2f || a > 0.8f) continue;
            // A silhouette pixel: the figure and the empty target both lie beside it.
            int darkest = 3 * 255 + 1;
            bool empty_beside = false;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const float b = covered(x + dx, y + dy);
                    empty_beside = empty_beside || b < 0.02f;
                    if (b > 0.99f) darkest = std::min(darkest, brightness(black.pixel(x + dx, y + dy)));
                }
            if (!empty_beside || darkest > 3 * 255) continue;
            ++edges;
            // Over black the pixel is the figure at its coverage: divided by it, no darker
            // than the figure beside it, so over any backdrop it lies between the two.
            const float own = brightness(black.pixel(x, y)) / a;
            darker += own < darkest * 0.85f - 9;
        }
    EXPECT_GT(edges, 1000);
    // A few true slivers stay (the hat brim's upper face is thinner than a pixel); colours
    // multiplied by their coverage twice darken nearly every edge.
    EXPECT_LT(darker, edges / 10) << "of " << edges << " edge pixels";
}

TEST_F(PreviewWindow, PanelDrawsTheFigureAndItsName) {
    auto resources = load_screen_resources();
    ASSERT_TRUE(resources) << resources.error();
    PreviewState preview = initial_preview_state({}, MonotonicClock::now());
    ScreenLayout layout = compute_screen_layout(1000, 600);

    // The frame step starts the motion; the drawing only reads it.
    advance_preview_motion(preview, 1.0f / 60);
    const PreviewState before = preview;
    shell::begin_frame();
    shell::set_default_camera();
    shell::clear(shell::rgb(0x000000));
    // The pointer rests on the turn-right button, so the hint shows too.
    float px = layout.figure.x + 113 * layout.figure.s, py = layout.figure.y + 47 * layout.figure.s;
    LauncherView view;
    view.layout = layout;
    view.pointer = {px, py};
    view.account = AccountView{"quindle", "0.1.19"};
    draw_preview_panel(view, preview, *resources);
    shell::set_default_camera();
    shell::Image frame = capture();
    shell::end_frame();

    EXPECT_TRUE(resources->preview_target.has_value());
    EXPECT_EQ(preview.motion.initialised, 1u);
    EXPECT_EQ(preview.motion, before.motion);
    auto at = [&](float x, float y) {
        return frame.pixel(static_cast<int>(layout.figure.x + x * layout.figure.s),
                           static_cast<int>(layout.figure.y + y * layout.figure.s));
    };
    // Stage shadow under the feet on black stays dark; the robe above it is lit.
    shell::Color robe = at(0, -120);
    EXPECT_GT(robe.r + robe.g + robe.b, 120);
    // Gold name plate: some pixel on the name's line is gold-ish (more red than blue).
    int gold = 0;
    for (float x = -60; x <= 60; x += 2) {
        shell::Color c = at(x, 47);
        gold += c.r > 150 && c.r > c.b + 40;
    }
    EXPECT_GT(gold, 3);
    // "Drag to rotate" in cream below the buttons.
    int cream = 0;
    for (float x = -40; x <= 40; x += 1) {
        shell::Color c = at(x, 75);
        cream += c.r > 150 && c.g > 140 && c.b > 120;
    }
    EXPECT_GT(cream, 2);
}

// On a software renderer a figure standing still is shown from the kept target; on a GPU
// it is rendered every frame as before.
TEST(PreviewKeeping, RendersAgainOnlyWhenTheFigureWouldLookDifferent) {
    struct Frame {
        const char* what;
        float seconds;
        float turn;  // added to the facing before the frame's motion step
        bool renders_on_software;
    };
    const Frame frames[] = {
        {.what = "first frame", .seconds = 1.0f, .turn = 0, .renders_on_software = true},
        {.what = "next frame, standing", .seconds = 1.033f, .turn = 0, .renders_on_software = false},
        {.what = "turn button pressed", .seconds = 1.066f, .turn = 0.65f, .renders_on_software = true},
        {.what = "still turning", .seconds = 1.1f, .turn = 0, .renders_on_software = true},
    };
    for (const char* kind : {"software", "hardware"}) {
        SCOPED_TRACE(kind);
        test::set_env("QLM_RENDERER", kind);
        shell::WindowConfig config;
        config.title = "preview keeping test";
        config.width = 1000;
        config.height = 600;
        auto opened = shell::open_window(config);
        test::unset_env("QLM_RENDERER");
        ASSERT_TRUE(opened) << opened.error();
        const bool software = shell::renderer_kind() == shell::RendererKind::software;
        ASSERT_EQ(software, std::string_view(kind) == "software");
        {
            auto resources = load_screen_resources();
            ASSERT_TRUE(resources) << resources.error();
            PreviewState preview = initial_preview_state({}, MonotonicClock::now());
            LauncherView view;
            view.layout = compute_screen_layout(1000, 600);
            view.account = AccountView{"quindle", "0.1.19"};
            for (const Frame& f : frames) {
                SCOPED_TRACE(f.what);
                preview.facing += f.turn;
                advance_preview_motion(preview, 1.0f / 30);
                view.seconds = f.seconds;
                shell::begin_frame();
                shell::set_default_camera();
                shell::clear(shell::rgb(0x000000));
                const int sent = shell::frame_stats().vertices;
                const shell::RenderTarget* target = preview_figure(view, preview, *resources);
                const bool rendered = shell::frame_stats().vertices - sent > 1000;
                ASSERT_NE(target, nullptr);
                EXPECT_EQ(rendered, software ? f.renders_on_software : true);
                draw_preview_around(view, target, *resources);
                shell::set_default_camera();
                auto frame = shell::read_frame();
                shell::end_frame();
                ASSERT_TRUE(frame);
                // Kept or new, the figure shows: the robe above the feet is lit.
                const shell::Color robe = frame->pixel(static_cast<int>(view.layout.figure.x),
                                                       static_cast<int>(view.layout.figure.y - 120 * view.layout.figure.s));
                EXPECT_GT(robe.r + robe.g + robe.b, 120);
            }
        }
        shell::close_window();
    }
}

}  // namespace
}  // namespace qlm::screen
