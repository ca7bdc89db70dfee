// How a software renderer is told from a GPU, and the preview size each one renders at.
#include "screen/character_render.h"
#include "shell/draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>

namespace qlm::screen {
namespace {

using shell::RendererKind;

TEST(SoftwareRenderer, IsToldByItsRendererString) {
    struct Case {
        std::string_view name;
        RendererKind kind;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", RendererKind::software},
        {"softpipe", RendererKind::software},
        {"Google SwiftShader", RendererKind::software},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", RendererKind::software},
        {"GDI Generic", RendererKind::software},
        {"Microsoft Basic Render Driver", RendererKind::software},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", RendererKind::hardware},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", RendererKind::hardware},
        {"", RendererKind::hardware},
        // Names are matched as drivers write them: a lower-case "gdi generic" is no driver's.
        {"gdi generic", RendererKind::hardware},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::classify_renderer(c.name), c.kind) << c.name;
}

TEST(SoftwareRenderer, RendersThePreviewAtTheSizeShownAndNeverAbove784) {
    struct Case {
        RendererKind kind;
        float shown;
        int side;
    };
    const Case cases[] = {
        {RendererKind::hardware, 388, 784},  {RendererKind::hardware, 2000, 784},
        {RendererKind::software, 388, 388},  {RendererKind::software, 387.2f, 388},
        {RendererKind::software, 776, 776},  {RendererKind::software, 784, 784},
        {RendererKind::software, 1552, 784}, {RendererKind::software, 0.2f, 1},
        {RendererKind::software, -5, 1},     {RendererKind::software, std::nanf(""), 784},
        {RendererKind::software, INFINITY, 784},
    };
    for (const Case& c : cases)
        EXPECT_EQ(preview_target_side(c.kind, c.shown), c.side)
            << (c.kind == RendererKind::software ? "software " : "hardware ") << c.shown;
}

TEST(SoftwareRenderer, RendersTheFigureAgainOnlyWhenItWouldLookDifferent) {
    PreviewPicture shown;
    shown.motion.initialised = 1;
    shown.motion.facing = 0.5f;
    shown.time = 10;
    shown.side = 388;
    struct Case {
        const char* what;
        void (*change)(PreviewPicture&);
        bool due;
    };
    const Case cases[] = {
        {"the same moment", [](PreviewPicture&) {}, false},
        {"one frame later at 30 Hz", [](PreviewPicture& p) { p.time += 1.0f / 30; }, false},
        {"two frames later at 30 Hz", [](PreviewPicture& p) { p.time += 2.0f / 30; }, true},
        {"three frames later at 60 Hz", [](PreviewPicture& p) { p.time += 3.0f / 60; }, false},
        {"four frames later at 60 Hz", [](PreviewPicture& p) { p.time += 4.0f / 60; }, true},
        {"a clock that went back", [](PreviewPicture& p) { p.time -= 0.01f; }, true},
        {"turned a hair", [](PreviewPicture& p) { p.motion.facing += 0.002f; }, false},
        {"turned visibly", [](PreviewPicture& p) { p.motion.facing += 0.01f; }, true},
        {"leaning into a turn", [](PreviewPicture& p) { p.motion.lean[1] += 0.01f; }, true},
        {"a spring settling unseen", [](PreviewPicture& p) { p.motion.spring[0] += 0.0005f; }, false},
        {"another hat", [](PreviewPicture& p) { p.appearance.outfit += 1; }, true},
        {"a bigger window", [](PreviewPicture& p) { p.side = 400; }, true},
        {"the close-up", [](PreviewPicture& p) { p.framing = Framing::close_up; }, true},
    };
    for (const Case& c : cases) {
        PreviewPicture wanted = shown;
        c.change(wanted);
        EXPECT_EQ(preview_render_due(shown, wanted), c.due) << c.what;
    }
    EXPECT_TRUE(preview_render_due(std::nullopt, shown)) << "nothing rendered yet";
    // Across the wrap of the angle a hair stays a hair.
    PreviewPicture near_full_turn = shown;
    near_full_turn.motion.facing = 2 * std::numbers::pi_v<float> - 0.001f;
    PreviewPicture past_zero = near_full_turn;
    past_zero.motion.facing = 0.0005f;
    EXPECT_FALSE(preview_render_due(near_full_turn, past_zero));
}

}  // namespace
}  // namespace qlm::screen
