// Bounded whole-file reads over the File operations, the same on every system.
#include "platform/files.h"

#include <algorithm>

namespace qlm::platform {

std::expected<std::string, std::error_code> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes,
                                                              FinalLink final_link) {
    auto file = File::open_read(path, final_link);
    if (!file) return std::unexpected(file.error());
    auto info = file->info();
    if (!info) return std::unexpected(info.error());
    if (info->kind != FileKind::Regular) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    if (info->size > max_bytes) return std::unexpected(std::make_error_code(std::errc::file_too_large));
    // Room for what fstat saw and one byte more: a file that grew since is read on, up to one
    // byte past the limit. A buffer of the limit's size would cost 128 MiB per small file.
    std::string content(static_cast<std::size_t>(info->size) + 1, '\0');
    std::size_t done = 0;
    for (;;) {
        if (done == content.size()) {
            if (done > max_bytes) break;
            content.resize(std::min(done * 2, max_bytes + 1));
        }
        auto n = file->read(std::as_writable_bytes(std::span(content.data() + done, content.size() - done)));
        if (!n) return std::unexpected(n.error());
        if (*n == 0) break;
        done += *n;
    }
    if (done > max_bytes) return std::unexpected(std::make_error_code(std::errc::file_too_large));
    content.resize(done);
    return content;
}

}  // namespace qlm::platform
