// qlm-art [assets folder] [serif font]: paints the launcher's artwork into the folder.
// The output is committed; run this again only to change the pictures.
#include "scenes.h"

#include <cstdio>
#include <fstream>
#include <string_view>

namespace {

constexpr const char* USAGE =
    "usage: qlm-art [FOLDER] [FONT]\n"
    "Paints the launcher's background, logo and icons into FOLDER (default assets) with the\n"
    "serif FONT (default /usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf).\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (arg.starts_with("-") || i > 2) {
            std::fprintf(stderr, "qlm-art: unexpected argument %s\n%s", argv[i], USAGE);
            return 2;
        }
    }
    std::string folder = argc > 1 ? argv[1] : "assets";
    std::string font = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";

    art::Canvas background(1586, 992);
    background.paint(3, art::shade_background);
    if (!background.save_png(folder + "/background.png", false)) {
        std::fprintf(stderr, "qlm-art: cannot write %s/background.png\n", folder.c_str());
        return 1;
    }

    auto logo = art::paint_logo(font);
    if (!logo || !logo->save_png(folder + "/logo.png", true)) {
        std::fprintf(stderr, "qlm-art: cannot make the logo with %s\n", font.c_str());
        return 1;
    }

    auto icon = art::paint_icon(font);
    if (!icon) {
        std::fprintf(stderr, "qlm-art: cannot make the icon with %s\n", font.c_str());
        return 1;
    }
    for (int size : {16, 32, 64}) {
        art::Canvas small = icon->downsample(size, size);
        std::string base = folder + "/icon_" + std::to_string(size);
        if (!small.save_png(base + ".png", true)) return 1;
        // The window takes raw RGBA rows; keep them beside the PNG so it needs no decoder.
        std::ofstream raw(base + ".rgba", std::ios::binary);
        for (float v : small.pixels) raw.put(static_cast<char>(static_cast<unsigned char>(art::clamp01(v) * 255 + 0.5f)));
        if (!raw) return 1;
    }
    return 0;
}
