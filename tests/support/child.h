// A program run as a real child by a test: its own working folder and extra environment,
// a standard input that holds a given text and then ends (a pipe, as a hand-over gives
// it), and its output and error streams in files. A child still running when the object
// goes is killed.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qlm::test {

struct ChildOptions {
    std::vector<std::pair<std::string, std::string>> environment;  // set or replaced
    std::filesystem::path folder;  // the working folder; empty: ours
    std::string input;             // written to its standard input, which then ends
    std::filesystem::path output;  // its standard output; empty: discarded
    std::filesystem::path error;   // its standard error; empty: discarded
};

class Child {
public:
    // Starts `argv[0]` (a path) with the rest as its arguments.
    static std::expected<Child, std::string> start(const std::vector<std::string>& argv, const ChildOptions& options);

    Child(Child&& other) noexcept;
    Child& operator=(Child&&) = delete;  // would drop a running child unseen
    ~Child();

    // The exit status (128 + the signal for one that ended by a signal), or none while it
    // still runs after `limit`.
    std::optional<int> wait_for(std::chrono::milliseconds limit);
    // Asks it to close as the desktop does: a termination request on Linux, a close
    // message to its windows on Windows.
    void request_close();
    // Ends it at once.
    void kill();
    // The process id its windows carry on the display (_NET_WM_PID), so that a test can
    // tell them from every other window; none under Wine, whose windows carry Wine's ids.
    std::optional<std::uint64_t> display_process_id() const;

private:
    struct Native;
    explicit Child(std::unique_ptr<Native> native);
    std::unique_ptr<Native> native_;
};

// True where a child's windows go to the display its environment names (Linux); under
// Wine they go to the display of the Wine program that started it, whatever its DISPLAY says.
bool child_windows_follow_display_variable();

}  // namespace qlm::test
