// What each PNG backend provides beneath the file handling of image.cpp.
#pragma once

#include "common/message.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace qlm::shell::backend {

// Far above any picture of ours; keeps a hostile header from asking for gigabytes.
constexpr std::size_t MAX_PNG_PIXELS = std::size_t{1} << 26;
constexpr std::uintmax_t MAX_PNG_FILE_BYTES = std::uintmax_t{1} << 28;

inline const Message NOT_A_PNG = "The picture is not a valid PNG file.";

// Writes `height` tightly packed rows of `width` pixels, `channels` bytes each (3: RGB,
// 4: RGBA), as the PNG file `path`, whose folder exists. The rows start at `pixels`, the
// top row first, or the bottom row first when `bottom_up`. False when it could not be written.
bool write_png_rows(const std::filesystem::path& path, int width, int height, int channels,
                    const std::uint8_t* pixels, bool bottom_up);

}  // namespace qlm::shell::backend
