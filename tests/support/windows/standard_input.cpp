// The launcher reads the system's standard input handle, so that is the one replaced.
#include "support/standard_input.h"

#include <windows.h>

namespace qlm::test {

StandardInputText::StandardInputText(std::string_view text) {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    SECURITY_ATTRIBUTES private_ends{sizeof private_ends, nullptr, FALSE};
    if (!CreatePipe(&read_end, &write_end, &private_ends, static_cast<DWORD>(text.size() + 4096))) return;
    DWORD written = 0;
    ok_ = WriteFile(write_end, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
    CloseHandle(write_end);
    HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
    saved_ = saved == INVALID_HANDLE_VALUE ? 0 : reinterpret_cast<std::intptr_t>(saved);
    SetStdHandle(STD_INPUT_HANDLE, read_end);
}

StandardInputText::~StandardInputText() {
    if (saved_ == -1) return;
    HANDLE ours = GetStdHandle(STD_INPUT_HANDLE);
    SetStdHandle(STD_INPUT_HANDLE, reinterpret_cast<HANDLE>(saved_));
    CloseHandle(ours);
}

}  // namespace qlm::test
