// The backdrop fills any window with the right part of the picture, its stars stay on
// their spots of the picture, and a material that does not build says so.
#include "stage.h"

#include "common/embed.h"
#include "screen/background.h"
#include "screen/palette.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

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

TEST_P(Background, LightBoxesDrawWhatTheWholeLitPictureDraws) {
    auto draw_with = [&](BackdropLighting lighting, float seconds) {
        shell::begin_frame();
        shell::set_default_camera();
        shell::clear(shell::rgb(0xFF00FF));
        draw_backdrop_picture(window_.resources(), layout_, seconds, lighting);
        auto image = shell::read_frame();
        EXPECT_TRUE(image);
        shell::end_frame();
        return image ? *image : shell::Image{};
    };
    // Moments with the lights bright, dim and the clouds swayed to either side.
    for (float t : {0.0f, 1.3f, 4.7f, 18.93f, 40.0f}) {
        SCOPED_TRACE(::testing::Message() << "t = " << t);
        const shell::Image whole = draw_with(BackdropLighting::whole_picture, t);
        const shell::Image boxes = draw_with(BackdropLighting::light_boxes, t);
        ASSERT_EQ(whole.width, boxes.width);
        ASSERT_EQ(whole.height, boxes.height);
        long beyond = 0, worst = 0;
        for (int y = 0; y < whole.height; ++y)
            for (int x = 0; x < whole.width; ++x) {
                const shell::Color a = whole.pixel(x, y), b = boxes.pixel(x, y);
                const int off = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
                worst = std::max<long>(worst, off);
                if (off > 10) ++beyond;  // 4 % of a channel
            }
        EXPECT_LE(beyond * 100, long(whole.width) * whole.height) << beyond << " pixels off by more than 4 %";
        EXPECT_LE(worst, 16);
    }
}

TEST_P(Background, LitAndPlainPartsTileTheWindow) {
    const BackdropSplit split = split_backdrop(layout_);
    ASSERT_FALSE(split.lit.empty());
    std::vector<shell::Rect> all = split.lit;
    all.insert(all.end(), split.plain.begin(), split.plain.end());
    double area = 0, lit = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const shell::Rect& a = all[i];
        EXPECT_GE(a.x, 0);
        EXPECT_GE(a.y, 0);
        EXPECT_LE(a.x + a.width, layout_.width);
        EXPECT_LE(a.y + a.height, layout_.height);
        area += double(a.width) * a.height;
        if (i < split.lit.size()) lit += double(a.width) * a.height;
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            const shell::Rect& b = all[j];
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << "tile " << i << " overlaps tile " << j;
        }
    }
    // Without overlaps, equal area means every pixel is drawn exactly once.
    EXPECT_NEAR(area, double(layout_.width) * layout_.height, 1e-3 * layout_.width * layout_.height);
    // The point of the split: most of the window is left to the plain picture.
    EXPECT_LT(lit, 0.6 * layout_.width * layout_.height);
}

TEST_P(Background, LitTilesShareARegionExactlyWhenTheyAreJoinedByTouch) {
    const BackdropSplit split = split_backdrop(layout_);
    const std::vector<std::vector<shell::Rect>> regions = lit_regions(split);
    ASSERT_FALSE(regions.empty());
    auto touch = [](const shell::Rect& a, const shell::Rect& b) {
        return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
    };
    std::size_t tiles = 0;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        tiles += regions[i].size();
        for (const shell::Rect& a : regions[i])
            EXPECT_EQ(std::ranges::count_if(split.lit, [&](const shell::Rect& t) {
                          return t.x == a.x && t.y == a.y && t.width == a.width && t.height == a.height;
                      }),
                      1);
        for (std::size_t j = i + 1; j < regions.size(); ++j)
            for (const shell::Rect& a : regions[i])
                for (const shell::Rect& b : regions[j]) EXPECT_FALSE(touch(a, b)) << "regions " << i << " and " << j;
        // Nor does a region hold tiles that no chain of touching tiles joins.
        std::vector<bool> reached(regions[i].size(), false);
        std::vector<std::size_t> next{0};
        reached[0] = true;
        while (!next.empty()) {
            const shell::Rect from = regions[i][next.back()];
            next.pop_back();
            for (std::size_t k = 0; k < regions[i].size(); ++k)
                if (!reached[k] && touch(from, regions[i][k])) {
                    reached[k] = true;
                    next.push_back(k);
                }
        }
        EXPECT_EQ(std::ranges::count(reached, false), 0) << "region " << i << " is not joined";
    }
    EXPECT_EQ(tiles, split.lit.size());
}

