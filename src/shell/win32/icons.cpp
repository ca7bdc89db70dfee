// Window icons from RGBA pictures: 32-bit icons with their own alpha, the mask unused but
// required. The title bar shows the small one, the task switcher the big one; each is
// the picture nearest the size the desktop asks for at the window's DPI.
#include "native.h"

#include <cstring>

namespace qlm::shell {

namespace {

HICON make_icon(const IconImage& image) {
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = image.width;
    header.bV5Height = -image.height;  // rows top to bottom, as given
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour || !bits) return nullptr;
    auto* out = static_cast<unsigned char*>(bits);
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        out[i] = image.rgba[i + 2];
        out[i + 1] = image.rgba[i + 1];
        out[i + 2] = image.rgba[i];
        out[i + 3] = image.rgba[i + 3];
    }
    std::vector<unsigned char> zeros(static_cast<std::size_t>((image.width + 15) / 16 * 2) *
                                     static_cast<std::size_t>(image.height));
    HBITMAP mask = CreateBitmap(image.width, image.height, 1, 1, zeros.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask;
    info.hbmColor = colour;
    HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
    if (mask) DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

// The smallest picture at least `side` pixels wide, or the largest when none is.
std::size_t nearest(const std::vector<IconImage>& icons, int side) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < icons.size(); ++i) {
        bool fits = icons[i].width >= side, best_fits = icons[best].width >= side;
        if (fits && (!best_fits || icons[i].width < icons[best].width)) best = i;
        if (!fits && !best_fits && icons[i].width > icons[best].width) best = i;
    }
    return best;
}

}  // namespace

WindowIcons make_window_icons(const std::vector<IconImage>& icons, UINT dpi) {
    WindowIcons made;
    if (icons.empty()) return made;
    for (const auto& icon : icons) made.all.push_back(make_icon(icon));
    made.small_icon = made.all[nearest(icons, GetSystemMetricsForDpi(SM_CXSMICON, dpi))];
    made.big_icon = made.all[nearest(icons, GetSystemMetricsForDpi(SM_CXICON, dpi))];
    return made;
}

void destroy_window_icons(WindowIcons& icons) {
    for (HICON icon : icons.all)
        if (icon) DestroyIcon(icon);
    icons = {};
}

}  // namespace qlm::shell
