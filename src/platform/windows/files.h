// What this backend's files share about an open File: its handle, which a held program's
// start keeps open until the process exists.
#pragma once

#include "platform/files.h"
#include "unique_handle.h"

#include <windows.h>

#include <optional>

namespace qlm::platform {

// Which file on which volume, read when the file is opened: that cannot change while it is
// open, and Wine reports a volume serial of 0 for a handle whose file was renamed since.
struct FileIdentity {
    DWORD volume = 0;
    DWORD index_high = 0;
    DWORD index_low = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct File::Native {
    windows::UniqueHandle handle;
    std::optional<FileIdentity> identity;
};

namespace detail {

struct FileAccess {
    // The handle behind `file`, or null for a file that is not open.
    static HANDLE handle(const File& file) { return file.native_ ? file.native_->handle.get() : nullptr; }
};

}  // namespace detail
}  // namespace qlm::platform
