// PNG in and out through libpng's simplified API, which handles every colour type and
// bit depth and converts to 8-bit RGBA for us.
#include "shell/backend/png.h"
#include "shell/image.h"

#include <png.h>

namespace qlm::shell {

std::expected<Image, Message> decode_png(std::span<const unsigned char> bytes) {
    using backend::NOT_A_PNG;
    if (bytes.empty()) return std::unexpected(NOT_A_PNG);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::unexpected(NOT_A_PNG);
    image.format = PNG_FORMAT_RGBA;
    std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (image.width == 0 || image.height == 0 || pixels > backend::MAX_PNG_PIXELS) {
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

bool backend::write_png_rows(const std::filesystem::path& path, int width, int height, int channels,
                             const std::uint8_t* pixels, bool bottom_up) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // A negative stride tells libpng the rows are stored bottom row first, as GL reads them.
    png_int_32 stride = bottom_up ? -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(png)) : 0;
    return png_image_write_to_file(&png, path.c_str(), 0, pixels, stride, nullptr) != 0;
}

}  // namespace qlm::shell
