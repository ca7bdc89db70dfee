// qlm-charactersheet: renders contact sheets of the preview figure so a person can check
// every hair style under every headwear, every outfit, every wand, a turn through several
// facings and the faces up close. USAGE below gives its command line.
#include "appearance/appearance.h"
#include "model/character/motion.h"
#include "screen/character_render.h"
#include "shell/draw.h"
#include "shell/window.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* USAGE =
    "usage: qlm-charactersheet [FOLDER [turning|detail [APPEARANCE]]]\n"
    "Renders contact sheets of the character into FOLDER (default target); needs a display.\n"
    "  (none)    charactersheet-hair.png, -outfits.png and -faces.png: every variant\n"
    "  turning   charactersheet-turning.png: leaning into a fast turn either way\n"
    "  detail    charactersheet-detail.png: one look, large, from four sides\n"
    "APPEARANCE is an appearance line's nine numbers, e.g. 3,2,1,0,4,2,1,3,2.\n";

// The exit status when the command line asks for help or is not USAGE; none to go on.
std::optional<int> argument_exit(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
    }
    bool fits = argc <= 4;
    for (int i = 1; fits && i < argc; ++i) fits = !std::string_view(argv[i]).starts_with("-");
    if (fits && argc > 2) fits = std::string_view(argv[2]) == "turning" || std::string_view(argv[2]) == "detail";
    if (fits) return std::nullopt;
    std::fprintf(stderr, "qlm-charactersheet: unexpected arguments\n%s", USAGE);
    return 2;
}

using qlm::appearance::Appearance;

struct Cell {
    Appearance appearance;
    float facing = -0.24f;
    bool close_up = false;
    float time = 0.8f;
    float turn = 0;  // the turn signal, as mid-way through a drag
};

// Draws `cells` in a grid of `columns`, each `size` pixels square, and saves the frame.
bool render_sheet(const std::vector<Cell>& cells, int columns, int size, const std::filesystem::path& path) {
    int rows = static_cast<int>((cells.size() + columns - 1) / columns);
    qlm::shell::WindowConfig config;
    config.title = "Quellmoor character sheet";
    config.width = columns * size;
    config.height = rows * size;
    config.resizable = false;
    if (auto opened = qlm::shell::open_window(config); !opened) {
        std::fprintf(stderr, "charactersheet: %s\n", opened.error().c_str());
        return false;
    }
    qlm::screen::PreviewTarget target;
    qlm::shell::begin_frame();
    qlm::shell::set_default_camera();
    qlm::shell::clear(qlm::shell::rgb(0x2A2038));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        qlm::model::MotionState motion;
        qlm::model::update_motion(motion, {.facing = cell.facing}, {0, 0, 0}, 1.0f / 60);
        motion.turn = cell.turn;
        const qlm::shell::RenderTarget* rendered =
            qlm::screen::render_character_preview(
                target, cell.appearance, motion,
                cell.close_up ? qlm::screen::Framing::close_up : qlm::screen::Framing::full_figure, cell.time);
        if (!rendered) {
            std::fprintf(stderr, "charactersheet: could not create the preview target\n");
            return false;
        }
        qlm::shell::set_default_camera();
        float x = static_cast<float>((i % columns) * size), y = static_cast<float>((i / columns) * size);
        qlm::shell::draw_rect({x + 2, y + 2, size - 4.0f, size - 4.0f}, qlm::shell::rgb(0x4A3A5E));
        qlm::shell::draw_texture(rendered->texture(), {x, y, float(size), float(size)}, qlm::shell::Flip::Vertical,
                                 qlm::shell::rgb(0xFFFFFF));
    }
    auto saved = qlm::shell::capture_frame(path);
    qlm::shell::end_frame();
    target.reset();
    qlm::shell::close_window();
    if (!saved) {
        std::fprintf(stderr, "charactersheet: %s\n", saved.error().c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto status = argument_exit(argc, argv)) return *status;
    std::filesystem::path folder = argc > 1 ? argv[1] : "target";
    Appearance base;

    std::vector<Cell> hair;
    for (std::uint64_t headwear = 0; headwear < 5; ++headwear)
        for (std::uint64_t style = 0; style < 6; ++style) {
            Cell cell;
            cell.appearance = base;
            cell.appearance.hair_style = style;
            cell.appearance.headwear = headwear;
            cell.appearance.hair_colour = (style + headwear) % 8;
            cell.appearance.headwear_colour = headwear * 2 % 8;
            hair.push_back(cell);
        }

    std::vector<Cell> outfits;
    for (std::uint64_t outfit = 0; outfit < 4; ++outfit) {
        Cell cell;
        cell.appearance = base;
        cell.appearance.outfit = outfit;
        cell.appearance.robe_colour = outfit * 2 + 1;
        outfits.push_back(cell);
    }
    for (std::uint64_t wand = 0; wand < 5; ++wand) {
        Cell cell;
        cell.appearance = base;
        cell.appearance.wand = wand;
        cell.appearance.glow_colour = wand + 2;
        cell.facing = 0.5f;
        outfits.push_back(cell);
    }
    for (float facing : {0.0f, 0.8f, 1.57f, 2.4f, 3.14f, 3.9f, 4.71f}) {
        Cell cell;
        cell.appearance = {3, 1, 2, 1, 2, 0, 2, 0, 1};
        cell.facing = facing;
        outfits.push_back(cell);
    }

    std::vector<Cell> faces;
    for (std::uint64_t skin = 0; skin < 8; ++skin) {
        Cell cell;
        cell.appearance = base;
        cell.appearance.skin = skin;
        cell.appearance.glow_colour = skin;
        cell.appearance.hair_style = skin % 6;
        cell.appearance.headwear = 4;
        cell.close_up = true;
        cell.time = 0.3f + 1.3f * skin;
        faces.push_back(cell);
    }

    if (argc > 2 && std::string(argv[2]) == "turning") {
        // The upper body leaning into a fast turn either way, from the front and the back.
        std::vector<Cell> turning;
        Appearance look = argc > 3 ? qlm::appearance::parse_appearance(argv[3]) : base;
        for (float facing : {-0.24f, 2.9f})
            for (float turn : {1.0f, -1.0f}) {
                Cell cell;
                cell.appearance = look;
                cell.facing = facing;
                cell.turn = turn;
                turning.push_back(cell);
            }
        return render_sheet(turning, 2, 784, folder / "charactersheet-turning.png") ? 0 : 1;
    }
    if (argc > 2 && std::string(argv[2]) == "detail") {
        // Large single figures for a close look at one look from four sides.
        std::vector<Cell> detail;
        Appearance look = base;
        if (argc > 3) look = qlm::appearance::parse_appearance(argv[3]);
        for (float facing : {-0.24f, 1.57f, 3.14f, 4.2f}) {
            Cell cell;
            cell.appearance = look;
            cell.facing = facing;
            detail.push_back(cell);
        }
        return render_sheet(detail, 2, 784, folder / "charactersheet-detail.png") ? 0 : 1;
    }

    bool ok = render_sheet(hair, 6, 256, folder / "charactersheet-hair.png") &&
              render_sheet(outfits, 8, 256, folder / "charactersheet-outfits.png") &&
              render_sheet(faces, 4, 320, folder / "charactersheet-faces.png");
    return ok ? 0 : 1;
}
