// Plain value helpers of the shell: colour conversion, picture access, input snapshot.
#include "shell/input.h"
#include "shell/types.h"

#include <algorithm>

namespace qlm::shell {

namespace {

std::uint8_t channel_byte(float v) {
    // NaN fails both comparisons and lands on 0 rather than in undefined behaviour.
    float scaled = v * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<std::uint8_t>(scaled);
}

}  // namespace

Color color_from_floats(float r, float g, float b, float a) {
    return {channel_byte(r), channel_byte(g), channel_byte(b), channel_byte(a)};
}

Color Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

bool FrameInput::pressed(Key key) const {
    switch (key) {
    case Key::Escape: return escape;
    case Key::Tab: return tab;
    case Key::Enter: return enter;
    case Key::Space: return space;
    case Key::Left: return left;
    case Key::Right: return right;
    case Key::N: return n;
    }
    return false;
}

void FrameInput::discard_presses() {
    escape = tab = enter = space = left = right = n = any_key = false;
    primary_pressed = false;
}

}  // namespace qlm::shell
