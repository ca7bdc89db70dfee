// What the launcher routine's tests in a real window need from the system: the window as
// the desktop sees it, taken off the screen and brought back as a player would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qlm::test {

// How a window leaves the screen: taken away whole, or minimised.
enum class Hiding { Unmap, Minimise };

// A top-level window of this display, found by its title.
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
