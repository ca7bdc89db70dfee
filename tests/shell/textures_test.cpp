// Textured rectangles, PNG textures, off-screen targets and their multisample resolve.
#include "shell_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace qlm::shell::testing {
namespace {

constexpr Color RED = rgb(0xFF0000), GREEN = rgb(0x00FF00), BLUE = rgb(0x0000FF), WHITE = rgb(0xFFFFFF);

// 4 x 4 picture of 2 x 2 blocks: red, green on top; blue, white below.
Image quadrants() {
    Image image;
    image.width = 4;
    image.height = 4;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            Color c = y < 2 ? (x < 2 ? RED : GREEN) : (x < 2 ? BLUE : WHITE);
            image.rgba.insert(image.rgba.end(), {c.r, c.g, c.b, c.a});
        }
    return image;
}

std::filesystem::path temp_folder(const char* name) {
    auto folder = std::filesystem::temp_directory_path() / (std::string("qlm-shell-") + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    return folder;
}

TEST_F(ShellTest, TexturedRectangleKeepsOrientationFlipsAndTints) {
    auto texture = load_texture(quadrants());
    ASSERT_TRUE(texture) << texture.error();
    EXPECT_EQ(texture->width(), 4);
    draw_texture(*texture, {0, 0, 100, 100}, Flip::None, WHITE);
    draw_texture(*texture, {100, 0, 100, 100}, Flip::Vertical, WHITE);
    draw_texture(*texture, {200, 0, 100, 100}, Flip::None, rgb(0x808080));
    // Only the picture's right column, stretched.
    draw_texture(*texture, {2, 0, 2, 4}, {0, 120, 100, 100}, Flip::None, WHITE);
    Image image = frame();
    EXPECT_TRUE(near_colour(image.pixel(10, 10), RED));
    EXPECT_TRUE(near_colour(image.pixel(90, 10), GREEN));
    EXPECT_TRUE(near_colour(image.pixel(10, 90), BLUE));
    EXPECT_TRUE(near_colour(image.pixel(110, 10), BLUE));
    EXPECT_TRUE(near_colour(image.pixel(190, 90), GREEN));
    EXPECT_TRUE(near_colour(image.pixel(210, 10), rgb(0x800000), 2));
    EXPECT_TRUE(near_colour(image.pixel(290, 90), rgb(0x808080), 2));
    EXPECT_TRUE(near_colour(image.pixel(50, 130), GREEN));
    EXPECT_TRUE(near_colour(image.pixel(50, 210), WHITE));
}

TEST_F(ShellTest, PngTexturesRoundTripAndBadBytesFail) {
    auto folder = temp_folder("png");
    auto path = folder / "deeper" / "q.png";
    ASSERT_TRUE(write_png_file(path, quadrants()));
    std::vector<unsigned char> bytes;
    {
        std::ifstream in(path, std::ios::binary);  // closed before the folder goes: Windows keeps open files
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto texture = load_texture_png(bytes);
    ASSERT_TRUE(texture) << texture.error();
    draw_texture(*texture, {0, 0, 100, 100}, Flip::None, WHITE);
    EXPECT_TRUE(near_colour(frame().pixel(90, 90), WHITE));

    std::vector<unsigned char> truncated(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    std::vector<unsigned char> garbage = {'n', 'o', 't', ' ', 'p', 'n', 'g'};
    for (const auto& bad : {truncated, garbage, std::vector<unsigned char>{}}) {
        auto decoded = load_texture_png(bad);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error(), "The picture is not a valid PNG file.");
    }
    std::vector<unsigned char> short_pixels(15);
    EXPECT_FALSE(load_texture_rgba(2, 2, short_pixels));
    EXPECT_FALSE(load_texture_rgba(0, 0, {}));
    std::filesystem::remove_all(folder);
}

// Pixels of `image` in the w x h square at the origin that are neither colour.
int blended_pixels(const Image& image, int w, int h, Color a, Color b) {
    int count = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color c = image.pixel(x, y);
            if (!near_colour(c, a, 8) && !near_colour(c, b, 8)) ++count;
        }
    return count;
}

TEST_F(ShellTest, RenderTargetDrawsOffScreenAndResolvesMultisampling) {
    ASSERT_TRUE(multisample_resolve_supported());
    auto smooth = create_render_target(64, 64, 4);
    auto plain = create_render_target(64, 64, 1);
    ASSERT_TRUE(smooth) << smooth.error();
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(smooth->samples(), 4);
    EXPECT_EQ(plain->samples(), 1);

    for (RenderTarget* target : {&*smooth, &*plain}) {
        begin_target(*target);
        clear(rgb(0x000000));
        EXPECT_FLOAT_EQ(device_pixel_size(), 1.0f);  // the target's own pixels
        draw_triangle({0, 0}, {64, 0}, {0, 50}, WHITE);  // a slanted edge to smooth
        draw_rect({0, 60, 4, 4}, RED);                  // bottom-left corner marker
        end_target();
    }
    // The target's rows run bottom-up: flipped, it shows the way it was drawn.
    draw_texture(smooth->texture(), {0, 0, 64, 64}, Flip::Vertical, WHITE);
    draw_texture(plain->texture(), {100, 0, 64, 64}, Flip::Vertical, WHITE);
    Image image = frame();
    EXPECT_TRUE(near_colour(image.pixel(5, 5), WHITE));
    EXPECT_TRUE(near_colour(image.pixel(60, 40), rgb(0x000000)));
    EXPECT_TRUE(near_colour(image.pixel(1, 62), RED));
    EXPECT_TRUE(near_colour(image.pixel(101, 62), RED));
    // Partly covered pixels along the edge exist only where samples were resolved.
    Image right;
    right.width = 64, right.height = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            Color c = image.pixel(100 + x, y);
            right.rgba.insert(right.rgba.end(), {c.r, c.g, c.b, 255});
        }
    EXPECT_GT(blended_pixels(image, 64, 48, WHITE, rgb(0x000000)), 20);
    EXPECT_EQ(blended_pixels(right, 64, 48, WHITE, rgb(0x000000)), 0);
}

