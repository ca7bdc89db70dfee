#include "support/standard_input.h"

#include <fcntl.h>
#include <unistd.h>

namespace qlm::test {

StandardInputText::StandardInputText(std::string_view text) {
    saved_ = dup(STDIN_FILENO);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    ok_ = write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fds[1]);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
}

StandardInputText::~StandardInputText() {
    if (saved_ < 0) return;
    dup2(static_cast<int>(saved_), STDIN_FILENO);
    close(static_cast<int>(saved_));
}

}  // namespace qlm::test