TEST_P(Background, KeptBackdropBringsOneRegionUpToDateAtATime) {
    auto frame = [&](auto draw) {
        shell::begin_frame();
        shell::set_default_camera();
        shell::clear(shell::rgb(0xFF00FF));
        draw();
        auto image = shell::read_frame();
        EXPECT_TRUE(image);
        shell::end_frame();
        return image ? *image : shell::Image{};
    };
    auto direct = [&](float t) {
        return frame([&] { draw_backdrop_picture(window_.resources(), layout_, t, BackdropLighting::light_boxes); });
    };
    KeptBackdrop kept;
    auto from_kept = [&](float t) {
        return frame([&] { EXPECT_TRUE(draw_kept_backdrop(kept, window_.resources(), layout_, t)); });
    };
    auto inside = [](const std::vector<shell::Rect>& tiles, int x, int y) {
        return std::ranges::any_of(tiles, [&](const shell::Rect& r) {
            return x + 0.5f > r.x && x + 0.5f < r.x + r.width && y + 0.5f > r.y && y + 0.5f < r.y + r.height;
        });
    };
    // Pixels of `got` more than a level away from `at_t1` inside `newer`, from `at_t0` elsewhere.
    auto off = [](const shell::Image& got, const shell::Image& at_t0, const shell::Image& at_t1, auto newer) {
        long n = 0;
        for (int y = 0; y < got.height; ++y)
            for (int x = 0; x < got.width; ++x) {
                const shell::Color p = got.pixel(x, y), q = newer(x, y) ? at_t1.pixel(x, y) : at_t0.pixel(x, y);
                n += std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) > 1;
            }
        return n;
    };
    const float t0 = 4.7f, t1 = 6.1f;
    const shell::Image at_t0 = direct(t0), at_t1 = direct(t1);
    shell::Image last = from_kept(t0);
    EXPECT_EQ(off(last, at_t0, at_t1, [](int, int) { return false; }), 0) << "the first frame is the whole picture";
    ASSERT_GE(kept.regions.size(), 2u);
    // Each frame at t1 brings one more region to t1 and leaves the others at t0.
    std::vector<shell::Rect> done;
    for (std::size_t region = 0; region < kept.regions.size(); ++region) {
        SCOPED_TRACE(::testing::Message() << "region " << region);
        const shell::Image now = from_kept(t1);
        done.insert(done.end(), kept.regions[region].begin(), kept.regions[region].end());
        // The target's rows run the other way, so a lake highlight may round apart here and there.
        EXPECT_LE(off(now, at_t0, at_t1, [&](int x, int y) { return inside(done, x, y); }), now.width * now.height / 10000);
        // The region did change, so the frame above shows which one was drawn.
        EXPECT_GT(off(now, last, last, [](int, int) { return false; }), 100);
        last = now;
    }
    // Every region is younger than the interval: the next frame draws none of them.
    const shell::Image soon = from_kept(t1 + AMBIENT_INTERVAL / 2);
    EXPECT_EQ(off(soon, last, last, [](int, int) { return false; }), 0);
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

