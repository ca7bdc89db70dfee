// This process's standard input replaced by a pipe that holds `text` and then ends, for as
// long as the object lives: the resume mode reads its ticket line from it.
#pragma once

#include <cstdint>
#include <string_view>

namespace qlm::test {

class StandardInputText {
public:
    explicit StandardInputText(std::string_view text);
    ~StandardInputText();
    StandardInputText(const StandardInputText&) = delete;
    StandardInputText& operator=(const StandardInputText&) = delete;

    // False when the pipe could not be made or filled (the text must fit its buffer).
    bool ok() const { return ok_; }

private:
    std::intptr_t saved_ = -1;  // the standard input to put back (a descriptor or a handle)
    bool ok_ = false;
};

}  // namespace qlm::test
