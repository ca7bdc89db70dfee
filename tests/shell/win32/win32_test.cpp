// What the Windows desktop sees of the window: its icons and title, raising by title,
// and a window that grows after it was made.
#include "shell/shell_fixture.h"

#include <windows.h>

#include <string>
#include <vector>

namespace qlm::shell::testing {
namespace {

// A square picture of one colour.
std::vector<unsigned char> solid(int side, Color c) {
    std::vector<unsigned char> rgba;
    for (int i = 0; i < side * side; ++i) rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    return rgba;
}

// The size of an icon and the colour of its middle pixel, as the desktop would draw it.
struct IconSeen {
    int side = 0;
    Color middle;
};

IconSeen look_at(HICON icon) {
    IconSeen seen;
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return seen;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    seen.side = bitmap.bmWidth;
    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof request.bmiHeader;
    request.bmiHeader.biWidth = bitmap.bmWidth;
    request.bmiHeader.biHeight = -bitmap.bmHeight;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    std::vector<unsigned char> bgra(static_cast<std::size_t>(bitmap.bmWidth) * bitmap.bmHeight * 4);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, info.hbmColor, 0, bitmap.bmHeight, bgra.data(), &request, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    auto at = (static_cast<std::size_t>(bitmap.bmHeight / 2) * bitmap.bmWidth + bitmap.bmWidth / 2) * 4;
    seen.middle = {bgra[at + 2], bgra[at + 1], bgra[at], bgra[at + 3]};
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return seen;
}

TEST(ShellWindow, TitleBarAndTaskSwitcherGetTheirIconSizes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
    const Color small_colour = rgb(0xFF0000), middle_colour = rgb(0x00FF00), large_colour = rgb(0x0000FF);
    auto small = solid(16, small_colour), middle = solid(32, middle_colour), large = solid(64, large_colour);
    WindowConfig config;
    config.title = "Shell Icon Test \u00e9";  // the title goes through UTF-16
    config.width = 200;
    config.height = 100;
    config.icons = {{64, 64, large}, {16, 16, small}, {32, 32, middle}};
    ASSERT_TRUE(open_window(config));
    HWND window = FindWindowW(nullptr, L"Shell Icon Test \u00e9");
    ASSERT_NE(window, nullptr);
    IconSeen title_bar = look_at(reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0)));
    IconSeen switcher = look_at(reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0)));
    close_window();
    // At 96 DPI the desktop asks for 16 and 32 pixels.
    EXPECT_EQ(title_bar.side, 16);
    EXPECT_TRUE(near_colour(title_bar.middle, small_colour, 0));
    EXPECT_EQ(title_bar.middle.a, 255);
    EXPECT_EQ(switcher.side, 32);
    EXPECT_TRUE(near_colour(switcher.middle, middle_colour, 0));
    EXPECT_EQ(FindWindowW(nullptr, L"Shell Icon Test \u00e9"), nullptr);  // gone with close_window
}

class RaiseTest : public ShellTest {
protected:
    std::string window_title() const override { return "Shell Raise Test " + std::to_string(GetCurrentProcessId()); }
};

TEST_F(RaiseTest, RestoresOnlyMinimisedWindowsAndReportsMissingOnes) {
    std::wstring other_title = L"Another Program " + std::to_wstring(GetCurrentProcessId());
    HWND other = CreateWindowExW(0, L"STATIC", other_title.c_str(), WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    std::string other_utf8(other_title.begin(), other_title.end());

    ShowWindow(other, SW_SHOWMINIMIZED);
    ASSERT_TRUE(IsIconic(other));
    EXPECT_TRUE(raise_window(other_utf8));
    EXPECT_FALSE(IsIconic(other));
    EXPECT_TRUE(IsWindowVisible(other));
    EXPECT_EQ(GetForegroundWindow(), other);

    ShowWindow(other, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(IsZoomed(other));
    EXPECT_TRUE(raise_window(window_title()));  // our own window, by its title
    EXPECT_TRUE(raise_window(other_utf8));
    EXPECT_TRUE(IsZoomed(other));  // restoring would have shrunk it

    EXPECT_FALSE(raise_window("No Such Window " + std::to_string(GetCurrentProcessId())));
    DestroyWindow(other);
}

// The launcher's window can be resized: drawing must fill the new size, not the first one.
TEST_F(ShellTest, DrawingFillsAWindowThatGrew) {
    HWND window = FindWindowW(nullptr, L"Shell Test Window");
    ASSERT_NE(window, nullptr);
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    int frame_width = (outer.right - outer.left) - client.right, frame_height = (outer.bottom - outer.top) - client.bottom;
    SetWindowPos(window, nullptr, 0, 0, WIDTH + 80 + frame_width, HEIGHT + 60 + frame_height,
                 SWP_NOMOVE | SWP_NOZORDER);
    // The X server behind Wine applies the new size on its own time: wait a few frames for it.
    for (int i = 0; i < 120; ++i) {
        end_frame();
        begin_frame();
        if (window_size().x == WIDTH + 80 && window_size().y == HEIGHT + 60) break;
    }
    EXPECT_FLOAT_EQ(window_size().x, WIDTH + 80);
    EXPECT_FLOAT_EQ(window_size().y, HEIGHT + 60);
    clear(rgb(0x336699));
    Image image = frame();
    ASSERT_EQ(image.width, WIDTH + 80);
    ASSERT_EQ(image.height, HEIGHT + 60);
    EXPECT_TRUE(near_colour(image.pixel(2, 2), rgb(0x336699)));
    EXPECT_TRUE(near_colour(image.pixel(WIDTH + 78, HEIGHT + 58), rgb(0x336699)));
}

}  // namespace
}  // namespace qlm::shell::testing
