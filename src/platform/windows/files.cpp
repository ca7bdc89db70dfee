// Files over Win32 handles. Every file but a held program is opened with all three share
// modes, as POSIX descriptors behave: an open file can still be renamed (the partial
// download is renamed while locked) and removed. A held program is shared for reading only. A name-surrogate reparse point (symbolic link, junction) is
// what a symbolic link is on Linux; other reparse points (deduplication, cloud files) are
// the file they stand for.
#include "platform/files.h"

#include "files.h"  // this backend's File::Native
#include "system_error.h"
#include "unique_handle.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <optional>

namespace qlm::platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Others may read a held program (and the system may open it to start it), never write,
// rename or remove it: a rename needs delete access.
constexpr DWORD kShareRead = FILE_SHARE_READ;

// Locks are mandatory on Windows: a lock on the file's bytes would fail every read through
// another handle. One byte far past any real file is locked instead, which makes the lock
// the advisory one flock gives.
constexpr DWORD kLockOffsetHigh = 0x40000000;

std::error_code bad_handle() { return std::make_error_code(std::errc::bad_file_descriptor); }

template <typename NativePointer>
HANDLE handle_of(const NativePointer& native) {
    return native ? native->handle.get() : nullptr;
}

bool is_link(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(tag);
}

// Metadata of an open handle; `own_link` when the handle was opened on the link itself.
std::expected<FileInfo, std::error_code> info_of(HANDLE handle, bool own_link) {
    if (!handle) return std::unexpected(bad_handle());
    DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return std::unexpected(windows::last_error());
        return FileInfo{FileKind::Other, 0};
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag))
        return std::unexpected(windows::last_error());
    FileInfo info;
    if (own_link && is_link(tag.FileAttributes, tag.ReparseTag)) {
        info.kind = FileKind::Symlink;
        return info;
    }
    if (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        info.kind = FileKind::Directory;
        return info;
    }
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
        return std::unexpected(windows::last_error());
    info.kind = FileKind::Regular;
    info.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
    return info;
}

// Opens `path` for its metadata only; directories included.
windows::UniqueHandle open_for_attributes(const std::filesystem::path& path, bool own_link) {
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (own_link ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    return windows::UniqueHandle(
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
}

std::expected<FileInfo, std::error_code> info_at(const std::filesystem::path& path, bool own_link) {
    auto handle = open_for_attributes(path, own_link);
    if (!handle.valid()) return std::unexpected(windows::last_error());
    return info_of(handle.get(), own_link);
}

// Opens `path` without following a name-surrogate link as its last component (ELOOP);
// any other reparse point is opened as the file it stands for.
std::expected<windows::UniqueHandle, std::error_code> open_refusing_links(const std::filesystem::path& path,
                                                                           DWORD access, DWORD disposition,
                                                                           DWORD flags, DWORD share = kShareAll) {
    windows::UniqueHandle handle(CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                             flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.valid()) return std::unexpected(windows::last_error());
    if (GetFileType(handle.get()) != FILE_TYPE_DISK) return handle;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &tag, sizeof tag))
        return std::unexpected(windows::last_error());
    if (!(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return handle;
    if (is_link(tag.FileAttributes, tag.ReparseTag))
        return std::unexpected(std::make_error_code(std::errc::too_many_symbolic_link_levels));
    handle.reset();
    handle = windows::UniqueHandle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!handle.valid()) return std::unexpected(windows::last_error());
    return handle;
}

std::optional<FileIdentity> identity_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

}  // namespace

std::expected<FileInfo, std::error_code> lstat_file(const std::filesystem::path& path) { return info_at(path, true); }

std::expected<FileInfo, std::error_code> stat_file(const std::filesystem::path& path) { return info_at(path, false); }

File::File() = default;
File::File(std::unique_ptr<Native> native) : native_(std::move(native)) {
    if (native_ && native_->handle.valid()) native_->identity = identity_of(native_->handle.get());
}
File::File(File&& other) noexcept = default;
File& File::operator=(File&& other) noexcept = default;
File::~File() = default;

bool File::is_open() const { return handle_of(native_) != nullptr; }

// Windows keeps no permission bits; whether a file runs is in its name. `mode` is unused.
std::expected<File, std::error_code> File::create_new(const std::filesystem::path& path, unsigned) {
    windows::UniqueHandle handle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return std::unexpected(windows::last_error());
    return File(std::make_unique<Native>(std::move(handle)));
}

// Shared for removal only (the rename at commit needs that), so no other process opens the
// file at all; the lock is taken for what tells a live file from a leftover once it is closed.
std::expected<File, std::error_code> File::create_new_locked(const std::filesystem::path& path, unsigned) {
    windows::UniqueHandle handle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return std::unexpected(windows::last_error());
    File file(std::make_unique<Native>(std::move(handle)));
    if (!file.try_lock_exclusive()) {
        auto error = windows::last_error();
        (void)file.close();
        (void)remove_file(path);
        return std::unexpected(error);
    }
    return file;
}

