// meshview: pictures of single primitives and character parts, one PNG per named scene;
// print_usage below gives its command line.
#include "meshview/render_mesh.h"
#include "meshview/scenes.h"

#include "shell/window.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace qlm;

bool parse_size(std::string_view text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) return false;
    const auto w = text.substr(0, x), h = text.substr(x + 1);
    if (std::from_chars(w.data(), w.data() + w.size(), width).ptr != w.data() + w.size()) return false;
    if (std::from_chars(h.data(), h.data() + h.size(), height).ptr != h.data() + h.size()) return false;
    return width >= 16 && height >= 16 && width <= 4096 && height <= 4096;
}

void print_usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: meshview [--out DIR] [--size WxH] [--yaw RADIANS] [SCENE...]\n"
                 "Renders each named scene (all when none is named) to DIR/SCENE.png; DIR defaults to\n"
                 "target/meshview, WxH to 800x800 (each side 16 to 4096). Needs a display.\n"
                 "scenes:");
    for (const auto& scene : meshview::scenes()) std::fprintf(out, " %.*s", int(scene.name.size()), scene.name.data());
    std::fprintf(out, "\n");
}

int usage() {
    print_usage(stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out = "target/meshview";
    meshview::View base;
    std::optional<float> yaw;
    std::vector<const meshview::Scene*> chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            print_usage(stdout);
            return 0;
        }
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (arg == "--size" && i + 1 < argc) {
            if (!parse_size(argv[++i], base.width, base.height)) return usage();
        } else if (arg == "--yaw" && i + 1 < argc) {
            float value = 0;
            const std::string_view text = argv[++i];
            if (std::from_chars(text.data(), text.data() + text.size(), value).ptr != text.data() + text.size())
                return usage();
            yaw = value;
        } else {
            const meshview::Scene* found = nullptr;
            for (const auto& scene : meshview::scenes())
                if (scene.name == arg) found = &scene;
            if (!found) return usage();
            chosen.push_back(found);
        }
    }
    if (chosen.empty())
        for (const auto& scene : meshview::scenes()) chosen.push_back(&scene);

    int status = 0;
    for (const meshview::Scene* scene : chosen) {
        mesh::MeshBuilder builder;
        meshview::View view = base;
        scene->build(builder, view);
        if (yaw) view.yaw = *yaw;
        const auto path = out / (std::string(scene->name) + ".png");
        if (auto saved = meshview::render_mesh_png(builder.chunks, path, view); !saved) {
            std::fprintf(stderr, "meshview: %s: %s\n", path.c_str(), saved.error().c_str());
            status = 1;
            break;
        }
        std::printf("%s\n", path.c_str());
    }
    shell::close_window();
    return status;
}
