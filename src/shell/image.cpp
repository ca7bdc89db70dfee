// The PNG file handling every backend shares: size limits, folders and messages. Decoding
// and encoding are the backend's (shell/backend/png.h).
#include "shell/backend/png.h"
#include "shell/context.h"
#include "shell/image.h"
#include "platform/file_names.h"
#include "platform/files.h"

#include <system_error>

namespace qlm::shell {

namespace {

// A path in a message, as UTF-8 whatever the system's code page.
std::string utf8(const std::filesystem::path& path) { return platform::utf8_from_path(path); }

std::expected<void, Message> make_parent(const std::filesystem::path& path) {
    auto parent = path.parent_path();
    if (parent.empty()) return {};
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return std::unexpected(Message("Could not create the folder " + utf8(parent) + "."));
    return {};
}

std::expected<void, Message> write_png(const std::filesystem::path& path, int width, int height, int channels,
                                       const std::uint8_t* pixels, bool bottom_up) {
    if (auto made = make_parent(path); !made) return made;
    if (!backend::write_png_rows(path, width, height, channels, pixels, bottom_up))
        return std::unexpected(Message("Could not write the picture file " + utf8(path) + "."));
    return {};
}

}  // namespace

std::expected<Image, Message> read_png_file(const std::filesystem::path& path) {
    auto text = platform::read_regular_file(path, backend::MAX_PNG_FILE_BYTES, platform::FinalLink::follow);
    if (!text) return std::unexpected(Message("The picture file cannot be read."));
    return decode_png({reinterpret_cast<const unsigned char*>(text->data()), text->size()});
}

std::expected<void, Message> write_png_file(const std::filesystem::path& path, const Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return std::unexpected(Message("The picture's pixels do not match its size."));
    return write_png(path, image.width, image.height, 4, image.rgba.data(), false);
}

std::expected<void, Message> write_png_bottom_up(const std::filesystem::path& path, int width, int height,
                                                 const std::uint8_t* rgb) {
    return write_png(path, width, height, 3, rgb, true);
}

}  // namespace qlm::shell
