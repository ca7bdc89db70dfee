// How a software renderer is told from a GPU, and the preview size each one renders at.
#include "screen/character_render.h"
#include "shell/draw.h"

#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
}  // namespace qlm::screen
