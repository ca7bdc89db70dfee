// The backdrop fills any window with the right part of the picture, its stars stay on
// their spots of the picture, and a material that does not build says so.
#include "stage.h"

#include "common/embed.h"
#include "screen/background.h"
#include "screen/palette.h"

#include <cmath>
#include <numbers>

QLM_EMBEDDED_DECLARE(background_png);

namespace qlm::screen::testing {
namespace {

// The picture's colour at fractions (u, v), sampled bilinearly like the GPU does.
shell::Color picture_at(const shell::Image& picture, float u, float v) {
    const float x = u * picture.width - 0.5f, y = v * picture.height - 0.5f;
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const float fx = x - ix, fy = y - iy;
    auto texel = [&](int px, int py) {
        return picture.pixel(std::clamp(px, 0, picture.width - 1), std::clamp(py, 0, picture.height - 1));
    };
    auto channel = [&](auto get) {
        float top = get(texel(ix, iy)) * (1 - fx) + get(texel(ix + 1, iy)) * fx;
        float bottom = get(texel(ix, iy + 1)) * (1 - fx) + get(texel(ix + 1, iy + 1)) * fx;
        return static_cast<std::uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
    };
    return {channel([](shell::Color c) { return float(c.r); }), channel([](shell::Color c) { return float(c.g); }),
            channel([](shell::Color c) { return float(c.b); }), 255};
}

class Background : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
        ASSERT_TRUE(window_.open(GetParam().first, GetParam().second)) << window_.error();
        layout_ = compute_screen_layout(static_cast<float>(GetParam().first), static_cast<float>(GetParam().second));
    }

    shell::Image draw_at(float seconds) {
        shell::begin_frame();
        shell::set_default_camera();
        shell::clear(shell::rgb(0xFF00FF));
        draw_background(window_.resources(), layout_, seconds);
        auto image = shell::read_frame();
        EXPECT_TRUE(image);
        shell::end_frame();
        return image ? *image : shell::Image{};
    }

    ScreenWindow window_;
    ScreenLayout layout_;
};

TEST_P(Background, PictureCoversTheWindowCroppedAroundItsFocus) {
    const auto picture = shell::decode_png(QLM_EMBEDDED(background_png));
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 1586);
    ASSERT_EQ(picture->height, 992);
    const shell::Image image = draw_at(0);
    const float w = layout_.width, h = layout_.height;
    // Window points away from the lit areas, the embers' path and the bottom fade.
    const float probes[][2] = {{0.02f, 0.02f}, {0.98f, 0.02f}, {0.02f, 0.4f}, {0.3f, 0.1f}, {0.6f, 0.05f},
                               {0.02f, 0.7f}, {0.1f, 0.6f}, {0.2f, 0.5f}, {0.9f, 0.15f}, {0.97f, 0.6f}};
    int compared = 0;
    for (auto [fx, fy] : probes) {
        const float px = std::floor(fx * w) + 0.5f, py = std::floor(fy * h) + 0.5f;
        const float u = layout_.crop_u + layout_.crop_width * px / w;
        const float v = layout_.crop_v + layout_.crop_height * py / h;
        const float picture_x = u * 1586, picture_y = v * 992;
        const bool lit = picture_x > 520 && picture_y < 540 &&
                         (std::hypot(picture_x - 762, picture_y - 268) < 330 || std::hypot(picture_x - 1227, picture_y - 176) < 300);
        if (lit) continue;
        SCOPED_TRACE(::testing::Message() << "window " << px << ", " << py << " = picture " << picture_x << ", " << picture_y);
        EXPECT_TRUE(near_colour(image.pixel(int(px), int(py)), picture_at(*picture, u, v), 10));
        ++compared;
    }
    EXPECT_GE(compared, 3);
    // Nothing of the clear colour shows anywhere along the edges.
    for (int x = 0; x < image.width; x += 7)
        for (int y : {0, image.height - 1}) ASSERT_FALSE(near_colour(image.pixel(x, y), shell::rgb(0xFF00FF), 60)) << x;
    for (int y = 0; y < image.height; y += 7)
        for (int x : {0, image.width - 1}) ASSERT_FALSE(near_colour(image.pixel(x, y), shell::rgb(0xFF00FF), 60)) << y;
}

