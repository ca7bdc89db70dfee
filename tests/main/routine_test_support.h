// What the launcher routine's tests in a real window need from the system: the window as
// the desktop sees it, taken off the screen and brought back as a player would.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace qlm::test {

// How a window leaves the screen: taken away whole, or minimised.
enum class Hiding { Unmap, Minimise };

// A desktop whose windows a window manager looks after, as a player's are: on Linux an Xvfb
// of the test's own with openbox on it, made this process's DISPLAY while the object lives
// (minimising needs a manager); on Windows the system's own desktop.
class ManagedDesktop {
public:
    static std::expected<std::unique_ptr<ManagedDesktop>, std::string> start();
    ManagedDesktop(const ManagedDesktop&) = delete;
    ManagedDesktop& operator=(const ManagedDesktop&) = delete;
    ~ManagedDesktop();

private:
    ManagedDesktop() = default;
    struct Native;
    std::unique_ptr<Native> native_;
};

// A top-level window of this process in this display, found by its title.
class DesktopWindow {
public:
    static std::optional<DesktopWindow> find(const std::string& title);
    // Take it off the screen and bring it back; false when the request could not be made.
    bool hide(Hiding way) const;
    bool show(Hiding way) const;

private:
    explicit DesktopWindow(std::uint64_t id) : id_(id) {}
    std::uint64_t id_;
};

}  // namespace qlm::test
