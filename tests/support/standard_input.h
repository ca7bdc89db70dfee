// This process's standard input replaced by a pipe that holds `text` and then ends, for as
// long as the object lives: the resume mode reads its ticket line from it.
#pragma once

#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace qlm::test {

class StandardInputText {
public:
    explicit StandardInputText(std::string_view text) {
        saved_ = dup(STDIN_FILENO);
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        ok_ = write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fds[1]);
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
    }
    ~StandardInputText() {
        if (saved_ < 0) return;
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    StandardInputText(const StandardInputText&) = delete;
    StandardInputText& operator=(const StandardInputText&) = delete;

    // False when the pipe could not be made or filled (the text must fit its buffer).
    bool ok() const { return ok_; }

private:
    int saved_ = -1;
    bool ok_ = false;
};

}  // namespace qlm::test
