// PNG in through stb_image (every colour type and bit depth, to 8-bit RGBA) and out
// through stb_image_write, whose own deflate is slow and loose: zlib compresses instead.
#include "shell/context.h"
#include "shell/image.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <system_error>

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

// Far above any picture of ours; keeps a hostile header from asking for gigabytes.
constexpr std::size_t MAX_PIXELS = std::size_t{1} << 26;
constexpr std::uintmax_t MAX_FILE_BYTES = std::uintmax_t{1} << 28;

const Message NOT_A_PNG = "The picture is not a valid PNG file.";

// A path in a message, as UTF-8 whatever the system's code page.
std::string utf8(const std::filesystem::path& path) {
    auto text = path.u8string();
    return {text.begin(), text.end()};
}

std::expected<void, Message> make_parent(const std::filesystem::path& path) {
    auto parent = path.parent_path();
    if (parent.empty()) return {};
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return std::unexpected(Message("Could not create the folder " + utf8(parent) + "."));
    return {};
}

void append_to_file(void* context, void* data, int size) {
    static_cast<std::ofstream*>(context)->write(static_cast<const char*>(data), size);
}

// Writes rows of `channels` bytes a pixel, `stride` bytes apart (negative: bottom row first).
std::expected<void, Message> write_png(const std::filesystem::path& path, int width, int height, int channels,
                                       const std::uint8_t* first_row, int stride) {
    if (auto made = make_parent(path); !made) return made;
    const Message failed = "Could not write the picture file " + utf8(path) + ".";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected(failed);
    if (!stbi_write_png_to_func(append_to_file, &out, width, height, channels, first_row, stride))
        return std::unexpected(failed);
    out.close();
    if (!out) return std::unexpected(failed);
    return {};
}

}  // namespace

std::expected<Image, Message> decode_png(std::span<const unsigned char> bytes) {
    if (bytes.empty() || bytes.size() > MAX_FILE_BYTES) return std::unexpected(NOT_A_PNG);
    int width = 0, height = 0, channels = 0;
    int length = static_cast<int>(bytes.size());
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) return std::unexpected(NOT_A_PNG);
    std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (width <= 0 || height <= 0 || pixels > MAX_PIXELS) return std::unexpected(NOT_A_PNG);
    stbi_uc* decoded = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4);
    if (!decoded) return std::unexpected(NOT_A_PNG);
    Image out;
    out.width = width;
    out.height = height;
    out.rgba.assign(decoded, decoded + pixels * 4);
    stbi_image_free(decoded);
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
    return write_png(path, image.width, image.height, 4, image.rgba.data(), image.width * 4);
}

std::expected<void, Message> write_png_bottom_up(const std::filesystem::path& path, int width, int height,
                                                 const std::uint8_t* rgb) {
    int stride = width * 3;
    return write_png(path, width, height, 3, rgb + static_cast<std::ptrdiff_t>(height - 1) * stride, -stride);
}

}  // namespace qlm::shell
