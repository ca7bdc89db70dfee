// Files over POSIX descriptors (Linux: sync_file_range for early write-back).
#include "platform/files.h"

#include "files.h"  // this backend's File::Native
#include "unique_fd.h"

#include <cerrno>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qlm::platform {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// The descriptor behind `native`, or -1 for a file that is not open.
template <typename NativePointer>
int fd_of(const NativePointer& native) {
    return native ? native->fd.get() : -1;
}

FileInfo info_of(const struct stat& st) {
    FileInfo info;
    if (S_ISREG(st.st_mode)) info.kind = FileKind::Regular;
    else if (S_ISDIR(st.st_mode)) info.kind = FileKind::Directory;
    else if (S_ISLNK(st.st_mode)) info.kind = FileKind::Symlink;
    else info.kind = FileKind::Other;
    info.size = static_cast<std::uint64_t>(st.st_size);
    return info;
}

}  // namespace

std::expected<FileInfo, std::error_code> lstat_file(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::unexpected(last_error());
    return info_of(st);
}

std::expected<FileInfo, std::error_code> stat_file(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(last_error());
    return info_of(st);
}

File::File() = default;
File::File(std::unique_ptr<Native> native) : native_(std::move(native)) {}
File::File(File&& other) noexcept = default;
File& File::operator=(File&& other) noexcept = default;
File::~File() = default;

bool File::is_open() const { return fd_of(native_) >= 0; }

std::expected<File, std::error_code> File::create_new(const std::filesystem::path& path, unsigned mode) {
    detail::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode)));
    if (!fd.valid()) return std::unexpected(last_error());
    // The umask must not take away the executable bit an artifact needs.
    if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) {
        auto error = last_error();
        fd.reset();
        ::unlink(path.c_str());
        return std::unexpected(error);
    }
    return File(std::make_unique<Native>(std::move(fd)));
}

std::expected<File, std::error_code> File::create_new_locked(const std::filesystem::path& path, unsigned mode) {
    // A file without a name is locked first and linked under the name after: whoever lists
    // the folder sees it locked from the start.
    std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    detail::UniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(mode)));
    if (fd.valid()) {
        if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) return std::unexpected(last_error());
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return std::unexpected(last_error());
        std::string self = "/proc/self/fd/" + std::to_string(fd.get());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return File(std::make_unique<Native>(std::move(fd)));
        // No /proc to name the file by: the plain way below.
        if (errno != ENOENT) return std::unexpected(last_error());
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return std::unexpected(last_error());
    }
    auto file = create_new(path, mode);
    if (!file) return file;
    if (!file->try_lock_exclusive()) return std::unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
    return file;
}

std::expected<File, std::error_code> File::open_read(const std::filesystem::path& path, FinalLink final_link) {
    // O_NONBLOCK keeps a FIFO from blocking the open, wherever a followed link leads;
    // callers check the kind afterwards.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    if (final_link == FinalLink::refuse) flags |= O_NOFOLLOW;
    detail::UniqueFd fd(::open(path.c_str(), flags));
    if (!fd.valid()) return std::unexpected(last_error());
    int status = ::fcntl(fd.get(), F_GETFL);
    if (status >= 0) ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK);
    return File(std::make_unique<Native>(std::move(fd)));
}

std::expected<FileInfo, std::error_code> File::info() const {
    struct stat st {};
    if (::fstat(fd_of(native_), &st) != 0) return std::unexpected(last_error());
    return info_of(st);
}

std::expected<std::size_t, std::error_code> File::read(std::span<std::byte> out) {
    for (;;) {
        ssize_t n = ::read(fd_of(native_), out.data(), out.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return std::unexpected(last_error());
    }
}

std::expected<void, std::error_code> File::write_all(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_of(native_), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

void File::advise_sequential() {
    if (int fd = fd_of(native_); fd >= 0) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void File::start_writeback(std::uint64_t offset, std::uint64_t length) {
    if (int fd = fd_of(native_); fd >= 0)
        ::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
}

std::expected<void, std::error_code> File::sync() {
    if (::fsync(fd_of(native_)) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<void, std::error_code> File::close() {
    if (!native_) return {};
    if (native_->fd.close() != 0) return std::unexpected(last_error());
    return {};
}

std::expected<void, std::error_code> rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<void, std::error_code> remove_file(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<File, std::error_code> File::open_or_create(const std::filesystem::path& path, unsigned mode) {
    detail::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode)));
    if (!fd.valid()) return std::unexpected(last_error());
    if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) return std::unexpected(last_error());
    return File(std::make_unique<Native>(std::move(fd)));
}

bool File::try_lock_exclusive() {
    for (;;) {
        if (::flock(fd_of(native_), LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool File::is_at(const std::filesystem::path& path) const {
    struct stat mine {}, named {};
    if (::fstat(fd_of(native_), &mine) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
    return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

std::expected<void, std::error_code> File::resize(std::uint64_t size) {
    if (::ftruncate(fd_of(native_), static_cast<off_t>(size)) != 0) return std::unexpected(last_error());
    if (::lseek(fd_of(native_), static_cast<off_t>(size), SEEK_SET) < 0) return std::unexpected(last_error());
    return {};
}

std::expected<void, std::error_code> File::rewind() {
    if (::lseek(fd_of(native_), 0, SEEK_SET) < 0) return std::unexpected(last_error());
    return {};
}

std::expected<HeldFile, std::error_code> HeldFile::open(const std::filesystem::path& path) {
    auto file = File::open_read(path);
    if (!file) return std::unexpected(file.error());
    auto info = file->info();
    if (!info) return std::unexpected(info.error());
    if (info->kind != FileKind::Regular) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    return HeldFile(path, std::move(*file));
}

std::uint64_t process_id() { return static_cast<std::uint64_t>(::getpid()); }

}  // namespace qlm::platform