// The lighting worked out on the CPU for picture pixel p (window pixel = picture pixel).
struct Rgb {
    float r, g, b;
};
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb mix(Rgb a, Rgb b, float k) { return a * (1 - k) + b * k; }
float smooth(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
float pool(float dx, float dy, float rx, float ry) { return std::exp(-((dx / rx) * (dx / rx) + (dy / ry) * (dy / ry))); }
float band(float x, float a, float b, float f) { return smooth(a, a + f, x) * (1 - smooth(b - f, b, x)); }
float candle(float x, float y, float wx, float wy, float t) {
    const float flicker = 0.72f + 0.14f * std::sin(5.3f * t + std::sin(t)) + 0.08f * std::sin(13.7f * t) + 0.06f * std::sin(8.4f * t);
    return flicker * (0.49f * pool(x - wx, y - wy, 17, 32) + 0.23f * pool(x - wx, y - wy, 72, 72) +
                      0.21f * pool(x - wx, y - wy - 138, 72, 16));
}
Rgb picture_rgb(const shell::Image& picture, float u, float v) {
    const shell::Color c = picture_at(picture, u, v);
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
}

Rgb lit_picture(const shell::Image& picture, int px, int py, float t) {
    const float x = px + 0.5f, y = py + 0.5f, u = x / 1586, v = y / 992;
    Rgb paint = picture_rgb(picture, u, v);
    const Rgb honey{1.0f, 0.57f, 0.13f};
    if (x > 796 && x < 1100 && y > 320 && y < 445) {
        const float mask = band(x, 796, 1100, 55) * band(y, 320, 445, 19);
        paint = mix(paint, picture_rgb(picture, u - 20 * std::sin(0.083f * t) / 1586, v), mask);
    }
    if (x > 520 && y < 540) {
        const float lantern = 0.19f + 0.055f * std::sin(2.4f * t) + 0.034f * std::sin(6.7f * t + std::sin(2.1f * t));
        paint = paint + honey * (lantern * pool(x - 762, y - 268, 112, 112));
        paint = paint + Rgb{0.1f, 0.08f, 0.04f} * ((0.8f + 0.2f * std::sin(t)) * pool(x - 1227, y - 176, 114, 114));
    }
    if (x > 1100 && y > 560) {
        paint = paint + honey * candle(x, y, 1319, 725, t) + honey * candle(x, y, 1373, 684, t + 3.7f);
        paint = paint + Rgb{0.04f, 0.21f, 0.23f} * ((0.8f + 0.2f * std::sin(1.67f * t)) * pool(x - 1518, y - 801, 48, 48));
    }
    if (x > 1130 && x < 1260 && y > 509 && y < 655) {
        const float drop = y - 509;
        const float across = x - (1200 + 11 * std::exp(-0.094f * drop) - 0.086f * drop);
        const float curtain = band(across, -13, 14, 5) * band(drop, 0, 115, 8);
        const float travel = std::sqrt(drop + 4) - 2.1f * t;
        const float foam = std::sin(4.5f * travel + 0.52f * across) + std::sin(2.1f * travel - 0.61f * across);
        const float spray = pool(x - 1189, y - 619, 23, 7);
        paint = paint + Rgb{0.86f, 0.98f, 1.0f} *
                            (curtain * (0.042f * foam + 0.02f) + spray * (0.06f + 0.04f * std::sin(0.27f * across + 2.8f * t)));
    }
    if (y > 605 && y < 705 && x > 816 && x < 1290) {
        const float far_bank = 606 + 21 * smooth(882, 1140, x);
        const float shore = 704 - 51 * smooth(1100, 1220, x);
        const float lake = band(y, far_bank, shore, 6) * band(x, 822, 1244, 56);
        const float wave = std::sin(0.74f * y + 0.045f * x - t) + std::sin(1.16f * y - 0.067f * x + 1.5f * t) +
                           std::sin(0.117f * x + 0.28f * y + 0.7f * t);
        paint = paint + Rgb{0.76f, 0.88f, 1.0f} * (lake * (0.016f * wave + 0.14f * smooth(1.83f, 3.0f, wave)));
    }
    return mix(paint, {0.045f, 0.024f, 0.096f}, 0.91f * smooth(0.76f, 1.0f, v));
}

shell::Color to_bytes(Rgb c) { return shell::color_from_floats(c.r, c.g, c.b); }

class PictureSizedWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
        // At the picture's own size the window shows it whole: window pixel = picture pixel.
        ASSERT_TRUE(window_.open(1586, 992)) << window_.error();
        layout_ = compute_screen_layout(1586, 992);
        auto picture = shell::decode_png(QLM_EMBEDDED(background_png));
        ASSERT_TRUE(picture);
        picture_ = std::move(*picture);
    }
    shell::Image draw_at(float seconds) {
        shell::begin_frame();
        shell::set_default_camera();
        draw_background(window_.resources(), layout_, seconds);
        auto image = shell::read_frame();
        EXPECT_TRUE(image);
        shell::end_frame();
        return image ? *image : shell::Image{};
    }
    // Near an ember or a star at time t (the glow reaches 4 s, a star's arm 4.7 s).
    bool covered_by_sparks(int x, int y, float t) const {
        const float s = layout_.panel.s;
        for (int k = 0; k < 5; ++k) {
            const shell::Vec2 star = background_star_position(layout_, k);
            if (std::abs(star.x - x) < 6 * s && std::abs(star.y - y) < 6 * s) return true;
        }
        for (const Ember& e : embers(t))
            if (std::hypot(e.x - x, e.y - y) < 5 * s) return true;
        return false;
    }

    struct Ember {
        float x, y, o;
    };
    std::vector<Ember> embers(float t) const {
        const float w = layout_.width, h = layout_.height, s = layout_.panel.s;
        std::vector<Ember> all;
        for (int i = 0; i < 30; ++i) {
            const float life = 0.618f * i + (0.041f + 0.014f * std::cos(float(i))) * t;
            const float f = life - std::floor(life);
            const float x = (0.405f + 0.57f * (0.379f * i - std::floor(0.379f * i))) * w + 9 * s * std::sin(i + 0.72f * t);
            const float y = (0.91f - f * (0.27f + 0.19f * std::sin(float(i)))) * h;
            all.push_back({x, y, (0.67f + 0.33f * std::cos(i + 1.4f * t)) * std::sin(std::numbers::pi_v<float> * f)});
        }
        return all;
    }

    ScreenWindow window_;
    ScreenLayout layout_;
    shell::Image picture_;
};

