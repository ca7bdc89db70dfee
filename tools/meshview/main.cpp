// meshview [--out DIR] [--size WxH] [--yaw RAD] [SCENE...]: renders each named scene (all
// when none is named) to DIR/<scene>.png, DIR defaulting to target/meshview.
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

int usage() {
    std::fprintf(stderr, "usage: meshview [--out DIR] [--size WxH] [--yaw RADIANS] [SCENE...]\nscenes:");
    for (const auto& scene : meshview::scenes()) std::fprintf(stderr, " %.*s", int(scene.name.size()), scene.name.data());
    std::fprintf(stderr, "\n");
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