std::expected<File, std::error_code> File::open_read(const std::filesystem::path& path, FinalLink final_link) {
    // Backup semantics lets a directory open, so that it is refused by its kind as on Linux
    // rather than as "access denied". A device name (NUL, COM1) opens and is refused the same way.
    constexpr DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
    if (final_link == FinalLink::refuse) {
        auto handle = open_refusing_links(path, GENERIC_READ, OPEN_EXISTING, flags);
        if (!handle) return std::unexpected(handle.error());
        return File(std::make_unique<Native>(std::move(*handle)));
    }
    windows::UniqueHandle handle(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!handle.valid()) return std::unexpected(windows::last_error());
    return File(std::make_unique<Native>(std::move(handle)));
}

std::expected<File, std::error_code> File::open_or_create(const std::filesystem::path& path, unsigned) {
    auto handle = open_refusing_links(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (!handle) return std::unexpected(handle.error());
    return File(std::make_unique<Native>(std::move(*handle)));
}

std::expected<FileInfo, std::error_code> File::info() const { return info_of(handle_of(native_), false); }

std::expected<std::size_t, std::error_code> File::read(std::span<std::byte> out) {
    HANDLE handle = handle_of(native_);
    if (!handle) return std::unexpected(bad_handle());
    DWORD done = 0;
    DWORD ask = static_cast<DWORD>(std::min<std::size_t>(out.size(), 1u << 30));
    if (!ReadFile(handle, out.data(), ask, &done, nullptr)) {
        DWORD error = GetLastError();
        // The writer of a pipe closing is the end of the input, as on Linux.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
        return std::unexpected(windows::error_from(error));
    }
    return static_cast<std::size_t>(done);
}

std::expected<void, std::error_code> File::write_all(std::span<const std::byte> bytes) {
    HANDLE handle = handle_of(native_);
    if (!handle) return std::unexpected(bad_handle());
    while (!bytes.empty()) {
        DWORD done = 0;
        DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(handle, bytes.data(), ask, &done, nullptr)) return std::unexpected(windows::last_error());
        if (done == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
        bytes = bytes.subspan(done);
    }
    return {};
}

// Windows takes the read-ahead hint only when a file is opened, and reads ahead on its own
// once it sees a sequential pattern: nothing to do later.
void File::advise_sequential() {}

// No call starts write-back of a range without waiting for it; the lazy writer flushes on
// its own, and sync waits for what is left.
void File::start_writeback(std::uint64_t, std::uint64_t) {}

std::expected<void, std::error_code> File::sync() {
    HANDLE handle = handle_of(native_);
    if (!handle) return std::unexpected(bad_handle());
    if (!FlushFileBuffers(handle)) return std::unexpected(windows::last_error());
    return {};
}

std::expected<void, std::error_code> File::close() {
    if (!native_) return {};
    if (!native_->handle.close()) return std::unexpected(windows::last_error());
    return {};
}

bool File::try_lock_exclusive() {
    HANDLE handle = handle_of(native_);
    if (!handle) return false;
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

bool File::is_at(const std::filesystem::path& path) const {
    if (!handle_of(native_) || !native_->identity) return false;
    auto named = open_for_attributes(path, true);
    if (!named.valid()) return false;
    return identity_of(named.get()) == native_->identity;
}

std::expected<void, std::error_code> File::resize(std::uint64_t size) {
    HANDLE handle = handle_of(native_);
    if (!handle) return std::unexpected(bad_handle());
    if (size > static_cast<std::uint64_t>(LLONG_MAX)) return std::unexpected(std::make_error_code(std::errc::file_too_large));
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) || !SetEndOfFile(handle))
        return std::unexpected(windows::last_error());
    return {};
}

std::expected<void, std::error_code> File::rewind() {
    HANDLE handle = handle_of(native_);
    if (!handle) return std::unexpected(bad_handle());
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) return std::unexpected(windows::last_error());
    return {};
}

std::expected<HeldFile, std::error_code> HeldFile::open(const std::filesystem::path& path) {
    auto handle = open_refusing_links(path, GENERIC_READ, OPEN_EXISTING, 0, kShareRead);
    if (!handle) return std::unexpected(handle.error());
    File file(std::make_unique<File::Native>(std::move(*handle)));
    auto info = file.info();
    if (!info) return std::unexpected(info.error());
    if (info->kind != FileKind::Regular) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    return HeldFile(path, std::move(file));
}

std::expected<void, std::error_code> rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return std::unexpected(windows::last_error());
    return {};
}

std::expected<void, std::error_code> remove_file(const std::filesystem::path& path) {
    if (!DeleteFileW(path.c_str())) return std::unexpected(windows::last_error());
    return {};
}

std::uint64_t process_id() { return GetCurrentProcessId(); }

}  // namespace qlm::platform
