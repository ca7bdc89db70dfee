// The one owner of a file descriptor in this backend: files, sockets and pipes all hold
// theirs in one of these, so each descriptor is closed exactly once.
#pragma once

#include <unistd.h>

#include <utility>

namespace qlm::platform::detail {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    // Closes now; later calls see no descriptor.
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // Closes now and gives close's own result (0, or -1 with errno set).
    int close() {
        int fd = std::exchange(fd_, -1);
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    int fd_ = -1;
};

}  // namespace qlm::platform::detail
