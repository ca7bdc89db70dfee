// Every 2D primitive lands where its geometry says and nowhere else.
#include "shell_fixture.h"

#include <functional>
#include <numbers>

namespace qlm::shell::testing {
namespace {

constexpr Color INK = rgb(0xE0C050);

struct ShapeCase {
    const char* name;
    std::function<void()> draw;
    std::vector<Vec2> inside;
    std::vector<Vec2> outside;
};

const std::vector<ShapeCase>& shape_cases() {
    static const std::vector<ShapeCase> cases = {
        {"circle", [] { draw_circle({100, 100}, 30, INK); }, {{100, 100}, {100, 72}, {127, 100}}, {{100, 66}, {134, 100}, {123, 123}}},
        {"ellipse turned a quarter", [] { draw_ellipse({100, 100}, 40, 10, std::numbers::pi_v<float> / 2, INK); },
         {{100, 135}, {100, 65}, {105, 100}}, {{135, 100}, {65, 100}, {100, 145}}},
        {"triangle", [] { draw_triangle({50, 50}, {150, 50}, {50, 150}, INK); }, {{60, 60}, {140, 53}, {53, 140}}, {{110, 110}, {45, 60}, {60, 45}}},
        {"triangle wound the other way", [] { draw_triangle({50, 50}, {50, 150}, {150, 50}, INK); }, {{60, 60}}, {{110, 110}}},
        {"rectangle", [] { draw_rect({40, 60, 100, 20}, INK); }, {{41, 61}, {139, 79}}, {{39, 70}, {141, 70}, {90, 59}, {90, 81}}},
        {"diamond: polygon of 4 at rotation 0", [] { draw_polygon({100, 100}, 4, 30, 0, INK); },
         {{128, 100}, {100, 128}, {72, 100}, {100, 72}}, {{120, 120}, {80, 80}, {132, 100}}},
        {"hexagon turned", [] { draw_polygon({100, 100}, 6, 30, std::numbers::pi_v<float> / 6, INK); }, {{100, 128}, {124, 100}},
         {{100, 132}, {128, 100}}},
        {"thick line", [] { draw_line({50, 100}, {150, 100}, 8, INK); }, {{51, 97}, {149, 103}, {100, 100}},
         {{100, 95}, {100, 105}, {45, 100}, {155, 100}}},
        {"diagonal line", [] { draw_line({50, 50}, {150, 150}, 4, INK); }, {{100, 100}, {60, 60}}, {{100, 90}, {90, 100}, {155, 155}}},
    };
    return cases;
}

TEST_F(ShellTest, ShapesCoverTheirAreaAndLeaveTheRestAlone) {
    for (const auto& c : shape_cases()) {
        SCOPED_TRACE(c.name);
        clear(BACKGROUND);
        c.draw();
        Image image = frame();
        for (Vec2 p : c.inside)
            EXPECT_TRUE(near_colour(image.pixel(int(p.x), int(p.y)), INK)) << "inside at " << p.x << ", " << p.y;
        for (Vec2 p : c.outside)
            EXPECT_TRUE(near_colour(image.pixel(int(p.x), int(p.y)), BACKGROUND)) << "outside at " << p.x << ", " << p.y;
    }
}

TEST_F(ShellTest, GradientsBlendFromTopToBottomAndPerCorner) {
    draw_rect_gradient({0, 0, 100, 200}, rgb(0xFF0000), rgb(0x0000FF));
    draw_triangle({200, 0}, {300, 0}, {200, 100}, rgb(0xFF0000), rgb(0x00FF00), rgb(0x0000FF));
    Image image = frame();
    EXPECT_TRUE(near_colour(image.pixel(50, 1), rgb(0xFE0001), 3));
    EXPECT_TRUE(near_colour(image.pixel(50, 100), rgb(0x800080), 3));
    EXPECT_TRUE(near_colour(image.pixel(50, 198), rgb(0x0100FE), 3));
    EXPECT_GT(image.pixel(290, 2).g, 200);  // near the green corner
    EXPECT_GT(image.pixel(202, 90).b, 200);
}

TEST_F(ShellTest, TranslucentShapesBlendOverWhatIsThere) {
    draw_rect({0, 0, 100, 100}, rgb(0xFFFFFF));
    draw_rect({0, 0, 100, 100}, rgb(0x000000, 128));
    EXPECT_TRUE(near_colour(frame().pixel(50, 50), rgb(0x7F7F7F), 2));
}

TEST_F(ShellTest, DesignCameraMapsDesignUnitsToPixels) {
    // A design frame of scale 2 whose origin sits at pixel (50, 40).
    const float s = 2, ox = 50, oy = 40;
    set_camera({{(WIDTH / 2.0f - ox) / s, (HEIGHT / 2.0f - oy) / s}, {2 * s / WIDTH, 2 * s / HEIGHT}, {0, 0}});
    EXPECT_FLOAT_EQ(device_pixel_size(), 0.5f);
    draw_rect({0, 0, 10, 10}, INK);
    set_default_camera();
    EXPECT_FLOAT_EQ(device_pixel_size(), 1.0f);
    draw_rect({0, 0, 4, 4}, rgb(0xFF0000));
    Image image = frame();
    EXPECT_TRUE(near_colour(image.pixel(51, 41), INK));
    EXPECT_TRUE(near_colour(image.pixel(69, 59), INK));
    EXPECT_TRUE(near_colour(image.pixel(70, 60), BACKGROUND));
    EXPECT_TRUE(near_colour(image.pixel(49, 50), BACKGROUND));
    EXPECT_TRUE(near_colour(image.pixel(1, 1), rgb(0xFF0000)));
}

TEST_F(ShellTest, DegenerateShapesDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    draw_circle({100, 100}, -5, INK);
    draw_circle({nan, 100}, 5, INK);
    draw_polygon({100, 100}, 2, 30, 0, INK);
    draw_line({100, 100}, {100, 100}, 5, INK);
    draw_line({10, 10}, {100, 10}, 0, INK);
    draw_ellipse({100, 100}, 0, 10, 0, INK);
    draw_triangle({1, 1}, {1, 1}, {nan, nan}, INK);
    Image image = frame();
    for (int y = 0; y < HEIGHT; y += 7)
        for (int x = 0; x < WIDTH; x += 7) ASSERT_TRUE(near_colour(image.pixel(x, y), BACKGROUND)) << x << ", " << y;
}

}  // namespace
}  // namespace qlm::shell::testing
