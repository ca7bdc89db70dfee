// System errors as the portable callers know them: the errno values of the POSIX backend
// (generic category) wherever one fits, so that a caller's "not found" or "exists" test
// holds on both systems; anything else stays a Windows error code.
#pragma once

#include <windows.h>

#include <system_error>

namespace qlm::platform::windows {

std::error_code error_from(DWORD code);
std::error_code last_error();
// Winsock's own numbers (WSAGetLastError).
std::error_code socket_error_from(int code);
std::error_code last_socket_error();

}  // namespace qlm::platform::windows
