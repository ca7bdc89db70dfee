// Writes a Windows icon file from square RGBA pictures (the launcher's icon_<size>.rgba),
// one 32-bit image per picture, for the resource compiler.
//   make_icon OUT.ico SIZE=FILE.rgba...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Picture {
    int size = 0;
    std::vector<unsigned char> rgba;
};

void put16(std::vector<unsigned char>& out, std::uint16_t value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void put32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

// The image as the icon format stores it: a bitmap header of twice the height (colour and
// mask), the colour rows bottom-up in BGRA, then an all-clear mask (alpha decides).
std::vector<unsigned char> icon_image(const Picture& picture) {
    const auto size = static_cast<std::uint32_t>(picture.size);
    const std::uint32_t mask_row = (size + 31) / 32 * 4;
    std::vector<unsigned char> out;
    put32(out, 40);
    put32(out, size);
    put32(out, size * 2);
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, size * size * 4 + mask_row * size);
    for (int i = 0; i < 4; ++i) put32(out, 0);
    for (std::uint32_t row = size; row-- > 0;) {
        for (std::uint32_t x = 0; x < size; ++x) {
            const unsigned char* p = &picture.rgba[(row * size + x) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    out.insert(out.end(), static_cast<std::size_t>(mask_row) * size, 0);
    return out;
}

bool read_picture(std::string_view argument, Picture& picture) {
    const auto equals = argument.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string size_text(argument.substr(0, equals));
    const std::string path(argument.substr(equals + 1));
    char* end = nullptr;
    const long size = std::strtol(size_text.c_str(), &end, 10);
    if (size_text.empty() || *end != '\0' || size < 1 || size > 256) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    picture.size = static_cast<int>(size);
    picture.rgba.assign(std::istreambuf_iterator<char>(in), {});
    return picture.rgba.size() == static_cast<std::size_t>(size * size * 4);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::puts("usage: make_icon OUT.ico SIZE=FILE.rgba...\n"
                  "Writes a Windows icon with one 32-bit image per square RGBA picture of SIZE pixels.");
        return 0;
    }
    if (argc < 3) {
        std::fputs("usage: make_icon OUT.ico SIZE=FILE.rgba...\n", stderr);
        return 2;
    }
    std::vector<Picture> pictures(static_cast<std::size_t>(argc - 2));
    for (int i = 2; i < argc; ++i) {
        if (!read_picture(argv[i], pictures[static_cast<std::size_t>(i - 2)])) {
            std::fprintf(stderr, "make_icon: %s is not SIZE=FILE of SIZE x SIZE RGBA pixels\n", argv[i]);
            return 1;
        }
    }
    std::vector<unsigned char> file;
    put16(file, 0);
    put16(file, 1);
    put16(file, static_cast<std::uint16_t>(pictures.size()));
    std::vector<std::vector<unsigned char>> images;
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(pictures.size());
    for (const auto& picture : pictures) {
        images.push_back(icon_image(picture));
        file.push_back(static_cast<unsigned char>(picture.size == 256 ? 0 : picture.size));
        file.push_back(static_cast<unsigned char>(picture.size == 256 ? 0 : picture.size));
        file.push_back(0);
        file.push_back(0);
        put16(file, 1);
        put16(file, 32);
        put32(file, static_cast<std::uint32_t>(images.back().size()));
        put32(file, offset);
        offset += static_cast<std::uint32_t>(images.back().size());
    }
    for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
