// What this backend's files share about an open File: its descriptor, for the process start
// that runs a held program through it.
#pragma once

#include "platform/files.h"
#include "unique_fd.h"

namespace qlm::platform {

struct File::Native {
    detail::UniqueFd fd;
};

namespace detail {

struct FileAccess {
    // The descriptor behind `file`, or -1 for a file that is not open.
    static int descriptor(const File& file) { return file.native_ ? file.native_->fd.get() : -1; }
};

}  // namespace detail
}  // namespace qlm::platform
