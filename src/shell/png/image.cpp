// PNG in and out through libpng's simplified API, which handles every colour type and
// bit depth and converts to 8-bit RGBA for us.
#include "shell/context.h"
#include "shell/image.h"

#include <png.h>

#include <fstream>
#include <system_error>

namespace qlm::shell {

namespace {

// Far above any picture of ours; keeps a hostile header from asking for gigabytes.
constexpr std::size_t MAX_PIXELS = std::size_t{1} << 26;
constexpr std::uintmax_t MAX_FILE_BYTES = std::uintmax_t{1} << 28;

const Message NOT_A_PNG = "The picture is not a valid PNG file.";

std::expected<void, Message> make_parent(const std::filesystem::path& path) {
    auto parent = path.parent_path();
    if (parent.empty()) return {};
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return std::unexpected(Message("Could not create the folder " + parent.string() + "."));
    return {};
}

}  // namespace

std::expected<Image, Message> decode_png(std::span<const unsigned char> bytes) {
    if (bytes.empty()) return std::unexpected(NOT_A_PNG);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::unexpected(NOT_A_PNG);
    image.format = PNG_FORMAT_RGBA;
    std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (image.width == 0 || image.height == 0 || pixels > MAX_PIXELS) {
        png_image_free(&image);
        return std::unexpected(NOT_A_PNG);
    }
    Image out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::unexpected(NOT_A_PNG);
    }
    return out;
}

std::expected<Image, Message> read_png_file(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::unexpected(Message("The picture file cannot be read."));
    auto size = std::filesystem::file_size(path, error);
    if (error || size > MAX_FILE_BYTES) return std::unexpected(Message("The picture file cannot be read."));
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return std::unexpected(Message("The picture file cannot be read."));
    return decode_png(bytes);
}

std::expected<void, Message> write_png_file(const std::filesystem::path& path, const Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return std::unexpected(Message("The picture's pixels do not match its size."));
    if (auto made = make_parent(path); !made) return made;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr))
        return std::unexpected(Message("Could not write the picture file " + path.string() + "."));
    return {};
}

std::expected<void, Message> write_png_bottom_up(const std::filesystem::path& path, int width, int height,
                                                 const std::uint8_t* rgb) {
    if (auto made = make_parent(path); !made) return made;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGB;
    // A negative stride tells libpng the rows are stored bottom row first, as GL reads them.
    png_int_32 stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(png));
    if (!png_image_write_to_file(&png, path.c_str(), 0, rgb, stride, nullptr))
        return std::unexpected(Message("Could not write the picture file " + path.string() + "."));
    return {};
}

}  // namespace qlm::shell
