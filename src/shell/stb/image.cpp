// PNG in through stb_image (every colour type and bit depth, to 8-bit RGBA) and out
// through stb_image_write, whose own deflate is slow and loose: zlib compresses instead.
#include "shell/backend/png.h"
#include "shell/image.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

// stb_image_write's hook for another deflate: a buffer from STBIW_MALLOC, its size in `out_length`.
unsigned char* zlib_compress(unsigned char* data, int length, int* out_length, int quality) {
    uLongf size = compressBound(static_cast<uLong>(length));
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (!out) return nullptr;
    if (compress2(out, &size, data, static_cast<uLong>(length), std::clamp(quality, 1, 9)) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *out_length = static_cast<int>(size);
    return out;
}

}  // namespace

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STBIW_ZLIB_COMPRESS zlib_compress
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace qlm::shell {

namespace {

void append_to_file(void* context, void* data, int size) {
    static_cast<std::ofstream*>(context)->write(static_cast<const char*>(data), size);
}

}  // namespace

std::expected<Image, Message> decode_png(std::span<const unsigned char> bytes) {
    using backend::NOT_A_PNG;
    if (bytes.empty() || bytes.size() > backend::MAX_PNG_FILE_BYTES) return std::unexpected(NOT_A_PNG);
    int width = 0, height = 0, channels = 0;
    int length = static_cast<int>(bytes.size());
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) return std::unexpected(NOT_A_PNG);
    std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (width <= 0 || height <= 0 || pixels > backend::MAX_PNG_PIXELS) return std::unexpected(NOT_A_PNG);
    stbi_uc* decoded = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4);
    if (!decoded) return std::unexpected(NOT_A_PNG);
    Image out;
    out.width = width;
    out.height = height;
    out.rgba.assign(decoded, decoded + pixels * 4);
    stbi_image_free(decoded);
    return out;
}

bool backend::write_png_rows(const std::filesystem::path& path, int width, int height, int channels,
                             const std::uint8_t* pixels, bool bottom_up) {
    // stb takes the first row to write and a negative stride for rows going up in memory.
    int stride = width * channels;
    const std::uint8_t* first_row = pixels;
    if (bottom_up) {
        first_row += static_cast<std::ptrdiff_t>(height - 1) * stride;
        stride = -stride;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    if (!stbi_write_png_to_func(append_to_file, &out, width, height, channels, first_row, stride)) return false;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace qlm::shell