TEST_P(Background, StarsStayOnTheirSpotsOfThePicture) {
    const float phases[] = {0, 3.6f, 7.2f, 10.8f, 14.4f};
    const float period = 2 * std::numbers::pi_v<float> / 1.54f;
    int seen = 0;
    for (int i = 0; i < 5; ++i) {
        const shell::Vec2 p = background_star_position(layout_, i);
        if (p.x < 8 || p.y < 8 || p.x > layout_.width - 8 || p.y > layout_.height - 8) continue;
        SCOPED_TRACE(::testing::Message() << "star " << i << " at " << p.x << ", " << p.y);
        // The moments at which this star is largest (sin = 1) and smallest (sin = -1).
        float largest = (std::numbers::pi_v<float> / 2 - phases[i]) / 1.54f;
        while (largest < 0) largest += period;
        const shell::Image big = draw_at(largest);
        const shell::Image small = draw_at(largest + period / 2);
        // Gold gathered in a small box around the anchor: a big star adds about 17 pixels of it.
        long gained = 0;
        for (int y = int(p.y) - 5; y <= int(p.y) + 5; ++y)
            for (int x = int(p.x) - 5; x <= int(p.x) + 5; ++x)
                gained += (big.pixel(x, y).r + big.pixel(x, y).g) - (small.pixel(x, y).r + small.pixel(x, y).g);
        EXPECT_GT(gained, 2500 * layout_.panel.s * layout_.panel.s);
        ++seen;
    }
    // A wide window shows a band below the high sky: its stars are off-screen.
    if (layout_.crop_v > 0.288f)
        EXPECT_EQ(seen, 0);
    else
        EXPECT_GE(seen, 2);
}

TEST_P(Background, StarAnchorsFollowTheCrop) {
    // Star 0 at (0.694, 0.075) of the picture, mapped by hand for this crop.
    const shell::Vec2 p = background_star_position(layout_, 0);
    EXPECT_NEAR(p.x, (0.694f - layout_.crop_u) / layout_.crop_width * layout_.width, 0.01f);
    EXPECT_NEAR(p.y, (0.075f - layout_.crop_v) / layout_.crop_height * layout_.height, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, Background,
                         ::testing::Values(std::pair{1000, 600}, std::pair{2000, 600}, std::pair{600, 1000}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST(BackgroundLights, LightTheSpotsThePaintingHasThemAt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
    // At the picture's own size the window shows it whole: window pixel = picture pixel.
    ScreenWindow window;
    ASSERT_TRUE(window.open(1586, 992)) << window.error();
    const ScreenLayout layout = compute_screen_layout(1586, 992);
    ASSERT_NEAR(layout.crop_width, 1, 1e-4);
    ASSERT_NEAR(layout.crop_height, 1, 1e-4);
    const auto picture = shell::decode_png(QLM_EMBEDDED(background_png));
    ASSERT_TRUE(picture);
    shell::begin_frame();
    shell::set_default_camera();
    draw_background(window.resources(), layout, 0);
    const auto image = shell::read_frame();
    shell::end_frame();
    ASSERT_TRUE(image);
    struct Light { const char* name; int x, y, min_gain, max_gain; };
    // Expected red gains at t = 0 from the shader's constants (honey red = 1.0).
    const Light lights[] = {
        {"sky below the lantern", 762, 340, 22, 45},       // 0.19 * pool(72 px) = 0.125
        {"beside candle 1", 1290, 725, 25, 60},           // 0.72 * (halo + flame) = 0.16
        {"above candle 2", 1373, 610, 15, 50},
        {"nowhere near a light", 100, 100, -4, 4},
    };
    for (const Light& l : lights) {
        SCOPED_TRACE(l.name);
        const int gain = int(image->pixel(l.x, l.y).r) - int(picture->pixel(l.x, l.y).r);
        EXPECT_GE(gain, l.min_gain);
        EXPECT_LE(gain, l.max_gain);
    }
    // The bottom row is 91 % of the way to the deep violet.
    for (int x : {100, 800, 1500}) {
        const shell::Color p = picture->pixel(x, 991);
        const shell::Color want = shell::color_from_floats(0.045f * 0.91f + 0.09f * p.r / 255.0f,
                                                           0.024f * 0.91f + 0.09f * p.g / 255.0f,
                                                           0.096f * 0.91f + 0.09f * p.b / 255.0f);
        EXPECT_TRUE(near_colour(image->pixel(x, 991), want, 4)) << x;
    }
}

TEST(BackgroundMaterial, BuildFailureNamesTheMaterialAndTheDriversText) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
    ScreenWindow window;
    ASSERT_TRUE(window.open(320, 200)) << window.error();
    const std::string broken = "#version 100\nprecision highp float;\nvoid main() { gl_FragColor = undefined_thing; }\n";
    auto material = load_background_material(background_vertex_source(), broken);
    ASSERT_FALSE(material);
    EXPECT_TRUE(material.error().starts_with("observatory lighting: ")) << material.error();
    EXPECT_GT(material.error().size(), std::string("observatory lighting: ").size());
    EXPECT_TRUE(load_background_material(background_vertex_source(), background_fragment_source()));
}

}  // namespace
}  // namespace qlm::screen::testing
