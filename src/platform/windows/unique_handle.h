// The one owner of a kernel handle in this backend: files, pipes and processes hold
// theirs in one of these, so each handle is closed exactly once.
#pragma once

#include <windows.h>

#include <utility>

namespace qlm::platform::windows {

class UniqueHandle {
public:
    UniqueHandle() = default;
    // Takes INVALID_HANDLE_VALUE and null alike as "no handle": the API uses both.
    explicit UniqueHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr; }

    void reset() {
        if (handle_) ::CloseHandle(handle_);
        handle_ = nullptr;
    }

    // Closes now and gives CloseHandle's own result.
    bool close() {
        HANDLE handle = std::exchange(handle_, nullptr);
        return !handle || ::CloseHandle(handle);
    }

private:
    HANDLE handle_ = nullptr;
};

}  // namespace qlm::platform::windows
