#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qlm::platform {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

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

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

std::expected<File, std::error_code> File::create_new(const std::filesystem::path& path, unsigned mode) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode));
    if (fd < 0) return std::unexpected(last_error());
    // The umask must not take away the executable bit an artifact needs.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        auto error = last_error();
        ::close(fd);
        ::unlink(path.c_str());
        return std::unexpected(error);
    }
    return File(fd);
}

std::expected<File, std::error_code> File::open_read(const std::filesystem::path& path, FinalLink final_link) {
    // O_NONBLOCK keeps a FIFO from blocking the open, wherever a followed link leads;
    // callers check the kind afterwards.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    if (final_link == FinalLink::refuse) flags |= O_NOFOLLOW;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) return std::unexpected(last_error());
    int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return File(fd);
}

std::expected<FileInfo, std::error_code> File::info() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::unexpected(last_error());
    return info_of(st);
}

std::expected<std::size_t, std::error_code> File::read(std::span<std::byte> out) {
    for (;;) {
        ssize_t n = ::read(fd_, out.data(), out.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return std::unexpected(last_error());
    }
}

std::expected<void, std::error_code> File::write_all(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

void File::start_writeback(std::uint64_t offset, std::uint64_t length) {
#ifdef __linux__
    ::sync_file_range(fd_, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
#else
    (void)offset;
    (void)length;
#endif
}

std::expected<void, std::error_code> File::sync() {
    if (::fsync(fd_) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<void, std::error_code> File::close() {
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) return std::unexpected(last_error());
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

std::uint64_t process_id() { return static_cast<std::uint64_t>(::getpid()); }

std::expected<File, std::error_code> File::open_or_create(const std::filesystem::path& path, unsigned mode) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode));
    if (fd < 0) return std::unexpected(last_error());
    File file(fd);
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) return std::unexpected(last_error());
    return file;
}

bool File::try_lock_exclusive() {
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool File::is_at(const std::filesystem::path& path) const {
    struct stat mine {}, named {};
    if (::fstat(fd_, &mine) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
    return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

std::expected<void, std::error_code> File::resize(std::uint64_t size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return std::unexpected(last_error());
    if (::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0) return std::unexpected(last_error());
    return {};
}

}  // namespace qlm::platform
