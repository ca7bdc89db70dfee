// Children started with /bin/sh: what they get of this process (its input pipe, its
// environment, its descriptors).
#include "platform/process.h"
#include "support/environment.h"
#include "support/waiting.h"
#include "updates/launch.h"
#include "updates/ticket_line.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>

namespace qlm::updates {
namespace {

const GameTicket TICKET{"quindle", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"};

TEST(StartedChild, WriteToAClosedInputFailsWithoutKillingUs) {
    std::optional<platform::StartedChild> child;
    // The child closes its input first and only then our output, so once it has let go of the
    // output its input is closed for certain (a program that closes its output at exit, as
    // /bin/true does, can still hold its input for a moment after that).
    const std::string args[] = {"-c", "exec 0<&- 1>&-"};
    auto output = test::output_of_children([&] {
        if (auto started = platform::start_process("/bin/sh", args, {}, platform::ChildInput::Pipe))
            child.emplace(std::move(*started));
    });
    ASSERT_TRUE(child);
    ASSERT_EQ(output, "");
    std::string line = ticket_line(TICKET);
    EXPECT_FALSE(child->write_input_once(line));
}

TEST(StartedChild, ChildEnvironmentGetsExtraEntries) {
    const std::string args[] = {"-c", "printf %s \"$QLM_LAUNCHER_PATH\""};
    const platform::EnvironmentEntry extra[] = {{"QLM_LAUNCHER_PATH", "/players/Quellmoor Launcher.exe"}};
    test::set_env("QLM_LAUNCHER_PATH", "/old/value");
    bool started = false;
    auto output = test::output_of_children(
        [&] { started = platform::start_process("/bin/sh", args, extra, platform::ChildInput::Inherit).has_value(); });
    test::unset_env("QLM_LAUNCHER_PATH");
    ASSERT_TRUE(started);
    EXPECT_EQ(output, "/players/Quellmoor Launcher.exe");
}

TEST(StartedChild, InheritsOnlyTheStandardStreams) {
    const std::string args[] = {"-c", "ls /proc/$$/fd"};
    int leaked = -1;
    bool started = false;
    auto output = test::output_of_children([&] {
        leaked = ::dup(STDERR_FILENO);  // no close-on-exec, like a library's descriptor
        auto child = platform::start_process("/bin/sh", args, {}, platform::ChildInput::Pipe);
        ::close(leaked);
        started = child.has_value();
    });
    ASSERT_GE(leaked, 3);
    ASSERT_TRUE(started);
    EXPECT_EQ(output, "0\n1\n2\n");
}

}  // namespace
}  // namespace qlm::updates
