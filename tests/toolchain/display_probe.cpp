// Passes when a window can be made, which Wine does only on a real X display, and the
// screen has the given size. (Wine keeps the last screen size in its prefix, so the size
// alone proves nothing.)
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: qlm-display-probe WIDTH HEIGHT\n", stderr);
        return 2;
    }
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    if (width != std::atoi(argv[1]) || height != std::atoi(argv[2])) {
        std::fprintf(stderr, "the screen is %dx%d\n", width, height);
        return 1;
    }
    HWND window = CreateWindowExW(0, L"STATIC", L"probe", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "no window: error %lu\n", GetLastError());
        return 1;
    }
    DestroyWindow(window);
    return 0;
}