TEST_F(PictureSizedWindow, EveryLightFollowsItsFormula) {
    struct Area {
        const char* what;
        int x0, y0, x1, y1;  // picture pixels, every second one compared
        float t;
    };
    // Each effect over its whole gate, at moments that set its phases apart.
    const Area areas[] = {
        {.what = "clouds swayed right", .x0 = 796, .y0 = 320, .x1 = 1100, .y1 = 445, .t = 18.93f},
        {.what = "clouds on their way back", .x0 = 796, .y0 = 320, .x1 = 1100, .y1 = 445, .t = 40.0f},
        {.what = "lantern and high window", .x0 = 520, .y0 = 0, .x1 = 1586, .y1 = 540, .t = 1.3f},
        {.what = "high window dimmed", .x0 = 1100, .y0 = 60, .x1 = 1350, .y1 = 300, .t = 4.7f},
        {.what = "candles and the teal pool", .x0 = 1100, .y0 = 560, .x1 = 1586, .y1 = 992, .t = 0.0f},
        {.what = "candles and the teal pool later", .x0 = 1100, .y0 = 560, .x1 = 1586, .y1 = 992, .t = 2.3f},
        {.what = "rivulets", .x0 = 1130, .y0 = 509, .x1 = 1260, .y1 = 655, .t = 0.0f},
        {.what = "rivulets later", .x0 = 1130, .y0 = 509, .x1 = 1260, .y1 = 655, .t = 0.37f},
        {.what = "lake", .x0 = 816, .y0 = 605, .x1 = 1290, .y1 = 705, .t = 0.0f},
        {.what = "lake later", .x0 = 816, .y0 = 605, .x1 = 1290, .y1 = 705, .t = 2.5f},
        {.what = "bottom fade", .x0 = 0, .y0 = 740, .x1 = 700, .y1 = 992, .t = 0.0f},
    };
    for (const Area& area : areas) {
        SCOPED_TRACE(::testing::Message() << area.what << " at t = " << area.t);
        const shell::Image image = draw_at(area.t);
        int compared = 0;
        for (int y = area.y0 + 1; y < area.y1 - 1; y += 2)
            for (int x = area.x0 + 1; x < area.x1 - 1; x += 2) {
                // The embers and stars are drawn over the picture; their tests are below.
                if (covered_by_sparks(x, y, area.t)) continue;
                ASSERT_TRUE(near_colour(image.pixel(x, y), to_bytes(lit_picture(picture_, x, y, area.t)), 3)) << x << ", " << y;
                ++compared;
            }
        EXPECT_GT(compared, 1000);
    }
}