TEST_F(ShellTest, TargetClearedTransparentComposites) {
    auto target = create_render_target(32, 32, 4);
    ASSERT_TRUE(target);
    begin_target(*target);
    clear({0, 0, 0, 0});
    draw_rect({0, 0, 16, 32}, GREEN);
    end_target();
    draw_texture(target->texture(), {0, 0, 32, 32}, Flip::Vertical, WHITE);
    Image image = frame();
    EXPECT_TRUE(near_colour(image.pixel(4, 10), GREEN));
    EXPECT_TRUE(near_colour(image.pixel(28, 10), BACKGROUND));
}

TEST_F(ShellTest, TranslucentTargetPixelsCompositeOnce) {
    auto target = create_render_target(32, 32, 1);
    ASSERT_TRUE(target);
    begin_target(*target);
    clear({0, 0, 0, 0});
    draw_rect({0, 0, 16, 32}, rgb(0xFF0000, 128));
    draw_rect({16, 0, 16, 32}, GREEN);
    end_target();
    clear(WHITE);
    draw_texture(target->texture(), {0, 0, 32, 32}, Flip::Vertical, WHITE);
    // Half the tint's alpha fades the whole target, its translucent half included.
    draw_texture(target->texture(), {40, 0, 32, 32}, Flip::Vertical, rgb(0xFFFFFF, 128));
    Image image = frame();
    // Half-covering red over white: red stays full, the other channels go halfway.
    EXPECT_TRUE(near_colour(image.pixel(8, 10), rgb(0xFF7F7F), 3));
    EXPECT_TRUE(near_colour(image.pixel(24, 10), GREEN, 3));
    EXPECT_TRUE(near_colour(image.pixel(48, 10), rgb(0xFFBFBF), 3));
    EXPECT_TRUE(near_colour(image.pixel(64, 10), rgb(0x7FFF7F), 3));
}

TEST(TargetCopy, CopiesOverTheWindowAsTheFlippedTextureDraws) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
    WindowConfig config;
    config.title = "Shell Test Window";
    config.width = WIDTH;
    config.height = HEIGHT;
    config.samples = 1;
    ASSERT_TRUE(open_window(config));
    struct Closer {
        ~Closer() { close_window(); }
    } closer;  // after the targets: their GL objects go first
    const Vec2 pixels = drawable_size();
    auto target = create_render_target(int(pixels.x), int(pixels.y), 1);
    auto smaller = create_render_target(int(pixels.x) - 1, int(pixels.y), 1);
    ASSERT_TRUE(target && smaller);
    begin_frame();
    begin_target(*target);
    set_camera({{WIDTH / 2.0f, HEIGHT / 2.0f}, {2.0f / WIDTH, 2.0f / HEIGHT}, {0, 0}});
    clear(rgb(0x000000));
    draw_rect({0, 0, 40, 30}, RED);                       // top-left in window points
    draw_rect({WIDTH - 50, HEIGHT - 20, 50, 20}, GREEN);  // bottom-right
    draw_triangle({100, 40}, {220, 60}, {140, 200}, rgb(0x3366CC));
    EXPECT_FALSE(copy_target_to_window(*target)) << "drawing still goes into a target";
    end_target();

    clear(BACKGROUND);
    draw_texture(target->texture(), {0, 0, float(WIDTH), float(HEIGHT)}, Flip::Vertical, WHITE);
    auto drawn = read_frame();
    clear(BACKGROUND);
    EXPECT_FALSE(copy_target_to_window(*smaller));
    auto untouched = read_frame();
    EXPECT_TRUE(copy_target_to_window(*target));
    auto copied = read_frame();
    end_frame();
    ASSERT_TRUE(drawn && untouched && copied);
    EXPECT_TRUE(near_colour(copied->pixel(5, 5), RED));
    EXPECT_TRUE(near_colour(copied->pixel(copied->width - 5, copied->height - 5), GREEN));
    EXPECT_TRUE(near_colour(untouched->pixel(5, 5), BACKGROUND));
    int apart = 0;
    for (int y = 0; y < copied->height; ++y)
        for (int x = 0; x < copied->width; ++x) apart += !near_colour(copied->pixel(x, y), drawn->pixel(x, y), 0);
    EXPECT_EQ(apart, 0);
}

}  // namespace
}  // namespace qlm::shell::testing
