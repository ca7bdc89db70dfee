// PNG decoding and encoding (libpng on Linux, stb_image on Windows), used for embedded
// pictures, textures and captures.
#pragma once

#include "common/message.h"
#include "shell/types.h"

#include <expected>
#include <filesystem>
#include <span>

namespace qlm::shell {

// Decodes PNG bytes of any colour type into 8-bit RGBA; fails with a fixed text on bad data.
std::expected<Image, Message> decode_png(std::span<const unsigned char> bytes);

// Reads and decodes a PNG file.
std::expected<Image, Message> read_png_file(const std::filesystem::path& path);

// Writes `image` as an RGBA PNG file, creating missing parent folders.
std::expected<void, Message> write_png_file(const std::filesystem::path& path, const Image& image);

}  // namespace qlm::shell