TEST_F(PictureSizedWindow, EmbersRiseOnTheirPathsWithTheirRadiiAndAlpha) {
    const float t = 7.0f, s = layout_.panel.s;
    const shell::Image image = draw_at(t);
    const std::vector<Ember> all = embers(t);
    ASSERT_EQ(all.size(), 30u);
    // Colours and alphas as the bytes they are drawn with.
    auto byte_alpha = [](float a) { return std::floor(a * 255) / 255; };
    const Rgb glow{1.0f, 153 / 255.0f, 40 / 255.0f}, core{1.0f, 232 / 255.0f, 150 / 255.0f};
    int checked = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Ember& e = all[i];
        bool alone = e.o > 0.3f;
        for (std::size_t j = 0; j < all.size(); ++j)
            alone = alone && (j == i || std::hypot(all[j].x - e.x, all[j].y - e.y) > 12 * s);
        for (int k = 0; k < 5; ++k) {
            const shell::Vec2 star = background_star_position(layout_, k);
            alone = alone && std::hypot(star.x - e.x, star.y - e.y) > 12 * s;
        }
        if (!alone) continue;
        SCOPED_TRACE(::testing::Message() << "ember " << i << " at " << e.x << ", " << e.y << " alpha " << e.o);
        // Over a box round the ember, the light it adds: the glow disc of radius 4 s at
        // alpha 0.13 o, the core of radius 1.4 s at alpha o on top, sampled 8 x 8 per pixel.
        const int half = static_cast<int>(std::ceil(5 * s));
        double drawn = 0, wanted = 0;
        for (int y = int(e.y) - half; y <= int(e.y) + half; ++y)
            for (int x = int(e.x) - half; x <= int(e.x) + half; ++x) {
                const Rgb below = lit_picture(picture_, x, y, t);
                float in_glow = 0, in_core = 0;
                for (int sy = 0; sy < 8; ++sy)
                    for (int sx = 0; sx < 8; ++sx) {
                        const float d = std::hypot(x + (sx + 0.5f) / 8 - e.x, y + (sy + 0.5f) / 8 - e.y);
                        in_glow += d < 4 * s;
                        in_core += d < 1.4f * s;
                    }
                const Rgb lit = mix(mix(below, glow, byte_alpha(0.13f * e.o) * in_glow / 64), core, byte_alpha(e.o) * in_core / 64);
                const shell::Color p = image.pixel(x, y);
                drawn += (p.r + p.g + p.b) / 255.0 - (below.r + below.g + below.b);
                wanted += (lit.r + lit.g + lit.b) - (below.r + below.g + below.b);
            }
        // Circles this small are drawn as 8- and 12-sided polygons, up to a tenth smaller.
        EXPECT_GT(drawn, 0.84 * wanted);
        EXPECT_LT(drawn, 1.02 * wanted);
        // The core is solid at the centre.
        const int cx = int(std::floor(e.x)), cy = int(std::floor(e.y));
        const Rgb centre = mix(mix(lit_picture(picture_, cx, cy, t), glow, byte_alpha(0.13f * e.o)), core, byte_alpha(e.o));
        EXPECT_TRUE(near_colour(image.pixel(cx, cy), to_bytes(centre), 4));
        ++checked;
    }
    EXPECT_GE(checked, 8);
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
